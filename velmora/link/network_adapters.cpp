/*
 * Walks the PC's IPv4 addresses one per call and shows network details in the user interface.
 * find_adapters loads the system's adapter list when a walk starts, keeps it with a running index
 * in static variables and drops it after the last address, so there can be only one walk at a
 * time. CheckAdapters runs a full walk to fill its list control. InterfaceInfo reads the interface
 * table on its own and shares none of that state.
 */
#include "network_adapters.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "win_iphlp.h"
#include "win_winsock.h"

using namespace win;

// The kept adapter list, the result of asking for it and the running index.
static IP_ADAPTER_INFO *g_adapters = nullptr;
static std::uint32_t g_adaptersResult = ERROR_NO_DATA;
static int g_adapterIndex = 0;
static char g_address[16], g_broadcast[16], g_description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4], g_hardware[64];

static void drop_list(void) {
  std::free(g_adapters);
  g_adapters = nullptr;
}

static void load_list(void) {
  g_adapterIndex = 0;
  std::uint32_t size = 640;
  g_adapters = static_cast<IP_ADAPTER_INFO *>(std::malloc(size));
  g_adaptersResult = g_adapters ? GetAdaptersInfo(g_adapters, &size) : std::uint32_t{ERROR_NO_DATA};
  // GetAdaptersInfo has by now put the number of bytes it needs into size, so the second block is
  // made to fit.
  if (g_adaptersResult == ERROR_BUFFER_OVERFLOW) {
    std::free(g_adapters);
    g_adapters = static_cast<IP_ADAPTER_INFO *>(std::malloc(size));
    g_adaptersResult = g_adapters ? GetAdaptersInfo(g_adapters, &size) : std::uint32_t{ERROR_NO_DATA};
  }
  if (g_adaptersResult != ERROR_SUCCESS) drop_list();
}

// Text that does not hold four numbers counts as 0.
static std::uint32_t host_order(const char *dotted) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return 0;
  return (a & 0xff) << 24 | (b & 0xff) << 16 | (c & 0xff) << 8 | (d & 0xff);
}

static void hardware_text(const IP_ADAPTER_INFO *adapter, char *out, size_t size) {
  std::string text;
  for (std::uint32_t i = 0; i < adapter->AddressLength && i < MAX_ADAPTER_ADDRESS_LENGTH; i++) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x:", adapter->Address[i]);
    text += byte;
  }
  // Each byte leaves a colon behind it, and this takes off the last one. An address of length zero
  // gives an empty text.
  if (!text.empty()) text.pop_back();
  std::snprintf(out, size, "%s", text.c_str());
}

int find_adapters(int restart, char **address, char **broadcast, char **description, char **hardwareAddress) {
  // Index 0 marks the start of a walk, so the list is read afresh there even without restart, also
  // after a failed load.
  if (restart || g_adapterIndex == 0) drop_list();
  if (!g_adapters) load_list();
  if (g_adaptersResult != ERROR_SUCCESS) {
    std::snprintf(g_description, sizeof g_description, "No network found");
    if (description) *description = g_description;
    return -1;
  }
  int total = 0;
  for (const IP_ADAPTER_INFO *adapter = g_adapters; adapter; adapter = adapter->Next) {
    // total counts the addresses over all adapters, and the loops run on past the match because
    // the remaining count needs the full total: with two addresses on one adapter and one on
    // another, the calls return 2, 1 and 0.
    for (const IP_ADDR_STRING *ip = &adapter->IpAddressList; ip; ip = ip->Next, total++) {
      if (total != g_adapterIndex) continue;
      std::snprintf(g_description, sizeof g_description, "%s", adapter->Description);
      hardware_text(adapter, g_hardware, sizeof g_hardware);
      std::snprintf(g_address, sizeof g_address, "%s", ip->IpAddress.String);
      std::uint32_t value = host_order(ip->IpAddress.String) | ~host_order(ip->IpMask.String);
      std::snprintf(g_broadcast, sizeof g_broadcast, "%u.%u.%u.%u", value >> 24, value >> 16 & 0xff,
                    value >> 8 & 0xff, value & 0xff);
    }
  }
  if (g_adapterIndex < total) {
    if (address) *address = g_address;
    if (broadcast) *broadcast = g_broadcast;
    if (description) *description = g_description;
    if (hardwareAddress) *hardwareAddress = g_hardware;
  }
  g_adapterIndex++;
  int remaining = total - g_adapterIndex;
  if (remaining <= 0) {
    remaining = 0;
    g_adapterIndex = 0;
    drop_list();
  }
  return remaining;
}

int CheckAdapters(int panel, int listControl, int addressControl) {
  SetCtrlAttribute(panel, addressControl, ATTR_CTRL_MODE, VAL_INDICATOR);
  ClearListCtrl(panel, listControl);
  int items = 0;
  int restart = 1;
  for (;;) {
    char *broadcast = nullptr, *description = nullptr;
    int remaining = find_adapters(restart, nullptr, &broadcast, &description, nullptr);
    // Restarting again would return to the first address each time, and with several addresses the
    // loop would not end.
    restart = 0;
    if (remaining < 0) {
      MessagePopup("Error", description ? description : "");
      break;
    }
    if (broadcast && std::strcmp(broadcast, "255.255.255.255") != 0) {
      InsertListItem(panel, listControl, -1, description ? description : "", broadcast);
      items++;
    }
    if (remaining <= 0) break;
  }
  // A single entry leaves nothing to choose, so the list is locked; with none or several it takes
  // input and the focus.
  if (items == 1) {
    SetCtrlAttribute(panel, listControl, ATTR_CTRL_MODE, VAL_INDICATOR);
  } else {
    SetCtrlAttribute(panel, listControl, ATTR_CTRL_MODE, VAL_HOT);
    SetActiveCtrl(panel, listControl);
  }
  if (items > 0) {
    SetCtrlIndex(panel, listControl, 0);
    char value[32] = "";
    GetCtrlVal(panel, listControl, value);
    SetCtrlVal(panel, addressControl, value);
  }
  return 0;
}

int InterfaceInfo(void) {
  std::uint32_t size = 43004;
  auto *table = static_cast<MIB_IFTABLE *>(std::malloc(size));
  if (!table) return -1;
  if (GetIfTable(table, &size, 1) == ERROR_SUCCESS) {
    for (std::uint32_t i = 0; i < table->dwNumEntries; i++) {
      const MIB_IFROW &row = table->table[i];
      char description[MAXLEN_IFDESCR + 1] = "";
      // The cap keeps the array's last zero in place, so the text is terminated even at full
      // length.
      std::uint32_t length = std::min<std::uint32_t>(row.dwDescrLen, MAXLEN_IFDESCR);
      std::memcpy(description, row.bDescr, length);
      char text[1024];
      int used = std::snprintf(text, sizeof text, "ID#: %d\r\nName: %s\r\nMTU Size: %d\r\nSpeed: %d\r\nPhys Addr: ",
                               static_cast<int>(row.dwIndex), description, static_cast<int>(row.dwMtu),
                               static_cast<int>(row.dwSpeed));
      for (std::uint32_t b = 0; b < row.dwPhysAddrLen && b < MAXLEN_PHYSADDR && used < 1000; b++)
        used += std::snprintf(text + used, sizeof text - used, b ? "-%02x" : "%02x", row.bPhysAddr[b]);
      MessagePopup("Interface Info", text);
    }
  }
  std::free(table);
  return 0;
}
