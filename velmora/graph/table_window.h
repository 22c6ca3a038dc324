// The event-table window: opened new or in place of the replaceable one,
// captioned and laid out, filled, with the evaluated time span shown.
#pragma once

#include "table_records.h"

// Handle of the table window the next new table replaces; 0 none.
extern int TableForUpdate;

// panel <= 0 opens a window for td (replacing TableForUpdate at its place
// and size, else centred); a table window's handle refills that window from
// its own record. Returns the window's handle, -1 when none could be made.
int table_control(table_datastruct *td, int panel, double start, double end, int rows);
int EreignisTabelleBeschriften(int panel, int rows);
// rows -1: the cell alignment reaches the last row of the table.
int EreignisTabelleFormatieren(int panel, int rows);
int DisplayTable(int panel, table_datastruct *td, int unused);

// The record a table window shows (its table control's callback data).
table_datastruct *TableWindow_Record(int panel);
// The evaluated span of the record's window in its read-outs: start, end, length.
void TableWindow_ShowSpan(const table_datastruct *td);
void TableWindow_ResetForTests(void);
