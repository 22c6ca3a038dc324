#include "time_base_offset.h"

#include "cvi_timebase.h"

// Stored counts are Unix seconds until a measurement's index says otherwise.
int UNC_TIME_OFFS = static_cast<int>(CVI_UNIX_EPOCH_OFFSET);

std::uint32_t UncTime_ToCalendar(std::uint32_t stored) {
  return stored + static_cast<std::uint32_t>(UNC_TIME_OFFS);
}

std::uint32_t UncTime_FromCalendar(std::uint32_t calendar) {
  return calendar - static_cast<std::uint32_t>(UNC_TIME_OFFS);
}
