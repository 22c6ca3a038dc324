// The quantity menus of the main menu bar are defined above the shell (the
// evaluation's front ends); the menu resource names them, so the shell
// registers stand-ins under those names that record the call and open
// nothing. The program registers the real callbacks under the same names
// before the main window loads its menu bar.
#pragma once

void QuantityMenuNames_RegisterStandins(void);
