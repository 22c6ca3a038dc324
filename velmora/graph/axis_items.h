// Axis items and grid lines of a graph panel's one graph control: the y map
// of a diagram (its values onto the plot range 0 .. 1), labels written as
// axis items at mapped positions, and grid lines kept in the panel's plot
// lists so that a new labelling can remove them again.
#pragma once

#include "graph_records.h"

// The graph control of a graph panel.
enum { kGraphPanelGraph = 36 };

// out[i - first] = offset + factor * values[i] for count elements of the
// run-time type code; float values (type 3) are first folded to 1 - v
// (v >= 0) or -1 - v (v < 0) in single precision when folded is 1.
int MyLinEv1D(const void *values, int first, int dataType, int count, double factor, double offset, double *out,
              int folded);
// out[i] = (values[i] - offset) / factor, each element read at its own width.
int MyInversLinEv1D(const void *values, int dataType, int count, double factor, double offset, double *out);
// The diagram's y map of one value.
double graph_map_y(const graph_datastruct *diagram, double value);

// Inserts "  " + text at value on the axis (appended); on the y axes and on
// the x axis of the phasor plane (graph kind 101) the value is mapped with
// the diagram's y map. Returns the platform's result.
int NormInsertAxisItem(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int axis,
                       int index, const char *text, double value);
int GridXPlotLine(int panel, int graph, double x1, double y1, double x2, double y2, int colour);
// y1 and y2 through the diagram's y map.
int GridYPlotLine(int panel, int graph, graph_datastruct *diagram, double x1, double y1, double x2, double y2,
                  int colour);
// A grid line in the control's grid colour: kind 0 vertical at x = position
// into x_grid_plots, kind 1 horizontal at the mapped y into y_grid_plots;
// returns the new count of that list. Nothing for the phasor plane (101) or
// another kind (returned as it is).
int GridLinieZeichnen(int panel, int graph, graph_panelstruct *record, graph_datastruct *diagram, int lineKind,
                      double position);

// Plots in a zero-terminated list; deletes every plot of a list and empties it.
int graph_plotlist_count(const int *list);
void graph_plotlist_delete(int panel, int graph, int **list);
