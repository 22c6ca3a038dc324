// The five places of the graph panels opened from an event: their panels,
// their stored positions (program.ini, section "EventPanelList"), the four
// arrangements of the event table window's menu, the arrange items' dimming
// and the closing of the panels a link hid. User-interface thread only.
#pragma once

enum { kEventPanelPlaces = 5 };

// Arrangement modes; -1 stands for the stored one.
enum {
  kArrangeStored = -1,
  kArrangeCascadeHorizontal = 0,
  kArrangeCascadeVertical = 1,
  kArrangeTileHorizontal = 2,
  kArrangeTileVertical = 3
};

// One place: its panel (0 free), whether the link hid it (closed with the
// table window) and its geometry in the child-panel area, in pixels.
struct EventPanelPlace {
  int panel;
  int hidden;
  int top;
  int left;
  int width;
  int height;
};

extern EventPanelPlace EventPanelList[kEventPanelPlaces];

// Registers the panel in place n with its geometry, shows it and stores the
// place. 0.
int EventPanelList_UpdatePanelList(int place, int panel);
// Writes top, left, height and width of place n to the ini file. 0.
int EventPanelList_SavePanelAttribute(int place);
// Reads width, height, top and left of place n (0 when absent). 0.
int EventPanelList_ReadPanelAttribute(int place);
// Arranges the five places in mode 0 .. 3 (others move nothing) and
// stores the mode. 0.
int EventPanelList_ArangeWindows(int mode);
// Stores the places and closes the panels the link hid. 0.
int EventPanelList_DeleteHidePanels(void);
// Items 14 and 18 of the menu bar enabled while a place shows a panel. 0.
int EventPanelList_EnableMenuArrangeWindows(int menuBar, int panel);

// Frees every place (tests; the program starts with them free).
void EventPanelList_ResetForTests(void);
