// Extremes and 95 % values of the report record; figures worked out by hand
// from the records the Python builder made (stamps 600 x (j + 1)).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "reports/en50160_tally.h"

namespace {

using TallyTest = En50160Test;

const float kUnscaled[3] = {1.0f, 1.0f, 1.0f};

std::uint32_t stampOf(int j) { return 600u * static_cast<std::uint32_t>(j + 1); }

TEST_F(TallyTest, SlowVoltageExtremesAndDeviations) {
  en50160_datastruct *r = load("tally_slow");
  int counted[3];
  float r95[3][3], r100[3][3];
  std::uint32_t tMax[3], tMin[3];
  EXPECT_EQ(langsame_kernTallybox(r, counted, kUnscaled, r95, r100, tMax, tMin), 0);
  // Phase 0, all above Un: two equal maxima (the first keeps its stamp), the
  // minimum alone in the lower set. Sorted 1009 values: 235 twice, 240, 250
  // twice; iu 983 and il 25 are both 240 (case 2, r 0).
  EXPECT_EQ(counted[0], 1008);
  EXPECT_EQ(r100[0][0], 250.0f);
  EXPECT_EQ(r100[0][1], 235.0f);
  EXPECT_EQ(tMax[0], stampOf(100));
  EXPECT_EQ(tMin[0], stampOf(300));
  EXPECT_EQ(r95[0][0], 240.0f);
  EXPECT_EQ(r95[0][1], 240.0f);
  EXPECT_NEAR(r95[0][2], 100.0 * 240 / 230 - 100, 1e-4);
  EXPECT_NEAR(r100[0][2], 100.0 * 250 / 230 - 100, 1e-4);
  // Phase 1, all below Un: the fall weighed by the 100 % bands (15 / 15) is
  // the larger deviation; the 95 % values are both 220.
  EXPECT_EQ(r100[1][0], 220.0f);
  EXPECT_EQ(r100[1][1], 200.0f);
  EXPECT_EQ(tMin[1], stampOf(400));
  EXPECT_EQ(r95[1][0], 220.0f);
  EXPECT_EQ(r95[1][1], 220.0f);
  EXPECT_NEAR(r100[1][2], 100 - 100.0 * 200 / 230, 1e-4);
  EXPECT_NEAR(r95[1][2], 100 - 100.0 * 220 / 230, 1e-4);
  // Phase 2: only the eight unflagged values count.
  EXPECT_EQ(counted[2], 8);
}

TEST_F(TallyTest, SlowVoltageAllAboveUnTakesTheMinimumAsLowerSet) {
  en50160_datastruct *r = load("tally_slow_above");
  int counted[3];
  float r95[3][3], r100[3][3];
  std::uint32_t tMax[3], tMin[3];
  langsame_kernTallybox(r, counted, kUnscaled, r95, r100, tMax, tMin);
  // 231 joins the lower set: 42 values at 97.5 %, iu 40 and il 1 (case 2,
  // r 0): 270 and 231. Without it 41 values at 95 % would give 270 and 233.
  EXPECT_EQ(r95[0][0], 270.0f);
  EXPECT_EQ(r95[0][1], 231.0f);
  // The 100 % keys fall back to the 95 % ones.
  EXPECT_NEAR(r100[0][2], 100.0 * 271 / 230 - 100, 1e-4);
}

TEST_F(TallyTest, HarmonicsMaximaAndNinetyFivePercentValues) {
  en50160_datastruct *r = load("tally_harmonics");
  int counted[3];
  float p95[3][25], maximum[3][25];
  std::uint32_t tMax[3][25];
  EXPECT_EQ(oberharm_kernTallybox(r, counted, p95, maximum, tMax), 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(counted[c], 99);  // record 60 flagged in the THD status
    EXPECT_NEAR(maximum[c][0], 0.04f, 1e-6);  // THD as stored: sqrt(0.0016), never scaled
    EXPECT_NEAR(maximum[c][4], 5.0f, 1e-4);  // order 5 in percent, the 9 % flagged
    EXPECT_EQ(tMax[c][4], stampOf(50));
    // 99 values: index round(93.1 + 0.5) = 94 of 97 threes and 2 fives: 3 %.
    EXPECT_NEAR(p95[c][4], 3.0f, 1e-4);
    EXPECT_EQ(maximum[c][10], 0.0f);
  }
}

TEST_F(TallyTest, UnbalanceNinetyFivePercentNeverAboveMaximum) {
  en50160_datastruct *r = load("tally_unbalance");
  int counted = -1;
  float p95 = -1, maximum = -1;
  std::uint32_t tMax = 0;
  EXPECT_EQ(symmetr_kernTallybox(r, &counted, &p95, &maximum, &tMax), 0);
  // 1 % to 19 % (the 20 % record flagged): index round(17.1 + 0.5) = 18, 19 %.
  EXPECT_EQ(counted, 19);
  EXPECT_NEAR(maximum, 19.0f, 1e-4);
  EXPECT_EQ(tMax, stampOf(18));
  EXPECT_LE(p95, maximum);
  EXPECT_NEAR(p95, 19.0f, 1e-4);
}

TEST_F(TallyTest, FrequencyByOption) {
  // 101 highest values 50.00..51.00 and 101 lowest 49.99..48.99; the limits
  // 49.5 and 50.5 sit at sorted indexes 51 and 151. With 97.5 %: iu 196, il 5
  // (r 0): 50.95 and 49.04. With 99.75 %: iu 201, il 0: 51.00 and 48.99.
  struct Case {
    const char *record;
    float upper, lower;
  } cases[] = {
      {"tally_frequency_0", 50.95f, 49.04f},
      {"tally_frequency_1", 51.00f, 48.99f},
      {"tally_frequency_2", 50.95f, 49.04f},  // neither 0 nor 1: as 0
  };
  for (const Case &c : cases) {
    en50160_datastruct *r = load(c.record);
    int updates = -1;
    float r100[2], minimum, r95[2], lower95;
    std::int32_t tMax = -1, tMin = -1;
    EXPECT_EQ(freq100_kernTallybox(r, &updates, r100, &minimum, r95, &lower95, &tMax, &tMin), 0);
    EXPECT_NEAR(r95[0], c.upper, 1e-3) << c.record;
    EXPECT_NEAR(lower95, c.lower, 1e-3) << c.record;
    // The pairs without a positive stamp (60 Hz and 40 Hz) are ignored.
    EXPECT_NEAR(r100[0], 51.0f, 1e-4) << c.record;
    EXPECT_NEAR(minimum, 48.99f, 1e-4) << c.record;
    EXPECT_EQ(tMax, 1100) << c.record;
    EXPECT_EQ(tMin, 2100) << c.record;
    EXPECT_NEAR(r100[1], 2.0f, 1e-3) << c.record;  // 51 Hz: +2 %; 48.99 Hz: 2.02 x 4 / 6
    double a = 100.0 * c.upper / 50 - 100, b = (100 - 100.0 * c.lower / 50) * 1 / 1;
    EXPECT_NEAR(r95[1], std::fmax(a, b), 1e-3) << c.record;
    EXPECT_EQ(updates, 101 * 60) << c.record;  // the last record flagged for the update count
  }
}

TEST_F(TallyTest, MissingGroupsKeepClearedOutputs) {
  en50160_datastruct *r = load("rapid");
  install(0, {{"nominalVoltage", {"230"}}, {"VFall", {"90"}}, {"Overvoltage", {"110"}}});
  int counted[3] = {5, 5, 5};
  float r95[3][3] = {{9}}, r100[3][3] = {{9}};
  std::uint32_t tMax[3] = {9}, tMin[3] = {9};
  EXPECT_EQ(langsame_kernTallybox(r, counted, kUnscaled, r95, r100, tMax, tMin), 0);
  EXPECT_EQ(counted[0], 0);
  EXPECT_EQ(r95[0][0], 9.0f);
  int updates = 5;
  float f100[2] = {9, 9}, minimum = 9, f95[2] = {9, 9}, lower95 = 9;
  std::int32_t fMax = 9, fMin = 9;
  EXPECT_EQ(freq100_kernTallybox(r, &updates, f100, &minimum, f95, &lower95, &fMax, &fMin), 0);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(f100[0], 0.0f);
  EXPECT_EQ(fMax, 9);  // times only once the groups are found
}

}  // namespace
