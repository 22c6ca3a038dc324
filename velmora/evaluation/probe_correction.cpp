// The probe correction reads its table on every call: a record has few such
// channels and the file belongs to the probe, not to the program.
#include "probe_correction.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cvi_utility.h"
#include "shell/custom_dsp.h"

namespace {

enum { kTablePairs = kProbeTableBytes / 8, kMaxExponent = 16 };

float little_endian_float(const unsigned char *p) {
  uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                  static_cast<uint32_t>(p[3]) << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The pairs of the table, or false when the file is not the whole table:
// a partial table would correct the upper bins with garbage.
bool read_table(std::vector<ComplexValue> &pairs) {
  char path[MAX_PATHNAME_LEN];
  if (GetFullPathFromProject("korrvekt.bin", path) < 0) return false;
  std::FILE *file = std::fopen(path, "rb");
  if (!file) return false;
  std::vector<unsigned char> bytes(kProbeTableBytes + 1);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got != kProbeTableBytes) return false;
  pairs.resize(kTablePairs);
  for (int j = 0; j < kTablePairs; j++)
    pairs[j] = {little_endian_float(&bytes[8 * j]), little_endian_float(&bytes[8 * j + 4])};
  return true;
}

int exponent_below(int n) {
  int m = 0;
  while (m < kMaxExponent && (2L << m) <= n) m++;
  return m;
}

}  // namespace

int MakeZANTOcorrecture(float *samples, int n) {
  if (!samples || n < 2) return -1;
  std::vector<ComplexValue> table;
  if (!read_table(table)) {
    std::fprintf(stderr, "probe correction: \"korrvekt.bin\" missing or not %d bytes, channel left uncorrected\n",
                 kProbeTableBytes);
    return -1;
  }
  const int m = exponent_below(n);
  const long size = 1L << m, half = size / 2, step = 1L << (kMaxExponent - m);
  std::vector<ComplexValue> bins(size);
  for (long k = 0; k < size; k++) bins[k] = {samples[k], 0.0f};
  fft(bins.data(), m);
  for (long k = 0; k < half; k++) {
    const ComplexValue f = table[k * step];
    const double re = bins[k].realPart, im = bins[k].imagPart;
    bins[k] = {static_cast<float>(re * f.realPart - im * f.imagPart),
               static_cast<float>(re * f.imagPart + im * f.realPart)};
  }
  // The corrected spectrum must stay that of a real signal.
  bins[half] = {0.0f, 0.0f};
  for (long k = 1; k < half; k++) bins[size - k] = {bins[k].realPart, -bins[k].imagPart};
  ifft(bins.data(), m);
  for (long k = 0; k < n; k++) {
    float v = k < size ? bins[k].realPart : samples[k];
    if (v > 32767.0f) v = 32767.0f;
    if (v < -32767.0f) v = -32767.0f;
    samples[k] = v;
  }
  return 0;
}
