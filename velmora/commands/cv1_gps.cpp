// SETGPS and GETGPS: the GPS receiver's settings (receiver type, pulse
// slope, pulse time, time-zone offset, baud rate).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "cv1_line_words.h"
#include "xml/xml_utils.h"

namespace {

// Longest setting word, in characters, that SETGPS passes on; a longer one is answered with NOK
// SYNTAX.
enum { kGpsWordMax = 255 };

}  // namespace

// A failure text in the reply wins; success is looked at only when none can be read, so a reply
// with neither becomes NOK SYNTAX.
void parse_set_gps_reply(kxp_handle parser, void *) {
  char failure[kCv1FailureField + 1];
  if (kxp_util_xpath_failure(parser, res_p, failure, sizeof failure) >= 0)
    cv1_answer("NOK '%s'", failure);
  else
    cv1_answer(kxp_util_xpath_success(parser, res_p) ? "OK" : "NOK SYNTAX");
}

int cv1_set_gps(char *text, int *count) {
  if (!count) return 1;
  std::vector<std::string> words = cv1_line_words(text, *count);
  int baud = 0;
  // Word 0 is the command itself, so five settings need six words. The scan takes leading digits:
  // "9600x" gives 9600, while "x9600" returns 1 without an answer.
  if (words.size() < 6 || std::sscanf(words[5].c_str(), "%d", &baud) != 1) return 1;
  // Checks words 1 to 4 only, as the baud rate is sent as the number rewritten from the scan.
  if (!cv1_words_fit({words.begin() + 1, words.begin() + 5}, 0, kGpsWordMax)) {
    cv1_answer("NOK SYNTAX");
    return 0;
  }
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("SETGPS", "set_gps", "Command that sets GPS's properties", 1, &command);
  if (!root) return 1;
  const std::string baudText = std::to_string(baud);
  // Only the slope's first character counts: "0" or "01" is falling, anything else rising.
  if (!kxp_form_add_child(command, "receiver_type", words[1].c_str()) ||
      !kxp_form_add_child(command, "pulse_slope", words[2][0] == '0' ? "falling" : "rising") ||
      !kxp_form_add_child(command, "pulse_time", words[3].c_str()) ||
      !kxp_form_add_child(command, "tz_offset", words[4].c_str()) ||
      !kxp_form_add_child(command, "baud_rate", baudText.c_str())) {
    // The exchange has not been reached yet, so the partly built tree must be freed here.
    kxp_form_free_all(root);
    return 1;
  }
  return cv1_exchange(root, "set_gps", parse_set_gps_reply, nullptr);
}

void parse_get_gps_reply(kxp_handle parser, void *) {
  if (cv1_failure_answer(parser)) return;
  if (!kxp_util_xpath_success(parser, res_p)) {
    cv1_answer("NOK SYNTAX");
    return;
  }
  // Defaults for settings the reply lacks. The order is that of the answer, and index 1 must stay
  // the slope.
  struct {
    const char *path;
    char value[kCv1FailureField + 1];
  } fields[] = {{"/receiver_type", "NON"}, {"/pulse_slope", "1"}, {"/pulse_time", "1.0"},
                {"/tz_offset", "0"},       {"/baud_rate", "19200"}};
  for (auto &field : fields) {
    // Read into a separate buffer, so that a failed read leaves the default intact.
    char value[kCv1FailureField + 1];
    if (kxp_util_xpath_text(parser, res_p, field.path, value, sizeof value) >= 0)
      std::snprintf(field.value, sizeof field.value, "%s", value);
  }
  // The slope as the legacy digit: 0 only for exactly "falling".
  const bool falling = std::strcmp(fields[1].value, "falling") == 0;
  std::snprintf(fields[1].value, sizeof fields[1].value, "%s", falling ? "0" : "1");
  cv1_answer("OK %s %s %s %s %s", fields[0].value, fields[1].value, fields[2].value, fields[3].value, fields[4].value);
}

int cv1_get_gps(char *, int *) {
  kxp_form_node *root = cv1_command_set("GETGPS", "get_gps", "Command that reads GPS's properties", 1, nullptr);
  if (!root) return 1;
  return cv1_exchange(root, "get_gps", parse_get_gps_reply, nullptr);
}
