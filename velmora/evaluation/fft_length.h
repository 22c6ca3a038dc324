// Transform lengths of the spectra of N samples: p = the number of times N
// can be halved (integer division) before it reaches 1, so 2^p <= N < 2^(p+1).
#pragma once

// p, or -1 for fewer than two samples (nothing to transform).
inline int fft_halvings(long n) {
  if (n < 2) return -1;
  int p = 0;
  for (long m = n; m > 1; m /= 2) p++;
  return p;
}

// The exponent of the spectrum bars' length: N itself when a power of two,
// else the next one up (the samples padded with zeros). -1 below 2 samples.
inline int fft_padded_exponent(long n) {
  const int p = fft_halvings(n);
  if (p < 0) return -1;
  return (1L << p) == n ? p : p + 1;
}
