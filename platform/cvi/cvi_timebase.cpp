// Calendar time since 1900 over the C library's time since 1970.
#include "cvi_timebase.h"

#include <mutex>
#include <string>

#include "cvi_model.h"
#include "cvi_settings.h"

// Converts between Unix seconds and the 32-bit count by shifting with the epoch offset modulo
// 2^32. cvi_time starts from the pinned moment or else the system clock, and the tm functions use
// the same two conversions, so the C library is handed Unix time.
static const long long kWrap = 4294967296LL;

cvi_time_t cvi_time_from_unix(long long unixSeconds) {
  // The sum is a long long and does not wrap at 32 bits before the modulo: 2085978496 gives
  // 4294967296 and so 0, which cvi_time_to_unix turns back into 2085978496.
  long long v = (unixSeconds + CVI_UNIX_EPOCH_OFFSET) % kWrap;
  // The remainder of a negative sum is negative in C++, so one wrap is added to bring it into
  // range.
  if (v < 0) v += kWrap;
  return static_cast<cvi_time_t>(v);
}

long long cvi_time_to_unix(cvi_time_t t) {
  long long v = static_cast<long long>(t) - CVI_UNIX_EPOCH_OFFSET;
  return v < 0 ? v + kWrap : v;
}

// The pinned moment of the settings, if one is set and readable. A malformed
// value is logged once and the system clock used.
static bool pinned_time(long long *unixSeconds) {
  std::string text = cvi::setting("Clock", "PinnedTime");
  if (text.empty()) return false;
  if (cvi::parse_utc_datetime(text, unixSeconds)) return true;
  static std::mutex mutex;
  static std::string lastLogged;
  std::lock_guard<std::mutex> lock(mutex);
  if (text != lastLogged) {
    lastLogged = text;
    cvi::log_line("[Clock] PinnedTime \"%s\" is not \"YYYY-MM-DD HH:MM:SS\"; the system clock is used", text.c_str());
  }
  return false;
}

cvi_time_t cvi_time(cvi_time_t *t) {
  long long unixNow;
  if (!pinned_time(&unixNow)) unixNow = static_cast<long long>(std::time(nullptr));
  cvi_time_t now = cvi_time_from_unix(unixNow);
  if (t) *t = now;
  return now;
}

cvi_time_t cvi_mktime(struct tm *local) {
  if (!local) return static_cast<cvi_time_t>(-1);
  time_t u = std::mktime(local);
  // Outside 0 .. 2^32-1 the modulo would fold the time onto a different moment, so it is refused.
  if (u == static_cast<time_t>(-1) || u < 0 || static_cast<long long>(u) >= kWrap) return static_cast<cvi_time_t>(-1);
  return cvi_time_from_unix(static_cast<long long>(u));
}

struct tm *cvi_localtime(const cvi_time_t *t) {
  if (!t) return nullptr;
  time_t u = static_cast<time_t>(cvi_time_to_unix(*t));
  return std::localtime(&u);
}

struct tm *cvi_gmtime(const cvi_time_t *t) {
  if (!t) return nullptr;
  time_t u = static_cast<time_t>(cvi_time_to_unix(*t));
  return std::gmtime(&u);
}
