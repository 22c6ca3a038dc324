// The shell's program-wide state and its settings: handles of the main window,
// ini access (any file, and program.ini in the program folder), the options
// kept in program.ini with their menus and dialogs, the command-line
// switches, the first-run marker and the recorder clock checks.
#pragma once

#include "cvi_inifile.h"

extern int g_MainPanelHandle;
extern int g_MenuHandle;
extern int g_CosPhiScaleCompareFlag;
extern int g_CosPhiSkalierung;
extern char default_def_name[260];
extern char default_def_path[260];

enum { kIniValueMax = 999 };

// ---- Access layer: strings escaped unless raw is 1.
int WriteIniFile(const char *path, const char *section, const char *key, const char *value, int raw);
// Reads up to 999 characters into destination (1000 bytes); returns the length.
int ReadIniFile(const char *path, const char *section, const char *key, char *destination, const char *defaultValue,
                int raw);
int WriteIniFile_Integer(const char *path, const char *section, const char *key, int value);
int ReadIniFile_Integer(const char *path, const char *section, const char *key, int *destination, int defaultValue);
int WriteAppIniFile(const char *section, const char *key, const char *value, int raw);
int ReadAppIniFile(const char *section, const char *key, char *destination, const char *defaultValue, int raw);
int WriteAppIniFile_Integer(const char *section, const char *key, int value);
int ReadAppIniFile_Integer(const char *section, const char *key, int *destination, int defaultValue);
int RemoveSectionAppIniFile(const char *section);
int MyIni_PutSingleLineString(IniText ini, const char *section, const char *tag, const char *value);
// Full path of a file in the program folder.
void AppFilePath(const char *fileName, char *path);

// ---- Program type, first run, command line.
int GetProgrammType(void);
void SetProgrammType(int type);
int CheckFirstRunAfterInstall(int reset);
// Rewrites "CommandLineParameter" with the arguments of this run.
int StoreCommandLineParameters(int argc, const char *const *argv);
int IsDebugingModeCorvan2Enabled(void);
int IsTraceCommEnabled(void);
int IsLocalHostCorvan2Enabled(void);

// ---- Options and their menu items.
enum {
  kMenuCosPhiOff = 616,
  kMenuCosPhiOn = 617,
  kMenuPowerFactor0 = 620,
  kMenuPowerFactor1 = 621,
  kMenuPltTwoHour = 624,
  kMenuPltNonSliding = 625,
  kMenuPltSliding = 626,
};
void CheckCosPhiScaling(void);
void CosPhiScaling(int menuBar, int menuItem, void *callbackData, int panel);
int GetPltAveraging(void);
void PltAveraging(int menuBar, int menuItem, void *callbackData, int panel);
int CheckPowerFactorFormula(int applyToMenu);
void PowerFactorFormula(int menuBar, int menuItem, void *callbackData, int panel);

// ---- Table options and their dialog (panel 17 of "vlm695.uir").
int toggle_excel_status(int showDialog);
int toggl_two(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ok_tabelle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quit_tabelle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// ---- Default definition chooser (panel 2 of "MainWin_.uir").
void init_start_values(void);
int start_def_choose(void);
int set_defname(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quit_def(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// ---- Recorder clock checks after a connection.
int check_utc_time(const char *reply, const char *stationPath);
int check_time(const char *reply, const char *stationName);

// Registers this module's callbacks with the run-time (by name).
void Vlm695_RegisterCallbacks(void);
// Forgets the paths, flags and once-only answers kept for the run (all of
// the shell's modules; the two parts of this one separately).
void Vlm695_ResetForTests(void);
void Vlm695_ResetIniForTests(void);
void Vlm695_ResetOptionsForTests(void);
