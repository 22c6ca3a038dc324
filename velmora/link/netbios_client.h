// The client of the command link of mode 3: one command buffer out, one
// answer buffer back. A first-generation recorder is reached over a NetBIOS
// session; with g_Interface_tcp set (a second-generation recorder) the buffer
// goes in process to the legacy command dispatcher. Each transport has its
// own exchange buffer and start block size; g_Interface_tcp picks one.
#pragma once

#include <string>

enum { kNetbiosBufferSize = 64000, kStartBlockBytes = 3000 };

extern int g_Interface_tcp;  // set by the connection dialogs
extern int DisablePing;      // test modes of the emulation panel
extern int UseLocalHost;

// 0 failure, 1 only the recorder's share is reachable, 2 connected. The
// station name is lower-cased in place for a NetBIOS call.
int init_netbios_communication(char *stationName, int timeoutSeconds);
// Exchanges the command of *length bytes in the exchange buffer; the answer
// comes back there with its length. 0 success.
int netbios_send_receive(int *length);
char *get_netbios_buffer(void);
void set_start_noofbytes(int bytes);
int get_start_noofbytes(void);
void set_CallName(const char *name);

// The local NetBIOS name of a set-up: the computer name with the time's
// seconds modulo 64 written from position 14 (or behind a shorter name),
// blank-padded to 16 characters (out: 17 bytes).
void NetbiosClient_LocalName(const char *computerName, unsigned seconds, char *out);
// The reconnection dialog's text for the code of the failed reconnection:
// "recorder busy" only for 18.
std::string NetbiosClient_ReconnectText(int code);
