// The main window and the panel wrappers every module of the PC program uses:
// the main panel with its child-panel area, menu bar, main tool bar and
// status line; tool bars docked by window kind; the child-panel area laid
// out around them, scrolled and remembered positions in "PanelAttribute".
#pragma once

// Panel resources of "MainWin_.uir".
enum {
  kMainWinChildArea = 1,
  kMainWinToolbar = 3,
  kMainWinMainPanel = 4,
  kMainWinStatusLine = 5,
  kMainWinMenuBar = 1,
};
// Window kinds: 0 child panel, 1 main tool bar, 2 left bar, 3 first-row bar
// counted with 2, 4 second row, 5 first-row bar not counted.
enum { kKindChild = 0, kKindMainToolbar = 1, kKindLeft = 2, kKindFirstRow = 3, kKindSecondRow = 4, kKindFirstRowFree = 5 };

// ---- Main window.
int DiplayMainPanel(void);
int DiscardMainPanel(void);
int GetParentPanel(void);
int GetParentPanelAttribute(int attribute, int *value);
// Attribute -1: the child-panel area's handle.
int GetChildPanelAttribute(int attribute, int *value);
int GetParentWindowHandle(void);
int GetMainToolbarPanel(void);
int GetStatusLinePanel(void);

// ---- Panel wrappers.
int MyNewPanel(int parent, const char *title, int top, int left, int height, int width);
int MyLoadPanel(int parent, const char *fileName, int resourceId, int windowKind);
// placement: -1 keep the file's position, 0 restore the saved one, a panel
// handle restore and cascade from that panel.
int MyDisplayPanel(int panel, int refreshKey, int windowKind, int placement);
int MyDisplayPanel_MenuSizeDepent(int panel, int refreshKey, int windowKind, int placement);
int MySetPanelAttribute(int panel, int attribute, int value, int windowKind);
int MySetCtrlAttribute(int unused1, int unused2, int selector, int dimmed);
int MyDiscardPanel(int panel);
int MyHidePanel(int panel);
int DiscardOrHidePanel(int panel, int hide, int discard);
// Mode 0 all child panels, 1 graphs, 2 text and table panels.
int PanelCollection_CloseAllPanels(int mode);
void CloseAllPanels(int menuBar, int menuItem, void *callbackData, int panel);
void CloseAllGraphs(int menuBar, int menuItem, void *callbackData, int panel);
void CloseAllTables(int menuBar, int menuItem, void *callbackData, int panel);

// ---- Layout.
int SetToolbarsPosition(int panel, int kind);
// Layouts 0..4 by the tool bars shown, 5 the tree view on top, 6 back to the
// remembered rectangle, -1 the last of 0..4.
int SetChildpanelPosition(int area, int layout);
int MySetChildpanelPosition(int layout);
int set_treeview_aktive_flag(int flag);
int MainWindow_Layout(void);  // the last layout 0..4
int ChildPanel_SetScrollBars(void);
int ChildPanel_MakeSubPanelVisibleWithScrollBars(int panel);
// Mode 1 grows the main panel so the whole area shows; others restore it.
int MainPanelSize_DisplayAll(int mode);

// ---- Saved positions.
int SavePanelPositionInIniFile(int panel);
int ReadPanelPositionFromIniFile(int panel);

// Forgets the main window's state (tests; the run-time is reset apart).
void MainWindow_ResetForTests(void);
