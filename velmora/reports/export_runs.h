// The Excel and ASCII export runs: each replays the export item list through
// the export generator and hands its result on, the Excel run to the macro
// workbook in Excel, the ASCII run as a fixed-width text report in a file the
// user picks; and a writer of a protocol object as plain protocol text.
#pragma once

struct ProtocolObject;

// Panel callback: a commit runs the Excel export. 0.
int start_excel_from_ascii(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Menu callback: the Excel export's result.
int menu_start_excel(int menuBar, int menuItem, void *callbackData, int panel);
// 0; -1 when the generator gives no protocol object, the data file cannot be
// written or Excel cannot open the macro workbook (the last two after a message).
int Start_Excel_Eval(void);
// 0; -1 when no file was chosen, the generator gives no protocol object, or
// the data file, the report file or the chosen file fails (after a message).
int Start_Ascii_Eval(void);
// Writes the object as protocol text ("\r\n" lines) to path; selector 101
// prints float columns as phasors (buffers 1 and 2 the real and imaginary
// parts). 0; -1 when an item is missing, the run was cancelled or the file
// cannot be created (after a message).
int WriteASCIIProtocol(ProtocolObject *object, int selector, const char *path);

// The generator the runs call (the program's own by default; tests hand in
// objects they built). Null restores the default.
using ExportGeneratorRun = ProtocolObject *(*)(void);
void ExportRuns_SetGenerator(ExportGeneratorRun generator);
// Callbacks by name for the panel and menu resources.
void ExportRuns_RegisterCallbacks(void);
