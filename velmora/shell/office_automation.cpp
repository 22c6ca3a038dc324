// The automation steps of the reports over the office layer. The layer
// opens documents safely (a stand-in macro document runs its built-in
// routine, anything else is data or shown); here the steps are sequenced,
// checked, and their handles held or given back.
#include "office_automation.h"

#include <cstdio>
#include <cstring>

#include "custom_numbers.h"
#include "cvi_userint.h"
#include "program_type.h"

namespace {

// Word: the last started Word only.
int appHandle = 0, docsHandleL = 0, docHandleL = 0;

struct excel_connection_t {
  int application = 0, workbooks = 0, workbook = 0, sheets = 0, worksheet = 0, range = 0;
};
excel_connection_t g_excel;

const int kSheetVisible = -1;
const int kTextSize = 512;

// The decimal convention the stand-in macros read numbers in follows the program's Excel option.
void follow_number_option(void) { Office_SetDecimalSeparator(get_excel_convertstate() ? '.' : ','); }

void release_word(void) {
  ClearObjHandle(&docHandleL);
  ClearObjHandle(&docsHandleL);
  ClearObjHandle(&appHandle);
}

void release_connection(void) {
  ClearObjHandle(&g_excel.range);
  ClearObjHandle(&g_excel.worksheet);
  ClearObjHandle(&g_excel.sheets);
  ClearObjHandle(&g_excel.workbook);
  ClearObjHandle(&g_excel.workbooks);
  ClearObjHandle(&g_excel.application);
}

// Steps 2 to 6 of the connection: workbooks, open or add, sheets, first sheet, visible.
int prepare_connection(const char *path) {
  if (Office_GetWorkbooks(g_excel.application, &g_excel.workbooks) < 0) return -1;
  int r = path && path[0] ? Office_WorkbooksOpen(g_excel.workbooks, path, &g_excel.workbook)
                          : Office_WorkbooksAdd(g_excel.workbooks, &g_excel.workbook);
  if (r < 0) return -1;
  if (Office_GetSheets(g_excel.application, &g_excel.sheets) < 0) return -1;
  if (Office_SheetsItem(g_excel.sheets, 1, &g_excel.worksheet) < 0) return -1;
  if (Office_WorksheetSetVisible(g_excel.worksheet, kSheetVisible) < 0) return -1;
  return 0;
}

int set_cell(int row, int column, const office_value_t &value) {
  return Office_RangeSetItem(g_excel.range, row, column, value) < 0 ? -1 : 0;
}

}  // namespace

int start_word_app_html(const char *path) {
  // A new Word replaces the handles of the last one; that Word stays open.
  release_word();
  follow_number_option();
  if (Office_NewApplication(OFFICE_WORD, &appHandle) < 0 || Office_SetVisible(appHandle, 1) < 0 ||
      Office_GetDocuments(appHandle, &docsHandleL) < 0 ||
      Office_DocumentsOpenOld(docsHandleL, path ? path : "", &docHandleL) < 0) {
    // A Word that could not open its document is not left behind.
    if (appHandle) Office_Quit(appHandle);
    release_word();
    return -1;
  }
  return 0;
}

int start_word(const char *document) { return start_word_app_html(document); }

int start_word_app(const char *) { return 0; }

int start_excel_app_html(const char *path) {
  follow_number_option();
  int r = 0;
  if (Office_NewApplication(OFFICE_EXCEL, &g_excel.application) < 0 || Office_SetVisible(g_excel.application, 1) < 0 ||
      Office_GetWorkbooks(g_excel.application, &g_excel.workbooks) < 0 ||
      Office_WorkbooksOpen(g_excel.workbooks, path ? path : "", &g_excel.workbook) < 0) {
    if (g_excel.application) Office_Quit(g_excel.application);
    r = -1;
  }
  // Excel stays open with the workbook; the program keeps no handle to it.
  ClearObjHandle(&g_excel.sheets);
  ClearObjHandle(&g_excel.worksheet);
  ClearObjHandle(&g_excel.workbook);
  ClearObjHandle(&g_excel.workbooks);
  ClearObjHandle(&g_excel.application);
  return r;
}

int start_excel(const char *path) { return start_excel_app_html(path); }

int find_active_excel(const char *path) {
  follow_number_option();
  if (Office_GetRunningApplication(OFFICE_EXCEL, &g_excel.application) < 0 || prepare_connection(path) < 0) {
    release_connection();
    return -1;
  }
  return 0;
}

int start_excel_report(const char *path) {
  follow_number_option();
  if (Office_NewApplication(OFFICE_EXCEL, &g_excel.application) < 0 ||
      Office_SetVisible(g_excel.application, 0) < 0 || prepare_connection(path) < 0) {
    // The hidden Excel would stay behind unseen: it is quit.
    if (g_excel.application) Office_Quit(g_excel.application);
    release_connection();
    MessagePopup("ERROR", "Error Start Excel!!!");
    return -1;
  }
  return 0;
}

int make_excel_aktive(void) {
  ClearObjHandle(&g_excel.range);
  if (Office_WorksheetRange(g_excel.worksheet, "A1:A1", &g_excel.range) < 0) return -1;
  return Office_RangeActivate(g_excel.range) < 0 ? -1 : 0;
}

int Set_Excel_Visible(int visible) { return Office_SetVisible(g_excel.application, visible != 0) < 0 ? -1 : 0; }

int Insert_Float_Excel_Line(int row, int column, float value) { return set_cell(row, column, Office_Number(value)); }

int Insert_Int_Excel_Line(int row, int column, int value) {
  return set_cell(row, column, Office_Number(static_cast<float>(value)));
}

int Insert_Excel_Text(int row, int column, const char *text) {
  office_value_t slot;
  sprintf_excel(&slot, text, 0, &slot, 0);
  return set_cell(row, column, slot);
}

int Insert_Excel_Line(int row, int column, const char *text) {
  office_value_t slot;
  sprintf_excel(&slot, text, 0, &slot, 1);
  return set_cell(row, column, slot);
}

office_value_t *sprintf_excel(office_value_t *destination, const char *text, int slot, office_value_t *slots,
                              int convert) {
  char buffer[kTextSize];
  std::snprintf(buffer, sizeof buffer, "%s", text ? text : "");
  if (convert == 1) convert_points_format(buffer);
  slots[slot] = Office_Text(buffer);
  if (destination != &slots[slot]) *destination = slots[slot];
  return destination;
}

int ShutdownExcel(int close) {
  ClearObjHandle(&g_excel.range);
  ClearObjHandle(&g_excel.worksheet);
  ClearObjHandle(&g_excel.sheets);
  if (g_excel.workbook && close) Office_WorkbookClose(g_excel.workbook, 0);
  ClearObjHandle(&g_excel.workbook);
  ClearObjHandle(&g_excel.workbooks);
  if (g_excel.application && close) Office_Quit(g_excel.application);
  ClearObjHandle(&g_excel.application);
  return 0;
}

int ClearObjHandle(int *handle) {
  if (!handle || *handle == 0) return 0;
  int r = Office_Release(*handle);
  *handle = 0;
  return r;
}

void OfficeAutomation_ExcelHandles(int handles[6]) {
  const int held[6] = {g_excel.application, g_excel.workbooks, g_excel.workbook,
                       g_excel.sheets,      g_excel.worksheet, g_excel.range};
  std::memcpy(handles, held, sizeof held);
}

void OfficeAutomation_WordHandles(int handles[3]) {
  handles[0] = appHandle;
  handles[1] = docsHandleL;
  handles[2] = docHandleL;
}
