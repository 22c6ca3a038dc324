// What a graph, strip-chart or canvas control holds, and the fixed geometry
// rules both the program's read-backs and the renderer use: the plot area as
// a function of the control's size and attributes, axis ranges, labels and
// the mapping between graph values and pixels.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_model.h"

namespace cvi {

enum PlotKind { PlotData, PlotSegment, PlotMarker, PlotRect, PlotArcKind, PlotLabel };

struct Plot {
  int handle = 0;
  PlotKind kind = PlotData;
  std::vector<double> x, y;  // data plots; two corners for lines, rectangles and arcs
  int traceStyle = VAL_THIN_LINE, pointStyle = VAL_NO_POINT, lineStyle = VAL_SOLID, pointFrequency = 1;
  int color = VAL_BLACK, fillColor = static_cast<int>(VAL_TRANSPARENT), lineWidth = 1;
  int yAxis = VAL_LEFT_YAXIS;
  bool visible = true, snappable = true;
  int field1256 = 0;
  int beginAngle = 0, arcAngle = 3600;  // tenths of a degree
  std::string text, font;
};

struct AxisItem {
  std::string text;
  double value;
};

struct Axis {
  int mode = VAL_MANUAL;
  double min = 0.0, max = 10.0;  // the manual range, or the locked one
  int mapMode = VAL_LINEAR;
  std::vector<AxisItem> items;
  bool labelsVisible = true, nameVisible = true, gridVisible = true;
  std::string name;
  int divisions = VAL_AUTO;
  int precision = 2;
  int format = VAL_FLOATING_PT_FORMAT;  // or a time format (x axis)
  bool reversed = false;                // a y axis that grows downwards
};

struct Cursor {
  double x = 0.0, y = 0.0;
  int mode = VAL_FREE_FORM;
  int plot = -1, index = -1;  // the point a snapping cursor sits on
  int crossHair = VAL_LONG_CROSS, pointStyle = VAL_SMALL_CROSS, color = 0xFFFF00;
  int enabled = 1;
  int yAxis = VAL_LEFT_YAXIS;
};

struct StripTrace {
  int color = VAL_RED;
  std::vector<double> values;  // the points on the screen, oldest first
};

struct CanvasOp {
  enum Kind { Bitmap, Rectangle, Clear } kind = Rectangle;
  Rect rect{0, 0, 0, 0}, source{0, 0, 0, 0};
  int bitmap = 0, drawMode = VAL_DRAW_FRAME, penColor = VAL_BLACK, fillColor = VAL_WHITE, penWidth = 1;
  std::vector<unsigned> pixels;  // a copy of the bitmap's pixels at the time it was drawn
  int pixelWidth = 0, pixelHeight = 0;
};

struct GraphState : CtrlExtension {
  // Front first. New plots come to the front and a chooser's list of a
  // thousand groups is added and deleted plot by plot, anywhere in the
  // order: a list takes both without moving the other plots.
  std::list<Plot> plots;
  int nextPlot = 1;
  Axis axes[3];
  Cursor cursors[2];
  int activeYAxis = VAL_LEFT_YAXIS;
  int activeCursor = 1;
  int numCursors = 2;
  int drawCount = 0;
  bool dragging = false;  // the user holds the active cursor with the mouse
  // strip chart
  std::vector<StripTrace> traces{StripTrace()};
  int pointsPerScreen = 100;
  long long pointsPlotted = 0;
  // canvas
  std::vector<CanvasOp> canvasOps;
  int penColor = VAL_BLACK, penFillColor = VAL_WHITE, penWidth = 1;
  std::unique_ptr<CtrlExtension> clone() const override { return std::make_unique<GraphState>(*this); }
};

// The graph state of a control of a drawn style, else null.
GraphState *graph_state(Ctrl &c);
const GraphState *graph_state(const Ctrl &c);
// Looks up a graph (or strip chart when strip is true) or logs why not.
int lookup_graph(int panel, int control, Ctrl **c, GraphState **g, bool strip = false);
// Runs act on the graph control and its state, or passes the lookup's failure back.
template <typename Act>
int with_graph(int panel, int control, bool strip, Act act) {
  Ctrl *c;
  GraphState *g;
  int rc = lookup_graph(panel, control, &c, &g, strip);
  return rc < 0 ? rc : act(*c, *g);
}

struct PlotArea {
  int left, top, width, height;  // in control coordinates
};

// Fixed text metrics of axis labels and names.
enum { LABEL_CHAR_WIDTH = 7, LABEL_HEIGHT = 16, NAME_HEIGHT = 20, GRAPH_FRAME = 2, GRAPH_MARGIN = 8 };

PlotArea plot_area(const Ctrl &c);
// A graph's or strip chart's label is its title, inside the control above
// the plot area (which then starts NAME_HEIGHT lower), centred on the control.
bool graph_title_shown(const Ctrl &c);
// The range an axis shows now (manual, autoscaled from its plots, or locked).
void axis_range(const Ctrl &c, int axis, double *min, double *max);
int axis_divisions(const Ctrl &c, int axis);
struct AxisLabel {
  double value;
  std::string text;
};
// Labels drawn on an axis: its items when it has any, else the division
// values, or on a time axis its clock times and dates.
std::vector<AxisLabel> axis_labels(const Ctrl &c, int axis);
// The labels of a time axis from min to max (seconds since 1900) with at
// most about that many divisions, in universal or local time.
std::vector<AxisLabel> time_axis_labels(double min, double max, int divisions, bool utc);
// The ticks of a plain linear axis from min to max: the multiples of the
// smallest step of 1, 2 or 5 times a power of ten that makes no more than
// that many divisions, as a person reads a scale.
std::vector<double> round_ticks(double min, double max, int divisions);
bool axis_shows_labels(const Ctrl &c, int axis);
// Value -> pixel (fractional, control coordinates) and back. An AxisMap
// holds one axis's mapping for many conversions.
struct AxisMap {
  double min = 0, max = 1, origin = 0, span = 0;
  bool log = false, vertical = false, reversed = false;
};
AxisMap axis_map(const Ctrl &c, int axis);
double map_to_pixel(const AxisMap &m, double v);
double map_to_value(const AxisMap &m, double pixel);
double value_to_pixel(const Ctrl &c, int axis, double v);
double pixel_to_value(const Ctrl &c, int axis, double pixel);
// The point (x, y) of a data plot, or false when it has fewer.
bool plot_point(const Plot &p, int index, double *x, double *y);
// Moves a snapping cursor onto the nearest point (in pixels) of a visible
// snappable data plot on its y axis; false when there is none.
bool snap_cursor(const Ctrl &c, Cursor &cur, double px, double py);

// An array of a plot data type as doubles (text is refused).
int to_doubles(const void *array, int n, int type, std::vector<double> *out);

void register_graph_styles();
void graph_panel_state_hooks(StyleHooks *h);

}  // namespace cvi
