/*
 * Works out the axis limits of a graph panel when one of its diagrams is entered.
 * DatenInDiagrammEintragen finds the panel's record in the panel's callback data, shifts the time
 * values to a common origin, then sets the y ranges, the x range and finally the y limits and the
 * y map. The order matters: later steps read ranges that earlier ones leave in the diagrams, and
 * the shift rewrites the sample arrays in place. The x limits span the whole panel, the y limits
 * just one y-scale group. The active reference time lives outside the panel and must move together
 * with the arrays.
 */
#include "graph_data_entry.h"

#include <cmath>
#include <cstring>
#include <set>

#include "axis_rounding.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph_colours.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_tools.h"
#include "graph_minmax.h"
#include "graph_panel_ids.h"
#include "graph_values.h"

namespace {
const int kPhasorPlane = 101;
const int kSymmetricBars = 100;
const int kTimeOfDay = 17;
const double kDaySeconds = 86400;
const double kBarMargin = 0.75;
const double kTinySpan = 1e-16, kTinyWiden = 1e-15;
const int kFineExponent = -8;
const double kNoReference = -1.0;

graph_panelstruct *panel_record(int panel) {
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  return static_cast<graph_panelstruct *>(data);
}

int group_of(const graph_datastruct *d) { return d->attr[0] + d->attr[4]; }

// A curve counts towards the ranges only once its plot record names a diagram, so the plot records
// have to be filled in before the ranges are worked out.
bool recorded(const graph_datastruct *d, int c) { return d->plot_styles[c].diagram != nullptr; }

// A diagram's first x: of buffer 0's values, else of its first curve's own x.
bool first_x(const graph_datastruct *d, double *x) {
  const graph_bufstruct &b0 = d->buffers[0];
  if (b0.values && b0.count > 0) return graph_value_read(b0.values, d->attr[2], 0, x);
  for (int c = 1; c < d->buffer_count && c < kGraphBuffers; c++)
    if (d->buffers[c].x_values && d->buffers[c].count > 0) {
      *x = d->buffers[c].x_values[0];
      return true;
    }
  return false;
}

// The earliest curve of the panel starts at x = 0: its first x goes into
// the reference time, and every time curve's x arrays are moved by it.
void common_time_origin(graph_panelstruct *ps) {
  bool found = false;
  double m = 0;
  const graph_datastruct *unranged = nullptr;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    const graph_datastruct *d = ps->diagrams[n];
    if (!d || d->buffers[0].id != 0) continue;
    double x = 0;
    if (first_x(d, &x) && (!found || x < m)) {
      m = x;
      found = true;
    }
    if (d->x_data_min == 0 && d->x_data_max == 0) unranged = d;
  }
  // After a shift the earliest curve starts at 0, so a repeated call ends here and moves nothing
  // twice. With first x values of 5 and 8, m is 5, the curves then start at 0 and 3, and a
  // reference of 100 becomes 105.
  if (!found || m == 0) return;
  // Arrays are shared between buffers now and then: each moves once.
  std::set<const void *> moved;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    graph_datastruct *d = ps->diagrams[n];
    if (!d || d->buffers[0].id != 0) break;
    double x = 0;
    if (n == 0 && first_x(d, &x)) {
      // "None" (-1) is no time to add to: the x values were absolute.
      const double reference = Property_GetActiveGraphReferenzTime();
      Property_SetActiveGraphReferenzTime(reference == kNoReference ? m : reference + m);
      ps->reference_time = Property_GetActiveGraphReferenzTime();
    }
    if (d != unranged) {
      d->x_data_min -= m;
      d->x_data_max -= m;
    }
    graph_bufstruct &b0 = d->buffers[0];
    if (b0.values && moved.insert(b0.values).second)
      for (int i = 0; i < b0.count; i++) graph_value_subtract(b0.values, d->attr[2], i, m);
    for (int c = 1; c < kGraphBuffers; c++) {
      graph_bufstruct &b = d->buffers[c];
      if (b.x_values && moved.insert(b.x_values).second)
        for (int i = 0; i < b.count; i++) b.x_values[i] -= m;
    }
  }
}

void y_data_range(graph_datastruct *d, int graphKind) {
  if (d->y_folded == 1) {
    d->y_data_min = -1;
    d->y_data_max = 1;
    return;
  }
  // The phasor plane takes its y limits from the x extent later on, so no y range is gathered
  // here.
  if (graphKind == kPhasorPlane) {
    d->y_data_min = d->y_data_max = 0;
    return;
  }
  double lo = d->buf_min[1], hi = d->buf_max[1];
  for (int c = 2; c < d->buffer_count && c < kGraphBuffers; c++)
    if (recorded(d, c)) {
      lo = std::fmin(lo, d->buf_min[c]);
      hi = std::fmax(hi, d->buf_max[c]);
    }
  d->y_data_min = lo;
  d->y_data_max = hi;
}

void x_data_range(graph_datastruct *d, const graph_panelstruct *ps) {
  bool any = false;
  double lo = 0, hi = 0;
  for (int c = 1; c < d->buffer_count && c < kGraphBuffers; c++) {
    if (!recorded(d, c)) continue;
    const graph_plotrecord &r = d->plot_styles[c];
    double a = 0, b = 0;
    if (ps->minmax_mode == 0) {
      MinMaxFirstLast(r.x, r.x_type, r.points, &a, &b);
      // Buffer 0 holds no curve, so a count above 2 means at least two curves side by side. Bars
      // at x 1 .. 10 then get the range 0.25 .. 10.75.
      if (ps->graph_kind == kSymmetricBars && d->buffer_count > 2) {
        a -= kBarMargin;
        b += kBarMargin;
      }
    } else {
      int at = 0, bt = 0;
      const char *x = static_cast<const char *>(r.x);
      // The offset is counted in bytes, hence the char pointer; a null x stays null instead of
      // turning into a bare offset.
      MinMax(x ? x + d->buffers[c].x_offset : nullptr, r.x_type, r.points, &a, &b, &at, &bt, 0);
    }
    lo = any ? std::fmin(lo, a) : a;
    hi = any ? std::fmax(hi, b) : b;
    any = true;
  }
  // A time-of-day axis covers the full day whatever the curves span, even when no curve is
  // recorded.
  if (d->buffers[0].id == kTimeOfDay) {
    lo = 0;
    hi = kDaySeconds;
    any = true;
  }
  // Without a recorded curve the diagram keeps the x range it had.
  if (!any) return;
  if (hi - lo < kTinySpan) hi += kTinyWiden;
  d->x_data_min = d->buf_min[0] = lo;
  d->x_data_max = d->buf_max[0] = hi;
}

// The tool panel's time switch decides the x labels while its callback is installed.
bool time_switch_in_use(int *on) {
  int tools = graph_state.icon_graphpanel[0];
  if (tools <= 0) return false;
  void *callback = nullptr;
  if (GetCtrlAttribute(tools, kToolTimeAbsolute, ATTR_CALLBACK_FUNCTION_POINTER, &callback) < 0 || !callback)
    return false;
  GetCtrlVal(tools, kToolTimeAbsolute, on);
  return true;
}

int x_axis_kind_of(const graph_datastruct *d) {
  int on = 0;
  if (time_switch_in_use(&on)) return on ? 3 : 5;
  switch (d->x_value_kind) {
    case 1: return 1;
    case 2: return 4;
    case 6: return 6;
    case 7: return 7;
    case 8: return 8;
    default: return 2;
  }
}
// A logarithmic x axis spans whole decades around its data, so that its
// ends carry labels: events of nearly one duration (a dip and a swell of
// 110 ms) would otherwise fill an axis too short for any decade label.
void whole_decades(double *min, double *max) {
  // The negated comparisons also turn away NaN. A minimum of 0 or less has no logarithm, so such a
  // range stays as it is.
  if (!(*min > 0) || !(*max >= *min) || !std::isfinite(*max)) return;
  const double low = std::pow(10.0, std::floor(std::log10(*min)));
  double high = std::pow(10.0, std::ceil(std::log10(*max)));
  // Data lying exactly on one power of ten, such as 100 .. 100, gives equal ends; it becomes 100
  // .. 1000.
  if (high <= low) high = low * 10;
  *min = low;
  *max = high;
}
}  // namespace

int DatenInDiagrammEintragen(int panel, int graph, graph_datastruct *ds, int mode) {
  graph_panelstruct *ps = panel_record(panel);
  if (!ps || !ds) return 0;
  const int count = ps->diagram_count < kGraphDiagramSlots ? ps->diagram_count : kGraphDiagramSlots;
  // On a logarithmic axis the x values must stay positive, so the earliest curve may not be moved
  // to 0.
  if (ps->log_x_active != 1) common_time_origin(ps);

  // The y range of ds is refreshed here only if ds is already in the panel's list; the limits
  // below start from it.
  for (int n = 0; n < count; n++)
    if (ps->diagrams[n]) y_data_range(ps->diagrams[n], ps->graph_kind);
  double lo = ds->y_data_min, hi = ds->y_data_max;
  if (mode == 1) {
    lo = m_ManualScaleMin;
    hi = m_ManualScaleMax;
  } else {
    for (int n = 0; n < count; n++) {
      const graph_datastruct *d = ps->diagrams[n];
      if (!d || group_of(d) != group_of(ds)) continue;
      lo = std::fmin(lo, d->y_data_min);
      hi = std::fmax(hi, d->y_data_max);
    }
  }

  x_data_range(ds, ps);
  if (ps->graph_kind == kPhasorPlane) {
    double a = m_ManualScaleMin, b = m_ManualScaleMax;
    if (mode != 1) {
      a = ds->x_data_min;
      b = ds->x_data_max;
      for (int n = 0; n < count; n++) {
        const graph_datastruct *d = ps->diagrams[n];
        if (!d || group_of(d) != group_of(ds)) continue;
        a = std::fmin(a, d->x_data_min);
        b = std::fmax(b, d->x_data_max);
      }
    }
    // Both axes get the same range, symmetric about 0, so that the origin sits in the middle: x
    // from -3 to 2 gives -3 .. 3 for x and y.
    double r = std::fmax(std::fabs(a), std::fabs(b));
    ds->x_data_min = lo = -r;
    ds->x_data_max = hi = r;
  } else {
    bool any = false;
    for (int n = 0; n < count; n++) {
      const graph_datastruct *d = ps->diagrams[n];
      if (!d) continue;
      ps->x_default_min = any ? std::fmin(ps->x_default_min, d->x_data_min) : d->x_data_min;
      ps->x_default_max = any ? std::fmax(ps->x_default_max, d->x_data_max) : d->x_data_max;
      any = true;
    }
    if (ps->log_x_active == 1) whole_decades(&ps->x_default_min, &ps->x_default_max);
  }

  if (ps->log_x_active == 0) {
    SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LINEAR);
    ds->x_axis_kind = x_axis_kind_of(ds);
  } else if (ps->log_x_active == 1) {
    SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LOG);
  }

  // Divisions as the plot area's height gives them, not rounded.
  int height = 0;
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_HEIGHT, &height);
  // A height of 350 gives 10 divisions of 35, so a y span of 20 asks for a step of about 2 before
  // rounding.
  const float divisions = static_cast<float>(height) / (ps->graph_kind == kPhasorPlane ? 60.0f : 35.0f);
  double step = 0;
  int exponent = 0;
  round_inc((hi - lo) / divisions, &step, &exponent, kFineExponent);
  ds->y_label_step = step;
  if (hi - lo < step) {
    lo -= step;
    hi += step;
  }
  double low = 0, above = 0;
  round_minmax(lo, step, &low, 0, 1);
  // The upper limit is rounded as a distance from the rounded lower one and added back below, so
  // low has to be known first.
  round_minmax(hi - low, step, &above, 0, 0);
  double high = low + above;
  const bool digital = std::strstr(ds->name, "DIGKanal") != nullptr;
  if (mode == 0 && ds->y_folded == 0) {
    // Data reaching a limit gets one more step of room: with hi and high both 10 and a step of 2,
    // high becomes 12. An end at 0 is left alone, so purely positive data keeps its base line.
    if (high <= hi && hi != 0) high += step;
    if (lo <= low && lo != 0) low -= step;
    // Nearly balanced limits are made symmetric: -8 .. 10 has the ratio -1.25 and becomes -10 ..
    // 10, while -4 .. 10 (-2.5) stays. If a limit is 0, the quotient is 0, infinite or NaN and
    // neither test holds.
    if (-2 < high / low && high / low < -1) low = -high;
    else if (-2 < low / high && low / high < -1) high = -low;
    if (digital) {
      low = 0;
      high = 1;
    }
  }

  if (mode == 1) {
    low = lo;
    high = hi;
  }
  ds->y_range_min = low;
  ds->y_range_max = high;
  ds->y_scale_factor = 1 / (high - low);
  // This sends high to 1 and low to 0. For -10 .. 10 the factor is 0.05 and the offset 0.5.
  ds->y_scale_offset = 1 - ds->y_scale_factor * high;
  if (mode == 0 && digital) {
    ds->y_scale_factor = 1;
    ds->y_scale_offset = 0;
  }
  // For these kinds the value 0 is drawn at 0, so negative values fall below it.
  if (ps->graph_kind == 100 || ps->graph_kind == 102 || ps->graph_kind == 103) ds->y_scale_offset = 0;

  // The other diagrams of the group take over the same map, so equal values are drawn at equal
  // heights.
  for (int n = 0; n < count; n++) {
    graph_datastruct *d = ps->diagrams[n];
    if (!d || d == ds || group_of(d) != group_of(ds)) continue;
    d->y_scale_factor = ds->y_scale_factor;
    d->y_scale_offset = ds->y_scale_offset;
    d->y_range_min = ds->y_range_min;
    d->y_range_max = ds->y_range_max;
    d->y_scaling_mode = ds->y_scaling_mode;
  }
  return 0;
}
