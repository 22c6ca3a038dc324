// Tips through the test driver on the main tool bar, with a fixture help
// list holding two lines that are skipped.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/help_list_line.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/shell_standins.h"
#include "shell/tooltips.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

namespace {

class TooltipTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    useMessages({"3.102\tEnglish", "3.160\tOpen it", "3.161\tEvaluate it", "3.170\tNo name"});
    writeFile(messageFile("language.dat"), "usa\r\n");
    writeFile(file("Iconlst.dat"),
              "3\t160\tICONLEISTE\tICONLEISTE_OPEN\n"
              "3\t161\tICONLEISTE\n"  // three fields: skipped
              "3\t161\tICONLEISTE\t" + std::string(60, 'X') + "\n"  // name too long: skipped
              "3\t161\tICONLEISTE\tICONLEISTE_AUSWERT\n");
    ASSERT_EQ(help_liste_aktiv(), 0);
    InstallMainCallback(MainCallBackFunction, nullptr, 1);
    ASSERT_EQ(DiplayMainPanel(), 0);
    TimerForToolTip(0);
    TimerForToolTip(1);
    toolbar = GetMainToolbarPanel();
  }
  int ctrl(int control, int attribute) {
    int value = 0;
    GetCtrlAttribute(toolbar, control, attribute, &value);
    return value;
  }
  void restOn(int control) {
    cvi_input_mouse_move(toolbar, ctrl(control, ATTR_TOP) + 5, ctrl(control, ATTR_LEFT) + 5);
  }
  int toolbar = 0;
};

TEST_F(TooltipTest, RestingHalfASecondShowsTheTipBelowTheControl) {
  restOn(1);
  cvi_test_advance(0.4);
  EXPECT_EQ(Tooltips_TipPanel(), 0);
  cvi_test_advance(0.2);
  int tip = Tooltips_TipPanel();
  ASSERT_GT(tip, 0);
  int label = 0, background = 0;
  GetPanelAttribute(tip, ATTR_PANEL_FIRST_CTRL, &label);
  char text[256] = "";
  GetCtrlVal(tip, label, text);
  EXPECT_STREQ(text, "Open it");
  GetPanelAttribute(tip, ATTR_BACKCOLOR, &background);
  EXPECT_EQ(background, 0xFFFFCC);
  int top = 0, left = 0, width = 0, barTop = 0, barLeft = 0;
  GetPanelAttribute(tip, ATTR_TOP, &top);
  GetPanelAttribute(tip, ATTR_LEFT, &left);
  GetPanelAttribute(tip, ATTR_WIDTH, &width);
  GetPanelAttribute(toolbar, ATTR_TOP, &barTop);
  GetPanelAttribute(toolbar, ATTR_LEFT, &barLeft);
  EXPECT_EQ(top, barTop + ctrl(1, ATTR_TOP) + ctrl(1, ATTR_HEIGHT) + 6);
  int centre = barLeft + ctrl(1, ATTR_LEFT) + ctrl(1, ATTR_WIDTH) / 2;
  EXPECT_EQ(left, std::max(1, centre - width / 2)) << "centred, at least 1 inside the main panel";
  // Resting on keeps it; a click hides it on this button, the next button shows its own.
  cvi_test_advance(1.0);
  EXPECT_GT(Tooltips_TipPanel(), 0);
  MainCallBackFunction(toolbar, 1, EVENT_LEFT_CLICK, nullptr, 0, 0);
  cvi_test_advance(0.2);
  EXPECT_EQ(Tooltips_TipPanel(), 0);
  cvi_test_advance(1.0);
  EXPECT_EQ(Tooltips_TipPanel(), 0) << "stays hidden on the clicked button";
  SetCtrlAttribute(toolbar, 2, ATTR_DIMMED, 0);
  restOn(2);
  cvi_test_advance(0.15);
  ASSERT_GT(Tooltips_TipPanel(), 0) << "the next button at the next tick";
}

// The tip is shown, not chosen: the keys a person types while it shows go on
// to the panel they were typing into.
TEST_F(TooltipTest, TheTipLeavesTheActivePanelAsItWas) {
  int before = GetActivePanel();
  ASSERT_GT(before, 0);
  restOn(1);
  cvi_test_advance(0.6);
  ASSERT_GT(Tooltips_TipPanel(), 0);
  EXPECT_EQ(GetActivePanel(), before);
}

// An idle program must not wake ten times a second: once the mouse has
// rested a second the tip stays as it is, no timer of the main panel runs,
// and a move or a click brings the timers back at once.
TEST_F(TooltipTest, TheTimersSleepWhileTheMouseRestsAndWakeWhenItMoves) {
  auto runningTimers = [] {
    int main = GetParentPanel(), control = 0, running = 0;
    GetPanelAttribute(main, ATTR_PANEL_FIRST_CTRL, &control);
    for (int guard = 0; control > 0 && guard < 1000; guard++) {
      int style = 0, enabled = 0;
      GetCtrlAttribute(main, control, ATTR_CTRL_STYLE, &style);
      GetCtrlAttribute(main, control, ATTR_ENABLED, &enabled);
      if (style == CTRL_TIMER && enabled) running++;
      if (GetCtrlAttribute(main, control, ATTR_NEXT_CTRL, &control) < 0) break;
    }
    return running;
  };
  EXPECT_EQ(runningTimers(), 2);
  restOn(1);
  cvi_test_advance(0.6);
  const int tip = Tooltips_TipPanel();
  ASSERT_GT(tip, 0);
  cvi_test_advance(1.0);
  EXPECT_EQ(runningTimers(), 0) << "asleep after a second of rest";
  const int settled = Tooltips_TipPanel();
  ASSERT_GT(settled, 0) << "the tip stays while they sleep";
  cvi_test_advance(5.0);
  EXPECT_EQ(Tooltips_TipPanel(), settled) << "nothing rebuilt it";
  // A click wakes them: the clicked button's tip goes.
  MainCallBackFunction(toolbar, 1, EVENT_LEFT_CLICK, nullptr, 0, 0);
  EXPECT_EQ(runningTimers(), 2);
  cvi_test_advance(0.2);
  EXPECT_EQ(Tooltips_TipPanel(), 0);
  cvi_test_advance(2.0);
  EXPECT_EQ(runningTimers(), 0);
  // A move wakes them: the next button shows its tip at the next tick.
  SetCtrlAttribute(toolbar, 2, ATTR_DIMMED, 0);
  restOn(2);
  EXPECT_EQ(runningTimers(), 2);
  cvi_test_advance(0.15);
  EXPECT_GT(Tooltips_TipPanel(), 0);
  // Switched off by the program, a move does not start them.
  TimerForToolTip(2);
  restOn(1);
  EXPECT_EQ(runningTimers(), 0);
}

TEST_F(TooltipTest, ListEntriesByNameAndTheSkippedLines) {
  EXPECT_EQ(get_icon_helptext(toolbar, 1), 4160);
  EXPECT_EQ(get_icon_helptext(toolbar, 2), 4161);
  EXPECT_EQ(get_icon_helptext(toolbar, 3), -1);
  int unnamed = NewCtrl(toolbar, CTRL_COMMAND_BUTTON, "", 0, 200);
  EXPECT_EQ(get_icon_helptext(toolbar, unnamed), -1);
  writeFile(file("Iconlst.dat"), "3\t170\tICONLEISTE\t-\n");
  ASSERT_EQ(help_liste_aktiv(), 0);
  EXPECT_EQ(get_icon_helptext(toolbar, unnamed), 4170) << "a control without a name is found under -";
  std::remove(file("Iconlst.dat").c_str());
  EXPECT_EQ(help_liste_aktiv(), -1);
}

TEST_F(TooltipTest, MainCallbackSnapsMovedPanelsAndEndsTheProgramAtLogOff) {
  int panel = MyNewPanel(0, "child", 100, 100, 100, 100);
  MyDisplayPanel(panel, 0, 0, -1);
  int F = 0, T = 0;
  GetPanelAttribute(panel, ATTR_FRAME_THICKNESS, &F);
  GetPanelAttribute(panel, ATTR_TITLEBAR_THICKNESS, &T);
  SetPanelPos(panel, 100, 8 + F);
  MainCallBackFunction(panel, 0, EVENT_PANEL_MOVE, nullptr, 0, 0);
  int left = 0;
  GetPanelAttribute(panel, ATTR_LEFT, &left);
  EXPECT_EQ(left, F);
  MainCallBackFunction(g_MainPanelHandle, 0, EVENT_END_TASK, nullptr, 0, 0);
  EXPECT_EQ(g_MainPanelHandle, 0);
}

// Every tip of the installation's help list has its text in the message file.
TEST_F(ShellTest, InstalledHelpListTipsAllHaveTexts) {
  installBuiltMessages();
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  std::string list = readFile(std::string(VELMORA_CONFIG_DIR) + "/Iconlst.dat");
  size_t count = 0;
  for (size_t from = 0; from < list.size();) {
    size_t end = list.find('\n', from);
    std::string line = list.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
    from = end == std::string::npos ? list.size() : end + 1;
    HelpEntry entry{};
    ASSERT_TRUE(HelpList_ParseLine(line.c_str(), &entry)) << line;
    EXPECT_STRNE(LRS(entry.section, entry.index), "") << line;
    count++;
  }
  EXPECT_GE(count, 12u);
}

}  // namespace
