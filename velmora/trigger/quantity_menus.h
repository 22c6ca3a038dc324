// The quantity menus of the main menu bar: each acting item does in one step
// what the engineer would do on the evaluation choice and the quantity's
// panel (make the set current, set quantity, statistic and relative or
// absolute, press a display button), by calling those controls' callbacks
// with the commit event. Bound to the menu resource by name.
#pragma once

void OberMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void IntHarmMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void FlickerMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void RmsMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void DeviationMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void SymMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void FreqMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void TrigMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void RndMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void TranMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
// Runs its three stages for every item (ids outside its table set none);
// the feeder set is not made current.
void M4MenuCallback(int menuBar, int menuItem, void *callbackData, int panel);

// Registers the eleven names with the run-time (replacing the shell's
// stand-ins); called before the main window loads its menu bar.
void QuantityMenus_Register(void);
