// The RS-232 library on a pseudo-terminal pair: the program's side opens the
// terminal mapped to port 3, the test plays the recorder on the master side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "cvi_rs232.h"
#include "cvi_settings.h"

namespace {

class Rs232 : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    terminal_ = ptsname(master_);
    // Time-outs run at a fifth of their length.
    cvi_settings_use_text(("[Timeouts]\nFactor = 0.2\n[Serial]\nPort4 = /nonexistent/tty\nPort5 = /dev/null\nPort3 = " + terminal_ + "\n").c_str());
  }
  void TearDown() override {
    CloseCom(kPort);
    close(master_);
    cvi_settings_reload();
  }

  // What the recorder side sends.
  void peer_sends(const std::string &bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  // What the recorder side receives, waiting up to 2 s for the count.
  std::string peer_receives(size_t count) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // "stty -a" of the terminal opened a second time.
  std::string stty() {
    std::string out;
    FILE *p = popen(("stty -a -F " + terminal_).c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return " " + out + " ";
  }

  static const int kPort = 3;
  int master_ = -1;
  std::string terminal_;
};

double seconds_of(const std::function<void()> &f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(Rs232, OpensRawWithTheLineSettingsAndHardwareHandshake) {
  ASSERT_EQ(OpenComConfig(kPort, "", 19200, kRS232_NoParity, 8, 1, 32768, 32768), 0);
  ASSERT_EQ(SetCTSMode(kPort, kRS232_HandshakeCtsRts), 0);
  std::string s = stty();
  EXPECT_NE(s.find("speed 19200 baud"), std::string::npos) << s;
  std::set<std::string> words;
  std::istringstream in(s);
  for (std::string w; in >> w;) words.insert(w);
  // Output processing is off as a whole (-opost), so "onlcr" does nothing.
  for (const char *word : {"cs8", "-parenb", "-cstopb", "crtscts", "-echo", "-icanon", "-isig", "-iexten", "-icrnl",
                           "-inlcr", "-igncr", "-opost", "-ixon", "-ixoff", "-istrip"})
    EXPECT_EQ(words.count(word), 1u) << word << " not in" << s;
}

TEST_F(Rs232, EveryByteValuePassesBothWays) {
  ASSERT_EQ(OpenComConfig(kPort, "", 9600, kRS232_NoParity, 8, 1, 512, 512), 0);
  ASSERT_EQ(SetComTime(kPort, 2.0), 0);
  const std::string special("\x00\x0A\x0D\x11\x13\xFF", 6);
  EXPECT_EQ(ComWrt(kPort, special.data(), 6), 6);
  EXPECT_EQ(peer_receives(6), special);
  EXPECT_EQ(ComWrtByte(kPort, 0x20), 1);
  EXPECT_EQ(peer_receives(1), " ");
  peer_sends(special);
  char in[16] = {};
  EXPECT_EQ(ComRd(kPort, in, 6), 6);
  EXPECT_EQ(std::string(in, 6), special);
}

TEST_F(Rs232, ReadsEndAtTheTerminatorOrTheTimeOut) {
  ASSERT_EQ(OpenComConfig(kPort, "", 115200, kRS232_NoParity, 8, 1, 512, 512), 0);
  ASSERT_EQ(SetComTime(kPort, 1.0), 0);  // 0.2 s scaled
  peer_sends("name 7 \r\nrest");
  char line[64] = {};
  EXPECT_EQ(ComRdTerm(kPort, line, sizeof line, '\n'), 9);
  EXPECT_EQ(std::string(line, 9), "name 7 \r\n");  // the LF is stored and counted
  EXPECT_EQ(GetInQLen(kPort), 4);  // nothing after it was taken
  char four[10] = {};
  int n = 0;
  double took = seconds_of([&] { n = ComRd(kPort, four, 10); });
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(four, 4), "rest");
  EXPECT_GE(took, 0.19);
  took = seconds_of([&] { n = ComRdByte(kPort); });
  EXPECT_EQ(n, kRS232_TimeOut);
  EXPECT_GE(took, 0.19);
  peer_sends("\xFF");
  EXPECT_EQ(ComRdByte(kPort), 0xFF);
  EXPECT_EQ(ComRdTerm(kPort, line, 4, '\n'), 0);  // silent line: nothing by the time-out
}

TEST_F(Rs232, QueueLengthsFlushAndTimeOutZero) {
  ASSERT_EQ(OpenComConfig(kPort, "", 38400, kRS232_NoParity, 8, 1, 512, 512), 0);
  ASSERT_EQ(SetComTime(kPort, 0), 0);
  peer_sends("12345");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (GetInQLen(kPort) < 5 && std::chrono::steady_clock::now() < until) usleep(1000);
  EXPECT_EQ(GetInQLen(kPort), 5);
  EXPECT_EQ(GetOutQLen(kPort), 0);
  char buf[8];
  EXPECT_EQ(ComRd(kPort, buf, 2), 2);  // time-out 0 gives what is queued at once
  EXPECT_EQ(FlushInQ(kPort), 0);
  EXPECT_EQ(GetInQLen(kPort), 0);
  double took = seconds_of([&] { EXPECT_EQ(ComRd(kPort, buf, 8), 0); });
  EXPECT_LT(took, 1.0);
  EXPECT_EQ(FlushOutQ(kPort), 0);
}

// A block longer than the terminal driver's own few kB is queued whole, as
// the block protocols wait for it before reading.
TEST_F(Rs232, TheInputQueueHoldsABlockBeyondTheDriversBuffer) {
  ASSERT_EQ(OpenComConfig(kPort, "", 57600, kRS232_NoParity, 8, 1, 32768, 32768), 0);
  ASSERT_EQ(SetComTime(kPort, 2.0), 0);
  std::string block(20000, '\0');
  for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<char>(i * 7);
  // The terminal takes only part of it until the program side reads.
  std::thread sender([&] { peer_sends(block + "tail\n"); });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (GetInQLen(kPort) < 20005 && std::chrono::steady_clock::now() < until) usleep(1000);
  sender.join();
  EXPECT_EQ(GetInQLen(kPort), 20005);
  std::string in(20000, '\0');
  EXPECT_EQ(ComRd(kPort, &in[0], 20000), 20000);
  EXPECT_EQ(in, block);
  char line[16] = {};
  EXPECT_EQ(ComRdTerm(kPort, line, sizeof line, '\n'), 5);
  EXPECT_STREQ(line, "tail\n");
  peer_sends("xyz");
  while (GetInQLen(kPort) < 3 && std::chrono::steady_clock::now() < until) usleep(1000);
  EXPECT_EQ(FlushInQ(kPort), 0);
  EXPECT_EQ(GetInQLen(kPort), 0);
}

TEST_F(Rs232, RefusedConfigurationsLeaveThePortClosed) {
  struct Case { long rate; int parity, dataBits, stopBits, expected; };
  static const Case cases[] = {
      {12345, 0, 8, 1, kRS232_InvalidBaudRate},
      {9600, 7, 8, 1, kRS232_InvalidParity},
      {9600, 0, 9, 1, kRS232_InvalidDataBits},
      {9600, 0, 8, 3, kRS232_InvalidStopBits},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(OpenComConfig(kPort, "", c.rate, c.parity, c.dataBits, c.stopBits, 512, 512), c.expected) << c.rate;
    char buf[4];
    EXPECT_EQ(ComRd(kPort, buf, 4), kRS232_PortNotOpen);
    EXPECT_EQ(ComWrt(kPort, "x", 1), kRS232_PortNotOpen);
    EXPECT_EQ(GetInQLen(kPort), kRS232_PortNotOpen);
  }
  EXPECT_EQ(ComRdByte(4), kRS232_PortNotOpen);  // never opened
  EXPECT_EQ(SetComTime(0, 1), kRS232_InvalidPortNumber);
  EXPECT_EQ(OpenComConfig(4, "", 9600, 0, 8, 1, 512, 512), kRS232_CannotOpenPort);  // mapped to no device
  EXPECT_EQ(CloseCom(kPort), kRS232_PortNotOpen);
  // A device that takes no line settings is closed again.
  EXPECT_EQ(OpenComConfig(5, "", 9600, 0, 8, 1, 512, 512), kRS232_UnknownSystemError);
  EXPECT_EQ(GetInQLen(5), kRS232_PortNotOpen);
}
