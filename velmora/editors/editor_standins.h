// Stand-in for what the settings editor calls of a module that comes later:
// the settings summary of the report export. It records each call.
#pragma once

#include <string>
#include <vector>

// Writes the settings summary of the current definition and prints it.
int Excel_Protokoll_Kopf(void);
// What it was asked, one line per call.
std::vector<std::string> EditorStandins_Calls(void);
void EditorStandins_Reset(void);
