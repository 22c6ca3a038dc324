/*
 * Plays a recorder on a loopback port, with one thread that serves one connection after another. A
 * test queues answers through script() or sets a fallback with respond(); serve() takes the oldest
 * queued answer, reads the request, sends the reply and stores what it received. The queue, the
 * fallback and the stored connections are shared between the test and the thread and are guarded
 * by mutex_. The destructor raises stop_, which the waiting loops check, and then joins the
 * thread.
 */
#include "fake_recorder.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binds with port 0, left so by the zeroed address, so the system picks a free port; getsockname
// then tells which. On failure it returns -1 and leaves the port untouched.
int bound_listener(int *port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// Waits at most the given number of milliseconds, so that callers can look at stop_ between waits.
bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

}  // namespace

// The port was free a moment ago and is closed again, so a connection to it should be refused. The
// result is 0 if no socket could be bound.
int closed_loopback_port() {
  int port = 0;
  int fd = bound_listener(&port);
  if (fd >= 0) close(fd);
  return port;
}

FakeRecorder::FakeRecorder() {
  listener_ = bound_listener(&port_);
  // The thread starts only after the port is known, so port() is valid as soon as the constructor
  // returns.
  if (listener_ >= 0) thread_ = std::thread([this] { run(); });
}

// The thread is joined before the listener is closed, because it still polls that descriptor.
FakeRecorder::~FakeRecorder() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

void FakeRecorder::script(FakeAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back(std::move(answer));
}

void FakeRecorder::respond(std::function<std::string(const std::string &request)> responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<FakeConnection> FakeRecorder::connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

int FakeRecorder::connectionCount() { return static_cast<int>(connections().size()); }

// Polls every 5 ms and returns false once the time is up; 2.5 seconds become 2500 ms.
bool FakeRecorder::waitForConnections(int count, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  while (connectionCount() < count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void FakeRecorder::run() {
  while (!stop_) {
    if (!readable(listener_, 20)) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) serve(fd);
  }
}

void FakeRecorder::serve(int fd) {
  FakeAnswer answer;
  bool scripted = false;
  std::function<std::string(const std::string &)> responder;
  {
    // The lock covers only the taking of the answer, so the responder and the before function run
    // without it and may call methods that lock mutex_.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!script_.empty()) {
      answer = script_.front();
      script_.erase(script_.begin());
      scripted = true;
    } else {
      responder = responder_;
    }
  }
  FakeConnection seen;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Reads until the client closes its sending side, an error occurs, the fake stops or 20 seconds
  // pass.
  while (answer.readRequest && !stop_ && std::chrono::steady_clock::now() < until) {
    if (!readable(fd, 20)) continue;
    char buffer[65536];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      // Zero bytes mean an orderly end of the stream; a negative result is an error and leaves the
      // flag false.
      seen.endOfRequest = n == 0;
      break;
    }
    seen.request.append(buffer, static_cast<size_t>(n));
  }
  if (!scripted && responder) {
    answer.pieces = {responder(seen.request)};
    scripted = true;
  }
  if (scripted && answer.before) answer.before();
  for (size_t i = 0; scripted && i < answer.pieces.size(); i++) {
    if (i > 0 && answer.pauseSeconds > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(answer.pauseSeconds * 1000)));
    const std::string &piece = answer.pieces[i];
    // send may take only part of a piece, so the loop goes on from the bytes already sent.
    // MSG_NOSIGNAL turns a vanished client into an error return instead of a signal that would end
    // the process.
    for (size_t sent = 0; sent < piece.size();) {
      ssize_t n = send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  }
  {
    // Stored before the ending is played, because a silent ending lasts until the fake stops and
    // waitForConnections would not see the connection until then.
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.push_back(seen);
  }
  if (scripted && answer.end == FakeAnswer::kSilence) {
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (scripted && answer.end == FakeAnswer::kReset) {
    // A reset can discard data the client has not read yet, so it gets a moment to take the reply.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Lingering with a time of zero makes close() send a reset instead of an orderly end.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  close(fd);
}
