// Reachability of a host before the program connects to it. The run-time's
// ping is an ICMP echo; Linux lets an unprivileged process send one through a
// datagram ICMP socket only where net.ipv4.ping_group_range holds its group.
// Elsewhere a TCP connection attempt to the port the caller will use stands
// in: a host that answers it (even with a refusal) is there.
#include "cvi_reachability.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "cvi_utility.h"

namespace {

// The recorder's command port, where InetPing tries when it cannot ping.
const int kRecorderPort = 30000;
const int kDefaultTimeoutMs = 1000;

using Clock = std::chrono::steady_clock;

bool resolve(const char *address, sockaddr_in *out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *found = nullptr;
  if (getaddrinfo(address, nullptr, &hints, &found) != 0 || !found) return false;
  std::memcpy(out, found->ai_addr, sizeof *out);
  freeaddrinfo(found);
  return true;
}

// Milliseconds left until the deadline, 0 once it passed.
int left_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// 1: the host answered the echo, 0: it did not in time, -1: this system
// lets this process send no echo.
int echo(const sockaddr_in &host, int timeoutMs) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  static std::atomic<uint16_t> next{0};
  const uint16_t sequence = ++next;
  // The kernel sets the identifier (the socket's own) and the checksum, and
  // hands this socket only replies with its identifier.
  icmphdr request{};
  request.type = ICMP_ECHO;
  request.un.echo.sequence = htons(sequence);
  if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr *>(&host), sizeof host) < 0) {
    const bool refused = errno == EACCES || errno == EPERM;
    close(fd);
    return refused ? -1 : 0;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int answered = 0;
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, left_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    unsigned char reply[512];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = recvfrom(fd, reply, sizeof reply, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                                 &fromLength);
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      break;  // an ICMP error: the host cannot be reached
    }
    if (from.sin_addr.s_addr == host.sin_addr.s_addr &&
        cvi::echo_reply_answers(reply, static_cast<size_t>(got), sequence)) {
      answered = 1;
      break;
    }
  }
  close(fd);
  return answered;
}

}  // namespace

bool cvi::echo_reply_answers(const unsigned char *message, size_t length, uint16_t sequence) {
  if (!message || length < sizeof(icmphdr)) return false;
  icmphdr header;
  std::memcpy(&header, message, sizeof header);
  return header.type == ICMP_ECHOREPLY && header.code == 0 && ntohs(header.un.echo.sequence) == sequence;
}

int InetConnectProbe(const char *address, int port, int *reachable, int timeoutMs) {
  if (reachable) *reachable = 0;
  if (!address || !*address || port <= 0 || port > 65535) return UTIL_BAD_PATH;
  sockaddr_in host{};
  if (!resolve(address, &host)) return 0;
  host.sin_port = htons(static_cast<uint16_t>(port));
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return UTIL_IO_ERROR;
  bool up = false;
  if (connect(fd, reinterpret_cast<const sockaddr *>(&host), sizeof host) == 0 || errno == ECONNREFUSED) {
    up = true;
  } else if (errno == EINPROGRESS) {
    pollfd entry = {fd, POLLOUT, 0};
    if (poll(&entry, 1, timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs) == 1) {
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      up = error == 0 || error == ECONNREFUSED;
    }
  }
  close(fd);
  if (reachable) *reachable = up ? 1 : 0;
  return 0;
}

int InetReachable(const char *address, int port, int *reachable, int timeoutMs) {
  if (reachable) *reachable = 0;
  if (!address || !*address || port <= 0 || port > 65535) return UTIL_BAD_PATH;
  sockaddr_in host{};
  if (!resolve(address, &host)) return 0;
  const int answered = echo(host, timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs);
  if (answered < 0) return InetConnectProbe(address, port, reachable, timeoutMs);
  if (reachable) *reachable = answered;
  return 0;
}

int InetPing(const char *address, int *reachable, int timeoutMs) {
  return InetReachable(address, kRecorderPort, reachable, timeoutMs);
}
