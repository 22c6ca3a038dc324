// The XLSX writer. libxlsxwriter takes UTF-8 and sheet names without the
// characters Excel forbids; both are made so here, never by the callers.
#include "office_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// The 0x80-0x9F block of Windows-1252 (0 where the code page has no character).
const unsigned short kHighBlock[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                       0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

std::string sheet_name(const std::string &name, int index) {
  std::string clean;
  for (char c : Office_Utf8(name))
    if (std::string("[]:*?/\\'").find(c) == std::string::npos) clean += c;
  if (clean.empty()) clean = "Sheet" + std::to_string(index + 1);
  if (clean.size() > 31) clean.resize(31);
  return clean;
}

std::string column_letters(int column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), char('A' + (column - 1) % 26));
  return letters;
}

std::string reference(const std::string &sheet, int column, int firstRow, int lastRow) {
  const std::string c = column_letters(column);
  return "='" + sheet + "'!$" + c + "$" + std::to_string(firstRow) + ":$" + c + "$" + std::to_string(lastRow);
}

// Room in character widths: a bold heading takes about a tenth more than
// its plain characters, and a cell keeps a margin on each side.
double room_for(size_t characters) { return double(characters) * 1.1 + 2; }
const double kDefaultWidth = 8.43, kLineHeight = 15;  // Excel's default column width and row height

// Every column as wide as its longest text; the widths each column shows.
std::vector<double> fitColumns(lxw_worksheet *worksheet, const office_sheet_t &sheet) {
  const std::vector<int> characters = sheet.textWidths();
  std::vector<double> widths(characters.size(), kDefaultWidth);
  for (size_t c = 0; c < characters.size() && c < 16384; c++) {
    if (characters[c] == 0) continue;
    widths[c] = room_for(size_t(characters[c]));
    worksheet_set_column(worksheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
  }
  return widths;
}

// The lines a text takes wrapped at `room` character widths, word by word.
int wrapped_lines(const std::string &text, double room) {
  int lines = 1;
  double used = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const double word = room_for(end - start) - 2;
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

// The formats of a workbook, made once each: number format, bold, wrapped.
class Formats {
 public:
  explicit Formats(lxw_workbook *workbook) : workbook_(workbook) {}
  // Every cell stands at the top of its row, where a taller row's wrapped text begins.
  lxw_format *get(const std::string &number, bool bold, bool wrap) {
    lxw_format *&format = made_[{number, bold * 2 + wrap}];
    if (!format) {
      format = workbook_add_format(workbook_);
      format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
      if (!number.empty()) format_set_num_format(format, number.c_str());
      if (bold) format_set_bold(format);
      if (wrap) format_set_text_wrap(format);
    }
    return format;
  }

 private:
  lxw_workbook *workbook_;
  std::map<std::pair<std::string, int>, lxw_format *> made_;
};

// What the cells made of the sheet's layout: columns' widths in
// characters, the heights of the rows made taller (from 1).
struct Layout {
  std::vector<double> widths;
  std::map<int, double> heights;
};

Layout writeCells(lxw_worksheet *worksheet, const office_sheet_t &sheet, Formats *formats) {
  Layout layout;
  const std::vector<double> widths = layout.widths = fitColumns(worksheet, sheet);
  const int lastColumn = sheet.columns();
  for (const auto &cell : sheet.cells) {
    // XLSX counts rows and columns from 0 and ends at 1 048 576 x 16 384.
    const int row = cell.first.first - 1, column = cell.first.second - 1;
    if (row < 0 || column < 0 || row >= 1048576 || column >= 16384) continue;
    const bool bold = sheet.heading(cell.first.first);
    const office_value_t &value = cell.second;
    if (value.kind == OFFICE_NUMBER) {
      worksheet_write_number(worksheet, row, lxw_col_t(column), value.number, formats->get(value.format, bold, false));
      continue;
    }
    if (value.kind != OFFICE_TEXT) continue;
    const std::string text = Office_Utf8(value.text);
    if (sheet.runsOn(cell.first.first, cell.first.second, lastColumn) && lastColumn <= 16384) {
      // Text that runs on and would pass the sheet's last column wraps
      // across the columns to its right, in a row made tall enough.
      double room = 0;
      for (int c = column; c < lastColumn; c++) room += widths[size_t(c)];
      if (room_for(value.text.size()) > room) {
        worksheet_merge_range(worksheet, row, lxw_col_t(column), row, lxw_col_t(lastColumn - 1), text.c_str(),
                              formats->get("", bold, true));
        layout.heights[row + 1] = kLineHeight * wrapped_lines(value.text, room - 2);
        worksheet_set_row(worksheet, row, layout.heights[row + 1], nullptr);
        continue;
      }
    }
    worksheet_write_string(worksheet, row, lxw_col_t(column), text.c_str(), formats->get("", bold, false));
  }
  return layout;
}

// Where pages break so that a block of rows (a table with its title and
// headings, between empty rows) prints on one page: before a block that
// would run over the page's end but fits on a page. The page's room is
// Excel's layout of A4 portrait fitted to its width (columns of 7 pixels a
// character and 5 more, rows of 15 points, margins of 0.7 and 0.75 inch),
// with a margin: other programs fit more on a page, never less.
std::vector<lxw_row_t> pageBreaks(const office_sheet_t &sheet, const Layout &layout, int repeatedRows) {
  const double kPrintableWidth = 595.3 - 2 * 0.7 * 72, kPrintableHeight = 841.9 - 2 * 0.75 * 72;
  double sheetWidth = 0;
  for (double w : layout.widths) sheetWidth += (w * 7 + 5) * 0.75;
  const double scale = std::min(1.0, kPrintableWidth / std::max(1.0, sheetWidth));
  auto height = [&](int row) {
    auto set = layout.heights.find(row);
    return set == layout.heights.end() ? kLineHeight : set->second;
  };
  double room = kPrintableHeight * 0.95 / scale;
  for (int row = 1; row <= repeatedRows; row++) room -= height(row);
  std::vector<lxw_row_t> breaks;
  const int rows = sheet.rows();
  auto filled = [&](int row) {
    auto cell = sheet.cells.lower_bound({row, 0});
    return cell != sheet.cells.end() && cell->first.first == row;
  };
  double used = 0;
  for (int row = 1; row <= rows && row <= 1048576 && breaks.size() < 1023; row++) {
    if (filled(row) && !filled(row - 1)) {
      double block = 0;
      for (int r = row; r <= rows && filled(r); r++) block += height(r);
      if (used > 0 && used + block > room && block <= room) {
        breaks.push_back(lxw_row_t(row - 1));
        used = 0;
      }
    }
    // A page full by itself breaks where it is full.
    if (used > 0 && used + height(row) > room) used = 0;
    used += height(row);
  }
  return breaks;
}

// A4 portrait, one page wide however many long, the headings the sheet
// begins with on every printed page (a title, a marker, column headings:
// three rows at the most, and followed by rows they head; a sheet of text
// lines only has none), its tables kept whole on a page where they fit.
void printOnA4(lxw_worksheet *worksheet, const office_sheet_t &sheet, const Layout &layout) {
  const int kMostHeadings = 3;
  worksheet_set_paper(worksheet, 9);
  worksheet_set_portrait(worksheet);
  worksheet_fit_to_pages(worksheet, 1, 0);
  int headings = 0;
  while (headings <= kMostHeadings && sheet.heading(headings + 1)) headings++;
  if (headings > kMostHeadings || headings >= sheet.rows()) headings = 0;
  if (headings > 0) worksheet_repeat_rows(worksheet, 0, lxw_row_t(headings - 1));
  std::vector<lxw_row_t> breaks = pageBreaks(sheet, layout, headings);
  if (breaks.empty()) return;
  breaks.push_back(0);
  worksheet_set_h_pagebreaks(worksheet, breaks.data());
}

}  // namespace

std::string Office_Utf8(const std::string &windows1252) {
  std::string utf8;
  for (unsigned char c : windows1252) {
    unsigned code = c;
    if (c >= 0x80 && c < 0xA0) code = kHighBlock[c - 0x80] ? kHighBlock[c - 0x80] : 0xFFFD;
    if (code < 0x80) {
      utf8 += char(code);
    } else if (code < 0x800) {
      utf8 += char(0xC0 | (code >> 6));
      utf8 += char(0x80 | (code & 0x3F));
    } else {
      utf8 += char(0xE0 | (code >> 12));
      utf8 += char(0x80 | ((code >> 6) & 0x3F));
      utf8 += char(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

int Office_SaveXlsx(const std::string &path, const std::vector<office_sheet_t> &sheets,
                    const std::vector<office_chart_t> &charts) {
  lxw_workbook *workbook = workbook_new(path.c_str());
  if (!workbook) return OFFICE_ERR_OPEN;
  std::vector<lxw_worksheet *> worksheets;
  std::vector<std::string> names;
  Formats formats(workbook);
  for (size_t i = 0; i < sheets.size() || i == 0; i++) {
    std::string name = i < sheets.size() ? sheet_name(sheets[i].name, int(i)) : "Sheet1";
    for (const std::string &taken : names)
      if (taken == name) name = "Sheet" + std::to_string(i + 1);
    names.push_back(name);
    worksheets.push_back(workbook_add_worksheet(workbook, name.c_str()));
    if (i >= sheets.size()) break;
    printOnA4(worksheets.back(), sheets[i], writeCells(worksheets.back(), sheets[i], &formats));
  }
  int placed = 0;
  for (const office_chart_t &c : charts) {
    if (c.sheet < 0 || c.sheet >= int(worksheets.size()) || c.count < 1 || c.lastRow < c.firstRow) continue;
    lxw_chart *chart = workbook_add_chart(workbook, LXW_CHART_LINE);
    for (int k = 0; k < c.count; k++) {
      const std::string x = reference(names[c.sheet], c.xColumn, c.firstRow, c.lastRow);
      const std::string y = reference(names[c.sheet], c.firstValueColumn + k, c.firstRow, c.lastRow);
      chart_add_series(chart, x.c_str(), y.c_str());
    }
    if (!c.title.empty()) chart_title_set_name(chart, Office_Utf8(c.title).c_str());
    // Charts stand one below the other to the right of the data.
    const int column = sheets[c.sheet].columns() + 1;
    worksheet_insert_chart(worksheets[c.sheet], lxw_row_t(1 + 16 * placed++), lxw_col_t(column), chart);
  }
  return workbook_close(workbook) == LXW_NO_ERROR ? OFFICE_OK : OFFICE_ERR_OPEN;
}
