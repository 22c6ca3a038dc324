/*
 * Offers named modem strings from a text file and puts the chosen one into the popup that asked
 * for it. Opening reads the file into a list and a file-wide vector, the list's item values being
 * indexes into that vector. Selecting an item copies its string to an edit field, and OK sends
 * that field's text to the caller. The caller's panel and button travel in two hidden controls, so
 * they need no further shared state.
 */
#include "modem_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "modem_strings.h"
#include "service_texts.h"
#include "shell/vlm695.h"

namespace {

std::vector<std::string> g_strings;  // the list's entries, by item value

std::string without_line_end(const char *line) {
  std::string s = line;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

int popup_modem(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char path[1024] = "";
  AppFilePath("Mdlist.dat", path);
  FILE *f = std::fopen(path, "r");
  if (!f) return -1;
  int list = LoadPanel(0, "vlm695.uir", kModemListPanel);
  if (list < 0) {
    std::fclose(f);
    return list;
  }
  SetPanelAttribute(list, ATTR_TITLE, ServiceText(40.003f).c_str());
  SetCtrlAttribute(list, kModemListList, ATTR_LABEL_TEXT, ServiceText(40.004f).c_str());
  SetCtrlAttribute(list, kModemListString, ATTR_LABEL_TEXT, ServiceText(40.005f).c_str());
  SetCtrlVal(list, kModemListCallerPanel, panel);
  SetCtrlVal(list, kModemListCallerButton, control);
  // The vector outlives the popup; without this the new items' indexes would start behind the
  // entries of an earlier opening.
  g_strings.clear();
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] != '[') continue;
    // "[Standard]" is taken from its second character on, then loses its line end and the closing
    // bracket, leaving "Standard".
    std::string name = without_line_end(line + 1);
    if (!name.empty() && name.back() == ']') name.pop_back();
    char value[512] = "";
    // The line after a name is its string whatever it starts with; a name on the last line gets an
    // empty string, so that names and strings stay paired.
    if (!std::fgets(value, sizeof value, f)) value[0] = '\0';
    g_strings.push_back(without_line_end(value));
    InsertListItem(list, kModemListList, -1, name.c_str(), static_cast<int>(g_strings.size() - 1));
  }
  std::fclose(f);
  InstallPopup(list);
  return 0;
}

int upd_strings(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED && event != EVENT_GOT_FOCUS) return 0;
  int index = -1;
  // The value comes from the control, so it is checked against the vector before it is used as an
  // index.
  if (GetCtrlVal(panel, control, &index) < 0 || index < 0 || index >= static_cast<int>(g_strings.size())) return 0;
  SetCtrlVal(panel, kModemListString, g_strings[static_cast<size_t>(index)].c_str());
  return 0;
}

int ubernehme_modemstr(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char text[512] = "";
  GetCtrlVal(panel, kModemListString, text);
  int caller = 0, button = 0;
  GetCtrlVal(panel, kModemListCallerPanel, &caller);
  GetCtrlVal(panel, kModemListCallerButton, &button);
  if (button == kModemRecorderList)
    SetCtrlVal(caller, kModemRecorderString, (std::string(text) + "S0=1").c_str());
  else if (button == kModemPcList)
    SetCtrlVal(caller, kModemPcString, text);
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}
