/*
 * Sends and receives IPv4 datagrams over Winsock and turns its error codes into text. UDPOpen
 * starts Winsock and hands out a bound, blocking socket, on which the read and write functions
 * then work. UDPClose closes the socket and ends one Winsock start, so each successful open needs
 * one close. Both readers go through receive, which sets the time-out anew on each call.
 */
#include "udp_transport.h"

#include <cstdio>
#include <cstring>

using namespace win;

// Writes the high byte first whatever the byte order of the machine: port 5000 is 0x1388 and
// becomes the bytes 13 88.
static std::uint16_t port_to_network(int port) {
  std::uint16_t host = static_cast<std::uint16_t>(port);
  unsigned char bytes[2] = {static_cast<unsigned char>(host >> 8), static_cast<unsigned char>(host & 0xff)};
  std::uint16_t network;
  std::memcpy(&network, bytes, 2);
  return network;
}

static int port_from_network(std::uint16_t network) {
  unsigned char bytes[2];
  std::memcpy(bytes, &network, 2);
  return bytes[0] << 8 | bytes[1];
}

int UDPOpen(int localPort, SOCKET *result) {
  WSADATA data;
  int code = WSAStartup(0x0101, &data);
  if (code != 0) return code;
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    code = WSAGetLastError();
    WSACleanup();
    return code;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = port_to_network(localPort);
  local.sin_addr.s_addr = INADDR_ANY;
  // Zero switches non-blocking mode off, so that recvfrom waits as long as receive allows. The
  // broadcast option is needed because Winsock otherwise refuses to send to a broadcast address.
  unsigned long blocking = 0;
  int broadcast = 1;
  if (bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) == SOCKET_ERROR ||
      ioctlsocket(s, FIONBIO, &blocking) == SOCKET_ERROR ||
      setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&broadcast), sizeof broadcast) ==
          SOCKET_ERROR) {
    // The code is fetched before the clean-up calls, which may replace the last error.
    code = WSAGetLastError();
    closesocket(s);
    WSACleanup();
    return code;
  }
  if (result) *result = s;
  return 0;
}

static int receive(SOCKET s, char *buffer, int size, int timeoutMs, sockaddr_in *from) {
  // Winsock takes milliseconds and reads 0 as no limit, so a negative time-out also waits without
  // limit.
  std::uint32_t timeout = static_cast<std::uint32_t>(timeoutMs < 0 ? 0 : timeoutMs);
  if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout) ==
      SOCKET_ERROR)
    return WSAGetLastError();
  int fromLength = sizeof *from;
  // A datagram longer than size fails with WSAEMSGSIZE, and the buffer then holds its first size
  // bytes.
  if (recvfrom(s, buffer, size, 0, reinterpret_cast<sockaddr *>(from), &fromLength) == SOCKET_ERROR)
    return WSAGetLastError();
  return 0;
}

int UDPRead(SOCKET s, char *buffer, int size, int timeoutMs) {
  sockaddr_in from{};
  return receive(s, buffer, size, timeoutMs, &from);
}

int UDPReadSearch(SOCKET s, char *buffer, int size, int timeoutMs, char *senderAddress, int *senderPort) {
  sockaddr_in from{};
  int code = receive(s, buffer, size, timeoutMs, &from);
  if (senderAddress) {
    if (code == 0)
      std::snprintf(senderAddress, 16, "%s", inet_ntoa(from.sin_addr));
    else
      senderAddress[0] = '\0';
  }
  if (senderPort) *senderPort = code == 0 ? port_from_network(from.sin_port) : -1;
  return code;
}

int UDPWrite(SOCKET s, const char *bytes, int length, const char *address, int port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = port_to_network(port);
  to.sin_addr.s_addr = inet_addr(address ? address : "");
  if (sendto(s, bytes, length, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) == SOCKET_ERROR)
    return WSAGetLastError();
  return 0;
}

int UDPClose(SOCKET s) {
  closesocket(s);
  WSACleanup();
  return 0;
}

struct UdpErrorText {
  int code;
  const char *text;
};
static const UdpErrorText kErrorTexts[] = {
    {0, "No Error."},
    {WSAEMFILE, "Not Enough Available Socket Resources."},
    {WSAEINPROGRESS, "Another Windows Socket Operation is in Progress."},
    {WSAENOBUFS, "Another Windows Socket Operation is in Progress."},
    {WSAENOTSOCK, "Not a Socket."},
    {WSAEMSGSIZE, "The data was too large to fit in the specified buffer and has been truncated."},
    {WSAEADDRINUSE, "Socket address is already in use."},
    {WSAENETDOWN, "The network subsystem has failed."},
    {WSAECONNABORTED, "The connection has been aborted"},
    {WSAECONNRESET, "The connection was reset by the remote site."},
    {WSAESHUTDOWN, "The Socket has been Shutdown."},
    {WSAETIMEDOUT, "The connection timed out."},
    {WSAEHOSTDOWN, "Remote host is down."},
};

const char *UDPErrorString(int code) {
  // The texts are constants that the caller must not free; codes missing from the table share one
  // text.
  for (const UdpErrorText &entry : kErrorTexts)
    if (entry.code == code) return entry.text;
  return "Unknown System Error.";
}
