// Label number texts against hand-worked expectations.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "graph/axis_numbers.h"

namespace {

TEST(AxisNumbers, RoundIsSinglePrecisionHalfAwayFromZero) {
  struct Case {
    double value;
    int rounded;
  } cases[] = {
      {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.5, -1}, {0.49, 0}, {0, 0},
      // 16777217 has no float: it reads as 16777216.
      {16777217.0, 16777216}, {1e12, INT_MAX}, {-1e12, INT_MIN},
  };
  for (const Case &c : cases) EXPECT_EQ(label_round(c.value), c.rounded) << c.value;
}

TEST(AxisNumbers, ScaledIntegersWithAFixedFraction) {
  struct Case {
    int n, decimals;
    const char *text;
  } cases[] = {
      {12345, 2, "123.45"}, {5, 2, " 0.05"}, {-5, 2, " -0.05"}, {-125, 2, "-1.25"}, {123, 0, "123."},
      {0, 3, "0.0"},        {2, 1, " 0.2"},  {10, 1, "1.0"},    {99, 2, " 0.99"},   {100, 2, "1.00"},
      {INT_MIN, 0, "-2147483648."},
  };
  for (const Case &c : cases) {
    char text[kAxisLabelTextSize];
    EXPECT_EQ(sprintf_var(0, text, c.n, c.decimals), 0);
    EXPECT_STREQ(text, c.text) << c.n << " " << c.decimals;
  }
}

TEST(AxisNumbers, PlainNotation) {
  struct Case {
    double value;
    int stepExponent;
    const char *text;
  } cases[] = {
      {0.2, -1, " 0.2"},
      {1.0, -1, "1.0"},
      {0.0, -1, "0.0"},
      {240, 1, "240"},
      {-2.5, 0, "-3"},
      {12.345, -2, "12.35"},  // decimals of the step
      // The step's decimals even beyond the precision: labels one step
      // apart never read alike.
      {0.000123, -9, " 0.000123000"},
      {123456.7, -1, "123456.7"},
      {2000000, -1, "2000000.0"},
      {49.99955, -5, "49.99955"},
      {49.99994, -5, "49.99994"},
      {123456.7, 0, "123457"},  // a whole step: whole
      {-3e9, 9, "-3000000000"},    // whole values beyond 32 bits keep their digits
  };
  for (const Case &c : cases) {
    char text[kAxisLabelTextSize];
    string_floating_point(text, nullptr, c.stepExponent, c.value, 0, kAxisLabelPrecision);
    EXPECT_STREQ(text, c.text) << c.value << " " << c.stepExponent;
  }
}

TEST(AxisNumbers, EngineeringNotation) {
  struct Case {
    double value;
    int stepExponent;
    const char *text;
  } cases[] = {
      {1234, 2, "1.2e3"},  {1234, 0, "1.234e3"}, {0.05, -2, "50e-3"},   {12.5, -1, "12.5e0"},
      {1.5e6, 5, "1.5e6"}, {1e-17, 0, "0.0"},    {1e-4, -4, "100e-6"},  {5e-4, -4, "500e-6"},
      {10000, 4, "10e3"},  {-90000, 4, "-90e3"}, {3.3e-8, -9, "33e-9"},
      // The step's decimals even beyond the precision.
      {50000.05, -2, "50.00005e3"}, {-1234567.8, -1, "-1.2345678e6"},
  };
  for (const Case &c : cases) {
    char text[kAxisLabelTextSize];
    string_engineering(text, nullptr, c.stepExponent, c.value, 0, kAxisLabelPrecision);
    EXPECT_STREQ(text, c.text) << c.value << " " << c.stepExponent;
  }
}

TEST(AxisNumbers, SIPrefixFromTheLargestLabel) {
  struct Case {
    double value, reference;
    int stepExponent;
    const char *text, *prefix;
  } cases[] = {
      {0, 240000, 4, "0.0", "k"},        {20000, 240000, 4, "20", "k"},   {240000, 240000, 4, "240", "k"},
      {2500, 5000, 2, "2.5", "k"},       {0.5, 0.5, -1, "500", "m"},      {0.25, 0.5, -2, "250", "m"},
      {3, 10, 0, "3", ""},              {3, 10, -1, "3.0", ""},             {2e6, 8e6, 6, "2", "M"},         {5e-9, 9e-9, -9, "5", "n"},
      // No prefix letter for 10^15: the exponent stays in the text.
      {2e15, 8e15, 15, "2e15", ""},
      // The step's decimals even beyond the precision.
      {230000.1, 230001, -1, "230.0001", "k"},
  };
  for (const Case &c : cases) {
    char text[kAxisLabelTextSize], prefix[4] = "?";
    string_SI_engineering(text, nullptr, c.stepExponent, c.value, c.reference, prefix, 0, kAxisLabelPrecision);
    EXPECT_STREQ(text, c.text) << c.value << " of " << c.reference;
    EXPECT_STREQ(prefix, c.prefix) << c.value << " of " << c.reference;
  }
}

std::vector<std::string> texts(const std::vector<LogAxisLabel> &labels) {
  std::vector<std::string> t;
  for (const LogAxisLabel &l : labels) t.push_back(l.text);
  return t;
}

TEST(AxisNumbers, LogarithmicTimeLabels) {
  // Five decades on 600 pixels: 120 per decade, one label per decade.
  EXPECT_EQ(texts(log_axis_labels(0.001, 100, 600)),
            (std::vector<std::string>{"1ms", "10ms", "100ms", "1s", "10s", "1min"}));
  // Three decades: 200 per decade, 1-2-5.
  EXPECT_EQ(texts(log_axis_labels(0.001, 1, 600)),
            (std::vector<std::string>{"1ms", "2ms", "5ms", "10ms", "20ms", "50ms", "100ms", "200ms", "500ms", "1s"}));
  // Days on a narrow plot: the day label is "1T".
  EXPECT_EQ(texts(log_axis_labels(3600, 900000, 100)), (std::vector<std::string>{"1h", "5h", "1T", "10T"}));
  // Both ends on one decade boundary: no decades, the dense table.
  EXPECT_EQ(texts(log_axis_labels(1, 1, 600)), (std::vector<std::string>{"1s"}));
  // Ranges a logarithmic axis cannot show have no labels.
  EXPECT_TRUE(log_axis_labels(0, 100, 600).empty());
  EXPECT_TRUE(log_axis_labels(-1, 100, 600).empty());
  EXPECT_TRUE(log_axis_labels(10, 1, 600).empty());
}

TEST(AxisNumbers, FixedWidthHelpers) {
  char text[64];
  sprintf_var_6(text, 3.14159, 2);
  EXPECT_STREQ(text, "  3.14");
  sprintf_var_6(text, 1.5, 9);
  EXPECT_STREQ(text, "1.500000");
  sprintf_var_8(text, 2.5, -2);
  EXPECT_STREQ(text, "2.50    ");
  sprintf_var_8(text, 2.5, 0);
  EXPECT_STREQ(text, "2       ");
  sprintf_var_8(text, 0.5, 12);
  EXPECT_STREQ(text, "0.50000000");
  build_SI_einh("V", "k", text);
  EXPECT_STREQ(text, "kV");
}

}  // namespace
