#include "axis_numbers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Values this close to zero are written as zero.
const double kZeroLimit = 1e-16;
const int kZeroMagnitude = -20;
const int kDensePixelsPerDecade = 151;
// A double holds about fifteen decimal digits: no label asks for more.
const int kMostDecimals = 15;

// The value rounded as label_round does, kept as a whole double so that
// values beyond the int range still read right.
double rounded_single(double value) {
  double f = static_cast<float>(value);
  return f >= 0 ? std::trunc(f + 0.5) : std::trunc(f - 0.5);
}

void write_whole(char *text, double value) {
  std::snprintf(text, kAxisLabelTextSize, "%.0f", rounded_single(value) + 0.0);
}

int magnitude(double value) {
  double a = std::fabs(value);
  if (!(a > kZeroLimit) || !std::isfinite(a)) return kZeroMagnitude;
  return static_cast<int>(std::floor(std::log10(a)));
}

int floor_div3(int m) { return m >= 0 ? m / 3 : -((-m + 2) / 3); }

// n / 10^d as sprintf_var writes it, for any 64-bit n.
void write_scaled(char *text, long long n, int decimals) {
  if (n == 0) {
    std::strcpy(text, "0.0");
    return;
  }
  int d = decimals < 0 ? 0 : decimals;
  bool negative = n < 0;
  std::string digits = std::to_string(n);
  if (negative) digits.erase(0, 1);
  std::string lead = negative ? "-" : "";
  if (static_cast<int>(digits.size()) <= d) {
    digits.insert(0, static_cast<size_t>(d + 1) - digits.size(), '0');
    lead = negative ? " -" : " ";
  }
  std::string whole = lead + digits;
  std::string result = whole.substr(0, whole.size() - d) + "." + whole.substr(whole.size() - d);
  std::snprintf(text, kAxisLabelTextSize, "%s", result.c_str());
}

// Labels one step apart differ in the step's last digit, so a label keeps
// every decimal the step has even where the precision would cut it (else
// 49.99950 and 49.99955 both read "49.9995"). Such a label is rounded in
// double precision, since single precision holds only seven digits. False
// when the decimals the precision gives are enough.
bool write_step_decimals(char *text, double value, int decimals, int stepDecimals) {
  if (decimals >= stepDecimals || stepDecimals > kMostDecimals) return false;
  const double scaled = std::round(value * std::pow(10.0, stepDecimals));
  if (!(std::fabs(scaled) < 9e18)) return false;
  write_scaled(text, static_cast<long long>(scaled), stepDecimals);
  return true;
}

// Mantissa with d decimals, or whole when d is below one; never fewer
// decimals than the step's (stepDecimals).
void write_mantissa(char *text, double mantissa, int d, int stepDecimals) {
  if (write_step_decimals(text, mantissa, d, stepDecimals)) return;
  if (d < 1)
    write_whole(text, mantissa);
  else
    sprintf_var(0, text, label_round(mantissa * std::pow(10.0, d)), d);
}

// Texts are cut at the label size of the platform.
void write_with_exponent(char *text, const char *mantissa, int e) {
  std::string t = std::string(mantissa) + "e" + std::to_string(e);
  std::snprintf(text, kAxisLabelTextSize, "%s", t.c_str());
}

struct PrefixRow {
  int exponent;
  const char *prefix;
};
const PrefixRow kPrefixes[] = {{0, ""},   {3, "k"},  {6, "M"},  {9, "G"},  {12, "T"},
                               {-3, "m"}, {-6, "u"}, {-9, "n"}, {-12, "p"}};

const LogAxisLabel kDenseLogLabels[] = {
    {1e-9, "1ns"},   {2e-9, "2ns"},   {5e-9, "5ns"},     {1e-8, "10ns"},   {2e-8, "20ns"},   {5e-8, "50ns"},
    {1e-7, "100ns"}, {2e-7, "200ns"}, {5e-7, "500ns"},   {1e-6, "1us"},    {2e-6, "2us"},    {5e-6, "5us"},
    {1e-5, "10us"},  {2e-5, "20us"},  {5e-5, "50us"},    {1e-4, "100us"},  {2e-4, "200us"},  {5e-4, "500us"},
    {0.001, "1ms"},  {0.002, "2ms"},  {0.005, "5ms"},    {0.01, "10ms"},   {0.02, "20ms"},   {0.05, "50ms"},
    {0.1, "100ms"},  {0.2, "200ms"},  {0.5, "500ms"},    {1, "1s"},        {2, "2s"},        {5, "5s"},
    {10, "10s"},     {20, "20s"},     {60, "1min"},      {120, "2min"},    {300, "5min"},    {600, "10min"},
    {900, "15min"},  {1800, "30min"}, {3600, "1h"},      {9000, "2.5h"},   {18000, "5h"},    {43200, "12h"},
    {86400, "1T"},   {172800, "2T"},  {432000, "5T"},    {864000, "10T"},  {1814400, "3W"},
};
// One label per decade at most; the day is written as the dense table does.
const LogAxisLabel kSparseLogLabels[] = {
    {1e-9, "1ns"},  {1e-8, "10ns"},  {1e-7, "100ns"}, {1e-6, "1us"}, {1e-5, "10us"}, {1e-4, "100us"},
    {0.001, "1ms"}, {0.01, "10ms"},  {0.1, "100ms"},  {1, "1s"},     {10, "10s"},    {60, "1min"},
    {600, "10min"}, {3600, "1h"},    {18000, "5h"},   {86400, "1T"}, {864000, "10T"},
};
}  // namespace

int label_round(double value) {
  double r = rounded_single(value);
  if (!(r < static_cast<double>(INT_MAX))) return std::isnan(r) ? 0 : INT_MAX;
  if (r < static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

int sprintf_var(int, char *text, int n, int decimals) {
  write_scaled(text, n, decimals);
  return 0;
}

int string_floating_point(char *text, graph_datastruct *, int stepExponent, double value, int, int precision) {
  int m = magnitude(value);
  int a = stepExponent;
  if (a >= 0) {
    write_whole(text, value);
    return 0;
  }
  int d;
  if (m - a < precision) {
    d = -a < precision - 1 ? -a : precision - 1;
  } else {
    d = m > 0 ? precision - m - 1 : precision - 1;
  }
  if (write_step_decimals(text, value, d, -a)) return 0;
  // A value with more integer digits than the precision has no room for
  // decimals: it is written whole.
  if (d < 0)
    write_whole(text, value);
  else
    sprintf_var(0, text, label_round(value * std::pow(10.0, d)), d);
  return 0;
}

int string_engineering(char *text, graph_datastruct *diagram, int stepExponent, double value, int mode,
                       int precision) {
  if (!(std::fabs(value) > kZeroLimit)) {
    std::strcpy(text, "0.0");
    return 0;
  }
  int m = magnitude(value);
  int e = 3 * floor_div3(m);
  double mantissa = value / std::pow(10.0, e);
  char mantissaText[kAxisLabelTextSize];
  if (mode == 0) {
    int k = m - e + 1;
    int q = m - stepExponent < precision - 1 ? m - stepExponent : precision - 1;
    write_mantissa(mantissaText, mantissa, q - k + 1, e - stepExponent);
  } else {
    string_floating_point(mantissaText, diagram, stepExponent - e, mantissa, 0, precision);
  }
  write_with_exponent(text, mantissaText, e);
  return 0;
}

int string_SI_engineering(char *text, graph_datastruct *diagram, int stepExponent, double value, double reference,
                          char *prefix, int mode, int precision) {
  // All labels of an axis share the exponent and decimals of the largest.
  int m = magnitude(reference);
  if (m == kZeroMagnitude) m = 0;
  int e = 3 * floor_div3(m);
  double mantissa = value / std::pow(10.0, e);
  char mantissaText[kAxisLabelTextSize];
  if (!(std::fabs(value) > kZeroLimit)) {
    std::strcpy(mantissaText, "0.0");
  } else if (mode == 0) {
    int k = m - e + 1;
    int q = m - stepExponent < precision - 1 ? m - stepExponent : precision - 1;
    write_mantissa(mantissaText, mantissa, q - k + 1, e - stepExponent);
  } else {
    string_floating_point(mantissaText, diagram, stepExponent - e, mantissa, 0, precision);
  }
  for (const PrefixRow &row : kPrefixes)
    if (row.exponent == e) {
      std::strcpy(prefix, row.prefix);
      std::snprintf(text, kAxisLabelTextSize, "%s", mantissaText);
      return 0;
    }
  prefix[0] = '\0';
  write_with_exponent(text, mantissaText, e);
  return 0;
}

std::vector<LogAxisLabel> log_axis_labels(double xMin, double xMax, int widthPixels) {
  std::vector<LogAxisLabel> labels;
  if (!(xMin > 0) || !(xMax >= xMin) || !std::isfinite(xMax)) return labels;
  int decades = static_cast<int>(std::ceil(std::log10(xMax)) - std::floor(std::log10(xMin)));
  // Within one decade boundary the dense table fits whatever the width.
  bool sparse = decades > 0 && widthPixels / decades < kDensePixelsPerDecade;
  auto add = [&](const LogAxisLabel &label) {
    if (label.value >= xMin && label.value <= xMax) labels.push_back(label);
  };
  if (sparse)
    for (const LogAxisLabel &label : kSparseLogLabels) add(label);
  else
    for (const LogAxisLabel &label : kDenseLogLabels) add(label);
  return labels;
}

int sprintf_var_6(char *text, double value, int decimals) {
  int d = decimals >= 0 && decimals <= 6 ? decimals : 6;
  std::sprintf(text, "%6.*f", d, value);
  return 0;
}

int sprintf_var_8(char *text, double value, int decimals) {
  int d = 8;
  if (decimals >= 0 && decimals <= 8) d = decimals;
  else if (decimals >= -3 && decimals <= -1) d = -decimals;
  std::sprintf(text, "%-8.*f", d, value);
  return 0;
}

int build_SI_einh(const char *unit, const char *prefix, char *text) {
  std::sprintf(text, "%s%s", prefix, unit);
  return 0;
}

bool unit_takes_prefix(const std::string &unit) { return !unit.empty() && unit != "%"; }
