/*
 * Passes connection calls on to a table of function pointers and writes a call down as text when
 * its pointer is null. Registration copies the table, so the caller's own need not outlive the
 * call. The names given to the run-time lead to the forwarders, not to the table's members; the
 * pointer is looked up at each call, so the table can be replaced at a later time without
 * registering the names again.
 */
#include "connection_services.h"

#include <cstdint>
#include <string>

#include "cvi_callbacks.h"
#include "shell_standins.h"
#include "vlm695.h"

namespace {

// Zero-initialised, so calls made before registration find null pointers and are recorded.
ConnectionServices g_services{};

std::string num(long long n) { return std::to_string(n); }
std::string str(const char *text) { return text ? text : ""; }
// The step through intptr_t is needed because a pointer cannot be cast straight to a narrower int
// in a 64-bit build.
int as_int(void *data) { return static_cast<int>(reinterpret_cast<std::intptr_t>(data)); }

void record_menu(const char *name, int menuItem, void *callbackData) {
  Standins_Record(std::string(name) + " " + num(menuItem) + " " + num(as_int(callbackData)));
}

}  // namespace

void ConnectionServices_Register(const ConnectionServices &services) { g_services = services; }

void ConnectionServices_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      {"MenuCallback_Transfer", nullptr, nullptr, connection::MenuCallback_Transfer, nullptr},
      {"userpwd", nullptr, nullptr, connection::userpwd, nullptr},
      {"pwdinit_start", nullptr, nullptr, connection::pwdinit_start, nullptr},
  };
  // The count comes from the array, so a further callback needs only its own row.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}

namespace connection {

int ConnectDevice(int menuItem) {
  if (!g_services.ConnectDevice) {
    Standins_Record("ConnectDevice " + num(menuItem));
    return 0;
  }
  int panel = g_services.ConnectDevice(g_MenuHandle, menuItem, nullptr, 0);
  // Any answer that is not a panel becomes 0: -1 gives 0, while panel 7 stays 7.
  return panel > 0 ? panel : 0;
}

int TransferEthernetPopupPanel(int code, const char *name, const char *address, int doNotShow) {
  if (g_services.TransferEthernetPopupPanel) return g_services.TransferEthernetPopupPanel(code, name, address, doNotShow);
  Standins_Record("TransferEthernetPopupPanel " + num(code));
  // str() turns a null name or address into empty brackets; a std::string must not be built from a
  // null pointer.
  Standins_RecordLink("TransferEthernetPopupPanel " + num(code) + " [" + str(name) + "] [" + str(address) + "] " +
                      num(doNotShow));
  return 0;
}

int EtherNet_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (g_services.EtherNet_OK) return g_services.EtherNet_OK(panel, control, event, callbackData, eventData1, eventData2);
  Standins_Record("EtherNet_OK " + num(panel) + " " + num(control));
  Standins_RecordLink("EtherNet_OK " + num(event) + " " + num(as_int(callbackData)));
  return 0;
}

// The one argument serves as function name, table member and recorded text, so it must match a
// member and a declaration in the header exactly. With no pointer set, userpwd for item 12 with
// data 3 records "userpwd 12 3".
#define CONNECTION_MENU_FORWARDER(name)                                         \
  void name(int menuBar, int menuItem, void *callbackData, int panel) {         \
    if (g_services.name)                                                        \
      g_services.name(menuBar, menuItem, callbackData, panel);                  \
    else                                                                        \
      record_menu(#name, menuItem, callbackData);                               \
  }
CONNECTION_MENU_FORWARDER(MenuCallback_Transfer)
CONNECTION_MENU_FORWARDER(userpwd)
CONNECTION_MENU_FORWARDER(pwdinit_start)
CONNECTION_MENU_FORWARDER(MenuCallBack_Transfer_Ethernet)
CONNECTION_MENU_FORWARDER(MenuCallBack_Transfer_Modem)
CONNECTION_MENU_FORWARDER(MenuCallBack_Cx1_Ethernet)
CONNECTION_MENU_FORWARDER(MenuCallBack_Cx1_Modem)
CONNECTION_MENU_FORWARDER(MenuCallBack_Cx2_Ethernet)
CONNECTION_MENU_FORWARDER(MenuCallBack_Cx2_Modem)
CONNECTION_MENU_FORWARDER(Menu1TransferSelect_ConPreDefStation_Ethernet)
CONNECTION_MENU_FORWARDER(Menu1TransferSelect_ConPreDefStation_Modem)
CONNECTION_MENU_FORWARDER(Menu1TransferCx1_ConPreDefStation_Ethernet)
CONNECTION_MENU_FORWARDER(Menu1TransferCx1_ConPreDefStation_Modem)
CONNECTION_MENU_FORWARDER(Menu1TransferCx2_ConPreDefStation_Ethernet)
CONNECTION_MENU_FORWARDER(Menu1TransferCx2_ConPreDefStation_Modem)
#undef CONNECTION_MENU_FORWARDER

}  // namespace connection
