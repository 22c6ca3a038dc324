// Stand-ins for services of modules that come later (menus and status line,
// definition registry, evaluation and graph display, settings editor,
// transfer, tree view, emulation panel, printing).
// They keep the call shapes; what they cannot know yet comes from hooks.
#pragma once

#include <string>
#include <vector>

#include "control_layout.h"
#include "main_window.h"

int Move_FileTypePanel_CursorPosition(double shift);
// Definition registry: 0 all read, 1 fewer, 2 key missing.
int get_int(const char *key, int count, int *values);
void AusgabeFormatErmitteln(double reference, double *factor, char *format);

// Definition registry: the key's value up to its line end (at most size
// characters); 0, or 2 when the key is missing. The measuring-system code.
int get_string(const char *key, int index, char *buffer, int size);
extern int messystemflag;

// Hooks: the definition's integer keys, and what the stand-ins saw.
typedef int (*DefinitionIntLookup)(const char *key, int count, int *values);
void Standins_SetDefinitionLookup(DefinitionIntLookup lookup);
typedef const char *(*DefinitionStringLookup)(const char *key);  // nullptr: missing
void Standins_SetDefinitionStrings(DefinitionStringLookup lookup);
int Standins_CursorMoves(void);  // calls of Move_FileTypePanel_CursorPosition
void Standins_Reset(void);

// Station list and firmware services (recorded until those modules exist).
void set_corvantype_for_install(const char *typeWord);
int checkversion(int type, const char *stationPath, char *versionText);
int SetDirectDevice(int kind, const char *deviceAddress, const char *serialNumber, const char *tcpIpAddress, int link,
                    const char *firmwareVersion);
int ResetDirectDevice(void);
void Set_init_change_def(int flag);
// What they saw, one line per call ("SetDirectDevice 3 ..."), and the answer
// checkversion gives (default 1).
std::vector<std::string> Standins_LinkCalls(void);
void Standins_SetCheckVersionAnswer(int answer);

// Services the main window calls: graph
// placement, the tree view, the emulation panel, the close callbacks of the
// evaluation, transfer, online, settings and graph panels (which discard
// their panel), graph maximising and the window-menu print and copy. Each
// call is recorded as one line ("graph_shut 12").
// Start-up and dispatch: MenuCallback records "MenuCallback <item> <data text>".
void MenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void ShutDownProgram(void);
// Station list: connected device kind (0 none); cv2_avg_online is recorded.
int get_verbindflag(int kind);
void Standins_SetConnectedKind(int kind);
int cv2_avg_online(void);
void DisplayEmulationPanel(int parentPanel);
void VersatzGraphPanel(int panel, int previousPanel);
int GraphPanel_DefaultSizeAndPosition(int panel, int top, int left, int height, int width);
int TV_SetVisible(int show, int top, int left, int height, int width);
int Auswert_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Transfer_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Online_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int graph_shut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int SetWindowToMaxOrNorm(int panel, int restoreControl, int maximiseControl, int mode);
void print(int menuBar, int menuItem, void *callbackData, int panel);
void zwablage(int menuBar, int menuItem, void *callbackData, int panel);
std::vector<std::string> Standins_PanelCalls(void);
