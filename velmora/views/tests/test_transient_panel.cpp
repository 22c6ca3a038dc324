// The transient channel panel through the test driver: rows enabled by the
// channel switches of the evaluation panel, the selection turned into entry
// indexes, and the chosen rows drawn into one graph panel. The stored
// record's re-preparation is a stand-in that counts its calls.
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/prep_frame.h"
#include "graph/graph_records.h"
#include "graph_prep_fixture.h"
#include "trigger/transient_panel.h"
#include "trigger/transient_prep.h"

namespace {

enum { kTable = 2, kValueColumn = 3, kAddPlots = 8 };

int g_prepares = 0;
int g_prepareResult = 0;

int prepare_standin(InfoBuffer *, int, double, double, int, int) {
  g_prepares++;
  return g_prepareResult;
}

class TransientPanelTest : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    TransientPanel_Register();
    TransientPanel_SetPrepare(prepare_standin);
    g_prepares = 0;
    g_prepareResult = 0;
    trans_ = NewPanel(0, "TRANS", 0, 0, 300, 600);
    while (NewCtrl(trans_, CTRL_TOGGLE_BUTTON, "", 10, 10) < 12) {
    }
  }
  void TearDown() override {
    if (TransientPanel_Handle() > 0) TransientsChannelSelectPanel(TransientPanel_Handle(), EVENT_DISCARD, nullptr, 0, 0);
    TransientPanel_SetPrepare(nullptr);
    DiscardPanel(trans_);
    GraphPrepTest::TearDown();
  }
  // A record of `kind` holding the named channel entries of 64 samples.
  void channelRecord(int kind, const std::vector<const char *> &names) {
    std::vector<uint32_t> t;
    for (int i = 0; i < 64; i++) t.push_back(1000u + static_cast<uint32_t>(i));
    times(kind, t);
    buffer_->eval_panel = trans_;
    for (const char *name : names) {
      std::vector<float> v;
      for (int i = 0; i < 64; i++) v.push_back(static_cast<float>(i % 8));
      quantity(name, "1499 #[V]#1#", {v});
    }
  }
  // Labels of the channel switches of channels 1 .. 4 ("" absent).
  void switches(const std::vector<const char *> &labels) {
    const int control[] = {10, 9, 8, 7};
    for (int k = 0; k < 4; k++) SetCtrlAttribute(trans_, control[k], ATTR_ON_TEXT, k < (int)labels.size() ? labels[k] : "");
  }
  int open(int eventData1 = 0) { return load_transpanel(trans_, 5, EVENT_COMMIT, buffer_.get(), eventData1, 0); }
  int cellDimmed(int row) const {
    int d = 0;
    GetTableCellAttribute(TransientPanel_Handle(), kTable, MakePoint(kValueColumn, row), ATTR_CELL_DIMMED, &d);
    return d;
  }
  void choose(const std::vector<int> &rows) {
    for (int r = 1; r <= 7; r++) SetTableCellVal(TransientPanel_Handle(), kTable, MakePoint(kValueColumn, r), 0);
    for (int r : rows) SetTableCellVal(TransientPanel_Handle(), kTable, MakePoint(kValueColumn, r), 1);
    Transienten_KanalTabelle_Auswerten(TransientPanel_Handle(), kTable);
  }
  int dimmed(int control) const {
    int d = 0;
    GetCtrlAttribute(trans_, control, ATTR_DIMMED, &d);
    return d;
  }
  int switchValue() const {
    int on = -1;
    GetCtrlVal(trans_, 5, &on);
    return on;
  }
  int trans_ = 0;
};

}  // namespace

TEST_F(TransientPanelTest, RowsFollowTheChannelsAndDifferenceRowsDrawNothingWithoutTheirEntries) {
  channelRecord(8, {"Kanal1", "Kanal2", "Kanal3"});
  switches({"UL1", "UL2", "UL3", ""});
  ASSERT_EQ(open(), 0);
  const int channels = TransientPanel_Handle();
  ASSERT_GT(channels, 0);
  EXPECT_EQ(switchValue(), 1);
  for (int row = 1; row <= 7; row++) EXPECT_EQ(cellDimmed(row), row == 4 ? 1 : 0) << row;
  int value = -1;
  GetTableCellVal(channels, kTable, MakePoint(kValueColumn, 4), &value);
  EXPECT_EQ(value, 0);

  // The difference rows are offered, but the record holds no differences.
  choose({5, 6, 7});
  for (uint16_t e : trans_selected_entry) EXPECT_EQ(e, 1000);
  EXPECT_EQ(dimmed(12), 1);
  EXPECT_EQ(dimmed(11), 1);
  transxt(trans_, 12, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);

  // Row 2 finds "Kanal2" (entry 3 after "Time" and "timelo").
  choose({2});
  EXPECT_EQ(trans_selected_entry[1], 3);
  EXPECT_EQ(trans_online_entry[1], 1000);
  EXPECT_EQ(dimmed(12), 0);
  EXPECT_EQ(dimmed(11), 0);

  // A second opening only brings the panel up: the table is not rebuilt.
  SetTableCellVal(channels, kTable, MakePoint(kValueColumn, 4), 1);
  EXPECT_EQ(open(), -1);
  EXPECT_EQ(TransientPanel_Handle(), channels);
  GetTableCellVal(channels, kTable, MakePoint(kValueColumn, 4), &value);
  EXPECT_EQ(value, 1);
}

TEST_F(TransientPanelTest, ThreeRowsGiveOneGraphPanelWithThreePlots) {
  channelRecord(8, {"Kanal1", "Kanal2", "Kanal3"});
  switches({"UL1", "UL2", "UL3", "UMP"});
  ASSERT_EQ(open(), 0);
  choose({1, 2, 3});
  transxt(trans_, 12, EVENT_COMMIT, buffer_.get(), 0, 0);
  // Without a file-type chooser the span always differs: prepared again.
  EXPECT_EQ(g_prepares, 1);
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0);
  EXPECT_EQ(record(graph)->diagram_count, 3);
  int addPlots = -1;
  GetCtrlVal(graph, kAddPlots, &addPlots);
  EXPECT_EQ(addPlots, 0) << "the add-plots switch is put back";

  // A failed re-preparation draws nothing more.
  g_prepareResult = -1;
  transxt(trans_, 12, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(g_prepares, 2);
  EXPECT_EQ(record(graph)->diagram_count, 3);
}

TEST_F(TransientPanelTest, OnlineRowsAreDrawnWithoutPreparingAndARefreshReevaluates) {
  channelRecord(13, {"Kanal1", "Kanal2"});
  switches({"UL1", "UL2", "", ""});
  // A refresh with the panel closed switches the channel-panel switch off.
  SetCtrlVal(trans_, 5, 1);
  EXPECT_EQ(open(-1), -1);
  EXPECT_EQ(switchValue(), 0);
  EXPECT_EQ(TransientPanel_Handle(), -1);

  ASSERT_EQ(open(), 0);
  choose({1, 2});
  EXPECT_EQ(trans_online_entry[0], 2);
  EXPECT_EQ(trans_selected_entry[0], 1000);
  transxt(trans_, 12, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(g_prepares, 0);
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0);
  EXPECT_EQ(record(graph)->diagram_count, 2);

  // The record prepared anew without "Kanal2": a refresh evaluates again.
  update_auswertname(buffer_->entries[3].text, 1);
  EXPECT_EQ(open(-1), -1);
  EXPECT_EQ(trans_online_entry[0], 2);
  EXPECT_EQ(trans_online_entry[1], 1000);

  // The close button forgets the panel.
  Transiente_Schlieszen(TransientPanel_Handle(), 3, EVENT_LEFT_CLICK, nullptr, 0, 0);
  EXPECT_EQ(TransientPanel_Handle(), -1);
}

// Choosing a TN file type prepares the stored transients' set (10) for its
// availability; without that row its channel switches kept their numbers.
TEST_F(TransientPanelTest, TheStoredTransientsSetIsPreparedForItsAvailability) {
  channelRecord(8, {"Kanal1"});
  const int misses = EvalForward_Misses();
  EvalForward_Prepare(10, buffer_.get(), 8, 0.0, 0.0, 1);
  EXPECT_EQ(EvalForward_Misses(), misses);
}

TEST_F(TransientPanelTest, TheTicksComeBackAtTheNextOpening) {
  channelRecord(8, {"Kanal1", "Kanal2"});
  switches({"UL1", "UL2", "", ""});
  ASSERT_EQ(open(), 0);
  choose({2});
  // The selection routine saves the panel's state when a drag ends.
  SavePanelState(TransientPanel_Handle(), "statevlm.dat", 9);
  Transiente_Schlieszen(TransientPanel_Handle(), 3, EVENT_LEFT_CLICK, nullptr, 0, 0);
  for (uint16_t &e : trans_selected_entry) e = 1000;
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(trans_selected_entry[1], 3) << "row 2 ticked again and evaluated";
  EXPECT_EQ(trans_selected_entry[0], 1000);
  EXPECT_EQ(dimmed(12), 0);

  // Switching the channel-panel switch off, and another control on.
  SetCtrlVal(trans_, 9, 0);
  set_controls_trans_off(trans_, 9);
  EXPECT_EQ(switchValue(), 0);
  int on = 0;
  GetCtrlVal(trans_, 9, &on);
  EXPECT_EQ(on, 1);
}

TEST(TransientPanelText, LineCharactersBecomeBlanks) {
  const struct {
    const char *in, *out;
  } cases[] = {{"a\r\nb", "a  b"}, {"\n", " "}, {"", ""}, {"ab", "ab"}, {"a\rb\nc", "a b c"}};
  for (const auto &c : cases) {
    std::string text = c.in;
    tool_remove_line_characters(&text[0]);
    EXPECT_EQ(text, c.out) << c.in;
  }
  tool_remove_line_characters(nullptr);
}
