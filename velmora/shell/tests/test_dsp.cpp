// Transforms against a direct DFT in double, windows and band-pass responses
// against closed forms, and the frequency estimators on rounded sines.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "shell/custom_dsp.h"

namespace {
const double kPi = std::acos(-1.0);

std::vector<std::complex<double>> direct_dft(const std::vector<ComplexValue> &x) {
  size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; k++) {
    std::complex<double> sum = 0;
    // Taking k * j modulo n leaves the phase unchanged but keeps the angle below one turn, where
    // polar loses least precision. With n = 8, k = 3 and j = 5 the product 15 becomes 7, the same
    // point on the circle.
    for (size_t j = 0; j < n; j++)
      sum += std::complex<double>(x[j].realPart, x[j].imagPart) * std::polar(1.0, -2 * kPi * double((k * j) % n) / n);
    out[k] = sum;
  }
  return out;
}

std::vector<short> rounded_sine(double frequency, double rate = 6400, int count = 4096) {
  std::vector<short> x(count);
  for (int i = 0; i < count; i++) x[i] = static_cast<short>(std::lround(1000 * std::sin(2 * kPi * frequency * i / rate)));
  return x;
}
}  // namespace

TEST(Fft, AgainstADirectDftForEverySize) {
  // The fixed seed repeats the same input on each run, so a failure at one size can be reproduced.
  std::mt19937 random(44);
  std::uniform_real_distribution<float> value(-1000, 1000);
  for (int log2n = 3; log2n <= 12; log2n++) {
    const int n = 1 << log2n;
    std::vector<ComplexValue> x(n);
    for (auto &v : x) v = {value(random), value(random)};
    auto expected = direct_dft(x);
    // fft works in place. x must stay untouched because the energy sum and the round trip below
    // compare against it.
    std::vector<ComplexValue> y = x;
    fft(y.data(), log2n);
    double largest = 0, worst = 0, energyTime = 0, energyFrequency = 0, largestInput = 0;
    for (int k = 0; k < n; k++) largest = std::max(largest, std::abs(expected[k]));
    for (int k = 0; k < n; k++) {
      worst = std::max(worst, std::abs(std::complex<double>(y[k].realPart, y[k].imagPart) - expected[k]));
      energyFrequency += std::norm(std::complex<double>(y[k].realPart, y[k].imagPart));
      energyTime += std::norm(std::complex<double>(x[k].realPart, x[k].imagPart));
      largestInput = std::max(largestInput, std::abs(std::complex<double>(x[k].realPart, x[k].imagPart)));
    }
    // The bound is relative to the largest expected bin, since float rounding errors grow with the
    // magnitudes that are summed; a bin that happens to be near zero would make a per-bin ratio
    // meaningless.
    EXPECT_LE(worst, 1e-5 * largest) << "N = " << n;
    // With an unscaled forward transform the squared magnitudes of the bins sum to n times those
    // of the samples, hence the division by n.
    EXPECT_NEAR(energyFrequency / n, energyTime, 1e-4 * energyTime) << "Parseval, N = " << n;
    // y still holds the spectrum here. The result is compared with x without any factor, so ifft
    // has to apply the 1 / n itself.
    ifft(y.data(), log2n);
    double back = 0;
    for (int k = 0; k < n; k++)
      back = std::max(back, std::abs(std::complex<double>(y[k].realPart - x[k].realPart, y[k].imagPart - x[k].imagPart)));
    EXPECT_LE(back, 1e-6 * largestInput) << "ifft(fft(x)), N = " << n;
  }
  fft(nullptr, 0);  // releases the tables without touching the array
  ifft(nullptr, 0);
}

// A unit impulse at index 0 has the flat spectrum 1 + 0i, which shows a wrong scale or a stray
// phase at once. The rest ties rfft, dft and idft to references computed in other ways.
TEST(Fft, ImpulseRealInputAndDft) {
  std::vector<ComplexValue> impulse(64, {0, 0});
  impulse[0] = {1, 0};
  fft(impulse.data(), 6);
  for (const auto &v : impulse) {
    EXPECT_NEAR(v.realPart, 1, 1e-6);
    EXPECT_NEAR(v.imagPart, 0, 1e-6);
  }

  std::vector<ComplexValue> ones(4, {1, 1}), out(4);
  // The last argument is the log2 of the number of real samples, not of complex elements: four
  // pairs (1, 1) are eight real ones, so it is 3. Bin 0 is their sum 8, and the other bins cancel.
  rfft(ones.data(), out.data(), 3);
  EXPECT_NEAR(out[0].realPart, 8, 1e-6);
  EXPECT_EQ(out[0].imagPart, 0);
  for (int k = 1; k < 4; k++) EXPECT_NEAR(std::abs(std::complex<float>(out[k].realPart, out[k].imagPart)), 0, 1e-5);

  std::mt19937 random(45);
  std::uniform_real_distribution<float> value(-1, 1);
  const int n = 256;
  std::vector<float> samples(n);
  for (auto &s : samples) s = value(random);
  std::vector<ComplexValue> packed(n / 2), realOut(n / 2), full(n);
  // rfft expects the real samples packed two to an element, even indices in realPart and odd ones
  // in imagPart. The 256 samples fill 128 elements, and the output is compared for bins 0 to 127.
  for (int i = 0; i < n / 2; i++) packed[i] = {samples[2 * i], samples[2 * i + 1]};
  for (int i = 0; i < n; i++) full[i] = {samples[i], 0};
  auto expected = direct_dft(full);
  rfft(packed.data(), realOut.data(), 8);
  for (int k = 0; k < n / 2; k++) {
    EXPECT_NEAR(realOut[k].realPart, expected[k].real(), 1e-4) << k;
    EXPECT_NEAR(realOut[k].imagPart, expected[k].imag(), 1e-4) << k;
  }

  std::vector<float> interleaved(2 * 64);
  std::vector<ComplexValue> viaFft(64), viaDft(64), back(64);
  for (int i = 0; i < 64; i++) {
    interleaved[2 * i] = value(random);
    interleaved[2 * i + 1] = value(random);
    // Same values in both layouts: dft reads a flat array of 2 * N floats and writes elsewhere,
    // while fft overwrites viaFft.
    viaFft[i] = {interleaved[2 * i], interleaved[2 * i + 1]};
  }
  // dft writes its progress to stdout. Capturing keeps it out of the test log and lets the format
  // be checked: 64 values give two stars between two newlines.
  testing::internal::CaptureStdout();
  dft(interleaved.data(), viaDft.data(), 64);
  std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_EQ(trace, "\n**\n") << "a star after every 32nd value";
  fft(viaFft.data(), 6);
  for (int k = 0; k < 64; k++) {
    EXPECT_NEAR(viaDft[k].realPart, viaFft[k].realPart, 1e-4);
    EXPECT_NEAR(viaDft[k].imagPart, viaFft[k].imagPart, 1e-4);
  }
  testing::internal::CaptureStdout();
  // The cast relies on ComplexValue being two adjacent floats, real part first, so the 64 elements
  // read as 128 interleaved floats.
  idft(reinterpret_cast<const float *>(viaDft.data()), back.data(), 64);
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < 64; i++) EXPECT_NEAR(back[i].realPart, interleaved[2 * i], 1e-5);
}

// The result is rounded up to the smallest exponent whose power of two holds the argument: 5 needs
// 8, so 3, and 1025 needs 2048, so 11. Zero has no logarithm and gives -1.
TEST(Fft, Log2) {
  const unsigned in[] = {0, 1, 2, 3, 4, 5, 1024, 1025};
  const int out[] = {-1, 0, 1, 2, 2, 3, 10, 11};
  for (int i = 0; i < 8; i++) EXPECT_EQ(mylog2(in[i]), out[i]) << in[i];
}

TEST(Windows, ClosedForms) {
  struct Case {
    int (*window)(ComplexValue *, int);
    std::vector<double> weights;
  };
  // The first four windows are symmetric over N points, with both ends equal. The harris row has
  // period N instead: with N = 4 the centre is index 2, and the value matching index 0 would come
  // at index 4, outside the window.
  const Case cases[] = {
      {ham, {0.08, 0.54, 1, 0.54, 0.08}},
      {han, {0, 0.5, 1, 0.5, 0}},
      {triang, {0, 0.5, 1, 0.5, 0}},
      {black, {0, 0.34, 1, 0.34, 0}},
      {harris, {0.00006, 0.21747, 1, 0.21747}},
  };
  for (const auto &c : cases) {
    // One element more than N serves as a guard that must keep its value. The unequal parts 1 and
    // -2 show that the same weight is applied to both.
    std::vector<ComplexValue> data(c.weights.size() + 1, {1, -2});
    EXPECT_EQ(c.window(data.data(), static_cast<int>(c.weights.size())), static_cast<int>(c.weights.size()));
    for (size_t i = 0; i < c.weights.size(); i++) {
      EXPECT_NEAR(data[i].realPart, c.weights[i], 1e-5) << i;
      EXPECT_NEAR(data[i].imagPart, -2 * c.weights[i], 2e-5) << i;
    }
    EXPECT_EQ(data.back().realPart, 1) << "only N values";
  }
}

TEST(Biquad, BandPassResponses) {
  struct Case {
    float bandwidth, centre, peak, atCentre;  // atCentre < 0: not given
  };
  // Unity gain lies below the nominal centre, because the edges are spaced evenly in hertz while
  // the response is not symmetric in hertz. For 200/183.3 the edges are 83.3 and 283.3 Hz, the
  // peak sits at 153.87 Hz, and at 183.3 Hz the gain has already dropped to 0.96542.
  const Case cases[] = {{100, 1000, 999.18f, 0.99987f}, {200, 183.3f, 153.87f, 0.96542f}, {50, 183.3f, 181.61f, -1}};
  for (const auto &c : cases) {
    BiquadCoefficients bp;
    bp2coeff(&bp, c.bandwidth, c.centre, 6400);
    float m = 0;
    // The -3 dB points lie at centre +- bandwidth / 2, where cos(w) = q cos(theta) +- sin(theta).
    for (float edge : {c.centre - c.bandwidth / 2, c.centre + c.bandwidth / 2}) {
      biqfreqz_one(edge, &m, &bp, 6400);
      EXPECT_NEAR(m, std::sqrt(0.5), 1e-5) << c.bandwidth << "/" << c.centre << " at " << edge;
    }
    biqfreqz_one(0, &m, &bp, 6400);
    EXPECT_NEAR(m, 0, 1e-7);
    biqfreqz_one(3200, &m, &bp, 6400);
    EXPECT_LT(m, 1e-6);
    biqfreqz_one(c.peak, &m, &bp, 6400);
    EXPECT_NEAR(m, 1, 1e-5) << "peak of " << c.bandwidth << "/" << c.centre;
    if (c.atCentre > 0) {
      biqfreqz_one(c.centre, &m, &bp, 6400);
      EXPECT_NEAR(m, c.atCentre, 1e-5) << "centre of " << c.bandwidth << "/" << c.centre;
    }
  }
  BiquadCoefficients bp;
  bp2coeff(&bp, 100, 1000, 6400);
  std::vector<float> f(1000), mag(1000);
  // The points start at 0 and divide half the sampling rate by their number: 3200 / 1000 = 3.2 Hz
  // for f[1].
  EXPECT_EQ(biqfreqz(f.data(), mag.data(), 1000, &bp, 6400), 1000);
  EXPECT_EQ(f[0], 0);
  EXPECT_FLOAT_EQ(f[1], 3.2f);
  float one;
  biqfreqz_one(f[500], &one, &bp, 6400);
  EXPECT_EQ(mag[500], one);
}

TEST(Biquad, CascadeSettlesToTheResponse) {
  BiquadCoefficients bp;
  bp2coeff(&bp, 100, 1000, 6400);
  // Order read by iirCascade: one overall factor, then a1, a2, b0, b1, b2 for the section. The
  // overall factor is 1 here, so the filter's own gain is multiplied into the b terms.
  const float coefficients[] = {1.0f, bp.a1, bp.a2, bp.gain * bp.b0, bp.gain * bp.b1, bp.gain * bp.b2};
  float history[2] = {0, 0};
  double peak = 0;
  for (int i = 0; i < 6400; i++) {
    float y = iirCascade(static_cast<float>(std::sin(2 * kPi * 1000 * i / 6400)), 1, history, coefficients);
    // The first half second is left out so that the start-up transient has died away. At 1000 Hz
    // the samples fall on 32 phases, 11.25 degrees apart, so the true crest can be missed by up to
    // 5.625 degrees. That reads at most 0.48 % low, just inside the 0.5 % tolerance below.
    if (i >= 3200) peak = std::max(peak, std::fabs(static_cast<double>(y)));
  }
  float expected;
  biqfreqz_one(1000, &expected, &bp, 6400);
  EXPECT_NEAR(peak, expected, 0.005 * expected);

  const float passThrough[] = {2.5f, 0, 0, 1, 0, 0};
  // With no feedback and b0 = 1 the output is just 2.5 * 3. That h[0] also becomes 7.5 shows the
  // factor acting on the input, before the state is stored.
  float h[2] = {0, 7};
  EXPECT_EQ(iirCascade(3, 1, h, passThrough), 7.5f);
  EXPECT_EQ(h[0], 7.5f);
  EXPECT_EQ(h[1], 0) << "w2 takes the previous w1";
  EXPECT_EQ(iirCascade(3, 1, nullptr, passThrough), 7.5f) << "without a history: from rest";
}

// The frequency lies up to 2.5 Hz from the centre passed in, so an estimator that merely returned
// the centre would miss the 0.01 Hz tolerance, which is far finer than the 1.5625 Hz bin spacing.
TEST(Frequency, BracketingEstimator) {
  struct Case {
    double frequency, centre;
  };
  const Case cases[] = {{183.3, 185}, {187.5, 185}, {216.67, 215}};
  for (const auto &c : cases) {
    auto x = rounded_sine(c.frequency);
    EXPECT_NEAR(getfreq(x.data(), 4096, 6400, 5, c.centre), c.frequency, 0.01) << c.frequency;
  }
  EXPECT_EQ(getfreq(nullptr, 0, 6400, 5, 185), 185) << "no samples: the centre";
}

TEST(Frequency, SpectralLineEstimator) {
  auto onBin = rounded_sine(187.5);
  EXPECT_NEAR(getfreq1(onBin.data(), 6400, 5, 187.5), 187.5, 1e-6);
  auto between = rounded_sine(183.3);
  // 0.78 Hz is half the bin spacing of 6400 / 4096 = 1.5625 Hz, the most a choice of the nearest
  // bin can be off.
  EXPECT_NEAR(getfreq1(between.data(), 6400, 5, 183.3), 183.3, 0.78);
  // A maximum on the border of the search window may belong to a line outside it, so the estimator
  // answers 0 for "not found" rather than a frequency.
  for (double edge : {195.0, 176.0}) {
    auto x = rounded_sine(edge);
    EXPECT_EQ(getfreq1(x.data(), 6400, 5, 187.5), 0) << edge << " Hz peaks on the window's edge";
  }
  EXPECT_EQ(getfreq1(onBin.data(), 6400, 5, 5000), 0) << "a window beyond the bins read";
}

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

TEST(Fft, ATableThatCannotBeAllocatedEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
  char path[] = "/tmp/velmora_fft_fatal_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The failing allocation ends the process, so it runs in a child whose exit status and output
  // the parent can examine. The memory limit, too, then applies to the child alone.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The message goes to stdout, so that is sent to the file before fft runs. The codes 99
    // (redirection failed) and 98 (fft returned) differ from the expected 1, so the parent can
    // tell these outcomes apart.
    if (!std::freopen(path, "w", stdout)) _exit(99);
    // 256u << 20 is 256 MiB, a quarter of what the table needs, so the allocation fails whatever
    // memory the machine has.
    struct rlimit limit = {256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &limit);
    ComplexValue dummy;
    fft(&dummy, 28);  // a twiddle table of 1 GiB
    _exit(98);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a regular exit from death by a signal; WEXITSTATUS has a meaning only for the former.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "\nUnable to allocate complex W array\n");
  unlink(path);
#endif
}
