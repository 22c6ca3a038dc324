// Slow voltage variation extremes and 95 % values: per phase the maximum and
// minimum with their stamps, the upper and lower 95 % values of the values
// split at Un, and the largest deviation from Un weighed against the band.
#include <cmath>
#include <cstdint>
#include <vector>

#include "en50160_common.h"
#include "en50160_tally.h"

namespace {

// Takes the root of the stored squares, scales it to volts and reduces each phase to its extremes,
// 95 % values and one weighted deviation. The limits are read first, because the split at Un, the
// 95 % search and the weighting all rest on them; one pass over the counted records then fills two
// value sets. In r95 and r100, column 0 is the upper figure, 1 the lower and 2 the deviation.
struct Limits {
  float un, lower, upper, lower100, upper100;
};

bool readLimits(const en50160_datastruct *record, Limits *l) {
  float un, vfall, over, vfall100, over100;
  bool ok = true;
  // Carries on after a failure so that one run logs each unreadable limit. A failed value stays
  // unset, which is why *l is filled only while ok holds.
  auto need = [&](const char *key, const char *fallback, float *v) {
    if (EN50160_ReadLimit(key, v) || (fallback && EN50160_ReadLimit(fallback, v))) return;
    EN50160_LogUnreadableLimit(record, fallback ? fallback : key);
    ok = false;
  };
  need("nominalVoltage", nullptr, &un);
  need("VFall", nullptr, &vfall);
  need("Overvoltage", nullptr, &over);
  need("VFall100", "VFall", &vfall100);
  need("Overvoltage100", "Overvoltage", &over100);
  if (!ok) return false;
  *l = {un, vfall * un / 100.0f, over * un / 100.0f, vfall100 * un / 100.0f, over100 * un / 100.0f};
  return true;
}

double deviation(double x, double un) { return 100.0 * x / un - 100.0; }

}  // namespace

int langsame_kernTallybox(en50160_datastruct *record, int counted[3], const float scale[3], float r95[3][3],
                          float r100[3][3], std::uint32_t timeOfMaximum[3], std::uint32_t timeOfMinimum[3]) {
  // The counts are cleared before the first return, but r95, r100 and the stamps are not: the
  // caller has to initialise those.
  for (int c = 0; c < 3; ++c) counted[c] = 0;
  Limits lim;
  if (!readLimits(record, &lim)) return kEn50160LimitUnreadable;
  int timeGroup = EN50160_FindGroup(record, "TimeEN ", 7, 1);
  int urms = EN50160_FindGroup(record, "UrmsTsh ", 7, 1);
  if (timeGroup < 0 || urms < 0) return 0;
  const en50160_bufstruct *timeSlot = EN50160_GroupSlot(record, timeGroup, 0);
  const auto *stamps = EN50160_Values<std::uint32_t>(timeSlot);
  int phases = EN50160_Phases(record, urms);
  En50160Status status = EN50160_StatusOf(record, "Status_UrmsTsh_32 ", 18, phases, 1);

  // Band widths in per cent of Un: at 230 V, limits of 253 V and 195.5 V give bu = 10 and bl = 15.
  double bu = lim.upper / (lim.un / 100.0) - 100.0, bl = 100.0 - lim.lower / (lim.un / 100.0);
  double bu100 = lim.upper100 / (lim.un / 100.0) - 100.0, bl100 = 100.0 - lim.lower100 / (lim.un / 100.0);
  for (int c = 0; c < phases; ++c) {
    const en50160_bufstruct *slot = EN50160_GroupSlot(record, urms, c);
    const float *values = EN50160_Values<float>(slot);
    std::vector<float> upperSet, lowerSet;
    float maximum = 0.0f, minimum = 0.0f;
    std::uint32_t tMax = 0, tMin = 0;
    for (int j = 0; values && j < slot->count; ++j) {
      if (!EN50160_Counts(status, c, j)) continue;
      float v = static_cast<float>(std::sqrt(values[j]) * scale[c]);
      std::uint32_t t = stamps && j < timeSlot->count ? stamps[j] : 0;
      // The first counted value seeds both extremes, since a minimum starting at 0 would never be
      // replaced. The strict comparisons below keep the earliest stamp among equal values.
      if (counted[c] == 0) {
        maximum = minimum = v;
        tMax = tMin = t;
      } else {
        if (v > maximum) maximum = v, tMax = t;
        if (v < minimum) minimum = v, tMin = t;
      }
      ++counted[c];
      (v >= lim.un ? upperSet : lowerSet).push_back(v);
    }
    r100[c][0] = maximum;
    r100[c][1] = minimum;
    timeOfMaximum[c] = tMax;
    timeOfMinimum[c] = tMin;
    // Gives the 95 % search at least one value per side. If all values lie below Un, the upper
    // side gets the largest of them.
    if (upperSet.empty()) upperSet.push_back(maximum);
    if (lowerSet.empty()) lowerSet.push_back(minimum);
    MessWert95PosNegErmitteln(upperSet.data(), static_cast<int>(upperSet.size()), lowerSet.data(),
                              static_cast<int>(lowerSet.size()), lim.upper, lim.lower, 95.0f, &r95[c][0], &r95[c][1]);

    double a = deviation(r95[c][0], lim.un), b = deviation(r95[c][1], lim.un);
    // Rescales a drop to the width of the upper band so both sides compare: with bu = 10 and bl =
    // 15, -12 % becomes 8 and outweighs a rise of 5 %.
    if (b < 0) b = -b * bu / bl;
    r95[c][2] = static_cast<float>(b >= a ? b : a);
    a = deviation(maximum, lim.un);
    b = deviation(minimum, lim.un);
    if (a < 0) a = -a * bu100 / bl100;
    if (b < 0) b = -b * bu100 / bl100;
    r100[c][2] = static_cast<float>(b >= a ? b : a);
  }
  return 0;
}
