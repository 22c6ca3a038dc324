// The graph control's mouse on the program's "graph_d.uir", driven as the
// user drives it: drag zoom and panning on the extended mouse events, the
// right-click menu, the trigger FFT popup on a double click, and the zoom
// stack's tool-panel commands. Expected ranges come from the pixels and the
// read-back plot area (a pixel p maps to min + (p - left) / (width - 1) of
// the range; y grows upwards).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_axes.h"
#include "graph/graph_control.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_redraw.h"
#include "graph/graph_tools.h"
#include "graph_panel_fixture.h"
#include "mouse_fixture.h"
#include "rendered_image.h"
#include "shell/main_window.h"

namespace {

// Drives a drawn graph panel with posted mouse events, tool buttons and direct callback calls,
// then compares the panel's record with the axis ranges read back from the control. The zoom stack
// in that record is the shared state: level 0 holds the full range, a zoom writes the next level
// and raises zoom_depth, a pan changes the current level, and zooming out lowers the depth. A tool
// has to be pressed before a drag, because the tool decides whether the drag zooms or pans.
// Positions are passed as y before x throughout.
class GraphMouseTest : public MouseFixture {};

// A zoom needs more than 6 pixels in both directions, so a long but thin rectangle is dropped as
// well. The two drags make one side too short at a time, which tests width and height separately.
TEST_F(GraphMouseTest, ARectangleOfSixPixelsInEitherDirectionDoesNotZoom) {
  const int panel = drawn(plain());
  ASSERT_GT(panel, 0);
  press_tool(kToolZoomIn, ZoomOn);
  ASSERT_EQ(m_ZoomRectangleActive, 1);
  int pointer = 0;
  GetMouseCursor(&pointer);
  EXPECT_EQ(pointer, 13) << "the zoom pointer";
  const Area a = area(panel);
  const int y = a.top + 40, x = a.left + 40;
  drag(panel, y, x, y + 40, x + 6);
  EXPECT_EQ(record(panel)->zoom_depth, 0) << "6 wide";
  drag(panel, y, x, y + 6, x + 40);
  EXPECT_EQ(record(panel)->zoom_depth, 0) << "6 high";
  // A rejected drag has to hide the canvas too, or it would stay on top of the graph.
  int canvasVisible = -1;
  GetCtrlAttribute(panel, kGrCanvas, ATTR_VISIBLE, &canvasVisible);
  EXPECT_EQ(canvasVisible, 0);
}

TEST_F(GraphMouseTest, ASevenPixelSquarePushesOneLevelWithTheRangesOfItsPixels) {
  const int panel = drawn(plain());
  press_tool(kToolZoomIn, ZoomOn);
  const Area a = area(panel);
  // The ranges are read before the drag, since the zoom replaces them and the expected values have
  // to come from the old scale.
  const Range x = range(panel, VAL_XAXIS), y = range(panel, VAL_LEFT_YAXIS);
  const int top = a.top + 50, left = a.left + 100;
  drag(panel, top, left, top + 7, left + 7);
  graph_panelstruct *ps = record(panel);
  ASSERT_EQ(ps->zoom_depth, 1);
  // The first and last pixel columns stand for the two ends of the range, so the width spans width
  // - 1 steps. With 0 to 2400 on 601 pixels, a step is 4 and pixel 100 stands for 400.
  const double x1 = x.min + (left - a.left) * (x.max - x.min) / (a.width - 1);
  const double x2 = x.min + (left + 7 - a.left) * (x.max - x.min) / (a.width - 1);
  // Pixel rows count downwards while values grow upwards, so the upper edge of the rectangle gives
  // the larger value.
  const double y1 = y.max - (top - a.top) * (y.max - y.min) / (a.height - 1);
  const double y2 = y.max - (top + 7 - a.top) * (y.max - y.min) / (a.height - 1);
  EXPECT_NEAR(ps->zoom_x_min[1], x1, 1e-9 * (x.max - x.min));
  EXPECT_NEAR(ps->zoom_x_max[1], x2, 1e-9 * (x.max - x.min));
  // The lower edge y2 is the minimum: the level stores its limits in value order, not in drag
  // order.
  EXPECT_NEAR(ps->zoom_y_min[1], y2, 1e-9);
  EXPECT_NEAR(ps->zoom_y_max[1], y1, 1e-9);
  // The record and the control are checked separately, because a level could be stored without the
  // axis being rescaled to it.
  const Range after = range(panel, VAL_XAXIS);
  EXPECT_NEAR(after.min, x1, 1e-9 * (x.max - x.min));
  EXPECT_NEAR(after.max, x2, 1e-9 * (x.max - x.min));
  int canvasVisible = -1;
  GetCtrlAttribute(panel, kGrCanvas, ATTR_VISIBLE, &canvasVisible);
  EXPECT_EQ(canvasVisible, 0) << "the canvas goes with the release";
}

// What the renderer draws after a zoom: the points in the new view at the
// pixels the new ranges give them (the left axis carries the diagram's y
// map: a value v lies at factor × v + offset).
TEST_F(GraphMouseTest, AZoomedGraphIsRenderedAtTheNewRanges) {
  const int panel = drawn(plain());  // (0, 1) (600, 3) (1200, 2) (1800, 5) (2400, 4)
  const graph_datastruct *d = record(panel)->diagrams[0];
  // The y range of the left axis is not in data units, so data values go through this map before
  // they are compared with it or turned into rows.
  const auto mapped = [&](double v) { return d->y_scale_factor * v + d->y_scale_offset; };
  press_tool(kToolZoomIn, ZoomOn);
  const Area a = area(panel);
  const Range x = range(panel, VAL_XAXIS), y = range(panel, VAL_LEFT_YAXIS);
  // Pixels of the plot area p (its labels' widths change with the ranges).
  const auto column_of = [&](double v, const Range &r, const Area &p) {
    return p.left + static_cast<int>(std::lround((v - r.min) * (p.width - 1) / (r.max - r.min)));
  };
  // This is the inverse of the pixel-to-value rule, rounded to the nearest row. It maps v itself,
  // so callers pass plain data values such as 5.5 together with an axis range.
  const auto row_of = [&](double v, const Range &r, const Area &p) {
    return p.top + static_cast<int>(std::lround((r.max - mapped(v)) * (p.height - 1) / (r.max - r.min)));
  };
  // From x 500 to 1900 and the values 5.5 down to 1.5.
  drag(panel, row_of(5.5, y, a), column_of(500, x, a), row_of(1.5, y, a), column_of(1900, x, a));
  ASSERT_EQ(record(panel)->zoom_depth, 1);
  const Range zx = range(panel, VAL_XAXIS), zy = range(panel, VAL_LEFT_YAXIS);
  // The drag corners were rounded to whole pixels, so the new limits may miss the requested values
  // by up to one pixel's worth of the old range.
  ASSERT_NEAR(zx.min, 500, (x.max - x.min) / (a.width - 1));
  ASSERT_NEAR(zy.max, mapped(5.5), (y.max - y.min) / (a.height - 1));

  const std::string png = file("zoomed.png");
  ASSERT_EQ(cvi_render_ctrl_png(panel, kGrGraph, png.c_str()), 0);
  RenderedPng image(png);
  ASSERT_TRUE(image.ok());
  // The search in the image goes by colour, using the style of the same plot index, 1, that the
  // curve has in the buffers.
  const int curve = d->plot_styles[1].colour;
  // The PNG holds the graph control alone: its pixels count from the control's corner.
  const Area z{attr(panel, kGrGraph, ATTR_PLOT_AREA_TOP), attr(panel, kGrGraph, ATTR_PLOT_AREA_LEFT),
               attr(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT), attr(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH)};
  // Each value holds from its time to the next: the corners of the steps.
  for (const auto &p : {std::make_pair(600.0, 3.0), std::make_pair(1200.0, 2.0), std::make_pair(1800.0, 5.0)})
    EXPECT_TRUE(image.near(column_of(p.first, zx, z), row_of(p.second, zy, z), curve)) << p.first;
  // The value 4 begins at 2400, beyond the view: not at the right edge.
  EXPECT_FALSE(image.near(z.left + z.width - 3, row_of(4, zy, z), curve));
}

TEST_F(GraphMouseTest, PanningStopsAtTheEdgeOfTheFullRange) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  const double full0 = ps->zoom_x_min[0], full1 = ps->zoom_x_max[0];
  ASSERT_LT(full0, full1);
  // Half of the full range becomes visible, centred. For a full range of 0 to 2400 that is 600 to
  // 1800, which leaves 600 to pan on either side.
  const double mid = (full0 + full1) / 2, quarter = (full1 - full0) / 4;
  ASSERT_EQ(ZoomInXYAxis(panel, mid - quarter, mid + quarter, 0.25, 0.75), 1);
  press_tool(kToolPan, GraphIcon_PanGraph);
  ASSERT_EQ(m_PanGraphEnabled, 1);
  int pointer = 0;
  GetMouseCursor(&pointer);
  EXPECT_EQ(pointer, 15) << "the pan pointer";
  const Area a = area(panel);
  // The content follows the pointer: moving it right by the whole plot
  // width asks for a range twice the visible width further left.
  const int y = a.top + a.height / 2;
  // The drag is 10 pixels short of the plot width, still far more than the quarter of the full
  // range that is free on the left. In the 0 to 2400 example the view has to stop at 0 to 1200.
  drag(panel, y, a.left + 5, y, a.left + a.width - 5);
  EXPECT_EQ(ps->zoom_depth, 1) << "a pan overwrites the level";
  const Range x = range(panel, VAL_XAXIS);
  EXPECT_NEAR(x.min, full0, 1e-9 * (full1 - full0));
  // Checking the upper limit as well shows that the view keeps its width at the stop and is
  // shifted, not squeezed.
  EXPECT_NEAR(x.max, full0 + 2 * quarter, 1e-9 * (full1 - full0));
}

TEST_F(GraphMouseTest, PanningALogAxisMovesInWholeDecadesOnly) {
  const int panel = drawn(curve_diagram({1, 10, 100, 1000, 10000}, {1, 2, 3, 4, 5}, 3, 0));
  graph_panelstruct *ps = record(panel);
  // The log state is set up by hand in three places that have to agree: the flags in the record,
  // the limits of level 0 and the map mode of the control. Level 0 is what bounds the pan, so it
  // has to hold 1 to 10000 before the zoom.
  ps->log_x = ps->log_x_active = 1;
  ps->zoom_x_min[0] = 1;
  ps->zoom_x_max[0] = 10000;
  SetCtrlAttribute(panel, kGrGraph, ATTR_XMAP_MODE, VAL_LOG);
  ASSERT_EQ(ZoomInXYAxis(panel, 10, 1000, 0, 1), 1);
  Range x = range(panel, VAL_XAXIS);
  ASSERT_NEAR(x.min, 10, 1e-9);
  ASSERT_NEAR(x.max, 1000, 1e-9);
  press_tool(kToolPan, GraphIcon_PanGraph);
  const Area a = area(panel);
  // The view from 10 to 1000 covers two decades, hence the division by 2.
  const double pixelsPerDecade = (a.width - 1) / 2.0;
  const int y = a.top + a.height / 2, x0 = a.left + a.width / 2;
  // A tenth of a decade is too little to move the view, so the second drag starts from the same 10
  // to 1000.
  drag(panel, y, x0, y, x0 + static_cast<int>(std::lround(0.1 * pixelsPerDecade)));
  x = range(panel, VAL_XAXIS);
  EXPECT_NEAR(x.min, 10, 1e-9) << "0.1 decade";
  EXPECT_NEAR(x.max, 1000, 1e-9);
  // A quarter of a decade already moves a full one, so the step is not rounded to the nearest
  // decade. Dragging to the right brings in lower values: 10 to 1000 becomes 1 to 100.
  drag(panel, y, x0, y, x0 + static_cast<int>(std::lround(0.25 * pixelsPerDecade)));
  x = range(panel, VAL_XAXIS);
  EXPECT_NEAR(x.min, 1, 1e-9) << "0.25 decade: one decade";
  EXPECT_NEAR(x.max, 100, 1e-9);
}

TEST_F(GraphMouseTest, ARightClickWithTheZoomPointerZoomsOut) {
  const int panel = drawn(plain());
  press_tool(kToolZoomIn, ZoomOn);
  const Area a = area(panel);
  drag(panel, a.top + 20, a.left + 20, a.top + 60, a.left + 80);
  ASSERT_EQ(record(panel)->zoom_depth, 1);
  // The list of popups is emptied first, so that it being empty at the end speaks for this click
  // alone.
  cvi_test_clear_popups();
  cvi_input_post(panel, kGrGraph, EVENT_RIGHT_CLICK, a.top + 30, a.left + 30);
  cvi_test_run_until_idle();
  EXPECT_EQ(record(panel)->zoom_depth, 0);
  EXPECT_TRUE(cvi_test_popups().empty()) << "no menu";
}

TEST_F(GraphMouseTest, ZoomInRefusesTheTwentyFirstLevelAndDimsItsButton) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  // The depth is written straight into the record; 20 is the highest level, and the refused call
  // must leave it there.
  ps->zoom_depth = 20;
  EXPECT_EQ(ZoomIn(tools(), kToolZoomIn, EVENT_COMMIT, nullptr, 0, 0), -1);
  EXPECT_EQ(attr(tools(), kToolZoomIn, ATTR_DIMMED), 1);
  EXPECT_EQ(ps->zoom_depth, 20);
}

TEST_F(GraphMouseTest, ZoomInTakesTheRectangleBetweenTheCursors) {
  const int panel = drawn(plain());
  const Range x = range(panel, VAL_XAXIS);
  const double a = x.min + 0.2 * (x.max - x.min), b = x.min + 0.6 * (x.max - x.min);
  // Cursor 1 gets the larger x and the larger y, so the call has to sort the two positions: the
  // level must run from a to b and from 0.3 to 0.7 whichever cursor comes first.
  SetGraphCursor(panel, kGrGraph, 1, b, 0.7);
  SetGraphCursor(panel, kGrGraph, 2, a, 0.3);
  ZoomIn(tools(), kToolZoomIn, EVENT_COMMIT, nullptr, 0, 0);
  graph_panelstruct *ps = record(panel);
  ASSERT_EQ(ps->zoom_depth, 1);
  EXPECT_DOUBLE_EQ(ps->zoom_x_min[1], a);
  EXPECT_DOUBLE_EQ(ps->zoom_x_max[1], b);
  EXPECT_DOUBLE_EQ(ps->zoom_y_min[1], 0.3);
  EXPECT_DOUBLE_EQ(ps->zoom_y_max[1], 0.7);
  EXPECT_EQ(attr(tools(), kToolZoomOut, ATTR_DIMMED), 0);
  // The middle of a and b lies inside the zoomed view. Only the x values are equal, the y values
  // differ by 0.2, so an empty width alone is enough to refuse the zoom.
  const double mid = (a + b) / 2;
  ASSERT_GE(SetGraphCursor(panel, kGrGraph, 1, mid, 0.6), 0);
  ASSERT_GE(SetGraphCursor(panel, kGrGraph, 2, mid, 0.4), 0);
  ZoomIn(tools(), kToolZoomIn, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(ps->zoom_depth, 1) << "equal x: nothing";
}

TEST_F(GraphMouseTest, ZoomOutFromOneReturnsToAutomaticScalingUnlessALogAxisIsActive) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  const Range x = range(panel, VAL_XAXIS);
  // The level is pushed directly and lies 100 inside the data on both sides, so a range left
  // unchanged by ZoomOut could not pass the comparison below.
  ZoomInXYAxis(panel, x.min + 100, x.max - 100, 0.2, 0.8);
  ASSERT_EQ(ps->zoom_depth, 1);
  ZoomOut(tools(), kToolZoomOut, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(ps->zoom_depth, 0);
  const Range back = range(panel, VAL_XAXIS);
  EXPECT_DOUBLE_EQ(back.min, x.min) << "scaled to the data again";
  EXPECT_DOUBLE_EQ(back.max, x.max);
  // At depth 0 there is nothing left to undo, so both buttons have to be dimmed.
  EXPECT_EQ(attr(tools(), kToolZoomOut, ATTR_DIMMED), 1);
  EXPECT_EQ(attr(tools(), kToolShowAll, ATTR_DIMMED), 1);
}

TEST_F(GraphMouseTest, ZoomOutFromOneOnAnActiveLogAxisSetsTheBaseLevelsRanges) {
  const int panel = drawn(curve_diagram({1, 10, 100, 1000, 10000}, {1, 2, 3, 4, 5}, 3, 0));
  graph_panelstruct *ps = record(panel);
  ps->log_x = ps->log_x_active = 1;
  // On an active log axis these limits are set on the axis when the depth returns to 0, in place
  // of automatic scaling, so they have to be valid for a log scale, that is, above 0.
  ps->zoom_x_min[0] = 1;
  ps->zoom_x_max[0] = 10000;
  SetCtrlAttribute(panel, kGrGraph, ATTR_XMAP_MODE, VAL_LOG);
  ASSERT_EQ(ZoomInXYAxis(panel, 10, 1000, 0.2, 0.8), 1);
  ZoomOut(tools(), kToolZoomOut, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(ps->zoom_depth, 0);
  int mode = -1;
  double lo = 0, hi = 0;
  GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &lo, &hi);
  EXPECT_NEAR(lo, 1, 1e-9);
  EXPECT_NEAR(hi, 10000, 1e-6);
  // The way back must not switch the axis to a linear map.
  int map = -1;
  GetCtrlAttribute(panel, kGrGraph, ATTR_XMAP_MODE, &map);
  EXPECT_EQ(map, VAL_LOG);
}

TEST_F(GraphMouseTest, DisplayAllFromThreeLevelsGoesToTheBaseAndDimsTheUndoControls) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  const Range x = range(panel, VAL_XAXIS);
  // Each level lies inside the one before: the third is 30 narrower at both x ends and runs from
  // 0.3 to 0.7 in y.
  for (int k = 1; k <= 3; k++) ZoomInXYAxis(panel, x.min + 10 * k, x.max - 10 * k, 0.1 * k, 1 - 0.1 * k);
  // The levels were pushed without a tool button. The show-all button is checked as enabled after
  // the activation, so that finding it dimmed later is a real change.
  ActivateGraphPanel(panel);
  ASSERT_EQ(ps->zoom_depth, 3);
  ASSERT_EQ(attr(tools(), kToolShowAll, ATTR_DIMMED), 0);
  DisplayAll(tools(), kToolShowAll, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(ps->zoom_depth, 0);
  // One call drops all three levels at once and dims the three controls that lead back, while
  // zooming in stays possible.
  for (int control : {kToolZoomOut, kToolShowAll, kToolZoomBack}) EXPECT_EQ(attr(tools(), control, ATTR_DIMMED), 1);
  EXPECT_EQ(attr(tools(), kToolZoomIn, ATTR_DIMMED), 0);
}

// ---- The right-click menu ---------------------------------------------------

TEST_F(GraphMouseTest, ThePopupMenuTakesItsTextsAndMarksFromTheState) {
  const int panel = drawn(plain());
  const int bar = record(panel)->menu_bar;
  ASSERT_GT(bar, 0);
  const Area a = area(panel);
  // The answer is queued before the click, so that it is ready when the menu opens while the
  // events run.
  cvi_test_queue_popup_answer(0, "");
  cvi_input_post(panel, kGrGraph, EVENT_RIGHT_CLICK, a.top + 30, a.left + 40);
  cvi_test_run_until_idle();
  const struct {
    int item;
    const char *text;
  } texts[] = {{4, "M5.118"},  {3, "M5.119"},  {15, "M5.120"}, {9, "M5.121"},  {10, "M5.122"}, {12, "M5.123"},
               {13, "M5.124"}, {14, "M5.125"}, {20, "M5.126"}, {21, "M5.127"}, {17, "M5.128"}, {18, "M5.129"},
               {22, "M5.130"}, {23, "M5.131"}, {24, "M5.132"}, {6, "M5.005"},  {7, "M5.006"}};
  for (const auto &t : texts) EXPECT_EQ(item_name(bar, t.item), t.text) << "item " << t.item;
  // The click position is kept in pixels for a new comment, with the column as x and the row as y.
  EXPECT_EQ(m_NewCommentX, a.left + 40);
  EXPECT_EQ(m_NewCommentY, a.top + 30);
  // Items 6 and 7 exclude each other and follow m_CursorColorsForText: with 0, set below, the mark
  // moves from 6 to 7.
  EXPECT_EQ(menu_attr(bar, 6, ATTR_CHECKED), 1);
  EXPECT_EQ(menu_attr(bar, 7, ATTR_CHECKED), 0);
  EXPECT_EQ(menu_attr(bar, 15, ATTR_DIMMED), 1) << "cursor 1 is free";

  m_CursorColorsForText = 0;
  const int plotHandle = record(panel)->diagrams[0]->buffers[1].plot_handle;
  // Item 15 becomes available once cursor 1 sits on a point of a plot while the cursors are shown.
  snap(panel, 1, plotHandle, 1);
  cvi_test_queue_popup_answer(0, "");
  cvi_input_post(panel, kGrGraph, EVENT_RIGHT_CLICK, a.top + 30, a.left + 40);
  cvi_test_run_until_idle();
  EXPECT_EQ(menu_attr(bar, 6, ATTR_CHECKED), 0);
  EXPECT_EQ(menu_attr(bar, 7, ATTR_CHECKED), 1);
  EXPECT_EQ(menu_attr(bar, 15, ATTR_DIMMED), 0) << "snapped, shown, on a point";

  // Cursor 1 stays snapped here, so only the hidden cursors can dim item 15 again.
  m_ShowCursors = 0;
  cvi_test_queue_popup_answer(0, "");
  cvi_input_post(panel, kGrGraph, EVENT_RIGHT_CLICK, a.top + 30, a.left + 40);
  cvi_test_run_until_idle();
  EXPECT_EQ(menu_attr(bar, 15, ATTR_DIMMED), 1) << "cursors hidden";
}

TEST_F(GraphMouseTest, ATriggerDoubleClickOffersTheFftLengthsUpToTheRecordEnd) {
  struct Case {
    int samplesLeft;
    int result;
    std::vector<std::string> lengths;
  };
  // The lengths are powers of two from 32 up to the samples left: 1000 stops at 512 because 1024
  // would not fit, and 64 just allows 64. With 63 the popup is refused altogether, although 32
  // would fit.
  const Case cases[] = {{1000, 0, {"32", "64", "128", "256", "512"}}, {64, 0, {"32", "64"}}, {63, -1, {}}};
  for (const Case &c : cases) {
    // The sample under the cursor counts as the first one, so n - start is exactly samplesLeft.
    const int start = 10, n = start + c.samplesLeft;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; i++) {
      x[i] = i * 0.001;
      y[i] = std::sin(i * 0.1);
    }
    const int panel = drawn(curve_diagram(x, y, 7, 0), 1, ("TRG " + std::to_string(c.samplesLeft)).c_str());
    ASSERT_GT(panel, 0);
    graph_panelstruct *ps = record(panel);
    // The cursor has to be snapped to the sample at start and made active before the double click,
    // since the samples are counted from its position.
    snap(panel, 1, ps->diagrams[0]->buffers[1].plot_handle, start);
    SetActiveGraphCursor(panel, kGrGraph, 1);
    const Area a = area(panel);
    // The callback is called directly, because the test needs its return value as well as the
    // popup.
    EXPECT_EQ(GraphPanel_GraphCallBack(panel, kGrGraph, EVENT_LEFT_DOUBLE_CLICK, ps, a.top + 20, a.left + 20),
              c.result)
        << c.samplesLeft;
    const int popup = cvi_test_find_panel("TRGFFT");
    if (c.lengths.empty()) {
      EXPECT_EQ(popup, 0) << c.samplesLeft;
      continue;
    }
    ASSERT_GT(popup, 0) << c.samplesLeft;
    int count = 0, index = -1;
    GetNumListItems(popup, 4, &count);
    ASSERT_EQ(count, static_cast<int>(c.lengths.size()));
    for (int k = 0; k < count; k++) {
      char label[32] = "";
      GetLabelFromIndex(popup, 4, k, label);
      EXPECT_EQ(std::string(label), c.lengths[k]);
    }
    GetCtrlIndex(popup, 4, &index);
    EXPECT_EQ(index, count - 1) << "the longest";
    char title[64] = "";
    GetPanelAttribute(popup, ATTR_TITLE, title);
    EXPECT_STREQ(title, "M5.113");
    // The popup is closed before the next case. Left open, it would be found again by name and
    // fail the case of 63, which expects none.
    RemovePopup(0);
    DiscardPanel(popup);
  }
}

TEST_F(GraphMouseTest, ADoubleClickBesideThePlotAreaOpensTheManualScaleOfThatAxis) {
  const int panel = drawn(plain());
  const Area a = area(panel);
  // Five pixels left of the plot area, at a height inside it, the click belongs to the left axis.
  GraphPanel_GraphCallBack(panel, kGrGraph, EVENT_LEFT_DOUBLE_CLICK, record(panel), a.top + 10, a.left - 5);
  const int dialog = cvi_test_find_panel("MANSCALE");
  ASSERT_GT(dialog, 0);
  char title[64] = "";
  GetPanelAttribute(dialog, ATTR_TITLE, title);
  EXPECT_STREQ(title, "M5.213") << "the left axis";
  // The dialog has to be gone before the second click, or the search by name would find it again
  // and the check for no dialog would fail.
  RemovePopup(0);
  DiscardPanel(dialog);
  GraphPanel_GraphCallBack(panel, kGrGraph, EVENT_LEFT_DOUBLE_CLICK, record(panel), a.top + 10, a.left + a.width + 5);
  EXPECT_EQ(cvi_test_find_panel("MANSCALE"), 0) << "no right diagram";
}

}  // namespace
