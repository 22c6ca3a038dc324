// The built-in routines of the stand-in macro documents. They read only the
// export data files and pictures that the program wrote; a file they cannot
// read stops them before anything is written.
#include "office_routines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cvi_timebase.h"
#include "cvi_utility.h"
#include "office.h"

namespace {

// An array rather than a pointer, so that sizeof gives the length; the terminating null is taken
// off where the prefix is matched.
const char kRoutinePrefix[] = "OfficeRoutine:";

// Blank or empty text gives an empty string. A newline is not stripped, so callers pass text
// already cut into lines.
std::string trimmed(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// Accepts both "\n" and "\r\n" endings. Empty lines inside the text are kept, because callers
// address lines by position, but a final newline adds no extra line: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Gives at least one part, and keeps empty ones so that columns hold their places: "a@@b" gives
// "a", "" and "b". After a trailing separator start equals the line's length, which substr accepts
// and answers with an empty part.
std::vector<std::string> split(const std::string &line, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = line.find(separator, start);
    parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// "{color#RRGGBB}text" as a coloured cell.
office_rtf_cell_t cell_of(office_rtf_t *rtf, const std::string &text) {
  office_rtf_cell_t cell;
  cell.text = text;
  const char prefix[] = "{color#";
  // Seven characters of prefix, six hex digits at 7 to 12, the brace at 13: "{color#FF0000}High"
  // becomes "High" in red. Text that does not fit this form stays as written, in the automatic
  // colour 0.
  if (text.compare(0, 7, prefix) == 0 && text.size() >= 14 && text[13] == '}') {
    const std::string hex = text.substr(7, 6);
    // The digits are checked first because strtoul would also take a sign, leading blanks or a
    // partly valid number.
    if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      cell.colour = OfficeRtf_Colour(rtf, unsigned(std::strtoul(hex.c_str(), nullptr, 16)));
      cell.text = text.substr(14);
    }
  }
  return cell;
}

// Walks the lines as a two-state machine: rows inside a section gather in a table that is written
// when the section ends, and lines outside become paragraphs at once, so the output keeps the
// order of the input.
void diagram_document(const std::vector<std::string> &lines, const std::string &tempPath, office_rtf_t *rtf,
                      int *result) {
  std::vector<std::vector<office_rtf_cell_t>> table;
  bool inSection = false;
  for (size_t i = 1; i < lines.size(); i++) {
    const std::string &line = lines[i];
    if (line == "{StartSection}") {
      inSection = true;
      continue;
    }
    if (line == "{EndSection}") {
      if (!table.empty()) OfficeRtf_Table(rtf, table);
      table.clear();
      inSection = false;
      continue;
    }
    std::vector<office_rtf_cell_t> cells;
    for (const std::string &part : split(line, '@')) cells.push_back(cell_of(rtf, part));
    if (inSection) {
      table.push_back(cells);
    } else {
      // Outside a section the cells of a line read as one paragraph.
      std::string text;
      int colour = 0;
      for (const office_rtf_cell_t &c : cells) {
        if (c.text.empty()) continue;
        text += (text.empty() ? "" : " ") + c.text;
        // A paragraph takes a single colour, so the first coloured cell that has text decides it.
        if (!colour) colour = c.colour;
      }
      OfficeRtf_Paragraph(rtf, text, colour);
    }
  }
  // A section whose end marker is missing still gets its rows written.
  if (!table.empty()) OfficeRtf_Table(rtf, table);
  const std::string picture = Office_Join(tempPath, "TmpPicture.bmp");
  // An empty tempPath means a layout without a picture. A failed picture is reported through
  // *result, which makes the caller discard the whole document.
  if (!tempPath.empty() && OfficeRtf_Picture(rtf, picture) < 0) *result = OFFICE_ERR_OPEN;
}

// Form 2 of the event table: fixed-width columns after the title line.
void error_table_document(const std::vector<std::string> &lines, office_rtf_t *rtf) {
  // The five widths add up to 90, so the sixth column is whatever follows from position 90 on.
  static const size_t widths[] = {25, 12, 27, 11, 15};
  std::vector<std::vector<office_rtf_cell_t>> table;
  bool titled = false;
  for (size_t i = 1; i < lines.size(); i++) {
    if (trimmed(lines[i]).empty()) continue;
    if (!titled) {
      OfficeRtf_Paragraph(rtf, lines[i], 0, true);
      titled = true;
      continue;
    }
    std::vector<office_rtf_cell_t> row;
    size_t at = 0;
    for (size_t w : widths) {
      // substr throws when it starts past the end, so a short line is tested first and gets empty
      // cells instead. Each row thus has six cells.
      row.push_back({at < lines[i].size() ? trimmed(lines[i].substr(at, w)) : "", 0});
      at += w;
    }
    row.push_back({at < lines[i].size() ? trimmed(lines[i].substr(at)) : "", 0});
    table.push_back(row);
  }
  if (!table.empty()) OfficeRtf_Table(rtf, table);
}

// The report's picture fits its pages' printable area below the caption
// the report's template may close with (two lines and their spacing).
office_rtf_area_t report_picture_room(const std::string &report) {
  // In twips, 1440 to the inch, so half an inch. With the default Letter page the height left is
  // 15840 - 2880 - 720 = 12240.
  const int kCaptionRoom = 720;
  office_rtf_area_t room = OfficeRtf_PrintableArea(report);
  // A page with less height than the caption needs gives 0, not a negative room.
  room.height = std::max(0, room.height - kCaptionRoom);
  return room;
}

// Fixed-width fields from year down to second make file names sort by time. The zero text stands
// when the clock gives no local time.
std::string stamp(void) {
  cvi_time_t now = cvi_time(nullptr);
  const struct tm *t = cvi_localtime(&now);
  char text[32] = "00000000_000000";
  if (t)
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
                  t->tm_hour, t->tm_min, t->tm_sec);
  return text;
}

// Cuts at the last slash of either kind; a bare file name gives ".", the current folder.
std::string folder_of(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The document is built completely in memory before the output file is opened, so an unreadable
// input leaves no file behind. The path joins outputs last, after the write succeeded.
int word_export(const office_path_info_t &info, const std::string &name, std::vector<std::string> *outputs) {
  std::string text, rtf;
  if (!Office_ReadFile(Office_Join(info.tempPath, "TmpData.txt"), &text)) return OFFICE_ERR_OPEN;
  int r = Office_WordDocument(text, info.tempPath, &rtf);
  if (r < 0) return r;
  const std::string out = Office_Join(info.wordArchive, name + "_" + stamp() + ".rtf");
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(rtf.data(), std::streamsize(rtf.size()));
  file.close();
  // Tested after close, since buffered data may only reach the disk there and a full disk would
  // otherwise go unnoticed.
  if (!file) return OFFICE_ERR_OPEN;
  outputs->push_back(out);
  return OFFICE_OK;
}

int excel_export(const office_path_info_t &info, const std::string &name, char decimal, bool charts,
                 std::vector<std::string> *outputs) {
  std::string text;
  if (!Office_ReadFile(Office_Join(info.tempPath, "TmpData.csv"), &text)) return OFFICE_ERR_OPEN;
  office_sheet_t sheet;
  sheet.name = charts ? "Data" : "TmpData";
  // The single decimal character as a null-terminated string, the form the reader is given.
  const char separators[2] = {decimal, '\0'};
  Office_ReadDataText(text, separators, 1, &sheet);
  std::vector<office_chart_t> wanted;
  // Cells are keyed by row and column: the chart descriptors sit in row 1, column 10. When that
  // cell is missing or is not text, the workbook is saved without charts.
  auto descriptors = sheet.cells.find({1, 10});
  if (charts && descriptors != sheet.cells.end() && descriptors->second.kind == OFFICE_TEXT)
    wanted = Office_ChartsOfDescriptors(descriptors->second.text, sheet);
  const std::string out = Office_Join(info.excelArchive, name + "_" + stamp() + ".xlsx");
  if (Office_SaveXlsx(out, {sheet}, wanted) < 0) return OFFICE_ERR_OPEN;
  outputs->push_back(out);
  return OFFICE_OK;
}

}  // namespace

std::string Office_Join(const std::string &folder, const std::string &name) {
  // Without a folder the name stays relative; adding a slash would turn it into a path from the
  // root.
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

// Accepts just the three names that Office_RunRoutine handles, compared with case. *routine is
// left untouched when the answer is false.
bool Office_RoutineOf(const std::string &firstLine, std::string *routine) {
  // compare also fails on a line shorter than the prefix, so the substr below starts within the
  // line.
  if (firstLine.compare(0, sizeof kRoutinePrefix - 1, kRoutinePrefix) != 0) return false;
  const std::string name = trimmed(firstLine.substr(sizeof kRoutinePrefix - 1));
  if (name != "WordExport" && name != "ExcelExport" && name != "Export_to_Word") return false;
  *routine = name;
  return true;
}

// Fills in only the fields whose keys appear under [EXPORT]; the others keep what the caller had.
// When a key is repeated, the last one wins.
void Office_ReadPathInfo(const std::string &iniText, office_path_info_t *info) {
  bool inExport = false;
  for (const std::string &raw : lines_of(iniText)) {
    const std::string line = trimmed(raw);
    if (!line.empty() && line[0] == '[') {
      inExport = line == "[EXPORT]";
      continue;
    }
    // The first equals sign divides the line, so a path may itself contain one.
    size_t equals = line.find('=');
    if (!inExport || equals == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    // One pair of quotes is removed, and blanks inside it are kept. The length test keeps a lone
    // quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key == "TempPath") info->tempPath = value;
    else if (key == "WordExport_ArchivePath") info->wordArchive = value;
    else if (key == "ExcelExport_ArchivePath") info->excelArchive = value;
  }
}

// The first line selects the layout. *rtfText is assigned only on success, so a caller never sees
// half a document.
int Office_WordDocument(const std::string &exportText, const std::string &tempPath, std::string *rtfText) {
  const std::vector<std::string> lines = lines_of(exportText);
  const std::string marker = lines.empty() ? "" : lines[0];
  office_rtf_t rtf;
  int result = OFFICE_OK;
  if (marker == "{EN50160Export7200}") {
    // The report is already rich text: the picture goes in before its closing brace.
    std::string report, picture;
    if (lines.size() < 3 || !Office_ReadFile(trimmed(lines[1]), &report)) return OFFICE_ERR_OPEN;
    if (OfficeRtf_PictureGroup(trimmed(lines[2]), report_picture_room(report), &picture) < 0) return OFFICE_ERR_OPEN;
    size_t close = report.find_last_of('}');
    if (close == std::string::npos) return OFFICE_ERR_OPEN;
    *rtfText = report.substr(0, close) + "\\pard\\plain " + picture + "\\par\n" + report.substr(close);
    return OFFICE_OK;
  }
  if (marker == "{DiagramExport7100}" || marker == "{DiagramExport7140}") {
    diagram_document(lines, tempPath, &rtf, &result);
  } else if (marker == "{AsciiTableType1}") {
    // A graph's value table in its Word layout: the same sections and cells, without a picture.
    diagram_document(lines, "", &rtf, &result);
  } else if (marker == "{ErrorTable7140}") {
    error_table_document(lines, &rtf);
  } else if (marker == "{OnLineTable7100}" || marker == "{OnLineTable7140}" || marker == "{PHASOR7100}") {
    std::vector<std::vector<office_rtf_cell_t>> table;
    // One row of a single cell per line, with the text kept whole.
    for (size_t i = 1; i < lines.size(); i++) table.push_back({{lines[i], 0}});
    if (!table.empty()) OfficeRtf_Table(&rtf, table);
  } else {
    // With no known marker the first line is ordinary text too, so the loop starts from it. Empty
    // input gives a document without paragraphs.
    for (const std::string &line : lines) OfficeRtf_Paragraph(&rtf, line);
  }
  if (result < 0) return result;
  *rtfText = OfficeRtf_Text(rtf);
  return OFFICE_OK;
}

// Blocks are parsed independently: one that is malformed or out of range is skipped and the rest
// still give charts.
std::vector<office_chart_t> Office_ChartsOfDescriptors(const std::string &descriptors, const office_sheet_t &sheet) {
  std::vector<office_chart_t> charts;
  for (const std::string &block : split(descriptors, '#')) {
    std::vector<long> d;
    for (const std::string &field : split(block, ',')) {
      char *end = nullptr;
      const std::string t = trimmed(field);
      long v = std::strtol(t.c_str(), &end, 10);
      // Reading stops at the first field that is not a whole number, and the numbers before it
      // count. A comma after the seventh is therefore harmless, while a block cut short fails the
      // size test below.
      if (t.empty() || *end) break;
      d.push_back(v);
    }
    if (d.size() != 7 && d.size() != 10) continue;
    // The ten-number form carries three more numbers in the middle; dropping them brings both
    // forms to the same seven positions.
    if (d.size() == 10) d = {d[0], d[1], d[2], d[6], d[7], d[8], d[9]};
    // For "1,0,0,2,3,20,1" the x values are in column 1, the series in columns 2 to 4, over 20
    // rows, and bit 0 of the last number asks for the chart.
    const long xColumn = d[0], firstValue = d[3], count = d[4], rows = d[5], bits = d[6];
    // The last value column, firstValue + count - 1, checked without adding: either may be as large as a long.
    if (!(bits & 1) || xColumn < 1 || firstValue < 1 || count < 1 || rows < 1 || xColumn > 16384 ||
        firstValue > 16384 || count > 16384 - firstValue + 1)
      continue;
    // The values are the last `rows` cells of the block's first value column.
    int last = 0;
    for (const auto &cell : sheet.cells)
      if (cell.first.second == firstValue) last = std::max(last, cell.first.first);
    // Row 1 holds the descriptors: a block without a value row below it has nothing to draw.
    if (last < 2) continue;
    office_chart_t chart;
    chart.xColumn = int(xColumn);
    chart.firstValueColumn = int(firstValue);
    chart.count = int(count);
    chart.lastRow = last;
    // With last 50 and 20 rows the chart starts at 50 - 20 + 1 = 31. Asking for 100 rows would
    // give -49, so it starts at row 2, below the descriptors.
    chart.firstRow = std::max(2L, long(last) - rows + 1);
    charts.push_back(chart);
  }
  return charts;
}

// The folders come from the settings file beside the document, so that is read before any routine
// runs. An unknown name is refused without output.
int Office_RunRoutine(const std::string &routine, const std::string &documentPath, char decimalSeparator,
                      std::vector<std::string> *outputs) {
  std::string ini;
  if (!Office_ReadFile(Office_Join(folder_of(documentPath), "PathInfo.ini"), &ini)) return OFFICE_ERR_OPEN;
  office_path_info_t info;
  Office_ReadPathInfo(ini, &info);
  if (routine == "WordExport") return word_export(info, routine, outputs);
  if (routine == "ExcelExport") return excel_export(info, routine, decimalSeparator, false, outputs);
  if (routine != "Export_to_Word") return OFFICE_ERR_ROUTINE;
  int r = excel_export(info, routine, decimalSeparator, true, outputs);
  if (r < 0) return r;
  std::string text;
  // The Word document is an extra here: when the text file is missing or starts with another
  // marker, the workbook's result stands.
  if (Office_ReadFile(Office_Join(info.tempPath, "TmpData.txt"), &text) &&
      Office_FirstLine(text) == "{EN50160Export7200}")
    r = word_export(info, routine, outputs);
  return r;
}
