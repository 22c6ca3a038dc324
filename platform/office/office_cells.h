// Sheets of cells and the reading of ";"-separated data text into them: the
// one place that decides whether a cell's text is a number.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "office.h"

struct office_sheet_t {
  std::string name;
  std::map<std::pair<int, int>, office_value_t> cells;  // (row, column), both from 1
  int rows(void) const;     // the last row holding a cell, 0 when empty
  int columns(void) const;  // the last column holding a cell
  // A row of text only that is a title (its one cell) or heads columns
  // (nothing in column 1): shown bold.
  bool heading(int row) const;
  // A heading row of more than one cell: it heads the columns below it.
  bool columnHeadings(int row) const;
  // Text that ends its row left of the sheet's last column runs on over the
  // empty cells to its right (a title, a note below a table, a line of
  // customer data) instead of widening its own column.
  bool runsOn(int row, int column, int lastColumn) const;
  // The width in characters of each column's longest text (a number as it
  // shows), index 0 for column 1; texts that run on are left out.
  std::vector<int> textWidths(void) const;
};

// The text a cell shows: text as it is, a number as it was read or, set
// as a bare number, in the General format.
std::string Office_CellText(const office_value_t &value);

// The number of a report's cell: a number as Office_ReadNumber reads it,
// or one followed by the unit the reports append ("230.00V", "90.00%",
// "50.000Hz", "99.996ms"; one blank may stand before the unit). The value
// keeps the trimmed text, and a number format that shows it so: as many
// decimals as written, the unit in quotes ("0.00\"V\""). False for
// anything else ("94.04*", "0.00 - 8.00", "1h 0min").
bool Office_ReadQuantity(const std::string &text, const char *separators, office_value_t *value);

// A time value of a report's cell, as a spreadsheet keeps one: a date
// ("05.01.2026"), a date and time ("05.01.2026  00:40:00", seconds and
// milliseconds optional) as days since 30.12.1899, or a duration of days,
// hours, minutes and seconds (" 1h  0min  0s", "2d 3h", "5min 12.5s"; at
// least one of d, h and min, as a bare "180.00s" is a quantity in seconds)
// as a fraction of days. The value keeps the text as it shows (one blank
// between words) and a number format that shows it so ("dd.mm.yyyy
// hh:mm:ss", "[h]:mm:ss"). False for
// anything else, and for a date that is none (31.02.2026).
bool Office_ReadTime(const std::string &text, office_value_t *value);

// A number when the trimmed text is a whole number or a decimal number with
// one decimal separator from `separators` (digits on at least one side;
// optional sign); anything else, such as "94.04*" or "01.02.2024", is text.
bool Office_ReadNumber(const std::string &text, const char *separators, double *number);

// Lines (LF or CR LF) split at ";", each cell trimmed of blanks and typed by
// Office_ReadQuantity, else Office_ReadTime; the first line goes to row
// `firstRow`. Empty cells are left out; an empty line still takes its row.
void Office_ReadDataText(const std::string &text, const char *separators, int firstRow, office_sheet_t *sheet);

// The file's bytes; false when it cannot be read.
bool Office_ReadFile(const std::string &path, std::string *content);
// The first line without its line end.
std::string Office_FirstLine(const std::string &content);
