/*
 * Turns the text of an ASCII export into padded report lines. The lines before the end mark are
 * joined into one list of numbers, which is walked block by block while a second cursor moves
 * through the table lines behind the mark. The two cursors advance together, so a wrong row count
 * in one block shifts the blocks after it. A number that cannot be read stops the walk, and what
 * was printed up to then is returned.
 */
#include "export_ascii_report.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// Wider fields than any the data file writes are a damaged file, not a layout.
constexpr long kMaxWidth = 10000, kMaxColumns = 1000;

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line break adds no empty line: "a\r\nb\n" gives "a" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    // Empty parts are kept, so "a;;b" gives three and an empty text gives one.
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool read_number(const std::string &text, long *value) {
  const char *begin = text.c_str();
  char *end = nullptr;
  // strtol reports overflow through errno alone and does not clear it. "12 " is accepted; "12x"
  // and "" are not.
  errno = 0;
  *value = std::strtol(begin, &end, 10);
  while (*end == ' ') end++;
  return end != begin && *end == '\0' && errno == 0;
}

std::string printed(const std::string &cell, long width) {
  const size_t field = static_cast<size_t>(width < 0 ? -width : width);
  // Nothing is cut: "abcdef" in width 4 prints whole, while "ab" gets two blanks.
  if (width == 0 || cell.size() >= field) return cell;
  const std::string pad(field - cell.size(), ' ');
  return width < 0 ? cell + pad : pad + cell;
}

}  // namespace

std::string ExportAsciiReport_Text(const std::string &dataFile) {
  const std::vector<std::string> lines = lines_of(dataFile);
  std::string formatList;
  size_t next = 0;
  for (; next < lines.size(); next++) {
    if (lines[next].find("{END}") != std::string::npos) {
      next++;
      break;
    }
    // The comma stands in for the line break, so a block's numbers may spread over several lines.
    formatList += lines[next] + ",";
  }
  if (!formatList.empty()) formatList.pop_back();
  const std::vector<std::string> list = split(formatList, ',');

  std::string report;
  size_t at = 0;
  while (at + 1 < list.size()) {
    long rows = 0, columns = 0;
    if (!read_number(list[at], &rows) || !read_number(list[at + 1], &columns)) break;
    if (columns < 0 || columns > kMaxColumns || rows < 0) break;
    at += 2;
    std::vector<long> widths;
    for (long c = 0; c < columns; c++) {
      long width = 0;
      if (at >= list.size() || !read_number(list[at], &width)) return report;
      at++;
      if (width > kMaxWidth) width = kMaxWidth;
      if (width < -kMaxWidth) width = -kMaxWidth;
      widths.push_back(width);
    }
    // A block without columns uses up no table lines, whatever its row count.
    if (columns == 0) continue;
    for (long r = 0; r < rows; r++) {
      if (next >= lines.size()) break;  // the end of the file reads as an empty line: nothing printed
      const std::vector<std::string> cells = split(lines[next++], ';');
      std::string line;
      for (size_t c = 0; c < cells.size() && c < widths.size(); c++) line += printed(cells[c], widths[c]);
      report += line + "\n";
    }
  }
  return report;
}
