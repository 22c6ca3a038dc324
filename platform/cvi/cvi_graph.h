// Graph, strip-chart and canvas controls of the user-interface run-time: plots,
// axes, axis items, cursors and the plot area, all held in the model so that
// the program can read back what it computes with. Drawing is cvi_render's.
// Axes: 0 x, 1 left y, 2 right y; y settings go to the active y axis.
#pragma once

#include "cvi_userint.h"

typedef struct {
  int x, y;
} Point;

typedef struct {
  int top, left, height, width;
} Rect;

Point MakePoint(int x, int y);
Rect MakeRect(int top, int left, int height, int width);

enum {
  VAL_XAXIS = 0,
  VAL_LEFT_YAXIS = 1,
  VAL_RIGHT_YAXIS = 2,

  VAL_MANUAL = 0,  // axis scaling modes
  VAL_AUTOSCALE = 1,
  VAL_LOCK = 2,  // keeps the range autoscaling produced when it was set

  VAL_LINEAR = 0,  // axis mapping
  VAL_LOG = 1,

  VAL_AUTO = -1,  // divisions chosen from the plot-area size

  // Trace styles (the program's codes)
  VAL_THIN_LINE = 1,
  VAL_SCATTER = 2,
  VAL_CONNECTED_POINTS = 3,
  VAL_HORIZONTAL_BAR = 4,
  VAL_FAT_LINE = 5,
  VAL_THIN_STEP = 6,  // each point's y holds until the next point's x
  VAL_FAT_STEP = 7,
  VAL_VERTICAL_BAR = 8,

  // Point styles
  VAL_EMPTY_SQUARE = 0,
  VAL_SMALL_CROSS = 1,  // cursor point
  VAL_SOLID_SQUARE = 2,
  VAL_EMPTY_CIRCLE = 4,
  VAL_SOLID_CIRCLE = 12,
  VAL_SOLID_DIAMOND = 16,
  VAL_NO_POINT = 24,

  // Line styles
  VAL_SOLID = 0,
  VAL_DASH = 1,
  VAL_DOT = 2,
  VAL_DASH_DOT = 3,

  // Redraw modes of DeleteGraphPlot
  VAL_DELAYED_DRAW = 0,
  VAL_IMMEDIATE_DRAW = 1,
  VAL_NO_DRAW = 2,

  // Cursors
  VAL_FREE_FORM = 0,
  VAL_SNAP_TO_POINT = 1,
  VAL_NO_CROSS = 0,
  VAL_SHORT_CROSS = 1,
  VAL_LONG_CROSS = 2,  // over the whole plot area

  // Result of GetGraphCoordsFromPoint
  VAL_OUTSIDE_PLOT_AREA = 0,
  VAL_INSIDE_PLOT_AREA = 1,
};

// Graph attributes. The numbered ones keep the numbers the program uses.
enum {
  ATTR_GRAPH_FIELD_660 = 660,  // role not settled: stored and read back
  ATTR_GRID_COLOR = 1080,
  ATTR_XNAME = 1086,
  ATTR_GRAPH_FIELD_1087 = 1087,
  ATTR_YNAME = 1093,  // of the active y axis
  ATTR_GRAPH_FIELD_1094 = 1094,
  ATTR_PLOT_AREA_WIDTH = 1118,   // read only
  ATTR_PLOT_AREA_HEIGHT = 1119,  // read only
  ATTR_GRAPH_FIELD_1122 = 1122,
  ATTR_YLABEL_VISIBLE = 1123,  // of the active y axis
  ATTR_GRAPH_FIELD_1136 = 1136,
  ATTR_XMAP_MODE = 1141,
  ATTR_GRAPH_FIELD_1147 = 1147,
  ATTR_ACTIVE_YAXIS = 1149,

  ATTR_PLOT_AREA_TOP = 6000,  // read only, pixels from the control's top
  ATTR_PLOT_AREA_LEFT,        // read only, pixels from the control's left
  ATTR_PLOT_BGCOLOR,
  ATTR_GRAPH_BGCOLOR,
  ATTR_XGRID_VISIBLE,
  ATTR_YGRID_VISIBLE,
  ATTR_XLABEL_VISIBLE,
  ATTR_XNAME_VISIBLE,
  ATTR_YNAME_VISIBLE,  // of the active y axis
  ATTR_YMAP_MODE,      // of the active y axis
  ATTR_XDIVISIONS,
  ATTR_YDIVISIONS,
  ATTR_XPRECISION,
  ATTR_YPRECISION,
  ATTR_REFRESH_GRAPH,  // 0: plots wait for RefreshGraph
  ATTR_NUM_CURSORS,    // 0 .. 2
  ATTR_XNAME_COLOR,
  ATTR_YNAME_COLOR,
  ATTR_XLABEL_COLOR,
  ATTR_YLABEL_COLOR,
  ATTR_GRAPH_DRAW_COUNT,  // read only: how often the graph was (re)drawn
  ATTR_XFORMAT,           // VAL_FLOATING_PT_FORMAT, or a time format below
  ATTR_YREVERSE,          // of the active y axis: 1 puts its minimum at the top
};

// Time formats of the x axis: its values are seconds since 1900 (the
// run-time's clock), labelled as local or universal clock times and dates.
// Ticks fall on whole seconds, minutes, hours or days as the span asks;
// times of day read "%H:%M" ("%H:%M:%S" below a minute), a span of days
// "%d.%m", and a tick at midnight inside a shorter span shows the date.
enum { VAL_ABSOLUTE_TIME_FORMAT = 0xFFF4, VAL_UTC_TIME_FORMAT = 0xFFF5 };

// Plot attributes (SetPlotAttribute)
enum {
  ATTR_PLOT_FIELD_1256 = 1256,  // role not settled: stored and read back
  ATTR_PLOT_LINE_WIDTH = 1258,
  ATTR_TRACE_COLOR = 6100,
  ATTR_TRACE_STYLE,
  ATTR_TRACE_POINT_STYLE,
  ATTR_LINE_STYLE,
  ATTR_TRACE_VISIBLE,
  ATTR_PLOT_ZPLANE_POSITION,  // 0 = front
  ATTR_PLOT_SNAPPABLE,
  ATTR_PLOT_YAXIS,
  ATTR_PLOT_FILL_COLOR,  // rectangles; text plots' background
  ATTR_POINT_FREQUENCY,
  ATTR_PLOT_NUM_POINTS,  // read only
  ATTR_PLOT_TEXT,
  ATTR_PLOT_FONT,
};

// Cursor attributes (SetCursorAttribute)
enum {
  ATTR_CURSOR_MODE = 6200,
  ATTR_CROSS_HAIR_STYLE,
  ATTR_CURSOR_POINT_STYLE,
  ATTR_CURSOR_COLOR,
  ATTR_CURSOR_ENABLED,  // 0: fixed, 1: the user can move it
  ATTR_CURSOR_YAXIS,
};

// Strip-chart attributes
enum {
  ATTR_POINTS_PER_SCREEN = 6300,
  ATTR_NUM_TRACES,
  ATTR_XAXIS_GAIN,
  ATTR_XAXIS_OFFSET,
  ATTR_YAXIS_GAIN,
  ATTR_YAXIS_OFFSET,
};

// ---- Plots --------------------------------------------------------------------------------------
// Arrays are of the data type given (VAL_CHAR .. VAL_UNSIGNED_CHAR, not text).
int PlotXY(int panel, int graph, const void *xArray, const void *yArray, int numberOfPoints, int xDataType,
           int yDataType, int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color);
// Each value as x against its index as y (horizontal bars with VAL_HORIZONTAL_BAR).
int PlotX(int panel, int graph, const void *xArray, int numberOfPoints, int xDataType, int plotStyle,
          int pointStyle, int lineStyle, int pointFrequency, int color);
// Each value as y against its index as x.
int PlotY(int panel, int graph, const void *yArray, int numberOfPoints, int yDataType, int plotStyle,
          int pointStyle, int lineStyle, int pointFrequency, int color);
int PlotLine(int panel, int graph, double x1, double y1, double x2, double y2, int color);
int PlotPoint(int panel, int graph, double x, double y, int pointStyle, int color);
int PlotRectangle(int panel, int graph, double x1, double y1, double x2, double y2, int color, int fillColor);
// An arc through the corners of the square (x1,y1)-(x2,y2) from beginAngle over arcAngle, in
// tenths of a degree (3600 = full circle). Unfilled with fillColor VAL_TRANSPARENT.
int PlotArc(int panel, int graph, double x1, double y1, double x2, double y2, int beginAngle, int arcAngle,
            int color, int fillColor);
int PlotText(int panel, int graph, double x, double y, const char *text, const char *metaFont, int textColor,
             int backgroundColor);
// plot -1 deletes every plot.
int DeleteGraphPlot(int panel, int graph, int plot, int refresh);
int RefreshGraph(int panel, int graph);
int SetPlotAttribute(int panel, int graph, int plot, int attribute, int value);
int SetPlotAttribute(int panel, int graph, int plot, int attribute, double value);
int SetPlotAttribute(int panel, int graph, int plot, int attribute, const char *value);
int GetPlotAttribute(int panel, int graph, int plot, int attribute, int *value);
int GetPlotAttribute(int panel, int graph, int plot, int attribute, double *value);
int GetPlotAttribute(int panel, int graph, int plot, int attribute, char *value);
// The plots' handles, front first (as many as fit).
int GetPlotHandles(int panel, int graph, int *handles, int maxHandles, int *count);

// ---- Axes ---------------------------------------------------------------------------------------
int SetAxisScalingMode(int panel, int graph, int axis, int mode, double min, double max);
int GetAxisScalingMode(int panel, int graph, int axis, int *mode, double *min, double *max);
// x and the active y axis at once.
int SetAxisRange(int panel, int graph, int xMode, double xMin, double xMax, int yMode, double yMin, double yMax);
int GetAxisRange(int panel, int graph, int *xMode, double *xMin, double *xMax, int *yMode, double *yMin,
                 double *yMax);
// Custom labels: an axis with items shows those labels only. index -1 appends;
// texts longer than 30 characters are cut.
int InsertAxisItem(int panel, int graph, int axis, int index, const char *text, double value);
int ClearAxisItems(int panel, int graph, int axis);
int DeleteAxisItem(int panel, int graph, int axis, int index, int count);
int GetNumAxisItems(int panel, int graph, int axis, int *count);
int GetAxisItem(int panel, int graph, int axis, int index, char *text, double *value);

// ---- Cursors (1 and 2) ------------------------------------------------------------------------------
// Fails with UIEOutOfAxisRange when (x, y) lies outside the axis ranges; a
// snapping cursor goes to the nearest point.
int SetGraphCursor(int panel, int graph, int cursor, double x, double y);
int GetGraphCursor(int panel, int graph, int cursor, double *x, double *y);
// A free cursor gives plot -1 and index -1.
int GetGraphCursorIndex(int panel, int graph, int cursor, int *plot, int *index);
int SetGraphCursorIndex(int panel, int graph, int cursor, int plot, int index);
int GetActiveGraphCursor(int panel, int graph, int *cursor);
int SetActiveGraphCursor(int panel, int graph, int cursor);
int SetCursorAttribute(int panel, int graph, int cursor, int attribute, int value);
int GetCursorAttribute(int panel, int graph, int cursor, int attribute, int *value);

// ---- Plot area and coordinates ----------------------------------------------------------------------
// Panel coordinates -> graph values of x and the active y axis; returns
// VAL_INSIDE_PLOT_AREA or VAL_OUTSIDE_PLOT_AREA (values then lie beyond the
// axis range on the side of the point).
int GetGraphCoordsFromPoint(int panel, int graph, Point point, double *x, double *y);
// Graph values (x, active y axis) -> panel coordinates, rounded to the pixel.
int GetPointFromGraphCoords(int panel, int graph, double x, double y, Point *point);

// ---- Strip chart ------------------------------------------------------------------------------------
// Values of all traces interleaved per point: numberOfPoints = points x traces.
int PlotStripChart(int panel, int chart, const void *array, int numberOfPoints, int startingIndex,
                   int skipCount, int dataType);
int PlotStripChartPoint(int panel, int chart, double y);
int ClearStripChart(int panel, int chart);
int SetTraceAttribute(int panel, int chart, int trace, int attribute, int value);
int GetTraceAttribute(int panel, int chart, int trace, int attribute, int *value);
// The points on the screen of a trace (1-based), oldest first, as y values.
int GetStripChartValues(int panel, int chart, int trace, double *values, int maxValues, int *count);

// ---- Canvas -----------------------------------------------------------------------------------------
enum { VAL_DRAW_FRAME = 0, VAL_DRAW_INTERIOR = 1, VAL_DRAW_FRAME_AND_INTERIOR = 2 };
enum { ATTR_PEN_COLOR = 6400, ATTR_PEN_WIDTH, ATTR_PEN_FILL_COLOR, ATTR_CANVAS_OP_COUNT };
// Rect width/height VAL_ENTIRE_OBJECT... : a bitmap drawn into a rectangle of the canvas.
int CanvasDrawBitmap(int panel, int canvas, int bitmap, Rect sourceRect, Rect destRect);
int CanvasDrawRect(int panel, int canvas, Rect rect, int drawMode);
int CanvasClear(int panel, int canvas, Rect rect);
