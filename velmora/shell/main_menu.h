// The main menu bar's texts in the current language with the items each
// program type hides, the recently used files at the end of the File menu,
// the language choice and the main panel's callback.
#pragma once

enum {
  kFileMenu = 2,
  kFileExitItem = 11,  // recent files go above it, under a separator
  kRecentFilesMax = 4,
  kRecentPathSize = 260,
};

void SetupMenu(void);
// Whether the main menu keeps, for the active program type, the entries of
// the feeder measurement (types 1 and 4 remove them) and the local-drive
// connection item (types 1 and 4 remove it): what is removed is neither
// dimmed nor checked.
bool MainMenu_KeepsFeederEntries(void);
bool MainMenu_KeepsLocalDrive(void);
// Whether the main menu keeps the evaluation entries of the quantities (type 2
// removes them with their submenus, so nothing may name them afterwards).
bool MainMenu_KeepsQuantityEvaluations(void);
// Mode 0 rebuilds from program.ini, 1 takes the entry of *itemId* into *path*
// (-1 when it is gone), 2 puts *path* first. Returns the newest entry's item.
int RecentlyUsedVerwalten(int mode, int itemId, char *path);
void Menu_Options_Choose_Proc(int menuBar, int menuItem, void *callbackData, int panel);
int MainPanelCallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
// Sets *flag* to 1 when mode is 0.
void setNullPointFlag(int mode, int *flag);
void MainMenu_ResetForTests(void);
