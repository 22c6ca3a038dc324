/*
 * Answers datagram queries on a fixed loopback port from its own thread. Each query is stored
 * under mutex_, then the script is called with the query's number and its replies are sent back
 * from separate sockets. If the port cannot be bound, no thread starts and ready() stays false, so
 * a test should ask that first.
 */
#include "fake_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

FakeResponder::FakeResponder(std::function<std::vector<FakeReply>(int query)> script) : script_(std::move(script)) {
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(30000);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Another test run on this machine (another build folder) may hold the
  // port for a while: wait for it rather than fail.
  bool bound = false;
  // Up to 1200 attempts 50 ms apart make about a minute of waiting.
  for (int attempt = 0; s >= 0 && attempt < 1200 && !bound; attempt++) {
    bound = ::bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0;
    // Only a port in use can become free by waiting; other errors end the attempts at once.
    if (!bound && errno != EADDRINUSE) break;
    if (!bound) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (bound) {
    socket_ = s;
    thread_ = std::thread([this] { run(); });
  } else if (s >= 0) {
    ::close(s);
  }
}

// The thread has to end before its socket is closed; its 20 ms poll lets it notice stop_ soon.
FakeResponder::~FakeResponder() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
}

std::vector<std::string> FakeResponder::queries() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queries_;
}

void FakeResponder::run() {
  int count = 0;
  while (!stop_) {
    pollfd p{socket_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    ssize_t n = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&sender), &length);
    if (n < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queries_.emplace_back(buffer, static_cast<size_t>(n));
    }
    // The script runs outside the lock, on this thread, and gets 0 for the first query. An empty
    // result leaves the query unanswered.
    for (const FakeReply &reply : script_(count++)) {
      int s = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_port = 0;
      ::inet_pton(AF_INET, reply.from.c_str(), &from.sin_addr);
      // Binding to the reply's own address makes it the sender the client sees, so several devices
      // can be imitated. If the bind fails, that reply is left out.
      if (::bind(s, reinterpret_cast<sockaddr *>(&from), sizeof from) == 0)
        ::sendto(s, reply.payload.data(), reply.payload.size(), 0, reinterpret_cast<sockaddr *>(&sender), length);
      ::close(s);
    }
  }
}

// The name goes into the XML unescaped, so it must not contain characters such as "<" or "&" if
// the reply is to stay well formed.
std::string device_reply(const std::string &name) {
  return "<?xml version=\"1.0\"?>\n<command_set>\n  <command type=\"get_device_name\">\n    <name>" + name +
         "</name>\n  </command>\n</command_set>";
}
