// The begin and end date of a graph panel's visible range, and the check
// that the diagrams of a panel share one time scaling.
#pragma once

#include <string>

#include "graph_records.h"

// Writes the begin and end date fields; 0, or -1 when the dates are not
// shown (a zoomed panel without a time axis).
int GraphPanel_DisplayBeginEndDate(int panel, graph_panelstruct *record);
// 1 when a later time diagram differs from the first in recording interval,
// start or end (with a beep and a message unless quiet), else 0.
int CheckDifferentTimeScaling(graph_panelstruct *record, int quiet);
// ",dddddd": the six fraction digits of a time, as read-outs and dates
// append them with the time-resolution option.
std::string graph_time_fraction(double seconds);
