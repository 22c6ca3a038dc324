/*
 * Opens the settings panels from the editor's buttons and closes the feeder hardware popup. The
 * sub-panel launchers follow one order: ignore everything but a commit, remove what is open, then
 * build the requested panel. The M4 launchers skip the removal and call their popup directly. The
 * popup's OK button runs its close step and then shares the discard with Cancel.
 */
#include "settings_launchers.h"

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "feeder_hardware.h"
#include "feeder_memory.h"
#include "feeders.h"
#include "hardware_panel.h"
#include "memory_panel.h"
#include "nominal_limits.h"
#include "recording_panel.h"
#include "shell/file_menu.h"
#include "time_window.h"
#include "tolerance_curves.h"
#include "trigger_panel.h"

int Setting_TriggerPanel_Start(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Removal has to come before the new panel is opened; afterwards it would take that panel away
  // too.
  SettingRemoveAllSubPanels();
  TriggerPanelProc();
  return 0;
}

int Setting_NominalPanel_Start(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SettingRemoveAllSubPanels();
  NominalValues_LoadPanel();
  return 0;
}

int Setting_CbemaPanel_Start(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SettingRemoveAllSubPanels();
  einst_cbema();
  return 0;
}

int Setting_MemoryPanel_Start(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SettingRemoveAllSubPanels();
  Memory_Panel_Proc(0);
  return 0;
}

int Setting_TimePanel_Start(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SettingRemoveAllSubPanels();
  Time_Panel_Proc();
  return 0;
}

int Setting_HardWarePanel_Start(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SettingRemoveAllSubPanels();
  Hardware_Panel_Proc(0);
  return 0;
}

int Setting_RecModePanel_Start(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SettingRemoveAllSubPanels();
  Aufz_Panel_Proc(0);
  return 0;
}

int Setting_MemoryPanel_M4_Start(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) Memory_Panel_Proc_M4();
  return 0;
}

int Setting_HardWarePanel_M4_Start(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) Hardware_Panel_ProcM4();
  return 0;
}

int Setting_LinePanel_M4_Start(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) Abgang_Panel_Proc_M4();
  return 0;
}

// RemovePopup(0) takes only the topmost popup off the screen, so a popup below it stays. The panel
// is then freed, and the remembered handle is dropped only when it was this panel's, because it
// would otherwise refer to a discarded panel.
static void discard_hardware_popup(int panel) {
  RemovePopup(0);
  DiscardPanel(panel);
  if (panel == FeederHardware_Handle()) FeederHardware_ForgetPanel();
}

int HwPanCloseM4(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Runs while the panel still exists; after the discard its controls could no longer be read.
  Hardware_Panel_Close_ProcM4();
  discard_hardware_popup(panel);
  return 0;
}

// Cancel leaves out the close step and only discards.
int HwPanCancelM4(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) discard_hardware_popup(panel);
  return 0;
}

void SettingsLaunchers_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(Setting_TriggerPanel_Start),     CVI_CTRL_CALLBACK(Setting_NominalPanel_Start),     CVI_CTRL_CALLBACK(Setting_MemoryPanel_Start),
      CVI_CTRL_CALLBACK(Setting_CbemaPanel_Start),
      CVI_CTRL_CALLBACK(Setting_TimePanel_Start),        CVI_CTRL_CALLBACK(Setting_HardWarePanel_Start),        CVI_CTRL_CALLBACK(Setting_MemoryPanel_M4_Start),
      CVI_CTRL_CALLBACK(Setting_HardWarePanel_M4_Start), CVI_CTRL_CALLBACK(Setting_LinePanel_M4_Start), CVI_CTRL_CALLBACK(Setting_RecModePanel_Start),
      CVI_CTRL_CALLBACK(HwPanCloseM4),                   CVI_CTRL_CALLBACK(HwPanCancelM4)};
  // The count follows the array, so adding a row is enough.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
