// READSENSID, WRITESENSIDX and WRITESENSID: the identifier texts in the
// sensors' memories, exactly 128 characters each, on channels numbered from
// 1 on the line and from 0 in the command set.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "cv1_line_words.h"
#include "xml/xml_utils.h"

namespace {

// Longest words accepted: a handle in READSENSID, and a channel or handle in the write commands.
// The write buffers are two larger, so a word of 128 characters is seen to be too long instead of
// being cut to fit.
enum { kHandleMax = 11, kWriteWordMax = 127 };

const char kNoSensor[] = "*** NO SENSOR ATTACHED ***";

// Selects one sensor's result by command type, module handle and channel, so that the answer of
// one channel is not taken for another's. The channel is the one counted from 0.
std::string sensor_path(const char *type, const std::string &handle, const std::string &channel) {
  return std::string("//command_set_result/command[@type='") + type + "']/result/module[@handle='" + handle +
         "']/sensor[@channel='" + channel + "']";
}

// The text cut or blank-filled to exactly 128 characters.
std::string sensor_text(const std::string &text) {
  // A text of 5 characters gets 123 blanks; one of 200 loses its last 72.
  std::string fixed = text.substr(0, kCv1SensorTextLength);
  fixed.resize(kCv1SensorTextLength, ' ');
  return fixed;
}

// The line up to its count with trailing control characters removed.
std::string trimmed_line(const char *text, int count) {
  std::string line(text, static_cast<size_t>(count > 0 ? count : 0));
  // The line also ends at its first zero byte, so a count that includes a terminator does no harm.
  line.resize(std::strlen(line.c_str()));
  while (!line.empty() && static_cast<unsigned char>(line.back()) < 32) line.pop_back();
  return line;
}

}  // namespace

// Builds one line per channel in channel order, whatever the reply holds: the sensor's text, else
// its failure text, else the fixed text for no sensor. The context is the handle that was sent,
// because the paths select by it.
void parse_read_sensor_id_reply(kxp_handle parser, void *context) {
  const std::string handle = static_cast<const char *>(context);
  if (cv1_failure_answer(parser)) return;
  std::string answer = "OK\r\n";
  int answered = 0;
  for (int channel = 0; channel < kCv1Channels; channel++) {
    std::string path = sensor_path("read_sensor_id", handle, std::to_string(channel));
    char text[kCv1SensorTextLength + 1];
    if (cv1_has(parser, path.c_str(), "/success") &&
        kxp_util_xpath_text(parser, path.c_str(), "/text", text, sizeof text) >= 0) {
      answered++;
    } else if (kxp_util_xpath_text(parser, path.c_str(), "/failure", text, sizeof text) >= 0) {
      answered++;
    } else {
      std::snprintf(text, sizeof text, "%s", kNoSensor);
    }
    answer += sensor_text(text) + "\r\n";
  }
  // With no channel answered, each line would claim a missing sensor, so the reply as a whole is
  // reported as unreadable instead. A failure text counts as an answer.
  cv1_answer("%s", answered ? answer.c_str() : "NOK SYNTAX");
}

// One request covers a whole module: a single module element with a sensor child for each channel.
int cv1_read_sens_id(char *text, int *count) {
  if (!count) return 1;
  std::vector<std::string> words = cv1_line_words(text, *count);
  if (words.size() < 2 || words[1].size() > kHandleMax) {
    cv1_answer("NOK SYNTAX");
    return 0;
  }
  const std::string handle = words[1];
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("READSENSID", "read_sensor_id", "Read sensor ID", 1, &command);
  if (!root) return 1;
  // Positions count from 1 and 0 means failure, hence the - 1 wherever the new child is fetched.
  int position = kxp_util_add_element(command, "module", "", "handle", handle.c_str());
  bool built = position != 0;
  for (int channel = 0; built && channel < kCv1Channels; channel++)
    built = kxp_util_add_element(command->children[position - 1], "sensor", "", "channel",
                                 std::to_string(channel).c_str()) != 0;
  if (!built) {
    kxp_form_free_all(root);
    return 1;
  }
  // The reader gets a pointer into the local handle, so it has to run before this function
  // returns.
  return cv1_exchange(root, "read sens id", parse_read_sensor_id_reply, const_cast<char *>(handle.c_str()));
}

// The context is an array of two strings, the handle and the channel counted from 0, exactly as
// they were sent. A reply with neither success nor failure for that sensor becomes NOK SYNTAX.
void parse_write_sens_id_x_reply(kxp_handle parser, void *context) {
  const char *const *words = static_cast<const char *const *>(context);
  if (cv1_failure_answer(parser)) return;
  std::string path = sensor_path("write_sensor_id", words[0], words[1]);
  char failure[kCv1FailureField + 1];
  if (cv1_has(parser, path.c_str(), "/success"))
    cv1_answer("OK");
  else if (kxp_util_xpath_text(parser, path.c_str(), "/failure", failure, sizeof failure) < 0)
    cv1_answer("NOK SYNTAX");
  else
    cv1_answer("NOK '%s' Unknown error", failure);
}

// The identifier is free text that may contain blanks, so it is taken by its offset in the line
// and not scanned as a fourth word.
int cv1_write_sens_id_x(char *text, int *count) {
  if (!count) return 1;
  const std::string line = trimmed_line(text, *count);
  char word[kWriteWordMax + 2], channelWord[kWriteWordMax + 2], handle[kWriteWordMax + 2];
  int end = 0;
  // The offset stops just past the handle: in "WRITESENSIDX 3 0 ABC" end is 16 and the text starts
  // at 17.
  if (std::sscanf(line.c_str(), "%128s %128s %128s%n", word, channelWord, handle, &end) != 3) return 1;
  char *rest = nullptr;
  long channel = std::strtol(channelWord, &rest, 10);
  // The check of rest refuses a channel such as "3a", which strtol alone would read as 3.
  if (std::strlen(channelWord) > kWriteWordMax || std::strlen(handle) > kWriteWordMax || *rest != '\0' ||
      channel < 1 || channel > kCv1Channels) {
    cv1_answer("NOK SYNTAX");
    return 0;
  }
  // The text begins one character after the handle word; none clears the
  // identifier.
  const std::string sensorText =
      sensor_text(static_cast<size_t>(end) + 1 <= line.size() ? line.substr(static_cast<size_t>(end) + 1) : "");
  const std::string channelText = std::to_string(channel - 1);
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("WRITESENSID", "write_sensor_id", "Write sensor ID", 1, &command);
  if (!root) return 1;
  int position = kxp_util_add_element(command, "module", "", "handle", handle);
  kxp_form_node *module = position ? command->children[position - 1] : nullptr;
  position = module ? kxp_util_add_element(module, "sensor", "", "channel", channelText.c_str()) : 0;
  // A failure in either step above leaves position 0, which is tested before module is used, so
  // the tree is freed in one place.
  if (!position || !kxp_form_add_child(module->children[position - 1], "text", sensorText.c_str())) {
    kxp_form_free_all(root);
    return 1;
  }
  const char *context[2] = {handle, channelText.c_str()};
  return cv1_exchange(root, "write_sens_id", parse_write_sens_id_x_reply, context);
}

// The short form has no handle: "WRITESENSID 2 ABC" is rewritten as "WRITESENSIDX 2 0 ABC" and
// handed on, which also leaves the range check and the blank filling to the longer command.
int cv1_write_sens_id(char *text, int *count) {
  if (!count) return 1;
  const std::string line = trimmed_line(text, *count);
  char word[kWriteWordMax + 2], channelWord[kWriteWordMax + 2];
  int end = 0;
  if (std::sscanf(line.c_str(), "%128s %128s%n", word, channelWord, &end) != 2) return 1;
  if (std::strlen(channelWord) > kWriteWordMax) {
    cv1_answer("NOK SYNTAX");
    return 0;
  }
  const std::string sensorText =
      static_cast<size_t>(end) + 1 <= line.size() ? line.substr(static_cast<size_t>(end) + 1) : "";
  std::string rebuilt = std::string("WRITESENSIDX ") + channelWord + " 0 " + sensorText;
  // Taken before the terminator is appended, so the count covers the text alone.
  int length = static_cast<int>(rebuilt.size());
  rebuilt.push_back('\0');
  return cv1_write_sens_id_x(&rebuilt[0], &length);
}
