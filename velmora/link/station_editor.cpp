/*
 * Runs the popup in which stations are added, changed and deleted, and takes devices found by the
 * network search into the same list. g_StationList holds the data and the table is a view of it: a
 * callback changes the list first, then calls FillStationTable, which redraws from the list and,
 * through select_row, loads the text fields. List indexes start at 0 and table rows at 1, so row r
 * shows Stations[r - 1]. Edits reach the list in memory at once; OK then calls SaveStations, while
 * Cancel calls InitStations. g_editPanel tells the search functions whether there is a table to
 * redraw.
 */
#include "station_editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "network_adapters.h"
#include "search_dialog.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

#include "shell/ip_address_text.h"
#include "shell/typed_key.h"

static const char kEditorFile[] = "vlmname.uir";
// Handle of the open editor, or 0 while it is closed; the search functions still change the list
// then, but leave the table alone.
static int g_editPanel = 0;

// One text field: its entry limit in characters and the LRST number of its label.
// EditStations_Delete also walks this table to blank the fields, so a field added here is cleared
// there too.
struct FieldLimit {
  int control;
  int length;
  float label;
};
static const FieldLimit kFields[] = {
    {kEditStationName, 50, 50.002f},
    {kEditStationSerial, 15, 50.003f},
    {kEditStationTcpIp, 15, 50.004f},
    {kEditStationModem, 20, 50.006f},
};

// The text is a number that LRST resolves when the panel opens, not the wording itself.
struct ButtonText {
  int control;
  float text;
};
static const ButtonText kButtons[] = {
    {kEditStationBroadcast, 50.005f}, {kEditStationOK, 50.009f},     {kEditStationDelete, 50.010f},
    {kEditStationCancel, 50.011f},    {kEditStationNew, 50.012f},    {kEditStationSearch, 50.013f},
    {kEditStationChange, 50.014f},    {kEditStationAdapters, 47.011f},
};

// Columns: title, share of the table's width (the last takes the rest).
struct StationColumn {
  float title;
  double share;
};
// The order must match the texts array in fill_row, and the number of entries must match
// kColumnCount. The last share is not used, because build_columns gives that column the remaining
// width.
static const StationColumn kColumns[] = {{50.015f, 0.40}, {50.016f, 0.17}, {50.017f, 0.20}, {50.018f, 0.0}};
enum { kColumnCount = 4 };

// The first-generation program types have no network search.
static bool first_generation_only(void) {
  int type = GetProgrammType();
  return type == 1 || type == 2;
}

// A list that does not exist counts as empty, so callers need no null check of their own. Slots
// below Count must hold a record, since several loops use them unchecked.
static int station_count(void) { return g_StationList ? g_StationList->Count : 0; }

// Takes a 0-based index and gives nullptr for anything outside the list, which lets callers pass
// row - 1 without checking it: row 0 becomes -1 and yields nullptr.
static StationRecord *station(int index) {
  if (!g_StationList || index < 0 || index >= g_StationList->Count) return nullptr;
  return g_StationList->Stations[index];
}

// Writes one list record into a table row that must already exist; a row without a record is left
// as it is.
static void fill_row(int panel, int row) {
  const StationRecord *record = station(row - 1);
  if (!record) return;
  const char *texts[kColumnCount] = {record->Name, record->SerialNumber, record->TcpIpAddress, record->Modem};
  for (int column = 1; column <= kColumnCount; column++) {
    char cell[80];
    // The leading blank keeps the text off the cell border; snprintf cuts whatever exceeds 79
    // characters.
    std::snprintf(cell, sizeof cell, " %s", texts[column - 1]);
    SetTableCellVal(panel, kEditStationTable, MakePoint(column, row), cell);
  }
}

// Empties the table and creates the columns anew, so a refill does not depend on what the panel
// file or an earlier fill left there.
static void build_columns(int panel) {
  int rows = 0, columns = 0;
  GetNumTableRows(panel, kEditStationTable, &rows);
  if (rows > 0) DeleteTableRows(panel, kEditStationTable, 1, rows);
  GetNumTableColumns(panel, kEditStationTable, &columns);
  if (columns > 0) DeleteTableColumns(panel, kEditStationTable, 1, columns);
  InsertTableColumns(panel, kEditStationTable, -1, kColumnCount, VAL_CELL_STRING);
  int width = 0;
  GetCtrlAttribute(panel, kEditStationTable, ATTR_WIDTH, &width);
  int used = 0;
  for (int column = 1; column <= kColumnCount; column++) {
    const StationColumn &c = kColumns[column - 1];
    // Each share is cut to whole pixels and the last column takes what is left, so the widths add
    // up exactly. With a width of 333 the columns get 133, 56 and 66, which makes 255, and the
    // last one gets 78.
    int w = column < kColumnCount ? static_cast<int>(width * c.share) : width - used;
    used += w;
    SetTableColumnAttribute(panel, kEditStationTable, column, ATTR_USE_LABEL_TEXT, 1);
    SetTableColumnAttribute(panel, kEditStationTable, column, ATTR_LABEL_TEXT, LRST(c.title));
    SetTableColumnAttribute(panel, kEditStationTable, column, ATTR_COLUMN_WIDTH, w);
  }
}

// Makes a row the current one: selection, highlight and text fields change together, so that
// Change and Delete act on the station the fields show. The row is 1-based.
static void select_row(int panel, int row) {
  // The whole table goes back to white first, because the previously highlighted row is not
  // remembered; done after the highlight, this would wipe it out.
  SetTableCellRangeAttribute(panel, kEditStationTable, MakeRect(1, 1, VAL_TO_EDGE, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR,
                             kCellWhite);
  SetTableSelection(panel, kEditStationTable, MakeRect(row, 1, 1, VAL_TO_EDGE));
  SetTableCellRangeAttribute(panel, kEditStationTable, MakeRect(row, 1, 1, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR,
                             kCellSelected);
  AktStationInTextFelderEintragen(panel, row - 1);
}

// Gives the 1-based row of the selection. The rectangle starts zeroed, so if nothing is written to
// it the result is row 0, which station() answers with nullptr.
static int selected_row(int panel) {
  Rect selection{};
  GetTableSelection(panel, kEditStationTable, &selection);
  return selection.top;
}

// Brings the table in line with the list, which must already be changed. Mode 0 rebuilds
// everything, 1 inserts a row and fills it, 2 removes a row, and any other value (callers pass 3)
// only rewrites the given row. Afterwards the row is selected, unless the list is empty.
int FillStationTable(int panel, int row, int mode) {
  if (mode == 0) {
    build_columns(panel);
    if (station_count() > 0) InsertTableRows(panel, kEditStationTable, -1, station_count(), VAL_CELL_STRING);
    for (int r = 1; r <= station_count(); r++) fill_row(panel, r);
  } else {
    if (mode == 1) InsertTableRows(panel, kEditStationTable, row, 1, VAL_CELL_STRING);
    // After the only station is deleted the caller passes row 0, so the row is raised to 1 to
    // remove the line still shown; fill_row(0) then finds no record and does nothing.
    if (mode == 2) DeleteTableRows(panel, kEditStationTable, row < 1 ? 1 : row, 1);
    // Needed in mode 2 as well. If the last of three stations is deleted, the caller passes row 2:
    // table row 2 goes, the stale row 3 moves up into its place, and this call overwrites it with
    // Stations[1].
    fill_row(panel, row);
  }
  if (station_count() > 0) select_row(panel, row);
  return 0;
}

// Loads the fields from a 0-based list index, not a table row. Without a record it returns -1 and
// leaves the fields unchanged.
int AktStationInTextFelderEintragen(int panel, int index) {
  const StationRecord *record = station(index);
  if (!record) return -1;
  SetCtrlVal(panel, kEditStationName, record->Name);
  SetCtrlVal(panel, kEditStationSerial, record->SerialNumber);
  SetCtrlVal(panel, kEditStationTcpIp, record->TcpIpAddress);
  SetCtrlVal(panel, kEditStationModem, record->Modem);
  SetActiveCtrl(panel, kEditStationName);
  // Starting the selection at the text's length puts the cursor behind the name.
  SetCtrlAttribute(panel, kEditStationName, ATTR_TEXT_SELECTION_START, static_cast<int>(std::strlen(record->Name)));
  return 0;
}

// Opens the editor and returns its panel handle, or the loader's value of 0 or less if the panel
// could not be loaded; g_editPanel is then left as it was.
int Panel_EditStation(void) {
  // A popup is a window of its own: loaded into the child area it could not
  // become one, and would never show. It opens over the main window's middle.
  int panel = LoadPopupPanelAndCenterItToMainPanel(kEditorFile, kEditStationPanel, g_MainPanelHandle, 1);
  if (panel <= 0) return panel;
  g_editPanel = panel;
  SetPanelAttribute(panel, ATTR_TITLE, LRST(50.001f));
  for (const FieldLimit &f : kFields) {
    SetCtrlAttribute(panel, f.control, ATTR_LABEL_TEXT, LRST(f.label));
    SetCtrlAttribute(panel, f.control, ATTR_MAX_ENTRY_LENGTH, f.length);
  }
  for (const ButtonText &b : kButtons) SetCtrlAttribute(panel, b.control, ATTR_LABEL_TEXT, LRST(b.text));
  // These program types have no search, so its controls and the address field are hidden, and the
  // broadcast setting is not read either.
  if (first_generation_only()) {
    for (int control : {kEditStationTcpIp, kEditStationBroadcast, kEditStationSearch})
      SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
  } else {
    char broadcast[32];
    ReadAppIniFile("PROGRAM", "BroadCastAddress", broadcast, "255.255.255.255", 0);
    SetCtrlVal(panel, kEditStationBroadcast, broadcast);
  }
  // The table is filled before the popup is installed, so it first appears complete and with row 1
  // selected.
  FillStationTable(panel, 1, 0);
  InstallPopup(panel);
  // The pointer carries the control's number, not an address, and must not be dereferenced.
  SetCtrlAttribute(panel, kEditStationAdapters, ATTR_CALLBACK_DATA, reinterpret_cast<void *>(kEditStationBroadcast));
  CheckAdapters(panel, kEditStationAdapters, kEditStationBroadcast);
  return panel;
}

// Returns 0 if the field is empty or well formed. Otherwise it reports the error, puts the cursor
// back into the field and returns -1. New and Change call it before they touch the list, so a bad
// address leaves no half-written record.
int EditStations_IP_Address_FormatCheck(int panel, int control) {
  char text[64] = "";
  GetCtrlVal(panel, control, text);
  if (text[0] == '\0' || IP_Address_FormatCheck(text) == 0) return 0;
  Beep();
  std::string title = LRST(50.007f);  // one lookup buffer: the title is copied first
  MessagePopup(title.c_str(), LRST(50.008f));
  SetActiveCtrl(panel, control);
  SetCtrlAttribute(panel, control, ATTR_TEXT_SELECTION_START, static_cast<int>(std::strlen(text)));
  return -1;
}

// The list's 100 slots are all there is; a further station is refused.
static bool refuse_when_full(void) {
  if (station_count() < kStationSlots) return false;
  Beep();
  std::string title = LRST(50.030f);
  MessagePopup(title.c_str(), LRST(50.032f));
  return true;
}

// Reads a field into a record member of the given size, going through a larger buffer so that
// trimming happens before the text is fitted to the member.
static void read_field(int panel, int control, char *text, int size, bool trim) {
  char buffer[128] = "";
  GetCtrlVal(panel, control, buffer);
  if (trim) Trim(buffer);
  StationCopyText(text, size, buffer);
}

// Appends a record at the end of the list; nullptr when the list is full.
static StationRecord *append_station(void) {
  int index = station_count();
  if (!g_StationList || index >= kStationSlots) return nullptr;
  StationRecord *record = g_StationList->Stations[index];
  // A slot behind the end may still hold a record, which is used again with its old contents.
  // Callers therefore have to set name, serial number, address and modem themselves.
  if (!record) record = g_StationList->Stations[index] = StationList_NewRecord(index);
  if (!record) return nullptr;
  record->ListIndex = index;
  // Count rises only once the slot holds a record, so a failed allocation leaves the list
  // unchanged.
  g_StationList->Count = index + 1;
  return record;
}

// Adds the field contents as a new last station. The address and the free space are checked first,
// because append_station already lengthens the list.
int EditStations_New(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (EditStations_IP_Address_FormatCheck(panel, kEditStationTcpIp) != 0) return 0;
  if (refuse_when_full()) return 0;
  StationRecord *record = append_station();
  if (!record) return 0;
  read_field(panel, kEditStationName, record->Name, sizeof record->Name, false);
  // An empty name is replaced by one built from the 0-based list index, so the first station
  // becomes "Station 0".
  if (record->Name[0] == '\0') std::snprintf(record->Name, sizeof record->Name, "Station %d", record->ListIndex);
  read_field(panel, kEditStationSerial, record->SerialNumber, sizeof record->SerialNumber, true);
  read_field(panel, kEditStationTcpIp, record->TcpIpAddress, sizeof record->TcpIpAddress, true);
  read_field(panel, kEditStationModem, record->Modem, sizeof record->Modem, true);
  FillStationTable(panel, station_count(), 1);
  return 0;
}

// Overwrites the selected station's record in place; its slot and ListIndex stay the same, so
// rewriting the one row is enough.
int EditStations_Change(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT || station_count() == 0) return 0;
  if (EditStations_IP_Address_FormatCheck(panel, kEditStationTcpIp) != 0) return 0;
  int row = selected_row(panel);
  StationRecord *record = station(row - 1);
  if (!record) return 0;
  read_field(panel, kEditStationName, record->Name, sizeof record->Name, true);
  if (record->Name[0] == '\0') std::snprintf(record->Name, sizeof record->Name, "Station %d", row - 1);
  read_field(panel, kEditStationSerial, record->SerialNumber, sizeof record->SerialNumber, true);
  read_field(panel, kEditStationTcpIp, record->TcpIpAddress, sizeof record->TcpIpAddress, true);
  read_field(panel, kEditStationModem, record->Modem, sizeof record->Modem, true);
  FillStationTable(panel, row, 3);
  return 0;
}

// Removes the selected station and closes the gap. With four stations and row 2 selected, slots 2
// and 3 move to 1 and 2, slot 3 is emptied and Count becomes 3.
int EditStations_Delete(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT || station_count() == 0) return 0;
  int row = selected_row(panel);
  if (!station(row - 1)) return 0;
  StationList_Retire(g_StationList->Stations[row - 1]);  // it may be the active station
  int count = g_StationList->Count;
  for (int i = row - 1; i < count - 1; i++) {
    g_StationList->Stations[i] = g_StationList->Stations[i + 1];
    // ListIndex has to follow the move, since it repeats the record's position in the list.
    g_StationList->Stations[i]->ListIndex = i;
  }
  // After the move the last record's pointer is in two slots. Left here, append_station would use
  // it again and two stations would share one record.
  g_StationList->Stations[count - 1] = nullptr;
  g_StationList->Count = count - 1;
  // Blanked before the refill: if a station remains, selecting it loads the fields again, and if
  // none does, they stay empty.
  for (const FieldLimit &f : kFields) SetCtrlVal(panel, f.control, "");
  FillStationTable(panel, row > g_StationList->Count ? row - 1 : row, 2);
  return 0;
}

// Takes down the popup and discards its panel. Resetting g_editPanel keeps the search functions
// from drawing on a handle that no longer exists.
static void close_editor(int panel) {
  RemovePopup(0);
  MyDiscardPanel(panel);
  if (panel == g_editPanel) g_editPanel = 0;
}

// The broadcast address has to be read while the panel still exists, so closing comes last.
int EditStations_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Where the field is hidden it holds only the panel's preset.
  if (!first_generation_only()) {
    char broadcast[64] = "";
    GetCtrlVal(panel, kEditStationBroadcast, broadcast);
    WriteAppIniFile("PROGRAM", "BroadCastAddress", broadcast, 0);
  }
  SaveStations();
  close_editor(panel);
  return 0;
}

int EditStations_Cancel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  close_editor(panel);
  InitStations();
  return 0;
}

int EditStations_SearchTcpAddress(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  char broadcast[64] = "";
  GetCtrlVal(panel, kEditStationBroadcast, broadcast);
  int count = 0;
  FoundDevice *found = nullptr;
  IP_Addresse_Suchen(broadcast, &count, &found, 1);
  // The array is not read here, but this caller has to free it; if it is still null, free does
  // nothing.
  std::free(found);
  SetWaitCursor(0);
  return 0;
}

int EditStations_DisplaySelection(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  Point cell{};
  // Mouse events deliver the vertical position first and the horizontal one second, while
  // MakePoint wants x before y, hence the swapped order.
  if (GetTableCellFromPoint(panel, control, MakePoint(eventData2, eventData1), &cell) < 0) return 0;
  // A cell coordinate of 0 is a row or column label; clicks there, or on a row without a station,
  // leave the selection alone.
  if (cell.x > 0 && cell.y > 0 && station(cell.y - 1)) select_row(panel, cell.y);
  return 0;
}

// Moves the selection with the arrow keys and stops at the first and last station. The row is read
// once, so one key press moves it by one row at most.
int EditStations_PanelCallBack(int panel, int event, void *, int eventData1, int) {
  if (event != EVENT_KEYPRESS || station_count() == 0) return 0;
  int row = selected_row(panel);
  if (eventData1 == VAL_UP_ARROW_VKEY && row > 1) select_row(panel, row - 1);
  if (eventData1 == VAL_DOWN_ARROW_VKEY && row < station_count()) select_row(panel, row + 1);
  return 0;
}

// Key filter of a field: Enter moves on as Tab does; control keys pass;
// a printable character passes when the field accepts it.
static int filter_key(int event, int key, int eventData2, bool (*accepts)(int c)) {
  if (event != EVENT_KEYPRESS) return 0;
  if (key == VAL_ENTER_VKEY) {
    *GetKeyPressEventPointer(eventData2) = VAL_TAB_VKEY;
    return 0;
  }
  bool printable = Key_TypesCharacter(key);
  return printable && !accepts(key) ? 1 : 0;
}

// Accepts everything, so the name field uses the filter only to turn Enter into Tab.
static bool any_character(int) { return true; }
static bool serial_character(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
static bool digit(int c) { return c >= '0' && c <= '9'; }

int EditStations_StationName(int, int, int event, void *, int eventData1, int eventData2) {
  return filter_key(event, eventData1, eventData2, any_character);
}
int EditStations_SerialNo(int, int, int event, void *, int eventData1, int eventData2) {
  return filter_key(event, eventData1, eventData2, serial_character);
}
int EditStations_Modem(int, int, int event, void *, int eventData1, int eventData2) {
  return filter_key(event, eventData1, eventData2, digit);
}
int EditStations_IP_Address(int panel, int control, int event, void *, int eventData1, int eventData2) {
  return IP_Address_Input(panel, control, event, nullptr, eventData1, eventData2);
}
// Differs from EditStations_IP_Address only in handing over the search button's number as callback
// data.
int EditStations_BroadCast(int panel, int control, int event, void *, int eventData1, int eventData2) {
  return IP_Address_Input(panel, control, event, reinterpret_cast<void *>(kEditStationSearch), eventData1,
                          eventData2);
}

// A found name stored as a serial number is cut to that field, so it is
// compared cut the same way.
static void serial_of(const FoundDevice *found, char *serial) {
  // The size comes from the member, because sizeof on the pointer parameter would give the size of
  // a pointer. The caller's buffer must be that large.
  StationCopyText(serial, sizeof(StationRecord::SerialNumber), found->Name);
}

// The first record that matches in serial number or address decides. With record 0 = (A, X) and
// record 1 = (B, Y), a found (B, Y) gives -2, (B, Z) gives 1, (C, X) gives 0, and (B, X) also
// gives 0, because record 0 is reached first.
int EditStations_CheckFoundInTable(const FoundDevice *found) {
  if (!found) return -1;
  char serial[sizeof(StationRecord::SerialNumber)];
  serial_of(found, serial);
  for (int i = 0; i < station_count(); i++) {
    const StationRecord *record = station(i);
    if (std::strcmp(record->SerialNumber, serial) == 0)
      return std::strcmp(record->TcpIpAddress, found->Address) == 0 ? -2 : i;
    if (std::strcmp(record->TcpIpAddress, found->Address) == 0) return i;
  }
  return -1;
}

// Appends a found device to the list, whether or not the editor is open. An address that fails the
// format check is dropped without a message, and the result is 0 in every case.
int EditStations_InsertFoundInTable(const FoundDevice *found) {
  if (!found || IP_Address_FormatCheck(found->Address) != 0) return 0;
  if (refuse_when_full()) return 0;
  StationRecord *record = append_station();
  if (!record) return 0;
  // The count already includes the new record, so the first station in the list would get number 1
  // here.
  std::snprintf(record->Name, sizeof record->Name, "%s %d", LRST(50.019f), station_count());
  serial_of(found, record->SerialNumber);
  StationCopy(record->TcpIpAddress, found->Address);
  record->Modem[0] = '\0';
  if (g_editPanel > 0) {
    int row = station_count();
    FillStationTable(g_editPanel, row, 1);
    SetTableCellRangeAttribute(g_editPanel, kEditStationTable, MakeRect(row, 1, 1, VAL_TO_EDGE), ATTR_TEXT_COLOR,
                               kFoundTextBlue);
  }
  return 0;
}

// Hands out a station in the form of a search result: Name receives the stored serial number, not
// the station's name. The result is cleared first, so with a bad index the caller gets 1 and an
// empty record.
int EditStations_GetFromTable(FoundDevice *record, int index) {
  if (!record) return 1;
  std::memset(record, 0, sizeof *record);
  const StationRecord *stored = station(index);
  if (!stored) return 1;
  StationCopy(record->Name, stored->SerialNumber);
  StationCopy(record->Address, stored->TcpIpAddress);
  return 0;
}

// Replaces only serial number and address; the station's name and modem number stay. With the
// editor open, the row is also selected and loaded into the fields.
int EditStations_SetInTable(const FoundDevice *found, int index) {
  StationRecord *record = station(index);
  if (!found || !record) return 1;
  serial_of(found, record->SerialNumber);
  StationCopy(record->TcpIpAddress, found->Address);
  if (g_editPanel > 0) FillStationTable(g_editPanel, index + 1, 3);
  return 0;
}

// "station.ini" held more stations than the list has slots.
static void report_stations_left_out(int count) {
  char text[512];
  // The first text is copied into the buffer before LRST is called again for the title, since both
  // calls share one lookup buffer.
  std::snprintf(text, sizeof text, "%s %d", LRST(50.031f), count);
  MessagePopup(LRST(50.030f), text);
}

// Connects the editor to the station list's hooks and registers its event functions. The panel
// function has no control parameter and so needs the other macro.
void StationEditor_RegisterCallbacks(void) {
  StationList_Hooks()->openEditor = Panel_EditStation;
  StationList_Hooks()->stationsLeftOut = report_stations_left_out;
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(EditStations_New),           CVI_CTRL_CALLBACK(EditStations_Delete),
      CVI_CTRL_CALLBACK(EditStations_Change),        CVI_CTRL_CALLBACK(EditStations_OK),
      CVI_CTRL_CALLBACK(EditStations_Cancel),        CVI_CTRL_CALLBACK(EditStations_SearchTcpAddress),
      CVI_CTRL_CALLBACK(EditStations_DisplaySelection), CVI_PANEL_CALLBACK(EditStations_PanelCallBack),
      CVI_CTRL_CALLBACK(EditStations_StationName),   CVI_CTRL_CALLBACK(EditStations_SerialNo),
      CVI_CTRL_CALLBACK(EditStations_Modem),         CVI_CTRL_CALLBACK(EditStations_IP_Address),
      CVI_CTRL_CALLBACK(EditStations_BroadCast),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
