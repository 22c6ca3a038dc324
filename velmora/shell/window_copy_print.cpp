// The window menu's copy and print dialogs: a check list of the open child
// windows. The copy dialog keeps exactly one entry checked.
#include <string>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "file_menu.h"
#include "main_window.h"
#include "messages.h"
#include "panel_collection.h"
#include "printlst.h"
#include "shell_standins.h"
#include "tooltips.h"
#include "vlm695.h"

namespace {
// Panel numbers in vlm695.uir, followed by the number of the list control, which is the same in
// both dialogs.
enum { kPrintDialog = 10, kCopyDialog = 19, kWindowList = 2 };
// The entry checked in the copy dialog, or -1 for none. askcheck compares against it to tell a new
// check from the old one.
int g_checkedIndex = -1;

// While the help cursor is active, a menu click asks for help: it is handed to
// MainCallBackFunction, and the caller must return without opening its dialog.
bool help_cursor_shown(int menuBar, int menuItem) {
  int cursor = 0;
  GetMouseCursor(&cursor);
  if (cursor != VAL_HELP_CURSOR) return false;
  MainCallBackFunction(menuBar, menuItem, EVENT_COMMIT, const_cast<char *>(""), 0, 0);
  return true;
}

// A double underscore marks the underlined letter in labels, but a title would show it literally.
// Only pairs are removed: "__Copy" becomes "Copy" and "a_b" stays.
std::string without_underscores(const char *text) {
  std::string result(text);
  for (size_t at; (at = result.find("__")) != std::string::npos;) result.erase(at, 2);
  return result;
}

// Lists the child windows; those in the normal state are checked. Returns
// the last checked index (-1: none).
int fill_window_list(int dialog) {
  int lastChecked = -1, index = 0;
  // Index -1 asks for the number of panels instead of a panel.
  int count = PanelCollection_GetPanelFromIndex(-1);
  for (int entry = 0; entry < count; entry++) {
    int panel = PanelCollection_GetPanelFromIndex(entry), kind = -1;
    PanelCollection_GetAttribute(panel, kPanelAttrWindowKind, &kind);
    if (kind != kKindChild || panel == dialog) continue;
    char title[512] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    // The panel handle is stored as the item's value; zwcopy reads it back to know which window to
    // copy.
    InsertListItem(dialog, kWindowList, -1, title, panel);
    int zoom = 0;
    GetPanelAttribute(panel, ATTR_WINDOW_ZOOM, &zoom);
    if (zoom == VAL_NO_ZOOM) {
      CheckListItem(dialog, kWindowList, index, 1);
      lastChecked = index;
    }
    // Counts inserted items only, not collection entries: if entry 0 is skipped, entry 1 becomes
    // list item 0. CheckListItem needs this list position.
    index++;
  }
  return lastChecked;
}

// Both dialogs use control numbers 3 and 4 for their labelled controls, so one function can serve
// them. A negative result from loading is returned, and the callers stop on it.
int open_dialog(int resource, int labelFour, int labelThree, int titleEntry) {
  int dialog = MyLoadPanel(0, "vlm695.uir", resource, 0);
  if (dialog < 0) return dialog;
  SetCtrlAttribute(dialog, 4, ATTR_LABEL_TEXT, LRS(7, labelFour));
  SetCtrlAttribute(dialog, 3, ATTR_LABEL_TEXT, LRS(7, labelThree));
  SetPanelAttribute(dialog, ATTR_TITLE, without_underscores(LRS(7, titleEntry)).c_str());
  return dialog;
}
}  // namespace

void zwablage(int menuBar, int menuItem, void *, int) {
  if (help_cursor_shown(menuBar, menuItem)) return;
  int dialog = open_dialog(kCopyDialog, 92, 93, 94);
  if (dialog < 0) return;
  // With normal windows at items 0, 2 and 4 this yields 4, and the loop below clears 0 and 2. If
  // no window is in the normal state it yields -1 and nothing stays checked.
  g_checkedIndex = fill_window_list(dialog);
  // One window is copied: only the last normal one stays checked.
  int count = 0;
  GetNumListItems(dialog, kWindowList, &count);
  for (int index = 0; index < count; index++)
    if (index != g_checkedIndex) CheckListItem(dialog, kWindowList, index, 0);
  MyDisplayPanel(dialog, 0, 0, 0);
}

// Restores the rule of one checked entry after each change of the list. With item 1 checked,
// checking item 3 gives two checks; item 3 differs from g_checkedIndex, so it is kept, item 1 is
// cleared and g_checkedIndex becomes 3.
int askcheck(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) return 0;
  int count = 0, checked = 0;
  GetNumListItems(panel, control, &count);
  GetNumCheckedItems(panel, control, &checked);
  // The user has cleared the only check, so it is put back.
  if (checked == 0 && g_checkedIndex >= 0) {
    CheckListItem(panel, control, g_checkedIndex, 1);
  } else if (checked >= 2) {
    // The newly checked entry stays; every other one goes.
    int chosen = -1;
    // At least two items are checked and only one can equal g_checkedIndex, so this search finds
    // an entry.
    for (int index = 0; index < count && chosen < 0; index++) {
      int on = 0;
      IsListItemChecked(panel, control, index, &on);
      if (on && index != g_checkedIndex) chosen = index;
    }
    for (int index = 0; index < count; index++)
      if (index != chosen) CheckListItem(panel, control, index, 0);
    g_checkedIndex = chosen;
  } else if (checked == 1) {
    // Covers the first check made while g_checkedIndex was still -1.
    for (int index = 0; index < count; index++) {
      int on = 0;
      IsListItemChecked(panel, control, index, &on);
      if (on) g_checkedIndex = index;
    }
  }
  return 0;
}

int zwcopy(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  HidePanel(panel);
  int checked = 0, count = 0, window = 0;
  GetNumCheckedItems(panel, kWindowList, &checked);
  if (checked != 1) return 0;
  GetNumListItems(panel, kWindowList, &count);
  for (int index = 0; index < count; index++) {
    int on = 0;
    IsListItemChecked(panel, kWindowList, index, &on);
    // Exactly one item is checked at this point, so window receives a single handle.
    if (on) GetValueFromIndex(panel, kWindowList, index, &window);
  }
  int bitmap = 0;
  Rect all = {0, 0, 0, 0};
  if (window == GetParentPanel()) {
    // The calls with 1 and 0 bracket the capture and belong together; the bitmap of the main
    // window has to be taken between them.
    MainPanelSize_DisplayAll(1);
    GetPanelDisplayBitmap(window, VAL_ENTIRE_OBJECT, all, &bitmap);
    MainPanelSize_DisplayAll(0);
  } else {
    GetPanelDisplayBitmap(window, VAL_ENTIRE_OBJECT, all, &bitmap);
  }
  if (bitmap > 0) {
    ClipboardPutBitmap(bitmap);
    // The captured bitmap belongs to the caller and has to be freed once it is on the clipboard.
    DiscardBitmap(bitmap);
  }
  MyDiscardPanel(panel);
  return 0;
}

int Quit_zw_panel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

void print(int menuBar, int menuItem, void *, int) {
  if (help_cursor_shown(menuBar, menuItem)) return;
  int dialog = open_dialog(kPrintDialog, 95, 96, 97);
  if (dialog < 0) return;
  // Unlike in the copy dialog, all windows in the normal state stay checked, since several can be
  // printed at once.
  fill_window_list(dialog);
  MyDisplayPanel(dialog, 0, 0, 0);
}

int printaction(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Hidden, not discarded, because print_dialog_start still receives this panel's handle.
  HidePanel(panel);
  print_dialog_start(panel, 0, 100, nullptr);
  return 0;
}

int Quit_print_panel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

// Called from Vlm695_RegisterCallbacks. Besides the callbacks defined above, the table also names
// some that other modules define.
void FileMenu_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(askcheck),      CVI_CTRL_CALLBACK(zwcopy),         CVI_CTRL_CALLBACK(Quit_zw_panel),
      CVI_CTRL_CALLBACK(printaction),   CVI_CTRL_CALLBACK(Quit_print_panel), CVI_CTRL_CALLBACK(Shutdownsave),
      CVI_CTRL_CALLBACK(saveusertxt),
      CVI_MENU_CALLBACK(zwablage),      CVI_MENU_CALLBACK(print),          CVI_MENU_CALLBACK(editrefrenzedef),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}

// Clears the checked entry kept here and also definmem and newpanel, which are shared with other
// modules.
void FileMenu_ResetForTests(void) {
  g_checkedIndex = -1;
  definmem[0] = '\0';
  newpanel = 0;
}
