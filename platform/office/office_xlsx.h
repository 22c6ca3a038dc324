// Workbooks written as XLSX through libxlsxwriter: text and number cells
// and one line chart per requested block of columns.
#pragma once

#include <string>
#include <vector>

#include "office_cells.h"

// A line chart over rows firstRow..lastRow of one sheet: column xColumn as
// categories, `count` value columns from firstValueColumn as its lines.
struct office_chart_t {
  int sheet = 0;  // index into the sheets, from 0
  int xColumn = 1, firstValueColumn = 2, count = 1;
  int firstRow = 1, lastRow = 1;
  std::string title;
};

// Texts are Windows-1252 and are stored as UTF-8. 0, or OFFICE_ERR_OPEN
// when the file cannot be written.
int Office_SaveXlsx(const std::string &path, const std::vector<office_sheet_t> &sheets,
                    const std::vector<office_chart_t> &charts);

// Windows-1252 bytes as UTF-8.
std::string Office_Utf8(const std::string &windows1252);
