/*
 * Runs the popup that searches the network for recorders and connects to or saves what it finds.
 * Panel_Search_IP_Addresses builds the panel and settles the address; Search_IP_Search then fills
 * the table and m_IpAdrSearchResult, and a count above zero enables Connect and Save. Connect
 * works from the selected table row, Save from the result list, and closing frees the list and
 * discards the panel. Handlers call one another with EVENT_COMMIT to act as a button press, and
 * control numbers travel as callback data.
 */
#include "search_dialog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "network_adapters.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "station_editor.h"

// Of the connection dialogs.
#include "shell/connection_services.h"
#include "shell/ip_address_text.h"
#include "shell/typed_key.h"

// Owned here: released with free before each search and on closing, and null while there is no
// list.
FoundDevice *m_IpAdrSearchResult = nullptr;

static const char kPanelFile[] = "vlm695.uir";
static const char kStateFile[] = "statevlm.dat";
static const char kDefaultBroadcast[] = "255.255.255.255";
static const char kDirectBroadcast[] = "169.254.255.255";
enum { kSecondGenerationCode = 563 };

struct LabelText {
  int control;
  float text;
};
static const LabelText kLabels[] = {{kSearchClose, 47.162f},   {kSearchButton, 47.163f}, {kSearchConnect, 47.164f},
                                    {kSearchSave, 47.165f},    {kSearchAddress, 47.170f}, {kSearchDirect, 47.171f},
                                    {kSearchAdapters, 47.011f}};

// Null callback data becomes 0, which the handlers read as "no control named".
static int control_of(void *callbackData) { return static_cast<int>(reinterpret_cast<std::intptr_t>(callbackData)); }
static void *as_data(int control) { return reinterpret_cast<void *>(static_cast<std::intptr_t>(control)); }

static void ini_broadcast(char *address) {
  ReadAppIniFile("PROGRAM", "BroadCastAddress", address, kDefaultBroadcast, 0);
}

static void clear_table(int panel) {
  int rows = 0;
  GetNumTableRows(panel, kSearchTable, &rows);
  if (rows > 0) DeleteTableRows(panel, kSearchTable, 1, rows);
}

// With the direct switch on, the address is fixed and the field read-only; otherwise the ini
// address returns and can be edited.
static void apply_direct_rule(int panel) {
  int direct = 0;
  GetCtrlVal(panel, kSearchDirect, &direct);
  char address[64];
  if (direct)
    std::snprintf(address, sizeof address, "%s", kDirectBroadcast);
  else
    ini_broadcast(address);
  SetCtrlAttribute(panel, kSearchAddress, ATTR_CTRL_MODE, direct ? VAL_INDICATOR : VAL_HOT);
  SetCtrlVal(panel, kSearchAddress, address);
  // Called by hand after the value is set, so that the Search button's dimming matches the new
  // address.
  IP_Address_Input(panel, kSearchAddress, EVENT_VAL_CHANGED, as_data(kSearchButton), 0, 0);
}

int Panel_Search_IP_Addresses(void) {
  int panel = LoadPopupPanelAndCenterItToMainPanel(kPanelFile, kSearchPanel, 0, 0);
  if (panel <= 0) return panel;
  SetPanelAttribute(panel, ATTR_TITLE, LRST(47.161f));
  for (const LabelText &l : kLabels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRST(l.text));
  SetCtrlAttribute(panel, kSearchConnect, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kSearchSave, ATTR_DIMMED, 1);
  char address[64];
  ini_broadcast(address);
  SetCtrlVal(panel, kSearchAddress, address);

  int columns = 0;
  GetNumTableColumns(panel, kSearchTable, &columns);
  // Drops whatever columns the panel file brought, so that name and address are columns 1 and 2.
  if (columns > 0) DeleteTableColumns(panel, kSearchTable, 1, columns);
  InsertTableColumns(panel, kSearchTable, -1, 2, VAL_CELL_STRING);
  int top = 0, left = 0, height = 0, width = 0;
  GetCtrlBoundingRect(panel, kSearchTable, &top, &left, &height, &width);
  const float titles[2] = {47.166f, 47.167f};
  for (int column = 1; column <= 2; column++) {
    SetTableColumnAttribute(panel, kSearchTable, column, ATTR_USE_LABEL_TEXT, 1);
    SetTableColumnAttribute(panel, kSearchTable, column, ATTR_LABEL_TEXT, LRST(titles[column - 1]));
  }
  SetTableColumnAttribute(panel, kSearchTable, 1, ATTR_COLUMN_WIDTH, static_cast<int>(width * 0.5));
  // The remainder rather than another half, so no pixel is lost: 301 splits into 150 and 151.
  SetTableColumnAttribute(panel, kSearchTable, 2, ATTR_COLUMN_WIDTH, width - static_cast<int>(width * 0.5));
  for (int control : {kSearchAdapters, kSearchAddress}) {
    SetCtrlAttribute(panel, control, ATTR_LEFT, left);
    SetCtrlAttribute(panel, control, ATTR_WIDTH, width);
  }
  // Recalled before the direct rule is applied, because the recalled switch decides which address
  // and field mode hold.
  RecallPanelState(panel, kStateFile, kSearchPanelState);
  apply_direct_rule(panel);
  InstallPopup(panel);
  // Hidden, but its value is still read by the click and close handlers.
  SetCtrlAttribute(panel, kSearchDirect, ATTR_VISIBLE, 0);
  clear_table(panel);
  // Names the control that receives the chosen value, the form of callback data SearchNetChange
  // expects.
  SetCtrlAttribute(panel, kSearchAdapters, ATTR_CALLBACK_DATA, as_data(kSearchAddress));
  SetActiveCtrl(panel, kSearchButton);
  CheckAdapters(panel, kSearchAdapters, kSearchAddress);
  return panel;
}

int Search_IP_Search(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  // Close is dimmed too: closing during a search would discard the panel the search is given.
  for (int control : {kSearchConnect, kSearchSave, kSearchClose}) SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  // Only the switch is reset; the address text stays and is what gets searched.
  SetCtrlVal(panel, kSearchDirect, 0);
  SetTableColumnAttribute(panel, kSearchTable, 1, ATTR_LABEL_TEXT, LRST(47.166f));
  clear_table(panel);
  char address[64] = "";
  GetCtrlVal(panel, kSearchAddress, address);
  // Nulled right after the free, so a search that delivers nothing leaves no stale pointer for
  // Save or Close.
  std::free(m_IpAdrSearchResult);
  m_IpAdrSearchResult = nullptr;
  int count = 0;
  // Set before the search, whose arguments name neither panel nor table.
  g_SearchResultPanel = panel;
  g_SearchResultTable = kSearchTable;
  IP_Addresse_Suchen(address, &count, &m_IpAdrSearchResult, 0);
  if (count > 0) {
    SetCtrlAttribute(panel, kSearchConnect, ATTR_DIMMED, 0);
    SetCtrlAttribute(panel, kSearchSave, ATTR_DIMMED, 0);
  }
  SetCtrlAttribute(panel, kSearchClose, ATTR_DIMMED, 0);
  SetWaitCursor(0);
  return 0;
}

int Search_IP_Close(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int direct = 0;
  GetCtrlVal(panel, kSearchDirect, &direct);
  // The fixed direct address is not stored, and neither is a malformed one, so the ini keeps its
  // last usable entry.
  if (!direct) {
    char address[64] = "";
    GetCtrlVal(panel, kSearchAddress, address);
    if (IP_Address_FormatCheck(address) == 0) WriteAppIniFile("PROGRAM", "BroadCastAddress", address, 0);
  }
  // Must come before DiscardPanel, after which the panel has no state to save.
  SavePanelState(panel, kStateFile, kSearchPanelState);
  RemovePopup(0);
  DiscardPanel(panel);
  if (g_SearchResultPanel == panel) g_SearchResultPanel = 0;
  std::free(m_IpAdrSearchResult);
  m_IpAdrSearchResult = nullptr;
  SetWaitCursor(0);
  return 0;
}

// The selection starts zeroed, so without one the row is 0, which Connect rejects.
static int active_row(int panel) {
  Rect selection{};
  GetTableSelection(panel, kSearchTable, &selection);
  return selection.top;
}

int Search_IP_Connect(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int row = active_row(panel);
  if (row < 1) return 0;
  char name[64] = "", address[64] = "";
  GetTableCellVal(panel, kSearchTable, MakePoint(1, row), name);
  GetTableCellVal(panel, kSearchTable, MakePoint(2, row), address);
  Trim(name);
  Trim(address);
  int connectPanel = connection::TransferEthernetPopupPanel(kSecondGenerationCode, name, address, 1);
  // Confirms the connection panel at once, as if its OK had been pressed.
  connection::EtherNet_OK(connectPanel, 0, EVENT_COMMIT, as_data(kSecondGenerationCode), 0, 0);
  // Closed last, since the name and address are read from this panel's table.
  Search_IP_Close(panel, kSearchClose, EVENT_COMMIT, nullptr, 0, 0);
  return 0;
}

int Search_IP_Save(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The editor is opened first so that the insertions have its table to go into; slots with a
  // negative Index are passed over.
  Panel_EditStation();
  if (m_IpAdrSearchResult)
    for (int i = 0; i < kSearchSlots; i++)
      if (m_IpAdrSearchResult[i].Index >= 0) EditStations_InsertFoundInTable(&m_IpAdrSearchResult[i]);
  return 0;
}

int Search_IP_DisplaySelection(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  Point cell{};
  // Mouse events give y in eventData1 and x in eventData2, hence the swapped order; a row below 1
  // is not a data row.
  if (GetTableCellFromPoint(panel, control, MakePoint(eventData2, eventData1), &cell) < 0 || cell.y < 1) return 0;
  // Whitens all cells first, so only the clicked row stays highlighted.
  SetTableCellRangeAttribute(panel, control, MakeRect(1, 1, VAL_TO_EDGE, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR, kCellWhite);
  SetTableSelection(panel, control, MakeRect(cell.y, 1, 1, VAL_TO_EDGE));
  SetTableCellRangeAttribute(panel, control, MakeRect(cell.y, 1, 1, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR, kCellSelected);
  int direct = 0;
  GetCtrlVal(panel, kSearchDirect, &direct);
  // In direct mode a click copies the row's address into the field and a double click searches it;
  // otherwise a double click connects.
  if (direct) {
    char address[64] = "";
    GetTableCellVal(panel, control, MakePoint(2, cell.y), address);
    Trim(address);
    SetCtrlVal(panel, kSearchAddress, address);
    if (event == EVENT_LEFT_DOUBLE_CLICK) Search_IP_Search(panel, kSearchButton, EVENT_COMMIT, nullptr, 0, 0);
  } else if (event == EVENT_LEFT_DOUBLE_CLICK) {
    Search_IP_Connect(panel, kSearchConnect, EVENT_COMMIT, nullptr, 0, 0);
  }
  return 0;
}

int Search_IP_DirectConnection(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) apply_direct_rule(panel);
  return 0;
}

int Search_BroadCastAddress(int panel, int control, int event, void *, int eventData1, int eventData2) {
  // Replaces the incoming callback data, so this field governs the Search button whatever data the
  // control carries.
  return IP_Address_Input(panel, control, event, as_data(kSearchButton), eventData1, eventData2);
}

int SearchNetChange(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_VAL_CHANGED || control_of(callbackData) <= 0) return 0;
  char value[64] = "";
  GetCtrlVal(panel, control, value);
  SetCtrlVal(panel, control_of(callbackData), value);
  return 0;
}

int IP_Address_Input(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (event == EVENT_VAL_CHANGED && control_of(callbackData) > 0) {
    char text[64] = "";
    GetCtrlVal(panel, control, text);
    SetCtrlAttribute(panel, control_of(callbackData), ATTR_DIMMED, IP_Address_FormatCheck(text) != 0 ? 1 : 0);
  } else if (event == EVENT_KEYPRESS) {
    if (eventData1 == VAL_ENTER_VKEY) {
      *GetKeyPressEventPointer(eventData2) = VAL_TAB_VKEY;
      return 0;
    }
    bool printable = Key_TypesCharacter(eventData1);
    bool accepted = (eventData1 >= '0' && eventData1 <= '9') || eventData1 == '.';
    // Returning 1 swallows the key; keys that type nothing, such as the arrows, pass.
    if (printable && !accepted) return 1;
  }
  return 0;
}

void SearchDialog_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(Search_IP_Search),         CVI_CTRL_CALLBACK(Search_IP_Close),
      CVI_CTRL_CALLBACK(Search_IP_Connect),        CVI_CTRL_CALLBACK(Search_IP_Save),
      CVI_CTRL_CALLBACK(Search_IP_DisplaySelection), CVI_CTRL_CALLBACK(Search_IP_DirectConnection),
      CVI_CTRL_CALLBACK(Search_BroadCastAddress),  CVI_CTRL_CALLBACK(SearchNetChange),
      CVI_CTRL_CALLBACK(IP_Address_Input),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
