// SETGAIN and GETGAIN: the scales of the eight instrument probes of module
// "0". A scale is calibration data, so SETGAIN answers "OK" only when the
// recorder reports every one of them stored.
#include <cstdio>
#include <string>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "cv1_line_words.h"
#include "xml/xml_utils.h"

namespace {

enum { kScaleWordMax = 127 };

// The path of one probe of module "0" in a reply of the command type.
std::string probe_path(const char *type, int channel) {
  // The channel is part of the path, so a probe is found by its attribute and not by its place in
  // the reply.
  char path[kXpathPathMax];
  std::snprintf(path, sizeof path,
                "//command_set_result/command[@type='%s']/result/module[@handle='0']/instrument_probe[@channel='%d']",
                type, channel);
  return path;
}

// The module "0" below the command, with eight probes; the probes' scale
// texts when given. Null when an element could not be added.
kxp_form_node *add_probes(kxp_form_node *command, const std::vector<std::string> *scales) {
  // Helper positions count from 1 and 0 means failure, hence the minus 1 for children. On failure
  // nothing is freed here: the partly built module hangs in the caller's tree and goes with it.
  int position = kxp_util_add_element(command, "module", "", "handle", "0");
  if (!position) return nullptr;
  kxp_form_node *module = command->children[position - 1];
  for (int channel = 0; channel < kCv1Channels; channel++) {
    position = kxp_util_add_element(module, "instrument_probe", "", "channel",
                                    std::to_string(channel).c_str());
    if (!position) return nullptr;
    // SETGAIN passes the scales to be written; GETGAIN passes null, and its probes carry a channel
    // only.
    if (scales && !kxp_form_add_child(module->children[position - 1], "scale",
                                      (*scales)[static_cast<size_t>(channel)].c_str()))
      return nullptr;
  }
  return module;
}

}  // namespace

// Goes through the channels in order, and the first one without success decides the answer. If
// channels 0 to 2 succeed and 3 and 5 fail, the answer is "NOK Scale 3 not stored". A channel with
// neither mark gives "NOK SYNTAX", so an incomplete reply does not pass as stored.
void parse_set_gain_reply(kxp_handle parser, void *) {
  if (cv1_failure_answer(parser)) return;
  for (int channel = 0; channel < kCv1Channels; channel++) {
    std::string scale = probe_path("set_instrument_probe_data", channel) + "/scale";
    if (cv1_has(parser, scale.c_str(), "/success")) continue;
    if (cv1_has(parser, scale.c_str(), "/failure"))
      cv1_answer("NOK Scale %d not stored", channel);
    else
      cv1_answer("NOK SYNTAX");
    return;
  }
  cv1_answer("OK");
}

int cv1_set_gain(char *text, int *count) {
  if (!count) return 1;
  std::vector<std::string> words = cv1_line_words(text, *count);
  // Nine words are the minimum, the command word and eight scales. Further words do not cause a
  // refusal and are not sent.
  if (words.size() < 1 + kCv1Channels || !cv1_words_fit(words, 1, kScaleWordMax)) {
    cv1_answer("NOK SYNTAX");
    return 0;
  }
  // Words 1 to 8 become channels 0 to 7.
  std::vector<std::string> scales(words.begin() + 1, words.begin() + 1 + kCv1Channels);
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("SETGAIN", "set_instrument_probe_data",
                                        "sets gain = scale of instrument probes", 1, &command);
  if (!root) return 1;
  if (!add_probes(command, &scales)) {
    // command points into root's tree, so freeing root covers the module and the probes too.
    kxp_form_free_all(root);
    return 1;
  }
  return cv1_exchange(root, "set_instument_data (set gain)", parse_set_gain_reply, nullptr);
}

// Gives one line per channel in channel order, so a caller can tell the channel from the line's
// position.
void parse_get_ee_gain_reply(kxp_handle parser, void *) {
  if (cv1_failure_answer(parser)) return;
  std::string answer = "OK\r\n";
  for (int channel = 0; channel < kCv1Channels; channel++) {
    std::string scale = probe_path("get_instrument_probe_data", channel) + "/scale";
    char value[kCv1FailureField + 1];
    // The value counts only when the scale also reports success.
    bool read = cv1_has(parser, scale.c_str(), "/success") &&
                kxp_util_xpath_text(parser, scale.c_str(), "/value", value, sizeof value) >= 0;
    // A probe that could not be read puts its failure text in the place of its scale, which keeps
    // the eight lines aligned. Only a probe with neither text makes the whole answer "NOK SYNTAX".
    if (!read && kxp_util_xpath_text(parser, scale.c_str(), "/failure", value, sizeof value) < 0) {
      cv1_answer("NOK SYNTAX");
      return;
    }
    // The 20-character limit applies to scales and failure texts alike.
    answer += std::string(value).substr(0, kCv1ScaleAnswerLength) + "\r\n";
  }
  cv1_answer("%s", answer.c_str());
}

int cv1_get_gain(char *, int *) {
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("get_instrument_probe_data (GetEEGain)", "get_instrument_probe_data",
                                        "Get instrument probe data", 1, &command);
  if (!root) return 1;
  if (!add_probes(command, nullptr)) {
    kxp_form_free_all(root);
    return 1;
  }
  return cv1_exchange(root, "get_instrument_probe_data", parse_get_ee_gain_reply, nullptr);
}

// The calibration dialog's view: the sensor lines, then the scale lines.
int cv1_get_ee_gain(char *, int *) {
  // Calls two other handlers one after the other and joins what each leaves in reply. If either
  // answers with "N" in front, that answer stands as the result.
  char line[256];
  std::snprintf(line, sizeof line, "GETGAIN");
  int length = 7;
  if (cv1_get_gain(line, &length) != 0) return 1;
  if (reply[0] == 'N') return 0;
  // The copy is needed because the next handler overwrites reply. Position 3 is past "OK\r", so
  // the kept part begins with the line feed that closed the first line; at most 4095 characters
  // are taken.
  std::string scales = std::string(reply).substr(3, 4095);
  std::snprintf(line, sizeof line, "READSENSID 0");
  length = 12;
  if (cv1_read_sens_id(line, &length) != 0) return 1;
  if (reply[0] == 'N') return 0;
  // The joined text is built outside reply, as cv1_answer cannot read from the buffer it writes.
  std::string answer = std::string(reply) + scales;
  cv1_answer("%s", answer.c_str());
  return 0;
}
