/*
 * Shows the active graph's table as text in a child window and serves that window's menus,
 * resizing and closing. A commit on the tool button loads the panel, fills the text box from a
 * freshly built table and installs the resize and dimmer callbacks. Copying and selecting then
 * work on the text box as it stands, while printing builds the table again from the graph. Opening
 * and closing share the handle of the newest window, from which the next one is placed.
 */
#include "value_table_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "graph_dates.h"
#include "graph_panel_window.h"
#include "graph_table_file.h"
#include "graph_text_table.h"
#include "link/pq_tmpfile.h"
#include "shell/custom_memory.h"
#include "shell/custom_numbers.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/printlst.h"
#include "shell/shell_services.h"
#include "word_export.h"

namespace {
const char *const kPanelFile = "graph_d.uir";
const int kPrintTextMode = 3;
// The platform's hourglass shape: a command is running.
const int kBusyCursor = 16;
int g_lastWindow = 0;

// A failed cursor query counts as not busy, so the menu commands still run then.
bool busy() {
  int cursor = 0;
  return GetMouseCursor(&cursor) >= 0 && cursor == kBusyCursor;
}

void name_menus(int menuBar) {
  struct Text {
    int id;
    float message;
    // Menus and items take their names through different attributes, so each row says which of the
    // two its id is.
    bool menu;
  };
  static const Text kTexts[] = {
      {kTextMenuFile, 5.146f, true},     {kTextItemPrint, 5.147f, false}, {kTextItemSave, 5.148f, false},
      {kTextItemSelectAll, 5.149f, false}, {kTextItemCopy, 5.150f, false}, {kTextMenuExport, 5.151f, true},
      {5, 5.152f, false},                {7, 5.153f, false},            {8, 5.154f, false},
      {9, 5.155f, false},
  };
  for (const Text &t : kTexts)
    SetMenuBarAttribute(menuBar, t.id, t.menu ? ATTR_MENU_NAME : ATTR_ITEM_NAME, LRST(t.message));
}

// The table of the active graph with its numbers adapted; false without one.
bool adapted_table(std::string *out) {
  // Starts as null so that the failure path can release it whether or not print_tabelle set it.
  char *text = nullptr;
  int length = 0, kind = 0;
  if (print_tabelle(0, &text, &length, &kind) < 0 || !text) {
    freeNULL(&text);
    return false;
  }
  // The numbers are changed in the C buffer itself, so this has to come before the copy into the
  // string.
  convert_points_format(text);
  *out = text;
  freeNULL(&text);
  return true;
}

// A handle counts as a window when the attribute query succeeds. The visibility itself is ignored,
// so a hidden panel still exists.
bool window_exists(int panel) {
  int visible = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

// A fresh table printed from a file of the run's own folder under a name
// not used before; the print dialog removes the file it printed.
void print_table() {
  static int printed = 0;
  std::string text;
  if (!adapted_table(&text)) return;
  // The first print uses "valuetable1", the next "valuetable2". The counter moves only once a
  // table was built.
  const std::string name = "valuetable" + std::to_string(++printed);
  FILE *file = PQtmpfile(name.c_str());
  if (!file) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing flushes the buffered rest, so a full disk may show up only here. The file is closed
  // even after a short write.
  const bool closed = std::fclose(file) == 0;
  const std::string path = std::string(PQtmpDirectory()) + "/" + name + ".tmp";
  // Only a complete file goes to the dialog. A partial one is removed here, since no dialog will
  // do it.
  if (written && closed) print_dialog_start(0, 0, kPrintTextMode, path.c_str());
  else std::remove(path.c_str());
}

// The selection length only has to reach past the end of the text, not match it. Lines of 10 and
// 20 characters give 60 + 70 + 100 = 230.
void select_all(int panel) {
  int lines = 0, total = 0;
  GetNumTextBoxLines(panel, kTextBox, &lines);
  for (int i = 0; i < lines; i++) {
    int length = 0;
    GetTextBoxLineLength(panel, kTextBox, i, &length);
    total += length + 50;
  }
  SetActiveCtrl(panel, kTextBox);
  SetCtrlAttribute(panel, kTextBox, ATTR_TEXT_SELECTION_START, 0);
  SetCtrlAttribute(panel, kTextBox, ATTR_TEXT_SELECTION_LENGTH, total + 100);
}
}  // namespace

int ValueTableWindow_Last(void) { return g_lastWindow; }

int WriteValuesToTable(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (!ps || CheckDifferentTimeScaling(ps, 0)) return 0;
  SetWaitCursor(1);
  const int window = MyLoadPanel(0, kPanelFile, kGraphUirTextPanel, kKindChild);
  // Each way out after the wait cursor is set has to reset it, this one included.
  if (window < 0) {
    SetWaitCursor(0);
    return 0;
  }
  SetPanelAttribute(window, ATTR_TITLE, LRST(5.144f));
  SetCtrlAttribute(window, kTextClose, ATTR_LABEL_TEXT, LRST(5.145f));
  const int menuBar = GetPanelMenuBar(window);
  if (menuBar > 0) {
    name_menus(menuBar);
    InstallMenuDimmerCallback(menuBar, dimm);
  }
  std::string text;
  // On failure the string stays empty and the window opens with an empty box.
  adapted_table(&text);
  ResetTextBox(window, kTextBox, text.c_str());
  SetCtrlAttribute(window, kTextBox, ATTR_FIRST_VISIBLE_LINE, 0);
  SetCtrlAttribute(window, kTextBox, ATTR_TEXT_SELECTION_START, 0);
  SetCtrlAttribute(window, kTextBox, ATTR_TEXT_SELECTION_LENGTH, 0);
  InstallPanelCallback(window, frmAsciiTabelle, nullptr);
  // The remembered panel may be gone by now, so it is checked before it serves as the place to
  // start from. This must happen before the new handle replaces it.
  const int previous = window_exists(g_lastWindow) ? g_lastWindow : 0;
  MyDisplayPanel_MenuSizeDepent(window, 0, kKindChild, previous);
  g_lastWindow = window;
  SetWaitCursor(0);
  return 0;
}

int Shut(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Closing an older window leaves the newest one remembered. Closing the newest forgets it, so
  // the next opening has no previous window.
  if (panel == g_lastWindow) g_lastWindow = 0;
  MyDiscardPanel(panel);
  return 0;
}

void copygraph(int, int menuItem, void *, int panel) {
  if (menuItem != kTextItemCopy || busy()) return;
  // The text box does the copying itself on the faked shortcut, so it must be the active control
  // first.
  SetActiveCtrl(panel, kTextBox);
  FakeKeystroke(VAL_MENUKEY_MODIFIER | 'C');
}

void savegraph(int, int menuItem, void *, int) {
  if (busy()) return;
  if (menuItem == kTextItemPrint) print_table();
  // Saving calls the export button's callback directly, with a commit event as if the button had
  // been pressed.
  if (menuItem == kTextItemSave) data_file(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}

void selectgraph(int, int menuItem, void *, int panel) {
  if (menuItem != kTextItemSelectAll || busy()) return;
  select_all(panel);
}

void dimm(int menuBar, int panel) {
  int selected = 0;
  GetCtrlAttribute(panel, kTextBox, ATTR_TEXT_SELECTION_LENGTH, &selected);
  SetMenuBarAttribute(menuBar, kTextItemCopy, ATTR_DIMMED, selected > 0 ? 0 : 1);
}

int frmAsciiTabelle(int panel, int event, void *, int, int) {
  if (event != EVENT_PANEL_SIZE) return 0;
  int width = 0, height = 0, menuHeight = 0, buttonHeight = 0, buttonWidth = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_MENU_HEIGHT, &menuHeight);
  GetCtrlAttribute(panel, kTextClose, ATTR_HEIGHT, &buttonHeight);
  GetCtrlAttribute(panel, kTextClose, ATTR_WIDTH, &buttonWidth);
  // The 20 pixels are a gap of 10 above and 10 below the button. With height 400, menu 20 and
  // button 30 the box gets 330.
  const int boxHeight = height - menuHeight - buttonHeight - 20;
  SetCtrlAttribute(panel, kTextBox, ATTR_LEFT, 0);
  SetCtrlAttribute(panel, kTextBox, ATTR_TOP, menuHeight);
  SetCtrlAttribute(panel, kTextBox, ATTR_WIDTH, width);
  SetCtrlAttribute(panel, kTextBox, ATTR_HEIGHT, boxHeight);
  int top = 0, actualHeight = 0;
  // Position and height are read back because the control may not take exactly what was asked. If
  // it keeps 325 of 330 with a menu of 20, the button goes to 355 and the panel shrinks to 395.
  GetCtrlAttribute(panel, kTextBox, ATTR_TOP, &top);
  GetCtrlAttribute(panel, kTextBox, ATTR_HEIGHT, &actualHeight);
  SetCtrlAttribute(panel, kTextClose, ATTR_TOP, top + actualHeight + 10);
  SetCtrlAttribute(panel, kTextClose, ATTR_LEFT, width - buttonWidth - 10);
  SetPanelAttribute(panel, ATTR_HEIGHT, top + actualHeight + buttonHeight + 20);
  return 0;
}

void GraphTextExports_RegisterCallbacks(void) {
  ShellServices_RegisterMenuCallbacks();  // the value table's export items
  static const CviCallbackEntry kCallbacks[] = {
      CVI_CTRL_CALLBACK(WriteValuesToTable), CVI_CTRL_CALLBACK(data_file),  CVI_CTRL_CALLBACK(print_html),
      CVI_CTRL_CALLBACK(Shut),               CVI_MENU_CALLBACK(copygraph),  CVI_MENU_CALLBACK(savegraph),
      CVI_MENU_CALLBACK(selectgraph),        CVI_MENU_CALLBACK(html_graph_menu), CVI_MENU_DIMMER(dimm),
      CVI_PANEL_CALLBACK(frmAsciiTabelle),
  };
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
}
