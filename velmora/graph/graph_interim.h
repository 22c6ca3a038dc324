// Services of the graph panel that the axis set-up, the plotting and the
// graph control call and that the panel window, the mouse handling and the
// graph tools provide in full: until then they do nothing or hold their
// start values, and the pan tool is never active.
#pragma once

#include "graph_records.h"

// 1 while the pan tool is active (a pan then overwrites the current zoom level).
extern int m_PanGraphEnabled;
// Zoom by rectangle armed; flagging hidden on new panels (program option).
extern int m_ZoomRectangleActive;
extern int m_HideFlagging;
// The manual y range of the manual-scale dialog.
extern double m_ManualScaleMin, m_ManualScaleMax;
// On a commit (a cursor released) the read-outs follow the cursors.
int GraphPanel_GraphCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The tool panel's switch between absolute and relative time labels: the
// panel record's choice.
int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record);

int set_graph_size_to_rectangle(int panel, int graph);
void Dimm_graph_popup_menu(int menuBar, int panel);
// The read-out fields take the cursors' colours (0: the curves' colours).
extern int m_CursorColorsForText;
// Updates an open hide-plots panel: none is open yet (0).
int HidePlots_StartPanel(int panel, int update);
