// A thin datagram layer over Winsock 1.1 for the device search. Every
// function returns 0 or the Winsock error code.
#pragma once

#include "win_winsock.h"

int UDPOpen(int localPort, win::SOCKET *socket);
// Time-out in ms, 0 = no limit. The sender is ignored.
int UDPRead(win::SOCKET socket, char *buffer, int size, int timeoutMs);
// As UDPRead; stores the sender's dotted address (16 bytes) and port, or an
// empty address and port -1 on failure.
int UDPReadSearch(win::SOCKET socket, char *buffer, int size, int timeoutMs, char *senderAddress, int *senderPort);
int UDPWrite(win::SOCKET socket, const char *bytes, int length, const char *address, int port);
int UDPClose(win::SOCKET socket);
const char *UDPErrorString(int code);
