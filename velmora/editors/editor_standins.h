// Stand-ins for what the settings editor calls of modules that come later:
// the settings summary of the report export, and the confirm and cancel
// buttons of the recorder initialisation dialog (bound by name). They
// record each call.
#pragma once

#include <string>
#include <vector>

// Writes the settings summary of the current definition and prints it.
int Excel_Protokoll_Kopf(void);
// Confirm: does nothing with an empty name field; otherwise records the name
// and removes the dialog. Cancel removes the dialog.
int initvlm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quitinitvlm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// What they were asked, one line per call ("initvlm abc_123").
std::vector<std::string> EditorStandins_Calls(void);
void EditorStandins_Reset(void);
void EditorStandins_RegisterCallbacks(void);
