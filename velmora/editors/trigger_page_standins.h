// What the trigger panel calls of neighbouring modules that are not built
// yet: the instrument type of the settings editor, the harmonics page's
// display and level plots and the harmonics trigger-level editor. Recording
// stand-ins until
// those modules land; each is replaced by its module's own definition.
#pragma once

#include <string>
#include <vector>

int Property_GetCorvanTypeForSettings(void);
// The type the stand-in answers (1 until a test sets another).
void TriggerPageStandins_SetCorvanType(int type);
void DisplayCurrentHarm(int order, int kind);
int HarTrgLev_PlotTriggerLevels(int panel, int graph, float *levels, int *states, int *levelPlot, int *statePlot,
                                int kind);
int LoadHarmonicsTriggerLevelEditor(int kind, int absolute);

// Calls the stand-ins saw since the last reset, as "name(arguments)".
std::vector<std::string> TriggerPageStandins_Calls(void);
void TriggerPageStandins_Reset(void);
// Registers inert callbacks for the page controls whose modules are not
// built yet, so that "trigger.uir" loads.
void TriggerPageStandins_RegisterCallbacks(void);
