// The station list: the address book of recorders ("station.ini") and the
// record of the recorder the program is connected to now. Every other module
// asks get_device and get_verbindflag which recorder is connected and how.
// It lies below the shell: what the windows around it show of the
// connection, and the editor it opens, come in through StationListHooks.
#pragma once

#include <cstdint>

enum { kStationSlots = 100 };

// Text fields are NUL-terminated and zero-filled when the record is made.
struct StationRecord {
  char Name[52];
  std::int32_t ListIndex;
  std::int32_t DeviceKind;  // 0 none, 1-3 first generation, 4 second generation, 6 local drive
  std::int32_t Link;        // 0 none, 1 network, 2 serial line, 3 modem, 4 local drive
  char SerialNumber[16];
  char TcpIpAddress[16];
  char DeviceAddress[50];
  char Modem[21];
  char FirmwareVersion[25];
};

struct StationList {
  char IniFileName[260];
  StationRecord *Active;  // a stored station or the direct-connection record
  std::int32_t Count;
  StationRecord *Stations[kStationSlots];
};

extern StationList *g_StationList;
extern StationRecord *g_DirectStation;
extern int g_InitChangeDef;

// Copies text into a record field, cut to the field (sizeof - 1 characters).
#define StationCopy(field, text) StationCopyText((field), sizeof(field), (text))
void StationCopyText(char *field, int size, const char *text);

int InitStations(void);
int SaveStations(void);
int FreeMemoryConnectionList(void);
int config_stations(int openEditor);
int GetStationAttr(int index, int attribute, char *out);
int SetStationAttr(int index, int unused1, int attribute, int unused2);
std::int32_t *get_station_number(int index);
int get_verbindflag(int kind);
int get_device(int unused, int *kind, char *address, int *link);
int SetDirectDevice(int kind, const char *deviceAddress, const char *serialNumber, const char *tcpIpAddress, int link,
                    const char *firmwareVersion);
int ResetDirectDevice(void);
int GetFirmWareVersionFromActiveDevice(char *out);
int ActiveStation_GetHostName(char *out);
void Set_init_change_def(int flag);
int Get_init_change_def(void);

// Set at start-up by the modules above the list (null members: nothing is
// done). The shell shows the connection; the station editor is the list's
// user interface.
struct StationListHooks {
  void (*connectionKindSet)(int kind);  // after SetDirectDevice
  void (*connectionReset)(void);        // after ResetDirectDevice
  void (*closeConnectionPanels)(void);  // before config_stations rebuilds the list
  int (*openEditor)(void);              // config_stations with 1
  void (*stationsLeftOut)(int count);   // "station.ini" held more than the slots
};
StationListHooks *StationList_Hooks(void);

// A new zero-filled record at slot index (the list's Count is the caller's).
StationRecord *StationList_NewRecord(int index);
// A record deleted in the editor stays alive until the list is rebuilt, as
// it may be the active station.
void StationList_Retire(StationRecord *record);
