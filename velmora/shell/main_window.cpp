// Building and discarding the main window, the panel wrappers and the bulk
// close operations.
#include "main_window.h"

#include <algorithm>
#include <cstring>

#include "cvi_userint.h"
#include "main_menu.h"
#include "main_window_state.h"
#include "panel_collection.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "status_line.h"
#include "version_info.h"
#include "vlm695.h"

static const char kMainWinFile[] = "MainWin_.uir";

MainWindowState &main_window_state(void) {
  static MainWindowState state;
  return state;
}

void MainWindow_ResetForTests(void) {
  main_window_state() = MainWindowState();
  PanelCollection_Free();
  g_MainPanelHandle = 0;
  g_MenuHandle = 0;
}

static void let_events_run(void) { ProcessSystemEvents(); }

int DiplayMainPanel(void) {
  MainWindowState &s = main_window_state();
  PanelCollection_Create();
  const char *path = kMainWinFile;
  g_MainPanelHandle = LoadPanel(0, path, kMainWinMainPanel);
  if (g_MainPanelHandle < 0) return g_MainPanelHandle;
  SetPanelAttribute(g_MainPanelHandle, ATTR_TITLE, Get_Version_Informationstring(1));
  s.childArea = LoadPanel(g_MainPanelHandle, path, kMainWinChildArea);
  g_MenuHandle = LoadMenuBar(g_MainPanelHandle, path, kMainWinMenuBar);
  s.toolbar = LoadPanel(g_MainPanelHandle, path, kMainWinToolbar);
  for (int button : {4, 3, 2}) SetCtrlAttribute(s.toolbar, button, ATTR_DIMMED, 1);
  s.statusLine = LoadPanel(g_MainPanelHandle, path, kMainWinStatusLine);
  // A click on the green lamp of a connected recorder opens its LED panel.
  InstallCtrlCallback(s.statusLine, kStatusLamp, services::ShowLEDs, nullptr);
  int width = 0;
  GetPanelAttribute(s.toolbar, ATTR_WIDTH, &width);
  s.toolbarWidth = width + 2;
  SetPanelAttribute(s.toolbar, ATTR_ZPLANE_TO_FRONT, 1);
  SetupMenu();
  GetPanelAttribute(g_MainPanelHandle, ATTR_MENU_HEIGHT, &s.menuBarHeight);
  MyDisplayPanel(g_MainPanelHandle, 0, kKindChild, 0);
  let_events_run();
  MyDisplayPanel(s.toolbar, 0, kKindMainToolbar, 0);
  let_events_run();
  StatusZeile_Formatieren(1);
  DisplayPanel(s.statusLine);
  let_events_run();
  SetPanelAttribute(s.childArea, ATTR_BACKCOLOR, VAL_WHITE);
  DisplayPanel(s.childArea);
  let_events_run();
  if (IsDebugingModeCorvan2Enabled()) services::DisplayEmulationPanel(g_MainPanelHandle);
  return 0;
}

int DiscardMainPanel(void) {
  SavePanelPositionInIniFile(g_MainPanelHandle);
  int result = DiscardPanel(g_MainPanelHandle);
  PanelCollection_Free();
  main_window_state() = MainWindowState();
  g_MainPanelHandle = 0;
  g_MenuHandle = 0;
  return result;
}

int GetParentPanel(void) { return g_MainPanelHandle; }

int GetParentPanelAttribute(int attribute, int *value) {
  return GetPanelAttribute(g_MainPanelHandle, attribute, value);
}

int GetChildPanelAttribute(int attribute, int *value) {
  int area = main_window_state().childArea;
  if (attribute == -1) return area;
  return GetPanelAttribute(area, attribute, value);
}

int GetParentWindowHandle(void) {
  int handle = 0;
  GetPanelAttribute(GetActivePanel(), ATTR_SYSTEM_WINDOW_HANDLE, &handle);
  return handle;
}

int GetMainToolbarPanel(void) { return main_window_state().toolbar; }
int GetStatusLinePanel(void) { return main_window_state().statusLine; }

// ---- Panel wrappers.

int MyNewPanel(int parent, const char *title, int top, int left, int height, int width) {
  if (parent == 0) parent = main_window_state().childArea;
  return NewPanel(parent, title, top, left, height, width);
}

int MyLoadPanel(int parent, const char *fileName, int resourceId, int windowKind) {
  if (parent == 0) parent = windowKind != 0 ? g_MainPanelHandle : main_window_state().childArea;
  return LoadPanel(parent, fileName, resourceId);
}

// Layout after a tool bar of this kind was shown.
static void layout_for_shown_kind(int kind, bool onlyWhenNew) {
  MainWindowState &s = main_window_state();
  int area = s.childArea;
  switch (kind) {
    case kKindMainToolbar:
      if (onlyWhenNew && s.kind1Shown) return;
      s.kind1Shown = 1;
      SetChildpanelPosition(area, 0);
      break;
    case kKindLeft:
    case kKindFirstRow:
      if (onlyWhenNew && s.kind23Shown) return;
      s.kind23Shown = 1;
      SetChildpanelPosition(area, s.kind4Shown ? 2 : 1);
      break;
    case kKindSecondRow:
      if (onlyWhenNew && s.kind4Shown) return;
      s.kind4Shown = 1;
      SetChildpanelPosition(area, s.kind23Shown ? 2 : 3);
      break;
    case kKindFirstRowFree:
      if (!onlyWhenNew) SetChildpanelPosition(area, s.kind23Shown ? 1 : 0);
      break;
    default: break;
  }
}

// Layout after a tool bar of this kind went away.
static void layout_for_hidden_kind(int kind) {
  MainWindowState &s = main_window_state();
  if ((kind == kKindLeft || kind == kKindFirstRow) && s.kind23Shown) {
    s.kind23Shown = 0;
    SetChildpanelPosition(s.childArea, s.kind4Shown ? 3 : 0);
  } else if (kind == kKindSecondRow && s.kind4Shown) {
    s.kind4Shown = 0;
    SetChildpanelPosition(s.childArea, s.kind23Shown ? 1 : 0);
  }
}

static int panel_attr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

// Title bar and frame around a child window's client area.
static void child_frame(int panel, int *title, int *frame) {
  *title = panel_attr(panel, ATTR_TITLEBAR_VISIBLE) ? panel_attr(panel, ATTR_TITLEBAR_THICKNESS) : 0;
  *frame = panel_attr(panel, ATTR_FRAME_THICKNESS);
}

// The scroll bars a panel needs to show all its controls at its size; the
// vertical bar's width may call for the horizontal one, so twice.
static int bars_needed(int panel) {
  int mode = VAL_NO_SCROLL_BARS;
  for (int pass = 0; pass < 2; pass++) {
    SetPanelAttribute(panel, ATTR_SCROLL_BARS, mode);
    if (panel_attr(panel, ATTR_VSCROLL_OFFSET_MAX) > 0) mode |= VAL_VERT_SCROLL_BAR;
    if (panel_attr(panel, ATTR_HSCROLL_OFFSET_MAX) > 0) mode |= VAL_HORIZ_SCROLL_BAR;
  }
  return mode;
}

// A child window larger than the child-panel area opens at a size the area
// holds, so that its last row and its buttons can be reached without the
// area's own scrolling (which a person easily misses under the tool bars and
// the status line): a sizable window lays itself out for that size as after
// a person's resize (a text box shrinks, it scrolls), and whatever still
// does not fit scrolls inside the window by its own scroll bars, a panel
// widened by the vertical bar where the area has room for it.
static void fit_in_area(int panel) {
  int parent = 0;
  if (GetPanelAttribute(panel, ATTR_PANEL_PARENT, &parent) < 0 || parent <= 0) return;  // a window of its own
  int title = 0, frame = 0;
  child_frame(panel, &title, &frame);
  const int maxHeight = panel_attr(parent, ATTR_HEIGHT) - title - 2 * frame;
  const int maxWidth = panel_attr(parent, ATTR_WIDTH) - 2 * frame;
  const int height = panel_attr(panel, ATTR_HEIGHT), width = panel_attr(panel, ATTR_WIDTH);
  if ((height <= maxHeight && width <= maxWidth) || maxHeight <= 0 || maxWidth <= 0) return;
  SetPanelSize(panel, std::min(height, maxHeight), std::min(width, maxWidth));
  PanelCallbackPtr sized = nullptr;
  if (panel_attr(panel, ATTR_SIZABLE) && GetPanelAttribute(panel, ATTR_CALLBACK_FUNCTION_POINTER, &sized) >= 0 &&
      sized) {
    void *data = nullptr;
    GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
    sized(panel, EVENT_PANEL_SIZE, data, 0, 0);
  }
  int bars = bars_needed(panel);
  const int widened = panel_attr(panel, ATTR_WIDTH) + panel_attr(panel, ATTR_SCROLL_BAR_SIZE);
  if ((bars & VAL_VERT_SCROLL_BAR) && (bars & VAL_HORIZ_SCROLL_BAR) && widened <= maxWidth) {
    SetPanelAttribute(panel, ATTR_WIDTH, widened);
    bars = bars_needed(panel);
  }
  SetPanelAttribute(panel, ATTR_SCROLL_BARS, bars);
}

// A child window opens with its frame and title bar inside the child-panel
// area: above the area's top they would lie under the tool bars, out of
// reach of the mouse that moves the window; and with its client area inside
// it: past the area's bottom or right edge its last row and buttons would
// be cut off (a cascade may leave the frame there).
static void keep_frame_in_area(int panel) {
  int parent = 0;
  if (GetPanelAttribute(panel, ATTR_PANEL_PARENT, &parent) < 0 || parent <= 0) return;  // a window of its own
  int title = 0, frame = 0;
  child_frame(panel, &title, &frame);
  const int top = panel_attr(panel, ATTR_TOP), left = panel_attr(panel, ATTR_LEFT);
  int newTop = std::min(top, panel_attr(parent, ATTR_HEIGHT) - panel_attr(panel, ATTR_HEIGHT));
  int newLeft = std::min(left, panel_attr(parent, ATTR_WIDTH) - panel_attr(panel, ATTR_WIDTH));
  newTop = std::max(newTop, title + frame);
  newLeft = std::max(newLeft, frame);
  if (newTop != top || newLeft != left) SetPanelPos(panel, newTop, newLeft);
}

int MyDisplayPanel(int panel, int refreshKey, int windowKind, int placement) {
  if (windowKind != 0) SetToolbarsPosition(panel, windowKind);
  layout_for_shown_kind(windowKind, false);
  if (windowKind == 0) fit_in_area(panel);
  if (placement >= 0 && windowKind == 0) ReadPanelPositionFromIniFile(panel);
  if (placement > 0) services::VersatzGraphPanel(panel, placement);
  services::GraphPanel_DefaultSizeAndPosition(panel, 0, 0, 0, 0);
  if (windowKind == 0) keep_frame_in_area(panel);
  int result = DisplayPanel(panel);
  if (result < 0) return result;
  PanelCollection_AddPanel(panel);
  PanelCollection_SetAttribute(panel, kPanelAttrRefreshKey, refreshKey);
  PanelCollection_SetAttribute(panel, kPanelAttrWindowKind, windowKind);
  if (windowKind == 0) ChildPanel_MakeSubPanelVisibleWithScrollBars(panel);
  return 0;
}

// Panels drawn for a 21-pixel menu bar.
int MyDisplayPanel_MenuSizeDepent(int panel, int refreshKey, int windowKind, int placement) {
  enum { kDesignedMenuHeight = 21 };
  int menuHeight = 0;
  if (GetPanelAttribute(panel, ATTR_MENU_HEIGHT, &menuHeight) >= 0 && menuHeight != kDesignedMenuHeight) {
    int shift = menuHeight - kDesignedMenuHeight;
    int control = 0, height = 0;
    GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control);
    while (control > 0) {
      int top = 0;
      GetCtrlAttribute(panel, control, ATTR_TOP, &top);
      SetCtrlAttribute(panel, control, ATTR_TOP, top + shift);
      if (GetCtrlAttribute(panel, control, ATTR_NEXT_CTRL, &control) < 0) break;
    }
    GetPanelAttribute(panel, ATTR_HEIGHT, &height);
    SetPanelAttribute(panel, ATTR_HEIGHT, height + shift);
  }
  return MyDisplayPanel(panel, refreshKey, windowKind, placement);
}

int MySetPanelAttribute(int panel, int attribute, int value, int windowKind) {
  if (attribute == ATTR_VISIBLE) {
    if (value != 0) {
      if (windowKind != 0) SetToolbarsPosition(panel, windowKind);
      layout_for_shown_kind(windowKind, true);
    } else {
      layout_for_hidden_kind(windowKind);
    }
  }
  return SetPanelAttribute(panel, attribute, value);
}

int MySetCtrlAttribute(int, int, int selector, int dimmed) {
  if (selector != 0) return 0;
  int toolbar = main_window_state().toolbar;
  for (int button : {2, 3}) SetCtrlAttribute(toolbar, button, ATTR_DIMMED, dimmed);
  for (int item : {13, 15, 16}) SetMenuBarAttribute(g_MenuHandle, item, ATTR_DIMMED, dimmed);
  return 0;
}

int DiscardOrHidePanel(int panel, int hide, int discard) {
  int result = 0;
  if (hide) result = HidePanel(panel);
  if (discard) {
    SavePanelPositionInIniFile(panel);
    result = DiscardPanel(panel);
    // A discarded tool bar is never placed again.
    for (int &slot : main_window_state().slots)
      if (slot == panel) slot = 0;
  }
  int kind = -1;
  if (PanelCollection_GetAttribute(panel, kPanelAttrWindowKind, &kind) == 0) layout_for_hidden_kind(kind);
  PanelCollection_RemovePanel(panel);
  return result;
}

int MyDiscardPanel(int panel) {
  HidePanel(panel);
  ProcessDrawEvents();
  int result = DiscardOrHidePanel(panel, 0, 1);
  ChildPanel_SetScrollBars();
  return result;
}

int MyHidePanel(int panel) { return DiscardOrHidePanel(panel, 1, 0); }

// ---- Closing in bulk, from the last entry down to entry 1: removals only
// touch entries behind the loop's position.

static bool named(int panel, const char *name) {
  char constantName[256] = "";
  return GetPanelAttribute(panel, ATTR_CONSTANT_NAME, constantName) >= 0 && std::strcmp(constantName, name) == 0;
}

template <typename Action>
static void for_each_from_last(Action action) {
  for (int index = PanelCollection_GetPanelFromIndex(-1) - 1; index >= 1; index--) {
    if (index >= PanelCollection_GetPanelFromIndex(-1)) continue;  // a close removed several
    action(PanelCollection_GetPanelFromIndex(index));
  }
}

int PanelCollection_CloseAllPanels(int mode) {
  SetWaitCursor(1);
  if (mode == 0) {
    struct Closer {
      const char *name;
      CtrlCallbackPtr close;
    };
    static const Closer closers[] = {{"AUSWERT", services::Auswert_Pan_Close},
                                     {"TRANSFER", services::Transfer_Pan_Close},
                                     {"ONLINE_ALL", services::Online_Pan_Close},
                                     {"SETTING", services::Setting_Close}};
    for (const Closer &closer : closers) {
      int panel = PanelCollection_ExistPanel(closer.name);
      if (panel > 0) closer.close(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
    }
  }
  if (mode == 0 || mode == 1)
    for_each_from_last([](int panel) {
      if (named(panel, "GRPANEL")) services::graph_shut(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
    });
  if (mode == 0 || mode == 2)
    for_each_from_last([](int panel) {
      if (named(panel, "PANELTEXT") || named(panel, "TABELLE")) MyDiscardPanel(panel);
    });
  if (mode == 0)
    for_each_from_last([](int panel) {
      int kind = -1;
      if (PanelCollection_GetAttribute(panel, kPanelAttrWindowKind, &kind) == 0 && kind == kKindChild)
        MyDiscardPanel(panel);
    });
  SetWaitCursor(0);
  return 0;
}

void CloseAllPanels(int, int, void *, int) { PanelCollection_CloseAllPanels(0); }
void CloseAllGraphs(int, int, void *, int) { PanelCollection_CloseAllPanels(1); }
void CloseAllTables(int, int, void *, int) { PanelCollection_CloseAllPanels(2); }
