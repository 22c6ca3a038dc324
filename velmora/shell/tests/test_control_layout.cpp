// Layout helpers: monitor area, snapping, check-box rows, list choice by
// value, numeric formats, colours and shortened paths.
#include <cstring>
#include <string>
#include <vector>

#include "cvi_metrics.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/control_layout.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

namespace {

// Calls the layout helpers on panels and controls of the run-time model and reads the outcome back
// as attributes. The fixtures build on each other: the first adds message texts and a start.ini to
// the shared set-up, the second adds an empty panel to put controls on. The docking tests display
// the main window first, since panels snap to its area or to one another. A panel's position is
// that of its inner corner, so expected places there are worked out with the frame and title bar
// thickness.
int panelAttr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

class ControlLayoutTest : public ShellTest {
 protected:
  // The shared set-up goes first, because it creates the folder that the messages and start.ini
  // are written to.
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  }
};

// The figures are top, left, height, width. A second monitor at left -1280 beside one 1920 wide
// gives left -1280 and width 1920 + 1280 = 3200; one at top -900 gives height 1080 + 900 = 1980.
// With four in a row the width ends at 3000, the right edge of the third.
TEST_F(ControlLayoutTest, MonitorAreaIsTheUnionOfUpToThreeMonitors) {
  struct Monitor {
    int top, left, height, width;
  };
  struct Case {
    std::vector<Monitor> monitors;
    MonitorArea expected;
  } cases[] = {
      {{{0, 0, 1080, 1920}}, {0, 0, 1080, 1920}},
      {{{0, 0, 1080, 1920}, {0, -1280, 1024, 1280}}, {0, -1280, 1080, 3200}},
      {{{0, 0, 1080, 1920}, {-900, 0, 900, 1600}}, {-900, 0, 1980, 1920}},
      {{{0, 0, 1080, 1920}, {0, 1920, 1080, 1920}}, {0, 0, 1080, 3840}},
      // a fourth monitor is not counted
      {{{0, 0, 1000, 1000}, {0, 1000, 1000, 1000}, {0, 2000, 1000, 1000}, {0, 3000, 1000, 1000}}, {0, 0, 1000, 3000}},
  };
  for (const Case &c : cases) {
    // Four places are enough for the largest case; a longer one needs bigger arrays.
    int tops[4], lefts[4], heights[4], widths[4];
    int n = static_cast<int>(c.monitors.size());
    for (int k = 0; k < n; k++)
      tops[k] = c.monitors[k].top, lefts[k] = c.monitors[k].left, heights[k] = c.monitors[k].height,
      widths[k] = c.monitors[k].width;
    cvi_set_monitors(n, tops, lefts, heights, widths);
    MonitorArea area{};
    EXPECT_EQ(GetAreaFromAllMonitors(&area), 0);
    EXPECT_EQ(area.top, c.expected.top) << n;
    EXPECT_EQ(area.left, c.expected.left) << n;
    EXPECT_EQ(area.height, c.expected.height) << n;
    EXPECT_EQ(area.width, c.expected.width) << n;
  }
}

TEST_F(ControlLayoutTest, ChildPanelSnapsToTheAreaEdgeWithinTenPixels) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  // Called with -1 this gives the handle of the area panel, the same handle SnapToPanelFrame
  // returns when a panel snaps to the area.
  int area = GetChildPanelAttribute(-1, nullptr);
  int panel = MyLoadPanel(0, pq_joined_path(SHELL_TEST_DIR, "/panels_fixture.uir"), 1, 0);
  MyDisplayPanel(panel, 0, 0, -1);
  int F = panelAttr(panel, ATTR_FRAME_THICKNESS), T = panelAttr(panel, ATTR_TITLEBAR_THICKNESS);
  SetPanelPos(panel, 100, 8 + F);  // outer left 8
  EXPECT_EQ(SnapToPanelFrame(panel, 1, 1), area);
  // The outer edge now lies at 0, so the inner left equals the frame thickness. The top, far from
  // any edge, must not move.
  EXPECT_EQ(panelAttr(panel, ATTR_LEFT), F);
  EXPECT_EQ(panelAttr(panel, ATTR_TOP), 100);
  // Outer left 12 is beyond the reach of ten pixels: the result is -1 and the position stays.
  SetPanelPos(panel, 100, 12 + F);
  EXPECT_EQ(SnapToPanelFrame(panel, 1, 1), -1);
  EXPECT_EQ(panelAttr(panel, ATTR_LEFT), 12 + F);
  // the bottom edge within reach of the area's bottom
  int areaHeight = panelAttr(area, ATTR_HEIGHT), outerHeight = panelAttr(panel, ATTR_HEIGHT) + 2 * F + T;
  // The outer bottom edge ends 6 pixels above the area's bottom. F + T turns the outer top into
  // the inner top that SetPanelPos expects.
  SetPanelPos(panel, areaHeight - outerHeight - 6 + F + T, 200);
  EXPECT_EQ(SnapToPanelFrame(panel, 0, 1), area);
  EXPECT_EQ(panelAttr(panel, ATTR_TOP) - F - T + outerHeight, areaHeight);
  // a panel not collected never snaps
  int loose = MyLoadPanel(0, pq_joined_path(SHELL_TEST_DIR, "/panels_fixture.uir"), 2, 0);
  // Close enough to the left edge to snap, but this panel was only loaded and never given to
  // MyDisplayPanel.
  SetPanelPos(loose, 100, 2);
  EXPECT_EQ(SnapToPanelFrame(loose, 1, 1), -1);
}

TEST_F(ControlLayoutTest, GraphPanelDocksBesideAnotherWithTopsAligned) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  int other = MyLoadPanel(0, pq_joined_path(SHELL_TEST_DIR, "/panels_fixture.uir"), 1, 0);
  int panel = MyLoadPanel(0, pq_joined_path(SHELL_TEST_DIR, "/panels_fixture.uir"), 1, 0);
  MyDisplayPanel(other, 0, 0, -1);
  MyDisplayPanel(panel, 0, 0, -1);
  int F = panelAttr(panel, ATTR_FRAME_THICKNESS);
  // ATTR_WIDTH leaves out the frame, so both sides are added.
  int outerWidth = panelAttr(other, ATTR_WIDTH) + 2 * F;
  SetPanelPos(other, 150, 60);
  // this panel's left edge 7 pixels right of the other's right edge, 5 lower
  SetPanelPos(panel, 155, 60 + outerWidth + 7);
  // The answer is the handle of the neighbouring panel, not of the area. The gap of 7 closes and
  // the top moves from 155 to 150.
  EXPECT_EQ(SnapToPanelFrame(panel, 1, 0), other);
  EXPECT_EQ(panelAttr(panel, ATTR_TOP), 150);
  EXPECT_EQ(panelAttr(panel, ATTR_LEFT), 60 + outerWidth);
}

// The drive, the first folder and the last parts stay, and each part between them becomes "...".
// With 3 kept, a\b\c\d\e\f.txt loses b and c; a\b\c.txt has nothing in between and stays as it is.
// Even with 0 kept the file name remains.
TEST_F(ControlLayoutTest, PathsKeepTheirLastParts) {
  struct Case {
    const char *path;
    int kept;
    const char *expected;
  } cases[] = {
      {"C:\\a\\b\\c\\d\\e\\f.txt", 3, "C:\\a\\...\\...\\d\\e\\f.txt"},
      {"C:\\a\\b\\c.txt", 3, "C:\\a\\b\\c.txt"},
      {"C:\\a\\b\\c\\d.txt", 1, "C:\\a\\...\\...\\d.txt"},
      {"C:\\data\\x.def", 0, "C:\\data\\x.def"},
  };
  for (const Case &c : cases) {
    // The path is shortened in place, so it needs a writable copy.
    char path[260];
    std::strcpy(path, c.path);
    EXPECT_EQ(PfadAusdrueckeVerkuerzen(path, c.kept), 0);
    EXPECT_STREQ(path, c.expected) << c.path;
  }
}

// Each colour part is scaled by itself and cut to a whole number, not rounded: 0xC0 is 192, times
// 0.8 is 153.6, which gives 153 or 0x99. 255 times 1.5 stops at 255.
TEST_F(ControlLayoutTest, ColourBrightnessScalesEachPartAndCaps) {
  struct Case {
    int colour;
    double factor;
    int expected;
  } cases[] = {{0x808080, 0.8, 0x666666}, {0xFFFFFF, 1.5, 0xFFFFFF}, {0x102030, 0.5, 0x081018}, {0xC0C0C0, 0.8, 0x999999}};
  for (const Case &c : cases) EXPECT_EQ(ChangeColorBrightness(c.colour, c.factor), c.expected) << std::hex << c.colour;
}

class ControlsOnAPanel : public ControlLayoutTest {
 protected:
  void SetUp() override {
    ControlLayoutTest::SetUp();
    panel = NewPanel(0, "p", 0, 0, 400, 600);
  }
  // The buffer is an int, so this suits integer attributes only.
  int ctrl(int control, int attribute) {
    int value = 0;
    GetCtrlAttribute(panel, control, attribute, &value);
    return value;
  }
  int panel = 0;
};

// With entries 10, 20 and 40 the midpoints are 15 and 30: 15 still takes 10, 15.01 takes 20, and
// 30 takes 20. Values beyond the ends take the nearest entry. For -1 the result is 3, the number
// of entries, and the chosen value keeps its -7.
TEST_F(ControlsOnAPanel, ListChoiceByValueTakesTheLowerEntryOnAMidpoint) {
  int ring = NewCtrl(panel, CTRL_RING, "", 10, 10);
  // The data type is set before the entries, because InsertListItem reads each value in the type
  // of the control.
  SetCtrlAttribute(panel, ring, ATTR_DATA_TYPE, VAL_DOUBLE);
  for (double v : {10.0, 20.0, 40.0}) InsertListItem(panel, ring, -1, "x", v);
  struct Case {
    double value;
    int index;
    double chosen;
  } cases[] = {{0, 0, 10}, {15, 0, 10}, {15.01, 1, 20}, {30, 1, 20}, {1e6, 2, 40}, {-1, 3, -7}};
  for (const Case &c : cases) {
    double chosen = -7;
    int index = -7;
    EXPECT_EQ(SetValueInListControl(panel, ring, c.value, &chosen, &index), c.index) << c.value;
    EXPECT_EQ(chosen, c.chosen) << c.value;
    // An index of 3 names no entry, so there is no selection to compare.
    if (c.index < 3) {
      int selected = -1;
      GetCtrlIndex(panel, ring, &selected);
      EXPECT_EQ(selected, c.index);
    }
  }
}

TEST_F(ControlsOnAPanel, NumericFormatFollowsTheMagnitude) {
  int numeric = NewCtrl(panel, CTRL_NUMERIC, "", 10, 10);
  SetCtrlAttribute(panel, numeric, ATTR_DATA_TYPE, VAL_DOUBLE);
  struct Case {
    double value;
    int format, precision;
  } cases[] = {
      {0, VAL_FLOATING_PT_FORMAT, 3},            // 0 always inner: min(5 - 1, 3)
      {123456, VAL_SCIENTIFIC_FORMAT, 4},        // at or above the upper limit: digits - 1
      {12.5, VAL_FLOATING_PT_FORMAT, 3},         // min(5 - 2, 3)
      {1234.5, VAL_FLOATING_PT_FORMAT, 1},       // min(5 - 4, 3)
      {-0.0001, VAL_SCIENTIFIC_FORMAT, 4},       // below the lower limit
  };
  for (const Case &c : cases) {
    // After the value come the upper and lower limit, 5 digits, at most 3 decimals, then the
    // formats inside and outside the limits. The magnitude decides, not the sign: -0.0001 counts
    // as 0.0001, below 0.001.
    NumericControl_SetValueAndFormat(panel, numeric, c.value, 100000, 0.001, 5, 3, VAL_FLOATING_PT_FORMAT,
                                     VAL_SCIENTIFIC_FORMAT);
    EXPECT_EQ(ctrl(numeric, ATTR_FORMAT), c.format) << c.value;
    EXPECT_EQ(ctrl(numeric, ATTR_PRECISION), c.precision) << c.value;
    double shown = -1;
    GetCtrlVal(panel, numeric, &shown);
    // Format and precision change the display only; the control holds the exact value.
    EXPECT_EQ(shown, c.value);
  }
}

TEST_F(ControlsOnAPanel, CheckBoxRowsLineUpInColumns) {
  // Place 0 stays unused, so the index is the box number.
  int boxes[6];
  const char *labels[6] = {"", "x", "x", "x", "x", "x"};
  // Boxes 1 to 3 stand in the row at top 10, boxes 4 and 5 in the row at top 30. The columns are
  // therefore 1 and 4, 2 and 5, and 3 alone.
  for (int k = 1; k <= 5; k++) boxes[k] = NewCtrl(panel, CTRL_CHECK_BOX, labels[k], 10 + 20 * (k > 3), 10);
  SetCtrlAttribute(panel, boxes[1], ATTR_WIDTH, 15);
  const int widths[6] = {0, 40, 30, 20, 60, 50};
  for (int k = 1; k <= 5; k++) {
    SetCtrlAttribute(panel, boxes[k], ATTR_LABEL_WIDTH, widths[k]);
    // The columns below are worked out from these widths, so a width that did not take effect ends
    // the test here.
    ASSERT_EQ(ctrl(boxes[k], ATTR_LABEL_WIDTH), widths[k]);
  }
  CheckBoxenPositionieren(panel, boxes[1], boxes[2], boxes[3], boxes[4], boxes[5], -1, -1);
  // Box left 10, box width 15 and a gap of 5 give 30.
  EXPECT_EQ(ctrl(boxes[1], ATTR_LABEL_LEFT), 30);
  EXPECT_EQ(ctrl(boxes[4], ATTR_LABEL_LEFT), 30);
  EXPECT_EQ(ctrl(boxes[4], ATTR_LEFT), 10);  // box 4 itself stays
  // The widest label of a column sets the next one: 30 + 60 (box 4) + 30 = 120, and the label
  // follows 20 further on.
  for (int k : {2, 5}) {
    EXPECT_EQ(ctrl(boxes[k], ATTR_LEFT), 120) << k;
    EXPECT_EQ(ctrl(boxes[k], ATTR_LABEL_LEFT), 140) << k;
  }
  // The second column's widest label is box 5's with 50: 140 + 50 + 30 = 220.
  EXPECT_EQ(ctrl(boxes[3], ATTR_LEFT), 220);
  EXPECT_EQ(ctrl(boxes[3], ATTR_LABEL_LEFT), 240);
}

TEST_F(ControlsOnAPanel, LockedControlTakesThePanelColourAndDimmedLabels) {
  int numeric = NewCtrl(panel, CTRL_NUMERIC, "Value", 40, 10);
  int label = NewCtrl(panel, CTRL_TEXT_MSG, "", 40, 200);
  SetPanelAttribute(panel, ATTR_BACKCOLOR, 0xC0C0C0);
  LockControlAndDimmAssociatedLabels(panel, numeric, label, 0, 0, 1);
  EXPECT_EQ(ctrl(numeric, ATTR_CTRL_MODE), VAL_INDICATOR);
  EXPECT_EQ(ctrl(numeric, ATTR_TEXT_BGCOLOR), 0xC0C0C0);
  // Text and background share the panel's colour, so the locked value can't be read.
  EXPECT_EQ(ctrl(numeric, ATTR_TEXT_COLOR), 0xC0C0C0);
  // The dimmed label is the panel colour at 0.8 of its brightness: 0xC0 becomes 0x99.
  EXPECT_EQ(ctrl(numeric, ATTR_LABEL_COLOR), 0x999999);
  EXPECT_EQ(ctrl(label, ATTR_TEXT_COLOR), 0x999999);
  UnLockControlAndUnDimmAssociatedLabels(panel, numeric, label, 0, 0);
  EXPECT_EQ(ctrl(numeric, ATTR_CTRL_MODE), VAL_HOT);
  EXPECT_EQ(ctrl(numeric, ATTR_TEXT_BGCOLOR), VAL_WHITE);
  EXPECT_EQ(ctrl(numeric, ATTR_TEXT_COLOR), VAL_BLACK);
  EXPECT_EQ(ctrl(label, ATTR_TEXT_COLOR), VAL_BLACK);
}

TEST_F(ControlsOnAPanel, PopupIsCentredOnTheReferencePanel) {
  // Moves the reference away from the corner, so a popup left at its default place would not pass.
  SetPanelPos(panel, 100, 200);
  int popup = LoadPopupPanelAndCenterItToMainPanel("vlm695.uir", 17, panel, 1);
  ASSERT_GT(popup, 0);
  int top, left, height, width, pTop, pLeft, pHeight, pWidth;
  GetPanelSizeAndPositionInclFrame(popup, 0, &top, &left, &height, &width);
  GetPanelSizeAndPositionInclFrame(panel, 0, &pTop, &pLeft, &pHeight, &pWidth);
  // Centres are compared with the frames included; one pixel is allowed because halving an odd
  // size can't come out even in whole pixels.
  EXPECT_NEAR(top + height / 2.0, pTop + pHeight / 2.0, 1.0);
  EXPECT_NEAR(left + width / 2.0, pLeft + pWidth / 2.0, 1.0);
  EXPECT_NE(GetActivePopup(), popup);  // not installed as a popup
}

// Without a reference panel a dialog is centred on the main window, not
// left at its file's place (the screen's top edge, over the main menu bar),
// and nothing asks the run-time for a panel 0.
TEST_F(ControlsOnAPanel, APopupWithoutReferenceIsCentredOnTheMainWindow) {
  SetPanelPos(panel, 300, 400);
  const int kept = g_MainPanelHandle;
  g_MainPanelHandle = panel;
  // Remembers the log's length, so only lines written during the call are examined.
  const size_t logged = cvi_test_log().size();
  int popup = LoadPopupPanelAndCenterItToMainPanel("vlm695.uir", 17, 0, 1);
  // Restored before the first ASSERT, which would leave the test early and keep the wrong main
  // panel.
  g_MainPanelHandle = kept;
  ASSERT_GT(popup, 0);
  int top, left, height, width, pTop, pLeft, pHeight, pWidth;
  GetPanelSizeAndPositionInclFrame(popup, 0, &top, &left, &height, &width);
  GetPanelSizeAndPositionInclFrame(panel, 0, &pTop, &pLeft, &pHeight, &pWidth);
  EXPECT_NEAR(top + height / 2.0, pTop + pHeight / 2.0, 1.0);
  EXPECT_NEAR(left + width / 2.0, pLeft + pWidth / 2.0, 1.0);
  const std::vector<std::string> log = cvi_test_log();
  for (size_t k = logged; k < log.size(); k++) EXPECT_EQ(log[k].find("does not exist"), std::string::npos) << log[k];
}

}  // namespace
