// The tolerance curves without a panel: where each point is held when it
// leaves its bounds, and constants that stay finite.
#include <gtest/gtest.h>

#include <cmath>

#include "editors/tolerance_curve_model.h"

namespace {

TEST(ToleranceCurveModel, ThePointsAreHeldWithinTheirBounds) {
  const struct {
    bool cbema;
    int upper, point;
    float x, y;          // where the user drags it
    float heldX, heldY;  // where it stays
  } cases[] = {
      // CBEMA-type, built-in curves: upper (-4, 300) (-1.777, 115) (0.301, 106),
      // lower (-2.07918, 0) (-1.777, 30) (0.301, 87).
      {true, 1, 1, -3.0f, 400.0f, -3.0f, 299.0f},    // above point 0
      {true, 1, 1, -1.5f, 100.0f, -1.5f, 107.0f},    // below the level
      {true, 1, 2, 3.0f, 99.0f, 1.99f, 101.0f},      // beyond 100 s, below 100 %
      {true, 1, 2, -2.0f, 120.0f, -1.767f, 114.0f},  // before and above point 1
      {true, 0, 0, -5.0f, -3.0f, -3.99f, 1.0f},      // before 100 us, below 0 %
      {true, 0, 0, -1.0f, 50.0f, -1.787f, 29.0f},    // beyond and above point 1
      {true, 0, 2, 0.0f, 120.0f, 0.0f, 99.0f},       // above 100 %
      // ANSI-type, built-in: upper x -3.69897 -2 -0.30103 2, y 300 200 120 110;
      // lower x -1.69897 0.30103 1 2, y 0 70 80 90.
      {false, 1, 0, -4.5f, 150.0f, -3.99f, 300.0f},  // the first upper corner stays at 300 %
      {false, 1, 1, 0.0f, 350.0f, -0.31103f, 299.0f},
      {false, 1, 3, 0.5f, 130.0f, 2.0f, 119.0f},     // the last corner stays at 100 s
      {false, 0, 0, 0.5f, 40.0f, 0.29103f, 0.0f},    // the first lower corner stays at 0 %
      {false, 0, 2, 0.2f, 60.0f, 0.31103f, 71.0f},
      {false, 0, 3, 1.0f, 101.0f, 2.0f, 99.0f},
  };
  for (const auto &c : cases) {
    float x = 0, y = 0;
    if (c.cbema) {
      CbemaCurve curve = kCbemaBuiltIn[c.upper];
      curve.x[c.point] = c.x;
      curve.y[c.point] = c.y;
      CbemaHoldPoint(&curve, c.upper, c.point);
      x = curve.x[c.point];
      y = curve.y[c.point];
    } else {
      AnsiCurve curve = kAnsiBuiltIn[c.upper];
      curve.x[c.point] = c.x;
      curve.y[c.point] = c.y;
      AnsiHoldPoint(&curve, c.upper, c.point);
      x = curve.x[c.point];
      y = curve.y[c.point];
    }
    EXPECT_NEAR(x, c.heldX, 1e-5) << c.cbema << " " << c.upper << " " << c.point;
    EXPECT_NEAR(y, c.heldY, 1e-5) << c.cbema << " " << c.upper << " " << c.point;
  }
}

TEST(ToleranceCurveModel, BoundsThatCrossLeaveTheUpperOneMinusTheMargin) {
  float value = 1.0f;
  Punkt_PositionPruefen(5.0f, &value, 3.0f, 0.5f);
  EXPECT_EQ(value, 2.5f);
  value = 4.0f;
  Punkt_PositionPruefen(4.0f, &value, 4.0f, 1.0f);
  EXPECT_EQ(value, 4.0f) << "a value on both bounds stays";
}

TEST(ToleranceCurveModel, PointsWithoutAFiniteCurveKeepTheConstants) {
  const struct {
    int upper, point;
    float x, y;
  } cases[] = {
      {1, 1, -1.777f, 106.0f},  // point 1 on the level
      {1, 0, -4.0f, 106.0f},    // point 0 on the level
      {0, 1, -2.07918f, 30.0f}, // points 0 and 1 at one x
      {0, 0, -2.07918f, 95.0f}, // point 0 above the lower level
  };
  for (const auto &c : cases) {
    CbemaCurve curve = kCbemaBuiltIn[c.upper];
    curve.x[c.point] = c.x;
    curve.y[c.point] = c.y;
    EXPECT_FALSE(CbemaConstantsFromPoints(&curve, c.upper)) << c.upper << " " << c.point;
    EXPECT_EQ(curve.k1, kCbemaBuiltIn[c.upper].k1);
    EXPECT_EQ(curve.k2, kCbemaBuiltIn[c.upper].k2);
    EXPECT_EQ(curve.k3, kCbemaBuiltIn[c.upper].k3);
  }
  // The lower built-in points give the lower built-in constants.
  CbemaCurve lower = kCbemaBuiltIn[kLowerCurve];
  ASSERT_TRUE(CbemaConstantsFromPoints(&lower, kLowerCurve));
  EXPECT_NEAR(lower.k2, 1.5564, 5e-4);
  EXPECT_NEAR(lower.k3, 1.3994, 5e-4);
  EXPECT_EQ(lower.k1, 87.0f);
}

}  // namespace
