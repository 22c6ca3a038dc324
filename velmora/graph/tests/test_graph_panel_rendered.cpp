// A graph panel with a voltage and a current diagram of the Python-written
// TSH series, shown by the finishing call and drawn: the PNG shows each
// curve's colour where the test computes its steps from the read-back plot
// area and each diagram's y map; the SVG holds the labels of both y axes at
// the rows computed the same way and the read-outs of both cursors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_readouts.h"
#include "graph_panel_fixture.h"
#include "rendered_image.h"
#include "shell/main_window.h"

namespace {

struct SvgText {
  std::string text;
  double x, y;
};

// Every text element of the SVG in document order (equal texts kept).
std::vector<SvgText> svg_texts(const std::string &svg) {
  std::vector<SvgText> found;
  std::string command = "xmllint --xpath \"//*[local-name()='text']\" '" + svg + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return found;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  size_t at = 0;
  while ((at = out.find("<text", at)) != std::string::npos) {
    size_t close = out.find('>', at), end = out.find("</text>", at);
    if (close == std::string::npos || end == std::string::npos) break;
    std::string tag = out.substr(at, close - at);
    auto attr = [&](const char *name) {
      size_t p = tag.find(std::string(name) + "=\"");
      return p == std::string::npos ? NAN : std::strtod(tag.c_str() + p + std::strlen(name) + 2, nullptr);
    };
    std::string text = out.substr(close + 1, end - close - 1);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    found.push_back({text, attr("x"), attr("y")});
    at = end;
  }
  return found;
}

// Inside the main window, so that the panel is a child window with its
// title bar.
class RenderedPanel : public GraphPanelTest {
 protected:
  void SetUp() override {
    GraphPanelTest::SetUp();
    ASSERT_EQ(DiplayMainPanel(), 0);
  }
  void TearDown() override {
    GraphPanelTest::TearDown();
    MainWindow_ResetForTests();
  }
};

TEST_F(RenderedPanel, VoltageAndCurrentDiagramsWithAxisLabelsAndReadouts) {
  const double start = 3913056000.0 + 600;  // 2024-01-01 00:10 UTC
  Property_SetActiveGraphReferenzTime(start);
  const TshSeries s = series("level_time.bin");
  graph_datastruct *u = tsh_diagram(s);
  int panel = graph_control("U L1", u, 0, 1, "Title", "t [s]", "U [V]", 1, 0, start, start + 12600);
  ASSERT_GT(panel, 0);
  Set_AddPlotsToGraph(panel);
  TshSeries current = s;
  for (float &v : current.values) v = v / 46.0f;  // 4.9 .. 5.1 A
  graph_datastruct *i = tsh_diagram(current);
  ASSERT_EQ(graph_control("I L1", i, 0, 1, "Title", "t [s]", "I [A]", 1, 0, start, start + 12600), panel);
  plot_area_height(panel, 300);
  ASSERT_EQ(GraphPanelFormatierenUndAnzeigen(panel), 0);
  graph_panelstruct *ps = record(panel);
  ASSERT_EQ(ps->diagram_count, 2);
  ASSERT_EQ(ps->left_diagram, 0);
  ASSERT_EQ(ps->right_diagram, 1);

  int graphTop = 0, graphLeft = 0, areaTop = 0, areaLeft = 0, areaWidth = 0, areaHeight = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_TOP, &graphTop);
  GetCtrlAttribute(panel, kGrGraph, ATTR_LEFT, &graphLeft);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_TOP, &areaTop);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_LEFT, &areaLeft);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH, &areaWidth);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT, &areaHeight);
  int mode = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &xMin, &xMax);
  GetAxisScalingMode(panel, kGrGraph, VAL_LEFT_YAXIS, &mode, &yMin, &yMax);
  // Panel rows and columns of a value of a diagram and of an x value.
  auto row = [&](const graph_datastruct *d, double v) {
    const double mapped = d->y_scale_factor * v + d->y_scale_offset;
    return graphTop + areaTop + std::lround((yMax - mapped) / (yMax - yMin) * (areaHeight - 1));
  };
  auto column = [&](double x) {
    return graphLeft + areaLeft + std::lround((x - xMin) / (xMax - xMin) * (areaWidth - 1));
  };

  // The curves before the cursors' cross-hairs are placed over them.
  const std::string png = file("panel.png");
  ASSERT_EQ(cvi_render_panel_png(panel, png.c_str()), 0);
  RenderedPng image(png);
  ASSERT_TRUE(image.ok());
  for (const graph_datastruct *d : {u, i}) {
    const int colour = d->plot_styles[1].colour;
    const TshSeries &series = d == u ? s : current;
    for (size_t k = 0; k + 1 < series.times.size(); k++) {
      if (series.times[k + 1] - series.times[k] > 1140) continue;
      const int x = column((series.times[k] + series.times[k + 1]) / 2), y = row(d, series.values[k]);
      EXPECT_TRUE(image.near(x, y, colour)) << std::hex << colour << std::dec << " step at " << series.times[k];
    }
  }
  // Both cursors on the first sample after the leading interval.
  snap(panel, 1, u->buffers[1].segment_plots[0], 1);
  snap(panel, 2, i->buffers[1].segment_plots[0], 2);
  anzeige_aktual(panel, ps);
  const std::string x1 = field(panel, kReadX1), x2 = field(panel, kReadX2);
  EXPECT_EQ(x1, gmt({start})[0].time);
  EXPECT_EQ(x2, gmt({start + 600})[0].time);

  const std::string svg = file("panel.svg");
  ASSERT_EQ(cvi_render_panel_svg(panel, svg.c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);
  const std::vector<SvgText> texts = svg_texts(svg);
  auto has = [&](const std::string &t) {
    for (const SvgText &e : texts)
      if (e.text.find(t) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(x1)) << "cursor 1's time";
  EXPECT_TRUE(has(x2)) << "cursor 2's time";
  // The y labels, on the graph drawn alone (its own coordinates): numbers
  // left of the plot area belong to the voltage, right of it to the
  // current; each stands centred on its value's row (the renderer's text
  // box is 11 pixels high, its baseline 4 below the row). Both diagrams
  // share one y scale here.
  const std::string graphSvg = file("graph.svg");
  ASSERT_EQ(cvi_render_ctrl_svg(panel, kGrGraph, graphSvg.c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout '" + graphSvg + "'").c_str()), 0);
  int left = 0, right = 0;
  for (const SvgText &e : svg_texts(graphSvg)) {
    char *end = nullptr;
    const double v = std::strtod(e.text.c_str(), &end);
    if (end == e.text.c_str() || *end) continue;
    if (e.y > areaTop + areaHeight + 8) continue;  // an x label (a date "01.01" reads as a number)
    if (e.x < areaLeft - 2) {
      EXPECT_NEAR(e.y, row(u, v) - graphTop + 4, 2) << "left label " << e.text;
      left++;
    } else if (e.x > areaLeft + areaWidth + 2) {
      EXPECT_NEAR(e.y, row(i, v) - graphTop + 4, 2) << "right label " << e.text;
      right++;
    }
  }
  EXPECT_GE(left, 3);
  EXPECT_GE(right, 3);
  // The captions of both y axes stand upright at the graph's outer edges,
  // level with the plot area's middle (the text layer's baseline 11 below).
  bool leftCaption = false, rightCaption = false;
  int graphWidth = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, &graphWidth);
  for (const SvgText &e : svg_texts(graphSvg)) {
    if (std::fabs(e.y - (areaTop + areaHeight / 2.0 + 11)) > 2) continue;
    if (e.text == "U [V]" && e.x >= 0 && e.x < areaLeft) leftCaption = true;
    if (e.text == "I [A]" && e.x > areaLeft + areaWidth && e.x <= graphWidth) rightCaption = true;
  }
  EXPECT_TRUE(leftCaption) << "U [V] left of the plot area";
  EXPECT_TRUE(rightCaption) << "I [A] right of the plot area";
  // The title is the panel's, in its title bar: drawn with the panel inside
  // its parent.
  char title[300] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "Title");
  int parent = 0;
  GetPanelAttribute(panel, ATTR_PANEL_PARENT, &parent);
  ASSERT_GT(parent, 0);
  {
    const std::string parentSvg = file("parent.svg");
    ASSERT_EQ(cvi_render_panel_svg(parent, parentSvg.c_str()), 0);
    EXPECT_EQ(std::system(("xmllint --noout '" + parentSvg + "'").c_str()), 0);
    bool titled = false;
    for (const SvgText &e : svg_texts(parentSvg)) titled = titled || e.text == "Title";
    EXPECT_TRUE(titled) << "the title bar carries the title";
  }

  EXPECT_NE(u->plot_styles[1].colour, i->plot_styles[1].colour);
}

}  // namespace
