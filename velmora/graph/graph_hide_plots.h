// The hide-plots panel: every curve of the active graph with a check mark
// (shown) or a cross (hidden), a flagging icon where it has markers and its
// name in its colour; clicking the marks shows and hides curves. Also the
// size and position the next graph panel takes.
#pragma once

#include "graph_records.h"

// The open hide-plots panel for graph panel g (created when missing and
// update is 0), or 0 when none is open and update is not 0. Update 1
// rebuilds the list even when nothing changed.
int HidePlots_StartPanel(int graphPanel, int update);
// Inserts one row at row; reference is the curve's entry in the list's
// own table of (diagram serial, buffer) pairs. 0.
int PlotListTable_InsertItem(int panel, int table, int row, const char *name, int reference, int colour, int shown);
int HidePlots_ListOfPlots(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HidePlots_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HidePlots_PanelCallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
// Panel 0 stores the geometry; a "GRPANEL" takes stored values once (height
// and width above 0); every other call clears them. 0.
int GraphPanel_DefaultSizeAndPosition(int panel, int top, int left, int height, int width);

// The hide-plots panel of "graph_d.uir".
enum { kHidePlotsPanel = 11, kHidePlotsTable = 2, kHidePlotsClose = 3 };
void HidePlots_RegisterCallbacks(void);
// Forgets the list, its cache and the stored geometry (tests).
void HidePlots_ResetForTests(void);
