// Services of the graph panel that the axis set-up calls and that the panel
// window, the mouse handling and the curve plotting provide in full: until
// then they do nothing, and the pan tool is never active.
#pragma once

#include "graph_records.h"

// 1 while the pan tool is active (a pan then overwrites the current zoom level).
extern int m_PanGraphEnabled;
// Orders the curves front to back (front: the diagram given, or none).
int GraphPlotZPlanePositionFestlegen(int panel, int graph, graph_datastruct *front);
int GraphPanel_DisplayBeginEndDate(int panel);
int GraphPanel_GraphCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The tool panel's switch between absolute and relative time labels: the
// panel record's choice.
int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record);
