#include "cbema_curve.h"

#include <cmath>

namespace {
const float kFirstExponent = -4.0f;
const double kStep = 0.01;
}  // namespace

void GenerateCBEMA(float *x, float *y, float k1, float k2, float k3, int exponent, int upper) {
  // The exponent is kept in single precision: its rounding makes the run end
  // near 5.99 after exactly 1000 steps.
  float s = kFirstExponent;
  for (int i = 0; i < kCbemaPoints; i++) {
    x[i] = exponent ? s : static_cast<float>(std::pow(10.0, static_cast<double>(s)));
    double e = std::exp(static_cast<double>(k2) - static_cast<double>(k3) * static_cast<double>(s));
    y[i] = static_cast<float>(upper ? k1 + e : k1 - e);
    s = static_cast<float>(static_cast<double>(s) + kStep);
  }
}
