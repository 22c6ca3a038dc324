// The main window on the program's "MainWin_.uir": the panel collection,
// tool-bar layouts, scroll bars, remembered positions and the window menu.
#include <string>
#include <vector>

#include "cvi_metrics.h"
#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/control_layout.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"
#include "shell/window_menu.h"
#include "shell_fixture.h"

namespace {

const char *const kPanelsFixture = pq_joined_path(SHELL_TEST_DIR, "/panels_fixture.uir");
enum { kGraph = 1, kTable = 2, kText = 3, kEvaluation = 4, kTools = 5, kTall = 7 };

int ctrl(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

int attr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

class MainWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  }
  void open() { ASSERT_EQ(DiplayMainPanel(), 0); }
  int area() { return GetChildPanelAttribute(-1, nullptr); }
  int child(int resource) {
    int panel = MyLoadPanel(0, kPanelsFixture, resource, 0);
    EXPECT_GT(panel, 0);
    return panel;
  }
  int shown(int resource, int placement = 0) {
    int panel = child(resource);
    EXPECT_EQ(MyDisplayPanel(panel, 0, 0, placement), 0);
    return panel;
  }
  std::vector<int> entries() {
    std::vector<int> list;
    for (int k = 0; k < PanelCollection_GetPanelFromIndex(-1); k++) list.push_back(PanelCollection_GetPanelFromIndex(k));
    return list;
  }
  int count() { return PanelCollection_GetPanelFromIndex(-1); }
};

// On the first start the main window opens maximised, keeping for when it is
// restored its panel's own size (800 x 600 inside the frame) where the
// screen's work area less 24 pixels a side holds it, else that area,
// centred; a window kept restored opens restored, one kept maximised
// maximised.
TEST_F(MainWindowTest, FirstStartFitsTheWorkAreaAndAKeptMaximisedStateReturns) {
  struct Case {
    int screenHeight, screenWidth, storedZoom;
    int expectTop, expectLeft, expectHeight, expectWidth, expectZoom;
  } cases[] = {
      {768, 1024, -1, -1, -1, 600, 800, VAL_MAXIMIZE},  // the panel's own size fits
      {480, 640, -1, 24, 24, 432, 592, VAL_MAXIMIZE},   // outer size: the area less the margins
      {768, 1024, VAL_NO_ZOOM, -1, -1, 600, 800, VAL_NO_ZOOM},
      {768, 1024, VAL_MAXIMIZE, -1, -1, 600, 800, VAL_MAXIMIZE},
  };
  for (const Case &c : cases) {
    const int tops[] = {0}, lefts[] = {0}, heights[] = {c.screenHeight}, widths[] = {c.screenWidth};
    cvi_set_monitors(1, tops, lefts, heights, widths);
    if (c.storedZoom >= 0) WriteAppIniFile_Integer("PanelAttribute", "PANEL_AttrWindowZoom", c.storedZoom);
    open();
    int top, left, height, width;
    GetPanelSizeAndPositionInclFrame(g_MainPanelHandle, -1, &top, &left, &height, &width);
    if (c.expectTop >= 0) {
      EXPECT_EQ(top, c.expectTop);
      EXPECT_EQ(left, c.expectLeft);
      EXPECT_EQ(height, c.expectHeight);
      EXPECT_EQ(width, c.expectWidth);
    } else {
      EXPECT_EQ(attr(g_MainPanelHandle, ATTR_HEIGHT), c.expectHeight);
      EXPECT_EQ(attr(g_MainPanelHandle, ATTR_WIDTH), c.expectWidth);
      EXPECT_EQ(top, (c.screenHeight - height) / 2);  // centred
      EXPECT_EQ(left, (c.screenWidth - width) / 2);
    }
    EXPECT_EQ(attr(g_MainPanelHandle, ATTR_WINDOW_ZOOM), c.expectZoom);
    MainWindow_ResetForTests();
    std::remove(file("program.ini").c_str());
    Vlm695_ResetIniForTests();
  }
  cvi_set_monitors(0, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(MainWindowTest, OpensWithMainPanelAndToolbarCollected) {
  open();
  EXPECT_EQ(entries(), (std::vector<int>{g_MainPanelHandle, GetMainToolbarPanel()}));
  int kind = -1;
  EXPECT_EQ(PanelCollection_GetAttribute(GetMainToolbarPanel(), kPanelAttrWindowKind, &kind), 0);
  EXPECT_EQ(kind, 1);
  for (int button : {2, 3, 4}) {
    int dimmed = 0;
    GetCtrlAttribute(GetMainToolbarPanel(), button, ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 1) << button;
  }
  EXPECT_EQ(attr(area(), ATTR_BACKCOLOR), VAL_WHITE);
  EXPECT_EQ(attr(area(), ATTR_PANEL_PARENT), g_MainPanelHandle);
  EXPECT_EQ(MainWindow_Layout(), 0);
}

TEST_F(MainWindowTest, ChildWithoutSavedPositionIsCentredInTheArea) {
  open();
  int panel = shown(kTable);
  int F = attr(panel, ATTR_FRAME_THICKNESS), T = attr(panel, ATTR_TITLEBAR_THICKNESS);
  // The outer box (frame and title bar included) sits in the middle.
  int outerLeft = attr(panel, ATTR_LEFT) - F, outerWidth = attr(panel, ATTR_WIDTH) + 2 * F;
  int outerTop = attr(panel, ATTR_TOP) - F - T, outerHeight = attr(panel, ATTR_HEIGHT) + 2 * F + T;
  EXPECT_NEAR(outerLeft + outerWidth / 2.0, attr(area(), ATTR_WIDTH) / 2.0, 1.0);
  EXPECT_NEAR(outerTop + outerHeight / 2.0, attr(area(), ATTR_HEIGHT) / 2.0, 1.0);
}

TEST_F(MainWindowTest, ChildSavedFarOutsideComesBackToTheAreaEdges) {
  struct Case {
    int top, left;
    bool onFarEdge;
  } cases[] = {{5000, 7000, true}, {-300, -400, false}};
  for (const Case &c : cases) {
    WriteAppIniFile_Integer("PanelAttribute", "TABELLE_PanelPosition_Top", c.top);
    WriteAppIniFile_Integer("PanelAttribute", "TABELLE_PanelPosition_Left", c.left);
    open();
    int panel = shown(kTable);
    int F = attr(panel, ATTR_FRAME_THICKNESS), T = attr(panel, ATTR_TITLEBAR_THICKNESS);
    if (c.onFarEdge) {
      EXPECT_EQ(attr(panel, ATTR_TOP) + attr(panel, ATTR_HEIGHT) + F, attr(area(), ATTR_HEIGHT));
      EXPECT_EQ(attr(panel, ATTR_LEFT) + attr(panel, ATTR_WIDTH) + F, attr(area(), ATTR_WIDTH));
    } else {
      EXPECT_EQ(attr(panel, ATTR_TOP), F + T);  // title bar and frame stay reachable
      EXPECT_EQ(attr(panel, ATTR_LEFT), F);
    }
    MyDiscardPanel(panel);
    DiscardMainPanel();
  }
}

TEST_F(MainWindowTest, SavedMainGeometryIsKeptOnTheMonitors) {
  const int tops[] = {0, 0}, lefts[] = {0, -1280}, heights[] = {1080, 1024}, widths[] = {1920, 1280};
  cvi_set_monitors(2, tops, lefts, heights, widths);
  struct Case {
    int top, left, height, width;
    int expectTop, expectLeft, expectHeight, expectWidth;
  } cases[] = {
      {0, 0, 5000, 9000, 0, -1280, 1080, 3200},    // cut to the union, then moved onto it
      {-500, -5000, 400, 600, 0, -1280, 400, 600},  // off the left and top
      {100, 200, 400, 600, 100, 200, 400, 600},     // inside: kept
  };
  for (const Case &c : cases) {
    WriteAppIniFile_Integer("PanelAttribute", "PANEL_AttrWindowZoom", 0);
    WriteAppIniFile_Integer("PanelAttribute", "PANEL_PanelPosition_Top", c.top);
    WriteAppIniFile_Integer("PanelAttribute", "PANEL_PanelPosition_Left", c.left);
    WriteAppIniFile_Integer("PanelAttribute", "PANEL_PanelPosition_Height", c.height);
    WriteAppIniFile_Integer("PanelAttribute", "PANEL_PanelPosition_Width", c.width);
    open();
    int top, left, height, width;
    GetPanelSizeAndPositionInclFrame(g_MainPanelHandle, -1, &top, &left, &height, &width);
    EXPECT_EQ(top, c.expectTop);
    EXPECT_EQ(left, c.expectLeft);
    EXPECT_EQ(height, c.expectHeight);
    EXPECT_EQ(width, c.expectWidth);
    DiscardMainPanel();
    // What was shown is what is saved for the next start.
    int saved = 0;
    ReadAppIniFile_Integer("PanelAttribute", "PANEL_PanelPosition_Width", &saved, -1);
    EXPECT_EQ(saved, c.expectWidth);
  }
}

TEST_F(MainWindowTest, ClosingOneToolbarRowKeepsTheOthersLayout) {
  open();
  int M = attr(g_MainPanelHandle, ATTR_MENU_HEIGHT), F = attr(area(), ATTR_FRAME_THICKNESS);
  struct Case {
    int closeKind, expectLayout, expectTop, expectLeft;
  } cases[] = {{2, 3, M + 64 + F, F}, {4, 1, M + 32 + F, 32 + F}};
  for (const Case &c : cases) {
    int left = MyLoadPanel(0, kPanelsFixture, kTools, 2);
    int row = MyLoadPanel(0, kPanelsFixture, kTools, 4);
    MyDisplayPanel(left, 0, 2, -1);
    MyDisplayPanel(row, 0, 4, -1);
    EXPECT_EQ(MainWindow_Layout(), 2);
    MyDiscardPanel(c.closeKind == 2 ? left : row);
    EXPECT_EQ(MainWindow_Layout(), c.expectLayout);
    EXPECT_EQ(attr(area(), ATTR_TOP), c.expectTop);
    EXPECT_EQ(attr(area(), ATTR_LEFT), c.expectLeft);
    MyDiscardPanel(c.closeKind == 2 ? row : left);
    EXPECT_EQ(MainWindow_Layout(), 0);
  }
  // The tool bars' own places follow the main window.
  int row = MyLoadPanel(0, kPanelsFixture, kTools, 4);
  MyDisplayPanel(row, 0, 4, -1);
  EXPECT_EQ(attr(row, ATTR_TOP), M + 33);
  EXPECT_EQ(attr(row, ATTR_WIDTH), attr(g_MainPanelHandle, ATTR_WIDTH) - 35);
}

// At 1024 pixels the graph and evaluation-set bars reach past the window:
// the bar then goes on in a second row, its buttons at full size and none
// past the bar's edge, without a scroll bar; the area and the rows under it
// make room for that row. A hidden control takes no room.
TEST_F(MainWindowTest, AToolBarWiderThanItsRowGoesOnInASecondRow) {
  open();
  int M = attr(g_MainPanelHandle, ATTR_MENU_HEIGHT), F = attr(area(), ATTR_FRAME_THICKNESS);
  int W = attr(g_MainPanelHandle, ATTR_WIDTH);
  int bar = MyLoadPanel(0, kPanelsFixture, kTools, 3);
  int left = MyLoadPanel(0, kPanelsFixture, kTools, 2);
  int second = MyLoadPanel(0, kPanelsFixture, kTools, 4);
  const int firstLeft = 4, firstTop = 3;
  int near = NewCtrl(bar, CTRL_COMMAND_BUTTON, "Plots", firstTop, firstLeft);
  SetCtrlAttribute(bar, near, ATTR_HEIGHT, 24);
  SetCtrlAttribute(bar, near, ATTR_WIDTH, 60);
  int control = 0;
  int far = NewCtrl(bar, CTRL_COMMAND_BUTTON, "Full size", 3, W + 200);
  SetCtrlAttribute(bar, far, ATTR_HEIGHT, 24);
  SetCtrlAttribute(bar, far, ATTR_WIDTH, 60);
  int hidden = NewCtrl(bar, CTRL_COMMAND_BUTTON, "Hidden", 1000, W + 100);
  SetCtrlAttribute(bar, hidden, ATTR_VISIBLE, 0);
  MyDisplayPanel(bar, 0, 3, -1);
  MyDisplayPanel(left, 0, 2, -1);
  MyDisplayPanel(second, 0, 4, -1);
  const int row = 28;
  EXPECT_EQ(attr(bar, ATTR_SCROLL_BARS), VAL_NO_SCROLL_BARS);
  EXPECT_EQ(attr(bar, ATTR_HEIGHT), 30 + row);
  EXPECT_EQ(ctrl(bar, far, ATTR_LEFT), firstLeft);
  EXPECT_EQ(ctrl(bar, far, ATTR_TOP), firstTop + row);
  EXPECT_EQ(ctrl(bar, hidden, ATTR_TOP), 1000);
  GetPanelAttribute(bar, ATTR_PANEL_FIRST_CTRL, &control);
  for (; control > 0; GetCtrlAttribute(bar, control, ATTR_NEXT_CTRL, &control)) {
    if (!ctrl(bar, control, ATTR_VISIBLE)) continue;
    EXPECT_LE(ctrl(bar, control, ATTR_LEFT) + ctrl(bar, control, ATTR_WIDTH), attr(bar, ATTR_WIDTH)) << control;
    EXPECT_LE(ctrl(bar, control, ATTR_TOP) + ctrl(bar, control, ATTR_HEIGHT), attr(bar, ATTR_HEIGHT)) << control;
  }
  EXPECT_EQ(attr(second, ATTR_TOP), M + 33 + row);
  EXPECT_EQ(attr(left, ATTR_TOP), M + 33 + row);
  EXPECT_EQ(attr(area(), ATTR_TOP), M + 64 + row + F);
  EXPECT_EQ(attr(second, ATTR_HEIGHT), 30);

  // A window wide enough shows the bar in one row again, as its file lays it out.
  SetPanelSize(g_MainPanelHandle, attr(g_MainPanelHandle, ATTR_HEIGHT), W + 800);
  MySetChildpanelPosition(-1);
  EXPECT_EQ(attr(bar, ATTR_HEIGHT), 30);
  EXPECT_EQ(ctrl(bar, far, ATTR_LEFT), W + 200);
  EXPECT_EQ(ctrl(bar, far, ATTR_TOP), 3);
  EXPECT_EQ(attr(area(), ATTR_TOP), M + 64 + F);

  // Once it fits, the row is the 30 pixels it always was.
  SetPanelSize(g_MainPanelHandle, attr(g_MainPanelHandle, ATTR_HEIGHT), W);
  DiscardCtrl(bar, far);
  MySetChildpanelPosition(-1);
  EXPECT_EQ(attr(bar, ATTR_HEIGHT), 30);
  EXPECT_EQ(attr(second, ATTR_TOP), M + 33);
  EXPECT_EQ(attr(area(), ATTR_TOP), M + 64 + F);
}

TEST_F(MainWindowTest, ScrollBarsFollowWhatOverflowsTheArea) {
  open();
  int W = attr(area(), ATTR_WIDTH), H = attr(area(), ATTR_HEIGHT), s = attr(area(), ATTR_SCROLL_BAR_SIZE);
  int panel = shown(kTable, -1);
  int F = attr(panel, ATTR_FRAME_THICKNESS);
  struct Case {
    int top, left, height, width, bars;
  } cases[] = {
      {10, 10, H + 50, W + 50, VAL_BOTH_SCROLL_BARS},
      // overflows downwards; fits the width only while no vertical bar shows
      {10, 10, H + 50, W - F - 10 - s / 2, VAL_BOTH_SCROLL_BARS},
      {10, 10, H + 50, W - F - 10 - s - 5, VAL_VERT_SCROLL_BAR},
      {10, 10, 100, 100, VAL_NO_SCROLL_BARS},
  };
  for (const Case &c : cases) {
    SetPanelPos(panel, c.top, c.left);
    SetPanelSize(panel, c.height, c.width);
    ChildPanel_SetScrollBars();
    EXPECT_EQ(attr(area(), ATTR_SCROLL_BARS), c.bars) << c.height << "x" << c.width;
  }
  // A maximised visible child: no bars and the offsets back at 0.
  SetPanelSize(panel, H + 50, W + 50);
  ChildPanel_SetScrollBars();
  SetPanelAttribute(area(), ATTR_VSCROLL_OFFSET, 40);
  PanelCollection_SetAttribute(panel, kPanelAttrMaxState, 2);
  ChildPanel_SetScrollBars();
  EXPECT_EQ(attr(area(), ATTR_SCROLL_BARS), VAL_NO_SCROLL_BARS);
  EXPECT_EQ(attr(area(), ATTR_VSCROLL_OFFSET), 0);
  EXPECT_EQ(attr(area(), ATTR_HSCROLL_OFFSET), 0);
}

TEST_F(MainWindowTest, ShowingAPanelScrollsItIntoView) {
  open();
  int panel = shown(kTable, -1);
  int F = attr(panel, ATTR_FRAME_THICKNESS), T = attr(panel, ATTR_TITLEBAR_THICKNESS);
  SetPanelAttribute(area(), ATTR_SCROLL_BARS, VAL_BOTH_SCROLL_BARS);
  int visibleHeight = attr(area(), ATTR_HEIGHT) - attr(area(), ATTR_SCROLL_BAR_SIZE);
  SetPanelPos(panel, 2000, 50);
  ChildPanel_MakeSubPanelVisibleWithScrollBars(panel);
  // The bottom edge of the box lands on the bottom of the visible part.
  EXPECT_EQ(attr(area(), ATTR_VSCROLL_OFFSET), 2000 + attr(panel, ATTR_HEIGHT) + F - visibleHeight);
  SetPanelPos(panel, 100, 50);
  ChildPanel_MakeSubPanelVisibleWithScrollBars(panel);
  EXPECT_EQ(attr(area(), ATTR_VSCROLL_OFFSET), 100 - T - F);
  // Taller than the visible part: its title bar shows, not its bottom edge.
  SetPanelSize(panel, visibleHeight + 200, attr(panel, ATTR_WIDTH));
  SetPanelPos(panel, 300, 50);
  ChildPanel_MakeSubPanelVisibleWithScrollBars(panel);
  EXPECT_EQ(attr(area(), ATTR_VSCROLL_OFFSET), 300 - T - F);
}

// A child window whose place would put its title bar above the area (under
// the tool bars, out of the mouse's reach) opens with its frame inside it.
TEST_F(MainWindowTest, AChildWindowOpensWithItsTitleBarInsideTheArea) {
  open();
  int panel = child(kTable);
  int F = attr(panel, ATTR_FRAME_THICKNESS), T = attr(panel, ATTR_TITLEBAR_THICKNESS);
  SetPanelPos(panel, 0, -10);
  ASSERT_EQ(MyDisplayPanel(panel, 0, 0, -1), 0);
  EXPECT_EQ(attr(panel, ATTR_TOP), T + F);
  EXPECT_EQ(attr(panel, ATTR_LEFT), F);
  EXPECT_EQ(attr(area(), ATTR_VSCROLL_OFFSET), 0);
}

// The height a sizable window was told to lay itself out for.
int g_sizedTo = -1;
int record_size(int panel, int event, void *, int, int) {
  if (event == EVENT_PANEL_SIZE) g_sizedTo = attr(panel, ATTR_HEIGHT);
  return 0;
}

// A child window larger than the area opens inside it, its bottom row and
// buttons reachable: a fixed window scrolls its controls by its own bar, a
// sizable one lays itself out for the area's height, and one whose place
// would put its bottom below the area's edge moves up until its client area
// ends there.
TEST_F(MainWindowTest, AChildWindowLargerThanTheAreaOpensInsideIt) {
  open();
  const int H = attr(area(), ATTR_HEIGHT), W = attr(area(), ATTR_WIDTH);
  int tall = child(kTall);
  const int T = attr(tall, ATTR_TITLEBAR_THICKNESS), F = attr(tall, ATTR_FRAME_THICKNESS);
  ASSERT_EQ(MyDisplayPanel(tall, 0, 0, 0), 0);
  EXPECT_EQ(attr(tall, ATTR_HEIGHT), H - T - 2 * F);
  EXPECT_EQ(attr(tall, ATTR_TOP), T + F);
  EXPECT_EQ(attr(tall, ATTR_SCROLL_BARS), VAL_VERT_SCROLL_BAR);
  // Scrolled to its end, the button's bottom edge (1960 + 30) shows.
  EXPECT_EQ(attr(tall, ATTR_VSCROLL_OFFSET_MAX), 1990 - (H - T - 2 * F));
  ChildPanel_SetScrollBars();
  EXPECT_EQ(attr(area(), ATTR_SCROLL_BARS), VAL_NO_SCROLL_BARS);
  MyDiscardPanel(tall);

  int sizable = child(kText);
  SetPanelAttribute(sizable, ATTR_SIZABLE, 1);
  SetPanelAttribute(sizable, ATTR_CALLBACK_FUNCTION_POINTER, record_size);
  SetPanelSize(sizable, H + 300, W + 300);
  ASSERT_EQ(MyDisplayPanel(sizable, 0, 0, 0), 0);
  EXPECT_EQ(g_sizedTo, H - T - 2 * F);
  EXPECT_EQ(attr(sizable, ATTR_WIDTH), W - 2 * F);
  EXPECT_EQ(attr(sizable, ATTR_SCROLL_BARS), VAL_NO_SCROLL_BARS);
  MyDiscardPanel(sizable);

  int low = child(kTable);
  SetPanelPos(low, 5000, 7000);
  ASSERT_EQ(MyDisplayPanel(low, 0, 0, -1), 0);
  EXPECT_EQ(attr(low, ATTR_TOP) + attr(low, ATTR_HEIGHT), H);
  EXPECT_EQ(attr(low, ATTR_LEFT) + attr(low, ATTR_WIDTH), W);
}

TEST_F(MainWindowTest, RemovingAMiddleEntryKeepsTheOthersAttributesWithTheirHandles) {
  open();
  int a = shown(kTable), b = shown(kText), c = shown(kGraph);
  for (int attribute = 5; attribute <= 11; attribute++) {
    PanelCollection_SetAttribute(a, attribute, 100 + attribute);
    PanelCollection_SetAttribute(c, attribute, 300 + attribute);
  }
  MyDiscardPanel(b);
  EXPECT_EQ(entries(), (std::vector<int>{g_MainPanelHandle, GetMainToolbarPanel(), a, c}));
  for (int attribute = 5; attribute <= 11; attribute++) {
    int value = 0;
    PanelCollection_GetAttribute(a, attribute, &value);
    EXPECT_EQ(value, 100 + attribute);
    PanelCollection_GetAttribute(c, attribute, &value);
    EXPECT_EQ(value, 300 + attribute);
  }
  int value = 7;
  EXPECT_EQ(PanelCollection_GetAttribute(b, 5, &value), -1);
  EXPECT_EQ(PanelCollection_GetAttribute(a, 2, &value), -1);
  EXPECT_EQ(PanelCollection_SetAttribute(a, 12, 1), -1);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(PanelCollection_ExistPanel("TABELLE"), a);
  EXPECT_EQ(PanelCollection_ExistPanel("PANELTEXT"), 0);
}

TEST_F(MainWindowTest, ManyPanelsAreCollectedAndClosedTogether) {
  open();
  std::vector<int> panels;
  for (int k = 0; k < 150; k++) {
    int panel = MyNewPanel(0, "child", 10, 10, 50, 50);
    ASSERT_EQ(MyDisplayPanel(panel, 7, 0, -1), 0);
    panels.push_back(panel);
  }
  EXPECT_EQ(count(), 152);
  int handles[kRefreshHandlesMax + 1], keys[kRefreshHandlesMax + 1];
  handles[kRefreshHandlesMax] = -99;
  EXPECT_EQ(GetRefreshPanelHandles(7, handles, keys), kRefreshHandlesMax);
  EXPECT_EQ(handles[kRefreshHandlesMax], -99);  // the callers' arrays hold 100
  EXPECT_EQ(handles[0], panels[0]);
  CloseAllPanels(g_MenuHandle, 0, nullptr, g_MainPanelHandle);
  EXPECT_EQ(entries(), (std::vector<int>{g_MainPanelHandle, GetMainToolbarPanel()}));
  EXPECT_LT(attr(panels[149], ATTR_VISIBLE), 1);  // discarded: no attribute to read
}

TEST_F(MainWindowTest, APanelDisplayedTwiceStandsOnceAndLeavesWithOneDiscard) {
  open();
  int panel = shown(kTable);
  PanelCollection_SetAttribute(panel, kPanelAttrMaxState, 2);
  ASSERT_EQ(MyDisplayPanel(panel, 5, 0, -1), 0);
  EXPECT_EQ(count(), 3);
  int value = 0;
  PanelCollection_GetAttribute(panel, kPanelAttrRefreshKey, &value);
  EXPECT_EQ(value, 5);
  PanelCollection_GetAttribute(panel, kPanelAttrMaxState, &value);
  EXPECT_EQ(value, 2);
  MyDiscardPanel(panel);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(PanelCollection_ExistPanel("TABELLE"), 0);
}

TEST_F(MainWindowTest, CloseAllGraphsAndTablesCloseOnlyTheirKinds) {
  open();
  int graph = shown(kGraph), table = shown(kTable), text = shown(kText), evaluation = shown(kEvaluation);
  CloseAllGraphs(g_MenuHandle, 0, nullptr, 0);
  EXPECT_EQ(entries(), (std::vector<int>{g_MainPanelHandle, GetMainToolbarPanel(), table, text, evaluation}));
  EXPECT_EQ(Standins_PanelCalls().back(), "graph_shut " + std::to_string(graph));
  CloseAllTables(g_MenuHandle, 0, nullptr, 0);
  EXPECT_EQ(entries(), (std::vector<int>{g_MainPanelHandle, GetMainToolbarPanel(), evaluation}));
  CloseAllPanels(g_MenuHandle, 0, nullptr, 0);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(Standins_PanelCalls().back(), "Auswert_Pan_Close " + std::to_string(evaluation));
}

TEST_F(MainWindowTest, WindowMenuNumbersTheChildWindows) {
  open();
  for (int k = 0; k < 11; k++) {
    int panel = MyNewPanel(0, ("Window " + std::to_string(k + 1)).c_str(), 10, 10, 50, 50);
    MyDisplayPanel(panel, 0, 0, -1);
  }
  const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
  ASSERT_NE(bar, nullptr);
  std::vector<const cvi::MenuItem *> windows;
  for (int id : bar->menus.at(kWindowMenu).items) {
    const cvi::MenuItem &item = bar->items.at(id);
    if (item.callback == MenuWindowsMakePanelActive) windows.push_back(&item);
  }
  ASSERT_EQ(windows.size(), 11u);
  EXPECT_EQ(windows[0]->name, "__1. Window 1");
  EXPECT_EQ(windows[0]->shortcut, VAL_MENUKEY_MODIFIER | VAL_F1_VKEY);
  EXPECT_EQ(windows[8]->name, "__9. Window 9");
  EXPECT_EQ(windows[8]->shortcut, VAL_MENUKEY_MODIFIER | VAL_F9_VKEY);
  EXPECT_EQ(windows[9]->name, "1__0. Window 10");
  EXPECT_EQ(windows[9]->shortcut, VAL_MENUKEY_MODIFIER | VAL_F10_VKEY);
  EXPECT_EQ(windows[10]->name, "1__1. Window 11");
  EXPECT_EQ(windows[10]->shortcut, 0);
  EXPECT_TRUE(windows[0]->checked);
  // The fixed entries come first with their texts; nothing is dimmed while windows are open.
  const cvi::MenuItem &first = bar->items.at(bar->menus.at(kWindowMenu).items[0]);
  EXPECT_EQ(first.name, "Close all graphs");
  EXPECT_TRUE(first.dimmed);  // no graph open
  // Choosing an entry brings its panel forward.
  cvi_input_menu_pick(g_MenuHandle, windows[3]->id);
  cvi_test_run_until_idle();
  EXPECT_EQ(GetActivePanel(), PanelCollection_GetPanelFromIndex(5));
}

}  // namespace
