// The two 95 % value routines, on sets whose sorted order gives the index
// away (values 1 to N: element i holds i + 1); indexes worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "reports/en50160_tally.h"

namespace {

std::vector<float> oneTo(int n) {
  std::vector<float> v;
  for (int i = n; i >= 1; --i) v.push_back(static_cast<float>(i));  // unsorted on purpose
  return v;
}

TEST(Percentiles, OneSidedValue) {
  std::vector<float> v = oneTo(100);
  EXPECT_EQ(MessWert95Ermitteln(v.data(), 100, 95.0f, 0), 96.0f);  // index 94.55 rounds to 95
  EXPECT_EQ(MessWert95Ermitteln(v.data(), 100, 95.0f, 1), 6.0f);   // index 5.45 rounds to 5
  float one = 7.5f;
  EXPECT_EQ(MessWert95Ermitteln(&one, 1, 95.0f, 0), 7.5f);
  EXPECT_EQ(MessWert95Ermitteln(&one, 1, 95.0f, 1), 7.5f);
  EXPECT_EQ(MessWert95Ermitteln(v.data(), 0, 95.0f, 0), 0.0f);
  EXPECT_EQ(MessWert95Ermitteln(nullptr, 5, 95.0f, 0), 0.0f);
}

TEST(Percentiles, TwoSidedShiftCases) {
  // Ten values, no lower set, so the percentile stands; it is chosen below
  // 95 % so that the indexes lie inside the set and each case is reached.
  struct Case {
    const char *what;
    float percentile, upperLimit, lowerLimit;
    float upper, lower;  // elements iu - r and il - r
  } cases[] = {
      // percentile 50: iu = 5, il = 4
      // iu >= ku, il <= kl: ku 0 (none <= 0.5), kl 4: du 5, dl 0, r 2 -> 3, 2
      {"case 1", 50.0f, 0.5f, 4.5f, 4.0f, 3.0f},
      // percentile 80: iu = 8, il = 1; ku 0, kl 1: r 4 would put il below 0, so r = il = 1 -> 7, 0
      {"case 1, lower end", 80.0f, 0.5f, 1.5f, 8.0f, 1.0f},
      // iu <= ku, il >= kl: ku 7, kl 0: du -2, dl 4, r 1 -> 4, 3
      {"case 2", 50.0f, 8.5f, 0.5f, 5.0f, 4.0f},
      // ku 9, kl 1: du -4, dl 3, r = -1 / 2 truncated to 0 -> 5, 4
      {"case 2, truncation", 50.0f, 10.0f, 1.5f, 6.0f, 5.0f},
      // iu >= ku, il >= kl: ku 3, kl 1: du 2, dl 3, r = 2 -> 3, 2
      {"case 3", 50.0f, 4.5f, 1.5f, 4.0f, 3.0f},
      // iu <= ku, il <= kl: ku 8, kl 6: du -3, dl -2, r = -2 -> 7, 6
      {"case 4", 50.0f, 9.5f, 6.5f, 8.0f, 7.0f},
  };
  std::vector<float> v = oneTo(10);
  for (const Case &c : cases) {
    float u = -1, l = -1;
    EXPECT_EQ(MessWert95PosNegErmitteln(v.data(), 10, nullptr, 0, c.upperLimit, c.lowerLimit, c.percentile, &u, &l),
              0.0f);
    EXPECT_EQ(u, c.upper) << c.what;
    EXPECT_EQ(l, c.lower) << c.what;
  }
}

TEST(Percentiles, TwoSidedWidensOnlyWithALowerSet) {
  // 41 values, limits around all of them. 95 %: iu = round(38.5) = 39, il =
  // round(1.5) = 2, r 0 -> 40 and 3. 97.5 %: iu 40, il round(0.5) = 1 -> 41 and 2.
  std::vector<float> all = oneTo(41);
  float u = -1, l = -1;
  MessWert95PosNegErmitteln(all.data(), 41, nullptr, 0, 100.0f, 0.0f, 95.0f, &u, &l);
  EXPECT_EQ(u, 40.0f);
  EXPECT_EQ(l, 3.0f);
  std::vector<float> upper(all.begin(), all.begin() + 21), lower(all.begin() + 21, all.end());
  MessWert95PosNegErmitteln(upper.data(), 21, lower.data(), 20, 100.0f, 0.0f, 95.0f, &u, &l);
  EXPECT_EQ(u, 41.0f);
  EXPECT_EQ(l, 2.0f);
  // An empty upper set leaves the outputs alone.
  u = l = -7;
  MessWert95PosNegErmitteln(upper.data(), 0, lower.data(), 20, 100.0f, 0.0f, 95.0f, &u, &l);
  EXPECT_EQ(u, -7.0f);
  EXPECT_EQ(l, -7.0f);
}

TEST(Percentiles, LevelInterpolation) {
  // A curve falling by 10 % per class of width 2 from 0: the 50 % level lies
  // at boundary 5 (axis 10), the 95 % level halfway before the first point.
  const float curve[] = {90, 80, 70, 60, 50, 40, 30, 20, 10, 0};
  HistogramRange range = {0.0f, 0.0f, 20.0f, 2.0f};
  const float targets[] = {50.0f, 45.0f, 95.0f};
  for (int direction : {0, 1}) {
    float results[3];
    EXPECT_EQ(interpolTallybox(curve, 10, targets, 3, results, &range, direction), 0);
    EXPECT_NEAR(results[0], 10.0f, 1e-4) << direction;
    EXPECT_NEAR(results[1], 11.0f, 1e-4) << direction;
    EXPECT_NEAR(results[2], 1.0f, 1e-4) << direction;
  }
}

}  // namespace
