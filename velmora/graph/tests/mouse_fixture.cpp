/*
 * Drives graph panels the way a user would, with mouse drags, menu picks and tool buttons sent
 * through the test driver. A test calls drawn first, which shows and activates a panel and
 * remembers it in lastPanel_. area and range then give the geometry and axis limits for choosing
 * drag points and checking the result. After each input the event queue is run until idle, so its
 * effects are complete when the helper returns.
 */
#include "mouse_fixture.h"

#include <vector>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_control.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_redraw.h"
#include "graph/graph_tools.h"
#include "shell/main_window.h"

void MouseFixture::SetUp() {
  GraphPanelTest::SetUp();
  std::vector<std::string> lines;
  for (int entry = 1; entry <= 260; entry++) {
    char number[16];
    std::snprintf(number, sizeof number, "5.%03d", entry);
    lines.push_back(std::string(number) + "\tM" + number);
  }
  useCachedMessages(lines);
  ASSERT_EQ(DiplayMainPanel(), 0);
}

void MouseFixture::TearDown() {
  // The tools are reset while the graph panels still exist, since the base TearDown discards them.
  // The main window goes last.
  GraphTools_Reset();
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  GraphPanelTest::TearDown();
  MainWindow_ResetForTests();
}

int MouseFixture::drawn(graph_datastruct *d, int graphKind, const char *name) {
  int shown = show(d, 0, name, graphKind);
  // A negative answer still carries the panel handle, so only the sign is dropped. With 0 there is
  // no panel, and nothing is drawn.
  if (shown < 0) shown = -shown;
  if (shown > 0) {
    DatenInGraphEintragen(shown, kGrGraph, record(shown));
    ActivateGraphPanel(shown);
  }
  lastPanel_ = shown;
  return shown;
}

graph_datastruct *MouseFixture::plain() { return curve_diagram({0, 600, 1200, 1800, 2400}, {1, 3, 2, 5, 4}, 3, 0); }

int MouseFixture::tools() { return graph_state.icon_graphpanel[0]; }

int MouseFixture::attr(int panel, int control, int attribute) {
  int v = -1;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}

MouseFixture::Area MouseFixture::area(int panel) {
  Area a{};
  // The plot area's position counts from the control, so the control's own offset is added: a
  // control at 40 with its area at 12 gives 52 in panel pixels.
  a.top = attr(panel, kGrGraph, ATTR_TOP) + attr(panel, kGrGraph, ATTR_PLOT_AREA_TOP);
  a.left = attr(panel, kGrGraph, ATTR_LEFT) + attr(panel, kGrGraph, ATTR_PLOT_AREA_LEFT);
  a.height = attr(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT);
  a.width = attr(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH);
  return a;
}

MouseFixture::Range MouseFixture::range(int panel, int axis) {
  Range r{0, 0};
  int mode = 0;
  GetAxisScalingMode(panel, kGrGraph, axis, &mode, &r.min, &r.max);
  return r;
}

void MouseFixture::drag(int panel, int y0, int x0, int y1, int x1) {
  // The button state is set before the click is posted, so a handler that polls the mouse finds
  // the button down.
  cvi_input_mouse_button(panel, 1, y0, x0);
  cvi_input_post(panel, kGrGraph, EVENT_LEFT_CLICK, y0, x0);
  cvi_test_run_until_idle();
  cvi_test_advance(0.05);
  cvi_input_mouse_move(panel, y1, x1);
  cvi_test_run_until_idle();
  cvi_test_advance(0.05);
  cvi_input_mouse_button(panel, 0, y1, x1);
  cvi_test_run_until_idle();
}

void MouseFixture::press_tool(int control, int (*mode)(int, int, int, void *, int, int)) {
  if (control == kToolZoomIn) {
    // The menu belongs to the panel last shown by drawn, which must have been called before. Any
    // mode other than ZoomOn picks the cursor item.
    const int bar = record(lastPanel_)->menu_bar;
    ASSERT_GE(cvi_input_menu_pick(bar, mode == ZoomOn ? kItemZoomRectangle : kItemZoomCursors), 0);
    cvi_test_run_until_idle();
  }
  ASSERT_GE(cvi_input_commit(tools(), control), 0);
  cvi_test_run_until_idle();
}

std::string MouseFixture::item_name(int bar, int item) {
  char name[256] = "";
  GetMenuBarAttribute(bar, item, ATTR_ITEM_NAME, name);
  return name;
}

int MouseFixture::menu_attr(int bar, int item, int attribute) {
  int v = -1;
  GetMenuBarAttribute(bar, item, attribute, &v);
  return v;
}
