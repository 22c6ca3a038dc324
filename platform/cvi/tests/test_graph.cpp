// Graph control model: plot-area geometry, pixel <-> value conversion, axis
// scaling, axis items, plots and cursors. Expected pixels come from the
// layout rule worked by hand: a 2 px frame and 8 px margin on every side,
// axis labels 7 px per character plus 4 px, x labels 16 + 4 px high, names 20 px.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_input.h"
#include "cvi_test_fixture.h"
#include "temp_dir.h"

#include <fstream>

namespace {

// Every test starts from one 300 x 200 graph at top 20, left 30 of a panel, with the x axis and
// the left y axis fixed at 0 to 10. The pixel numbers in the tests depend on that state. Left
// edge: 2 + 8 for frame and margin, 35 for "10.00", 4 more, giving 49. Width: 300 - 49 - 10 = 241.
// Height: 200 - 10 - 20 - 10 = 160.
class GraphTest : public UiTest {
 protected:
  int panel = 0, graph = 0;
  // The base SetUp has to run before the panel and control are created. One test also calls this
  // method again in a loop, so it must replace both handles and leave no setting behind from the
  // previous graph.
  void SetUp() override {
    UiTest::SetUp();
    panel = NewPanel(0, "graph", 0, 0, 700, 1000);
    graph = NewCtrl(panel, CTRL_GRAPH, "", 20, 30);
    ASSERT_GT(graph, 0);
    size(300, 200);
    // Manual ranges keep plots from moving the scale, so a test can add data without changing its
    // expected pixels. Tests that need autoscaling switch it on themselves.
    SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.0, 10.0);
    SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 10.0);
  }
  void size(int width, int height) {
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, width);
    SetCtrlAttribute(panel, graph, ATTR_HEIGHT, height);
  }
  // Starting at -1 keeps a call that writes nothing from passing for a real 0. The check does not
  // stop the test, so a failing attribute still returns a value to the caller.
  int attr(int attribute) {
    int v = -1;
    EXPECT_EQ(GetCtrlAttribute(panel, graph, attribute, &v), 0);
    return v;
  }
  struct Area {
    int left, top, width, height;
  };
  // Four separate attribute reads, each with its own check. Left and top are measured from the
  // control, not from the panel, which is why panel pixels elsewhere add 30 and 20.
  Area area() { return {attr(ATTR_PLOT_AREA_LEFT), attr(ATTR_PLOT_AREA_TOP), attr(ATTR_PLOT_AREA_WIDTH), attr(ATTR_PLOT_AREA_HEIGHT)}; }
  // The vectors are taken by value so that tests can pass brace lists. The count comes from x
  // alone, so y must be at least as long. The result is the plot handle, which tests keep to
  // address the plot later.
  int plotXY(std::vector<double> x, std::vector<double> y, int style = VAL_THIN_LINE) {
    return PlotXY(panel, graph, x.data(), y.data(), static_cast<int>(x.size()), VAL_DOUBLE, VAL_DOUBLE, style, VAL_NO_POINT,
                  VAL_SOLID, 1, VAL_RED);
  }
};

// Appends every event to g_seen in the order of arrival, which lets the drag tests compare
// sequences. The callback data is not recorded; a null takes its place.
int CursorCb(int panel, int control, int event, void *, int d1, int d2) {
  g_seen.push_back({"CursorCb", panel, control, event, nullptr, d1, d2});
  return 0;
}

TEST_F(GraphTest, PlotAreaFollowsSizeAndAttributes) {
  struct Case {
    const char *what;
    int width, height;
    // The handles come in as arguments because each case runs on a new graph, whose handles are
    // not known when the table is built.
    std::function<void(int, int)> setup;
    int left, top, w, h;
  };
  // Default: y labels "0.00" .. "10.00" (5 chars = 35 px) on the left, x labels below.
  const Case cases[] = {
      {"default", 300, 200, [](int, int) {}, 49, 10, 241, 160},
      {"export size", 800, 500, [](int, int) {}, 49, 10, 741, 460},
      {"no y labels", 300, 200, [](int p, int g) { SetCtrlAttribute(p, g, ATTR_YLABEL_VISIBLE, 0); }, 10, 10, 280, 160},
      {"no x labels", 300, 200, [](int p, int g) { SetCtrlAttribute(p, g, ATTR_XLABEL_VISIBLE, 0); }, 49, 10, 241, 180},
      {"x name", 300, 200, [](int p, int g) { SetCtrlAttribute(p, g, ATTR_XNAME, "Time"); }, 49, 10, 241, 140},
      {"y name", 300, 200, [](int p, int g) { SetCtrlAttribute(p, g, ATTR_YNAME, "U/V"); }, 69, 10, 221, 160},
      {"hidden y name", 300, 200,
       [](int p, int g) {
         // The name alone would add 20 px and move the left edge to 69, as in the case before.
         // Hiding it must give those pixels back, hence 49 again.
         SetCtrlAttribute(p, g, ATTR_YNAME, "U/V");
         SetCtrlAttribute(p, g, ATTR_YNAME_VISIBLE, 0);
       },
       49, 10, 241, 160},
      {"y items set the label width", 300, 200,
       [](int p, int g) {
         // Inserted items replace the numbers as labels, and the longest one sets the width: "
         // 100 %" has 7 characters, so 49 px, and 10 + 49 + 4 = 63. The leading blanks count.
         InsertAxisItem(p, g, VAL_LEFT_YAXIS, -1, "  0 %", 0.0);
         InsertAxisItem(p, g, VAL_LEFT_YAXIS, -1, "  100 %", 1.0);
       },
       63, 10, 227, 160},
      {"scientific labels", 300, 200,
       [](int p, int g) { SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 100000.0); }, 70, 10, 220, 160},
      {"right y labels", 300, 200,
       [](int p, int g) {
         // The y label attribute applies to the active y axis, so the right axis must be made
         // active first. Its labels take another 35 + 4 = 39 px, and the width falls from 241 to
         // 202 while the left edge stays.
         SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
         SetCtrlAttribute(p, g, ATTR_YLABEL_VISIBLE, 1);
       },
       49, 10, 202, 160},
      {"title", 300, 200, [](int p, int g) { SetCtrlAttribute(p, g, ATTR_LABEL_TEXT, "Pegel"); }, 49, 30, 241, 140},
      {"hidden title", 300, 200,
       [](int p, int g) {
         // A visible title takes 20 px above the plot area, as the case before shows with top 30
         // and height 140. Hidden, it must take no room even though its text is set.
         SetCtrlAttribute(p, g, ATTR_LABEL_TEXT, "Pegel");
         SetCtrlAttribute(p, g, ATTR_LABEL_VISIBLE, 0);
       },
       49, 10, 241, 160},
      {"too small", 50, 30, [](int, int) {}, 49, 10, 0, 0},
  };
  // The last case checks the lower limit: 50 - 59 and 30 - 40 are both negative, and the plot area
  // must report 0 x 0 instead.
  for (const Case &c : cases) {
    // Builds a new panel and graph for each case. Without it, names, items and hidden labels from
    // earlier cases would add up and shift the later results.
    SetUp();
    size(c.width, c.height);
    c.setup(panel, graph);
    Area a = area();
    EXPECT_EQ(a.left, c.left) << c.what;
    EXPECT_EQ(a.top, c.top) << c.what;
    EXPECT_EQ(a.width, c.w) << c.what;
    EXPECT_EQ(a.height, c.h) << c.what;
  }
}

TEST_F(GraphTest, OnePixelMoreWidthIsOnePixelMorePlotArea) {
  // One item of 6 characters gives a label width of 42 px, so the plot area is always 10 + 42 + 4
  // + 10 = 66 px narrower than the control.
  InsertAxisItem(panel, graph, VAL_LEFT_YAXIS, -1, "  1 kV", 0.5);
  // Checks every width in turn, because a label width that depended on the control size would make
  // the plot area jump or stall at some widths. The first failure stops the test and prints the
  // width.
  for (int width = 100; width < 900; width++) {
    size(width, 300);
    int w0 = attr(ATTR_PLOT_AREA_WIDTH);
    size(width + 1, 300);
    ASSERT_EQ(attr(ATTR_PLOT_AREA_WIDTH), w0 + 1) << width;
    ASSERT_EQ(attr(ATTR_PLOT_AREA_HEIGHT), 300 - 40);
  }
  // The phasor plane's squaring loop: widen until the plot area is square.
  size(100, 300);
  int steps = 0;
  // Starts at 100 - 66 = 34 px and gains one pixel per pass, so it meets the height of 260 after
  // 226 passes at a control width of 326. The limit of 1000 ends the loop if the two sizes never
  // become equal.
  while (attr(ATTR_PLOT_AREA_WIDTH) != attr(ATTR_PLOT_AREA_HEIGHT) && steps++ < 1000)
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, attr(ATTR_WIDTH) + 1);
  EXPECT_EQ(attr(ATTR_PLOT_AREA_WIDTH), 260);
}

TEST_F(GraphTest, GraphValuesAndPanelPixelsConvertBothWays) {
  // Plot area of the default graph at control (20, 30): left 49, top 10, 241 x 160,
  // so x spans pixels 79 .. 319 of the panel and y 30 .. 189.
  struct Case {
    double x, y;
    int px, py;
  };
  // The first and last pixels stand for the ends of the range, so 241 pixels make 240 steps: 24 px
  // per x unit and 15.9 px per y unit. For (5, 5) that gives 79 + 120 = 199 and 189 - 79.5 =
  // 109.5, rounded to 110. The pair (-1, 11) shows that values outside the range are extended, not
  // held at the edge.
  const Case cases[] = {{0, 0, 79, 189}, {10, 10, 319, 30}, {5, 5, 199, 110}, {2.5, 7.5, 139, 70}, {-1, 11, 55, 14}};
  for (const Case &c : cases) {
    Point p{};
    ASSERT_EQ(GetPointFromGraphCoords(panel, graph, c.x, c.y, &p), 0);
    EXPECT_EQ(p.x, c.px) << c.x;
    EXPECT_EQ(p.y, c.py) << c.y;
  }
  double x, y;
  // The return value says whether the point lies in the plot area, and the values are filled in
  // either way. Pixel 199 is 120 px from the left edge, so 120 / 24 = 5; pixel 30 is the top row,
  // so 10.
  EXPECT_EQ(GetGraphCoordsFromPoint(panel, graph, MakePoint(199, 30), &x, &y), VAL_INSIDE_PLOT_AREA);
  EXPECT_DOUBLE_EQ(x, 5.0);
  EXPECT_DOUBLE_EQ(y, 10.0);
  // A pixel off the round values: 24 px to the right is 1.0, and 53 px up from the bottom row is
  // 53 * 10 / 159, about 3.33. The tolerance covers rounding in that division.
  EXPECT_EQ(GetGraphCoordsFromPoint(panel, graph, MakePoint(79 + 24, 189 - 53), &x, &y), VAL_INSIDE_PLOT_AREA);
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_NEAR(y, 53 * 10.0 / 159, 1e-12);
  // Left and right of the plot area: outside, with values beyond the range on that side.
  EXPECT_EQ(GetGraphCoordsFromPoint(panel, graph, MakePoint(70, 100), &x, &y), VAL_OUTSIDE_PLOT_AREA);
  EXPECT_LT(x, 0.0);
  // Pixel 320 is the first one past the right edge, since 79 + 241 - 1 = 319 is the last inside.
  // It converts to 241 / 24, just over 10.
  EXPECT_EQ(GetGraphCoordsFromPoint(panel, graph, MakePoint(320, 100), &x, &y), VAL_OUTSIDE_PLOT_AREA);
  EXPECT_GT(x, 10.0);
  EXPECT_EQ(GetGraphCoordsFromPoint(panel, graph, MakePoint(319, 189), &x, &y), VAL_INSIDE_PLOT_AREA);
}

TEST_F(GraphTest, LogarithmicAxisMapsDecadesEvenly) {
  // The map mode is set before the range. The 240 steps then cover three decades, 80 px each, so
  // 10 lands on 79 + 80 = 159, and the square root of 10, half a decade, on 119.
  SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LOG);
  ASSERT_EQ(SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 1.0, 1000.0), 0);
  // Labels "0.00".."10.00" on the left y axis: the plot area is as by default.
  Point p{};
  const struct {
    double x;
    int px;
  } cases[] = {{1, 79}, {10, 159}, {100, 239}, {1000, 319}, {std::sqrt(10.0), 119}};
  for (const auto &c : cases) {
    GetPointFromGraphCoords(panel, graph, c.x, 5.0, &p);
    EXPECT_EQ(p.x, c.px) << c.x;
  }
  double x, y;
  GetGraphCoordsFromPoint(panel, graph, MakePoint(159, 100), &x, &y);
  EXPECT_NEAR(x, 10.0, 1e-12);
  // A log axis refuses a range reaching zero; switching to log moves a range
  // that does to the three decades below its maximum.
  EXPECT_EQ(SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.0, 1000.0), UIEInvalidAttributeValue);
  // The map mode of a y axis goes to the active one, so the left axis is selected before the
  // change. Its range of 0 to 10 cannot be kept on a log scale and becomes 10 / 1000 = 0.01 to 10.
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  SetCtrlAttribute(panel, graph, ATTR_YMAP_MODE, VAL_LOG);
  int mode;
  double min, max;
  GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &min, &max);
  EXPECT_DOUBLE_EQ(min, 0.01);
  EXPECT_DOUBLE_EQ(max, 10.0);
}

TEST_F(GraphTest, AutoscaleRoundsOutwardAndLockKeepsItsRange) {
  // The two zeros are placeholders: under autoscaling the range comes from the plotted data. The
  // same pair would be refused as a manual range, where equal ends are invalid.
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_AUTOSCALE, 0, 0);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0);
  // x runs from 3 to 17 and y from 0.3 to 9.2. With steps of 5 and 2 the ends move outward to the
  // next multiple: 0 to 20 and 0 to 10.
  plotXY({3, 9, 17}, {0.3, 9.2, 4});
  // Lines to +-1e32 and -1e23 mark "beyond the plot area" and widen nothing.
  PlotLine(panel, graph, 5, -1e32, 5, 1e32, VAL_BLUE);
  // The ordinary coordinates of both lines, 5 and 2, lie inside the data already plotted, so any
  // change of range could come only from the huge ones.
  PlotLine(panel, graph, -1e23, 2, 1e32, 2, VAL_BLUE);
  int xm, ym;
  double x0, x1, y0, y1;
  GetAxisRange(panel, graph, &xm, &x0, &x1, &ym, &y0, &y1);
  EXPECT_EQ(xm, VAL_AUTOSCALE);
  EXPECT_DOUBLE_EQ(x0, 0.0);  // span 14 / 5 -> steps of 5
  EXPECT_DOUBLE_EQ(x1, 20.0);
  EXPECT_DOUBLE_EQ(y0, 0.0);  // span 8.9 / 5 -> steps of 2
  EXPECT_DOUBLE_EQ(y1, 10.0);

  // Locking freezes the range in force, here 0 to 20, and ignores the two values passed. The plot
  // that follows reaches from -40 to 100 and would widen an autoscaling axis.
  ASSERT_EQ(SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_LOCK, 0, 0), 0);
  plotXY({-40, 100}, {1, 1});
  int mode;
  GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &x0, &x1);
  EXPECT_EQ(mode, VAL_LOCK);
  EXPECT_DOUBLE_EQ(x0, 0.0);
  EXPECT_DOUBLE_EQ(x1, 20.0);
  GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &y0, &y1);  // still autoscaling
  EXPECT_DOUBLE_EQ(y1, 10.0);

  // Log autoscaling goes to whole decades.
  SetCtrlAttribute(panel, graph, ATTR_YMAP_MODE, VAL_LOG);
  // Handle -1 deletes all plots, so that the new range comes from the next plot alone: 0.02 goes
  // down to 0.01 and 345 up to 1000.
  DeleteGraphPlot(panel, graph, -1, VAL_IMMEDIATE_DRAW);
  plotXY({1, 2}, {0.02, 345});
  GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &y0, &y1);
  EXPECT_DOUBLE_EQ(y0, 0.01);
  EXPECT_DOUBLE_EQ(y1, 1000.0);

  // A range needs two different ends, and the axis number must name an existing axis. The two
  // mistakes give different error codes.
  EXPECT_EQ(SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 5, 5), UIEInvalidAttributeValue);
  EXPECT_EQ(SetAxisScalingMode(panel, graph, 3, VAL_MANUAL, 0, 1), UIEInvalidArgument);
}

TEST_F(GraphTest, PlotsOfEveryDataTypeReadTheSameValues) {
  signed char c8[] = {-3, 0, 7};
  int i32[] = {-3, 0, 7};
  short i16[] = {-3, 0, 7};
  float f32[] = {-3, 0, 7};
  double f64[] = {-3, 0, 7};
  // The unsigned arrays end above the range of the signed type of the same size. Read as signed,
  // 65535 would become -1, 4000000000 would become -294967296 and 255 would become -1, so a mix-up
  // of types shows in the last value.
  unsigned short u16[] = {0, 3, 65535};
  unsigned u32[] = {0, 3, 4000000000u};
  unsigned char u8[] = {0, 3, 255};
  const struct {
    const void *data;
    int type;
    double last;
  } cases[] = {{c8, VAL_CHAR, 7}, {i32, VAL_INTEGER, 7}, {i16, VAL_SHORT_INTEGER, 7}, {f32, VAL_FLOAT, 7},
               {f64, VAL_DOUBLE, 7}, {u16, VAL_UNSIGNED_SHORT_INTEGER, 65535}, {u32, VAL_UNSIGNED_INTEGER, 4e9},
               {u8, VAL_UNSIGNED_CHAR, 255}};
  // The range must hold every value in the table, the largest being 4e9.
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, -1e10, 1e10);
  SetCursorAttribute(panel, graph, 1, ATTR_CURSOR_MODE, VAL_SNAP_TO_POINT);
  for (const auto &c : cases) {
    DeleteGraphPlot(panel, graph, -1, VAL_NO_DRAW);
    int plot = PlotY(panel, graph, c.data, 3, c.type, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 1, VAL_RED);
    ASSERT_GT(plot, 0) << c.type;
    // Plotted values are read back through a cursor: put it on point 2, the third one, then ask
    // for its position. PlotY uses the index as x, hence 2.0, and y must be the stored value
    // exactly.
    ASSERT_EQ(SetGraphCursorIndex(panel, graph, 1, plot, 2), 0);
    double x, y;
    GetGraphCursor(panel, graph, 1, &x, &y);
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(y, c.last) << c.type;
  }
  EXPECT_EQ(PlotY(panel, graph, "abc", 3, VAL_STRING, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 1, 0), UIEInvalidType);
  EXPECT_EQ(PlotY(panel, graph, f64, 3, VAL_DOUBLE, 99, VAL_NO_POINT, VAL_SOLID, 1, 0), UIEInvalidAttributeValue);
  // A control of another kind is refused by the graph calls with an error of its own, not treated
  // as an empty graph.
  int text = NewCtrl(panel, CTRL_STRING, "", 0, 0);
  EXPECT_EQ(PlotLine(panel, text, 0, 0, 1, 1, 0), UIEInvalidControl);
}

TEST_F(GraphTest, PlotXTakesIndexesAsY) {
  float values[] = {3.5f, 7.0f};
  // The values go to x and the indexes to y, the mirror image of PlotY, so point 1 is (7.0, 1).
  int plot = PlotX(panel, graph, values, 2, VAL_FLOAT, VAL_HORIZONTAL_BAR, VAL_NO_POINT, VAL_SOLID, 1, VAL_GREEN);
  ASSERT_GT(plot, 0);
  ASSERT_EQ(SetGraphCursorIndex(panel, graph, 2, plot, 1), 0);
  double x, y;
  GetGraphCursor(panel, graph, 2, &x, &y);
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(y, 1.0);
}

TEST_F(GraphTest, PlotsStackNewestInFrontAndDeleteOneOrAll) {
  int a = PlotLine(panel, graph, 0, 0, 1, 1, VAL_RED);
  int b = PlotRectangle(panel, graph, 0, 0, 1, 1, VAL_BLUE, VAL_GREEN);
  int c = PlotText(panel, graph, 1, 1, "x", nullptr, VAL_BLACK, VAL_TRANSPARENT);
  // Handles grow with each new plot, whatever its kind. The final check of this test relies on
  // that order.
  ASSERT_TRUE(a > 0 && b > a && c > b);
  int handles[8], n;
  GetPlotHandles(panel, graph, handles, 8, &n);
  // The list runs from front to back: the newest plot comes first and the oldest last.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(handles[0], c);
  EXPECT_EQ(handles[2], a);
  // Position 0 is the front. Moving a there turns the order c, b, a into a, c, b, so c must now
  // report position 1: the others shift, and no two share a position.
  ASSERT_EQ(SetPlotAttribute(panel, graph, a, ATTR_PLOT_ZPLANE_POSITION, 0), 0);
  int pos;
  GetPlotAttribute(panel, graph, c, ATTR_PLOT_ZPLANE_POSITION, &pos);
  EXPECT_EQ(pos, 1);
  GetPlotAttribute(panel, graph, a, ATTR_PLOT_ZPLANE_POSITION, &pos);
  EXPECT_EQ(pos, 0);

  struct Case {
    int attribute, value;
  };
  const Case cases[] = {{ATTR_TRACE_COLOR, 0x336666}, {ATTR_PLOT_LINE_WIDTH, 2}, {ATTR_TRACE_STYLE, VAL_THIN_STEP},
                        {ATTR_TRACE_POINT_STYLE, VAL_SOLID_CIRCLE}, {ATTR_LINE_STYLE, VAL_DASH},
                        {ATTR_TRACE_VISIBLE, 0}, {ATTR_PLOT_FIELD_1256, 7}, {ATTR_PLOT_SNAPPABLE, 0}};
  // Each attribute is set and read back on the same plot b. Starting from -1 keeps an unwritten
  // result from matching the entries whose value is 0.
  for (const Case &k : cases) {
    ASSERT_EQ(SetPlotAttribute(panel, graph, b, k.attribute, k.value), 0) << k.attribute;
    int v = -1;
    GetPlotAttribute(panel, graph, b, k.attribute, &v);
    EXPECT_EQ(v, k.value) << k.attribute;
  }
  EXPECT_EQ(SetPlotAttribute(panel, graph, b, ATTR_PLOT_LINE_WIDTH, 0), UIEInvalidAttributeValue);
  EXPECT_EQ(SetPlotAttribute(panel, graph, b, ATTR_TRACE_COLOR, 0x2000000), UIEInvalidAttributeValue);

  ASSERT_EQ(DeleteGraphPlot(panel, graph, b, VAL_IMMEDIATE_DRAW), 0);
  // A deleted handle becomes invalid at once, both for a second delete and for setting an
  // attribute, and it must not reach any of the remaining plots.
  EXPECT_EQ(DeleteGraphPlot(panel, graph, b, VAL_IMMEDIATE_DRAW), UIEInvalidArgument);
  EXPECT_EQ(SetPlotAttribute(panel, graph, b, ATTR_TRACE_COLOR, 0), UIEInvalidArgument);
  GetPlotHandles(panel, graph, handles, 8, &n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(DeleteGraphPlot(panel, graph, -1, VAL_DELAYED_DRAW), 0);
  GetPlotHandles(panel, graph, handles, 8, &n);
  EXPECT_EQ(n, 0);
  EXPECT_GT(PlotPoint(panel, graph, 1, 1, VAL_SOLID_SQUARE, VAL_RED), c);  // handles are never reused
}

TEST_F(GraphTest, DivisionsSetTheLabelsAndBadValuesChangeNothing) {
  // 160 px high: 160 / 35 = 4 divisions by default.
  ASSERT_EQ(SetCtrlAttribute(panel, graph, ATTR_YDIVISIONS, 2), 0);
  // With no decimals and steps of 5 the widest label is "10", which makes the later left edge of
  // 28 easy to check by hand.
  ASSERT_EQ(SetCtrlAttribute(panel, graph, ATTR_YPRECISION, 0), 0);
  EXPECT_EQ(SetCtrlAttribute(panel, graph, ATTR_YDIVISIONS, 0), UIEInvalidAttributeValue);
  EXPECT_EQ(SetCtrlAttribute(panel, graph, ATTR_YDIVISIONS, -5), UIEInvalidAttributeValue);
  // The two refused values must leave the earlier setting of 2 in place, not a limited or default
  // one.
  EXPECT_EQ(attr(ATTR_YDIVISIONS), 2);
  // Labels "0", "5", "10": two characters, 14 px.
  EXPECT_EQ(attr(ATTR_PLOT_AREA_LEFT), 10 + 14 + 4);
  SetCtrlAttribute(panel, graph, ATTR_YDIVISIONS, 3);  // still "0", "5", "10": no round step makes three
  EXPECT_EQ(attr(ATTR_PLOT_AREA_LEFT), 10 + 14 + 4);
  // One decimal turns "10" into "10.0", four characters or 28 px, so the left edge moves from 28
  // to 42. The change must take effect without a redraw being asked for.
  SetCtrlAttribute(panel, graph, ATTR_YPRECISION, 1);  // "10.0"
  EXPECT_EQ(attr(ATTR_PLOT_AREA_LEFT), 10 + 28 + 4);
}

// A plain linear axis is ticked on round values, 1, 2 or 5 times a power of
// ten, with no more divisions than it has, whatever its ends: a person reads
// 220 V, 230 V, 240 V, not 217.0, 222.2, ...
TEST_F(GraphTest, LinearAxisTicksFallOnRoundValues) {
  struct Case {
    double min, max;
    int divisions, precision;
    std::vector<std::string> texts;
  };
  // The step is the range divided by the divisions, raised to the next round value: 217 to 243 in
  // 5 gives 5.2, so steps of 10 and 220, 230, 240. Two rows test rounding: in doubles 3 * 0.1 is
  // slightly more than 0.3, yet the last tick must appear, and the tick at zero after -0.5 must
  // read "0.0" without a minus sign.
  const Case cases[] = {
      {0, 10, 4, 0, {"0", "5", "10"}},
      {3, 97, 10, 0, {"10", "20", "30", "40", "50", "60", "70", "80", "90"}},
      {217, 243, 5, 0, {"220", "230", "240"}},
      {-1.3, 2.6, 8, 1, {"-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0", "2.5"}},
      {0, 50, 10, 0, {"0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50"}},
      {0, 0.3, 3, 1, {"0.0", "0.1", "0.2", "0.3"}},
  };
  for (const Case &k : cases) {
    SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, k.min, k.max);
    SetCtrlAttribute(panel, graph, ATTR_YDIVISIONS, k.divisions);
    SetCtrlAttribute(panel, graph, ATTR_YPRECISION, k.precision);
    cvi::Ctrl *c = nullptr;
    cvi::GraphState *g = nullptr;
    // The attributes reveal label widths but not their texts, so this test reaches into the model.
    // The lookup fills both pointers, and the assertion stops the test before c is dereferenced if
    // it fails.
    ASSERT_GE(cvi::lookup_graph(panel, graph, &c, &g), 0);
    std::vector<std::string> texts;
    for (const cvi::AxisLabel &l : cvi::axis_labels(*c, VAL_LEFT_YAXIS)) texts.push_back(l.text);
    EXPECT_EQ(texts, k.texts) << k.min << " to " << k.max << " in " << k.divisions;
  }
}

TEST_F(GraphTest, AutomaticRefreshOffWaitsForRefreshGraph) {
  // The starting count is not assumed to be 0, because creating and sizing the graph may already
  // have drawn it. The test compares differences.
  int before = attr(ATTR_GRAPH_DRAW_COUNT);
  // While automatic refresh is off, the five plots must add no drawing, and one RefreshGraph then
  // draws them all in a single pass: the count rises by 1, not by 5.
  SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 0);
  for (int k = 0; k < 5; k++) PlotLine(panel, graph, 0, k, 1, k, VAL_RED);
  EXPECT_EQ(attr(ATTR_GRAPH_DRAW_COUNT), before);
  RefreshGraph(panel, graph);
  EXPECT_EQ(attr(ATTR_GRAPH_DRAW_COUNT), before + 1);
}

TEST_F(GraphTest, AxisItemsPerAxis) {
  // Index -1 appends and 0 inserts in front, so "Sun" comes before "Mon" although it was added
  // later. With two items present, index 5 is refused instead of being treated as an append.
  ASSERT_EQ(InsertAxisItem(panel, graph, VAL_XAXIS, -1, "Mon", 1.0), 0);
  ASSERT_EQ(InsertAxisItem(panel, graph, VAL_XAXIS, 0, "Sun", 0.0), 0);
  ASSERT_EQ(InsertAxisItem(panel, graph, VAL_LEFT_YAXIS, -1, "  50 %", 0.5), 0);
  ASSERT_EQ(InsertAxisItem(panel, graph, VAL_RIGHT_YAXIS, -1, "123456789012345678901234567890XYZ", 0.5), 0);
  EXPECT_EQ(InsertAxisItem(panel, graph, VAL_XAXIS, 5, "far", 0.0), UIEIndexOutOfRange);
  char text[64];
  double value;
  GetAxisItem(panel, graph, VAL_XAXIS, 0, text, &value);
  EXPECT_STREQ(text, "Sun");
  GetAxisItem(panel, graph, VAL_RIGHT_YAXIS, 0, text, &value);
  EXPECT_STREQ(text, "123456789012345678901234567890");  // cut to 30
  ASSERT_EQ(ClearAxisItems(panel, graph, VAL_XAXIS), 0);
  int n;
  GetNumAxisItems(panel, graph, VAL_XAXIS, &n);
  EXPECT_EQ(n, 0);
  // Each axis has its own list: clearing the x axis must leave the item of the left y axis alone.
  GetNumAxisItems(panel, graph, VAL_LEFT_YAXIS, &n);
  EXPECT_EQ(n, 1);
}

TEST_F(GraphTest, CursorsOutsideTheRangeFailAndSnapByPixelDistance) {
  // Both ends belong to the range: 10.5 and -0.1 are refused, while (10, 0) in the corner is
  // accepted for cursor 2. Cursor numbers start at 1, and 3 does not exist here.
  EXPECT_EQ(SetGraphCursor(panel, graph, 1, 10.5, 5), UIEOutOfAxisRange);
  EXPECT_EQ(SetGraphCursor(panel, graph, 1, 5, -0.1), UIEOutOfAxisRange);
  EXPECT_EQ(SetGraphCursor(panel, graph, 3, 5, 5), UIEInvalidArgument);
  ASSERT_EQ(SetGraphCursor(panel, graph, 2, 10, 0), 0);
  double x, y;
  GetGraphCursor(panel, graph, 2, &x, &y);
  EXPECT_EQ(x, 10.0);
  int plot, index;
  GetGraphCursorIndex(panel, graph, 2, &plot, &index);
  EXPECT_EQ(plot, -1);  // a free cursor sits on no point
  EXPECT_EQ(index, -1);

  // x 0..100 gives 2.4 px per unit, y 0..1 gives 159 px per unit: (16, 0.5)
  // is nearer to B = (20, 0.4) in values but nearer to A = (10, 0.5) in pixels.
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0, 100);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0, 1);
  // Two decoys: this hidden plot lies exactly on the requested position, and the next one, marked
  // as not snappable, only 1.2 px away. Both are nearer than the right answer at 14.4 px, so the
  // cursor gets there only if they are skipped.
  int hidden = plotXY({16}, {0.5});
  SetPlotAttribute(panel, graph, hidden, ATTR_TRACE_VISIBLE, 0);
  int unsnappable = plotXY({16.5}, {0.5});
  SetPlotAttribute(panel, graph, unsnappable, ATTR_PLOT_SNAPPABLE, 0);
  int ab = plotXY({10, 20}, {0.5, 0.4});
  SetCursorAttribute(panel, graph, 1, ATTR_CURSOR_MODE, VAL_SNAP_TO_POINT);
  // The point at (10, 0.5) is 6 * 2.4 = 14.4 px away. The one at (20, 0.4) is 9.6 px across and
  // 15.9 px down, about 18.6 px in all, so index 0 wins.
  ASSERT_EQ(SetGraphCursor(panel, graph, 1, 16, 0.5), 0);
  GetGraphCursorIndex(panel, graph, 1, &plot, &index);
  EXPECT_EQ(plot, ab);
  EXPECT_EQ(index, 0);
  GetGraphCursor(panel, graph, 1, &x, &y);
  EXPECT_EQ(x, 10.0);
  EXPECT_EQ(y, 0.5);
  ASSERT_EQ(SetGraphCursorIndex(panel, graph, 1, ab, 1), 0);
  GetGraphCursor(panel, graph, 1, &x, &y);
  EXPECT_EQ(x, 20.0);
  // The plot has points 0 and 1, so index 2 is the first one out of range.
  EXPECT_EQ(SetGraphCursorIndex(panel, graph, 1, ab, 2), UIEIndexOutOfRange);
  // Deleting the plot leaves the cursor where it was, on no point.
  DeleteGraphPlot(panel, graph, ab, VAL_IMMEDIATE_DRAW);
  GetGraphCursorIndex(panel, graph, 1, &plot, &index);
  EXPECT_EQ(plot, -1);

  const struct {
    int attribute, value;
  } cases[] = {{ATTR_CROSS_HAIR_STYLE, VAL_SHORT_CROSS}, {ATTR_CURSOR_COLOR, 0xCC0000},
               {ATTR_CURSOR_POINT_STYLE, VAL_NO_POINT}, {ATTR_CURSOR_ENABLED, 0}, {ATTR_CURSOR_MODE, VAL_FREE_FORM}};
  // Uses cursor 2, so that the settings made on cursor 1 above cannot supply the expected values.
  for (const auto &c : cases) {
    ASSERT_EQ(SetCursorAttribute(panel, graph, 2, c.attribute, c.value), 0);
    int v = -1;
    GetCursorAttribute(panel, graph, 2, c.attribute, &v);
    EXPECT_EQ(v, c.value);
  }
  ASSERT_EQ(SetActiveGraphCursor(panel, graph, 2), 0);
  int active;
  GetActiveGraphCursor(panel, graph, &active);
  EXPECT_EQ(active, 2);
  EXPECT_EQ(SetActiveGraphCursor(panel, graph, 0), UIEInvalidArgument);
}

TEST_F(GraphTest, SnappingPicksTheNearestPointInPixels) {
  // 2.4 px per x unit, 159 px per y unit.
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0, 100);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0, 1);
  int plot = plotXY({10, 20, 30, 90}, {0.5, 0.4, 0.9, 0.1}, VAL_SCATTER);
  SetCursorAttribute(panel, graph, 1, ATTR_CURSOR_MODE, VAL_SNAP_TO_POINT);
  struct Case {
    double x, y;
    int index;
  };
  // For (0, 0), point 0 is nearer across, 24 px against 48, but 79.5 px up against 63.6. The total
  // is 83 px against 80, so point 1 wins. Comparing along x alone would choose wrongly here.
  const Case cases[] = {
      {16, 0.5, 0},   // 14.4 px to point 0, 18.6 px to point 1
      {16, 0.42, 1},  // 19.2 px against 10.1 px
      {88, 0.9, 3},   // 139.2 px against 127.3 px
      {50, 0.9, 2},   // 48 px against 160 px
      {0, 0, 1},      // 83 px, 80 px, 160 px, 217 px
      {100, 1, 3},    // 169 px against 145 px
  };
  for (const Case &c : cases) {
    ASSERT_EQ(SetGraphCursor(panel, graph, 1, c.x, c.y), 0);
    int p, index;
    GetGraphCursorIndex(panel, graph, 1, &p, &index);
    EXPECT_EQ(p, plot);
    EXPECT_EQ(index, c.index) << c.x << "," << c.y;
  }
}

TEST_F(GraphTest, GraphAttributesComeFromPanelFiles) {
  TempDir dir;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // LoadPanel opens the file.
  std::ofstream(dir.file("graph_d.uir")) << "[Panel 1]\nConstantName = GRPANEL\n[Panel 1 Control 36]\nType = Graph\n"
                                            "Width = 500\nHeight = 300\nAttr.ATTR_XNAME = Zeit\n"
                                            "Attr.ATTR_GRID_COLOR = 8421504\nAttr.ATTR_GRAPH_FIELD_1147 = 0\n"
                                            "Attr.ATTR_YLABEL_VISIBLE = 0\n";
  // The number 1 picks the section [Panel 1], and the number in the control's section heading, 36,
  // becomes its ID on the loaded panel.
  int p = LoadPanel(0, dir.file("graph_d.uir").c_str(), 1);
  ASSERT_GT(p, 0);
  char name[16];
  GetCtrlAttribute(p, 36, ATTR_XNAME, name);
  EXPECT_STREQ(name, "Zeit");
  int v;
  GetCtrlAttribute(p, 36, ATTR_GRID_COLOR, &v);
  // The file holds the colour in decimal: 8421504 is 0x808080.
  EXPECT_EQ(v, 0x808080);
  GetCtrlAttribute(p, 36, ATTR_PLOT_AREA_WIDTH, &v);
  EXPECT_EQ(v, 480);  // no y labels: 10 px margins on both sides
  GetCtrlAttribute(p, 36, ATTR_PLOT_AREA_HEIGHT, &v);
  // 300 less two margins of 10, 20 for the x labels and 20 for the name leaves 240.
  EXPECT_EQ(v, 240);  // x labels and the x name below
}

TEST_F(GraphTest, DraggingAFreeCursorSendsValueChangedThenCommit) {
  InstallCtrlCallback(panel, graph, CursorCb, nullptr);
  // Plot-area pixels of the panel: x 79 .. 319 for 0 .. 10, y 30 .. 189 for 10 .. 0.
  ASSERT_EQ(cvi_input_graph_press(panel, graph, 110, 199), 0);
  // Events are queued, so the loop has to run before the callback has seen them and the recorded
  // list means anything.
  cvi_test_run_until_idle();
  double x, y;
  GetGraphCursor(panel, graph, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 5.0);
  // The mouse coordinates are given as y, then x. Row 110 is 189 - 110 = 79 px above the bottom
  // row, so the value is 79 / 159 of the range; column 199 is 120 px in, which is 5.
  EXPECT_DOUBLE_EQ(y, 10.0 * 79 / 159);
  cvi_input_graph_drag(panel, graph, 110, 223);
  cvi_test_run_until_idle();
  GetGraphCursor(panel, graph, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 6.0);
  // Column 999 is far past the edge at 319, so the cursor stops at 10. The move still changes its
  // position and counts as the third change.
  cvi_input_graph_drag(panel, graph, 110, 999);  // held at the edge of the plot area
  cvi_input_graph_release(panel, graph, 110, 999);
  cvi_test_run_until_idle();
  GetGraphCursor(panel, graph, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 10.0);
  std::vector<int> events;
  for (const Seen &s : g_seen)
    if (s.event == EVENT_VAL_CHANGED || s.event == EVENT_COMMIT) events.push_back(s.event);
  // One change each for the press and the two drags, then a single commit on release. The release
  // is at the position of the last drag and so adds no further change.
  EXPECT_EQ(events, (std::vector<int>{EVENT_VAL_CHANGED, EVENT_VAL_CHANGED, EVENT_VAL_CHANGED, EVENT_COMMIT}));

  // In indicator mode the mouse moves no cursor.
  g_seen.clear();
  SetCtrlAttribute(panel, graph, ATTR_CTRL_MODE, VAL_INDICATOR);
  cvi_input_graph_press(panel, graph, 110, 100);
  cvi_input_graph_release(panel, graph, 110, 100);
  cvi_test_run_until_idle();
  GetGraphCursor(panel, graph, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 10.0);
  // Other events, such as mouse clicks, may still arrive; the ones that report a changed value may
  // not.
  for (const Seen &s : g_seen) EXPECT_TRUE(s.event != EVENT_VAL_CHANGED && s.event != EVENT_COMMIT);
}

TEST_F(GraphTest, DraggingASnappingCursorJumpsBetweenPoints) {
  InstallCtrlCallback(panel, graph, CursorCb, nullptr);
  // On the panel the points are at columns 79 + 48 = 127 and 79 + 192 = 271. Both have y = 5, so
  // the row of the mouse does not matter, and the choice changes at column 199.
  int plot = plotXY({2, 8}, {5, 5});
  SetCursorAttribute(panel, graph, 1, ATTR_CURSOR_MODE, VAL_SNAP_TO_POINT);  // snaps at once
  int p, index;
  GetGraphCursorIndex(panel, graph, 1, &p, &index);
  EXPECT_EQ(index, 0);
  cvi_input_graph_press(panel, graph, 40, 100);   // nearest to (2, 5): no change
  cvi_input_graph_drag(panel, graph, 180, 300);   // to (8, 5)
  cvi_input_graph_drag(panel, graph, 180, 310);   // still (8, 5)
  cvi_input_graph_drag(panel, graph, 40, 80);     // back to (2, 5)
  cvi_input_graph_drag(panel, graph, 180, 250);   // (8, 5) again
  cvi_input_graph_release(panel, graph, 180, 250);
  cvi_test_run_until_idle();
  GetGraphCursorIndex(panel, graph, 1, &p, &index);
  EXPECT_EQ(p, plot);
  EXPECT_EQ(index, 1);
  int changes = 0, commits = 0;
  for (const Seen &s : g_seen) {
    changes += s.event == EVENT_VAL_CHANGED;
    commits += s.event == EVENT_COMMIT;
  }
  // Five mouse positions give three changes, because an event is sent when the cursor reaches
  // another point, not when the mouse moves. The press and the move from 300 to 310 stay on the
  // same point.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(commits, 1);
}

TEST_F(GraphTest, GraphStateTravelsWithDuplicateAndPanelFiles) {
  plotXY({1, 2}, {3, 4});
  SetCtrlAttribute(panel, graph, ATTR_XNAME, "t");
  SetCtrlAttribute(panel, graph, ATTR_GRAPH_FIELD_1147, 0);
  int copy = DuplicateCtrl(panel, graph, panel, nullptr, 300, 30);
  ASSERT_GT(copy, 0);
  int n;
  // With no array and a size of 0 the call just reports how many plots there are.
  GetPlotHandles(panel, copy, nullptr, 0, &n);
  EXPECT_EQ(n, 1);
  char name[16];
  GetCtrlAttribute(panel, copy, ATTR_XNAME, name);
  EXPECT_STREQ(name, "t");
  // Clears the original after copying. If the two graphs shared their plots, the copy would now
  // report 0.
  DeleteGraphPlot(panel, graph, -1, VAL_NO_DRAW);
  GetPlotHandles(panel, copy, nullptr, 0, &n);
  EXPECT_EQ(n, 1);  // the copy has its own plots
  // The plot area follows from the size, labels and names of the graph, so it can be read but not
  // set.
  EXPECT_EQ(SetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_WIDTH, 5), UIEReadOnlyAttribute);
  int grid;
  GetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, &grid);
  SetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, 0x808080);
  GetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, &grid);
  EXPECT_EQ(grid, 0x808080);
}

}  // namespace

namespace {

// A reversed y axis puts its minimum at the top of the plot area and its
// maximum at the bottom; values and pixels still convert both ways.
TEST_F(GraphTest, AReversedYAxisGrowsDownwards) {
  ASSERT_EQ(SetCtrlAttribute(panel, graph, ATTR_YREVERSE, 1), 0);
  EXPECT_EQ(attr(ATTR_YREVERSE), 1);
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  ASSERT_GE(cvi::lookup_graph(panel, graph, &c, &g), 0);
  const Area a = area();
  // The model works in pixels of the control, not of the panel: 0 maps to row 10 and 10 to row 10
  // + 160 - 1 = 169.
  EXPECT_DOUBLE_EQ(cvi::value_to_pixel(*c, VAL_LEFT_YAXIS, 0.0), a.top);
  EXPECT_DOUBLE_EQ(cvi::value_to_pixel(*c, VAL_LEFT_YAXIS, 10.0), a.top + a.height - 1);
  // The way there and back is exact only because the pixel is not rounded: 2.5 maps to 49.75.
  // Rounded to 50, it would come back as about 2.516.
  EXPECT_DOUBLE_EQ(cvi::pixel_to_value(*c, VAL_LEFT_YAXIS, cvi::value_to_pixel(*c, VAL_LEFT_YAXIS, 2.5)), 2.5);
  SetCtrlAttribute(panel, graph, ATTR_YREVERSE, 0);
  // Switching back must restore the usual direction at once, with 0 on the bottom row.
  EXPECT_DOUBLE_EQ(cvi::value_to_pixel(*c, VAL_LEFT_YAXIS, 0.0), a.top + a.height - 1);
}

}  // namespace
