// The RMS, deviation and ripple-control panels: which switches and diagram
// controls a choice dims, the entry name it builds and the power-factor
// scaling around the diagrams, on the program's own set panels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/tests/evaluation_panel_fixture.h"
#include "graph/graph_control.h"
#include "graph_prep_fixture.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "views/graph_prep_series.h"
#include "views/m4_front_end.h"
#include "views/rms_day_popup.h"
#include "views/rms_front_end.h"
#include "views/rnd_front_end.h"
#include "views/unbalance_front_end.h"

namespace {

class FrontEndTest : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    g_CosPhiSkalierung = 0;
    g_CosPhiScaleCompareFlag = 0;
  }
  void TearDown() override {
    for (int p : panels_) DiscardPanel(p);
    g_CosPhiSkalierung = 0;
    g_CosPhiScaleCompareFlag = 0;
    GraphPrepTest::TearDown();
  }
  int load(int id) {
    int p = LoadPanel(0, "EvalSet_.uir", id);
    EXPECT_GT(p, 0) << id;
    panels_.push_back(p);
    return p;
  }
  void entries(std::initializer_list<const char *> names, int kind = 3) {
    buffer_ = evalfix::new_buffer();
    buffer_->file_type_kind = static_cast<int16_t>(kind);
    int e = 0;
    for (const char *n : names) evalfix::name_entry(buffer_.get(), e++, n);
  }
  static int dimmed(int panel, int control) {
    int value = 0;
    GetCtrlAttribute(panel, control, ATTR_DIMMED, &value);
    return value;
  }
  std::vector<int> panels_;
};

TEST_F(FrontEndTest, MeanValueFilesHaveNoExtremes) {
  const int panel = load(14);
  entries({"Urms", "Irms"}, 6);
  set_off(panel, 24);
  set_controls_off(panel, 2);
  effauswert(panel, 2, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, dimmed(panel, 24));
  EXPECT_EQ(1, dimmed(panel, 22));
  EXPECT_EQ(0, dimmed(panel, 23));
  int top = 0;
  GetCtrlAttribute(panel, 28, ATTR_TOP, &top);
  EXPECT_EQ(1000, top);
  EXPECT_EQ(0, dimmed(panel, 2)) << "Urms is in the buffer";
  EXPECT_EQ(1, dimmed(panel, 13)) << "P is not";
}

TEST_F(FrontEndTest, DiagramControlsFollowQuantityAndStatistic) {
  const int panel = load(14);
  entries({"Urms", "Lambda", "maxLambda", "ArbeitS", "CosPhi"});
  struct Case {
    int statistic;
    int quantity;
    const char *entry;
    int dims[4];  // controls 25 .. 28
    int scaling;
  } cases[] = {
      {24, 16, "maxLambda", {1, 1, 1, 1}, -1},
      {23, 16, "Lambda", {0, 0, 0, 0}, -1},
      {23, 19, "ArbeitS", {0, 1, 1, 1}, 0},
      {23, 2, "Urms", {0, 0, 0, 0}, 0},
      {23, 17, "CosPhi", {0, 0, 0, 0}, -1},
  };
  for (const Case &c : cases) {
    set_off(panel, c.statistic);
    set_controls_off(panel, c.quantity);
    char name[64];
    EXPECT_EQ(1, find_and_dimm(panel, c.quantity, name, buffer_.get()));
    EXPECT_STREQ(c.entry, name);
    for (int d = 0; d < 4; d++) EXPECT_EQ(c.dims[d], dimmed(panel, 25 + d)) << c.entry << " control " << 25 + d;
    EXPECT_EQ(c.scaling, g_CosPhiSkalierung) << c.entry;
    effauswert(panel, c.quantity, EVENT_COMMIT, buffer_.get(), 0, 0);
    EXPECT_EQ(GetInfoBufferFromEvaluationName(buffer_.get(), c.entry), rms_selected_entry[0]);
  }
}

TEST_F(FrontEndTest, ChoiceWithoutEntryDimsTheDiagrams) {
  const int panel = load(14);
  entries({"Urms"});
  set_off(panel, 24);  // "maxUrms" is not recorded
  set_controls_off(panel, 2);
  effauswert(panel, 2, EVENT_COMMIT, buffer_.get(), 0, 0);
  for (int c = 25; c <= 28; c++) EXPECT_EQ(1, dimmed(panel, c)) << c;
}

TEST_F(FrontEndTest, DeviationNameIsQuantityAndDirection) {
  const int panel = load(2);
  entries({"UUnder", "UOver", "UV1Under", "UV1Over"});
  set_controls_deviation_off(panel, 5);
  set_deviation(panel, 9);
  char name[64];
  find_and_dimm_deviation(panel, 5, name, buffer_.get());
  EXPECT_STREQ("UV1Over", name);
  EXPECT_EQ(1, dimmed(panel, 8)) << "no current deviation";
  EXPECT_EQ(0, dimmed(panel, 10));
  effauswert_deviation(panel, 5, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(3, rms_selected_entry[0]);

  entries({"Urms"});
  find_and_dimm_deviation(panel, 5, name, buffer_.get());
  for (int c : {6, 9, 10, 11, 12, 13}) EXPECT_EQ(1, dimmed(panel, c)) << c;
}

TEST_F(FrontEndTest, ProbabilityKeepsTheUndecidedScalingLevelTimeAppliesTheOption) {
  const int panel = load(14);
  entries({"Urms"});
  buffer_->entry_count = 0;  // nothing to draw: only the scaling is at stake
  g_CosPhiScaleCompareFlag = 1;
  g_CosPhiSkalierung = -1;
  RMS_Wahrscheinlichkeit(panel, 26, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(-1, g_CosPhiSkalierung);
  RMS_PegelZeitDiagramm(panel, 25, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, g_CosPhiSkalierung);
}

TEST_F(FrontEndTest, RippleButtonsFollowTheEntrysEvaluationType) {
  const int panel = load(15);
  entries({"Urms", "Irms", "P", "Lambda"});
  buffer_->entries[0].eval_type = 8;
  buffer_->entries[1].eval_type = 16;
  buffer_->entries[2].eval_type = 10;
  buffer_->entries[3].eval_type = 0;
  struct Case {
    int control;
    int probability, levelTime;  // dimmed
    int entry;
  } cases[] = {{10, 0, 1, 0}, {8, 1, 0, 1}, {7, 0, 0, 2}, {2, 1, 1, 3}};
  for (const Case &c : cases) {
    Rnd_SearchInfoBuffer(panel, c.control, EVENT_COMMIT, buffer_.get());
    EXPECT_EQ(c.probability, dimmed(panel, 12)) << c.control;
    EXPECT_EQ(c.levelTime, dimmed(panel, 13)) << c.control;
    EXPECT_EQ(c.entry, rnd_selected_entry) << c.control;
  }
  EXPECT_EQ(-1, g_CosPhiSkalierung) << "Lambda asks for the power-factor scaling";
  Rnd_SearchInfoBuffer(panel, 4, EVENT_COMMIT, buffer_.get());  // "Ump" is missing
  EXPECT_EQ(1, dimmed(panel, 12));
  EXPECT_EQ(1, dimmed(panel, 13));
  EXPECT_EQ(3, rnd_selected_entry);
  EXPECT_EQ(0, g_CosPhiSkalierung);
}

// ---- The ripple-control diagrams

int g_ripplePrepares = 0;
int ripple_prepare(InfoBuffer *, int, double, double, int) {
  g_ripplePrepares++;
  return 0;
}

class RippleDiagramTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    RndFrontEnd_SetPreparation(ripple_prepare);
    g_ripplePrepares = 0;
  }
  void TearDown() override {
    RndFrontEnd_SetPreparation(nullptr);
    FrontEndTest::TearDown();
  }
  // Three records 3 s apart: the signal voltage 2.3 V (stored squared),
  // its current 0.5 A and Lambda.
  void signal() {
    times(9, {3786825600u, 3786825603u, 3786825606u});
    quantity("Urms", "7900 175.0#[V]#1#", {{5.29f, 5.29f, 5.29f}}).eval_type = 1;
    quantity("Irms", "7900 175.0#[A]#1#", {{0.25f, 0.25f, 0.25f}}).eval_type = 1;
    quantity("Lambda", "7900 175.0#[]#2#", {{0.87f, 0.87f, 0.87f}});
  }
  static graph_datastruct *drawn() {
    const int graph = cvi_test_find_panel("GRPANEL");
    return graph > 0 ? last_diagram(graph) : nullptr;
  }
};

TEST_F(RippleDiagramTest, LevelTimeDrawsTheRootsOfTheChosenSignal) {
  const int panel = load(15);
  signal();
  Rnd_SearchInfoBuffer(panel, 10, EVENT_COMMIT, buffer_.get());
  rundxt(panel, 13, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, g_ripplePrepares);
  graph_datastruct *d = drawn();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(2, d->buffer_count) << "the time axis and one curve";
  ASSERT_EQ(3, d->buffers[1].count);
  for (int r = 0; r < 3; r++) EXPECT_NEAR(2.3f, static_cast<const float *>(d->buffers[1].values)[r], 1e-5) << r;
}

TEST_F(RippleDiagramTest, PowerFactorScalingAroundTheTwoDiagrams) {
  const int panel = load(15);
  signal();
  g_CosPhiScaleCompareFlag = 1;
  Rnd_SearchInfoBuffer(panel, 2, EVENT_COMMIT, buffer_.get());  // Lambda
  ASSERT_EQ(-1, g_CosPhiSkalierung);
  rundp(panel, 12, EVENT_COMMIT, buffer_.get(), 0, 0);
  ASSERT_NE(drawn(), nullptr) << "a probability diagram of Lambda";
  EXPECT_EQ(-1, g_CosPhiSkalierung) << "the probability diagram keeps the choice undecided";
  rundxt(panel, 13, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(1, g_CosPhiSkalierung) << "the level-time diagram applies the option";
}

TEST_F(RippleDiagramTest, AHiddenOrFailedEntryDrawsNothing) {
  const int panel = load(15);
  signal();
  Rnd_SearchInfoBuffer(panel, 10, EVENT_COMMIT, buffer_.get());
  // The preparation hid the entry (its name blanked): no diagram.
  std::memset(buffer_->entries[rnd_selected_entry].text, ' ', 35);
  rundxt(panel, 13, EVENT_COMMIT, buffer_.get(), 0, 0);
  rundp(panel, 12, EVENT_COMMIT, buffer_.get(), 0, 0);
  EXPECT_EQ(0, cvi_test_find_panel("GRPANEL"));
  EXPECT_EQ(2, g_ripplePrepares);
  rundxt(panel, 13, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(2, g_ripplePrepares) << "no record, nothing prepared";
}

// ---- Preparing only when the span or the file type changed

int g_spanPrepares = 0;
// Stands for rms_prep: the buffer becomes valid for the kind and the span.
int span_prepare(InfoBuffer *buffer, int kind, double begin, double end, int) {
  g_spanPrepares++;
  buffer->file_type_kind = static_cast<int16_t>(kind);
  buffer->span_start = begin;
  buffer->span_end = end;
  buffer->buffers_freed = 0;
  return 0;
}

class PrepareOnceTest : public EvaluationPanelTest {
 protected:
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    useTags({"TSH", "MW"});
    RmsFrontEnd_SetPreparation(span_prepare);
    g_spanPrepares = 0;
  }
  void TearDown() override {
    RmsFrontEnd_SetPreparation(nullptr);
    EvaluationPanelTest::TearDown();
  }
};

TEST_F(PrepareOnceTest, DiagramsPrepareAgainOnlyAfterTheCursorMoves) {
  const int panel = openPanel();
  SetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, 3000000000.0, 3000001000.0);
  SetGraphCursor(panel, kAuswertGraph, 1, 3000000100.0, 50.0);
  SetGraphCursor(panel, kAuswertGraph, 2, 3000000300.0, 50.0);
  ASSERT_EQ(0, SetFileType(3));
  evalfix::BufferPtr buffer = evalfix::new_buffer();
  buffer->buffers_freed = 1;
  struct Step {
    const char *what;
    double cursor2;  // 0: left where it is
    int (*diagram)(int, int, int, void *, int, int);
    int prepares;
  } steps[] = {
      {"first level-time diagram", 0, RMS_PegelZeitDiagramm, 1},
      {"second level-time diagram, same span", 0, RMS_PegelZeitDiagramm, 1},
      {"probability diagram, same span", 0, RMS_Wahrscheinlichkeit, 1},
      {"cursor moved", 3000000500, RMS_PegelZeitDiagramm, 2},
      {"again after the move", 0, RMS_Wahrscheinlichkeit, 2},
  };
  for (const Step &s : steps) {
    if (s.cursor2) SetGraphCursor(panel, kAuswertGraph, 2, s.cursor2, 50.0);
    s.diagram(panel, 25, EVENT_COMMIT, buffer.get(), 0, 0);
    EXPECT_EQ(s.prepares, g_spanPrepares) << s.what;
  }
  EXPECT_EQ(3, buffer->file_type_kind);
  ASSERT_GE(SetFileType(6), 0);
  RMS_PegelZeitDiagramm(panel, 25, EVENT_COMMIT, buffer.get(), 0, 0);
  EXPECT_EQ(3, g_spanPrepares) << "another file type";
  EXPECT_EQ(6, buffer->file_type_kind);
}

// ---- The day popup

int g_prepares = 0;
int stand_in_prepare(InfoBuffer *, int, double, double, int) {
  g_prepares++;
  return 0;
}

int panel_attr(int panel, int attribute) {
  int value = -1;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

class DayPopupTest : public FrontEndTest {
 protected:
  // The saved panel states live in the working folder: the test's own.
  void SetUp() override {
    FrontEndTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    RmsFrontEnd_Register();
    RmsFrontEnd_SetPreparation(stand_in_prepare);
    g_prepares = 0;
  }
  void TearDown() override {
    RmsFrontEnd_SetPreparation(nullptr);
    std::filesystem::current_path(previous_);
    FrontEndTest::TearDown();
  }
  std::filesystem::path previous_;
  int open_popup() {
    RMS_TagesExtremWert(0, 27, EVENT_COMMIT, buffer_.get(), 0, 0);
    const int popup = cvi_test_find_panel("DAYSELECT");
    EXPECT_GT(popup, 0);
    return popup;
  }
  // One day of ten-minute records of "Urms".
  void one_day() {
    std::vector<uint32_t> t;
    std::vector<float> v;
    for (int i = 0; i < 144; i++) t.push_back(3786825600u + 600u * i), v.push_back(static_cast<float>(i));
    times(3, t);
    quantity("Urms", "7900 0.0#[V]#1#", {v});
    rms_selected_entry[0] = 2;
  }
  Point point_on(int popup, int column, int row) {
    for (int y = 0; y < 300; y++)
      for (int x = 0; x < 300; x++) {
        Point cell{};
        if (GetTableCellFromPoint(popup, 2, MakePoint(x, y), &cell) == 0 && cell.x == column && cell.y == row)
          return MakePoint(x + 2, y + 2);
      }
    ADD_FAILURE() << "no point on cell " << column << "," << row;
    return MakePoint(0, 0);
  }
};

// Over the program's main window the day popups of the RMS values and of
// the other quantities (here the unbalance's) show as windows of their own:
// loaded into the main window's child area they could not be installed as
// popups and stayed hidden.
TEST_F(DayPopupTest, ThePopupsShowOverTheMainWindow) {
  ASSERT_GE(DiplayMainPanel(), 0);
  one_day();
  const CtrlCallbackPtr openers[] = {RMS_TagesExtremWert, sym_load_daypanel};
  for (CtrlCallbackPtr open : openers) {
    open(0, 27, EVENT_COMMIT, buffer_.get(), 0, 0);
    const int popup = cvi_test_find_panel("DAYSELECT");
    ASSERT_GT(popup, 0);
    EXPECT_EQ(1, panel_attr(popup, ATTR_VISIBLE));
    EXPECT_EQ(0, panel_attr(popup, ATTR_PANEL_PARENT));
    RemovePopup(0);
    DiscardPanel(popup);
  }
  DiscardMainPanel();
}

// Every column of the day popups (the RMS values', the other quantities'
// and the feeders') is headed by words from the shipped message file: a
// heading left to the table shows the column's number ("3" stood over the
// value column).
TEST_F(DayPopupTest, EveryColumnIsHeadedByWords) {
  installBuiltMessages();
  Messages_ResetForTests();
  one_day();
  const CtrlCallbackPtr openers[] = {RMS_TagesExtremWert, sym_load_daypanel, M4_TagesExtremWert};
  for (CtrlCallbackPtr open : openers) {
    open(0, 27, EVENT_COMMIT, buffer_.get(), 0, 0);
    const int popup = cvi_test_find_panel("DAYSELECT");
    ASSERT_GT(popup, 0);
    int columns = 0;
    GetNumTableColumns(popup, 2, &columns);
    EXPECT_EQ(columns, 3);
    for (int c = 1; c <= columns; c++) {
      char label[256] = "";
      GetTableColumnAttribute(popup, 2, c, ATTR_LABEL_TEXT, label);
      const std::string text(label);
      EXPECT_NE(text.find_first_not_of("0123456789 "), std::string::npos) << "column " << c << ": \"" << text << "\"";
    }
    RemovePopup(0);
    DiscardPanel(popup);
  }
}

TEST_F(DayPopupTest, VariantsAreDrawnIntoOneGraphPanel) {
  one_day();
  const int popup = open_popup();
  for (int16_t &day : rms_day_selection) day = 1;
  rmsday(popup, 3, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(1, g_prepares);
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0);
  EXPECT_EQ(3, record(graph)->diagram_count);
  int addPlots = -1;
  GetCtrlVal(graph, 8, &addPlots);
  EXPECT_EQ(0, addPlots) << "the add-plots switch is put back";
  EXPECT_EQ(0, cvi_test_find_panel("DAYSELECT")) << "the popup is gone";
}

TEST_F(DayPopupTest, ALockedAddSwitchTakesOnlyTheFirstVariant) {
  // The graph display locks the add-plots switch of a panel only when that
  // panel is full (every diagram it takes below the limit unlocks it again),
  // so the lock is reached by filling a panel to one diagram below the limit
  // and making it the panel the next diagrams are added to.
  // A diagram of a quantity the panel shows already takes that one's
  // place, so each filler is a quantity of its own.
  one_day();
  for (int16_t &day : rms_day_selection) day = 1;
  std::vector<float> level(144, 230.0f);
  int graph = 0;
  for (int n = 0; n < kGraphDiagramLimit - 1; n++) {
    char name[8];
    std::snprintf(name, sizeof name, "Q%03d", n);
    quantity(name, "7900 0.0#[V]#1#", {level});
    const uint16_t filler[3] = {static_cast<uint16_t>(buffer_->entry_count - 1), 0, 0};
    graph = std::abs(gr_prep24h_Rms(0, buffer_.get(), filler, rms_day_selection, 0));
    ASSERT_GT(graph, 0) << n;
    if (n == 0) Set_AddPlotsToGraph(graph);
  }
  ASSERT_EQ(kGraphDiagramLimit - 1, record(graph)->diagram_count);
  ASSERT_EQ(0, GraphPanel_OnOFF_Control_GRPANEL_ADD(graph, 8, -1));

  const int popup = open_popup();
  rmsday(popup, 3, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(kGraphDiagramLimit, record(graph)->diagram_count) << "variant 0 only";
  EXPECT_EQ(1, GraphPanel_OnOFF_Control_GRPANEL_ADD(graph, 8, -1));
  // Stopping there leaves the add-plots switch as the graph display set it:
  // the full panel stays the add target and refuses the next diagram, where
  // a restored switch would have made it the panel to draw over.
  EXPECT_EQ(-graph, gr_prep24h_Rms(0, buffer_.get(), rms_selected_entry, rms_day_selection, 0));
  EXPECT_EQ(kGraphDiagramLimit, record(graph)->diagram_count);
}

TEST_F(DayPopupTest, MarksSurviveInTheSavedState) {
  one_day();
  int popup = open_popup();
  // The table's own events as the run-time hands them: a click on row 2,
  // then the release of a drag that selected rows 2 to 4.
  Point p = point_on(popup, 1, 2);
  rms_change_day(popup, 2, EVENT_LEFT_CLICK, nullptr, p.y, p.x);
  SetTableSelection(popup, 2, MakeRect(2, 1, 3, 1));
  p = point_on(popup, 1, 4);
  rms_change_day(popup, 2, EVENT_LEFT_MOUSE_UP, nullptr, p.y, p.x);
  const std::vector<int16_t> marked = {0, 1, 1, 1, 0, 0, 0};
  EXPECT_EQ(marked, std::vector<int16_t>(rms_day_selection, rms_day_selection + 7));
  DaySelect_Panel(popup, EVENT_CLOSE, nullptr, 0, 0);
  for (int16_t &day : rms_day_selection) day = 0;

  popup = open_popup();
  EXPECT_EQ(marked, std::vector<int16_t>(rms_day_selection, rms_day_selection + 7));
  for (int r = 1; r <= 7; r++) {
    double value = -1;
    GetTableCellVal(popup, 2, MakePoint(3, r), &value);
    EXPECT_EQ(marked[r - 1], value) << r;
  }
  DaySelect_Panel(popup, EVENT_CLOSE, nullptr, 0, 0);
}

}  // namespace
