// DeviceType 1 and 3 stamp a 10-minute value at the start of its interval.
#include "en50160_timestamps.h"

#include <cstdint>

#include "definition/def_registry.h"
#include "evaluation/interval_length.h"

// Shifts the stamps in place and leaves no mark that it did, so a second call on the same record
// adds the interval again; call it once per loaded record.
int AdjustTimeStampEN50160(en50160_datastruct *record) {
  int deviceType = 0;
  if (!record || get_int("DeviceType", 1, &deviceType) != 0) return 0;
  if (deviceType != 1 && deviceType != 3) return 0;
  auto interval = static_cast<std::uint32_t>(GetIntervalLength(3));
  int group = EN50160_FindGroup(record, "TimeEN ", 7, 1);
  const en50160_bufstruct *stamps = EN50160_GroupSlot(record, group, 0);
  // The cast below is valid only for 4-byte elements.
  if (!stamps || stamps->elementSize != 4) return 0;
  auto *t = static_cast<std::uint32_t *>(stamps->data);
  for (int i = 0; i < stamps->count; ++i) t[i] += interval;
  return 0;
}
