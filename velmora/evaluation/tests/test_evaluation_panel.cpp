// The evaluation panel and its choice: the chooser in evaluation mode, the
// current chooser among several panels, the evaluations a file type offers,
// the button mapping, the amount of data in a span, the span the front ends
// take, and selecting a file type by kind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cairo.h>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_model.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_menu.h"
#include "evaluation/evaluation_menu_tables.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"
#include "evaluation/info_buffer.h"
#include "evaluation_panel_fixture.h"
#include "shell/cfg.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/vlm695.h"

namespace {

const int kAuswert = 1, kChoice = 2, kOnline = 3, kTransfer = 4;

// The transfer binds its panel's callbacks; the chooser alone needs the names.
int no_ctrl(int, int, int, void *, int, int) { return 0; }
int no_panel(int, int, void *, int, int) { return 0; }
void bind_transfer_names(void) {
  static const char *const kControls[] = {"trans_sett_diff", "Transfer_zoom_in", "Transfer_zoom_out",
                                          "Transfer_view_all", "Transfer_ButtonsON", "Transfer_ButtonsOFF",
                                          "Transfer_Pan_Close", "tran_conv_time", "Clear_File_Buttons",
                                          "data_copy", "getsize", "TransferPosCursor", "Transfer_TimeMax"};
  for (const char *name : kControls) {
    CviCallbackEntry entry{name, no_ctrl, nullptr, nullptr, nullptr};
    cvi_register_callbacks(&entry, 1);
  }
  CviCallbackEntry panel{"transfer_panel", nullptr, no_panel, nullptr, nullptr};
  cvi_register_callbacks(&panel, 1);
}

// The online panel's callbacks belong to the online display, which lies
// above the evaluation: its panel loads here with doubles of their names.
void bind_online_names(void) {
  for (const char *name :
       {"timerin", "timer_manual", "Online_All_Settings", "Online_All_Refresh", "FileRtTypeActive", "Online_Pan_Close"}) {
    CviCallbackEntry entry{name, no_ctrl, nullptr, nullptr, nullptr};
    cvi_register_callbacks(&entry, 1);
  }
  CviCallbackEntry panel{"online_panel", nullptr, no_panel, nullptr, nullptr};
  cvi_register_callbacks(&panel, 1);
}

// A kind's index with records [begin, end] of the given sizes; fraction
// words (units of 2^-32 s) only when versioned.
IndexDatKind *slot_of(const std::vector<std::vector<double>> &records, bool versioned = false) {
  auto *slot = static_cast<IndexDatKind *>(std::calloc(1, sizeof(IndexDatKind)));
  slot->entries = static_cast<IndexDatEntry *>(std::calloc(records.size() + 1, sizeof(IndexDatEntry)));
  for (size_t i = 0; i < records.size(); i++) {
    IndexDatEntry &e = slot->entries[i];
    e.group = static_cast<int>(i + 1);
    e.begin = static_cast<unsigned>(records[i][0]);
    e.end = static_cast<unsigned>(records[i][1]);
    e.length = static_cast<unsigned>(records[i][2]);
    if (records[i].size() > 3) e.begin_fraction = e.end_fraction = static_cast<unsigned>(records[i][3]);
  }
  slot->entries[records.size()].group = -1;
  if (versioned) std::memcpy(slot->version, "20080101", kIndexVersionSize);
  return slot;
}

void free_slot(IndexDatKind *slot) {
  std::free(slot->entries);
  std::free(slot);
}

TEST_F(EvaluationPanelTest, ASingleFileTypeFillsTheGraphAndTheChoiceShowsAsLeftBar) {
  struct Case {
    const char *tag;
    int visible;
  };
  const Case cases[] = {{"EN", 0}, {"RT4", 1}};
  for (const Case &c : cases) {
    useTags({c.tag});
    int panel = CreateFileTypeChoose("FileTyp_.uir", kAuswert, kAuswertGraph, kAuswertTemplate, "FileTyp_.uir",
                                     kChoice, 1, "Filetype");
    ASSERT_GT(panel, 0);
    EXPECT_EQ(attr(panel, kAuswertTemplate, ATTR_VISIBLE), c.visible) << c.tag;
    if (!c.visible) {
      EXPECT_EQ(attr(panel, kAuswertGraph, ATTR_LEFT), 4);
      EXPECT_EQ(attr(panel, kAuswertGraph, ATTR_LEFT) + attr(panel, kAuswertGraph, ATTR_WIDTH), 120 + 630);
    }
    int kind = -1;
    ASSERT_GT(choice(), 0);
    PanelCollection_GetAttribute(choice(), kPanelAttrWindowKind, &kind);
    EXPECT_EQ(kind, kKindLeft);
    int width = 0, height = 0, left = 0, top = 0;
    GetChildPanelAttribute(ATTR_WIDTH, &width);
    GetChildPanelAttribute(ATTR_HEIGHT, &height);
    GetPanelAttribute(panel, ATTR_LEFT, &left);
    GetPanelAttribute(panel, ATTR_TOP, &top);
    EXPECT_EQ(left, width / 15);
    EXPECT_EQ(top, height / 15);
    EXPECT_EQ(ChooseEvalSet_actual_button_visible, FileTypeChooser_Current()->evaluationAvailable);
    CloseFileTypeChoose(panel);
    EXPECT_EQ(ChooseEvalSet_actual_button_visible, nullptr);
    FileTypenDeInitialisieren();
  }
}

TEST_F(EvaluationPanelTest, SpansAddTheirFractionOnlyWhenTheIndexCarriesThem) {
  useTags({"TSH", "MW", "EN", "TD", "TL", "CUT"});  // rows enough for a plot area to look at
  int panel = CreateFileTypeChoose("FileTyp_.uir", kAuswert, kAuswertGraph, kAuswertTemplate, "FileTyp_.uir", kChoice,
                                   6, "Filetype");
  ASSERT_GT(panel, 0);
  IndexDat index{};
  const double half = 2147483648.0;  // 0.5 s in units of 2^-32 s
  index.kind[3] = slot_of({{1000, 1600, 10, half}}, true);
  index.kind[6] = slot_of({{1000, 1600, 10, half}}, false);
  ASSERT_EQ(UpdateAllFileTypePanelPlots(panel, kAuswertGraph, &index, 1, 0x0000FF, 50), 0);
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  ASSERT_GE(cvi::lookup_graph(panel, kAuswertGraph, &c, &g), 0);
  ASSERT_EQ(g->plots.size(), 2u);
  for (const cvi::Plot &p : g->plots) {
    bool tsh = p.y[0] == 50.0;  // row 0 at offset 50, row 1 at 150
    EXPECT_EQ(p.x[0], tsh ? 1000.5 : 1000.0);
    EXPECT_EQ(p.x[1], tsh ? 1600.5 : 1600.0);
    EXPECT_EQ(p.color, 0x0000FF);
  }
  EXPECT_EQ(UpdateOneFileTypePanelPlots(panel, kAuswertGraph, 3, &index, 2, 0, 0), -1);

  // Drawn, each segment lies where the graph model maps its times and row.
  std::string png = file("spans.png");
  ASSERT_EQ(cvi_render_ctrl_png(panel, kAuswertGraph, png.c_str()), 0);
  cairo_surface_t *image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  auto colour = [&](int x, int y) {
    const unsigned char *d = cairo_image_surface_get_data(image);
    return static_cast<int>(*reinterpret_cast<const unsigned *>(d + y * cairo_image_surface_get_stride(image) + x * 4) &
                            0xFFFFFF);
  };
  for (double height : {50.0, 150.0}) {
    int y = static_cast<int>(cvi::value_to_pixel(*c, VAL_LEFT_YAXIS, height));
    int x = static_cast<int>(cvi::value_to_pixel(*c, VAL_XAXIS, 1300.0));
    bool blue = false;
    for (int dy = -1; dy <= 1; dy++) blue = blue || colour(x, y + dy) == 0x0000FF;
    EXPECT_TRUE(blue) << "segment of row " << height << " at " << x << ", " << y;
  }
  int empty = static_cast<int>(cvi::value_to_pixel(*c, VAL_LEFT_YAXIS, 350.0));  // row 3 has no data
  EXPECT_NE(colour(static_cast<int>(cvi::value_to_pixel(*c, VAL_XAXIS, 1300.0)), empty), 0x0000FF);
  cairo_surface_destroy(image);
  CloseFileTypeChoose(panel);
  free_slot(index.kind[3]);
  free_slot(index.kind[6]);
}

TEST_F(EvaluationPanelTest, TheCurrentChooserFollowsTheOpenPanels) {
  EXPECT_EQ(getActualFileType(), -1);
  EXPECT_EQ(get_ChooseEvalSetHandle(), -1);
  EXPECT_EQ(getActualFileTypeHandle(), 0);
  useTags({"TSH", "MW"});
  bind_transfer_names();
  bind_online_names();
  int evaluation = openPanel();
  int transfer = CreateFileTypeChoose("FileTyp_.uir", kTransfer, 18, 19, "", 0, 2, "Filetype");
  ASSERT_GT(transfer, 0);
  EXPECT_EQ(getActualFileTypeHandle(), transfer);
  EXPECT_EQ(get_ChooseEvalSetHandle(), 0);  // the transfer has no choice panel
  CloseFileTypeChoose(transfer);
  EXPECT_EQ(getActualFileTypeHandle(), evaluation);
  EXPECT_GT(get_ChooseEvalSetHandle(), 0);

  int online = CreateFileTypeChoose("FileTyp_.uir", kOnline, 0, 2, "FileTyp_.uir", kChoice, 2, "Filetype");
  ASSERT_GT(online, 0);
  MyDisplayPanel(online, 0, kKindChild, 0);
  int other = CreateFileTypeChoose("FileTyp_.uir", kTransfer, 18, 19, "", 0, 2, "Filetype");
  CloseFileTypeChoose(other);
  EXPECT_EQ(getActualFileTypeHandle(), online);  // the online panel wins
  CloseFileTypeChoose(online);
  EXPECT_EQ(getActualFileTypeHandle(), evaluation);
  Auswert_Pan_Close(evaluation, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(getActualFileType(), -1);
  EXPECT_EQ(get_ChooseEvalSetHandle(), -1);
  EXPECT_EQ(getActualFileTypeHandle(), 0);
  EXPECT_EQ(get_FileTypePanelHandle(), 0);
}

// An evaluation set's bar docks in the tool bar rows; closing the
// evaluation discards it, and the rows forget it: their next layout asks
// the run-time for no panel that is gone.
TEST_F(EvaluationPanelTest, ClosingTheEvaluationLeavesNoSetBarInTheToolBarRows) {
  useTags({"TSH"});
  useDefinition({{"DeviceType", {"4"}}, {"Messystem", {"1"}}});
  registerDoubles({{4, "prepare"}, {2, "prepare"}});
  int evaluation = openPanel();
  const int bar = get_eval_set_handle(4);  // the RMS set's bar, shown as the file type opens
  ASSERT_GT(bar, 0);
  ASSERT_EQ(VisibleEvalSetHandle, bar);
  Auswert_Pan_Close(evaluation, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  const size_t logged = cvi_test_log().size();
  SetToolbarsPosition(-1, -1);
  const std::string gone = "panel " + std::to_string(bar) + " does not exist";
  const std::vector<std::string> log = cvi_test_log();
  for (size_t i = logged; i < log.size(); i++) EXPECT_EQ(log[i].find(gone), std::string::npos) << log[i];
}

TEST_F(EvaluationPanelTest, AFileTypeOffersItsEvaluationsByKindAndRecorderGeneration) {
  struct Case {
    int kind;
    const char *deviceType;  // null: key missing
    std::vector<short> offered;
    short chosen;
  };
  const Case cases[] = {
      {3, nullptr, {2, 3, 4, 5, 6}, 4},        {3, "1", {2, 3, 4, 5, 6}, 4},
      {3, "4", {2, 3, 4, 5, 6, 11, 12}, 4},    {2, "4", {2, 3, 4, 5, 6, 11, 12}, 4},
      {1, "4", {2, 3, 4, 5, 6}, 4},            {5, "4", {2, 11, 5}, 2},
      {5, "1", {2}, 2},                        {6, "4", {4, 3, 12}, 4},
      {0, "4", {1}, 1},                        {4, "4", {8}, 8},
      {7, "1", {7}, 7},                        {8, "1", {10}, 10},
      {9, "1", {9}, 9},                        {11, "4", {13}, 13},
      {12, "4", {14}, 14},                     {13, "4", {15}, 15},
      {15, "4", {16}, 16},                     {17, "4", {17}, 17},
  };
  for (const Case &c : cases) {
    if (c.deviceType)
      useDefinition({{"DeviceType", {c.deviceType}}});
    else
      useDefinition({{"Messystem", {"2"}}});
    short count = -1, chosen = -1, list[kFileTypeKinds] = {};
    IniEvalSet(c.kind, &count, list, &chosen);
    EXPECT_EQ(std::vector<short>(list, list + (count > 0 ? count : 0)), c.offered) << c.kind;
    EXPECT_EQ(chosen, c.chosen) << c.kind;
  }
  for (int kind : {10, 14, 16, 18, -1}) {
    short count = 99, chosen = 99, list[kFileTypeKinds] = {};
    IniEvalSet(kind, &count, list, &chosen);
    EXPECT_EQ(count, 99) << kind;
    EXPECT_EQ(chosen, 99) << kind;
  }
}

TEST_F(EvaluationPanelTest, ChoiceButtonsMapToEvaluationsByTheOnlineBox) {
  struct Case {
    int button, online, evaluation;
  };
  const Case cases[] = {{2, 0, 7}, {2, 1, 14}, {4, 0, 6}, {4, 1, 6}, {3, 1, 16}, {7, 1, 15}, {6, 0, 13},
                        {6, 1, 17}, {14, 1, 1}, {13, 0, 2}, {12, 1, 11}, {11, 0, 12}, {8, 1, 9}};
  useTags({"TSH", "MW"});
  openPanel();
  for (const Case &c : cases) {
    SetCtrlVal(choice(), kChoiceOnlineBox, c.online);
    ChooseEvaluationSet(choice(), c.button, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(get_evaluation_set_actual(), c.evaluation) << c.button << " " << c.online;
    EXPECT_EQ(FileTypeChooser_Current()->current->chosenEvaluation, c.evaluation);
  }
  ChooseEvaluationSet(choice(), 15, EVENT_COMMIT, nullptr, 0, 0);  // outside 2-14: unchanged
  EXPECT_EQ(get_evaluation_set_actual(), 9);
  ChooseEvaluationSet(choice(), 4, EVENT_VAL_CHANGED, nullptr, 0, 0);  // commit only
  EXPECT_EQ(get_evaluation_set_actual(), 9);
}

TEST_F(EvaluationPanelTest, TheRmsPassPressesTheVoltageControlOfTheMeasuringSystem) {
  struct Case {
    int system, rmsControl, deviationControl, harmonicsControl;
  };
  const Case cases[] = {{1, 3, 2, 20}, {3, 3, 2, 20}, {2, 2, 4, 18}, {0, 2, 4, 18}};
  useTags({"TSH", "MW"});
  registerDoubles({{4, "prepare"}, {4, "RMS_MittelWert"}, {4, "RMS_Spannung"}, {12, "DEVIATION_Spannung"},
                   {2, "OBER_Spannung"}});
  for (const Case &c : cases) {
    openPanel();
    messystemflag = c.system;
    SetFileType(3);
    construct_eval_set(4, choice(), 9, static_cast<InfoBuffer *>(record(9)));
    construct_eval_set(12, choice(), 11, static_cast<InfoBuffer *>(record(11)));
    construct_eval_set(2, choice(), 13, static_cast<InfoBuffer *>(record(13)));
    calls().clear();
    icon_dimm_actual(4);
    icon_dimm_actual(12);
    icon_dimm_actual(2);
    const std::vector<std::string> expected = {
        "prepare 4 kind 3 mode 1", "RMS_MittelWert 4 23", "RMS_Spannung 4 " + std::to_string(c.rmsControl),
        "DEVIATION_Spannung 12 " + std::to_string(c.deviationControl),
        "OBER_Spannung 2 " + std::to_string(c.harmonicsControl)};
    EXPECT_EQ(calls(), expected) << c.system;
    Auswert_Pan_Close(panel_, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  }
}

TEST_F(EvaluationPanelTest, OnlineEventsChangeOnlyTheNumberAndTheVisiblePanel) {
  useTags({"TSH", "MW"});
  openPanel();
  registerDoubles({{16, "prepare"}});
  construct_eval_set(16, choice(), 3, nullptr);
  int setPanel = get_eval_set_handle(16);
  ASSERT_GT(setPanel, 0);
  EXPECT_EQ(attr(setPanel, 2, ATTR_DIMMED), 1);
  EXPECT_EQ(attr(setPanel, 3, ATTR_DIMMED), 0);
  SetCtrlVal(choice(), kChoiceOnlineBox, 1);
  int misses = EvalForward_Misses();
  ChooseEvaluationSet(choice(), 3, EVENT_COMMIT, record(3), 0, 0);
  EXPECT_EQ(get_evaluation_set_actual(), 16);
  EXPECT_EQ(VisibleEvalSetHandle, setPanel);
  EXPECT_EQ(FileTypeChooser_Current()->visibleEvalSetPanel, setPanel);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(EvalForward_Misses(), misses);
}

TEST_F(EvaluationPanelTest, TheDataSizeIsProratedAndSummedIn64Bits) {
  struct Case {
    std::vector<std::vector<double>> records;
    double t1, t2;
    long long bytes;
  };
  const Case cases[] = {
      {{{1000, 2000, 10000}}, 1000, 1500, 5000},          // the first half of a record
      {{{1000, 2000, 10000}}, 1500, 2500, 5000},          // its second half
      {{{1000, 1003, 3}}, 1001, 1002, 1},                 // a third inside a 3-byte record
      {{{1000, 2000, 10000}}, 500, 2500, 10000},          // wholly inside
      {{{1000, 2000, 10000}}, 2001, 3000, 0},             // after it
      {{{1000, 2000, 10000}}, 1500, 1500, 0},             // an empty span
      {{{0, 1000, 1500000000}, {1000, 2000, 1500000000}}, 0, 2000, 3000000000LL},
  };
  for (const Case &c : cases) {
    IndexDatKind *slot = slot_of(c.records);
    EXPECT_EQ(EvaluationPanel_DataSize(slot, c.t1, c.t2), c.bytes) << c.t1 << " " << c.t2;
    free_slot(slot);
  }
  struct Text {
    long long bytes;
    const char *text;
  };
  const Text texts[] = {{1000, "1000"},          {1001, "1 kB"},        {1000000, "1000 kB"},
                        {2500000, "2MB 500 kB"}, {3000000000LL, "3000MB 0 kB"}, {0, "0"}};
  for (const Text &t : texts) {
    char text[64];
    EvaluationPanel_FormatSize(t.bytes, text, sizeof text);
    EXPECT_STREQ(text, t.text);
  }
}

TEST_F(EvaluationPanelTest, ThePanelShowsTheSelectedFileTypesDataInTheSpan) {
  useTags({"TSH", "MW"});
  int panel = openPanel();
  FileTypeChoose *chooser = FileTypeChooser_Current();
  ASSERT_NE(chooser->sourceIndex, nullptr);
  chooser->sourceIndex->kind[3] = slot_of({{3000000000.0, 3000001000.0, 1500000000}, {3000001000.0, 3000002000.0, 1500000000}});
  UpdateAllFileTypePanelPlots(panel, kAuswertGraph, chooser->sourceIndex, 1, 0x0000FF, 50);
  SetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, 2999999000.0, 3000003000.0);
  void *tsh = nullptr;
  GetCtrlAttribute(panel, chooser->rowButtons[0], ATTR_CALLBACK_DATA, &tsh);
  FileTypeActive(panel, chooser->rowButtons[0], EVENT_COMMIT, tsh, 0, 0);
  SetGraphCursor(panel, kAuswertGraph, 1, 3000000000.0, 50.0);
  SetGraphCursor(panel, kAuswertGraph, 2, 3000002000.0, 50.0);
  PosCursor(panel, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
  char line[64] = "";
  GetTextBoxLine(panel, kAuswertDataSize, 0, line);
  EXPECT_STREQ(line, "3000MB 0 kB");
  char begin[64] = "";
  GetCtrlVal(panel, kAuswertBegin, begin);
  EXPECT_NE(std::string(begin), "");
}

// A downloaded measurement opens with both cursors on its whole span, inside
// the range the graph shows: the begin and end texts read it and a file type
// chosen next counts all of its data. Before, the cursors stayed at 0, left
// of the shown range: a person saw none, the span read as nothing and every
// refresh was refused as a cursor outside the axis range; the first use of
// the whole-view toggle then kept 0 to 0 as the span to bring back.
TEST_F(EvaluationPanelTest, TheCursorsOpenOnTheWholeMeasurement) {
  writeFile(file("Test.cfg"), "NrOfFiletypes\n2\nFiletype1\nTSH TSI K31CX2\nFiletype2\nMW MWI K31CX2\n");
  ASSERT_EQ(FileTypenInitialisieren("Test.cfg"), 0);
  const std::string kept = std::string(EVALUATION_TEST_DIR) + "/recorded_mw/meas.";
  mkdir(file("m").c_str(), 0755);
  writeFile(file("m/measure.MWI"), readFile(kept + "MWI"));
  const std::string data = readFile(kept + "MW");
  writeFile(file("m/measure.MW"), data);
  const size_t logged = cvi_test_log().size();
  int panel = openPanel();
  int mode = 0;
  double xmin = 0, xmax = 0, x = 0, y = 0;
  GetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, &mode, &xmin, &xmax);
  ASSERT_GT(xmin, 1e9);
  ASSERT_LT(xmin, xmax);
  GetGraphCursor(panel, kAuswertGraph, 1, &x, &y);
  EXPECT_EQ(x, xmin);
  GetGraphCursor(panel, kAuswertGraph, 2, &x, &y);
  EXPECT_EQ(x, xmax);
  char begin[64] = "", end[64] = "";
  GetCtrlVal(panel, kAuswertBegin, begin);
  GetCtrlVal(panel, kAuswertEnd, end);
  EXPECT_NE(std::string(begin), "");
  EXPECT_NE(std::string(end), "");

  // The MW data of the whole span: the data file less its leading block,
  // whose first word gives its length.
  FileTypeChoose *chooser = FileTypeChooser_Current();
  void *mw = nullptr;
  GetCtrlAttribute(panel, chooser->rowButtons[1], ATTR_CALLBACK_DATA, &mw);
  FileTypeActive(panel, chooser->rowButtons[1], EVENT_COMMIT, mw, 0, 0);
  ASSERT_GE(data.size(), 4u);
  const long long block = static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8 |
                          static_cast<unsigned char>(data[2]) << 16 | static_cast<long long>(static_cast<unsigned char>(data[3])) << 24;
  char want[64] = "", shown[64] = "";
  EvaluationPanel_FormatSize(static_cast<long long>(data.size()) - block, want, sizeof want);
  GetTextBoxLine(panel, kAuswertDataSize, 0, shown);
  EXPECT_STREQ(shown, want);

  // Nothing marked before: the toggle's way back keeps the whole view.
  AuswertTimeMax(panel, kAuswertTimeMax, EVENT_LEFT_CLICK, nullptr, 0, 0);
  AuswertTimeMax(panel, kAuswertTimeMax, EVENT_LEFT_CLICK, nullptr, 0, 0);
  GetGraphCursor(panel, kAuswertGraph, 1, &x, &y);
  EXPECT_EQ(x, xmin);
  GetGraphCursor(panel, kAuswertGraph, 2, &x, &y);
  EXPECT_EQ(x, xmax);
  // The settings editor, closing, shifts the cursors by a millisecond: the
  // end cursor, at the axis's end, stays there, the begin cursor moves.
  Move_FileTypePanel_CursorPosition(0.001);
  GetGraphCursor(panel, kAuswertGraph, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, xmin + 0.001);
  GetGraphCursor(panel, kAuswertGraph, 2, &x, &y);
  EXPECT_EQ(x, xmax);
  const std::vector<std::string> log = cvi_test_log();
  for (size_t i = logged; i < log.size(); i++)
    EXPECT_EQ(log[i].find("outside the axis range"), std::string::npos) << log[i];
}

TEST_F(EvaluationPanelTest, TheSpanOfTheFrontEndsAvoidsTheAdditionalInterval) {
  useTags({"TSH", "MW"});
  struct Case {
    const char *deviceType;
    double begin, end;
  };
  const Case cases[] = {{"4", 3000000100.000001, 3000000300.0}, {"1", 3000000100.0, 3000000299.999999}};
  for (const Case &c : cases) {
    useDefinition({{"DeviceType", {c.deviceType}}});
    int panel = openPanel();
    SetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, 3000000000.0, 3000001000.0);
    SetGraphCursor(panel, kAuswertGraph, 1, 3000000300.0, 50.0);
    SetGraphCursor(panel, kAuswertGraph, 2, 3000000100.0, 50.0);
    double b = 0, e = 0;
    EXPECT_EQ(compare_timepan(nullptr, &b, &e), 0);
    EXPECT_NEAR(b, c.begin, 1e-7) << c.deviceType;
    EXPECT_NEAR(e, c.end, 1e-7) << c.deviceType;
    EXPECT_NE(b == 3000000100.0 && e == 3000000300.0, true);
    SetFileType(3);
    static InfoBuffer buffer;
    buffer.file_type_kind = 3;
    buffer.span_start = b;
    buffer.span_end = e;
    EXPECT_EQ(compare_timepan(&buffer, &b, &e), 0);
    buffer.span_end = e + 1.0;
    EXPECT_EQ(compare_timepan(&buffer, &b, &e), 1);
    buffer.file_type_kind = 6;
    EXPECT_EQ(compare_timepan(&buffer, &b, &e), 2);  // another kind wins over another span
    Auswert_Pan_Close(panel, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  }
}

TEST_F(EvaluationPanelTest, SelectingByKindSearchesTheFirstTwelveRows) {
  useTags({"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN", "RND", "M4", "RTO", "RTT"});
  openPanel();
  EXPECT_EQ(SetFileType(13), -1);  // row 12
  EXPECT_EQ(SetFileType(16), -1);
  EXPECT_EQ(SetFileType(6), 6);
  EXPECT_EQ(getActualFileType(), 6);
  EXPECT_EQ(SetFileType(3), 3);
  EXPECT_EQ(getActualFileType(), 3);
  EXPECT_EQ(FileTypeChooser_Current()->evaluationAvailable[4], 1);
  EXPECT_EQ(FileTypeChooser_Current()->evaluationAvailable[7], 0);
}

TEST_F(EvaluationPanelTest, OneFileTypeOpensSelectedWithItsDefaultEvaluation) {
  useTags({"TSH"});
  useDefinition({{"DeviceType", {"4"}}, {"Messystem", {"1"}}});
  registerDoubles({{4, "prepare"}, {2, "prepare"}});
  int panel = openPanel();
  EXPECT_EQ(messystemflag, 1);
  EXPECT_EQ(getActualFileType(), 3);
  EXPECT_EQ(get_evaluation_set_actual(), 4);
  int rms = get_eval_set_handle(4);
  EXPECT_GT(rms, 0);
  EXPECT_EQ(VisibleEvalSetHandle, rms);
  char title[300] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_NE(std::string(title).find(" - [measure.def]"), std::string::npos);
  // The time-series buttons of the offered evaluations show in their column.
  for (int button : {13, 12, 10, 9, 11, 5, 4}) EXPECT_EQ(attr(choice(), button, ATTR_VISIBLE), 1) << button;
  EXPECT_EQ(attr(choice(), 13, ATTR_TOP), 40);
  EXPECT_EQ(attr(choice(), 12, ATTR_TOP), 40 + attr(choice(), 9, ATTR_HEIGHT));
  // Every time-series set learns its availability from TSH data first.
  const std::vector<std::string> expected = {"prepare 2 kind 3 mode 1", "prepare 4 kind 3 mode 1",
                                             "prepare 4 kind 3 mode 1"};
  EXPECT_EQ(calls(), expected);
}

TEST_F(EvaluationPanelTest, TheMainMenuHoldsEveryEvaluationItemUnderItsQuantity) {
  const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
  ASSERT_NE(bar, nullptr);
  // The top entries of the evaluation menu each quantity's ids hang under.
  struct Quantity {
    int first, last;
    std::vector<int> tops;
  };
  const Quantity quantities[] = {
      {18, 86, {18}},      {87, 111, {87}},     {112, 129, {112}},   {130, 232, {130}},
      {233, 266, {233}},   {267, 308, {267}},   {309, 322, {309}},   {323, 354, {323}},
      {355, 380, {355}},   {381, 384, {381}},   {399, 541, {403, 424, 448, 472, 496, 520, 528, 536, 539}},
  };
  std::vector<int> ids;
  int count = 0;
  const MenuTextRun *runs = EvaluationMenu_TextRuns(&count);
  for (int r = 0; r < count; r++) ids.insert(ids.end(), runs[r].items, runs[r].items + runs[r].count);
  const MenuSystemText *texts = EvaluationMenu_SystemTexts(&count);
  for (int i = 0; i < count; i++) ids.push_back(texts[i].item);
  const MenuSystemDim *dims = EvaluationMenu_SystemDims(&count);
  for (int i = 0; i < count; i++) ids.push_back(dims[i].item);
  const int kEvaluationMenu = 12;
  for (int id : ids) {
    auto item = bar->items.find(id);
    ASSERT_NE(item, bar->items.end()) << "item " << id << " is missing from the main menu";
    int top = id;
    for (int guard = 0; guard < 10 && bar->menus.at(bar->items.at(top).menu).parentItem; guard++)
      top = bar->menus.at(bar->items.at(top).menu).parentItem;
    EXPECT_EQ(bar->items.at(top).menu, kEvaluationMenu) << id;
    bool placed = false;
    for (const Quantity &q : quantities)
      if (id >= q.first && id <= q.last)
        for (int t : q.tops) placed = placed || t == top;
    EXPECT_TRUE(placed) << "item " << id << " hangs under " << top;
  }
  // Named from the message file, every item the tables name.
  for (int system : {0, 1}) {
    messystemflag = system;
    MenuMessungVorbereiten();
    for (int r = 0; r < 3; r++) {
      char name[300] = "";
      const int item = runs[r].items[runs[r].count - 1];
      ASSERT_GE(GetMenuBarAttribute(g_MenuHandle, item, ATTR_ITEM_NAME, name), 0) << item;
      EXPECT_STREQ(name, LRST(4.0f + (runs[r].firstMessage + runs[r].count - 1) / 1000.0f)) << item;
    }
  }
}

}  // namespace

namespace {

// The bar as the panel file gives it, before any file type was selected: a
// person who opens the evaluation menus then reads the message file's names
// and the measuring-system items dimmed as for the default system 0, the
// same that selecting a file type of such a measurement sets. (The main
// menu's own texts, set at the start, name some of these items otherwise.)
TEST_F(EvaluationPanelTest, TheMenuBarCarriesTheEvaluationTextsAndDimmingFromTheStart) {
  ASSERT_EQ(messystemflag, 0);
  const int bar = LoadMenuBar(0, "MainWin_.uir", 1);
  ASSERT_GT(bar, 0);
  auto name_of = [bar](int item) {
    char name[300] = "";
    GetMenuBarAttribute(bar, item, ATTR_ITEM_NAME, name);
    return std::string(name);
  };
  auto dimmed_of = [bar](int item) {
    int dimmed = -1;
    GetMenuBarAttribute(bar, item, ATTR_DIMMED, &dimmed);
    return dimmed;
  };
  int count = 0;
  std::vector<std::pair<int, float>> named;
  const MenuTextRun *runs = EvaluationMenu_TextRuns(&count);
  for (int r = 0; r < count; r++)
    for (int i = 0; i < runs[r].count; i++) named.push_back({runs[r].items[i], 4.0f + (runs[r].firstMessage + i) / 1000.0f});
  const MenuSystemText *texts = EvaluationMenu_SystemTexts(&count);
  for (int i = 0; i < count; i++) named.push_back({texts[i].item, 4.0f + texts[i].message024 / 1000.0f});
  for (const auto &n : named) EXPECT_EQ(name_of(n.first), std::string(LRST(n.second))) << "item " << n.first;
  const MenuSystemDim *dims = EvaluationMenu_SystemDims(&count);
  for (int i = 0; i < count; i++) EXPECT_EQ(dimmed_of(dims[i].item), dims[i].dimmedFor13 ? 0 : 1) << dims[i].item;
  // Spot checks against the message file's own words for the RMS menu.
  EXPECT_EQ(name_of(132), "Voltage, mean values");
  EXPECT_EQ(name_of(134), "Level-time diagram");
  EXPECT_EQ(name_of(135), "Probability");
  EXPECT_EQ(name_of(156), "Current, mean values");
  // Selecting the file type of a measurement of system 0 changes nothing
  // a person saw before.
  const int main = g_MenuHandle;
  g_MenuHandle = bar;
  MenuMessungVorbereiten();
  g_MenuHandle = main;
  for (const auto &n : named) EXPECT_EQ(name_of(n.first), std::string(LRST(n.second))) << "item " << n.first;
  for (int i = 0; i < count; i++) EXPECT_EQ(dimmed_of(dims[i].item), dims[i].dimmedFor13 ? 0 : 1) << dims[i].item;
  DiscardMenuBar(bar);
}

}  // namespace
