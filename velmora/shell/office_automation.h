// Word and Excel automation of the reports (module wordrpt): open a document
// in a new visible Word, a workbook in a new visible Excel, attach to a
// running Excel or start a hidden one with its first worksheet prepared,
// write single cells, and shut the Excel connection down. Every automation
// step's result is checked: a start that fails returns -1 and gives back
// what it obtained. Runs in the user-interface thread.
#pragma once

#include "office.h"

int start_word_app_html(const char *path);
int start_word(const char *document);
int start_word_app(const char *documentName);  // no effect
int start_excel_app_html(const char *path);
int start_excel(const char *path);
int find_active_excel(const char *path);
int start_excel_report(const char *path);
int make_excel_aktive(void);
int Set_Excel_Visible(int visible);
int Insert_Float_Excel_Line(int row, int column, float value);
int Insert_Int_Excel_Line(int row, int column, int value);  // stored in single precision
int Insert_Excel_Text(int row, int column, const char *text);
int Insert_Excel_Line(int row, int column, const char *text);  // after the export number conversion
// Formats the text into the 512-character buffer, converts its numbers when
// convert is 1, stores it in slots[slot] and copies that to the destination.
office_value_t *sprintf_excel(office_value_t *destination, const char *text, int slot, office_value_t *slots,
                              int convert);
int ShutdownExcel(int close);
int ClearObjHandle(int *handle);

// The connection's handles as they stand (tests): application, workbooks,
// workbook, sheets, worksheet, range; and Word's application, documents, document.
void OfficeAutomation_ExcelHandles(int handles[6]);
void OfficeAutomation_WordHandles(int handles[3]);
