// The export settings: section "EXPORT" of "program.ini" with its defaults
// by program edition and the folders they name, and the settings panel
// ("PROTO_2", panel 11 of "vlm695.uir") where the user picks the item list,
// macro, Word template and archive folder and opens the item list editor.
#pragma once

// Settings panel controls.
enum {
  kProto2Panel = 11,
  kProto2AutoReport = 2,
  kProto2WordTemplate = 3,
  kProto2MacroFile = 4,
  kProto2AddEN50160 = 5,
  kProto2ConfigFile = 6,
  kProto2Editor = 7,
  kProto2Archive = 8,
  kProto2Button9 = 9,
  kProto2Button10 = 10,
  kProto2BrowseTemplate = 11,
  kProto2BrowseMacro = 12,
};

// Fills every empty path key of "EXPORT" with its default and creates the
// folders the keys name; a value already set is kept. Integer keys untouched.
void Export_DefaultPfadeSetzen(void);
// Opens the settings panel. 0.
int Start_ExportConfig(void);
// Automatic-report mode (on 1) or macro mode of the panel. 0.
int SetAutoReport(int panel, int on);

int Proto_2_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Proto_2_Abbruch(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Proto_2_ConfigFilePath(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Proto_2_FindConfigFile(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Proto_2_FindExcelMakro(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Proto_2_FindWordTemplate(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Proto_2_FindDataArchiv(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Proto_2_AutoReport(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Proto_2_AddEN50160(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Panel callback of the item position dialog: Escape and close remove it.
int PanelExcelPosition(int panel, int event, void *callbackData, int eventData1, int eventData2);

// The folder part of a path: everything before its last separator ("" when none).
void ExportSettings_FolderOf(const char *path, char *folder, int size);
// Creates a folder with every missing folder above it; 0, or negative.
int ExportSettings_MakeFolders(const char *folder);
// Registers the settings panel's and the item list editor's callbacks by name.
void ExportSettings_RegisterCallbacks(void);

// Excel's row and column limits of the export data file
// ("ExportGenerator_ExcelMaxRows" and "ExportGenerator_ExcelMaxCols"), read
// once per program run; absent keys are written as 65536 and 256.
void ExportSettings_ExcelLimits(int *rows, int *columns);
void ExportSettings_ForgetExcelLimits(void);  // tests: the next export reads them again
