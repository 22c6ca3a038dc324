// RTDATAON and TNDATAON: the channels of a stream from the command's pairs,
// and the answer with the recorder's time and the definition's sensor types.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cv1_active_measurement.h"
#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "link/legacy_dispatch.h"
#include "online_stream.h"
#include "shell/shell_services.h"
#include "translator/ic_table.h"

namespace {

enum { kKeyMax = 31, kValueMax = 99, kTimeField = 100 };

const char kChannelKey[] = "CHSensortype";
const char kPointsKey[] = "pointstodisc";

// The next whitespace-separated word from *at; false at the end.
bool next_word(const char **at, std::string *word) {
  const char *p = *at;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
  const char *start = p;
  while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
  *at = p;
  word->assign(start, p);
  return !word->empty();
}

void read_pair(const std::string &key, const std::string &value, OnlineStream *stream, int slots, int *named) {
  if (key.size() > kKeyMax || value.size() > kValueMax) return;  // beyond the command's fields
  if (key.find(kChannelKey) != std::string::npos) {
    int channel = 0;
    if (std::sscanf(key.c_str() + std::strlen(kChannelKey), "%d", &channel) != 1) return;
    if (channel < 1 || channel > slots) return;
    // The label comes in double quotes: its first and last characters go.
    std::string label = value.size() > 2 ? value.substr(1, value.size() - 2) : std::string();
    if (label.size() > kOnlineLabelMax) label.resize(kOnlineLabelMax);
    char *slot = stream->channels[channel - 1].label;
    std::memcpy(slot, label.c_str(), label.size() + 1);
    if (!label.empty()) (*named)++;
  } else if (key.find(kPointsKey) != std::string::npos) {
    int points = 0;
    if (std::sscanf(value.c_str(), "%d", &points) == 1) stream->pointstodisc = points;
  }
}

// The stream's handles go back to the recorder before the record is cleared.
void clear_stream(OnlineStream *stream, int slots, int (*release)(FILE **)) {
  if (online_stream_holds(stream, slots)) release(nullptr);
  std::memset(stream, 0, sizeof *stream);
}

// Reads the pairs; false with "NOK NO CHANNELS" when no channel was named
// or no point count given.
bool read_channels(const char *text, const int *count, OnlineStream *stream, int slots) {
  std::string line(text, count && *count > 0 ? strnlen(text, static_cast<size_t>(*count)) : 0);
  int named = online_read_channel_pairs(line.c_str(), stream, slots);
  if (named == 0 || stream->pointstodisc == 0) {
    cv1_answer("NOK NO CHANNELS");
    return false;
  }
  return true;
}

// The time of the answer: the recorder's clock from GETTIME, else the PC's.
bool answer_time(unsigned *seconds, struct tm *when) {
  char line[] = "GETTIME";
  int length = static_cast<int>(std::strlen(line));
  reply[0] = '\0';
  if (cv1_get_time(line, &length) != 0 || reply[0] != 'O') return false;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  unsigned utc = 0;
  std::memset(when, 0, sizeof *when);
  if (std::sscanf(reply, "%*s %d.%d.%d %d:%d:%d,%*d\n%*d.%*d.%*d %*d:%*d:%*d,%*d\n%u", &day, &month, &year, &hour,
                  &minute, &second, &utc) == 7) {
    when->tm_year = year - 1900;
    when->tm_mon = month - 1;
    when->tm_mday = day;
    when->tm_hour = hour;
    when->tm_min = minute;
    when->tm_sec = second;
    // Normalised as it stands (no time-zone shift), so the day of the year
    // is filled in.
    timegm(when);
    *seconds = utc;
  } else {
    time_t now = std::time(nullptr);
    localtime_r(&now, when);
    *seconds = static_cast<unsigned>(now);
  }
  when->tm_isdst = -1;
  return true;
}

void answer_with_types(int channels) {
  unsigned seconds = 0;
  struct tm when;
  if (!answer_time(&seconds, &when)) {
    cv1_answer("NOK No reply");
    return;
  }
  char stamp[kTimeField + 1] = "";
  std::strftime(stamp, sizeof stamp, "%Y %m %d %j %H %M %S  \r\n", &when);
  std::string types;
  for (int n = 1; n <= channels; n++) {
    char value[kValueMax + 1] = "", word[kValueMax + 1] = "";
    std::string key = std::string(kChannelKey) + std::to_string(n);
    if (services::get_string(key.c_str(), 0, value, sizeof value) != 0) {
      cv1_answer("NOK Unable to read settings");
      return;
    }
    std::sscanf(value, "%99s", word);
    types += std::string(" ") + word;
  }
  cv1_answer("OK %u %sanalogchanneltype%s", seconds, stamp, types.c_str());
}

// The transient value of the status report's B line; 0 without one. False
// when the status report failed as it stands (its answer then stays).
bool transient_unit(int *value) {
  char line[] = "GETSTATUS ";
  int length = 10;
  *value = 0;
  reply[0] = '\0';
  if (cv1_get_status(line, &length) != 0) return true;
  if (reply[0] != 'O') return false;
  if (const char *b = std::strstr(reply, "\nB ")) std::sscanf(b, "\nB %*d %*d %d %*d", value);
  return true;
}

}  // namespace

int online_read_channel_pairs(const char *line, OnlineStream *stream, int slots) {
  const char *at = line;
  std::string key, value;
  int named = 0;
  if (!next_word(&at, &key)) return 0;  // the command name
  while (next_word(&at, &key) && next_word(&at, &value)) read_pair(key, value, stream, slots, &named);
  return named;
}

int cv1_rt_data_on(char *text, int *count) {
  clear_stream(&emul_rt, kOnlineRtSlots, cv1_close_rto_file);
  if (!read_channels(text, count, &emul_rt, kOnlineRtSlots)) return 1;
  int system = -1;
  if (services::get_int("Messystem", 1, &system) != 0) system = -1;
  if (!ActiveDefName.active) {
    cv1_answer("NOK No active measurement");
    return 0;
  }
  ic_table table;
  reset_ic_table(&table);
  set_ic_table(&table, system, 0, 0);
  const int f1 = table.groups[kGroupUpn1], f3 = table.groups[kGroupUpn2], f5 = table.groups[kGroupCurrents];
  for (int i = 0; i < kOnlineRtSlots; i++) {
    int input = i < 4 ? f1 + i : f3 > 0 ? f3 + (i - 4) : f5 > 0 ? f5 + (i - 4) : -1;
    emul_rt.channels[i].input = input;
  }
  answer_with_types(kOnlineRtSlots);
  return 0;
}

int cv1_tn_data_on(char *text, int *count) {
  int transient = 0;
  if (!transient_unit(&transient)) return 0;
  if (transient < 1) {
    cv1_answer("NOK No transient card");
    return 0;
  }
  clear_stream(&emul_rtn, kOnlineRtnSlots, cv1_close_rtn_file);
  if (!read_channels(text, count, &emul_rtn, kOnlineRtnSlots)) return 1;
  answer_with_types(kOnlineRtnSlots);
  return 0;
}
