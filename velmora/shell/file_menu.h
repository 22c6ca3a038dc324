// The file menu behind the main window: opening, deleting and saving
// definitions, the settings-editor entry with the recorder's reference
// definition, and the window copy and print dialogs.
#pragma once

enum {
  kOpenDefinition = 0,
  kOpenDefaultDefinition = 1,
  kOpenFailed = -1,
  kOpenKeptEditor = -2,
  kDescriptionRows = 10,
  kDescriptionLabelMax = 20,
  kDescriptionTextMax = 200,
  kDescriptionSize = 10000,
};

extern char definmem[260];
extern int newpanel;

int Menu_File_Open_Proc(int mode);
int Menu_File_Erase(void);
int Menu_File_Saveas_Proc(void);
int deffile_change(void);
int Edit_Proc(int evaluationOpen, int recorderMode, int lockOtherGeneration);
void SettingRemoveAllSubPanels(void);
void editrefrenzedef(int menuBar, int menuItem, void *callbackData, int panel);
int Shutdownsave(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The description between its stored form and table 21 of the editor.
void Description_ToTable(int panel, const char *stored);
void Description_FromTable(int panel, char *stored, int size);
// Whether the editor's description differs from the one its definition file
// holds (as opened, or as last saved), and marking it saved.
void Description_MarkSaved(int panel);
bool Description_Unsaved(int panel);
// Stores the editor's description table as the definition's description.
int saveusertxt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void zwablage(int menuBar, int menuItem, void *callbackData, int panel);
void print(int menuBar, int menuItem, void *callbackData, int panel);
int askcheck(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zwcopy(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Quit_zw_panel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int printaction(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Quit_print_panel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void FileMenu_RegisterCallbacks(void);
void FileMenu_ResetForTests(void);
