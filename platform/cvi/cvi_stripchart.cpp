// Strip charts and canvases. A strip chart keeps the last points-per-screen
// values of each trace; a canvas keeps what was drawn on it since it was last
// cleared, for the renderer.
#include <algorithm>

#include "cvi_bitmap_model.h"
#include "cvi_display.h"
#include "cvi_graph_model.h"

using namespace cvi;

// Implements the calls that feed strip charts and record what is drawn on canvases. Each public
// call starts with lookup_drawn, directly or through lookup_trace, which finds the control, checks
// its style and yields its GraphState, or a negative code that the caller passes on. Chart calls
// then work on the traces' stored values and the counters, while canvas calls append to canvasOps,
// a list in drawing order that only a clear of the whole canvas empties.
static int lookup_drawn(int panel, int control, int style, Ctrl **c, GraphState **g) {
  Panel *p;
  int rc = lookup_ctrl(panel, control, &p, c);
  if (rc < 0) return rc;
  *g = (*c)->style == style ? graph_state(**c) : nullptr;
  if (!*g) return fail(UIEInvalidControl, "control %d of panel %d is not a %s", control, panel, style_name(style));
  note_extension_change();
  return 0;
}

static void append(GraphState &g, size_t trace, double v) {
  std::vector<double> &values = g.traces[trace].values;
  values.push_back(v);
  // The oldest value is at the front: with pointsPerScreen 3, the values 1 2 3 and a new 4 leave 2
  // 3 4. One value goes in and at most one comes out, so a trace within the limit stays within it.
  if (static_cast<int>(values.size()) > g.pointsPerScreen) values.erase(values.begin());
}

int PlotStripChart(int panel, int chart, const void *array, int numberOfPoints, int startingIndex, int skipCount,
                   int dataType) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_drawn(panel, chart, CTRL_STRIP_CHART, &c, &g);
  if (rc < 0) return rc;
  if (numberOfPoints < 0 || startingIndex < 0 || skipCount < 0)
    return fail(UIEInvalidArgument, "strip chart points %d from %d skipping %d", numberOfPoints, startingIndex, skipCount);
  size_t traces = g->traces.size();
  // The values come interleaved, one for each trace in turn, so a count that is no multiple of the
  // traces would leave some of them a value short.
  if (numberOfPoints % static_cast<int>(traces) != 0)
    return fail(UIEInvalidArgument, "%d values do not fill %zu traces", numberOfPoints, traces);
  // Values are read from startingIndex on, skipping skipCount elements after each.
  int span = numberOfPoints ? startingIndex + (numberOfPoints - 1) * (skipCount + 1) + 1 : 0;
  std::vector<double> all;
  // span reaches just past the last element read: 4 points from index 1, skipping 1, are elements
  // 1, 3, 5 and 7, and 1 + 3 * 2 + 1 = 8. The conversion comes before the first append, so a
  // failure leaves the traces as they were.
  if ((rc = to_doubles(array, span, dataType, &all)) < 0) return rc;
  for (int k = 0; k < numberOfPoints; k++)
    append(*g, static_cast<size_t>(k) % traces, all[static_cast<size_t>(startingIndex + k * (skipCount + 1))]);
  // Counted per trace, not per value: six values on two traces add 3. drawCount goes up once for
  // the whole call.
  g->pointsPlotted += numberOfPoints / static_cast<int>(traces);
  g->drawCount++;
  return 0;
}

int PlotStripChartPoint(int panel, int chart, double y) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_drawn(panel, chart, CTRL_STRIP_CHART, &c, &g);
  if (rc < 0) return rc;
  // With several traces, a single value would put one of them ahead of the others.
  if (g->traces.size() != 1) return fail(UIEInvalidArgument, "a single point needs a chart of one trace");
  append(*g, 0, y);
  g->pointsPlotted++;
  g->drawCount++;
  return 0;
}

int ClearStripChart(int panel, int chart) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_drawn(panel, chart, CTRL_STRIP_CHART, &c, &g);
  if (rc < 0) return rc;
  for (StripTrace &t : g->traces) t.values.clear();
  // The traces themselves, their colours and drawCount stay; only the values and the point count
  // start afresh.
  g->pointsPlotted = 0;
  return 0;
}

// Traces are numbered from 1 for callers, so after this check trace - 1 is a valid index into the
// vector.
static int lookup_trace(int panel, int chart, int trace, GraphState **g) {
  Ctrl *c;
  int rc = lookup_drawn(panel, chart, CTRL_STRIP_CHART, &c, g);
  if (rc < 0) return rc;
  if (trace < 1 || trace > static_cast<int>((*g)->traces.size()))
    return fail(UIEIndexOutOfRange, "trace %d of %zu", trace, (*g)->traces.size());
  return 0;
}

int SetTraceAttribute(int panel, int chart, int trace, int attribute, int value) {
  GraphState *g;
  int rc = lookup_trace(panel, chart, trace, &g);
  if (rc < 0) return rc;
  if (attribute != ATTR_TRACE_COLOR) return fail(UIEInvalidAttribute, "trace attribute %d is unknown", attribute);
  g->traces[static_cast<size_t>(trace - 1)].color = value;
  return 0;
}

int GetTraceAttribute(int panel, int chart, int trace, int attribute, int *value) {
  GraphState *g;
  int rc = lookup_trace(panel, chart, trace, &g);
  if (rc < 0) return rc;
  if (attribute != ATTR_TRACE_COLOR) return fail(UIEInvalidAttribute, "trace attribute %d is unknown", attribute);
  *value = g->traces[static_cast<size_t>(trace - 1)].color;
  return 0;
}

int GetStripChartValues(int panel, int chart, int trace, double *values, int maxValues, int *count) {
  GraphState *g;
  int rc = lookup_trace(panel, chart, trace, &g);
  if (rc < 0) return rc;
  const std::vector<double> &v = g->traces[static_cast<size_t>(trace - 1)].values;
  // A negative maxValues counts as 0; cast directly to size_t it would become a huge limit.
  size_t n = std::min(v.size(), static_cast<size_t>(std::max(0, maxValues)));
  // Copies from the oldest value on: with 100 stored and maxValues 10, the ten oldest are
  // returned.
  if (values) std::copy(v.begin(), v.begin() + static_cast<long>(n), values);
  // The full number stored, not the number copied, so a caller can pass null values to learn the
  // size it needs, or notice that its array was too short.
  if (count) *count = static_cast<int>(v.size());
  return 0;
}

// ---- Canvas -------------------------------------------------------------------------------------

int CanvasDrawBitmap(int panel, int canvas, int bitmap, Rect sourceRect, Rect destRect) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_drawn(panel, canvas, CTRL_CANVAS, &c, &g);
  if (rc < 0) return rc;
  const Bitmap *b = find_bitmap(bitmap);
  if (!b) return fail(UIEInvalidArgument, "bitmap %d does not exist", bitmap);
  CanvasOp op;
  op.kind = CanvasOp::Bitmap;
  // A source of no size is the whole bitmap; a destination of no size takes the source's.
  op.source = sourceRect.width <= 0 || sourceRect.height <= 0 ? Rect{0, 0, b->height, b->width} : sourceRect;
  op.rect = destRect;
  // One side without size is enough to replace both: a destination 0 wide and 50 high takes the
  // source's width and height. Its position is kept.
  if (op.rect.width <= 0 || op.rect.height <= 0) {
    op.rect.width = op.source.width;
    op.rect.height = op.source.height;
  }
  op.bitmap = bitmap;
  op.pixels = b->pixels;
  op.pixelWidth = b->width;
  op.pixelHeight = b->height;
  g->canvasOps.push_back(std::move(op));
  return 0;
}

int CanvasDrawRect(int panel, int canvas, Rect rect, int drawMode) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_drawn(panel, canvas, CTRL_CANVAS, &c, &g);
  if (rc < 0) return rc;
  // Relies on the draw modes being consecutive numbers between these two.
  if (drawMode < VAL_DRAW_FRAME || drawMode > VAL_DRAW_FRAME_AND_INTERIOR)
    return fail(UIEInvalidArgument, "draw mode %d", drawMode);
  CanvasOp op;
  op.kind = CanvasOp::Rectangle;
  op.rect = rect;
  op.drawMode = drawMode;
  // The pen is recorded with the rectangle, so changing it later affects only what is drawn
  // afterwards.
  op.penColor = g->penColor;
  op.fillColor = g->penFillColor;
  op.penWidth = g->penWidth;
  g->canvasOps.push_back(std::move(op));
  return 0;
}

int CanvasClear(int panel, int canvas, Rect rect) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_drawn(panel, canvas, CTRL_CANVAS, &c, &g);
  if (rc < 0) return rc;
  if (rect.width <= 0 || rect.height <= 0) {  // the whole canvas
    // Nothing recorded so far can show any more, so the list is dropped instead of growing by
    // another entry.
    g->canvasOps.clear();
    return 0;
  }
  // A partial clear takes its place in the list, because it must wipe what was drawn before it and
  // not what follows.
  CanvasOp op;
  op.kind = CanvasOp::Clear;
  op.rect = rect;
  g->canvasOps.push_back(std::move(op));
  return 0;
}
