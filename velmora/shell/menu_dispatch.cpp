// The main menu dispatcher: file entries with the steps after opening, the
// evaluation shortcuts, the recorder entries, firmware installation by
// program type and device kind, and the recorder restart.
#include <cstdio>
#include <cstring>
#include <string>

#include "connection_services.h"
#include "custom_strings.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "file_menu.h"
#include "main_window.h"
#include "menu_state.h"
#include "messages.h"
#include "panel_collection.h"
#include "printlst.h"
#include "program_type.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "startup_screen.h"
#include "stations/station_list.h"
#include "velmora_main.h"
#include "vlm695.h"

namespace {

// Both texts are copied into local buffers first, because Convert_String rewrites the body in
// place. Texts longer than kMessageResultSize - 1 characters are cut.
void show_message(int titleSection, int titleEntry, int section, int entry) {
  char title[kMessageResultSize], text[kMessageResultSize];
  std::snprintf(title, sizeof title, "%s", LRS(titleSection, titleEntry));
  std::snprintf(text, sizeof text, "%s", LRS(section, entry));
  Convert_String(text, 0);
  MessagePopup(title, text);
}

// Takes the result of Menu_File_Open_Proc. A negative result changes nothing. 0 starts the
// evaluation and 1 goes to Edit_Proc; other results only clear Zeit_On_Off and close the two
// panels.
void after_open(int result) {
  if (result < 0) return;
  const int off = 0;
  services::put_int("Zeit_On_Off", 1, &off);
  // Both panels are closed through their own callbacks with EVENT_COMMIT, as if their button had
  // been pressed, before the newly opened file gets its windows.
  if (int panel = PanelCollection_ExistPanel("SETTING")) services::Setting_Close(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
  if (int panel = PanelCollection_ExistPanel("TRANSFER")) services::Transfer_Pan_Close(panel, 17, EVENT_COMMIT, nullptr, 0, 0);
  if (result == 0) {
    services::Auswert_Panel_Start_Proc();
    MySetCtrlAttribute(0, 0, 0, 0);
  } else if (result == 1) {
    if (int *cell = MainMenu_EditCell()) *cell = 0;
    MySetCtrlAttribute(0, 0, 0, 1);
    Edit_Proc(0, 0, 0);
  }
}

// Writes the time as blank-separated local fields, for instance "2024 03 05 14 07 09", 19
// characters in the 32-byte buffer.
void put_local_time(const char *key, cvi_time_t t) {
  char text[32];
  std::strftime(text, sizeof text, "%Y %m %d %H %M %S", cvi_localtime(&t));
  services::put_string(key, 1, text);
}

// A new definition starts with a week's measurement from the next full hour.
void new_definition(void) {
  enum { kHour = 3600, kWeek = 604800 };
  // With any result but 0 the stored times stay as they are; only the DimmerFunction call at the
  // end still runs.
  if (Menu_File_Open_Proc(2) == 0) {
    const int off = 0;
    services::put_int("Zeit_On_Off", 1, &off);
    cvi_time_t now = cvi_time(nullptr);
    // The struct is copied because put_local_time calls cvi_localtime again while these fields are
    // still in use.
    struct tm local = *cvi_localtime(&now);
    local.tm_sec = 0;
    // -1 lets the conversion decide on daylight saving time. It is set again before the second
    // cvi_mktime because the first call may fill the flag in.
    local.tm_isdst = -1;
    put_local_time("TimeTrgStart", cvi_mktime(&local));
    local.tm_min = 0;
    local.tm_isdst = -1;
    // At 14:25:40 TimeTrgStart becomes 14:25:00, MeasStart 15:00:00 and MeasEnd 604800 seconds
    // after that. At exactly 14:00:00 the start is still 15:00:00, as a full hour is added in
    // every case.
    cvi_time_t start = cvi_mktime(&local) + kHour;
    put_local_time("MeasStart", start);
    put_local_time("MeasEnd", start + kWeek);
    int *cell = MainMenu_EditCell();
    Edit_Proc(cell ? *cell : 0, 0, 0);
  }
  DimmerFunction(g_MenuHandle, 0);
}

// Acts as a press of the button on the evaluation-set panel: the callback gets the data stored at
// that very button, and the button display is refreshed afterwards.
void evaluation_shortcut(int button) {
  int chooser = services::get_ChooseEvalSetHandle();
  if (chooser <= 0) return;  // no evaluation set to press a button on
  void *data = nullptr;
  GetCtrlAttribute(chooser, button, ATTR_CALLBACK_DATA, &data);
  services::ChooseEvaluationSet(chooser, button, EVENT_COMMIT, data, 0, 0);
  services::Update_ausw_buttons(chooser, button);
}

// The active station's device address (empty without an active station).
std::string device_address(void) {
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  return address;
}

// The rows are tried from top to bottom and only the first one that applies is used, so their
// order is a priority. A recorder type with flags 1 and 4 both set is installed as type 1, not
// type 4.
void install_firmware(void) {
  int t = Get_ProgrammType();
  std::string address = device_address();
  bool recorderType = t == CORVAN1K2K();
  struct Row {
    bool when;
    int type, flag;
  } rows[] = {
      {recorderType && get_verbindflag(1), 1, 1}, {recorderType && get_verbindflag(4), 4, 0},
      {recorderType && get_verbindflag(3), 1, 1}, {t == 2 && get_verbindflag(2), 2, 1},
      {t == 2 && get_verbindflag(6), 2, 1},
  };
  for (const Row &row : rows) {
    if (!row.when) continue;
    if (services::installieren(row.type, address.c_str(), row.flag) != 0 && row.type == 4) {
      // Reconnect to the restarted recorder at once.
      int panel = connection::TransferEthernetPopupPanel(563, "", "", 0);
      // The popup's control 2 supplies its own callback data, so EtherNet_OK receives what a real
      // press of that button would give it.
      void *data = nullptr;
      if (panel > 0) GetCtrlAttribute(panel, 2, ATTR_CALLBACK_DATA, &data);
      connection::EtherNet_OK(panel, 2, EVENT_COMMIT, data, 0, 0);
    }
    // Leaves after the first matching row whatever installieren returned; the message below
    // appears only when no row applied.
    return;
  }
  show_message(47, 120, 47, 119);
}

void restart_recorder(void) {
  if (get_verbindflag(4) && !IsDebugingModeCorvan2Enabled()) {
    MessagePopup_FunctionNotYetAvailable();
    return;
  }
  const char *reply = services::vlmtalk(device_address().c_str(), "BOOT");
  // Popups are removed before the result is shown, since RemovePopup(1) takes down all of them and
  // would remove the message too.
  RemovePopup(1);
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  // Only the first character of the reply counts: 'N' selects one message, anything else, an empty
  // reply included, the other.
  if (reply[0] == 'N')
    show_message(47, 7, 47, 6);
  else
    show_message(47, 9, 47, 8);
}

}  // namespace

// Entries are told apart by item number, except the recent files: their callback data is a text,
// and they are mapped to kItemRecentFile while recentItem keeps the real number for
// Menu_File_Open_Proc.
void MenuCallback(int, int menuItem, void *callbackData, int panel) {
  int recentItem = 0;
  // Item 13 carries the edit cell, not a text.
  if (callbackData && callbackData != MainMenu_EditCell()) {
    // At most 20 characters are copied and 16 compared, so a text with something after
    // "FileRecentlyUsed" matches as well.
    char head[21];
    std::snprintf(head, sizeof head, "%s", static_cast<const char *>(callbackData));
    if (std::strncmp(head, "FileRecentlyUsed", 16) == 0) {
      recentItem = menuItem;
      menuItem = kItemRecentFile;
    }
  }
  int toolbar = GetMainToolbarPanel();
  switch (menuItem) {
    case 3: new_definition(); break;
    case 4: after_open(Menu_File_Open_Proc(0)); break;
    case kItemRecentFile: after_open(Menu_File_Open_Proc(recentItem)); break;
    case kItemCommandLineFile: after_open(Menu_File_Open_Proc(1)); break;
    case 5: Menu_File_Saveas_Proc(); break;
    case 6: druckall_icon(panel, 0, EVENT_COMMIT, nullptr, 0, 0); break;
    case 7: Menu_File_Erase(); break;
    case 9: StarUpScreen_StartPanel(1); break;
    case 13: {
      // The button stays dimmed until DimmerFunction next runs, which enables it again unless a
      // SETTING panel is open.
      SetCtrlAttribute(toolbar, 8, ATTR_DIMMED, 1);
      int *cell = static_cast<int *>(callbackData);
      Edit_Proc(cell ? *cell : 0, 0, 0);
      break;
    }
    case 112: evaluation_shortcut(10); break;
    case 130: evaluation_shortcut(9); break;
    case 267: evaluation_shortcut(5); break;
    case 309: evaluation_shortcut(4); break;
    case 323: evaluation_shortcut(2); break;
    case 579:
      SetWaitCursor(1);
      // The button is dimmed for as long as the transfer runs. connection_entries copies its state
      // to entry 579, so the menu entry is blocked along with it.
      SetCtrlAttribute(toolbar, 4, ATTR_DIMMED, 1);
      services::Transfer_Proc(0, "", "");
      SetCtrlAttribute(toolbar, 4, ATTR_DIMMED, 0);
      SetWaitCursor(0);
      break;
    case 586: services::CorvanZeitEinstellen(); break;
    case 590:
      if (get_verbindflag(4) && !IsDebugingModeCorvan2Enabled())
        MessagePopup_FunctionNotYetAvailable();
      else
        services::AlarmOptionConfiguration();
      break;
    case 591: services::GpsOptionConfiguration(); break;
    case 593: install_firmware(); break;
    case 594: restart_recorder(); break;
    case 627: start_def_choose(); break;
    case 628: config_stations(1); break;
    case 630: toggle_excel_status(1); break;
    case 631: services::config_graphcolor(0, 0); break;
    case 632: services::Start_ExportConfig(); break;
    case 634: DisplayAboutWindow(); break;
    default: break;
  }
}

void MessagePopup_FunctionNotYetAvailable(void) {
  char title[kMessageResultSize];
  std::snprintf(title, sizeof title, "%s", LRS(47, 172));
  MessagePopup(title, LRS(47, 173));
}

// ---- Tool-bar twins and the small callbacks.

int druckall_icon(int, int, int event, void *, int, int) {
  // Menu item 6 calls this with EVENT_COMMIT too, so both ways of printing share these steps.
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  set_printer_attributes(GetParentPanel());
  print_dialog_start(GetParentPanel(), 0, 0, nullptr);
  SetWaitCursor(0);
  return 0;
}

// Sends a tool-bar press down the menu's path. The null callback data keeps MenuCallback from
// taking it for a recent file.
static int file_entry(int event, int item) {
  if (event == EVENT_COMMIT) MenuCallback(0, item, nullptr, 0);
  return 0;
}
int speichern(int, int, int event, void *, int, int) { return file_entry(event, 5); }
int iconopen(int, int, int event, void *, int, int) { return file_entry(event, 4); }
int iconnew(int, int, int event, void *, int, int) { return file_entry(event, 3); }

int start_ascii(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) services::Start_Ascii_Eval();
  return 0;
}
// A menu callback has no event argument, so unlike start_ascii there is nothing to filter.
void menu_start_ascii(int, int, void *, int) { services::Start_Ascii_Eval(); }
