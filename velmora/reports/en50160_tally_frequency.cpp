// Frequency extremes and 95 % values from each record's highest and lowest
// frequency (stamp and value pairs; a stamp of 0 or below marks no value),
// deviations weighed against the 100 % and 95 % bands.
#include <cstdint>
#include <cstring>
#include <vector>

#include "definition/def_registry.h"
#include "en50160_common.h"
#include "en50160_tally.h"

namespace {

// Slot data is read directly through this struct, so the order and the four-byte size of both
// fields must match the stored bytes.
struct Pair {
  std::int32_t stamp;
  float value;
};

// The read result is dropped here. The code below therefore tests the nominal value and the lower
// band for 0 before it divides by them.
float key(const char *name) {
  float v = 0.0f;
  EN50160_ReadLimit(name, &v);
  return v;
}

// A slot narrower than a pair a record holds no pairs.
const Pair *pairs(const en50160_bufstruct *slot) {
  return slot && slot->elementSize >= static_cast<int>(sizeof(Pair)) ? static_cast<const Pair *>(slot->data) : nullptr;
}

// Deviation from fn in percent, a fall weighed as the upper band over the lower.
double weighed(double f, double fn, double plus, double minus) {
  // Scaling a fall by plus / minus lets both directions be compared with the upper band alone.
  // With fn 50, plus 4 and minus 6, a frequency of 47 is 6 % low and weighs 4, exactly the upper
  // band; 49 weighs 2 x 4 / 6 = 1.33.
  double x = 100.0 * f / fn - 100.0;
  return x < 0 ? -x * plus / minus : x;
}

}  // namespace

int freq100_kernTallybox(en50160_datastruct *record, int *updates, float r100[2], float *minimum, float r95[2],
                         float *lower95, std::int32_t *timeOfMaximum, std::int32_t *timeOfMinimum) {
  *updates = 0;
  r100[0] = r100[1] = r95[0] = r95[1] = *minimum = *lower95 = 0.0f;
  En50160Status status = EN50160_StatusOf(record, "Status_Frequenz min-max_32 ", 27, 2, 1);
  int group = EN50160_FindGroup(record, "Frequenz min-max  ", 16, 1);
  if (group < 0) return 0;
  const Pair *highest = pairs(EN50160_GroupSlot(record, group, 0));
  const Pair *lowest = pairs(EN50160_GroupSlot(record, group, 1));
  int records = 0;
  if (highest && lowest) {
    int n0 = EN50160_GroupSlot(record, group, 0)->count, n1 = EN50160_GroupSlot(record, group, 1)->count;
    // The two arrays are walked together, so the shorter one sets the number of records.
    records = n0 < n1 ? n0 : n1;
  }
  std::vector<float> upperSet, lowerSet;
  // A record adds at most two values, its highest and its lowest, and both may fall into the same
  // set.
  upperSet.reserve(2 * static_cast<size_t>(records));
  lowerSet.reserve(2 * static_cast<size_t>(records));

  float fn = key("nominalFreq");
  float plus = key("Freqlimplus"), minus = key("Freqlimminus");
  float plus95 = key("Freqlim95plus"), minus95 = key("Freqlim95minus");
  int option = 0;
  get_int("FreqOption95", 1, &option);
  float percentile = option == 1 ? 99.5f : 95.0f;  // any other value counts as 0

  *minimum = fn;
  // The extremes start at the nominal frequency with deviation 0 and time 0, which is what remains
  // if no stamped value follows.
  r100[0] = fn;
  r100[1] = 0.0f;
  *timeOfMaximum = *timeOfMinimum = 0;
  if (records > 0) {
    // The first stamped pair replaces the nominal start. Otherwise a highest value of 49.98 in a
    // span below 50 could never replace the 50 it started from.
    if (highest[0].stamp > 0) r100[0] = highest[0].value, *timeOfMaximum = highest[0].stamp;
    if (lowest[0].stamp > 0) *minimum = lowest[0].value, *timeOfMinimum = lowest[0].stamp;
  }
  for (int j = 0; j < records; ++j) {
    // Both values of a record count or neither does: one excluded status drops the whole record.
    if (!EN50160_Counts(status, 0, j) || !EN50160_Counts(status, 1, j)) continue;
    for (int which = 0; which < 2; ++which) {
      const Pair &p = which == 0 ? highest[j] : lowest[j];
      if (p.stamp <= 0) continue;
      // A value exactly at nominal goes to the upper set. Sorting is by value and not by origin,
      // so a highest frequency below nominal joins the lower set.
      float f = p.value;
      (f < fn ? lowerSet : upperSet).push_back(f);
      if (which == 0 && f > r100[0]) r100[0] = f, *timeOfMaximum = p.stamp;
      if (which == 1 && f < *minimum) *minimum = f, *timeOfMinimum = p.stamp;
      if (fn != 0.0f && minus != 0.0f) {
        // Highest and lowest values compete for the same largest deviation, whichever side of
        // nominal they lie on.
        double x = weighed(f, fn, plus, minus);
        if (x > r100[1]) r100[1] = static_cast<float>(x);
      }
    }
  }

  // With a nominal 50 and 1 % on both sides, these limits are 50.5 and 49.5.
  float upperLimit = (1.0f + plus95 / 100.0f) * fn, lowerLimit = (1.0f - minus95 / 100.0f) * fn;
  float u = 0.0f, l = 0.0f;
  MessWert95PosNegErmitteln(upperSet.data(), static_cast<int>(upperSet.size()), lowerSet.data(),
                            static_cast<int>(lowerSet.size()), upperLimit, lowerLimit, percentile, &u, &l);
  r95[0] = u;
  *lower95 = l;
  if (fn != 0.0f && minus95 != 0.0f) {
    // The worse of the two sides stands for the 95 % deviation, in per cent of nominal and weighed
    // to the upper band.
    double a = weighed(u, fn, plus95, minus95), b = weighed(l, fn, plus95, minus95);
    r95[1] = static_cast<float>(a < b ? b : a);
  } else {
    r95[1] = u;
  }

  En50160Status updateStatus = EN50160_StatusOf(record, "Status_Freq95_32 ", 17, 1, 1);
  // If the frequency status is off, the update counts drop their own status too, so both are
  // treated alike.
  if (status.off) updateStatus = En50160Status();
  int totals = EN50160_FindGroup(record, "FNoOfUpdates  ", 12, 1);
  const en50160_bufstruct *totalSlot = EN50160_GroupSlot(record, totals, 0);
  const auto *total = EN50160_Values<std::uint16_t>(totalSlot);
  for (int j = 0; total && j < totalSlot->count; ++j) {
    if (EN50160_Counts(updateStatus, 0, j)) *updates += total[j];
  }
  return 0;
}
