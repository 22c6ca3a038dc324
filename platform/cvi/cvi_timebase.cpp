// Calendar time since 1900 over the C library's time since 1970.
#include "cvi_timebase.h"

static const long long kWrap = 4294967296LL;

cvi_time_t cvi_time_from_unix(long long unixSeconds) {
  long long v = (unixSeconds + CVI_UNIX_EPOCH_OFFSET) % kWrap;
  if (v < 0) v += kWrap;
  return static_cast<cvi_time_t>(v);
}

long long cvi_time_to_unix(cvi_time_t t) {
  long long v = static_cast<long long>(t) - CVI_UNIX_EPOCH_OFFSET;
  return v < 0 ? v + kWrap : v;
}

cvi_time_t cvi_time(cvi_time_t *t) {
  cvi_time_t now = cvi_time_from_unix(static_cast<long long>(std::time(nullptr)));
  if (t) *t = now;
  return now;
}

cvi_time_t cvi_mktime(struct tm *local) {
  if (!local) return static_cast<cvi_time_t>(-1);
  time_t u = std::mktime(local);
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
