// Unbalance extremes and 95 % value: 100 x sqrt(smaller / larger sequence
// component), over at most 65535 records.
#include <cmath>
#include <cstdint>
#include <vector>

#include "en50160_common.h"
#include "en50160_tally.h"

// Converts each pair of stored squares into an unbalance percentage, tracks the largest with its
// stamp, and passes the collected list on for the 95 % value. An early return leaves *p95 and
// *timeOfMaximum unwritten, so the caller must preset them.
int symmetr_kernTallybox(en50160_datastruct *record, int *counted, float *p95, float *maximum,
                         std::uint32_t *timeOfMaximum) {
  *maximum = 0.0f;
  *counted = 0;
  En50160Status status = EN50160_StatusOf(record, "Status_rotsyst_32 ", 18, 2, 1);
  int timeGroup = EN50160_FindGroup(record, "TimeEN ", 7, 1);
  int group = EN50160_FindGroup(record, "rotsyst     ", 12, 1);
  if (timeGroup < 0 || group < 0) return 0;
  const en50160_bufstruct *timeSlot = EN50160_GroupSlot(record, timeGroup, 0);
  const auto *stamps = EN50160_Values<std::uint32_t>(timeSlot);
  const en50160_bufstruct *first = EN50160_GroupSlot(record, group, 0);
  const en50160_bufstruct *second = EN50160_GroupSlot(record, group, 1);
  const float *fa = EN50160_Values<float>(first);
  const float *fb = EN50160_Values<float>(second);
  if (!fa || !fb) return 0;
  int records = first->count < second->count ? first->count : second->count;
  if (records > 65535) records = 65535;
  std::vector<float> list;
  for (int j = 0; j < records; ++j) {
    // A ratio needs both components, so a record excluded for either one is dropped whole.
    if (!EN50160_Counts(status, 0, j) || !EN50160_Counts(status, 1, j)) continue;
    float a = std::sqrt(fa[j]), b = std::sqrt(fb[j]);
    // The larger root is the divisor, and two zeros give 0 instead of 0 / 0. Stored 4 and 40000
    // become 2 and 200, hence 1 %.
    float u = a <= b ? (b == 0.0f ? 0.0f : a / b) : (a == 0.0f ? 0.0f : b / a);
    float x = 100.0f * u;
    list.push_back(x);
    // Ties keep the earliest stamp; if no value exceeds 0, the stamp is not written.
    if (x > *maximum) {
      *maximum = x;
      *timeOfMaximum = stamps && j < timeSlot->count ? stamps[j] : 0;
    }
    ++*counted;
  }
  *p95 = MessWert95Ermitteln(list.data(), *counted, 95.0f, 0);
  // Keeps the 95 % value from exceeding the largest one found.
  if (*maximum < *p95) *p95 = *maximum;
  return 0;
}
