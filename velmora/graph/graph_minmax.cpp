/*
 * Scans an array of run-time type in one pass, reading each element as a double through
 * graph_value_read, and passes the range found through widen_flat, so that constant data still
 * gives an axis some width.
 */
#include "graph_minmax.h"

#include <cmath>

#include "graph_values.h"

namespace {
const double kFlatShare = 0.0001;

void widen_flat(double *min, double *max) {
  double m = std::fmax(std::fabs(*min), std::fabs(*max));
  double span = *max - *min;
  // Zero has no magnitude to take a share of, hence the fixed width. Otherwise 50 .. 50.001 has
  // span 0.001, below 0.005, and becomes 49.995 .. 50.006.
  if (m == 0 && span == 0) {
    *min = -kFlatShare;
    *max = kFlatShare;
  } else if (span < kFlatShare * m) {
    *min -= kFlatShare * m;
    *max += kFlatShare * m;
  }
}
}  // namespace

int MinMax(const void *values, int type, int count, double *min, double *max, int *minIndex, int *maxIndex, int) {
  *minIndex = *maxIndex = 0;
  double first = 0;
  if (count <= 0 || !values) {
    *min = *max = 0;
  } else if (graph_value_read(values, type, 0, &first)) {
    *min = *max = first;
    for (int i = 1; i < count; i++) {
      double v = 0;
      graph_value_read(values, type, i, &v);
      if (v < *min) {
        *min = v;
        *minIndex = i;
      } else if (v > *max) {
        *max = v;
        *maxIndex = i;
      }
    }
  }
  widen_flat(min, max);
  return 0;
}

int MinMaxFirstLast(const void *values, int type, int count, double *first, double *last) {
  if (!values || count <= 0) return 0;
  graph_value_read(values, type, 0, first);
  graph_value_read(values, type, count - 1, last);
  return 0;
}
