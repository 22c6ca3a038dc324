// Winsock datagram sockets over POSIX sockets. The Winsock constants are
// taken here, before the system's socket headers define macros of the same
// names.
#include "win_winsock.h"

namespace {
// Carries out Winsock's datagram calls on POSIX descriptors, translating constants, addresses and
// error codes on the way. WSAStartup has to succeed before a socket can be made or used. socket
// enters each new descriptor in g_sockets, and the other socket calls go through lookup, which
// refuses handles that are not in that table. Blocking mode and receive time-out are kept in the
// table rather than set on the descriptor, and recvfrom and sendto act on a copy of them. Failures
// end in fail, which stores the code for WSAGetLastError.
constexpr int kWsAfInet = win::AF_INET;
constexpr int kWsSockDgram = win::SOCK_DGRAM;
constexpr int kWsUdp = win::IPPROTO_UDP;
constexpr int kWsSolSocket = win::SOL_SOCKET;
constexpr int kWsBroadcast = win::SO_BROADCAST;
constexpr int kWsRcvTimeo = win::SO_RCVTIMEO;
constexpr long kWsFionbio = win::FIONBIO;
}  // namespace

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cvi_settings.h"

namespace win {

namespace {

struct SocketState {
  bool nonBlocking = false;
  unsigned receiveTimeoutMs = 0;  // 0: no limit
};

std::atomic<int> g_startups{0};
std::mutex g_mutex;
std::map<int, SocketState> g_sockets;  // descriptors this layer made
// One per thread, so a failure in one thread does not disturb another. Successful socket calls
// leave it alone, so it tells something only right after a failure.
thread_local int t_lastError = 0;

int fail(int code) {
  t_lastError = code;
  return SOCKET_ERROR;
}

// Call it straight after the failed system call, before anything else can change errno.
int fail_errno() { return fail(wsa_code_of_errno(errno)); }

// The descriptor of one of our sockets and a copy of its state, or a code.
int lookup(SOCKET s, SocketState *state) {
  // Descriptors are never negative, so a negative result can carry the Winsock code with its sign
  // turned; callers undo that with fail(-fd).
  if (g_startups.load() <= 0) return -WSANOTINITIALISED;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Tested before the cast to int, which could otherwise turn a large handle into the number of a
  // real descriptor.
  if (s > static_cast<SOCKET>(INT_MAX)) return -WSAENOTSOCK;
  auto it = g_sockets.find(static_cast<int>(s));
  if (it == g_sockets.end()) return -WSAENOTSOCK;
  // A copy lets the caller wait for data without holding the lock. Settings changed during a
  // recvfrom take effect with the next call.
  if (state) *state = it->second;
  return it->first;
}

bool to_posix(const sockaddr *address, int length, struct ::sockaddr_in *out) {
  if (!address || length < static_cast<int>(sizeof(win::sockaddr_in))) return false;
  const auto *in = reinterpret_cast<const win::sockaddr_in *>(address);
  if (in->sin_family != kWsAfInet) return false;
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  // Port and address are in network byte order on both sides and are copied as they stand; the
  // family is set to the system's own constant.
  out->sin_port = in->sin_port;
  out->sin_addr.s_addr = in->sin_addr.s_addr;
  return true;
}

void from_posix(const struct ::sockaddr_in &in, sockaddr *address, int *length) {
  // Leaves quietly when the caller wants no address, as recvfrom allows with a null from.
  if (!address || !length || *length < static_cast<int>(sizeof(win::sockaddr_in))) return;
  win::sockaddr_in out;
  std::memset(&out, 0, sizeof out);
  out.sin_family = kWsAfInet;
  out.sin_port = in.sin_port;
  out.sin_addr.s_addr = in.sin_addr.s_addr;
  std::memcpy(address, &out, sizeof out);
  *length = sizeof out;
}

}  // namespace

int wsa_code_of_errno(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    // EWOULDBLOCK has no label of its own: on Linux it equals EAGAIN, and a duplicate case would
    // not compile.
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: case EPIPE: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

int WSAStartup(std::uint16_t versionRequested, WSADATA *data) {
  // The major version is in the low byte and the minor in the high byte, so 0x0101 is 1.1.
  // Versions below 1.1 are refused.
  unsigned major = versionRequested & 0xff, minor = versionRequested >> 8;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  // A request above 2.2 is answered with 2.2, and a lower one is granted as asked: 0x0003 (3.0)
  // gives 0x0202, while 0x0002 (2.0) stays.
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? 0x0202 : versionRequested;
  data->wHighVersion = 0x0202;
  std::snprintf(data->szDescription, sizeof data->szDescription, "Datagram sockets over POSIX");
  std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
  data->iMaxSockets = 1024;
  data->iMaxUdpDg = 65467;
  // Counted, so each successful start needs its own WSACleanup; the error returns above add
  // nothing.
  ++g_startups;
  return 0;
}

int WSACleanup(void) {
  int expected = g_startups.load();
  // A failed exchange reloads expected, so the loop tries again with the fresh count and never
  // takes it below 0, even when threads clean up at the same time.
  while (expected > 0 && !g_startups.compare_exchange_weak(expected, expected - 1)) {
  }
  if (expected <= 0) return fail(WSANOTINITIALISED);
  return 0;
}

int WSAGetLastError(void) { return t_lastError; }
void WSASetLastError(int code) { t_lastError = code; }

SOCKET socket(int family, int type, int protocol) {
  if (g_startups.load() <= 0) return fail(WSANOTINITIALISED), INVALID_SOCKET;
  if (family != kWsAfInet) return fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
  if (type != kWsSockDgram) return fail(WSAEPROTOTYPE), INVALID_SOCKET;
  if (protocol != 0 && protocol != kWsUdp) return fail(WSAEPROTONOSUPPORT), INVALID_SOCKET;
  // SOCK_CLOEXEC keeps the descriptor from passing to programs started with exec.
  int fd = ::socket(AF_INET, ::SOCK_DGRAM | SOCK_CLOEXEC, 0);  // the system's value, not win::SOCK_DGRAM
  if (fd < 0) return fail_errno(), INVALID_SOCKET;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sockets[fd] = SocketState();
  return static_cast<SOCKET>(fd);
}

int bind(SOCKET s, const sockaddr *address, int length) {
  int fd = lookup(s, nullptr);
  if (fd < 0) return fail(-fd);
  struct ::sockaddr_in in;
  // A null address gives WSAEFAULT; one that is too short or of another family gives WSAEINVAL.
  if (!to_posix(address, length, &in)) return fail(address ? WSAEINVAL : WSAEFAULT);
  if (::bind(fd, reinterpret_cast<struct ::sockaddr *>(&in), sizeof in) != 0) return fail_errno();
  return 0;
}

int getsockname(SOCKET s, sockaddr *address, int *length) {
  int fd = lookup(s, nullptr);
  if (fd < 0) return fail(-fd);
  if (!address || !length || *length < static_cast<int>(sizeof(win::sockaddr_in))) return fail(WSAEFAULT);
  struct ::sockaddr_in in;
  socklen_t len = sizeof in;
  if (::getsockname(fd, reinterpret_cast<struct ::sockaddr *>(&in), &len) != 0) return fail_errno();
  from_posix(in, address, length);
  return 0;
}

int ioctlsocket(SOCKET s, long command, unsigned long *argument) {
  int fd = lookup(s, nullptr);
  if (fd < 0) return fail(-fd);
  if (command != kWsFionbio) return fail(WSAEINVAL);
  if (!argument) return fail(WSAEFAULT);
  std::lock_guard<std::mutex> lock(g_mutex);
  // The descriptor itself stays in blocking mode. The flag makes recvfrom return instead of
  // polling and sendto add MSG_DONTWAIT.
  g_sockets[fd].nonBlocking = *argument != 0;
  return 0;
}

int setsockopt(SOCKET s, int level, int option, const char *value, int length) {
  int fd = lookup(s, nullptr);
  if (fd < 0) return fail(-fd);
  if (level != kWsSolSocket) return fail(WSAENOPROTOOPT);
  if (!value || length < 4) return fail(WSAEFAULT);
  std::uint32_t v;
  // Copied rather than read through a cast, because the caller's char buffer need not be aligned
  // for a 32-bit value.
  std::memcpy(&v, value, sizeof v);
  if (option == kWsBroadcast) {
    int on = v != 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return fail_errno();
    return 0;
  }
  if (option == kWsRcvTimeo) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // In milliseconds, so 250 means a quarter of a second; recvfrom applies it with its own
    // deadline.
    g_sockets[fd].receiveTimeoutMs = v;
    return 0;
  }
  return fail(WSAENOPROTOOPT);
}

int recvfrom(SOCKET s, char *buffer, int length, int flags, sockaddr *from, int *fromLength) {
  SocketState state;
  int fd = lookup(s, &state);
  if (fd < 0) return fail(-fd);
  if (flags != 0) return fail(WSAEOPNOTSUPP);
  if (!buffer || length <= 0) return fail(WSAEFAULT);
  if (from && (!fromLength || *fromLength < static_cast<int>(sizeof(win::sockaddr_in)))) return fail(WSAEFAULT);
  using Clock = std::chrono::steady_clock;
  double seconds = cvi::scaled_timeout(state.receiveTimeoutMs / 1000.0);
  // Fixed once before the loop, so an interrupted or fruitless wait does not start the time-out
  // afresh. With a time-out of 0 it is never looked at.
  Clock::time_point deadline = Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
  for (;;) {
    struct ::sockaddr_in sender;
    socklen_t senderLength = sizeof sender;
    // MSG_TRUNC reports the datagram's whole length, so a cut one is known.
    ssize_t n = ::recvfrom(fd, buffer, static_cast<size_t>(length), MSG_DONTWAIT | MSG_TRUNC,
                           reinterpret_cast<struct ::sockaddr *>(&sender), &senderLength);
    if (n >= 0) {
      // Done before the length check, so the sender is known even for a datagram that was cut.
      from_posix(sender, from, fromLength);
      // A 1500-byte datagram read into 512 bytes gives n = 1500: the buffer holds the first 512
      // and the call reports WSAEMSGSIZE. An empty datagram returns 0 and is a success.
      if (n > length) return fail(WSAEMSGSIZE);
      return static_cast<int>(n);
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail_errno();
    if (state.nonBlocking) return fail(WSAEWOULDBLOCK);
    int waitMs = -1;  // time-out 0 waits without limit
    if (state.receiveTimeoutMs != 0) {
      // Rounded down to whole milliseconds, so less than one left counts as timed out. The read
      // above has been tried at least once by then.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return fail(WSAETIMEDOUT);
      waitMs = static_cast<int>(left > INT_MAX ? INT_MAX : left);
    }
    struct pollfd p = {fd, POLLIN, 0};
    // An interrupted or expired poll goes round again: the read is retried, and the deadline
    // decides whether to go on.
    if (poll(&p, 1, waitMs) < 0 && errno != EINTR) return fail_errno();
  }
}

int sendto(SOCKET s, const char *buffer, int length, int flags, const sockaddr *to, int toLength) {
  SocketState state;
  int fd = lookup(s, &state);
  if (fd < 0) return fail(-fd);
  if (flags != 0) return fail(WSAEOPNOTSUPP);
  // A null buffer is accepted with length 0, which sends an empty datagram.
  if (length < 0 || (length > 0 && !buffer)) return fail(WSAEFAULT);
  struct ::sockaddr_in in;
  if (!to_posix(to, toLength, &in)) return fail(to ? WSAEINVAL : WSAEFAULT);
  for (;;) {
    // MSG_NOSIGNAL makes a broken connection come back as an error instead of raising SIGPIPE. A
    // blocking socket may wait here without limit, as the receive time-out does not apply to
    // sending.
    ssize_t n = ::sendto(fd, buffer, static_cast<size_t>(length), MSG_NOSIGNAL | (state.nonBlocking ? MSG_DONTWAIT : 0),
                         reinterpret_cast<struct ::sockaddr *>(&in), sizeof in);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    return fail_errno();
  }
}

int closesocket(SOCKET s) {
  int fd = lookup(s, nullptr);
  if (fd < 0) return fail(-fd);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Erased before the descriptor is closed. In the other order, another thread's socket could be
    // given the same number in between, and this line would drop its new entry.
    g_sockets.erase(fd);
  }
  ::close(fd);
  return 0;
}

std::uint32_t inet_addr(const char *dotted) {
  struct ::in_addr a;
  // inet_pton takes only the full four-part decimal form, so a short form such as "10.1" gives
  // INADDR_NONE.
  if (!dotted || inet_pton(AF_INET, dotted, &a) != 1) return INADDR_NONE;
  return a.s_addr;
}

char *inet_ntoa(in_addr address) {
  thread_local char text[16];
  // In network order the first byte in memory is the leftmost number, so no swapping is needed on
  // any machine.
  const auto *b = reinterpret_cast<const unsigned char *>(&address.s_addr);
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

}  // namespace win
