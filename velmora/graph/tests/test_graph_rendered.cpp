// A TSH level-time diagram with a gap and a flagged stretch, shown through
// graph_control and drawn: the PNG sampled where the test computes the
// steps, the gap and the flagging rectangle from the read-back plot area,
// axis ranges and y map; the SVG checked by xmllint for its y labels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "graph/graph_control.h"
#include "graph/graph_data_entry.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_redraw.h"
#include "graph_control_fixture.h"
#include "rendered_image.h"

namespace {

class RenderedGraphTest : public GraphControlTest {
 protected:
  struct Area {
    int left, top, width, height;
    double xMin, xMax, yMin, yMax;
  };
  Area area(int panel) const {
    Area a{};
    GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_LEFT, &a.left);
    GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_TOP, &a.top);
    GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH, &a.width);
    GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT, &a.height);
    int mode = 0;
    GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &a.xMin, &a.xMax);
    GetAxisScalingMode(panel, kGrGraph, VAL_LEFT_YAXIS, &mode, &a.yMin, &a.yMax);
    return a;
  }
  static int column(const Area &a, double x) {
    return a.left + static_cast<int>(std::lround((x - a.xMin) / (a.xMax - a.xMin) * (a.width - 1)));
  }
  // A value through the diagram's map.
  static int row(const Area &a, const graph_datastruct *d, double value) {
    double y = d->y_scale_factor * value + d->y_scale_offset;
    return a.top + static_cast<int>(std::lround((a.yMax - y) / (a.yMax - a.yMin) * (a.height - 1)));
  }
};

TEST_F(RenderedGraphTest, LevelTimeDiagramWithGapAndFlaggedStretch) {
  const TshSeries s = series("level_time.bin");
  // 14 December 2023, 00:00 (seconds since 1900); the times count from it.
  const double start = 3911500800.0;
  Property_SetActiveGraphReferenzTime(start);
  graph_datastruct *d = tsh_diagram(s);
  int panel = show(d, 0, "U L1", 1, start, start + 12600);
  ASSERT_GT(panel, 0);
  plot_area_height(panel, 300);
  graph_panelstruct *ps = record(panel);
  DatenInDiagrammEintragen(panel, kGrGraph, d, 0);
  DatenInGraphEintragen(panel, kGrGraph, ps);
  // 226 .. 234 V over 8.57 divisions: step 1, limits 225 .. 235.
  ASSERT_EQ(d->y_range_min, 225);
  ASSERT_EQ(d->y_range_max, 235);
  const Area a = area(panel);
  ASSERT_EQ(a.xMin, -600) << "the leading interval is in view";

  const std::string png = file("level.png"), svg = file("level.svg");
  ASSERT_EQ(cvi_render_ctrl_png(panel, kGrGraph, png.c_str()), 0);
  RenderedPng image(png);
  ASSERT_TRUE(image.ok());
  const int curve = d->plot_styles[1].colour;
  ASSERT_EQ(curve, 0x0000FF);

  // Every step of both pieces, the leading intervals included.
  const std::vector<double> &t = s.times;
  for (size_t i = 0; i < t.size(); i++) {
    const bool pieceStart = i == 0 || t[i] - t[i - 1] > 1140;
    if (pieceStart) {
      int x = column(a, t[i] - 300), y = row(a, d, s.values[i]);
      EXPECT_TRUE(image.near(x, y, curve)) << "leading interval before " << t[i] << " at " << x << "," << y;
    }
    if (i + 1 < t.size() && t[i + 1] - t[i] <= 1140) {
      int x = column(a, (t[i] + t[i + 1]) / 2), y = row(a, d, s.values[i]);
      EXPECT_TRUE(image.near(x, y, curve)) << "step at " << t[i] << " at " << x << "," << y;
    }
  }
  // Across the gap (5400 .. 8400 s, the second piece's leading interval
  // begins at 8400) no line joins the pieces at either level.
  for (double x = 5700; x <= 8100; x += 300)
    for (double v : {226.0, 234.0}) EXPECT_FALSE(image.near(column(a, x), row(a, d, v), curve)) << x << " " << v;

  // The flagging rectangle spans 1200 .. 2400 s (steps: the stretch opens at
  // the previous value). Inside it, away from the curve's levels and the
  // grid, its colour shows; outside it the plot background.
  const int flag = graph_state.m_AktuelleFlaggingFarben;
  int background = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_BGCOLOR, &background);
  const int between = (row(a, d, 229) + row(a, d, 230)) / 2;
  std::vector<int> gridColumns;
  int items = 0;
  GetNumAxisItems(panel, kGrGraph, VAL_XAXIS, &items);
  for (int k = 0; k < items; k++) {
    char text[64];
    double value = 0;
    GetAxisItem(panel, kGrGraph, VAL_XAXIS, k, text, &value);
    gridColumns.push_back(column(a, value));
  }
  // Away from the x grid and from the steps' vertical edges.
  for (double time : t) gridColumns.push_back(column(a, time));
  auto clear_of_grid = [&](int x) {
    for (int g : gridColumns)
      if (std::abs(g - x) < 3) return false;
    return true;
  };
  int inside = 0, outside = 0;
  for (double x = 1250; x < 2400; x += 50) {
    int c = column(a, x);
    if (!clear_of_grid(c)) continue;
    EXPECT_EQ(image.at(c, between), flag) << "inside the rectangle at " << x;
    inside++;
  }
  for (double x = 3100; x < 5300; x += 100) {
    int c = column(a, x);
    if (!clear_of_grid(c)) continue;
    EXPECT_EQ(image.at(c, between), background) << "outside at " << x;
    outside++;
  }
  EXPECT_GT(inside, 3);
  EXPECT_GT(outside, 3);

  ASSERT_EQ(cvi_render_ctrl_svg(panel, kGrGraph, svg.c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);
  auto texts = svg_text_positions(svg);
  // Labels every volt from 225 to 235, centred on their rows.
  for (int v = 225; v <= 235; v++) {
    const std::string label = std::to_string(v);
    ASSERT_TRUE(texts.count(label)) << label;
    EXPECT_NEAR(texts[label].second, row(a, d, v) + 5, 6) << label;
  }

  // Shown again, the new diagram replaces it on the same panel.
  graph_datastruct *again = tsh_diagram(s);
  ASSERT_EQ(show(again, 0, "U L1", 1, start, start + 12600), panel);
  ASSERT_EQ(record(panel)->diagram_count, 1);
  EXPECT_EQ(record(panel)->diagrams[0], again);
  DatenInGraphEintragen(panel, kGrGraph, record(panel));
  int plots = 0;
  GetPlotHandles(panel, kGrGraph, nullptr, 0, &plots);
  EXPECT_GT(plots, 0);
}

}  // namespace
