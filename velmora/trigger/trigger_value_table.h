// The value-table window of a trigger record (module trigaus, constant name
// "TABELLE"): the per-phase lines of the record or of the online capture in
// a text box, rewritten on each online refresh, with print, save and select
// all from its menu bar; the same print, save and select all for windows
// that hold an event table ("ER_TABLE"). User-interface thread only.
#pragma once

struct InfoBuffer;

// Refresh keys under which a window is shown.
enum { kTableRefreshRecorded = 0, kTableRefreshOnline = 12 };

// Controls of the window and items of its menu bar.
enum {
  kTableTextBox = 2,
  kTableCloseButton = 3,
  kTableMenuFile = 2,
  kTableItemPrint = 3,
  kTableItemSave = 4,
  kTableItemFive = 5,
  kTableItemHtml = 7,
  kTableItemWord = 8,
  kTableItemExcel = 9,
  kTableMenuEdit = 10,
  kTableItemSelectAll = 11,
  kTableItemTwelve = 12
};

// Value-table button (commit; callback data the InfoBuffer): opens one more
// window with the table. 0, or -1 when a recorded record cannot be prepared.
int trigtabelle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Rewrites the table of an open online window from the buffer. 0, or -1
// without a window or buffer.
int refreshtabelle(int panel, InfoBuffer *info);
// Loads and shows an empty window cascaded 20 pixels from the last one;
// the handle through `panel`. 0, or a negative code.
int install_tabelle_trig(int refresh_key, int *panel);
// Close button (commit): removes the window.
int Shut_trig_tabelle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Panel callback: lays the text box and the close button out on a
// panel-size event.
int frmTriggerAuswAsciiTabelle(int panel, int event, void *callbackData, int eventData1, int eventData2);
// Menu dimmer: item 12 only while text is selected.
void dimm_trig(int menuBar, int panel);
// Items 3 (print) and 4 (save as text file) of a value-table window.
void saveprint(int menuBar, int menuItem, void *callbackData, int panel);
// Item 11: selects the whole text.
void selectcb(int menuBar, int menuItem, void *callbackData, int panel);
// Items 3 and 4 of an event-table window: the table as fixed-width text.
void saveprintereig(int menuBar, int menuItem, void *callbackData, int panel);
// Item 11 of an event-table window: selects every cell.
void selectcbereig(int menuBar, int menuItem, void *callbackData, int panel);

// Registers the window's callbacks by name for its panel file, and
// `trigtabelle` as the role of evaluations 7 and 14 that the oscilloscope
// panel's value-table button asks for.
void TriggerValueTable_RegisterCallbacks(void);

// The window last opened (for the cascade); 0 before the first.
int TriggerValueTable_LastPanel();
