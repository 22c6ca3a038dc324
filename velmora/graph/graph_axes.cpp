/*
 * Sets the x and y ranges of a graph control for one diagram and redraws what depends on them.
 * ZoomInXYAxisPrivate corrects the wanted range, calls MySetAxisRange for each y axis in use and
 * records the result as a zoom level. MySetAxisRangeNew does the work: it finds the panel's record
 * in the callback data, settles x, then y, and adds marker and limit curves last, because they are
 * placed by the finished scales. The y axis to be set must be active before the call. Plot handles
 * are kept in the panel record, so that the next call can delete them.
 */
#include "graph_axes.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "axis_items.h"
#include "axis_labels.h"
#include "axis_rounding.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "evaluation/cbema_curve.h"
#include "graph_colours.h"
#include "graph_dates.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_tools.h"
#include "graph_redraw.h"
#include "graph_time_base.h"
#include "graph_tools.h"
#include "shell/shell_services.h"

namespace {
const int kPhasorPlane = 101;
const int kEventDiagram = 14;
const int kTimeGraph = 1;
const int kMarkerControl = 3;
const int kLinearGridColour = 0x808080;
const int kMarkerColour = 0xFF0000;
const int kLimitColour = 0x00FF00;
const int kLimitLineWidth = 2;
const double kFarAway = 1e32;
const double kArrowShare = 0.033;
const double kTinyTime = 1e-6;
const double kSmallestZoomShare = 0.0001;
const int kFineExponent = -8;

graph_panelstruct *panel_record(int panel) {
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  return static_cast<graph_panelstruct *>(data);
}

// Goes from axis units back to data units with the diagram's factor and offset. Zoom ranges arrive
// in axis units, while steps and labels are worked out in data units.
double unmap_y(const graph_datastruct *d, double v) {
  double out = v;
  MyInversLinEv1D(&v, VAL_DOUBLE, 1, d->y_scale_factor, d->y_scale_offset, &out);
  return out;
}

bool has_plot(const graph_datastruct *d) {
  for (int b = 1; b < d->buffer_count && b < kGraphBuffers; b++)
    if (d->buffers[b].plot_handle > 0) return true;
  return false;
}

int x_label_kind(const graph_datastruct *d, const graph_panelstruct *ps) {
  if (d->x_axis_kind == 3 || d->x_axis_kind == 5)
    return GraphToolPanel_TimeAbsolute(ps) ? kLabelsAbsoluteTime : kLabelsRelativeTime;
  switch (d->x_value_kind) {
    case 1: return kLabelsSI;
    case 2: return kLabelsPercent;
    case 6: return kLabelsClasses;
    case 7: return kLabelsGroups;
    case 8: return kLabelsValues;
    default: return kLabelsNumbers;
  }
}

float plot_extent(int panel, int graph, int attribute, int perDivision) {
  int pixels = 0;
  GetCtrlAttribute(panel, graph, attribute, &pixels);
  return static_cast<float>(pixels) / static_cast<float>(perDivision);
}

double plot_pixels(int panel, int graph, int attribute) {
  int pixels = 0;
  GetCtrlAttribute(panel, graph, attribute, &pixels);
  return pixels;
}

// The label range: low rounded down, high a whole number of steps above.
void label_range(double min, double max, double step, double *low, double *high) {
  // Example with min 12, max 20, step 5: low is 10; the distance 10 is an exact multiple and still
  // moves a step up to 15, so high is 25. Rounding the distance instead of max keeps high a whole
  // number of steps from low.
  round_minmax(min, step, low, 0, 1);
  double above = 0;
  round_minmax(max - *low, step, &above, 0, 0);
  *high = *low + above;
}

void add_aux(graph_panelstruct *ps, int plot) {
  if (plot > 0 && graph_plotlist_add(&ps->aux_plots, plot) != 0)
    std::fprintf(stderr, "velmora: no memory for another auxiliary line\n");
}

int red_line(int panel, int graph, graph_panelstruct *ps, double x1, double y1, double x2, double y2) {
  int plot = PlotLine(panel, graph, x1, y1, x2, y2, kMarkerColour);
  if (plot > 0) SetPlotAttribute(panel, graph, plot, ATTR_PLOT_LINE_WIDTH, graph_state.cmTriggerTime_LineWidth);
  add_aux(ps, plot);
  return plot;
}

// The diagram's own trigger time wins and is copied into the control; without one the control's
// value is used, relative to the panel's start. Within the diagram's time span the marker is a
// vertical line, outside it an arrow at the left or right edge at half height.
void draw_marker(int panel, int graph, graph_datastruct *ds, graph_panelstruct *ps) {
  double control = 0;
  GetCtrlVal(panel, kMarkerControl, &control);
  double markerX;
  bool fromControl = false;
  if (ds->marker_time > 0) {
    markerX = ds->marker_time - ds->start_time;
    SetCtrlVal(panel, kMarkerControl, ds->marker_time);
  } else {
    markerX = control - ps->start_time;
    // Written as a negation so that a NaN is refused as well as zero and negative values.
    if (!(markerX > 0)) return;
    fromControl = true;
  }
  int mode = 0;
  double a = 0, b = 0, c = 0, d = 0;
  GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &a, &b);
  GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &c, &d);
  double dx = kArrowShare * (b - a), mid = (c + d) / 2, dy = kArrowShare * (d - c);
  double t = ds->marker_time;
  if (fromControl && graph_state.icon_graphpanel[2] != 0) {
    red_line(panel, graph, ps, markerX, -kFarAway, markerX, kFarAway);
  } else if (markerX >= 0 && ds->start_time <= t && t <= ds->end_time) {
    red_line(panel, graph, ps, markerX, -kFarAway, markerX, kFarAway);
  } else if (kTinyTime < t && t < ds->start_time) {
    red_line(panel, graph, ps, a, mid, a + dx, mid + dy);
    red_line(panel, graph, ps, a, mid, a + dx, mid - dy);
  } else if (t > kTinyTime && t > ds->end_time) {
    red_line(panel, graph, ps, b - dx, mid + dy, b, mid);
    red_line(panel, graph, ps, b - dx, mid - dy, b, mid);
  }
}

// Three constants of a CBEMA curve, all defaults when one is missing.
void cbema_constants(const char *const keys[3], const float defaults[3], float k[3]) {
  // One failed key resets all three, including those already read, so that a curve is not built
  // from a mix of configured and default constants.
  for (int i = 0; i < 3; i++)
    if (services::get_float(keys[i], 1, &k[i]) != 0) {
      for (int j = 0; j < 3; j++) k[j] = defaults[j];
      return;
    }
}

void ansi_points(const char *xKey, const char *yKey, const float xDefaults[4], const float yDefaults[4], float x[4],
                 float y[4]) {
  // Exponents of ten for x, plain values for y: -2 becomes x = 0.01. A failure of either list
  // replaces both, which keeps the pairs together.
  float ex[4], ey[4];
  if (services::get_float(xKey, 4, ex) != 0 || services::get_float(yKey, 4, ey) != 0) {
    for (int i = 0; i < 4; i++) {
      ex[i] = xDefaults[i];
      ey[i] = yDefaults[i];
    }
  }
  for (int i = 0; i < 4; i++) {
    x[i] = static_cast<float>(std::pow(10.0, ex[i]));
    y[i] = ey[i];
  }
}

void draw_tolerance_curves(int panel, graph_datastruct *ds, graph_panelstruct *ps) {
  int cbema = 0;
  // Without the key the definition shows the ANSI-type curves, as the
  // tolerance-curve editor does.
  if (services::get_int("active_cbema", 1, &cbema) != 0) cbema = 0;
  if (cbema == 1) {
    static const char *const upperKeys[3] = {"const_K1", "const_K2", "const_K3"};
    static const char *const lowerKeys[3] = {"const_K1_down", "const_K2_down", "const_K3_down"};
    static const float upperDefaults[3] = {106.0f, -0.2573f, 1.3813f};
    static const float lowerDefaults[3] = {87.0f, 1.5564f, 1.3994f};
    std::vector<float> x(kCbemaPoints), y(kCbemaPoints);
    for (int upper = 1; upper >= 0; upper--) {
      float k[3];
      cbema_constants(upper ? upperKeys : lowerKeys, upper ? upperDefaults : lowerDefaults, k);
      GenerateCBEMA(x.data(), y.data(), k[0], k[1], k[2], 0, upper);
      add_aux(ps, PlotCbemaAnsiGrenzWertLinie(panel, ds, x.data(), y.data(), kCbemaPoints, VAL_FLOAT, VAL_FLOAT,
                                              VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID));
    }
    return;
  }
  // As x these are 0.0002, 0.01, 0.5 and 100. The first y and the last x are overwritten below, so
  // the values given for them, here or in the settings, have no effect.
  static const float upX[4] = {-3.69897f, -2.0f, -0.30103f, 2.0f}, upY[4] = {300, 200, 120, 110};
  static const float downX[4] = {-1.69897f, 0.30103f, 1.0f, 2.0f}, downY[4] = {0, 70, 80, 90};
  float x[4], y[4];
  // The upper curve comes down from above at its first x and runs out to
  // the right at its last y; the lower one comes up from below.
  ansi_points("ansi_up_x", "ansi_up_y", upX, upY, x, y);
  y[0] = static_cast<float>(kFarAway);
  x[3] = static_cast<float>(kFarAway);
  add_aux(ps, PlotCbemaAnsiGrenzWertLinie(panel, ds, x, y, 4, VAL_FLOAT, VAL_FLOAT, VAL_THIN_STEP, VAL_SOLID_SQUARE,
                                          VAL_SOLID));
  ansi_points("ansi_down_x", "ansi_down_y", downX, downY, x, y);
  y[0] = static_cast<float>(-kFarAway);
  x[3] = static_cast<float>(kFarAway);
  add_aux(ps, PlotCbemaAnsiGrenzWertLinie(panel, ds, x, y, 4, VAL_FLOAT, VAL_FLOAT, VAL_THIN_STEP, VAL_SOLID_SQUARE,
                                          VAL_SOLID));
}

// Compares the sums only: attr[0] and attr[4] of 1 and 3 match 2 and 2. A null diagram matches
// nothing.
bool same_group(const graph_datastruct *a, const graph_datastruct *b) {
  return a && b && a->attr[0] + a->attr[4] == b->attr[0] + b->attr[4];
}

// A negative number, as for an unused right axis, and one beyond the slots or the count give null,
// so callers test only the result.
graph_datastruct *diagram_at(graph_panelstruct *ps, int n) {
  return n >= 0 && n < kGraphDiagramSlots && n < ps->diagram_count ? ps->diagrams[n] : nullptr;
}
}  // namespace

int MySetAxisScalingMode(int panel, int graph, int axis, int mode, double min, double max) {
  return SetAxisScalingMode(panel, graph, axis, mode, min, max);
}

// The x values go to the plot as they are, in xType; y is mapped into doubles, since the axis is
// scaled in mapped units. A count of 0 or less returns before it could become a huge size.
int PlotCbemaAnsiGrenzWertLinie(int panel, graph_datastruct *diagram, const void *x, const void *y, int count,
                                int xType, int yType, int traceStyle, int pointStyle, int lineStyle) {
  if (count <= 0) return -1;
  std::vector<double> mapped(static_cast<size_t>(count));
  MyLinEv1D(y, 0, yType, count, diagram->y_scale_factor, diagram->y_scale_offset, mapped.data(), diagram->y_folded);
  int plot = PlotXY(panel, kGraphPanelGraph, x, mapped.data(), count, xType, VAL_DOUBLE, traceStyle, pointStyle,
                    lineStyle, 1, kLimitColour);
  if (plot > 0) {
    SetPlotAttribute(panel, kGraphPanelGraph, plot, ATTR_PLOT_FIELD_1256, 0);
    SetPlotAttribute(panel, kGraphPanelGraph, plot, ATTR_PLOT_LINE_WIDTH, kLimitLineWidth);
  }
  return plot;
}

int MySetAxisRange(int panel, int graph, graph_datastruct *diagram, int xMode, double xMin, double xMax, int yMode,
                   double yMin, double yMax) {
  return MySetAxisRangeNew(panel, graph, diagram, xMode, xMin, xMax, yMode, yMin, yMax, 1);
}

int MySetAxisRangeNew(int panel, int graph, graph_datastruct *ds, int xMode, double xMin, double xMax, int yMode,
                      double yMin, double yMax, int rebuild) {
  graph_panelstruct *ps = panel_record(panel);
  if (!ds || !ps) return 0;
  // Read at the start, since step 7 scales this axis and step 8 may switch to the other one.
  int activeY = VAL_LEFT_YAXIS;
  GetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, &activeY);
  SetCtrlAttribute(panel, graph, ATTR_GRAPH_FIELD_1087, 0);
  SetCtrlAttribute(panel, graph, ATTR_GRAPH_FIELD_1094, 0);
  SetCtrlAttribute(panel, graph, ATTR_GRAPH_FIELD_1122, 1);
  if (rebuild) {
    ClearAxisItems(panel, graph, VAL_XAXIS);
    graph_plotlist_delete(panel, graph, &ps->x_grid_plots);
  }

  // Step 2: the automatic x range.
  if (xMode == kAxisAutomatic) {
    if (ps->graph_kind == kPhasorPlane) {
      xMin = ds->y_range_min;
      xMax = ds->y_range_max;
      ps->x_default_min = xMin;
      ps->x_default_max = xMax;
    } else if (!has_plot(ds)) {
      xMin = 0;
      xMax = 1;
    } else {
      xMin = ps->x_default_min;
      xMax = ps->x_default_max;
      if (ds->file_type_kind == kEventDiagram) {
        // Widens only: 0.02 .. 5 becomes 0.0001 .. 1000, while a range beyond these limits stays.
        xMin = std::fmin(xMin, 0.0001);
        xMax = std::fmax(xMax, 1000);
      }
    }
  }
  float nx = plot_extent(panel, graph, ATTR_PLOT_AREA_WIDTH, 60);

  if (!ps->log_x_active) {
    // Step 3: a linear x axis.
    SetCtrlAttribute(panel, graph, ATTR_GRAPH_FIELD_1136, 0);
    SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LINEAR);
    SetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, kLinearGridColour);
    double argMin = xMin, argMax = xMax;
    // On this plane a given x range is in axis units like y. argMin and argMax keep it as asked
    // for, because xMin and xMax may still be widened by a step below.
    if (ps->graph_kind == kPhasorPlane && xMode != kAxisAutomatic) {
      argMin = xMin = unmap_y(ds, xMin);
      argMax = xMax = unmap_y(ds, xMax);
    }
    if (xMode == kAxisAutomatic || xMode == kAxisNormalised || xMode == kAxisNormalisedWhole) {
      double step = 0;
      int exponent = 0;
      // 600 pixels make 10 divisions; a range of 37 then gives 3.7 for each, which rounds up to
      // step 5. Mode 101 has exponent 0 as its lower bound, so that 0.3 per division gives step 1
      // and labels stay on whole units.
      round_inc((xMax - xMin) / nx, &step, &exponent, xMode == kAxisNormalisedWhole ? 0 : kFineExponent);
      // A step below the width per division can put wide numbers over each
      // other: the next steps of the series until they stand apart.
      const int numberKind = x_label_kind(ds, ps);
      if (numberKind != kLabelsAbsoluteTime && numberKind != kLabelsRelativeTime && numberKind != kLabelsClasses &&
          numberKind != kLabelsGroups)
        step = readable_number_step(ds, VAL_XAXIS, numberKind, step, xMin, xMax,
                                    plot_pixels(panel, graph, ATTR_PLOT_AREA_WIDTH) / (xMax - xMin));
      ds->x_label_step = step;
      if (rebuild) {
        // A range narrower than its step is widened on both sides: with step 1, 2 .. 2.5 becomes 1
        // .. 3.5.
        if (xMax - xMin < step) {
          xMin -= step;
          xMax += step;
        }
        double low, high;
        label_range(xMin, xMax, step, &low, &high);
        if (ps->graph_kind == kPhasorPlane) {
          // The widened range counts only for an unzoomed plane with automatic y; otherwise the
          // axis shows the range that was asked for.
          bool computed = ps->zoom_depth == 0 && yMode == kAxisAutomatic;
          MySetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, graph_map_y(ds, computed ? xMin : argMin),
                               graph_map_y(ds, computed ? xMax : argMax));
        } else {
          MySetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, xMin, xMax);
        }
        int kind = x_label_kind(ds, ps);
        double divisor = 1, start = ps->start_time;
        if (kind == kLabelsAbsoluteTime || kind == kLabelsRelativeTime) {
          xaxistime_divisor(ds->file_type_kind, &divisor);
          start += TimeOffset_BlockStartTimeAndFirstTimeStamp(ds, ps);
        }
        label_strings(panel, graph, ds, ps, step, low, high, VAL_XAXIS, kind, divisor, start, high - low, 0, nx);
      }
    } else if (xMode == kAxisManual) {
      // A manual range is applied even without rebuild, and it gets neither a step nor label
      // strings.
      MySetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, xMin, xMax);
    }
  } else {
    // Step 4: a logarithmic x axis, in full whatever the rebuild flag.
    SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LOG);
    // Goes back to the stored defaults, which also replaces the 0 .. 1 taken for a diagram without
    // plots. Event diagrams keep the range from step 2.
    if (xMode == kAxisAutomatic && ds->file_type_kind != kEventDiagram) {
      xMin = ps->x_default_min;
      xMax = ps->x_default_max;
    }
    MySetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, xMin, xMax);
    int mode = 0;
    GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &xMin, &xMax);
    // Cleared here too, since without rebuild the clearing at the top was skipped and labels and
    // grid would pile up.
    ClearAxisItems(panel, graph, VAL_XAXIS);
    graph_plotlist_delete(panel, graph, &ps->x_grid_plots);
    if (GraphDrawLogGrid(panel, graph, VAL_XAXIS, ps, ds) == 0) WriteLogLabelStrings(xMin, xMax, panel, graph);
  }

  // Steps 5 and 6: the y range and its label step.
  if (yMode == kAxisNormalised) {
    yMin = unmap_y(ds, yMin);
    yMax = unmap_y(ds, yMax);
  } else {
    yMin = ds->y_range_min;
    yMax = ds->y_range_max;
  }
  if (ds->file_type_kind == kEventDiagram) {
    yMin = std::fmin(yMin, 0);
    yMax = std::fmax(yMax, 300);
  }
  // Labels need less room in height than in width, hence 35 pixels. The plane takes 60 as for x,
  // so that equal spans on equal lengths start from the same step.
  float ny = plot_extent(panel, graph, ATTR_PLOT_AREA_HEIGHT, ps->graph_kind == kPhasorPlane ? 60 : 35);
  double yStep = 0;
  int yExponent = 0;
  round_inc((yMax - yMin) / ny, &yStep, &yExponent, yMode == kAxisNormalisedWhole ? 0 : kFineExponent);
  ds->y_axis_kind = ds->y_value_kind == 1 ? kLabelsSI : ds->y_value_kind == 2 ? kLabelsPercent : kLabelsNumbers;
  if (ps->graph_kind != kPhasorPlane)
    yStep = readable_number_step(ds, VAL_LEFT_YAXIS, ds->y_axis_kind, yStep, yMin, yMax,
                                 plot_pixels(panel, graph, ATTR_PLOT_AREA_HEIGHT) / (yMax - yMin));
  ds->y_label_step = yStep;
  // Without rebuild the call ends here, with both label steps stored; the y scale, its labels and
  // the auxiliary plots stay.
  if (!rebuild) return 0;

  // Step 7: the active y axis.
  if (yMax - yMin < yStep) {
    yMin -= yStep;
    yMax += yStep;
  }
  double low, high;
  label_range(yMin, yMax, yStep, &low, &high);
  // The map can turn the order round, as with a negative factor, so the limits are sorted before
  // they reach the axis.
  double mappedMin = graph_map_y(ds, yMin), mappedMax = graph_map_y(ds, yMax);
  MySetAxisScalingMode(panel, graph, activeY, VAL_MANUAL, std::fmin(mappedMin, mappedMax),
                       std::fmax(mappedMin, mappedMax));
  Y_achse_beschriftung(panel, graph, ds, ps, ny, yStep, high, low, 0, 0);

  // Step 8: the other y axis when its diagram shares the y scale.
  int otherAxis = activeY == VAL_RIGHT_YAXIS ? VAL_LEFT_YAXIS : VAL_RIGHT_YAXIS;
  graph_datastruct *other = diagram_at(ps, otherAxis == VAL_LEFT_YAXIS ? ps->left_diagram : ps->right_diagram);
  if (other && other != ds && same_group(ds, other)) {
    // This function does not make the earlier axis active again, so a caller has to select its
    // axis before each call, as ZoomInXYAxisPrivate does.
    SetCtrlAttribute(panel, kGraphPanelGraph, ATTR_ACTIVE_YAXIS, otherAxis);
    // The same mapped range, so that its labels stand where the active axis has them.
    MySetAxisScalingMode(panel, graph, otherAxis, VAL_MANUAL, std::fmin(mappedMin, mappedMax),
                         std::fmax(mappedMin, mappedMax));
    Y_achse_beschriftung(panel, graph, other, ps, ny, yStep, high, low, 0, 0);
  }

  // Step 9: marker and tolerance curves.
  graph_plotlist_delete(panel, graph, &ps->aux_plots);
  if (ps->graph_kind == kTimeGraph) draw_marker(panel, graph, ds, ps);
  graph_datastruct *first = diagram_at(ps, 0);
  if (first && first->file_type_kind == kEventDiagram) draw_tolerance_curves(panel, ds, ps);
  GraphPlotZPlanePositionFestlegen(panel, graph, ps, -1);
  return 0;
}

int ZoomInXYAxisPrivate(int panel, graph_panelstruct *ps, double xMin, double xMax, double yMin, double yMax) {
  // Depth 19 is the last that can grow, to 20, so the zoom arrays need room for index kZoomLevels.
  // At depth 20 panning is refused as well.
  if (!ps || ps->zoom_depth >= kZoomLevels) return -1;
  if (ps->graph_kind == kPhasorPlane) {
    // Both sides take the length of the longer one. Example: x 0.8 .. 0.9 and y 0.1 .. 0.5 give
    // 0.4; x would reach 1.2, so it grows to the left instead, to 0.5 .. 0.9.
    double d = std::fmax(xMax - xMin, yMax - yMin);
    if (xMin + d > 1.0) xMin = xMax - d;
    else xMax = xMin + d;
    if (yMin + d > 1.0) yMin = yMax - d;
    else yMax = yMin + d;
  } else {
    // A range too thin is widened about its centre: with a full span of 1, an empty range at 0.5
    // becomes 0.49995 .. 0.50005. Level 0 must hold a span other than zero before the first zoom.
    double full = ps->zoom_y_max[0] - ps->zoom_y_min[0];
    if ((yMax - yMin) / full < kSmallestZoomShare) {
      double centre = (yMin + yMax) / 2;
      yMin = centre - kSmallestZoomShare * full / 2;
      yMax = centre + kSmallestZoomShare * full / 2;
    }
  }
  // Panning overwrites the ranges of the current level instead of adding one.
  if (!m_PanGraphEnabled) ps->zoom_depth++;
  bool grouped = ps->graph_kind == 100 || ps->graph_kind == 102 || ps->graph_kind == 103;
  int xMode = grouped ? kAxisNormalisedWhole : kAxisNormalised;
  graph_datastruct *left = diagram_at(ps, ps->left_diagram);
  SetCtrlAttribute(panel, kGraphPanelGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  if (left) MySetAxisRange(panel, kGraphPanelGraph, left, xMode, xMin, xMax, kAxisNormalised, yMin, yMax);
  if (ps->right_diagram >= 0) {
    graph_datastruct *right = grouped ? left : diagram_at(ps, ps->right_diagram);
    SetCtrlAttribute(panel, kGraphPanelGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    if (right) MySetAxisRange(panel, kGraphPanelGraph, right, xMode, xMin, xMax, kAxisNormalised, yMin, yMax);
  }
  // On a logarithmic axis the level keeps the limits the control reports, not those asked for.
  if (ps->log_x_active) {
    int mode = 0;
    GetAxisScalingMode(panel, kGraphPanelGraph, VAL_XAXIS, &mode, &xMin, &xMax);
  }
  int level = ps->zoom_depth;
  ps->zoom_x_min[level] = xMin;
  ps->zoom_x_max[level] = xMax;
  ps->zoom_y_min[level] = yMin;
  ps->zoom_y_max[level] = yMax;
  GraphPanel_GraphCallBack(panel, kGraphPanelGraph, EVENT_COMMIT, ps, 0, 0);
  GraphPanel_DisplayBeginEndDate(panel, ps);
  return level;
}
