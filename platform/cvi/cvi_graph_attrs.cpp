// Attributes of graph, strip-chart and canvas controls: their names for panel
// files, their defaults, and the ones that live in the graph state (axes,
// cursors) or are computed (the plot area).
#include <cmath>

#include "cvi_display.h"
#include "cvi_graph_model.h"

namespace cvi {

// Keeps the state behind graph, strip chart and canvas attributes in a GraphState hung on the
// control's extension, and connects it to the general attribute calls. register_graph_styles
// installs one set of hooks for the three styles: created attaches the state to a new control, and
// get and set then work on it. What these two do not handle they pass back, get with false and set
// with 1, and get yields to a value found in c.attrs before it gives a default. Y attributes go to
// whichever y axis is active, so select the axis before reading or setting them.
GraphState *graph_state(Ctrl &c) { return dynamic_cast<GraphState *>(c.extension.get()); }
const GraphState *graph_state(const Ctrl &c) { return dynamic_cast<const GraphState *>(c.extension.get()); }

// Returns 0 with both pointers filled, or a negative code. Strip charts pass only when strip is
// true. A canvas is refused although it carries a GraphState too, because the test goes by style
// first.
int lookup_graph(int panel, int control, Ctrl **c, GraphState **g, bool strip) {
  Panel *p;
  int rc = lookup_ctrl(panel, control, &p, c);
  if (rc < 0) return rc;
  bool ok = (*c)->style == CTRL_GRAPH || (strip && (*c)->style == CTRL_STRIP_CHART);
  *g = ok ? graph_state(**c) : nullptr;
  if (!*g) return fail(UIEInvalidControl, "control %d of panel %d is not a graph", control, panel);
  // Runs on each successful lookup, before the caller has touched the state and also when it only
  // reads.
  note_extension_change();
  return 0;
}

#define A(id, kind) {id, #id, Value::kind}
// The macro spells each name from the constant itself, so renaming a constant also renames the
// attribute in panel files. The third entry is the kind of value the attribute holds.
static const AttrInfo graph_attrs[] = {
    A(ATTR_GRAPH_FIELD_660, Int), A(ATTR_GRID_COLOR, Int), A(ATTR_XNAME, Text), A(ATTR_GRAPH_FIELD_1087, Int),
    A(ATTR_YNAME, Text), A(ATTR_GRAPH_FIELD_1094, Int), A(ATTR_PLOT_AREA_WIDTH, Int),
    A(ATTR_PLOT_AREA_HEIGHT, Int), A(ATTR_GRAPH_FIELD_1122, Int), A(ATTR_YLABEL_VISIBLE, Int),
    A(ATTR_GRAPH_FIELD_1136, Int), A(ATTR_XMAP_MODE, Int), A(ATTR_GRAPH_FIELD_1147, Int),
    A(ATTR_ACTIVE_YAXIS, Int), A(ATTR_PLOT_AREA_TOP, Int), A(ATTR_PLOT_AREA_LEFT, Int), A(ATTR_PLOT_BGCOLOR, Int),
    A(ATTR_GRAPH_BGCOLOR, Int), A(ATTR_XGRID_VISIBLE, Int), A(ATTR_YGRID_VISIBLE, Int), A(ATTR_XLABEL_VISIBLE, Int),
    A(ATTR_XNAME_VISIBLE, Int), A(ATTR_YNAME_VISIBLE, Int), A(ATTR_YMAP_MODE, Int), A(ATTR_XDIVISIONS, Int),
    A(ATTR_YDIVISIONS, Int), A(ATTR_XPRECISION, Int), A(ATTR_YPRECISION, Int), A(ATTR_REFRESH_GRAPH, Int),
    A(ATTR_NUM_CURSORS, Int), A(ATTR_XNAME_COLOR, Int), A(ATTR_YNAME_COLOR, Int), A(ATTR_XLABEL_COLOR, Int),
    A(ATTR_YLABEL_COLOR, Int), A(ATTR_GRAPH_DRAW_COUNT, Int), A(ATTR_XFORMAT, Int), A(ATTR_YREVERSE, Int), A(ATTR_PLOT_FIELD_1256, Int),
    A(ATTR_PLOT_LINE_WIDTH, Int), A(ATTR_TRACE_COLOR, Int), A(ATTR_TRACE_STYLE, Int),
    A(ATTR_TRACE_POINT_STYLE, Int), A(ATTR_LINE_STYLE, Int), A(ATTR_TRACE_VISIBLE, Int),
    A(ATTR_PLOT_ZPLANE_POSITION, Int), A(ATTR_PLOT_SNAPPABLE, Int), A(ATTR_PLOT_YAXIS, Int),
    A(ATTR_PLOT_FILL_COLOR, Int), A(ATTR_POINT_FREQUENCY, Int), A(ATTR_PLOT_NUM_POINTS, Int),
    A(ATTR_PLOT_TEXT, Text), A(ATTR_PLOT_FONT, Text), A(ATTR_CURSOR_MODE, Int), A(ATTR_CROSS_HAIR_STYLE, Int),
    A(ATTR_CURSOR_POINT_STYLE, Int), A(ATTR_CURSOR_COLOR, Int), A(ATTR_CURSOR_ENABLED, Int),
    A(ATTR_CURSOR_YAXIS, Int), A(ATTR_POINTS_PER_SCREEN, Int), A(ATTR_NUM_TRACES, Int),
    A(ATTR_XAXIS_GAIN, Double), A(ATTR_XAXIS_OFFSET, Double), A(ATTR_YAXIS_GAIN, Double),
    A(ATTR_YAXIS_OFFSET, Double), A(ATTR_PEN_COLOR, Int), A(ATTR_PEN_WIDTH, Int), A(ATTR_PEN_FILL_COLOR, Int),
    A(ATTR_CANVAS_OP_COUNT, Int),
};
#undef A

static void created(Ctrl &c) {
  auto g = std::make_unique<GraphState>();
  // With these labels off, side_margin adds no label width on the right, which leaves more room
  // for the plot area.
  g->axes[VAL_RIGHT_YAXIS].labelsVisible = false;
  // With a count of zero, no cursor number passes the check in with_cursor.
  if (c.style == CTRL_CANVAS || c.style == CTRL_STRIP_CHART) g->numCursors = 0;
  c.extension = std::move(g);
}

static int active_y(const GraphState &g) { return g.activeYAxis; }

// Returns true when *out holds the answer. The first switch reads the graph state or computes a
// value, and the second supplies defaults for attributes that nobody has set.
static bool get(const Ctrl &c, int attribute, Value *out) {
  const GraphState *g = graph_state(c);
  if (!g) return false;
  const Axis &x = g->axes[VAL_XAXIS];
  const Axis &y = g->axes[active_y(*g)];
  switch (attribute) {
    // The title position follows the control and is worked out before c.attrs is looked at, so a
    // stored position plays no part here. With left 20, width 300 and a label 100 wide, the label
    // starts at 20 + (300 - 100) / 2 = 120. A label wider than the graph starts to the left of it.
    case ATTR_LABEL_TOP: case ATTR_LABEL_LEFT: {
      if (c.style == CTRL_CANVAS) return false;
      Value top, left, width, labelWidth;
      attr_get(c, ATTR_TOP, &top);
      attr_get(c, ATTR_LEFT, &left);
      attr_get(c, ATTR_WIDTH, &width);
      attr_get(c, ATTR_LABEL_WIDTH, &labelWidth);
      *out = Value::ofInt(attribute == ATTR_LABEL_TOP ? top.asInt() + GRAPH_FRAME + 2
                                                      : left.asInt() + (width.asInt() - labelWidth.asInt()) / 2);
      return true;
    }
    // Each of these four reads computes the plot area anew, because it depends on the title, the
    // axis names and the width of the y labels.
    case ATTR_PLOT_AREA_WIDTH: *out = Value::ofInt(plot_area(c).width); return true;
    case ATTR_PLOT_AREA_HEIGHT: *out = Value::ofInt(plot_area(c).height); return true;
    case ATTR_PLOT_AREA_TOP: *out = Value::ofInt(plot_area(c).top); return true;
    case ATTR_PLOT_AREA_LEFT: *out = Value::ofInt(plot_area(c).left); return true;
    case ATTR_XNAME: *out = Value::ofText(x.name); return true;
    case ATTR_YNAME: *out = Value::ofText(y.name); return true;
    case ATTR_XLABEL_VISIBLE: *out = Value::ofInt(x.labelsVisible); return true;
    case ATTR_YLABEL_VISIBLE: *out = Value::ofInt(y.labelsVisible); return true;
    case ATTR_YREVERSE: *out = Value::ofInt(y.reversed); return true;
    case ATTR_XNAME_VISIBLE: *out = Value::ofInt(x.nameVisible); return true;
    case ATTR_YNAME_VISIBLE: *out = Value::ofInt(y.nameVisible); return true;
    case ATTR_XGRID_VISIBLE: *out = Value::ofInt(x.gridVisible); return true;
    case ATTR_YGRID_VISIBLE: *out = Value::ofInt(y.gridVisible); return true;
    case ATTR_XMAP_MODE: *out = Value::ofInt(x.mapMode); return true;
    case ATTR_YMAP_MODE: *out = Value::ofInt(y.mapMode); return true;
    case ATTR_XDIVISIONS: *out = Value::ofInt(x.divisions); return true;
    case ATTR_YDIVISIONS: *out = Value::ofInt(y.divisions); return true;
    case ATTR_XPRECISION: *out = Value::ofInt(x.precision); return true;
    case ATTR_XFORMAT: *out = Value::ofInt(x.format); return true;
    case ATTR_YPRECISION: *out = Value::ofInt(y.precision); return true;
    case ATTR_ACTIVE_YAXIS: *out = Value::ofInt(g->activeYAxis); return true;
    case ATTR_NUM_CURSORS: *out = Value::ofInt(g->numCursors); return true;
    case ATTR_GRAPH_DRAW_COUNT: *out = Value::ofInt(g->drawCount); return true;
    case ATTR_POINTS_PER_SCREEN: *out = Value::ofInt(g->pointsPerScreen); return true;
    case ATTR_NUM_TRACES: *out = Value::ofInt(static_cast<long long>(g->traces.size())); return true;
    case ATTR_PEN_COLOR: *out = Value::ofInt(g->penColor); return true;
    case ATTR_PEN_FILL_COLOR: *out = Value::ofInt(g->penFillColor); return true;
    case ATTR_PEN_WIDTH: *out = Value::ofInt(g->penWidth); return true;
    case ATTR_CANVAS_OP_COUNT: *out = Value::ofInt(static_cast<long long>(g->canvasOps.size())); return true;
    default: break;
  }
  // This test has to stand before the defaults, or they would hide a colour the program has set.
  if (c.attrs.count(attribute)) return false;  // the common store answers
  switch (attribute) {
    case ATTR_GRID_COLOR: *out = Value::ofInt(VAL_LT_GRAY); return true;
    case ATTR_PLOT_BGCOLOR: *out = Value::ofInt(VAL_WHITE); return true;
    case ATTR_GRAPH_BGCOLOR: *out = Value::ofInt(VAL_PANEL_GRAY); return true;
    case ATTR_REFRESH_GRAPH: *out = Value::ofInt(1); return true;
    // The x range of a strip chart spans pointsPerScreen - 1 times the gain, so with a gain of 1 a
    // screen of 100 points is 99 units wide.
    case ATTR_XAXIS_GAIN: case ATTR_YAXIS_GAIN: *out = Value::ofDouble(1.0); return true;
    default: return false;
  }
}

// A log axis cannot show zero or less: a range that does moves to the three
// decades below its maximum.
static void fit_log_range(Axis &a) {
  // A maximum of 500 with a minimum of 0 becomes 0.5 .. 500. The axis mode is left alone; an
  // autoscaled axis falls back on these numbers only when it has no data to scale to.
  if (a.mapMode != VAL_LOG || a.min > 0) return;
  if (a.max > 0) {
    a.min = a.max / 1000;
  } else {
    // With no positive maximum to count down from, the whole range is replaced by a single decade.
    a.min = 1;
    a.max = 10;
  }
  log_line("log axis range moved to %g .. %g", a.min, a.max);
}

static int set_flag(bool *flag, const Value &v) {
  if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "attribute takes 0 or 1");
  *flag = v.asInt() != 0;
  return 0;
}

// Writes *out only after the checks pass, which is why callers can hand in a field of the state
// directly: a refused value leaves it as it was.
static int set_int(const Value &v, long long lo, long long hi, int *out) {
  if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "attribute takes a number");
  // A double loses its fraction before the range check, so 2.9 counts as 2 and -0.5 as 0.
  long long i = v.kind == Value::Double ? static_cast<long long>(v.d) : v.i;
  if (i < lo || i > hi) return fail(UIEInvalidAttributeValue, "value %lld outside %lld .. %lld", i, lo, hi);
  *out = static_cast<int>(i);
  return 0;
}

// Returns 0 when the value is stored, a negative code when it is refused, and 1 when the attribute
// is not kept in the graph state.
static int set(Ctrl &c, int attribute, const Value &v) {
  GraphState *g = graph_state(c);
  if (!g) return 1;
  Axis &x = g->axes[VAL_XAXIS];
  Axis &y = g->axes[g->activeYAxis];
  switch (attribute) {
    // Refused by name, since falling through to the default would report them as merely not
    // handled here.
    case ATTR_PLOT_AREA_WIDTH: case ATTR_PLOT_AREA_HEIGHT: case ATTR_PLOT_AREA_TOP: case ATTR_PLOT_AREA_LEFT:
    case ATTR_GRAPH_DRAW_COUNT: case ATTR_CANVAS_OP_COUNT:
      return fail(UIEReadOnlyAttribute, "attribute %d of a graph cannot be set", attribute);
    case ATTR_XNAME: case ATTR_YNAME:
      if (v.kind != Value::Text) return fail(UIEInvalidType, "axis names are texts");
      (attribute == ATTR_XNAME ? x : y).name = v.s;
      return 0;
    case ATTR_XLABEL_VISIBLE: return set_flag(&x.labelsVisible, v);
    case ATTR_YLABEL_VISIBLE: return set_flag(&y.labelsVisible, v);
    case ATTR_YREVERSE: return set_flag(&y.reversed, v);
    case ATTR_XNAME_VISIBLE: return set_flag(&x.nameVisible, v);
    case ATTR_YNAME_VISIBLE: return set_flag(&y.nameVisible, v);
    case ATTR_XGRID_VISIBLE: return set_flag(&x.gridVisible, v);
    case ATTR_YGRID_VISIBLE: return set_flag(&y.gridVisible, v);
    case ATTR_XMAP_MODE: case ATTR_YMAP_MODE: {
      Axis &a = attribute == ATTR_XMAP_MODE ? x : y;
      int rc = set_int(v, VAL_LINEAR, VAL_LOG, &a.mapMode);
      // Going back to linear does not restore the old range: 0 .. 500 turned into 0.5 .. 500 by
      // the log mode stays that way.
      if (rc == 0) fit_log_range(a);
      return rc;
    }
    case ATTR_XDIVISIONS: case ATTR_YDIVISIONS: {
      int n = 0;
      int rc = set_int(v, VAL_AUTO, 100, &n);
      if (rc < 0) return rc;
      // Zero lies between VAL_AUTO and 100, so set_int lets it through. Any count that is not
      // positive makes divisions_for choose one from the size, for instance 300 / 60 = 5 on an x
      // axis 300 pixels wide.
      if (n == 0) return fail(UIEInvalidAttributeValue, "an axis needs at least one division");
      (attribute == ATTR_XDIVISIONS ? x : y).divisions = n;
      return 0;
    }
    case ATTR_XPRECISION: return set_int(v, 0, 15, &x.precision);
    case ATTR_XFORMAT: {
      int format = 0;
      int rc = set_int(v, VAL_FLOATING_PT_FORMAT, VAL_UTC_TIME_FORMAT, &format);
      if (rc == 0) x.format = format;
      return rc;
    }
    // More digits make wider labels, so while the labels are visible this can also narrow the plot
    // area.
    case ATTR_YPRECISION: return set_int(v, 0, 15, &y.precision);
    case ATTR_ACTIVE_YAXIS: return set_int(v, VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS, &g->activeYAxis);
    case ATTR_NUM_CURSORS: return set_int(v, 0, 2, &g->numCursors);
    case ATTR_POINTS_PER_SCREEN: {
      int rc = set_int(v, 3, 10000, &g->pointsPerScreen);
      if (rc < 0) return rc;
      // Drops the oldest values and keeps the newest. With 500 values and a new screen of 200, the
      // first 300 go, and the x range computed by axis_range starts that much later. A larger
      // screen brings nothing back.
      for (StripTrace &t : g->traces)
        if (static_cast<int>(t.values.size()) > g->pointsPerScreen)
          t.values.erase(t.values.begin(), t.values.end() - g->pointsPerScreen);
      return rc;
    }
    case ATTR_NUM_TRACES: {
      int n = 0;
      int rc = set_int(v, 1, 64, &n);
      // Shrinking discards the last traces with their values. The lower limit of 1 matters,
      // because axis_range reads the front trace of a strip chart without a check.
      if (rc == 0) g->traces.resize(static_cast<size_t>(n));
      return rc;
    }
    case ATTR_PEN_COLOR: return set_int(v, 0, VAL_TRANSPARENT, &g->penColor);
    case ATTR_PEN_FILL_COLOR: return set_int(v, 0, VAL_TRANSPARENT, &g->penFillColor);
    case ATTR_PEN_WIDTH: return set_int(v, 1, 100, &g->penWidth);
    default: return 1;
  }
}

void register_graph_styles() {
  static bool done = false;
  if (done) return;
  done = true;
  // The count comes from the array, so a new row in the table needs no change here.
  register_attributes(graph_attrs, static_cast<int>(sizeof graph_attrs / sizeof graph_attrs[0]));
  StyleHooks h;
  h.get = get;
  h.set = set;
  h.created = created;
  // Has to come before the registrations below, so that the three styles receive the completed
  // hooks.
  graph_panel_state_hooks(&h);
  register_style_hooks(CTRL_GRAPH, h);
  register_style_hooks(CTRL_STRIP_CHART, h);
  register_style_hooks(CTRL_CANVAS, h);
}

}  // namespace cvi
