// A thin wrapper over the system's NetBIOS interface: one function per
// command in a waiting, a submitting and a polling form. Every function
// returns the command's NetBIOS code (0 success) or one of the wrapper's own
// codes (4, 26 to 31). The asynchronous forms take their NCB from the
// adapter's ring, allocated at the adapter's reset.
#pragma once

#include "win_netbios.h"

typedef unsigned char NBCode;

enum {
  kNbMaxAdapters = 250,
  kNbNameLength = 16,
  kNbMemory = 4,
  kNbNotInstalled = 26,
  kNbAdapterTooBig = 27,
  kNbIntegrity = 28,
  kNbFewerSessions = 29,
  kNbFewerCommands = 30,
  kNbFewerNames = 31,
  kNbPending = 255,
};

typedef win::NCB NB_NCB;

NBCode NBReset(int lana, int sessions, int commands, int names);
NBCode NBFree(int lana);
NBCode NBEnum(unsigned char *lanas, int *count);  // lanas: room for 255
NBCode NBAddName(int lana, const char *name, int *nameNumber);
NBCode NBAddNameAsync(int lana, const char *name, NB_NCB **ncb);
NBCode NBAddNamePoll(NB_NCB *ncb, int *nameNumber);
NBCode NBCall(int lana, const char *localName, const char *callName, int receiveTimeout, int sendTimeout, int *session);
NBCode NBCallAsync(int lana, const char *localName, const char *callName, int receiveTimeout, int sendTimeout,
                   NB_NCB **ncb);
NBCode NBCallPoll(NB_NCB *ncb, int *session);
NBCode NBListen(int lana, const char *localName, char *callName, int receiveTimeout, int sendTimeout, int *session);
NBCode NBListenAsync(int lana, const char *localName, const char *callName, int receiveTimeout, int sendTimeout,
                     NB_NCB **ncb);
NBCode NBListenPoll(NB_NCB *ncb, char *callName, int *session);
NBCode NBSend(int lana, int session, int length, const char *buffer);
NBCode NBSendAsync(int lana, int session, int length, const char *buffer, NB_NCB **ncb);
NBCode NBSendPoll(NB_NCB *ncb);
NBCode NBReceive(int lana, int session, int *length, char *buffer);
NBCode NBReceiveAsync(int lana, int session, int room, char *buffer, NB_NCB **ncb);
NBCode NBReceivePoll(NB_NCB *ncb, int *length);
NBCode NBHangUp(int lana, int session);
NBCode NBHangUpAsync(int lana, int session, NB_NCB **ncb);
NBCode NBHangUpPoll(NB_NCB *ncb);
const char *NBGetErrText(int code);
