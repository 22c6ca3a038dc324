// The one-feeder choice of the feeder measurement menus: a popup listing
// the active feeders; the chosen one goes into the feeder list of the
// feeder panel, which then draws the level-time or probability diagram of
// the menu item that opened it.
#pragma once

// Opens the popup for the record (fourth argument) under the menu item
// (fifth). 0.
int insert_abgang(int panel, int control, int event, void *record, int menuItem, int unused);
// The popup's OK (commit): takes the feeder and draws. 0.
int closeabgang(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void M4FeederPopup_Register(void);
