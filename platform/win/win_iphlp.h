// IP Helper: the PC's network adapters (each IPv4 interface that is up,
// loopback left out) and its interface table, from getifaddrs. Both write
// into the caller's block and never past its size: too small, they store the
// size needed and return ERROR_BUFFER_OVERFLOW (111) or
// ERROR_INSUFFICIENT_BUFFER (122).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win {

enum {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_NO_DATA = 232,
};

enum { MAX_ADAPTER_NAME_LENGTH = 256, MAX_ADAPTER_DESCRIPTION_LENGTH = 128, MAX_ADAPTER_ADDRESS_LENGTH = 8 };

struct IP_ADDRESS_STRING {
  char String[16];  // dotted, NUL-terminated
};
typedef IP_ADDRESS_STRING IP_MASK_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING *Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  std::uint32_t Context;
};

// One adapter; Next and the address lists point into the same block.
struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO *Next;
  std::uint32_t ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  std::uint32_t AddressLength;
  unsigned char Address[MAX_ADAPTER_ADDRESS_LENGTH];
  std::uint32_t Index;
  std::uint32_t Type;
  std::uint32_t DhcpEnabled;
  IP_ADDR_STRING *CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
};

// ERROR_SUCCESS, ERROR_BUFFER_OVERFLOW with *size the size needed,
// ERROR_NO_DATA when no adapter is there, ERROR_INVALID_PARAMETER.
std::uint32_t GetAdaptersInfo(IP_ADAPTER_INFO *adapters, std::uint32_t *size);

enum { MAX_INTERFACE_NAME_LEN = 256, MAXLEN_PHYSADDR = 8, MAXLEN_IFDESCR = 256 };

struct MIB_IFROW {
  std::uint16_t wszName[MAX_INTERFACE_NAME_LEN];
  std::uint32_t dwIndex;
  std::uint32_t dwType;
  std::uint32_t dwMtu;
  std::uint32_t dwSpeed;  // bits per second
  std::uint32_t dwPhysAddrLen;
  unsigned char bPhysAddr[MAXLEN_PHYSADDR];
  std::uint32_t dwAdminStatus;
  std::uint32_t dwOperStatus;
  std::uint32_t dwLastChange;
  std::uint32_t dwInOctets, dwInUcastPkts, dwInNUcastPkts, dwInDiscards, dwInErrors, dwInUnknownProtos;
  std::uint32_t dwOutOctets, dwOutUcastPkts, dwOutNUcastPkts, dwOutDiscards, dwOutErrors, dwOutQLen;
  std::uint32_t dwDescrLen;
  unsigned char bDescr[MAXLEN_IFDESCR];
};

struct MIB_IFTABLE {
  std::uint32_t dwNumEntries;
  MIB_IFROW table[1];  // dwNumEntries rows follow in the caller's block
};

// Every interface (loopback too), sorted by index when order is non-zero.
std::uint32_t GetIfTable(MIB_IFTABLE *table, std::uint32_t *size, int order);

// What the layer reads from the system for one interface; tests set a list.
struct AdapterRecord {
  std::string name;  // system name, also the description
  std::uint32_t index = 0;
  std::vector<unsigned char> hardwareAddress;
  std::uint32_t mtu = 0;
  std::uint32_t speed = 0;  // bits per second
  bool up = true;
  bool loopback = false;
  std::vector<std::pair<std::string, std::string>> ipv4;  // address, mask
};

// Replaces the system's list until called with nullptr (tests).
void iphlp_set_test_adapters(const std::vector<AdapterRecord> *adapters);

}  // namespace win
