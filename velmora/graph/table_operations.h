// What the user does in an event-table window: selecting and marking rows,
// sorting by a caption click, the link from a row to the time graphs, hold,
// close, copy, select all, maximise and the arrangement of event windows;
// and appending rows to a record.
#pragma once

#include "table_records.h"

// Direction of the next sorted fill, shared by every table window: each
// sort inverts it first (1 descending).
extern int TableSortDescending;

int sorttyp(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// A left double click (eventData1 = y) below the caption row opens the time
// graphs around the event of the active row; -1 on the caption row or for
// file type 15.
int link_from_table(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int table_hold(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Commit discards the window; the discard frees the window's record.
int shut_table(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int sortbegin(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int clearmark_ereig(int panel, int event, void *callbackData, int eventData1, int eventData2);
int PanelMaxSize(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int PanelNormaSize(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int get_table_control_val(void);
void ErrorTable_MenuDimmerCallback(int menuBar, int panel);
void ErrorTableCopySelection(int menuBar, int menuItem, void *callbackData, int panel);
void ErrorTableSelectAll(int menuBar, int menuItem, void *callbackData, int panel);
void CascadeHorizontal(int menuBar, int menuItem, void *callbackData, int panel);
void CascadeVertical(int menuBar, int menuItem, void *callbackData, int panel);
void TileHorizontal(int menuBar, int menuItem, void *callbackData, int panel);
void TileVertical(int menuBar, int menuItem, void *callbackData, int panel);

// Appends one row per element while fewer than n are taken and the record
// has room; label = text1 + text2; `order` of the new rows is their own
// row. 0.
int table_append(table_datastruct *td, int n, const float *values, const double *durations, const double *begins,
                 const char *text1, const char *text2, const char *unit, const char *kindText);

// Binds the table window's callbacks by name for "table_.uir".
void Table_RegisterCallbacks(void);
void TableOperations_ResetForTests(void);
