// The ranges and the y map of a diagram on its graph panel: the common time
// origin of the panel's time curves, the x and y data ranges, the y axis
// limits of the diagram's y-scale group (diagrams with equal attr[0] +
// attr[4]) and the linear map that draws them into the plot range 0 .. 1.
#pragma once

#include "graph_records.h"

// Mode 0: the y limits from the data of the diagram's y-scale group; mode 1:
// the manual y range as given.
int DatenInDiagrammEintragen(int panel, int graph, graph_datastruct *diagram, int mode);
