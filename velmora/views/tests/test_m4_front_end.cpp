// The feeder measurement panel on the program's own set panel 8: what each
// choice dims, the entry name and the feeder entries it finds, the
// feeder-sum popup and the bar chart per feeder of the online kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/feeder_sum_popup.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/m4_sums.h"
#include "graph/graph_control.h"
#include "graph_prep_fixture.h"
#include "shell/vlm695.h"
#include "views/graph_prep_series.h"
#include "views/m4_feeder_popup.h"
#include "views/m4_front_end.h"
#include "views/rms_front_end.h"

namespace {

// Gives each test a newly loaded panel and resets the globals that outlive it: the sum popup
// handle, the sum flags and the power factor scaling. Tests set controls with SetCtrlVal, which
// triggers no callback, and then call the front end's functions themselves or commit a control as
// a user would.
class M4FrontEndTest : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    // The directory must be set before LoadPanel, which is given only a bare file name.
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    g_CosPhiSkalierung = 0;
    M4FrontEnd_Register();
    panel_ = LoadPanel(0, "EvalSet_.uir", 8);
    ASSERT_GT(panel_, 0);
    // Each item's value equals its list index, so SetCtrlIndex with 3 selects feeder 3. Index 0 is
    // the transformer, which the entry names call Trafo.
    for (int f = 0; f < 12; f++) InsertListItem(panel_, 23, -1, ("F" + std::to_string(f)).c_str(), f);
  }
  void TearDown() override {
    DiscardPanel(panel_);
    // The handle is global and make_scroll_list keeps a popup that is already open. A handle left
    // over from one test would stop the next from getting a popup of its own.
    if (m4_sum_popup > 0) DiscardPanel(m4_sum_popup);
    m4_sum_popup = 0;
    for (int &flag : m4_sum_selection) flag = 0;
    g_CosPhiSkalierung = 0;
    GraphPrepTest::TearDown();
  }
  // Switches one connection, statistic and quantity on, the feeder list
  // on the feeder, and builds the name.
  std::string choose(int connection, int statistic, int quantity, int feeder = 3) {
    // m4find_and_dimm works from the panel's present state, so the switches of an earlier choice
    // have to go off first. Otherwise two quantities could be on at once.
    for (int c = 2; c <= 16; c++) SetCtrlVal(panel_, c, 0);
    // A zero leaves its group with nothing switched on, which is how the cases without a
    // connection or without a quantity are made.
    for (int c : {connection, statistic, quantity})
      if (c) SetCtrlVal(panel_, c, 1);
    SetCtrlIndex(panel_, 23, feeder);
    char name[64] = "";
    m4find_and_dimm(panel_, name);
    return name;
  }
  // Collects the dimmed control numbers from first to last, both included, so that one comparison
  // catches a control wrongly dimmed as well as one wrongly left enabled.
  std::set<int> dimmed(int first, int last) const {
    std::set<int> out;
    for (int c = first; c <= last; c++) {
      int value = 0;
      GetCtrlAttribute(panel_, c, ATTR_DIMMED, &value);
      if (value) out.insert(c);
    }
    return out;
  }
  int panel_ = 0;
};

// These values are the panel's control numbers: connections 2 to 4, statistics 14 to 16.
enum { k1N = 2, k3N = 3, kLine = 4, kMin = 14, kRms = 15, kMax = 16 };
// The quantities fill the gap between them by counting on from 5, so kI is 6, kP 7, kCosPhi 11 and
// kWq 13. Inserting a name in the middle would shift the ones after it to wrong controls.
enum { kU = 5, kI, kP, kQ, kS, kLambda, kCosPhi, kW, kWq };

TEST_F(M4FrontEndTest, WhatEachChoiceDims) {
  const std::set<int> allEvaluations = {17, 18, 19, 20, 21, 22};
  const std::set<int> allQuantities = {5, 6, 7, 8, 9, 10, 11, 12, 13};
  struct Case {
    int connection, statistic, quantity;
    std::set<int> evaluations, quantities;
  };
  // Expected sets of dimmed controls. A minimum or maximum is offered for 1N only: with 3N or Line
  // every evaluation and quantity goes dim. Energies at 1N rms leave just evaluation 17, and a
  // missing connection or quantity dims the evaluations but no quantity.
  const Case cases[] = {
      {k1N, kRms, kU, {21}, {}},
      {k1N, kRms, kI, {}, {}},
      {k3N, kRms, kI, {20, 21}, {kU}},
      {kLine, kRms, kP, {20, 21}, {kU}},
      {k3N, kRms, kU, allEvaluations, {kU}},
      {k3N, kMax, kI, allEvaluations, allQuantities},
      {kLine, kMin, kP, allEvaluations, allQuantities},
      {k1N, kMax, kI, {}, {kLambda, kCosPhi, kW, kWq}},
      {k1N, kMin, kLambda, allEvaluations, {kLambda, kCosPhi, kW, kWq}},
      {k1N, kRms, kW, {18, 19, 20, 21, 22}, {}},
      {k1N, kRms, kWq, {18, 19, 20, 21, 22}, {}},
      {k1N, kMax, kW, allEvaluations, {kLambda, kCosPhi, kW, kWq}},
      {0, kRms, kI, allEvaluations, {}},
      {k1N, kRms, 0, allEvaluations, {}},
  };
  // The rows share one panel, so their order also tests that dimming is lifted again: the 1N
  // maximum current expects no dimmed evaluation right after two rows that dimmed all six.
  for (const Case &c : cases) {
    choose(c.connection, c.statistic, c.quantity);
    const std::string what = std::to_string(c.connection) + "/" + std::to_string(c.statistic) + "/" +
                             std::to_string(c.quantity);
    EXPECT_EQ(dimmed(17, 22), c.evaluations) << what;
    EXPECT_EQ(dimmed(5, 13), c.quantities) << what;
  }
}

TEST_F(M4FrontEndTest, AnOfferedOnlineFeederEvaluationDimsTheEnergiesAndTheExtremeBars) {
  int available[18] = {};
  // Index 17 is the online kind. With it offered, the 1N maximum current loses evaluation 21,
  // which the table above leaves enabled, and 1N rms loses both energies.
  available[17] = 1;
  int *saved = ChooseEvalSet_actual_button_visible;
  ChooseEvalSet_actual_button_visible = available;
  choose(k1N, kMax, kI);
  EXPECT_EQ(dimmed(17, 22), (std::set<int>{21}));
  EXPECT_EQ(dimmed(5, 13), (std::set<int>{kLambda, kCosPhi, kW, kWq}));
  choose(k1N, kRms, kP);
  EXPECT_EQ(dimmed(17, 22), (std::set<int>{}));
  EXPECT_EQ(dimmed(5, 13), (std::set<int>{kW, kWq}));
  // The global points at a local array here, so it must be put back before the test returns.
  ChooseEvalSet_actual_button_visible = saved;
}

TEST_F(M4FrontEndTest, TheFirstChoiceBindsThePanelsControls) {
  buffer_ = evalfix::new_buffer();
  // Only this first call is made directly. The commits below reach the front end only if it has
  // installed callbacks on the other controls.
  M4_PhaseSingle(panel_, 2, EVENT_COMMIT, buffer_.get(), 0, 0);
  SetCtrlVal(panel_, kRms, 1);
  cvi_input_commit(panel_, kP);
  cvi_test_run_until_idle();
  // Both start at the opposite of what is expected, so the checks cannot pass on a value that was
  // never read.
  int p = 0, u = 1;
  GetCtrlVal(panel_, kP, &p);
  GetCtrlVal(panel_, kU, &u);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(u, 0) << "one quantity at a time";
  cvi_input_commit(panel_, kMax);
  cvi_test_run_until_idle();
  int rms = 1;
  GetCtrlVal(panel_, kRms, &rms);
  EXPECT_EQ(rms, 0);
}

TEST_F(M4FrontEndTest, TheNameAndThePowerFactorScaling) {
  EXPECT_EQ(choose(k1N, kRms, kU, 3), "U rms 1N NoName") << "a voltage belongs to no feeder";
  EXPECT_EQ(choose(kLine, kRms, kI, 3), "I rms Line NoName");
  EXPECT_EQ(choose(k1N, kMax, kI, 3), "I max 1N Abgang 3");
  EXPECT_EQ(choose(k3N, kRms, kP, 0), "P rms 3N Trafo");
  // None of the four names so far is a power factor, so the zero from SetUp must still stand. Only
  // the CosPhi name below changes it to -1.
  EXPECT_EQ(g_CosPhiSkalierung, 0);
  EXPECT_EQ(choose(k1N, kRms, kCosPhi, 11), "CosPhi rms 1N Abgang 11");
  EXPECT_EQ(g_CosPhiSkalierung, -1) << "the scaling is decided by the diagram";
}

TEST_F(M4FrontEndTest, TheSearchFindsFeederOneBeforeTenAndEveryFeedersEntry) {
  buffer_ = evalfix::new_buffer();
  const char *names[] = {"Time", "I rms 1N Trafo", "I rms 1N Abgang 1", "I rms 1N Abgang 10", "I rms 1N Abgang 11",
                         "P rms 1N Abgang 1"};
  int e = 0;
  for (const char *n : names) evalfix::name_entry(buffer_.get(), e++, n, "39009#[A]#1#");
  for (int c = 2; c <= 16; c++) SetCtrlVal(panel_, c, 0);
  SetCtrlVal(panel_, kI, 1);
  SetCtrlVal(panel_, kRms, 1);
  SetCtrlIndex(panel_, 23, 1);
  SetCtrlVal(panel_, k1N, 1);
  m4auswert(panel_, kI, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(m4_selected_entry[0], 2);
  // Position f holds the entry number for feeder f: the transformer is entry 1, feeder 1 entry 2,
  // feeders 10 and 11 entries 3 and 4. Zero means not found, which is unambiguous because entry 0
  // is the time.
  const std::vector<uint16_t> want = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4};
  EXPECT_EQ(std::vector<uint16_t>(m4_feeder_entries, m4_feeder_entries + 12), want);
  // An unknown name keeps the previous entry.
  SetCtrlVal(panel_, kI, 0);
  SetCtrlVal(panel_, kQ, 1);
  m4auswert(panel_, kQ, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(m4_selected_entry[0], 2);
}

TEST_F(M4FrontEndTest, TheFeederSumPopupListsFeedersWithoutAFlag) {
  // The definition's keys count from 1 and the feeder indices from 0, so Aktiv2 hides index 1.
  // Feeders without an Aktiv key are listed.
  install(0, {{"description", {"x"}}, {"Aktiv1", {"1"}}, {"Aktiv2", {"0"}}, {"Abgang1", {"Main@Incomer"}}});
  m4_sum_selection[3] = 1;
  ASSERT_EQ(make_scroll_list(nullptr), 0);
  ASSERT_GT(m4_sum_popup, 0);
  EXPECT_EQ(make_scroll_list(nullptr), 0) << "an open popup is kept";
  int items = 0;
  GetNumListItems(m4_sum_popup, 2, &items);
  EXPECT_EQ(items, 11) << "all but the inactive feeder 2";
  std::vector<int> values;
  for (int i = 0; i < items; i++) {
    int v = -1;
    GetValueFromIndex(m4_sum_popup, 2, i, &v);
    values.push_back(v);
  }
  EXPECT_EQ(values, (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  char label[300] = "";
  GetLabelFromIndex(m4_sum_popup, 2, 0, label);
  EXPECT_EQ(std::string(label).substr(0, 8), "01: Main");
  EXPECT_NE(std::string(label).find("Incomer"), std::string::npos);
  int checked = 0;
  // List position and feeder index part ways after the hidden feeder: position 2 holds value 3.
  IsListItemChecked(m4_sum_popup, 2, 2, &checked);
  EXPECT_EQ(checked, 1) << "feeder index 3 was selected";

  // Positions 0, 2 and 10 stand for feeder indices 0, 3 and 11. Accepting must write the flags by
  // item value, so flag 3 is cleared and flags 0 and 11 are set.
  CheckListItem(m4_sum_popup, 2, 0, 1);
  CheckListItem(m4_sum_popup, 2, 2, 0);
  CheckListItem(m4_sum_popup, 2, 10, 1);
  ubernehme(m4_sum_popup, 3, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(m4_sum_popup, 0);
  const std::vector<int> want = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::vector<int>(m4_sum_selection, m4_sum_selection + 12), want);
}

TEST_F(M4FrontEndTest, TheOnlineFeederBarsDrawWithoutAPreparation) {
  times(17, {3600});
  buffer_->file_type_kind = 17;
  for (int f = 0; f < 12; f++) {
    const std::string name = f == 0 ? "I rms 1N Trafo" : "I rms 1N Abgang " + std::to_string(f);
    // The first phase differs per feeder, 100 for the transformer up to 1200 for feeder 11; the
    // other two phases are the same throughout.
    InfoBufferEntry &e = quantity(name.c_str(), "39009#[A]#1#", {{100.0f * (f + 1)}, {4}, {9}});
    e.eval_type = 1;
    e.y_unit = 200;
  }
  const int entries = buffer_->entry_count;
  for (int c = 2; c <= 16; c++) SetCtrlVal(panel_, c, 0);
  SetCtrlVal(panel_, k1N, 1);
  SetCtrlVal(panel_, kRms, 1);
  SetCtrlVal(panel_, kI, 1);
  m4auswert(panel_, kI, EVENT_COMMIT, buffer_.get(), 0, 0);
  // Without a found feeder entry the bar chart would have nothing to draw, so the search is
  // checked first.
  ASSERT_NE(m4_feeder_entries[5], 0);
  buffer_->buffers_freed = 1;  // a preparation would now run and fail without a recorder
  M4_BalkenAbgang(panel_, 21, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_GT(cvi_test_find_panel("GRPANEL"), 0);
  EXPECT_EQ(buffer_->entry_count, entries) << "not prepared again";
}
TEST_F(M4FrontEndTest, TheOneFeederChoiceListsFeedersWithoutAFlag) {
  // Aktiv4 hides index 3. Unlike in the sum popup, the label carries no number, just the part
  // before the @.
  install(0, {{"description", {"x"}}, {"Aktiv1", {"1"}}, {"Aktiv4", {"0"}}, {"Abgang1", {"Main@Incomer"}}});
  insert_abgang(0, 0, 0, nullptr, 999, 0);
  const int popup = cvi_test_find_panel("EVALSET_FEEDER");
  ASSERT_GT(popup, 0);
  EXPECT_EQ(popup_menu_item, 999);
  int items = 0;
  GetNumListItems(popup, 2, &items);
  std::vector<int> values;
  for (int i = 0; i < items; i++) {
    int v = -1;
    GetValueFromIndex(popup, 2, i, &v);
    values.push_back(v);
  }
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11})) << "all but the inactive feeder 4";
  char label[300] = "";
  GetLabelFromIndex(popup, 2, 0, label);
  EXPECT_STREQ(label, "Main");
  // A menu item without a diagram takes nothing and keeps the popup.
  closeabgang(popup, 3, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(cvi_test_find_panel("EVALSET_FEEDER"), popup);
  // The popup is still open by design of this test and the fixture's TearDown does not know it, so
  // it is taken down here.
  RemovePopup(0);
  DiscardPanel(popup);
}
int g_m4_prepares = 0;
// Takes the place of the real preparation and reports success with 0. The buffer is already filled
// by SetUp, so counting the calls is enough.
int stand_in_m4_prepare(InfoBuffer *, int, double, double, int) {
  g_m4_prepares++;
  return 0;
}

// One day of ten-minute records of the transformer current, the day panel's
// preparation counted, in the test's own folder (the panel state file).
class M4DayTest : public M4FrontEndTest {
 protected:
  void SetUp() override {
    M4FrontEndTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    g_m4_prepares = 0;
    M4FrontEnd_SetPreparation(stand_in_m4_prepare);
    RmsFrontEnd_Register();  // the day panel's own callback
    install(0, {{"description", {"x"}}, {"MeanInterval", {"960000"}}});  // ten minutes at 50 Hz
    std::vector<uint32_t> t;
    std::vector<float> v;
    // 144 records of 600 s make 86400 s, one full day from a midnight; the last begins at 23:50.
    // The values are squares because rms currents are held squared, so record 143 holds 20449 for
    // 143 A. The comma keeps both calls in the loop body.
    for (int i = 0; i < 144; i++) t.push_back(3786825600u + 600u * i), v.push_back(static_cast<float>(i * i));
    times(11, t);
    InfoBufferEntry &e = quantity("I rms 1N Trafo", "39008#[A]#1#", {v, v, v});
    e.eval_type = 1;
    // Names the transformer current's entry directly, in place of the search m4auswert would make.
    m4_selected_entry[0] = 2;
  }
  void TearDown() override {
    M4FrontEnd_SetPreparation(nullptr);
    // The working directory belongs to the whole process, so it is restored before the base class
    // takes its own things down.
    std::filesystem::current_path(previous_);
    M4FrontEndTest::TearDown();
  }
  // Opens the day panel on every weekday and presses its OK button.
  void draw_days() {
    M4_TagesExtremWert(panel_, 19, EVENT_COMMIT, buffer_.get(), 0, 0);
    const int day = cvi_test_find_panel("DAYSELECT");
    ASSERT_GT(day, 0);
    EXPECT_NE(GetActivePopup(), day) << "an ordinary panel";
    for (uint16_t &d : m4_day_selection) d = 1;
    m4day(day, 3, EVENT_COMMIT, nullptr, 0, 0);
    // One press of OK prepares once, although three curves are drawn from the result.
    EXPECT_EQ(g_m4_prepares, 1);
  }
  std::filesystem::path previous_;
};

TEST_F(M4DayTest, TheDayPanelDrawsThreeCurvesIntoOneGraphPanel) {
  ASSERT_NO_FATAL_FAILURE(draw_days());
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0);
  EXPECT_EQ(record(graph)->diagram_count, 3);

  // Starts at -1 so that a 0 must have come from the control.
  int addPlots = -1;
  GetCtrlVal(graph, 8, &addPlots);
  EXPECT_EQ(addPlots, 0) << "the add-plots switch is put back";
  EXPECT_EQ(cvi_test_find_panel("DAYSELECT"), 0);
}

TEST_F(M4DayTest, ALockedAddPlotsSwitchTakesOnlyCurveZero) {
  // The graph display locks the add-plots switch only of a full panel: the
  // panel is filled to one diagram below the limit, each filler a quantity
  // of its own, and made the panel the next diagrams go to.
  const uint16_t day = m4_selected_entry[0];
  std::vector<float> level(144, 230.0f);
  int graph = 0;
  for (int n = 0; n < kGraphDiagramLimit - 1; n++) {
    char name[8];
    std::snprintf(name, sizeof name, "Q%03d", n);
    quantity(name, "7900 0.0#[V]#1#", {level});
    // The quantity just added is the last entry of the buffer; the zeros leave the other two
    // places empty.
    const uint16_t filler[3] = {static_cast<uint16_t>(buffer_->entry_count - 1), 0, 0};
    const int16_t all[7] = {1, 1, 1, 1, 1, 1, 1};
    // The result can be negative, and its magnitude is used as the panel handle.
    graph = std::abs(gr_prep24h_Rms(0, buffer_.get(), filler, all, 0));
    ASSERT_GT(graph, 0) << n;
    // Done once, after the first filler has created the panel, so the later fillers join it
    // instead of opening their own.
    if (n == 0) Set_AddPlotsToGraph(graph);
  }
  // The day panel draws the entry selected here, so the transformer current is put back after the
  // filling.
  m4_selected_entry[0] = day;
  ASSERT_EQ(record(graph)->diagram_count, kGraphDiagramLimit - 1);
  // The same query returns 1 at the end of the test. Zero here shows that the lock comes from the
  // day panel's first curve, which takes the last free place, and was not there before.
  ASSERT_EQ(GraphPanel_OnOFF_Control_GRPANEL_ADD(graph, 8, -1), 0);

  ASSERT_NO_FATAL_FAILURE(draw_days());
  EXPECT_EQ(record(graph)->diagram_count, kGraphDiagramLimit) << "curve 0 only";
  graph_datastruct *last = last_diagram(graph);
  ASSERT_NE(last, nullptr);
  EXPECT_NE(std::string(last->name).find("I rms 1N Trafo"), std::string::npos) << last->name;
  EXPECT_EQ(GraphPanel_OnOFF_Control_GRPANEL_ADD(graph, 8, -1), 1) << "left locked as the graph display set it";
}
}  // namespace
