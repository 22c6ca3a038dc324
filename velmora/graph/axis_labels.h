// The labels of a graph panel's axes, written as axis items with a grid
// line at each: number labels (plain, engineering, SI prefix in the
// caption), the fixed class and group labels, the y axis with the phasor
// plane's polar grid and the band captions of digital channels, and the
// decade grid and fixed labels of a logarithmic x axis.
#pragma once

#include <string>
#include <vector>

#include "graph_records.h"

// Label kinds of label_strings.
enum {
  kLabelsSI = 1,
  kLabelsNumbers = 2,
  kLabelsAbsoluteTime = 3,
  kLabelsPercent = 4,
  kLabelsRelativeTime = 5,
  kLabelsClasses = 6,
  kLabelsGroups = 7,
  kLabelsValues = 8,
};

int num_floating_point(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int stepExponent,
                       double textValue, double position, int axis, int kind);
int num_engineering(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int stepExponent,
                    double textValue, double position, int axis, int kind);
int num_SI_engineering(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int stepExponent,
                       double value, double reference, int axis, char *prefix);
// All labels of one axis from low to high by step; the time kinds take the
// time divisor, the start time and the number of divisions.
int label_strings(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double step, double low,
                  double high, int axis, int kind, double timeDivisor, double startTime, double span, int unused,
                  double divisions);
// The values low, low + step, ... below high + step / 10, the last within
// step / 10 of high taken as high. None for a step that is not positive or
// would give more labels than an axis can hold.
std::vector<double> label_values(double step, double low, double high);
// Labels of one axis never overlap or touch: each stands its extent and
// this gap away from the next (pixels).
enum { kLabelGapPixels = 8 };
// The room a label ("  " + text, as the axis shows it) takes along an axis:
// its width along the x axis, its height along a y axis, in fixed metrics of
// the face labels are drawn in, never less than it is drawn.
int label_extent(const std::string &text, int axis);
// The step of the 1, 2, 5 series next after step.
double wider_label_step(double step);
// The step, this one or the next ones of the 1, 2, 5 series, whose number
// labels (of this kind, over the axis range min .. max) stand apart on an
// axis of pixelsPerUnit.
double readable_number_step(graph_datastruct *diagram, int axis, int kind, double step, double min, double max,
                            double pixelsPerUnit);
int Y_achse_beschriftung(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double divisions,
                         double step, double high, double low, double unused1, double unused2);
int WriteLogLabelStrings(double xMin, double xMax, int panel, int graph);
// Nine lines a decade over the axis range, the decade lines in the grid
// colour and the others lighter. A range a logarithmic axis cannot show
// (minimum not above 0, maximum not above it, an end not finite) has none:
// returns -1.
// The lines of that grid: from a tenth of the minimum's decade until the
// first line not below the maximum.
struct LogGridLine {
  double value;
  bool decade;
};
std::vector<LogGridLine> log_grid_lines(double min, double max);
int GraphDrawLogGrid(int panel, int graph, int axis, graph_panelstruct *record, graph_datastruct *diagram);
