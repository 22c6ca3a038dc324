// Winsock datagram sockets on loopback.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "cvi_settings.h"
#include "win_winsock.h"

// The system's socket macros, when another source of the same unit brought
// them in, would replace the names of the Winsock constants this file means.
#include "win_socket_macros_aside.h"

namespace {

// Tests the Winsock layer with real datagrams sent over loopback. The fixture starts Winsock
// before a test and cleans up after it, so sockets may be opened only in between. Its helpers open
// and bind sockets, build addresses with the port swapped into network order, and send text; tests
// bind to port 0 and ask port_of which port the system chose. Covered are an exchange in both
// directions, receive time-outs, oversized datagrams and error codes. One test outside the fixture
// checks the calls made before start-up.
class Datagrams : public ::testing::Test {
 protected:
  void SetUp() override {
    cvi_settings_use_text("");  // time-outs unscaled
    win::WSADATA data;
    ASSERT_EQ(win::WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
  }
  void TearDown() override {
    EXPECT_EQ(win::WSACleanup(), 0);
    cvi_settings_reload();
  }

  // Socket bound to any address and the port, blocking, as the UDP layer opens it.
  win::SOCKET open(unsigned short port, bool broadcast) {
    win::SOCKET s = win::socket(win::AF_INET, win::SOCK_DGRAM, 0);
    EXPECT_NE(s, win::INVALID_SOCKET);
    win::sockaddr_in a = any(port);
    if (win::bind(s, reinterpret_cast<win::sockaddr *>(&a), sizeof a) != 0) {
      // Closing the socket may change the last error, so the bind error is saved and put back; the
      // address-in-use test reads it after this helper has returned.
      int code = win::WSAGetLastError();
      win::closesocket(s);
      win::WSASetLastError(code);
      return win::INVALID_SOCKET;
    }
    // Zero selects blocking mode, in which a receive waits for data or for its time-out.
    unsigned long blocking = 0;
    EXPECT_EQ(win::ioctlsocket(s, win::FIONBIO, &blocking), 0);
    if (broadcast) {
      int on = 1;
      EXPECT_EQ(win::setsockopt(s, win::SOL_SOCKET, win::SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on), 0);
    }
    return s;
  }
  static win::sockaddr_in any(unsigned short port) {
    win::sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = win::AF_INET;
    // Swaps the two bytes by hand, without the system's htons: 30000 is 0x7530 and is stored as
    // 0x3075, whose bytes lie in network order on a little-endian machine.
    a.sin_port = static_cast<std::uint16_t>((port >> 8) | (port << 8));
    a.sin_addr.s_addr = win::INADDR_ANY;
    return a;
  }
  static win::sockaddr_in to(const char *address, unsigned short port) {
    win::sockaddr_in a = any(port);
    // inet_addr already returns the address in network order, so it needs no swap.
    a.sin_addr.s_addr = win::inet_addr(address);
    return a;
  }
  static unsigned short port_of(win::SOCKET s) {
    win::sockaddr_in a;
    // The length goes in as the room available and comes back as the size written.
    int len = sizeof a;
    EXPECT_EQ(win::getsockname(s, reinterpret_cast<win::sockaddr *>(&a), &len), 0);
    return static_cast<unsigned short>((a.sin_port >> 8) | (a.sin_port << 8));
  }
  static void set_timeout(win::SOCKET s, std::uint32_t ms) {
    // Winsock takes this time-out as a 32-bit count of milliseconds, not as the timeval that the
    // system's own sockets use.
    EXPECT_EQ(win::setsockopt(s, win::SOL_SOCKET, win::SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms), 0);
  }
  static int send_text(win::SOCKET s, const std::string &text, unsigned short port, const char *address = "127.0.0.1") {
    win::sockaddr_in a = to(address, port);
    // The size comes from the string, so NUL bytes inside the text are sent as well and no
    // terminator is added.
    return win::sendto(s, text.data(), static_cast<int>(text.size()), 0, reinterpret_cast<win::sockaddr *>(&a), sizeof a);
  }
};

// The steady clock does not jump when the system time is set, so the measured waits stay valid.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(Datagrams, ExchangeWithTheSendersAddressAndPort) {
  win::SOCKET a = open(0, true), b = open(0, true);
  ASSERT_NE(a, win::INVALID_SOCKET);
  ASSERT_NE(b, win::INVALID_SOCKET);
  // With a limit on both sockets, a lost datagram fails the test instead of blocking it for good.
  set_timeout(b, 2000);
  set_timeout(a, 2000);
  EXPECT_EQ(send_text(a, "<command_set/>", port_of(b)), 14);
  char buf[100];
  win::sockaddr_in from;
  int fromLength = sizeof from;
  EXPECT_EQ(win::recvfrom(b, buf, sizeof buf, 0, reinterpret_cast<win::sockaddr *>(&from), &fromLength), 14);
  // The datagram carries no terminating NUL, so the string is built from the known length.
  EXPECT_EQ(std::string(buf, 14), "<command_set/>");
  EXPECT_STREQ(win::inet_ntoa(from.sin_addr), "127.0.0.1");
  unsigned short senderPort = static_cast<unsigned short>((from.sin_port >> 8) | (from.sin_port << 8));
  // Binding to port 0 gave the sender a port of the system's choice, and the receiver must see
  // that same one.
  EXPECT_EQ(senderPort, port_of(a));
  EXPECT_EQ(send_text(b, "<name>x</name>", senderPort), 14);  // the reply goes back where the query came from
  // A receiver that does not care about the sender may pass null for the address and its length.
  EXPECT_EQ(win::recvfrom(a, buf, sizeof buf, 0, nullptr, nullptr), 14);
  win::closesocket(a);
  win::closesocket(b);
}

TEST_F(Datagrams, ReceiveTimeOutsAsWinsockDefinesThem) {
  win::SOCKET s = open(0, false), peer = open(0, false);
  set_timeout(s, 200);
  char buf[16];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(win::recvfrom(s, buf, sizeof buf, 0, nullptr, nullptr), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAETIMEDOUT);
  double took = seconds_since(start);
  // The lower bound leaves 10 ms for timer granularity below the 200 ms asked for; the upper one
  // is wide so that a busy machine does not fail the test.
  EXPECT_GE(took, 0.19);
  EXPECT_LT(took, 5.0);

  // Zero removes the earlier limit. Were the 200 ms still in force, the receive would end before
  // the datagram is sent at 300 ms.
  set_timeout(s, 0);  // no limit
  unsigned short port = port_of(s);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    send_text(peer, "late", port);
  });
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(win::recvfrom(s, buf, sizeof buf, 0, nullptr, nullptr), 4);
  EXPECT_GE(seconds_since(start), 0.29);
  // The thread uses peer by reference, so it must have ended before the sockets are closed.
  later.join();
  win::closesocket(s);
  win::closesocket(peer);
}

TEST_F(Datagrams, ALargerDatagramIsCutToTheRoom) {
  win::SOCKET s = open(0, false), peer = open(0, false);
  set_timeout(s, 2000);
  std::string big(1500, '\0');
  // The pattern repeats after 251 bytes, so data copied from a wrong offset nearby does not match;
  // byte 1000, for instance, is 1000 % 251 = 247.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  EXPECT_EQ(send_text(peer, big, port_of(s)), 1500);
  char buf[1000 + 16];
  // The 16 bytes beyond the room passed to recvfrom act as a guard: they must still hold 0x5A
  // afterwards.
  std::memset(buf, 0x5A, sizeof buf);
  win::sockaddr_in from;
  int fromLength = sizeof from;
  // The cut is reported as an error, yet the first 1000 bytes and the sender's address are
  // delivered, as the checks below show.
  EXPECT_EQ(win::recvfrom(s, buf, 1000, 0, reinterpret_cast<win::sockaddr *>(&from), &fromLength), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEMSGSIZE);
  EXPECT_EQ(std::string(buf, 1000), big.substr(0, 1000));
  for (size_t i = 1000; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0x5A) << "written past the room at " << i;
  EXPECT_STREQ(win::inet_ntoa(from.sin_addr), "127.0.0.1");
  win::closesocket(s);
  win::closesocket(peer);
}

TEST_F(Datagrams, ErrorsCarryTheirWinsockCodes) {
  win::SOCKET s = open(0, false);
  EXPECT_EQ(send_text(s, "query", 30000, "255.255.255.255"), win::SOCKET_ERROR);  // broadcast not enabled
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEACCES);
  // The first socket still holds the port, so the bind inside the helper fails and the helper
  // returns INVALID_SOCKET.
  win::SOCKET again = open(port_of(s), false);
  EXPECT_EQ(again, win::INVALID_SOCKET);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEADDRINUSE);
  unsigned long nonBlocking = 1;
  EXPECT_EQ(win::ioctlsocket(s, win::FIONBIO, &nonBlocking), 0);
  char buf[4];
  // In non-blocking mode an empty socket answers at once instead of waiting.
  EXPECT_EQ(win::recvfrom(s, buf, sizeof buf, 0, nullptr, nullptr), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEWOULDBLOCK);
  EXPECT_EQ(win::closesocket(s), 0);
  // No socket was opened since the first close, so the old handle cannot have been given out
  // again.
  EXPECT_EQ(win::closesocket(s), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAENOTSOCK);

  // Pairs a system errno with the Winsock number expected for it. The numbers are written out so
  // that the mapping is checked independently of the layer's constants; EAGAIN, for example, must
  // give 10035, the value of WSAEWOULDBLOCK.
  struct Case { int error, code; };
  static const Case table[] = {
      {EINTR, 10004}, {EACCES, 10013}, {EFAULT, 10014}, {EINVAL, 10022}, {EMFILE, 10024}, {EAGAIN, 10035},
      {EINPROGRESS, 10036}, {ENOTSOCK, 10038}, {EMSGSIZE, 10040}, {EOPNOTSUPP, 10045}, {EADDRINUSE, 10048},
      {ENETDOWN, 10050}, {ENETRESET, 10052}, {ECONNABORTED, 10053}, {ECONNRESET, 10054}, {ENOBUFS, 10055},
      {ENOTCONN, 10057}, {ESHUTDOWN, 10058}, {ETIMEDOUT, 10060}, {EHOSTDOWN, 10064},
  };
  for (const auto &c : table) EXPECT_EQ(win::wsa_code_of_errno(c.error), c.code) << c.error;
}

// Uses no fixture, because the fixture's SetUp would start Winsock. It relies on the other tests
// having paired their start-up with a clean-up.
TEST(DatagramsUnstarted, CallsBeforeStartUpGiveNotInitialised) {
  EXPECT_EQ(win::socket(win::AF_INET, win::SOCK_DGRAM, 0), win::INVALID_SOCKET);
  EXPECT_EQ(win::WSAGetLastError(), win::WSANOTINITIALISED);
  EXPECT_EQ(win::WSACleanup(), win::SOCKET_ERROR);
  win::WSADATA data;
  // The low byte is the major version, so this asks for 1.0, which is refused; a refused start-up
  // needs no clean-up.
  EXPECT_EQ(win::WSAStartup(0x0001, &data), win::WSAVERNOTSUPPORTED);
}

#include "win_socket_macros_back.h"
