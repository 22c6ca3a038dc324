// The export menu of the text and table windows (module wordrpt): items 7
// HTML, 8 Word, 9 Excel. The window's content goes to a data file whose
// first line names its kind ("TmpData.txt" for Word, "TmpData.csv" for
// Excel, in the export "TempPath"), and the macro document that reads it is
// opened; the EN 50160 text view exports the report itself. Texts grow as
// needed. User-interface thread only.
#pragma once

#include <string>

enum { kExportItemHtml = 7, kExportItemWord = 8, kExportItemExcel = 9 };

// The menu callback; `panel` is the window whose menu was used.
void wordexport(int menuBar, int menuItem, void *callbackData, int panel);

// The export text of a text-box kind ("PANELTEXT" text box 3, "TABELLE" 2,
// "M4TABLE" 4) before the number conversion: the marker line, then the
// box's lines but its last, trimmed (Word) or cut at the kind's separator
// positions into "@"-separated cells (Excel).
std::string WordExport_TextBoxText(int panel, const char *constantName, const char *marker, int item);

void WordExport_RegisterCallbacks(void);
