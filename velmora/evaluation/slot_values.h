// Reading one value of an entry's slot as the type its entry stores, never
// past the slot's count: the loaders and axis builders take their sizes
// from the slots, not from their callers.
#pragma once

#include <cstdint>
#include <cstring>

#include "info_buffer.h"

// perRecord: values in each of the slot's count records. A slot of smaller
// elements than T (a time slot of 32-bit words read as doubles) is read only
// within its block.
template <typename T>
inline bool slot_value(const InfoBufferSlot &slot, long i, T *value, long perRecord = 1) {
  if (!slot.data || i < 0 || i >= static_cast<long>(slot.count) * perRecord) return false;
  if (slot.element_size > 0 && static_cast<long>(sizeof(T)) * (i + 1) >
                                   static_cast<long>(slot.count) * perRecord * slot.element_size)
    return false;
  std::memcpy(value, static_cast<const char *>(slot.data) + i * static_cast<long>(sizeof(T)), sizeof(T));
  return true;
}

// The value, or `fallback` when the slot has none at i.
template <typename T>
inline T slot_value_or(const InfoBufferSlot &slot, long i, T fallback, long perRecord = 1) {
  T value = fallback;
  return slot_value(slot, i, &value, perRecord) ? value : fallback;
}

// The slot of entry e (counted from 0), or an empty one for an entry the
// buffer does not hold.
inline const InfoBufferSlot &entry_slot(const InfoBuffer *buffer, int e, int s) {
  static const InfoBufferSlot empty{};
  if (!buffer || e < 0 || e >= buffer->entry_count || e >= kInfoBufferEntries || s < 0 || s >= kInfoBufferSlots)
    return empty;
  return buffer->entries[e].slots[s];
}

// The first entry from 1 on whose text begins with the prefix; -1 none.
inline int entry_with_prefix(const InfoBuffer *buffer, const char *prefix) {
  const size_t n = std::strlen(prefix);
  const int entries = buffer->entry_count < kInfoBufferEntries ? buffer->entry_count : kInfoBufferEntries;
  for (int e = 1; e < entries; e++)
    if (std::strncmp(buffer->entries[e].text, prefix, n) == 0) return e;
  return -1;
}

// 2^-32 s, the unit of the "timelo" fractions.
constexpr double kFractionUnit = 1.0 / 4294967296.0;
// DOS clock ticks per second of the old data-file format.
constexpr double kDosTicksPerSecond = 18.20648193;
