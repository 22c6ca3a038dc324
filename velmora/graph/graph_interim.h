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
int GraphPanel_DisplayBeginEndDate(int panel);
int GraphPanel_GraphCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The tool panel's switch between absolute and relative time labels: the
// panel record's choice.
int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record);

// The graph tool panel (loaded once) and the active graph.
int Load_GRAPHICON(void);
int ActivateGraphPanel(int panel);
// The hold button: on, the panel is no longer the replace target and stops
// adding; off, it becomes the replace target.
int hold(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The tool panel's absolute/relative time switch.
int GraphTools_zeit_abs_rel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int create_plots_liste(int panel, int list, int index);
int SetYaxisDataIndex(int panel, int axis, int replot, graph_panelstruct *record);
int SetYaxisColorDisplay(int panel, int axis, int diagram, graph_panelstruct *record);
int set_graph_size_to_rectangle(int panel, int graph);
void Dimm_graph_popup_menu(int menuBar, int panel);
