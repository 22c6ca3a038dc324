// The network device search: second-generation recorders answer a small UDP
// query on port 30000 with their device name.
#pragma once

#include <cstdint>

struct FoundDevice {
  std::int32_t Index;  // -1 for a free slot
  char Address[16];
  char Name[24];  // at most 20 characters
};
static_assert(sizeof(FoundDevice) == 44, "search results are 44-byte records");

enum { kSearchPort = 30000, kSearchSlots = 100, kFoundNameLength = 20, kSearchReplySize = 1000 };

// The queries, each sent with its terminating NUL.
extern const char kDeviceSearchQuery[];
extern const char kDeviceTestQuery[];

// The text between the first "<name>" and the next "</name>" of a reply of
// `length` bytes, cut to 20 characters; empty without a complete element.
void SearchReply_Name(const char *reply, int length, char *name);

// Runs the search (three passes), fills the caller's table or, with the
// editor flag, the station editor; returns 0. The caller frees *result.
int IP_Addresse_Suchen(const char *broadcast, int *count, FoundDevice **result, int editorFlag);
// 0 when the recorder at address answered, else 10060 (no answer), 10064
// (only other devices answered) or another Winsock code.
int IP_Addresse_Testen(const char *address, int attempts, int timeoutMs, char *errorText);
// The result-table row of a found device (row Index + 1, selected).
int IP_Addressen_Eintragen(int panel, int table, const FoundDevice *device);
