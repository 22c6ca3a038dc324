// A graph panel of the program's "graph_d.uir" on a real X server: the
// person arms the rectangle zoom and drags over the graph with the mouse
// (xdotool), and the axis ranges read back shrink to the dragged rectangle;
// the window's screenshot shows the curve in the plot area. Expected ranges
// come from the pixels and the read-back plot area (a pixel p maps to
// min + (p - left) / (width - 1) of the range; y grows upwards). Skipped when
// no X server can be started; the screenshot stays in build/display-shots.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "cvi_clock.h"
#include "cvi_graph.h"
#include "cvi_gtk.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "display_support.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_tools.h"
#include "mouse_fixture.h"
#include "shell/main_window.h"

using namespace display_test;

namespace {

Started g_desktop = Started::Failed;
std::string g_why;
std::vector<std::string> g_leftOpen;

void pump() { ProcessSystemEvents(); }

bool pump_until(const std::function<bool()> &done, double seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// The title as a regular expression that matches only itself.
std::string literal(const std::string &title) {
  std::string out = "^";
  for (char ch : title) {
    if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) out += '\\';
    out += ch;
  }
  return out + "$";
}

class GraphDisplayTest : public MouseFixture {
 protected:
  static void SetUpTestSuite() {
    MouseFixture::SetUpTestSuite();
    // The person's drag is xdotool's, the screenshot import's.
    g_desktop = require_tools({"xdotool", "import"}, &g_why);
    if (g_desktop == Started::Ready) g_desktop = start_x_server(&g_why);
  }
  static void TearDownTestSuite() {
    stop_x_server();
    MouseFixture::TearDownTestSuite();
  }
  void SetUp() override {
    if (g_desktop == Started::Missing) GTEST_SKIP() << "no display tests: " << g_why;
    ASSERT_EQ(g_desktop, Started::Ready) << "the display did not start: " << g_why;
    // The fixture's main window asks for message texts its test files lack
    // (answered headless by default); the display opens once it stands.
    MouseFixture::SetUp();
    set_ = true;
    ASSERT_EQ(cvi_gtk_start(), 0) << "GTK cannot open the X server";
    cvi_gtk_set_popup_limit(10, [](const char *title) { g_leftOpen.push_back(title); });
    // Texts the fixture's message files lack are reported by a popup titled
    // "LRS", as headless; any other popup is a fault of the test.
    cvi_test_set_popup_responder([](const CviPopupShown &shown, std::string *) {
      if (shown.title != "LRS") g_leftOpen.push_back(shown.title);
      return 1;
    });
    // The person's hand on the real clock: the graph's mouse events keep their period.
    cvi_clock_set_virtual(0);
  }
  void TearDown() override {
    if (!set_) return;
    for (const std::string &title : g_leftOpen) ADD_FAILURE() << "popup \"" << title << "\" was left open";
    g_leftOpen.clear();
    cvi_gtk_stop();
    MouseFixture::TearDown();
  }
  bool set_ = false;
};

TEST_F(GraphDisplayTest, ADragOfTheMouseZoomsTheGraphToItsRectangle) {
  const int panel = drawn(plain());
  ASSERT_GT(panel, 0);
  press_tool(kToolZoomIn, ZoomOn);
  ASSERT_EQ(m_ZoomRectangleActive, 1);
  // The fixture's message files give the main window no title: a name of
  // its own lets the search find it and nothing else.
  const char title[] = "Graph display test";
  SetPanelAttribute(GetParentPanel(), ATTR_TITLE, title);
  const unsigned long window = find_window(literal(title), 10, pump);
  ASSERT_NE(window, 0u) << "the main window \"" << title << "\" did not show";
  int originTop = 0, originLeft = 0;
  ASSERT_TRUE(pump_until([&] { return cvi_gtk_panel_origin(panel, &originTop, &originLeft) == 0; }));

  const Area a = area(panel);
  const Range x = range(panel, VAL_XAXIS), y = range(panel, VAL_LEFT_YAXIS);
  ASSERT_GT(a.width, 150);
  ASSERT_GT(a.height, 100);
  // A band about the middle of the plot area, nearly its full height: the
  // autoscaled curve crosses it, so the zoomed view still shows the curve.
  const int top = a.top + 10, left = a.left + a.width / 2 - 60, bottom = a.top + a.height - 10, right = a.left + a.width / 2 + 60;
  auto at = [&](int py, int px) {
    return std::vector<std::string>{std::to_string(originLeft + px), std::to_string(originTop + py)};
  };
  std::vector<std::string> drag{"xdotool", "mousemove", "--window", std::to_string(window)};
  for (const std::string &s : at(top, left)) drag.push_back(s);
  drag.insert(drag.end(), {"mousedown", "1", "sleep", "0.2", "mousemove", "--window", std::to_string(window)});
  for (const std::string &s : at((top + bottom) / 2, (left + right) / 2)) drag.push_back(s);
  drag.insert(drag.end(), {"sleep", "0.2", "mousemove", "--window", std::to_string(window)});
  for (const std::string &s : at(bottom, right)) drag.push_back(s);
  drag.insert(drag.end(), {"sleep", "0.2", "mouseup", "1"});
  ASSERT_EQ(run_tool(drag, 20, pump).status, 0);

  graph_panelstruct *ps = record(panel);
  ASSERT_TRUE(pump_until([&] { return ps->zoom_depth == 1; })) << "the drag did not zoom";
  const double x1 = x.min + (left - a.left) * (x.max - x.min) / (a.width - 1);
  const double x2 = x.min + (right - a.left) * (x.max - x.min) / (a.width - 1);
  const double y1 = y.max - (top - a.top) * (y.max - y.min) / (a.height - 1);
  const double y2 = y.max - (bottom - a.top) * (y.max - y.min) / (a.height - 1);
  const Range zx = range(panel, VAL_XAXIS), zy = range(panel, VAL_LEFT_YAXIS);
  EXPECT_NEAR(zx.min, x1, 1e-9 * (x.max - x.min));
  EXPECT_NEAR(zx.max, x2, 1e-9 * (x.max - x.min));
  EXPECT_NEAR(ps->zoom_y_min[1], y2, 1e-9 * (y.max - y.min));
  EXPECT_NEAR(ps->zoom_y_max[1], y1, 1e-9 * (y.max - y.min));
  EXPECT_LT(zx.max - zx.min, (x.max - x.min) / 2) << "the range shrank to the rectangle";
  EXPECT_LT(zy.max - zy.min, y.max - y.min) << "and so did the height";
  int canvasVisible = -1;
  GetCtrlAttribute(panel, kGrCanvas, ATTR_VISIBLE, &canvasVisible);
  EXPECT_EQ(canvasVisible, 0) << "the rectangle's canvas goes with the release";

  // What the person sees: the zoomed curve in the plot area of the window.
  pump_until([] { return false; }, 0.5);
  const std::string shot = shots_dir() + "/graph-panel.png";
  ASSERT_EQ(run_tool({"import", "-window", std::to_string(window), shot}, 20, pump).status, 0);
  Pixels px = read_png(shot);
  ASSERT_GT(px.width, 0);
  // Inside the plot area: mostly its background, and the curve drawn over
  // it in pixels of neither the background's nor the grid's colour.
  int background = -1, grid = -1;
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_BGCOLOR, &background);
  GetCtrlAttribute(panel, kGrGraph, ATTR_GRID_COLOR, &grid);
  const int t = originTop + a.top, l = originLeft + a.left;
  const long inside = static_cast<long>(a.width) * a.height;
  const long plain = px.count(static_cast<unsigned>(background), t, l, t + a.height, l + a.width);
  const long lines = px.count(static_cast<unsigned>(grid), t, l, t + a.height, l + a.width);
  EXPECT_GT(plain, inside / 2) << "the plot area's background";
  EXPECT_GT(inside - plain - lines, 20) << "the curve in the plot area";
}

}  // namespace
