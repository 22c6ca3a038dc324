// Winsock 1.1 datagram sockets over POSIX sockets, in namespace win so that
// socket(), bind(), sendto() ... never shadow the C library's functions. The
// constants carry Winsock's values; a source file uses either this header or
// the system's socket headers for them (included after this header, the
// system's macros would replace the names below).
// Calls return 0 (or a count) on success and SOCKET_ERROR with the reason in
// WSAGetLastError() as a Winsock code; every errno has the code of the same
// meaning. A receive time-out (ms, 0 = no limit) runs on the monotonic clock
// and is scaled by the platform settings' [Timeouts] Factor.
#pragma once

#include <cstdint>

#include "win_socket_macros_aside.h"

namespace win {

typedef std::uintptr_t SOCKET;
static const SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
enum { SOCKET_ERROR = -1 };

enum : int {
  AF_INET = 2,
  SOCK_DGRAM = 2,
  IPPROTO_UDP = 17,
  SOL_SOCKET = 0xffff,
  SO_BROADCAST = 0x0020,
  SO_RCVTIMEO = 0x1006,  // the value is a 32-bit count of milliseconds
};
static const long FIONBIO = static_cast<long>(0x8004667eL);
static const std::uint32_t INADDR_ANY = 0;
static const std::uint32_t INADDR_BROADCAST = 0xffffffffu;
static const std::uint32_t INADDR_NONE = 0xffffffffu;

// Winsock error codes (WSAGetLastError).
enum {
  WSAEINTR = 10004, WSAEBADF = 10009, WSAEACCES = 10013, WSAEFAULT = 10014, WSAEINVAL = 10022,
  WSAEMFILE = 10024, WSAEWOULDBLOCK = 10035, WSAEINPROGRESS = 10036, WSAEALREADY = 10037,
  WSAENOTSOCK = 10038, WSAEDESTADDRREQ = 10039, WSAEMSGSIZE = 10040, WSAEPROTOTYPE = 10041,
  WSAENOPROTOOPT = 10042, WSAEPROTONOSUPPORT = 10043, WSAEOPNOTSUPP = 10045, WSAEAFNOSUPPORT = 10047,
  WSAEADDRINUSE = 10048, WSAEADDRNOTAVAIL = 10049, WSAENETDOWN = 10050, WSAENETUNREACH = 10051,
  WSAENETRESET = 10052, WSAECONNABORTED = 10053, WSAECONNRESET = 10054, WSAENOBUFS = 10055,
  WSAEISCONN = 10056, WSAENOTCONN = 10057, WSAESHUTDOWN = 10058, WSAETIMEDOUT = 10060,
  WSAECONNREFUSED = 10061, WSAEHOSTDOWN = 10064, WSAEHOSTUNREACH = 10065, WSASYSNOTREADY = 10091,
  WSAVERNOTSUPPORTED = 10092, WSANOTINITIALISED = 10093,
};

struct in_addr {
  std::uint32_t s_addr;  // network byte order
};
struct sockaddr {
  std::uint16_t sa_family;
  char sa_data[14];
};
struct sockaddr_in {
  std::int16_t sin_family;
  std::uint16_t sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};
typedef sockaddr SOCKADDR;
typedef sockaddr_in SOCKADDR_IN;

struct WSADATA {
  std::uint16_t wVersion;
  std::uint16_t wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char *lpVendorInfo;
};

// Version 1.1 (0x0101) up to 2.2 is granted; start-ups and clean-ups pair up.
int WSAStartup(std::uint16_t versionRequested, WSADATA *data);
int WSACleanup(void);
int WSAGetLastError(void);  // of the calling thread
void WSASetLastError(int code);

SOCKET socket(int family, int type, int protocol);  // IPv4 datagram sockets only
int bind(SOCKET s, const sockaddr *address, int length);
int getsockname(SOCKET s, sockaddr *address, int *length);
int ioctlsocket(SOCKET s, long command, unsigned long *argument);  // FIONBIO: non-zero = non-blocking
int setsockopt(SOCKET s, int level, int option, const char *value, int length);
// A datagram larger than the room is cut to it and gives SOCKET_ERROR with
// WSAEMSGSIZE; the sender is stored all the same.
int recvfrom(SOCKET s, char *buffer, int length, int flags, sockaddr *from, int *fromLength);
int sendto(SOCKET s, const char *buffer, int length, int flags, const sockaddr *to, int toLength);
int closesocket(SOCKET s);

std::uint32_t inet_addr(const char *dotted);  // INADDR_NONE when malformed
char *inet_ntoa(in_addr address);            // a buffer of the calling thread

// The Winsock code of an errno value (WSAEINVAL for those without one).
int wsa_code_of_errno(int error);

}  // namespace win

#include "win_socket_macros_back.h"
