// The Transfer menu: the connection items by generation, the stations'
// sub-menu entries, the local drive and the recorder settings items.
#include <cstdint>

#include "connect_common.h"
#include "connect_partners.h"
#include "connection_dialogs.h"
#include "cvi_callbacks.h"
#include "editors/settings_editor_entry.h"
#include "link/search_dialog.h"
#include "recorder_login.h"
#include "shell/connection_services.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "user_editor.h"

namespace {

// The second generation's serial and modem links exist only for service.
bool debug_only(void) {
  // In debugging mode this passes silently. Otherwise it shows the popup itself, so callers only
  // skip their dialog and need no message of their own.
  if (IsDebugingModeCorvan2Enabled()) return true;
  MessagePopup_FunctionNotYetAvailable();
  return false;
}

// Entries of the partner table may be null. Then the user gets the "not yet available" popup and
// the result is -1; otherwise the partner's own result is passed on.
int partner(int (*call)(void)) {
  if (call) return call();
  MessagePopup_FunctionNotYetAvailable();
  return -1;
}

// The menu items of predefined stations must carry a pointer to 32-bit integers as callback data.
// The cast is unchecked, so another type stored there would go unnoticed.
std::int32_t *station_of(void *callbackData) { return static_cast<std::int32_t *>(callbackData); }

}  // namespace

// Opens the dialog for one connection item. The numbers fall into three groups by the code they
// pass: 560 to 562 first generation, 565 to 568 second generation, 571 to 573 selection. The
// result is that of the dialog, 0 when debug_only refused, and -1 for an item that is not listed
// here.
int ConnectDevice(int, int menuItem, void *, int) {
  switch (menuItem) {
    case 560: return TransferEthernetPopupPanel(kCodeFirstGeneration, "", "", 0);
    case 561: return ConnectCorvanSerial(kCodeFirstGeneration);
    case 562: return TransferModemPopupPanel(kCodeFirstGeneration);
    case 565: return TransferEthernetPopupPanel(kCodeSecondGeneration, "", "", 0);
    // The address search takes no generation code, although its number lies among the
    // second-generation items.
    case 566: return Panel_Search_IP_Addresses();
    case 567: return debug_only() ? ConnectCorvanSerial(kCodeSecondGeneration) : 0;
    case 568: return debug_only() ? TransferModemPopupPanel(kCodeSecondGeneration) : 0;
    case 571: return TransferEthernetPopupPanel(kCodeSelection, "", "", 0);
    case 572: return ConnectCorvanSerial(kCodeSelection);
    case 573: return TransferModemPopupPanel(kCodeSelection);
    default: return -1;
  }
}

// Handles the items that open no connection dialog. Unknown numbers are ignored without a message,
// which MenuCallback_Transfer relies on.
void Transfer(int, int menuItem, void *, int) {
  switch (menuItem) {
    case 574: Transfer_LocalDrive(); break;
    case 576: start_initpanel(); break;
    case 587:
      // Connect_SecondGenerationRefused returns true when the action must not go on, hence the
      // negation. It is asked before the partner table, so a refused recorder does not also bring
      // up the "not yet available" popup of partner().
      if (!Connect_SecondGenerationRefused()) partner(ConnectPartners_Get().open_modem_strings);
      break;
    case 588:
      if (!Connect_SecondGenerationRefused()) Transfer_BaudRate();
      break;
    case 589:
      if (!Connect_SecondGenerationRefused()) partner(ConnectPartners_Get().start_TCP_panel);
      break;
    default: break;
  }
}

// Offers the item to both handlers. Their numbers do not overlap, so at most one acts: 588 gives
// -1 in ConnectDevice, which is ignored here, and then opens the baud rate dialog in Transfer. A
// new number must go into one of the two only.
void MenuCallback_Transfer(int menuBar, int menuItem, void *callbackData, int panel) {
  ConnectDevice(menuBar, menuItem, callbackData, panel);
  Transfer(menuBar, menuItem, callbackData, panel);
}

// These callbacks belong to single menu items, so the generation is fixed by the function and not
// by the item number. They must pass the same codes as the matching cases in ConnectDevice.
void MenuCallBack_Transfer_Ethernet(int, int, void *, int) { TransferEthernetPopupPanel(kCodeSelection, "", "", 0); }
void MenuCallBack_Cx1_Ethernet(int, int, void *, int) { TransferEthernetPopupPanel(kCodeFirstGeneration, "", "", 0); }
void MenuCallBack_Cx2_Ethernet(int, int, void *, int) { TransferEthernetPopupPanel(kCodeSecondGeneration, "", "", 0); }
void MenuCallBack_Transfer_Modem(int, int, void *, int) { TransferModemPopupPanel(kCodeSelection); }
void MenuCallBack_Cx1_Modem(int, int, void *, int) { TransferModemPopupPanel(kCodeFirstGeneration); }
void MenuCallBack_Cx2_Modem(int, int, void *, int) {
  // The same condition as item 568, repeated because this callback does not go through
  // ConnectDevice.
  if (debug_only()) TransferModemPopupPanel(kCodeSecondGeneration);
}
// The callbacks for predefined stations skip the popup functions and hand the item's station data
// straight to the connecting function. They differ only in the generation code and the kind of
// link.
void Menu1TransferSelect_ConPreDefStation_Ethernet(int, int, void *data, int) {
  ConnectCorvanEthernet(kCodeSelection, station_of(data));
}
void Menu1TransferCx1_ConPreDefStation_Ethernet(int, int, void *data, int) {
  ConnectCorvanEthernet(kCodeFirstGeneration, station_of(data));
}
void Menu1TransferCx2_ConPreDefStation_Ethernet(int, int, void *data, int) {
  ConnectCorvanEthernet(kCodeSecondGeneration, station_of(data));
}
void Menu1TransferSelect_ConPreDefStation_Modem(int, int, void *data, int) {
  ConnectCorvanModem(kCodeSelection, station_of(data));
}
void Menu1TransferCx1_ConPreDefStation_Modem(int, int, void *data, int) {
  ConnectCorvanModem(kCodeFirstGeneration, station_of(data));
}
void Menu1TransferCx2_ConPreDefStation_Modem(int, int, void *data, int) {
  ConnectCorvanModem(kCodeSecondGeneration, station_of(data));
}

// Ties the handlers to their names for menus and panels, then gives the shell its table of entry
// points. A menu handler and a control handler have different signatures, so each entry must use
// the macro of its kind.
void ConnectionDialogs_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_MENU_CALLBACK(MenuCallBack_Transfer_Ethernet),
      CVI_MENU_CALLBACK(MenuCallBack_Transfer_Modem),
      CVI_MENU_CALLBACK(MenuCallBack_Cx1_Ethernet),
      CVI_MENU_CALLBACK(MenuCallBack_Cx1_Modem),
      CVI_MENU_CALLBACK(MenuCallBack_Cx2_Ethernet),
      CVI_MENU_CALLBACK(MenuCallBack_Cx2_Modem),
      CVI_MENU_CALLBACK(Menu1TransferSelect_ConPreDefStation_Ethernet),
      CVI_MENU_CALLBACK(Menu1TransferSelect_ConPreDefStation_Modem),
      CVI_MENU_CALLBACK(Menu1TransferCx1_ConPreDefStation_Ethernet),
      CVI_MENU_CALLBACK(Menu1TransferCx1_ConPreDefStation_Modem),
      CVI_MENU_CALLBACK(Menu1TransferCx2_ConPreDefStation_Ethernet),
      CVI_MENU_CALLBACK(Menu1TransferCx2_ConPreDefStation_Modem),
      CVI_CTRL_CALLBACK(EtherNet_OK),
      CVI_CTRL_CALLBACK(EtherNet_Cancel),
      CVI_CTRL_CALLBACK(EtherNet_SerialNo),
      CVI_CTRL_CALLBACK(EtherNet_TcpIpAddress),
      CVI_CTRL_CALLBACK(Serial_OK),
      CVI_CTRL_CALLBACK(Serial_Cancel),
      CVI_CTRL_CALLBACK(Modem_OK),
      CVI_CTRL_CALLBACK(Modem_Cancel),
      CVI_CTRL_CALLBACK(quitselectvlm),
      CVI_CTRL_CALLBACK(sendbaudrate),
      CVI_CTRL_CALLBACK(quitbaudvlm),
  };
  // The count comes from the table's size, so a new entry needs no other change.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
  // The login and the user editor keep tables of their own. A handler such as send_pwd belongs in
  // UserEditor_RegisterCallbacks, not in the table above.
  RecorderLogin_RegisterCallbacks();
  UserEditor_RegisterCallbacks();

  // The braces value-initialise the structure, so a member that is not assigned below holds no
  // random address.
  ConnectionServices services{};
  services.MenuCallback_Transfer = MenuCallback_Transfer;
  services.userpwd = userpwd;
  services.pwdinit_start = pwdinit_start;
  services.ConnectDevice = ConnectDevice;
  services.TransferEthernetPopupPanel = TransferEthernetPopupPanel;
  services.EtherNet_OK = EtherNet_OK;
  services.MenuCallBack_Transfer_Ethernet = MenuCallBack_Transfer_Ethernet;
  services.MenuCallBack_Transfer_Modem = MenuCallBack_Transfer_Modem;
  services.MenuCallBack_Cx1_Ethernet = MenuCallBack_Cx1_Ethernet;
  services.MenuCallBack_Cx1_Modem = MenuCallBack_Cx1_Modem;
  services.MenuCallBack_Cx2_Ethernet = MenuCallBack_Cx2_Ethernet;
  services.MenuCallBack_Cx2_Modem = MenuCallBack_Cx2_Modem;
  services.Menu1TransferSelect_ConPreDefStation_Ethernet = Menu1TransferSelect_ConPreDefStation_Ethernet;
  services.Menu1TransferSelect_ConPreDefStation_Modem = Menu1TransferSelect_ConPreDefStation_Modem;
  services.Menu1TransferCx1_ConPreDefStation_Ethernet = Menu1TransferCx1_ConPreDefStation_Ethernet;
  services.Menu1TransferCx1_ConPreDefStation_Modem = Menu1TransferCx1_ConPreDefStation_Modem;
  services.Menu1TransferCx2_ConPreDefStation_Ethernet = Menu1TransferCx2_ConPreDefStation_Ethernet;
  services.Menu1TransferCx2_ConPreDefStation_Modem = Menu1TransferCx2_ConPreDefStation_Modem;
  // Comes last, because the structure must be filled before it is handed over.
  ConnectionServices_Register(services);
}
