// Axis ranges of a diagram on the graph control: steps, ranges, labels of
// both y axes, the trigger marker, the tolerance curves of event diagrams
// and zoom levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "evaluation/cbema_curve.h"
#include "graph/axis_items.h"
#include "graph/graph_axes.h"
#include "graph/graph_colours.h"
#include "graph/graph_hide_plots.h"
#include "graph/graph_mouse.h"
#include "graph/graph_tools.h"
#include "shell/tests/service_doubles.h"

namespace {

using Texts = std::vector<std::string>;

// Definition keys of the event evaluation's limit curves.
std::vector<std::pair<std::string, std::string>> g_floats;
// A global, because the lookup below is installed as a plain function and has no other way to
// reach a test's choice.
int g_activeCbema = -1;  // -1: the key is missing

// The pointer refers into g_floats and holds only until that vector is changed. A key that is not
// listed gives null, which is how a test leaves out one constant.
const char *float_key(const char *key) {
  for (const auto &kv : g_floats)
    if (kv.first == key) return kv.second.c_str();
  return nullptr;
}
// Success is 0 with the value in values[0]. Any other key, or a negative g_activeCbema, returns 2
// and leaves values untouched.
int int_key(const char *key, int, int *values) {
  if (std::string(key) == "active_cbema" && g_activeCbema >= 0) {
    values[0] = g_activeCbema;
    return 0;
  }
  return 2;
}

// Extends the axes fixture with definition values that a test can choose. The base set-up has to
// run first, since the lines after it already use its diagram, panel and graph.
class GraphAxisRangeTest : public GraphAxesTest {
 protected:
  void SetUp() override {
    GraphAxesTest::SetUp();
    g_floats.clear();
    g_activeCbema = -1;
    Standins_SetDefinitionLookup(int_key);
    LinkStandins_SetDefinitionValues(float_key);
    diagram->buffers[1].plot_handle = 1;  // a curve has been plotted
    diagram->x_axis_kind = 2;             // numbers, not times
    // Plots and y-axis settings go to the active y axis, and labelling the right axis leaves that
    // one active, so each test begins from the left.
    SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    m_PanGraphEnabled = 0;
  }
  void TearDown() override {
    // The pan flag is a global that changes how zoom levels are stored. It is cleared before and
    // after each test, so a test that fails halfway cannot pass it on.
    m_PanGraphEnabled = 0;
    GraphAxesTest::TearDown();
  }
  void range(int axis, double *min, double *max) const {
    int mode = 0;
    GetAxisScalingMode(panel, graph, axis, &mode, min, max);
  }
  // File type, scale and offset are copied from the fixture's diagram, so the y-scale group in
  // attr[4] is what tells the two apart. The new diagram goes into the next free place of the
  // record, which holds it from then on.
  graph_datastruct *addDiagram(int group) {
    graph_datastruct *d = constructor_graph_datastruct(1, 4, 4, 0, nullptr, diagram->file_type_kind);
    d->y_scale_factor = diagram->y_scale_factor;
    d->y_scale_offset = diagram->y_scale_offset;
    d->attr[4] = group;
    record->diagrams[record->diagram_count++] = d;
    return d;
  }
  // The ranges are set narrower than what an event diagram must show: 0.01 to 10 on x and 0 to 100
  // on y. A test can thus see the axis set-up widen them.
  void eventDiagram() {
    diagram->file_type_kind = 14;
    record->x_default_min = 0.01;
    record->x_default_max = 10;
    record->log_x_active = 1;
    diagram->y_range_min = 0;
    diagram->y_range_max = 100;
  }
  std::vector<const cvi::Plot *> aux() const { return lines(record->aux_plots); }
};

TEST_F(GraphAxisRangeTest, LinearAxesOfADay) {
  record->x_default_min = 0;
  record->x_default_max = 86400;
  diagram->y_range_min = 0;
  diagram->y_range_max = 240;
  int width = plotAreaWidth(), height = 0;
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_HEIGHT, &height);
  // 86400 / (width / 60) lies in (7500, 10000]: step 10000.
  ASSERT_GE(width, 519);
  ASSERT_LT(width, 691);
  ASSERT_GE(height, 240);
  ASSERT_LT(height, 560);
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  EXPECT_DOUBLE_EQ(diagram->x_label_step, 10000);
  // Ten labels, from 0 up to 90000. The last one is the first multiple of the step past 86400.
  Texts x{"0.0"};
  for (int k = 1; k <= 9; k++) x.push_back(std::to_string(10 * k) + "e3");
  EXPECT_EQ(texts(VAL_XAXIS), x);
  double min, max;
  range(VAL_XAXIS, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 86400) << "the axis keeps the data's range, not the labels'";
  EXPECT_DOUBLE_EQ(diagram->y_label_step, 20);
  // 240 is a whole number of steps: rounded up it still gains one (260,
  // outside the axis and so not shown).
  Texts y{"0"};
  for (int k = 20; k <= 260; k += 20) y.push_back(std::to_string(k));
  EXPECT_EQ(texts(VAL_LEFT_YAXIS), y);
  range(VAL_LEFT_YAXIS, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 240);
  int colour = 0;
  GetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, &colour);
  EXPECT_EQ(colour, 0x808080);
  // One grid line for each of the ten labels.
  EXPECT_EQ(lines(record->x_grid_plots).size(), 10u);
  // Set again: the old labels and grid lines are gone.
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  EXPECT_EQ(texts(VAL_XAXIS).size(), 10u);
  EXPECT_EQ(lines(record->x_grid_plots).size(), 10u);
}

// A probability diagram of the mains frequency spans a few ten-thousandths
// of a hertz: every x label reads its own value with the decimals of the
// step, so no two read alike.
TEST_F(GraphAxisRangeTest, NarrowSpansKeepTheDecimalsOfTheirStep) {
  const struct {
    double min, max;
  } spans[] = {{49.9994, 49.9997}, {49.99995, 50.00005}, {49.999, 50.001}, {49.9, 50.1}, {229.9999, 230.0001}};
  for (const auto &span : spans) {
    record->x_default_min = span.min;
    record->x_default_max = span.max;
    diagram->y_range_min = 0;
    diagram->y_range_max = 100;
    // The labels of the span before are removed, so that texts and values below describe this span
    // only.
    ClearAxisItems(panel, graph, VAL_XAXIS);
    MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
    const double step = diagram->x_label_step;
    // Decimals needed to write one step: for 0.00005 the logarithm is about -4.3, its floor -5, so
    // five decimals. The small addend keeps a power of ten such as 0.001 from dropping to the next
    // lower whole number through rounding. Steps of 1 and more need none.
    const int stepDecimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    const Texts shown = texts(VAL_XAXIS);
    const std::vector<double> at = values(VAL_XAXIS);
    ASSERT_EQ(shown.size(), at.size());
    ASSERT_GE(shown.size(), 3u) << span.min;
    for (size_t i = 0; i < shown.size(); i++) {
      const std::string &t = shown[i];
      const size_t point = t.find('.');
      ASSERT_NE(point, std::string::npos) << t;
      EXPECT_GE(static_cast<int>(t.size() - point - 1), stepDecimals) << t << " for a step of " << step;
      // A hundredth of a step is far less than the error of a missing decimal. With a step of
      // 0.00005, "49.9994" at 49.99945 would be off by a whole step.
      EXPECT_NEAR(std::stod(t), at[i], step / 100) << t;
      if (i > 0) {
        EXPECT_NE(t, shown[i - 1]) << "from " << span.min << " to " << span.max;
      }
    }
  }
  // By hand: 0.0003 Hz on ten divisions of about 60 pixels is a step of
  // 0.00002 (two tenths of 0.0001); its labels would stand 40 pixels apart,
  // less than "  49.99940" takes (70 pixels at 7 a character) and the gap of
  // 8. The next step of the series, 0.00005, puts them 100 pixels apart:
  // five decimals on each label still.
  record->x_default_min = 49.9994;
  record->x_default_max = 49.9997;
  ClearAxisItems(panel, graph, VAL_XAXIS);
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  // The calculation by hand assumes a plot area of about ten times 60 pixels, so the width is
  // checked before the step.
  ASSERT_GE(plotAreaWidth(), 519);
  ASSERT_LT(plotAreaWidth(), 691);
  ASSERT_DOUBLE_EQ(diagram->x_label_step, 0.00005);
  const Texts shown = texts(VAL_XAXIS);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "49.99940");
  EXPECT_EQ(shown[1], "49.99945");
}

TEST_F(GraphAxisRangeTest, TheOtherYAxisIsLabelledForItsOwnGroupOnly) {
  diagram->y_range_max = 240;
  record->x_default_max = 10;
  graph_datastruct *same = addDiagram(0);
  same->y_axis_kind = 2;  // as its own axis set-up left it
  // Both fields are indices into record->diagrams: 0 is the fixture's diagram and 1 the one just
  // added.
  record->left_diagram = 0;
  record->right_diagram = 1;
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  EXPECT_EQ(texts(VAL_RIGHT_YAXIS), texts(VAL_LEFT_YAXIS));
  EXPECT_EQ(texts(VAL_RIGHT_YAXIS).back(), "260");
  int active = 0;
  GetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, &active);
  EXPECT_EQ(active, VAL_RIGHT_YAXIS) << "the axis labelled last stays active";

  // The first call left labels on the right axis and made it active. Both are undone, so that an
  // empty right axis proves the second call did not label it.
  ClearAxisItems(panel, graph, VAL_RIGHT_YAXIS);
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  same->attr[4] = 7;  // another y-scale group
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  EXPECT_TRUE(texts(VAL_RIGHT_YAXIS).empty());
  EXPECT_FALSE(texts(VAL_LEFT_YAXIS).empty());
}

TEST_F(GraphAxisRangeTest, EventDiagramsShowTheWholeToleranceRange) {
  eventDiagram();
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  double min, max;
  range(VAL_XAXIS, &min, &max);
  // Two decades are added at each end: 0.01 becomes 0.0001 and 10 becomes 1000.
  EXPECT_DOUBLE_EQ(min, 0.0001);
  EXPECT_DOUBLE_EQ(max, 1000);
  int map = 0;
  GetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, &map);
  EXPECT_EQ(map, VAL_LOG);
  range(VAL_LEFT_YAXIS, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 300);
  EXPECT_EQ(texts(VAL_XAXIS, false).front(), "100us");
  // The last label is 10min, or 600 s, which lies inside the axis end of 1000 s.
  EXPECT_EQ(texts(VAL_XAXIS, false).back(), "10min");
}

TEST_F(GraphAxisRangeTest, CbemaCurvesWithMissingConstantsTakeTheEditorsDefaults) {
  eventDiagram();
  // Curve values pass through the diagram's scaling before they are plotted: 300 is drawn at 0.1 +
  // 0.002 * 300 = 0.7 and 106 at 0.312. The checks below apply or undo the same formula.
  diagram->y_scale_factor = 0.002;
  diagram->y_scale_offset = 0.1;
  g_activeCbema = 1;
  // One missing constant discards the whole upper set: the expected curve uses 106, -0.2573 and
  // 1.3813, not the 110 and 1.2 given here. The lower set is complete and is used as given.
  g_floats = {{"const_K1", "110"}, {"const_K3", "1.2"},  // const_K2 missing
              {"const_K1_down", "80"}, {"const_K2_down", "1.5"}, {"const_K3_down", "1.4"}};
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  std::vector<const cvi::Plot *> curves = aux();
  ASSERT_EQ(curves.size(), 2u);
  std::vector<float> x(kCbemaPoints), y(kCbemaPoints);
  GenerateCBEMA(x.data(), y.data(), 106.0f, -0.2573f, 1.3813f, 0, 1);
  const cvi::Plot *upper = curves[0];
  ASSERT_EQ(upper->x.size(), static_cast<size_t>(kCbemaPoints));
  // Compares a sample of the points. x is narrowed to float because the reference curve is
  // generated in float.
  for (int i = 0; i < kCbemaPoints; i += 111) {
    EXPECT_FLOAT_EQ(static_cast<float>(upper->x[i]), x[i]);
    EXPECT_NEAR(upper->y[i], 0.1 + 0.002 * y[i], 1e-9);
  }
  // y = 106 + e^(-0.2573 + 4 * 1.3813) = 300 at 100 us; 106 at the long end.
  EXPECT_NEAR(upper->x[0], 0.0001, 1e-9);
  EXPECT_NEAR((upper->y[0] - 0.1) / 0.002, 300.0, 0.01);
  EXPECT_NEAR((upper->y.back() - 0.1) / 0.002, 106, 0.001);
  GenerateCBEMA(x.data(), y.data(), 80.0f, 1.5f, 1.4f, 0, 0);
  const cvi::Plot *lower = curves[1];
  EXPECT_NEAR(lower->y[500], 0.1 + 0.002 * y[500], 1e-9) << "the lower constants are read on their own";
  for (const cvi::Plot *c : curves) {
    EXPECT_EQ(c->color, 0x00FF00);
    EXPECT_EQ(c->lineWidth, 2);
    EXPECT_EQ(c->traceStyle, VAL_THIN_LINE);
    EXPECT_EQ(c->pointStyle, VAL_NO_POINT);
  }
}

TEST_F(GraphAxisRangeTest, AnsiCurvesComeFromAboveAndBelow) {
  eventDiagram();
  // A missing key has to give the same curves as the value 0. Two plots after the second round
  // also show that those of the first were removed.
  for (int active : {0, -1}) {  // chosen, or the key missing
    g_activeCbema = active;
    MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
    std::vector<const cvi::Plot *> curves = aux();
    ASSERT_EQ(curves.size(), 2u) << active;
    // The values of 1e32 lie far outside both axes. The upper curve therefore enters from above at
    // 0.0002 s, the lower one from below at 0.02 s, and both run out past the right end.
    const double upX[] = {0.0002, 0.01, 0.5, 1e32}, upY[] = {1e32, 200, 120, 110};
    const double downX[] = {0.02, 2, 10, 1e32}, downY[] = {-1e32, 70, 80, 90};
    for (int i = 0; i < 4; i++) {
      // The tolerance is relative, since the values reach from 0.0002 to 1e32 and no fixed one
      // would suit both ends.
      EXPECT_NEAR(curves[0]->x[i], upX[i], upX[i] * 1e-6) << i;
      EXPECT_NEAR(curves[0]->y[i], upY[i], std::fabs(upY[i]) * 1e-6) << i;
      EXPECT_NEAR(curves[1]->x[i], downX[i], downX[i] * 1e-6) << i;
      EXPECT_NEAR(curves[1]->y[i], downY[i], std::fabs(downY[i]) * 1e-6) << i;
    }
    EXPECT_EQ(curves[0]->traceStyle, VAL_THIN_STEP);
    EXPECT_EQ(curves[0]->color, 0x00FF00);
  }
}

TEST_F(GraphAxisRangeTest, TriggerMarkerLineOrArrowhead) {
  record->graph_kind = 1;
  record->x_default_max = 1000;
  diagram->y_range_max = 100;
  diagram->start_time = 5000;
  diagram->end_time = 6000;
  diagram->marker_time = 5250;
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  std::vector<const cvi::Plot *> marker = aux();
  ASSERT_EQ(marker.size(), 1u);
  // The marker is placed relative to the start of the data, 5250 - 5000 = 250, while control 3
  // shows the absolute time.
  EXPECT_EQ(marker[0]->x[0], 250);
  EXPECT_EQ(marker[0]->x[1], 250);
  EXPECT_EQ(marker[0]->color, 0xFF0000);
  EXPECT_EQ(marker[0]->lineWidth, 2);
  double shown = 0;
  GetCtrlVal(panel, 3, &shown);
  EXPECT_EQ(shown, 5250);

  diagram->marker_time = 4000;  // before the data
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  marker = aux();
  ASSERT_EQ(marker.size(), 2u) << "the old marker is gone";
  double a, b, c, d;
  range(VAL_XAXIS, &a, &b);
  range(VAL_LEFT_YAXIS, &c, &d);
  // The arrowhead consists of two strokes from the edge at mid height, each 3.3 % of the axis
  // ranges long in x and y. On axes of 0 to 1000 and 0 to 100 they run from (0, 50) to (33, 53.3)
  // and (33, 46.7).
  double mid = (c + d) / 2;
  EXPECT_EQ(marker[0]->x[0], a);
  EXPECT_EQ(marker[0]->y[0], mid);
  EXPECT_NEAR(marker[0]->x[1], a + 0.033 * (b - a), 1e-9);
  EXPECT_NEAR(marker[0]->y[1], mid + 0.033 * (d - c), 1e-9);
  EXPECT_NEAR(marker[1]->y[1], mid - 0.033 * (d - c), 1e-9);

  diagram->marker_time = 7000;  // after the data: pointing right
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  marker = aux();
  ASSERT_EQ(marker.size(), 2u);
  // Here the tip is the second point of the stroke, so that x still increases from b - 3.3 % to b.
  EXPECT_EQ(marker[0]->x[1], b);
  EXPECT_NEAR(marker[0]->x[0], b - 0.033 * (b - a), 1e-9);
}

TEST_F(GraphAxisRangeTest, ZoomLevels) {
  record->x_default_max = 10;
  diagram->y_range_max = 1;
  // Level 0 holds the range without zoom, which the test has to supply for y.
  record->zoom_y_min[0] = 0;
  record->zoom_y_max[0] = 1;
  record->left_diagram = 0;
  record->right_diagram = -1;
  for (int level = 1; level <= 20; level++) EXPECT_EQ(ZoomInXYAxisPrivate(panel, record, 0, 5, 0, 0.5), level);
  // Twenty levels are the limit. The next zoom is refused with -1 and changes neither the depth
  // nor the range stored at level 20.
  EXPECT_EQ(ZoomInXYAxisPrivate(panel, record, 1, 2, 0.1, 0.2), -1);
  EXPECT_EQ(record->zoom_depth, 20);
  EXPECT_EQ(record->zoom_x_min[20], 0);
  EXPECT_EQ(record->zoom_x_max[20], 5);

  record->zoom_depth = 3;
  // A height of 0.000001 is too small and is widened to 0.0001 about its centre 0.5000005, giving
  // 0.4999505 to 0.5000505.
  EXPECT_EQ(ZoomInXYAxisPrivate(panel, record, 0, 1, 0.5, 0.500001), 4);
  EXPECT_NEAR(record->zoom_y_min[4], 0.5000005 - 0.00005, 1e-12);
  EXPECT_NEAR(record->zoom_y_max[4], 0.5000005 + 0.00005, 1e-12);

  m_PanGraphEnabled = 1;
  EXPECT_EQ(ZoomInXYAxisPrivate(panel, record, 2, 3, 0.2, 0.4), 4) << "a pan overwrites the level";
  EXPECT_EQ(record->zoom_x_min[4], 2);
}

TEST_F(GraphAxisRangeTest, PhasorPlaneZoomsSquare) {
  record->graph_kind = 101;
  diagram->y_range_min = -1;
  diagram->y_range_max = 1;
  // With this scaling the y range of -1 to 1 covers 0 to 1 on the axis, the units of the
  // rectangles below.
  diagram->y_scale_factor = 0.5;
  diagram->y_scale_offset = 0.5;
  record->left_diagram = 0;
  record->right_diagram = -1;
  // The rectangle is 0.2 wide and 0.4 high. The longer side wins and the left edge stays, so x
  // runs from 0.2 to 0.6.
  EXPECT_EQ(ZoomInXYAxisPrivate(panel, record, 0.2, 0.4, 0.1, 0.5), 1);
  EXPECT_NEAR(record->zoom_x_min[1], 0.2, 1e-12);
  EXPECT_NEAR(record->zoom_x_max[1], 0.6, 1e-12);
  EXPECT_NEAR(record->zoom_y_max[1] - record->zoom_y_min[1], 0.4, 1e-12);
  // Near the edge the square is shifted back inside.
  EXPECT_EQ(ZoomInXYAxisPrivate(panel, record, 0.8, 0.9, 0.7, 1.0), 2);
  EXPECT_NEAR(record->zoom_x_min[2], 0.6, 1e-12);
  EXPECT_NEAR(record->zoom_x_max[2], 0.9, 1e-12);
  EXPECT_NEAR(record->zoom_y_min[2], 0.7, 1e-12);
  EXPECT_NEAR(record->zoom_y_max[2], 1.0, 1e-12);
}

}  // namespace
