// Plot-area geometry, axis ranges and labels, and the value <-> pixel mapping
// of graph controls. Everything is a pure function of the control's size,
// attributes and plots, so that what the program reads back and what the
// renderer draws agree to the pixel. The margins never depend on the width,
// so one pixel more control width is one pixel more plot area.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cvi_graph_model.h"

namespace cvi {

// Values this large are the program's way of saying "beyond the plot area"
// (lines to +-1e32); they are clipped when drawn and never widen autoscaling.
static bool is_plain(double v) { return std::isfinite(v) && std::fabs(v) < 1e20; }

static int ctrl_int(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

static double nice_step(double raw) {
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw * (1 - 1e-12)) return m * mag;
  return 10 * mag;
}

static void autoscale(const Ctrl &c, const GraphState &g, int axis, double *min, double *max) {
  bool log = g.axes[axis].mapMode == VAL_LOG;
  double lo = INFINITY, hi = -INFINITY;
  for (const Plot &p : g.plots) {
    if (p.kind == PlotLabel) continue;
    if (axis != VAL_XAXIS && p.yAxis != axis) continue;
    const std::vector<double> &v = axis == VAL_XAXIS ? p.x : p.y;
    for (double d : v) {
      if (!is_plain(d) || (log && d <= 0)) continue;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  }
  (void)c;
  if (lo > hi) {  // nothing to scale to: keep what the axis had
    *min = g.axes[axis].min;
    *max = g.axes[axis].max;
    return;
  }
  if (log) {
    *min = std::pow(10.0, std::floor(std::log10(lo) + 1e-9));
    *max = std::pow(10.0, std::ceil(std::log10(hi) - 1e-9));
    if (*max <= *min) *max = *min * 10;
    return;
  }
  if (hi == lo) {
    double d = lo == 0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= d;
    hi += d;
  }
  double step = nice_step((hi - lo) / 5);
  *min = std::floor(lo / step + 1e-9) * step;
  *max = std::ceil(hi / step - 1e-9) * step;
}

void axis_range(const Ctrl &c, int axis, double *min, double *max) {
  const GraphState &g = *graph_state(c);
  const Axis &a = g.axes[axis];
  if (c.style == CTRL_STRIP_CHART && axis == VAL_XAXIS) {
    // The x axis scrolls with the points: a screen of them, x gain apart,
    // counted from x offset at the first point ever plotted.
    Value gain, offset;
    attr_get(c, ATTR_XAXIS_GAIN, &gain);
    attr_get(c, ATTR_XAXIS_OFFSET, &offset);
    long long first = std::max(0LL, g.pointsPlotted - static_cast<long long>(g.traces.front().values.size()));
    *min = offset.asDouble() + static_cast<double>(first) * gain.asDouble();
    *max = *min + (g.pointsPerScreen - 1) * gain.asDouble();
    return;
  }
  if (a.mode == VAL_AUTOSCALE) {
    autoscale(c, g, axis, min, max);
  } else {
    *min = a.min;
    *max = a.max;
  }
}

bool axis_shows_labels(const Ctrl &c, int axis) { return graph_state(c)->axes[axis].labelsVisible; }

static bool name_shown(const Axis &a) { return a.nameVisible && !a.name.empty(); }

// Top and height of the plot area: they depend on the height alone.
bool graph_title_shown(const Ctrl &c) {
  Value visible, text;
  attr_get(c, ATTR_LABEL_VISIBLE, &visible);
  attr_get(c, ATTR_LABEL_TEXT, &text);
  return visible.asInt() && !text.asText().empty();
}

static void vertical_extent(const Ctrl &c, int *top, int *height) {
  const GraphState &g = *graph_state(c);
  const Axis &x = g.axes[VAL_XAXIS];
  int bottom = GRAPH_FRAME + GRAPH_MARGIN + (x.labelsVisible ? LABEL_HEIGHT + 4 : 0) + (name_shown(x) ? NAME_HEIGHT : 0);
  *top = GRAPH_FRAME + GRAPH_MARGIN + (graph_title_shown(c) ? NAME_HEIGHT : 0);
  *height = std::max(0, ctrl_int(c, ATTR_HEIGHT) - *top - bottom);
}

static int divisions_for(const Ctrl &c, int axis, int extent) {
  const Axis &a = graph_state(c)->axes[axis];
  if (a.divisions > 0) return a.divisions;
  return std::max(1, extent / (axis == VAL_XAXIS ? 60 : 35));
}

static std::string format_label(double v, int precision) {
  char buf[64];
  if (std::fabs(v) < 0.5 * std::pow(10.0, -precision)) v = 0.0;  // no "-0.00"
  if (std::fabs(v) < 1e4)
    snprintf(buf, sizeof buf, "%.*f", precision, v);
  else
    snprintf(buf, sizeof buf, "%.*e", precision, v);
  return buf;
}

std::vector<double> round_ticks(double min, double max, int divisions) {
  std::vector<double> out;
  if (!std::isfinite(min) || !std::isfinite(max)) return out;
  if (max < min) std::swap(min, max);
  if (max == min || divisions < 1) {
    out.push_back(min);
    return out;
  }
  // The smallest step of 1, 2 or 5 times a power of ten that needs no more
  // divisions than the axis has.
  const double wanted = (max - min) / divisions;
  const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
  double step = 10.0 * decade;
  for (double f : {1.0, 2.0, 5.0})
    if (f * decade >= wanted * (1 - 1e-9)) {
      step = f * decade;
      break;
    }
  const double first = std::ceil(min / step - 1e-9);
  for (double k = first; k * step <= max + step * 1e-9 && out.size() <= static_cast<size_t>(divisions) + 1; k++) {
    const double v = k * step;
    // Whole multiples of the step, so 0.1 * 3 reads "0.3" at every precision.
    out.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  }
  return out;
}

static std::vector<AxisLabel> labels_for(const Ctrl &c, int axis, int extent) {
  const Axis &a = graph_state(c)->axes[axis];
  std::vector<AxisLabel> out;
  if (!a.items.empty()) {
    for (const AxisItem &it : a.items) out.push_back({it.value, it.text});
    return out;
  }
  double min, max;
  axis_range(c, axis, &min, &max);
  if (a.mapMode == VAL_LOG) {
    if (min <= 0 || max <= 0) return out;
    for (int k = static_cast<int>(std::ceil(std::log10(min) - 1e-9)); k <= std::floor(std::log10(max) + 1e-9); k++) {
      char buf[32];
      snprintf(buf, sizeof buf, "%g", std::pow(10.0, k));
      out.push_back({std::pow(10.0, k), buf});
    }
    return out;
  }
  int n = divisions_for(c, axis, extent);
  if (a.format == VAL_ABSOLUTE_TIME_FORMAT || a.format == VAL_UTC_TIME_FORMAT)
    return time_axis_labels(min, max, n, a.format == VAL_UTC_TIME_FORMAT);
  for (double v : round_ticks(min, max, n)) out.push_back({v, format_label(v, a.precision)});
  return out;
}

static int label_width(const std::vector<AxisLabel> &labels) {
  size_t w = 0;
  for (const AxisLabel &l : labels) w = std::max(w, l.text.size());
  return static_cast<int>(w) * LABEL_CHAR_WIDTH;
}

static int side_margin(const Ctrl &c, int axis, int plotHeight) {
  const Axis &a = graph_state(c)->axes[axis];
  int m = GRAPH_FRAME + GRAPH_MARGIN;
  if (a.labelsVisible) m += label_width(labels_for(c, axis, plotHeight)) + 4;
  if (name_shown(a)) m += NAME_HEIGHT;
  return m;
}

PlotArea plot_area(const Ctrl &c) {
  PlotArea pa;
  vertical_extent(c, &pa.top, &pa.height);
  pa.left = side_margin(c, VAL_LEFT_YAXIS, pa.height);
  int right = side_margin(c, VAL_RIGHT_YAXIS, pa.height);
  pa.width = std::max(0, ctrl_int(c, ATTR_WIDTH) - pa.left - right);
  return pa;
}

int axis_divisions(const Ctrl &c, int axis) {
  PlotArea pa = plot_area(c);
  return divisions_for(c, axis, axis == VAL_XAXIS ? pa.width : pa.height);
}

std::vector<AxisLabel> axis_labels(const Ctrl &c, int axis) {
  PlotArea pa = plot_area(c);
  return labels_for(c, axis, axis == VAL_XAXIS ? pa.width : pa.height);
}

AxisMap axis_map(const Ctrl &c, int axis) {
  PlotArea pa = plot_area(c);
  AxisMap m;
  axis_range(c, axis, &m.min, &m.max);
  m.log = graph_state(c)->axes[axis].mapMode == VAL_LOG && m.min > 0 && m.max > m.min;
  m.vertical = axis != VAL_XAXIS;
  m.reversed = m.vertical && graph_state(c)->axes[axis].reversed;
  m.origin = m.vertical ? pa.top : pa.left;
  m.span = std::max(0, (m.vertical ? pa.height : pa.width) - 1);
  return m;
}

// Where v lies between the axis ends: 0 at min, 1 at max.
static double fraction(const AxisMap &m, double v) {
  // On a log axis zero and less lie far beyond its low end, so that lines to
  // them still reach the edge of the plot area.
  if (m.log) return v <= 0 ? -1e9 : (std::log10(v) - std::log10(m.min)) / (std::log10(m.max) - std::log10(m.min));
  return m.max == m.min ? 0.0 : (v - m.min) / (m.max - m.min);
}

double map_to_pixel(const AxisMap &m, double v) {
  double f = fraction(m, v);
  return m.origin + (m.vertical != m.reversed ? 1.0 - f : f) * m.span;
}

double map_to_value(const AxisMap &m, double pixel) {
  double f = m.span <= 0 ? 0.0 : (pixel - m.origin) / m.span;
  if (m.vertical != m.reversed) f = 1.0 - f;
  if (m.log) return std::pow(10.0, std::log10(m.min) + f * (std::log10(m.max) - std::log10(m.min)));
  return m.min + f * (m.max - m.min);
}

double value_to_pixel(const Ctrl &c, int axis, double v) { return map_to_pixel(axis_map(c, axis), v); }
double pixel_to_value(const Ctrl &c, int axis, double pixel) { return map_to_value(axis_map(c, axis), pixel); }

bool plot_point(const Plot &p, int index, double *x, double *y) {
  if (index < 0 || index >= static_cast<int>(p.x.size())) return false;
  *x = p.x[static_cast<size_t>(index)];
  *y = p.y[static_cast<size_t>(index)];
  return true;
}

bool snap_cursor(const Ctrl &c, Cursor &cur, double px, double py) {
  const GraphState &g = *graph_state(c);
  AxisMap mx = axis_map(c, VAL_XAXIS), my = axis_map(c, cur.yAxis);
  double best = INFINITY;
  int bestPlot = -1, bestIndex = -1;
  for (const Plot &p : g.plots) {
    if (p.kind != PlotData || !p.visible || !p.snappable || p.yAxis != cur.yAxis) continue;
    for (size_t k = 0; k < p.x.size(); k++) {
      if (!is_plain(p.x[k]) || !is_plain(p.y[k])) continue;
      double dx = map_to_pixel(mx, p.x[k]) - px, dy = map_to_pixel(my, p.y[k]) - py;
      double d = dx * dx + dy * dy;
      int idx = static_cast<int>(k);
      // Ties go to the older plot and the lower index, whatever the stacking.
      if (d < best || (d == best && (p.handle < bestPlot || (p.handle == bestPlot && idx < bestIndex)))) {
        best = d;
        bestPlot = p.handle;
        bestIndex = idx;
      }
    }
  }
  if (bestPlot < 0) return false;
  for (const Plot &p : g.plots)
    if (p.handle == bestPlot) plot_point(p, bestIndex, &cur.x, &cur.y);
  cur.plot = bestPlot;
  cur.index = bestIndex;
  return true;
}

}  // namespace cvi
