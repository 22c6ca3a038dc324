// The export menu's callback. A data file that cannot be written stops the
// export with a message: a macro must never read the data of an earlier
// export. A failed Office start is reported too.
#include "wordrpt_export.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "en50160_report.h"
#include "export_paths_file.h"
#include "graph/graph_text_table.h"
#include "shell/custom_numbers.h"
#include "shell/messages.h"
#include "shell/office_automation.h"
#include "shell/vlm695.h"
#include "views/event_table_text.h"

namespace {

enum Trim { kTrimTrailing, kTrimBoth };

// Ties a window's constant name to its text box, to the marker on the data file's first line and
// to the trimming of its lines. kTrimTrailing keeps the indent, kTrimBoth does not.
struct text_box_kind_t {
  const char *name;
  int textBox;
  const char *marker;
  Trim trim;
};
// A new row is enough for wordexport() to accept a window, but its Excel lines stay uncut until
// separator_positions() has a branch for the name.
const text_box_kind_t kTextBoxKinds[] = {
    {"PANELTEXT", 3, "{PHASOR7100}", kTrimTrailing},
    {"TABELLE", 2, "{OnLineTable7100}", kTrimTrailing},
    {"M4TABLE", 4, "{OnLineTable7140}", kTrimBoth},
};

// Null for a window without a row; wordexport() uses that to leave unknown windows alone.
const text_box_kind_t *text_box_kind(const std::string &name) {
  for (const text_box_kind_t &k : kTextBoxKinds)
    if (name == k.name) return &k;
  return nullptr;
}

// 0-based character positions where the Excel form cuts a line into cells.
std::vector<size_t> separator_positions(const std::string &kind, int line) {
  if (kind == "PANELTEXT") return line >= 3 ? std::vector<size_t>{15, 32} : std::vector<size_t>{};
  if (kind == "M4TABLE") return {14, 23, 42, 57};
  if (kind != "TABELLE") return {};
  if (messystemflag == 1 || messystemflag == 3) return {6, 19};
  if (messystemflag != 0 && messystemflag != 2 && messystemflag != 4) return {};
  std::vector<size_t> positions = {6};
  if (line <= 6) positions.insert(positions.end(), {19, 33, 47});
  if (line <= 5) positions.push_back(61);
  return positions;
}

// Strips blanks but not tabs: "  a b " becomes "  a b", or "a b" with kTrimBoth. A line of nothing
// but blanks becomes "".
std::string trimmed(const std::string &text, Trim trim) {
  size_t end = text.find_last_not_of(' ');
  if (end == std::string::npos) return "";
  size_t begin = trim == kTrimBoth ? text.find_first_not_of(' ') : 0;
  return text.substr(begin, end - begin + 1);
}

std::string text_box_line(int panel, int control, int line) {
  int length = 0;
  // The length is asked first, so that the buffer fits the line; the extra byte takes the
  // terminating null, which resize() cuts off again.
  GetTextBoxLineLength(panel, control, line, &length);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetTextBoxLine(panel, control, line, &text[0]);
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string ini_value(const char *key) {
  char value[kIniValueMax + 1] = "";
  ReadAppIniFile("EXPORT", key, value, "", 0);
  return value;
}

std::string joined(const std::string &folder, const char *name) {
  char path[MAX_PATHNAME_LEN] = "";
  MakePathname(folder.c_str(), name, path);
  return path;
}

void show_errno(int error) {
  char text[64];
  std::snprintf(text, sizeof text, "errno = %d", error);
  MessagePopup("Error", text);
}

// Written as a text file: every line feed becomes CR LF on disk.
bool write_data_file(const std::string &path, const std::string &text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // The file is opened in binary mode, so the CR is added by hand: "a\nb" is written as four
    // bytes. The text must carry bare line feeds, as a CR already in front of one would be
    // doubled.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  errno = 0;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    show_errno(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose() may change errno, so the error of the write is kept first.
  int error = errno;
  // fclose() stands on the left of && so that it runs after a failed write as well. Buffered bytes
  // that cannot be stored show up as its failure.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    show_errno(error ? error : errno);
    return false;
  }
  return true;
}

// The conversion works in place through a bare pointer while the string keeps its size, so it must
// not change the length. The "@" between cells turns into ";" after it, so the conversion still
// sees "@" as the separator.
void convert_numbers(std::string *text, int item) {
  convert_points_format(&(*text)[0]);
  if (item == kExportItemExcel)
    for (char &c : *text)
      if (c == '@') c = ';';
}

void open_failed(const std::string &document) {
  char text[static_cast<int>(kMessageResultSize) + static_cast<int>(MAX_PATHNAME_LEN)];
  FillMessagePlaceholder(text, sizeof text, LRST(13.190f), "%s", document.c_str());
  MessagePopup(LRST(2.028f), text);
}

void open_word(const std::string &document) {
  if (start_word_app_html(document.c_str()) < 0) open_failed(document);
}

void open_excel(const std::string &document) {
  if (start_excel_app_html(document.c_str()) < 0) open_failed(document);
}

// The export text of the window, or false when it has none for the item.
bool export_text(const std::string &kind, int panel, int item, std::string *text) {
  if (const text_box_kind_t *k = text_box_kind(kind)) {
    if (kind == "PANELTEXT") {
      // The graph's own Word and Excel layouts, unless it is shown as a column table.
      char *table = nullptr;
      int length = 0, xAxisKind = 0;
      // A nonzero result or a missing table falls through to the plain text box below. The table
      // is heap memory handed over to the caller, so both ways free it.
      int r = print_tabelle(item == kExportItemWord ? kTableModeWord : kTableModeExcel, &table, &length, &xAxisKind);
      if (r == 0 && table) {
        *text = table;
        std::free(table);
        return true;
      }
      std::free(table);
    }
    *text = WordExport_TextBoxText(panel, k->name, k->marker, item);
    return true;
  }
  if (kind == "ER_TABLE") {
    char *table = nullptr;
    EreignisTabelleFuerExportVorbereiten(item == kExportItemWord ? kEventTableTextWord : kEventTableTextExcel, &table,
                                         panel);
    *text = table ? table : "";
    std::free(table);
    // Also true when there was no table: the data file is then written empty and replaces that of
    // an earlier export.
    return true;
  }
  return false;
}

// A nonzero result of EN50160_Protokoll() opens nothing. Word gets the macro document, Excel the
// file whose path came back in the buffer.
void export_report(int panel, int item, const std::string &makroPath) {
  char path[MAX_PATHNAME_LEN] = "";
  if (item == kExportItemWord && EN50160_Protokoll(kReportWord, panel, path, nullptr) == 0)
    open_word(joined(makroPath, "WordExport.doc"));
  else if (item == kExportItemExcel && EN50160_Protokoll(kReportExcel, panel, path, nullptr) == 0)
    open_excel(path);
}

}  // namespace

std::string WordExport_TextBoxText(int panel, const char *constantName, const char *marker, int item) {
  const text_box_kind_t *k = text_box_kind(constantName ? constantName : "");
  std::string text = std::string(marker ? marker : "") + "\n";
  if (!k) return text.substr(0, text.size() - 1);
  int count = 0;
  GetNumTextBoxLines(panel, k->textBox, &count);
  // Leaves out the last line; with a count of 0 or 1 the loop does not run.
  for (int i = 0; i + 1 < count; i++) {
    std::string line = text_box_line(panel, k->textBox, i);
    if (item != kExportItemExcel) {
      text += trimmed(line, k->trim) + "\n";
      continue;
    }
    // Excel drops empty lines where Word keeps them. The index still moves on, so the cut
    // positions of later lines do not shift.
    if (line.empty()) continue;
    // A cut overwrites the character at its position, which is lost if it was not a blank.
    // Positions past the end of a short line are passed over.
    for (size_t p : separator_positions(k->name, i))
      if (p < line.size()) line[p] = '@';
    size_t start = 0;
    while (true) {
      // An "@" that was already in the window's text starts a new cell too.
      size_t at = line.find('@', start);
      text += trimmed(line.substr(start, at == std::string::npos ? std::string::npos : at - start), k->trim) + "@";
      if (at == std::string::npos) break;
      start = at + 1;
    }
    // Turns the "@" after the last cell into the line's end.
    text.back() = '\n';
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The panel's constant name picks the path: PROTTEXT goes to export_report(), the other kinds
// through export_text(), convert_numbers() and write_data_file() to Office. A new way out of here
// has to set the wait cursor back to 0 as well.
void wordexport(int, int menuItem, void *, int panel) {
  SetWaitCursor(1);
  DateiPfadInfoErstellen(0);
  const std::string tempPath = ini_value("TempPath"), makroPath = ini_value("Export_CommonMakroPath");
  char name[256] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
  const std::string kind = name;

  // Stands before the HTML branch, so these windows show no message for that item either.
  if (kind == "TESTTEXT" || (kind != "PROTTEXT" && kind != "ER_TABLE" && !text_box_kind(kind))) {
    SetWaitCursor(0);
    return;
  }
  if (menuItem == kExportItemHtml) {
    MessagePopup("HTML", "Function not available!");
  } else if (kind == "PROTTEXT") {
    export_report(panel, menuItem, makroPath);
  } else if (menuItem == kExportItemWord || menuItem == kExportItemExcel) {
    std::string text;
    if (export_text(kind, panel, menuItem, &text)) {
      convert_numbers(&text, menuItem);
      const bool word = menuItem == kExportItemWord;
      if (write_data_file(joined(tempPath, word ? "TmpData.txt" : "TmpData.csv"), text)) {
        if (word) open_word(joined(makroPath, "WordExport.doc"));
        else open_excel(joined(makroPath, "ExcelExport.xls"));
      }
    }
  }
  SetWaitCursor(0);
}

void WordExport_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_MENU_CALLBACK(wordexport)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
