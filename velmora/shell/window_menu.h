// The window menu (598) of the main menu bar: the close-all entries, print
// and copy, and one entry per open child panel.
#pragma once

enum { kWindowMenu = 598 };

void UpdateMenuWindows(void);
// Callback data: the panel handle.
void MenuWindowsMakePanelActive(int menuBar, int menuItem, void *callbackData, int panel);
