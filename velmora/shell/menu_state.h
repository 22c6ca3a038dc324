// The main menu bar kept in step with the program's state each time it is
// opened: station sub-menus of the connection menu, graph, evaluation,
// definition, connection and recorder entries, and the window menu.
#pragma once

void DimmerFunction(int menuBar, int panel);
void MenuItemDimmUpdate(int panel, int control, int menuBar, int entry);
// 1 when it dimmed the entry, 0 when it enabled it.
int MenuFreigeben(int menuBar, int entry, const char *name, void *record);
void MenuItemOffTextUpdate(int panel, int control, int menuBar, int entry);
int activate_fenster_icon(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The graph menu presses the graph tool panel's buttons.
void menu_graph(int menuBar, int menuItem, void *callbackData, int panel);
void MonMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
// The sub-menu hung under a connection entry by the last pass (0: none).
int MenuState_SubMenuOf(int entry);
// False for a connection menu entry (558, 563, 569) that the configured
// program type's menu has no use for and removes.
bool MenuState_KeepsEntry(int entry);
void MenuState_ResetForTests(void);
