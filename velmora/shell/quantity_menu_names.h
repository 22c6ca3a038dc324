// The quantity menus of the main menu bar are defined above the shell (the
// evaluation's front ends); the menu resource names them, so the shell
// registers stand-ins under those names that record the call and open
// nothing. The program registers the real callbacks under the same names
// before the main window loads its menu bar.
#pragma once

// The eleven names, one place for both registrations: X(name) each.
#define QUANTITY_MENU_CALLBACKS(X)                                                                       \
  X(OberMenuCallback) X(IntHarmMenuCallback) X(FlickerMenuCallback) X(RmsMenuCallback)                   \
  X(DeviationMenuCallback) X(SymMenuCallback) X(FreqMenuCallback) X(TrigMenuCallback) X(RndMenuCallback) \
  X(TranMenuCallback) X(M4MenuCallback)

void QuantityMenuNames_RegisterStandins(void);
