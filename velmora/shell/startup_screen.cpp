// The start-up screen keeps nothing but two settings in program.ini: whether
// it shows at start-up and the last chosen interface.
#include "startup_screen.h"

#include <cstdio>
#include <initializer_list>

#include "connection_services.h"
#include "control_layout.h"
#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "messages.h"
#include "shell_services.h"
#include "stations/station_list.h"
#include "velmora_main.h"
#include "version_info.h"
#include "vlm695.h"

namespace {
const char kSection[] = "PROGRAM";
const char kDoNotShow[] = "StartUpScreen_DoNotShow";
const char kInterface[] = "StartUpScreen_InterfaceTyp";
enum { kPanel = 1, kDoNotShowBox = 17 };
// Interface number -> its choice control: Ethernet, USB, RS232, modem.
const int kInterfaceControls[] = {14, 13, 9, 8};

// The value starts at 0, so a read that leaves it untouched means "show the screen" for one key
// and Ethernet for the other.
int stored(const char *key) {
  int value = 0;
  ReadAppIniFile_Integer(kSection, key, &value, 0);
  return value;
}

// Takes off the topmost popup, which must therefore be this screen. The panel is hidden but stays
// loaded, so the caller has to discard it; drawing at once keeps the screen from lingering while a
// slow action runs.
void close_screen(int panel) {
  RemovePopup(0);
  HidePanel(panel);
  ProcessDrawEvents();
}

// Answers the interface number 0 to 3, not the control: with control 9 switched on the result is
// 2. The first one found on wins, and -1 means that none is.
int chosen_interface(int panel) {
  for (int k = 0; k < 4; k++) {
    int on = 0;
    GetCtrlVal(panel, kInterfaceControls[k], &on);
    if (on) return k;
  }
  return -1;
}
}  // namespace

// The result is 0 whether the screen was skipped, failed to load or is showing, so a caller cannot
// tell these apart.
int StarUpScreen_StartPanel(int forced) {
  int doNotShow = stored(kDoNotShow);
  if (doNotShow && !forced) return 0;
  int panel = LoadPopupPanelAndCenterItToMainPanel("StartUpScreen.uir", kPanel, g_MainPanelHandle, 1);
  if (panel < 0) return 0;
  char title[2 * kMessageResultSize + 8], version[kMessageResultSize];
  std::snprintf(version, sizeof version, "%s", Get_Version_Informationstring(6));
  std::snprintf(title, sizeof title, "%s - [%s]", version, LRS(72, 1));
  SetPanelAttribute(panel, ATTR_TITLE, title);
  // Each row puts an entry of text group 72 on a control, as its label where the flag is true and
  // as its value otherwise. {14, 10, true} makes entry 10 the label of control 14, the Ethernet
  // choice.
  struct Text {
    int control, entry;
    bool label;
  } texts[] = {{21, 16, false}, {16, 2, false}, {15, 3, false}, {18, 9, false}, {14, 10, true}, {13, 11, true},
               {9, 12, true},   {8, 13, true},  {5, 4, true},   {4, 5, true},   {7, 6, true},   {6, 7, true},
               {3, 8, true},    {2, 14, true},  {17, 15, true}};
  for (const Text &t : texts) {
    if (t.label)
      SetCtrlAttribute(panel, t.control, ATTR_LABEL_TEXT, LRS(72, t.entry));
    else
      SetCtrlVal(panel, t.control, LRS(72, t.entry));
  }
  SetCtrlVal(panel, kDoNotShowBox, doNotShow ? 1 : 0);
  int choice = stored(kInterface);
  // The number comes from a file and indexes a table of four, so its range is checked first. With
  // 7 stored, no choice is set here and the panel keeps its own state.
  if (choice >= 0 && choice < 4) StartUpScreen_ChooseInterFace(panel, kInterfaceControls[choice]);
  // Only Ethernet can be chosen; a stored other choice still shows.
  for (int control : {13, 9, 8}) LockControlAndDimmAssociatedLabels(panel, control, 0, 0, 0, 0);
  InstallPopup(panel);
  return 0;
}

// Makes the four controls behave as one choice by setting each of them, and stores the number at
// the match: control 9 switches the others off and writes 2. A control outside the table clears
// all four and leaves the stored number alone.
int StartUpScreen_ChooseInterFace(int panel, int interfaceControl) {
  for (int k = 0; k < 4; k++) {
    SetCtrlVal(panel, kInterfaceControls[k], kInterfaceControls[k] == interfaceControl ? 1 : 0);
    if (kInterfaceControls[k] == interfaceControl) WriteAppIniFile_Integer(kSection, kInterface, k);
  }
  return 0;
}

// Success is judged by connection flag 4 after the dialog has gone, not by what the dialog
// answered. Where no dialog opens, the flag alone decides, so an existing connection counts.
int StarUpScreen_ConnectDevice(int panel) {
  int dialog = 0;
  switch (chosen_interface(panel)) {
    case 0: dialog = connection::ConnectDevice(566); break;
    case 2:
    case 3:
      if (!IsDebugingModeCorvan2Enabled())
        MessagePopup_FunctionNotYetAvailable();
      else
        dialog = connection::ConnectDevice(chosen_interface(panel) == 2 ? 567 : 568);
      break;
    default: break;  // USB opens nothing
  }
  int visible = 0;
  // Keeps the program responsive while the dialog is loaded. The loop ends when the attribute call
  // fails because the panel was discarded; merely hiding the dialog does not end it.
  while (dialog > 0 && GetPanelAttribute(dialog, ATTR_VISIBLE, &visible) >= 0) {
    ProcessDrawEvents();
    ProcessSystemEvents();
  }
  return get_verbindflag(4) ? 0 : -1;
}

int StartUpScreen_Ethernet(int panel, int control, int event, void *, int, int) {
  if (event == EVENT_COMMIT) StartUpScreen_ChooseInterFace(panel, control);
  return 0;
}
int StartUpScreen_USB(int panel, int control, int event, void *d, int a, int b) {
  return StartUpScreen_Ethernet(panel, control, event, d, a, b);
}
int StartUpScreen_RS232(int panel, int control, int event, void *d, int a, int b) {
  return StartUpScreen_Ethernet(panel, control, event, d, a, b);
}
int StartUpScreen_Modem(int panel, int control, int event, void *d, int a, int b) {
  return StartUpScreen_Ethernet(panel, control, event, d, a, b);
}

// The screen leaves before anything else happens; its choice is read from
// the hidden panel, which goes once the action is done.
enum Action { kLive, kDownload, kSetup, kOffline, kView };
static int act(int panel, int event, Action action) {
  if (event != EVENT_COMMIT) return 0;
  close_screen(panel);
  bool connects = action == kLive || action == kDownload || action == kSetup;
  // Offline work and viewing skip the connection because the test stops at its first half. For the
  // others a failed connection opens nothing, and the panel is still discarded below.
  if (!connects || StarUpScreen_ConnectDevice(panel) == 0) {
    switch (action) {
      case kLive: services::MenuCallback_Online(g_MenuHandle, 581, nullptr, 0); break;
      case kDownload: MenuCallback(g_MenuHandle, 579, nullptr, 0); break;
      case kSetup:
      case kOffline: MenuCallback(g_MenuHandle, 3, nullptr, 0); break;
      case kView: MenuCallback(g_MenuHandle, 4, nullptr, 0); break;
    }
  }
  DiscardPanel(panel);
  return 0;
}

int StartUpScreen_Life(int panel, int, int event, void *, int, int) { return act(panel, event, kLive); }
int StartUpScreen_DownLoad(int panel, int, int event, void *, int, int) { return act(panel, event, kDownload); }
int StartUpScreen_Setup(int panel, int, int event, void *, int, int) { return act(panel, event, kSetup); }
int StartUpScreen_SetUpOffLine(int panel, int, int event, void *, int, int) { return act(panel, event, kOffline); }
int StartUpScreen_ViewRecordedData(int panel, int, int event, void *, int, int) { return act(panel, event, kView); }

int StartUpScreen_Cancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) {
    close_screen(panel);
    DiscardPanel(panel);
  }
  return 0;
}

// Stored as soon as the box changes, so the setting holds even if the screen is then cancelled.
int StartUpPanel_DoNotShow(int panel, int control, int event, void *, int, int) {
  if (event == EVENT_COMMIT) {
    int value = 0;
    GetCtrlVal(panel, control, &value);
    WriteAppIniFile_Integer(kSection, kDoNotShow, value);
  }
  return 0;
}

int StartUpScreen_PanelCallBack(int, int, void *, int, int) { return 0; }

// The entry count is worked out from the array, so a new handler needs only its own row.
void StartupScreen_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(StartUpScreen_Ethernet),     CVI_CTRL_CALLBACK(StartUpScreen_USB),
      CVI_CTRL_CALLBACK(StartUpScreen_RS232),        CVI_CTRL_CALLBACK(StartUpScreen_Modem),
      CVI_CTRL_CALLBACK(StartUpScreen_Life),         CVI_CTRL_CALLBACK(StartUpScreen_DownLoad),
      CVI_CTRL_CALLBACK(StartUpScreen_Setup),        CVI_CTRL_CALLBACK(StartUpScreen_SetUpOffLine),
      CVI_CTRL_CALLBACK(StartUpScreen_ViewRecordedData), CVI_CTRL_CALLBACK(StartUpScreen_Cancel),
      CVI_CTRL_CALLBACK(StartUpPanel_DoNotShow),     CVI_PANEL_CALLBACK(StartUpScreen_PanelCallBack),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
