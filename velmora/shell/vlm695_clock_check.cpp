// Checks of a recorder's clock against the PC clock after a connection: the
// recorder's UTC seconds (since 1970) or its local date and time; more than
// half an hour apart gives a warning.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock_reply.h"
#include "custom_strings.h"
#include "custom_time.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "messages.h"
#include "vlm695.h"

enum { kClockTolerance = 1800 };

static long long seconds_apart(cvi_time_t a, cvi_time_t b) {
  // Differences in 32 bits, so that a pair on both sides of the 2036 wrap
  // still counts as close.
  return std::llabs(static_cast<long long>(static_cast<int32_t>(a - b)));
}

static void show_warning(float title, const char *text) {
  // The text may be a lookup result: copied before the title's lookup overwrites it.
  char shownTitle[kMessageResultSize], shownText[2 * kMessageResultSize];
  std::snprintf(shownText, sizeof shownText, "%s", text);
  std::snprintf(shownTitle, sizeof shownTitle, "%s", LRST(title));
  Convert_String(shownText, 0);
  MessagePopup(shownTitle, shownText);
}

int check_utc_time(const char *reply, const char *) {
  unsigned long long recorderUnix = 0;
  if (!ParseGetTimeUtcSeconds(reply, &recorderUnix)) return 0;  // a refusal or no third line: nothing to compare
  cvi_time_t pc = cvi_time(nullptr);
  // The run-time's clock counts from 1900.
  cvi_time_t recorder = static_cast<cvi_time_t>(recorderUnix + CVI_UNIX_EPOCH_OFFSET);
  if (seconds_apart(pc, recorder) > kClockTolerance) show_warning(47.126f, LRST(47.125f));
  return 0;
}

int check_time(const char *reply, const char *stationName) {
  struct tm recorder;
  if (!ParseGetTimeLocal(reply, &recorder)) return 0;
  cvi_time_t now = cvi_time(nullptr);
  struct tm *local = cvi_localtime(&now);
  if (!local) return 0;
  struct tm pc = *local;
  if (seconds_apart(utc_mktime(&pc), utc_mktime(&recorder)) <= kClockTolerance) return 0;
  const char *name = stationName ? stationName : "";
  if (std::strncmp(name, "\\\\", 2) == 0) name += 2;
  char shortName[9];
  std::snprintf(shortName, sizeof shortName, "%s", name);
  char text[kMessageResultSize + sizeof shortName];
  FillMessagePlaceholder(text, sizeof text, LRST(47.143f), "%s", shortName);
  show_warning(47.144f, text);
  return 0;
}
