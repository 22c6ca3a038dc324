// The value-table window: the active graph's section or column table in a
// text box (panel 5 of "graph_d.uir" with its menu bar), to copy, print,
// save or select. Each opening makes a new window placed from the previous.
#pragma once

enum { kGraphUirTextPanel = 5, kGraphUirTextMenuBar = 2 };
// The window's controls and menu items.
enum { kTextClose = 2, kTextBox = 3 };
enum {
  kTextMenuFile = 2,
  kTextItemPrint = 3,
  kTextItemSave = 4,
  kTextItemSelectAll = 11,
  kTextItemCopy = 12,
  kTextMenuExport = 10,
};

// Tool panel button 6: opens the window of the active graph on a commit.
int WriteValuesToTable(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The window's close button: discards it on a commit.
int Shut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void copygraph(int menuBar, int menuItem, void *callbackData, int panel);
// Print (item 3) a table made anew from the graph; save (item 4) a file.
void savegraph(int menuBar, int menuItem, void *callbackData, int panel);
void selectgraph(int menuBar, int menuItem, void *callbackData, int panel);
// Copy is offered only while text is selected.
void dimm(int menuBar, int panel);
// Panel resize: the text box fills the window above the close button.
int frmAsciiTabelle(int panel, int event, void *callbackData, int eventData1, int eventData2);
// The callbacks of the window and the tool panel's text exports by name.
void GraphTextExports_RegisterCallbacks(void);
// The last window shown (0 before the first); tests.
int ValueTableWindow_Last(void);
