// Harmonics and THD: shares of the 10-minute values (stored squared) at or
// below their limits. Orders 2 to 25 are judged; the record holds 39 orders.
// Second-generation recorders store harmonics as fractions, the limits are
// percent.
#include <cmath>

#include "en50160_common.h"
#include "en50160_kernels.h"

namespace {

// 24 judged orders are orders 2 to 25, so index k stands for order k + 2 in limits, values and
// shares.
enum { kStoredOrders = 39, kJudgedOrders = 24 };

}  // namespace

// Judges the harmonics first and THD second. Both write counted, so the THD counts replace the
// harmonic counts for the phases of the THD group.
int oberharm_kern(en50160_datastruct *record, int counted[3], float harmonicShare[3][25], float thdShare[3]) {
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 25; ++k) harmonicShare[c][k] = 0.0f;
    thdShare[c] = 0.0f;
  }
  int rc = 0;
  float limit[kStoredOrders];
  int limitsRead = EN50160_ReadLimits("harmlim", kStoredOrders, limit);
  if (limitsRead < kJudgedOrders) {
    EN50160_LogUnreadableLimit(record, "harmlim");
    rc = kEn50160LimitUnreadable;
  }
  double factor = record->fileId[0] ? 100.0 : 1.0;
  bool exclusionOff = false;

  int harmonics = EN50160_FindGroup(record, "EnRmsValues ", 12);
  if (harmonics >= 0) {
    int phases = EN50160_Phases(record, harmonics);
    En50160Status status = EN50160_StatusOf(record, "Status_EnRmsValues_32 ", 22, phases);
    exclusionOff = status.off;
    for (int c = 0; c < phases; ++c) {
      counted[c] = 0;
      const en50160_bufstruct *slot = EN50160_GroupSlot(record, harmonics, c);
      const float *values = EN50160_Values<float>(slot);
      // Records of slot->elementSize bytes: one narrower than the 39 stored
      // orders is not read.
      int records = values && slot->elementSize >= kStoredOrders * static_cast<int>(sizeof(float)) ? slot->count : 0;
      for (int j = 0; j < records; ++j) {
        if (!EN50160_Counts(status, c, j)) continue;
        ++counted[c];
        // Entries of limit from limitsRead on are uninitialised and must not be read; the shares
        // of those orders stay 0.
        for (int k = 0; k < limitsRead && k < kJudgedOrders; ++k) {
          // A stored 0.0025 has the root 0.05, which the factor 100 turns into 5 percent.
          double h = factor * std::sqrt(values[j * kStoredOrders + k]);
          if (h <= limit[k]) harmonicShare[c][k] += 1.0f;
        }
      }
      for (int k = 0; k < kJudgedOrders; ++k) {
        // Up to here the entry holds the number of records within the limit; now it becomes the
        // share.
        harmonicShare[c][k] = counted[c] > 0 ? EN50160_Share(harmonicShare[c][k], counted[c]) : 0.0f;
      }
    }
  }

  float thdLimit = 0.0f;
  bool thdRead = EN50160_ReadLimit("THDlimit", &thdLimit);
  int thd = EN50160_FindGroup(record, "D      ", 5);
  // Without THD data an unreadable THD limit does not matter, so this return comes before the
  // limit is checked.
  if (thd < 0) return rc;
  if (!thdRead) {
    EN50160_LogUnreadableLimit(record, "THDlimit");
    return kEn50160LimitUnreadable;
  }
  int phases = EN50160_Phases(record, thd);
  En50160Status status = EN50160_StatusOf(record, "Status_D_32 ", 12, phases);
  // When the harmonics were evaluated without exclusion, THD drops its own status too, so both
  // follow the same rule.
  if (exclusionOff) status = En50160Status();
  for (int c = 0; c < phases; ++c) {
    counted[c] = 0;
    const en50160_bufstruct *slot = EN50160_GroupSlot(record, thd, c);
    const float *values = EN50160_Values<float>(slot);
    int records = values ? slot->count : 0;
    for (int j = 0; j < records; ++j) {
      if (!EN50160_Counts(status, c, j)) continue;
      ++counted[c];
      if (std::sqrt(values[j]) <= thdLimit) thdShare[c] += 1.0f;
    }
    if (counted[c] > 0) thdShare[c] = EN50160_Share(thdShare[c], counted[c]);
  }
  return rc;
}
