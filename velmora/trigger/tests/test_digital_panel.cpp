// The digital-input choice ("DIG") through the test driver: banks taken
// from the definition or the online display, inputs found by their own
// number, and the chosen inputs' time graphs in one graph panel.
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "graph/graph_records.h"
#include "trigger/trigaus.h"
#include "trigger_panel_fixture.h"

namespace {

// Drives the digital-input panel with simulated commits and clicks and checks its cells, the
// selection buffers and the resulting graph. The fixture's open() commits control 22 of the
// evaluation panel and returns the "DIG" panel, so setPanel() has to run first. Tests that need a
// recalled state save one through namesAndCheckedState(), with further definition keys placed in
// extra_ beforehand. This handle stands for the online display and is handed out by
// online_display.
int g_onlineDisplay = 0;
int online_display(int) { return g_onlineDisplay; }

class DigPanelTest : public TriggerPanelTest {
 protected:
  void TearDown() override {
    if (g_onlineDisplay > 0) DiscardPanel(g_onlineDisplay);
    // online_display returns this value, so the reset keeps a discarded handle from later tests.
    g_onlineDisplay = 0;
    TriggerPanelTest::TearDown();
  }
  int open() {
    cvi_input_commit(set_, 22);
    cvi_test_run_until_idle();
    const int panel = cvi_test_find_panel("DIG");
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_GT(panel, 0);
    EXPECT_EQ(panel, dig_panel);
    return panel;
  }
  void click(int panel, int row) {
    const Point p = pointOn(panel, 1, row);
    cvi_input_click(panel, 2, p.y, p.x);
    cvi_test_run_until_idle();
  }
  // Names for every input and every row checked in the saved state.
  void namesAndCheckedState() {
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    for (int i = 1; i <= 36; i++) keys.push_back({"DIName" + std::to_string(i), {"Input " + std::to_string(i)}});
    keys.insert(keys.end(), extra_.begin(), extra_.end());
    definition(keys);
    setPanel();
    const int panel = open();
    for (int r = 1; r <= 36; r++) SetTableCellVal(panel, 2, MakePoint(3, r), 1.0);
    SavePanelState(panel, "statevlm.dat", 8);
    // Closed so that the next open() loads a fresh panel and recalls the state just saved.
    Dig_Schlieszen(panel, 3, EVENT_LEFT_CLICK, nullptr, 0, 0);
    cvi_test_run_until_idle();
    EXPECT_EQ(dig_panel, -1);
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> extra_;
};

}  // namespace

TEST_F(DigPanelTest, BanksOutOfUseAreDimmedOverTheRecalledState) {
  struct Case {
    std::vector<std::string> config;  // "DIConfig" values, none: key absent
    int firstOff, lastOff;            // inputs dimmed (0: none)
  };
  // Each DIConfig value governs 12 inputs: a 0 in second place dims 12 + 1 = 13 to 24. An absent
  // key or a short list leaves the banks without a value in use.
  const Case cases[] = {{{"1", "0", "1"}, 13, 24}, {{}, 0, 0}, {{"0"}, 1, 12}, {{"1", "1", "0"}, 25, 36}};
  for (const Case &c : cases) {
    extra_.clear();
    if (!c.config.empty()) extra_.push_back({"DIConfig", c.config});
    namedEntries({"DIGKanal1 "});
    namesAndCheckedState();
    const int panel = open();
    for (int r = 1; r <= 36; r++) {
      const bool off = r >= c.firstOff && r <= c.lastOff;
      EXPECT_EQ(cellDimmed(panel, r), off ? 1 : 0) << c.firstOff << " row " << r;
      // The saved state had every row at 1.0, so 0.0 shows that dimming also clears the recalled
      // value.
      EXPECT_EQ(cell(panel, r), off ? 0.0 : 1.0) << c.firstOff << " row " << r;
    }
    char name[64] = "";
    // Input 14 lies in the dimmed bank of the first case and must show its name all the same.
    GetTableCellVal(panel, 2, MakePoint(2, 14), name);
    EXPECT_STREQ(name, "Input 14");
    Dig_Schlieszen(panel, 3, EVENT_LEFT_CLICK, nullptr, 0, 0);
    DiscardPanel(set_);
    set_ = 0;
  }
}

TEST_F(DigPanelTest, AnInputIsFoundByItsOwnNumber) {
  // Entries count from 1 and DIGKanal10 stands first, so a search for the bare prefix DIGKanal1
  // would stop at entry 1 instead of 2.
  namedEntries({"DIGKanal10", "DIGKanal1 ", "Kanal1 UL1"});
  setPanel();
  captions({"UL1"});
  const int osziButtonPanel = load_oszipanel(set_, 5, EVENT_COMMIT, buffer_.get(), 0, 0);
  (void)osziButtonPanel;
  ASSERT_GT(oszi_panel, 0);
  const int panel = open();
  EXPECT_EQ(oszi_panel, -1) << "the channel choice gives way";
  EXPECT_EQ(cvi_test_find_panel("OSZI"), 0);
  // Cleared first, so that the rows clicked below are the only ones chosen.
  for (int r = 1; r <= 36; r++) SetTableCellVal(panel, 2, MakePoint(3, r), 0.0);
  click(panel, 1);
  EXPECT_EQ(dig_sel_trg[0], 2) << "DIGKanal1, not DIGKanal10";
  EXPECT_EQ(dimmed(set_, 2), 0);
  EXPECT_EQ(trig_choice_mode, kTrgChoiceChannels);
  click(panel, 10);
  EXPECT_EQ(dig_sel_trg[9], 1);
  EXPECT_EQ(dig_sel_rto[9], kTrgNotChosen);
  // The button pressed again: the same panel, brought to the front.
  EXPECT_EQ(load_digipanel(set_, 22, EVENT_COMMIT, buffer_.get(), 0, 0), -1);
  EXPECT_EQ(cvi_test_find_panel("DIG"), panel);
  EXPECT_EQ(get_controls_trig_on(set_), -1);
  int on = 0;
  GetCtrlVal(set_, 22, &on);
  EXPECT_EQ(on, 1);
  // A phase choice discards it.
  phase1(set_, 14, EVENT_COMMIT, buffer_.get(), 0, 0);
  // choose_phase discards the panels before it searches, so it does not matter that the record has
  // no IL1 entry.
  EXPECT_EQ(dig_panel, -1);
  EXPECT_EQ(cvi_test_find_panel("DIG"), 0);
}

TEST_F(DigPanelTest, FiveInputsAreDrawnInOneGraphPanel) {
  balancedRecord({1}, false, 0.0, 1, {1, 0, 0});
  ASSERT_EQ(prepare(), 0);
  ASSERT_GT(find("DIGKanal5"), 0);
  // The replacement reports success without doing anything, so the record prepared above is drawn
  // as it stands.
  TrigAus_SetPreparation([](InfoBuffer *, int, double, double, int) { return 0; });
  setPanel();
  const int panel = open();
  for (int r = 1; r <= 36; r++) SetTableCellVal(panel, 2, MakePoint(3, r), 0.0);
  for (int r = 1; r <= 5; r++) click(panel, r);
  cvi_input_commit(set_, 2);
  cvi_test_run_until_idle();
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0);
  EXPECT_EQ(graphRecord(graph)->diagram_count, 5);
  // Starts at -1, so that a failed read is not taken for a switch that is off.
  int addPlots = -1;
  GetCtrlVal(graph, 8, &addPlots);
  EXPECT_EQ(addPlots, 0) << "the add-plots switch is put back";
}

TEST_F(DigPanelTest, AnOnlineBankSwitchedOffIsDimmedWithItsNamesShown) {
  // The online display: banks in rows 1 - 3, inputs in rows 4 - 39.
  g_onlineDisplay = NewPanel(0, "online", 0, 0, 400, 400);
  const int table = NewCtrl(g_onlineDisplay, CTRL_TABLE, "", 0, 0);
  ASSERT_EQ(table, 2);
  InsertTableColumns(g_onlineDisplay, 2, -1, 1, VAL_CELL_STRING);
  InsertTableColumns(g_onlineDisplay, 2, -1, 1, VAL_CELL_STRING);
  InsertTableColumns(g_onlineDisplay, 2, -1, 1, VAL_CELL_NUMERIC);
  InsertTableRows(g_onlineDisplay, 2, -1, 39, VAL_CELL_STRING);
  for (int r = 1; r <= 39; r++)
    SetTableCellAttribute(g_onlineDisplay, 2, MakePoint(3, r), ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
  const double inUse[] = {1, 0, 1};
  // Bank 2 is off, which covers inputs 13 to 24; their names stand in rows 16 to 27 of this table.
  for (int b = 1; b <= 3; b++) SetTableCellVal(g_onlineDisplay, 2, MakePoint(3, b), inUse[b - 1]);
  for (int i = 1; i <= 36; i++)
    SetTableCellVal(g_onlineDisplay, 2, MakePoint(2, 3 + i), ("Door " + std::to_string(i)).c_str());
  const EvalForwardRow row = {0, "get_dig_handle", nullptr, nullptr, online_display, nullptr, nullptr, nullptr};
  EvalForward_Register(&row, 1);

  namedEntries({"DIGKanal1 ", "DIGKanal13"}, 12);
  setPanel();
  const int panel = open();
  for (int r = 1; r <= 36; r++) {
    const bool off = r >= 13 && r <= 24;
    EXPECT_EQ(cellDimmed(panel, r), off ? 1 : 0) << r;
    if (off) {
      EXPECT_EQ(cell(panel, r), 0.0) << r;
    }
    char name[64] = "";
    GetTableCellVal(panel, 2, MakePoint(2, r), name);
    EXPECT_EQ(std::string(name), "Door " + std::to_string(r));
  }
  // The index counts from 0, so 12 is input 13; 36 and -1 lie just outside 0 to 35 and give an
  // empty name.
  EXPECT_STREQ(TrigAus_OnlineInputName(12), "Door 13");
  EXPECT_STREQ(TrigAus_OnlineInputName(36), "");
  EXPECT_STREQ(TrigAus_OnlineInputName(-1), "");
}
