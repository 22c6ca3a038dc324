// Histograms, exceedance curves and the readings of percentiles, with a
// percentile checked against Python's statistics module.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/custom_histogram.h"
#include "shell_fixture.h"

TEST(Histogram, RangeAndSum) {
  // The fields in order are the sum, the minimum, the maximum and the class width.
  HistogramRange r = {0, 0, 0, 0};
  const float values[] = {3, -1, 2};
  // A count of 0 succeeds and leaves the minimum as it was.
  EXPECT_EQ(minimax(values, 0, 0, &r), 0);
  EXPECT_EQ(r.minimum, 0);
  EXPECT_EQ(minimax(values, 3, 0, &r), 0);
  EXPECT_EQ(r.minimum, -1);
  EXPECT_EQ(r.maximum, 3);
  EXPECT_EQ(r.sum, 4);
  const int16_t shorts[] = {-300, 700};
  // The third argument selects the element type: 0 reads floats, 2 reads int16_t, and 3 is refused
  // below with -1.
  EXPECT_EQ(minimax(shorts, 2, 2, &r), 0);
  EXPECT_EQ(r.minimum, -300);
  EXPECT_EQ(r.maximum, 700);
  EXPECT_EQ(minimax(values, 3, 3, &r), -1);
}

TEST(Histogram, FloatClasses) {
  struct Case {
    float minimum, maximum, value;
    int expectedClass;  // -1: not counted
  };
  // With a minimum of 0, 0.6 already counts in class 1. With a minimum of -5, 4.9 lies 9.9 above
  // it and still counts in class 9.
  const Case cases[] = {
      {0, 10, 0.4f, 0}, {0, 10, 0.6f, 1}, {0, 10, 10, 10},  {-5, 5, -5, 0},  {-5, 5, -4.5f, 0},
      {-5, 5, 4.9f, 9}, {-5, 5, 5.0f, 10}, {-5, 5, 6, -1},  {0, 10, 12, -1}, {0, 10, -3, -1},
  };
  for (const auto &c : cases) {
    HistogramRange r = {0, c.minimum, c.maximum, 0};
    float classes[11];
    EXPECT_EQ(dat2histo(&c.value, 1, 0, 11, classes, &r), 0);
    // All eleven classes are compared, so a value counted twice or in a neighbouring class fails
    // too.
    for (int j = 0; j < 11; j++)
      EXPECT_EQ(classes[j], j == c.expectedClass ? 1.0f : 0.0f) << c.value << " in [" << c.minimum << ", "
                                                                 << c.maximum << "] class " << j;
  }
}

TEST(Histogram, IntegerClasses) {
  HistogramRange r = {0, 0, 100, 0};
  const int16_t values[] = {100, 0, 55, 110};
  float classes[10];
  EXPECT_EQ(dat2histo(values, 4, 2, 10, classes, &r), 0);
  // (100 - 0) / 10 classes gives a width of 10, which puts 55 into class 5.
  EXPECT_EQ(r.classWidth, 10);
  EXPECT_EQ(classes[9], 1) << "100 clipped into the last class";
  EXPECT_EQ(classes[0], 1);
  EXPECT_EQ(classes[5], 1);
  float total = 0;
  for (float c : classes) total += c;
  EXPECT_EQ(total, 3) << "110 lies outside every class and is dropped";
  EXPECT_EQ(dat2histo(values, 4, 7, 10, classes, &r), -1);
  EXPECT_EQ(classes[9], 0) << "zeroed in every case";
}

TEST(Histogram, ExceedanceCurves) {
  const float counts[] = {1, 1, 2}, none[] = {0, 0, 0};
  float curve[3];
  hist2hf(counts, 3, curve);
  // Of 4 counts, 3 lie above class 0, 2 above class 1 and none above class 2: 75, 50 and 0
  // percent.
  EXPECT_EQ(curve[0], 75);
  EXPECT_EQ(curve[1], 50);
  EXPECT_EQ(curve[2], 0);
  hist2hf(none, 3, curve);
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[2], 0);
  const uint32_t wide[] = {1, 1, 2};
  // The given total of 8 replaces the sum of the counts: (8 - 1) / 8 is 87.5 percent and (8 - 4) /
  // 8 is 50.
  hist2hf_norm(wide, 3, curve, 8, 0);
  EXPECT_EQ(curve[0], 87.5f);
  EXPECT_EQ(curve[2], 50);
  const uint16_t narrow[] = {2, 2};
  hist2hf_norm(narrow, 2, curve, 0, 1);
  EXPECT_EQ(curve[0], 0) << "a total of 0 gives zeros";
}

TEST(Histogram, Readings) {
  HistogramRange r = {0, 0, 0, 2};
  // 50 lies halfway between 40 and 60, so the reading is 2.5 classes of width 2.
  EXPECT_EQ(lin_inter(3, 50, &r, 40, 60), 5);
  // Equal neighbours leave no slope to divide by; the reading is 0.
  EXPECT_EQ(lin_inter(3, 50, &r, 40, 40), 0);
  EXPECT_EQ(lin_inter(3, 50, &r, 40, 140), lin_inter(3, 50, &r, 40, 100)) << "above 100 counts as 100";
  EXPECT_EQ(lin_inter1(3, 2, 50, &r, 40, 60), 5);
  HistogramRange negative = {0, -100, 0, 1};
  // The plain formula would give -100 + 0.5 = -99.5 here.
  EXPECT_EQ(lin_inter(1, 50, &negative, 40, 60), 0) << "never negative";
  EXPECT_EQ(nicht_lin_inter(3, 70, &r, 60, 80, 100), lin_inter(3, 70, &r, 80, 100)) << "equal slopes: linear";
  // y(t) = 100 - 10 t - 5 t^2 through (0, 100), (1, 85), (2, 60): 70 at t = 1.6458.
  EXPECT_NEAR(nicht_lin_inter(3, 70, &r, 60, 85, 100), 2 * (2 + 1.6457513f), 1e-4);
}

class Percentile : public ShellTest {};

TEST_F(Percentile, FivePercentOfAHundredValuesAgainstPython) {
  std::vector<float> values(100);
  for (int i = 0; i < 100; i++) values[i] = static_cast<float>(i);
  // The minimum starts very high and the maximum very low, so the first value replaces both.
  HistogramRange r = {0, 1e32f, -1e32f, 0};
  ASSERT_EQ(minimax(values.data(), 100, 0, &r), 0);
  float classes[100], curve[100];
  ASSERT_EQ(dat2histo(values.data(), 100, 0, 100, classes, &r), 0);
  // Set after dat2histo, which stores a width of its own. Five values lie above class 94, and with
  // width 1 its upper edge reads as 95.
  r.classWidth = 1;
  hist2hf(classes, 100, curve);
  float percentages[] = {5, 100};
  float results[2];
  ASSERT_EQ(interpol(curve, 100, percentages, 2, results, &r, 1), 0);
  EXPECT_NEAR(results[0], 95, 1e-4);
  double python = std::atof(run_python("pycheck.py", "quantile 100 20").c_str());
  EXPECT_NEAR(results[0], python, 1.0) << "within one class width";
  // interpol writes into the caller's percentages: 100 comes back just below 100. An array used
  // for two calls may therefore differ in the second.
  EXPECT_EQ(percentages[1], 99.99999f);
}

TEST(Histogram, QuadraticReadingOfSeveralPercentages) {
  // A straight curve: the parabola is a line and both methods agree.
  std::vector<float> curve(100);
  for (int j = 0; j < 100; j++) curve[j] = 99.0f - j;
  HistogramRange r = {0, 0, 99, 1};
  float p1[] = {5, 50, 99.5f, 0}, p2[] = {5, 50, 99.5f, 0}, linear[4], quadratic[4];
  interpol(curve.data(), 100, p1, 4, linear, &r, 1);
  interpol(curve.data(), 100, p2, 4, quadratic, &r, 2);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(quadratic[i], linear[i], 1e-4) << p1[i];
  // out starts at -1, so a result of 0 or more shows that a reading was really written.
  float few[] = {60, 20}, p[] = {30}, out[1] = {-1};
  interpol(few, 2, p, 1, out, &r, 2);  // two points only: nothing read past them
  EXPECT_GE(out[0], 0);
  EXPECT_EQ(interpol(few, 2, p, 1, out, &r, 3), 0) << "other methods do nothing";
}
