#include "index_time_offset.h"

#include <cstring>
#include <ctime>

#include "cvi_timebase.h"
#include "link/remote_files.h"
#include "time_base_offset.h"

std::uint32_t CalendarFromLocal(int year, int month, int day, int hour, int minute, int second, int isdst) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = isdst;
  // The C library's time_t is 64-bit here; times before 1970 are negative
  // and still land in the 1900 base after the modulo.
  long long unixSeconds = static_cast<long long>(std::mktime(&tm));
  return static_cast<std::uint32_t>(unixSeconds + static_cast<long long>(CVI_UNIX_EPOCH_OFFSET));
}

std::uint32_t FirstGenerationTimeOffset(void) { return CalendarFromLocal(1970, 1, 1, 0, 0, 0, -1) - 18000u; }

namespace {

std::uint32_t word_at(const unsigned char *bytes, int at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The broken-down UTC time of calendar seconds g, taken again as local
// standard time.
std::uint32_t utc_fields_as_local(std::uint32_t g) {
  std::time_t unixSeconds = static_cast<std::time_t>(static_cast<long long>(g) - CVI_UNIX_EPOCH_OFFSET);
  std::tm utc{};
  if (!gmtime_r(&unixSeconds, &utc)) return g;
  return CalendarFromLocal(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, 0);
}

}  // namespace

int get_UNC_TIME_OFFS(FILE *file, int remoteHandle, std::int32_t *headerLength) {
  unsigned char header[kIndexHeaderRead + 1] = {};
  int got = remoteHandle > 0 ? gfread(header, 1, kIndexHeaderRead, remoteHandle, 0)
                             : static_cast<int>(std::fread(header, 1, kIndexHeaderRead, file));
  if (headerLength) *headerLength = -1;
  if (got < kIndexHeaderMin) return UNC_TIME_OFFS;
  std::int32_t length = static_cast<std::int32_t>(word_at(header, 0));
  int year = 0, month = 0, day = 0, unused = 0, hour = 0, minute = 0, second = 0;
  char text[kIndexHeaderRead - 26 + 1] = {};
  std::memcpy(text, header + 26, kIndexHeaderRead - 26);
  std::sscanf(text, "%d %d %d %d %d %d %d ", &year, &month, &day, &unused, &hour, &minute, &second);
  // The Part's round trip over local standard time: t - stored is g, and
  // 2g - u removes the zone again, leaving the text counted as UTC.
  std::uint32_t t = CalendarFromLocal(year, month, day, hour, minute, second, 0);
  std::uint32_t g = t - word_at(header, 51);
  std::uint32_t u = utc_fields_as_local(g);
  std::uint32_t offset = 2u * g - u;
  UNC_TIME_OFFS = static_cast<int>(offset);
  if (headerLength) *headerLength = length;
  if (remoteHandle > 0)
    gfseek(remoteHandle, length, 0);
  else
    std::fseek(file, length, SEEK_SET);
  return UNC_TIME_OFFS;
}
