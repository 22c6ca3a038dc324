/*
 * Draws the diagrams of a graph panel again from the plot calls recorded in plot_styles.
 * DatenInGraphEintragen goes through the diagrams, draws flagging markers first and then the
 * curves, and lets the axes follow after each curve. A curve's old plot is read for its look and
 * deleted before the new one is drawn, so the handles kept in the buffers link one redraw to the
 * next. When the plots are in place, the axis ranges are saved as zoom level 0, the plot lists are
 * rebuilt and the z-order is set, as it needs the final handles.
 */
#include "graph_redraw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "axis_items.h"
#include "cvi_analysis.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "evaluation/interval_length.h"
#include "graph_axes.h"
#include "graph_colours.h"
#include "graph_first_plot.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_ids.h"
#include "graph_panel_tools.h"
#include "graph_tools.h"
#include "graph_values.h"
#include "shell/custom_memory.h"

namespace {
const int kPhasorPlane = 101;
const int kFlagged = 0x10000;
const double kUnsetTime = -1e10;
const int kTipPointStyle = 2;
const double kBandShare = 0.7;

bool grouped_bars(int kind) { return kind == 100 || kind == 102 || kind == 103; }

bool recorded(const graph_datastruct *d, int c) { return c < kGraphBuffers && d->plot_styles[c].diagram != nullptr; }

void log_undrawn(const graph_datastruct *d, int c) {
  std::fprintf(stderr, "velmora: no memory to draw curve %d of \"%s\"; it stays undrawn\n", c, d->name);
}

// The x values of a plot record as doubles (null when out of memory).
double *x_as_doubles(const graph_plotrecord &r, int offset) {
  // At least one element is requested, so a null result means lack of memory and not an empty
  // curve.
  auto *x = static_cast<double *>(callocmy(r.points > 0 ? r.points : 1, sizeof(double)));
  if (!x) return nullptr;
  const char *from = static_cast<const char *>(r.x) + offset;
  // Values that cannot be read, or a record without x values, become 0.
  for (int i = 0; i < r.points; i++)
    if (!r.x || !graph_value_read(from, r.x_type, i, &x[i])) x[i] = 0;
  return x;
}

// ---- Flagging markers.
struct Marker {
  double start, end;
};

// Stretches of flagged values: a flagged value whose next x lies at least
// gap away is a stretch of its own from the previous x; else a stretch
// opens (steps: one interval before, or at the previous x) and ends at a
// flagged value followed by a gap or before the first unflagged value.
std::vector<Marker> flag_stretches(const double *x, const uint32_t *status, int n, double gap, double interval,
                                   bool steps) {
  // Example with x 0, 1, 2, 3, interval 1, gap 1.9 and the values at 1 and 2 flagged: the result
  // is one stretch from 1 to 2, or from 0 to 2 with steps, because a step value covers the
  // interval before it.
  std::vector<Marker> out;
  bool open = false;
  double start = 0;
  for (int i = 0; i < n; i++) {
    const double prev = i > 0 ? x[i - 1] : x[i];
    const bool lastValue = i == n - 1;
    const double toNext = lastValue ? 0 : x[i + 1] - x[i];
    if (!(status[i] & kFlagged)) {
      // An open stretch implies an earlier flagged value, so i is at least 1 and x[i - 1] exists.
      if (open) out.push_back({start, x[i - 1]});
      open = false;
      continue;
    }
    // A flagged last value with no open stretch also lands here. At index 0 prev is the value's
    // own x, so the marker has no width.
    if (!open && (lastValue || toNext >= gap)) {
      out.push_back({prev, x[i]});
      continue;
    }
    if (!open) {
      open = true;
      start = x[i];
      // After a gap the previous x lies too far back to be the start of this value, so one
      // interval length is used instead.
      if (steps) start = (i == 0 || x[i] - prev > gap) ? x[i] - interval : prev;
    }
    if (lastValue || toNext > gap) {
      out.push_back({start, x[i]});
      open = false;
    }
  }
  return out;
}

void delete_list(int panel, int graph, int **list) {
  if (!*list) return;
  // A zero handle ends the walk, so the list has to be zero-terminated. The delayed draw spares a
  // repaint for each deleted plot.
  for (int *p = *list; *p; p++) DeleteGraphPlot(panel, graph, *p, VAL_DELAYED_DRAW);
  freeNULL(list);
}

void draw_flagging(int panel, int graph, graph_panelstruct *ps, graph_datastruct *d, int c, double gap,
                   double interval) {
  const graph_plotrecord &r = d->plot_styles[c];
  graph_bufstruct &b = d->buffers[r.buffer];
  int visible = 1;
  // The visibility is read from the first old marker before the list is deleted; otherwise markers
  // that were hidden would reappear with the redraw.
  if (b.flag_plots && b.flag_plots[0]) GetPlotAttribute(panel, graph, b.flag_plots[0], ATTR_TRACE_VISIBLE, &visible);
  delete_list(panel, graph, &b.flag_plots);
  // Two plots a marker, an isolated flagged value each its own: room for
  // every value plus the zero end.
  b.flag_plots = static_cast<int *>(callocmy(2 * (r.points > 0 ? r.points : 0) + 1, sizeof(int)));
  double *x = x_as_doubles(r, 0);
  if (!b.flag_plots || !x) {
    std::free(x);
    log_undrawn(d, c);
    return;
  }
  // The panel's setting wins over the visibility taken from the old marker.
  if (ps->flagging_hidden == 1) visible = 0;
  const int colour = graph_state.m_AktuelleFlaggingFarben;
  int used = 0;
  for (const Marker &m : flag_stretches(x, r.status, r.points, gap, interval, r.trace_style == VAL_THIN_STEP)) {
    int line = PlotLine(panel, graph, m.start, 0, m.start, 1, colour);
    SetPlotAttribute(panel, graph, line, ATTR_PLOT_LINE_WIDTH, graph_state.cmFlaggingMarker_LineWidth);
    int rect = PlotRectangle(panel, graph, m.start, 0, m.end, 1, colour, colour);
    for (int plot : {line, rect}) {
      SetPlotAttribute(panel, graph, plot, ATTR_TRACE_VISIBLE, visible);
      // The order within a pair matters: lines stand at even places and rectangles at odd ones,
      // which is how ZOrder::markers tells them apart.
      b.flag_plots[used++] = plot;
    }
  }
  std::free(x);
}

// ---- Curves.
struct OldPlot {
  // The look a curve had on the graph just before deletion. With present false, the recorded first
  // plot call decides instead.
  bool present = false;
  int colour = 0, lineStyle = 0, traceStyle = 0, pointStyle = 0, visible = 1, field1256 = 0;
};

OldPlot take_old_plot(int panel, int graph, graph_bufstruct &b) {
  OldPlot o;
  if (b.plot_handle <= 0) return o;
  o.present = true;
  GetPlotAttribute(panel, graph, b.plot_handle, ATTR_TRACE_COLOR, &o.colour);
  GetPlotAttribute(panel, graph, b.plot_handle, ATTR_LINE_STYLE, &o.lineStyle);
  GetPlotAttribute(panel, graph, b.plot_handle, ATTR_TRACE_STYLE, &o.traceStyle);
  GetPlotAttribute(panel, graph, b.plot_handle, ATTR_TRACE_POINT_STYLE, &o.pointStyle);
  GetPlotAttribute(panel, graph, b.plot_handle, ATTR_TRACE_VISIBLE, &o.visible);
  GetPlotAttribute(panel, graph, b.plot_handle, ATTR_PLOT_FIELD_1256, &o.field1256);
  // A segmented curve's first piece is its plot: the list holds them all.
  if (b.segment_plots) delete_list(panel, graph, &b.segment_plots);
  else DeleteGraphPlot(panel, graph, b.plot_handle, VAL_DELAYED_DRAW);
  freeNULL(&b.segment_keys);
  // If drawing then fails, the buffer is left without a stale handle, and the next redraw falls
  // back to the recorded style.
  b.plot_handle = -1;
  return o;
}

struct Style {
  int trace, point, line, colour;
};

Style style_of(const graph_plotrecord &r, const OldPlot &o) {
  if (o.present) return {o.traceStyle, o.pointStyle, o.lineStyle, o.colour};
  return {r.trace_style, r.point_style, r.line_style, r.colour};
}

int plot_doubles(int panel, int graph, const double *x, const double *y, int n, const Style &s, int frequency) {
  return PlotXY(panel, graph, x, y, n, VAL_DOUBLE, VAL_DOUBLE, s.trace, s.point, s.line, frequency, s.colour);
}

void finish_plot(int panel, int graph, int plot, const graph_plotrecord &r, const OldPlot &o) {
  if (plot <= 0) return;
  // The line width comes from the record in both cases, since OldPlot does not carry it.
  SetPlotAttribute(panel, graph, plot, ATTR_PLOT_LINE_WIDTH, r.line_width);
  if (o.present) {
    SetPlotAttribute(panel, graph, plot, ATTR_TRACE_VISIBLE, o.visible);
    SetPlotAttribute(panel, graph, plot, ATTR_PLOT_FIELD_1256, o.field1256);
  }
}

void draw_phasor(int panel, int graph, graph_panelstruct *ps, graph_datastruct *d, const graph_plotrecord &r,
                 const Style &s) {
  graph_bufstruct &b = d->buffers[r.buffer];
  double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
  // A phasor curve holds four values whatever its point count (two, the
  // origin and the tip): the rotation and the reference time follow them.
  for (int i = 0; i < 4 && r.x && r.y; i++) {
    graph_value_read(r.x, r.x_type, i, &x[i]);
    graph_value_read(r.y, r.y_type, i, &y[i]);
  }
  // The first phasor with a set time gives the panel its reference time, and later phasors and
  // redraws keep it. This has to happen before the angle is computed, so that this phasor is
  // rotated too.
  if (ps->stored_time == kUnsetTime) ps->stored_time = y[2];
  double angle = y[3];
  // The angle grows by reference time times x[2]: with y[3] = 0.3, x[2] = 2 and a reference time
  // of 0.5 it becomes 1.3. A phasor without a set time is not rotated.
  if (ps->stored_time != kUnsetTime && y[2] != kUnsetTime) angle += ps->stored_time * x[2];
  // x[3] is the length; the result overwrites entry 1, the tip.
  ToRect(x[3], angle, &x[1], &y[1]);
  double mx[4], my[4];
  for (int i = 0; i < 4; i++) {
    // The x values go through the y mapping as well, so both directions of the plane are scaled
    // alike.
    mx[i] = graph_map_y(d, x[i]);
    my[i] = graph_map_y(d, y[i]);
  }
  // The pointer runs from the origin to the tip.
  b.plot_handle = plot_doubles(panel, graph, mx, my, 2, s, r.point_frequency);
  // The tip is a plot of its own that take_old_plot does not delete, so its old one is removed
  // here.
  if (b.tip_plot > 0) DeleteGraphPlot(panel, graph, b.tip_plot, VAL_DELAYED_DRAW);
  b.tip_plot = PlotPoint(panel, graph, mx[1], my[1], kTipPointStyle, s.colour);
}

int draw_band(int panel, int graph, graph_panelstruct *ps, graph_datastruct *d, int index, const graph_plotrecord &r,
              const Style &s) {
  const int n = ps->diagram_count > 0 ? ps->diagram_count : 1;
  std::vector<double> y(static_cast<size_t>(r.points > 0 ? r.points : 1));
  // Each diagram gets a band of height 1/n and uses 0.7 of it. With four diagrams, index 1 maps 0
  // to 0.25 and 1 to 0.425, clear of the next band at 0.5. The index is the diagram's, so curves
  // of one diagram share a band.
  MyLinEv1D(r.y, 0, r.y_type, r.points, kBandShare / n, static_cast<double>(index) / n, y.data(), 0);
  (void)d;
  return PlotXY(panel, graph, r.x, y.data(), r.points, r.x_type, VAL_DOUBLE, s.trace, s.point, s.line,
                r.point_frequency, s.colour);
}

// A time curve in pieces between its gaps; every piece of a step line gets
// its leading interval.
void draw_time_curve(int panel, int graph, graph_panelstruct *ps, graph_datastruct *d, const graph_plotrecord &r,
                     const Style &s, double gap, const OldPlot &o) {
  graph_bufstruct &b = d->buffers[r.buffer];
  // take_old_plot returns early when the buffer has no positive handle, so a list may still be
  // left at this point.
  delete_list(panel, graph, &b.segment_plots);
  freeNULL(&b.segment_keys);
  const int n = r.points;
  double *x = x_as_doubles(r, 0);
  auto *y = static_cast<double *>(callocmy(n > 0 ? n : 1, sizeof(double)));
  if (!x || !y || n <= 0) {
    if (n > 0) log_undrawn(d, r.buffer);
    std::free(x);
    std::free(y);
    return;
  }
  MyLinEv1D(r.y, 0, r.y_type, n, d->y_scale_factor, d->y_scale_offset, y, d->y_folded);
  // With a gap of 1.9, x values 0, 1, 5, 6 give two pieces with the keys 0 and 2.
  int pieces = 1;
  for (int i = 0; i + 1 < n; i++)
    if (x[i + 1] - x[i] > gap) pieces++;
  b.segment_plots = static_cast<int *>(callocmy(pieces + 1, sizeof(int)));
  // The first key is 0, so this list cannot be read up to a zero; its length follows from
  // segment_plots.
  b.segment_keys = static_cast<int *>(callocmy(pieces + 1, sizeof(int)));
  if (!b.segment_plots || !b.segment_keys) {
    freeNULL(&b.segment_plots);
    freeNULL(&b.segment_keys);
    log_undrawn(d, r.buffer);
    std::free(x);
    std::free(y);
    return;
  }
  const bool steps = s.trace == VAL_THIN_STEP;
  int piece = 0, first = 0;
  for (int i = 0; i < n; i++) {
    // The loop passes on until i is the last sample of a piece. This test must cut at the same
    // places as the count above, which sized the two lists.
    if (i + 1 < n && x[i + 1] - x[i] <= gap) continue;
    const int count = i - first + 1;
    int plot = 0;
    if (steps) {
      double *px = nullptr, *py = nullptr;
      int total = AddLeadingDummyIntevalToPlot(d->file_type_kind, d, x + first, 0, y + first, 0, count, &px, &py, 0);
      // The added interval reaches left of the first sample, so the default x range has to widen
      // or the first step would be cut off.
      if (piece == 0 && px[0] < ps->x_default_min) ps->x_default_min = px[0];
      plot = plot_doubles(panel, graph, px, py, total, s, r.point_frequency);
      // The helper may hand back the input pointers themselves. Those point into x and y, which
      // are freed as a whole at the end, so just newly allocated arrays are freed here.
      if (px != x + first) std::free(px);
      if (py != y + first) std::free(py);
    } else {
      plot = plot_doubles(panel, graph, x + first, y + first, count, s, r.point_frequency);
    }
    finish_plot(panel, graph, plot, r, o);
    b.segment_plots[piece] = plot;
    b.segment_keys[piece] = first;
    piece++;
    first = i + 1;
  }
  // The first piece stands for the whole curve: the next redraw reads the look from it, while
  // deletion goes through the list.
  b.plot_handle = b.segment_plots[0];
  std::free(x);
  std::free(y);
}

void draw_curve(int panel, int graph, graph_panelstruct *ps, graph_datastruct *d, int index, int c, double gap) {
  const graph_plotrecord &r = d->plot_styles[c];
  if (r.buffer < 0 || r.buffer >= kGraphBuffers) return;
  graph_bufstruct &b = d->buffers[r.buffer];
  // The old look must be taken before drawing, as the drawing overwrites the handle.
  OldPlot o = take_old_plot(panel, graph, b);
  const Style s = style_of(r, o);
  const int id0 = d->buffers[0].id;
  const int kind = d->file_type_kind;
  if (ps->graph_kind == kPhasorPlane) {
    draw_phasor(panel, graph, ps, d, r, s);
  } else if (std::strstr(d->name, "DIGKanal")) {
    b.plot_handle = draw_band(panel, graph, ps, d, index, r, s);
  } else if ((id0 == 0 || id0 == 17) && kind != 4 && kind != 14 && kind != 15) {
    draw_time_curve(panel, graph, ps, d, r, s, gap, o);
  } else {
    std::vector<double> y(static_cast<size_t>(r.points > 0 ? r.points : 1));
    MyLinEv1D(r.y, 0, r.y_type, r.points, d->y_scale_factor, d->y_scale_offset, y.data(), d->y_folded);
    const char *x = static_cast<const char *>(r.x);
    // The offset is in bytes, hence the char pointer. The x values stay in their stored type,
    // while y has been scaled to doubles.
    b.plot_handle = PlotXY(panel, graph, x ? x + b.x_offset : nullptr, y.data(), r.points, r.x_type, VAL_DOUBLE,
                           s.trace, s.point, s.line, r.point_frequency, s.colour);
    finish_plot(panel, graph, b.plot_handle, r, o);
  }
}

void set_axes_after_curve(int panel, int graph, graph_panelstruct *ps, graph_datastruct *d, int c, bool firstOfLast) {
  // A buffer_count above 2 means at least two curves. Such grouped bars set the axes once, at
  // curve 2; with a single curve they are treated like other graphs.
  if (grouped_bars(ps->graph_kind) && d->buffer_count > 2) {
    if (c == 2) MySetAxisRange(panel, graph, d, kAxisAutomatic, 0, 1, d->y_scaling_mode, 0, 1);
  } else if (ps->log_x_active != 1) {
    MySetAxisRangeNew(panel, graph, d, kAxisAutomatic, 0, 1, d->y_scaling_mode, 0, 1, firstOfLast ? 1 : 0);
  } else {
    MySetAxisRange(panel, graph, d, kAxisAutomatic, 0, 1, d->y_scaling_mode, 0, 1);
  }
}

// ---- z-order.
struct ZOrder {
  // Positions are handed out in the order of the calls, and lower ones lie further in front. Plots
  // without a valid handle use up no number.
  int panel, graph, next = 0;
  void place(int plot) {
    if (plot > 0) SetPlotAttribute(panel, graph, plot, ATTR_PLOT_ZPLANE_POSITION, next++);
  }
  void list(const int *plots) {
    for (int k = 0; plots && k < kGraphPlotListLimit && plots[k]; k++) place(plots[k]);
  }
  void curves(const graph_datastruct *d) {
    for (int c = 1; c < kGraphBuffers; c++) {
      const graph_bufstruct &b = d->buffers[c];
      // A split curve places its pieces from the list; plot_handle is the first of them and would
      // otherwise be placed twice.
      if (b.segment_plots)
        for (int k = 0; b.segment_plots[k]; k++) place(b.segment_plots[k]);
      else
        place(b.plot_handle);
    }
  }
  // Entry `which` (0 lines, 1 rectangles) of every marker pair.
  void markers(const graph_panelstruct *ps, int which) {
    for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
      const graph_datastruct *d = ps->diagrams[n];
      for (int c = kGraphBuffers - 1; d && c >= 1; c--) {
        const int *f = d->buffers[c].flag_plots;
        // For a list of line, rectangle, line, rectangle, 0, which = 1 places the second and
        // fourth entries.
        for (int k = 0; f && f[k] && f[k + 1]; k += 2) place(f[k + which]);
      }
    }
  }
  static const int kGraphPlotListLimit = 500;
};
}  // namespace

int GraphPlotZPlanePositionFestlegen(int panel, int graph, graph_panelstruct *ps, int front) {
  if (!ps) return 0;
  ZOrder z{panel, graph};
  const int count = ps->diagram_count < kGraphDiagramSlots ? ps->diagram_count : kGraphDiagramSlots;
  if (ps->graph_kind == 102 || ps->graph_kind == 103) {
    for (int n = 0; n < count; n++) {
      const graph_datastruct *d = ps->diagrams[n];
      if (!d || n == front) continue;
      for (int c = kGraphBuffers - 1; c >= 1; c--) z.place(d->buffers[c].plot_handle);
    }
  } else {
    // The chosen diagram's curves take the lowest positions. A front of -1 selects none, and the
    // diagrams follow in their own order.
    if (front >= 0 && front < count && ps->diagrams[front]) z.curves(ps->diagrams[front]);
    for (int n = 0; n < count; n++)
      if (n != front && ps->diagrams[n]) z.curves(ps->diagrams[n]);
  }
  // Lines and grid go behind the curves, and the filled marker rectangles come last because they
  // would cover whatever lies behind them.
  z.list(ps->aux_plots);
  z.list(ps->y_grid_plots);
  z.markers(ps, 0);
  z.list(ps->x_grid_plots);
  z.markers(ps, 1);
  return 0;
}

int DatenInGraphEintragen(int panel, int graph, graph_panelstruct *ps) {
  if (!ps) return 0;
  int activeY = VAL_LEFT_YAXIS;
  // The active y axis is switched during the drawing, so it is remembered here and put back
  // afterwards.
  GetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, &activeY);
  const int count = ps->diagram_count < kGraphDiagramSlots ? ps->diagram_count : kGraphDiagramSlots;
  if (count == 1) {
    if (ps->graph_kind != kPhasorPlane) {
      // A single diagram has no use for the right axis, so its labels are removed and its name is
      // blanked.
      ClearAxisItems(panel, graph, VAL_RIGHT_YAXIS);
      SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
      SetCtrlAttribute(panel, graph, ATTR_YNAME, " ");
      SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, activeY);
    }
    int background = 0;
    GetPanelAttribute(panel, ATTR_BACKCOLOR, &background);
    // The four right-hand colour fields take the panel's background and so blend in; their control
    // ids must be consecutive.
    for (int k = 0; k < 4; k++) SetCtrlAttribute(panel, kGrFirstRightColour + k, ATTR_TEXT_BGCOLOR, background);
  }

  for (int n = 0; n < count; n++) {
    graph_datastruct *d = ps->diagrams[n];
    if (!d) continue;
    const double interval = GetIntervalLength(d->file_type_kind);
    // An interval of 600 gives a gap of 1140: neighbours 600 apart stay joined, but one missing
    // value, 1200 apart, splits the curve. Very short intervals use the floor of 0.1.
    const double gap = std::fmax(0.1, 1.9 * interval);
    if (d->buffers[0].id == 0)
      for (int c = 1; c <= 4; c++)
        if (recorded(d, c) && d->plot_styles[c].status) draw_flagging(panel, graph, ps, d, c, gap, interval);
    bool firstCurve = true;
    for (int c = 1; c <= 4; c++) {
      if (!recorded(d, c)) continue;
      draw_curve(panel, graph, ps, d, n, c, gap);
      set_axes_after_curve(panel, graph, ps, d, c, firstCurve && n == count - 1);
      firstCurve = false;
    }
    if (ps->log_x_active == 1) {
      int mode = 0;
      double a = 0, b = 0;
      GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &a, &b);
      // The default range only widens here, so after the loop it covers the x axis ranges read
      // after each drawn diagram.
      ps->x_default_min = std::fmin(ps->x_default_min, a);
      ps->x_default_max = std::fmax(ps->x_default_max, b);
    }
  }
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, activeY);

  int mode = 0;
  // These ranges are read after the curves have set the axes; entry 0 then holds the range of the
  // full, unzoomed view.
  GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &ps->zoom_x_min[0], &ps->zoom_x_max[0]);
  GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &ps->zoom_y_min[0], &ps->zoom_y_max[0]);

  create_plots_liste(panel, kGrLeftList, ps->left_diagram);
  create_plots_liste(panel, kGrRightList, ps->right_diagram);
  if (ps->graph_kind == kPhasorPlane) SetYaxisColorDisplay(panel, VAL_RIGHT_YAXIS, ps->right_diagram, ps);
  SetYaxisDataIndex(panel, VAL_LEFT_YAXIS, 0, ps);
  if (count > 1) SetYaxisDataIndex(panel, VAL_RIGHT_YAXIS, 0, ps);

  // The plots drawn above are new, so their order is set once they all exist; -1 puts no diagram
  // in front.
  GraphPlotZPlanePositionFestlegen(panel, graph, ps, -1);
  SetCtrlAttribute(panel, graph, ATTR_VISIBLE, 1);
  // Old plots were deleted with delayed drawing, so the graph is refreshed explicitly at the end.
  RefreshGraph(panel, graph);
  return 0;
}
