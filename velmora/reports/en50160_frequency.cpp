// Frequency: the share of frequency updates that the recorder counted inside
// the 95 % (99.5 %) band and inside the 100 % band, over the counted records.
#include <cstdint>

#include "en50160_common.h"
#include "en50160_kernels.h"

namespace {

struct FrequencyBand {
  const char *statusName;
  int statusCompared;
  const char *numeratorName;
  int numeratorCompared;
  // Decides what happens when no updates were counted: true leaves the caller's share as it was,
  // false stores the plain sum of the inside counts.
  bool keepShareWithoutUpdates;
};

// Adds up the updates of the counted records, then those inside the band, and divides. Without the
// totals group neither output is written; without the numerator group updates is set but share is
// not.
int frequencyShare(en50160_datastruct *record, const FrequencyBand &band, int *updates, float *share) {
  En50160Status status = EN50160_StatusOf(record, band.statusName, band.statusCompared, 1);
  int totals = EN50160_FindGroup(record, "FNoOfUpdates  ", 12);
  if (totals < 0) return 0;
  *updates = 0;
  const en50160_bufstruct *totalSlot = EN50160_GroupSlot(record, totals, 0);
  const auto *total = EN50160_Values<std::uint16_t>(totalSlot);
  int records = total ? totalSlot->count : 0;
  for (int j = 0; j < records; ++j) {
    // The same status test is applied to totals and inside counts, so a flagged record drops out
    // of both sides of the share.
    if (EN50160_Counts(status, 0, j)) *updates += total[j];
  }
  int numerators = EN50160_FindGroup(record, band.numeratorName, band.numeratorCompared);
  if (numerators < 0) return 0;
  const en50160_bufstruct *insideSlot = EN50160_GroupSlot(record, numerators, 0);
  const auto *inside = EN50160_Values<std::uint16_t>(insideSlot);
  double sum = 0.0;
  for (int j = 0; inside && j < insideSlot->count; ++j) {
    if (EN50160_Counts(status, 0, j)) sum += inside[j];
  }
  if (band.keepShareWithoutUpdates) {
    if (*updates != 0) *share = EN50160_Share(sum, *updates);
  } else {
    *share = *updates != 0 ? EN50160_Share(sum, *updates) : static_cast<float>(sum);
  }
  return 0;
}

}  // namespace

int freq99_5_kern(en50160_datastruct *record, int *updates, float *share) {
  return frequencyShare(record, {"Status_Freq95_32 ", 17, "Freq95  ", 6, false}, updates, share);
}

// The caller must set share beforehand, since it keeps that value when there are no updates.
int freq100_kern(en50160_datastruct *record, int *updates, float *share) {
  return frequencyShare(record, {"Status_Freq100_32 ", 18, "Freq100  ", 7, true}, updates, share);
}
