// The event table of an event-table window ("ER_TABLE") as text, for its
// print and save (form 0: fixed width, CR LF), the Excel export (form 1: a
// marker line, "@"-separated cells, LF) and the Word export (form 2: the
// marker line, fixed width, LF).
#pragma once

enum { kEventTableTextFixed = 0, kEventTableTextExcel = 1, kEventTableTextWord = 2 };

// Reads the cells of table control 2 of the window row by row (six columns)
// and stores a new text (malloc; the caller frees it) in *text; the text
// grows with the table. A table without rows, or an unknown form, gives
// the empty text. Result: the text's length.
int EreignisTabelleFuerExportVorbereiten(int form, char **text, int panel);
