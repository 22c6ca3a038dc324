// Cells of a sheet and the typing of data text: numbers are recognised
// strictly (digits, one decimal separator, an exponent), so that dates,
// codes and flagged values ("94.04*") stay text.
#include "office_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

int office_sheet_t::rows(void) const {
  int last = 0;
  for (const auto &cell : cells) last = std::max(last, cell.first.first);
  return last;
}

int office_sheet_t::columns(void) const {
  int last = 0;
  for (const auto &cell : cells) last = std::max(last, cell.first.second);
  return last;
}

bool office_sheet_t::heading(int row) const {
  int count = 0;
  bool first = false;
  for (auto c = cells.lower_bound({row, 0}); c != cells.end() && c->first.first == row; ++c) {
    if (c->second.kind != OFFICE_TEXT) return false;
    ++count;
    first = first || c->first.second == 1;
  }
  return count == 1 || (count > 1 && !first);
}

bool office_sheet_t::runsOn(int row, int column, int lastColumn) const {
  auto cell = cells.find({row, column});
  if (cell == cells.end() || cell->second.kind != OFFICE_TEXT || column >= lastColumn) return false;
  auto next = std::next(cell);
  return next == cells.end() || next->first.first != row;
}

std::vector<int> office_sheet_t::textWidths(void) const {
  const int last = columns();
  std::vector<int> widths(size_t(last), 0);
  for (const auto &cell : cells) {
    const int row = cell.first.first, column = cell.first.second;
    if (column < 1 || runsOn(row, column, last)) continue;
    int &widest = widths[size_t(column - 1)];
    widest = std::max(widest, static_cast<int>(Office_CellText(cell.second).size()));
  }
  return widths;
}

std::string Office_CellText(const office_value_t &value) {
  if (value.kind == OFFICE_TEXT) return value.text;
  if (value.kind != OFFICE_NUMBER) return "";
  if (!value.text.empty()) return value.text;
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value.number);
  return text;
}

namespace {
const long long kMaxFileBytes = 256LL << 20;

std::string trimmed(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The units the reports write straight after a number ("230.00V", "90.00%",
// "50.000Hz", "180.00s", "99.996ms"): such a cell is that number, its unit
// kept in its number format.
const char *const kUnits[] = {"%", "V", "Hz", "s", "ms", "us"};

// The strict number test; `format` receives the number format that shows
// the number as it was written (its decimals, an exponent where it had one).
bool read_number(const std::string &text, const char *separators, double *number, std::string *format) {
  const std::string t = trimmed(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) i++;
  int digits = 0, decimalPoints = 0, decimals = 0;
  bool exponentWritten = false;
  std::string plain = t.substr(0, i);
  for (; i < t.size(); i++) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      digits++;
      decimals += decimalPoints;
      plain += c;
    } else if (c != '\0' && std::strchr(separators, c) && decimalPoints == 0) {
      decimalPoints++;
      plain += '.';
    } else if ((c == 'e' || c == 'E') && digits > 0) {
      // An exponent as the value formats write small values ("2,614e-3"),
      // which a spreadsheet reads as a number too.
      size_t j = i + 1;
      std::string exponent = "e";
      if (j < t.size() && (t[j] == '-' || t[j] == '+')) exponent += t[j++];
      const size_t first = j;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9') exponent += t[j++];
      if (j == first || j != t.size()) return false;
      plain += exponent;
      exponentWritten = true;
      break;
    } else {
      return false;
    }
  }
  if (digits == 0 || plain.size() > 64) return false;
  *number = std::strtod(plain.c_str(), nullptr);
  *format = decimals > 0 ? "0." + std::string(size_t(decimals), '0') : "0";
  if (exponentWritten) *format += "E+0";
  return true;
}
}  // namespace

bool Office_ReadNumber(const std::string &text, const char *separators, double *number) {
  std::string format;
  return read_number(text, separators, number, &format);
}

bool Office_ReadQuantity(const std::string &text, const char *separators, office_value_t *value) {
  const std::string t = trimmed(text);
  double number = 0.0;
  std::string format, unit;
  bool read = read_number(t, separators, &number, &format);
  for (const char *u : kUnits) {
    if (read) break;
    const size_t length = std::strlen(u);
    if (t.size() <= length || t.compare(t.size() - length, length, u) != 0) continue;
    // One blank may stand between the number and its unit, and shows again.
    size_t end = t.size() - length;
    unit = t.substr(end);
    if (t[end - 1] == ' ') unit.insert(unit.begin(), t[--end]);
    read = end > 0 && t[end - 1] != ' ' && read_number(t.substr(0, end), separators, &number, &format);
  }
  if (!read) return false;
  value->kind = OFFICE_NUMBER;
  value->number = number;
  value->text = t;
  value->format = unit.empty() ? format : format + "\"" + unit + "\"";
  return true;
}

void Office_ReadDataText(const std::string &text, const char *separators, int firstRow, office_sheet_t *sheet) {
  int row = firstRow;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    int column = 1;
    size_t cellStart = 0;
    while (true) {
      size_t cellEnd = line.find(';', cellStart);
      const std::string cell = trimmed(line.substr(cellStart, cellEnd == std::string::npos ? std::string::npos
                                                                                          : cellEnd - cellStart));
      if (!cell.empty()) {
        office_value_t value;
        if (!Office_ReadQuantity(cell, separators, &value)) value = Office_Text(cell.c_str());
        sheet->cells[{row, column}] = value;
      }
      if (cellEnd == std::string::npos) break;
      cellStart = cellEnd + 1;
      column++;
    }
    row++;
    start = end + 1;
  }
}

bool Office_ReadFile(const std::string &path, std::string *content) {
  // Only regular files of a sane size: a name read out of a data file may point anywhere.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return false;
  *content = bytes.str();
  return true;
}

std::string Office_FirstLine(const std::string &content) {
  std::string line = content.substr(0, content.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}
