// NetBIOS over TCP: network control blocks submitted through Netbios(), with
// the session commands carried in frames over TCP (win_netbios_frame.h). The
// platform settings' [NetBIOS] section maps each name to "host:port": a name
// added here listens there, a call to it connects there. With no names
// configured there is no adapter; otherwise there is one, LANA 0.
//
// Asynchronous commands (command | ASYNCH) are accepted at once and advance
// only while the program is inside this layer (any Netbios call, or
// NetbiosPollCompletion), so no thread writes an NCB while the program reads
// it; ncb_cmd_cplt stays NRC_PENDING until the result fields are written.
// Send and receive time-outs are in units of 500 ms (0: no limit), call
// answers wait at most [Timeouts] Connect (10 s); all scaled by the factor.
#pragma once

#include <cstdint>

namespace win {

typedef unsigned char UCHAR;

struct NCB {
  UCHAR ncb_command;
  UCHAR ncb_retcode;
  UCHAR ncb_lsn;  // local session number
  UCHAR ncb_num;  // name number
  UCHAR *ncb_buffer;
  std::uint16_t ncb_length;
  UCHAR ncb_callname[16];
  UCHAR ncb_name[16];
  UCHAR ncb_rto;  // receive time-out, 500 ms units
  UCHAR ncb_sto;  // send time-out, 500 ms units
  void (*ncb_post)(NCB *);
  UCHAR ncb_lana_num;
  UCHAR ncb_cmd_cplt;
  UCHAR ncb_reserve[18];
  void *ncb_event;
};

enum {
  NCBCALL = 0x10, NCBLISTEN = 0x11, NCBHANGUP = 0x12, NCBSEND = 0x14, NCBRECV = 0x15,
  NCBADDNAME = 0x30, NCBRESET = 0x32, NCBENUM = 0x37, ASYNCH = 0x80,
};

enum {
  NRC_GOODRET = 0x00, NRC_BUFLEN = 0x01, NRC_ILLCMD = 0x03, NRC_CMDTMO = 0x05, NRC_INCOMP = 0x06,
  NRC_SNUMOUT = 0x08, NRC_NORES = 0x09, NRC_SCLOSED = 0x0a, NRC_CMDCAN = 0x0b, NRC_DUPNAME = 0x0d, NRC_NAMTFUL = 0x0e,
  NRC_LOCTFUL = 0x11, NRC_REMTFUL = 0x12, NRC_NOCALL = 0x14, NRC_NOWILD = 0x15, NRC_SABORT = 0x18,
  NRC_BRIDGE = 0x23, NRC_ENVNOTDEF = 0x34, NRC_SYSTEM = 0x40, NRC_PENDING = 0xff,
};

// The buffer of NCBENUM.
struct LANA_ENUM {
  UCHAR length;
  UCHAR lana[255];
};

// The layer's limits of what a reset grants (a request of 0 gets the default).
enum { kNbMaxSessions = 32, kNbMaxCommands = 64, kNbMaxNames = 32 };

// A synchronous command returns its code; an asynchronous one NRC_PENDING
// when accepted (or its code when it ended at once).
UCHAR Netbios(NCB *ncb);
// Advances the layer and gives the NCB's completion code.
UCHAR NetbiosPollCompletion(NCB *ncb);

// Tests: the NetBIOS environment of the calling thread (0 by default). Each
// environment has its own adapter state, names and sessions, as another
// program would, so both ends of a session can run in one test.
void netbios_test_use_environment(int environment);
// Tests: closes every environment's names and sessions.
void netbios_test_reset_all(void);

}  // namespace win
