// A scripted stand-in for a second-generation recorder's TCP service on a
// free loopback port: each connection is read to the end of its stream (what
// arrived is recorded), then answered by the next script entry: pieces of a
// reply, and then an orderly close, a reset, or silence until the fake stops.
// Without a script entry the connection is closed unanswered.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FakeAnswer {
  enum End { kClose, kReset, kSilence };
  std::vector<std::string> pieces;
  End end = kClose;
  double pauseSeconds = 0;       // between pieces (real time)
  bool readRequest = true;       // false: answer at once (a peer that never waits for the request)
  std::function<void()> before;  // runs before the answer (e.g. waits for an upload)
};

struct FakeConnection {
  std::string request;
  bool endOfRequest = false;  // the client half-closed before the answer
};

class FakeRecorder {
 public:
  FakeRecorder();
  ~FakeRecorder();
  int port() const { return port_; }
  void script(FakeAnswer answer);
  // Answers every connection that no script entry covers by the reply the
  // function gives for its request, then closes it (a recorder that serves
  // a whole session of requests in whatever order they come).
  void respond(std::function<std::string(const std::string &request)> responder);
  std::vector<FakeConnection> connections();
  int connectionCount();
  // Waits (real time, bounded) until this many connections were handled.
  bool waitForConnections(int count, double seconds = 10);

 private:
  void run();
  void serve(int fd);
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<FakeAnswer> script_;
  std::function<std::string(const std::string &)> responder_;
  std::vector<FakeConnection> connections_;
  std::thread thread_;
};

// A loopback port nothing listens on.
int closed_loopback_port();
