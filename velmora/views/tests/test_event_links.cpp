// The links from an event to the time graphs: the candidate rules over
// event names, and links through the real trigger and RMS preparations over
// the stand-in loader into the places of the event panel list, on an open
// evaluation panel with the trigger and RMS sets built.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/rms_prep.h"
#include "evaluation/tests/trigger_record_fixture.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_control.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_records.h"
#include "shell/cfg.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "shell/velmora_main.h"
#include "trigger/event_links.h"
#include "views/cbema_view.h"
#include "views/ereign.h"
#include "views/event_graph_prep.h"
#include "views/event_panel_list.h"

namespace {

// Event times count timer ticks from the period start: 182 ticks divided by this rate are about
// 9.99644 seconds.
const double kTicksPerSecond = 18.20648193;
const uint32_t kPeriodStart = 1211025600u;

// The order of the candidates matters, since a link works through them from the front. Unused
// places hold -1, so an unknown name gives five times -1.
TEST(EventLinkRules, CandidatesByTheKindOfTheName) {
  const int TVS = kLinkTVS, MW = kLinkMW, TRG = kLinkTRG, TN = kLinkTN, RND = kLinkRND;
  struct Case {
    const char *name;
    std::vector<int> candidates;
  } cases[] = {
      {"U event_ID_U", {TRG, MW, -1, -1, -1}},
      {"U event_ID_E", {TRG, MW, -1, -1, -1}},
      {"I event_ID_K", {TRG, MW, -1, -1, -1}},
      {"U event_ID_L", {TRG, MW, -1, -1, -1}},
      {"U event_ID_f", {MW, TRG, -1, -1, -1}},
      {"U event_ID_s", {MW, TRG, -1, -1, -1}},
      {"U event_ID_m", {TRG, MW, -1, -1, -1}},
      {"U event_ID_rund", {TRG, RND, -1, -1, -1}},
      {"U event_ID_trans", {MW, TRG, TN, -1, -1}},
      {"U event_ID_timee", {TVS, MW, RND, TRG, TN}},
      {"U event_ID_thd", {TRG, TVS, -1, -1, -1}},
      {"U event_ID_zwthd", {TRG, TVS, -1, -1, -1}},
      {"U event_ID_ober 5", {TRG, TVS, -1, -1, -1}},
      {"U event_ID_3P_U", {TRG, MW, -1, -1, -1}},
      {"U event_ID_3P_f", {MW, TRG, -1, -1, -1}},
      {"U event_ID_x", {-1, -1, -1, -1, -1}},
      {"U event_ID_", {-1, -1, -1, -1, -1}},
      {"U ev", {-1, -1, -1, -1, -1}},
  };
  for (const Case &c : cases) {
    // Filled with 7, which no case expects, so a place the function leaves unwritten shows up in
    // the comparison.
    int got[kLinkCandidates] = {7, 7, 7, 7, 7};
    // The result is 0 for names without a candidate too. A caller has to look at the first place
    // to learn that there is nothing to link.
    EXPECT_EQ(find_possible_evaluations(c.name, got), 0);
    EXPECT_EQ(std::vector<int>(got, got + kLinkCandidates), c.candidates) << c.name;
  }
}

// The key depends on the caption letter, the event name, the phase and the candidate. The pass is
// added to the phase: phase 1 in pass 2 seeks Kanal3. Current channels follow the four voltage
// channels, so current phase 4 seeks Kanal8, and line-to-line phase 2 seeks Kanal10.
TEST(EventLinkRules, TheKeysEachCandidateSeeks) {
  struct Case {
    const char *name;
    int phase, lineToLine, kind, pass;
    const char *key;  // null: the case has none
    // The expected return value. It is -1 in all cases without a key, and otherwise tells whether
    // the key is sought as a part of an entry name (1) or not (0).
    int contains;
  } cases[] = {
      {"U event_ID_U", 2, 0, kLinkTRG, 0, "Kanal2", 0},
      {"U event_ID_U", 2, 0, kLinkMW, 0, "Urms", 0},
      {"U event_ID_U", 4, 0, kLinkMW, 0, "Ump", 0},
      {"U event_ID_3P_U", 1, 0, kLinkTRG, 2, "Kanal3", 0},
      {"U event_ID_3P_U", 3, 0, kLinkTRG, 2, nullptr, -1},  // phase 5 has no trigger channel
      {"I event_ID_timee", 4, 0, kLinkTVS, 0, "IRmsFUND", 1},
      {"I event_ID_timee", 4, 0, kLinkMW, 0, "Imp", 0},
      {"I event_ID_timee", 4, 0, kLinkRND, 0, "Imp", 0},
      {"I event_ID_timee", 4, 0, kLinkTRG, 0, "Kanal8", 0},
      {"I event_ID_timee", 4, 0, kLinkTN, 0, nullptr, -1},
      {"U event_ID_trans", 3, 0, kLinkTN, 0, "Kanal3", 1},
      {"P event_ID_U", 1, 0, kLinkTRG, 0, nullptr, -1},
      {"P event_ID_U", 4, 0, kLinkMW, 0, "SummeP", 0},
      {"U event_ID_thd", 1, 0, kLinkTVS, 0, "URmsD", 1},
      {"U event_ID_zwthd", 1, 0, kLinkTVS, 0, "URmsDih", 1},
      {"U event_ID_ober 5", 1, 0, kLinkTVS, 0, "URmsValues_REL", 1},
      {"U event_ID_U", 2, 1, kLinkTRG, 0, "Kanal10", 0},  // line-to-line phase 2
      {"U event_ID_U", 2, 1, kLinkMW, 0, "Urms1V", 0},
      {"U event_ID_U", 5, 1, kLinkTRG, 0, "Kanal12", 0},  // channel 30: second system's phase 4
      {"U event_ID_U", 5, 1, kLinkMW, 0, "Urms2V", 0},
      {"U event_ID_U", 8, 1, kLinkMW, 0, nullptr, -1},
      {"U event_ID_U", 0, 0, kLinkMW, 0, nullptr, -1},
      {"X event_ID_U", 1, 0, kLinkMW, 0, nullptr, -1},
  };
  for (const Case &c : cases) {
    char key[32] = "";
    EXPECT_EQ(EventLinks_Key(c.name, c.kind, c.phase, c.lineToLine, c.pass, key, sizeof key), c.contains)
        << c.name << " kind " << c.kind << " phase " << c.phase;
    // After a return of -1 the content of the buffer is not checked, so nothing may be concluded
    // from it in that case.
    if (c.key) { EXPECT_STREQ(key, c.key) << c.name << " kind " << c.kind << " phase " << c.phase; }
  }
}

// The evaluation panel of a measurement with event, RMS and trigger files,
// the trigger set (7) and the RMS set (4) built, their display records
// described by the real preparations as the file-type dimmer leaves them.
class EventLinkTest : public TriggerRecordTest {
 protected:
  // The order matters: callbacks are registered and leftover state is cleared first, then
  // definition, configuration and records are provided, then the panel opens. The sets are built
  // on the open panel, and the preparations need the finished sets.
  void SetUp() override {
    TriggerRecordTest::SetUp();
    ASSERT_EQ(DiplayMainPanel(), 0);
    EvaluationPanel_RegisterCallbacks();
    EventPanel_RegisterCallbacks();
    CbemaView_Register();
    // The evaluation, graph and link modules keep their state in globals that outlive a test, so
    // this run of resets gives the test the same start whatever ran before it.
    EvalForward_Clear();
    EvalSets_ResetForTests();
    EvaluationPanel_ResetForTests();
    Standins_Reset();
    GraphState_Reset();
    GraphControl_ResetForTests();
    Graph_RegisterCallbacks();
    EventPanelList_ResetForTests();
    EventLinks_ResetForTests();
    // With no offset an expected time is simply ticks divided by the tick rate plus the period
    // start.
    UNC_TIME_OFFS = 0;
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("m/measure.def").c_str());
    // The period start goes in as text and is the zero point of the event ticks. The tests add the
    // same constant when they compute the cursor positions.
    definition({{"MeasPeriodStart", {std::to_string(kPeriodStart)}},
                {"CHSensortype1", {"UL1"}},
                {"CHSensortype2", {"UL2"}},
                {"CHSensortype3", {"UL3"}}});
    // The first value is the number of file types, and as many name and setting pairs follow.
    writeFile(file("Test.cfg"), "NrOfFiletypes\n3\nFiletype1\nCUT ICU K31CX2\nFiletype2\nMW IMW K31CX2\n"
                                "Filetype3\nTRG ITR K31CX2\n");
    ASSERT_EQ(FileTypenInitialisieren("Test.cfg"), 0);
    loader().version = "";  // event times count timer ticks
    triggerRecord();
    rmsRecord();
    ASSERT_EQ(Auswert_Panel_Start_Proc(), 0);
    panel_ = PanelCollection_ExistPanel("AUSWERT");
    ASSERT_GT(panel_, 0);
    // A fixed range of one day from the period start. The events lie some seconds after the start,
    // so both cursors fall inside the axis.
    SetAxisScalingMode(panel_, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, kPeriodStart, kPeriodStart + 86400.0);
    for (int number : {4, 7}) construct_eval_set(number, get_ChooseEvalSetHandle(), ChoiceButton_OfEvaluation(number), nullptr);
    // The preparations below use both buffers, so a set that was not built has to end the setup
    // here.
    ASSERT_NE(set(7), nullptr);
    ASSERT_NE(set(4), nullptr);
    // What the file-type dimmer leaves: the entries, no window.
    ASSERT_EQ(trigger_prep(set(7), 7, 0, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(rms_prep(set(4), 6, 0, 0, 1), 0);
  }
  void TearDown() override {
    // The roles still hold the handles of graph panels. They are cleared before the panels are
    // discarded, so that no role points to a panel that is gone.
    for (int role = 1; role <= 3; role++) graph_state.icon_graphpanel[role] = 0;
    // Discarding a graph panel frees its record and diagrams.
    while (int panel = cvi_test_find_panel("GRPANEL")) DiscardPanel(panel);
    GraphControl_ResetForTests();
    EventPanelList_ResetForTests();
    // The panel is missing if the setup stopped early, hence the test. The close callback is
    // called directly with the commit event that the close button would send.
    if (int open = PanelCollection_ExistPanel("AUSWERT"))
      Auswert_Pan_Close(open, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
    FileTypenDeInitialisieren();
    EvalForward_Clear();
    EvalSets_ResetForTests();
    g_DefFileName[0] = '\0';
    // The base class goes last, as the steps above still work on the state that it set up.
    TriggerRecordTest::TearDown();
  }
  // Three phase voltages, 64 rows without time stamps.
  void triggerRecord() {
    variables({1, 2, 3}, block(steady(64, 3, 0), 0), true, false);
    // The fourth field is the factor of the channel, and 1.0 leaves the values as they are.
    header(1, "UL1 a b 1.0");
    header(2, "UL2 a b 1.0");
    header(3, "UL3 a b 1.0");
  }
  void rmsRecord() {
    auto row = [](const std::string &name, const std::string &var, int subValues, const std::string &type) {
      Row r;
      r.name = name;
      r.var = var;
      r.subValues = subValues;
      r.dataType = type;
      return r;
    };
    // A row ties an entry name to the variable that carries its data, and the put calls below must
    // use the same variable and number of sub-values: Urms reads U with three sub-values, Ump
    // reads Um with one.
    list("VarList_MW.csv", {row("Time", "t", 1, "VAL_UNSIGNED_INTEGER"), row("timelo", "tl", 1, "VAL_UNSIGNED_INTEGER"),
                            row("Urms", "U", 3, "VAL_FLOAT"), row("Ump", "Um", 1, "VAL_FLOAT")});
    loader().records = 4;
    // Four samples one second apart, at 8 to 11 seconds after the start. The dip at 182 ticks,
    // 9.996 seconds, falls between the second and the third, so the link finds data around the
    // event.
    put<uint32_t>("t", 1, {kPeriodStart + 8, kPeriodStart + 9, kPeriodStart + 10, kPeriodStart + 11});
    put<uint32_t>("tl", 1, {0, 0, 0, 0});
    for (int s = 1; s <= 3; s++) put<float>("U", s, {230, 231, 180, 229});
    put<float>("Um", 1, {230, 230, 230, 230});
  }
  // Returns the buffer that hangs on the panel of the set as chained callback data, or null if the
  // panel or the data is missing. The caller borrows it and must not free it.
  static InfoBuffer *set(int number) {
    void *data = nullptr;
    const int panel = get_eval_set_handle(number);
    if (panel <= 0 || GetChainedPanelCallbackData(panel, "dimm_data", &data) < 0) return nullptr;
    return static_cast<InfoBuffer *>(data);
  }
  // The names of the diagrams of a place's panel (25 characters, trimmed).
  static std::vector<std::string> diagrams(int place) {
    std::vector<std::string> names;
    // An empty place has no record, and the loop condition then ends at once, so the function
    // returns an empty list instead of failing.
    graph_panelstruct *ps = GraphPanel_Record(EventPanelList[place].panel);
    for (int n = 0; ps && n < ps->diagram_count; n++) {
      std::string name = ps->diagrams[n]->name;
      // This relies on a blank in the name: without one find returns npos, and erase throws. Names
      // shorter than the 25 characters are padded and meet the condition.
      name.erase(name.find(' '));  // the entry's name without its caption
      names.push_back(name);
    }
    return names;
  }
  static int visible(int panel) {
    // The start value 0 remains if the attribute cannot be read, so a panel that does not exist
    // counts as not visible.
    int on = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &on);
    return on;
  }
  static int control(int panel, int id) {
    int value = 0;
    GetCtrlVal(panel, id, &value);
    return value;
  }
  double cursor(int which) {
    double x = 0, y = 0;
    GetGraphCursor(panel_, kAuswertGraph, which, &x, &y);
    return x;
  }
  int panel_ = 0;
};

}  // namespace

TEST_F(EventLinkTest, AVoltageDipOnPhaseTwoOpensItsWaveformAndItsRmsValues) {
  // The setup has already used the loader for its two preparations, so the calls are counted from
  // here.
  const int before = loader().calls;
  // Begin in ticks, duration in seconds, then the diagram name, phase 2 and no line-to-line
  // channel.
  ASSERT_EQ(process_to_link_from_event(182.0, 0.5, "U event_ID_U", 2, 0), 0);
  EXPECT_EQ(loader().calls - before, 2) << "one trigger and one RMS preparation";
  ASSERT_GT(EventPanelList[0].panel, 0);
  ASSERT_GT(EventPanelList[1].panel, 0);
  EXPECT_NE(EventPanelList[0].panel, EventPanelList[1].panel);
  // The places follow the candidates of the name: for event_ID_U the trigger waveform takes place
  // 0 and the RMS values take place 1.
  EXPECT_EQ(diagrams(0), (std::vector<std::string>{"Kanal2"}));
  EXPECT_EQ(diagrams(1), (std::vector<std::string>{"Urms"}));
  for (int place = 2; place < kEventPanelPlaces; place++) {
    EXPECT_EQ(EventPanelList[place].panel, 0) << place;
    EXPECT_EQ(EventPanelList[place].hidden, 1) << place;
  }
  for (int place = 0; place < 2; place++) {
    EXPECT_EQ(visible(EventPanelList[place].panel), 1) << place;
    EXPECT_EQ(control(EventPanelList[place].panel, kGrHold), 0) << "released after the link";
  }
  // The file type ends on the last candidate that gave a graph. Had none opened, it would be the
  // event type, as the test on refused names shows.
  EXPECT_EQ(getActualFileType(), kLinkMW);

  // The window: ticks from the period start.
  const double begin = 182.0 / kTicksPerSecond + kPeriodStart;
  // The literal was worked out apart from the code, 9.99644 seconds after the start, and so guards
  // the tick constant that the other expectations share.
  EXPECT_NEAR(begin, 1211025609.99644, 1e-5);
  EXPECT_NEAR(cursor(1), begin, 1e-4);
  EXPECT_NEAR(cursor(2), begin + 0.5, 1e-4);
  // The trigger record keeps the window as begin and end, while in the RMS record the begin is
  // checked as event_time.
  EXPECT_DOUBLE_EQ(set(7)->span_start, begin);
  EXPECT_DOUBLE_EQ(set(7)->span_end, begin + 0.5);
  EXPECT_DOUBLE_EQ(set(4)->event_time, begin);

  // Again: the records hold the window, the same two panels show it.
  const int first = EventPanelList[0].panel, second = EventPanelList[1].panel;
  // Taken after the first link, so that one preparation too many in the second run changes the
  // difference.
  const int calls = loader().calls;
  ASSERT_EQ(process_to_link_from_event(182.0, 0.5, "U event_ID_U", 2, 0), 0);
  EXPECT_EQ(loader().calls, calls) << "no preparation runs";
  EXPECT_EQ(EventPanelList[0].panel, first);
  EXPECT_EQ(EventPanelList[1].panel, second);
  EXPECT_EQ(diagrams(0), (std::vector<std::string>{"Kanal2"}));
  EXPECT_EQ(diagrams(1), (std::vector<std::string>{"Urms"}));
}

TEST_F(EventLinkTest, ThreePhaseEventsGatherTheirChannelsInOnePanel) {
  ASSERT_EQ(process_to_link_from_event(100.0, 1.0, "U event_ID_3P_U", 1, 0), 0);
  // The phase counts up from 1 over three passes, so Kanal1 to Kanal3 join one panel in that
  // order. Urms appears once, as that single entry already carries three sub-values.
  EXPECT_EQ(diagrams(0), (std::vector<std::string>{"Kanal1", "Kanal2", "Kanal3"}));
  EXPECT_EQ(diagrams(1), (std::vector<std::string>{"Urms"}));
  EXPECT_EQ(EventPanelList[2].panel, 0);
  EXPECT_NE(EventPanelList[0].panel, EventPanelList[1].panel);
}

TEST_F(EventLinkTest, RefusedNamesAndMissingSetsOpenNothing) {
  // Sets a known file type that differs from the event type, so that the refused link would betray
  // itself by changing it.
  SetFileType(kLinkTRG);
  EXPECT_EQ(process_to_link_from_event(100.0, 1.0, "X event_ID_U", 1, 0), -1);
  EXPECT_EQ(getActualFileType(), kLinkTRG) << "the file type is untouched";
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);

  // A power event: no trigger channel, and RMS has "P" nowhere.
  ASSERT_EQ(process_to_link_from_event(100.0, 1.0, "P event_ID_U", 1, 0), 0);
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
  EXPECT_EQ(getActualFileType(), kLinkCUT) << "no graph: the event file type";
}

TEST_F(EventLinkTest, AHeldPanelLeavesTheList) {
  ASSERT_EQ(process_to_link_from_event(182.0, 0.5, "U event_ID_U", 2, 0), 0);
  const int held = EventPanelList[0].panel;
  // Holding takes the panel out of reuse. Without it the second link would show phase 3 in the
  // same panel, and the waveform of phase 2 would be gone.
  Set_HoldGraph(held);
  ASSERT_EQ(process_to_link_from_event(182.0, 0.5, "U event_ID_U", 3, 0), 0);
  EXPECT_NE(EventPanelList[0].panel, held);
  // Both places are compared, because the held panel must not come back under the RMS candidate
  // either.
  EXPECT_NE(EventPanelList[1].panel, held);
  EXPECT_EQ(diagrams(0), (std::vector<std::string>{"Kanal3"}));
  graph_panelstruct *ps = GraphPanel_Record(held);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(ps->diagram_count, 1);
  EXPECT_EQ(std::string(ps->diagrams[0]->name).substr(0, 6), "Kanal2") << "the held panel keeps its graph";
  EXPECT_EQ(control(held, kGrHold), 1);
}

TEST_F(EventLinkTest, ADoubleClickOnALineToLinePointLinksItsChannel) {
  // An event list with one dip on channel 28 (line-to-line, second place).
  evalfix::BufferPtr events = evalfix::new_buffer();
  events->file_type_kind = kLinkCUT;
  // The entry used below has index 4, equal to the count, so the count acts here as the highest
  // index in use.
  events->entry_count = 4;
  events->span_start = kPeriodStart;
  events->span_end = kPeriodStart + 86400.0;
  const int e = 4;
  InfoBufferEntry &entry = evalfix::name_entry(events.get(), e, "event_ID_U", "27003#[V]1[]2[]3[V]4[V]5[]6#1#");
  entry.eval_type = 18;
  entry.data_type = 3;
  entry.values_per_record = 1;
  entry.y_unit = 100;
  // The slots run in the order of the event list: value, duration in seconds, begin in ticks,
  // channel byte. The link later takes its begin from slot 2 and not from the x value of the
  // point.
  evalfix::set_slot(events.get(), e, 0, std::vector<float>{330.0f});
  evalfix::set_slot(events.get(), e, 1, std::vector<double>{0.5});
  evalfix::set_slot(events.get(), e, 2, std::vector<double>{182.0});
  evalfix::set_slot(events.get(), e, 3, std::vector<unsigned char>{28}, -1, 4);
  evalfix::set_slot(events.get(), e, 4, std::vector<uint32_t>{0});
  const uint16_t index = e;
  const int diagramPanel = gr_prep_ereign(0, events.get(), &index, nullptr);
  ASSERT_GT(diagramPanel, 0);
  GraphPanelFormatierenUndAnzeigen(diagramPanel);  // plots the points
  graph_panelstruct *ps = GraphPanel_Record(diagramPanel);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(ps->diagram_count, 1);
  const graph_datastruct *d = ps->diagrams[0];
  ASSERT_EQ(std::string(d->name).substr(0, 3), "UV ");
  ASSERT_GT(d->buffers[2].plot_handle, 0) << "channel 28 is the group's second place";
  // The cursor has to snap to points before it can be set by plot handle and index. Free placement
  // could miss the point.
  SetCursorAttribute(diagramPanel, kGrGraph, 1, ATTR_CURSOR_MODE, 1);
  ASSERT_GE(SetGraphCursorIndex(diagramPanel, kGrGraph, 1, d->buffers[2].plot_handle, 0), 0);
  // With the cursor on an event point the answer is 0. At the end of the test the same call with a
  // free cursor gives -1.
  EXPECT_EQ(dimm_CUT_link_icon(diagramPanel), 0);

  // The trigger record carries the line-to-line channels; RMS its own.
  list("VarList_MW.csv", {[] {
                            Row r;
                            r.name = "Time";
                            r.var = "t";
                            r.dataType = "VAL_UNSIGNED_INTEGER";
                            return r;
                          }(),
                          [] {
                            Row r;
                            r.name = "Urms1V";
                            r.var = "V";
                            r.subValues = 3;
                            return r;
                          }()});
  // Four values for each sub-value, to match the record count of 4 that the setup gave the loader.
  for (int s = 1; s <= 3; s++) put<float>("V", s, {400, 401, 402, 403});
  // The display record still describes the entries of the old list. Preparing it again puts Urms1V
  // in, which the link for a line-to-line voltage seeks.
  ASSERT_EQ(rms_prep(set(4), kLinkMW, 0, 0, 1), 0);

  // The graph display reaches the link as the program registers it.
  const ShellServices before = ShellServices_Get();
  ShellServices withLinks = before;
  withLinks.link_from_event_to_xt_graph = link_from_event_to_xt_graph;
  withLinks.process_to_link_from_event = process_to_link_from_event;
  ShellServices_Register(withLinks);
  GraphPanel_GraphCallBack(diagramPanel, kGrGraph, EVENT_LEFT_DOUBLE_CLICK, ps, 0, 0);
  ShellServices_Register(before);
  // Channel 28 is the second line-to-line voltage, which counts as phase 2 and so seeks Kanal10 in
  // the trigger record and Urms1V in the RMS record.
  EXPECT_EQ(diagrams(0), (std::vector<std::string>{"Kanal10"}));
  EXPECT_EQ(diagrams(1), (std::vector<std::string>{"Urms1V"}));
  EXPECT_NEAR(cursor(1), 182.0 / kTicksPerSecond + kPeriodStart, 1e-4) << "the point's own begin time";
  // Read from the diagram instead of written as 0.5, since the linear axis may have moved the x
  // values and the link works with what the diagram holds.
  const double shown = static_cast<const double *>(d->buffers[0].values)[0];  // the point's x: its duration
  EXPECT_NEAR(cursor(2), 182.0 / kTicksPerSecond + kPeriodStart + shown, 1e-4) << "and its duration";
  EXPECT_EQ(control(diagramPanel, kGrHold), 1) << "the event diagram stays held";

  // Off the points nothing opens.
  SetCursorAttribute(diagramPanel, kGrGraph, 1, ATTR_CURSOR_MODE, 0);
  // The point lies at a value of 330, far from this free position, so no event is under the
  // cursor.
  SetGraphCursor(diagramPanel, kGrGraph, 1, 0.01, 0.0);
  EXPECT_EQ(dimm_CUT_link_icon(diagramPanel), -1);
}

// The event panel draws its diagrams on a logarithmic duration axis, which
// the graph panel never moves: a point keeps its duration and the link's
// window ends at begin + duration. A diagram drawn on a linear axis (as the
// test above draws it) gets the graph panel's common time origin, which
// moves the first x of a panel to 0, so that its duration reads 0 there.
TEST_F(EventLinkTest, OnTheEventPanelsAxisAPointLinksItsWholeDuration) {
  evalfix::BufferPtr events = evalfix::new_buffer();
  events->file_type_kind = kLinkCUT;
  events->entry_count = 4;
  events->span_start = kPeriodStart;
  events->span_end = kPeriodStart + 86400.0;
  const int e = 4;
  InfoBufferEntry &entry = evalfix::name_entry(events.get(), e, "event_ID_U", "27003#[V]1[]2[]3[V]4[V]5[]6#1#");
  entry.eval_type = 18;
  entry.data_type = 3;
  entry.values_per_record = 1;
  entry.y_unit = 100;
  evalfix::set_slot(events.get(), e, 0, std::vector<float>{180.0f});
  evalfix::set_slot(events.get(), e, 1, std::vector<double>{0.5});
  evalfix::set_slot(events.get(), e, 2, std::vector<double>{182.0});
  evalfix::set_slot(events.get(), e, 3, std::vector<unsigned char>{2}, -1, 4);
  evalfix::set_slot(events.get(), e, 4, std::vector<uint32_t>{0});
  const uint16_t index = e;
  // The default attributes are global. They are set just for the preparation and cleared before
  // the plotting, so the choice of axis stays with this one diagram.
  const auto draw = [&](int logarithmic) {
    for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, logarithmic);
    const int panel = gr_prep_ereign(0, events.get(), &index, nullptr);
    for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 0);
    GraphPanelFormatierenUndAnzeigen(panel);
    return panel;
  };
  // Returns -1 when there is no panel or no diagram. A duration is not negative, so this cannot
  // pass for a real x value.
  const auto shown = [](int panel) {
    const graph_panelstruct *ps = GraphPanel_Record(panel);
    return ps && ps->diagram_count > 0 ? static_cast<const double *>(ps->diagrams[0]->buffers[0].values)[0] : -1.0;
  };

  const int linear = draw(0);
  ASSERT_GT(linear, 0);
  EXPECT_EQ(shown(linear), 0.0) << "the common time origin of a linear axis";
  // The first draw left the add-plots button on. It is switched off and the panel is held, because
  // otherwise the logarithmic diagram would join the linear one and share its axis.
  Reset_AddPlotsToGraph(linear);
  Set_HoldGraph(linear);

  graph_state.icon_graphpanel[1] = 0;  // a panel of its own
  const int diagramPanel = draw(1);
  ASSERT_GT(diagramPanel, 0);
  ASSERT_NE(diagramPanel, linear);
  // The same event that read 0 on the linear axis keeps its 0.5 here, so the link has the full
  // duration to add.
  EXPECT_EQ(shown(diagramPanel), 0.5);
  graph_panelstruct *ps = GraphPanel_Record(diagramPanel);
  ASSERT_NE(ps, nullptr);
  const graph_datastruct *d = ps->diagrams[0];
  // Channel byte 2 belongs in slot 2 of the voltage group. A handle above 0 shows that the point
  // was plotted, which placing the cursor by index needs.
  ASSERT_GT(d->buffers[2].plot_handle, 0) << "phase 2's point";
  SetCursorAttribute(diagramPanel, kGrGraph, 1, ATTR_CURSOR_MODE, 1);
  ASSERT_GE(SetGraphCursorIndex(diagramPanel, kGrGraph, 1, d->buffers[2].plot_handle, 0), 0);
  const ShellServices before = ShellServices_Get();
  ShellServices withLinks = before;
  withLinks.link_from_event_to_xt_graph = link_from_event_to_xt_graph;
  withLinks.process_to_link_from_event = process_to_link_from_event;
  ShellServices_Register(withLinks);
  GraphPanel_GraphCallBack(diagramPanel, kGrGraph, EVENT_LEFT_DOUBLE_CLICK, ps, 0, 0);
  ShellServices_Register(before);
  EXPECT_EQ(diagrams(0), (std::vector<std::string>{"Kanal2"}));
  EXPECT_EQ(diagrams(1), (std::vector<std::string>{"Urms"}));
  // The begin comes from the event's own 182 ticks and is the same as in the linear case. The axis
  // affects the end of the window alone.
  EXPECT_NEAR(cursor(1), 182.0 / kTicksPerSecond + kPeriodStart, 1e-4);
  EXPECT_NEAR(cursor(2), 182.0 / kTicksPerSecond + kPeriodStart + 0.5, 1e-4) << "the whole duration";
}
