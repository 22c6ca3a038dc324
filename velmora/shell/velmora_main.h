// Start-up, the main menu dispatcher, the splash screen and shutdown of the
// PC program.
#pragma once

extern char g_DefFileName[260];
extern char savefilename[260];
extern char referencename[1024];
extern int g_DefFileLoaded;  // 1 while a definition is loaded

// The program: start-up, the event loop, release. 0 after a normal run,
// non-zero when start-up ended early.
int VelmoraMain(int argc, const char *const *argv);

void MenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
enum {
  kItemRecentFile = 10000,     // a recent-files entry
  kItemCommandLineFile = 10001,  // the file named on the command line
};
void FreeAllocatedMemory(void);
void ShutDownProgram(void);
void ShutDownProgramWithMenu(int menuBar, int menuItem, void *callbackData, int panel);
int DisplaySplashScreen(void);
int DisplayAboutWindow(void);  // Help > About
int SplashScreen(int panel, int event, void *callbackData, int eventData1, int eventData2);
int GetSplashScreenPanel(void);
int druckall_icon(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Tool-bar twins of the file menu's save-as, open and new entries.
int speichern(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int iconopen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int iconnew(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int start_ascii(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void menu_start_ascii(int menuBar, int menuItem, void *callbackData, int panel);
void MessagePopup_FunctionNotYetAvailable(void);
// The edit cell (callback data of item 13); null outside a run.
int *MainMenu_EditCell(void);
void VelmoraMain_ResetForTests(void);
