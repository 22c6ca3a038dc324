// The switches and lists of a graph panel and its tool panel: hold, the
// flagging markers, points only, absolute or relative time, the diagram of
// each y axis with its colour fields, the diagram lists and the hide-plots
// panel.
#pragma once

#include "graph_records.h"

enum { kYAxisCaptionMax = 30 };

int hold(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HideFlagging(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int callbackline(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zeit_abs_rel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The tool panel's switch between absolute and relative time labels: the
// panel record's choice.
int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record);
int lefty(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int righty(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Axis 1 left (list 5, fields 25-28), 2 right (list 2, fields 30-33).
int SetYaxisDataIndex(int panel, int axis, int replot, graph_panelstruct *record);
int SetYaxisColorDisplay(int panel, int axis, int diagram, graph_panelstruct *record);
// One line per diagram (its index as value), `index` selected.
int create_plots_liste(int panel, int list, int index);
int activplot(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int popup_plots(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
