// nlk over POSIX TCP sockets.
#include "nlk.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cvi_settings.h"

namespace {

// Owns one socket through shared_ptr: the map holds one reference and each running call another,
// so the descriptor closes once, when the last of them goes.
struct Connection {
  int fd = -1;
  bool broken = false;  // a send failed: the peer has gone or reset the connection
  ~Connection() {
    if (fd >= 0) close(fd);
  }
};

// Guards the map and the handle counter only; no socket call that can wait runs under it, so a
// long read on one handle does not hold up the others.
std::mutex g_mutex;
std::map<int, std::shared_ptr<Connection>> g_connections;
int g_lastHandle = 0;

// Returns a counted reference, not a raw pointer, so a disconnect during the caller's send or
// receive cannot free the descriptor number for reuse under it.
std::shared_ptr<Connection> find(int handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_connections.find(handle);
  return it == g_connections.end() ? nullptr : it->second;
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadline_after(const char *key, double defaultSeconds) {
  double seconds = cvi::scaled_timeout(cvi::setting_number("Timeouts", key, defaultSeconds));
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

// Waits for the events until the deadline; 1 ready, 0 time-out, -1 error.
int wait_for(int fd, short events, Clock::time_point deadline, short *revents) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll takes a negative time-out as "wait for ever"; zero makes a passed deadline one last
    // look at the socket.
    if (left < 0) left = 0;
    struct pollfd p = {fd, events, 0};
    int r = poll(&p, 1, static_cast<int>(left > INT_MAX ? INT_MAX : left));
    // The remaining time is worked out again on each pass, so repeated signals do not lengthen the
    // wait.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    *revents = p.revents;
    return 1;
  }
}

int connect_one(const struct addrinfo *ai, Clock::time_point deadline) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
  if (fd < 0) return -1;
  int r = connect(fd, ai->ai_addr, ai->ai_addrlen);
  // After EINPROGRESS or EINTR the connection attempt goes on in the background, and its outcome
  // is collected below.
  if (r != 0 && errno != EINPROGRESS && errno != EINTR) {
    close(fd);
    return -1;
  }
  if (r != 0) {
    short revents = 0;
    int err = 0;
    socklen_t len = sizeof err;
    // A socket turns writable when the attempt ends either way; only SO_ERROR tells success from a
    // refusal.
    if (wait_for(fd, POLLOUT, deadline, &revents) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
        err != 0) {
      close(fd);
      return -1;
    }
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;  // stays non-blocking: every wait is a poll with its time-out
}

}  // namespace

int nlk_connect(const char *host, unsigned short port) {
  if (!host || !*host || port == 0) return 0;
  // One deadline covers all addresses of the host, so a name with several does not multiply the
  // connect time-out.
  Clock::time_point deadline = deadline_after("Connect", 10);
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo *list = nullptr;
  char service[8];
  std::snprintf(service, sizeof service, "%u", port);
  if (getaddrinfo(host, service, &hints, &list) != 0) return 0;
  int fd = -1;
  for (struct addrinfo *ai = list; ai && fd < 0; ai = ai->ai_next) fd = connect_one(ai, deadline);
  freeaddrinfo(list);
  if (fd < 0) return 0;
  auto c = std::make_shared<Connection>();
  c->fd = fd;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_lastHandle == INT_MAX) return 0;  // handles are never reused
  int handle = ++g_lastHandle;
  g_connections[handle] = c;
  return handle;
}

// Sends until the socket's buffer is full, then waits for room and goes on from the sent offset. A
// count of 0 returns 0 without touching the socket.
int nlk_write(int handle, const void *data, int count) {
  auto c = find(handle);
  if (!c) return NLK_SOCKET_EXCEPTION;
  if (c->broken) return NLK_COMMUNICATION_FAILURE;
  if (count < 0 || (count > 0 && !data)) return NLK_SOCKET_EXCEPTION;
  const char *p = static_cast<const char *>(data);
  int sent = 0;
  Clock::time_point deadline = deadline_after("Read", 300);
  while (sent < count) {
    ssize_t n = send(c->fd, p + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int>(n);
      deadline = deadline_after("Read", 300);  // the limit is on silence, not on the whole transfer
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      short revents = 0;
      int r = wait_for(c->fd, POLLOUT, deadline, &revents);
      // POLLERR and POLLHUP count as ready too: the next send then reports the actual error.
      if (r == 1 && !(revents & POLLNVAL)) continue;
      if (r == 1) return NLK_SOCKET_EXCEPTION;
    } else if (n < 0 && (errno == EBADF || errno == ENOTSOCK)) {
      return NLK_SOCKET_EXCEPTION;
    }
    // Reached on a time-out as well as on a send error. Part of the data may already be out, so
    // the stream cannot be resumed and later reads and writes fail at once.
    c->broken = true;
    return NLK_COMMUNICATION_FAILURE;
  }
  return sent;
}

int nlk_close_write(int handle) {
  auto c = find(handle);
  if (!c) return NLK_SOCKET_EXCEPTION;
  if (shutdown(c->fd, SHUT_WR) != 0) return errno == ENOTCONN ? NLK_COMMUNICATION_FAILURE : NLK_SOCKET_EXCEPTION;
  return 0;
}

int nlk_read(int handle, void *destination, int room) {
  auto c = find(handle);
  if (!c) return NLK_SOCKET_EXCEPTION;
  if (room <= 0 || !destination) return NLK_SOCKET_EXCEPTION;
  if (c->broken) return NLK_COMMUNICATION_FAILURE;
  // Set once per call, since the first bytes to arrive end the call; a caller reading in a loop
  // gets a fresh limit each time.
  Clock::time_point deadline = deadline_after("Read", 300);
  for (;;) {
    ssize_t n = recv(c->fd, destination, static_cast<size_t>(room), 0);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EBADF || errno == ENOTSOCK || errno == ENOTCONN) return NLK_SOCKET_EXCEPTION;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      c->broken = true;  // reset and the like: reported now, and again on later reads
      return NLK_COMMUNICATION_FAILURE;
    }
    short revents = 0;
    int r = wait_for(c->fd, POLLIN, deadline, &revents);
    // Unlike a write's time-out this leaves broken unset, as no data was lost: a later read may
    // still get the reply.
    if (r == 0) return NLK_COMMUNICATION_FAILURE;  // silent for longer than the read time-out
    if (r < 0 || (revents & POLLNVAL)) return NLK_SOCKET_EXCEPTION;
  }
}

int nlk_disconnect(int handle) {
  // Declared outside the locked block so that a close made by the last reference runs after the
  // mutex is released.
  std::shared_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_connections.find(handle);
    if (it == g_connections.end()) return NLK_SOCKET_EXCEPTION;
    c = it->second;
    g_connections.erase(it);
  }
  return 0;  // the socket closes when the last call using it returns
}
