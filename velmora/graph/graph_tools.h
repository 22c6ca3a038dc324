// The graph panel's popup-menu and tool-panel callbacks: comments on the
// plot area, cursor mode and visibility, the read-outs' colours, the zoom
// and pan modes, grid colours, printing and copying, the manual y range
// dialog, CBEMA stepping and the square plot area of a phasor plane. Also
// the program-wide state these modes share with the mouse handling.
#pragma once

#include "graph_records.h"

// Popup-menu items of a graph panel (menu bar 1 of "graph_d.uir").
enum {
  kItemSnapCursor = 3,
  kItemFreeCursor = 4,
  kItemCursorColours = 6,
  kItemPlotColours = 7,
  kItemZoomRectangle = 9,
  kItemZoomCursors = 10,
  kItemScaleLeft = 12,
  kItemScaleRight = 13,
  kItemLogGrid = 14,
  kItemCurveColour = 15,
  kItemShowGrid = 17,
  kItemShowCursors = 18,
  kItemPrint = 20,
  kItemCopy = 21,
  kItemInsertText = 22,
  kGraphPopupMenu = 2,
};

// Pointers of the two mouse modes: the mouse handling tells the armed
// rectangle zoom by the zoom pointer.
enum { kZoomPointer = 13, kPanPointer = 15 };

extern int m_PanGraphEnabled;       // the pan tool is on (a pan overwrites the current zoom level)
extern int m_ZoomRectangleActive;   // the rectangle zoom is armed for graph_state.Zoom_Datastruct_vector
extern int m_ShowCursors;           // the graph cursors are shown
extern int m_CursorColorsForText;   // 1: read-outs in the cursors' colours, 0: in the curves' colours
extern double m_ManualScaleMin, m_ManualScaleMax;  // the manual y range handed to the plotting
// Where a new comment goes: the last right click on a graph (panel pixels).
extern int m_NewCommentX, m_NewCommentY;

// Back to the start values (program start; tests).
void GraphTools_Reset(void);

int Kommentar(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void InsertText(int menuBar, int menuItem, void *callbackData, int panel);
int StartInsertText(int panel, int control);
int input_text_ok(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int input_text_quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void cursor(int menuBar, int menuItem, void *callbackData, int panel);
void show_cursor(int menuBar, int menuItem, void *callbackData, int panel);
void UseCursorColorsForText(int menuBar, int menuItem, void *callbackData, int panel);
void UsePlotColorsForText(int menuBar, int menuItem, void *callbackData, int panel);
void zoom_rectangular_area(int menuBar, int menuItem, void *callbackData, int panel);
void zoom_between_cursors(int menuBar, int menuItem, void *callbackData, int panel);
int ZoomOn(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int GraphIcon_PanGraph(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void Dimm_graph_popup_menu(int menuBar, int panel);
void print_graph(int menuBar, int menuItem, void *callbackData, int panel);
void show_grid(int menuBar, int menuItem, void *callbackData, int panel);

void manual_scale(int menuBar, int menuItem, void *callbackData, int panel);
int autoscale(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Scale_Ymax(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Scale_Ymin(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ok_manual_scale(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int scale_cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The four stepping buttons of the tool panel (11 .. 14: previous value,
// next value, previous x, next x).
int cbema_gewichtung(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Makes the plot area square (phasor plane) and centres the graph right of
// the caption column; 0.
int set_graph_size_to_rectangle(int panel, int graph);

// The callbacks of this module by name.
void GraphTools_RegisterCallbacks(void);
