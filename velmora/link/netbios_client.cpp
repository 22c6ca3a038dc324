#include "netbios_client.h"

#include <cstdio>
#include <cstring>

#include "cvi_utility.h"
#include "legacy_dispatch.h"
#include "share_paths.h"

int g_Interface_tcp = 0;
int DisablePing = 0;
int UseLocalHost = 0;

namespace {

// One set per transport: the NetBIOS session's and the in-process one's.
struct TransportSet {
  char buffer[kNetbiosBufferSize + 1];  // room for the dispatcher's terminating zero
  int startBlock = kStartBlockBytes;
  char callName[17] = "";
};
TransportSet g_session, g_inProcess;

TransportSet &in_force(void) { return g_Interface_tcp ? g_inProcess : g_session; }

// The recorder's directory reachable as a file share.
int share_reachable(const char *callName) {
  char path[300], local[1024];
  std::snprintf(path, sizeof path, "\\\\%s\\komm\\done.txt", callName);
  if (SharePath_Resolve(path, local, sizeof local) != 0) return 0;
  FILE *file = std::fopen(local, "wb");
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

// The NetBIOS session to a first-generation recorder is not part of the
// program yet: no adapter connects, so only the share can be reached, and
// every exchange fails.
int init_session(char *stationName, int) {
  g_session.startBlock = kStartBlockBytes;
  for (char *c = stationName; c && *c; ++c)
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  char callName[17];
  std::snprintf(callName, sizeof callName, "%s", stationName ? stationName : "");
  return share_reachable(callName);
}

int session_send_receive(int *) { return 1; }

}  // namespace

int init_netbios_communication(char *stationName, int timeoutSeconds) {
  if (!g_Interface_tcp) return init_session(stationName, timeoutSeconds);
  if (UseLocalHost == 1 || DisablePing == 1) return 2;
  int reachable = 0;
  if (InetPing(stationName, &reachable, timeoutSeconds * 100) >= 0 && reachable) return 2;
  return 0;
}

int netbios_send_receive(int *length) {
  if (!length) return 1;
  if (!g_Interface_tcp) return session_send_receive(length);
  if (*length < 0 || *length > kNetbiosBufferSize) return 1;
  return process_buffer(g_inProcess.buffer, length) == 0 ? 0 : 1;
}

char *get_netbios_buffer(void) { return in_force().buffer; }
void set_start_noofbytes(int bytes) { in_force().startBlock = bytes; }
int get_start_noofbytes(void) { return in_force().startBlock; }

void set_CallName(const char *name) {
  if (g_Interface_tcp) std::snprintf(g_inProcess.callName, sizeof g_inProcess.callName, "%s", name ? name : "");
}
