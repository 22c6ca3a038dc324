// The oscilloscope channel choice ("OSZI") and its displays through the
// test driver: rows offered by the recorded channels, the choice kept in
// the panel state, the channels' entries, the phase choice's dimming, the
// graphs gathered in one graph panel and the symmetrical components of a
// balanced record.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "graph/graph_records.h"
#include "trigger/trigaus.h"
#include "trigger_panel_fixture.h"

namespace {

class OsziPanelTest : public TriggerPanelTest {
 protected:
  int open() {
    cvi_input_commit(set_, 5);
    cvi_test_run_until_idle();
    const int panel = cvi_test_find_panel("OSZI");
    EXPECT_GT(panel, 0);
    EXPECT_EQ(panel, oszi_panel);
    return panel;
  }
  void click(int panel, int row) {
    const Point p = pointOn(panel, 1, row);
    cvi_input_click(panel, 2, p.y, p.x);
    cvi_test_run_until_idle();
  }
  void close(int panel) {
    Oszi_Schlieszen(panel, 3, EVENT_LEFT_CLICK, nullptr, 0, 0);
    cvi_test_run_until_idle();
  }
  // The rows chosen so far, checked in the table and kept in the state file.
  void choose(int panel, const std::vector<int> &rows) {
    for (int r : rows) click(panel, r);
    ChannelAndDaySelectionTableSave(panel);
  }
  static void ChannelAndDaySelectionTableSave(int panel) {
    SavePanelState(panel, "statevlm.dat", messystemflag == 1 || messystemflag == 3 ? 11 : 7);
  }
};

}  // namespace

TEST_F(OsziPanelTest, RowsFollowTheSystemAndTheRecordedChannelsOverTheRecalledState) {
  struct Case {
    int system;
    int rows;
    std::vector<int> withoutChannel5;  // rows dimmed when channel 5 has no caption
    const char *row1, *row12;          // names from messages 11.023 / 11.024
  };
  const Case cases[] = {{0, 11, {5}, "UL1", ""}, {1, 14, {5, 12, 13, 14}, "U1 L1", "U2 L1-L2"}};
  for (const Case &c : cases) {
    messystemflag = c.system;
    namedEntries({"Kanal1 UL1", "Kanal5 IL1"});
    setPanel();
    captions({"UL1", "UL2", "UL3", "UN", "IL1", "IL2", "IL3", "IN"});
    int panel = open();
    int rows = 0;
    GetNumTableRows(panel, 2, &rows);
    EXPECT_EQ(rows, c.rows) << c.system;
    char name[64] = "";
    GetTableCellVal(panel, 2, MakePoint(2, 1), name);
    EXPECT_STREQ(name, c.row1);
    if (c.rows == 14) {
      GetTableCellVal(panel, 2, MakePoint(2, 12), name);
      EXPECT_STREQ(name, c.row12);
    }
    // Every row checked and saved, then channel 5 is not recorded any more.
    for (int r = 1; r <= rows; r++) SetTableCellVal(panel, 2, MakePoint(3, r), 1.0);
    ChannelAndDaySelectionTableSave(panel);
    close(panel);
    EXPECT_EQ(oszi_panel, -1);
    EXPECT_EQ(cvi_test_find_panel("OSZI"), 0);
    captions({"UL1", "UL2", "UL3", "UN", "", "IL2", "IL3", "IN"});
    panel = open();
    for (int r = 1; r <= rows; r++) {
      bool off = false;
      for (int d : c.withoutChannel5) off = off || d == r;
      EXPECT_EQ(cellDimmed(panel, r), off ? 1 : 0) << c.system << " row " << r;
      EXPECT_EQ(cell(panel, r), off ? 0.0 : 1.0) << c.system << " row " << r;
    }
    // Channel 1's entry, channel 5's not: the choice holds what the record has.
    EXPECT_EQ(kanal_sel_trg[0], 1);
    EXPECT_EQ(kanal_sel_trg[4], kTrgNotChosen);
    EXPECT_EQ(kanal_sel_rto[0], kTrgNotChosen);
    close(panel);
    DiscardPanel(set_);
    set_ = 0;
  }
}

TEST_F(OsziPanelTest, AClickChoosesAChannelByItsOwnNumber) {
  namedEntries({"Kanal1 UL1", "Kanal10 UL2", "Kanal2 UL2"});
  setPanel();
  captions({"UL1", "UL2", "UL3"});
  const int panel = open();
  for (int r = 1; r <= 11; r++) SetTableCellVal(panel, 2, MakePoint(3, r), 0.0);
  click(panel, 1);
  EXPECT_EQ(cell(panel, 1), 1.0);
  EXPECT_EQ(kanal_sel_trg[0], 1) << "Kanal1, not Kanal10";
  EXPECT_EQ(trig_choice_mode, kTrgChoiceChannels);
  for (int c : {20, 18, 19}) EXPECT_EQ(dimmed(set_, c), 0) << c;
  for (int c : {17, 16}) EXPECT_EQ(dimmed(set_, c), 1) << c;
  click(panel, 10);
  EXPECT_EQ(kanal_sel_trg[9], 2);
  click(panel, 1);
  EXPECT_EQ(kanal_sel_trg[0], kTrgNotChosen) << "a second click takes the channel back";
  // A dimmed row does not change; a double click in the icon column is swallowed.
  click(panel, 4);
  EXPECT_EQ(cell(panel, 4), 0.0);
  const Point p = pointOn(panel, 1, 2);
  EXPECT_EQ(kanal1(panel, 2, EVENT_LEFT_DOUBLE_CLICK, nullptr, p.y, p.x), -1);
  // Pressing the choice button again brings the same panel to the front.
  EXPECT_EQ(load_oszipanel(set_, 5, EVENT_COMMIT, buffer_.get(), 0, 0), -1);
  EXPECT_EQ(cvi_test_find_panel("OSZI"), panel);
}

TEST_F(OsziPanelTest, APhaseWithoutItsCurrentLeavesThePowerButtonsDimmed) {
  struct Case {
    std::vector<std::string> entries;
    int (*phase)(int, int, int, void *, int, int);
    int control;
    bool offered;
    uint16_t voltage, current;
  };
  const Case cases[] = {
      {{"Kanal1 UL1", "Kanal2 UL2", "Kanal5 IL1"}, phase2, 13, false, 2, 0},
      {{"Kanal1 UL1", "Kanal2 UL2", "Kanal5 IL1", "Kanal6 IL2"}, phase2, 13, true, 2, 4},
      {{"Kanal1 UL1", "Kanal5 IL1"}, phase1, 14, true, 1, 2},
  };
  for (const Case &c : cases) {
    namedEntries(c.entries);
    setPanel();
    captions({"UL1", "UL2"});
    open();
    c.phase(set_, c.control, EVENT_COMMIT, buffer_.get(), 0, 0);
    EXPECT_EQ(cvi_test_find_panel("OSZI"), 0) << "the phase choice discards the channel choice";
    EXPECT_EQ(oszi_panel, -1);
    EXPECT_EQ(trig_choice_mode, kTrgChoicePhase);
    EXPECT_EQ(phase_sel_trg[0], c.voltage);
    EXPECT_EQ(phase_sel_trg[1], c.current);
    EXPECT_EQ(get_controls_trig_on(set_), c.control);
    for (int control : {17, 16, 19}) EXPECT_EQ(dimmed(set_, control), c.offered ? 0 : 1) << control;
    for (int control : {20, 18, 2}) EXPECT_EQ(dimmed(set_, control), 1) << control;
    DiscardPanel(set_);
    set_ = 0;
  }
}

TEST_F(OsziPanelTest, ThreeChannelsAreGatheredInOneGraphPanel) {
  balancedRecord({1, 2, 3}, true);
  ASSERT_EQ(prepare(), 0);
  static int prepares = 0;
  prepares = 0;
  TrigAus_SetPreparation([](InfoBuffer *, int, double, double, int) { return ++prepares, 0; });
  setPanel();
  captions({"UL1", "UL2", "UL3", "", "IL1"});
  const int panel = open();
  for (int r = 1; r <= 11; r++) SetTableCellVal(panel, 2, MakePoint(3, r), 0.0);
  for (int r : {1, 2, 5}) click(panel, r);
  ASSERT_EQ(kanal_sel_trg[4], find("Kanal5"));
  cvi_input_commit(set_, 18);  // waveforms
  cvi_test_run_until_idle();
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0);
  EXPECT_EQ(graphRecord(graph)->diagram_count, 3);
  int addPlots = -1;
  GetCtrlVal(graph, 8, &addPlots);
  EXPECT_EQ(addPlots, 0) << "the add-plots switch is put back";
  // The phasors of the fundamental: control 21 back to 1 from an order picked before.
  SetCtrlVal(set_, 21, 5);
  cvi_input_commit(set_, 19);
  cvi_test_run_until_idle();
  int order = 0;
  GetCtrlVal(set_, 21, &order);
  EXPECT_EQ(order, 1);
  // The graph panel is not held: the spectra's phasors take its place.
  const graph_panelstruct *phasors = graphRecord(cvi_test_find_panel("GRPANEL"));
  ASSERT_EQ(phasors->diagram_count, 3);
  const char *spectra[] = {"Spect1 ", "Spect2 ", "Spect5 "};
  for (int i = 0; i < 3; i++) EXPECT_EQ(std::strncmp(phasors->diagrams[i]->name, spectra[i], 7), 0) << i;
}

TEST_F(OsziPanelTest, ReleasedOnlineDataAreNotDrawn) {
  namedEntries({"Kanal1 UL1", "Kanal5 IL1", "DIGKanal1 "}, 12);
  setPanel();
  buffer_->buffers_freed = 1;
  kanal_sel_rto[0] = 1;
  phase_sel_rto[0] = 1;
  phase_sel_rto[1] = 2;
  dig_sel_rto[0] = 3;
  for (auto display : {trigxt, trigfft, trigpwatt, trigqwatt, trigphasor, dig_xt})
    EXPECT_EQ(display(set_, 18, EVENT_COMMIT, buffer_.get(), 0, 0), -1);
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
  // And a recorded record whose preparation fails.
  namedEntries({"Kanal1 UL1"}, 7);
  buffer_->buffers_freed = 1;
  TrigAus_SetPreparation([](InfoBuffer *, int, double, double, int) { return -1; });
  EXPECT_EQ(trigxt(set_, 18, EVENT_COMMIT, buffer_.get(), 0, 0), -1);
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
}

TEST_F(OsziPanelTest, SymmetricalComponentsOfABalancedRecord) {
  // Phase 2 lags phase 1 by 120 degrees: all of it is positive sequence.
  balancedRecord({1, 2, 3}, false);
  ASSERT_EQ(prepare(), 0);
  TrigAus_SetPreparation([](InfoBuffer *, int, double, double, int) { return 0; });
  setPanel();
  struct Case {
    int mode;
    double fundamental;
  };
  for (const Case &c : {Case{kTrgPositiveSequence, 230.0}, Case{kTrgNegativeSequence, 0.0}, Case{kTrgZeroSequence, 0.0}}) {
    ASSERT_EQ(SymetrBar_Anzeigen(buffer_.get(), buffer_.get(), c.mode), 0);
    EXPECT_EQ(trig_choice_mode, c.mode);
    EXPECT_EQ(sym_sel_trg[0], find("Kanal1"));
    EXPECT_EQ(sym_sel_trg[2], find("Kanal3"));
    const int graph = cvi_test_find_panel("GRPANEL");
    ASSERT_GT(graph, 0);
    graph_panelstruct *ps = graphRecord(graph);
    ASSERT_GT(ps->diagram_count, 0);
    const graph_datastruct *d = ps->diagrams[ps->diagram_count - 1];
    ASSERT_GE(d->buffer_count, 2);
    // Bars of the orders 0 .. 39: the fundamental is bar 1.
    const graph_bufstruct &bars = d->buffers[1];
    ASSERT_EQ(bars.count, 40);
    EXPECT_NEAR(static_cast<const float *>(bars.values)[1], c.fundamental, 0.1) << c.mode;
    EXPECT_NEAR(static_cast<const float *>(bars.values)[0], 0.0, 0.1) << c.mode;
  }
}

TEST_F(OsziPanelTest, APhaseShowsItsPowerSpectraAndItsPhasor) {
  balancedRecord({1, 2, 3}, true);
  ASSERT_EQ(prepare(), 0);
  TrigAus_SetPreparation([](InfoBuffer *, int, double, double, int) { return 0; });
  setPanel();
  cvi_input_commit(set_, 14);  // phase L1: UL1 and IL1
  cvi_test_run_until_idle();
  ASSERT_EQ(phase_sel_trg[0], find("Kanal1"));
  ASSERT_EQ(phase_sel_trg[1], find("Kanal5"));
  struct Case {
    int control;
    const char *diagram;  // the entry the diagram shows
  };
  for (const Case &c : {Case{17, "Kanal1"}, Case{16, "Kanal1"}, Case{19, "Sppow1"}}) {
    cvi_input_commit(set_, c.control);
    cvi_test_run_until_idle();
    const int graph = cvi_test_find_panel("GRPANEL");
    ASSERT_GT(graph, 0) << c.control;
    const graph_panelstruct *ps = graphRecord(graph);
    ASSERT_GT(ps->diagram_count, 0) << c.control;
    EXPECT_EQ(std::strncmp(ps->diagrams[ps->diagram_count - 1]->name, c.diagram, 6), 0)
        << c.control << " " << ps->diagrams[ps->diagram_count - 1]->name;
  }
}

namespace {
std::vector<std::pair<int, void *>> g_tables;  // (evaluation, record)
template <int Evaluation>
int table_window(int, int, int event, void *data, int, int) {
  if (event == EVENT_COMMIT) g_tables.push_back({Evaluation, data});
  return 0;
}
}  // namespace

// The value-table button opens the window registered for the record's
// evaluation: 7 for a recorded record, 14 for online data.
TEST_F(OsziPanelTest, TheValueTableButtonReachesTheTableWindowOfTheKind) {
  g_tables.clear();
  const EvalForwardRow rows[] = {{7, "trigtabelle", table_window<7>, nullptr, nullptr, nullptr, nullptr, nullptr},
                                 {14, "trigtabelle", table_window<14>, nullptr, nullptr, nullptr, nullptr, nullptr}};
  EvalForward_Register(rows, 2);
  namedEntries({"Kanal1 UL1"});
  setPanel();
  cvi_input_commit(set_, 15);
  cvi_test_run_until_idle();
  buffer_->file_type_kind = 12;
  cvi_input_commit(set_, 15);
  cvi_test_run_until_idle();
  const std::vector<std::pair<int, void *>> expected = {{7, buffer_.get()}, {14, buffer_.get()}};
  EXPECT_EQ(g_tables, expected);
}

// The availability pass's refresh reads an open panel's choice again for the
// record as it is now, and opens no panel when none is open.
TEST_F(OsziPanelTest, ARefreshReadsTheOpenChoiceAgain) {
  namedEntries({"Kanal1 UL1", "Kanal2 UL2"});
  setPanel();
  captions({"UL1", "UL2"});
  SetCtrlVal(set_, 14, 1);
  EXPECT_EQ(EvalForward_Ctrl(7, "refresh_oszipanel", set_, 5, EVENT_COMMIT, buffer_.get()), -1);
  EXPECT_EQ(cvi_test_find_panel("OSZI"), 0);
  EXPECT_EQ(get_controls_trig_on(set_), -1) << "the choice buttons are switched off";
  const int panel = open();
  for (int r = 1; r <= 11; r++) SetTableCellVal(panel, 2, MakePoint(3, r), 0.0);
  click(panel, 2);
  ASSERT_EQ(kanal_sel_trg[1], 2);
  // Prepared again with another layout: channel 2's entry moved.
  namedEntries({"Kanal1 UL1", "tabelle", "Kanal2 UL2"});
  EXPECT_EQ(EvalForward_Ctrl(7, "refresh_oszipanel", set_, 5, EVENT_COMMIT, buffer_.get()), -1);
  EXPECT_EQ(cvi_test_find_panel("OSZI"), panel);
  EXPECT_EQ(kanal_sel_trg[1], 3);
  EXPECT_EQ(kanal_sel_trg[0], kTrgNotChosen);
}
