// The quantity menus of the main menu bar on the program's own panels: the
// evaluation panel over a measurement of the menu's file type, its set
// panels built by the file-type choice. The panels' callbacks are spies in
// the registration table that note role, control and which of the set's
// two records they got; toggles, ring and selection table are read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/feeder_sum_popup.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/harmonics_panel.h"
#include "evaluation/info_buffer.h"
#include "evaluation/tests/eval_buffer.h"
#include "evaluation/tests/evaluation_panel_fixture.h"
#include "graph/graph_control.h"
#include "graph/graph_records.h"
#include "shell/main_window.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"
#include "trigger/quantity_menus.h"
#include "trigger/trigaus.h"
#include "views/export_recording.h"
#include "views/flicker_front_end.h"
#include "views/harmonic_selection.h"
#include "views/m4_front_end.h"
#include "views/rms_day_popup.h"
#include "views/rms_front_end.h"

namespace {

// The spies are plain functions without a place for state, so they note their calls here. An entry
// reads "role control record", for example "find_d 18 eval".
std::vector<std::string> g_calls;
std::vector<std::string> g_roles;  // by spy slot

// Looks up the data pointer chained to a panel under a name. The result is null when there is no
// panel or nothing is chained under that name.
void *chained(int panel, const char *name) {
  void *data = nullptr;
  if (panel <= 0 || GetChainedPanelCallbackData(panel, name, &data) < 0) return nullptr;
  return data;
}

// Each slot number yields a function of its own. A callback gets no hint of the role it was
// registered for, so the slot is fixed at compile time and the role looked up in g_roles when the
// call comes.
template <int Slot>
int spy(int panel, int control, int event, void *data, int, int) {
  // A set has two records on its panel: the one chained as "dimm_data" is noted as "eval", the one
  // chained as "data" as "display". The tests thereby check that a selection gets the first and a
  // diagram the second.
  const char *which = data == chained(panel, "dimm_data") ? "eval" : data == chained(panel, "data") ? "display" : "other";
  // Any event other than a commit leaves a suffix, so the expected strings, which have none, also
  // demand EVENT_COMMIT.
  g_calls.push_back(g_roles[Slot] + " " + std::to_string(control) + " " + which + (event == EVENT_COMMIT ? "" : " no commit"));
  return 0;
}
template <int... S>
constexpr EvalCtrlFn kSpies[] = {spy<S>...};
// Exists to turn an index sequence into the slot numbers; the array it returns has static storage,
// so the pointer stays valid.
template <size_t... S>
constexpr const EvalCtrlFn *spies(std::index_sequence<S...>) {
  return kSpies<static_cast<int>(S)...>;
}
// Forty slots, 0 to 39. The bound in watch() has to follow if this number changes.
const EvalCtrlFn *const kSpyTable = spies(std::make_index_sequence<40>());

// The menu callback's arguments are menu bar, item id, callback data and panel. The tests pass
// null and 0 for the last two.
typedef void (*MenuFn)(int, int, void *, int);

// These are controls of the chooser panel, not evaluation numbers. The two number ranges overlap:
// control 9 belongs to evaluation 4, the RMS values, while control 4 is the frequency button,
// evaluation 6.
enum { kRmsButton = 9, kTriggerButton = 2, kFeederButton = 6, kHarmonicsButton = 13 };

class QuantityMenuTest : public EvaluationPanelTest {
 protected:
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    installBuiltMessages();
    // The panels are the program's own here, so the control numbers in the expectations are those
    // of its resource files.
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    HarmonicSelection_Register();
    HarmonicSelection_ResetForTests();
    TrigAus_ResetForTests();
    // Both lists are emptied together: g_roles is indexed by spy slot, so watch() starts again at
    // slot 0 for each case.
    g_calls.clear();
    g_roles.clear();
  }
  void TearDown() override {
    // A selection table may still be open as a popup. It is taken off the popup stack before it is
    // discarded, and before the reset forgets its handle.
    if (harm_select_panel > 0) {
      RemovePopup(0);
      DiscardPanel(harm_select_panel);
    }
    HarmonicSelection_ResetForTests();
    TrigAus_ResetForTests();
    EvaluationPanelTest::TearDown();
  }
  // The evaluation panel over one file type (second generation: the
  // interharmonics and deviation sets too), its sets built.
  void open(const char *tag, int kind, int system = 0) {
    useDefinition({{"DeviceType", {"4"}}, {"Messystem", {std::to_string(system)}}});
    useTags({tag});
    openPanel();
    ASSERT_EQ(system, messystemflag) << "the definition's measuring system";
    ASSERT_GE(SetFileType(kind), 0);
    // Drops what was noted while the sets were being built.
    g_calls.clear();
  }
  // Puts a spy in place of each role of one evaluation. Slots continue from earlier calls, so a
  // test may watch several evaluations, up to 40 roles altogether.
  void watch(int evaluation, std::initializer_list<const char *> roles) {
    for (const char *role : roles) {
      const int slot = static_cast<int>(g_roles.size());
      ASSERT_LT(slot, 40);
      g_roles.push_back(role);
      // The spy goes into the control-callback field; the remaining functions of the row stay
      // null.
      EvalForwardRow row{evaluation, role, kSpyTable[slot], nullptr, nullptr, nullptr, nullptr, nullptr};
      EvalForward_Register(&row, 1);
    }
  }
  // Gives the panel of the set behind a chooser button, or 0 when the button carries no record
  // because the file type does not offer that set. The tests therefore check for a value above 0
  // first.
  int setPanel(int button) {
    auto *r = static_cast<InfoBuffer *>(record(button));
    return r ? r->eval_panel : 0;
  }
  static int val(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
  }
  // The toggles of the given controls that are on.
  static std::vector<int> on(int panel, int first, int last) {
    std::vector<int> result;
    for (int c = first; c <= last; c++)
      if (val(panel, c)) result.push_back(c);
    return result;
  }
  // The value column of the selection table, top to bottom.
  static std::vector<int> tableValues() {
    std::vector<int> values;
    int rows = 0;
    // Without an open table the result is empty, which differs from each expected list of rows.
    if (harm_select_panel <= 0) return values;
    GetNumTableRows(harm_select_panel, 2, &rows);
    for (int r = 1; r <= rows; r++) {
      int v = 0;
      // Table cells count from 1 and a point is column before row: this is column 4 of row r.
      GetTableCellVal(harm_select_panel, 2, MakePoint(4, r), &v);
      values.push_back(v);
    }
    return values;
  }
  // Both ends are included: orders(2, 50) has 49 entries.
  static std::vector<int> orders(int first, int last) {
    std::vector<int> v;
    for (int o = first; o <= last; o++) v.push_back(o);
    return v;
  }
  static std::vector<int> join(std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // The calls' last ones: the set's own availability pass runs first.
  static std::vector<std::string> tail(size_t n) {
    // With fewer calls than asked for, it returns them all, so a failing comparison prints what
    // did happen.
    if (g_calls.size() < n) return g_calls;
    return std::vector<std::string>(g_calls.end() - static_cast<long>(n), g_calls.end());
  }
};

}  // namespace

// ---- RMS values

TEST_F(QuantityMenuTest, RmsItemsSetQuantityAndStatisticByTheMeasuringSystemAndDraw) {
  // The measuring system decides the toggle behind an item: item 134 sets quantity 2 under system
  // 0 but 3 under system 1. Quantities are the toggles 2 to 21, statistics 22 to 24.
  struct Case {
    int system;
    int item;
    int quantity, statistic;
    const char *diagram;
  } cases[] = {
      {0, 134, 2, 23, "RMS_PegelZeitDiagramm 25 display"}, {1, 134, 3, 23, "RMS_PegelZeitDiagramm 25 display"},
      {3, 135, 3, 23, "RMS_Wahrscheinlichkeit 26 display"}, {0, 139, 2, 22, "RMS_Wahrscheinlichkeit 26 display"},
      {0, 154, 11, 24, "RMS_PegelZeitDiagramm 25 display"}, {1, 155, 9, 24, "RMS_Wahrscheinlichkeit 26 display"},
      {0, 166, 7, 24, "RMS_PegelZeitDiagramm 25 display"},  {1, 174, 10, 22, "RMS_PegelZeitDiagramm 25 display"},
      {0, 178, 12, 24, "RMS_PegelZeitDiagramm 25 display"}, {0, 190, 13, 24, "RMS_PegelZeitDiagramm 25 display"},
      {0, 219, 16, 23, "RMS_Wahrscheinlichkeit 26 display"}, {0, 229, 20, 23, "RMS_PegelZeitDiagramm 25 display"},
      {0, 232, 19, 23, "RMS_PegelZeitDiagramm 25 display"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    open("TSH", 3, c.system);
    watch(4, {"RMS_PegelZeitDiagramm", "RMS_Wahrscheinlichkeit"});
    // Another quantity's set is shown: the item makes the RMS set current.
    ChooseEvaluationSet(choice(), 4, EVENT_COMMIT, record(4), 0, 0);
    RmsMenuCallback(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(4, get_evaluation_set_actual());
    const int panel = setPanel(kRmsButton);
    ASSERT_GT(panel, 0);
    EXPECT_EQ(std::vector<int>{c.quantity}, on(panel, 2, 21));
    EXPECT_EQ(std::vector<int>{c.statistic}, on(panel, 22, 24));
    // The whole list is compared, not its tail: the item must draw exactly one diagram, and from
    // the display record.
    EXPECT_EQ(std::vector<std::string>{c.diagram}, g_calls);
    // Only the RMS button of the seven toggle buttons stays on.
    for (int b : {4, 5, 9, 10, 11, 12, 13}) EXPECT_EQ(b == kRmsButton ? 1 : 0, val(choice(), b)) << b;
    // Each case needs a fresh panel, because the sets depend on the definition's measuring system.
    // The SetUp that follows also leaves a complete fixture for the framework's own TearDown after
    // the last case.
    TearDown();
    SetUp();
  }
}

// ---- Harmonics and interharmonics

TEST_F(QuantityMenuTest, HarmonicsSelectionItemsOpenTheTableUnderTheAbsoluteItem) {
  open("TSH", 3);
  watch(2, {"find_d", "OBER_BalkenSpektrum"});
  const int panel = setPanel(kHarmonicsButton);
  ASSERT_GT(panel, 0);
  // The ring needs entries before it can take the values 0 to 2, and it must not be dimmed, since
  // a dimmed one is left as it was.
  FillRelAbsListWithDate(panel, 16, 0);
  SetCtrlAttribute(panel, 16, ATTR_DIMMED, 0);
  // The ring value decides the first rows of the table: items that set it to 0 list 0 and 1 before
  // the orders 2 to 50, those that set it to 1 list -4 to -1 instead. The items from 62 to 83 have
  // shorter heads. The relative item is recorded under its absolute partner: 27 as 22, 48 as 43.
  struct Case {
    int item;
    int recordedAs;
    int statistic;
    int ring;  // -1: as it was (set to 2 before)
    std::vector<int> rows;
  } cases[] = {
      {22, 22, 8, 0, join({0, 1}, orders(2, 50))},
      {27, 22, 8, 1, join({-4, -3, -2, -1}, orders(2, 50))},
      {33, 23, 6, 0, join({0, 1}, orders(2, 50))},
      {38, 23, 6, 1, join({-4, -3, -2, -1}, orders(2, 50))},
      {48, 43, 8, 1, join({-4, -3, -2, -1}, orders(2, 50))},
      {62, 62, 8, 0, join({1}, orders(2, 50))},
      {68, 63, 8, 1, orders(2, 50)},
      {82, 82, 8, -1, join({1}, orders(2, 50))},
      {83, 83, 8, -1, join({1}, orders(2, 50))},
      {86, 86, 8, 0, join({0, 1}, orders(2, 50))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    // 2 is neither of the values an item sets, so a changed ring and an untouched one can be told
    // apart.
    SetCtrlVal(panel, 16, 2);
    set_ober_max_off(panel, c.statistic == 8 ? 6 : 8);
    SetCtrlVal(panel, 13, 1);  // a quantity toggle the selection items leave alone
    OberMenuCallback(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(c.recordedAs, popup_menu_item);
    // Compares order as well as content: the special rows come before the harmonic orders.
    EXPECT_EQ(c.rows, tableValues());
    EXPECT_EQ(c.ring == -1 ? 2 : c.ring, val(panel, 16));
    EXPECT_EQ(1, val(panel, c.statistic));
    // The toggles 6 and 8 exclude each other: the item has to switch one on and the other off.
    EXPECT_EQ(0, val(panel, c.statistic == 8 ? 6 : 8));
    EXPECT_EQ(1, val(panel, 13));
    // A selection item opens the table and stops there; neither a quantity nor a diagram callback
    // runs.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(2, get_evaluation_set_actual());
  }
}

TEST_F(QuantityMenuTest, ADimmedRelativeRingIsLeftAsItWas) {
  open("TSH", 3);
  const int panel = setPanel(kHarmonicsButton);
  ASSERT_GT(panel, 0);
  FillRelAbsListWithDate(panel, 16, 0);
  // Both items would set an undimmed ring to 1: 27 opens the table, 29 draws the bars. The ring
  // starts at 0, so a change would show.
  for (int item : {27, 29}) {
    SetCtrlVal(panel, 16, 0);
    SetCtrlAttribute(panel, 16, ATTR_DIMMED, 1);
    OberMenuCallback(g_MenuHandle, item, nullptr, 0);
    EXPECT_EQ(0, val(panel, 16)) << item;
  }
  // Repeated because 29, the last item of the loop, draws instead of opening the table. The dimmed
  // ring stops the ring change alone, not the rest of the item's work.
  OberMenuCallback(g_MenuHandle, 27, nullptr, 0);
  EXPECT_EQ(22, popup_menu_item) << "the table still opens";
}

TEST_F(QuantityMenuTest, BarItemsSetTheQuantityByLayoutAndEndInTheBarSpectrum) {
  // Item 24 shows the layouts: toggle 18 under system 0, 20 under system 1. Statistic 8 or 6 and
  // ring 0 or 1 follow from the item as in the selection test.
  struct Case {
    int system;
    int item;
    int quantity, statistic, ring;
  } cases[] = {
      {0, 24, 18, 8, 0}, {1, 24, 20, 8, 0}, {0, 29, 18, 8, 1}, {0, 34, 18, 6, 0}, {3, 59, 19, 6, 1},
      {0, 44, 17, 8, 0}, {0, 64, 10, 8, 0}, {0, 79, 9, 8, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    open("TSH", 3, c.system);
    watch(2, {"find_d", "OBER_BalkenSpektrum"});
    const int panel = setPanel(kHarmonicsButton);
    ASSERT_GT(panel, 0);
    FillRelAbsListWithDate(panel, 16, 0);
    SetCtrlAttribute(panel, 16, ATTR_DIMMED, 0);
    // A value no item sets, so that both 0 and 1 count as a change.
    SetCtrlVal(panel, 16, 2);
    OberMenuCallback(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(1, val(panel, c.quantity));
    EXPECT_EQ(1, val(panel, c.statistic));
    EXPECT_EQ(c.ring, val(panel, 16));
    // Two steps in this order: the quantity's callback with the evaluation record, then the
    // diagram with the display record. Drawing first would use the earlier quantity.
    const std::vector<std::string> expected = {"find_d " + std::to_string(c.quantity) + " eval",
                                               "OBER_BalkenSpektrum 22 display"};
    EXPECT_EQ(expected, tail(2));
    // -1 is the value of the handle while no table is open.
    EXPECT_EQ(-1, harm_select_panel) << "no selection table";
    TearDown();
    SetUp();
  }
}

TEST_F(QuantityMenuTest, InterharmonicsListTheInterharmonicOrders) {
  open("TSH", 3);
  watch(11, {"find_d", "OBER_BalkenSpektrum"});
  // 12 is the chooser's button, 11 the evaluation behind it.
  const int panel = setPanel(12);
  ASSERT_GT(panel, 0);
  FillRelAbsListWithDate(panel, 16, 0);
  SetCtrlAttribute(panel, 16, ATTR_DIMMED, 0);
  std::vector<int> interharmonics;
  // Interharmonic orders are stored with 100 added, so 0 to 50 become 100 to 150 and cannot be
  // mistaken for harmonic rows such as 1 or 2.
  for (int o = 0; o <= 50; o++) interharmonics.push_back(100 + o);
  struct Case {
    int item, recordedAs;
    std::vector<int> rows;
  } cases[] = {
      {91, 91, join({1}, interharmonics)},
      {97, 92, join({-4, -3, -2, -1}, interharmonics)},
      {106, 101, join({-4, -3, -2, -1}, interharmonics)},
      {111, 111, join({1}, interharmonics)},
  };
  for (const Case &c : cases) {
    IntHarmMenuCallback(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(c.recordedAs, popup_menu_item) << c.item;
    EXPECT_EQ(c.rows, tableValues()) << c.item;
    EXPECT_EQ(11, get_evaluation_set_actual());
  }
  // A bar item of this menu: quantity 18, then the bar spectrum, with the ring set to relative.
  IntHarmMenuCallback(g_MenuHandle, 98, nullptr, 0);
  EXPECT_EQ((std::vector<std::string>{"find_d 18 eval", "OBER_BalkenSpektrum 22 display"}), tail(2));
  EXPECT_EQ(1, val(panel, 16));
}

// ---- The menus of one selection and one diagram

TEST_F(QuantityMenuTest, SelectionAndDiagramItems) {
  // A case with one call is a pure selection, one with two is a selection followed by its diagram.
  // The number in each string is the control the callback must be given.
  struct Case {
    MenuFn menu;
    int evaluation;
    int item;
    std::vector<std::string> calls;
  } cases[] = {
      {FlickerMenuCallback, 3, 114, {"flickPlt 4 eval"}},
      {FlickerMenuCallback, 3, 120, {"pst 7 eval", "flixt 10 display"}},
      {FlickerMenuCallback, 3, 125, {"flickPlt 2 eval", "flip 8 display"}},
      {FlickerMenuCallback, 3, 129, {"pst 3 eval", "flip 8 display"}},
      {SymMenuCallback, 5, 271, {"Unbalance_Zero 11 eval", "symxt 12 display"}},
      {SymMenuCallback, 5, 284, {"Unbalance_ZeroPos 10 eval", "symp 13 display"}},
      {SymMenuCallback, 5, 296, {"Unbalance_Pos 4 eval", "symp 13 display"}},
      {SymMenuCallback, 5, 307, {"Unbalance_NegPos 2 eval", "symxt 12 display"}},
      {FreqMenuCallback, 6, 314, {"fmean 4 eval", "freqp 6 display"}},
      {FreqMenuCallback, 6, 317, {"fmin 2 eval", "freqxt 5 display"}},
      {FreqMenuCallback, 6, 322, {"fmax 3 eval", "freqp 6 display"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    open("TSH", 3);
    // One list serves three evaluations. Roles that the current one does not use simply stay
    // silent.
    watch(c.evaluation, {"flickPlt", "pst", "flixt", "flip", "Unbalance_Zero", "Unbalance_Pos", "Unbalance_NegPos",
                         "Unbalance_ZeroPos", "symxt", "symp", "fmean", "fmin", "fmax", "freqxt", "freqp"});
    c.menu(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(c.evaluation, get_evaluation_set_actual());
    EXPECT_EQ(c.calls, tail(c.calls.size()));
    TearDown();
    SetUp();
  }
}

TEST_F(QuantityMenuTest, DeviationSwitchesQuantityAndDirection) {
  // Quantity and direction are toggles of the same range, 2 to 9: the direction is 6 or 9, the
  // rest are quantities. The system matters again: item 237 means toggle 4 under system 0 and 2
  // under system 1.
  struct Case {
    int system, item;
    int quantity, direction;
    const char *diagram;
  } cases[] = {
      {0, 237, 4, 9, "RMS_PegelZeitDiagramm 10 display"}, {1, 237, 2, 9, "RMS_PegelZeitDiagramm 10 display"},
      {0, 242, 4, 6, "RMS_Wahrscheinlichkeit 11 display"}, {0, 246, 5, 9, "RMS_Wahrscheinlichkeit 11 display"},
      {3, 249, 3, 6, "RMS_PegelZeitDiagramm 10 display"}, {0, 254, 8, 9, "RMS_Wahrscheinlichkeit 11 display"},
      {0, 265, 7, 6, "RMS_PegelZeitDiagramm 10 display"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    open("TSH", 3, c.system);
    watch(12, {"RMS_PegelZeitDiagramm", "RMS_Wahrscheinlichkeit"});
    DeviationMenuCallback(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(12, get_evaluation_set_actual());
    const int panel = setPanel(11);
    ASSERT_GT(panel, 0);
    // on() lists the controls in ascending order, so the pair has to be sorted: item 242 gives {4,
    // 6}, while item 265 with quantity 7 and direction 6 gives {6, 7}.
    const std::vector<int> expected = c.quantity < c.direction ? std::vector<int>{c.quantity, c.direction}
                                                               : std::vector<int>{c.direction, c.quantity};
    EXPECT_EQ(expected, on(panel, 2, 9));
    EXPECT_EQ(std::vector<std::string>{c.diagram}, tail(1));
    TearDown();
    SetUp();
  }
}

TEST_F(QuantityMenuTest, RippleControlItemsTakeTheLayoutsToggle) {
  // Voltage and current have two toggles each, chosen by the measuring system: 359 takes 10 or 11,
  // 364 takes 8 or 9.
  struct Case {
    int system, item;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 359, {"rund_urms 10 eval", "rundxt 13 display"}}, {1, 359, {"rund_urms 11 eval", "rundxt 13 display"}},
      {0, 364, {"rund_irms 8 eval", "rundp 12 display"}},   {3, 364, {"rund_irms 9 eval", "rundp 12 display"}},
      {0, 367, {"rund_ump 4 eval", "rundxt 13 display"}},   {1, 372, {"rund_imp 5 eval", "rundp 12 display"}},
      {0, 375, {"rund_pwatt 7 eval", "rundxt 13 display"}}, {0, 380, {"rund_lambda 2 eval", "rundp 12 display"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    open("RND", 9, c.system);
    watch(9, {"rund_urms", "rund_irms", "rund_ump", "rund_imp", "rund_pwatt", "rund_lambda", "rundxt", "rundp"});
    RndMenuCallback(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(9, get_evaluation_set_actual());
    EXPECT_EQ(c.calls, tail(c.calls.size()));
    // The ripple-control button is none of the seven toggle buttons.
    for (int b : {4, 5, 9, 10, 11, 12, 13}) EXPECT_EQ(0, val(choice(), b)) << b;
    TearDown();
    SetUp();
  }
}

// ---- Trigger records and transients

TEST_F(QuantityMenuTest, TriggerPhaseSelectionsAreAllRecordedAs334) {
  open("TRG", 7);
  watch(7, {"phase1", "phase2", "phase3", "trigpwatt", "trigqwatt", "load_oszipanel", "trigxt", "trigfft",
            "trigtabelle"});
  // The phase is told apart by the callback alone, since the recorded item is 334 each time. The
  // controls run backwards: phase 1 is 14, phase 3 is 12.
  struct Case {
    int item;
    const char *phase;
  } cases[] = {{334, "phase1 14 eval"}, {339, "phase2 13 eval"}, {344, "phase3 12 eval"}};
  for (const Case &c : cases) {
    // Cleared for each item because the panel stays open through the loop; otherwise a call from
    // the previous phase could satisfy the check.
    g_calls.clear();
    TrigMenuCallback(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(7, get_evaluation_set_actual());
    EXPECT_EQ(334, popup_menu_item) << c.item;
    EXPECT_EQ(join({0, 1}, orders(2, 50)), tableValues()) << c.item;
    EXPECT_EQ(std::vector<std::string>{c.phase}, tail(1));
  }
}

TEST_F(QuantityMenuTest, TriggerDisplayItems) {
  // The record displays first load the oscilloscope panel and then draw, both through control 5.
  // The power items choose a phase first, and the table needs no selection.
  struct Case {
    int item;
    std::vector<std::string> calls;
  } cases[] = {
      {327, {"load_oszipanel 5 eval", "trigxt 5 display"}},
      {328, {"load_oszipanel 5 eval", "trigfft 5 display"}},
      {332, {"phase1 14 eval", "trigpwatt 17 display"}},
      {338, {"phase2 13 eval", "trigqwatt 16 display"}},
      {342, {"phase3 12 eval", "trigpwatt 17 display"}},
      {354, {"trigtabelle 15 display"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    open("TRG", 7);
    watch(7, {"phase1", "phase2", "phase3", "trigpwatt", "trigqwatt", "load_oszipanel", "trigxt", "trigfft",
              "trigtabelle"});
    TrigMenuCallback(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(c.calls, tail(c.calls.size()));
    EXPECT_EQ(-1, harm_select_panel);
    TearDown();
    SetUp();
  }
  // Item 329 is checked by its recorded id alone, so no roles are watched.
  open("TRG", 7);
  TrigMenuCallback(g_MenuHandle, 329, nullptr, 0);
  EXPECT_EQ(329, popup_menu_item);
}

TEST_F(QuantityMenuTest, TransientItemsLoadTheChannelPanelThenDraw) {
  for (int item : {383, 384}) {
    open("TN", 8);
    watch(10, {"load_transpanel", "transxt", "transfft"});
    TranMenuCallback(g_MenuHandle, item, nullptr, 0);
    EXPECT_EQ(10, get_evaluation_set_actual());
    // The channel panel has to be loaded before either diagram is drawn. The two items differ just
    // in the second call.
    const std::vector<std::string> expected = {"load_transpanel 5 eval",
                                               item == 383 ? "transxt 12 display" : "transfft 11 display"};
    EXPECT_EQ(expected, tail(2));
    TearDown();
    SetUp();
  }
}

// ---- Feeder measurement

TEST_F(QuantityMenuTest, FeederItemsRunThreeStagesWithoutChangingTheCurrentSet) {
  // A full item runs quantity, statistic and diagram in that order: 407 gives controls 5, 15 and
  // 17. The items 399 to 401 are a single display call, and 402 and 412 reach none of the watched
  // roles.
  struct Case {
    int item;
    std::vector<std::string> calls;
  } cases[] = {
      {399, {"M4_PhaseSingle 2 display"}},
      {400, {"M4_PhaseSum 3 display"}},
      {401, {"M4_LineSum 4 display"}},
      {402, {}},
      {407, {"M4_Spannung 5 eval", "M4_MittelWert 15 eval", "M4_PegelZeitDiagramm 17 display"}},
      {411, {"M4_Spannung 5 eval", "M4_MittelWert 15 eval", "M4_Tabelle 22 display"}},
      {417, {"M4_Spannung 5 eval", "M4_10msMinWert 14 eval", "M4_BalkenTagesExtremWert 20 display"}},
      {447, {"M4_Strom 6 eval", "M4_10msMaxWert 16 eval", "M4_BalkenAbgang 21 display"}},
      {509, {"M4_ScheinLeistung 9 eval", "M4_10msMinWert 14 eval", "M4_Wahrscheinlichkeit 18 display"}},
      {533, {"M4_CosPhi 11 eval", "M4_MittelWert 15 eval", "M4_BalkenTagesExtremWert 20 display"}},
      {524, {"M4_Lambda 10 eval", "M4_MittelWert 15 eval", "M4_TagesExtremWert 19 display"}},
      {538, {"M4_Arbeit 12 eval", "M4_MittelWert 15 eval", "M4_PegelZeitDiagramm 17 display"}},
      {541, {"M4_BlindArbeit 13 eval", "M4_MittelWert 15 eval", "M4_PegelZeitDiagramm 17 display"}},
      {412, {}},
  };
  // One panel serves all cases, as the item must not change the current set and the spies switch
  // no toggles.
  open("M4", 11);
  ASSERT_GT(setPanel(kFeederButton), 0);
  watch(13, {"M4_PhaseSingle", "M4_PhaseSum", "M4_LineSum", "M4_Spannung", "M4_Strom", "M4_ScheinLeistung",
             "M4_Lambda", "M4_CosPhi", "M4_Arbeit", "M4_BlindArbeit", "M4_MittelWert", "M4_10msMinWert",
             "M4_10msMaxWert", "M4_PegelZeitDiagramm", "M4_Wahrscheinlichkeit", "M4_TagesExtremWert",
             "M4_BalkenTagesExtremWert", "M4_BalkenAbgang", "M4_Tabelle"});
  const int before = get_evaluation_set_actual();
  for (const Case &c : cases) {
    g_calls.clear();
    M4MenuCallback(g_MenuHandle, c.item, nullptr, 0);
    // Compared in full, so an additional stage would fail the case as much as a missing one.
    EXPECT_EQ(c.calls, g_calls) << c.item;
    EXPECT_EQ(before, get_evaluation_set_actual()) << c.item;
  }
}

// ---- Ids that do not act, and no chooser

TEST_F(QuantityMenuTest, IdsInsideARangeButNotInTheTableDoNothing) {
  // The ids lie between acting ids of the same menu: 25 follows the acting item 24, 115 follows
  // 114. A callback must not treat them as part of a block.
  struct Case {
    MenuFn menu;
    int item;
  } cases[] = {
      {OberMenuCallback, 25},  {OberMenuCallback, 81},   {IntHarmMenuCallback, 94}, {FlickerMenuCallback, 115},
      {FlickerMenuCallback, 119}, {RmsMenuCallback, 136}, {RmsMenuCallback, 220},   {DeviationMenuCallback, 239},
      {SymMenuCallback, 289},  {FreqMenuCallback, 315},  {TrigMenuCallback, 345},   {TrigMenuCallback, 348},
      {RndMenuCallback, 361},  {TranMenuCallback, 382},
  };
  open("TSH", 3);
  watch(4, {"RMS_PegelZeitDiagramm", "RMS_Wahrscheinlichkeit", "RMS_MittelWert", "RMS_Spannung"});
  // Makes the frequency set, evaluation 6, current. None of the menus' other sets may replace it,
  // which is how an item that wrongly acts would show first.
  ChooseEvaluationSet(choice(), 4, EVENT_COMMIT, record(4), 0, 0);
  const int rms = setPanel(kRmsButton);
  // The state before the loop is the reference, so the test does not depend on which toggles are
  // on by default.
  const std::vector<int> toggles = on(rms, 2, 24);
  g_calls.clear();
  for (const Case &c : cases) {
    c.menu(g_MenuHandle, c.item, nullptr, 0);
    EXPECT_EQ(6, get_evaluation_set_actual()) << c.item;
    EXPECT_EQ(1, val(choice(), 4)) << c.item << ": the frequency button stays on";
    EXPECT_EQ(toggles, on(rms, 2, 24)) << c.item;
    EXPECT_EQ(-1, harm_select_panel) << c.item;
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(QuantityMenuTest, WithoutChooserOrRecordTheMenusReturn) {
  const MenuFn menus[] = {OberMenuCallback, IntHarmMenuCallback, FlickerMenuCallback, RmsMenuCallback,
                          DeviationMenuCallback, SymMenuCallback, FreqMenuCallback,   TrigMenuCallback,
                          RndMenuCallback, TranMenuCallback, M4MenuCallback};
  // Runs parallel to menus: each entry is an id that its callback does act on, so a quiet return
  // is due to the missing chooser and not to the id.
  const int items[] = {22, 91, 120, 134, 237, 271, 313, 327, 359, 383, 407};
  watch(13, {"M4_Spannung", "M4_MittelWert", "M4_PegelZeitDiagramm"});
  // The test has not opened the evaluation panel yet, so there is no chooser handle.
  ASSERT_LE(get_ChooseEvalSetHandle(), 0);
  for (int i = 0; i < 11; i++) menus[i](g_MenuHandle, items[i], nullptr, 0);
  EXPECT_EQ(-1, harm_select_panel);

  // A chooser whose file type offers neither trigger records, ripple
  // control, transients nor feeders: those buttons carry no record.
  open("TSH", 3);
  watch(7, {"load_oszipanel"});
  const int before = get_evaluation_set_actual();
  // The last four of the arrays: trigger records, ripple control, transients and feeders.
  for (int i : {7, 8, 9, 10}) menus[i](g_MenuHandle, items[i], nullptr, 0);
  EXPECT_EQ(before, get_evaluation_set_actual());
  EXPECT_TRUE(g_calls.empty());
}

// ---- The menu resource binds the callbacks by name

TEST_F(QuantityMenuTest, TheMainMenuBindsEveryActingItemToItsCallback) {
  // Has to come before the load, because the names in the resource are resolved while the bar is
  // loaded.
  QuantityMenus_Register();
  // A second copy of the bar, separate from g_MenuHandle and discarded at the end.
  const int bar = LoadMenuBar(0, "MainWin_.uir", 1);
  ASSERT_GT(bar, 0);
  struct Case {
    MenuFn menu;
    std::vector<int> items;
  } cases[] = {
      {OberMenuCallback, {22, 24, 27, 82, 83, 84, 86}},
      {IntHarmMenuCallback, {91, 93, 111}},
      {FlickerMenuCallback, {114, 120, 129}},
      {RmsMenuCallback, {134, 135, 219, 226, 229, 232}},
      {DeviationMenuCallback, {237, 266}},
      {SymMenuCallback, {271, 308}},
      {FreqMenuCallback, {313, 322}},
      {TrigMenuCallback, {327, 334, 339, 344, 347, 350, 353, 354}},
      {RndMenuCallback, {359, 380}},
      {TranMenuCallback, {383, 384}},
      {M4MenuCallback, {399, 400, 401, 402, 407, 411, 447, 538, 541}},
  };
  for (const Case &c : cases)
    for (int item : c.items) {
      void *bound = nullptr;
      GetMenuBarAttribute(bar, item, ATTR_CALLBACK_FUNCTION_POINTER, &bound);
      EXPECT_EQ(reinterpret_cast<void *>(c.menu), bound) << item;
    }
  DiscardMenuBar(bar);
}

// ---- Over a small loaded measurement, with the real RMS panel

namespace {

// Ten records of a TSH measurement: 230 V and a Pst of 0.5 on three phases. Both records of
// the set take it, each for the span it was asked for.
int load_measurement(InfoBuffer *b, int kind, double begin, double end, int) {
  // The data are built once per buffer. A repeated preparation of the same buffer goes straight to
  // the file kind and the span, which are set on each call.
  if (b->entry_count == 0) {
    std::snprintf(b->file_version, sizeof b->file_version, "2.0");
    std::vector<uint32_t> seconds;
    // Ten records 600 seconds apart. The values exceed the range of a signed 32-bit integer but
    // fit uint32_t.
    for (uint32_t i = 0; i < 10; i++) seconds.push_back(3600000000u + 600u * i);
    evalfix::name_entry(b, 0, "Time");
    evalfix::set_slot(b, 0, 0, seconds);
    evalfix::name_entry(b, 1, "timelo");
    // The low part of the time has one zero per record; its length has to match the seconds.
    evalfix::set_slot(b, 1, 0, std::vector<uint32_t>(seconds.size(), 0));
    InfoBufferEntry &u = evalfix::name_entry(b, 2, "Urms", "1234 50.0#[V]#1#");
    u.eval_type = 10;
    u.data_type = 3;
    // One value per record, so each phase needs exactly ten floats for the ten times.
    u.values_per_record = 1;
    for (int phase = 0; phase < 3; phase++) evalfix::set_slot(b, 2, phase, std::vector<float>(10, 230.0f));
    InfoBufferEntry &pst = evalfix::name_entry(b, 3, "Pst", "1234 50.0#[]#1#");
    pst.eval_type = 10;
    pst.data_type = 3;
    pst.values_per_record = 1;
    for (int phase = 0; phase < 3; phase++) evalfix::set_slot(b, 3, phase, std::vector<float>(10, 0.5f));
  }
  b->file_type_kind = static_cast<int16_t>(kind);
  b->span_start = begin;
  b->span_end = end;
  b->buffers_freed = 0;
  // 0 reports success, and the front end goes on to draw.
  return 0;
}

class LoadedMeasurementMenuTest : public QuantityMenuTest {
 protected:
  void SetUp() override {
    QuantityMenuTest::SetUp();
    ExportRecording_Register(Standins_add_to_protocol_ini);
    GraphState_Reset();
    GraphControl_ResetForTests();
    Graph_RegisterCallbacks();
    RmsFrontEnd_Register();
    // The real front ends run in these tests; just their data source is replaced, so no
    // measurement file is needed.
    RmsFrontEnd_SetPreparation(load_measurement);
    FlickerFrontEnd_Register();
    FlickerFrontEnd_SetPreparation(load_measurement);
    for (int evaluation : {3, 4}) {
      // The preparation is also registered under the role "prepare" for evaluations 3 and 4, in
      // the field for preparation functions rather than the one for control callbacks.
      const EvalForwardRow prepare{evaluation, "prepare", nullptr, load_measurement, nullptr, nullptr, nullptr, nullptr};
      EvalForward_Register(&prepare, 1);
    }
  }
  void TearDown() override {
    // Discarding a graph panel frees its record and diagrams.
    while (int panel = cvi_test_find_panel("GRPANEL")) DiscardPanel(panel);
    GraphControl_ResetForTests();
    // Null takes the test's data source out again, so later tests do not get it.
    RmsFrontEnd_SetPreparation(nullptr);
    FlickerFrontEnd_SetPreparation(nullptr);
    QuantityMenuTest::TearDown();
  }
};

}  // namespace

TEST_F(LoadedMeasurementMenuTest, Rms134SetsVoltageAndMeanAndOpensALevelTimeGraph) {
  open("TSH", 3);
  // No graph may be open beforehand, or the panel found after the item could be an older one.
  ASSERT_EQ(0, cvi_test_find_panel("GRPANEL"));
  RmsMenuCallback(g_MenuHandle, 134, nullptr, 0);
  const int panel = setPanel(kRmsButton);
  ASSERT_GT(panel, 0);
  EXPECT_EQ(std::vector<int>{2}, on(panel, 2, 21));
  EXPECT_EQ(std::vector<int>{23}, on(panel, 22, 24));
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0) << "a level-time graph was opened";
  void *data = nullptr;
  GetPanelAttribute(graph, ATTR_CALLBACK_DATA, &data);
  // A graph panel carries its record as callback data; the count of 1 shows that the item drew a
  // single diagram.
  auto *ps = static_cast<graph_panelstruct *>(data);
  ASSERT_NE(nullptr, ps);
  EXPECT_EQ(1, ps->diagram_count);
}

TEST_F(LoadedMeasurementMenuTest, Flicker120SelectsPstAndDrawsItsLevelTime) {
  open("TSH", 3);
  FlickerMenuCallback(g_MenuHandle, 120, nullptr, 0);
  EXPECT_EQ(3, get_evaluation_set_actual());
  // Chooser control 10 belongs to evaluation 3. Toggle 7 is the control the spies saw for item
  // 120.
  const int panel = setPanel(10);
  ASSERT_GT(panel, 0);
  EXPECT_EQ(std::vector<int>{7}, on(panel, 2, 7)) << "Pst";
  const int graph = cvi_test_find_panel("GRPANEL");
  ASSERT_GT(graph, 0) << "a level-time graph was opened";
  void *data = nullptr;
  GetPanelAttribute(graph, ATTR_CALLBACK_DATA, &data);
  auto *ps = static_cast<graph_panelstruct *>(data);
  ASSERT_NE(nullptr, ps);
  EXPECT_EQ(1, ps->diagram_count);
}

namespace {
// A counter outside the function, as the preparation is passed as a plain function pointer.
int g_feederPrepares = 0;
// The feeder data are not there: every preparation fails, so nothing is drawn.
int feeder_data_missing(InfoBuffer *, int, double, double, int) {
  g_feederPrepares++;
  return -1;
}
}  // namespace

TEST_F(QuantityMenuTest, FeederItem407SetsVoltageAndMeanOnTheRealPanel) {
  M4FrontEnd_Register();
  M4FrontEnd_SetPreparation(feeder_data_missing);
  // Runs on each way out of the test, including the early return of a failed ASSERT, and before
  // the fixture's TearDown.
  struct Restore {
    ~Restore() { M4FrontEnd_SetPreparation(nullptr); }
  } restore;
  open("M4", 11);
  const int panel = setPanel(kFeederButton);
  ASSERT_GT(panel, 0);
  // The numbers 8 and 16 differ from the toggles 5 and 15 expected at the end, so the item has to
  // make the change itself.
  m4set_controls_off(panel, 8);
  m4set_off(panel, 16);
  // Set to zero after the panel is open, so the count covers the menu item alone.
  g_feederPrepares = 0;
  const int before = get_evaluation_set_actual();
  M4MenuCallback(g_MenuHandle, 407, nullptr, 0);
  // The selection holds even though the preparation fails: quantity and statistic are switched
  // before the diagram asks for data.
  EXPECT_EQ(std::vector<int>{5}, on(panel, 5, 13));
  EXPECT_EQ(std::vector<int>{15}, on(panel, 14, 16));
  EXPECT_GT(g_feederPrepares, 0) << "the level-time diagram asked for its data";
  EXPECT_EQ(before, get_evaluation_set_actual());
}
