// Stand-ins for services of modules that come later (panel collection,
// definition registry, evaluation file-type panel, graph number formats).
// They keep the call shapes; what they cannot know yet comes from hooks.
#pragma once

#include <string>
#include <vector>

int MyNewPanel(int parent, const char *title, int top, int left, int height, int width);
int MyLoadPanel(int parent, const char *fileName, int resourceId, int windowKind);
int LoadPopupPanelAndCenterItToMainPanel(const char *fileName, int resourceId, int referencePanel, int noPopup);
void Menu_Options_Choose_Proc(int menuBar, int menuItem, void *callbackData, int panel);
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
