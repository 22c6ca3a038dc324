/*
 * Exports the level-time diagram of a graph panel and, in Word mode, opens the macro document
 * afterwards. The tool button and the popup menu both end in html_tabel. The button passes its own
 * control id as the mode, so only control 16 starts Word, while the menu item passes that mode
 * itself. A failed export returns before Word is tried.
 */
#include "word_export.h"

#include <sys/stat.h>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "graph_panel_ids.h"
#include "graph_panel_window.h"
#include "level_time_export.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"

namespace {
const int kWordMode = 16, kWordMenuItem = 23, kExportWidth = 800;

void show_missing_document(const char *path) {
  char text[static_cast<int>(kMessageResultSize) + static_cast<int>(MAX_PATHNAME_LEN)];
  const std::string message = LRST(5.242f);
  FillMessagePlaceholder(text, sizeof text, message.c_str(), "%s", path);
  const std::string title = LRST(2.028f);
  MessagePopup(title.c_str(), text);
}
}  // namespace

void WordExport_DocumentPath(char *path) {
  char folder[kIniValueMax + 1] = "";
  ReadAppIniFile("EXPORT", "Export_CommonMakroPath", folder, "", 0);
  // An empty key means the installation, never the root of the current drive.
  if (!folder[0]) GetProjectDir(folder);
  MakePathname(folder, "WordExport.doc", path);
}

int html_tabel(int panel, int graph, int mode) {
  if (PegelZeitDiagramExportieren(panel, graph, kExportWidth) < 0) return -1;
  if (mode == kWordMode) {
    char path[MAX_PATHNAME_LEN] = "";
    WordExport_DocumentPath(path);
    struct stat info {};
    // A missing document, or a folder of that name, leads to the message. The result is 0 even so,
    // because the export itself succeeded.
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) start_word(path);
    else show_missing_document(path);
  }
  SetWaitCursor(0);
  return 0;
}

int print_html(int, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (ps) html_tabel(ps->panel, kGrGraph, control);
  return 0;
}

void html_graph_menu(int, int menuItem, void *, int panel) {
  if (menuItem == kWordMenuItem) html_tabel(panel, kGrGraph, kWordMode);
}
