// The voltage tolerance curves that events are judged against, without a
// panel: CBEMA-type curves (three control points and the constants K1, K2,
// K3 of y = K1 +- e^(K2 - K3 x)) and ANSI-type step lines (four corners).
// Each kind has an upper curve (above 100 %) and a lower one. x is the
// decimal logarithm of the duration in seconds, y percent of the nominal
// voltage. Arrays of two are indexed by kLowerCurve and kUpperCurve.
#pragma once

enum { kCbemaControlPoints = 3, kAnsiCorners = 4 };
enum { kLowerCurve = 0, kUpperCurve = 1 };

struct CbemaCurve {
  float k1, k2, k3;
  float x[kCbemaControlPoints], y[kCbemaControlPoints];
};
struct AnsiCurve {
  float x[kAnsiCorners], y[kAnsiCorners];
};

// The built-in curves of the defaults button.
extern const CbemaCurve kCbemaBuiltIn[2];
extern const AnsiCurve kAnsiBuiltIn[2];

// K1 is the level of point 2; K3 and K2 make the curve pass through points
// 0 and 1 (logarithms and differences in double precision). Points that
// give no finite curve (point 0 or 1 on the level, or points 0 and 1 at
// one x) leave the constants as they were and return false.
bool CbemaConstantsFromPoints(CbemaCurve *curve, int upper);

// Keeps *value between low and high: below low it becomes low + margin,
// then above high it becomes high - margin (the second test wins).
int Punkt_PositionPruefen(float low, float *value, float high, float margin);

// Hold one point of a curve between its neighbours and the fixed limits.
void CbemaHoldPoint(CbemaCurve *curve, int upper, int point);
void AnsiHoldPoint(AnsiCurve *curve, int upper, int point);
