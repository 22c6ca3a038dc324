// Long-term flicker from Pst values against the cube root of the mean cube
// computed here in double precision (1e-6 relative), the flicker
// preparation over lists of the tests' own, and the span widened to the
// two-hour grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/flicker_prep.h"
#include "evaluation/long_term_flicker.h"
#include "prep_list_fixture.h"
#include "shell/vlm695.h"

using prepfix::put;
using prepfix::Row;

namespace {

// 720,000,000 s is a whole multiple of 7200 and fits in 32 bits. Clock times in the comments
// below, such as 00:20, count from this stamp, so kDay + 1200 is 00:20.
const uint32_t kDay = 7200u * 100000u;  // a stamp on the two-hour grid

// The reference value: cubes are summed in double and divided by count, so the float result under
// test is the only rounding that matters. Count must not be zero, and first + count must stay
// within pst.
double plt_of(const std::vector<float> &pst, int first, int count) {
  double sum = 0;
  for (int i = first; i < first + count; i++) sum += std::pow(static_cast<double>(pst[i]), 3.0);
  return std::cbrt(sum / count);
}

// The saw repeats after 11 values and a slow drift is added, so a window of 12 moved by one
// position gives a different mean. Every value is at least 0.4, which keeps the relative
// tolerances above zero.
std::vector<float> ramp(int n) {
  std::vector<float> v;
  for (int i = 0; i < n; i++) v.push_back(0.4f + 0.07f * static_cast<float>(i % 11) + 0.01f * static_cast<float>(i));
  return v;
}

// A stamp marks the end of its interval: with a step of 600, a first stamp of kDay + 600 means the
// first interval begins at kDay.
std::vector<uint32_t> stamps(int n, uint32_t first, uint32_t step = 600) {
  std::vector<uint32_t> t;
  for (int i = 0; i < n; i++) t.push_back(first + step * static_cast<uint32_t>(i));
  return t;
}

// Positions [first, first + count) of the Plt share one block of pst
// values [from, from + m).
struct Block {
  // The two ranges may differ: {24, 6, 18, 12} says that positions 24 to 29 all hold the Plt of
  // values 18 to 29.
  int first, count, from, m;
};

void expect_blocks(const std::vector<float> &pst, const std::vector<float> &plt, const std::vector<Block> &blocks,
                   const char *what) {
  int covered = 0;
  for (const Block &b : blocks) {
    const double expected = plt_of(pst, b.from, b.m);
    for (int i = b.first; i < b.first + b.count; i++)
      EXPECT_NEAR(expected, plt[i], 1e-6 * expected) << what << " position " << i;
    covered += b.count;
  }
  // Without this sum, positions that no block mentions would go unchecked.
  EXPECT_EQ(static_cast<int>(plt.size()), covered) << what;
}

std::vector<float> run(int mode, const std::vector<float> &pst, const std::vector<uint32_t> &t,
                       std::vector<uint32_t> *status = nullptr, std::vector<uint32_t> *out = nullptr) {
  // No Plt of these inputs is negative, so a position the function leaves unwritten shows up as
  // -1. The status output is prefilled with all bits set for the same reason.
  std::vector<float> plt(pst.size(), -1.0f);
  if (out) out->assign(pst.size(), 0xFFFFFFFFu);
  // An empty t is passed as a null pointer, as the sliding tests do. A status vector must have at
  // least as many entries as pst.
  LongTermFlicker(mode, pst.data(), t.empty() ? nullptr : t.data(), status ? status->data() : nullptr,
                  static_cast<int>(pst.size()), 600, plt.data(), out ? out->data() : nullptr);
  return plt;
}

TEST(LongTermFlicker, NonSlidingBlocksFromTheFirstValue) {
  // 30 values make two full blocks and a rest of six, which takes the last twelve values, 18 to
  // 29, instead of only its own. With seven values in total there are no earlier ones to borrow,
  // so the mean is over seven.
  std::vector<float> pst = ramp(30);
  expect_blocks(pst, run(0, pst, stamps(30, kDay + 600)), {{0, 12, 0, 12}, {12, 12, 12, 12}, {24, 6, 18, 12}},
                "30 values");
  std::vector<float> seven = ramp(7);
  expect_blocks(seven, run(0, seven, stamps(7, kDay)), {{0, 7, 0, 7}}, "7 values");
}

TEST(LongTermFlicker, KnownValues) {
  for (int mode : {0, 1, 2}) {
    std::vector<float> ones(12, 1.0f);
    for (float v : run(mode, ones, stamps(12, kDay + 600))) EXPECT_NEAR(1.0f, v, 1e-6) << mode;
  }
  // One 2.0 among eleven zeros: the mean cube is 8 / 12 and its cube root 0.873580.
  std::vector<float> one_step(12, 0.0f);
  one_step[11] = 2.0f;
  for (float v : run(0, one_step, stamps(12, kDay))) EXPECT_NEAR(0.873580f, v, 1e-6 * 0.873580);
}

TEST(LongTermFlicker, TwoHourGridStartsTheBlocksOnEvenHours) {
  std::vector<float> pst = ramp(24);
  // First interval 00:10-00:20: values up to 02:00 form the first block.
  expect_blocks(pst, run(2, pst, stamps(24, kDay + 1200)), {{0, 11, 0, 11}, {11, 12, 11, 12}, {23, 1, 12, 12}},
                "first stamp 00:20");
  // The first interval begins on the grid: the first block is empty.
  expect_blocks(pst, run(2, pst, stamps(24, kDay + 600)), {{0, 12, 0, 12}, {12, 12, 12, 12}}, "on the grid");
}

TEST(LongTermFlicker, MissingRecordMovesTheFollowingValues) {
  std::vector<float> pst = ramp(24);
  std::vector<uint32_t> t = stamps(24, kDay + 600);
  // Value 10 now ends at kDay + 7200, so the first two hours hold 11 values. Blocks are therefore
  // cut by time and not by counting twelve records.
  for (int i = 5; i < 24; i++) t[i] += 600;  // one record missing before value 5
  expect_blocks(pst, run(0, pst, t), {{0, 11, 0, 11}, {11, 12, 11, 12}, {23, 1, 12, 12}}, "gap");
}

TEST(LongTermFlicker, SlidingOverTheLastTwelve) {
  std::vector<float> pst = ramp(14);
  std::vector<float> plt = run(1, pst, {});
  // The window behaves as if filled with the first value beforehand, so the first Plt equals the
  // first Pst.
  EXPECT_NEAR(pst[0], plt[0], 1e-6 * pst[0]);
  // Value 5: seven copies of the first value and values 1 to 5.
  double sum = 7 * std::pow(static_cast<double>(pst[0]), 3.0);
  for (int i = 1; i <= 5; i++) sum += std::pow(static_cast<double>(pst[i]), 3.0);
  EXPECT_NEAR(std::cbrt(sum / 12), plt[5], 1e-6 * plt[5]);
  EXPECT_NEAR(plt_of(pst, 1, 12), plt[12], 1e-6 * plt[12]) << "the 13th no longer holds the first";
  EXPECT_NEAR(plt_of(pst, 2, 12), plt[13], 1e-6 * plt[13]);
}

TEST(LongTermFlicker, StatusWordsFollowTheirBlock) {
  std::vector<float> pst = ramp(24);
  std::vector<uint32_t> status(24, 0), out;
  // A single marked value in the second block must mark all of positions 12 to 23. In sliding mode
  // the mark starts at 15 and lasts to the end, since value 15 would leave the window only at
  // position 27.
  status[15] = 3;
  run(0, pst, stamps(24, kDay), &status, &out);
  for (int i = 0; i < 24; i++) EXPECT_EQ(i < 12 ? 0u : 3u, out[i]) << i;
  run(1, pst, {}, &status, &out);
  for (int i = 0; i < 24; i++) EXPECT_EQ(i < 15 ? 0u : 3u, out[i]) << "sliding " << i;
}

Row flicker_row(const std::string &name, const std::string &var, int subValues, int computed = 0,
                const std::string &dataType = "VAL_FLOAT") {
  Row r;
  r.name = name;
  r.var = var;
  r.subValues = subValues;
  r.computed = computed;
  r.dataType = dataType;
  return r;
}

class FlickerPrepTest : public PrepListTest {
 protected:
  void TearDown() override {
    // The tests write this option to the application's ini file, where it would outlast them, so
    // it is set to 2 again after each one.
    WriteAppIniFile_Integer("Option", "PltAveraging", 2);
    PrepListTest::TearDown();
  }
  // Voltage Pst and Plt; Plt computed only where the list says so.
  void flicker_list(const char *file, bool pltComputed) {
    // A computed row has an empty variable name and the code 7, so Plt has to come from Pst;
    // otherwise the row names a variable that the test supplies through put.
    list(file, {flicker_row("Time", "t", 1, 0, "VAL_UNSIGNED_INTEGER"),
                flicker_row("timelo", "tl", 1, 0, "VAL_UNSIGNED_INTEGER"), flicker_row("Pst", "pst", 3),
                pltComputed ? flicker_row("Plt", "", 3, 7) : flicker_row("Plt", "plt", 3),
                flicker_row("Status_Pst", "spst", 3, 0, "VAL_UNSIGNED_INTEGER"),
                pltComputed ? flicker_row("Status_Plt", "", 3, 7, "VAL_UNSIGNED_INTEGER")
                            : flicker_row("Status_Plt", "splt", 3, 0, "VAL_UNSIGNED_INTEGER")});
  }
  // Slots count from 0 here while put counts from 1, so slot 0 reads what was put as number 1.
  std::vector<float> plt(int slot, size_t n) const {
    return evalfix::slot_values<float>(buffer_.get(), find("Plt"), slot, n);
  }
};

TEST_F(FlickerPrepTest, TshFilesComputePltByTheAveragingOption) {
  flicker_list("VarList_FlickerTSH.csv", true);
  std::vector<float> pst = ramp(12);
  put<uint32_t>("t", 1, stamps(12, kDay + 600));
  put<uint32_t>("tl", 1, std::vector<uint32_t>(12, 0));
  for (int k = 1; k <= 3; k++) {
    put<float>("pst", k, pst);
    // All three channels share the same Pst, so only these differing status words can reveal a
    // mix-up between channels.
    put<uint32_t>("spst", k, std::vector<uint32_t>(12, static_cast<uint32_t>(k)));
  }
  prepfix::loader().records = 12;
  WriteAppIniFile_Integer("Option", "PltAveraging", 0);
  ASSERT_EQ(0, flicker_prep(buffer_.get(), 3, 0, 1e10, 0));
  const double expected = plt_of(pst, 0, 12);
  for (int k = 0; k < 3; k++) {
    for (float v : plt(k, 12)) EXPECT_NEAR(expected, v, 1e-6 * expected);
    EXPECT_EQ(static_cast<uint32_t>(k + 1),
              evalfix::slot_values<uint32_t>(buffer_.get(), find("Status_Plt"), k, 12)[11]);
  }
  // Names only computes nothing.
  ASSERT_EQ(0, flicker_prep(buffer_.get(), 3, 0, 0, 1));
  // The same buffer held computed values after the previous call, so zeros also show that they do
  // not linger.
  for (float v : plt(0, 12)) EXPECT_EQ(0.0f, v);
}

TEST_F(FlickerPrepTest, TdAndMwFilesKeepTheStoredValues) {
  for (int kind : {1, 6}) {
    flicker_list(kind == 1 ? "VarList_FlickerTD.csv" : "VarList_FlickerMW.csv", false);
    put<uint32_t>("t", 1, stamps(12, kDay));
    put<uint32_t>("tl", 1, std::vector<uint32_t>(12, 0));
    for (int k = 1; k <= 3; k++) {
      put<float>("pst", k, ramp(12));
      // 0.25 lies below the smallest ramp value, 0.4, so no Plt averaged from this Pst could equal
      // it. It is also exact in float, which allows the plain comparison.
      put<float>("plt", k, std::vector<float>(12, 0.25f));
    }
    prepfix::loader().records = 12;
    WriteAppIniFile_Integer("Option", "PltAveraging", 0);
    ASSERT_EQ(0, flicker_prep(buffer_.get(), kind, 0, 1e10, 0));
    for (float v : plt(0, 12)) EXPECT_EQ(0.25f, v) << kind;
  }
  // No flicker in a TL file: nothing prepared, no failure.
  EXPECT_EQ(0, flicker_prep(buffer_.get(), 2, 0, 1e10, 0));
}

TEST_F(FlickerPrepTest, SpanWidenedToTheTwoHourGridOnlyInModeTwo) {
  const double start = kDay + 4200.0, stop = kDay + 10200.0;  // 01:10 - 02:50
  WriteAppIniFile_Integer("Option", "PltAveraging", 2);
  double b = start, e = stop;
  SetTimeToEvenTwoHours(&b, &e);
  // Both ends are expected on the next grid stamp up, 4200 s going to 7200 s and 10200 s to 14400
  // s. They then pass through the same interval adjustment that the result is expected to include.
  double eb = kDay + 7200.0, ee = kDay + 14400.0;  // 02:00 - 04:00
  AdjustTimeToVoidAdditinalIntervals(&eb, &ee);
  EXPECT_DOUBLE_EQ(eb, b);
  EXPECT_DOUBLE_EQ(ee, e);
  for (int mode : {0, 1}) {
    WriteAppIniFile_Integer("Option", "PltAveraging", mode);
    // The call changes both ends in place, so they are reset for each mode; modes 0 and 1 must
    // leave them exactly as they were.
    b = start;
    e = stop;
    SetTimeToEvenTwoHours(&b, &e);
    EXPECT_EQ(start, b);
    EXPECT_EQ(stop, e);
  }
}

}  // namespace
