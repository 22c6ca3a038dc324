// nlk against servers written here, on free loopback ports.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cvi_settings.h"
#include "nlk.h"

namespace {

// A one-connection server on a free loopback port; the behaviour runs on the
// accepted socket in a thread of its own.
class Server {
 public:
  explicit Server(std::function<void(int)> behaviour) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listen_, 4) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
      ADD_FAILURE() << "no server socket";
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, behaviour] {
      int fd = accept(listen_, nullptr, nullptr);
      if (fd >= 0) behaviour(fd);
      if (fd >= 0) close(fd);
    });
  }
  ~Server() {
    shutdown(listen_, SHUT_RDWR);  // ends an accept that never came
    thread_.join();
    close(listen_);
  }
  unsigned short port() const { return port_; }

 private:
  int listen_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
};

// A port nothing listens on: bound once, then released.
unsigned short closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

std::string read_to_end(int fd) {
  std::string all;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
  return all;
}

void write_all(int fd, const std::string &s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Time-outs scaled down: the read time-out of 300 s becomes 0.6 s, the
// connect time-out 5 s.
class Nlk : public ::testing::Test {
 protected:
  void SetUp() override { cvi_settings_use_text("[Timeouts]\nFactor = 0.002\nConnect = 2500\n"); }
  void TearDown() override {
    unsetenv("PQ_PLATFORM_SETTINGS");
    cvi_settings_reload();
  }
};

std::string pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

}  // namespace

TEST_F(Nlk, ClosedPortGivesNoHandle) {
  EXPECT_EQ(nlk_connect("127.0.0.1", closed_port()), 0);
  EXPECT_EQ(nlk_connect("", 30000), 0);
}

TEST_F(Nlk, WholeRequestArrivesAndTheReplyIsReadToItsEnd) {
  const std::string request = pattern(1 << 20);
  const std::string reply = pattern(300000).substr(17);
  std::string received;
  Server server([&](int fd) {
    received = read_to_end(fd);  // ends only when the client has shut its sending side
    write_all(fd, reply);
  });
  int h = nlk_connect("localhost", server.port());
  ASSERT_NE(h, 0);
  EXPECT_EQ(nlk_write(h, request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
  EXPECT_EQ(nlk_close_write(h), 0);
  std::string got;
  char buf[4096];
  int n;
  while ((n = nlk_read(h, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, reply);
  EXPECT_EQ(nlk_disconnect(h), 0);
  EXPECT_TRUE(received == request) << received.size();
}

TEST_F(Nlk, FailuresAsTheCallersTellThemApart) {
  struct Case {
    const char *name;
    std::function<void(int)> server;
    int expected;
    double atLeastSeconds;
  };
  const Case cases[] = {
      {"reset", [](int fd) {
         char go;
         recv(fd, &go, 1, 0);  // a reset before the client saw its connection up would fail the connect instead
         struct linger hard = {1, 0};  // closing with linger 0 sends a reset
         setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
       }, NLK_COMMUNICATION_FAILURE, 0},
      {"silent", [](int fd) { read_to_end(fd); }, NLK_COMMUNICATION_FAILURE, 0.6},
  };
  for (const auto &c : cases) {
    Server server(c.server);
    int h = nlk_connect("127.0.0.1", server.port());
    ASSERT_NE(h, 0) << c.name;
    ASSERT_EQ(nlk_write(h, "x", 1), 1) << c.name;
    auto start = std::chrono::steady_clock::now();
    char buf[16];
    EXPECT_EQ(nlk_read(h, buf, sizeof buf), c.expected) << c.name;
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, c.atLeastSeconds * 0.95) << c.name;
    nlk_disconnect(h);  // the silent server sees the end and returns
  }
}

TEST_F(Nlk, StaleHandlesGiveSocketException) {
  Server server([](int fd) { read_to_end(fd); });
  int h = nlk_connect("127.0.0.1", server.port());
  ASSERT_NE(h, 0);
  EXPECT_EQ(nlk_disconnect(h), 0);
  char buf[8];
  EXPECT_EQ(nlk_read(h, buf, sizeof buf), NLK_SOCKET_EXCEPTION);
  EXPECT_EQ(nlk_write(h, "x", 1), NLK_SOCKET_EXCEPTION);
  EXPECT_EQ(nlk_close_write(h), NLK_SOCKET_EXCEPTION);
  EXPECT_EQ(nlk_disconnect(h), NLK_SOCKET_EXCEPTION);
  EXPECT_EQ(nlk_read(0, buf, sizeof buf), NLK_SOCKET_EXCEPTION);
  // A new connection never takes the old number.
  Server second([](int fd) { read_to_end(fd); });
  int h2 = nlk_connect("127.0.0.1", second.port());
  EXPECT_NE(h2, 0);
  EXPECT_NE(h2, h);
  EXPECT_EQ(nlk_read(h, buf, sizeof buf), NLK_SOCKET_EXCEPTION);
  nlk_disconnect(h2);
}

TEST_F(Nlk, WritingToAServerThatHasGoneRaisesNoSignal) {
  // SIGPIPE keeps its default action here: a raised signal would end the test program.
  Server server([](int fd) { shutdown(fd, SHUT_RDWR); });
  int h = nlk_connect("127.0.0.1", server.port());
  ASSERT_NE(h, 0);
  char probe[4];
  EXPECT_EQ(nlk_read(h, probe, sizeof probe), 0);  // the server has ended its side
  const std::string block = pattern(1 << 16);
  int result = 0;
  for (int i = 0; i < 64 && result >= 0; ++i) result = nlk_write(h, block.data(), static_cast<int>(block.size()));
  EXPECT_LT(result, 0);
  EXPECT_LT(nlk_read(h, probe, sizeof probe), 0);
  nlk_disconnect(h);
}
