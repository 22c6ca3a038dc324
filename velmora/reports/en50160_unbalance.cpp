// Unbalance: the ratio of the smaller to the larger sequence component
// (stored squared), in percent, against "Vsymlim".
#include <cmath>

#include "en50160_common.h"
#include "en50160_kernels.h"

// Counts the records whose unbalance stays within the limit and turns that count into a share. An
// unreadable limit is logged and returned as its own code, which lets callers tell it from a share
// of 0. *counted is written only once the group is found, so callers pass it in zeroed.
int symmetr_kern(en50160_datastruct *record, int *counted, float *share) {
  *share = 0.0f;
  float limit = 0.0f;
  if (!EN50160_ReadLimit("Vsymlim", &limit)) {
    EN50160_LogUnreadableLimit(record, "Vsymlim");
    return kEn50160LimitUnreadable;
  }
  En50160Status status = EN50160_StatusOf(record, "Status_rotsyst_32 ", 18, 2);
  int group = EN50160_FindGroup(record, "rotsyst     ", 12);
  if (group < 0) return 0;
  *counted = 0;
  const en50160_bufstruct *first = EN50160_GroupSlot(record, group, 0);
  const en50160_bufstruct *second = EN50160_GroupSlot(record, group, 1);
  const float *a = EN50160_Values<float>(first);
  const float *b = EN50160_Values<float>(second);
  if (!a || !b) return 0;
  int records = first->count < second->count ? first->count : second->count;
  for (int j = 0; j < records; ++j) {
    if (!EN50160_Counts(status, 0, j) || !EN50160_Counts(status, 1, j)) continue;
    ++*counted;
    double u;
    // Dividing the squares first needs one root only: 4 and 40000 give sqrt(0.0001) = 0.01, or 1
    // %.
    if (b[j] >= a[j]) {
      u = b[j] == 0.0f ? 0.0 : std::sqrt(a[j] / b[j]);
    } else {
      u = a[j] == 0.0f ? 0.0 : std::sqrt(b[j] / a[j]);
    }
    // A value exactly on the limit passes. *share is a plain count until the loop ends.
    if (100.0 * u <= limit) *share += 1.0f;
  }
  if (*counted != 0) *share = EN50160_Share(*share, *counted);
  return 0;
}
