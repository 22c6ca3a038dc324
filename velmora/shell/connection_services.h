// The connection dialogs live above the shell and the link; the main menu,
// the menu state, the start-up screen and the device search reach them
// through this table, which the program fills at start-up. Unregistered
// (the shell's own tests) each call is recorded among the stand-ins' calls
// and opens nothing.
#pragma once

typedef void (*ConnectionMenuCallback)(int menuBar, int menuItem, void *callbackData, int panel);

struct ConnectionServices {
  // The Transfer menu's items (bound by name in the menu resource), the
  // recorder login's item and the recorder users' item.
  ConnectionMenuCallback MenuCallback_Transfer, userpwd, pwdinit_start;
  // The dialog a connection item opens (its panel), -1 for other items.
  int (*ConnectDevice)(int menuBar, int menuItem, void *callbackData, int panel);
  int (*TransferEthernetPopupPanel)(int code, const char *name, const char *address, int doNotShow);
  int (*EtherNet_OK)(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
  // The connection sub-menus' entries: an empty popup, or a stored station
  // (callback data: its index pointer).
  ConnectionMenuCallback MenuCallBack_Transfer_Ethernet, MenuCallBack_Transfer_Modem;
  ConnectionMenuCallback MenuCallBack_Cx1_Ethernet, MenuCallBack_Cx1_Modem;
  ConnectionMenuCallback MenuCallBack_Cx2_Ethernet, MenuCallBack_Cx2_Modem;
  ConnectionMenuCallback Menu1TransferSelect_ConPreDefStation_Ethernet, Menu1TransferSelect_ConPreDefStation_Modem;
  ConnectionMenuCallback Menu1TransferCx1_ConPreDefStation_Ethernet, Menu1TransferCx1_ConPreDefStation_Modem;
  ConnectionMenuCallback Menu1TransferCx2_ConPreDefStation_Ethernet, Menu1TransferCx2_ConPreDefStation_Modem;
};

// Replaces the whole table (null members fall back to recording).
void ConnectionServices_Register(const ConnectionServices &services);

// Registers the menu resource's names "MenuCallback_Transfer", "userpwd" and
// "pwdinit_start" with the run-time (they forward to the table).
void ConnectionServices_RegisterCallbacks(void);

namespace connection {
void MenuCallback_Transfer(int menuBar, int menuItem, void *callbackData, int panel);
void userpwd(int menuBar, int menuItem, void *callbackData, int panel);
void pwdinit_start(int menuBar, int menuItem, void *callbackData, int panel);
// ConnectDevice as the start-up screen asks it: the dialog's panel, 0 when
// none was opened.
int ConnectDevice(int menuItem);
int TransferEthernetPopupPanel(int code, const char *name, const char *address, int doNotShow);
int EtherNet_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void MenuCallBack_Transfer_Ethernet(int menuBar, int menuItem, void *callbackData, int panel);
void MenuCallBack_Transfer_Modem(int menuBar, int menuItem, void *callbackData, int panel);
void MenuCallBack_Cx1_Ethernet(int menuBar, int menuItem, void *callbackData, int panel);
void MenuCallBack_Cx1_Modem(int menuBar, int menuItem, void *callbackData, int panel);
void MenuCallBack_Cx2_Ethernet(int menuBar, int menuItem, void *callbackData, int panel);
void MenuCallBack_Cx2_Modem(int menuBar, int menuItem, void *callbackData, int panel);
void Menu1TransferSelect_ConPreDefStation_Ethernet(int menuBar, int menuItem, void *callbackData, int panel);
void Menu1TransferSelect_ConPreDefStation_Modem(int menuBar, int menuItem, void *callbackData, int panel);
void Menu1TransferCx1_ConPreDefStation_Ethernet(int menuBar, int menuItem, void *callbackData, int panel);
void Menu1TransferCx1_ConPreDefStation_Modem(int menuBar, int menuItem, void *callbackData, int panel);
void Menu1TransferCx2_ConPreDefStation_Ethernet(int menuBar, int menuItem, void *callbackData, int panel);
void Menu1TransferCx2_ConPreDefStation_Modem(int menuBar, int menuItem, void *callbackData, int panel);
}  // namespace connection
