// Labels, grid lines and limit curves as the run-time draws them: the PNG
// sampled at the columns and rows the test computes from the read-back plot
// area and axis ranges, the SVG checked by xmllint and for its label texts.
#include <gtest/gtest.h>
#include <cairo.h>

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

}  // namespace
