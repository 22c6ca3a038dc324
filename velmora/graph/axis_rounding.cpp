#include "axis_rounding.h"

#include <cmath>

namespace {
const int kLargestExponent = 50;
const double kBillion = 1e9;
const double kFineStep = 0.1;

double mantissa_for(double ratio) {
  if (ratio <= 0.15) return 0.1;
  if (ratio <= 0.35) return 0.2;
  if (ratio <= 0.75) return 0.5;
  return 1.0;
}
}  // namespace

int round_inc(double value, double *step, int *exponent, int smallestExponent) {
  double v = std::fabs(value);
  int e = smallestExponent;
  if (v <= std::pow(10.0, e)) {
    *step = std::pow(10.0, e);
  } else if (v >= std::pow(10.0, kLargestExponent)) {
    e = kLargestExponent;
    *step = std::pow(10.0, e);
  } else {
    while (v >= std::pow(10.0, e)) e++;
    double power = std::pow(10.0, e);
    *step = mantissa_for(v / power) * power;
  }
  *exponent = e;
  return 0;
}

double round_to_step(double value, double step, int up) {
  double sign = value < 0 ? -1.0 : 1.0;
  double a = std::fabs(value);
  // Whole billions and, for fine steps, whole units are split off so that the
  // step count below stays small; it is still counted without an integer
  // cast, which a large value by a small step (5e8 by 0.1) would overflow.
  double billions = 0, units = 0;
  if (a > kBillion) {
    billions = std::trunc(a / kBillion);
    a -= billions * kBillion;
  }
  if (step < kFineStep) {
    units = std::trunc(a);
    a -= units;
  }
  double rounded = std::trunc(a / step) * step;
  if ((up == 1 && sign > 0) || (up == 0 && sign < 0)) rounded += step;
  return sign * (billions * kBillion + units + rounded);
}

int round_minmax(double value, double step, double *result, int, int mode) {
  *result = round_to_step(value, step, static_cast<short>(mode) == 0 ? 1 : 0);
  return 0;
}
