/*
 * Turns the active graph's text table into a file. data_file asks for the path first, then
 * GraphTable_FileText builds the whole text in memory, and only then does GraphTable_WriteFile
 * open the file, so a table that cannot be built leaves an existing file untouched.
 */
#include "graph_table_file.h"

#include <cstdio>
#include <cstring>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "graph_dates.h"
#include "graph_panel_window.h"
#include "graph_text_table.h"
#include "shell/custom_memory.h"
#include "shell/custom_numbers.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {
void show_write_failure(const std::string &path) {
  char text[kMessageResultSize + 300];
  const std::string message = LRST(5.241f);
  FillMessagePlaceholder(text, sizeof text, message.c_str(), "%s", path.c_str());
  const std::string title = LRST(2.028f);
  MessagePopup(title.c_str(), text);
}
}  // namespace

bool GraphTable_FileText(std::string *out) {
  char *text = nullptr;
  int length = 0, kind = 0;
  // print_tabelle also returns 0 when the section table had no text to give, so the pointer is
  // tested as well as the result.
  if (print_tabelle(0, &text, &length, &kind) < 0 || !text) {
    freeNULL(&text);
    return false;
  }
  convert_points_format(text);
  out->clear();
  // The extra eighth is room for the added carriage returns: 8000 characters reserve 9000.
  out->reserve(static_cast<size_t>(length) + static_cast<size_t>(length) / 8);
  for (const char *c = text; *c; c++) {
    if (*c == '\n') out->push_back('\r');
    out->push_back(*c);
  }
  freeNULL(&text);
  return true;
}

bool GraphTable_WriteFile(const std::string &path, const std::string &text) {
  // Binary mode keeps the run-time from expanding the line feed of a CR LF again.
  FILE *file = std::fopen(path.c_str(), "w+b");
  if (!file) {
    show_write_failure(path);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing flushes buffered data and can fail on its own; it also has to come before the remove
  // below.
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(path.c_str());
  show_write_failure(path);
  return false;
}

int data_file(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (!ps || CheckDifferentTimeScaling(ps, 0)) return 0;
  SetActivePanel(ps->panel);
  char folder[kIniValueMax + 1] = "", path[MAX_PATHNAME_LEN] = "";
  ReadAppIniFile("EXPORT", "ExcelExport_ArchivePath", folder, "", 0);
  if (!folder[0]) GetProjectDir(folder);
  if (FileSelectPopup(folder, "*.txt", "", "", VAL_SAVE_BUTTON, 0, 0, 1, 1, path) == VAL_NO_FILE_SELECTED) return 0;
  std::string text;
  if (!GraphTable_FileText(&text)) return 0;
  return GraphTable_WriteFile(path, text) ? 0 : -1;
}
