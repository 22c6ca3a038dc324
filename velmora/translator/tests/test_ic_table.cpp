// The input-configuration table: reset and system selection, the inputs
// that feed a channel, and every matrix against Python's phasor arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "translator/ic_table.h"
#include "xml/tests/xml_check.h"

namespace {

// Checks that reset_ic_table and set_ic_table leave the expected table, that def_get_ch_hw_cnt
// counts the inputs behind a channel, and that the conversion matrices are right. fresh resets a
// table and, for a system of 0 or more, selects that system on top; -1 stops after the reset. The
// matrices go through a text file to a Python script, whose answer decides the last test.
ic_table fresh(int system = -1, int computed = 0) {
  ic_table t;
  reset_ic_table(&t);
  if (system >= 0) {
    EXPECT_EQ(set_ic_table(&t, system, computed, 0), 0);
  }
  return t;
}

TEST(IcTable, ResetGivesTheDefaults) {
  ic_table t;
  // Filling the table with a pattern first makes a field that the reset leaves out fail its check
  // instead of passing on a chance zero.
  std::memset(&t, 0x5A, sizeof t);
  EXPECT_EQ(reset_ic_table(&t), 0);
  EXPECT_EQ(t.system, 0);
  EXPECT_EQ(t.mask, 0xFFu);
  EXPECT_EQ(t.hw_count, 8);
  EXPECT_EQ(t.channels, 8);
  EXPECT_EQ(t.nominal_freq, 50);
  EXPECT_EQ(t.nominal_voltage, 230);
  EXPECT_NEAR(t.nominal_voltage_ll, 398.3717, 1e-4);
  EXPECT_EQ(t.meas_start, 0);
  EXPECT_EQ(t.meas_end, 0);
  EXPECT_EQ(t.transient_sample_rate, 0);
  const int32_t groups[] = {0, -1, -1, -1, 4};
  for (int i = 0; i < kIcGroups; i++) EXPECT_EQ(t.groups[i], groups[i]);
  for (int i = 0; i < 8; i++) {
    EXPECT_STREQ(t.probe_types[i], "");
    EXPECT_EQ(t.scales[i], 1);
    EXPECT_EQ(t.offsets[i], 0);
  }
}

TEST(IcTable, SetRefusesUnknownSystemsAndKeepsTheTable) {
  for (int system : {5, -1}) {
    ic_table t = fresh(0, 1), before = t;
    // 5 and -1 lie on either side of the systems 0 to 4. Both flags differ from the ones the table
    // holds, so a refused call that had written either would show in the comparison.
    EXPECT_EQ(set_ic_table(&t, system, 0, 1), -1);
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << system;
  }
  for (int computed : {0, 1}) {
    ic_table t = fresh();
    EXPECT_EQ(set_ic_table(&t, 1, computed, 1), 0);
    EXPECT_EQ(t.channels, 14);
    EXPECT_EQ(t.compute_3rd_current, computed);
    EXPECT_EQ(t.line_to_line, 1);
    const int32_t groups[] = {0, 4, 7, 11, -1};
    for (int i = 0; i < kIcGroups; i++) EXPECT_EQ(t.groups[i], groups[i]);
  }
}

TEST(IcTable, InputsFeedingAChannel) {
  struct Case {
    int system, computed, channel, zeroScaleInput, expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  static const Case cases[] = {
      {-1, 0, 0, -1, 1}, {-1, 0, 7, -1, 1}, {-1, 0, 8, -1, 0},  // after reset alone
      {0, 1, 9, -1, 2},  {0, 1, 4, -1, 2},  {0, 1, 4, 1, 1},   {0, 1, 1, 1, 0},
      {2, 0, 0, -1, 2},  {2, 0, 1, -1, 2},  {2, 0, 2, -1, 2},  {2, 0, 4, -1, 2},
      {2, 0, 5, -1, 1},  {2, 0, 6, -1, 1},  {3, 0, 7, -1, 2},  {3, 0, 11, -1, 1},
      {0, 0, 11, -1, 0}, {1, 0, 13, -1, 2}, {1, 0, 14, -1, 0}, {0, 0, -1, -1, 0},
  };
  for (const auto &c : cases) {
    ic_table t = fresh(c.system, c.computed);
    if (c.zeroScaleInput >= 0) t.scales[c.zeroScaleInput] = 0;
    EXPECT_EQ(def_get_ch_hw_cnt(&t, c.channel), c.expected)
        << "system " << c.system << " channel " << c.channel << " zero " << c.zeroScaleInput;
  }
  ic_table t = fresh(0, 0);
  // Not-a-number compares unequal to zero, so a plain test against zero would count this input.
  // Channel 4 keeps one of its two inputs.
  t.scales[0] = nan;  // a product that is not a number does not count
  EXPECT_EQ(def_get_ch_hw_cnt(&t, 0), 0);
  EXPECT_EQ(def_get_ch_hw_cnt(&t, 4), 1);
}

TEST(IcTable, MatricesGiveBackTheBalancedSet) {
  std::string path = testing::TempDir() + "/matrices.txt";
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (int system = 0; system <= 4; system++)
    for (int computed : {0, 1}) {
      ic_table t = fresh(system, computed);
      std::fprintf(f, "%d %d %d %d", system, computed, t.channels, t.hw_count);
      // Seventeen significant digits bring a double back exactly, so the script works on the very
      // values in the table.
      for (int i = 0; i < t.channels * t.hw_count; i++) std::fprintf(f, " %.17g", t.matrix[i]);
      std::fprintf(f, "\n");
    }
  // Closing flushes the rows to the file before the script opens it.
  std::fclose(f);
  EXPECT_EQ(run("python3 " + std::string(TRANSLATOR_TEST_DIR) + "/phasor_check.py " + path), "ok\n");
  std::remove(path.c_str());
}

}  // namespace
