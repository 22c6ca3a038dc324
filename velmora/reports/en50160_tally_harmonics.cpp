// Harmonics extremes and 95 % values: index 0 is THD, 1 to 24 orders 2 to 25
// (stored squared; second-generation harmonics are fractions, shown in percent).
#include <cmath>
#include <cstdint>
#include <vector>

#include "en50160_common.h"
#include "en50160_tally.h"

namespace {

// 39 is the distance in floats from one record to the next in the stored array; 25 is the number
// of values evaluated from each record.
enum { kStoredOrders = 39, kValues = 25 };

}  // namespace

// When one of the three groups is missing the function returns 0 with only the counts set, and a
// skipped phase gets no 95 % values. A caller must therefore clear p95, maximum and the times
// itself beforehand.
int oberharm_kernTallybox(en50160_datastruct *record, int counted[3], float p95[3][25], float maximum[3][25],
                          std::uint32_t timeOfMaximum[3][25]) {
  for (int c = 0; c < 3; ++c) counted[c] = 0;
  int timeGroup = EN50160_FindGroup(record, "TimeEN ", 7);
  int thd = EN50160_FindGroup(record, "D      ", 5);
  int harmonics = EN50160_FindGroup(record, "EnRmsValues ", 12);
  if (timeGroup < 0 || thd < 0 || harmonics < 0) return 0;
  int phases = EN50160_Phases(record, harmonics);
  En50160Status thdStatus = EN50160_StatusOf(record, "Status_D_32 ", 12, phases);
  En50160Status harmonicStatus = EN50160_StatusOf(record, "Status_EnRmsValues_32 ", 22, phases);
  // The two statuses apply together or not at all: if one is off, both are replaced by the
  // default.
  if (thdStatus.off || harmonicStatus.off) thdStatus = harmonicStatus = En50160Status();
  const en50160_bufstruct *timeSlot = EN50160_GroupSlot(record, timeGroup, 0);
  const auto *stamps = EN50160_Values<std::uint32_t>(timeSlot);
  double factor = record->fileId[0] ? 100.0 : 1.0;

  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < kValues; ++k) maximum[c][k] = 0.0f;
  }
  for (int c = 0; c < phases; ++c) {
    const en50160_bufstruct *hSlot = EN50160_GroupSlot(record, harmonics, c);
    const en50160_bufstruct *dSlot = EN50160_GroupSlot(record, thd, c);
    const float *h = EN50160_Values<float>(hSlot);
    const float *d = EN50160_Values<float>(dSlot);
    // A phase's array holds slot->count records of slot->elementSize bytes:
    // one narrower than the 39 stored orders is not read.
    if (!h || hSlot->elementSize < kStoredOrders * static_cast<int>(sizeof(float))) continue;
    std::vector<float> lists[kValues];
    for (int j = 0; j < hSlot->count; ++j) {
      // An interval must be accepted by the THD status and by the harmonics status, since both
      // quantities share one count.
      if (!EN50160_Counts(thdStatus, c, j) || !EN50160_Counts(harmonicStatus, c, j)) continue;
      ++counted[c];
      std::uint32_t t = stamps && j < timeSlot->count ? stamps[j] : 0;
      for (int k = 0; k < kValues; ++k) {
        float x;
        if (k == 0) {
          // A missing THD value enters as 0.0 instead of being skipped, so each list keeps exactly
          // counted[c] entries, the length passed on below.
          x = d && j < dSlot->count ? std::sqrt(d[j]) : 0.0f;
        } else {
          // Records lie one after the other: in record 2, value k = 1 is element 2 x 39 + 0 = 78.
          x = static_cast<float>(factor * std::sqrt(h[j * kStoredOrders + k - 1]));
        }
        lists[k].push_back(x);
        // Only a strictly larger value replaces the maximum, so among equal maxima the earliest
        // keeps its time.
        if (x > maximum[c][k]) {
          maximum[c][k] = x;
          timeOfMaximum[c][k] = t;
        }
      }
    }
    for (int k = 0; k < kValues; ++k) p95[c][k] = MessWert95Ermitteln(lists[k].data(), counted[c], 95.0f, 0);
  }
  return 0;
}
