// A first-generation recorder on the far side of a pseudo-terminal pair: the
// program opens the terminal as serial port 1 (time-outs at a fifth), the
// test's script plays the recorder on the master side in a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class FakeSerialRecorder {
 public:
  FakeSerialRecorder();
  ~FakeSerialRecorder();
  bool ok() const { return master_ >= 0; }
  const std::string &terminal() const { return terminal_; }

  // Runs the script in the recorder's thread; join() waits for its end.
  void run(std::function<void(FakeSerialRecorder &)> script);
  void join();

  void send(const std::string &bytes);
  // A line ending in CR LF as the program sends it (check byte included),
  // "" when none came within the seconds; empty lines are skipped.
  std::string line(double seconds = 5.0);
  // Exactly count bytes, or fewer when the seconds pass first.
  std::string bytes(size_t count, double seconds = 5.0);
  int byte(double seconds = 5.0);  // one byte, -1 at the time-out
  // Whatever arrives until the line has been quiet for the seconds.
  std::string drain(double quietSeconds);

  // The text with its check byte as both sides frame it: text, blank, the
  // low 8 bits of the byte sum, blank, CR, LF.
  static std::string checked(const std::string &text);
  // The FREADS sub-blocks and block sum of one block of data (header
  // included), and the FREAD/FWRITE frame of one block.
  static std::string freads_block(const std::string &data, int number);
  static std::string fread_block(const std::string &data);

 private:
  int master_ = -1;
  std::string terminal_;
  std::thread thread_;
};
