// The settings editor's own buttons: the instrument choice, the automatic or
// manual trigger, Initialise, Save, Print and Close, and the two commands on
// the connected recorder (the initialisation dialog, the download for
// evaluation). The shell builds the editor (panel 14 of "vlm695.uir") and
// reaches these through its services.
#pragma once

// Controls of the editor panel that this module drives.
enum {
  kEditorInitialize = 3,
  kEditorSave = 4,
  kEditorClose = 5,
  kEditorTriggerPanel = 10,  // trigger-dependent (T1)
  kEditorTimePanel = 11,     // generation-dependent (G1)
  kEditorHardwarePanel = 12,
  kEditorCbemaPanel = 13,    // generation-dependent (G2)
  kEditorRecModePanel = 15,  // trigger-dependent (T2)
  kEditorFirstGeneration = 16,
  kEditorSecondGeneration = 17,
  kEditorPrint = 22,
  kEditorAutomatic = 24,
  kEditorManual = 25,
};
// The recorder initialisation dialog, panel 4 of "vlm695.uir".
enum {
  kInitDialogPanel = 4,
  kInitDialogName = 2,
  kInitDialogConfirm = 3,
  kInitDialogCancel = 4,
  kInitDialogText = 5,
  kInitDialogStation = 6,
};
// Buttons of the main tool bar this module dims: the download, the editor.
enum { kToolbarDownload = 4, kToolbarEditor = 8 };

int Editor_SelectCorvan1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Editor_SelectCorvan2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Sets the trigger mode (1 automatic) on the open editor and stores it in
// `automatic`; the second generation always gets the manual trigger.
int AutoTriggerOnOff(int on);
int Editor_AutoTriggerON(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Editor_ManuelTriggerON(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_Initialize(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_Save(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int drucken_def(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Opens the initialisation dialog for the connected recorder: 0, or -1 (and
// a message) when no recorder is connected.
int start_initpanel(void);
// The definition name proposed for a definition file: its name without the
// last extension, "Default" when the recorder cannot take that name (more
// than 8 characters, or others than digits, letters and '_'); empty for an
// empty path.
void InitDialog_ProposedName(const char *definitionPath, char *name, int size);
// The texts of the initialisation dialog for the recorder of this station name.
void InitDialog_Caption(int dialog, const char *station);
// Downloads a measurement: into the definition's folder when an evaluation
// is open, else wherever the user chooses.
int start_eval(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Installs the callbacks of the editor's buttons on a newly built editor.
void SettingsEditorEntry_BindEditor(int editorPanel);
void SettingsEditorEntry_RegisterCallbacks(void);
