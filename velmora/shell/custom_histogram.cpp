// Histograms and exceedance curves. Values whose class would lie outside the
// n classes are dropped, so nothing outside the class array is written.
#include "custom_histogram.h"

#include <cmath>
#include <cstdint>

// Every element is handled as float, so int32 values beyond 2^24 may be rounded. The callers
// refuse other type codes first and can ignore the result.
static bool value_at(const void *data, int dataType, int i, float *v) {
  switch (dataType) {
    case 0: *v = static_cast<const float *>(data)[i]; return true;
    case 1: *v = static_cast<float>(static_cast<const int32_t *>(data)[i]); return true;
    case 2: *v = static_cast<float>(static_cast<const int16_t *>(data)[i]); return true;
    default: return false;
  }
}

// Adds to what range already holds: minimum, maximum and sum must be set before the first call,
// and several blocks can be gathered in turn.
int minimax(const void *data, int count, int dataType, HistogramRange *range) {
  if (dataType < 0 || dataType > 2) return -1;
  for (int i = 0; i < count; i++) {
    float v;
    value_at(data, dataType, i, &v);
    if (v < range->minimum) range->minimum = v;
    if (v > range->maximum) range->maximum = v;
    range->sum += v;
  }
  return 0;
}

static void count_into(float *classes, int n, long long index) {
  if (index >= 0 && index < n) classes[index] += 1.0f;
}

// Minimum and maximum are inputs here, as minimax leaves them. The classes are cleared even when
// the type code is then refused.
int dat2histo(const void *data, int count, int dataType, int n, float *classes, HistogramRange *range) {
  for (int j = 0; j < n; j++) classes[j] = 0.0f;
  if (dataType < 0 || dataType > 2) return -1;
  if (n <= 0) return 0;
  const double minimum = range->minimum, maximum = range->maximum;
  if (dataType == 0) {
    // Dividing by n - 1 gives the maximum a class of its own: 0 to 10 in 11 classes has width 1.
    double w = n > 1 ? (maximum - minimum) / (n - 1) : 0.0;
    for (int i = 0; i < count; i++) {
      float v;
      value_at(data, dataType, i, &v);
      if (minimum < 0) {
        // Classes start at minimum + j * w; found step by step.
        double upper = minimum;
        for (int j = 0; j < n; j++) {
          upper += w;
          if (upper > v) {
            count_into(classes, n, j);
            break;
          }
        }
      } else {
        // Rounding centres each class on its value: with minimum 0 and width 1, 3.6 goes to class
        // 4.
        long long index = w == 0 ? 0 : static_cast<long long>(std::llround((v - minimum) / w));
        if (index == n) index = n - 1;
        count_into(classes, n, index);
      }
    }
  } else {
    double w = (maximum - minimum) / n;
    range->classWidth = static_cast<float>(w);
    for (int i = 0; i < count; i++) {
      float v;
      value_at(data, dataType, i, &v);
      long long index = w == 0 ? 0 : static_cast<long long>(std::trunc((v - minimum) / w));
      // The maximum itself would open class n: 0 to 100 in 10 classes has width 10, so 100 gives
      // index 10 and moves to class 9.
      if (index == n) index = n - 1;
      count_into(classes, n, index);  // integer histograms stay counts
    }
  }
  return 0;
}

// Turns running sums into the share above each class: sums 1, 2, 4 of total 4 become 75, 50, 0.
// Sums beyond the total are held at 0.
static void exceedance(float *curve, int n, float total) {
  for (int i = 0; i < n; i++) {
    if (total == 0) {
      curve[i] = 0.0f;
      continue;
    }
    float v = 100.0f * (1.0f - curve[i] / total);
    curve[i] = v < 0 ? 0.0f : v;
  }
}

void hist2hf(const float *classes, int n, float *curve) {
  if (n <= 0) return;
  curve[0] = classes[0];
  for (int i = 1; i < n; i++) curve[i] = curve[i - 1] + classes[i];
  exceedance(curve, n, curve[n - 1]);
}

void hist2hf_norm(const void *counts, int n, float *curve, int total, int widthCode) {
  if ((widthCode != 0 && widthCode != 1) || n <= 0) return;
  float sum = 0.0f;
  for (int i = 0; i < n; i++) {
    sum += widthCode == 0 ? static_cast<float>(static_cast<const uint32_t *>(counts)[i])
                          : static_cast<float>(static_cast<const uint16_t *>(counts)[i]);
    curve[i] = sum;
  }
  // The curve ends above 0 when the given total is larger than the sum of the counts.
  exceedance(curve, n, static_cast<float>(total));  // a total of 0 gives zeros
}

static float not_negative(float v) { return v < 0 ? 0.0f : v; }

float lin_inter(int k, float p, const HistogramRange *range, float yk, float yBefore) {
  if (yBefore > 100.0f) yBefore = 100.0f;
  if (yBefore == yk) return not_negative(range->minimum);
  // Edge k carries yk and edge k - 1 carries yBefore. With k = 2, yk = 50, yBefore = 75 and p = 60
  // the reading lies 2 - 10/25 = 1.6 widths above the minimum.
  return not_negative(range->minimum + range->classWidth * (k - (p - yk) / (yBefore - yk)));
}

float lin_inter1(int a, int b, float p, const HistogramRange *range, float ya, float yb) {
  if (yb > 100.0f) yb = 100.0f;
  if (ya == yb) return not_negative(range->minimum);
  // The same line between two freely chosen edges; with b = a - 1 it equals lin_inter.
  return not_negative(range->minimum + range->classWidth * (a - (a - b) * (p - ya) / (yb - ya)));
}

float nicht_lin_inter(int k, float p, const HistogramRange *range, float y0, float y1, float y2) {
  if (y2 > 100.0f) y2 = 100.0f;
  // Coefficients of y(t) = a t^2 - b t + y2, which passes y2, y1 and y0 at t = 0, 1 and 2.
  float a = y2 / 2 - y1 + y0 / 2;
  float b = 1.5f * y2 - 2 * y1 + 0.5f * y0;
  if (a == 0) return lin_inter(k, p, range, y1, y2);
  float discriminant = b * b - 4 * a * (y2 - p);
  if (discriminant < 0) return lin_inter(k, p, range, y1, y2);  // no crossing: the linear reading
  // Of the two roots this is the one where the curve falls. For y2 = 100, y1 = 50, y0 = 20 and p =
  // 50, a is 10, b is 60 and t is (60 - 40) / 20 = 1.
  float t = (b - std::sqrt(discriminant)) / (2 * a);
  return not_negative(range->minimum + range->classWidth * (k - 1 + t));
}

int interpol(const float *curve, int points, float *percentages, int count, float *results,
             const HistogramRange *range, int method) {
  if ((method != 1 && method != 2) || points <= 0) return 0;
  int index = points - 1;
  for (int i = 0; i < count; i++) {
    float p = percentages[i];
    // The curve is taken as 100 before its first point, so p stays just below that; the caller's
    // array is changed.
    if (p >= 100.0f) p = percentages[i] = 99.99999f;
    int found = -1;
    for (int j = 0; j < points; j++) {
      if (curve[j] <= p) {
        found = j;
        break;
      }
    }
    if (method == 1) {
      if (found >= 0) index = found;
      results[i] = index == 0 ? lin_inter(1, p, range, curve[0], 100.0f)
                              : lin_inter(index + 1, p, range, curve[index], curve[index - 1]);
    } else {
      // The parabola through the curve point where the curve first falls to
      // p and the two before it (100 before the first point).
      int at = found >= 0 ? found + 1 : points;
      float y0, y1, y2;
      if (at == points && points >= 3) {
        at = points - 1;  // the last three points: the middle one is at - 1
        y0 = curve[points - 1], y1 = curve[points - 2], y2 = curve[points - 3];
      } else if (at > 1 && at < points) {
        y0 = curve[at], y1 = curve[at - 1], y2 = curve[at - 2];
      } else {
        y0 = points > 1 ? curve[1] : curve[0], y1 = curve[0], y2 = 100.0f;
      }
      results[i] = nicht_lin_inter(at, p, range, y0, y1, y2);
    }
  }
  return 0;
}
