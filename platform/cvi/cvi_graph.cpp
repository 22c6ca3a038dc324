// Plots, plot attributes and axes of graph controls. A plot is a record in the
// graph's state; its handle stays valid until it is deleted. New plots come to
// the front (z-plane position 0).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "cvi_graph_model.h"

using namespace cvi;

Point MakePoint(int x, int y) { return Point{x, y}; }
Rect MakeRect(int top, int left, int height, int width) { return Rect{top, left, height, width}; }

// Converts an array of any of the supported number types to doubles, so that plots hold a single
// type. With n 0 the loop does not run, and neither the pointer nor the type is looked at.
int cvi::to_doubles(const void *array, int n, int type, std::vector<double> *out) {
  if (n < 0) return fail(UIEInvalidArgument, "negative number of points %d", n);
  if (n > 0 && !array) return fail(UIEInvalidArgument, "no data array");
  out->resize(static_cast<size_t>(n));
  for (int k = 0; k < n; k++) {
    double v;
    switch (type) {
      // Read as signed char because the sign of plain char depends on the platform; the byte 0xFF
      // becomes -1 here and 255 under VAL_UNSIGNED_CHAR.
      case VAL_CHAR: v = static_cast<const signed char *>(array)[k]; break;
      case VAL_INTEGER: v = static_cast<const int *>(array)[k]; break;
      case VAL_SHORT_INTEGER: v = static_cast<const short *>(array)[k]; break;
      case VAL_FLOAT: v = static_cast<const float *>(array)[k]; break;
      case VAL_DOUBLE: v = static_cast<const double *>(array)[k]; break;
      case VAL_UNSIGNED_SHORT_INTEGER: v = static_cast<const unsigned short *>(array)[k]; break;
      case VAL_UNSIGNED_INTEGER: v = static_cast<const unsigned *>(array)[k]; break;
      case VAL_UNSIGNED_CHAR: v = static_cast<const unsigned char *>(array)[k]; break;
      default: return fail(UIEInvalidType, "data type %d cannot be plotted", type);
    }
    (*out)[static_cast<size_t>(k)] = v;
  }
  return 0;
}

namespace {

// Relies on the trace style codes being contiguous from 1 to 8, so 0 and 9 are refused. A new
// style has to extend that range at its end or move the bounds here.
bool valid_trace_style(int s) { return s >= VAL_THIN_LINE && s <= VAL_VERTICAL_BAR; }
// Takes a long long so that set_plot_attr can test a value before narrowing it to int.
// VAL_TRANSPARENT closes the range and is itself accepted.
bool valid_colour(long long c) { return c >= 0 && c <= VAL_TRANSPARENT; }

// Records a redraw by raising drawCount, and only while ATTR_REFRESH_GRAPH is nonzero. With it at
// 0, changes go uncounted until RefreshGraph or an immediate delete raises the count.
void redrawn(const Ctrl &c, GraphState &g) {
  Value refresh;
  attr_get(c, ATTR_REFRESH_GRAPH, &refresh);
  if (refresh.asInt()) g.drawCount++;
}

// The common end of the Plot functions: it checks the colours, gives the plot its handle and puts
// it at the front. A refused colour uses up no handle, because nextPlot is advanced only after the
// check.
int add_plot(int panel, int graph, Plot p) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_graph(panel, graph, &c, &g);
  if (rc < 0) return rc;
  if (!valid_colour(p.color) || !valid_colour(p.fillColor)) return fail(UIEInvalidAttributeValue, "colour out of range");
  p.handle = g->nextPlot++;
  // The plot is bound to the y axis active at this moment. Changing the active axis later does not
  // move it; ATTR_PLOT_YAXIS does.
  p.yAxis = g->activeYAxis;
  g->plots.insert(g->plots.begin(), std::move(p));
  redrawn(*c, *g);
  // p has been moved from, so the handle is read from the stored plot, which is the front one
  // after the insertion.
  return g->plots.front().handle;
}

Plot *find_plot(GraphState &g, int handle) {
  for (Plot &p : g.plots)
    if (p.handle == handle) return &p;
  return nullptr;
}

// Counts the plots in front of p. The comparison is by address, so p must be a reference into
// g.plots; a copy would match nothing and give the number of plots.
long plot_position(const GraphState &g, const Plot &p) {
  long position = 0;
  for (const Plot &q : g.plots) {
    if (&q == &p) break;
    position++;
  }
  return position;
}

// Fills c and g before searching for the plot. On a negative result *p must not be used.
int lookup_plot(int panel, int graph, int plot, Ctrl **c, GraphState **g, Plot **p) {
  int rc = lookup_graph(panel, graph, c, g);
  if (rc < 0) return rc;
  *p = find_plot(**g, plot);
  if (!*p) return fail(UIEInvalidArgument, "graph %d has no plot %d", graph, plot);
  return 0;
}

// Shared by PlotXY, PlotX and PlotY, which pass x and y with equal lengths. Style and frequency
// are checked first, so a refused call leaves the graph as it was.
int data_plot(int panel, int graph, std::vector<double> x, std::vector<double> y, int plotStyle, int pointStyle,
              int lineStyle, int pointFrequency, int color) {
  if (!valid_trace_style(plotStyle)) return fail(UIEInvalidAttributeValue, "plot style %d", plotStyle);
  if (pointFrequency < 1) return fail(UIEInvalidAttributeValue, "point frequency %d", pointFrequency);
  Plot p;
  p.kind = PlotData;
  p.x = std::move(x);
  p.y = std::move(y);
  p.traceStyle = plotStyle;
  p.pointStyle = pointStyle;
  p.lineStyle = lineStyle;
  p.pointFrequency = pointFrequency;
  p.color = color;
  // Fat styles differ from the thin ones by their line width as well. It is only a starting value:
  // ATTR_PLOT_LINE_WIDTH can replace it, and changing ATTR_TRACE_STYLE later does not touch it.
  if (plotStyle == VAL_FAT_LINE || plotStyle == VAL_FAT_STEP) p.lineWidth = 3;
  return add_plot(panel, graph, std::move(p));
}

// Gives 0, 1, 2 and so on up to n - 1, the missing coordinate of PlotX and PlotY. For n 3 the
// result is 0, 1, 2.
std::vector<double> indexes(size_t n) {
  std::vector<double> v(n);
  for (size_t k = 0; k < n; k++) v[k] = static_cast<double>(k);
  return v;
}

// Frees the cursors attached to a plot, or all cursors when plot is negative. Both fields go to -1
// together, the pair that stands for a free cursor.
void unsnap_cursors(GraphState &g, int plot) {
  for (Cursor &cur : g.cursors)
    if (plot < 0 || cur.plot == plot) {
      cur.plot = -1;
      cur.index = -1;
    }
}

}  // namespace

// Both arrays must hold numberOfPoints values, each in its own data type. They are converted
// before the graph is looked up, so a bad array is reported ahead of a bad graph handle.
int PlotXY(int panel, int graph, const void *xArray, const void *yArray, int numberOfPoints, int xDataType,
           int yDataType, int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color) {
  std::vector<double> x, y;
  int rc = to_doubles(xArray, numberOfPoints, xDataType, &x);
  if (rc == 0) rc = to_doubles(yArray, numberOfPoints, yDataType, &y);
  if (rc < 0) return rc;
  return data_plot(panel, graph, std::move(x), std::move(y), plotStyle, pointStyle, lineStyle, pointFrequency, color);
}

int PlotX(int panel, int graph, const void *xArray, int numberOfPoints, int xDataType, int plotStyle, int pointStyle,
          int lineStyle, int pointFrequency, int color) {
  std::vector<double> x;
  int rc = to_doubles(xArray, numberOfPoints, xDataType, &x);
  if (rc < 0) return rc;
  // The indexes are made before x is moved into data_plot, since its size is needed here.
  std::vector<double> y = indexes(x.size());
  return data_plot(panel, graph, std::move(x), std::move(y), plotStyle, pointStyle, lineStyle, pointFrequency, color);
}

int PlotY(int panel, int graph, const void *yArray, int numberOfPoints, int yDataType, int plotStyle, int pointStyle,
          int lineStyle, int pointFrequency, int color) {
  std::vector<double> y;
  int rc = to_doubles(yArray, numberOfPoints, yDataType, &y);
  if (rc < 0) return rc;
  std::vector<double> x = indexes(y.size());
  return data_plot(panel, graph, std::move(x), std::move(y), plotStyle, pointStyle, lineStyle, pointFrequency, color);
}

// Stores the two end points as two-element x and y arrays. The line style and width keep the
// defaults of Plot and can be changed through the plot's attributes.
int PlotLine(int panel, int graph, double x1, double y1, double x2, double y2, int color) {
  Plot p;
  p.kind = PlotSegment;
  p.x = {x1, x2};
  p.y = {y1, y2};
  p.color = color;
  return add_plot(panel, graph, std::move(p));
}

int PlotPoint(int panel, int graph, double x, double y, int pointStyle, int color) {
  Plot p;
  p.kind = PlotMarker;
  p.x = {x};
  p.y = {y};
  p.pointStyle = pointStyle;
  p.color = color;
  return add_plot(panel, graph, std::move(p));
}

// The corners are stored in the order given, without sorting, so x[0] may be greater than x[1].
int PlotRectangle(int panel, int graph, double x1, double y1, double x2, double y2, int color, int fillColor) {
  Plot p;
  p.kind = PlotRect;
  p.x = {x1, x2};
  p.y = {y1, y2};
  p.color = color;
  p.fillColor = fillColor;
  return add_plot(panel, graph, std::move(p));
}

// x and y hold two opposite corners of the bounding square, not the centre. The angles are stored
// as passed, in tenths of a degree, so a quarter circle has arcAngle 900.
int PlotArc(int panel, int graph, double x1, double y1, double x2, double y2, int beginAngle, int arcAngle, int color,
            int fillColor) {
  Plot p;
  p.kind = PlotArcKind;
  p.x = {x1, x2};
  p.y = {y1, y2};
  p.beginAngle = beginAngle;
  p.arcAngle = arcAngle;
  p.color = color;
  p.fillColor = fillColor;
  return add_plot(panel, graph, std::move(p));
}

int PlotText(int panel, int graph, double x, double y, const char *text, const char *metaFont, int textColor,
             int backgroundColor) {
  Plot p;
  p.kind = PlotLabel;
  p.x = {x};
  p.y = {y};
  // A null text becomes an empty one, and a null or empty font name falls back to the dialog font.
  // The background goes into fillColor, which is why ATTR_PLOT_FILL_COLOR also serves text plots.
  p.text = text ? text : "";
  p.font = metaFont && *metaFont ? metaFont : VAL_DIALOG_META_FONT;
  p.color = textColor;
  p.fillColor = backgroundColor;
  return add_plot(panel, graph, std::move(p));
}

int DeleteGraphPlot(int panel, int graph, int plot, int refresh) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_graph(panel, graph, &c, &g);
  if (rc < 0) return rc;
  // The redraw mode is checked before anything is erased, so a bad mode leaves the plots in place.
  if (refresh < VAL_DELAYED_DRAW || refresh > VAL_NO_DRAW) return fail(UIEInvalidArgument, "redraw mode %d", refresh);
  // Deleting every plot also succeeds on a graph that has none, whereas an unknown single handle
  // is an error.
  if (plot == -1) {
    g->plots.clear();
  } else {
    auto it = std::find_if(g->plots.begin(), g->plots.end(), [&](const Plot &p) { return p.handle == plot; });
    if (it == g->plots.end()) return fail(UIEInvalidArgument, "graph %d has no plot %d", graph, plot);
    g->plots.erase(it);
  }
  // Cursors refer to plots by handle and would otherwise keep one that no longer exists. The -1
  // for "every plot" passes through and frees all cursors.
  unsnap_cursors(*g, plot);
  // An immediate draw counts even while ATTR_REFRESH_GRAPH is 0, a delayed one only when it is on,
  // and VAL_NO_DRAW leaves the count alone.
  if (refresh == VAL_IMMEDIATE_DRAW)
    g->drawCount++;
  else if (refresh == VAL_DELAYED_DRAW)
    redrawn(*c, *g);
  return 0;
}

int RefreshGraph(int panel, int graph) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_graph(panel, graph, &c, &g, true);
  if (rc < 0) return rc;
  g->drawCount++;
  return 0;
}

// count receives the total, not the number written: with 5 plots and maxHandles 3, three handles
// are stored and count is 5. A null handles array can thus be used to ask for the size first.
int GetPlotHandles(int panel, int graph, int *handles, int maxHandles, int *count) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_graph(panel, graph, &c, &g);
  if (rc < 0) return rc;
  int n = 0;
  for (const Plot &p : g->plots)
    if (n < maxHandles && handles) handles[n++] = p.handle;
  if (count) *count = static_cast<int>(g->plots.size());
  return 0;
}

// Behind the three SetPlotAttribute overloads. Each value is checked before it is stored, and
// failures return directly, so a refused call neither changes the plot nor counts a redraw.
static int set_plot_attr(int panel, int graph, int plot, int attribute, const Value &v) {
  Ctrl *c;
  GraphState *g;
  Plot *p;
  int rc = lookup_plot(panel, graph, plot, &c, &g, &p);
  if (rc < 0) return rc;
  if (attribute == ATTR_PLOT_TEXT || attribute == ATTR_PLOT_FONT) {
    if (v.kind != Value::Text) return fail(UIEInvalidType, "plot attribute %d takes a text", attribute);
    (attribute == ATTR_PLOT_TEXT ? p->text : p->font) = v.s;
    redrawn(*c, *g);
    return 0;
  }
  if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "plot attribute %d takes a number", attribute);
  // A double is cut towards zero, so a line width of 2.9 is stored as 2.
  long long i = v.kind == Value::Double ? static_cast<long long>(v.d) : v.i;
  switch (attribute) {
    case ATTR_TRACE_COLOR:
      if (!valid_colour(i)) return fail(UIEInvalidAttributeValue, "colour %lld", i);
      p->color = static_cast<int>(i);
      break;
    case ATTR_PLOT_FILL_COLOR:
      if (!valid_colour(i)) return fail(UIEInvalidAttributeValue, "colour %lld", i);
      p->fillColor = static_cast<int>(i);
      break;
    case ATTR_TRACE_STYLE:
      if (!valid_trace_style(static_cast<int>(i))) return fail(UIEInvalidAttributeValue, "trace style %lld", i);
      p->traceStyle = static_cast<int>(i);
      break;
    case ATTR_TRACE_POINT_STYLE: p->pointStyle = static_cast<int>(i); break;
    case ATTR_LINE_STYLE: p->lineStyle = static_cast<int>(i); break;
    case ATTR_PLOT_LINE_WIDTH:
      if (i < 1 || i > 100) return fail(UIEInvalidAttributeValue, "line width %lld", i);
      p->lineWidth = static_cast<int>(i);
      break;
    case ATTR_TRACE_VISIBLE: p->visible = i != 0; break;
    case ATTR_PLOT_SNAPPABLE: p->snappable = i != 0; break;
    case ATTR_PLOT_FIELD_1256: p->field1256 = static_cast<int>(i); break;
    case ATTR_POINT_FREQUENCY:
      if (i < 1) return fail(UIEInvalidAttributeValue, "point frequency %lld", i);
      p->pointFrequency = static_cast<int>(i);
      break;
    case ATTR_PLOT_YAXIS:
      if (i != VAL_LEFT_YAXIS && i != VAL_RIGHT_YAXIS) return fail(UIEInvalidAttributeValue, "y axis %lld", i);
      p->yAxis = static_cast<int>(i);
      break;
    // The new position counts the remaining plots, after this one has been taken out. With A, B,
    // C, moving A to 1 erases it, leaving B, C, and inserts it at 1, giving B, A, C. Negative
    // values mean the front and too large ones the back. After the move p no longer points to this
    // plot and must not be used.
    case ATTR_PLOT_ZPLANE_POSITION: {
      auto from = std::next(g->plots.begin(), plot_position(*g, *p));
      Plot moved = std::move(*from);
      g->plots.erase(from);
      size_t pos = i < 0 ? 0 : std::min(static_cast<size_t>(i), g->plots.size());
      g->plots.insert(std::next(g->plots.begin(), static_cast<long>(pos)), std::move(moved));
      break;
    }
    case ATTR_PLOT_NUM_POINTS: return fail(UIEReadOnlyAttribute, "the number of points cannot be set");
    default: return fail(UIEInvalidAttribute, "plot attribute %d is unknown", attribute);
  }
  redrawn(*c, *g);
  return 0;
}

// Reads into a Value whose kind tells numbers from texts; the GetPlotAttribute overloads compare
// that kind with the type they were asked for. Unlike the setter, it also answers
// ATTR_PLOT_NUM_POINTS.
static int get_plot_attr(int panel, int graph, int plot, int attribute, Value *out) {
  Ctrl *c;
  GraphState *g;
  Plot *p;
  int rc = lookup_plot(panel, graph, plot, &c, &g, &p);
  if (rc < 0) return rc;
  switch (attribute) {
    case ATTR_TRACE_COLOR: *out = Value::ofInt(p->color); return 0;
    case ATTR_PLOT_FILL_COLOR: *out = Value::ofInt(p->fillColor); return 0;
    case ATTR_TRACE_STYLE: *out = Value::ofInt(p->traceStyle); return 0;
    case ATTR_TRACE_POINT_STYLE: *out = Value::ofInt(p->pointStyle); return 0;
    case ATTR_LINE_STYLE: *out = Value::ofInt(p->lineStyle); return 0;
    case ATTR_PLOT_LINE_WIDTH: *out = Value::ofInt(p->lineWidth); return 0;
    case ATTR_TRACE_VISIBLE: *out = Value::ofInt(p->visible); return 0;
    case ATTR_PLOT_SNAPPABLE: *out = Value::ofInt(p->snappable); return 0;
    case ATTR_PLOT_FIELD_1256: *out = Value::ofInt(p->field1256); return 0;
    case ATTR_POINT_FREQUENCY: *out = Value::ofInt(p->pointFrequency); return 0;
    case ATTR_PLOT_YAXIS: *out = Value::ofInt(p->yAxis); return 0;
    case ATTR_PLOT_NUM_POINTS: *out = Value::ofInt(static_cast<long long>(p->x.size())); return 0;
    case ATTR_PLOT_TEXT: *out = Value::ofText(p->text); return 0;
    case ATTR_PLOT_FONT: *out = Value::ofText(p->font); return 0;
    case ATTR_PLOT_ZPLANE_POSITION: *out = Value::ofInt(plot_position(*g, *p)); return 0;
    default: return fail(UIEInvalidAttribute, "plot attribute %d is unknown", attribute);
  }
}

int SetPlotAttribute(int panel, int graph, int plot, int attribute, int value) {
  return set_plot_attr(panel, graph, plot, attribute, Value::ofInt(value));
}
int SetPlotAttribute(int panel, int graph, int plot, int attribute, double value) {
  return set_plot_attr(panel, graph, plot, attribute, Value::ofDouble(value));
}
int SetPlotAttribute(int panel, int graph, int plot, int attribute, const char *value) {
  return set_plot_attr(panel, graph, plot, attribute, Value::ofText(value ? value : ""));
}
int GetPlotAttribute(int panel, int graph, int plot, int attribute, int *value) {
  Value v;
  int rc = get_plot_attr(panel, graph, plot, attribute, &v);
  if (rc < 0) return rc;
  // A text is refused rather than converted, and value is then left as it was.
  if (v.kind == Value::Text) return fail(UIEInvalidType, "plot attribute %d is a text", attribute);
  *value = static_cast<int>(v.asInt());
  return 0;
}
int GetPlotAttribute(int panel, int graph, int plot, int attribute, double *value) {
  Value v;
  int rc = get_plot_attr(panel, graph, plot, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind == Value::Text) return fail(UIEInvalidType, "plot attribute %d is a text", attribute);
  *value = v.asDouble();
  return 0;
}
int GetPlotAttribute(int panel, int graph, int plot, int attribute, char *value) {
  Value v;
  int rc = get_plot_attr(panel, graph, plot, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind != Value::Text) return fail(UIEInvalidType, "plot attribute %d is a number", attribute);
  // No length is passed, so the caller's buffer must hold the whole text and its terminator.
  strcpy(value, v.s.c_str());
  return 0;
}

// ---- Axes -----------------------------------------------------------------------------------------

static int lookup_axis(int panel, int graph, int axis, Ctrl **c, GraphState **g) {
  int rc = lookup_graph(panel, graph, c, g, true);
  if (rc < 0) return rc;
  // The axis number is used directly as an index into g->axes, so the axis functions rely on this
  // check for 0 to 2.
  if (axis < VAL_XAXIS || axis > VAL_RIGHT_YAXIS) return fail(UIEInvalidArgument, "axis %d", axis);
  return 0;
}

// Only VAL_MANUAL uses the min and max arguments; VAL_AUTOSCALE and VAL_LOCK ignore them. A
// refused range or mode leaves the axis unchanged.
int SetAxisScalingMode(int panel, int graph, int axis, int mode, double min, double max) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_axis(panel, graph, axis, &c, &g);
  if (rc < 0) return rc;
  Axis &a = g->axes[axis];
  switch (mode) {
    case VAL_MANUAL:
      // Written as !(min < max) so that a NaN is refused too, since comparisons with it are false.
      // Equal limits are refused as well.
      if (!(min < max) || !std::isfinite(min) || !std::isfinite(max))
        return fail(UIEInvalidAttributeValue, "axis range %g .. %g", min, max);
      // Testing min is enough, because max is already known to be greater.
      if (a.mapMode == VAL_LOG && min <= 0) return fail(UIEInvalidAttributeValue, "log axis minimum %g", min);
      a.min = min;
      a.max = max;
      break;
    case VAL_AUTOSCALE: break;
    // The current range is copied into the axis before a.mode changes below. Setting the mode
    // first would ask for the range of an axis already marked as locked.
    case VAL_LOCK: axis_range(*c, axis, &a.min, &a.max); break;
    default: return fail(UIEInvalidAttributeValue, "scaling mode %d", mode);
  }
  a.mode = mode;
  redrawn(*c, *g);
  return 0;
}

// Reports the range from axis_range, not the stored limits, since VAL_AUTOSCALE leaves those
// untouched when it is set. Each output pointer may be null.
int GetAxisScalingMode(int panel, int graph, int axis, int *mode, double *min, double *max) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_axis(panel, graph, axis, &c, &g);
  if (rc < 0) return rc;
  double lo, hi;
  axis_range(*c, axis, &lo, &hi);
  if (mode) *mode = g->axes[axis].mode;
  if (min) *min = lo;
  if (max) *max = hi;
  return 0;
}

// x is set before y, so when y is refused the new x range stays in force. The y settings go to
// whichever y axis is active at the time of the call.
int SetAxisRange(int panel, int graph, int xMode, double xMin, double xMax, int yMode, double yMin, double yMax) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_graph(panel, graph, &c, &g, true);
  if (rc < 0) return rc;
  // -1 leaves an axis as it is.
  if (xMode != -1 && (rc = SetAxisScalingMode(panel, graph, VAL_XAXIS, xMode, xMin, xMax)) < 0) return rc;
  if (yMode != -1) rc = SetAxisScalingMode(panel, graph, g->activeYAxis, yMode, yMin, yMax);
  return rc;
}

int GetAxisRange(int panel, int graph, int *xMode, double *xMin, double *xMax, int *yMode, double *yMin,
                 double *yMax) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_graph(panel, graph, &c, &g, true);
  if (rc < 0) return rc;
  rc = GetAxisScalingMode(panel, graph, VAL_XAXIS, xMode, xMin, xMax);
  return rc < 0 ? rc : GetAxisScalingMode(panel, graph, g->activeYAxis, yMode, yMin, yMax);
}

int InsertAxisItem(int panel, int graph, int axis, int index, const char *text, double value) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_axis(panel, graph, axis, &c, &g);
  if (rc < 0) return rc;
  auto &items = g->axes[axis].items;
  // An index equal to the size is allowed and appends like -1. With three items, -1 and 3 both add
  // at the end, and 4 is refused.
  if (index < -1 || index > static_cast<int>(items.size()))
    return fail(UIEIndexOutOfRange, "axis item %d of %zu", index, items.size());
  std::string t = text ? text : "";
  // The line is logged before the cut, so the log shows the full text.
  if (t.size() > 30) {
    log_line("axis item \"%s\" cut to 30 characters", t.c_str());
    t.resize(30);
  }
  // Items keep the order of insertion positions; they are not sorted by value.
  items.insert(index == -1 ? items.end() : items.begin() + index, AxisItem{t, value});
  redrawn(*c, *g);
  return 0;
}

int ClearAxisItems(int panel, int graph, int axis) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_axis(panel, graph, axis, &c, &g);
  if (rc < 0) return rc;
  g->axes[axis].items.clear();
  redrawn(*c, *g);
  return 0;
}

// Removes count items from index on, and a negative count removes all the rest. The index must
// name an existing item, so an empty list is always refused.
int DeleteAxisItem(int panel, int graph, int axis, int index, int count) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_axis(panel, graph, axis, &c, &g);
  if (rc < 0) return rc;
  auto &items = g->axes[axis].items;
  int n = static_cast<int>(items.size());
  if (index < 0 || index >= n) return fail(UIEIndexOutOfRange, "axis item %d of %d", index, n);
  // The end is limited to the list: with 5 items, index 3 and count 10, min(5, 13) gives 5, and
  // items 3 and 4 go.
  int end = count < 0 ? n : std::min(n, index + count);
  items.erase(items.begin() + index, items.begin() + end);
  return 0;
}

int GetNumAxisItems(int panel, int graph, int axis, int *count) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_axis(panel, graph, axis, &c, &g);
  if (rc < 0) return rc;
  *count = static_cast<int>(g->axes[axis].items.size());
  return 0;
}

int GetAxisItem(int panel, int graph, int axis, int index, char *text, double *value) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_axis(panel, graph, axis, &c, &g);
  if (rc < 0) return rc;
  auto &items = g->axes[axis].items;
  if (index < 0 || index >= static_cast<int>(items.size()))
    return fail(UIEIndexOutOfRange, "axis item %d of %zu", index, items.size());
  // InsertAxisItem keeps at most 30 characters, so a buffer of 31 bytes holds any text it stored.
  // Either output may be null when only the other is wanted.
  if (text) strcpy(text, items[static_cast<size_t>(index)].text.c_str());
  if (value) *value = items[static_cast<size_t>(index)].value;
  return 0;
}
