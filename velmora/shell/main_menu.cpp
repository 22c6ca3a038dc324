// Menu texts, recent files, the language choice and the main panel callback.
#include "main_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "control_layout.h"
#include "custom_files.h"
#include "custom_naming.h"
#include "custom_strings.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "language_menu.h"
#include "main_window.h"
#include "message_files.h"
#include "messages.h"
#include "panel_collection.h"
#include "program_type.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "stations/station_list.h"
#include "status_line.h"
#include "velmora_main.h"
#include "vlm695.h"

namespace {

// One row of the tables below, which set_text turns into a menu bar attribute. isMenu must match
// what the id names in the menu bar, because a menu title and an item take their text through
// different attributes.
struct MenuText {
  int item;
  float message;
  bool isMenu;
};

// In the order the texts are set; the program type's removals come after 539.
const MenuText kTextsBeforeRemovals[] = {
    {2, 3.024f, true},   {3, 3.025f, false},  {4, 3.026f, false},  {5, 3.027f, false},  {9, 3.084f, false},
    {7, 3.028f, false},  {6, 3.029f, false},  {11, 3.030f, false}, {12, 3.031f, true},  {13, 3.032f, false},
    {18, 3.033f, false}, {112, 3.034f, false}, {130, 3.035f, false}, {267, 3.036f, false}, {309, 3.037f, false},
    {323, 3.038f, false}, {355, 3.039f, false}, {381, 3.040f, false}, {233, 3.135f, false}, {87, 3.136f, false},
    {15, 3.001f, false}, {16, 3.002f, false}, {399, 3.003f, false}, {400, 3.004f, false}, {401, 3.005f, false},
    {403, 3.006f, false}, {424, 3.007f, false}, {448, 3.008f, false}, {472, 3.009f, false}, {496, 3.010f, false},
    {520, 3.011f, false}, {528, 3.012f, false}, {536, 3.013f, false}, {539, 3.014f, false},
    // The trigger records' entry takes its text again whenever its evaluation
    // is offered; dimmed before that, it would show no text of its own.
    {325, 7.023f, false},
};
// None of these ids is in the two removal lists, so these texts can follow the removals. Row 568
// has a second role: SetupMenu removes item 574 when it reaches that row, so the row must stay
// here and after 574.
const MenuText kTextsAfterRemovals[] = {
    {542, 3.041f, true},  {557, 3.042f, true},  {569, 3.043f, false}, {571, 3.044f, false}, {572, 3.045f, false},
    {573, 3.046f, false}, {574, 3.047f, false}, {558, 3.015f, false}, {560, 3.048f, false}, {561, 3.049f, false},
    {562, 3.050f, false}, {563, 3.016f, false}, {566, 3.083f, false}, {565, 3.051f, false}, {567, 3.052f, false},
    {568, 3.053f, false}, {576, 3.054f, false}, {577, 3.055f, false}, {579, 3.056f, false}, {581, 3.057f, false},
    {582, 3.058f, true},  {583, 3.059f, false}, {584, 3.060f, false}, {589, 3.061f, false}, {590, 3.079f, false},
    {591, 3.080f, false}, {596, 3.062f, false}, {587, 3.063f, false}, {586, 3.064f, false}, {593, 3.065f, false},
    {588, 3.066f, false}, {594, 3.067f, false}, {598, 3.069f, true},  {605, 3.070f, false}, {604, 3.071f, false},
    {606, 3.072f, true},  {628, 3.073f, false}, {629, 3.074f, false}, {631, 3.075f, false}, {627, 3.076f, false},
    {632, 3.077f, false}, {607, 3.078f, false}, {630, 3.081f, false}, {633, 3.082f, true},  {634, 3.086f, false},
    // The Graph menu 542 has its title (3.041) above and is no item: the
    // published list's second text for it (3.087, the same "&Graph") would
    // name an item that does not exist.
    {543, 3.088f, false}, {544, 3.089f, false}, {545, 3.090f, false}, {547, 3.091f, false},
    {548, 3.092f, false}, {549, 3.093f, false}, {552, 3.094f, false}, {551, 3.095f, false}, {550, 3.096f, false},
    {555, 3.097f, false}, {556, 3.099f, false}, {554, 3.101f, false}, {612, 3.017f, false}, {614, 3.018f, false},
    {616, 3.019f, false}, {617, 3.020f, false}, {618, 3.021f, false}, {620, 3.022f, false}, {621, 3.023f, false},
    {622, 3.131f, false}, {624, 3.132f, false}, {625, 3.133f, false}, {626, 3.134f, false},
};
// Except for 402, each of these has its text set from the first table before SetupMenu discards
// it.
const int kRemovedForTypes1And4[] = {399, 400, 401, 402, 403, 424, 448, 472, 496, 528, 520, 536, 539};
// The published type-2 list also names 385, which every type has lost already.
const int kRemovedForType2[] = {18, 87, 112, 130, 233, 267, 309, 323, 355, 381};
const int kLocalDriveItem = 574;
const int kAfterLocalDrive = 568;

// The text is copied into a local buffer because InserModelName works on it in place for items 9
// and 563. A text longer than the buffer is cut.
void set_text(const MenuText &row) {
  char text[kNameSize];
  std::snprintf(text, sizeof text, "%s", LRST(row.message));
  if (row.item == 9 || row.item == 563) InserModelName(text);
  if (row.isMenu)
    SetMenuBarAttribute(g_MenuHandle, row.item, ATTR_MENU_NAME, text);
  else
    SetMenuBarAttribute(g_MenuHandle, row.item, ATTR_ITEM_NAME, text);
}

// The list of recent files, newest first. paths and items share an index, but an item id belongs
// to its slot: when the order changes, the paths move and the ids stay. An id or separator of 0
// means that nothing was created yet.
struct RecentFiles {
  char paths[kRecentFilesMax][kRecentPathSize];
  int items[kRecentFilesMax];
  int separator;
  int count;
};
RecentFiles g_recent{};

}  // namespace

// The menu bar from which the type's feeder and local-drive entries went:
// the program type may change later, the bar keeps what it lost.
static int g_trimmedBar = 0;
// The menu bar from which type 2 took the quantity evaluations (with their
// submenus), kept the same way.
static int g_withoutQuantitiesBar = 0;

static bool removes_for_types_1_and_4(void) {
  int type = Get_ProgrammType();
  return type == 1 || type == 4;
}
// Compares bar handles instead of asking for the program type, so the answer follows what was
// removed from the bar. If bar 7 was trimmed, this is false while g_MenuHandle is 7 and true once
// another bar is loaded under a different handle.
bool MainMenu_KeepsFeederEntries(void) { return g_trimmedBar == 0 || g_trimmedBar != g_MenuHandle; }
// The same answer serves both, because SetupMenu removes the feeder entries and the local-drive
// item under the one trim flag.
bool MainMenu_KeepsLocalDrive(void) { return MainMenu_KeepsFeederEntries(); }
bool MainMenu_KeepsQuantityEvaluations(void) {
  return g_withoutQuantitiesBar == 0 || g_withoutQuantitiesBar != g_MenuHandle;
}

// Needs g_MenuHandle to be loaded already; DiplayMainPanel calls it right after loading the bar,
// and the language choice calls it again. If the language cannot be initialised, the menu and the
// recent files stay as they are.
void SetupMenu(void) {
  if (SpracheInitialisieren() == -1) return;
  int type = Get_ProgrammType();
  RecentlyUsedVerwalten(0, 0, nullptr);
  for (const MenuText &row : kTextsBeforeRemovals) set_text(row);
  DiscardMenuItem(g_MenuHandle, 385);
  const bool trim = removes_for_types_1_and_4();
  g_trimmedBar = trim ? g_MenuHandle : 0;
  if (trim)
    for (int item : kRemovedForTypes1And4) DiscardMenuItem(g_MenuHandle, item);
  g_withoutQuantitiesBar = type == 2 ? g_MenuHandle : 0;
  if (type == 2)
    for (int item : kRemovedForType2) DiscardMenuItem(g_MenuHandle, item);
  for (const MenuText &row : kTextsAfterRemovals) {
    set_text(row);
    // For types 1 and 4, item 574 gets its text a few rows earlier and goes here, once row 568 is
    // done.
    if (row.item == kAfterLocalDrive && !row.isMenu && trim)
      DiscardMenuItem(g_MenuHandle, kLocalDriveItem);
  }
}

// ---- Recent files ("RecentlyUsed", "File0" .. "File3").

static void write_recent_files(void) {
  // The index is the order: File0 holds the newest path, and mode 0 reads the keys back in the
  // same sequence.
  for (int k = 0; k < g_recent.count; k++) {
    char key[16];
    std::snprintf(key, sizeof key, "File%d", k);
    WriteAppIniFile("RecentlyUsed", key, g_recent.paths[k], 0);
  }
}

static void show_recent_files(void) {
  for (int k = 0; k < g_recent.count; k++) {
    // The separator is inserted once, directly before the Exit item. New entries are then placed
    // before the separator, so slots 0 to 3 appear from top to bottom.
    if (g_recent.separator == 0 && k == 0) g_recent.separator = InsertSeparator(g_MenuHandle, kFileMenu, kFileExitItem);
    // Shortening changes the text, so it works on a copy; the full path must remain in the list
    // for comparing, saving and handing back.
    char shown[kRecentPathSize + 64];
    std::snprintf(shown, sizeof shown, "%s", g_recent.paths[k]);
    PfadAusdrueckeVerkuerzen(shown, 3);
    // A slot that already has an item is only renamed, which is how a new order becomes visible
    // without rebuilding the menu.
    if (g_recent.items[k] > 0)
      SetMenuBarAttribute(g_MenuHandle, g_recent.items[k], ATTR_ITEM_NAME, shown);
    else
      g_recent.items[k] = NewMenuItem(g_MenuHandle, kFileMenu, shown, g_recent.separator, 0, MenuCallback,
                                      const_cast<char *>("FileRecentlyUsed"));
  }
}

// Any mode other than 0 and 1 acts like 2. All successful calls end by saving and showing the
// list, and the result is 0 when the list is empty.
int RecentlyUsedVerwalten(int mode, int itemId, char *path) {
  if (mode == 0) {
    // The items must be discarded before g_recent is cleared, since it holds the only record of
    // their ids.
    for (int k = 0; k < kRecentFilesMax; k++)
      if (g_recent.items[k] > 0) DiscardMenuItem(g_MenuHandle, g_recent.items[k]);
    if (g_recent.separator > 0) DiscardMenuItem(g_MenuHandle, g_recent.separator);
    g_recent = RecentFiles{};
    for (int k = 0; k < kRecentFilesMax; k++) {
      char key[16], value[kIniValueMax + 1] = "";
      std::snprintf(key, sizeof key, "File%d", k);
      ReadAppIniFile("RecentlyUsed", key, value, "", 0);
      Trim(value);
      // A value longer than a path is no file this program wrote.
      if (value[0] == '\0' || std::strlen(value) >= kRecentPathSize) continue;
      // Advancing count only for accepted values closes gaps: if File1 is empty, the path from
      // File2 lands in slot 1. The length check above leaves room for the terminator.
      std::strcpy(g_recent.paths[g_recent.count++], value);
    }
  } else {
    char chosen[kRecentPathSize] = "";
    if (mode == 1) {
      int entry = -1;
      for (int k = 0; k < g_recent.count; k++)
        if (g_recent.items[k] == itemId) entry = k;
      if (entry < 0) return -1;
      std::strcpy(chosen, g_recent.paths[entry]);
      // The caller's buffer must hold kRecentPathSize characters. It is filled before the file
      // check, so the caller has the name even when -1 reports a missing file; the list is then
      // unchanged.
      if (path) std::strcpy(path, chosen);
      if (IstFileVorhanden(chosen, 0) != 0) return -1;
    } else {
      if (!path) return -1;
      std::snprintf(chosen, sizeof chosen, "%s", path);
    }
    // Looks for the path in the list so that choosing it again moves it instead of adding it
    // twice. The comparison is exact, including upper and lower case.
    int position = -1;
    for (int k = 0; k < g_recent.count; k++)
      if (g_recent.items[k] > 0 && std::strcmp(g_recent.paths[k], chosen) == 0) position = k;
    if (position < 0) {
      // A new path takes one more slot while there is room; with four entries, position is 3 and
      // the oldest path is overwritten.
      if (g_recent.count < kRecentFilesMax) g_recent.count++;
      position = g_recent.count - 1;
    }
    // Copies from the back so that no path is overwritten before it has moved. Choosing C from A,
    // B, C gives position 2 and the order C, A, B. The local copy in chosen is needed because the
    // shift overwrites the slot it came from.
    for (int k = position; k > 0; k--) std::strcpy(g_recent.paths[k], g_recent.paths[k - 1]);
    std::strcpy(g_recent.paths[0], chosen);
  }
  write_recent_files();
  show_recent_files();
  return g_recent.items[0];
}

// ---- Language choice.

void Menu_Options_Choose_Proc(int, int, void *callbackData, int) {
  const char *key = static_cast<const char *>(callbackData);
  // The key becomes part of a file name, so only one to four letters or digits are accepted; "en"
  // would give msg_en.dat.
  bool plainKey = key && *key && std::strlen(key) <= 4;
  for (const char *c = key; plainKey && *c; c++) plainKey = std::isalnum(static_cast<unsigned char>(*c)) != 0;
  if (plainKey) {
    char fileName[32], source[MAX_PATHNAME_LEN], target[MAX_PATHNAME_LEN];
    std::snprintf(fileName, sizeof fileName, "msg_%s.dat", key);
    MessageFilePath(fileName, source);
    MessageFilePath("message.dat", target);
    CopyFile(source, target);
  }
  // Runs for a rejected key too; the menu is then set up again with message.dat left as it was.
  SetupMenu();
}

// ---- Main panel.

int MainPanelCallBack(int panel, int event, void *, int eventData1, int) {
  enum { kDeveloperKey = 0x5004F, kMinHeight = 600, kMinWidth = 800 };
  switch (event) {
    case EVENT_KEYPRESS:
      if (eventData1 == kDeveloperKey && get_verbindflag(4)) services::cv2_avg_online();
      break;
    case EVENT_CLOSE: ShutDownProgram(); break;
    case EVENT_PANEL_SIZE: {
      int height = 0, width = 0, zoom = 0;
      GetPanelAttribute(panel, ATTR_HEIGHT, &height);
      GetPanelAttribute(panel, ATTR_WIDTH, &width);
      GetPanelAttribute(panel, ATTR_WINDOW_ZOOM, &zoom);
      // Only a panel that is neither maximised nor minimised is held to the minimum, and only the
      // side that is too short grows: 500 by 1024 becomes 600 by 1024.
      if (zoom == VAL_NO_ZOOM && (height < kMinHeight || width < kMinWidth))
        SetPanelSize(panel, height < kMinHeight ? kMinHeight : height, width < kMinWidth ? kMinWidth : width);
      // The child area and the status line are laid out after the size correction and before the
      // children below, which are fitted to the new area.
      MySetChildpanelPosition(-1);
      StatusZeile_Formatieren(0);
      // Index -1 returns the number of panels in the collection, and it is asked again on each
      // round.
      for (int index = 0; index < PanelCollection_GetPanelFromIndex(-1); index++) {
        int child = PanelCollection_GetPanelFromIndex(index), state = 0, restore = 0, maximise = 0;
        PanelCollection_GetAttribute(child, kPanelAttrMaxState, &state);
        if (state != 2) continue;
        PanelCollection_GetAttribute(child, kPanelAttrRestoreCtrl, &restore);
        PanelCollection_GetAttribute(child, kPanelAttrMaximiseCtrl, &maximise);
        services::SetWindowToMaxOrNorm(child, maximise, restore, 2);
      }
      break;
    }
    default: break;
  }
  // Returning 0 lets the library go on with its own handling of the event.
  return 0;
}

// Other modes leave the flag as it was, so the caller must initialise it.
void setNullPointFlag(int mode, int *flag) {
  if (mode == 0) *flag = 1;
}

void MainMenu_ResetForTests(void) {
  // Forgets the item ids without discarding the items, so the menu bar itself has to be reset
  // separately.
  g_recent = RecentFiles{};
  g_trimmedBar = 0;
}
