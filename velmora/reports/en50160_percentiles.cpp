// The two 95 % value routines. Indexes are rounded with the run-time's rule
// (halves away from zero); the sort is the run-time's ascending sort.
#include <cstdlib>

#include "cvi_analysis.h"
#include "en50160_tally.h"

namespace {

int clampIndex(long i, int n) {
  if (i < 0) return 0;
  if (i > n - 1) return n - 1;
  return static_cast<int>(i);
}

}  // namespace

// Sorts a double copy, so the caller's array keeps its time order, and picks one element without
// interpolating. With n = 1008 and percentile 95, side 1 gives d = 50.35 and index 51, near the
// low end; the other side gives d = 956.65 and index 957, near the high end.
float MessWert95Ermitteln(const float *values, int n, float percentile, int side) {
  if (n <= 0 || !values) return 0.0f;
  auto *copy = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(n)));
  if (!copy) return 0.0f;
  for (int i = 0; i < n; ++i) copy[i] = values[i];
  double p = side == 1 ? percentile : 100.0 - percentile;
  double d = (n - 1) * (1.0 - p / 100.0);
  int i = clampIndex(RoundRealToNearestInteger(d + 0.5), n);
  Sort(copy, n, ANALYSIS_SORT_ASCENDING, copy);
  float result = static_cast<float>(copy[i]);
  std::free(copy);
  return result;
}

// The return value is 0 on every path. Both outputs are written only after the sort, so on the
// early returns they keep what the caller put there.
float MessWert95PosNegErmitteln(const float *upper, int nu, const float *lower, int nl, float upperLimit,
                                float lowerLimit, float percentile, float *upperValue, float *lowerValue) {
  if (nu <= 0 || !upper) return 0.0f;
  if (nl < 0 || !lower) nl = 0;
  int n = nu + nl;
  auto *all = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(n)));
  if (!all) return 0.0f;
  for (int i = 0; i < nu; ++i) all[i] = upper[i];
  for (int i = 0; i < nl; ++i) all[nu + i] = lower[i];
  // With lower values present the excluded share is split between both ends: percentile 95 becomes
  // p = 97.5, and n = 2016 gives iu = 1965 and il = 50.
  double p = nl > 0 ? 100.0 - (100.0 - percentile) / 2.0 : percentile;

  long iu = RoundRealToNearestInteger((n - 1) * p / 100.0 + 0.5);
  Sort(all, n, ANALYSIS_SORT_ASCENDING, all);
  long ku = 0;
  for (int i = n - 1; i >= 0; --i) {
    if (all[i] <= upperLimit) {
      ku = i;
      break;
    }
  }
  long il = RoundRealToNearestInteger((n - 1) * (1.0 - p / 100.0) - 0.5);
  long kl = n - 1;
  for (int i = 0; i < n; ++i) {
    if (all[i] >= lowerLimit) {
      kl = i;
      break;
    }
  }

  // Shift both indexes together so that the one that lies beyond its limit
  // index is pulled back by the other's slack.
  long du = iu - ku, dl = il - kl, r;
  if (iu >= ku && il <= kl) {
    r = (du + dl) / 2;
    if (iu - r > n - 1) {
      r = n - 1 - iu;
    } else if (il - r < 0) {
      r = il;
    }
  } else if (iu <= ku && il >= kl) {
    // Both indexes lie inside their limits, and the mean evens out the slack: du = -10 and dl = 4
    // give r = -3, which leaves 7 on either side.
    r = (du + dl) / 2;
  } else if (iu >= ku && il >= kl) {
    // Only the upper index is beyond its limit: du = 5 and dl = 3 give r = 3, since a larger shift
    // would push the lower one out.
    r = du < dl ? du : dl;
  } else {
    r = du > dl ? du : dl;
  }
  *upperValue = static_cast<float>(all[clampIndex(iu - r, n)]);
  *lowerValue = static_cast<float>(all[clampIndex(il - r, n)]);
  std::free(all);
  return 0.0f;
}
