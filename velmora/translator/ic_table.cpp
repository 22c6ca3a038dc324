// The five measuring systems' input matrices as constant tables (eight
// columns, one per hardware input; rows are logical channels) and the table
// operations over them.
#include "ic_table.h"

#include <cmath>
#include <cstring>

namespace {

// Phase voltages follow from line voltages on the assumption that the three phases sum to zero. In
// kSystem4, with input 0 as U1-U2 and input 2 as U3-U2, row 0 gives 2/3(U1-U2) - 1/3(U3-U2) = 2/3
// U1 - 1/3 U2 - 1/3 U3, which is then U1.
constexpr double T = 1.0 / 3.0;
constexpr double TT = 2.0 / 3.0;

// One voltage system and four currents: U1-U3, UN, U12, U23, U31, I1-I4.
const double kSystem0[11 * 8] = {
    1, 0, 0, 0, 0, 0, 0, 0,   //
    0, 1, 0, 0, 0, 0, 0, 0,   //
    0, 0, 1, 0, 0, 0, 0, 0,   //
    0, 0, 0, 1, 0, 0, 0, 0,   //
    1, -1, 0, 0, 0, 0, 0, 0,  //
    0, 1, -1, 0, 0, 0, 0, 0,  //
    -1, 0, 1, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 1, 0, 0, 0,   //
    0, 0, 0, 0, 0, 1, 0, 0,   //
    0, 0, 0, 0, 0, 0, 1, 0,   //
    0, 0, 0, 0, 0, 0, 0, 1,   //
};
// Row 9 takes minus the sum of inputs 4 and 5, so the first three currents add up to zero. Input 6
// then feeds no channel, and without_coefficient() relies on that when it switches its probe off;
// the two must change together.
const double kSystem0Computed[11 * 8] = {
    1, 0, 0, 0, 0, 0, 0, 0,    //
    0, 1, 0, 0, 0, 0, 0, 0,    //
    0, 0, 1, 0, 0, 0, 0, 0,    //
    0, 0, 0, 1, 0, 0, 0, 0,    //
    1, -1, 0, 0, 0, 0, 0, 0,   //
    0, 1, -1, 0, 0, 0, 0, 0,   //
    -1, 0, 1, 0, 0, 0, 0, 0,   //
    0, 0, 0, 0, 1, 0, 0, 0,    //
    0, 0, 0, 0, 0, 1, 0, 0,    //
    0, 0, 0, 0, -1, -1, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 1,    //
};
// Two voltage systems, no currents.
const double kSystem1[14 * 8] = {
    1, 0, 0, 0, 0, 0, 0, 0,   //
    0, 1, 0, 0, 0, 0, 0, 0,   //
    0, 0, 1, 0, 0, 0, 0, 0,   //
    0, 0, 0, 1, 0, 0, 0, 0,   //
    1, -1, 0, 0, 0, 0, 0, 0,  //
    0, 1, -1, 0, 0, 0, 0, 0,  //
    -1, 0, 1, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 1, 0, 0, 0,   //
    0, 0, 0, 0, 0, 1, 0, 0,   //
    0, 0, 0, 0, 0, 0, 1, 0,   //
    0, 0, 0, 0, 0, 0, 0, 1,   //
    0, 0, 0, 0, 1, -1, 0, 0,  //
    0, 0, 0, 0, 0, 1, -1, 0,  //
    0, 0, 0, 0, -1, 0, 1, 0,  //
};
// Inputs 0 and 1 measure two line-to-line voltages (input 2 unused).
const double kSystem2[11 * 8] = {
    -TT, -T, 0, 0, 0, 0, 0, 0,  //
    T, TT, 0, 0, 0, 0, 0, 0,    //
    T, -T, 0, 0, 0, 0, 0, 0,    //
    0, 0, 0, 1, 0, 0, 0, 0,     //
    -1, -1, 0, 0, 0, 0, 0, 0,   //
    0, 1, 0, 0, 0, 0, 0, 0,     //
    1, 0, 0, 0, 0, 0, 0, 0,     //
    0, 0, 0, 0, -1, 0, 0, 0,    //
    0, 0, 0, 0, 0, 1, 0, 0,     //
    0, 0, 0, 0, 0, 0, 1, 0,     //
    0, 0, 0, 0, 0, 0, 0, 1,     //
};
// Input 4 enters row 7 negated, so the derived row 9 is input 4 minus input 5: (-a) + b + (a - b)
// = 0.
const double kSystem2Computed[11 * 8] = {
    -TT, -T, 0, 0, 0, 0, 0, 0,  //
    T, TT, 0, 0, 0, 0, 0, 0,    //
    T, -T, 0, 0, 0, 0, 0, 0,    //
    0, 0, 0, 1, 0, 0, 0, 0,     //
    -1, -1, 0, 0, 0, 0, 0, 0,   //
    0, 1, 0, 0, 0, 0, 0, 0,     //
    1, 0, 0, 0, 0, 0, 0, 0,     //
    0, 0, 0, 0, -1, 0, 0, 0,    //
    0, 0, 0, 0, 0, 1, 0, 0,     //
    0, 0, 0, 0, 1, -1, 0, 0,    //
    0, 0, 0, 0, 0, 0, 0, 1,     //
};
// Two voltage systems measured line to line.
const double kSystem3[14 * 8] = {
    T, 0, -T, 0, 0, 0, 0, 0,   //
    -T, T, 0, 0, 0, 0, 0, 0,   //
    0, -T, T, 0, 0, 0, 0, 0,   //
    0, 0, 0, 1, 0, 0, 0, 0,    //
    1, 0, 0, 0, 0, 0, 0, 0,    //
    0, 1, 0, 0, 0, 0, 0, 0,    //
    0, 0, 1, 0, 0, 0, 0, 0,    //
    0, 0, 0, 0, T, 0, -T, 0,   //
    0, 0, 0, 0, -T, T, 0, 0,   //
    0, 0, 0, 0, 0, -T, T, 0,   //
    0, 0, 0, 0, 0, 0, 0, 1,    //
    0, 0, 0, 0, 1, 0, 0, 0,    //
    0, 0, 0, 0, 0, 1, 0, 0,    //
    0, 0, 0, 0, 0, 0, 1, 0,    //
};
// Inputs 0 and 2 measure two line-to-line voltages (input 1 unused).
const double kSystem4[11 * 8] = {
    TT, 0, -T, 0, 0, 0, 0, 0,   //
    -T, 0, -T, 0, 0, 0, 0, 0,   //
    -T, 0, TT, 0, 0, 0, 0, 0,   //
    0, 0, 0, 1, 0, 0, 0, 0,     //
    1, 0, 0, 0, 0, 0, 0, 0,     //
    0, 0, -1, 0, 0, 0, 0, 0,    //
    -1, 0, 1, 0, 0, 0, 0, 0,    //
    0, 0, 0, 0, 1, 0, 0, 0,     //
    0, 0, 0, 0, 0, 1, 0, 0,     //
    0, 0, 0, 0, 0, 0, 1, 0,     //
    0, 0, 0, 0, 0, 0, 0, 1,     //
};
// Here the derived current is the second one, row 8, so input 5 is the one left without a
// coefficient, not input 6.
const double kSystem4Computed[11 * 8] = {
    TT, 0, -T, 0, 0, 0, 0, 0,   //
    -T, 0, -T, 0, 0, 0, 0, 0,   //
    -T, 0, TT, 0, 0, 0, 0, 0,   //
    0, 0, 0, 1, 0, 0, 0, 0,     //
    1, 0, 0, 0, 0, 0, 0, 0,     //
    0, 0, -1, 0, 0, 0, 0, 0,    //
    -1, 0, 1, 0, 0, 0, 0, 0,    //
    0, 0, 0, 0, 1, 0, 0, 0,     //
    0, 0, 0, 0, -1, 0, -1, 0,   //
    0, 0, 0, 0, 0, 0, 1, 0,     //
    0, 0, 0, 0, 0, 0, 0, 1,     //
};

const double kIdentity[8 * 8] = {
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1,
};

struct MeasuringSystem {
  const double *matrix;
  const double *computed;  // the variant with the computed third current
  // Coefficients in each matrix, which set_ic_table() divides by the input count to get the rows:
  // 88 / 8 = 11, 112 / 8 = 14. Both variants must have this size, or readers run past the array.
  unsigned entries;
  // First logical channel of each group, -1 where the system has none. The trigger builder tells
  // one voltage system from two by the sign of the kGroupUpn2 entry.
  int32_t groups[kIcGroups];
};

// The position is the system number. Systems 1 and 3 name one matrix twice because they have no
// currents to derive.
const MeasuringSystem kSystems[] = {
    {kSystem0, kSystem0Computed, 88, {0, 4, -1, -1, 7}},
    {kSystem1, kSystem1, 112, {0, 4, 7, 11, -1}},
    {kSystem2, kSystem2Computed, 88, {0, 4, -1, -1, 7}},
    {kSystem3, kSystem3, 112, {0, 4, 7, 11, -1}},
    {kSystem4, kSystem4Computed, 88, {0, 4, -1, -1, 7}},
};

}  // namespace

// Must run before set_ic_table(), which divides by the hw_count set here.
int reset_ic_table(ic_table *table) {
  std::memset(table, 0, sizeof *table);
  table->system = 0;
  table->hw_count = 8;
  table->mask = 0;
  for (int i = 0; i < table->hw_count; i++) {
    // Sets one low bit per input; eight passes give 0xff.
    table->mask = (table->mask << 1) | 1u;
    table->offsets[i] = 0;
    table->scales[i] = 1;
  }
  table->channels = 64 / table->hw_count;
  table->matrix = kIdentity;
  const int32_t groups[kIcGroups] = {0, -1, -1, -1, 4};
  std::memcpy(table->groups, groups, sizeof groups);
  table->nominal_freq = 50;
  table->nominal_voltage = 230;
  table->nominal_voltage_ll = std::sqrt(3.0) * 230;
  // memset left the probe types empty and the transient rate 0: a definition
  // that names neither sends no probe type and no transient rate.
  return 0;
}

// The number is checked before anything is written. Mask, offsets, scales and probe types keep
// their values, and the matrix pointer refers to static data, so it needs no release.
int set_ic_table(ic_table *table, int system, int compute_3rd_current, int line_to_line) {
  if (system < 0 || system >= static_cast<int>(sizeof kSystems / sizeof kSystems[0])) return -1;
  const MeasuringSystem &s = kSystems[system];
  table->matrix = compute_3rd_current ? s.computed : s.matrix;
  table->system = system;
  table->channels = static_cast<int32_t>(s.entries / static_cast<unsigned>(table->hw_count));
  std::memcpy(table->groups, s.groups, sizeof s.groups);
  table->line_to_line = line_to_line;
  table->compute_3rd_current = compute_3rd_current;
  return 0;
}

// The result depends on the scales at the time of the call: once cv1_def_add_hw_config() has
// zeroed the scale of an "OFF" probe, that input no longer counts. Row 4 of kSystem0 (1, -1) gives
// 2 with both scales at 1, and 1 with either at 0.
int def_get_ch_hw_cnt(const ic_table *table, int channel) {
  if (channel < 0 || channel >= table->channels) return 0;
  int count = 0;
  for (int i = 0; i < table->hw_count; i++) {
    // A zero coefficient times an infinite scale is NaN, which compares unequal to 0 and would
    // otherwise be counted.
    double product = table->matrix[channel * table->hw_count + i] * table->scales[i];
    if (product != 0 && !std::isnan(product)) count++;
  }
  return count;
}
