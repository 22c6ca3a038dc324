// Conventions the EN 50160 kernels share: the status words that exclude a
// flagged value, shares rounded to two decimals, limits read from the
// measurement definition (an unreadable one logged once per report).
#pragma once

#include <cstdint>

#include "en50160_record.h"

// Returned by a kernel when a limit it needs could not be read; the criterion
// that needs it keeps its entry values.
enum { kEn50160LimitUnreadable = -2 };

// The status words of one group: exclusion is off when the group is missing
// or one of the slots in use has no array.
struct En50160Status {
  bool off = true;
  const std::uint32_t *words[3] = {nullptr, nullptr, nullptr};
  int counts[3] = {0, 0, 0};
};

// Looks up the status group (compared characters as the kernel's table says)
// and its first `slotsUsed` data slots (at most 3), scanning from `from`.
En50160Status EN50160_StatusOf(const en50160_datastruct *record, const char *name, int compared, int slotsUsed,
                               int from = 0);
// True when record j of slot c counts: exclusion off, or its status word has
// the excluding bit clear (a word past the status array counts as clear).
bool EN50160_Counts(const En50160Status &status, int c, int j);

// inside / (counted / 100), rounded to two decimals.
float EN50160_Share(double inside, double counted);

// Reads up to n values of a limit key into values (left as they were where
// nothing was read); returns how many were read from the front.
int EN50160_ReadLimits(const char *key, int n, float *values);
// One float; false when it cannot be read.
bool EN50160_ReadLimit(const char *key, float *value);
// Writes "EN 50160: limit <key> unreadable" to the log, once per record and key.
void EN50160_LogUnreadableLimit(const en50160_datastruct *record, const char *key);
// Forgets the keys logged for a record (its memory is about to be reused).
void EN50160_ForgetLoggedLimits(const en50160_datastruct *record);

// Typed views of a data slot's array.
template <typename T>
inline const T *EN50160_Values(const en50160_bufstruct *slot) {
  return slot ? static_cast<const T *>(slot->data) : nullptr;
}

// The phases a kernel loops over: the group's data slot count, at most 3.
int EN50160_Phases(const en50160_datastruct *record, int headerSlot);

// Room behind a sensor identifier's 128-byte header text: a blank and the
// sensor's digit, all the loader keeps there.
enum { kEn50160SensorIdRoom = 130 };
// The sensor number behind an identifier's header text; -1 unless it names a
// sensor 1 to 8 (the identifier must hold kEn50160SensorIdRoom bytes).
int EN50160_SensorNumber(const char *identifier);
