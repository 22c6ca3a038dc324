/*
 * Places axis labels and grid lines on a graph and keeps track of the lines drawn. Y values pass
 * through the diagram's scale factor and offset before they reach the plot. GridLinieZeichnen
 * stores each plot handle in a list on the panel record, one for x and one for y, and
 * graph_plotlist_delete later uses such a list to take the lines off again.
 */
#include "axis_items.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "cvi_graph.h"
#include "cvi_userint.h"

namespace {
// Lines across the whole plot whatever its range.
const double kFarAway = 1e32;
// For this graph_kind the x axis labels are scaled like y values, and no grid lines are drawn.
const int kPhasorPlane = 101;

template <typename T>
double element(const void *values, int i) {
  return static_cast<double>(static_cast<const T *>(values)[i]);
}

bool read_element(const void *values, int dataType, int i, double *v) {
  switch (dataType) {
    case VAL_CHAR: *v = element<signed char>(values, i); return true;
    case VAL_INTEGER: *v = element<int32_t>(values, i); return true;
    case VAL_SHORT_INTEGER: *v = element<int16_t>(values, i); return true;
    case VAL_FLOAT: *v = element<float>(values, i); return true;
    case VAL_DOUBLE: *v = element<double>(values, i); return true;
    case VAL_UNSIGNED_SHORT_INTEGER: *v = element<uint16_t>(values, i); return true;
    case VAL_UNSIGNED_INTEGER: *v = element<uint32_t>(values, i); return true;
    case VAL_UNSIGNED_CHAR: *v = element<uint8_t>(values, i); return true;
    default: return false;
  }
}

int grid_colour(int panel, int graph) {
  int colour = 0;
  GetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, &colour);
  return colour;
}
}  // namespace

// Reads from index first but writes from out[0]. Folding applies to VAL_FLOAT data only and swaps
// near and far from zero while keeping the sign: 0.25 becomes 0.75, -0.25 becomes -0.75. An
// unknown dataType ends the call before out is written.
int MyLinEv1D(const void *values, int first, int dataType, int count, double factor, double offset, double *out,
              int folded) {
  for (int i = first; i < first + count; i++) {
    double v = 0;
    if (!read_element(values, dataType, i, &v)) return 0;
    if (folded == 1 && dataType == VAL_FLOAT) {
      float f = static_cast<float>(v);
      v = f >= 0 ? 1.0f - f : -1.0f - f;
    }
    out[i - first] = offset + factor * v;
  }
  return 0;
}

// factor must not be 0. With offset 10 and factor 2, 16 gives 3. Folding is not undone.
int MyInversLinEv1D(const void *values, int dataType, int count, double factor, double offset, double *out) {
  for (int i = 0; i < count; i++) {
    double v = 0;
    if (!read_element(values, dataType, i, &v)) return 0;
    out[i] = (v - offset) / factor;
  }
  return 0;
}

double graph_map_y(const graph_datastruct *diagram, double value) {
  double mapped = value;
  MyLinEv1D(&value, 0, VAL_DOUBLE, 1, diagram->y_scale_factor, diagram->y_scale_offset, &mapped, diagram->y_folded);
  return mapped;
}

int NormInsertAxisItem(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int axis,
                       int index, const char *text, double value) {
  bool mapped = axis != VAL_XAXIS || (record && record->graph_kind == kPhasorPlane);
  double position = mapped && diagram ? graph_map_y(diagram, value) : value;
  std::string item = std::string("  ") + (text ? text : "");
  return InsertAxisItem(panel, graph, axis, index, item.c_str(), position);
}

int GridXPlotLine(int panel, int graph, double x1, double y1, double x2, double y2, int colour) {
  return PlotLine(panel, graph, x1, y1, x2, y2, colour);
}

int GridYPlotLine(int panel, int graph, graph_datastruct *diagram, double x1, double y1, double x2, double y2,
                  int colour) {
  return PlotLine(panel, graph, x1, graph_map_y(diagram, y1), x2, graph_map_y(diagram, y2), colour);
}

// Returns the number of lines now in the list, or kPhasorPlane or the unknown lineKind when
// nothing was drawn.
int GridLinieZeichnen(int panel, int graph, graph_panelstruct *record, graph_datastruct *diagram, int lineKind,
                      double position) {
  if (record->graph_kind == kPhasorPlane) return kPhasorPlane;
  int colour = grid_colour(panel, graph);
  int plot;
  int **list;
  if (lineKind == 0) {
    plot = GridXPlotLine(panel, graph, position, -kFarAway, position, kFarAway, colour);
    list = &record->x_grid_plots;
  } else if (lineKind == 1) {
    plot = GridYPlotLine(panel, graph, diagram, -kFarAway, position, kFarAway, position, colour);
    list = &record->y_grid_plots;
  } else {
    return lineKind;
  }
  if (plot > 0 && graph_plotlist_add(list, plot) != 0)
    std::fprintf(stderr, "velmora: no memory for another grid line; it stays until the graph is cleared\n");
  return graph_plotlist_count(*list);
}

// The list ends at the first 0, which is why only handles above 0 are added. A null list counts as
// empty.
int graph_plotlist_count(const int *list) {
  int n = 0;
  if (list)
    while (list[n]) n++;
  return n;
}

void graph_plotlist_delete(int panel, int graph, int **list) {
  if (!list || !*list) return;
  // Delayed drawing avoids a redraw for each line, so the graph shows the change at its next
  // refresh.
  for (int *p = *list; *p; p++) DeleteGraphPlot(panel, graph, *p, VAL_DELAYED_DRAW);
  graph_plotlist_free(list);
}
