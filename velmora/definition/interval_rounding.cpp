/*
 * Snaps values to multiples of a step, and turns times into rounded counts and stored counts into
 * seconds.
 */
#include "interval_rounding.h"

#include "cvi_analysis.h"
#include "def_registry.h"

double FindIntegerMultiple(double value, double step, int direction) {
  double q = value / step;
  long long n = static_cast<long long>(q);
  double frac = q - static_cast<double>(n);
  // For value 7 and step 2, q is 3.5 and n is 3: upwards gives 8, downwards 6, nearest 8.
  if (frac == 0) return value;
  if (direction > 0) return static_cast<double>(n + 1) * step;
  if (direction < 0 || frac < 0.5) return static_cast<double>(n) * step;
  return static_cast<double>(static_cast<long long>(q + 0.5)) * step;
}

int convert_to_points(float a, float b, float c, int divide) {
  float inner = divide ? b / c : b * c;
  float t = inner / a;
  return static_cast<int>(RoundRealToNearestInteger(t));
}

int get_convert_int(const char *key, int count, int *value, float *seconds, float divisor, int defaultValue,
                    int multiplier) {
  int r = get_int(key, count, value);
  // Only a missing key brings the default; after result 1 the caller's earlier *value goes into
  // *seconds, so set it beforehand.
  if (r == 2) *value = defaultValue;
  // In 64 bits: a long record of long intervals passes what an int holds.
  *seconds = static_cast<float>(static_cast<long long>(*value) * multiplier) / divisor;
  return r;
}
