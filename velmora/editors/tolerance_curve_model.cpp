/*
 * Supplies the built-in CBEMA and ANSI tolerance curves and keeps their points in order while they
 * are moved. Times are stored as log10 of seconds, so -4 is 100 us and 2 is 100 s. The hold
 * functions pick a row of bounds by curve and point and clamp that point's x and y against its
 * neighbours or fixed limits. They leave the CBEMA constants alone, so CbemaConstantsFromPoints
 * has to run after a move to bring k1 to k3 in line with the points.
 */
#include "tolerance_curve_model.h"

#include <cmath>

const CbemaCurve kCbemaBuiltIn[2] = {
    // lower: 8.33 ms, 16.7 ms, 2 s
    {87.0f, 1.5564f, 1.3994f, {-2.07918f, -1.777f, 0.301f}, {0.0f, 30.0f, 87.0f}},
    // upper: 100 us, 16.7 ms, 2 s
    {106.0f, -0.2573f, 1.3813f, {-4.0f, -1.777f, 0.301f}, {300.0f, 115.0f, 106.0f}},
};

const AnsiCurve kAnsiBuiltIn[2] = {
    // lower: 20 ms, 2 s, 10 s, 100 s
    {{-1.69897f, 0.30103f, 1.0f, 2.0f}, {0.0f, 70.0f, 80.0f, 90.0f}},
    // upper: 0.2 ms, 10 ms, 0.5 s, 100 s
    {{-3.69897f, -2.0f, -0.30103f, 2.0f}, {300.0f, 200.0f, 120.0f, 110.0f}},
};

namespace {

// A bound is another point's coordinate of the same curve or a fixed value.
struct Limit {
  int point;  // -1: the fixed value
  float value;
};
constexpr Limit P(int point) { return {point, 0.0f}; }
constexpr Limit C(float value) { return {-1, value}; }

// Limits that name a neighbour are looked up at each check, so the permitted range moves along
// with that neighbour.
struct PointBounds {
  Limit xLow, xHigh;
  float xMargin;
  Limit yLow, yHigh;
  float yMargin;
};

// On the logarithmic time axis 0.01 is a factor of about 1.023.
const float kX = 0.01f, kY = 1.0f;  // how far a point is set back inside a bound
const float kShortest = -4.0f, kLongest = 2.0f, kTop = 300.0f, kNominal = 100.0f, kZero = 0.0f;

// Lower curves rise with time and stay under nominal, upper ones fall towards it, hence the
// swapped y neighbours in the second block.
const PointBounds kCbemaBounds[2][kCbemaControlPoints] = {
    {
        {C(kShortest), P(1), kX, C(kZero), P(1), kY},
        {P(0), P(2), kX, P(0), P(2), kY},
        {P(1), C(kLongest), kX, P(1), C(kNominal), kY},
    },
    {
        {C(kShortest), P(1), kX, P(1), C(kTop), kY},
        {P(0), P(2), kX, P(2), P(0), kY},
        {P(1), C(kLongest), kX, C(kNominal), P(1), kY},
    },
};

// The outer corners stay where the step line starts and ends.
const PointBounds kAnsiBounds[2][kAnsiCorners] = {
    {
        {C(kShortest), P(1), kX, C(kZero), C(kZero), 0.0f},
        {P(0), P(2), kX, P(0), P(2), kY},
        {P(1), P(3), kX, P(1), P(3), kY},
        {C(kLongest), C(kLongest), 0.0f, P(2), C(kNominal), kY},
    },
    {
        {C(kShortest), P(1), kX, C(kTop), C(kTop), 0.0f},
        {P(0), P(2), kX, P(2), P(0), kY},
        {P(1), P(3), kX, P(3), P(1), kY},
        {C(kLongest), C(kLongest), 0.0f, C(kNominal), P(2), kY},
    },
};

// The caller passes the x or the y array, so the same point index serves both axes.
float limit_of(const Limit &limit, const float *coordinates) {
  return limit.point < 0 ? limit.value : coordinates[limit.point];
}

void hold(const PointBounds &b, float *x, float *y, int point) {
  Punkt_PositionPruefen(limit_of(b.xLow, x), &x[point], limit_of(b.xHigh, x), b.xMargin);
  Punkt_PositionPruefen(limit_of(b.yLow, y), &y[point], limit_of(b.yHigh, y), b.yMargin);
}

}  // namespace

// Fits level ± exp(k2 - k3*x) through the first two points, with the third as level. Built-in
// upper curve: d0 = 194, d1 = 9, run = 2.223, giving k3 = 1.3813 and k2 = -0.2573.
bool CbemaConstantsFromPoints(CbemaCurve *curve, int upper) {
  double level = curve->y[2];
  double d0 = upper ? curve->y[0] - level : level - curve->y[0];
  double d1 = upper ? curve->y[1] - level : level - curve->y[1];
  double run = static_cast<double>(curve->x[1]) - static_cast<double>(curve->x[0]);
  // The logarithms need positive distances and the division a nonzero run; the negated comparison
  // also catches NaN. On failure the curve keeps its old constants.
  if (!(d0 > 0.0) || !(d1 > 0.0) || run == 0.0) return false;
  double k3 = (std::log(d0) - std::log(d1)) / run;
  double k2 = std::log(d0) + k3 * static_cast<double>(curve->x[0]);
  if (!std::isfinite(k2) || !std::isfinite(k3)) return false;
  curve->k1 = static_cast<float>(level);
  curve->k2 = static_cast<float>(k2);
  curve->k3 = static_cast<float>(k3);
  return true;
}

// A value equal to a bound stays put; one beyond it lands a margin inside, so 0.5 against a high
// of 0.301 becomes 0.291. Equal bounds with margin 0 pin the value, which fixes the outer ANSI
// corners.
int Punkt_PositionPruefen(float low, float *value, float high, float margin) {
  if (low > *value) *value = low + margin;
  if (high < *value) *value = high - margin;
  return 0;
}

// An index outside the curve is ignored, and the other points are not moved.
void CbemaHoldPoint(CbemaCurve *curve, int upper, int point) {
  if (point < 0 || point >= kCbemaControlPoints) return;
  hold(kCbemaBounds[upper ? 1 : 0][point], curve->x, curve->y, point);
}

void AnsiHoldPoint(AnsiCurve *curve, int upper, int point) {
  if (point < 0 || point >= kAnsiCorners) return;
  hold(kAnsiBounds[upper ? 1 : 0][point], curve->x, curve->y, point);
}
