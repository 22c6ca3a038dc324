// The station editor popup ("vlmname.uir"): the stored stations in a table,
// one station edited at a time, and the device search merged into it.
#pragma once

#include "device_search.h"

// Controls of the editor popup.
enum {
  kEditStationPanel = 1,
  kEditStationTable = 2,
  kEditStationName = 3,
  kEditStationSerial = 4,
  kEditStationTcpIp = 5,
  kEditStationModem = 6,
  kEditStationBroadcast = 7,
  kEditStationNew = 8,
  kEditStationChange = 9,
  kEditStationDelete = 10,
  kEditStationOK = 11,
  kEditStationCancel = 12,
  kEditStationSearch = 13,
  kEditStationAdapters = 14,
  kEditStationBroadcastLabel = 15,
  kEditStationTcpIpLabel = 16,
};

enum : int { kCellWhite = 0xFFFFFF, kCellSelected = 0xFFFFC0, kFoundTextBlue = 0x0000FF };

int Panel_EditStation(void);
int FillStationTable(int panel, int row, int mode);
int AktStationInTextFelderEintragen(int panel, int index);
int EditStations_IP_Address_FormatCheck(int panel, int control);

int EditStations_New(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_Delete(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_Change(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_SearchTcpAddress(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
int EditStations_DisplaySelection(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
int EditStations_PanelCallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_StationName(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_SerialNo(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_Modem(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_IP_Address(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int EditStations_BroadCast(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Hooks of the device search: -2 known as it is, a station index, or -1.
int EditStations_CheckFoundInTable(const FoundDevice *found);
int EditStations_InsertFoundInTable(const FoundDevice *found);
int EditStations_GetFromTable(FoundDevice *record, int index);
int EditStations_SetInTable(const FoundDevice *found, int index);

// Registers the editor's callbacks with the run-time, and the editor as the
// station list's user interface (opened by config_stations, told of stations
// left out).
void StationEditor_RegisterCallbacks(void);
