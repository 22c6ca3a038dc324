// Graph cursors (1 and 2) and the conversion between panel pixels and graph
// values, including what the user does with the mouse on a graph: a press in
// the plot area moves the active cursor there, dragging sends value changed,
// the release sends commit.
#include <algorithm>
#include <cmath>

#include "cvi_graph_model.h"
#include "cvi_input.h"

using namespace cvi;

// Runs act on cursor 1 or 2 of the graph, or says why there is no such cursor.
template <typename Act>
static int with_cursor(int panel, int graph, int cursor, Act act) {
  // Cursor numbers start at 1 and the array at 0, so cursor 2 is cursors[1]. The count is checked
  // before the array is touched, and act's result is passed on as it is.
  return with_graph(panel, graph, false, [&](Ctrl &c, GraphState &g) {
    if (cursor < 1 || cursor > g.numCursors)
      return fail(UIEInvalidArgument, "graph %d has %d cursors, not cursor %d", graph, g.numCursors, cursor);
    return act(c, g, g.cursors[cursor - 1]);
  });
}

// The ends may come in either order, so 5 lies within 10 .. 0 as well. NaN fails both comparisons
// and is never within.
static bool within(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// The y value is checked against the cursor's own y axis, which need not be the active one of the
// graph.
int SetGraphCursor(int panel, int graph, int cursor, double x, double y) {
  return with_cursor(panel, graph, cursor, [&](Ctrl &c, GraphState &, Cursor &cur) {
    double xmin, xmax, ymin, ymax;
    axis_range(c, VAL_XAXIS, &xmin, &xmax);
    axis_range(c, cur.yAxis, &ymin, &ymax);
    if (!within(x, xmin, xmax) || !within(y, ymin, ymax))
      return fail(UIEOutOfAxisRange, "cursor position %g, %g outside the axis range", x, y);
    // Nearness is measured in pixels, hence the conversion. The cursor then takes the position of
    // the nearest point, not the one asked for; when no plot qualifies, the position below is
    // stored as given.
    if (cur.mode == VAL_SNAP_TO_POINT &&
        snap_cursor(c, cur, value_to_pixel(c, VAL_XAXIS, x), value_to_pixel(c, cur.yAxis, y)))
      return 0;
    cur.x = x;
    cur.y = y;
    // -1 marks a cursor that sits on no plot point, and GetGraphCursorIndex hands it out with a
    // normal return of 0.
    cur.plot = cur.index = -1;
    return 0;
  });
}

// The position is kept in axis values, not pixels, so resizing the graph does not alter what is
// returned.
int GetGraphCursor(int panel, int graph, int cursor, double *x, double *y) {
  return with_cursor(panel, graph, cursor, [&](Ctrl &, GraphState &, Cursor &cur) {
    if (x) *x = cur.x;
    if (y) *y = cur.y;
    return 0;
  });
}

int GetGraphCursorIndex(int panel, int graph, int cursor, int *plot, int *index) {
  return with_cursor(panel, graph, cursor, [&](Ctrl &, GraphState &, Cursor &cur) {
    if (plot) *plot = cur.plot;
    if (index) *index = cur.index;
    return 0;
  });
}

// Works in both cursor modes and makes no check against the axis range, so the point may lie
// outside the visible part.
int SetGraphCursorIndex(int panel, int graph, int cursor, int plot, int index) {
  return with_cursor(panel, graph, cursor, [&](Ctrl &, GraphState &g, Cursor &cur) {
    for (const Plot &p : g.plots) {
      if (p.handle != plot) continue;
      // plot_point writes the coordinates only for a valid index, so a refused call leaves the
      // cursor where it was.
      if (p.kind != PlotData || !plot_point(p, index, &cur.x, &cur.y))
        return fail(UIEIndexOutOfRange, "plot %d has no point %d", plot, index);
      cur.plot = plot;
      cur.index = index;
      // The y value just copied is measured on the plot's axis; keeping the cursor's former axis
      // could show it at another height.
      cur.yAxis = p.yAxis;
      return 0;
    }
    return fail(UIEInvalidArgument, "graph %d has no plot %d", graph, plot);
  });
}

int GetActiveGraphCursor(int panel, int graph, int *cursor) {
  return with_graph(panel, graph, false, [&](Ctrl &, GraphState &g) {
    *cursor = g.numCursors > 0 ? g.activeCursor : 0;  // a graph without cursors has no active one
    return 0;
  });
}

int SetActiveGraphCursor(int panel, int graph, int cursor) {
  return with_cursor(panel, graph, cursor, [&](Ctrl &, GraphState &g, Cursor &) {
    g.activeCursor = cursor;
    return 0;
  });
}

// One cursor attribute, checked; snapping on puts the cursor on the nearest point.
static int set_cursor_attribute(Ctrl &c, Cursor &cur, int attribute, int value) {
  switch (attribute) {
    case ATTR_CURSOR_MODE:
      if (value != VAL_FREE_FORM && value != VAL_SNAP_TO_POINT) return fail(UIEInvalidAttributeValue, "cursor mode %d", value);
      cur.mode = value;
      // When there is no point to snap to, the mode is set all the same and the position stays.
      // Leaving the mode keeps the position too, but drops the link to the plot point.
      if (value == VAL_SNAP_TO_POINT)
        snap_cursor(c, cur, value_to_pixel(c, VAL_XAXIS, cur.x), value_to_pixel(c, cur.yAxis, cur.y));
      else
        cur.plot = cur.index = -1;
      return 0;
    case ATTR_CROSS_HAIR_STYLE:
      if (value < VAL_NO_CROSS || value > VAL_LONG_CROSS) return fail(UIEInvalidAttributeValue, "cross hair %d", value);
      cur.crossHair = value;
      return 0;
    case ATTR_CURSOR_POINT_STYLE: cur.pointStyle = value; return 0;
    case ATTR_CURSOR_COLOR:
      if (value < 0 || value > VAL_TRANSPARENT) return fail(UIEInvalidAttributeValue, "colour %d", value);
      cur.color = value;
      return 0;
    case ATTR_CURSOR_ENABLED: cur.enabled = value ? 1 : 0; return 0;
    // Only the axis changes, not the y value: 5 is halfway up a 0 .. 10 axis but near the bottom
    // of a 0 .. 100 one.
    case ATTR_CURSOR_YAXIS:
      if (value != VAL_LEFT_YAXIS && value != VAL_RIGHT_YAXIS) return fail(UIEInvalidAttributeValue, "y axis %d", value);
      cur.yAxis = value;
      return 0;
    default: return fail(UIEInvalidAttribute, "cursor attribute %d is unknown", attribute);
  }
}

int SetCursorAttribute(int panel, int graph, int cursor, int attribute, int value) {
  return with_cursor(panel, graph, cursor,
                     [&](Ctrl &c, GraphState &, Cursor &cur) { return set_cursor_attribute(c, cur, attribute, value); });
}

int GetCursorAttribute(int panel, int graph, int cursor, int attribute, int *value) {
  return with_cursor(panel, graph, cursor, [&](Ctrl &, GraphState &, Cursor &cur) {
    switch (attribute) {
      case ATTR_CURSOR_MODE: *value = cur.mode; return 0;
      case ATTR_CROSS_HAIR_STYLE: *value = cur.crossHair; return 0;
      case ATTR_CURSOR_POINT_STYLE: *value = cur.pointStyle; return 0;
      case ATTR_CURSOR_COLOR: *value = cur.color; return 0;
      case ATTR_CURSOR_ENABLED: *value = cur.enabled; return 0;
      case ATTR_CURSOR_YAXIS: *value = cur.yAxis; return 0;
      default: return fail(UIEInvalidAttribute, "cursor attribute %d is unknown", attribute);
    }
  });
}

// Offset of the control in its panel.
static void ctrl_origin(const Ctrl &c, int *top, int *left) {
  Value t, l;
  attr_get(c, ATTR_TOP, &t);
  attr_get(c, ATTR_LEFT, &l);
  *top = static_cast<int>(t.asInt());
  *left = static_cast<int>(l.asInt());
}

// On success the return value tells whether the point is inside the plot area. The coordinates are
// filled in either way, running on past the axis ends for points outside.
int GetGraphCoordsFromPoint(int panel, int graph, Point point, double *x, double *y) {
  return with_graph(panel, graph, true, [&](Ctrl &c, GraphState &g) {
    int top, left;
    ctrl_origin(c, &top, &left);
    // Plot area positions count from the control's corner. A panel x of 150 on a control at left
    // 100 is 50 here.
    double px = point.x - left, py = point.y - top;
    if (x) *x = pixel_to_value(c, VAL_XAXIS, px);
    if (y) *y = pixel_to_value(c, g.activeYAxis, py);
    PlotArea pa = plot_area(c);
    // The right and bottom edges are exclusive: left 40 and width 200 cover pixels 40 to 239, and
    // axis_map puts the end of the axis on that last pixel.
    bool inside = px >= pa.left && px < pa.left + pa.width && py >= pa.top && py < pa.top + pa.height;
    return static_cast<int>(inside ? VAL_INSIDE_PLOT_AREA : VAL_OUTSIDE_PLOT_AREA);
  });
}

int GetPointFromGraphCoords(int panel, int graph, double x, double y, Point *point) {
  return with_graph(panel, graph, true, [&](Ctrl &c, GraphState &g) {
    int top, left;
    ctrl_origin(c, &top, &left);
    // Adding 0.5 before floor rounds to the nearest pixel for negative positions as well, where a
    // bare cast would cut towards zero.
    point->x = left + static_cast<int>(std::floor(value_to_pixel(c, VAL_XAXIS, x) + 0.5));
    point->y = top + static_cast<int>(std::floor(value_to_pixel(c, g.activeYAxis, y) + 0.5));
    return 0;
  });
}

// ---- The user's mouse on a graph ---------------------------------------------------------------

// Moves the active cursor to a panel point held inside the plot area; true
// when it moved.
static bool move_active_cursor(Ctrl &c, GraphState &g, int y, int x) {
  int top, left;
  ctrl_origin(c, &top, &left);
  PlotArea pa = plot_area(c);
  // With left 40 and width 200, a mouse far to the right is held at 239. The inner max keeps the
  // upper bound from falling below the lower one when the plot area is empty, which std::clamp
  // requires.
  double px = std::clamp(x - left, pa.left, pa.left + std::max(0, pa.width - 1));
  double py = std::clamp(y - top, pa.top, pa.top + std::max(0, pa.height - 1));
  Cursor &cur = g.cursors[g.activeCursor - 1];
  Cursor before = cur;
  if (!(cur.mode == VAL_SNAP_TO_POINT && snap_cursor(c, cur, px, py))) {
    cur.x = pixel_to_value(c, VAL_XAXIS, px);
    cur.y = pixel_to_value(c, cur.yAxis, py);
    cur.plot = cur.index = -1;
  }
  // Plot and index are compared too, because two points can share the same coordinates.
  return cur.x != before.x || cur.y != before.y || cur.plot != before.plot || cur.index != before.index;
}

static bool cursor_movable(const Ctrl &c, const GraphState &g) {
  // ATTR_NUM_CURSORS can be lowered without touching activeCursor, so the active number is
  // compared with the count before its entry is used.
  return is_operable(c) && g.numCursors > 0 && g.activeCursor <= g.numCursors &&
         g.cursors[g.activeCursor - 1].enabled;
}

int cvi_input_graph_press(int panel, int graph, int y, int x) {
  return with_graph(panel, graph, false, [&](Ctrl &c, GraphState &g) {
    int rc = cvi_input_mouse_button(panel, 1, y, x);
    // The click follows only when the button call returned 0, and a negative code from either ends
    // the press before the cursor is touched.
    if (rc == 0) rc = cvi_input_click(panel, graph, y, x);
    if (rc < 0) return rc;
    int top, left;
    ctrl_origin(c, &top, &left);
    PlotArea pa = plot_area(c);
    // move_active_cursor holds any point inside the plot area, so without this test a press on the
    // margin would pull the cursor to the edge.
    bool inside = x - left >= pa.left && x - left < pa.left + pa.width && y - top >= pa.top && y - top < pa.top + pa.height;
    // Set even if the cursor then stays where it is, so the release sends its commit after such a
    // press as well.
    g.dragging = inside && cursor_movable(c, g);
    if (g.dragging && move_active_cursor(c, g, y, x)) return cvi_input_post(panel, graph, EVENT_VAL_CHANGED, g.activeCursor, 0);
    return 0;
  });
}

int cvi_input_graph_drag(int panel, int graph, int y, int x) {
  return with_graph(panel, graph, false, [&](Ctrl &c, GraphState &g) {
    int rc = cvi_input_mouse_move(panel, y, x);
    if (rc < 0) return rc;
    // The mouse may leave the plot area during a drag; the cursor then follows along the edge.
    // Value changed goes out only when the cursor really moved.
    if (g.dragging && move_active_cursor(c, g, y, x)) return cvi_input_post(panel, graph, EVENT_VAL_CHANGED, g.activeCursor, 0);
    return 0;
  });
}

int cvi_input_graph_release(int panel, int graph, int y, int x) {
  return with_graph(panel, graph, false, [&](Ctrl &, GraphState &g) {
    bool was = g.dragging;
    // Cleared before anything is sent, so the drag is over even when the button call fails.
    g.dragging = false;
    int rc = cvi_input_mouse_button(panel, 0, y, x);
    if (rc < 0) return rc;
    // The release point does not move the cursor; the commit stands for the position of the last
    // press or drag.
    return was ? cvi_input_post(panel, graph, EVENT_COMMIT, g.activeCursor, 0) : 0;
  });
}
