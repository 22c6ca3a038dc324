#include "online_panel.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/shell_services.h"

namespace {

struct ChannelCaption {
  const char *channel;
  float singlePhase;  // measuring systems 0, 2, 4
  float threePhase;   // measuring systems 1, 3
};
const ChannelCaption kCaptions[] = {
    {"UL1", 60.001f, 60.002f}, {"UL2", 60.005f, 60.006f}, {"UL3", 60.009f, 60.010f}, {"UMP", 60.013f, 60.014f},
    {"IL1", 60.017f, 60.018f}, {"IL2", 60.021f, 60.022f}, {"IL3", 60.025f, 60.026f}, {"IMP", 60.029f, 60.030f},
};

// value - by without overflowing on a garbled reply's field.
int less(int value, int by) { return value < INT_MIN + by ? INT_MIN : value - by; }

}  // namespace

void map_online_channel_names(char *caption, const char *channel) {
  if (!caption || !channel) return;
  const int system = services::messystemflag();
  float message = 0;
  for (const ChannelCaption &row : kCaptions) {
    if (std::strcmp(row.channel, channel) != 0) continue;
    if (system == 0 || system == 2 || system == 4) message = row.singlePhase;
    if (system == 1 || system == 3) message = row.threePhase;
  }
  // The callers' buffers hold one message text.
  if (message != 0) std::snprintf(caption, kMessageResultSize, "%s", LRST(message));
}

int get_online_UNC(const char *reply) {
  if (!reply) return 0;
  unsigned count = 0;
  int year = 0, month = 0, day = 0, yearDay = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(reply, "%*s %u %d %d %d %d %d %d %d ", &count, &year, &month, &day, &yearDay, &hour, &minute, &second);
  struct tm when{};
  when.tm_sec = second;
  when.tm_min = minute;
  when.tm_hour = hour;
  when.tm_mday = day;
  when.tm_mon = less(month, 1);
  when.tm_year = less(year, 1900);
  when.tm_yday = yearDay;
  // The run-time's seconds since 1900 minus the count; the time axes and the
  // event list read the offset back as an unsigned 32-bit number.
  const uint32_t seconds = static_cast<uint32_t>(utc_mktime(&when));
  return static_cast<int>(seconds - static_cast<uint32_t>(count));
}
