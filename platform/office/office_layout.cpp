// The sheet's layout, reckoned for the workbook's font (Calibri 11, or its
// metric twin Carlito): a column's width in characters of a digit, which
// Excel takes as 7 pixels and LibreOffice as the digit's own 5.6 points,
// the wider (with the 0.71 character of padding the file adds); rows of 15
// points; A4 with margins of 0.7 inch at the sides and 0.75 at top and
// bottom. Programs that fit more on a page keep the result.
#include "office_layout.h"

#include <algorithm>
#include <cmath>

namespace {

const double kDefaultWidth = 8.43, kLineHeight = 15;  // Excel's default column width and row height
const double kPaperWidth = 595.3, kPaperHeight = 841.9;
const double kPointsPerCharacter = 5.6;
const double kSideMargins = 2 * 0.7 * 72, kTopAndBottom = 2 * 0.75 * 72;
const int kLeastScale = 80;
const int kMostHeadings = 3;
const size_t kMostBreaks = 1023;  // manual page breaks a sheet holds

// The lines a text takes wrapped at `room` character widths, word by word.
int wrapped_lines(const std::string &text, double room) {
  int lines = 1;
  double used = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const double word = Office_RoomFor(end - start) - 2;
    if (used > 0 && used + 1.1 + word > room) {
      lines++;
      used = word;
    } else {
      used += (used > 0 ? 1.1 : 0) + word;
    }
    start = end + 1;
  }
  return lines;
}

bool filled(const office_sheet_t &sheet, int row) {
  auto cell = sheet.cells.lower_bound({row, 0});
  return cell != sheet.cells.end() && cell->first.first == row;
}

// The tables: runs of rows with cells, between empty rows (first, last).
std::vector<std::pair<int, int>> blocks_of(const office_sheet_t &sheet) {
  std::vector<std::pair<int, int>> blocks;
  const int rows = sheet.rows();
  for (int row = 1; row <= rows; row++) {
    if (!filled(sheet, row)) continue;
    const int first = row;
    while (row < rows && filled(sheet, row + 1)) row++;
    blocks.push_back({first, row});
  }
  return blocks;
}

// The rows a table begins with that head it (a title, column headings):
// three at the most, and only with a row below them to head (lines of text
// alone have none).
int heading_rows(const office_sheet_t &sheet, std::pair<int, int> block) {
  int headings = 0;
  while (headings <= kMostHeadings && block.first + headings <= block.second && sheet.heading(block.first + headings))
    headings++;
  return headings > kMostHeadings || block.first + headings > block.second ? 0 : headings;
}

// A text wider than its column that ends its row: it runs on over the
// empty cells to its right and stands left, whatever its column holds.
bool runs_on_wide(const office_sheet_t &sheet, const office_layout_t &layout, int row, int column, int lastColumn) {
  const office_value_t &value = sheet.cells.at({row, column});
  return sheet.runsOn(row, column, lastColumn) &&
         (layout.wrapped.count({row, column}) ||
          Office_RoomFor(value.text.size()) > layout.widths[size_t(column - 1)]);
}

void align(const office_sheet_t &sheet, office_layout_t *layout) {
  const int lastColumn = sheet.columns();
  for (const auto &block : blocks_of(sheet)) {
    // Numbers (times too) stand right. In a table under column headings a
    // column of numbers stands right as a whole: its headings and the texts
    // in its place ("---"); a list of labels and values has its texts left.
    std::set<int> numeric;
    bool table = false;
    for (auto c = sheet.cells.lower_bound({block.first, 0}); c != sheet.cells.end() && c->first.first <= block.second; ++c) {
      if (c->second.kind == OFFICE_NUMBER && !sheet.heading(c->first.first)) numeric.insert(c->first.second);
      table = table || sheet.columnHeadings(c->first.first);
    }
    for (auto c = sheet.cells.lower_bound({block.first, 0}); c != sheet.cells.end() && c->first.first <= block.second; ++c) {
      const int row = c->first.first, column = c->first.second;
      bool right;
      if (c->second.kind == OFFICE_NUMBER) right = true;
      else if (sheet.heading(row)) right = sheet.columnHeadings(row) && numeric.count(column);
      else right = table && numeric.count(column) && !runs_on_wide(sheet, *layout, row, column, lastColumn);
      if (right) layout->right.insert(c->first);
    }
  }
}

void wrap(const office_sheet_t &sheet, office_layout_t *layout) {
  const int lastColumn = sheet.columns();
  if (lastColumn > 16384) return;
  for (const auto &cell : sheet.cells) {
    const int row = cell.first.first, column = cell.first.second;
    if (cell.second.kind != OFFICE_TEXT || !sheet.runsOn(row, column, lastColumn)) continue;
    double room = 0;
    for (int c = column; c < lastColumn; c++) room += layout->widths[size_t(c - 1)];
    if (Office_RoomFor(cell.second.text.size()) <= room) continue;
    layout->wrapped.insert(cell.first);
    layout->heights[row] = kLineHeight * wrapped_lines(cell.second.text, room - 2);
  }
}

// Portrait at the largest scale up to 100 % that fits the sheet's width,
// where that is no less than 80 %; else landscape so; else landscape at 80 %,
// the columns past the page's width on further pages beside the row labels.
void orient(office_layout_t *layout) {
  double width = 0;
  for (double w : layout->widths) width += (w + 0.71) * kPointsPerCharacter;
  auto fits = [&](double paper) {
    return int(std::min(100.0, std::floor(100 * (paper - kSideMargins) / std::max(1.0, width))));
  };
  layout->landscape = fits(kPaperWidth) < kLeastScale;
  layout->scale = fits(layout->landscape ? kPaperHeight : kPaperWidth);
  if (layout->scale < kLeastScale) {
    layout->scale = kLeastScale;
    layout->repeatedColumns = 1;
  }
}

// Where pages begin: before a table that would run over the page's end but
// fits on a page; inside one longer than a page where the page is full, the
// next page beginning with that table's headings again (but for the sheet's
// leading headings, which every page repeats). The page's room keeps a
// twentieth spare.
void paginate(const office_sheet_t &sheet, office_layout_t *layout) {
  const double printable = (layout->landscape ? kPaperWidth : kPaperHeight) - kTopAndBottom;
  auto height = [&](int row) {
    auto set = layout->heights.find(row);
    return set == layout->heights.end() ? kLineHeight : set->second;
  };
  double room = printable * 0.95 * 100 / layout->scale;
  const std::vector<std::pair<int, int>> blocks = blocks_of(sheet);
  if (!blocks.empty() && blocks.front().first == 1) layout->repeatedRows = heading_rows(sheet, blocks.front());
  for (int row = 1; row <= layout->repeatedRows; row++) room -= height(row);
  const int rows = std::min(sheet.rows(), 1048576);
  layout->rowOf.assign(size_t(rows) + 1, 0);
  size_t next = 0;  // the next block
  std::pair<int, int> block{0, -1};
  int sheetRow = 0;
  double used = 0;
  for (int row = 1; row <= rows; row++) {
    if (next < blocks.size() && blocks[next].first == row) {
      block = blocks[next++];
      double tall = 0;
      for (int r = block.first; r <= block.second; r++) tall += height(r);
      if (used > 0 && used + tall > room && tall <= room && layout->pageStarts.size() < kMostBreaks) {
        layout->pageStarts.push_back(sheetRow + 1);
        used = 0;
      }
    }
    if (used > 0 && used + height(row) > room && layout->pageStarts.size() < kMostBreaks) {
      layout->pageStarts.push_back(sheetRow + 1);
      used = 0;
      const int headings = heading_rows(sheet, block);
      const bool repeatedAnyway = block.first == 1 && layout->repeatedRows > 0;
      if (row > block.first + headings && row <= block.second && !repeatedAnyway)
        for (int h = block.first; h < block.first + headings; h++) {
          layout->repeats.push_back({++sheetRow, h});
          used += height(h);
        }
    }
    layout->rowOf[size_t(row)] = ++sheetRow;
    used += height(row);
  }
}

}  // namespace

double Office_RoomFor(size_t characters) { return double(characters) * 1.1 + 2; }

office_layout_t Office_Layout(const office_sheet_t &sheet) {
  office_layout_t layout;
  const std::vector<int> characters = sheet.textWidths();
  layout.widths.assign(characters.size(), kDefaultWidth);
  for (size_t c = 0; c < characters.size(); c++)
    if (characters[c] > 0) layout.widths[c] = Office_RoomFor(size_t(characters[c]));
  wrap(sheet, &layout);
  align(sheet, &layout);
  orient(&layout);
  paginate(sheet, &layout);
  return layout;
}
