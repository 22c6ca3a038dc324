// Where an exceedance curve (falling, in percent) crosses given levels, read
// linearly between its two neighbouring points.
#include "en50160_tally.h"

int interpolTallybox(const float *curve, int n, const float *targets, int m, float *results,
                     const HistogramRange *range, int direction) {
  if (!curve || n <= 0 || !range) return 0;
  for (int i = 0; i < m; ++i) {
    float p = targets[i];
    int j;  // the first point at or below p
    if (direction == 0) {
      j = n;
      while (j > 0 && curve[j - 1] <= p) --j;
      if (j == n) j = n - 1;  // the curve never falls to p: its last point
    } else {
      j = 0;
      while (j < n - 1 && curve[j] > p) ++j;
    }
    results[i] = j == 0 ? lin_inter1(1, 0, p, range, curve[0], 100.0f)
                        : lin_inter1(j + 1, j, p, range, curve[j], curve[j - 1]);
  }
  return 0;
}
