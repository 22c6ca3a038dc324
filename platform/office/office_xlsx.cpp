// The XLSX writer. libxlsxwriter takes UTF-8 and sheet names without the
// characters Excel forbids; both are made so here, never by the callers.
#include "office_xlsx.h"

#include <xlsxwriter.h>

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

// Every column as wide as its longest text, so that no label prints cut;
// a bold heading takes about a tenth more room than its plain characters.
void fitColumns(lxw_worksheet *worksheet, const office_sheet_t &sheet) {
  for (int column = 1; column <= sheet.columns() && column <= 16384; column++) {
    const int characters = sheet.textWidth(column);
    if (characters == 0) continue;
    worksheet_set_column(worksheet, lxw_col_t(column - 1), lxw_col_t(column - 1), characters * 1.1 + 2, nullptr);
  }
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
  for (size_t i = 0; i < sheets.size() || i == 0; i++) {
    std::string name = i < sheets.size() ? sheet_name(sheets[i].name, int(i)) : "Sheet1";
    for (const std::string &taken : names)
      if (taken == name) name = "Sheet" + std::to_string(i + 1);
    names.push_back(name);
    worksheets.push_back(workbook_add_worksheet(workbook, name.c_str()));
    if (i >= sheets.size()) break;
    fitColumns(worksheets.back(), sheets[i]);
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    for (const auto &cell : sheets[i].cells) {
      lxw_format *format = sheets[i].heading(cell.first.first) ? bold : nullptr;
      // XLSX counts rows and columns from 0 and ends at 1 048 576 x 16 384.
      const int row = cell.first.first - 1, column = cell.first.second - 1;
      if (row < 0 || column < 0 || row >= 1048576 || column >= 16384) continue;
      if (cell.second.kind == OFFICE_NUMBER)
        worksheet_write_number(worksheets.back(), row, lxw_col_t(column), cell.second.number, format);
      else if (cell.second.kind == OFFICE_TEXT)
        worksheet_write_string(worksheets.back(), row, lxw_col_t(column), Office_Utf8(cell.second.text).c_str(),
                               format);
    }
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
