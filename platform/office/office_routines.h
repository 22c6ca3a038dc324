// The stand-in macro documents. Each is a small text file whose first line
// is "OfficeRoutine: <name>"; opening it runs the built-in routine of that
// name, never anything read out of a file:
//   WordExport      "TmpData.txt" of the export folder as a rich-text document
//                   (by its marker line: report, diagram, value and event tables)
//   ExcelExport     "TmpData.csv" as a workbook
//   Export_to_Word  "TmpData.csv" of the export data file as a workbook with a
//                   line chart per block, plus the Word document when
//                   "TmpData.txt" holds the EN 50160 report
// A routine reads "PathInfo.ini" beside its document ([EXPORT] "TempPath",
// "WordExport_ArchivePath", "ExcelExport_ArchivePath") and writes
// "<name>_<YYYYMMDD_HHMMSS>.rtf" or ".xlsx" into the archive folder (time
// from the UI layer's clock), which it then hands to the document viewer.
#pragma once

#include <string>
#include <vector>

#include "office_cells.h"
#include "office_rtf.h"
#include "office_xlsx.h"

struct office_path_info_t {
  std::string tempPath, wordArchive, excelArchive;
};

// The routine a document's first line names; false for any other document.
bool Office_RoutineOf(const std::string &firstLine, std::string *routine);
// Runs it for the document at that path; the outputs written are added to
// `outputs`. 0, or a negative OFFICE_ code (nothing written).
int Office_RunRoutine(const std::string &routine, const std::string &documentPath, char decimalSeparator,
                      std::vector<std::string> *outputs);

// The readers the routines use, open to tests and fuzzing.
void Office_ReadPathInfo(const std::string &iniText, office_path_info_t *info);
// "TmpData.txt" as a document; pictures are looked up in `tempPath`.
// OFFICE_ERR_OPEN when a file the text names cannot be read.
int Office_WordDocument(const std::string &exportText, const std::string &tempPath, std::string *rtfText);
// The charts the descriptor list "D0,...,D9#..." (7 or 10 numbers per block)
// asks for over the sheet's cells.
std::vector<office_chart_t> Office_ChartsOfDescriptors(const std::string &descriptors, const office_sheet_t &sheet);
// A folder and a file name joined with one separator.
std::string Office_Join(const std::string &folder, const std::string &name);
