// The harmonic selection table: its rows by flags and kind, and what an add
// draws for each checked order by the menu item it was opened under: the
// quantity toggle and diagram of the item, the order text written first,
// and the graph panel's add-plots button around the second and later
// orders (never for voltage-current diagrams). The harmonics front end and
// the trigger evaluation are stand-ins in the registration table that
// record their calls; the level-time and voltage-current stand-ins show a
// graph panel as the real diagrams do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/feeder_sum_popup.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/info_buffer.h"
#include "evaluation/tests/evaluation_panel_fixture.h"
#include "graph/graph_control.h"
#include "shell/vlm695.h"
#include "views/harmonic_selection.h"

namespace {

// The blanks between an order's text and its number in the selected harmonic text, as in "h03
// Harmonic", 39 blanks, "3".
const std::string kGap(39, ' ');
enum { kTable = 2, kAdd = 4, kGraphAddPlots = 8 };

std::vector<std::string> g_seen;
int g_graph = 0;
void *g_phasorRecord = nullptr;

// Gives 0 as long as no graph panel exists, which is why the first order of an add is recorded
// with "add 0".
int add_plots_now() {
  int on = 0;
  if (g_graph > 0) GetCtrlVal(g_graph, kGraphAddPlots, &on);
  return on;
}

std::string order_text(int panel) {
  char text[400] = "";
  GetSelectedHarmonicText(panel, text);
  return text;
}

// A diagram goes to a graph panel, which becomes the active one.
void show_graph() {
  // The panel is loaded for the first diagram only and used again for later ones, so its add-plots
  // button keeps its state from order to order.
  if (g_graph <= 0) g_graph = LoadPanel(0, "graph_d.uir", 3);
  DisplayPanel(g_graph);
  SetActivePanel(g_graph);
}

// The button and the order text are recorded before the graph is shown, so the entry tells what
// the add had prepared by the time it asked for the diagram.
int diagram(const char *role, int panel, int control) {
  g_seen.push_back(std::string(role) + " " + std::to_string(control) + " add " + std::to_string(add_plots_now()) +
                   " [" + order_text(panel) + "]");
  show_graph();
  return 0;
}
int level_time(int panel, int control, int, void *, int, int) { return diagram("level-time", panel, control); }
int probability(int panel, int control, int, void *, int, int) { return diagram("probability", panel, control); }
int voltage_current(int panel, int control, int, void *, int, int) { return diagram("ui", panel, control); }
int find_d(int, int control, int, void *, int, int) {
  g_seen.push_back("find_d " + std::to_string(control));
  return 0;
}
// Reads the control as well, to show that the add switches it on before it calls for the quantity.
int find_ui(int panel, int control, int, void *, int, int) {
  int on = 0;
  GetCtrlVal(panel, control, &on);
  g_seen.push_back("find_ui " + std::to_string(control) + " on " + std::to_string(on));
  return 0;
}
int quantity_off(int, int control, int) {
  g_seen.push_back("set_controls_ober_off " + std::to_string(control));
  return 0;
}
// Keeps the record it was given, so a test can see whether the phasors got the display's record or
// the evaluation's.
int phasor(int, int control, int, void *record, int, int) {
  g_seen.push_back("trigphasor_inside " + std::to_string(control));
  g_phasorRecord = record;
  return 0;
}

class HarmonicSelectionTest : public EvaluationPanelTest {
 protected:
  // The base comes first, as the test folder is used below. The panel is opened last, once the
  // graph callbacks and the selection are registered and their state is reset.
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    useTags({"TSH", "MW"});
    Graph_RegisterCallbacks();
    GraphControl_ResetForTests();
    HarmonicSelection_Register();
    HarmonicSelection_ResetForTests();
    g_seen.clear();
    g_graph = 0;
    g_phasorRecord = nullptr;
    // The panel state is written beside the program: the test's own folder.
    std::filesystem::current_path(dir_);
    openPanel();
  }
  void TearDown() override {
    // Closing the table sets the handle to -1, so only a table still open is taken down here.
    // RemovePopup(1) takes away all popups, not just the topmost.
    if (harm_select_panel > 0) {
      RemovePopup(1);
      DiscardPanel(harm_select_panel);
    }
    if (g_graph > 0) DiscardPanel(g_graph);
    g_graph = 0;
    HarmonicSelection_ResetForTests();
    GraphControl_ResetForTests();
    // 1 stands for no order chosen. The value is global and would otherwise reach the next test.
    HarmonicList_SetSelectedValue(1);
    EvaluationPanelTest::TearDown();
  }
  // Builds the set, makes it the current evaluation and registers the
  // stand-ins under its number; the set's evaluation record.
  InfoBuffer *useSet(int set, int button) {
    construct_eval_set(set, choice(), button, nullptr);
    ChooseEvaluationSet(choice(), button, EVENT_COMMIT, record(button), 0, 0);
    EXPECT_EQ(set, get_evaluation_set_actual());
    const EvalForwardRow rows[] = {
        {set, "set_controls_ober_off", nullptr, nullptr, nullptr, quantity_off, nullptr, nullptr},
        {set, "find_d", find_d, nullptr, nullptr, nullptr, nullptr, nullptr},
        {set, "find_ui", find_ui, nullptr, nullptr, nullptr, nullptr, nullptr},
        {set, "OBER_PegelZeitDiagramm", level_time, nullptr, nullptr, nullptr, nullptr, nullptr},
        {set, "OBER_Wahrscheinlichkeit", probability, nullptr, nullptr, nullptr, nullptr, nullptr},
        {set, "ui", voltage_current, nullptr, nullptr, nullptr, nullptr, nullptr},
        {set, "trigphasor_inside", phasor, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    EvalForward_Register(rows, 7);
    return static_cast<InfoBuffer *>(record(button));
  }
  std::vector<int> column(int col) const {
    int rows = 0;
    GetNumTableRows(harm_select_panel, kTable, &rows);
    std::vector<int> out(rows);
    // A table point is (column, row), and rows count from 1 while the vector counts from 0. Column
    // 1 is the picture, 2 the text, 3 the choice and 4 the order's value.
    for (int r = 1; r <= rows; r++) GetTableCellVal(harm_select_panel, kTable, MakePoint(col, r), &out[r - 1]);
    return out;
  }
  std::string text(int row) const {
    char cell[300] = "";
    GetTableCellVal(harm_select_panel, kTable, MakePoint(2, row), cell);
    return cell;
  }
  void choose(std::initializer_list<int> rows) {
    // Sets the choice column directly, past the mouse handling, which has a test of its own.
    for (int r : rows) SetTableCellVal(harm_select_panel, kTable, MakePoint(3, r), 1);
  }
  // Picks the recorded calls that begin with the prefix. The match is tied to the start, so "ui"
  // does not find "find_ui".
  std::vector<std::string> seen(const char *prefix) const {
    std::vector<std::string> out;
    for (const std::string &s : g_seen)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
};

// Both ends are included, so range(2, 50) has 49 values; with from greater than to it is empty.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int v = from; v <= to; v++) out.push_back(v);
  return out;
}

// The first four flags give the rows -4 to -1, the fifth gives 0 and the sixth the fundamental, 1.
// The orders follow by kind: 2 to 50 for kind 1, 100 to 150 for kind 2, and none for kind 0. All
// flags with kind 1 make 6 + 49 = 55 rows.
TEST_F(HarmonicSelectionTest, RowsFollowTheFlagsThenTheOrdersOfTheKind) {
  InfoBuffer *evaluation = useSet(2, 13);
  struct Case {
    int flags[6];
    int kind;
    std::vector<int> values;
  };
  std::vector<int> all = range(-4, 50);
  std::vector<int> dcAndFundamental = range(0, 50);
  std::vector<int> inter = range(100, 150);
  std::vector<int> thdAndInter = {-4};
  thdAndInter.insert(thdAndInter.end(), inter.begin(), inter.end());
  const Case cases[] = {{{1, 1, 1, 1, 1, 1}, 1, all},
                        {{0, 0, 0, 0, 1, 1}, 1, dcAndFundamental},
                        {{0, 0, 0, 0, 0, 0}, 2, inter},
                        {{1, 0, 0, 0, 0, 0}, 2, thdAndInter},
                        {{0, 1, 0, 1, 0, 0}, 0, {-3, -1}}};
  for (const Case &c : cases) {
    const int *f = c.flags;
    EXPECT_EQ(0, insertharm_without_var(0, 0, evaluation, 22, f[0], f[1], f[2], f[3], f[4], f[5], c.kind));
    ASSERT_GT(harm_select_panel, 0);
    EXPECT_EQ(c.values, column(4)) << c.kind;
    EXPECT_EQ(std::vector<int>(c.values.size(), 0), column(3)) << "nothing chosen yet";
    // Takes down the topmost popup only, which is the table just filled, before the next case
    // opens it again.
    RemovePopup(0);
  }
  EXPECT_EQ(55u, all.size());

  insertharm_without_var(0, 0, evaluation, 23, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(23, popup_menu_item);
  EXPECT_EQ(harm_select_panel, GetActivePanel()) << "a modal popup";
  int columns = 0, width = 0, pictureWidth = 0, textWidth = 0;
  GetNumTableColumns(harm_select_panel, kTable, &columns);
  EXPECT_EQ(4, columns);
  GetCtrlAttribute(harm_select_panel, kTable, ATTR_WIDTH, &width);
  GetTableColumnAttribute(harm_select_panel, kTable, 1, ATTR_COLUMN_WIDTH, &pictureWidth);
  GetTableColumnAttribute(harm_select_panel, kTable, 2, ATTR_COLUMN_WIDTH, &textWidth);
  EXPECT_EQ(40, pictureWidth);
  // The picture and the text share the whole width, although the table has four columns; nothing
  // of it is left for the choice and the value.
  EXPECT_EQ(width - 40, textWidth);
  EXPECT_EQ("  THD", text(1));
  EXPECT_EQ("  Fundamental", text(6));
  EXPECT_EQ("  h02 Harmonic", text(7));
  // With all six flags set, order n stands in row n + 5: h02 in row 7 and h50 in row 55.
  EXPECT_EQ("  h50 Harmonic", text(55));
  void *data = nullptr;
  GetCtrlAttribute(harm_select_panel, kAdd, ATTR_CALLBACK_DATA, &data);
  // The add button hands this pointer to HarmSelect_Add as its callback data, so it must be the
  // evaluation the table was opened for.
  EXPECT_EQ(data, evaluation);
  RemovePopup(0);

  insertharm_without_var(0, 0, evaluation, 22, 0, 0, 0, 0, 0, 0, 2);
  EXPECT_EQ("  ih00 Interharmonic", text(1));
  // An interharmonic is stored as its order plus 100, so "ih00" has the value 100.
  EXPECT_EQ(100, column(4)[0]);
}

// Three orders end up in one graph: the first opens it with the add-plots button off, the button
// is on for the second and third, and it is off again after the last.
TEST_F(HarmonicSelectionTest, CheckedLevelTimeOrdersAreAddedToTheFirstGraph) {
  InfoBuffer *evaluation = useSet(2, 13);
  insertharm_without_var(0, 0, evaluation, 22, 0, 0, 0, 0, 0, 0, 1);
  // Without flags row 1 is h02, so row r holds order r + 1.
  choose({2, 4, 6});  // h03, h05, h07
  EXPECT_EQ(0, HarmSelect_Add(harm_select_panel, kAdd, EVENT_COMMIT, evaluation, 0, 0));
  const std::vector<std::string> expected = {
      "level-time 24 add 0 [h03 Harmonic" + kGap + "3]",
      "level-time 24 add 1 [h05 Harmonic" + kGap + "5]",
      "level-time 24 add 1 [h07 Harmonic" + kGap + "7]",
  };
  EXPECT_EQ(expected, seen("level-time"));
  // The quantity is switched and evaluated anew for each order, as the order is chosen through the
  // global list and not passed along.
  EXPECT_EQ(std::vector<std::string>(3, "set_controls_ober_off 18"), seen("set_controls_ober_off"));
  EXPECT_EQ(std::vector<std::string>(3, "find_d 18"), seen("find_d"));
  EXPECT_EQ(0, add_plots_now()) << "switched off at the end";
  EXPECT_EQ(harm_select_panel, GetActivePanel()) << "the table stays open";
  int harmonic = 0, flag = 0;
  GetNoOfHarmonicFromListBox(&harmonic, &flag);
  EXPECT_EQ(7, harmonic) << "the last order drawn is the selected one";
}

// The same add with a voltage-current item: here the button stays off for the second and third
// order too. The sixth flag puts the fundamental in row 1, so rows 1 to 3 are the orders 1 to 3.
TEST_F(HarmonicSelectionTest, VoltageCurrentDiagramsNeverAddToAGraph) {
  InfoBuffer *evaluation = useSet(2, 13);
  insertharm_without_var(0, 0, evaluation, 84, 0, 0, 0, 0, 0, 1, 1);
  choose({1, 2, 3});  // fundamental, h02, h03
  HarmSelect_Add(harm_select_panel, kAdd, EVENT_COMMIT, evaluation, 0, 0);
  const std::vector<std::string> expected = {
      "ui 14 add 0 [Fundamental" + kGap + "1]",
      "ui 14 add 0 [h02 Harmonic" + kGap + "2]",
      "ui 14 add 0 [h03 Harmonic" + kGap + "3]",
  };
  EXPECT_EQ(expected, seen("ui"));
  // The control is on each time it is evaluated, and the switching-off used for level-time items
  // is not called.
  EXPECT_EQ(std::vector<std::string>(3, "find_ui 14 on 1"), seen("find_ui"));
  EXPECT_TRUE(seen("set_controls_ober_off").empty());
}

// The item picks the diagram and the quantity, and for some items the measuring system picks the
// quantity as well: item 22 uses control 18 in system 0 but 20 in system 1. An unknown item such
// as 500 draws nothing.
TEST_F(HarmonicSelectionTest, EachMenuItemDrawsItsQuantityAndDiagram) {
  InfoBuffer *evaluation = useSet(2, 13);
  struct Case {
    int system, item;
    const char *draws;  // what the one chosen order gives
  } cases[] = {
      {0, 22, "level-time 24 find_d 18"},  {0, 91, "level-time 24 find_d 18"},
      {0, 23, "probability 21 find_d 18"}, {0, 92, "probability 21 find_d 18"},
      {0, 42, "level-time 24 find_d 17"},  {0, 102, "probability 21 find_d 17"},
      {1, 22, "level-time 24 find_d 20"},  {3, 43, "probability 21 find_d 19"},
      {0, 62, "level-time 24 find_d 10"},  {0, 63, "probability 21 find_d 10"},
      {0, 72, "level-time 24 find_d 9"},   {0, 73, "probability 21 find_d 9"},
      {0, 82, "level-time 24 find_d 3"},   {0, 83, "probability 21 find_d 3"},
      {0, 85, "ui 13 find_ui 13"},         {0, 110, "ui 13 find_ui 13"},
      {0, 86, "ui 2 find_ui 2"},           {0, 111, "ui 2 find_ui 2"},
      {0, 109, "ui 14 find_ui 14"},        {0, 500, ""},
  };
  for (const Case &c : cases) {
    g_seen.clear();
    messystemflag = c.system;
    insertharm_without_var(0, 0, evaluation, c.item, 0, 0, 0, 0, 0, 0, 1);
    choose({5});
    HarmSelect_Add(harm_select_panel, kAdd, EVENT_COMMIT, evaluation, 0, 0);
    // Sums up the calls with the diagram in front, whichever came first. "find_d 18" and
    // "level-time 24 add 0 [...]" become "level-time 24 find_d 18"; the add state and the order
    // text are cut away, and the switching-off is left out.
    std::string got;
    for (const std::string &s : g_seen) {
      if (s.rfind("level-time", 0) == 0 || s.rfind("probability", 0) == 0 || s.rfind("ui", 0) == 0)
        got = s.substr(0, s.find(" add")) + got;
      if (s.rfind("find_d", 0) == 0) got += " " + s;
      if (s.rfind("find_ui", 0) == 0) got += " " + s.substr(0, s.find(" on"));
    }
    EXPECT_EQ(c.draws, got) << "system " << c.system << " item " << c.item;
    RemovePopup(0);
  }
}

// The trigger items take the record from the "data" link on the set's panel, not the evaluation
// that the add button was given.
TEST_F(HarmonicSelectionTest, TriggerItemsDrawThePhasorsOfTheDisplayRecord) {
  InfoBuffer *evaluation = useSet(7, 2);
  void *display = nullptr;
  GetChainedPanelCallbackData(get_eval_set_handle(7), "data", &display);
  ASSERT_NE(display, nullptr);
  for (int item : {329, 334}) {
    g_seen.clear();
    insertharm_without_var(0, 0, evaluation, item, 0, 0, 0, 0, 0, 1, 1);
    choose({3});  // h03
    HarmSelect_Add(harm_select_panel, kAdd, EVENT_COMMIT, evaluation, 0, 0);
    // The whole list is compared, so these items must make this one call and no toggle, evaluation
    // or level-time diagram beside it.
    EXPECT_EQ(std::vector<std::string>{"trigphasor_inside 21"}, g_seen) << item;
    EXPECT_EQ(display, g_phasorRecord);
    RemovePopup(0);
  }
}

TEST_F(HarmonicSelectionTest, AClickOnARowsPictureChoosesIt) {
  InfoBuffer *evaluation = useSet(2, 13);
  insertharm_without_var(0, 0, evaluation, 22, 0, 0, 0, 0, 0, 1, 1);
  // A point on the picture cell of row 3 (h03), found through the table.
  Point at = MakePoint(-1, -1);
  // Tries the points one by one until the table names cell (1, 3), then steps two pixels further
  // in, off the edge of the cell. This way the test does not depend on row heights.
  for (int y = 0; y < 400 && at.x < 0; y++)
    for (int x = 0; x < 320 && at.x < 0; x++) {
      Point cell{};
      if (GetTableCellFromPoint(harm_select_panel, kTable, MakePoint(x, y), &cell) == 0 && cell.x == 1 && cell.y == 3)
        at = MakePoint(x + 2, y + 2);
    }
  ASSERT_GE(at.x, 0);
  // Mouse events pass y before x, so the point's parts are handed over in that order.
  EXPECT_EQ(0, HarmSelect_HarmTable(harm_select_panel, kTable, EVENT_LEFT_CLICK, nullptr, at.y, at.x));
  // Releasing the button must not switch the choice back; row 3 is expected to be chosen after
  // both events.
  HarmSelect_HarmTable(harm_select_panel, kTable, EVENT_LEFT_MOUSE_UP, nullptr, at.y, at.x);
  std::vector<int> chosen(50, 0);  // the fundamental and h02 .. h50
  chosen[2] = 1;
  EXPECT_EQ(chosen, column(3));
  HarmSelect_Add(harm_select_panel, kAdd, EVENT_COMMIT, evaluation, 0, 0);
  EXPECT_EQ(std::vector<std::string>{"level-time 24 add 0 [h03 Harmonic" + kGap + "3]"}, seen("level-time"));
}

// An add with no row checked makes no call and leaves the table in front. Closing it then drops
// the panel, writes the state file and lets the table be opened again.
TEST_F(HarmonicSelectionTest, NothingChosenDrawsNothingAndCloseSavesTheState) {
  InfoBuffer *evaluation = useSet(2, 13);
  insertharm_without_var(0, 0, evaluation, 22, 1, 1, 1, 1, 1, 1, 1);
  HarmSelect_Add(harm_select_panel, kAdd, EVENT_COMMIT, evaluation, 0, 0);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(harm_select_panel, GetActivePanel());

  // Kept because closing sets the global handle to -1, and the old number is still needed for the
  // check of the active panel.
  const int panel = harm_select_panel;
  EXPECT_EQ(0, HarmSelect_Close(panel, 3, EVENT_COMMIT, nullptr, 0, 0));
  EXPECT_EQ(-1, harm_select_panel);
  EXPECT_NE(panel, GetActivePanel());
  // The state goes to the current directory, which SetUp moved to the test's own folder.
  EXPECT_TRUE(std::filesystem::exists(file("statevlm.dat")));
  insertharm_without_var(0, 0, evaluation, 22, 0, 0, 0, 0, 0, 0, 2);
  EXPECT_GT(harm_select_panel, 0) << "loaded anew";
  // 100 to 150 are 51 rows; none of the 55 rows of the closed table are left over.
  EXPECT_EQ(51u, column(4).size());
}

}  // namespace
