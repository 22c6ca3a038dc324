// How a curve of a diagram is to be plotted (its first plot call, recorded
// and measured before anything is drawn), the leading interval of a
// stepped curve, the search for a diagram that already shows a curve, the
// online trigger display's time and point count, the harmonic order.
#pragma once

#include "graph_records.h"

// Records the sixteen arguments as the buffer's plot record, sets the
// diagram's y scaling mode 1 and its cos-phi folding from the program's
// option, and stores the y values' range as buf_min/buf_max of the buffer.
int MyPlotXYFirstCall(int panel, int graph, graph_datastruct *diagram, int buffer, void *x, void *y,
                      uint32_t *status, int points, int xType, int yType, int traceStyle, int pointStyle,
                      int lineStyle, int pointFrequency, int colour, int lineWidth);
// One point a recording interval (a twelfth of it for "Plt "/"IPlt " curves
// of TD) before the first, with the first y. In place the arrays have a
// free element in front of element 0 and the outputs point to it; else new
// arrays are made and the old ones freed as their flags say. count + 1.
int AddLeadingDummyIntevalToPlot(int fileTypeKind, const graph_datastruct *diagram, double *x, int freeX,
                                 double *y, int freeY, int count, double **outX, double **outY, int inPlace);
// The first of the panel's first n diagrams that shows the diagram's curve
// (same file type, its name beginning with the diagram's, same harmonic;
// mode 0 also the same time span), or -1.
int check_curve_exist(int n, const graph_panelstruct *record, const graph_datastruct *diagram, int mode);
int set_nrharmonic(graph_datastruct *diagram, int n);

// The online trigger display's choice, from its popup (numeric 4 the point
// count, 5 the time).
enum { kTrgPopupCount = 4, kTrgPopupTime = 5 };
int points_ok(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int shut_ponits(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int get_online_trg_count_buffer(double *time, int *count, int *chosen);
int reset_online_trg_count_buffer(void);
