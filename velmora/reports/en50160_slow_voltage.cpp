// Slow voltage variation: the share of 10-minute RMS values (stored squared,
// scaled per channel to volts) inside the band lower..upper, both inclusive.
#include <cmath>

#include "en50160_common.h"
#include "en50160_kernels.h"

namespace {

struct Band {
  const char *lowerKey, *upperKey;
  const char *lowerFallback, *upperFallback;  // null: no fallback
  int urmsCompared;
};

// The fallback key is tried only after the first key fails, and one line is logged when both fail.
// That line names the fallback, the last key tried, or the key itself if there is no fallback.
bool readBandLimit(const en50160_datastruct *record, const char *key, const char *fallback, float *value) {
  if (EN50160_ReadLimit(key, value)) return true;
  if (fallback && EN50160_ReadLimit(fallback, value)) return true;
  EN50160_LogUnreadableLimit(record, fallback ? fallback : key);
  return false;
}

// Counts and shares are zeroed before anything can fail, so the caller finds 0 in all three phases
// after an early return. The result is kEn50160LimitUnreadable if one of the three limits cannot
// be read, otherwise 0, also for a record without the voltage group.
int slowVoltageShares(en50160_datastruct *record, const Band &band, int counted[3], float share[3],
                      const float scale[3]) {
  for (int c = 0; c < 3; ++c) {
    counted[c] = 0;
    share[c] = 0.0f;
  }
  float un = 0.0f, lowerPercent = 0.0f, upperPercent = 0.0f;
  bool unRead = EN50160_ReadLimit("nominalVoltage", &un);
  if (!unRead) EN50160_LogUnreadableLimit(record, "nominalVoltage");
  // Both limits are read before the common test below, so one run logs each unreadable key instead
  // of stopping at the first.
  bool lowerRead = readBandLimit(record, band.lowerKey, band.lowerFallback, &lowerPercent);
  bool upperRead = readBandLimit(record, band.upperKey, band.upperFallback, &upperPercent);
  if (!unRead || !lowerRead || !upperRead) return kEn50160LimitUnreadable;
  // The limits are percentages of the nominal voltage: with 230 V, 90 gives 207 V and 110 gives
  // 253 V.
  double lower = lowerPercent * un / 100.0;
  double upper = upperPercent * un / 100.0;

  int urms = EN50160_FindGroup(record, "UrmsTsh ", band.urmsCompared);
  if (urms < 0) return 0;
  int phases = EN50160_Phases(record, urms);
  En50160Status status = EN50160_StatusOf(record, "Status_UrmsTsh_32 ", 18, phases);
  for (int c = 0; c < phases; ++c) {
    const en50160_bufstruct *slot = EN50160_GroupSlot(record, urms, c);
    const float *values = EN50160_Values<float>(slot);
    // A phase without an array keeps count 0 and share 0.0.
    if (!values) continue;
    for (int j = 0; j < slot->count; ++j) {
      if (!EN50160_Counts(status, c, j)) continue;
      ++counted[c];
      double v = std::sqrt(values[j]) * scale[c];
      // Until the loop ends, share holds the number of values inside the band; the division by the
      // counted values follows below.
      if (lower <= v && v <= upper) share[c] += 1.0f;
    }
    if (counted[c] != 0) share[c] = EN50160_Share(share[c], counted[c]);
  }
  return 0;
}

}  // namespace

int langsame_kern(en50160_datastruct *record, int counted[3], float share[3], const float scale[3]) {
  return slowVoltageShares(record, {"VFall", "Overvoltage", nullptr, nullptr, 7}, counted, share, scale);
}

int langsame_kern100(en50160_datastruct *record, int counted[3], float share[3], const float scale[3]) {
  return slowVoltageShares(record, {"VFall100", "Overvoltage100", "VFall", "Overvoltage", 8}, counted, share, scale);
}
