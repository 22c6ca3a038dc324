// The program's information and error popups, the note on a written file
// nothing can show, its fatal end, and two small run-time queries.
#include "shell_popups.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "messages.h"

static int popup_titled(double titleMessage, const char *text) {
  char title[256];
  std::snprintf(title, sizeof title, "%s", LRST(titleMessage));
  MessagePopup(title, text ? text : "");
  return 0;
}

int CorvanMessagePopup(const char *text) { return popup_titled(2.027, text); }
int CorvanErrorPopup(const char *text) { return popup_titled(2.028, text); }

static void tell_unshown_file(const char *document, const char *) {
  // The why is in the log; the person needs the place.
  std::string text(static_cast<size_t>(kMessageResultSize) + std::string(document).size(), '\0');
  FillMessagePlaceholder(&text[0], text.size(), LRST(2.094), "%s", document);
  CorvanMessagePopup(text.c_str());
}

void ShellPopups_TellUnshownFiles(void) { SetDocumentViewerFailedCallback(tell_unshown_file); }

void Terminate_Program(int) {
  char title[100], text[100];
  std::snprintf(title, sizeof title, "%s", LRST(2.025));
  std::snprintf(text, sizeof text, "%s", LRST(2.026));
  MessagePopup(title, text);
  // A failure ends the program: the status says so, the exit handlers run.
  std::exit(EXIT_FAILURE);
}

int getcurrentPlatform(void) {
  int platform = GetCurrentPlatform();
  return platform <= 0 ? -1 : platform;
}

int Get_Panel_Cursor_Pos(double *lower, double *upper, int panel, int graph) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  GetGraphCursor(panel, graph, 1, &x1, &y1);
  GetGraphCursor(panel, graph, 2, &x2, &y2);
  *lower = x1 <= x2 ? x1 : x2;
  *upper = x1 <= x2 ? x2 : x1;
  return 0;
}
