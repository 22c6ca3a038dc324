/*
 * Gives the station list three functions to call back, so the list itself needs no knowledge of
 * the main window. A changed connection kind dims or enables the tool bar button, a reset blanks
 * the online status and the menu marks, and a third closes the transfer and online windows.
 * Registration must come first, since none of these is called directly here.
 */
#include "connection_display.h"

#include "connection_menu_marks.h"
#include "cvi_userint.h"
#include "main_window.h"
#include "panel_collection.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "stations/station_list.h"
#include "status_line.h"

namespace {

enum { kToolbarConnectionButton = 4 };

// The connection button only works with a recorder connected.
void kind_set(int kind) {
  int toolbar = GetMainToolbarPanel();
  if (toolbar > 0) SetCtrlAttribute(toolbar, kToolbarConnectionButton, ATTR_DIMMED, kind == 0 ? 1 : 0);
}

void reset(void) {
  StatusZeile_InsertOnLineStatus(0, "", "", "", "");
  Set_AttrChecked_Menu1Transfer(0, 0);
}

// A panel of another module is closed as its close button would.
void close_if_open(const char *name, int (*close)(int, int, int, void *, int, int)) {
  int panel = PanelCollection_ExistPanel(name);
  // Without a panel found under the name, the other module's callback is not called.
  if (panel > 0) close(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
}

void close_connection_panels(void) {
  close_if_open("TRANSFER", services::Transfer_Pan_Close);
  close_if_open("ONLINE_ALL", services::Online_Pan_Close);
}

}  // namespace

void ConnectionDisplay_Register(void) {
  StationListHooks *hooks = StationList_Hooks();
  hooks->connectionKindSet = kind_set;
  hooks->connectionReset = reset;
  hooks->closeConnectionPanels = close_connection_panels;
}
