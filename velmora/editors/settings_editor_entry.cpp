/*
 * Handles the commits of the settings editor's own buttons and opens the recorder dialog and the
 * download. Choosing a generation stores it as the settings' property and as DeviceType, adjusts
 * which buttons are dimmed, sets the trigger mode and discards open sub-panels. The handle
 * newpanel ties the parts together: the trigger code reaches the editor through it, and closing
 * that editor sets it to 0. SettingsEditorEntry_BindEditor must run for each newly built editor,
 * since it attaches the handlers to that panel's controls.
 */
#include "settings_editor_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "instrument_type.h"
#include "memory_panel.h"
#include "settings_launchers.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/file_menu.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "shell/status_line.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {
const char kPanelFile[] = "vlm695.uir";
const char kDefaultName[] = "Default";
const int kRecorderNameMax = 8;
// A nudge of the evaluation's time cursors makes an open evaluation recompute.
const double kCursorNudge = 0.001;

std::string text(int section, int entry) { return LRS(section, entry); }

// Recorders and the transfer drive that stands in for one.
bool recorder_connected(void) {
  for (int kind : {1, 2, 3, 4, 6})
    if (get_verbindflag(kind)) return true;
  return false;
}

void show_message(int titleEntry, int textEntry) {
  std::string title = text(7, titleEntry);
  char body[kMessageResultSize];
  std::snprintf(body, sizeof body, "%s", LRS(7, textEntry));
  Convert_String(body, 0);
  MessagePopup(title.c_str(), body);
}

void dim_toolbar_button(int button, int dimmed) {
  if (int toolbar = GetMainToolbarPanel()) SetCtrlAttribute(toolbar, button, ATTR_DIMMED, dimmed);
}

// A handle of 0 or below is skipped, so callers may pass the editor without checking that it is
// open.
void dim(int panel, int control, int dimmed) {
  if (panel > 0) SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed);
}

void set_pair(int panel, int onControl, int offControl) {
  if (panel <= 0) return;
  SetCtrlVal(panel, offControl, 0);
  SetCtrlVal(panel, onControl, 1);
}
}  // namespace

// The property is set before AutoTriggerOnOff runs, because that function reads it; with the
// second generation still in place a stored automatic mode would be forced to manual. Open
// sub-panels go last, so none stays on screen filled for the other generation.
int Editor_SelectCorvan1(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  set_pair(panel, kEditorFirstGeneration, kEditorSecondGeneration);
  Property_SetCorvanTypeForSettings(kInstrumentFirstGeneration);
  const int deviceType = kInstrumentFirstGeneration;
  put_int("DeviceType", 1, &deviceType);
  dim(panel, kEditorTimePanel, 0);
  dim(panel, kEditorCbemaPanel, 0);
  // A definition without a stored mode gets the manual trigger.
  int automatic = 0;
  if (get_int("automatic", 1, &automatic) != 0) automatic = 0;
  AutoTriggerOnOff(automatic);
  SettingRemoveAllSubPanels();
  return 0;
}

int Editor_SelectCorvan2(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  set_pair(panel, kEditorSecondGeneration, kEditorFirstGeneration);
  Property_SetCorvanTypeForSettings(kInstrumentSecondGeneration);
  const int deviceType = kInstrumentSecondGeneration;
  put_int("DeviceType", 1, &deviceType);
  dim(panel, kEditorTimePanel, 1);
  dim(panel, kEditorCbemaPanel, IsDebugingModeCorvan2Enabled() ? 0 : 1);
  const int off = 0;
  // Switched off together with the dimming of the time panel's button. Choosing the first
  // generation again enables the button but does not set this key back.
  put_int("Zeit_On_Off", 1, &off);
  // This stores 0 over an automatic mode of 1, so switching to the second generation and back
  // leaves the first on manual trigger.
  AutoTriggerOnOff(0);
  SettingRemoveAllSubPanels();
  return 0;
}

// Only 1 counts as automatic, and then the trigger and recording-mode buttons are dimmed. The mode
// is stored even with no editor open, and the value written is the one after the second
// generation's override: a call with 1 stores 0 there.
int AutoTriggerOnOff(int on) {
  int editor = newpanel;
  bool secondGeneration = Property_GetCorvanTypeForSettings() == kInstrumentSecondGeneration;
  // The second generation has no automatic trigger: manual, and no choice shown.
  if (secondGeneration) on = 0;
  if (editor > 0) {
    for (int control : {kEditorAutomatic, kEditorManual})
      SetCtrlAttribute(editor, control, ATTR_VISIBLE, secondGeneration ? 0 : 1);
    dim(editor, kEditorTriggerPanel, on == 1);
    dim(editor, kEditorRecModePanel, on == 1);
    if (on == 1)
      set_pair(editor, kEditorAutomatic, kEditorManual);
    else
      set_pair(editor, kEditorManual, kEditorAutomatic);
  }
  put_int("automatic", 1, &on);
  return 0;
}

int Editor_AutoTriggerON(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) AutoTriggerOnOff(1);
  return 0;
}

int Editor_ManuelTriggerON(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) AutoTriggerOnOff(0);
  return 0;
}

int Setting_Initialize(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_DefFileLoaded = 0;
  start_initpanel();
  return 0;
}

int Setting_Save(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) Menu_File_Saveas_Proc();
  return 0;
}

int drucken_def(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) EinstellungenDrucken();
  return 0;
}

// The person closes the editor with a typed description not yet saved:
// save it, discard it or stay. False: the editor stays open.
static bool may_close_with_description(int panel) {
  if (!Description_Unsaved(panel)) return true;
  // The values follow the order of the button labels passed to the popup, since its answer is
  // compared with them.
  enum { kSave = 1, kDiscard = 2, kStay = 3 };
  std::string title = text(7, 195), save = text(7, 197), discard = text(7, 198), stay = text(7, 199);
  char body[kMessageResultSize];
  std::snprintf(body, sizeof body, "%s", LRS(7, 196));
  Convert_String(body, 0);
  int answer = GenericMessagePopup(title.c_str(), body, save.c_str(), discard.c_str(), stay.c_str(), nullptr, 0, 0,
                                   VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN3);
  if (answer == kDiscard) return true;
  // A save that was cancelled or failed keeps the editor and its text.
  return answer == kSave && Menu_File_Saveas_Proc() == 0;
}

// The question comes before any change, so staying leaves editor, tool bar and sub-panels
// untouched. After that the sub-panels go first, and newpanel is set to 0 before its panel is
// discarded, so that it does not keep a dead handle. The tool bar's editor button becomes usable
// again.
int Setting_Close(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The program's own closing (control 0) has asked its questions already.
  if (control != 0 && !may_close_with_description(panel)) return 0;
  services::Move_FileTypePanel_CursorPosition(kCursorNudge);
  g_DefFileLoaded = 0;
  dim_toolbar_button(kToolbarEditor, 0);
  SettingRemoveAllSubPanels();
  StatusZeile_InsertFileName("");
  if (panel == newpanel) newpanel = 0;
  MyDiscardPanel(panel);
  return 0;
}

void InitDialog_ProposedName(const char *definitionPath, char *name, int size) {
  if (size <= 0) return;
  char drive[MAX_DRIVENAME_LEN] = "", directory[MAX_DIRNAME_LEN] = "", file[MAX_FILENAME_LEN] = "";
  // A null path counts as an empty one, and a failed split leaves no file name; both then propose
  // an empty name.
  if (SplitPath(definitionPath ? definitionPath : "", drive, directory, file) != 0) file[0] = '\0';
  // InstrRev counts from 1 and gives 0 for no dot. For net.def the dot is at 4, so the text is cut
  // at index 3 and net remains; substation.def leaves ten characters, over the limit, and becomes
  // Default.
  if (int dot = InstrRev(file, ".", static_cast<int>(std::strlen(file)))) file[dot - 1] = '\0';
  bool fits = std::strlen(file) <= static_cast<size_t>(kRecorderNameMax);
  for (const char *c = file; fits && *c; c++)
    if (convertchar(c)) fits = false;
  std::snprintf(name, static_cast<size_t>(size), "%s", fits ? file : kDefaultName);
}

int start_initpanel(void) {
  char station[260] = "";
  ActiveStation_GetHostName(station);
  if (!recorder_connected()) {
    show_message(112, 113);
    return -1;
  }
  // Over the main window, as every other dialog of the program opens.
  int dialog = LoadPopupPanelAndCenterItToMainPanel(kPanelFile, kInitDialogPanel, g_MainPanelHandle, 1);
  if (dialog < 0) return dialog;
  InitDialog_Caption(dialog, station);
  char name[MAX_FILENAME_LEN];
  InitDialog_ProposedName(g_DefFileName, name, sizeof name);
  SetCtrlVal(dialog, kInitDialogName, name);
  // Shown only once the texts and the name are in place. InstallPopup returns without waiting for
  // the user, so 0 means the dialog is open, not confirmed.
  InstallPopup(dialog);
  return 0;
}

void InitDialog_Caption(int dialog, const char *station) {
  SetPanelAttribute(dialog, ATTR_TITLE, text(7, 114).c_str());
  SetCtrlAttribute(dialog, kInitDialogConfirm, ATTR_LABEL_TEXT, text(7, 116).c_str());
  SetCtrlAttribute(dialog, kInitDialogCancel, ATTR_LABEL_TEXT, text(7, 117).c_str());
  char hint[kMessageResultSize];
  std::snprintf(hint, sizeof hint, "%s", text(7, 118).c_str());
  Convert_String(hint, 0);  // its lines, as the dialog's width holds them
  SetCtrlVal(dialog, kInitDialogText, hint);
  // The extra 300 bytes take the station name, for which start_initpanel has a buffer of 260.
  char line[kMessageResultSize + 300];
  FillMessagePlaceholder(line, sizeof line, text(7, 119).c_str(), "%s", station);
  Convert_String(line, 0);
  SetCtrlVal(dialog, kInitDialogStation, line);
  SetCtrlAttribute(dialog, kInitDialogStation, ATTR_TEXT_COLOR, VAL_RED);
}

int start_eval(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (!recorder_connected()) {
    show_message(121, 120);
    return 0;
  }
  SetWaitCursor(1);
  // Dimmed while the transfer runs so that the tool bar cannot start a second one; both branches
  // end at the lines that undo it.
  dim_toolbar_button(kToolbarDownload, 1);
  if (PanelCollection_ExistPanel("AUSWERT")) {
    char drive[MAX_DRIVENAME_LEN] = "", directory[MAX_DIRNAME_LEN] = "", file[MAX_FILENAME_LEN] = "";
    SplitPath(g_DefFileName, drive, directory, file);
    size_t length = std::strlen(directory);
    if (length > 0) directory[length - 1] = '\0';  // the trailing separator
    std::string destination = std::string(drive) + directory;
    services::Transfer_Proc(1, destination.c_str(), file);
  } else {
    services::Transfer_Proc(0, "", "");
  }
  SetWaitCursor(0);
  dim_toolbar_button(kToolbarDownload, 0);
  return 0;
}

// Wires this module's handlers and the sub-panel launchers in one table. A button added to the
// editor needs a row here, with its control number and a handler of the same signature.
void SettingsEditorEntry_BindEditor(int editorPanel) {
  static const struct {
    int control;
    CtrlCallbackPtr callback;
  } buttons[] = {{kEditorSave, Setting_Save},
                 {kEditorClose, Setting_Close},
                 {kEditorPrint, drucken_def},
                 {kEditorFirstGeneration, Editor_SelectCorvan1},
                 {kEditorSecondGeneration, Editor_SelectCorvan2},
                 {kEditorAutomatic, Editor_AutoTriggerON},
                 {kEditorManual, Editor_ManuelTriggerON},
                 {kEditorNominalPanel, Setting_NominalPanel_Start},
                 {kEditorTriggerPanel, Setting_TriggerPanel_Start},
                 {kEditorTimePanel, Setting_TimePanel_Start},
                 {kEditorMemoryPanel, Setting_MemoryPanel_Start},
                 {kEditorHardwarePanel, Setting_HardWarePanel_Start},
                 {kEditorRecModePanel, Setting_RecModePanel_Start},
                 {kEditorCbemaPanel, Setting_CbemaPanel_Start},
                 {kEditorMemoryM4, Setting_MemoryPanel_M4_Start},
                 {kEditorHardwareM4, Setting_HardWarePanel_M4_Start},
                 {kEditorFeedersM4, Setting_LinePanel_M4_Start}};
  for (const auto &b : buttons) InstallCtrlCallback(editorPanel, b.control, b.callback, nullptr);
}

void SettingsEditorEntry_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(Editor_SelectCorvan1), CVI_CTRL_CALLBACK(Editor_SelectCorvan2),
      CVI_CTRL_CALLBACK(Editor_AutoTriggerON), CVI_CTRL_CALLBACK(Editor_ManuelTriggerON),
      CVI_CTRL_CALLBACK(Setting_Initialize),   CVI_CTRL_CALLBACK(Setting_Save),
      CVI_CTRL_CALLBACK(drucken_def),          CVI_CTRL_CALLBACK(Setting_Close),
      CVI_CTRL_CALLBACK(start_eval)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
