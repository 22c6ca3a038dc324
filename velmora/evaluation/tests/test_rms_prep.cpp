// The RMS, power and energy preparation and the ripple-control preparation
// against closed forms, over variable lists of the tests' own and the
// stand-in loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "evaluation/rms_prep.h"
#include "evaluation/rnd_prep.h"
#include "evaluation/signal_frequency.h"
#include "prep_list_fixture.h"
#include "shell/vlm695.h"

using prepfix::put;
using prepfix::Row;

namespace {

// Builds one row of a variable list. Here computed is a bit mask over the slots the preparation
// forms itself: 8 marks the fourth slot, 15 all four, 0 none. Rows with an empty var in these
// lists have every slot marked. The defaults describe a loaded four-byte float.
Row row(const std::string &name, const std::string &var, int subValues, int computed = 0, int size = 4,
        const std::string &dataType = "VAL_FLOAT") {
  Row r;
  r.name = name;
  r.var = var;
  r.subValues = subValues;
  r.computed = computed;
  r.size = size;
  r.dataType = dataType;
  return r;
}

// Time, its fraction, voltage, current, powers with their totals, the
// derived quantities and the status words of P.
std::vector<Row> power_list(int powerSlots) {
  // The total sits in the last power slot, so its bit is 1 << (slots - 1): 8 with four slots, 4
  // with three. With three slots the total takes the place of the third phase.
  const int total = powerSlots == 4 ? 8 : 4;
  return {row("Time", "t", 1, 0, 4, "VAL_UNSIGNED_INTEGER"),
          row("timelo", "tl", 1, 0, 4, "VAL_UNSIGNED_INTEGER"),
          row("HeaderUL", "hu", 3, 0, 140, "VAL_CHAR"),
          row("Header_gainUL", "hg", 3),
          row("Urms", "U", 3),
          row("Irms", "I", 3),
          row("P", "P", powerSlots, total),
          row("Q", "Q", powerSlots, total),
          row("maxP", "mP", powerSlots, total, 8),
          row("Status_P", "sP", powerSlots, total, 4, "VAL_UNSIGNED_INTEGER"),
          row("S", "", 4, 15),
          row("Lambda", "", 4, 15),
          row("CosPhi", "", 4, 15),
          row("Arbeit", "", 3, 7),
          row("ArbeitS", "", 3, 7)};
}

// Tests feed the loader by variable name and a slot counted from 1, run rms_prep, then read the
// result from buffer_ by entry name and a slot counted from 0. The helpers phase and phase_factors
// take a phase from 0 and add the 1 themselves.
class RmsPrepTest : public PrepListTest {
 protected:
  // One test switches this setting to 1 and it outlives the preparation call, so it goes back to 0
  // here for the tests that follow.
  void TearDown() override {
    WriteAppIniFile_Integer("PowerFactor", "CalculationFormula", 0);
    PrepListTest::TearDown();
  }
  // A missing entry records a failure and gives an empty vector, so expect_near then stops at its
  // size check instead of reading absent values.
  std::vector<float> values(const char *name, int slot, size_t n) const {
    int e = find(name);
    EXPECT_GE(e, 0) << name;
    return e < 0 ? std::vector<float>{} : evalfix::slot_values<float>(buffer_.get(), e, slot, n);
  }
  // Header lines giving the phases the power factors 1, 2 and 3.
  void phase_factors(float f0, float f1, float f2) {
    // The factor is the fourth word of a zero-padded text of 140 bytes, the element size the
    // HeaderUL row declares. For phase 0 with factor 1 the text is "HDR x y 1.000000". The gain
    // stays 1, so the factor alone sets the weight.
    const float f[] = {f0, f1, f2};
    for (int k = 0; k < 3; k++) {
      std::string line = "HDR x y " + std::to_string(f[k]);
      std::vector<char> bytes(140, '\0');
      std::copy(line.begin(), line.end(), bytes.begin());
      put<char>("hu", k + 1, bytes);
      put<float>("hg", k + 1, {1.0f});
    }
  }
  // Also sets the loader's record count from the number of stamps, so the phase vectors put beside
  // them need one element for each stamp.
  void stamps(const std::vector<uint32_t> &seconds, const std::vector<uint32_t> &fractions) {
    put<uint32_t>("t", 1, seconds);
    put<uint32_t>("tl", 1, fractions);
    prepfix::loader().records = static_cast<int>(seconds.size());
  }
  void phase(const char *var, int k, const std::vector<float> &v) { put<float>(var, k + 1, v); }
};

// The tolerance is relative above 1 and a flat 1e-5 below it: 5290000 may be off by 52.9, 0.8 by
// 0.00001. A size mismatch leaves this helper but not the calling test.
void expect_near(const std::vector<float> &expected, const std::vector<float> &actual, const char *what) {
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (size_t i = 0; i < expected.size(); i++)
    EXPECT_NEAR(expected[i], actual[i], 1e-5 * std::max(1.0f, std::fabs(expected[i]))) << what << " [" << i << "]";
}

TEST_F(RmsPrepTest, ApparentPowerPowerFactorAndCosPhiOfOnePhase) {
  list("VarList_TSH.csv", power_list(4));
  stamps({0, 600, 1200, 1800}, {0, 0, 0, 0});
  // Every phase alike: an absent phase would hide the whole entry.
  for (int k = 0; k < 3; k++) {
    phase("U", k, {52900, 52900, 52900, 52900});
    phase("I", k, {100, 100, 100, 100});
    phase("P", k, {1840, 1840, 1840, 0});
    phase("Q", k, {1380, -1380, 0, 1380});
  }
  struct Case {
    int formula;
    std::vector<float> lambda;
  } cases[] = {{0, {0.8f, -0.8f, 0.8f, 0.0f}}, {1, {0.8f, 0.8f, 0.8f, 0.0f}}};
  // The formula setting decides the sign of Lambda: with 0 it turns negative in the record where Q
  // is negative, with 1 it stays positive. CosPhi keeps the sign of Q under both. The setting has
  // to be written before each preparation.
  for (const Case &c : cases) {
    WriteAppIniFile_Integer("PowerFactor", "CalculationFormula", c.formula);
    ASSERT_EQ(0, rms_prep(buffer_.get(), 3, 0, 2000, 0));
    expect_near({5290000, 5290000, 5290000, 5290000}, values("S", 0, 4), "S (squared)");
    expect_near(c.lambda, values("Lambda", 0, 4), "Lambda");
    expect_near({0.8f, -0.8f, 1.0f, 0.0f}, values("CosPhi", 0, 4), "CosPhi");
  }
}

TEST_F(RmsPrepTest, TotalsWeighThePhasesByTheirFactors) {
  for (int slots : {3, 4}) {
    list("VarList_TSH.csv", power_list(slots));
    stamps({0}, {0});
    // Unequal factors make a plain sum fail: with four slots P must be 10 + 40 + 90 = 140, where
    // an unweighted sum gives 60. With three slots just the first two phases count, 10 + 40 = 50.
    phase_factors(1, 2, 3);
    for (int k = 0; k < 3; k++) {
      phase("U", k, {1});
      phase("I", k, {1});
      phase("P", k, {10.0f * (k + 1)});
      phase("Q", k, {1.0f + k});
      // Each maxP element is eight bytes, a pair of floats with the value second. The 777 in the
      // first place must stay out of the total, whose own first float is expected to be 0.
      phase("mP", k, {777.0f, 5.0f * (k + 1)});
      put<uint32_t>("sP", k + 1, {1u << k});
    }
    ASSERT_EQ(0, rms_prep(buffer_.get(), 3, 0, 10, 0));
    const int t = slots - 1;
    const float p = slots == 4 ? 10 + 2 * 20 + 3 * 30 : 10 + 2 * 20;
    expect_near({p}, values("P", t, 1), "P total");
    expect_near({slots == 4 ? 1 + 2 * 2 + 3 * 3.0f : 1 + 2 * 2.0f}, values("Q", t, 1), "Q total");
    const float m = slots == 4 ? 5 + 2 * 10 + 3 * 15 : 5 + 2 * 10;
    expect_near({0.0f, m}, values("maxP", t, 2), "maxP total at the value position");
    expect_near({777.0f, 5.0f}, values("maxP", 0, 2), "phase extremes untouched");
    // Status words combine bit by bit, without weights: 1 | 2 | 4 is 7 for three phases, 1 | 2 is
    // 3 for two.
    EXPECT_EQ(slots == 4 ? 7u : 3u,
              evalfix::slot_values<uint32_t>(buffer_.get(), find("Status_P"), t, 1)[0]);
    // Availability forms no totals.
    ASSERT_EQ(0, rms_prep(buffer_.get(), 3, 0, 10, 1));
    expect_near({0.0f}, values("P", t, 1), "no total in mode 1");
  }
}

TEST_F(RmsPrepTest, EnergiesIntegrateFromTheFirstRecord) {
  list("VarList_TSH.csv", power_list(4));
  std::vector<uint32_t> t;
  // The stamps lie above 2147483647, so they would turn negative if handled as signed 32-bit
  // numbers.
  for (uint32_t n = 0; n < 7; n++) t.push_back(3000000000u + 600u * n);
  stamps(t, std::vector<uint32_t>(7, 0));
  for (int k = 0; k < 3; k++) {
    phase("P", k, std::vector<float>(7, 1000.0f));
    phase("Q", k, std::vector<float>(7, 0.0f));
    phase("U", k, std::vector<float>(7, 52900.0f));
    phase("I", k, std::vector<float>(7, 100.0f));
  }
  ASSERT_EQ(0, rms_prep(buffer_.get(), 3, 0, 1e10, 0));
  std::vector<float> active, apparent;
  for (int n = 0; n < 7; n++) {
    // A step of 600 s is a sixth of an hour, so 1000 W adds 166.67 Wh per record and reaches 1000
    // Wh at the seventh. The first record holds 0. Apparent power is the root of 52900 * 100, that
    // is 2300.
    active.push_back(1000.0f * n / 6.0f);
    apparent.push_back(2300.0f * n / 6.0f);
  }
  expect_near(active, values("Arbeit", 0, 7), "active energy");
  expect_near(apparent, values("ArbeitS", 0, 7), "apparent energy of the root");
  EXPECT_NEAR(1000.0f, values("Arbeit", 0, 7)[6], 1e-2);
  // Without a version date the stamps are not trusted.
  prepfix::loader().version = "";
  ASSERT_EQ(0, rms_prep(buffer_.get(), 3, 0, 1e10, 0));
  expect_near(std::vector<float>(7, 0.0f), values("Arbeit", 0, 7), "undated file");
}

TEST_F(RmsPrepTest, MeanValueEnergiesUseTheSubSecondTimes) {
  list("VarList_MW.csv", power_list(4));
  // 0.2 s steps: the fraction counts in units of 2^-32 s.
  const double step = 0.2;
  std::vector<uint32_t> s, f;
  for (int n = 0; n < 5; n++) {
    const double time = 5000.0 + n * step;
    s.push_back(static_cast<uint32_t>(time));
    f.push_back(static_cast<uint32_t>(std::ldexp(time - std::floor(time), 32)));
  }
  stamps(s, f);
  for (int k = 0; k < 3; k++) {
    phase("P", k, std::vector<float>(5, 1000.0f));
    phase("Q", k, std::vector<float>(5, 0.0f));
    phase("U", k, std::vector<float>(5, 52900.0f));
    phase("I", k, std::vector<float>(5, 100.0f));
  }
  ASSERT_EQ(0, rms_prep(buffer_.get(), 6, 0, 1e10, 0));
  std::vector<float> active, apparent;
  for (int n = 0; n < 5; n++) {
    active.push_back(static_cast<float>(1000.0 * step * n / 3600.0));
    apparent.push_back(static_cast<float>(2300.0 * step * n / 3600.0));
  }
  std::vector<float> a = values("Arbeit", 0, 5), b = values("ArbeitS", 0, 5);
  for (int n = 0; n < 5; n++) {
    // The energies are tiny, 1000 * 0.2 / 3600 = 0.056 Wh after one step, so expect_near's flat
    // 1e-5 would be too loose. The floor of 1e-3 keeps a small tolerance for the first record,
    // where the expected value is 0.
    EXPECT_NEAR(active[n], a[n], 1e-4 * std::max(1e-3f, active[n]));
    EXPECT_NEAR(apparent[n], b[n], 1e-4 * std::max(1e-3f, apparent[n]));
  }
}

TEST_F(RmsPrepTest, MissingInputsHideTheDerivedEntries) {
  list("VarList_TSH.csv", power_list(4));
  stamps({0}, {0});
  for (int k = 0; k < 3; k++) {
    phase("U", k, {1});
    phase("P", k, {1});
    phase("Q", k, {1});
  }
  // "I" is absent: its entry is hidden, and so are those derived from it.
  ASSERT_EQ(0, rms_prep(buffer_.get(), 3, 0, 10, 0));
  EXPECT_EQ(-1, find("Irms"));
  EXPECT_EQ(-1, find("S"));
  EXPECT_EQ(-1, find("Lambda"));
  // CosPhi needs P and Q and the active energy needs P, so both survive without the current.
  EXPECT_GE(find("CosPhi"), 0);
  EXPECT_GE(find("Arbeit"), 0);
}

TEST_F(RmsPrepTest, OtherKindsFreeTheBufferAndDayControlsFollowTheKind) {
  const int panel = NewPanel(0, "rms", 0, 0, 300, 300);
  // The preparation moves controls 27 and 28 by number, so controls are added until number 28
  // exists.
  for (int c = NewCtrl(panel, CTRL_NUMERIC, "", 0, 0); c < 28;) c = NewCtrl(panel, CTRL_NUMERIC, "", 0, 0);
  buffer_->eval_panel = panel;
  struct Case {
    int kind;
    const char *list;
    // The cases alternate between 3 and 1000, so each call has to move the controls from where the
    // previous one left them. 1000 lies below the 300-high panel, out of view.
    int top;
  } cases[] = {{2, "VarList_TL.csv", 3}, {1, "VarList_TD.csv", 1000}, {3, "VarList_TSH.csv", 3},
               {6, "VarList_MW.csv", 1000}};
  stamps({0}, {0});
  for (const Case &c : cases) {
    list(c.list, power_list(4));
    ASSERT_EQ(0, rms_prep(buffer_.get(), c.kind, 0, 10, 0));
    for (int control : {27, 28}) {
      int top = 0;
      GetCtrlAttribute(panel, control, ATTR_TOP, &top);
      EXPECT_EQ(c.top, top) << c.list;
    }
  }
  EXPECT_EQ(0, rms_prep(buffer_.get(), 9, 0, 10, 0));
  EXPECT_EQ(1, buffer_->buffers_freed);
  DiscardPanel(panel);
}

// ---- Ripple control

TEST_F(PrepListTest, SignalFrequencyFromTheSamplesOrTheCentre) {
  using evalfix::set_slot;
  InfoBuffer *b = buffer_.get();
  evalfix::name_entry(b, 0, "tmp_sampletime");
  set_slot<float>(b, 0, 0, {1.0f / 6400.0f});
  evalfix::name_entry(b, 1, "tmp_RuMittfreq");
  set_slot<float>(b, 1, 0, {187.3f});
  evalfix::name_entry(b, 2, "tmp_RuBandBreite");
  set_slot<float>(b, 2, 0, {20.0f});
  evalfix::name_entry(b, 3, "tmp_NrofRund");
  set_slot<float>(b, 3, 0, {1.0f});
  std::vector<short> sine(4096);
  // 120 whole periods in 4096 samples at 6400 Hz make 120 * 6400 / 4096 = 187.5 Hz. The centre is
  // set to 187.3 so that the text tells which source was used.
  for (int i = 0; i < 4096; i++) sine[i] = static_cast<short>(std::lround(10000 * std::sin(2 * M_PI * 120 * i / 4096.0)));
  evalfix::name_entry(b, 4, "tmp_xtheader");
  set_slot<short>(b, 4, 0, sine);
  char text[16];
  SignallingVoltageFrequency(b, text);
  EXPECT_STREQ("187.5", text);
  b->entry_count = 4;  // no samples
  SignallingVoltageFrequency(b, text);
  EXPECT_STREQ("187.3", text);
  // The entry is looked up by its name text, so renaming it takes the centre away as well and
  // leaves 0.0.
  std::snprintf(b->entries[1].text, sizeof b->entries[1].text, "%s", "other");
  SignallingVoltageFrequency(b, text);
  EXPECT_STREQ("0.0", text);
}

// A list that names the centre frequency with a one- or two-byte element
// holds no float there: it counts as missing, never read past its bytes.
TEST_F(PrepListTest, SignalCentreOfNarrowerElementsIsMissing) {
  using evalfix::set_slot;
  InfoBuffer *b = buffer_.get();
  evalfix::name_entry(b, 0, "tmp_RuMittfreq");
  for (int size : {1, 2}) {
    set_slot<uint8_t>(b, 0, 0, std::vector<uint8_t>(static_cast<size_t>(size), 0x43), 1, size);
    char text[16] = "";
    SignallingVoltageFrequency(b, text);
    EXPECT_STREQ("0.0", text) << size;
  }
  // The same entry with a four-byte float is accepted, which shows that the element width caused
  // the 0.0 above.
  set_slot<float>(b, 0, 0, {187.3f});
  char text[16] = "";
  SignallingVoltageFrequency(b, text);
  EXPECT_STREQ("187.3", text);
}

// The time in the first pass, the signal's quantities in the second.
std::vector<Row> ripple_list() {
  std::vector<Row> rows = {row("Time", "t", 1, 0, 4, "VAL_UNSIGNED_INTEGER"), row("Urms", "U", 1),
                           row("Irms", "I", 1), row("P", "P", 1), row("Lambda", "", 1, 1),
                           row("Status_Urms", "sU", 1, 0, 4, "VAL_UNSIGNED_INTEGER"),
                           row("Status_Irms", "sI", 1, 0, 4, "VAL_UNSIGNED_INTEGER"),
                           row("Status_P", "sP", 1, 0, 4, "VAL_UNSIGNED_INTEGER"),
                           row("Status_Lambda", "", 1, 1, 4, "VAL_UNSIGNED_INTEGER")};
  // Starts at 1 so that Time keeps the row's default pass.
  for (size_t i = 1; i < rows.size(); i++) rows[i].pass = 2;
  return rows;
}

TEST_F(PrepListTest, RippleLambdaIsActiveOverApparentPower) {
  list("VarList_RND.csv", ripple_list());
  put<uint32_t>("t", 1, {0, 10});
  // Mean squares again: 2.3 V and 0.5 A give 1.15 VA, and 1 W / 1.15 is 0.869565. The second
  // record has no voltage, so its apparent power is 0 and the ratio must come out as 0 instead of
  // a division by zero.
  put<float>("U", 1, {5.29f, 0.0f});
  put<float>("I", 1, {0.25f, 0.25f});
  put<float>("P", 1, {1.0f, 1.0f});
  put<uint32_t>("sU", 1, {1, 0});
  put<uint32_t>("sI", 1, {2, 0});
  put<uint32_t>("sP", 1, {4, 8});
  prepfix::loader().records = 2;
  ASSERT_EQ(0, rnd_prep(buffer_.get(), 9, 0, 100, 0));
  const int e = find("Lambda");
  ASSERT_GE(e, 0);
  std::vector<float> lambda = evalfix::slot_values<float>(buffer_.get(), e, 0, 2);
  EXPECT_NEAR(1.0 / std::sqrt(5.29 * 0.25), lambda[0], 1e-6);
  EXPECT_NEAR(0.869565, lambda[0], 1e-6);
  EXPECT_EQ(0.0f, lambda[1]) << "no signal, no ratio";
  // Lambda's status gathers the bits of its three inputs, 1 | 2 | 4 = 7. The second record keeps
  // P's 8 although its ratio is 0.
  EXPECT_EQ((std::vector<uint32_t>{7, 8}),
            evalfix::slot_values<uint32_t>(buffer_.get(), find("Status_Lambda"), 0, 2));
  // Header texts carry the frequency: without the auxiliary entries 0.0.
  EXPECT_NE(std::string::npos, std::string(buffer_->entries[e].text).find("6001 0.0#"));

  // Without P the ratio cannot be formed, so the next preparation on the same buffer must hide the
  // Lambda entry it showed before.
  prepfix::loader().variables.erase({"P", 1});
  ASSERT_EQ(0, rnd_prep(buffer_.get(), 9, 0, 100, 0));
  EXPECT_EQ(-1, find("Lambda"));
  // Availability: no frequency in the header texts.
  ASSERT_EQ(0, rnd_prep(buffer_.get(), 9, 0, 0, 1));
  EXPECT_NE(std::string::npos, std::string(buffer_->entries[find("Urms")].text).find("6001#"));
}

}  // namespace
