// Texts of axis label numbers: plain, engineering (exponent in steps of
// three) and SI-prefixed notation, the fixed labels of logarithmic time axes
// and a few formatting helpers. Pure: no control is touched here.
#pragma once

#include <string>
#include <vector>

struct graph_datastruct;

enum { kAxisLabelPrecision = 6, kAxisLabelTextSize = 31 };

// The value in single precision, rounded half away from zero; saturated to
// the int range.
int label_round(double value);
// n / 10^decimals with exactly that many decimals; 0 is "0.0" and values
// below one get a leading blank (" 0.05", " -0.05").
int sprintf_var(int unused, char *text, int n, int decimals);
// Plain notation for a label of a step with exponent stepExponent.
int string_floating_point(char *text, graph_datastruct *diagram, int stepExponent, double value, int unused,
                          int precision);
// Mantissa "e" exponent in steps of three ("1.2e3", "50e-3").
int string_engineering(char *text, graph_datastruct *diagram, int stepExponent, double value, int mode,
                       int precision);
// The mantissa for the common prefix of an axis whose largest |label| is
// reference; the prefix ("k", "m", ...) goes to prefix. Exponents without a
// prefix are written into the text ("e15") and leave the prefix empty.
int string_SI_engineering(char *text, graph_datastruct *diagram, int stepExponent, double value, double reference,
                          char *prefix, int mode, int precision);

// Fixed labels of a logarithmic time axis from xMin to xMax on a plot area
// widthPixels wide: the dense table (1, 2, 5 per decade) when a decade has
// at least 151 pixels, else one label per decade. A range that is not
// positive or runs backwards has none.
struct LogAxisLabel {
  double value;
  const char *text;
};
std::vector<LogAxisLabel> log_axis_labels(double xMin, double xMax, int widthPixels);

int sprintf_var_6(char *text, double value, int decimals);
int sprintf_var_8(char *text, double value, int decimals);
int build_SI_einh(const char *unit, const char *prefix, char *text);
// A percentage and a quantity without a unit take no SI prefix: "m%" or a
// bare "u" reads as nothing a person knows.
bool unit_takes_prefix(const std::string &unit);
