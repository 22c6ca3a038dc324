// SETTIME: the recorder clock set to a date and time (always as UTC) or from
// a time server named by one word.
#include <cstdio>
#include <cstring>
#include <string>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "xml_utils.h"

namespace {

enum { kFailureAnswerMax = 95 };

struct Field {
  const char *name;
  int value, low, high;
};

bool add_group(kxp_form_node *command, const char *group, const Field *fields, int n) {
  int position = kxp_form_add_child(command, group, "");
  if (position == 0) return false;
  kxp_form_node *node = command->children[position - 1];
  for (int i = 0; i < n; i++) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", fields[i].value);
    if (kxp_form_add_child(node, fields[i].name, number) == 0) return false;
  }
  return true;
}

}  // namespace

void parse_set_time_reply(kxp_handle parser, void *) {
  if (kxp_util_xpath_success(parser, res_p)) {
    cv1_answer("OK");
    return;
  }
  char failure[kFailureAnswerMax + 1];
  if (kxp_util_xpath_failure(parser, res_p, failure, sizeof failure) >= 0)
    cv1_answer("NOK %s", failure);
  else
    cv1_answer("NOK Unknown error");
}

int cv1_set_time(char *text, int *count) {
  if (!count) return 1;
  std::string line(text, static_cast<size_t>(*count > 0 ? *count : 0));
  line.resize(std::strlen(line.c_str()));
  Field date[] = {{"year", 0, 2000, 2099}, {"month", 0, 1, 12}, {"day", 0, 1, 31}};
  Field time[] = {{"hours", 0, 0, 23}, {"minutes", 0, 0, 59}, {"seconds", 0, 0, 59}};
  char server[kCv1TimeAnswerField + 1] = "";
  const bool direct = line.find('.') != std::string::npos && line.find(':') != std::string::npos;
  if (direct) {
    std::sscanf(line.c_str(), "%*s %d.%d.%d %d:%d:%d", &date[2].value, &date[1].value, &date[0].value, &time[0].value,
                &time[1].value, &time[2].value);
    for (const Field *group : {date, time})
      for (int i = 0; i < 3; i++)
        if (group[i].value < group[i].low || group[i].value > group[i].high) {
          cv1_answer("NOK Syntax");
          return 0;
        }
  } else {
    // A server word must fit its 100-character field whole; none at all
    // leaves nothing to ask for.
    char word[kCv1TimeAnswerField + 2] = "";
    if (std::sscanf(line.c_str(), "%*s %101s", word) != 1 || std::strlen(word) >= kCv1TimeAnswerField) {
      cv1_answer("NOK Syntax");
      return 0;
    }
    std::snprintf(server, sizeof server, "%s", word);
  }
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("SETTIME", "set_time", "Set system time", 1, &command);
  if (!root) return 1;
  bool built = direct ? kxp_form_add_child(command, "mode", "direct") && kxp_form_add_child(command, "type", "utc") &&
                            add_group(command, "date", date, 3) && add_group(command, "time", time, 3)
                      : kxp_form_add_child(command, "mode", "server") && kxp_form_add_child(command, "server", server);
  if (!built) {
    kxp_form_free_all(root);
    return 1;
  }
  return cv1_exchange(root, "settime", parse_set_time_reply, nullptr);
}
