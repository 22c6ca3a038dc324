// Analysis functions: polar/rectangular conversion, extremes, sorting, rounding.
#include "cvi_analysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Numeric helpers on single values and arrays. The functions that take pointers return a negative
// code for bad arguments and write no result in that case. The array functions check the count
// before the pointers, so a count of zero or less gives AnalysisSamplesErr even with null arrays.
// No state is kept between calls.
int ToPolar(double x, double y, double *magnitude, double *phase) {
  if (!magnitude || !phase) return AnalysisNullPointerErr;
  *magnitude = std::hypot(x, y);
  *phase = std::atan2(y, x);
  return AnalysisNoErr;
}

int ToRect(double magnitude, double phase, double *x, double *y) {
  if (!x || !y) return AnalysisNullPointerErr;
  *x = magnitude * std::cos(phase);
  *y = magnitude * std::sin(phase);
  return AnalysisNoErr;
}

int ToPolar1D(const double *x, const double *y, int n, double *magnitudes, double *phases) {
  if (n <= 0) return AnalysisSamplesErr;
  if (!x || !y || !magnitudes || !phases) return AnalysisNullPointerErr;
  for (int k = 0; k < n; k++) {
    // x and y may be the output arrays: read both before writing.
    double xr = x[k], yi = y[k];
    magnitudes[k] = std::hypot(xr, yi);
    phases[k] = std::atan2(yi, xr);
  }
  return AnalysisNoErr;
}

int MaxMin1D(const double *array, int n, double *max, int *maxIndex, double *min, int *minIndex) {
  if (n <= 0) return AnalysisSamplesErr;
  if (!array || !max || !maxIndex || !min || !minIndex) return AnalysisNullPointerErr;
  // Both searches start at element 0 and move on a strict comparison, so {3, 5, 5} gives maximum
  // index 1 and minimum index 0.
  int hi = 0, lo = 0;
  for (int k = 1; k < n; k++) {
    if (array[k] > array[hi]) hi = k;
    if (array[k] < array[lo]) lo = k;
  }
  *max = array[hi];
  *maxIndex = hi;
  *min = array[lo];
  *minIndex = lo;
  return AnalysisNoErr;
}

int Sort(const double *array, int n, int direction, double *sorted) {
  if (n <= 0) return AnalysisSamplesErr;
  if (!array || !sorted) return AnalysisNullPointerErr;
  // Sorting a copy leaves the input alone and lets sorted be the same array.
  std::vector<double> v(array, array + n);
  // A direction other than ANALYSIS_SORT_ASCENDING sorts descending.
  if (direction == ANALYSIS_SORT_ASCENDING) std::sort(v.begin(), v.end());
  else std::sort(v.begin(), v.end(), std::greater<double>());
  std::copy(v.begin(), v.end(), sorted);
  return AnalysisNoErr;
}

long RoundRealToNearestInteger(double value) { return std::lround(value); }

double RadToDeg(double radians) { return radians * (180.0 / M_PI); }

double DegToRad(double degrees) { return degrees * (M_PI / 180.0); }
