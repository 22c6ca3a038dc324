// The graph control's callback (cursor moves, clicks, the right-click menu,
// panning and drag zoom with the mouse, double clicks) and the zoom stack of
// a graph panel with its tool-panel commands.
#pragma once

#include "graph_records.h"

// Controls of a graph panel that only the mouse handling uses.
enum { kGrCanvas = 38 };

int GraphPanel_GraphCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The ranges of the current zoom level; returns zoom_depth (-1 for a panel
// that is no graph panel).
int GetZoomAxisRange(int panel, double *xMin, double *xMax, double *yMin, double *yMax);
// Pushes a level; the new depth or -1.
int ZoomInXYAxis(int panel, double xMin, double xMax, double yMin, double yMax);
// Tool-panel commands on the active graph (a commit).
int ZoomIn(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ZoomOut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int DisplayAll(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Ends a pan or drag in progress (a new panel record, tests).
void GraphMouse_Reset(void);
// Close button of the trigger FFT-length popup.
int TrgFft_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
