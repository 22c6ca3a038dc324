// Word and Excel automation as the PC program's reports use it: an object
// model in memory (applications, document and workbook collections,
// documents, workbooks, sheets, worksheets, ranges) reached through integer
// handles, as an automation client holds them. Opening a file never runs
// code out of it: a shipped stand-in macro document (recognised by its first
// line, see office_routines.h) runs its built-in routine, a plain data file
// (".csv", ".txt") becomes a workbook saved beside it as XLSX and shown, and
// anything else is handed to the document viewer and recorded as open.
// Every call returns 0 or a negative OFFICE_ code; texts are Windows-1252.
// One user-interface thread calls it.
#pragma once

#include <string>
#include <vector>

enum {
  OFFICE_OK = 0,
  OFFICE_ERR_HANDLE = -1,       // not a held handle, or one of another object kind
  OFFICE_ERR_NOT_RUNNING = -2,  // no application of that kind was started in this run
  OFFICE_ERR_OPEN = -3,         // the file cannot be read
  OFFICE_ERR_ARGUMENT = -4,     // index, range text or value out of bounds
  OFFICE_ERR_ROUTINE = -5,      // a stand-in macro document's routine failed
  OFFICE_ERR_NO_WORKBOOK = -6,  // Application.Sheets without an open workbook
};

enum { OFFICE_WORD = 1, OFFICE_EXCEL = 2 };

// A cell value as an automation variant carries it.
enum { OFFICE_EMPTY = 0, OFFICE_NUMBER = 1, OFFICE_TEXT = 2 };
struct office_value_t {
  int kind = OFFICE_EMPTY;
  double number = 0.0;
  // A text; for a number read out of text, that text as it stood, which
  // `format` (a spreadsheet number format, "" for General) shows again.
  std::string text;
  std::string format;
};
office_value_t Office_Number(double number);
office_value_t Office_Text(const char *text);

// Applications. "Running" is one created earlier in this run and not quit.
int Office_NewApplication(int kind, int *application);
int Office_GetRunningApplication(int kind, int *application);
int Office_SetVisible(int application, int visible);
int Office_Quit(int application);

// Word.
int Office_GetDocuments(int application, int *documents);
int Office_DocumentsOpenOld(int documents, const char *path, int *document);

// Excel.
int Office_GetWorkbooks(int application, int *workbooks);
int Office_WorkbooksOpen(int workbooks, const char *path, int *workbook);
int Office_WorkbooksAdd(int workbooks, int *workbook);
// The sheets of the application's active workbook (the last opened or added).
int Office_GetSheets(int application, int *sheets);
int Office_SheetsItem(int sheets, int index, int *worksheet);  // index from 1
int Office_WorksheetSetVisible(int worksheet, int visible);
// A range given as "A1" or "A1:B2"; cell writes count from its first cell.
int Office_WorksheetRange(int worksheet, const char *cells, int *range);
int Office_RangeActivate(int range);
int Office_RangeSetItem(int range, int row, int column, const office_value_t &value);
int Office_WorkbookClose(int workbook, int saveChanges);

// Drops one handle; the object lives on (an application until it quits, a
// workbook until it is closed).
int Office_Release(int handle);

// The decimal separator of the "regional settings": how the stand-ins read
// numbers out of the export data files (',' unless set).
void Office_SetDecimalSeparator(char separator);

// What the model holds, for tests and diagnostics.
int Office_HeldHandles(void);
int Office_RunningApplications(int kind);
// Paths of the documents and workbooks open in running applications ("" for an added workbook).
std::vector<std::string> Office_OpenDocuments(void);
// A cell of the open workbook with that path (the last one for ""), sheet from 1.
int Office_GetCell(const char *workbookPath, int sheet, int row, int column, office_value_t *value);
// Forgets every object and handle (tests).
void Office_Reset(void);
