// The harmonics preparation over lists of the tests' own and harmonic
// blocks of 51 values per record (value j of record r on channel c is
// 1000 c + 100 r + j), and the panel it adapts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/harmonics_panel.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/liste_erstellen.h"
#include "prep_list_fixture.h"
#include "shell/vlm695.h"

using prepfix::put;
using prepfix::Row;

namespace {

// Orders 0 to 50: the DC part, the fundamental and the 49 harmonics from order 2 on.
enum { kOrders = 51 };

// A harmonic-block row stays with the loaded buffers (column 2 of -1):
// the wiring reads the blocks from there.
Row block_row(const std::string &name, const std::string &var, int subValues = 3, bool status = false) {
  Row r;
  r.name = name;
  r.var = var;
  r.subValues = subValues;
  r.computed = -1;
  // Status words are whole numbers; the value rows keep the default type of Row.
  if (status) r.dataType = "VAL_UNSIGNED_INTEGER";
  return r;
}

// Sets no variable and leaves column 2 at its default, unlike block_row.
Row plain_row(const std::string &name, int subValues = 3) {
  Row r;
  r.name = name;
  r.subValues = subValues;
  return r;
}

// One quantity group read from the block variable `var`.
void group(std::vector<Row> &rows, const std::string &prefix, const std::string &var, int subValues = 3) {
  // Makes nine rows: each part has a value row, a status row and a relative row. For "URms" and
  // "UH" the first three are URmsDCCOMP from UH, Status_URmsDCCOMP from sUH, and URmsDCCOMP_REL.
  // All three parts name the same block, which the preparation has to split.
  for (const char *part : {"DCCOMP", "FUND", "Values"}) {
    rows.push_back(block_row(prefix + part, var, subValues));
    rows.push_back(block_row("Status_" + prefix + part, "s" + var, subValues, true));
    rows.push_back(plain_row(prefix + part + "_REL", subValues));
  }
}

std::vector<Row> base_rows() {
  Row t = plain_row("Time", 1);
  t.var = "t";
  t.dataType = "VAL_UNSIGNED_INTEGER";
  // Copied after the type is set, so timelo is an unsigned column too.
  Row tl = t;
  tl.name = "timelo";
  tl.var = "tl";
  return {t, tl};
}

std::vector<Row> voltage_list() {
  std::vector<Row> rows = base_rows();
  group(rows, "URms", "UH");
  for (const char *d : {"URmsD", "URmsD_REL", "URmsDind", "URmsDind_REL"}) rows.push_back(plain_row(d));
  return rows;
}

// One record after another, 51 values each. The channel counts from 0 here: blocks(2, 1) holds
// 1105 for order 5 of its second record.
std::vector<float> blocks(int records, int channel) {
  std::vector<float> v;
  for (int r = 0; r < records; r++)
    for (int j = 0; j < kOrders; j++) v.push_back(static_cast<float>(1000 * channel + 100 * r + j));
  return v;
}

// A test writes its variable list with list(), gives the loader its data with records(), runs the
// preparation and reads the entries back through values(). The list decides which entries exist,
// the loader what they contain.
class HarmonicsPrepTest : public PrepListTest {
 protected:
  void SetUp() override {
    PrepListTest::SetUp();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  }
  void TearDown() override {
    // panel_ stays 0 in the tests that load no panel.
    if (panel_ > 0) DiscardPanel(panel_);
    PrepListTest::TearDown();
  }
  void records(int n, const std::vector<std::string> &vars, int channels = 3) {
    std::vector<uint32_t> t;
    for (int i = 0; i < n; i++) t.push_back(600u * (i + 1));
    put<uint32_t>("t", 1, t);
    put<uint32_t>("tl", 1, std::vector<uint32_t>(n, 0));
    for (const std::string &v : vars)
      for (int c = 1; c <= channels; c++) {
        // The loader counts channels from 1 and blocks() from 0, hence c - 1.
        put<float>(v, c, blocks(n, c - 1));
        // Each channel has a status bit of its own, 1, 2 and 4, so a combined status shows which
        // channels went into it.
        put<uint32_t>("s" + v, c, std::vector<uint32_t>(static_cast<size_t>(n), 1u << (c - 1)));
      }
    // Has to agree with the length of the columns put above.
    prepfix::loader().records = n;
  }
  std::vector<float> values(const char *name, int slot) const {
    const int e = find(name);
    EXPECT_GE(e, 0) << name;
    // A missing entry has already been reported by the EXPECT above, but an entry without data
    // returns empty in silence; that is how a test checks for an unfilled part.
    if (e < 0 || !buffer_->entries[e].slots[slot].data) return {};
    const InfoBufferSlot &s = buffer_->entries[e].slots[slot];
    const float *f = static_cast<const float *>(s.data);
    // The slot counts records, so the number of floats is that count times the values per record.
    return std::vector<float>(f, f + s.count * per_record(name));
  }
  static int per_record(const char *name) {
    const std::string n(name);
    // Only the "Values" entries hold several orders per record: 49 harmonics from order 2, or all
    // 51 for interharmonics. If interharmonics_ does not match the prepared list, values() reads
    // the wrong number of floats.
    return n.find("Values") != std::string::npos ? (interharmonics_ ? kOrders : 49) : 1;
  }
  int load_panel() {
    panel_ = LoadPanel(0, "EvalSet_.uir", 10);
    // The preparation finds the panel to adapt through the buffer, not through an argument.
    buffer_->eval_panel = panel_;
    return panel_;
  }
  int attr(int control, int attribute) const {
    int v = 0;
    GetCtrlAttribute(panel_, control, attribute, &v);
    return v;
  }
  // Static because per_record() is, so it keeps its value from one test to the next. A test that
  // calls values() sets it first.
  static bool interharmonics_;
  int panel_ = 0;
};
bool HarmonicsPrepTest::interharmonics_ = false;

TEST_F(HarmonicsPrepTest, BlockPartsGoToTheirEntries) {
  interharmonics_ = false;
  list("VarList_HarmTSH.csv", voltage_list());
  records(2, {"UH"});
  ASSERT_EQ(0, HarmonicsDataPreparation("VarList_HarmTSH.csv", buffer_.get(), 0, 3, 0, 5000, 0, 0));
  for (int c = 0; c < 3; c++) {
    const float base = 1000.0f * c;
    EXPECT_EQ((std::vector<float>{base, base + 100}), values("URmsDCCOMP", c));
    EXPECT_EQ((std::vector<float>{base + 1, base + 101}), values("URmsFUND", c));
    std::vector<float> orders = values("URmsValues", c);
    // Two records of 49 orders.
    ASSERT_EQ(98u, orders.size());
    EXPECT_EQ(base + 2, orders[0]) << "order 2 first";
    EXPECT_EQ(base + 50, orders[48]);
    // Index 52 is 49 + 3: the second record, fourth value, and the values start at order 2.
    EXPECT_EQ(base + 105, orders[52]) << "order 5 of the second record";
    EXPECT_EQ((std::vector<uint32_t>{1u << c, 1u << c}),
              evalfix::slot_values<uint32_t>(buffer_.get(), find("Status_URmsFUND"), c, 2));
  }
  EXPECT_GE(find("URmsD"), 0);
  EXPECT_EQ(0, buffer_->buffers_freed);
}

TEST_F(HarmonicsPrepTest, PartsNeedTheirOwnRowsAndTheGroupsDcRow) {
  interharmonics_ = false;
  // Without the status row of URmsFUND the fundamental stays unfilled.
  std::vector<Row> rows = voltage_list();
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if (it->name == "Status_URmsFUND") {
      // Erasing invalidates the iterator, so the loop must end here.
      rows.erase(it);
      break;
    }
  list("VarList_HarmTSH.csv", rows);
  records(1, {"UH"});
  ASSERT_EQ(0, HarmonicsDataPreparation("VarList_HarmTSH.csv", buffer_.get(), 0, 3, 0, 5000, 0, 0));
  EXPECT_TRUE(values("URmsFUND", 0).empty());
  // Only the part without its status row is left out; its neighbours from the same block are still
  // filled.
  EXPECT_EQ(49u, values("URmsValues", 0).size());

  // Without the DC row the whole group and its relative entries go.
  rows = voltage_list();
  std::vector<Row> without;
  for (const Row &r : rows)
    if (r.name != "URmsDCCOMP") without.push_back(r);
  list("VarList_HarmTSH.csv", without);
  ASSERT_EQ(0, HarmonicsDataPreparation("VarList_HarmTSH.csv", buffer_.get(), 0, 3, 0, 5000, 0, 0));
  // The distortion entries go as well, although their own rows are still in the list.
  for (const char *gone : {"URmsFUND", "URmsValues", "URmsFUND_REL", "URmsValues_REL", "URmsD", "URmsDind"})
    EXPECT_LT(find(gone), 0) << gone;
}

TEST_F(HarmonicsPrepTest, InterharmonicsFillAllOrdersFromTheirOwnRow) {
  interharmonics_ = true;
  std::vector<Row> rows = voltage_list();
  rows.push_back(block_row("URmsIntHarm", "UIH"));
  rows.push_back(block_row("Status_URmsIntHarm", "sUIH", 3, true));
  list("VarList_IntHarmTSH.csv", rows);
  records(2, {"UH"});
  for (int c = 1; c <= 3; c++) {
    std::vector<float> b = blocks(2, c - 1);
    // Half a unit sets these values apart from the block in UH, which otherwise has the same
    // numbers. One half is exact in a float, so the comparisons below can be exact.
    for (float &v : b) v += 0.5f;
    put<float>("UIH", c, b);
    put<uint32_t>("sUIH", c, {8u, 8u});
  }
  ASSERT_EQ(0, HarmonicsDataPreparation("VarList_IntHarmTSH.csv", buffer_.get(), 0, 3, 0, 5000, 0, 1));
  std::vector<float> v = values("URmsValues", 1);
  // Two records of 51 orders, since order 0 and 1 are kept here. The last value is 1000 + 100 + 50
  // + 0.5.
  ASSERT_EQ(102u, v.size());
  EXPECT_EQ(1000.5f, v[0]) << "interharmonic order 0";
  EXPECT_EQ(1150.5f, v[101]);
  // 8 can come only from sUIH; the block's own status for this channel would be 2.
  EXPECT_EQ(8u, evalfix::slot_values<uint32_t>(buffer_.get(), find("Status_URmsValues"), 1, 1)[0]);
  EXPECT_EQ((std::vector<float>{1001.0f, 1101.0f}), values("URmsFUND", 1)) << "fundamental from the block";
  interharmonics_ = false;
}

// The rows ask for four slots but records() supplies three channels, so the fourth slot has to be
// computed. The fundamental gives 1 + 1001 + 2001 = 3003 and order 5 gives 3015, at index 3
// because the values start at order 2.
TEST_F(HarmonicsPrepTest, PowerTotalIsTheSumOfThePhases) {
  interharmonics_ = false;
  std::vector<Row> rows = base_rows();
  group(rows, "PRms", "PH", 4);
  group(rows, "QRms", "QH", 4);
  for (const char *f : {"CosPhiFUND", "CosPhiValues"}) rows.push_back(plain_row(f, 4));
  list("VarList_HarmTSH.csv", rows);
  records(1, {"PH", "QH"});
  ASSERT_EQ(0, HarmonicsDataPreparation("VarList_HarmTSH.csv", buffer_.get(), 0, 3, 0, 5000, 0, 0));
  EXPECT_EQ((std::vector<float>{1.0f + 1001.0f + 2001.0f}), values("PRmsFUND", 3));
  std::vector<float> total = values("QRmsValues", 3);
  ASSERT_EQ(49u, total.size());
  EXPECT_EQ(5.0f + 1005.0f + 2005.0f, total[3]) << "order 5";
  // The total's status joins those of the phases: 1, 2 and 4 give 7.
  EXPECT_EQ(7u, evalfix::slot_values<uint32_t>(buffer_.get(), find("Status_PRmsFUND"), 3, 1)[0]);
  EXPECT_GE(find("CosPhiValues"), 0);
  EXPECT_EQ(0, PQflag);

  // Without the reactive power no power factor is offered.
  std::vector<Row> noQ;
  // The prefix test drops QRmsValues and QRmsValues_REL but keeps the status row. The reactive
  // fundamental is untouched, so CosPhiFUND is still offered.
  for (const Row &r : rows)
    if (r.name.rfind("QRmsValues", 0) != 0) noQ.push_back(r);
  list("VarList_HarmTSH.csv", noQ);
  ASSERT_EQ(0, HarmonicsDataPreparation("VarList_HarmTSH.csv", buffer_.get(), 0, 3, 0, 5000, 0, 0));
  EXPECT_LT(find("CosPhiValues"), 0);
  EXPECT_GE(find("CosPhiFUND"), 0);
}

// Only URmsD loses its relative row here. URmsDind has its own and must stay, so each distortion
// entry is judged by itself.
TEST_F(HarmonicsPrepTest, DistortionNeedsItsRelativeEntryAndTheFundamental) {
  std::vector<Row> rows;
  for (const Row &r : voltage_list())
    if (r.name != "URmsD_REL") rows.push_back(r);
  list("VarList_HarmTSH.csv", rows);
  records(1, {"UH"});
  ASSERT_EQ(0, HarmonicsDataPreparation("VarList_HarmTSH.csv", buffer_.get(), 0, 3, 0, 5000, 0, 0));
  EXPECT_LT(find("URmsD"), 0);
  EXPECT_GE(find("URmsDind"), 0);
}

TEST_F(HarmonicsPrepTest, NamesOnlyNeedsNoRecordsAndFullPreparationDoes) {
  list("VarList_HarmTSH.csv", voltage_list());
  records(0, {"UH"});
  // The fifth argument of 1 asks for the names only, and the entries appear even with no records.
  EXPECT_EQ(0, ob_prep(buffer_.get(), 3, 0, 0, 1, 0));
  EXPECT_GE(find("URmsValues"), 0);
  // The same empty data fails a full preparation, which also has to clear the entries left by the
  // call before.
  EXPECT_EQ(-1, ob_prep(buffer_.get(), 3, 0, 5000, 0, 0));
  EXPECT_EQ(0, buffer_->entry_count);
}

TEST_F(HarmonicsPrepTest, PanelFollowsKindAndInterharmonics) {
  list("VarList_HarmTSH.csv", voltage_list());
  list("VarList_HarmTVS.csv", voltage_list());
  list("VarList_IntHarmTL.csv", voltage_list());
  records(1, {"UH"});
  const int panel = load_panel();
  ASSERT_GT(panel, 0);

  // A CUT file is not prepared but its panel is adapted.
  SetCtrlAttribute(panel, kHarmDayBars, ATTR_VISIBLE, 1);
  // The loader's call count shows that the CUT file was not read, which the return value of 0 does
  // not tell.
  const int calls = prepfix::loader().calls;
  EXPECT_EQ(0, ob_prep(buffer_.get(), 4, 0, 5000, 0, 0));
  EXPECT_EQ(calls, prepfix::loader().calls);
  EXPECT_EQ(0, attr(kHarmDayBars, ATTR_VISIBLE));

  ASSERT_EQ(0, ob_prep(buffer_.get(), 3, 0, 5000, 0, 0));
  for (int c : {kHarmDayBars, kHarmDayPopup, kHarmMax, kHarmActive, kHarmNeutralCurrent, kHarmCosPhi})
    EXPECT_EQ(1, attr(c, ATTR_VISIBLE)) << c;

  ASSERT_EQ(0, ob_prep(buffer_.get(), 2, 0, 5000, 0, 1));
  // These controls have no meaning without harmonic orders, so they are hidden whatever the kind;
  // the daily bars stay for this one.
  for (int c : {kHarmMax, kHarmActive, kHarmReactive, kHarmNeutralVoltage, kHarmNeutralVoltage2, kHarmCosPhi})
    EXPECT_EQ(0, attr(c, ATTR_VISIBLE)) << "interharmonics " << c;
  EXPECT_EQ(1, attr(kHarmDayBars, ATTR_VISIBLE));

  // TVS: intervals of 3 s and more record maxima.
  SetCtrlVal(panel, kHarmMax, 1);
  SetCtrlVal(panel, kHarmRms, 0);
  ASSERT_EQ(0, ob_prep(buffer_.get(), 5, 0, 5000, 0, 0));
  EXPECT_EQ(1, attr(kHarmMax, ATTR_VISIBLE));
  EXPECT_EQ(0, attr(kHarmDayBars, ATTR_VISIBLE));
  // An interval of 2 s is below the limit, so there are no maxima to show. As the maximum was
  // switched on, the choice must move to rms rather than stay on a hidden control.
  definition({{"HarmInterval2k", {"2"}}});
  ASSERT_EQ(0, ob_prep(buffer_.get(), 5, 0, 5000, 0, 0));
  EXPECT_EQ(0, attr(kHarmMax, ATTR_VISIBLE));
  // Started with the opposite of the expected values, so a failed read does not pass.
  int rms = 0, max = 1;
  GetCtrlVal(panel, kHarmRms, &rms);
  GetCtrlVal(panel, kHarmMax, &max);
  EXPECT_EQ(1, rms);
  EXPECT_EQ(0, max);
}

// The flag needs both conditions: a version before 20040101 and a system of 2 or 4. The second
// case breaks the first condition by a single version, the third breaks the second.
TEST_F(HarmonicsPrepTest, DropFourthForOldFilesOfSystemsTwoAndFour) {
  list("VarList_HarmTSH.csv", voltage_list());
  records(1, {"UH"});
  struct Case {
    const char *version;
    int system, flag;
  } cases[] = {{"20031231", 4, 1}, {"20040101", 4, 0}, {"20031231", 3, 0}, {"20031231", 2, 1}};
  for (const Case &c : cases) {
    prepfix::loader().version = c.version;
    messystemflag = c.system;
    // The version information is kept between calls; without the reset the next case would still
    // see the version of the one before.
    VersionInfo_ResetForTests();
    ASSERT_EQ(0, ob_prep(buffer_.get(), 3, 0, 5000, 0, 0));
    EXPECT_EQ(c.flag, HarmonicsPrep_LastDropFourth()) << c.version << " system " << c.system;
  }
}

TEST_F(HarmonicsPrepTest, ListHookChangesNothing) {
  list("VarList_HarmTSH.csv", voltage_list());
  records(1, {"UH"});
  ASSERT_EQ(0, ob_prep(buffer_.get(), 3, 0, 5000, 0, 0));
  const int count = buffer_->entry_count;
  ListeErstellen(buffer_.get(), 1);
  EXPECT_EQ(count, buffer_->entry_count);
  // A null buffer must be accepted; the test passes if the call returns.
  ListeErstellen(nullptr, 0);
}

}  // namespace
