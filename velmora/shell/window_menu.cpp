// The window menu is rebuilt from the panel collection whenever a panel
// enters or leaves it. Entries carry their panel's handle as callback data:
// the collection moves its entries as panels come and go.
#include "window_menu.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "main_window.h"
#include "messages.h"
#include "panel_collection.h"
#include "file_menu.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "vlm695.h"

static void dim(int item, bool dimmed) { SetMenuBarAttribute(g_MenuHandle, item, ATTR_DIMMED, dimmed ? 1 : 0); }

// The child windows' entries as the menu shows them.
struct WindowEntry {
  std::string text;
  int panel, shortcut, checked;
};

static std::vector<WindowEntry> window_entries(int count) {
  std::vector<WindowEntry> entries;
  for (int index = 1; index < count; index++) {
    int panel = PanelCollection_GetPanelFromIndex(index);
    int kind = -1;
    PanelCollection_GetAttribute(panel, kPanelAttrWindowKind, &kind);
    if (kind != kKindChild) continue;
    const int n = static_cast<int>(entries.size()) + 1;
    char title[512] = "", text[600];
    GetPanelAttribute(panel, ATTR_TITLE, title);
    int zoom = 0;
    GetPanelAttribute(panel, ATTR_WINDOW_ZOOM, &zoom);
    // The underscore pair marks the digit that serves as access key.
    if (n <= 9)
      std::snprintf(text, sizeof text, "__%d. %-s", n, title);
    else
      std::snprintf(text, sizeof text, "%d__%d. %-s", n / 10, n % 10, title);
    int shortcut = n <= 10 ? VAL_MENUKEY_MODIFIER | (VAL_F1_VKEY + (n - 1) * 0x100) : 0;
    entries.push_back({text, panel, shortcut, zoom == VAL_NO_ZOOM ? 1 : 0});
  }
  return entries;
}

// What the menu was last built from: the bar opening rebuilds it only when
// that changed, so the items a person is pointing at keep their ids.
static std::string g_builtFrom;

void UpdateMenuWindows(void) {
  if (g_MenuHandle <= 0 || !PanelCollection_Exists()) return;
  int count = PanelCollection_GetPanelFromIndex(-1);
  bool graphs = PanelCollection_ExistPanel("GRPANEL") != 0;
  bool tables = PanelCollection_ExistPanel("PANELTEXT") != 0 || PanelCollection_ExistPanel("TABELLE") != 0;
  const std::vector<WindowEntry> entries = window_entries(count);
  const bool children = !entries.empty();
  std::string shape = std::to_string(g_MenuHandle) + "|" + std::to_string(graphs) + std::to_string(tables);
  // One looked-up text per statement: the texts share one buffer.
  for (int entry : {128, 129, 127, 24, 25}) {
    shape += "|";
    shape += LRS(7, entry);
  }
  for (const WindowEntry &e : entries)
    shape += "|" + e.text + "#" + std::to_string(e.panel) + "#" + std::to_string(e.checked);
  int built = 0;
  GetMenuBarAttribute(g_MenuHandle, kWindowMenu, ATTR_NUM_MENU_ITEMS, &built);
  if (shape == g_builtFrom && built > 0) return;
  g_builtFrom = shape;
  EmptyMenu(g_MenuHandle, kWindowMenu);
  int closeGraphs = NewMenuItem(g_MenuHandle, kWindowMenu, LRS(7, 128), -1, 0, CloseAllGraphs, nullptr);
  int closeTables = NewMenuItem(g_MenuHandle, kWindowMenu, LRS(7, 129), -1, 0, CloseAllTables, nullptr);
  InsertSeparator(g_MenuHandle, kWindowMenu, -1);
  int closeAll = NewMenuItem(g_MenuHandle, kWindowMenu, LRS(7, 127), -1, 0, CloseAllPanels, nullptr);
  InsertSeparator(g_MenuHandle, kWindowMenu, -1);
  int printItem = NewMenuItem(g_MenuHandle, kWindowMenu, LRS(7, 24), -1, 0, print, nullptr);
  int copyItem = NewMenuItem(g_MenuHandle, kWindowMenu, LRS(7, 25), -1, 0, zwablage, nullptr);
  dim(closeGraphs, !graphs);
  dim(closeTables, !tables);
  for (int item : {closeAll, printItem, copyItem}) dim(item, !children);
  if (children) InsertSeparator(g_MenuHandle, kWindowMenu, -1);
  for (const WindowEntry &e : entries) {
    int item = NewMenuItem(g_MenuHandle, kWindowMenu, e.text.c_str(), -1, e.shortcut, MenuWindowsMakePanelActive,
                           reinterpret_cast<void *>(static_cast<intptr_t>(e.panel)));
    SetMenuBarAttribute(g_MenuHandle, item, ATTR_CHECKED, e.checked);
  }
}

void MenuWindowsMakePanelActive(int, int, void *callbackData, int) {
  int panel = static_cast<int>(reinterpret_cast<intptr_t>(callbackData));
  SetActivePanel(panel);
  int count = PanelCollection_GetPanelFromIndex(-1);
  for (int index = 0; index < count; index++) {
    int other = PanelCollection_GetPanelFromIndex(index);
    int state = 0, restore = 0, maximise = 0;
    PanelCollection_GetAttribute(other, kPanelAttrMaxState, &state);
    if (state != 2) continue;
    PanelCollection_GetAttribute(other, kPanelAttrRestoreCtrl, &restore);
    PanelCollection_GetAttribute(other, kPanelAttrMaximiseCtrl, &maximise);
    services::SetWindowToMaxOrNorm(other, maximise, restore, 0);
  }
  ChildPanel_MakeSubPanelVisibleWithScrollBars(panel);
}
