// Label steps and limits of the graph axes against hand-worked values.
#include <gtest/gtest.h>

#include "graph/axis_rounding.h"

#include <cmath>
#include <limits>

namespace {

// The value is read as a mantissa from 0.1 up to 1 times a power of ten, and the mantissa goes to
// 0.1 (up to 0.15), 0.2 (up to 0.35), 0.5 (up to 0.75) or 1.0. The exponent returned belongs to
// that mantissa, not to the step: 1.025 and 0.751 both give step 1, with exponents 1 and 0.
TEST(AxisRounding, LabelStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double value;
    int smallest;
    double step;
    int exponent;
  } cases[] = {
      {0.37, -6, 0.5, 0},    {8640, -6, 10000, 4},  {28.75, -6, 20, 2},    {1.025, -6, 1, 1},
      {0.0123, -6, 0.01, -1}, {1.0, -6, 1, 1},       {0.75, -6, 0.5, 0},    {0.751, -6, 1.0, 0},
      {-28.75, -6, 20, 2},   {0.15, -6, 0.1, 0},    {0.35, -6, 0.2, 0},    {0.0, -3, 0.001, -3},
      {0.0005, -3, 0.001, -3}, {2e60, 0, 1e50, 50},
  };
  for (const Case &c : cases) {
    double step = -1;
    int exponent = -99;
    EXPECT_EQ(round_inc(c.value, &step, &exponent, c.smallest), 0);
    EXPECT_NEAR(step, c.step, c.step * 1e-12) << c.value;
    EXPECT_EQ(exponent, c.exponent) << c.value;
  }
}

// The quotient is cut toward zero, then one step is added when rounding away from zero. So a value
// already on a step still moves: 10 goes up to 11 and -4 down to -5, while -4 up stays.
TEST(AxisRounding, LimitsRoundTowardTheirInfinity) {
  struct Case {
    double value, step;
    int up;
    double rounded;
  } cases[] = {
      {10, 1, 1, 11},        {-4, 1, 1, -4},        {-4, 1, 0, -5},          {-3.2, 1, 1, -3},
      {-3.2, 1, 0, -4},      {3.2, 1, 0, 3},        {3.2, 1, 1, 4},          {0.37, 0.05, 1, 0.4},
      {0.37, 0.05, 0, 0.35}, {-0.37, 0.05, 0, -0.4}, {12.345, 0.01, 1, 12.35}, {0, 5, 1, 5},
      // Beyond 32-bit step counts: billions are split off first.
      {5e9 + 7, 10, 1, 5e9 + 10}, {-5e9 - 7, 10, 0, -5e9 - 10}, {123456.7815, 0.001, 0, 123456.781},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(round_to_step(c.value, c.step, c.up), c.rounded, 1e-6) << c.value << " " << c.step << " " << c.up;
}

// NaN ends at the smallest step allowed, and infinity of either sign at 1e50.
TEST(AxisRounding, NonFiniteValuesEndAtTheBounds) {
  double step = -1;
  int exponent = -99;
  round_inc(std::numeric_limits<double>::quiet_NaN(), &step, &exponent, -8);
  EXPECT_DOUBLE_EQ(step, 1e-8);
  EXPECT_EQ(exponent, -8);
  round_inc(std::numeric_limits<double>::infinity(), &step, &exponent, -8);
  EXPECT_DOUBLE_EQ(step, 1e50);
  EXPECT_EQ(exponent, 50);
  round_inc(-std::numeric_limits<double>::infinity(), &step, &exponent, 0);
  EXPECT_DOUBLE_EQ(step, 1e50);
}

// Five billion steps of 0.1 do not fit a 32-bit count.
TEST(AxisRounding, StepCountsBeyondThirtyTwoBits) {
  EXPECT_NEAR(round_to_step(5e8, 0.1, 1), 500000000.1, 1e-6);
  EXPECT_NEAR(round_to_step(-5e8, 0.1, 0), -500000000.1, 1e-6);
  // The remainder of 0.25 is 2.5 steps, cut to 2 when rounding a positive value down.
  EXPECT_NEAR(round_to_step(7e8 + 0.25, 0.1, 0), 700000000.2, 1e-6);
}

// Follows the rule of round_to_step, with the mode's sense reversed: 0 rounds up.
TEST(AxisRounding, MinMaxModeZeroUpOtherwiseDown) {
  double result = 0;
  EXPECT_EQ(round_minmax(-3.2, 1, &result, 0, 0), 0);
  EXPECT_DOUBLE_EQ(result, -3);
  round_minmax(-3.2, 1, &result, 0, 1);
  EXPECT_DOUBLE_EQ(result, -4);
  round_minmax(10, 1, &result, 0, 0);
  EXPECT_DOUBLE_EQ(result, 11);
  // Only the low 16 bits of the mode count: 0x10000 reads as 0.
  round_minmax(10, 1, &result, 0, 0x10000);
  EXPECT_DOUBLE_EQ(result, 11);
}

}  // namespace
