// The offset UNC_TIME_OFFS from a measurement's stored time words to the
// program's calendar seconds (since 1900), as an index file sets it. All
// sums are unsigned 32-bit, modulo 2^32: the offsets do not fit an int32.
#pragma once

#include <cstdint>
#include <cstdio>

enum { kIndexHeaderRead = 83, kIndexHeaderMin = 55 };

// Reads the versioned index header from the file's start (local file, or
// the remote handle when remoteHandle > 0): the date and time text at byte
// 26 counted as UTC minus the stored time word at byte 51. Sets and returns
// UNC_TIME_OFFS, leaves the file at the header length and reports that
// length (-1 when the header cannot be read; the offset is then unchanged).
int get_UNC_TIME_OFFS(FILE *file, int remoteHandle, std::int32_t *headerLength);

// The offset of a first-generation index: calendar time of 1970-01-01
// 00:00:00 local time - 18000 s.
std::uint32_t FirstGenerationTimeOffset(void);

// Calendar seconds (since 1900, modulo 2^32) of a broken-down time taken as
// local time (isdst as given: 0 standard time, -1 decided by the calendar).
std::uint32_t CalendarFromLocal(int year, int month, int day, int hour, int minute, int second, int isdst);
