/*
 * Turns the recorder's calibration replies into channel records and the records into write
 * commands. Both readers start behind the reply's status line and move one position through blocks
 * and lines, each step checking the length that is left. They collect everything in local vectors
 * and touch the caller's records only when the whole reply has been read. The caller provides at
 * least as many records as the setup has channels.
 */
#include "calibration_replies.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Cal_SetupFor picks the entries by position, so their order must stay.
const CalSetup kSetups[] = {
    {'A', "@GETEEGAIN", "SETGAIN", 8, 1, true, false},
    {'B', "@GETGAIN", "SETGAIN", 40, 2, false, false},
    {'C', "@GETEEGAIN", "READSENSID 1", 8, 0, true, true},
};

// Reads the text blocks from *at; false when the reply ends before them.
bool read_blocks(const char *reply, size_t length, size_t *at, int channels, std::vector<std::string> *texts) {
  for (int i = 0; i < channels; i++) {
    // Eight channels need 4 + 8 * 130 = 1044 characters, so one character less already fails the
    // eighth block.
    if (*at + kCalBlockLength > length) return false;
    // Only the 128 text characters are kept. The position then moves on by 130, past the line end.
    texts->emplace_back(reply + *at, kCalTextLength);
    *at += kCalBlockLength;
  }
  return true;
}

// One value per line from *at; false when a line holds no number or its
// CR LF is not found within the line search.
bool read_lines(const char *reply, size_t length, size_t *at, int count, std::vector<float> *values) {
  for (int i = 0; i < count; i++) {
    if (*at >= length) return false;
    // The window is 20 characters or what is left of the reply, so the search cannot run past the
    // end.
    size_t window = length - *at < static_cast<size_t>(kCalLineSearch) ? length - *at : static_cast<size_t>(kCalLineSearch);
    std::string line(reply + *at, window);
    size_t end = line.find("\r\n");
    bool last = i == count - 1;
    // Only the last value may come without its CR LF, as a reply can end right behind it.
    if (end == std::string::npos && !last) return false;
    float value = 0;
    if (std::sscanf(line.substr(0, end).c_str(), "%e", &value) != 1) return false;
    values->push_back(value);
    *at += end == std::string::npos ? window : end + 2;
  }
  return true;
}

bool skip(size_t length, size_t *at, size_t count) {
  if (*at + count > length) return false;
  *at += count;
  return true;
}

void copy_text(char *to, const std::string &from) { std::snprintf(to, kCalTextLength + 1, "%s", from.c_str()); }

}  // namespace

// The program type's value is compared first and wins if it happens to be 2 or 3.
const CalSetup *Cal_SetupFor(int kind, int corvan1k2k) {
  if (kind == corvan1k2k) return &kSetups[0];
  if (kind == 2) return &kSetups[1];
  if (kind == 3) return &kSetups[2];
  return nullptr;
}

int Cal_RightGranted(const char *reply, int right) {
  int n[4] = {0, 0, 0, 0};
  // Reading starts one character before the numbers, and %d skips the rest of the line end.
  // "OK\r\n1 0 0 0" gives 1 0 0 0, which grants right 1 and refuses rights 2 to 4.
  if (std::strlen(reply) >= 3) std::sscanf(reply + 3, "%d %d %d %d", &n[0], &n[1], &n[2], &n[3]);
  if (right == 4) return n[3] == 1;
  if (right < 1 || right > 3) return 0;
  return n[right - 1] == 1 || n[3] == 1;
}

std::string Cal_Trimmed(const char *text) {
  std::string s = text;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

int Cal_ReadSensorTexts(const char *reply, int channels, CalChannel *records) {
  size_t length = std::strlen(reply), at = kCalReplyStart;
  std::vector<std::string> texts;
  if (length < at || !read_blocks(reply, length, &at, channels, &texts)) return 0;
  for (int i = 0; i < channels; i++) copy_text(records[i].sensor, Cal_Trimmed(texts[i].c_str()));
  return 1;
}

int Cal_ReadValues(const char *reply, const CalSetup &setup, CalChannel *records) {
  size_t length = std::strlen(reply), at = kCalReplyStart;
  if (length < at) return 0;
  std::vector<std::string> texts;
  std::vector<float> gains, factors;
  if (setup.probeTexts && !read_blocks(reply, length, &at, setup.channels, &texts)) return 0;
  if (setup.tableMode == 1 && !read_lines(reply, length, &at, setup.channels, &gains)) return 0;
  // The steps share one position, so they must run in this order: a gap, the gains, a second gap,
  // the second factors. The && stops at the first one that fails.
  if (setup.tableMode == 2 && !(skip(length, &at, 21) && read_lines(reply, length, &at, setup.channels, &gains) &&
                                skip(length, &at, 17) && read_lines(reply, length, &at, setup.channels, &factors)))
    return 0;
  for (int i = 0; i < setup.channels; i++) {
    if (setup.probeTexts) copy_text(records[i].probe, texts[i]);
    // Values the setup does not read leave an empty vector, and those members keep what they had.
    if (!gains.empty()) records[i].gain = gains[i];
    if (!factors.empty()) records[i].factor2 = factors[i];
  }
  return 1;
}

std::string Cal_GainWrite(const CalSetup &setup, const CalChannel *records) {
  char value[64];
  std::string command = setup.tableMode == 2 ? "SETGAIN " : std::string(setup.extraCommand) + " ";
  for (int i = 0; i < setup.channels; i++) {
    std::snprintf(value, sizeof value, "%le ", static_cast<double>(records[i].gain));
    command += value;
  }
  // The second factors follow after all the gains, not in pairs, so setup B sends 40 gains and
  // then 40 factors.
  if (setup.tableMode == 2)
    for (int i = 0; i < setup.channels; i++) {
      std::snprintf(value, sizeof value, "%le ", static_cast<double>(records[i].factor2));
      command += value;
    }
  return command + "\r\n";
}

std::string Cal_ProbeWrite(int channel, const char *text) {
  char command[200];
  std::snprintf(command, sizeof command, "WRITESENSID %d %.128s\r\n", channel, text);
  return command;
}

std::string Cal_SensorWrite(int channel, const char *text) {
  char command[200];
  std::snprintf(command, sizeof command, "WRITESENSIDX  %d 1 %.128s\r\n", channel, text);
  return command;
}
