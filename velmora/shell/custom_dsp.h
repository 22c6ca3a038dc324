// Spectra and filters of the PC program in single-precision data with
// double-precision intermediates: DFT and FFT with their inverses, a real-
// input FFT, data windows, biquad band-pass filters and two estimators of a
// narrow-band signal's frequency. The transforms keep their coefficient
// tables between calls (rebuilt only for another size) and are not reentrant.
#pragma once

struct ComplexValue {
  float realPart;
  float imagPart;
};

// H(z) = gain * (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
struct BiquadCoefficients {
  float gain, a1, a2, b0, b1, b2;
};

void dft(const float *input, ComplexValue *output, int n);   // interleaved input, unscaled
void idft(const float *input, ComplexValue *output, int n);  // scaled by 1/N
void fft(ComplexValue *data, int log2n);    // in place, N = 2^log2n; 0 releases the table
void ifft(ComplexValue *data, int log2n);   // in place, scaled by 1/N; 0 releases the table
// N = 2^m real samples packed as N/2 complex values (even samples in the
// real parts); output bins 0 .. N/2 - 1. The input is overwritten.
void rfft(ComplexValue *packed, ComplexValue *output, int m);
int mylog2(unsigned n);  // ceil(log2 n); -1 for 0

// Windows on the first N values (both parts); each returns N.
int ham(ComplexValue *data, int n);
int han(ComplexValue *data, int n);
int triang(ComplexValue *data, int n);
int black(ComplexValue *data, int n);
int harris(ComplexValue *data, int n);

// One output sample of cascaded direct-form-II biquads; coefficients: gain,
// then a1, a2, b0, b1, b2 per section; history: w1, w2 per section.
float iirCascade(float x, int sections, float *history, const float *coefficients);
void bp2coeff(BiquadCoefficients *c, float bandwidth, float centre, float rate);
int biqfreqz(float *frequencies, float *magnitudes, int count, const BiquadCoefficients *c, float rate);
void biqfreqz_one(float frequency, float *magnitude, const BiquadCoefficients *c, float rate);

double getfreq1(const short *samples, double rate, double halfWidth, double centre);  // 4096 samples
double getfreq(const short *samples, int count, double rate, double halfWidth, double centre);
