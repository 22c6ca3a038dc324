// A graph panel as a window: the tool panel that serves the active graph,
// making a panel the active graph, the panel callback (focus, move, size,
// discard), closing a panel and applying a panel's current zoom level
// again.
#pragma once

#include "graph_records.h"

enum { kGraphPanelMinWidth = 550, kGraphPanelMinHeight = 300, kGraphPanelMargin = 8, kDateFieldGap = 18 };

// Loads the tool panel (once); 0.
int Load_GRAPHICON(void);
// Makes the panel the active graph and sets the tool panel for it; 0.
int ActivateGraphPanel(int panel);
int grpanel(int panel, int event, void *callbackData, int eventData1, int eventData2);
// Frees the panel's diagrams and record and discards the panel; 0 also for
// a panel that no longer exists.
int graph_close(int panel);
int graph_shut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The ranges of the panel's current zoom level on the axes again (automatic
// scaling at level 0), as after zooming out to it.
int GraphPanel_ApplyZoomLevel(int panel, graph_panelstruct *record);
// The four CBEMA stepping buttons of the tool panel in view, or out of it.
void place_cbema_buttons(int tools, bool inView);
// The record of a graph panel (its callback data), null for any other.
graph_panelstruct *GraphPanel_Record(int panel);
// The record the tool panel serves (the active graph), or null.
graph_panelstruct *GraphPanel_ActiveRecord(void);
// The callbacks of the panel window and its tools by name.
void GraphPanelWindow_RegisterCallbacks(void);
