// Labels, grid lines and limit curves as the run-time draws them: the PNG
// sampled at the columns and rows the test computes from the read-back plot
// area and axis ranges, the SVG checked by xmllint and for its label texts.
#include <gtest/gtest.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "graph/graph_axes.h"
#include "rendered_image.h"
#include "shell/tests/service_doubles.h"

namespace {

int cbema_key(const char *key, int, int *values) {
  if (std::string(key) != "active_cbema") return 2;
  values[0] = 1;
  return 0;
}

class RenderedAxesTest : public GraphAxesTest {
 protected:
  void SetUp() override {
    GraphAxesTest::SetUp();
    diagram->buffers[1].plot_handle = 1;
    diagram->x_axis_kind = 2;
    SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  }
  struct Area {
    int left, top, width, height;
    double xMin, xMax, yMin, yMax;
  };
  Area area() const {
    Area a{};
    GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_LEFT, &a.left);
    GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_TOP, &a.top);
    GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_WIDTH, &a.width);
    GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_HEIGHT, &a.height);
    int mode = 0;
    GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &a.xMin, &a.xMax);
    GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &a.yMin, &a.yMax);
    return a;
  }
  static int column(const Area &a, double share) { return a.left + static_cast<int>(std::lround(share * (a.width - 1))); }
  static int row(const Area &a, double y) {
    return a.top + static_cast<int>(std::lround((a.yMax - y) / (a.yMax - a.yMin) * (a.height - 1)));
  }
  std::string file(const std::string &name) const { return dir_ + "/" + name; }
};

TEST_F(RenderedAxesTest, GridLinesAndLabelTextsWhereTheLabelsAre) {
  record->x_default_max = 86400;
  diagram->y_range_max = 240;
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  Area a = area();
  ASSERT_EQ(a.xMax, 86400);
  std::string png = file("day.png"), svg = file("day.svg");
  ASSERT_EQ(cvi_render_ctrl_png(panel, graph, png.c_str()), 0);
  RenderedPng image(png);
  ASSERT_TRUE(image.ok());
  int midRow = a.top + a.height / 2, midColumn = a.left + a.width / 2;
  for (int k = 1; k <= 8; k++) {
    int x = column(a, k * 10000.0 / 86400);
    EXPECT_TRUE(image.near(x, midRow + 7, 0x808080)) << "x grid line of " << k * 10000 << " at column " << x;
    int between = column(a, (k * 10000.0 + 5000) / 86400);
    EXPECT_FALSE(image.near(between, midRow + 7, 0x808080)) << "no line at " << k * 10000 + 5000;
  }
  for (int v = 20; v <= 220; v += 20) {
    int y = row(a, v);
    EXPECT_TRUE(image.near(midColumn + 7, y, 0x808080)) << "y grid line of " << v << " at row " << y;
  }

  ASSERT_EQ(cvi_render_ctrl_svg(panel, graph, svg.c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);
  auto texts = svg_text_positions(svg);
  // Labels of equal width stand as far apart as their columns and rows.
  for (int k = 1; k < 8; k++) {
    std::string left = std::to_string(10 * k) + "e3", right = std::to_string(10 * (k + 1)) + "e3";
    ASSERT_TRUE(texts.count(left) && texts.count(right)) << left;
    double apart = texts[right].first - texts[left].first;
    EXPECT_NEAR(apart, column(a, (k + 1) * 10000.0 / 86400) - column(a, k * 10000.0 / 86400), 2) << left;
  }
  for (int v = 100; v < 220; v += 20) {
    std::string low = std::to_string(v), high = std::to_string(v + 20);
    ASSERT_TRUE(texts.count(low) && texts.count(high)) << low;
    EXPECT_NEAR(texts[low].second - texts[high].second, row(a, v) - row(a, v + 20), 2) << low;
    // Baseline a little below the row: the text is centred on it.
    EXPECT_NEAR(texts[low].second, row(a, v) + 5, 6) << low;
  }
}

TEST_F(RenderedAxesTest, CbemaCurveOnTheLogarithmicAxis) {
  Standins_SetDefinitionLookup(cbema_key);
  diagram->file_type_kind = 14;
  record->x_default_min = 0.01;
  record->x_default_max = 10;
  record->log_x_active = 1;
  diagram->y_range_max = 100;
  diagram->y_scale_factor = 1.0 / 300;
  diagram->y_scale_offset = 0;
  MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
  Area a = area();
  ASSERT_DOUBLE_EQ(a.xMin, 0.0001);
  ASSERT_DOUBLE_EQ(a.xMax, 1000);
  std::string png = file("cbema.png");
  ASSERT_EQ(cvi_render_ctrl_png(panel, graph, png.c_str()), 0);
  RenderedPng image(png);
  ASSERT_TRUE(image.ok());
  // 1 ms is one of seven decades in; y = 106 + e^(-0.2573 + 3 * 1.3813) = 154.7 %.
  int x = column(a, (std::log10(0.001) - std::log10(0.0001)) / (std::log10(1000.0) - std::log10(0.0001)));
  int y = row(a, 154.7 / 300);
  EXPECT_TRUE(image.near(x, y, 0x00FF00)) << "at " << x << "," << y;
  EXPECT_FALSE(image.near(x, row(a, 0.75), 0x00FF00)) << "not at 225 %";
}

// The labels the renderer draws on one axis of the graph, in its order
// along the axis: each label's start and end there (its own text metrics).
std::vector<std::pair<double, double>> drawn_labels(int panel, int graph, int axis) {
  std::vector<CviDrawnText> texts;
  EXPECT_EQ(cvi_render_panel_texts(panel, &texts), 0);
  const std::string role = "axis " + std::to_string(panel) + ":" + std::to_string(graph) + ":" + std::to_string(axis);
  std::vector<std::pair<double, double>> along;
  for (const CviDrawnText &t : texts)
    if (t.role == role)
      along.push_back(axis == VAL_XAXIS ? std::make_pair(t.left, t.left + t.width) : std::make_pair(t.top, t.top + t.height));
  std::sort(along.begin(), along.end());
  return along;
}

// The narrowest gap between neighbouring labels (a large number for fewer than two).
double narrowest_gap(const std::vector<std::pair<double, double>> &along) {
  double gap = 1e9;
  for (size_t k = 1; k < along.size(); k++) gap = std::min(gap, along[k].first - along[k - 1].second);
  return gap;
}

// Time labels over ten minutes to fourteen days, absolute and relative, on
// graphs 400 to 1900 pixels wide: no two the renderer draws stand closer
// than 8 pixels, measured with its own text metrics; nor do the value
// labels of y axes on graphs 150 to 1000 pixels high, or number labels on x.
TEST_F(RenderedAxesTest, LabelsOfOneAxisNeverOverlapOrTouch) {
  const double kStart = 3918592033;  // 2024-03-05 01:47:13 UTC, seconds since 1900
  const double spans[] = {600,    900,    1200,   1800,   2700,   3600,   5400,    9000,    14400,
                          21600,  43200,  86400,  172800, 302400, 604800, 864000, 1209600};
  const int widths[] = {400, 500, 650, 800, 1000, 1200, 1450, 1700, 1900};
  diagram->x_axis_kind = 3;
  record->start_time = kStart;
  diagram->y_range_min = 200;
  diagram->y_range_max = 260;
  int checked = 0;
  for (int absolute : {1, 0})
    for (int width : widths)
      for (double span : spans) {
        SetPanelAttribute(panel, ATTR_WIDTH, width + 40);
        SetCtrlAttribute(panel, graph, ATTR_WIDTH, width);
        record->time_absolute = absolute;
        record->x_default_min = 0;
        record->x_default_max = span;
        MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
        const auto along = drawn_labels(panel, graph, VAL_XAXIS);
        EXPECT_GE(along.size(), 2u) << span << " s on " << width << " px";
        EXPECT_GE(narrowest_gap(along), 8) << (absolute ? "absolute" : "relative") << " times over " << span
                                           << " s on a graph " << width << " px wide";
        checked++;
      }
  EXPECT_EQ(checked, 2 * 9 * 17);
  // Value labels: y ranges of several magnitudes on graphs of several heights.
  const struct {
    double min, max;
  } ranges[] = {{0, 240}, {225, 235}, {49.9, 50.1}, {-0.002, 0.002}, {0, 1.3e6}, {-400, 400}, {0.1, 0.17}};
  diagram->x_axis_kind = 2;
  for (int height : {150, 200, 300, 450, 700, 1000})
    for (const auto &r : ranges) {
      SetPanelAttribute(panel, ATTR_HEIGHT, height + 40);
      SetCtrlAttribute(panel, graph, ATTR_HEIGHT, height);
      diagram->y_range_min = r.min;
      diagram->y_range_max = r.max;
      record->x_default_min = r.min;
      record->x_default_max = r.max;
      for (int width : {400, 1000}) {
        SetCtrlAttribute(panel, graph, ATTR_WIDTH, width);
        MySetAxisRange(panel, graph, diagram, 1, 0, 0, 1, 0, 0);
        EXPECT_GE(narrowest_gap(drawn_labels(panel, graph, VAL_LEFT_YAXIS)), 8)
            << r.min << " .. " << r.max << " on a graph " << height << " px high";
        EXPECT_GE(narrowest_gap(drawn_labels(panel, graph, VAL_XAXIS)), 8)
            << r.min << " .. " << r.max << " across a graph " << width << " px wide";
      }
    }
}

}  // namespace
