// The CBEMA-type limit curve of the event evaluation: y = K1 + e^(K2 - K3 t)
// above 100 % (upper curve) or K1 - e^(K2 - K3 t) below, for durations of
// 10^t seconds from t = -4 on.
#pragma once

enum { kCbemaPoints = 1000 };

// Fills exactly 1000 points: x = t (exponent flag set) or 10^t.
void GenerateCBEMA(float *x, float *y, float k1, float k2, float k3, int exponent, int upper);
