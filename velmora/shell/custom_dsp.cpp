// Transforms, windows, biquads and frequency estimators. A coefficient table
// that cannot be allocated ends the program with status 1 after a message on
// standard output, as the rest of the program cannot go on without it.
#include "custom_dsp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "custom_memory.h"

namespace {
const double kTwoPi = 8.0 * std::atan(1.0);
// The filter routines' own constants.
const double kFilterPi = 3.141592654, kFilterTwoPi = 6.283185308, kFilterFourPi = 12.566370616;
const double kGetfreqTwoPi = 6.283185307;

// A size of -1 marks an empty table. What size counts differs by owner: direct_transform and rfft
// store N, radix2 stores log2 N.
struct Table {
  ComplexValue *w = nullptr;
  long size = -1;
};
Table g_dftTable, g_idftTable, g_fftTable, g_ifftTable, g_rfftTable;

[[noreturn]] void fatal(const char *message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
  std::exit(1);
}

void release(Table &t) {
  freeNULL(&t.w);
  t.size = -1;
}

// At least one element is requested, because calloc may return null for zero elements and that
// would look like a failure. rfft with m = 1 asks for 0.
ComplexValue *allocate(long count, const char *failure) {
  auto *w = static_cast<ComplexValue *>(callocmy(static_cast<unsigned>(count > 0 ? count : 1), sizeof(ComplexValue)));
  if (!w) fatal(failure);
  return w;
}
}  // namespace

// ---- DFT -------------------------------------------------------------------------

static void direct_transform(const float *input, ComplexValue *output, int n, Table &t, bool inverse) {
  if (n <= 0) return;
  if (t.size != n) {
    release(t);
    t.w = allocate(n, "\nUnable to allocate memory for coefficients.\n");
    t.size = n;
    for (int m = 0; m < n; m++) {
      double angle = kTwoPi * m / n;
      double scale = inverse ? 1.0 / n : 1.0;
      // The inverse carries its 1/N in the table, so the summing loop below serves both
      // directions.
      t.w[m] = {static_cast<float>(std::cos(angle) * scale),
                static_cast<float>((inverse ? std::sin(angle) : -std::sin(angle)) * scale)};
    }
  }
  std::putchar('\n');
  for (long long k = 0; k < n; k++) {
    double re = 0, im = 0;
    for (long long j = 0; j < n; j++) {
      // The powers of the root repeat after n steps, so one turn of coefficients is enough. With n
      // = 8, k = 3 and j = 5 the product 15 leaves index 7.
      const ComplexValue &w = t.w[(k * j) % n];
      double xr = input[2 * j], xi = input[2 * j + 1];
      re += xr * w.realPart - xi * w.imagPart;
      im += xr * w.imagPart + xi * w.realPart;
    }
    output[k] = {static_cast<float>(re), static_cast<float>(im)};
    if ((k + 1) % 32 == 0) std::putchar('*');
  }
  std::putchar('\n');
}

void dft(const float *input, ComplexValue *output, int n) { direct_transform(input, output, n, g_dftTable, false); }
void idft(const float *input, ComplexValue *output, int n) { direct_transform(input, output, n, g_idftTable, true); }

// ---- FFT -------------------------------------------------------------------------

static void radix2(ComplexValue *a, int log2n, Table &t, bool inverse) {
  // Nothing is transformed here: the data stay as they are and only the table is given back.
  if (log2n <= 0) {
    release(t);
    t.size = 0;
    return;
  }
  const long n = 1L << log2n;
  if (t.size != log2n) {
    release(t);
    t.w = allocate(n / 2, "\nUnable to allocate complex W array\n");
    t.size = log2n;
    double theta = kTwoPi / n;
    double wr = std::cos(theta), wi = inverse ? std::sin(theta) : -std::sin(theta);
    double cr = wr, ci = wi;
    // W^0 = 1 is left out, so w[e] holds W^(e+1) and every lookup subtracts 1. N = 2 fills
    // nothing.
    for (long e = 0; e <= n / 2 - 2; e++) {  // W^1 .. W^(N/2-1)
      t.w[e] = {static_cast<float>(cr), static_cast<float>(ci)};
      double next = cr * wr - ci * wi;
      ci = cr * wi + ci * wr;
      cr = next;
    }
  }
  // Decimation in frequency.
  for (int s = 0; s < log2n; s++) {
    // Each stage halves the span h and doubles the step through the table. For n = 8 the pairs (h,
    // stride) are (4, 1), (2, 2) and (1, 4).
    long h = n >> (s + 1), stride = 1L << s;
    // The first butterfly of each group has the factor W^0, which the table lacks, so it runs
    // without a multiplication.
    for (long g = 0; g < n; g += 2 * h) {
      ComplexValue x = a[g], y = a[g + h];
      a[g] = {x.realPart + y.realPart, x.imagPart + y.imagPart};
      a[g + h] = {x.realPart - y.realPart, x.imagPart - y.imagPart};
    }
    for (long j = 1; j < h; j++) {
      const ComplexValue w = t.w[j * stride - 1];
      for (long g = j; g < n; g += 2 * h) {
        float dr = a[g].realPart - a[g + h].realPart, di = a[g].imagPart - a[g + h].imagPart;
        a[g].realPart += a[g + h].realPart;
        a[g].imagPart += a[g + h].imagPart;
        a[g + h] = {static_cast<float>(static_cast<double>(dr) * w.realPart - static_cast<double>(di) * w.imagPart),
                    static_cast<float>(static_cast<double>(dr) * w.imagPart + static_cast<double>(di) * w.realPart)};
      }
    }
  }
  // Bit-reversed order back to natural order.
  for (long i = 1, j = 0; i < n - 1; i++) {
    // Adds one to j with the carry running from the top bit down, so j is i with its bits
    // reversed. For n = 8, j runs 4, 2, 6, 1, 5, 3 while i runs 1 to 6.
    long bit = n >> 1;
    while (j & bit) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
    // Swapping on i < j alone handles each pair once; a second swap would undo the first.
    if (i < j) {
      ComplexValue tmp = a[i];
      a[i] = a[j];
      a[j] = tmp;
    }
  }
}

void fft(ComplexValue *data, int log2n) { radix2(data, log2n, g_fftTable, false); }

void ifft(ComplexValue *data, int log2n) {
  radix2(data, log2n, g_ifftTable, true);
  if (log2n <= 0) return;
  const long n = 1L << log2n;
  // Unlike idft, whose table holds the factor, this scales in a pass of its own.
  const float scale = static_cast<float>(1.0 / n);
  for (long i = 0; i < n; i++) {
    data[i].realPart *= scale;
    data[i].imagPart *= scale;
  }
}

void rfft(ComplexValue *packed, ComplexValue *output, int m) {
  if (m <= 0) return;
  const long n = 1L << m, half = n / 2;
  // One FFT of half the length transforms even and odd samples together. It uses the table of fft,
  // so alternating with other lengths there rebuilds it each time, and m = 1 passes 0, which
  // releases it.
  fft(packed, m - 1);
  if (g_rfftTable.size != n) {
    release(g_rfftTable);
    g_rfftTable.w = allocate(half - 1, "\nUnable to allocate trig recomb coefficients.");
    g_rfftTable.size = n;
    for (long k = 1; k < half; k++)
      g_rfftTable.w[k - 1] = {static_cast<float>(std::cos(kTwoPi * k / n)), static_cast<float>(std::sin(kTwoPi * k / n))};
  }
  output[0] = {packed[0].realPart + packed[0].imagPart, 0.0f};
  for (long k = 1; k < half; k++) {
    // Bins k and half - k together separate the two spectra: (sr, di) belongs to the even samples,
    // (si, -dr) to the odd ones, which are turned by W^k and added. Upper bins of packed are still
    // read after lower outputs are written, so output must be a separate array.
    const ComplexValue a = packed[k], b = packed[half - k];
    double sr = (a.realPart + b.realPart) / 2.0, si = (a.imagPart + b.imagPart) / 2.0;
    double dr = (a.realPart - b.realPart) / 2.0, di = (a.imagPart - b.imagPart) / 2.0;
    double c = g_rfftTable.w[k - 1].realPart, s = g_rfftTable.w[k - 1].imagPart;
    output[k] = {static_cast<float>(sr + c * si - s * dr), static_cast<float>(di - s * si - c * dr)};
  }
}

int mylog2(unsigned n) {
  if (n == 0) return -1;
  int bits = 0;
  // Counting the bits of n - 1 rounds up: n = 5 and n = 8 both give 3, n = 1 gives 0.
  for (unsigned v = n - 1; v; v >>= 1) bits++;
  return bits;
}

// ---- Windows ---------------------------------------------------------------------

template <typename Weight>
static int apply_window(ComplexValue *data, int n, Weight weight) {
  for (int i = 0; i < n; i++) {
    // Most weights divide by n - 1, which would be 0 here.
    double w = n == 1 ? 1.0 : weight(i);  // a single point keeps its value
    data[i].realPart = static_cast<float>(data[i].realPart * w);
    data[i].imagPart = static_cast<float>(data[i].imagPart * w);
  }
  return n;
}

int ham(ComplexValue *data, int n) {
  return apply_window(data, n, [n](int i) { return 0.54 - 0.46 * std::cos(kTwoPi * i / (n - 1)); });
}
int han(ComplexValue *data, int n) {
  return apply_window(data, n, [n](int i) { return 0.5 - 0.5 * std::cos(kTwoPi * i / (n - 1)); });
}
int triang(ComplexValue *data, int n) {
  return apply_window(data, n, [n](int i) {
    // The integer division keeps even lengths symmetric too: n = 4 gives 0, 2/3, 2/3, 0 and n = 5
    // gives 0, 0.5, 1, 0.5, 0.
    return i <= (n - 1) / 2 ? i * 2.0 / (n - 1) : 2.0 - i * 2.0 / (n - 1);
  });
}
int black(ComplexValue *data, int n) {
  return apply_window(data, n, [n](int i) {
    return 0.42 - 0.5 * std::cos(kTwoPi * i / (n - 1)) + 0.08 * std::cos(2 * kTwoPi * i / (n - 1));
  });
}
int harris(ComplexValue *data, int n) {
  return apply_window(data, n, [n](int i) {
    // The angle divides by n, not by n - 1 as in the other windows, so the last weight equals the
    // second one and not the first, which is 0.00006.
    return 0.35875 - 0.48829 * std::cos(kTwoPi * i / n) + 0.14128 * std::cos(2 * kTwoPi * i / n) -
           0.01168 * std::cos(3 * kTwoPi * i / n);
  });
}

// ---- Biquads ---------------------------------------------------------------------

float iirCascade(float x, int sections, float *history, const float *coefficients) {
  float *w = history;
  if (!w) {
    // Without a history the sample is filtered from rest and nothing is kept.
    w = static_cast<float *>(callocmy(static_cast<unsigned>(2 * (sections > 0 ? sections : 1)), sizeof(float)));
    if (!w) fatal("\nUnable to allocate history array in iirCascade\n");
  }
  // The gain applies once, then each section's output feeds the next. Two sections need 11
  // coefficients and 4 history values.
  float y = x * coefficients[0];
  for (int s = 0; s < sections; s++) {
    const float *c = coefficients + 1 + 5 * s;
    float &w1 = w[2 * s], &w2 = w[2 * s + 1];
    float v = y - c[0] * w1 - c[1] * w2;
    y = c[2] * v + c[3] * w1 + c[4] * w2;
    // w1 must move to w2 before v replaces it, or the older state is lost.
    w2 = w1;
    w1 = v;
  }
  if (!history) std::free(w);
  return y;
}

void bp2coeff(BiquadCoefficients *c, float bandwidth, float centre, float rate) {
  float theta = static_cast<float>(kFilterPi * bandwidth / rate);
  float omega = static_cast<float>(kFilterTwoPi * centre / rate);
  // The bandwidth must lie above 0 and below half the rate: at 0 the tangent is 0 and k has no
  // finite value.
  double k = 1.0 / std::tan(static_cast<double>(theta));
  // Dividing by cos(theta) puts the half-power edges half a bandwidth to either side of the
  // centre.
  double q = std::cos(static_cast<double>(omega)) / std::cos(static_cast<double>(theta));
  double a = (k - 1) / (k + 1);
  c->gain = 0.5f;
  c->a1 = static_cast<float>(-2 * q * k / (k + 1));
  c->a2 = static_cast<float>(a);
  // b2 = -b0 with b1 = 0 blocks 0 Hz and half the rate, and the gain of 0.5 brings the peak to 1.
  // With bandwidth and centre both a quarter of the rate, a and a1 are about 0, b0 about 1 and b2
  // about -1.
  c->b0 = static_cast<float>(1 - a);
  c->b1 = 0.0f;
  c->b2 = static_cast<float>(a - 1);
}

void biqfreqz_one(float frequency, float *magnitude, const BiquadCoefficients *c, float rate) {
  double w = kFilterTwoPi * frequency / rate;
  double w2 = kFilterFourPi * frequency / rate;
  // The sines are added where z^-1 would subtract them; that gives the complex conjugate, whose
  // magnitude is the same.
  double nr = c->b0 + c->b1 * std::cos(w) + c->b2 * std::cos(w2), ni = c->b1 * std::sin(w) + c->b2 * std::sin(w2);
  double dr = 1 + c->a1 * std::cos(w) + c->a2 * std::cos(w2), di = c->a1 * std::sin(w) + c->a2 * std::sin(w2);
  *magnitude = static_cast<float>(c->gain * std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di)));
}

int biqfreqz(float *frequencies, float *magnitudes, int count, const BiquadCoefficients *c, float rate) {
  if (count <= 0) return count;
  // The points stop short of half the rate: rate 8000 and count 4 give 0, 1000, 2000 and 3000.
  float step = static_cast<float>(rate / count / 2.0);
  for (int i = 0; i < count; i++) {
    frequencies[i] = i * step;
    biqfreqz_one(frequencies[i], &magnitudes[i], c, rate);
  }
  return count;
}

// ---- Frequency estimation --------------------------------------------------------

double getfreq1(const short *samples, double rate, double halfWidth, double centre) {
  const int kPoints = 4096, kLog2 = 12;
  float bin = static_cast<float>(rate / kPoints);
  // At rate 4096 a bin is 1 Hz wide, so centre 50 and half width 5 give bins 45 to 56.
  long lo = static_cast<long>((centre - halfWidth) / bin);
  long hi = static_cast<long>((centre + halfWidth) / bin + 1);
  // The neighbours lo - 1 and hi + 1 are read: the window stays within 1 .. 2046.
  if (lo < 1) lo = 1;
  if (hi > kPoints / 2 - 2) hi = kPoints / 2 - 2;
  if (lo > hi) return 0.0;
  auto *buffer = static_cast<ComplexValue *>(callocmy(kPoints, sizeof(ComplexValue)));
  if (!buffer) return 0.0;
  for (int i = 0; i < kPoints; i++) buffer[i] = {static_cast<float>(samples[i]), 0.0f};
  fft(buffer, kLog2);
  for (int k = 0; k < kPoints / 2; k++) {
    float re = buffer[k].realPart, im = buffer[k].imagPart;
    buffer[k].realPart = re * re + im * im;
  }
  auto power = [&](long k) { return buffer[k].realPart; };
  long q = lo;
  for (long k = lo; k <= hi; k++)
    if (power(k) > power(q)) q = k;
  double result = 0.0;
  // A maximum on the border may be the flank of a peak outside the window, so it gives 0.0, as do
  // an empty window and a failed allocation.
  if (q != lo && q != hi) {
    long neighbour = power(q - 1) >= power(q + 1) ? q - 1 : q + 1;
    double r = power(q) == 0 ? 0.0 : power(neighbour) / power(q);
    // Shifts the peak by at most half a bin towards its stronger neighbour: bin 50 with a
    // neighbour at half its power becomes 50.25.
    double position = neighbour < q ? q - 0.5 * r : q + 0.5 * r;
    result = position * bin;
  }
  std::free(buffer);
  return result;
}

double getfreq(const short *samples, int count, double rate, double halfWidth, double centre) {
  if (count <= 0) return centre;
  auto *t = static_cast<double *>(callocmy(static_cast<unsigned>(count), sizeof(double)));
  if (!t) return -1.0;
  for (int j = 0; j < count; j++) t[j] = j * kGetfreqTwoPi / rate;
  auto power = [&](double f) {
    double c = 0, s = 0;
    for (int j = 0; j < count; j++) {
      c += samples[j] * std::cos(f * t[j]);
      s += samples[j] * std::sin(f * t[j]);
    }
    return c * c + s * s;
  };
  double mid = centre, lo = centre - halfWidth, hi = centre + halfWidth;
  // Every outcome halves the interval and leaves mid in its centre, so 20 steps narrow it to about
  // a millionth. Centre 50 and half width 8 probe 46 and 54; if 54 is strongest, the search goes
  // on in 50 to 58. It expects one dominant peak in the range.
  for (int step = 0; step < 20; step++) {
    double fl = (mid + lo) / 2, fh = (mid + hi) / 2;
    double pl = power(fl), ph = power(fh), pm = power(mid);
    if (pl > pm && pl > ph) {
      hi = mid;
      mid = fl;
    } else if (ph > pm && ph > pl) {
      lo = mid;
      mid = fh;
    } else {
      lo = fl;
      hi = fh;
    }
  }
  std::free(t);
  return mid;
}
