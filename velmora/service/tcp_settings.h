// The network settings of a first-generation recorder: its DOS network
// client reads its TCP/IP parameters from "c:\\net\\protocol.ini" (addresses
// written with blanks for dots) and its transports from "c:\\net\\system.ini".
// Panel 18 of "vlm695.uir".
#pragma once

#include <string>

enum {
  kTcpPanel = 18,
  kTcpAddress = 2,
  kTcpSubnetMask = 3,
  kTcpGatewayBox = 4,
  kTcpGateway = 5,
  kTcpHint = 6,
  kTcpOk = 7,
  kTcpCancel = 8,
};

// The addresses of a local copy of "protocol.ini" as the popup shows them
// (with dots); has* false when the key is missing.
struct TcpAddresses {
  bool hasAddress = false, hasMask = false, hasGateway = false;
  std::string address, mask, gateway;
};
// False when the file cannot be read as an ini file.
bool TcpSettings_Read(const char *localPath, TcpAddresses *out);

// Opens the popup with the recorder's settings; 0, or -1 when "protocol.ini"
// could not be fetched.
int start_TCP_panel(void);
// OK: checks all three fields before anything is fetched or written, then
// rewrites both files on the recorder, "RENAME_TCP" and "BOOT". 0 or -1.
int set_TCP(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int active_gateway(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quit_install(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
