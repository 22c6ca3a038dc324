// A first-generation recorder for the tests: it takes the NetBIOS sessions
// called to its name on the TCP port the settings map the name to (speaking
// the platform's session frames on a thread of its own) and answers the file
// commands of the remote file layer on a folder of its own; a command renamed
// into do.txt gets the next scripted mailbox reply in a new done.txt. Each
// exchange can advance the virtual clock by a scripted time.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimulatedRecorder {
 public:
  // port: where the settings map its NetBIOS name.
  SimulatedRecorder(int port, std::string folder);
  ~SimulatedRecorder();
  bool ready() const { return ready_; }
  void setSecondsPerExchange(double seconds) { secondsPerExchange_ = seconds; }
  void addMailboxReply(const std::string &reply);
  // Refuses every call with that NetBIOS code (18: busy with another partner).
  void refuseCalls(int code) { refuse_ = code; }
  // Takes one byte less of every write than it was given.
  void shortenWrites(bool on) { shortWrites_ = on; }
  std::vector<std::string> requests();   // command lines (FWRITE: its line only)
  std::vector<std::string> mailbox();    // the commands found in do.txt

 private:
  void run();
  std::string answer(const std::string &request);
  std::string local(const std::string &path) const;
  void serve(int connection);
  int port_, listener_ = -1;
  std::string folder_;
  std::atomic<bool> stop_{false}, ready_{false};
  std::atomic<double> secondsPerExchange_{0};
  std::atomic<int> refuse_{0};
  std::atomic<bool> shortWrites_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_, mailbox_, replies_;
  std::map<unsigned, FILE *> files_;
  unsigned nextHandle_ = 1;
  std::thread thread_;
};

// A TCP port nobody listens on now.
int free_tcp_port(void);
