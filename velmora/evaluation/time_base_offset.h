// The offset in seconds from a measurement's stored time counts to the
// program's calendar time base. The loader of a measurement's index sets it;
// the editors add it before showing a period start and take it off before
// storing one. Read as unsigned: the usual offset (1970 in 1900-based
// seconds) does not fit a signed 32-bit count, and sums wrap modulo 2^32.
#pragma once

#include <cstdint>

extern int UNC_TIME_OFFS;

// A stored time count in the calendar time base, and back.
std::uint32_t UncTime_ToCalendar(std::uint32_t stored);
std::uint32_t UncTime_FromCalendar(std::uint32_t calendar);
