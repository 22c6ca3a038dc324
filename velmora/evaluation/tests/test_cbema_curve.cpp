// The CBEMA-type limit curve against the curve's closed form through its
// control points and against the single-precision run of its exponent.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluation/cbema_curve.h"

namespace {

// The constants of an upper curve through (x0, y0) and (x1, y1) that
// approaches yInf.
void constants(double x0, double y0, double x1, double y1, double yInf, double *k2, double *k3) {
  double d0 = y0 - yInf, d1 = y1 - yInf;
  *k3 = (std::log(d0) - std::log(d1)) / (x1 - x0);
  *k2 = std::log(d0) + *k3 * x0;
}

TEST(CbemaCurve, ThousandPointsFromTenToTheMinusFour) {
  std::vector<float> x(kCbemaPoints + 1, -99.0f), y(kCbemaPoints + 1, -99.0f);
  GenerateCBEMA(x.data(), y.data(), 106.0f, -0.2573f, 1.3813f, 1, 1);
  EXPECT_FLOAT_EQ(x[0], -4.0f);
  EXPECT_NEAR(x[kCbemaPoints - 1], 5.99004, 1e-4);
  EXPECT_EQ(x[kCbemaPoints], -99.0f) << "exactly 1000 points";
  // The run of the exponent as a float that gains 0.01 in double each step.
  float s = -4.0f;
  for (int i = 0; i < kCbemaPoints; i++) {
    ASSERT_EQ(x[i], s) << i;
    s = static_cast<float>(static_cast<double>(s) + 0.01);
  }
  EXPECT_GT(s, 6.0f) << "a 1001st point would lie beyond 6";
  EXPECT_NEAR(y[0], 300.0, 0.1);
  EXPECT_NEAR(y[kCbemaPoints - 1], 106.0, 1e-3);
  // Without the exponent flag x holds the durations.
  GenerateCBEMA(x.data(), y.data(), 106.0f, -0.2573f, 1.3813f, 0, 1);
  EXPECT_NEAR(x[0], 1e-4, 1e-9);
  EXPECT_NEAR(x[400], 1.0, 1e-4);
}

TEST(CbemaCurve, DefaultConstantsPassThroughTheirControlPoints) {
  double k2 = 0, k3 = 0;
  constants(-4, 300, -1.777, 115, 106, &k2, &k3);
  EXPECT_NEAR(k2, -0.2573, 5e-4);
  EXPECT_NEAR(k3, 1.3813, 5e-4);
  // The lower curve mirrors the distances below its level.
  double d0 = 87 - 0, d1 = 87 - 30;
  double k3Down = (std::log(d0) - std::log(d1)) / (-1.777 - -2.07918);
  double k2Down = std::log(d0) + k3Down * -2.07918;
  EXPECT_NEAR(k2Down, 1.5564, 5e-4);
  EXPECT_NEAR(k3Down, 1.3994, 5e-4);
  std::vector<float> x(kCbemaPoints), y(kCbemaPoints);
  GenerateCBEMA(x.data(), y.data(), 106.0f, static_cast<float>(k2), static_cast<float>(k3), 1, 1);
  // t = 0.30 (2 s): 106 + e^(-0.2573 - 1.3813 * 0.30) = 106.51.
  EXPECT_NEAR(y[430], 106.51, 0.01);
  EXPECT_NEAR(x[223], -1.77, 1e-4);
  GenerateCBEMA(x.data(), y.data(), 87.0f, static_cast<float>(k2Down), static_cast<float>(k3Down), 1, 0);
  EXPECT_LT(y[0], 0.0f);
  EXPECT_NEAR(y[kCbemaPoints - 1], 87.0 - std::exp(k2Down - k3Down * 5.99004), 1e-4);
  // Between its control points the lower curve rises from 0 to 30.
  float at = -2.07918f;
  int i = static_cast<int>(std::lround((at + 4.0) / 0.01));
  EXPECT_NEAR(y[i], 87.0 - std::exp(k2Down - k3Down * x[i]), 1e-3);
  EXPECT_NEAR(y[i], 0.0, 0.2);
}

}  // namespace
