// Spectrum bars, power spectra, symmetrical components and phasors of
// sampled waveforms. Expectations are closed forms: a cosine of amplitude A
// on line k has the r.m.s. value A / sqrt(2) there and nothing elsewhere;
// M ones padded to L points have |sin(pi k M / L) / sin(pi k / L)| on line k.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "definition/tests/definition_fixture.h"
#include "eval_buffer.h"
#include "evaluation/data_prep_phasor.h"
#include "evaluation/data_prep_sequences.h"
#include "evaluation/data_prep_spectra.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/version_info.h"

using namespace evalfix;

namespace {

using Keys = std::vector<std::pair<std::string, std::vector<std::string>>>;
const double kPi = std::acos(-1.0);
// The values up to kRTT go into file_type_kind of the buffer. kScalarEval and kSpectrumVectors go
// into eval_type of an entry.
enum { kMWKind = 6, kTRG = 7, kTN = 8, kRTO = 12, kRTT = 13, kScalarEval = 10, kSpectrumVectors = 21 };

// Each sample is computed in double and narrowed to float only on storing, so the expectations
// below need a tolerance for float rounding but not for an accumulating phase error.
std::vector<float> wave(int n, std::function<double(int i)> f) {
  std::vector<float> v(n);
  for (int i = 0; i < n; i++) v[i] = static_cast<float>(f(i));
  return v;
}
// A cos(2 pi k i / L + phase).
std::function<double(int)> cosine(double a, double k, int length, double phase = 0.0) {
  return [=](int i) { return a * std::cos(2 * kPi * k * i / length + phase); };
}

// samples() starts a new buffer with its time entry, channel() appends entries to it, and bars(),
// power(), sequence() or phasor() then run one preparation into a new record_, which curve() and
// doubles() read. The order matters, because channel() needs the buffer and the indices it returns
// end with the next samples().
class SpectraTest : public DefinitionTest {
 protected:
  // The definition installed here has no DeviceType and no nominalFreq, so a test runs without a
  // nominal frequency until it calls nominal(). messystemflag and the version information are
  // global and are reset here and in TearDown(), so that no test inherits a swap of sequences.
  void SetUp() override {
    DefinitionTest::SetUp();
    install(0, {{"description", {"x"}}});
    messystemflag = 0;
    VersionInfo_ResetForTests();
    panel_ = NewPanel(0, "eval", 0, 0, 300, 300);
    // Control numbers are handed out in turn, so numeric controls are created until number 25 is
    // reached. phasor() later writes its order into one of them.
    for (int c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0); c < 25;) c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
    cvi_test_clear_popups();
  }
  // The record and the buffer go first because the buffer still refers to panel_. evaluation_ is
  // nonzero only after nominal() has loaded the panel, and only then is there a main window to
  // reset.
  void TearDown() override {
    record_.reset();
    buffer_.reset();
    if (evaluation_) {
      MyDiscardPanel(evaluation_);
      MainWindow_ResetForTests();
    }
    DiscardPanel(panel_);
    messystemflag = 0;
    VersionInfo_ResetForTests();
    DefinitionTest::TearDown();
  }
  // A buffer of the kind whose first entry holds n record times.
  void samples(int kind, int n) {
    // The count of this slot is what the preparations take as the record length; the ones stored
    // in it carry no meaning. n may differ from the length of a channel, which several tests use
    // on purpose.
    buffer_ = new_buffer();
    buffer_->file_type_kind = static_cast<int16_t>(kind);
    buffer_->eval_panel = panel_;
    name_entry(buffer_.get(), 0, "Time");
    set_slot(buffer_.get(), 0, 0, std::vector<uint32_t>(n, 1u));
  }
  int channel(const char *name, const std::vector<float> &values, const char *info = "1234 50.0#V#3#") {
    // The entry count before the call is the index of the new entry. After samples() the first
    // channel therefore gets 1 and the next two 2 and 3, which sequence() relies on.
    const int e = buffer_->entry_count;
    InfoBufferEntry &x = name_entry(buffer_.get(), e, name, info);
    x.eval_type = kScalarEval;
    x.data_type = 3;
    x.values_per_record = 1;
    set_slot(buffer_.get(), e, 0, values);
    return e;
  }
  // The definition of a second-generation recorder and an open evaluation
  // panel: the nominal frequency is known.
  void nominal(const char *hz) {
    install(0, {{"DeviceType", {"4"}}, {"nominalFreq", {hz}}});
    // Only the definition changes on a second call; the panel loaded by the first stays open until
    // TearDown(). So a test can go from 50 Hz to 60 Hz within one run.
    if (evaluation_) return;
    ASSERT_EQ(DiplayMainPanel(), 0);
    evaluation_ = MyLoadPanel(0, (std::string(EVALUATION_TEST_DIR) + "/data_prep_panels.uir").c_str(), 1, 0);
    MyDisplayPanel(evaluation_, 0, 0, -1);
    ASSERT_GT(PanelCollection_ExistPanel("AUSWERT"), 0);
  }
  std::vector<float> curve(int s) const {
    // The values are copied, since the next preparation replaces record_ and with it the arrays. A
    // series that was not made gives an empty vector instead of a read through null.
    const float *v = static_cast<const float *>(record_->values[s]);
    return v ? std::vector<float>(v, v + record_->count[s]) : std::vector<float>{};
  }
  std::vector<double> doubles(int s) const {
    // Four doubles are read whatever the count says: a phasor series reports a count of 2 with
    // elements of 8 bytes, yet holds two pairs.
    const double *v = static_cast<const double *>(record_->values[s]);
    return v ? std::vector<double>(v, v + 4) : std::vector<double>{};
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const CviPopupShown &p : cvi_test_popups()) out.push_back(p.title + ": " + p.message);
    return out;
  }
  int bars(int entry) {
    // A new record for each call, so that after a refusal the null pointers and zero counts
    // checked by the tests are what this call left and not the result of an earlier one.
    record_ = new_record();
    const uint16_t selection[1] = {static_cast<uint16_t>(entry)};
    return data_prepFFTbar(buffer_.get(), selection, record_.get());
  }
  int power(int u, int i, int part) {
    record_ = new_record();
    const uint16_t selection[2] = {static_cast<uint16_t>(u), static_cast<uint16_t>(i)};
    return data_prepFFTLeistung(buffer_.get(), selection, record_.get(), part);
  }
  int sequence(int component) {
    record_ = new_record();
    // Fixed to the entries 1 to 3, so the three phases must be the first channels added after
    // samples().
    const uint16_t selection[3] = {1, 2, 3};
    return data_prepSymetrBar(buffer_.get(), selection, record_.get(), component);
  }
  int phasor(int entry, int order) {
    // The order is not an argument: the preparation reads it from the control on the panel that
    // samples() stored in the buffer, so it must be set before the call.
    SetCtrlVal(panel_, kEvalPanelPhasorOrder, order);
    record_ = new_record();
    const uint16_t selection[1] = {static_cast<uint16_t>(entry)};
    return data_prepPhasor(buffer_.get(), selection, record_.get());
  }
  BufferPtr buffer_;
  RecordPtr record_;
  int panel_ = 0, evaluation_ = 0;
};

// |sum of e^(-2 pi i k j / L) over j < m| * scale: m ones padded to L points.
double ones_line(int k, int m, int length) {
  if (k == 0) return m;
  return std::fabs(std::sin(kPi * k * m / length) / std::sin(kPi * k / length));
}

// The transform length comes from the record count of the time entry, rounded up to a power of
// two, not from the samples in the slot. 500 samples in a record of 1000 are thus padded to 1024
// and not to 512, which makes bar 0 equal to 500 / 1024 = 0.488.
TEST_F(SpectraTest, SpectrumBarsPadToAPowerOfTwoAndShowRmsValues) {
  struct Case {
    const char *what;
    int n;          // record count of the first entry
    int available;  // samples of the selected slot
    std::function<double(int)> signal;
    std::function<double(int k)> expected;  // bar k
  };
  const double root = std::sqrt(0.5);
  // A line of a real wave appears twice in the transform, so bars above 0 carry 2 / L times
  // sqrt(0.5) for the r.m.s. value. Bar 0 has no mirror image and is a mean already, so it gets 1
  // / L alone: 1000 ones give 1000 / 1024 = 0.977.
  const Case cases[] = {
      {"cosine on line 8", 1024, 1024, cosine(1.0, 8, 1024), [=](int k) { return k == 8 ? root : 0.0; }},
      {"constant", 1024, 1024, [](int) { return 1.0; }, [](int k) { return k == 0 ? 1.0 : 0.0; }},
      {"1000 ones padded", 1000, 1000, [](int) { return 1.0; },
       [](int k) { return ones_line(k, 1000, 1024) * (k ? 2 * std::sqrt(0.5) : 1.0) / 1024; }},
      {"first 1000 of 1024", 1000, 1024, [](int) { return 1.0; },
       [](int k) { return ones_line(k, 1000, 1024) * (k ? 2 * std::sqrt(0.5) : 1.0) / 1024; }},
      {"500 of 1000 asked", 1000, 500, [](int) { return 1.0; },
       [](int k) { return ones_line(k, 500, 1024) * (k ? 2 * std::sqrt(0.5) : 1.0) / 1024; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    samples(kMWKind, c.n);
    const int e = channel("Kanal1", wave(c.available, c.signal));
    ASSERT_EQ(bars(e), 0);
    // 1024 lines give 512 bars, as the upper half mirrors the lower one. The axis in series 0 must
    // have the same count as the bars in series 1.
    ASSERT_EQ(record_->count[1], 512);
    ASSERT_EQ(record_->count[0], 512);
    EXPECT_EQ(record_->element_size[1], 4);
    EXPECT_EQ(record_->x_axis_kind, 6);
    const std::vector<float> y = curve(1);
    // The tolerance has an absolute and a relative share, because many expected bars are exactly
    // zero.
    for (int k = 0; k < 512; k++) ASSERT_NEAR(y[k], c.expected(k), 1e-5 * (1 + std::fabs(c.expected(k)))) << k;
    const float *x = static_cast<const float *>(record_->values[0]);
    // The step of the axis is the sampling rate over the transform length: 6400 / 1024 = 6.25 Hz.
    EXPECT_FLOAT_EQ(x[1], 6.25f);
    EXPECT_FLOAT_EQ(x[511], 511 * 6.25f);
    EXPECT_EQ(record_->text_id, 1234);
    EXPECT_EQ(record_->frequency, 0.0f) << "only the label number is read";
    EXPECT_EQ(record_->x_value_kind, 3);
    EXPECT_EQ(record_->y_value_kind, 3);
    EXPECT_STREQ(record_->unit, "V");
  }
}

TEST_F(SpectraTest, SamplingPeriodByFileTypeKind) {
  struct Case {
    int kind;
    int size;  // of the "Sampletime" value: 4 float, 8 double, 0 no entry
    double period;
    float step;
  };
  // The step is 1 / (period * 1024), so a period of 1 / 12800 gives 12.5 and 1 / 25600 gives 25.
  // kMWKind keeps 6.25 although a period is present. A missing entry and a period that is zero,
  // negative or not a number fall back to 6.25 as well.
  const Case cases[] = {
      {kTRG, 4, 1.0 / 12800, 12.5f}, {kRTO, 4, 1.0 / 12800, 12.5f},    {kRTT, 8, 1.0 / 12800, 12.5f},
      {kTN, 8, 1.0 / 25600, 25.0f},  {kMWKind, 4, 1.0 / 12800, 6.25f}, {kTRG, 0, 0, 6.25f},
      {kTRG, 4, 0.0, 6.25f},         {kTRG, 4, -1.0, 6.25f},           {kTN, 8, NAN, 6.25f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.period));
    samples(c.kind, 1024);
    const int e = channel("Kanal1", std::vector<float>(1024, 0.0f));
    if (c.size == 4) channel("Sampletime", {static_cast<float>(c.period)});
    if (c.size == 8) {
      // The entry is made empty first, because channel() stores floats only; its slot is then
      // given one double. The value type has to match what the kind expects.
      const int t = channel("Sampletime", {});
      set_slot<double>(buffer_.get(), t, 0, {c.period});
    }
    ASSERT_EQ(bars(e), 0);
    const float *x = static_cast<const float *>(record_->values[0]);
    EXPECT_NEAR(x[1], c.step, 1e-4);
    EXPECT_NEAR(x[2], 2 * c.step, 2e-4);
  }
}

TEST_F(SpectraTest, FewerThanTwoSamplesGiveNoSpectrum) {
  for (int n : {0, 1}) {
    samples(kMWKind, n);
    // The second and third channels exist so that the power and the sequence calls find valid
    // entries. What remains as the reason for the refusal is the length.
    const int e = channel("Kanal1", std::vector<float>(n, 1.0f));
    const int i = channel("Kanal5", std::vector<float>(n, 1.0f));
    channel("Kanal2", std::vector<float>(n, 1.0f));
    EXPECT_EQ(bars(e), -1);
    EXPECT_EQ(record_->count[1], 0);
    EXPECT_EQ(record_->values[0], nullptr);
    EXPECT_EQ(record_->values[1], nullptr);
    EXPECT_EQ(power(e, i, kPowerSpectrumReal), -1);
    EXPECT_EQ(record_->values[1], nullptr);
    EXPECT_EQ(sequence(kPositiveSequence), -1);
    EXPECT_EQ(record_->values[1], nullptr);
  }
}

TEST_F(SpectraTest, PowerSpectrumParts) {
  // An amplitude of sqrt(2) has the r.m.s. value 1, so voltage times current is 1 on the line and
  // the parts can be read off directly.
  const double r2 = std::sqrt(2.0);
  struct Case {
    const char *what;
    std::function<double(int)> u, i;
    int part;
    int line;
    double expected;
  };
  // In phase, the product lies in the real part; a current lagging by pi / 2 moves it to the
  // imaginary part with a positive sign. Checking both parts for both phases catches a swap as
  // well as a wrong sign.
  const Case cases[] = {
      {"in phase, real part", cosine(r2, 8, 1024), cosine(r2, 8, 1024), kPowerSpectrumReal, 8, 1.0},
      {"in phase, imaginary part", cosine(r2, 8, 1024), cosine(r2, 8, 1024), kPowerSpectrumImaginary, 8, 0.0},
      {"current a quarter behind, imaginary", cosine(r2, 8, 1024), cosine(r2, 8, 1024, -kPi / 2),
       kPowerSpectrumImaginary, 8, 1.0},
      {"current a quarter behind, real", cosine(r2, 8, 1024), cosine(r2, 8, 1024, -kPi / 2), kPowerSpectrumReal, 8,
       0.0},
      {"constants, line 0 halved", [](int) { return 1.0; }, [](int) { return 1.0; }, kPowerSpectrumReal, 0, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    samples(kMWKind, 1024);
    // A voltage entry of two slots shows two series; the second stays zero.
    const int u = channel("Kanal1", wave(1024, c.u));
    set_slot(buffer_.get(), u, 1, wave(1024, c.u));
    const int i = channel("Kanal5", wave(1024, c.i));
    ASSERT_EQ(power(u, i, c.part), 0);
    // Series 0 is the axis and each slot of the voltage entry adds one series, so two slots make
    // three.
    EXPECT_EQ(record_->curve_count, 3);
    ASSERT_EQ(record_->count[1], 512);
    ASSERT_EQ(record_->count[2], 512);
    const std::vector<float> y = curve(1);
    for (int k = 0; k < 512; k++) ASSERT_NEAR(y[k], k == c.line ? c.expected : 0.0, 1e-5) << k;
    EXPECT_EQ(curve(2), std::vector<float>(512, 0.0f));
    EXPECT_FLOAT_EQ(static_cast<const float *>(record_->values[0])[1], 6.25f);
    EXPECT_TRUE(shown().empty());
  }
}

TEST_F(SpectraTest, EntriesWithoutSlotsStillHandOverTheirFirstSeries) {
  // The record frees the curves below its curve count only: every array a
  // preparation leaves must lie there (the sanitizer build sees a leak).
  samples(kMWKind, 64);
  const int u = channel("Kanal1", std::vector<float>(64, 1.0f));
  const int i = channel("Kanal5", std::vector<float>(64, 1.0f));
  channel("Kanal2", std::vector<float>(64, 1.0f));
  // Only the count is set to zero; the samples stay in slot 0, and the preparations still read
  // them. Entry 0 keeps its count because it gives the record length.
  for (int e = 1; e <= 3; e++) buffer_->entries[e].slot_count = 0;
  ASSERT_EQ(bars(u), 0);
  EXPECT_EQ(record_->curve_count, 2);
  EXPECT_NEAR(curve(1)[0], 1.0, 1e-6);
  ASSERT_EQ(power(u, i, kPowerSpectrumReal), 0);
  EXPECT_EQ(record_->curve_count, 2);
  EXPECT_EQ(record_->values[2], nullptr) << "series 2 only where the record shows it";
  ASSERT_EQ(sequence(kZeroSequence), 0);
  EXPECT_EQ(record_->curve_count, 2);
  // Three phases of 1.0: line 0 is L each, 2 (1/3) / L of their sum is 2
  // (the factor of a line of a real wave applies to line 0 as well), times
  // sqrt(0.5).
  EXPECT_NEAR(curve(1)[0], std::sqrt(2.0), 1e-5);
  for (int e = 1; e <= 3; e++) buffer_->entries[e].slot_count = 1;  // the buffer frees counted slots
}

TEST_F(SpectraTest, PowerSpectrumRefusals) {
  samples(kMWKind, 1024);
  int u = channel("Kanal1", std::vector<float>(1024, 1.0f));
  int i = channel("Kanal5", std::vector<float>(512, 1.0f));
  // 1024 against 512 samples: both are powers of two, so the difference in length is the one
  // reason to refuse.
  EXPECT_EQ(power(u, i, kPowerSpectrumReal), -1);
  EXPECT_EQ(shown(), std::vector<std::string>{
                         "Power spectrum: The voltage and the current channel hold different numbers of samples."});
  EXPECT_EQ(record_->values[1], nullptr);

  cvi_test_clear_popups();
  // Kanal6 has the same length as the voltage, so the next refusals come from the unknown part 5
  // and the missing entry 400. Both are silent, unlike the one above.
  i = channel("Kanal6", std::vector<float>(1024, 1.0f));
  EXPECT_EQ(power(u, i, 5), -1);
  EXPECT_EQ(power(u, 400, kPowerSpectrumReal), -1) << "an entry the buffer does not hold";
  EXPECT_TRUE(shown().empty());

  // 1000 samples: the first 512 after the message.
  samples(kMWKind, 1000);
  u = channel("Kanal1", std::vector<float>(1000, 1.0f));
  i = channel("Kanal5", std::vector<float>(1000, 1.0f));
  ASSERT_EQ(power(u, i, kPowerSpectrumReal), 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"Power spectrum: The number of samples is not a power of two: the "
                                              "spectrum covers the largest power of two of them."});
  // Power spectra shorten where the bars pad: of 1000 samples the first 512 are transformed, which
  // gives 256 lines at 6400 / 512 = 12.5 Hz.
  EXPECT_EQ(record_->count[1], 256);
  EXPECT_NEAR(curve(1)[0], 1.0, 1e-6);
  EXPECT_FLOAT_EQ(static_cast<const float *>(record_->values[0])[1], 12.5f);
}

// Three phases of 1024 samples at 6400 Hz (50 Hz on line 8), amplitude
// 325.27 (230 V r.m.s.).
class SequenceTest : public SpectraTest {
 protected:
  // p2 and p3 are the phases of UL2 and UL3 against UL1. The line always refers to 1024 points,
  // whatever n is. 325.27 / sqrt(2) gives the 230 V that the expectations use.
  void phases(double p2, double p3, int n = 1024, double line = 8) {
    samples(kMWKind, n);
    channel("UL1", wave(n, cosine(325.27, line, 1024)));
    channel("UL2", wave(n, cosine(325.27, line, 1024, p2)));
    channel("UL3", wave(n, cosine(325.27, line, 1024, p3)));
  }
  // Bar of order 1 for the three components (zero, positive, negative).
  std::vector<float> order(int j) {
    std::vector<float> out;
    // The loop ends with the negative sequence, so record_ holds that one afterwards, which is why
    // the tests check its titles. A record without 40 bars yields -1, which no magnitude can
    // equal, and curve(1) is then not indexed.
    for (int c : {kZeroSequence, kPositiveSequence, kNegativeSequence}) {
      EXPECT_EQ(sequence(c), 0);
      out.push_back(record_->count[1] == 40 ? curve(1)[j] : -1.0f);
    }
    return out;
  }
};

void expect_components(const std::vector<float> &got, double zero, double positive, double negative) {
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[0], zero, 0.01);
  EXPECT_NEAR(got[1], positive, 0.01);
  EXPECT_NEAR(got[2], negative, 0.01);
}

TEST_F(SequenceTest, SymmetricalAndIdenticalPhases) {
  const double third = 2 * kPi / 3;
  // With UL2 a third of a turn behind UL1 the set is purely positive; the reversed order below is
  // purely negative, and equal phases leave only the zero sequence.
  phases(-third, third);
  expect_components(order(1), 0.0, 230.0, 0.0);
  EXPECT_EQ(record_->count[0], 40);
  EXPECT_EQ(static_cast<const int32_t *>(record_->values[0])[39], 39);
  EXPECT_EQ(record_->y_value_kind, 1);
  EXPECT_EQ(record_->x_value_kind, 0);
  EXPECT_STREQ(record_->y_title, "Negative sequence [V]");
  EXPECT_STREQ(record_->title, "Negative sequence per harmonic order");
  for (int j : {0, 2, 39}) expect_components(order(j), 0.0, 0.0, 0.0);

  phases(third, -third);
  expect_components(order(1), 0.0, 0.0, 230.0);
  phases(0.0, 0.0);
  expect_components(order(1), 230.0, 0.0, 0.0);
  EXPECT_STREQ(record_->y_title, "Negative sequence [V]");
  EXPECT_TRUE(shown().empty());
}

TEST_F(SequenceTest, OldFilesOfSystemsTwoToFourSwapPositiveAndNegative) {
  struct Case {
    const char *version;
    int system;
    bool swapped;
  };
  // Both conditions must hold: a file date before 2004 and a system from 2 to 4. The same three
  // phases then show up as the negative sequence. The pairs around the turn of the year and the
  // system 1 row fix the two limits.
  const Case cases[] = {{"20031231", 2, true}, {"20031231", 3, true},  {"20031231", 4, true},
                        {"20031231", 1, false}, {"20040101", 2, false}, {"20050601", 4, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.version) + " system " + std::to_string(c.system));
    DataFile_SaveVersion(c.version);
    messystemflag = c.system;
    phases(-2 * kPi / 3, 2 * kPi / 3);
    expect_components(order(1), 0.0, c.swapped ? 0.0 : 230.0, c.swapped ? 230.0 : 0.0);
  }
}

TEST_F(SequenceTest, LinesPerOrderFromTheNominalFrequency) {
  // Without it 1024 / 128 = 8; at 50 Hz 1024 / 6400 * 50 = 8 as well.
  phases(-2 * kPi / 3, 2 * kPi / 3);
  expect_components(order(1), 0.0, 230.0, 0.0);
  nominal("50.0");
  expect_components(order(1), 0.0, 230.0, 0.0);
  // 60 Hz: 9.6 lines rounded to 10; a set on line 10 is order 1 now.
  nominal("60.0");
  phases(-2 * kPi / 3, 2 * kPi / 3, 1024, 10);
  expect_components(order(1), 0.0, 230.0, 0.0);
  expect_components(order(2), 0.0, 0.0, 0.0);
}

TEST_F(SequenceTest, OrdersPastTheTransformStayZero) {
  // 1000 Hz sampling at 50 Hz: 51 lines per order, order 21 would be line 1071.
  nominal("50.0");
  phases(-2 * kPi / 3, 2 * kPi / 3, 1024, 51);
  channel("Sampletime", {0.001f});
  ASSERT_EQ(sequence(kPositiveSequence), 0);
  const std::vector<float> y = curve(1);
  EXPECT_NEAR(y[1], 230.0, 0.01);
  // Compared exactly: these bars are left at zero and are not small results of a calculation.
  for (int j = 21; j < 40; j++) EXPECT_EQ(y[j], 0.0f) << j;
}

TEST_F(SequenceTest, Refusals) {
  phases(0, 0);
  EXPECT_EQ(sequence(30), -1);
  EXPECT_EQ(record_->values[1], nullptr);
  EXPECT_TRUE(shown().empty());
  // Only the third phase is shortened, so the length of each phase has to be compared, not just
  // the first two.
  set_slot(buffer_.get(), 3, 0, std::vector<float>(512, 1.0f));
  EXPECT_EQ(sequence(kZeroSequence), -1);
  EXPECT_EQ(shown(), std::vector<std::string>{"Symmetrical components: The three phases hold different numbers of "
                                              "samples."});
  EXPECT_EQ(record_->values[1], nullptr);

  // 32 samples without a nominal frequency: a quarter line per order.
  samples(kMWKind, 32);
  for (const char *name : {"UL1", "UL2", "UL3"}) channel(name, std::vector<float>(32, 1.0f));
  EXPECT_EQ(sequence(kZeroSequence), -1);
  EXPECT_EQ(record_->values[1], nullptr);

  // 1000 samples: the first 512, after the message (M = 512 / 128 = 4).
  cvi_test_clear_popups();
  samples(kMWKind, 1000);
  for (const char *name : {"UL1", "UL2", "UL3"}) channel(name, wave(1000, cosine(325.27, 4, 512)));
  ASSERT_EQ(sequence(kZeroSequence), 0);
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_NEAR(curve(1)[1], 230.0, 0.01);
}

// Phasors: "Kanal1" = 325.27 cos(t - pi/6) + 32.527 cos(5 t), t = 2 pi k i / 1024.
class PhasorTest : public SpectraTest {
 protected:
  void kanal(int k) {
    samples(kMWKind, 1024);
    channel("Kanal1", wave(1024, [k](int i) {
              const double t = 2 * kPi * k * i / 1024;
              return 325.27 * std::cos(t - kPi / 6) + 32.527 * std::cos(5 * t);
            }));
    InfoBufferEntry &spectrum = name_entry(buffer_.get(), 2, "Spect1", "2345#V#4#");
    spectrum.eval_type = kSpectrumVectors;
    spectrum.data_type = 3;
    spectrum.slot_count = 1;
  }
};

void expect_phasor(const std::vector<double> &got, const std::vector<double> &expected, double tolerance) {
  ASSERT_EQ(got.size(), 4u);
  for (int k = 0; k < 4; k++) EXPECT_NEAR(got[k], expected[k], tolerance) << k;
}

TEST_F(PhasorTest, HarmonicOfASpectrumAgainstItsFundamental) {
  struct Case {
    const char *hz;  // nominal frequency, "" none
    int k;           // lines per order
    int order;
    double magnitude;
  };
  const Case cases[] = {{"", 8, 1, 230.0}, {"", 8, 5, 23.0}, {"50.0", 5, 1, 230.0}, {"50.0", 5, 5, 23.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.hz) + " order " + std::to_string(c.order));
    if (*c.hz) nominal(c.hz);
    kanal(c.k);
    ASSERT_EQ(phasor(2, c.order), 0);
    const double phase = c.order == 1 ? -kPi / 6 : 0.0;
    expect_phasor(doubles(0), {0.0, c.magnitude, double(c.order), c.magnitude}, 0.01);
    // The third value is the reference angle pi / 2 minus the phase of the fundamental, here pi /
    // 2 + pi / 6. It is the same for order 5, whose own phase is 0.
    expect_phasor(doubles(1), {0.0, phase, kPi / 2 + kPi / 6, phase}, 1e-4);
    EXPECT_EQ(record_->count[0], 2);
    EXPECT_EQ(record_->element_size[0], 8);
    EXPECT_EQ(record_->count[1], 2);
    EXPECT_EQ(record_->element_size[1], 8);
    EXPECT_EQ(record_->harmonic_number, c.order);
    EXPECT_EQ(record_->text_id, 2345);
    EXPECT_STREQ(record_->unit, "V");
  }
}

TEST_F(PhasorTest, PowerSpectrumHasNoReference) {
  // U = I: the power of line 8 is all active, 230 V * 230 A.
  samples(kMWKind, 1024);
  // Kanal2 and Kanal6 carry the 325.27 and the other two an amplitude of 1. If the phasor paired
  // the wrong channels for Sppow2, it would show a power of 0.5 instead of 52900.
  for (const char *name : {"Kanal1", "Kanal2", "Kanal5", "Kanal6"})
    channel(name, wave(1024, cosine(std::strcmp(name, "Kanal2") && std::strcmp(name, "Kanal6") ? 1.0 : 325.27, 8,
                                    1024, -kPi / 6)));
  InfoBufferEntry &spectrum = name_entry(buffer_.get(), 5, "Sppow2", "2345#VA#4#");
  spectrum.eval_type = kSpectrumVectors;
  spectrum.data_type = 3;
  spectrum.slot_count = 1;
  ASSERT_EQ(phasor(5, 1), 0);
  expect_phasor(doubles(0), {0.0, 230.0 * 230.0, 1.0, 230.0 * 230.0}, 230.0 * 230.0 * 1e-5);
  ASSERT_EQ(doubles(1).size(), 4u);
  // -1.0e10 marks a missing reference angle: a power spectrum has no fundamental to refer to.
  EXPECT_EQ(doubles(1)[2], -1.0e10);
  EXPECT_NEAR(doubles(1)[1], kPi / 2, 1e-4) << "the active part is the imaginary one";
}

TEST_F(PhasorTest, Refusals) {
  struct Case {
    const char *what;
    std::function<void(InfoBuffer *)> change;
    int order;
  };
  const Case cases[] = {
      {"order 200 of 8 lines each", [](InfoBuffer *) {}, 200},
      {"order 128 reaches line 1024", [](InfoBuffer *) {}, 128},
      {"not a spectrum", [](InfoBuffer *b) { b->entries[2].eval_type = kScalarEval; }, 1},
      {"no channel for the name", [](InfoBuffer *b) { b->entries[1].text[0] = 'X'; }, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    kanal(8);
    // Applied after kanal() has built a new buffer, so that one case does not affect the next.
    c.change(buffer_.get());
    EXPECT_EQ(phasor(2, c.order), -1);
    EXPECT_EQ(record_->values[0], nullptr);
  }
  kanal(8);
  EXPECT_EQ(phasor(2, 127), 0) << "line 1016 is the last order inside";

  // 64 lines without a nominal frequency: 64 / 128 lines per order.
  samples(kMWKind, 64);
  channel("Kanal1", std::vector<float>(64, 1.0f));
  InfoBufferEntry &spectrum = name_entry(buffer_.get(), 2, "Spect1", "2345#V#4#");
  spectrum.eval_type = kSpectrumVectors;
  spectrum.slot_count = 1;
  EXPECT_EQ(phasor(2, 1), -1);
}

TEST_F(PhasorTest, ALaterSlotReplacesTheEarlierPair) {
  kanal(8);
  ASSERT_EQ(phasor(2, 1), 0);
  // A second slot of lines, twice the first: its pair is the one kept.
  InfoBufferEntry &spectrum = buffer_->entries[2];
  const InfoBufferSlot first = spectrum.slots[0];
  // A line is a pair of floats, real and imaginary part, so 1024 lines are 2048 floats. They exist
  // only because the phasor call above has computed them.
  std::vector<float> lines(static_cast<const float *>(first.data), static_cast<const float *>(first.data) + 2 * 1024);
  for (float &v : lines) v *= 2;
  set_slot(buffer_.get(), 2, 1, lines, 1024, 8);
  ASSERT_EQ(phasor(2, 1), 0);
  EXPECT_EQ(record_->curve_count, 3);
  // Both slots write to the same pair of series, and the later one remains: twice 230 V. The curve
  // count still grows with the number of slots.
  EXPECT_NEAR(doubles(0)[1], 460.0, 0.02);
  EXPECT_EQ(record_->count[2], 2);
}

}  // namespace

namespace {

// A case of prep_spectra_cases.txt (written by prep_spectra_fixtures.py).
struct FixtureCase {
  std::string kind, name;
  std::map<std::string, std::vector<float>> samples;  // "phase1".., "u", "i"
  // The first number of the key is passed on to the preparation as its component or part, so the
  // file has to use the values of those enumerators.
  std::map<std::pair<int, int>, double> expected;      // (component or part, line) -> value
};

// A "sequences" or "power" line opens a case and the lines after it add to the latest one, so it
// must come before its data. Several lines with the same key append to one series. A missing file
// gives no cases, which the counts at the end of the tests turn into a failure.
std::vector<FixtureCase> fixture_cases() {
  std::ifstream in(std::string(EVALUATION_TEST_DIR) + "/prep_spectra_cases.txt");
  std::vector<FixtureCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "sequences" || word == "power") {
      cases.push_back({});
      cases.back().kind = word;
      words >> cases.back().name;
    } else if (word == "phase" || word == "u" || word == "i") {
      std::string key = word;
      if (word == "phase") {
        int p = 0;
        words >> p;
        key += std::to_string(p);
      }
      std::vector<float> &v = cases.back().samples[key];
      for (double x; words >> x;) v.push_back(static_cast<float>(x));
    } else if (word == "expect") {
      int what = 0, at = 0;
      double value = 0;
      words >> what >> at >> value;
      cases.back().expected[{what, at}] = value;
    }
  }
  return cases;
}

double largest(const std::map<std::pair<int, int>, double> &values) {
  double m = 0;
  for (const auto &v : values) m = std::max(m, std::fabs(v.second));
  return m;
}

TEST_F(SequenceTest, UnbalancedPhasesWithHarmonicsAgainstADirectTransform) {
  int checked = 0;
  for (const FixtureCase &c : fixture_cases()) {
    if (c.kind != "sequences") continue;
    SCOPED_TRACE(c.name);
    samples(kMWKind, static_cast<int>(c.samples.at("phase1").size()));
    for (int p = 1; p <= 3; p++) channel(("UL" + std::to_string(p)).c_str(), c.samples.at("phase" + std::to_string(p)));
    // Relative to the largest expected value, since the float error of a small line depends on the
    // large ones in the same transform.
    const double tolerance = 1e-5 * largest(c.expected);
    for (int component : {kZeroSequence, kPositiveSequence, kNegativeSequence}) {
      ASSERT_EQ(sequence(component), 0);
      const std::vector<float> y = curve(1);
      for (int j = 0; j < 40; j++) EXPECT_NEAR(y[j], c.expected.at({component, j}), tolerance) << component << " " << j;
    }
    checked++;
  }
  // Without this count the test would pass with no case read at all.
  EXPECT_EQ(checked, 1);
}

TEST_F(SpectraTest, PowerSpectrumAgainstADirectTransform) {
  int checked = 0;
  for (const FixtureCase &c : fixture_cases()) {
    if (c.kind != "power") continue;
    SCOPED_TRACE(c.name);
    samples(kMWKind, static_cast<int>(c.samples.at("u").size()));
    const int u = channel("Kanal1", c.samples.at("u"));
    const int i = channel("Kanal5", c.samples.at("i"));
    const double tolerance = 1e-5 * largest(c.expected);
    // The preparation returns one part per call, so it runs again for each expected value.
    for (const auto &e : c.expected) {
      ASSERT_EQ(power(u, i, e.first.first), 0);
      EXPECT_NEAR(curve(1)[e.first.second], e.second, tolerance)
          << "part " << e.first.first << " line " << e.first.second;
    }
    checked++;
  }
  EXPECT_EQ(checked, 1);
}

}  // namespace
