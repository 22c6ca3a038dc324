// A stand-in for the recorders' search service: one socket on
// 127.0.0.1:30000 records every query byte for byte and answers from
// sockets of its own on other loopback addresses (127.0.0.2, ...).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FakeReply {
  std::string from;     // loopback address the reply comes from
  std::string payload;  // sent as it is (no NUL added)
};

class FakeResponder {
 public:
  // Answers the n-th query (0-based) with the replies the script gives.
  explicit FakeResponder(std::function<std::vector<FakeReply>(int query)> script);
  ~FakeResponder();
  bool ready() const { return socket_ >= 0; }
  std::vector<std::string> queries();

 private:
  void run();
  int socket_ = -1;
  std::function<std::vector<FakeReply>(int)> script_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> queries_;
  std::thread thread_;
};

// A reply as a recorder gives it.
std::string device_reply(const std::string &name);
