// Time labels of an x axis: absolute clock times and dates in a format
// class chosen by the span, or relative times in a unit chosen by the span.
#pragma once

#include <string>

#include "graph_records.h"

// Format classes of absolute labels: 1 seconds:milliseconds, 2 minutes:
// seconds, 3 hours:minutes, 4 day.hour, 5 day.month. The class follows the
// label step (spans below 20 s: class 1), and a label of class 2 or 3 at
// midnight shows the date.
int time_label_class(double span, double step);
// Seconds between labels for Z seconds per division.
double time_label_step(double secondsPerDivision);
// The first label time at or after a cut of tLow for the step (Z below 60:
// the first multiple of the step after tLow; else tLow broken down for the
// diagram's file type with the parts below the step cut, day 0 being the
// last day of the month before).
double first_label_time(double tLow, double step, double secondsPerDivision, int fileTypeKind);

// The text of an absolute label of this class at this time (a clock time at
// midnight shows the date).
std::string time_label_text(const graph_datastruct *diagram, double time, int labelClass);
int x_zeit_absolut(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double position,
                   double time, int axis, double timeDivisor, double startTime, int labelClass);
// The unit of relative labels for the span (factor in seconds, index 1 ns
// .. 7 days) and the x caption of the panel's graph control with it.
int time_units(int panel, double high, double low, double timeDivisor, double *factor, int *index);

int absolute_time_labels(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double step,
                         double low, double high, double timeDivisor, double startTime, double divisions);
int relative_time_labels(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double low,
                         double high, double timeDivisor);
