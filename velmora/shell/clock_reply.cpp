// The reply is outside input: every read stays within its text.
#include "clock_reply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ParseGetTimeUtcSeconds(const char *reply, unsigned long long *unixSeconds) {
  if (!reply || reply[0] == 'N' || std::strlen(reply) < 4) return false;
  // The first line break is searched from the fourth character on.
  const char *first = std::strstr(reply + 3, "\r\n");
  const char *second = first ? std::strstr(first + 2, "\r\n") : nullptr;
  if (!second) return false;
  const char *digits = second + 2;
  if (*digits < '0' || *digits > '9') return false;
  *unixSeconds = std::strtoull(digits, nullptr, 10);
  return true;
}

bool ParseGetTimeLocal(const char *reply, struct tm *local) {
  if (!reply || reply[0] == 'N' || std::strlen(reply) < 3) return false;
  struct tm t = {};
  if (std::sscanf(reply + 3, "%d.%d.%d %d:%d:%d", &t.tm_mday, &t.tm_mon, &t.tm_year, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6)
    return false;
  t.tm_mon -= 1;
  t.tm_year -= 1900;
  *local = t;
  return true;
}
