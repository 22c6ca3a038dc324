// The XLSX writer. libxlsxwriter takes UTF-8 and sheet names without the
// characters Excel forbids; both are made so here, never by the callers.
#include "office_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "office_layout.h"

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

// The formats of a workbook, made once each: number format, bold, wrapped,
// aligned right (else left).
class Formats {
 public:
  explicit Formats(lxw_workbook *workbook) : workbook_(workbook) {}
  // Every cell stands at the top of its row, where a taller row's wrapped text begins.
  lxw_format *get(const std::string &number, bool bold, bool wrap, bool right) {
    lxw_format *&format = made_[{number, bold * 4 + wrap * 2 + right}];
    if (!format) {
      format = workbook_add_format(workbook_);
      format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
      format_set_align(format, right ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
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

// One cell of the model written at a row of the sheet (from 0).
void writeCell(lxw_worksheet *worksheet, const office_sheet_t &sheet, const office_layout_t &layout,
               std::pair<int, int> at, lxw_row_t row, Formats *formats) {
  const int column = at.second - 1;
  const office_value_t &value = sheet.cells.at(at);
  const bool bold = sheet.heading(at.first), right = layout.right.count(at) > 0;
  if (value.kind == OFFICE_NUMBER) {
    worksheet_write_number(worksheet, row, lxw_col_t(column), value.number, formats->get(value.format, bold, false, right));
    return;
  }
  if (value.kind != OFFICE_TEXT) return;
  const std::string text = Office_Utf8(value.text);
  if (layout.wrapped.count(at)) {
    worksheet_merge_range(worksheet, row, lxw_col_t(column), row, lxw_col_t(sheet.columns() - 1), text.c_str(),
                          formats->get("", bold, true, false));
    worksheet_set_row(worksheet, row, layout.heights.at(at.first), nullptr);
    return;
  }
  worksheet_write_string(worksheet, row, lxw_col_t(column), text.c_str(), formats->get("", bold, false, right));
}

// The cells where the layout puts them, the headings of a table repeated
// where it continues on a page; the columns' widths.
void writeCells(lxw_worksheet *worksheet, const office_sheet_t &sheet, const office_layout_t &layout, Formats *formats) {
  for (size_t c = 0; c < layout.widths.size() && c < 16384; c++)
    worksheet_set_column(worksheet, lxw_col_t(c), lxw_col_t(c), layout.widths[c], nullptr);
  // XLSX counts rows and columns from 0 and ends at 1 048 576 x 16 384.
  auto fits = [](int row, int column) { return row >= 1 && column >= 1 && row <= 1048576 && column <= 16384; };
  for (const auto &cell : sheet.cells) {
    const int row = cell.first.first;
    if (size_t(row) >= layout.rowOf.size() || !fits(layout.rowOf[size_t(row)], cell.first.second)) continue;
    writeCell(worksheet, sheet, layout, cell.first, lxw_row_t(layout.rowOf[size_t(row)] - 1), formats);
  }
  for (const auto &repeat : layout.repeats)
    for (auto c = sheet.cells.lower_bound({repeat.second, 0}); c != sheet.cells.end() && c->first.first == repeat.second; ++c)
      if (fits(repeat.first, c->first.second)) writeCell(worksheet, sheet, layout, c->first, lxw_row_t(repeat.first - 1), formats);
}

// A4 in the layout's orientation and scale, the sheet's leading headings
// on every page, the row labels beside the columns on each page to the
// right where the sheet is wider than a page, the pages where the layout
// begins them.
void printOnA4(lxw_worksheet *worksheet, const office_layout_t &layout) {
  worksheet_set_paper(worksheet, 9);
  if (layout.landscape) worksheet_set_landscape(worksheet);
  else worksheet_set_portrait(worksheet);
  worksheet_set_print_scale(worksheet, uint16_t(layout.scale));
  if (layout.repeatedRows > 0) worksheet_repeat_rows(worksheet, 0, lxw_row_t(layout.repeatedRows - 1));
  if (layout.repeatedColumns > 0) worksheet_repeat_columns(worksheet, 0, lxw_col_t(layout.repeatedColumns - 1));
  if (layout.pageStarts.empty()) return;
  std::vector<lxw_row_t> breaks;
  for (int start : layout.pageStarts) breaks.push_back(lxw_row_t(start - 1));
  breaks.push_back(0);
  worksheet_set_h_pagebreaks(worksheet, breaks.data());
}

// A model row's row in the sheet (from 1).
int sheetRow(const office_layout_t &layout, int row) {
  return row >= 1 && size_t(row) < layout.rowOf.size() ? layout.rowOf[size_t(row)] : row;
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
  std::vector<office_layout_t> layouts;
  Formats formats(workbook);
  for (size_t i = 0; i < sheets.size() || i == 0; i++) {
    std::string name = i < sheets.size() ? sheet_name(sheets[i].name, int(i)) : "Sheet1";
    for (const std::string &taken : names)
      if (taken == name) name = "Sheet" + std::to_string(i + 1);
    names.push_back(name);
    worksheets.push_back(workbook_add_worksheet(workbook, name.c_str()));
    if (i >= sheets.size()) break;
    layouts.push_back(Office_Layout(sheets[i]));
    writeCells(worksheets.back(), sheets[i], layouts.back(), &formats);
    printOnA4(worksheets.back(), layouts.back());
  }
  int placed = 0;
  for (const office_chart_t &c : charts) {
    if (c.sheet < 0 || c.sheet >= int(worksheets.size()) || c.count < 1 || c.lastRow < c.firstRow) continue;
    lxw_chart *chart = workbook_add_chart(workbook, LXW_CHART_LINE);
    const office_layout_t &layout = layouts[size_t(c.sheet)];
    const int firstRow = sheetRow(layout, c.firstRow), lastRow = sheetRow(layout, c.lastRow);
    for (int k = 0; k < c.count; k++) {
      const std::string x = reference(names[c.sheet], c.xColumn, firstRow, lastRow);
      const std::string y = reference(names[c.sheet], c.firstValueColumn + k, firstRow, lastRow);
      chart_add_series(chart, x.c_str(), y.c_str());
    }
    if (!c.title.empty()) chart_title_set_name(chart, Office_Utf8(c.title).c_str());
    // Charts stand one below the other to the right of the data.
    const int column = sheets[c.sheet].columns() + 1;
    worksheet_insert_chart(worksheets[c.sheet], lxw_row_t(1 + 16 * placed++), lxw_col_t(column), chart);
  }
  return workbook_close(workbook) == LXW_NO_ERROR ? OFFICE_OK : OFFICE_ERR_OPEN;
}
