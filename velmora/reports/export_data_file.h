// The export data file: the protocol object of one generator run laid out in
// the export cell table (identity, description, nominal and limit values,
// the Corvan1D feeder table, then a block of caption rows, time, flag and
// value columns per item) and written as "TmpData.csv" for the Excel macro
// (mode 1: items side by side, their block descriptors in row 1, column 10)
// or as "AsciiReport.txt" for the ASCII report (mode 2: items one below the
// other, ahead of the table the format lines that give each row block's
// column widths, closed by "{END}").
#pragma once

#include <string>

struct ProtocolObject;

enum { kExportExcelMode = 1, kExportAsciiMode = 2 };

// 0 when the file was written; -1 when it cannot be (nothing else is written
// then). The object is left unchanged.
int ExcelDatenVorbereiten(int mode, ProtocolObject *object);
// The file a mode writes, in the export temp folder.
std::string ExportDataFile_Path(int mode);
// Text cells go through the table's number conversion too: "." is stored as
// ";" (converted back into "."), "@" and ";" as "," so no cell splits.
std::string ExportDataFile_TextCell(const std::string &text);
