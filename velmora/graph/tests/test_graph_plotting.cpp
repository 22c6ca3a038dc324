// Ranges, y maps and the redraw of diagrams on a graph panel of
// "graph_d.uir": y limits and groups, the common time origin, time curves
// cut at gaps, flagging markers and the plots' z-order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph/graph_colours.h"
#include "graph/graph_control.h"
#include "graph/graph_data_entry.h"
#include "graph/graph_first_plot.h"
#include "graph/graph_hide_plots.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_redraw.h"
#include "graph/graph_tools.h"
#include "graph_control_fixture.h"

namespace {

using PlottingTest = GraphControlTest;

struct Limits {
  double lo, hi;
};

// The limits of a diagram of two values on a plot area 300 pixels high.
Limits limits_after(PlottingTest *t, int panel, graph_datastruct *d, int mode = 0) {
  // The height must be set before the diagram is entered, because the label step depends on how
  // many divisions fit: 300 pixels give the 8.57 used below. The call leaves its results in the
  // diagram, from where the limits are read back.
  t->plot_area_height(panel, 300);
  DatenInDiagrammEintragen(panel, kGrGraph, d, mode);
  return {d->y_range_min, d->y_range_max};
}

// Each case checks the limits, the step and the map together. For -3.2 .. 5.0 the span 8.2 over
// 8.57 divisions gives step 1 and the limits -4 .. 6. As the data lie on both sides of zero, the
// larger side wins and the range becomes -6 .. 6.
TEST_F(PlottingTest, YLimitsFromTheDataOnA300PixelPlot) {
  struct Case {
    double low, high, expectLow, expectHigh, step;
  } cases[] = {
      {-3.2, 5.0, -6, 6, 1},      // step 1, -4 .. 6, made symmetric
      {0, 230, 0, 240, 20},       // 230 / 8.57 divisions gives the step 20
      {225, 235, 224, 236, 1},    // the minimum on the rounded limit goes one step down
  };
  for (const Case &c : cases) {
    graph_datastruct *d = curve_diagram({0, 600}, {c.low, c.high}, 3, 0);
    int panel = show(d);
    ASSERT_GT(panel, 0);
    Limits l = limits_after(this, panel, d);
    EXPECT_DOUBLE_EQ(l.lo, c.expectLow) << c.low << " .. " << c.high;
    EXPECT_DOUBLE_EQ(l.hi, c.expectHigh) << c.low << " .. " << c.high;
    EXPECT_DOUBLE_EQ(d->y_label_step, c.step);
    // The map puts the limits at 0 and 1.
    EXPECT_NEAR(d->y_scale_factor * c.expectLow + d->y_scale_offset, 0, 1e-12);
    // For -6 .. 6 the factor is 1/12 and the offset 0.5, so 6 maps to 1. For 224 .. 236 the offset
    // is no exact binary fraction, hence a tolerance instead of equality.
    EXPECT_NEAR(d->y_scale_factor * c.expectHigh + d->y_scale_offset, 1, 1e-12);
  }
}

// One diagram goes through three kinds of range in turn. Each stage changes only the fields it
// needs and relies on what the stage before left, so the order of the stages matters.
TEST_F(PlottingTest, DigitalFoldedAndManualRanges) {
  graph_datastruct *dig = curve_diagram({0, 600}, {0, 1}, 3, 0);
  int panel = graph_control("DIGKanal 1", dig, 0, 1, "Title", "t [s]", "", 1, 0, 0, 600);
  limits_after(this, panel, dig);
  EXPECT_EQ(dig->y_range_min, 0);
  EXPECT_EQ(dig->y_range_max, 1);
  EXPECT_EQ(dig->y_scale_factor, 1);
  EXPECT_EQ(dig->y_scale_offset, 0);

  // The buffers still hold 0 and 1, so the data minimum of -1 expected below can come only from
  // the folding, not from the samples.
  dig->y_folded = 1;
  std::strcpy(dig->name, "cos phi");
  Limits folded = limits_after(this, panel, dig);
  EXPECT_EQ(dig->y_data_min, -1);
  EXPECT_EQ(dig->y_data_max, 1);
  // Folded values are not widened by a step beyond the rounded range.
  EXPECT_LE(folded.lo, -1);
  EXPECT_GE(folded.hi, 1);
  EXPECT_DOUBLE_EQ(folded.lo, -folded.hi);

  dig->y_folded = 0;
  // With mode 1 the limits come from these two globals and not from the data, without any
  // rounding. The range 0 .. 0.5 gives the factor 1 / 0.5 = 2 and the offset 0.
  m_ManualScaleMin = 0;
  m_ManualScaleMax = 0.5;
  Limits manual = limits_after(this, panel, dig, 1);
  EXPECT_EQ(manual.lo, 0);
  EXPECT_EQ(manual.hi, 0.5);
  EXPECT_DOUBLE_EQ(dig->y_scale_factor, 2);
  EXPECT_DOUBLE_EQ(dig->y_scale_offset, 0);
}

TEST_F(PlottingTest, DiagramsOfOneGroupShareLimitsAndMap) {
  graph_datastruct *a = curve_diagram({0, 600}, {0, 230}, 3, 0);
  int panel = show(a);
  plot_area_height(panel, 300);
  // Without this the next diagrams would not be sure to join the same panel, and only diagrams of
  // one panel can share limits.
  Set_AddPlotsToGraph(panel);
  graph_datastruct *b = curve_diagram({0, 600}, {225, 235}, 3, 0);
  graph_datastruct *c = curve_diagram({0, 600}, {-3.2, 5.0}, 3, 0);
  int one = 1;
  // Attribute 0 separates c from a and b, so it must be set before c is shown and the limits are
  // worked out. The value is passed by address.
  SetGraphDatastrAttribute(c, 0, &one);
  ASSERT_EQ(show(b, 0, "U L2"), panel);
  ASSERT_EQ(show(c, 0, "U L3"), panel);
  ASSERT_EQ(record(panel)->diagram_count, 3);
  // Together a and b span 0 .. 235, which the step 20 rounds up to 240. Had c been counted in, its
  // -3.2 would have pulled the lower limit below 0.
  EXPECT_EQ(a->y_range_min, 0);
  EXPECT_EQ(a->y_range_max, 240);
  EXPECT_EQ(b->y_range_min, a->y_range_min);
  EXPECT_EQ(b->y_range_max, a->y_range_max);
  EXPECT_EQ(b->y_scale_factor, a->y_scale_factor);
  EXPECT_EQ(b->y_scale_offset, a->y_scale_offset);
  EXPECT_EQ(c->y_range_min, -6);
  EXPECT_EQ(c->y_range_max, 6);
}

TEST_F(PlottingTest, CommonTimeOriginAndTimeOfDay) {
  graph_datastruct *first = curve_diagram({0, 600}, {1, 2}, 3, 0);
  int panel = show(first);
  ASSERT_GT(panel, 0);
  graph_panelstruct *ps = record(panel);
  // Two diagrams not yet moved: first x 100 (ranged) and 40 (not yet).
  double *x1 = static_cast<double *>(first->buffers[0].values);
  // The curve was moved to its origin when it was shown. Values are now written straight into its
  // buffer to put it back in an unmoved state, and the stored data limits have to follow by hand.
  x1[0] = 100;
  x1[1] = 700;
  first->x_data_min = 100;
  first->x_data_max = 700;
  graph_datastruct *second = curve_diagram({40, 640}, {3, 4}, 3, 0);
  // The second diagram is put into the panel record by hand, since showing it would already move
  // its x values and leave the redraw nothing to do.
  ps->diagrams[1] = second;
  ps->diagram_count = 2;
  MyPlotXYFirstCall(panel, kGrGraph, second, 1, second->buffers[0].values, second->buffers[1].values, nullptr, 2, 4, 4,
                    1, 24, 0, 1, 0, 1);
  // The smallest x of both diagrams is 40, so 40 is taken from every x and added to the reference:
  // 100 becomes 60, 40 becomes 0, and 1000 becomes 1040. The absolute times stay the same, as 1000
  // + 100 = 1040 + 60.
  Property_SetActiveGraphReferenzTime(1000);
  DatenInDiagrammEintragen(panel, kGrGraph, second, 0);
  EXPECT_EQ(x1[0], 60);
  EXPECT_EQ(static_cast<double *>(second->buffers[0].values)[0], 0);
  EXPECT_EQ(first->x_data_min, 60);
  EXPECT_EQ(second->x_data_min, 0);
  EXPECT_EQ(second->x_data_max, 600);
  EXPECT_EQ(Property_GetActiveGraphReferenzTime(), 1040);
  EXPECT_EQ(ps->reference_time, 1040);

  // Without a reference time the first x becomes it.
  graph_datastruct *absolute = curve_diagram({5000, 5600}, {1, 2}, 3, 0);
  Property_SetActiveGraphReferenzTime(-1.0);
  // The held panel keeps its diagrams, so the next one has to open a panel of its own.
  Set_HoldGraph(panel);
  int absolutePanel = show(absolute, 0, "U L1", 1);
  ASSERT_NE(absolutePanel, panel);
  EXPECT_EQ(Property_GetActiveGraphReferenzTime(), 5000);
  EXPECT_EQ(static_cast<double *>(absolute->buffers[0].values)[0], 0);

  // With 17 as the last argument the x range is a whole day, 0 .. 86400 s, although the data cover
  // only 3600 .. 7200.
  graph_datastruct *day = curve_diagram({3600, 7200}, {1, 2}, 3, 0, 17);
  int dayPanel = show(day, 0, "U L1", 1);
  ASSERT_GT(dayPanel, 0);
  EXPECT_EQ(day->x_data_min, 0);
  EXPECT_EQ(day->x_data_max, 86400);
}

// The x of a plot's first point.
double first_x(const cvi::Plot *p) { return p && !p->x.empty() ? p->x.front() : NAN; }

TEST_F(PlottingTest, TimeCurvesAreCutAtGaps) {
  graph_datastruct *steps = tsh_diagram(series("gap.bin"));
  int panel = show(steps);
  graph_panelstruct *ps = record(panel);
  DatenInGraphEintragen(panel, kGrGraph, ps);
  const graph_bufstruct &b = steps->buffers[1];
  ASSERT_NE(b.segment_plots, nullptr);
  EXPECT_EQ(steps->plot_styles[1].trace_style, VAL_THIN_STEP);
  // A key is the index of the first sample of a piece. The samples lie at 0, 600, 1200, 3000 and
  // 3600 s, so the second piece starts at sample 3. A zero handle ends the list of pieces.
  EXPECT_EQ(b.segment_keys[0], 0);
  EXPECT_EQ(b.segment_keys[1], 3);
  EXPECT_EQ(b.segment_plots[2], 0);
  EXPECT_EQ(b.plot_handle, b.segment_plots[0]);
  // Steps: each piece begins one interval (600 s) before its first point.
  EXPECT_EQ(first_x(plot(panel, b.segment_plots[0])), -600);
  // 3000 - 600 = 2400, and two samples plus the leading point make three points. A missing or
  // empty plot yields NaN, which equals nothing, so the check fails instead of crashing.
  EXPECT_EQ(first_x(plot(panel, b.segment_plots[1])), 2400);
  EXPECT_EQ(plot(panel, b.segment_plots[1])->x.size(), 3u);
  EXPECT_EQ(ps->x_default_min, -600);

  // The same samples under a "max" name are drawn as a plain line. It has no leading interval, so
  // each piece starts at the time of its own first sample.
  graph_datastruct *line = tsh_diagram(series("gap.bin"));
  ASSERT_EQ(show(line, 0, "max U L1"), panel);
  DatenInGraphEintragen(panel, kGrGraph, record(panel));
  EXPECT_EQ(line->plot_styles[1].trace_style, VAL_THIN_LINE);
  EXPECT_EQ(first_x(plot(panel, line->buffers[1].segment_plots[0])), 0);
  EXPECT_EQ(first_x(plot(panel, line->buffers[1].segment_plots[1])), 3000);
}

TEST_F(PlottingTest, EveryPieceIsDrawnBeyondTenThousand) {
  TshSeries s;
  const int n = 12000;
  for (int i = 0; i < n; i++) {
    // Samples 2000 s apart are cut at every step, so each sample becomes a piece of its own and
    // the 12000 samples need 12000 handles.
    s.times.push_back(i * 2000.0);
    s.values.push_back(230.0f + static_cast<float>(i % 3));
    s.status.push_back(0);
  }
  graph_datastruct *d = tsh_diagram(s, 0, false);
  int panel = show(d, 0, "max U L1");
  DatenInGraphEintragen(panel, kGrGraph, record(panel));
  const graph_bufstruct &b = d->buffers[1];
  // The count runs to the zero handle, so the list must have room for one entry more than there
  // are pieces.
  int pieces = 0;
  while (b.segment_plots[pieces]) pieces++;
  EXPECT_EQ(pieces, n);
  EXPECT_EQ(b.segment_keys[n - 1], n - 1);
  EXPECT_EQ(first_x(plot(panel, b.segment_plots[n - 1])), (n - 1) * 2000.0);
}

struct MarkerRect {
  double x1, x2;
};

// Markers come in pairs, a line and then a rectangle, and a zero handle ends the list. On the step
// curve the rectangle covers the interval before the flagged sample, 0 .. 600. On the "max" curve
// it has no width and stands at 600.
TEST_F(PlottingTest, FlaggingMarkersFollowTheStretchRules) {
  struct Case {
    const char *name;
    double from, to;
  } cases[] = {{"U L1", 0, 600}, {"max U L1", 600, 600}};
  for (const Case &c : cases) {
    graph_datastruct *d = tsh_diagram(series("one_flag.bin"));
    int panel = show(d, 0, c.name);
    DatenInGraphEintragen(panel, kGrGraph, record(panel));
    const int *f = d->buffers[1].flag_plots;
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f[0], 0);
    ASSERT_NE(f[1], 0);
    EXPECT_EQ(f[2], 0) << c.name;
    const cvi::Plot *line = plot(panel, f[0]), *rect = plot(panel, f[1]);
    ASSERT_TRUE(line && rect);
    EXPECT_EQ(line->x[0], c.from) << c.name;
    EXPECT_EQ(line->color, 0xFBBF84);
    EXPECT_EQ(rect->x[0], c.from) << c.name;
    EXPECT_EQ(rect->x[1], c.to) << c.name;
    // The y map puts the limits at 0 and 1, so this rectangle fills the full height whatever the
    // values are.
    EXPECT_EQ(rect->y[0], 0);
    EXPECT_EQ(rect->y[1], 1);
    EXPECT_EQ(rect->fillColor, 0xFBBF84);
  }

  graph_datastruct *iso = tsh_diagram(series("isolated.bin"));
  int panel = show(iso);
  // Hidden markers are still plotted, only invisible, so their handles must exist. The ten handles
  // below are five pairs, which makes f[3] the rectangle of the second pair.
  record(panel)->flagging_hidden = 1;
  DatenInGraphEintragen(panel, kGrGraph, record(panel));
  const int *f = iso->buffers[1].flag_plots;
  for (int k = 0; k < 10; k++) {
    const cvi::Plot *p = plot(panel, f[k]);
    ASSERT_NE(p, nullptr) << k;
    EXPECT_FALSE(p->visible) << k;
  }
  EXPECT_EQ(f[10], 0);
  // Each isolated value: from the previous x to its own.
  EXPECT_EQ(plot(panel, f[3])->x[0], 0);
  EXPECT_EQ(plot(panel, f[3])->x[1], 2000);
  // Drawn again: the old markers go, as many new ones come.
  std::vector<int> before = front_to_back(panel);
  DatenInGraphEintragen(panel, kGrGraph, record(panel));
  // Markers left over from the first drawing would raise the number of plots by ten.
  EXPECT_EQ(front_to_back(panel).size(), before.size());
}

TEST_F(PlottingTest, ZOrderPutsTheFrontDiagramFirstAndFlagRectanglesLast) {
  graph_datastruct *flagged = tsh_diagram(series("level_time.bin"));
  int panel = show(flagged);
  Set_AddPlotsToGraph(panel);
  graph_datastruct *other = tsh_diagram(series("gap.bin"));
  ASSERT_EQ(show(other, 0, "U L2"), panel);
  graph_panelstruct *ps = record(panel);
  DatenInGraphEintragen(panel, kGrGraph, ps);
  // The last argument is the index of the diagram to bring forward, here the one added second. It
  // is called after the drawing because it orders plots that already exist.
  GraphPlotZPlanePositionFestlegen(panel, kGrGraph, ps, 1);
  std::vector<int> order = front_to_back(panel);
  const int *front = other->buffers[1].segment_plots;
  ASSERT_EQ(order[0], front[0]);
  ASSERT_EQ(order[1], front[1]);
  EXPECT_EQ(order[2], flagged->buffers[1].segment_plots[0]);
  const int *f = flagged->buffers[1].flag_plots;
  ASSERT_NE(f[1], 0);
  EXPECT_EQ(order.back(), f[1]) << "the flag rectangle lies behind everything";
  // The flag line lies in front of the x grid.
  auto at = [&](int handle) { return std::find(order.begin(), order.end(), handle) - order.begin(); };
  ASSERT_NE(ps->x_grid_plots, nullptr);
  // A smaller position is nearer the front, so from front to back come the y grid, the flag line
  // and the x grid.
  EXPECT_LT(at(f[0]), at(ps->x_grid_plots[0]));
  EXPECT_GT(at(f[0]), at(ps->y_grid_plots[0]));
}

}  // namespace
