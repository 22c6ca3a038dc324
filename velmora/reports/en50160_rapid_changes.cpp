// Rapid voltage changes: each 10-minute record carries the number of updates
// (signed) and how many of them the recorder counted as inside (unsigned);
// the share is their ratio over the counted records.
#include <cstdint>

#include "en50160_common.h"
#include "en50160_kernels.h"

int schnelle_kern(en50160_datastruct *record, int updates[3], float share[3]) {
  for (int c = 0; c < 3; ++c) updates[c] = 0;
  int denominators = EN50160_FindGroup(record, "SVRmsNoOfUpdates ", 16);
  int numerators = EN50160_FindGroup(record, "SVRmsValues", 11);
  if (denominators < 0 || numerators < 0) return 0;
  int phases = EN50160_Phases(record, numerators);
  En50160Status status = EN50160_StatusOf(record, "Status_SVRmsValues_32 ", 22, phases);
  for (int c = 0; c < phases; ++c) {
    share[c] = 0.0f;
    const en50160_bufstruct *num = EN50160_GroupSlot(record, numerators, c);
    const en50160_bufstruct *den = EN50160_GroupSlot(record, denominators, c);
    const auto *inside = EN50160_Values<std::uint32_t>(num);
    const auto *total = EN50160_Values<std::int32_t>(den);
    if (!inside) continue;
    for (int j = 0; j < num->count; ++j) {
      if (!EN50160_Counts(status, c, j)) continue;
      share[c] += static_cast<float>(inside[j]);
      if (total && j < den->count) updates[c] += total[j];
    }
    if (updates[c] > 0) share[c] = EN50160_Share(share[c], updates[c]);
  }
  return 0;
}
