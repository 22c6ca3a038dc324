// The reachability check before a connection: an ICMP echo where the system
// allows an unprivileged one, else a TCP connection attempt to the port the
// caller names, closed unused; and the reading of the echo's reply.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cvi_reachability.h"
#include "cvi_test_fixture.h"
#include "cvi_utility.h"

namespace {

// A TCP socket of this test on 127.0.0.1 and a port of the kernel's choice;
// listening or only bound (a connection to it is then refused).
class LoopbackPort {
 public:
  // The port in the zeroed address stays 0, which makes bind pick a free one; getsockname then
  // writes the chosen port back into the same structure, so port_ is known only after that call.
  explicit LoopbackPort(bool listening) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    // Without listen the port stays reserved by the bind but takes no connection, so a connection
    // attempt is refused for as long as this object lives.
    if (listening) listen(fd_, 4);
    getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackPort() { close(fd_); }
  int port() const { return port_; }
  // Whether a connection arrived within the wait; one that did must have
  // been closed unused (its first read is the end of the stream).
  bool connected(int waitMs, bool *closedUnused) const {
    // A listening socket polls readable once a connection waits in its queue, so this also finds
    // one made before the call. On a false return *closedUnused is left as the caller set it.
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, waitMs) != 1) return false;
    int connection = accept(fd_, nullptr, nullptr);
    if (connection < 0) return false;
    // The wait of up to 10 s lets the peer's close arrive. Then recv gives 0 for an orderly close,
    // 1 if a byte was sent and -1 on an error such as a reset; only 0 counts as closed unused.
    pollfd data{connection, POLLIN, 0};
    char byte;
    *closedUnused = poll(&data, 1, 10000) == 1 && recv(connection, &byte, 1, 0) == 0;
    close(connection);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Opening the datagram ICMP socket is itself the permission check, so nothing is sent. Two tests
// below skip on opposite answers, so a system runs one or the other.
bool unprivileged_echo_allowed() {
  int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

const char kNoEcho[] =
    "this system lets no unprivileged process send an ICMP echo (net.ipv4.ping_group_range): "
    "the check's TCP attempt stands in and is tested instead";

}  // namespace

TEST(Reachability, TheTcpAttemptFindsAHostByItsPortAndLeavesNothingOpen) {
  LoopbackPort listening(true), refusing(false);
  int reachable = -1;
  ASSERT_EQ(InetConnectProbe("127.0.0.1", listening.port(), &reachable, 5000), 0);
  EXPECT_EQ(reachable, 1);
  bool closedUnused = false;
  ASSERT_TRUE(listening.connected(10000, &closedUnused)) << "the attempt went to another port";
  EXPECT_TRUE(closedUnused) << "the attempt sent something or left the connection open";
  // A refusal proves the host is there.
  ASSERT_EQ(InetConnectProbe("127.0.0.1", refusing.port(), &reachable, 5000), 0);
  EXPECT_EQ(reachable, 1);
}

TEST(Reachability, NoAddressOrNoPortIsAnErrorAndReachesNothing) {
  struct Case { const char *address; int port; };
  // The ports lie just outside 1 to 65535 on both sides, plus a negative one; the bad addresses
  // come with a valid port, so each row has a single fault.
  const Case cases[] = {{"", 30000}, {nullptr, 30000}, {"127.0.0.1", 0}, {"127.0.0.1", 65536}, {"127.0.0.1", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.address ? c.address : "(null)") + ":" + std::to_string(c.port));
    // Starting from -1 shows that the 0 expected afterwards was written by the call, even though
    // it failed.
    int reachable = -1;
    EXPECT_EQ(InetReachable(c.address, c.port, &reachable, 500), UTIL_BAD_PATH);
    EXPECT_EQ(reachable, 0);
    reachable = -1;
    EXPECT_EQ(InetConnectProbe(c.address, c.port, &reachable, 500), UTIL_BAD_PATH);
    EXPECT_EQ(reachable, 0);
  }
  int reachable = -1;
  EXPECT_LT(InetPing("", &reachable, 500), 0);
  EXPECT_EQ(reachable, 0);
}

TEST(Reachability, AnEchoAnswersWithoutTouchingTheRecordersPort) {
  if (!unprivileged_echo_allowed()) GTEST_SKIP() << kNoEcho;
  LoopbackPort listening(true);
  int reachable = -1;
  ASSERT_EQ(InetReachable("127.0.0.1", listening.port(), &reachable, 5000), 0);
  EXPECT_EQ(reachable, 1);
  bool closedUnused = false;
  // Silence is the expected result, so a passing run spends the whole wait; hence 200 ms here
  // instead of 10 s.
  EXPECT_FALSE(listening.connected(200, &closedUnused)) << "the check opened a connection beside its echo";
}

TEST(Reachability, WithoutAnEchoTheCheckTriesThePortItIsGiven) {
  if (unprivileged_echo_allowed())
    GTEST_SKIP() << "this system allows an unprivileged ICMP echo: the check pings, and its TCP attempt is "
                    "tested on its own";
  LoopbackPort listening(true);
  int reachable = -1;
  ASSERT_EQ(InetReachable("127.0.0.1", listening.port(), &reachable, 5000), 0);
  EXPECT_EQ(reachable, 1);
  bool closedUnused = false;
  EXPECT_TRUE(listening.connected(10000, &closedUnused)) << "the check did not try the port it was given";
  EXPECT_TRUE(closedUnused);
}

TEST(Reachability, OnlyTheEchoReplyOfItsOwnSequenceAnswers) {
  struct Case {
    const char *what;
    unsigned char type, code;
    uint16_t sequence;
    size_t length;
    bool answers;
  };
  // Sequence 7 is the one asked for below. An echo header is 8 bytes, so length 8 is the shortest
  // that can answer and 7 cuts into the sequence field.
  const Case cases[] = {
      {"its reply", ICMP_ECHOREPLY, 0, 7, 8, true},
      {"its reply with data", ICMP_ECHOREPLY, 0, 7, 64, true},
      {"another sequence's reply", ICMP_ECHOREPLY, 0, 8, 8, false},
      {"an echo request", ICMP_ECHO, 0, 7, 8, false},
      {"a destination unreachable", ICMP_DEST_UNREACH, 3, 7, 8, false},
      {"a reply with a code", ICMP_ECHOREPLY, 1, 7, 8, false},
      {"a reply cut short", ICMP_ECHOREPLY, 0, 7, 7, false},
      {"nothing", ICMP_ECHOREPLY, 0, 7, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer is as long as the longest row. Checksum and identifier (bytes 2 to 5) stay 0, so
    // the accepted rows also show that neither has to match anything.
    unsigned char message[64] = {};
    message[0] = c.type;
    message[1] = c.code;
    message[6] = static_cast<unsigned char>(c.sequence >> 8);  // network order
    message[7] = static_cast<unsigned char>(c.sequence & 0xFF);
    // The buffer holds the full header even in the short rows: with length 7, byte 7 is still 7,
    // so only the length passed can make the function refuse it.
    EXPECT_EQ(cvi::echo_reply_answers(message, c.length, 7), c.answers);
  }
  EXPECT_FALSE(cvi::echo_reply_answers(nullptr, 8, 7));
}
