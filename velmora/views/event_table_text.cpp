// The event-table text of the print, save and export of an event-table
// window. The definition file's name heads the text; in the two export
// forms its points travel as ";" because the export's number conversion
// turns every ";" of the data file back into a point.
#include "event_table_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_table.h"
#include "graph/table_operations.h"
#include "shell/custom_naming.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"

namespace {

constexpr int kColumns = 6;
constexpr const char *kExportMarker = "{ErrorTable7140}";
constexpr const char *kFixedFormats[kColumns] = {"%-25s", "%-12s", "%-27s", "%11s", "%15s", " %-7s"};
constexpr const char *kExcelFormats[kColumns] = {"%s", "@%s", "@%s", "@%s", "@%s", "@%s"};

std::string formatted(const char *format, const std::string &value) {
  const int n = std::snprintf(nullptr, 0, format, value.c_str());
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, value.c_str());
  return out;
}

// Appends a fixed-width cell; a text as long as its column or longer (the
// kind "Three-phase interruptions" fills 25) keeps a blank before the next.
void append_fixed(std::string *out, const std::string &cell) {
  if (!out->empty() && out->back() != ' ' && out->back() != '\n' && !cell.empty() && cell.front() != ' ') *out += ' ';
  *out += cell;
}

std::string trimmed(const char *text) {
  std::string s = text;
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The file-name part of the definition path, with its extension.
std::string definition_file_name() {
  std::string path = g_DefFileName;
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

int EreignisTabelleFuerExportVorbereiten(int form, char **text, int panel) {
  if (!text) return 0;
  *text = nullptr;
  const int table = get_table_control_val();
  int rows = 0;
  std::string out;
  if (form >= kEventTableTextFixed && form <= kEventTableTextWord && GetNumTableRows(panel, table, &rows) >= 0 &&
      rows > 0) {
    const char *lineEnd = form == kEventTableTextFixed ? "\r\n" : "\n";
    const char *const *formats = form == kEventTableTextExcel ? kExcelFormats : kFixedFormats;
    if (form != kEventTableTextFixed) out += std::string(kExportMarker) + lineEnd;
    std::string name = definition_file_name();
    if (form != kEventTableTextFixed)
      for (char &c : name)
        if (c == '.') c = ';';
    out += name + " - " + LRST(9.001f) + lineEnd;
    out += lineEnd;
    const float captions[kColumns - 1] = {9.003f, 9.004f, 9.005f, 9.006f, 9.007f};
    const bool fixed = form != kEventTableTextExcel;
    auto add = [&](int column, const std::string &value) {
      const std::string cell = formatted(formats[column], value);
      if (fixed && column > 0) append_fixed(&out, cell);
      else out += cell;
    };
    for (int k = 0; k < kColumns - 1; k++) add(k, LRST(captions[k]));
    add(kColumns - 1, FlaggedCaption());
    out += lineEnd;
    out += lineEnd;
    for (int row = 1; row <= rows; row++) {
      for (int column = 1; column <= kColumns; column++) {
        // Cells are written by the table fill: labels, numbers and times.
        char cell[1024] = "";
        GetTableCellVal(panel, table, MakePoint(column, row), cell);
        add(column - 1, trimmed(cell));
      }
      out += lineEnd;
    }
    out.resize(out.size() - std::strlen(lineEnd));
  }
  *text = static_cast<char *>(std::malloc(out.size() + 1));
  if (!*text) return 0;
  std::memcpy(*text, out.c_str(), out.size() + 1);
  return static_cast<int>(out.size());
}
