// Axis ranges of a graph panel's graph control for one diagram: the x and
// y ranges, label steps, labels and grids, the trigger marker of time
// graphs, the tolerance curves of event diagrams, and zoom levels.
#pragma once

#include "graph_records.h"

// Axis modes: 0 manual in data units, 1 automatic, 100 manual with y in
// normalised units (0 .. 1), 101 like 100 with label steps of whole units.
enum { kAxisManual = 0, kAxisAutomatic = 1, kAxisNormalised = 100, kAxisNormalisedWhole = 101 };
enum { kZoomLevels = 20 };

int MySetAxisRange(int panel, int graph, graph_datastruct *diagram, int xMode, double xMin, double xMax, int yMode,
                   double yMin, double yMax);
// With rebuild 0 the steps are computed and a manual x range applied, but
// labels, grid lines, the y range and the auxiliary plots stay.
int MySetAxisRangeNew(int panel, int graph, graph_datastruct *diagram, int xMode, double xMin, double xMax,
                      int yMode, double yMin, double yMax, int rebuild);
int MySetAxisScalingMode(int panel, int graph, int axis, int mode, double min, double max);
// A new zoom level with ranges in normalised units; the new depth, or -1
// (nothing changed) when all levels are in use.
int ZoomInXYAxisPrivate(int panel, graph_panelstruct *record, double xMin, double xMax, double yMin, double yMax);
// The CBEMA or ANSI limit curve: y through the diagram's y map, in green,
// width 2. Returns the plot.
int PlotCbemaAnsiGrenzWertLinie(int panel, graph_datastruct *diagram, const void *x, const void *y, int count,
                                int xType, int yType, int traceStyle, int pointStyle, int lineStyle);
