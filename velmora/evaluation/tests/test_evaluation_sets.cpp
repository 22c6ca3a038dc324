// The evaluation-set panels and the evaluation menu texts: the panel file of
// a set by measuring system, the feeder lists, the two chained records,
// building twice, closing the chooser (no table entry outlives its panel),
// a failed load, and the menu texts and states by measuring system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_menu.h"
#include "evaluation/evaluation_menu_tables.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "evaluation_panel_fixture.h"
#include "shell/custom_naming.h"
#include "shell/main_window.h"
#include "shell/program_type.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {

std::string constant_name(int panel) {
  char name[64] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
  return name;
}

bool panel_exists(int panel) {
  int visible = 0;
  return GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

// The shown controls of a set panel that leave the bar's one row (30 high)
// or stand over another: the main window shows a set panel as that bar.
std::string off_the_row(int panel) {
  std::string faults;
  std::vector<std::pair<int, int>> spans;  // left, right
  int control = 0;
  for (GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control); control > 0;
       GetCtrlAttribute(panel, control, ATTR_NEXT_CTRL, &control)) {
    int visible = 0, top = 0, height = 0, left = 0, width = 0;
    GetCtrlAttribute(panel, control, ATTR_VISIBLE, &visible);
    if (!visible) continue;
    GetCtrlAttribute(panel, control, ATTR_TOP, &top);
    GetCtrlAttribute(panel, control, ATTR_HEIGHT, &height);
    GetCtrlAttribute(panel, control, ATTR_LEFT, &left);
    GetCtrlAttribute(panel, control, ATTR_WIDTH, &width);
    if (top < 0 || top + height > 30) faults += " " + std::to_string(control) + " off the row;";
    for (const auto &s : spans)
      if (left < s.second && left + width > s.first) faults += " " + std::to_string(control) + " over another;";
    spans.emplace_back(left, left + width);
  }
  return faults;
}

class SetsTest : public EvaluationPanelTest {
 protected:
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    useTags({"TSH", "MW"});
  }
};

TEST_F(SetsTest, TheMeasuringSystemChoosesThePanelFileOfASetWithAVariant) {
  struct Case {
    int system, set, button;
    const char *panel;
  };
  const Case cases[] = {{1, 2, 13, "EVALSE2_10"}, {3, 2, 13, "EVALSE2_10"}, {2, 2, 13, "EVALSET_10"},
                        {1, 6, 4, "EVALSET_6"},   {2, 6, 4, "EVALSET_6"},   {1, 13, 6, "EVALSET_8"},
                        {1, 4, 9, "EVALSE2_14"},  {4, 4, 9, "EVALSET_14"}};
  for (const Case &c : cases) {
    openPanel();
    messystemflag = c.system;
    construct_eval_set(c.set, choice(), c.button, nullptr);
    EXPECT_EQ(constant_name(get_eval_set_handle(c.set)), c.panel) << c.system << " " << c.set;
    Auswert_Pan_Close(panel_, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  }
}

TEST_F(SetsTest, BothRecordsComeBackThroughTheChainedNamesAndABuiltSetStays) {
  openPanel();
  construct_eval_set(3, choice(), 10, nullptr);
  int set = get_eval_set_handle(3);
  ASSERT_GT(set, 0);
  auto *evaluation = static_cast<InfoBuffer *>(record(10));
  ASSERT_NE(evaluation, nullptr);
  void *data = nullptr, *dimm = nullptr, *panelData = nullptr;
  GetChainedPanelCallbackData(set, "data", &data);
  GetChainedPanelCallbackData(set, "dimm_data", &dimm);
  EXPECT_EQ(dimm, evaluation);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, dimm);
  auto *display = static_cast<InfoBuffer *>(data);
  for (InfoBuffer *r : {display, evaluation}) {
    EXPECT_EQ(r->eval_panel, set);
    EXPECT_EQ(r->entry_count, 0);
    EXPECT_EQ(r->buffers_freed, 1);
    EXPECT_EQ(r->file_type_kind, getActualFileType());
  }
  // Display controls 8-11 and the panel take the display record, 2-7 the other.
  GetPanelAttribute(set, ATTR_CALLBACK_DATA, &panelData);
  EXPECT_EQ(panelData, display);
  for (int control = 2; control <= 11; control++) {
    void *d = nullptr;
    GetCtrlAttribute(set, control, ATTR_CALLBACK_DATA, &d);
    EXPECT_EQ(d, control >= 8 ? data : dimm) << control;
  }
  construct_eval_set(3, choice(), 10, evaluation);  // built for this chooser: nothing changes
  EXPECT_EQ(get_eval_set_handle(3), set);
  EXPECT_EQ(record(10), evaluation);
}

TEST_F(SetsTest, TheFeederListShowsTheActiveFeedersWithTheirPositionAsValue) {
  useDefinition({{"Aktiv1", {"1"}}, {"Aktiv2", {"2"}}, {"Aktiv3", {"0"}}, {"Aktiv4", {"1"}}, {"Aktiv6", {"1"}},
                 {"Aktiv10", {"1"}}, {"Aktiv11", {"x"}}, {"Abgang1", {"Pump@Cooling circuit"}}});
  openPanel();
  construct_eval_set(13, choice(), 6, nullptr);
  int set = get_eval_set_handle(13);
  int count = 0;
  GetNumListItems(set, 23, &count);
  std::vector<int> values;
  for (int i = 0; i < count; i++) {
    int v = -1;
    GetValueFromIndex(set, 23, i, &v);
    values.push_back(v);
  }
  EXPECT_EQ(values, (std::vector<int>{0, 1, 3, 5, 9}));
  char label[300] = "";
  GetLabelFromIndex(set, 23, 0, label);
  EXPECT_STREQ(label, "01: Pump       Cooling circuit");
  GetLabelFromIndex(set, 23, 4, label);
  EXPECT_EQ(std::string(label), std::string("10: ") + Abgang_Name(10));
  EXPECT_EQ(attr(set, 22, ATTR_VISIBLE), 0);
  EXPECT_EQ(attr(set, 17, ATTR_TOP), 3);
  EXPECT_EQ(attr(set, 18, ATTR_LEFT) - attr(set, 17, ATTR_LEFT), attr(set, 22, ATTR_WIDTH));
  EXPECT_EQ(off_the_row(set), "");

  construct_eval_set(17, choice(), 2, nullptr);  // the online feeders: always twelve
  int online = get_eval_set_handle(17);
  GetNumListItems(online, 23, &count);
  EXPECT_EQ(count, 12);
  GetLabelFromIndex(online, 23, 11, label);
  EXPECT_EQ(std::string(label), std::string("*") + LRST(4.123f) + "12*");
  EXPECT_EQ(attr(online, 22, ATTR_TOP), 3);
  EXPECT_EQ(attr(online, 17, ATTR_VISIBLE), 0);
  EXPECT_EQ(off_the_row(online), "");
}

TEST_F(SetsTest, HarmonicsSetsShareOnePopupAndGetTheirOrderText) {
  useDefinition({{"FLICKER_HARM_VERKETTET", {"1"}}});
  registerDoubles({{2, "FillHarmonicListWithDate"}, {11, "FillHarmonicListWithDate"}});
  openPanel();
  messystemflag = 1;
  construct_eval_set(2, choice(), 13, nullptr);
  int popup = g_ListBoxHandle;
  EXPECT_GT(popup, 0);
  construct_eval_set(11, choice(), 12, nullptr);
  EXPECT_EQ(g_ListBoxHandle, popup);  // reused while it exists
  void *listRecord = nullptr;
  GetCtrlAttribute(popup, 2, ATTR_CALLBACK_DATA, &listRecord);
  EXPECT_EQ(listRecord, record(12));
  int set = get_eval_set_handle(2);
  char picture[64] = "";
  GetCtrlAttribute(set, 20, ATTR_IMAGE_FILE, picture);
  EXPECT_STREQ(picture, "Upp.ico");
  GetCtrlAttribute(set, 19, ATTR_IMAGE_FILE, picture);
  EXPECT_STREQ(picture, "Upp2.ico");
  EXPECT_EQ(calls(), (std::vector<std::string>{"FillHarmonicListWithDate 2 2 0", "FillHarmonicListWithDate 11 2 1"}));
  Auswert_Pan_Close(panel_, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  GetCtrlAttribute(popup, 2, ATTR_CALLBACK_DATA, &listRecord);
  EXPECT_EQ(listRecord, nullptr);  // its record was freed with the chooser
}

TEST_F(SetsTest, ClosingTheChooserDiscardsItsSetPanelsAndForgetsThem) {
  openPanel();
  SetFileType(3);  // builds sets 2-6 and shows the RMS set
  std::vector<int> sets;
  for (int s : {2, 3, 4, 5, 6}) {
    sets.push_back(get_eval_set_handle(s));
    EXPECT_GT(sets.back(), 0) << s;
  }
  EXPECT_EQ(VisibleEvalSetHandle, get_eval_set_handle(4));
  Auswert_Pan_Close(panel_, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  for (int s : {2, 3, 4, 5, 6}) EXPECT_EQ(get_eval_set_handle(s), 0) << s;
  EXPECT_EQ(VisibleEvalSetHandle, 0);
  for (int p : sets) EXPECT_FALSE(panel_exists(p)) << p;
  // A new chooser builds its own panels again.
  openPanel();
  SetFileType(3);
  EXPECT_GT(get_eval_set_handle(4), 0);
}

TEST_F(SetsTest, ASetWhosePanelFailsToLoadLeavesItsButtonWithoutRecord) {
  openPanel();
  messystemflag = 7;  // no panel file holds a harmonics set for it
  construct_eval_set(2, choice(), 13, nullptr);
  EXPECT_EQ(get_eval_set_handle(2), 0);
  EXPECT_EQ(record(13), nullptr);
  void *choiceData = nullptr;
  GetPanelAttribute(choice(), ATTR_CALLBACK_DATA, &choiceData);
  EXPECT_EQ(choiceData, nullptr);
  int misses = EvalForward_Misses();
  icon_dimm_actual(2);
  EXPECT_EQ(EvalForward_Misses(), misses);  // the pass did nothing
  EXPECT_TRUE(calls().empty());
}

TEST_F(SetsTest, TheMenuTakesTheTextsAndStatesOfTheLastMeasuringSystem) {
  // A menu bar with every id the tables name, and one more that none names.
  int bar = NewMenuBar(0);
  int menu = NewMenu(bar, "Evaluation", -1);
  std::vector<int> ids;
  int outside = 0;
  for (int id = NewMenuItem(bar, menu, "first", -1, 0, nullptr, nullptr); id <= 541;
       id = NewMenuItem(bar, menu, "item", -1, 0, nullptr, nullptr))
    ids.push_back(id);
  int savedMenu = g_MenuHandle;
  g_MenuHandle = bar;
  auto dimmed = [&](int item) {
    int d = -1;
    GetMenuBarAttribute(bar, item, ATTR_DIMMED, &d);
    return d;
  };
  auto name = [&](int item) {
    char text[300] = "";
    GetMenuBarAttribute(bar, item, ATTR_ITEM_NAME, text);
    return std::string(text);
  };
  outside = 41;  // harmonics menu separator: in none of the tables
  SetMenuBarAttribute(bar, outside, ATTR_ITEM_NAME, "kept");
  struct Case {
    int system, item60, item122, item126;
  };
  const Case cases[] = {{1, 1, 0, 0}, {4, 0, 1, 1}, {3, 1, 0, 0}, {0, 0, 1, 1}};
  for (const Case &c : cases) {
    messystemflag = c.system;
    MenuMessungVorbereiten();
    EXPECT_EQ(dimmed(60), c.item60) << c.system;
    EXPECT_EQ(dimmed(122), c.item122) << c.system;
    EXPECT_EQ(dimmed(126), c.item126) << c.system;
  }
  messystemflag = 1;
  MenuMessungVorbereiten();
  messystemflag = 4;
  MenuMessungVorbereiten();
  // System 4's wording and states on every item of the three tables.
  EXPECT_EQ(name(40), LRST(4.141f));
  EXPECT_EQ(name(369), LRST(4.389f));
  EXPECT_EQ(name(405), LRST(4.001f));
  EXPECT_EQ(name(541), LRST(4.110f));
  EXPECT_EQ(name(18), LRST(4.124f));
  EXPECT_EQ(name(329), LRST(4.346f));
  EXPECT_EQ(name(266), LRST(4.456f));
  int count = 0;
  const MenuSystemDim *dims = EvaluationMenu_SystemDims(&count);
  for (int i = 0; i < count; i++) EXPECT_EQ(dimmed(dims[i].item), dims[i].dimmedFor13 ? 0 : 1) << dims[i].item;
  EXPECT_EQ(name(outside), "kept");
  EXPECT_EQ(dimmed(outside), 0);
  g_MenuHandle = savedMenu;
  DiscardMenuBar(bar);
}

// Each program type's menu takes the evaluation texts on the entries it
// kept: type 2 has lost the quantity evaluations with their submenus, and
// a file type chosen there named each of their 275 entries in the log.
TEST_F(SetsTest, TheEvaluationTextsOfEachProgramTypeReachOnlyTheEntriesItKept) {
  for (int type : {0, 1, 2, 4}) {
    DiscardMainPanel();
    Set_ProgrammType(type);
    ASSERT_EQ(DiplayMainPanel(), 0);
    const size_t before = cvi_test_log().size();
    for (int system : {0, 1, 4}) {
      messystemflag = system;
      MenuMessungVorbereiten();
    }
    const std::vector<std::string> log = cvi_test_log();
    for (size_t k = before; k < log.size(); k++)
      EXPECT_EQ(log[k].find("does not exist"), std::string::npos) << "type " << type << ": " << log[k];
  }
  Set_ProgrammType(0);
}

}  // namespace
