// The time base of a graph panel's x axis: the divisor of a file type's x
// values and the offset of the first own time stamp from the block start.
#pragma once

#include "graph_records.h"

// Seconds per x unit of the file type: 1 for every kind.
int xaxistime_divisor(int fileTypeKind, double *divisor);
// 0 unless the panel shows a time axis (graph kind not 100 .. 103, the
// diagram's preparation 0 or 16); else the smallest first own time stamp
// of any buffer minus the smallest first x value of buffer 0, at most the
// panel's x minimum minus that block start.
double TimeOffset_BlockStartTimeAndFirstTimeStamp(graph_datastruct *diagram, graph_panelstruct *record);
