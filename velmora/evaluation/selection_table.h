// The channel and day selection tables: a picture column shows a check mark
// or a cross per row, a value column holds the row's 1 or 0. A click on a
// picture toggles its row; dragging on over further rows gives them the
// state of the row where the drag began.
#pragma once

enum { kSelectionDays = 7, kSelectionStateNone = 0 };

// Handles one event of the table's callback. values (seven flags, or null)
// receive the value column of rows 1 to 7 after every event; a state number
// other than 0 saves the panel's state in "statevlm.dat" when the drag ends.
// Returns -1 for a double click it consumed, else 0.
int ChannelSelectionTable(int panel, int table, int event, int eventData1, int eventData2, short *values, int state,
                          int iconColumn, int valueColumn);
// The same with the pictures in column 1 and the values in column 3.
int ChannelAndDaySelectionTable(int panel, int table, int event, int eventData1, int eventData2, short *values,
                                int state);
// Forgets the loaded pictures and the last clicked row.
void SelectionTable_ResetForTests(void);
