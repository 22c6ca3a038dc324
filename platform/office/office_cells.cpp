// Cells of a sheet and the typing of data text: numbers are recognised
// strictly (digits, one decimal separator, an exponent), so that dates,
// codes and flagged values ("94.04*") stay text.
#include "office_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

// Turns the text of a data file into typed cells and answers questions about a sheet's shape.
// Office_ReadDataText cuts the text at line ends and semicolons and offers each filled cell to
// Office_ReadQuantity, then Office_ReadTime, and keeps it as text when both refuse. The two
// readers write their result only on success, so a refused text leaves the caller's value as it
// was. The sheet queries rest on the map's order, by row and then column: a lower_bound at column
// 0 finds a row's first cell, and the next entry is its right neighbour or belongs to a later row.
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

// One text cell alone makes a heading in any column; several do so only when column 1 is empty,
// since a text there is taken as a row label. A single number in the row, or no cell at all, gives
// false.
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

// Beyond heading(), asks for a second cell in the row by looking at the map entry after the first,
// so a lone title is refused here.
bool office_sheet_t::columnHeadings(int row) const {
  auto first = cells.lower_bound({row, 0});
  return heading(row) && first != cells.end() && first->first.first == row && std::next(first) != cells.end() &&
         std::next(first)->first.first == row;
}

bool office_sheet_t::runsOn(int row, int column, int lastColumn) const {
  auto cell = cells.find({row, column});
  if (cell == cells.end() || cell->second.kind != OFFICE_TEXT || column >= lastColumn) return false;
  // The map holds filled cells only, so the following entry shows at once whether anything stands
  // further right in this row.
  auto next = std::next(cell);
  return next == cells.end() || next->first.first != row;
}

std::vector<int> office_sheet_t::textWidths(void) const {
  const int last = columns();
  std::vector<int> widths(size_t(last), 0);
  for (const auto &cell : cells) {
    const int row = cell.first.first, column = cell.first.second;
    // A long title in column 1 above a five-column table is skipped here and leaves column 1 as
    // narrow as its values. A column holding nothing but such texts keeps width 0.
    if (column < 1 || runsOn(row, column, last)) continue;
    int &widest = widths[size_t(column - 1)];
    widest = std::max(widest, static_cast<int>(Office_CellText(cell.second).size()));
  }
  return widths;
}

std::string Office_CellText(const office_value_t &value) {
  if (value.kind == OFFICE_TEXT) return value.text;
  if (value.kind != OFFICE_NUMBER) return "";
  // A number read from a file shows the text it was written as, so "230.00V" keeps its zeros and
  // its unit; only numbers set directly reach the formatting below, where 0.5 shows as "0.5".
  if (!value.text.empty()) return value.text;
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value.number);
  return text;
}

namespace {
const long long kMaxFileBytes = 256LL << 20;

// The carriage return counts as a blank here, which is how the last cell of a CR LF line loses it.
// Text of blanks only becomes "".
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
      // The count of separators is 0 or 1, so adding it counts just the digits after the
      // separator: "230.00" gives 2.
      decimals += decimalPoints;
      // The number is rebuilt with a point whichever separator was written, because the conversion
      // below expects one form: "2,614e-3" becomes "2.614e-3" with three decimals and the format
      // "0.000E+0".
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
      // An exponent needs a digit and must end the text, so "5e" and "5e3x" are refused.
      if (j == first || j != t.size()) return false;
      plain += exponent;
      exponentWritten = true;
      break;
    } else {
      return false;
    }
  }
  // A sign or separator alone has no digit and is no number. Digits on one side are enough: "5."
  // and ".5" both pass.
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
  // The bare number is tried first; the loop then takes off one unit after another until what is
  // left passes the strict test. "99.996ms" also ends in "s", but "99.996m" fails the test, so the
  // search goes on to "ms". The order of the units therefore doesn't decide the result.
  bool read = read_number(t, separators, &number, &format);
  for (const char *u : kUnits) {
    if (read) break;
    const size_t length = std::strlen(u);
    if (t.size() <= length || t.compare(t.size() - length, length, u) != 0) continue;
    // One blank may stand between the number and its unit, and shows again.
    size_t end = t.size() - length;
    unit = t.substr(end);
    if (t[end - 1] == ' ') unit.insert(unit.begin(), t[--end]);
    // read_number trims its text, so a second blank before the unit has to be refused here;
    // "230.00  V" stays text.
    read = end > 0 && t[end - 1] != ' ' && read_number(t.substr(0, end), separators, &number, &format);
  }
  if (!read) return false;
  value->kind = OFFICE_NUMBER;
  value->number = number;
  value->text = t;
  // The quotes make the unit plain characters in the format. An unquoted percent sign would have a
  // spreadsheet multiply by 100, and "90.00%" is kept as 90, not 0.9.
  value->format = unit.empty() ? format : format + "\"" + unit + "\"";
  return true;
}

namespace {

// Digits at text[*at] (at least one, at most `most`) as a number.
bool digits(const std::string &text, size_t *at, size_t most, long *number) {
  // Callers pass 9 digits at most, which a 32-bit long still holds. Without a digit the position
  // stays put.
  size_t begin = *at;
  *number = 0;
  while (*at < text.size() && *at - begin < most && text[*at] >= '0' && text[*at] <= '9')
    *number = *number * 10 + (text[(*at)++] - '0');
  return *at > begin;
}

bool skip(const std::string &text, size_t *at, const char *word) {
  const size_t n = std::strlen(word);
  // A mismatch leaves the position alone, so the caller can try another word at the same place.
  if (text.compare(*at, n, word) != 0) return false;
  *at += n;
  return true;
}

void blanks(const std::string &text, size_t *at) {
  while (*at < text.size() && text[*at] == ' ') (*at)++;
}

// Days from 30.12.1899 (a spreadsheet's day 0) to the date.
long serial_day(long year, long month, long day) {
  // Years are counted from March, which puts the leap day at the end and lets one formula give the
  // days before each month. 05.01.2026 counts as year 2025, day 310, which is 739926 days and so
  // serial 46027.
  const long y = year - (month <= 2), era = y / 400, yoe = y - era * 400;
  const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;  // from 01.03.0000
  return days - 693899;
}

bool date_time(const std::string &t, office_value_t *value) {
  size_t at = 0;
  long day, month, year, hour = 0, minute = 0, second = 0, millis = 0;
  // The fixed positions 2, 5 and 10 demand two-digit days and months and a four-digit year:
  // "5.1.2026" is no date.
  if (!digits(t, &at, 2, &day) || at != 2 || !skip(t, &at, ".") || !digits(t, &at, 2, &month) || at != 5 ||
      !skip(t, &at, ".") || !digits(t, &at, 4, &year) || at != 10)
    return false;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is checked before it indexes the table, which grants February 29 days; the leap test
  // then settles that day.
  if (year <= 1900 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap))
    return false;
  std::string format = "dd.mm.yyyy";
  if (at < t.size()) {
    blanks(t, &at);
    const size_t hourAt = at;
    if (!digits(t, &at, 2, &hour) || at - hourAt > 2 || hour > 23 || !skip(t, &at, ":") ||
        !digits(t, &at, 2, &minute) || minute > 59)
      return false;
    format += " hh:mm";
    if (skip(t, &at, ":")) {
      const size_t secondAt = at;
      if (!digits(t, &at, 2, &second) || at - secondAt != 2 || second > 59) return false;
      format += ":ss";
      if (skip(t, &at, ".")) {
        const size_t fractionAt = at;
        if (!digits(t, &at, 3, &millis)) return false;
        // Scales the fraction to milliseconds: ".5" is 500 and ".25" is 250. The format gets as
        // many zeros as digits were written.
        for (size_t n = at - fractionAt; n < 3; n++) millis *= 10;
        format += "." + std::string(at - fractionAt, '0');
      }
    }
    if (at != t.size()) return false;
  }
  // The time is a fraction of a day: 05.01.2026 00:40:00 is 46027 plus 2400/86400, about
  // 46027.0278.
  value->number = double(serial_day(year, month, day)) + (hour * 3600.0 + minute * 60.0 + second + millis / 1000.0) / 86400.0;
  value->format = format;
  return true;
}

bool duration(const std::string &t, office_value_t *value) {
  static const struct {
    const char *unit;
    double seconds;
  } kParts[] = {{"d", 86400}, {"h", 3600}, {"min", 60}, {"s", 1}};
  size_t at = 0, part = 0;
  double seconds = 0;
  bool counted = false, calendar = false;
  while (at < t.size()) {
    long whole;
    if (!digits(t, &at, 9, &whole)) return false;
    double number = double(whole);
    if (skip(t, &at, ".")) {
      const size_t fractionAt = at;
      long fraction;
      if (!digits(t, &at, 9, &fraction)) return false;
      number += double(fraction) / std::pow(10.0, double(at - fractionAt));
    }
    while (part < 4 && !skip(t, &at, kParts[part].unit)) part++;
    // The index into the units only moves forward, so they must come in falling size and once
    // each: "2d 3h" is read, "3h 2d" runs out of units and is refused.
    if (part == 4) return false;
    // "min" before "s", "d" not the start of another word.
    if (at < t.size() && t[at] != ' ') return false;
    calendar = calendar || part < 3;
    seconds += number * kParts[part++].seconds;
    counted = true;
    blanks(t, &at);
  }
  if (!counted || !calendar) return false;
  // "2d 3h" adds up to 183600 seconds, which is 2.125 days.
  value->number = seconds / 86400.0;
  value->format = "[h]:mm:ss";
  return true;
}

}  // namespace

bool Office_ReadTime(const std::string &text, office_value_t *value) {
  const std::string t = trimmed(text);
  // Dates and durations both begin with a digit, so signed texts are refused here.
  if (t.empty() || t[0] < '0' || t[0] > '9') return false;
  office_value_t read;
  if (!date_time(t, &read) && !duration(t, &read)) return false;
  value->kind = OFFICE_NUMBER;
  value->number = read.number;
  value->format = read.format;
  // What the cell shows: its words one blank apart, as the format shows a date.
  value->text.clear();
  for (char c : t)
    if (c != ' ' || (!value->text.empty() && value->text.back() != ' ')) value->text += c;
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
      // A gap must stay a gap in the map: heading() takes an empty column 1 as the mark of column
      // headings.
      if (!cell.empty()) {
        office_value_t value;
        if (!Office_ReadQuantity(cell, separators, &value) && !Office_ReadTime(cell, &value))
          value = Office_Text(cell.c_str());
        sheet->cells[{row, column}] = value;
      }
      if (cellEnd == std::string::npos) break;
      cellStart = cellEnd + 1;
      column++;
    }
    row++;
    // Steps over the line end; a text that ends with one gets no extra row.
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
  // Only a read error on the file counts. An empty file makes the insertion above fail on the
  // string stream, yet it is returned as valid, empty content.
  if (in.bad()) return false;
  *content = bytes.str();
  return true;
}

std::string Office_FirstLine(const std::string &content) {
  // Without a line end the whole content is the line.
  std::string line = content.substr(0, content.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}
