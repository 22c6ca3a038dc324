/*
 * Converts between the text of the alarm file and AlarmSettings. Reading splits the text into
 * lines and lets each line change the settings it names; output terms are held in display form and
 * turned back into file form on writing. Limits are applied in both directions, so values set
 * elsewhere are also brought into range before they are written.
 */
#include "alarm_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "service_texts.h"

namespace {

// A line shorter than the key does not match, as compare then sees unequal lengths.
bool starts(const std::string &line, const char *key) { return line.compare(0, std::strlen(key), key) == 0; }

// The output number right behind the key, and where the rest starts; false
// for an output the recorder does not have.
bool output_behind(const std::string &line, const char *key, int *output, size_t *rest) {
  if (!starts(line, key)) return false;
  size_t at = std::strlen(key);
  int used = 0;
  // %n reports how many characters the number took: for "Output O3 101C1" the key is 8 long and
  // one digit is used, so the rest starts at 9.
  if (std::sscanf(line.c_str() + at, "%d%n", output, &used) != 1) return false;
  *rest = at + static_cast<size_t>(used);
  return *output >= 0 && *output < kAlarmOutputs;
}

// A file-form output string in display form; a string longer than the
// conversion takes is cut at a blank, so no term is cut in two.
std::string display_form(std::string fileForm) {
  fileForm = ServiceTrimmed(fileForm);
  if (fileForm.size() > kAlarmOutputStringMax) {
    // The search may hit a blank right at the limit, which leaves a full-length string. A string
    // with no blank up to there is dropped whole.
    size_t cut = fileForm.rfind(' ', kAlarmOutputStringMax);
    fileForm.resize(cut == std::string::npos ? 0 : cut);
  }
  std::vector<char> text(fileForm.begin(), fileForm.end());
  // The conversion works in place, so the buffer gets its full room and a closing NUL whatever the
  // input length.
  text.resize(kAlarmOutputStringMax + 1, '\0');
  ConvertOutputString(text.data(), 1);
  return text.data();
}

std::string file_form(std::string displayForm) {
  displayForm = ServiceTrimmed(displayForm);
  if (displayForm.size() > kAlarmOutputStringMax) {
    size_t cut = displayForm.rfind(' ', kAlarmOutputStringMax);
    displayForm.resize(cut == std::string::npos ? 0 : cut);
  }
  std::vector<char> text(displayForm.begin(), displayForm.end());
  text.resize(kAlarmOutputStringMax + 1, '\0');
  ConvertOutputString(text.data(), 0);
  return text.data();
}

// Lines only add to the settings: a repeated output or message replaces the earlier one, and
// nothing switches a flag off. The caller should therefore start from fresh settings.
void apply_line(const std::string &line, AlarmSettings *s) {
  int output = 0, value = 0, second = 0;
  size_t rest = 0;
  if (output_behind(line, "Output O", &output, &rest)) {
    s->outputs[output] = display_form(line.substr(rest));
  } else if (output_behind(line, "INVERT O", &output, &rest)) {
    s->invert[output] = true;
  } else if (output_behind(line, "AutoReset O", &output, &rest)) {
    if (std::sscanf(line.c_str() + rest, "%d", &value) == 1) s->autoReset[output] = AlarmFile_ClampAutoReset(value);
  } else if (starts(line, "ACTIVEMESSAGE")) {
    std::string message = ServiceTrimmed(line.substr(std::strlen("ACTIVEMESSAGE")));
    if (!message.empty()) {
      s->messageOn = true;
      s->message = message;
    }
  } else if (starts(line, "NOLPTRESET")) {
    s->noLptReset = true;
  } else if (starts(line, "MAPTODIOCARD")) {
    if (std::sscanf(line.c_str() + std::strlen("MAPTODIOCARD"), "%d %d", &value, &second) >= 1 && value == 1) {
      s->mapToDioCard = true;
      // Just an explicit 2 selects group 2; "MAPTODIOCARD 1" without a second number gives 3.
      s->inputGroup = second == 2 ? 2 : 3;
    }
  }
}

}  // namespace

// For example, -5 becomes 0 and 1500 becomes 1000.
int AlarmFile_ClampAutoReset(int value) {
  return value < 0 ? 0 : value > kAlarmAutoResetMax ? kAlarmAutoResetMax : value;
}

void AlarmFile_Read(const std::string &text, AlarmSettings *settings) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its line feed; start then passes the end of the text and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    apply_line(line, settings);
    start = end + 1;
  }
}

std::string AlarmFile_Text(const AlarmSettings &s) {
  std::string text;
  // Large enough for the lines with numbers only; the message has no length limit and is appended
  // as a string.
  char line[64];
  for (int i = 0; i < kAlarmOutputs; i++) {
    std::string terms = file_form(s.outputs[i]);
    if (!terms.empty()) text += "Output O" + std::to_string(i) + " " + terms + "\r\n";
  }
  for (int i = 0; i < kAlarmOutputs; i++)
    if (s.invert[i]) text += "INVERT O" + std::to_string(i) + "\r\n";
  for (int i = 0; i < kAlarmOutputs; i++) {
    int value = AlarmFile_ClampAutoReset(s.autoReset[i]);
    // Zero means off and is the default, so it needs no line.
    if (value > 0) {
      std::snprintf(line, sizeof line, "AutoReset O%d %d\r\n", i, value);
      text += line;
    }
  }
  // A message that is blank after trimming is not written, matching the reader, which ignores an
  // empty one.
  std::string message = ServiceTrimmed(s.message);
  if (s.messageOn && !message.empty()) text += "ACTIVEMESSAGE " + message + "\r\n";
  if (s.noLptReset) text += "NOLPTRESET\r\n";
  if (s.mapToDioCard) {
    std::snprintf(line, sizeof line, "MAPTODIOCARD 1 %d\r\n", s.inputGroup == 3 ? 3 : 2);
    text += line;
  }
  return text;
}
