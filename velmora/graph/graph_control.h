// Where a diagram lands and how it is plotted: graph_control takes a
// diagram record and puts it on a new graph panel, in place of the content
// of the replace target, onto the add target or onto the online panel, with
// the panel limits of 100 diagrams and 100 curves; the panel's record, the
// plot records of a diagram's curves, deleting plots, the hold and
// add-plots switches.
#pragma once

#include "graph_records.h"

enum { kGraphDiagramLimit = 100, kGraphCurveLimit = 100, kSavedAttributesPerBuffer = 8 };

// The panel that shows the diagram (which it owns from then on); the given
// panel when its hold button is on, minus the target panel when that is
// full. A diagram not taken is kept here until the next call (or program
// end), so the caller may read it until it returns.
int graph_control(const char *name, graph_datastruct *diagram, int panel, int graphKind, const char *title,
                  const char *xCaption, const char *yCaption, int xValueKind, int yValueKind, double startTime,
                  double endTime);
int DisplayGraphPanel(int panel, graph_datastruct *diagram, int unused1, int graphKind, int unused2);
// Records the curves' first plot calls with their styles, colours and
// widths (saved: eight ints per buffer of a replaced diagram, or null) and
// enters the diagram's ranges. -1 for a diagram without buffers.
int vlm_graph(int panel, graph_datastruct *diagram, int display, int graphKind, const int *saved);
// Deletes the plots of diagram `index` (saving their attributes) or of all
// (-1); without keep the diagrams are freed too.
int Graph_DeletePlot(graph_panelstruct *record, int *saved, int index, int keep);
// Frees a panel's record (its menu bar and plot lists too) and clears the
// panel's callback data; the diagrams are the caller's.
void graph_free_panel_record(int panel, graph_panelstruct *record);
int Set_AddPlotsToGraph(int panel);
int Reset_AddPlotsToGraph(int panel);
int Set_HoldGraph(int panel);
int Reset_HoldGraph(int panel);
int Reset_OnlineAddPlotsToGraph(void);
int add_plot(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Mode 1 locks the control (1), 0 unlocks it (0), -1 tells whether it is locked.
int GraphPanel_OnOFF_Control_GRPANEL_ADD(int panel, int control, int mode);

// The graph tool panel (0 while it is not loaded).
int GraphToolPanel_Handle(void);
// The graph module's callbacks by name (panel file "graph_d.uir").
void Graph_RegisterCallbacks(void);
// A graph panel going away: the next new one no longer cascades from it.
void GraphControl_ForgetPanel(int panel);
// Forgets the once-read option, the last panel shown and a kept diagram.
void GraphControl_ResetForTests(void);
