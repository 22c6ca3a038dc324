/*
 * Keeps the stations of "station.ini" in 100 slots, together with one record for a direct
 * connection and a pointer to whichever record is active. InitStations rebuilds all of this from
 * the file and SaveStations writes the slots back. SetStationAttr chooses the active record;
 * SetDirectDevice then fills in its connection data, and get_device, get_verbindflag and the text
 * getters read it from there. A rebuild frees every record and leaves none active, so pointers
 * taken earlier end with it and a station must be chosen again.
 */
#include "station_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cvi_inifile.h"
#include "cvi_utility.h"

StationList *g_StationList = nullptr;
StationRecord *g_DirectStation = nullptr;
int g_InitChangeDef = 0;

// Records removed from the slots while the list lives (see StationList_Retire).
static std::vector<StationRecord *> g_retired;

static const char kStationFile[] = "station.ini";
enum { kGetDeviceCut = 30 };

static StationListHooks g_hooks;
StationListHooks *StationList_Hooks(void) { return &g_hooks; }

void StationCopyText(char *field, int size, const char *text) {
  if (size <= 0) return;
  // Text must not lie inside the field, since snprintf does not allow source and target to
  // overlap.
  std::snprintf(field, static_cast<size_t>(size), "%s", text ? text : "");
}

StationRecord *StationList_NewRecord(int index) {
  // Records are released with std::free, so they have to come from calloc and not from new. Null
  // when memory runs out.
  auto *record = static_cast<StationRecord *>(std::calloc(1, sizeof(StationRecord)));
  if (record) record->ListIndex = index;
  return record;
}

void StationList_Retire(StationRecord *record) {
  // Ownership passes to this vector. The caller has to clear the slot as well, or
  // FreeMemoryConnectionList would free the record twice.
  if (record) g_retired.push_back(record);
}

static void station_ini_path(char *path) {
  char dir[MAX_PATHNAME_LEN];
  GetProjectDir(dir);
  MakePathname(dir, kStationFile, path);
}

// Copies an item into the field only when the item is there.
static void read_item(IniText ini, const char *section, const char *item, char *field, int size) {
  char *value = nullptr;
  if (Ini_GetStringCopy(ini, section, item, &value) > 0 && value) StationCopyText(field, size, value);
  std::free(value);
}

int InitStations(void) {
  // Has to come before the freeing: it writes through the active record, which the next call
  // releases.
  ResetDirectDevice();
  FreeMemoryConnectionList();
  char path[MAX_PATHNAME_LEN];
  station_ini_path(path);
  IniText ini = Ini_New(0);
  int sections = 0;
  if (ini && Ini_ReadFromFile(ini, path) >= 0) sections = Ini_NumberOfSections(ini);
  if (sections < 0) sections = 0;

  g_DirectStation = StationList_NewRecord(0);
  g_StationList = static_cast<StationList *>(std::calloc(1, sizeof(StationList)));
  if (!g_DirectStation || !g_StationList) {
    if (ini) Ini_Dispose(ini);
    return 0;
  }
  StationCopy(g_DirectStation->Name, "direct");
  StationCopy(g_StationList->IniFileName, kStationFile);
  // The list has 100 slots; a longer file loads its first 100 stations.
  int count = sections < kStationSlots ? sections : kStationSlots;
  for (int i = 0; i < count; i++) {
    char *section = nullptr;
    // Sections count from 1 and slots from 0, so slot 0 takes section 1.
    if (Ini_NthSectionName(ini, i + 1, &section) <= 0 || !section) break;
    StationRecord *record = StationList_NewRecord(i);
    if (!record) break;
    // The section name stands in for a missing StationName; read_item overwrites it only when the
    // item exists.
    StationCopy(record->Name, section);
    read_item(ini, section, "StationName", record->Name, sizeof(record->Name));
    read_item(ini, section, "SerialNumber", record->SerialNumber, sizeof(record->SerialNumber));
    read_item(ini, section, "TcpIpAddress", record->TcpIpAddress, sizeof(record->TcpIpAddress));
    read_item(ini, section, "Modem", record->Modem, sizeof(record->Modem));
    g_StationList->Stations[i] = record;
    // Raised station by station, so that a break above leaves Count covering filled slots only.
    g_StationList->Count = i + 1;
  }
  if (ini) Ini_Dispose(ini);
  if (sections > kStationSlots && g_hooks.stationsLeftOut) g_hooks.stationsLeftOut(sections - kStationSlots);
  return 0;
}

int SaveStations(void) {
  if (!g_StationList) return 0;
  char path[MAX_PATHNAME_LEN];
  station_ini_path(path);
  IniText ini = Ini_New(0);
  if (!ini) return 0;
  Ini_ReadFromFile(ini, path);
  while (Ini_NumberOfSections(ini) > 0) {
    char *section = nullptr;
    // Removal moves the remaining sections up, so asking for the first one each time reaches them
    // all. The break prevents an endless loop when no name is delivered.
    if (Ini_NthSectionName(ini, 1, &section) <= 0 || !section) break;
    Ini_RemoveSection(ini, section);
  }
  for (int i = 0; i < g_StationList->Count; i++) {
    const StationRecord *record = g_StationList->Stations[i];
    // The section number is the slot index: with slot 1 empty the file gets STATION_00 and
    // STATION_02, and the next load closes the gap.
    if (!record) continue;
    char section[32];
    std::snprintf(section, sizeof section, "STATION_%02d", i);
    Ini_PutString(ini, section, "StationName", record->Name);
    Ini_PutString(ini, section, "Typ", "Corvan");
    Ini_PutString(ini, section, "SerialNumber", record->SerialNumber);
    Ini_PutString(ini, section, "TcpIpAddress", record->TcpIpAddress);
    Ini_PutString(ini, section, "Modem", record->Modem);
  }
  Ini_WriteToFile(ini, path);
  Ini_Dispose(ini);
  return 0;
}

int FreeMemoryConnectionList(void) {
  if (g_StationList) {
    // Goes through all 100 slots, not just Count, so a record placed beyond Count is freed too.
    // Active needs no freeing of its own, as it merely points at a record owned elsewhere.
    for (StationRecord *&record : g_StationList->Stations) {
      std::free(record);
      record = nullptr;
    }
    std::free(g_StationList);
  }
  for (StationRecord *record : g_retired) std::free(record);
  g_retired.clear();
  std::free(g_DirectStation);
  g_StationList = nullptr;
  g_DirectStation = nullptr;
  return 0;
}

int config_stations(int openEditor) {
  if (g_hooks.closeConnectionPanels) g_hooks.closeConnectionPanels();
  InitStations();
  if (openEditor == 1 && g_hooks.openEditor) g_hooks.openEditor();
  return 0;
}

static StationRecord *stored(int index) {
  if (!g_StationList || index < 0 || index >= g_StationList->Count) return nullptr;
  return g_StationList->Stations[index];
}

int GetStationAttr(int index, int attribute, char *out) {
  if (attribute == 1) {
    std::int32_t count = g_StationList ? g_StationList->Count : 0;
    // Attribute 1 ignores the index and delivers the count as four raw bytes, not as text.
    if (out) std::memcpy(out, &count, sizeof count);
    return 0;
  }
  const char *text = nullptr;
  if (attribute == 2 || attribute == 3 || attribute == 5 || attribute == 6) {
    const StationRecord *record = stored(index);
    if (!record) return -1;
    text = attribute == 2 ? record->Name : attribute == 3 ? record->Modem
           : attribute == 5 ? record->SerialNumber : record->TcpIpAddress;
  }
  // The caller's buffer must hold the whole field, up to 52 bytes for Name. An unknown attribute
  // leaves it untouched and still returns 0.
  if (text && out) std::strcpy(out, text);
  return 0;
}

// The attribute numbers differ from those of GetStationAttr: 3 makes the stored station active, 6
// the direct record, and others change nothing.
int SetStationAttr(int index, int, int attribute, int) {
  if (attribute == 3) {
    StationRecord *record = stored(index);
    if (!record) return -1;
    g_StationList->Active = record;
  } else if (attribute == 6 && g_StationList) {
    g_StationList->Active = g_DirectStation;
  }
  return 0;
}

std::int32_t *get_station_number(int index) {
  StationRecord *record = stored(index);
  return record ? &record->ListIndex : nullptr;
}

static StationRecord *active(void) { return g_StationList ? g_StationList->Active : nullptr; }

int get_verbindflag(int kind) {
  const StationRecord *record = active();
  // The kind alone does not count as connected: kind 4 with link 0 gives 0.
  return record && record->DeviceKind == kind && record->Link != 0 ? 1 : 0;
}

int get_device(int, int *kind, char *address, int *link) {
  StationRecord *record = active();
  if (!record) {
    if (address) address[0] = '\0';
    // Only the address is emptied here; kind and link keep what the caller had in them.
    return 0;
  }
  if (kind) *kind = record->DeviceKind;
  if (link) *link = record->Link;
  // The cut is made in the record itself, so a stored address of 40 characters stays at 30
  // afterwards.
  record->DeviceAddress[kGetDeviceCut] = '\0';  // callers' buffers hold 30 characters
  if (address) std::strcpy(address, record->DeviceAddress);
  return 0;
}

int SetDirectDevice(int kind, const char *deviceAddress, const char *serialNumber, const char *tcpIpAddress, int link,
                    const char *firmwareVersion) {
  // Writes to whichever record is active, a stored station as well as the direct one; Name and
  // Modem stay as they are.
  StationRecord *record = active();
  if (!record) return 0;
  record->DeviceKind = kind;
  record->Link = link;
  StationCopy(record->DeviceAddress, deviceAddress);
  StationCopy(record->SerialNumber, serialNumber);
  StationCopy(record->TcpIpAddress, tcpIpAddress);
  StationCopy(record->FirmwareVersion, firmwareVersion);
  if (g_hooks.connectionKindSet) g_hooks.connectionKindSet(kind);
  return 0;
}

int ResetDirectDevice(void) {
  SetDirectDevice(0, "", "", "", 0, "");
  // Runs even without an active record, unlike connectionKindSet, which SetDirectDevice then
  // skips.
  if (g_hooks.connectionReset) g_hooks.connectionReset();
  return 0;
}

int GetFirmWareVersionFromActiveDevice(char *out) {
  const StationRecord *record = active();
  if (out) std::strcpy(out, record ? record->FirmwareVersion : "");
  // The -1 tells a missing active record from an empty version; ActiveStation_GetHostName returns
  // 0 either way.
  return record ? 0 : -1;
}

int ActiveStation_GetHostName(char *out) {
  const StationRecord *record = active();
  if (out) std::strcpy(out, record ? record->Name : "");
  return 0;
}

void Set_init_change_def(int flag) { g_InitChangeDef = flag; }
int Get_init_change_def(void) { return g_InitChangeDef; }
