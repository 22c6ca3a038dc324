// The unbalance preparation over variable lists of the tests' own and the
// stand-in loader: the two ratios against closed forms, the old files'
// exchanged names, the TD day records and the panel it releases.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "evaluation/sym_prep.h"
#include "prep_list_fixture.h"
#include "shell/vlm695.h"

using prepfix::put;
using prepfix::Row;

namespace {

// Checks symmetr_prep from variable list to result slots: sym_row and sym_list describe the
// variables, put supplies their stored values per channel, and the tests read the prepared entries
// of buffer_ by name. A test installs its list and its record count before it calls the
// preparation, whose second argument picks the kind and thereby the list: 1 TD, 2 TL, 3 TSH, 5
// TVS. Stored channels count from 1, the slots read back from 0. Ratios are in parts of 10000, so
// 1 % is 100.
Row sym_row(const std::string &name, const std::string &var, int subValues, int computed = 0,
            const std::string &dataType = "VAL_FLOAT", const std::string &evalType = "SKALAR", int group = 1) {
  Row r;
  r.name = name;
  r.var = var;
  r.subValues = subValues;
  r.computed = computed;
  r.dataType = dataType;
  r.evalType = evalType;
  r.vector = group;
  return r;
}

// Sequence values of voltage and current with their status words, the
// computed ratios; a TD list stores 144 values per day record.
std::vector<Row> sym_list(bool td = false, bool withNegative = true) {
  // Only the stored sequences and their status words get the day vector type with its group of
  // 144; the time rows stay scalar.
  const std::string type = td ? "WEKTOR_MIT_XAXISEXPAND" : "SKALAR";
  const int group = td ? 144 : 1;
  std::vector<Row> rows = {sym_row("Time", "t", 1, 0, "VAL_UNSIGNED_INTEGER"),
                           sym_row("timelo", "tl", 1, 0, "VAL_UNSIGNED_INTEGER")};
  // The empty prefix builds the voltage rows and "I" the current rows; the prefix goes into the
  // entry name, the letter v into the variable name, as in "Irotsyst1" with variable "I1".
  for (const std::string prefix : {"", "I"}) {
    const std::string v = prefix.empty() ? "U" : "I";
    rows.push_back(sym_row(prefix + "rotsyst1", v + "1", 3, 0, "VAL_FLOAT", type, group));
    // Without the negative sequence its status row is left out too, but the ratio rows below stay
    // in the list, so the preparation itself has to drop the ratio it can't compute.
    if (withNegative) rows.push_back(sym_row(prefix + "rotsyst2", v + "2", 3, 0, "VAL_FLOAT", type, group));
    rows.push_back(sym_row(prefix + "nullsyst", v + "0", 3, 0, "VAL_FLOAT", type, group));
    rows.push_back(sym_row("Status_" + prefix + "rotsyst1", "s" + v + "1", 3, 0, "VAL_UNSIGNED_INTEGER", type, group));
    if (withNegative)
      rows.push_back(
          sym_row("Status_" + prefix + "rotsyst2", "s" + v + "2", 3, 0, "VAL_UNSIGNED_INTEGER", type, group));
    rows.push_back(sym_row("Status_" + prefix + "nullsyst", "s" + v + "0", 3, 0, "VAL_UNSIGNED_INTEGER", type, group));
    // Ratios have no stored variable, hence the empty name and the nonzero computed value. They
    // keep the scalar type and group 1 even in a TD list, although the TD test expects 144 ratios
    // per record: their size can't be taken from these rows.
    rows.push_back(sym_row(prefix + "Gegen/Mitsyst", "", 3, 7));
    rows.push_back(sym_row(prefix + "Null/Mitsyst", "", 3, 7));
    rows.push_back(sym_row("Status_" + prefix + "Gegen/Mitsyst", "", 3, 7, "VAL_UNSIGNED_INTEGER"));
    rows.push_back(sym_row("Status_" + prefix + "Null/Mitsyst", "", 3, 7, "VAL_UNSIGNED_INTEGER"));
  }
  return rows;
}

class SymPrepTest : public PrepListTest {
 protected:
  void SetUp() override {
    PrepListTest::SetUp();
    panel_ = NewPanel(0, "sym", 0, 0, 300, 300);
    // The preparation addresses controls by fixed numbers, up to 14 in these tests, so controls
    // are created until that number is handed out.
    for (int c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0); c < 14;) c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
    buffer_->eval_panel = panel_;
  }
  void TearDown() override {
    // The panel goes first, while the base fixture still stands.
    DiscardPanel(panel_);
    PrepListTest::TearDown();
  }
  void records(int n) {
    // Record i lies at 600 * (i + 1), so two records have the times 600 and 1200, with zero
    // fractions. The loader's record count has to agree with the length of the vectors put for
    // each variable.
    std::vector<uint32_t> t;
    for (int i = 0; i < n; i++) t.push_back(600u * (i + 1));
    put<uint32_t>("t", 1, t);
    put<uint32_t>("tl", 1, std::vector<uint32_t>(n, 0));
    prepfix::loader().records = n;
  }
  // The same values on all three channels of a variable.
  void all_channels(const std::string &var, const std::vector<float> &v) {
    // Equal channels let a test check one slot, or all three, against the same expected numbers.
    for (int k = 1; k <= 3; k++) put<float>(var, k, v);
  }
  std::vector<float> values(const char *name, int slot, size_t n) const {
    int e = find(name);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value;
    // a missing name therefore gives an empty vector.
    EXPECT_GE(e, 0) << name;
    return e < 0 ? std::vector<float>{} : evalfix::slot_values<float>(buffer_.get(), e, slot, n);
  }
  int attr(int control, int attribute) const {
    int v = 0;
    GetCtrlAttribute(panel_, control, attribute, &v);
    return v;
  }
  int panel_ = 0;
};

TEST_F(SymPrepTest, RatiosAreTheSmallerSequenceOverTheLarger) {
  list("VarList_SymTSH.csv", sym_list());
  // Each case is one record. The expected ratio is 10000 * smaller / larger, for instance 10000 *
  // 4.6 / 230 = 200 in either order. A zero sequence gives 0, and two zeros must also give 0
  // instead of a division by zero.
  struct Case {
    float positive, negative, zero, negRatio, zeroRatio;
  } cases[] = {
      {230.0f, 230.0f, 0.0f, 10000.0f, 0.0f},  // equal sequences: ratio 1
      {0.0f, 5.0f, 3.0f, 0.0f, 0.0f},          // no positive sequence
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {230.0f, 4.6f, 2.3f, 200.0f, 100.0f},     // 2 % and 1 %
      {4.6f, 230.0f, 0.0f, 200.0f, 0.0f},       // stored the other way round
  };
  const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
  records(n);
  std::vector<float> p, q, z;
  for (const Case &c : cases) {
    p.push_back(c.positive);
    q.push_back(c.negative);
    z.push_back(c.zero);
  }
  for (const char *v : {"U", "I"}) {
    all_channels(std::string(v) + "1", p);
    all_channels(std::string(v) + "2", q);
    all_channels(std::string(v) + "0", z);
  }
  ASSERT_EQ(0, symmetr_prep(buffer_.get(), 3, 0, 5000, 0));
  for (const char *prefix : {"", "I"}) {
    const std::string neg = std::string(prefix) + "Gegen/Mitsyst", zero = std::string(prefix) + "Null/Mitsyst";
    for (int ch = 0; ch < 3; ch++) {
      std::vector<float> a = values(neg.c_str(), ch, n), b = values(zero.c_str(), ch, n);
      for (int i = 0; i < n; i++) {
        // The tolerance is 0.01 in parts of 10000, which leaves room for float rounding of values
        // such as 4.6.
        EXPECT_NEAR(cases[i].negRatio, a[i], 1e-6 * 10000) << neg << " case " << i;
        EXPECT_NEAR(cases[i].zeroRatio, b[i], 1e-6 * 10000) << zero << " case " << i;
      }
    }
  }
  // A successful preparation must leave the buffers in place.
  EXPECT_EQ(0, buffer_->buffers_freed);
}

TEST_F(SymPrepTest, RatioStatusIsTheOrOfBothSequences) {
  list("VarList_SymTSH.csv", sym_list());
  records(2);
  for (const char *v : {"U", "I"}) {
    all_channels(std::string(v) + "1", {230, 230});
    all_channels(std::string(v) + "2", {2, 2});
    all_channels(std::string(v) + "0", {1, 1});
    for (int k = 1; k <= 3; k++) {
      // The bits differ by sequence, so the result shows which words went in: 1 | 0 = 1 and 0 | 4
      // = 4 for the negative ratio, 1 | 8 = 9 and 0 | 0 = 0 for the zero ratio.
      put<uint32_t>(std::string("s") + v + "1", k, {1u, 0u});
      put<uint32_t>(std::string("s") + v + "2", k, {0u, 4u});
      put<uint32_t>(std::string("s") + v + "0", k, {8u, 0u});
    }
  }
  ASSERT_EQ(0, symmetr_prep(buffer_.get(), 3, 0, 5000, 0));
  EXPECT_EQ((std::vector<uint32_t>{1u, 4u}),
            evalfix::slot_values<uint32_t>(buffer_.get(), find("Status_Gegen/Mitsyst"), 2, 2));
  EXPECT_EQ((std::vector<uint32_t>{9u, 0u}),
            evalfix::slot_values<uint32_t>(buffer_.get(), find("Status_INull/Mitsyst"), 0, 2));
}

TEST_F(SymPrepTest, OldFilesOfSystemsTwoToFourExchangeTheSequenceNames) {
  // The exchange needs both conditions: the older version string and a system from 2 to 4. Systems
  // 0 and 1 test the lower limit, the last case the newer version with a system that would
  // otherwise qualify.
  struct Case {
    const char *version;
    int system;
    bool exchanged;
  } cases[] = {{"20031231", 3, true}, {"20031231", 2, true}, {"20031231", 4, true},
               {"20031231", 1, false}, {"20031231", 0, false}, {"20040101", 3, false}};
  for (const Case &c : cases) {
    list("VarList_SymTL.csv", sym_list());
    records(1);
    all_channels("U1", {230});
    all_channels("U2", {3});
    all_channels("I1", {10});
    all_channels("I2", {0.5f});
    prepfix::loader().version = c.version;
    messystemflag = c.system;
    // Done in each round after the version is changed, so that version information from the round
    // before can't decide this one.
    VersionInfo_ResetForTests();
    ASSERT_EQ(0, symmetr_prep(buffer_.get(), 2, 0, 5000, 0)) << c.version << " " << c.system;
    // With an exchange "rotsyst2" shows the 230 stored as U2's counterpart U1, and "rotsyst1" the
    // 3; without it each name keeps its own value.
    EXPECT_FLOAT_EQ(c.exchanged ? 230.0f : 3.0f, values("rotsyst2", 0, 1)[0]) << c.version << " " << c.system;
    EXPECT_FLOAT_EQ(c.exchanged ? 3.0f : 230.0f, values("rotsyst1", 0, 1)[0]);
    EXPECT_FLOAT_EQ(c.exchanged ? 10.0f : 0.5f, values("Irotsyst2", 0, 1)[0]);
    // The ratio does not depend on which name holds the larger value.
    EXPECT_NEAR(10000.0f * 3.0f / 230.0f, values("Gegen/Mitsyst", 0, 1)[0], 1e-3);
  }
}

TEST_F(SymPrepTest, TdRatiosHold144ValuesAndStatusWordsPerRecord) {
  list("VarList_SymTD.csv", sym_list(true));
  records(2);
  // Two day records of 144 values each.
  const int n = 288;
  std::vector<float> p(n), q(n);
  std::vector<uint32_t> sp(n), sq(n);
  for (int i = 0; i < n; i++) {
    p[i] = 200.0f + i;
    q[i] = 1.0f + i % 7;
    // Only the last positive and the first negative word are set, so a status that stops after one
    // record or starts at a wrong offset is noticed.
    sp[i] = i == n - 1 ? 2u : 0u;
    sq[i] = i == 0 ? 16u : 0u;
  }
  for (const char *v : {"U", "I"}) {
    all_channels(std::string(v) + "1", p);
    all_channels(std::string(v) + "2", q);
    // The zero sequence gets the negative one's values, so one formula serves both ratios checked
    // below.
    all_channels(std::string(v) + "0", q);
    for (int k = 1; k <= 3; k++) {
      put<uint32_t>(std::string("s") + v + "1", k, sp);
      put<uint32_t>(std::string("s") + v + "2", k, sq);
      put<uint32_t>(std::string("s") + v + "0", k, sq);
    }
  }
  ASSERT_EQ(0, symmetr_prep(buffer_.get(), 1, 0, 200000, 0));
  for (const char *name : {"Gegen/Mitsyst", "INull/Mitsyst"}) {
    // The status entry is looked up through the ratio's own name, which also tests that the two
    // are linked.
    const int e = find(name), s = GetInfoBufferStatusFromEvaluationName(buffer_.get(), name);
    ASSERT_GE(e, 0);
    ASSERT_GE(s, 0);
    for (int ch = 0; ch < 3; ch++) {
      EXPECT_EQ(n, buffer_->entries[e].slots[ch].count) << name;
      EXPECT_EQ(n, buffer_->entries[s].slots[ch].count) << name;
      std::vector<float> r = values(name, ch, n);
      // The indexes are the first and last value of both records. At 143 the ratio is 10000 * 4 /
      // 343, about 116.6; at 144 it is 10000 * 5 / 344, about 145.3.
      for (int i : {0, 143, 144, n - 1}) EXPECT_NEAR(10000.0 * q[i] / p[i], r[i], 1e-2) << name << " " << i;
      std::vector<uint32_t> w = evalfix::slot_values<uint32_t>(buffer_.get(), s, ch, n);
      EXPECT_EQ(16u, w[0]);
      EXPECT_EQ(2u, w[n - 1]);
    }
  }
}

TEST_F(SymPrepTest, MissingSequenceHidesItsRatio) {
  list("VarList_SymTSH.csv", sym_list(false, false));
  records(1);
  all_channels("U1", {230});
  all_channels("U0", {2.3f});
  ASSERT_EQ(0, symmetr_prep(buffer_.get(), 3, 0, 5000, 0));
  // The ratio is in the list but must not be found afterwards, while the zero ratio still comes
  // out as 10000 * 2.3 / 230 = 100.
  EXPECT_LT(find("Gegen/Mitsyst"), 0);
  EXPECT_NEAR(100.0f, values("Null/Mitsyst", 0, 1)[0], 1e-3);
}

TEST_F(SymPrepTest, KindsModesAndPanel) {
  list("VarList_SymTSH.csv", sym_list());
  list("VarList_SymTD.csv", sym_list(true));
  list("VarList_SymTVS.csv", sym_list());
  list("VarList_SymTL.csv", sym_list());
  records(1);
  // A TD record holds 144 values of each.
  for (const char *v : {"U1", "U2", "U0", "I1", "I2", "I0"}) all_channels(v, std::vector<float>(144, 230.0f));
  ASSERT_EQ(0, symmetr_prep(buffer_.get(), 3, 0, 5000, 0));
  // Shows that values were loaded, so the null pointers after the next call come from freeing.
  ASSERT_NE(nullptr, buffer_->entries[find("rotsyst1")].slots[0].data);

  // A CUT file holds no unbalance: the buffer is freed and stays invalid.
  EXPECT_EQ(0, symmetr_prep(buffer_.get(), 4, 0, 5000, 0));
  EXPECT_EQ(1, buffer_->buffers_freed);
  for (int e = 0; e < buffer_->entry_count; e++)
    for (int s = 0; s < buffer_->entries[e].slot_count; s++) EXPECT_EQ(nullptr, buffer_->entries[e].slots[s].data);

  // Names only: entries without values, also without records.
  prepfix::loader().records = 0;
  // Dimmed by hand first; the names-only call has to make all ten usable again.
  for (int c : {11, 9, 8, 10, 7, 6, 4, 3, 5, 2}) SetCtrlAttribute(panel_, c, ATTR_DIMMED, 1);
  EXPECT_EQ(0, symmetr_prep(buffer_.get(), 3, 0, 0, 1));
  ASSERT_GE(find("Gegen/Mitsyst"), 0);
  EXPECT_EQ(0, buffer_->entries[find("rotsyst1")].slots[0].count);
  for (int c : {11, 9, 8, 10, 7, 6, 4, 3, 5, 2}) EXPECT_EQ(0, attr(c, ATTR_DIMMED)) << c;

  // A full preparation without records fails with no entries.
  EXPECT_EQ(-1, symmetr_prep(buffer_.get(), 3, 0, 5000, 0));
  // Entries were present after the names-only call, so 0 here means that the failure cleared them.
  EXPECT_EQ(0, buffer_->entry_count);

  // The day popup button is out of sight for TD and TVS.
  prepfix::loader().records = 1;
  // The order moves the button out, back in and out again: kind 2 must restore the top of 3 that
  // kind 1 replaced by 1000.
  struct Top {
    int kind, top;
  } tops[] = {{1, 1000}, {2, 3}, {3, 3}, {5, 1000}};
  for (const Top &t : tops) {
    ASSERT_EQ(0, symmetr_prep(buffer_.get(), t.kind, 0, 200000, 0)) << t.kind;
    EXPECT_EQ(t.top, attr(14, ATTR_TOP)) << t.kind;
  }
}

}  // namespace
