// The Transfer menu's connection dialogs: a network (Ethernet), serial-line
// or modem connection to a recorder of the first or second generation, the
// local drive that holds a first-generation recorder's disk, and the
// recorder's serial baud rate. A connection asks the recorder for its time
// and type, lets the program type accept it, and records it in the active
// station, the status line and the connection menu's check marks.
#pragma once

#include <cstdint>

// Generation codes: the sub-menu a dialog was opened from, carried as the
// callback data of its OK button.
enum {
  kCodeFirstGeneration = 558,
  kCodeSecondGeneration = 563,
  kCodeSelection = 569,  // program types 1 and 2 (first generation only)
};

// Panels of "vlm695.uir" and their controls.
extern const char kConnectPanelFile[];
enum {
  kEthernetPanel = 20,
  kEthernetOk = 2,
  kEthernetCancel = 3,
  kEthernetName = 4,
  kEthernetAddress = 5,
  kSerialPanel = 21,
  kSerialOk = 2,
  kSerialCancel = 3,
  kSerialPort = 4,
  kSerialBaud = 5,
  kModemPanel = 22,
  kModemOk = 2,
  kModemCancel = 3,
  kModemPort = 4,
  kModemBaud = 5,
  kModemDialling = 6,
  kModemNumber = 7,
  kBaudPanel = 23,
  kBaudOk = 2,
  kBaudCancel = 3,
  kBaudRate = 4,
};
// "statevlm.dat" tags of the connection popups.
enum { kStateEthernet = 0, kStateEthernetSecond = 14, kStateModem = 3 };

// Menu callbacks of the Transfer menu (items 560-589).
void MenuCallback_Transfer(int menuBar, int menuItem, void *callbackData, int panel);
// Items 560-573: the dialog's panel; -1 for other items.
int ConnectDevice(int menuBar, int menuItem, void *callbackData, int panel);
// Items 574, 576, 587, 588, 589.
void Transfer(int menuBar, int menuItem, void *callbackData, int panel);

// The connection sub-menus' entries: an empty popup (MenuCallBack_*) or a
// stored station (Menu1Transfer*_ConPreDefStation_*, callback data: the
// station's index pointer).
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

// Popup builders; each returns the popup's panel (negative on failure).
int TransferEthernetPopupPanel(int code, const char *name, const char *address, int doNotShow);
int TransferModemPopupPanel(int code);
int ConnectCorvanSerial(int code);
int ConnectCorvanModem(int code, std::int32_t *stationIndex);
int ConnectCorvanEthernet(int code, std::int32_t *stationIndex);

// Buttons and fields (callback data of the OK buttons: the generation code).
int EtherNet_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EtherNet_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EtherNet_SerialNo(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EtherNet_TcpIpAddress(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Serial_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Serial_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Modem_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Modem_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quitselectvlm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The network connection itself: the type check's result (negative on
// failure). recorderName gets up to 20 characters, firmware 24.
int EtherNet_GeraetSuchen(const char *name, char *recorderName, const char *address, int code, char *firmware);

// The local drive (item 574): 0 connected, -1 cancelled or no version file.
int Transfer_LocalDrive(void);

// The baud rate (item 588) and its popup's buttons.
int Transfer_BaudRate(void);
int sendbaudrate(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quitbaudvlm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Makes the callbacks known to the run-time by name and hands the shell its
// connection services.
void ConnectionDialogs_RegisterCallbacks(void);
