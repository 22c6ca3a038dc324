// How a sheet of cells lies on the screen and on paper: each column as wide
// as its widest cell, each cell aligned as its column's values (the
// headings above them too), text that runs on past the last column wrapped
// across the columns in a taller row; A4, one page wide at no less than
// 80 %, portrait where the sheet fits it and landscape where it needs it, a
// table (rows between empty ones) kept on one page where it fits and one
// longer than a page continued on the next with its headings repeated.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "office_cells.h"

struct office_layout_t {
  std::vector<double> widths;          // in characters, index 0 for column 1
  std::set<std::pair<int, int>> right;  // cells (row, column) aligned right; the rest left
  // Text that runs on past the sheet's last column: merged with the cells to
  // its right and wrapped, its row this many points tall (model rows).
  std::set<std::pair<int, int>> wrapped;
  std::map<int, double> heights;
  bool landscape = false;
  int scale = 100;          // percent
  int repeatedRows = 0;     // the sheet's leading headings, on every page
  int repeatedColumns = 0;  // row labels on each page to the right, where one page is too narrow
  // Sheet row (from 1) of each model row (index = model row), with the rows
  // that repeat a table's headings on a page it continues on taken in.
  std::vector<int> rowOf;
  std::vector<std::pair<int, int>> repeats;  // (sheet row, model row) heading rows written again
  std::vector<int> pageStarts;               // sheet rows (from 1) a new page begins with
};

// The layout of the sheet as the XLSX writer writes it.
office_layout_t Office_Layout(const office_sheet_t &sheet);

// Room in character widths of a cell's text: a bold heading takes about a
// tenth more than its plain characters, and a cell keeps a margin on each side.
double Office_RoomFor(size_t characters);
