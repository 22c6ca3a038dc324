// Drawing a graph panel: every curve of every diagram from its recorded
// first plot call, mapped through the diagram's y map, time curves cut at
// the record's gaps, flagged values as markers, digital channels in bands,
// phasors as a pointer; then the axes, zoom level 0 and the plots' order.
#pragma once

#include "graph_records.h"

int DatenInGraphEintragen(int panel, int graph, graph_panelstruct *record);
// z-plane positions front to back: the front diagram's curves (index, or -1
// for none), the other curves, auxiliary lines, y grid, flagging lines, x
// grid, flagging rectangles.
int GraphPlotZPlanePositionFestlegen(int panel, int graph, graph_panelstruct *record, int front);
