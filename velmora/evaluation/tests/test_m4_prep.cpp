// The feeder preparation over the stand-in loader and the online snapshot
// file, its derived values against closed forms, the feeder labels and the
// sums over feeders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/m4_naming.h"
#include "evaluation/m4_online_file.h"
#include "evaluation/m4_prep.h"
#include "evaluation/m4_sums.h"
#include "link/remote_files.h"
#include "online/online_feeders.h"
#include "prep_list_fixture.h"
#include "shell/progress_text_dialog.h"
#include "shell/shell_standins.h"
#include "shell/tests/shell_fixture.h"
#include "shell/vlm695.h"

using prepfix::put;

namespace {
// Element numbers of the feeder list: current of feeder f, phase p (the
// transformer's fourth input is element 4), power of feeder f, phase p.
int current_element(int f, int p) { return f == 0 ? p : 4 + 3 * (f - 1) + p; }
// Unlike the currents, the powers have no fourth transformer input, so each feeder takes exactly
// three elements. Feeder 2, phase 1 is power element 7 but current element 4 + 3 + 1 = 8, and the
// last numbers are 36 and 37.
int power_element(int f, int p) { return 3 * f + p; }
// A hidden entry keeps its place under a name of blanks. Tests compare the whole string, so the
// number of blanks matters.
const char kHidden[] = "                                   ";

// Tests fill the loader with record_all, change single variables with put or drop, run prep and
// then look entries up by name, because an entry's index shifts when a whole family is absent.
class M4PrepTest : public PrepListTest {
 protected:
  void TearDown() override {
    // The formula setting and the feeder selection lie outside the fixture object, so values left
    // here would change Lambda or the line sums of a later test.
    WriteAppIniFile_Integer("PowerFactor", "CalculationFormula", 0);
    for (int &flag : m4_sum_selection) flag = 0;
    PrepListTest::TearDown();
  }
  // Where the literal has another type than the variable, the caller names T, as in
  // same<int32_t>(n, 96000), so that the vector fits the put it is passed to.
  template <typename T>
  static std::vector<T> same(int n, T value) {
    return std::vector<T>(static_cast<size_t>(n), value);
  }
  // Every variable over n records one minute apart: U 230 V, current
  // element e carries e amperes, active power element e 1000 e W and
  // reactive power 100 e VAr; maxima and minima the same.
  void record_all(int n, bool reactive = true) {
    // The loader's record count is set apart from the vectors, so each vector put for a test must
    // also hold n values.
    prepfix::loader().records = n;
    put<double>("sampletime", 1, same(n, 1.0 / 25600));
    // The W checks count 96000 as a 60 s interval, the same distance as between the time stamps
    // below.
    put<int32_t>("MeanInterval", 1, same<int32_t>(n, 96000));
    put<float>("nominalVoltage", 1, same(n, 230.0f));
    std::vector<uint32_t> seconds;
    for (int k = 0; k < n; k++) seconds.push_back(3600u + 60u * k);
    put<uint32_t>("time", 1, seconds);
    put<uint32_t>("timelo", 1, same<uint32_t>(n, 0));
    for (const char *u : {"U", "Umax", "Umin"})
      for (int p = 1; p <= 3; p++) put<float>(u, p, same(n, 230.0f * 230.0f));
    // The 37 currents are four transformer inputs plus three phases for each of eleven feeders.
    // The powers below stop at 36.
    for (const char *i : {"I", "Imax", "Imin"})
      for (int e = 1; e <= 37; e++) put<float>(i, e, same(n, static_cast<float>(e * e)));
    for (const char *pw : {"P", "Pmax", "Pmin"})
      for (int e = 1; e <= 36; e++) put<float>(pw, e, same(n, 1000.0f * e));
    // This only skips the puts. Reactive power put by an earlier call in the same test stays in
    // the loader.
    if (!reactive) return;
    for (const char *q : {"Q", "Qmax", "Qmin"})
      for (int e = 1; e <= 36; e++) put<float>(q, e, same(n, 100.0f * e));
  }
  // Call this after record_all, which would put the variable back.
  void drop(const char *name, int element) { prepfix::loader().variables.erase({name, element}); }
  int prep(int kind = 11, int availability = 0) {
    return m4_prep(buffer_.get(), kind, 100.0, 200.0, availability, "");
  }
  std::string name(int e) const { return buffer_->entries[e].text; }
  // The first entry whose name begins with the four words and a blank.
  int entry(const std::string &words) const {
    for (int e = 0; e < buffer_->entry_count; e++)
      if (name(e).compare(0, words.size() + 1, words + " ") == 0) return e;
    return -1;
  }
  // Copies the floats out, so the result outlives a later preparation. A slot without a buffer
  // gives an empty vector, which then fails the size check of expect_m4_values. Not meant for the
  // two time entries, which carry another data type.
  std::vector<float> values(const std::string &words, int slot) const {
    const int e = entry(words);
    EXPECT_GE(e, 0) << words;
    if (e < 0) return {};
    const InfoBufferSlot &s = buffer_->entries[e].slots[slot];
    if (!s.data) return {};
    const float *v = static_cast<const float *>(s.data);
    return std::vector<float>(v, v + s.count);
  }
  // Gives the bare pointer so that a test can ask whether a slot has a buffer at all. An unknown
  // name also returns null but records a failure, so a misspelt name cannot pass as a missing
  // buffer.
  const void *data(const std::string &words, int slot) const {
    const int e = entry(words);
    EXPECT_GE(e, 0) << words;
    return e < 0 ? nullptr : buffer_->entries[e].slots[slot].data;
  }
};

// The tolerance is relative with a floor: 20600 may differ by about 0.2, 0.5 by 0.00001. The size
// assertion leaves only this helper, and the calling test runs on.
void expect_m4_values(const std::vector<float> &got, const std::vector<double> &want, const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < want.size(); k++)
    EXPECT_NEAR(got[k], want[k], 1e-5 * std::max(1.0, std::fabs(want[k]))) << what << " record " << k;
}

TEST_F(M4PrepTest, AllVariablesGiveTheMeasuredThenTheDerivedEntries) {
  record_all(2);
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(buffer_->entry_count, 301);
  EXPECT_EQ(name(0), "Time                        #[]#0#");
  EXPECT_EQ(name(1), "timelo                      #[]#0#");
  // The measured entries are two for time, three for U and three runs of twelve feeders for each
  // of I, P and Q: 2 + 3 + 3 * 36 = 113. The last has index 112 and the derived ones start at 113.
  EXPECT_EQ(name(112).substr(0, 25), "Q min 1N Abgang 11       ");
  EXPECT_EQ(name(113).substr(0, 25), "S rms 1N Trafo           ");
  EXPECT_EQ(name(300).substr(0, 25), "Wq rms Line NoName       ");
  EXPECT_EQ(name(entry("I rms 1N Abgang 10")), "I rms 1N Abgang 10        39009#[A]#1#");
  EXPECT_EQ(name(2), "U rms 1N NoName          39005#[V]#1#");
  EXPECT_EQ(buffer_->file_type_kind, 11);
  EXPECT_EQ(buffer_->buffers_freed, 0);
  EXPECT_EQ(buffer_->span_start, 100.0);
  EXPECT_EQ(buffer_->span_end, 200.0);

  // The prefix search for feeder 1 stops at feeder 1, not 10 or 11.
  unsigned short found = 0;
  find_infobuf(buffer_.get(), "I rms 1N", "", "Abgang 1", &found);
  EXPECT_EQ(found, entry("I rms 1N Abgang 1"));
  EXPECT_EQ(name(found).substr(0, 18), "I rms 1N Abgang 1 ");

  for (int e = 0; e < buffer_->entry_count; e++) {
    const InfoBufferEntry &x = buffer_->entries[e];
    const std::string n = name(e);
    const bool current = n.compare(0, 2, "I ") == 0 && n.find(" 1N ") != std::string::npos;
    const bool trafo = n.find("Trafo") != std::string::npos;
    // The transformer's 1N current is the one that has a fourth slot, for its fourth input. The
    // other feeders have one slot per phase.
    if (current) {
      EXPECT_EQ(x.slot_count, trafo ? 4 : 3) << n;
    }
    if (n.compare(0, 6, "Lambda") == 0 || n.compare(0, 6, "CosPhi") == 0) {
      EXPECT_EQ(n.substr(n.size() - 5), "#[1]#") << n;
    }
    // With every variable present no slot may lack its buffer, which includes the line entries
    // that no sum has filled yet.
    for (int s = 0; s < x.slot_count; s++) {
      EXPECT_EQ(x.slots[s].count, 2) << n;
      EXPECT_EQ(x.slots[s].element_size, 4) << n;
      EXPECT_NE(x.slots[s].data, nullptr) << n << " slot " << s;
    }
    EXPECT_EQ(x.data_type, e < 2 ? 7 : 3) << n;
  }
  EXPECT_STREQ(buffer_->entries[2].unit_group, "UL ");
  EXPECT_STREQ(buffer_->entries[5].unit_group, "IL ");
  EXPECT_EQ(buffer_->entries[entry("U rms 1N NoName")].eval_type, 1);
  EXPECT_EQ(buffer_->entries[entry("W rms 1N Trafo")].eval_type, 16);
  EXPECT_EQ(buffer_->entries[entry("W rms 1N Trafo")].y_unit, 600);
  EXPECT_EQ(buffer_->entries[entry("CosPhi rms 1N Trafo")].y_unit, 800);
  EXPECT_EQ(buffer_->entries[entry("I rms Line NoName")].y_unit, 200);
  // The transformer's fourth input is its fourth sub-value: 4 A.
  expect_m4_values(values("I rms 1N Trafo", 3), {16.0, 16.0}, "fourth input");
  // Outgoing feeder 10, phase 2 is current element 4 + 27 + 2.
  expect_m4_values(values("I rms 1N Abgang 10", 1), {33.0 * 33, 33.0 * 33}, "feeder 10 phase 2");
  expect_m4_values(values("Q rms 1N Abgang 11", 2), {100.0 * 36, 100.0 * 36}, "Q feeder 11 phase 3");
}

// Two kinds of absence are told apart. A family missing for all feeders gets no entries and the
// later ones move up, while one feeder missing within a family leaves a blank name at its index.
TEST_F(M4PrepTest, MissingVariablesHideOnlyTheirEntries) {
  record_all(2, false);
  ASSERT_EQ(prep(), 0);
  // The 36 are rms, maximum and minimum of Q for twelve feeders, so the derived entries now begin
  // at 77.
  EXPECT_EQ(buffer_->entry_count, 301 - 36) << "no reactive-power families";
  EXPECT_EQ(name(113 - 36).substr(0, 25), "S rms 1N Trafo           ");
  EXPECT_EQ(entry("Q rms 1N Trafo"), -1);

  record_all(2);
  // Feeder 4 has current elements 14, 15 and 16. All three phases go in each run, because an entry
  // with some phases left is not hidden.
  for (const char *run : {"I", "Imax", "Imin"})
    for (int p = 1; p <= 3; p++) drop(run, current_element(4, p));
  ASSERT_EQ(prep(), 0);
  std::vector<int> hidden;
  // Only the measured range is searched, since derived entries that need these currents may be
  // blank as well.
  for (int e = 0; e < 113; e++)
    if (name(e) == kHidden) hidden.push_back(e);
  // The three current runs start at 5, 17 and 29 with one entry per feeder in order, so feeder 4
  // is found at 9, 21 and 33.
  EXPECT_EQ(hidden, (std::vector<int>{5 + 4, 17 + 4, 29 + 4})) << "the three current entries of feeder 4";
  EXPECT_EQ(entry("I rms 1N Abgang 4"), -1);
  EXPECT_GE(entry("I rms 1N Abgang 5"), 0);
}

TEST_F(M4PrepTest, OneRecordNoRecordAndASecondPreparation) {
  record_all(1);
  ASSERT_EQ(prep(), 0);
  // A single record leaves the diagram text empty. With three records below it must be filled.
  EXPECT_STREQ(buffer_->diagram_text, "");
  EXPECT_EQ(values("S rms 1N Abgang 3", 0).size(), 1u);
  EXPECT_EQ(values("Wq rms Line NoName", 2).size(), 1u);

  // A second preparation releases every buffer of the first (the
  // sanitizer build sees a leak otherwise).
  record_all(3);
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(values("S rms 1N Abgang 3", 0).size(), 3u);
  EXPECT_STRNE(buffer_->diagram_text, "");

  // No record in the span: nothing prepared, the buffer empty and invalid.
  prepfix::loader().records = 0;
  // The buffer still holds the three-record preparation here, so the checks show that a failed
  // call clears the old entries too.
  EXPECT_EQ(m4_prep(buffer_.get(), 11, 0.0, 0.0, 0, ""), -1);
  EXPECT_EQ(buffer_->entry_count, 0);
  EXPECT_EQ(buffer_->buffers_freed, 1);
  EXPECT_EQ(prepfix::loader().lastMode, -1);

  // Availability without records: the names of present variables stay.
  ASSERT_EQ(prep(11, 1), 0);
  // The loader still has zero records, so it is the availability flag alone that turns the failure
  // above into a success with names but no buffers.
  EXPECT_EQ(prepfix::loader().lastMode, 0);
  EXPECT_GE(entry("CosPhi rms 1N Abgang 2"), 0);
  EXPECT_EQ(data("CosPhi rms 1N Abgang 2", 0), nullptr);
  EXPECT_EQ(data("W rms 1N Abgang 2", 0), nullptr);
  EXPECT_EQ(data("W rms 3N Abgang 2", 0), nullptr);
}

// Feeder 1, phase 1 over one record per case.
struct PowerCase {
  // u2 and i2 are squares as in record_all, so 100 stands for 10 A. The powers keep their sign.
  float u2, i2, p, q;
};
// In order: P zero, Q negative, Q zero, no voltage, no current, P negative, and the plain case.
// Together they reach each zero and sign rule of the three derived values.
const PowerCase kPowerCases[] = {
    {230.0f * 230, 100, 0, 500},       {230.0f * 230, 100, 1000, -500}, {230.0f * 230, 100, 1000, 0},
    {0, 100, 1000, 500},               {230.0f * 230, 0, 1000, 500},    {230.0f * 230, 100, -1000, 500},
    {230.0f * 230, 100, 1000, 500}};

TEST_F(M4PrepTest, ApparentPowerPowerFactorAndCosPhiOfAPhase) {
  for (int formula : {0, 1}) {
    // Written before prep, so that the preparation of this round works with the formula under
    // test.
    WriteAppIniFile_Integer("PowerFactor", "CalculationFormula", formula);
    const int n = static_cast<int>(std::size(kPowerCases));
    record_all(n);
    std::vector<float> u2, i2, p, q;
    std::vector<double> s, lambda, cosphi;
    for (const PowerCase &c : kPowerCases) {
      u2.push_back(c.u2);
      i2.push_back(c.i2);
      p.push_back(c.p);
      q.push_back(c.q);
      // With 230 V and 10 A this is 2300 VA.
      const double apparent = std::sqrt(double(c.u2)) * std::sqrt(double(c.i2));
      s.push_back(apparent);
      // Without apparent power Lambda is 0 instead of a division by zero. Otherwise 1000 W over
      // 2300 VA gives 0.435, and under formula 0 a negative Q turns it into -0.435.
      double l = apparent > 0 ? std::fabs(c.p) / apparent : 0.0;
      if (formula == 0 && c.q < 0) l = -l;
      lambda.push_back(l);
      // The sign comes from Q under both formulas and never from P: 1000 W with -500 VAr gives
      // -0.894, while -1000 W with 500 VAr gives +0.894. Testing P for zero first also avoids 0/0.
      double cp = c.p == 0 ? 0.0 : std::fabs(c.p) / std::hypot(double(c.p), double(c.q));
      cosphi.push_back(c.q < 0 ? -cp : cp);
    }
    put<float>("U", 1, u2);
    put<float>("I", current_element(1, 1), i2);
    put<float>("P", power_element(1, 1), p);
    put<float>("Q", power_element(1, 1), q);
    ASSERT_EQ(prep(), 0);
    expect_m4_values(values("S rms 1N Abgang 1", 0), s, "S");
    expect_m4_values(values("Lambda rms 1N Abgang 1", 0), lambda, "Lambda formula " + std::to_string(formula));
    expect_m4_values(values("CosPhi rms 1N Abgang 1", 0), cosphi, "CosPhi");
  }
}

TEST_F(M4PrepTest, EnergiesAndThreePhaseTotals) {
  // Records at 0, 60 and 180 s (one missing): W counts the nominal 60 s
  // interval, Wq the real distance.
  record_all(3);
  put<uint32_t>("time", 1, {3600, 3660, 3780});
  // 3600 W add 1 Wh per second, so the expected energies read directly as seconds.
  put<float>("P", power_element(2, 1), {3600, 3600, 3600});
  put<float>("Q", power_element(2, 1), {3600, 3600, 3600});
  ASSERT_EQ(prep(), 0);
  // The energy is a running sum that starts at 0, as nothing precedes the first record. The third
  // record adds 60 although 120 s have passed.
  expect_m4_values(values("W rms 1N Abgang 2", 0), {0, 60, 120}, "W");
  expect_m4_values(values("Wq rms 1N Abgang 2", 0), {0, 60, 180}, "Wq");
  // Feeder 2's currents are elements 8, 9, 10; its powers 7, 8, 9.
  expect_m4_values(values("I rms 3N Abgang 2", 0), {27, 27, 27}, "I 3N");
  // Phase 1 was set to 3600 W. Phases 2 and 3 keep 8000 and 9000 W from record_all, which makes
  // 20600 W.
  expect_m4_values(values("P rms 3N Abgang 2", 0), {3600 + 17000, 3600 + 17000, 3600 + 17000}, "P 3N");
  const double s3 = 230.0 * (8 + 9 + 10);
  expect_m4_values(values("S rms 3N Abgang 2", 0), {s3, s3, s3}, "S 3N");
  // 20600 W over 6210 VA is about 3.32. The test values are not physical, and the ratio is
  // expected as it is, not limited to 1.
  expect_m4_values(values("Lambda rms 3N Abgang 2", 0), {20600 / s3, 20600 / s3, 20600 / s3}, "Lambda 3N");
  const double wq3 = 0;  // phases 2 and 3 of Q at 800 and 900 VAr over 60 and 120 s
  // Phase 1 adds 60 and 180. The 1700 VAr of the other two add 28.3 after 60 s and 85 after 180 s,
  // so the totals are 0, 88.3 and 265.
  expect_m4_values(values("Wq rms 3N Abgang 2", 0), {wq3, 60 + 1700.0 / 60, 180 + 1700.0 / 20}, "Wq 3N");
  for (int p = 0; p < 3; p++) expect_m4_values(values("I rms Line NoName", p), {0, 0, 0}, "Line before a sum");

  record_all(2);
  put<uint32_t>("time", 1, {3600, 7200});
  // The hour counts with the power of its closing record: 1000 VAr give 1000, where a mean with
  // the preceding 0 would give 500.
  put<float>("Q", power_element(0, 1), {0, 1000});
  ASSERT_EQ(prep(), 0);
  expect_m4_values(values("Wq rms 1N Trafo", 0), {0, 1000}, "Wq over an hour");
}

// Each drop removes one source: the voltage of phase 1, Q of feeder 5 in phase 2, the current of
// feeder 6 in phase 3, and the interval. An entry can then keep its name while the slot that needs
// the source stays null.
TEST_F(M4PrepTest, AnEntryWithAMissingSourceKeepsNoBuffer) {
  record_all(2);
  drop("U", 1);
  drop("Q", power_element(5, 2));
  drop("I", current_element(6, 3));
  prepfix::loader().variables.erase({"MeanInterval", 1});
  ASSERT_EQ(prep(), 0);
  EXPECT_EQ(data("S rms 1N Trafo", 0), nullptr) << "P present, U absent";
  EXPECT_NE(data("S rms 1N Trafo", 1), nullptr);
  EXPECT_EQ(data("Lambda rms 1N Abgang 5", 1), nullptr) << "Q is read under formula 0";
  EXPECT_EQ(entry("CosPhi rms 1N Abgang 5"), -1) << "hidden";
  EXPECT_EQ(data("I rms 3N Abgang 6", 0), nullptr) << "phase 3 absent";
  // A three-phase total needs all its phases, so one missing source leaves the total without a
  // buffer instead of giving a partial sum.
  EXPECT_EQ(data("S rms 3N Trafo", 0), nullptr);
  EXPECT_EQ(data("Q rms 3N Abgang 5", 0), nullptr);
  EXPECT_EQ(data("CosPhi rms 3N Abgang 5", 0), nullptr);
  EXPECT_EQ(entry("W rms 1N Trafo"), -1) << "no W without MeanInterval";
  EXPECT_EQ(entry("W rms 3N Trafo"), -1);
  // The 24 are the W entries of twelve feeders, once per phase and once as totals. The hidden
  // CosPhi entry of feeder 5 still counts.
  EXPECT_EQ(buffer_->entry_count, 301 - 24);
}

TEST_F(M4PrepTest, TheLabelsFollowTheDefinitionAndTheKindBeingPrepared) {
  // The keys count from 1 and the entry names from 0, so "Abgang2" describes "Abgang 1". The text
  // before the @ is the name, the text after it the description.
  definition({{"Abgang2", {"Pump@Main pump"}},
              {"Aktiv2", {"1"}},
              {"Abgang2Phase1", {"R@red"}},
              {"Einheit", {"1"}},
              {"Unit2", {"kA"}},
              {"Abgang3", {"Fan@"}},
              {"Aktiv3", {"0"}}});
  char names[6][kInfoCaptionSize] = {};
  char description[kInfoDescriptionSize] = "", unit[kInfoFeederUnitSize] = "";
  get_mapping_names(11, "I rms 1N Abgang 1        39009#[A]#1#", 0, names, description, unit);
  EXPECT_STREQ(names[0], "Pump");
  EXPECT_STREQ(names[1], "R");
  EXPECT_STREQ(description, "Main pump");
  EXPECT_STREQ(unit, "[kA]");
  get_mapping_names(11, "P rms 1N Abgang 1        39015#[W]#1#", 0, names, description, unit);
  EXPECT_STREQ(unit, "") << "only currents carry the custom unit";
  get_mapping_names(11, "I rms 1N Abgang 2        39009#[A]#1#", 0, names, description, unit);
  // The array still holds "Pump" from the calls before, so this also shows that an inactive
  // feeder's name is cleared.
  EXPECT_STREQ(names[0], "") << "inactive feeder";
  get_mapping_names(11, "U rms 1N NoName          39005#[V]#1#", 0, names, description, unit);
  EXPECT_STREQ(names[0], "");

  // The first preparation of a buffer already labels as its own kind.
  record_all(1);
  ASSERT_EQ(prep(), 0);
  EXPECT_STREQ(buffer_->entries[entry("I rms 1N Abgang 1")].buffer_captions[0], "Pump");
  EXPECT_STREQ(buffer_->entries[entry("I rms 1N Abgang 1")].feeder_unit, "[kA]");
}

// The online snapshot through a share the test maps onto its folder.
class M4OnlineTest : public M4PrepTest {
 protected:
  void SetUp() override {
    M4PrepTest::SetUp();
    useMessages({"38.001\tFeeder data", "38.002\tCancel", "38.003\tRequesting", "38.004\tReading"});
    std::filesystem::create_directories(file("rec"));
    // The share name is mapped to the test folder before connecting, so that a path on the share
    // leads to the file that snapshot() names.
    WriteAppIniFile("Shares", "M4REC", file("rec").c_str(), 0);
    connectAs(0, "\\\\M4REC");
  }
  std::string snapshot() const { return file("rec/00000001.rt"); }
  // A script writes the file, so python3 must be on the path. A length below the default gives a
  // truncated snapshot.
  void write_snapshot(int length = kM4SnapshotBytes) {
    const std::string line = "python3 '" + std::string(EVALUATION_TEST_DIR) + "/m4_snapshot.py' '" + snapshot() +
                             "' " + std::to_string(length);
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
};

// Reads the first value of a slot. The slot must have been filled, and T must be the type stored
// there, since nothing checks it.
template <typename T>
T value_of(void *const *record, int slot) {
  return *static_cast<const T *>(record[slot]);
}

TEST_F(M4OnlineTest, TheSnapshotFillsEverySlotFromItsBlock) {
  write_snapshot();
  std::vector<void *> record(341, nullptr);
  ASSERT_EQ(getonlinedata_m4(record.data()), 0);
  EXPECT_FALSE(std::filesystem::exists(snapshot())) << "removed after a complete read";
  EXPECT_DOUBLE_EQ(value_of<double>(record.data(), 0), 1.0 / 25600);
  EXPECT_EQ(value_of<int32_t>(record.data(), 1), 96000);
  EXPECT_EQ(value_of<float>(record.data(), 2), 230.0f);
  EXPECT_EQ(value_of<uint32_t>(record.data(), 3), 3600u);
  // This value is above the largest signed 32-bit number, so it would show a slot read as signed.
  EXPECT_EQ(value_of<uint32_t>(record.data(), 4), 2147483648u);
  // The snapshot holds three blocks of 112 floats: 3 voltages, 37 currents, 36 active and 36
  // reactive powers. Float n of block b has the value 1000 b + n + 0.5, so slot 51, the first
  // current of block 1, must read 1003.5.
  struct Run {
    int firstSlot, count, block, firstFloat;
  };
  const Run runs[] = {{5, 3, 0, 0},     {8, 3, 1, 0},     {11, 3, 2, 0},    {14, 37, 0, 3},
                      {51, 37, 1, 3},   {88, 37, 2, 3},   {125, 36, 0, 40}, {161, 36, 1, 40},
                      {197, 36, 2, 40}, {233, 36, 0, 76}, {269, 36, 1, 76}, {305, 36, 2, 76}};
  // Starts at 5 for the head slots checked above, so the final 341 shows that the runs add up to
  // the whole record.
  int covered = 5;
  for (const Run &r : runs)
    for (int k = 0; k < r.count; k++, covered++)
      EXPECT_EQ(value_of<float>(record.data(), r.firstSlot + k), r.block * 1000 + r.firstFloat + k + 0.5f)
          << "slot " << r.firstSlot + k;
  EXPECT_EQ(covered, 341);
  // getonlinedata_m4 leaves one allocated buffer in each slot, and the caller has to free them.
  for (void *p : record) std::free(p);
}

TEST_F(M4OnlineTest, AShortFileIsRefusedAndKept) {
  // One byte too few is enough for a refusal, and then no slot may be allocated and the file
  // stays.
  write_snapshot(kM4SnapshotBytes - 1);
  std::vector<void *> record(341, nullptr);
  EXPECT_EQ(getonlinedata_m4(record.data()), -1);
  EXPECT_TRUE(std::filesystem::exists(snapshot()));
  for (void *p : record) EXPECT_EQ(p, nullptr);
  std::filesystem::remove(snapshot());
  EXPECT_EQ(m4_prep(buffer_.get(), 17, 5.0, 5.0, 0, ""), -1) << "no snapshot";
  EXPECT_EQ(buffer_->entry_count, 0);
}

TEST_F(M4OnlineTest, TheOnlinePreparationAndACancelBeforeTheRead) {
  write_snapshot();
  ASSERT_EQ(m4_prep(buffer_.get(), 17, 5.0, 5.0, 0, ""), 0);
  EXPECT_EQ(buffer_->entry_count, 301);
  EXPECT_EQ(buffer_->file_type_kind, 17);
  expect_m4_values(values("U max 1N NoName", 2), {1002.5}, "U max phase 3");
  // Current element 5 follows three voltages and four transformer currents, so it is float 7 of
  // block 0 and reads 7.5.
  expect_m4_values(values("I rms 1N Abgang 1", 0), {7.5}, "I feeder 1 phase 1");
  expect_m4_values(values("Q min 1N Abgang 11", 2), {2111.5}, "Q min feeder 11 phase 3");
  EXPECT_EQ(buffer_->entries[entry("Lambda rms 1N Trafo")].eval_type, 30);
  // For the file kind the same entry has 200 here, whereas the W line entry has 600 in both kinds.
  EXPECT_EQ(buffer_->entries[entry("I rms Line NoName")].y_unit, 0);
  EXPECT_EQ(buffer_->entries[entry("W rms Line NoName")].y_unit, 600);
  expect_m4_values(values("W rms 1N Abgang 4", 1), {0}, "energy of one record");

  // A cancel pressed while the first message shows: nothing is read.
  write_snapshot();
  cvi_test_at(0.0, [] {
    void *d = nullptr;
    GetPanelAttribute(GetActivePopup(), ATTR_CALLBACK_DATA, &d);
    if (d) static_cast<ProgressTextDialogData *>(d)->cancelRequested = 1;
  });
  // A cancel is not an error: the result is 0, and the entries without data remain as blank names.
  ASSERT_EQ(m4_prep(buffer_.get(), 17, 5.0, 5.0, 0, ""), 0);
  EXPECT_TRUE(std::filesystem::exists(snapshot())) << "not read";
  EXPECT_EQ(buffer_->entry_count, 301 - 36 - 24) << "no reactive power and no active energy without data";
  for (int e = 2; e < 113 - 36; e++) EXPECT_EQ(name(e), kHidden) << e;
}

// The online kind takes its labels from the recorder's feeder settings as
// the online display last read them, never from the definition.
TEST_F(M4OnlineTest, OnlineLabelsComeFromTheRecordersFeederSettings) {
  definition({{"Abgang2", {"Pump@Main pump"}}, {"Aktiv2", {"1"}}, {"Einheit", {"1"}}, {"Unit2", {"kA"}}});
  auto reply = [](bool units) {
    std::string text = "OK 1000 2008 5 17 138 12 0 0\r\n[[Aktiv]]";
    // The first flag stands on the header's own line. Feeders 1 and 4 are active.
    for (int f = 0; f < 12; f++) text += std::string(" ") + (f == 1 || f == 4 ? "1" : "0") + "\r\n";
    // Each section has twelve lines, one per feeder. The empty ones must be sent, because a line's
    // position tells its feeder.
    auto section = [&](const char *key, int feeder, const char *line) {
      text += std::string(key) + "\r\n";
      for (int f = 0; f < 12; f++) text += std::string(f == feeder ? line : "") + "\r\n";
    };
    section("[[Abgang]]", 1, "Line 1@east");
    section("[[AbgangPhase1]]", 1, "R@red");
    section("[[AbgangPhase3]]", 1, "T");
    if (units) section("[[Einheit]]", 1, "mA");
    return text;
  };
  OnlineFeederRows rows;
  OnlineFeeders_Reset();
  OnlineFeeders_ReadReply(reply(true).c_str(), &rows);

  char names[6][kInfoCaptionSize] = {};
  char description[kInfoDescriptionSize] = "kept", unit[kInfoFeederUnitSize] = "";
  get_mapping_names(17, "I rms 1N Abgang 1        39009#[A]#1#", 0, names, description, unit);
  // The name ends at the @ and is filled with blanks to ten characters, unlike the phase names.
  EXPECT_STREQ(names[0], "Line 1    ") << "the online name, not the definition's \"Pump\"";
  EXPECT_STREQ(names[1], "R");
  EXPECT_STREQ(names[2], "");
  EXPECT_STREQ(names[3], "T");
  EXPECT_STREQ(unit, "[mA]");
  EXPECT_STREQ(description, "kept") << "the online settings carry no description";
  get_mapping_names(17, "P rms 1N Abgang 1        39015#[W]#1#", 0, names, description, unit);
  EXPECT_STREQ(unit, "") << "only currents carry the custom unit";
  get_mapping_names(17, "I rms 1N Abgang 2        39009#[A]#1#", 0, names, description, unit);
  EXPECT_STREQ(names[0], "") << "inactive online, though active in the definition";
  EXPECT_STREQ(unit, "[]") << "the reply's empty unit line is the feeder's unit";

  // A preparation of the online kind labels its entries so, even when the
  // buffer was last prepared for the file kind.
  record_all(1);
  ASSERT_EQ(prep(), 0);
  write_snapshot();
  ASSERT_EQ(m4_prep(buffer_.get(), 17, 5.0, 5.0, 0, ""), 0);
  const InfoBufferEntry &current = buffer_->entries[entry("I rms 1N Abgang 1")];
  EXPECT_STREQ(current.buffer_captions[0], "Line 1    ");
  EXPECT_STREQ(current.buffer_captions[1], "R");
  EXPECT_STREQ(current.feeder_unit, "[mA]");

  // A reply without units drops the custom unit.
  OnlineFeeders_ReadReply(reply(false).c_str(), &rows);
  // Only the unit section is left out of this reply, so the names must survive while the unit goes
  // back to empty.
  get_mapping_names(17, "I rms 1N Abgang 1        39009#[A]#1#", 0, names, description, unit);
  EXPECT_STREQ(unit, "");
  EXPECT_STREQ(names[0], "Line 1    ");
  OnlineFeeders_Reset();
}

// Line sums over the prepared feeders of record_all.
TEST_F(M4PrepTest, LineSumsOverTheSelectedFeeders) {
  record_all(2);
  ASSERT_EQ(prep(), 0);
  // Spoils the first record of each phase, so that the zeros expected for an empty selection must
  // have been written by the sum.
  for (int p = 0; p < 3; p++) static_cast<float *>(buffer_->entries[entry("I rms Line NoName")].slots[p].data)[0] = 9;
  int none[12] = {};
  Summe_actual(buffer_.get(), none);
  for (const char *line : {"I rms Line NoName", "P rms Line NoName", "Q rms Line NoName", "S rms Line NoName",
                           "Lambda rms Line NoName", "CosPhi rms Line NoName", "W rms Line NoName",
                           "Wq rms Line NoName"})
    for (int p = 0; p < 3; p++) expect_m4_values(values(line, p), {0, 0}, line);

  int trafo[12] = {1};
  Summe_actual(buffer_.get(), trafo);
  EXPECT_EQ(get_summe_abgang(0), 1);
  EXPECT_EQ(get_summe_abgang(1), 0);
  // The sum adds amperes, not squares: phase 3 gives 3, not 9. The transformer's fourth input of 4
  // A goes into no phase.
  for (int p = 0; p < 3; p++) expect_m4_values(values("I rms Line NoName", p), {p + 1.0, p + 1.0}, "fourth input unused");

  int three_and_five[12] = {0, 0, 0, 1, 0, 1};
  Summe_actual(buffer_.get(), three_and_five);
  // Elements 11 and 17 make 28 A and so 6440 VA. Power elements 10 and 16 make 26000 W and 2600
  // VAr, hence a CosPhi of 0.995 and an energy of 433.3 after one minute.
  const double i = current_element(3, 1) + current_element(5, 1);
  const double pw = 1000.0 * (power_element(3, 1) + power_element(5, 1));
  const double q = 100.0 * (power_element(3, 1) + power_element(5, 1));
  const double s = 230.0 * i;
  expect_m4_values(values("I rms Line NoName", 0), {i, i}, "I");
  expect_m4_values(values("P rms Line NoName", 0), {pw, pw}, "P");
  expect_m4_values(values("S rms Line NoName", 0), {s, s}, "S");
  expect_m4_values(values("Lambda rms Line NoName", 0), {pw / s, pw / s}, "Lambda");
  const double c = pw / std::hypot(pw, q);
  expect_m4_values(values("CosPhi rms Line NoName", 0), {c, c}, "CosPhi");
  expect_m4_values(values("W rms Line NoName", 0), {0, pw / 60}, "W");
}

// add_buf_cosphi on a buffer of its own: line P, Q, S and the target.
TEST_F(M4PrepTest, LinePowerFactorAndCosPhiSigns) {
  const std::vector<float> p = {1000, 1000, 0, -1000, 1000}, q = {500, -500, -500, -500, 0},
                           s = {2000, 2000, 2000, 2000, 0};
  InfoBuffer *b = buffer_.get();
  for (int e = 1; e <= 4; e++) {
    evalfix::name_entry(b, e, ("X" + std::to_string(e)).c_str());
    b->entries[e].eval_type = 10;
    // The target starts as 7 in all records, so a record that is not written shows up.
    evalfix::set_slot<float>(b, e, 0, e == 1 ? p : e == 2 ? q : e == 3 ? s : std::vector<float>(5, 7.0f));
  }
  struct Case {
    int mode, formula;
    std::vector<double> want;
  };
  // Mode 0 divides P by S, mode 1 by the root of the squares of P and Q. The fourth record has
  // both powers negative and gives -0.5 under formula 0, as the sign follows Q. The last has no S,
  // which gives 0 in mode 0 but 1 in mode 1.
  const Case cases[] = {
      {0, 0, {0.5, -0.5, 0, -0.5, 0}},
      {0, 1, {0.5, 0.5, 0, 0.5, 0}},
      {1, 0, {1000 / std::hypot(1000, 500), -1000 / std::hypot(1000, 500), 0, -1000 / std::hypot(1000, 500), 1}},
  };
  for (const Case &c : cases) {
    WriteAppIniFile_Integer("PowerFactor", "CalculationFormula", c.formula);
    add_buf_cosphi(b, c.mode, 1, 2, 3, 4);
    expect_m4_values(evalfix::slot_values<float>(b, 4, 0, 5), c.want, "mode " + std::to_string(c.mode));
  }
  // Entry 0 stands for no Q. The target holds the mode 1 results at this point, so the zeros are
  // newly written.
  add_buf_cosphi(b, 0, 1, 0, 3, 4);
  expect_m4_values(evalfix::slot_values<float>(b, 4, 0, 5), {0, 0, 0, 0, 0}, "no Q entry");
}
}  // namespace
