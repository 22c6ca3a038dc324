// The flexible-probe correction against tables written by an independent
// writer: closed-form signals and their expected shapes.
#include <cmath>
#include <vector>

#include "evaluation/probe_correction.h"
#include "trigger_test.h"

namespace {

const double kPi = 3.14159265358979323846;

// A band-limited signal: a few harmonics of the record length, none near
// the Nyquist bin (which the correction clears).
double tone(long k, long n, long delay = 0) {
  double t = static_cast<double>(k - delay) / static_cast<double>(n);
  // 3, 50 and 401 whole cycles per record make the signal periodic over n, so a delayed copy
  // equals a circular shift. The amplitudes sum to 21500, well within the limit of 32767, so
  // limiting touches just the values a test plants.
  return 12000.0 * std::sin(2 * kPi * 3 * t) + 7000.0 * std::cos(2 * kPi * 50 * t + 0.3) +
         2500.0 * std::sin(2 * kPi * 401 * t);
}

std::vector<float> signal(long n, long delay = 0) {
  std::vector<float> s(n);
  for (long k = 0; k < n; k++) s[k] = static_cast<float>(tone(k, n, delay));
  return s;
}

class ProbeCorrectionTest : public TriggerTest {
 protected:
  // Has the writer put the table in the test's own directory. The kind names the factors; arg is
  // used by the delay table, in samples.
  void table(const std::string &kind, const std::string &arg = "0") {
    writeFixture("probe_table " + kind + " " + shell_quote(file("korrvekt.bin")) + " " + arg);
  }
};

}  // namespace

TEST_F(ProbeCorrectionTest, UnitFactorsReturnTheSamplesExceptTheLimit) {
  table("identity");
  std::vector<float> s = signal(65536);
  // One planted value lies just beyond the lower limit and one exactly on the upper one: the first
  // has to become -32767, the second to stay.
  s[1000] = -32768.0f;
  s[2000] = 32767.0f;
  std::vector<float> original = s;
  ASSERT_EQ(MakeZANTOcorrecture(s.data(), 65536), 0);
  double worst = 0;
  // The allowed error is in sample units. The -32768 spreads at most 32768 / 65536 = 0.5 over each
  // sample when its Nyquist part is cleared, which fits under the bound of 1.0.
  for (long k = 0; k < 65536; k++) {
    const double expected = k == 1000 ? -32767.0 : original[k];
    worst = std::fmax(worst, std::fabs(s[k] - expected));
    EXPECT_GE(s[k], -32767.0f);
  }
  // The lone -32768 carries a Nyquist part of at most 1/65536 of its size.
  EXPECT_LT(worst, 1.0);
}

TEST_F(ProbeCorrectionTest, APhaseRampDelaysTheRecordCircularly) {
  table("delay", "100");
  std::vector<float> s = signal(65536);
  ASSERT_EQ(MakeZANTOcorrecture(s.data(), 65536), 0);
  double worst = 0;
  // For k below 100 the expected value comes from the end of the record: sample 0 must hold what
  // was at 65536 - 100 = 65436.
  for (long k = 0; k < 65536; k++) worst = std::fmax(worst, std::fabs(s[k] - tone(k, 65536, 100)));
  EXPECT_LT(worst, 1.0);
}

TEST_F(ProbeCorrectionTest, AShortRecordUsesEverySixteenthPair) {
  table("step16");
  std::vector<float> s = signal(4096);
  std::vector<float> original = s;
  // The table is laid out for 65536 samples, and 65536 / 4096 = 16, so bin i of the short record
  // belongs to pair 16 * i. Taking neighbouring pairs instead would not give the samples back.
  ASSERT_EQ(MakeZANTOcorrecture(s.data(), 4096), 0);
  for (long k = 0; k < 4096; k++) ASSERT_NEAR(s[k], original[k], 0.5) << k;
}

TEST_F(ProbeCorrectionTest, ZeroFactorsClearTheLargestPowerOfTwoAndOnlyLimitTheRest) {
  table("zero");
  struct Case {
    long n, corrected;
  };
  // 2048 is the largest power of two within 3000, and 65536 the largest within 100000. Zero
  // factors make the corrected stretch visible as plain zeros.
  for (const Case c : {Case{3000, 2048}, Case{100000, 65536}}) {
    std::vector<float> s(c.n);
    for (long k = 0; k < c.n; k++) s[k] = static_cast<float>(tone(k, 4096));
    // Lies behind the corrected stretch in both cases, which shows that the limit applies to the
    // remainder too: -40000 becomes -32767.
    s[c.n - 1] = -40000.0f;
    std::vector<float> original = s;
    ASSERT_EQ(MakeZANTOcorrecture(s.data(), static_cast<int>(c.n)), 0);
    for (long k = 0; k < c.corrected; k++) ASSERT_EQ(s[k], 0.0f) << c.n << " " << k;
    for (long k = c.corrected; k < c.n - 1; k++) ASSERT_EQ(s[k], original[k]) << c.n << " " << k;
    EXPECT_EQ(s[c.n - 1], -32767.0f);
  }
}

TEST_F(ProbeCorrectionTest, AnIncompleteOrMissingTableLeavesTheSamplesAndSaysSo) {
  std::vector<float> s = signal(4096);
  // With a usable table this value would be limited to -32767. Its survival shows that a failed
  // call does not even limit.
  s[5] = -32768.0f;
  std::vector<float> original = s;
  EXPECT_EQ(MakeZANTOcorrecture(s.data(), 4096), -1);  // no file
  EXPECT_EQ(s, original);
  table("short");
  EXPECT_EQ(MakeZANTOcorrecture(s.data(), 4096), -1);
  EXPECT_EQ(s, original);
  // Four bytes too many are refused like too few: the table's size has to match exactly.
  writeFile(file("korrvekt.bin"), std::string(kProbeTableBytes + 4, '\0'));
  EXPECT_EQ(MakeZANTOcorrecture(s.data(), 4096), -1);
  EXPECT_EQ(s, original);
}
