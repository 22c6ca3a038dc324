// The datagram layer's error texts and the adapters the search offers.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/network_adapters.h"
#include "link/search_dialog.h"
#include "link_fixture.h"
#include "win_iphlp.h"

// Checks the texts for Winsock error codes, then the way network adapters reach the search dialog
// and the interface popups. The adapter tests put a made-up list in place of the machine's own
// through win::iphlp_set_test_adapters, so it must be set before the code under test runs.
// find_adapters hands out one address per call and remembers its place between calls, while
// CheckAdapters turns the addresses into the entries of the dialog's list.
const char *UDPErrorString(int code);  // udp_transport.h pulls in the Winsock names

namespace {

// Two different codes, 10036 and 10055, share one text. Codes without a text of their own,
// negative ones included, give the unknown error.
TEST(UdpErrorString, WinsockCodesHaveTheirTexts) {
  const struct {
    int code;
    const char *text;
  } cases[] = {
      {0, "No Error."},
      {10024, "Not Enough Available Socket Resources."},
      {10036, "Another Windows Socket Operation is in Progress."},
      {10055, "Another Windows Socket Operation is in Progress."},
      {10038, "Not a Socket."},
      {10040, "The data was too large to fit in the specified buffer and has been truncated."},
      {10048, "Socket address is already in use."},
      {10050, "The network subsystem has failed."},
      {10053, "The connection has been aborted"},
      {10054, "The connection was reset by the remote site."},
      {10058, "The Socket has been Shutdown."},
      {10060, "The connection timed out."},
      {10064, "Remote host is down."},
      {10004, "Unknown System Error."},
      {10093, "Unknown System Error."},
      {-1, "Unknown System Error."},
  };
  for (const auto &c : cases) EXPECT_STREQ(UDPErrorString(c.code), c.text) << c.code;
}

// address OR NOT mask, computed here from the numbers.
std::string broadcast_of(const char *address, const char *mask) {
  in_addr a{}, m{};
  inet_pton(AF_INET, address, &a);
  inet_pton(AF_INET, mask, &m);
  in_addr b{};
  b.s_addr = a.s_addr | ~m.s_addr;
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &b, text, sizeof text);
  return text;
}

class AdaptersTest : public LinkTest {
 protected:
  void use(const std::vector<win::AdapterRecord> &list) {
    // The hook gets a pointer, so the list is copied into the fixture, where it outlives the call;
    // a temporary given to use() would already be gone.
    list_ = list;
    win::iphlp_set_test_adapters(&list_);
  }
  void TearDown() override {
    // Detached before the fixture and its list are destroyed, so no later test reads through the
    // old pointer.
    win::iphlp_set_test_adapters(nullptr);
    LinkTest::TearDown();
  }
  std::vector<win::AdapterRecord> list_;
};

// Every record gets the same index and hardware address; tests that depend on them change the
// record afterwards.
win::AdapterRecord adapter(const std::string &name, std::vector<std::pair<std::string, std::string>> ipv4) {
  win::AdapterRecord a;
  a.name = name;
  a.index = 1;
  a.hardwareAddress = {0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
  a.ipv4 = std::move(ipv4);
  return a;
}

TEST_F(AdaptersTest, OneAddressPerCallWithItsBroadcast) {
  use({adapter("eth0", {{"192.168.1.17", "255.255.255.0"}}),
       adapter("eth1", {{"10.1.2.3", "255.255.240.0"}, {"10.1.3.4", "255.255.240.0"}})});
  const struct {
    const char *address, *mask, *description;
    // The number of addresses still to come after this one: three in all, so 2, 1 and 0. An
    // adapter with two addresses takes two calls.
    int remaining;
  } expected[] = {{"192.168.1.17", "255.255.255.0", "eth0", 2},
                  {"10.1.2.3", "255.255.240.0", "eth1", 1},
                  {"10.1.3.4", "255.255.240.0", "eth1", 0}};
  for (int i = 0; i < 3; i++) {
    char *address = nullptr, *broadcast = nullptr, *description = nullptr, *hardware = nullptr;
    // The first argument is 1 only in the first round, which starts the walk; 0 continues it.
    EXPECT_EQ(find_adapters(i == 0, &address, &broadcast, &description, &hardware), expected[i].remaining);
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, expected[i].address);
    EXPECT_EQ(broadcast, broadcast_of(expected[i].address, expected[i].mask));
    EXPECT_STREQ(description, expected[i].description);
    EXPECT_STREQ(hardware, "00:1b:2c:3d:4e:5f");
  }
  // The walk starts anew after the last address.
  char *address = nullptr;
  // The previous call returned 0, so this one begins again although its first argument is 0.
  // Results that are not wanted may be passed as null.
  EXPECT_EQ(find_adapters(0, &address, nullptr, nullptr, nullptr), 2);
  EXPECT_STREQ(address, "192.168.1.17");
}

TEST_F(AdaptersTest, NoAdapterGivesNoNetworkFound) {
  use({});
  char *description = nullptr;
  // -1 tells an empty list apart from 0, which means the last address was delivered. The
  // description is set all the same and carries the message.
  EXPECT_EQ(find_adapters(1, nullptr, nullptr, &description, nullptr), -1);
  EXPECT_STREQ(description, "No network found");
}

int items(int panel, int control) {
  int n = 0;
  GetNumListItems(panel, control, &n);
  return n;
}

TEST_F(AdaptersTest, CheckAdaptersOffersUsableBroadcastsOnly) {
  use({adapter("eth0", {{"192.168.1.17", "255.255.255.0"}}),
       adapter("eth1", {{"10.1.2.3", "255.255.240.0"}, {"10.1.3.4", "255.255.240.0"}}),
       adapter("ppp0", {{"10.64.64.64", "0.0.0.0"}})});
  int panel = Panel_Search_IP_Addresses();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(items(panel, kSearchAdapters), 3);
  int mode = -1;
  GetCtrlAttribute(panel, kSearchAdapters, ATTR_CTRL_MODE, &mode);
  // With several entries the list can be operated, while the address field below only displays the
  // broadcast of the chosen one.
  EXPECT_EQ(mode, VAL_HOT);
  char value[64] = "";
  GetCtrlVal(panel, kSearchAddress, value);
  EXPECT_STREQ(value, "192.168.1.255");
  GetCtrlAttribute(panel, kSearchAddress, ATTR_CTRL_MODE, &mode);
  EXPECT_EQ(mode, VAL_INDICATOR);

  // Another adapter chosen: its broadcast goes into the address field.
  cvi_input_select_index(panel, kSearchAdapters, 1);
  cvi_test_run_until_idle();
  GetCtrlVal(panel, kSearchAddress, value);
  EXPECT_STREQ(value, "10.1.15.255");

  use({adapter("eth0", {{"192.168.1.17", "255.255.255.0"}})});
  // Fills the open panel again from the new list. The old entries must go, and with a single one
  // left there is nothing to choose, so the list becomes an indicator.
  CheckAdapters(panel, kSearchAdapters, kSearchAddress);
  EXPECT_EQ(items(panel, kSearchAdapters), 1);
  GetCtrlAttribute(panel, kSearchAdapters, ATTR_CTRL_MODE, &mode);
  EXPECT_EQ(mode, VAL_INDICATOR);
}

}  // namespace

TEST_F(AdaptersTest, InterfaceInfoShowsOnePopupPerInterfaceInIndexOrder) {
  win::AdapterRecord wired = adapter("eth0", {{"192.168.1.17", "255.255.255.0"}});
  // The record with the higher index is put first in the list, so the popups come out in the
  // expected order only if they are sorted.
  wired.index = 7;
  wired.mtu = 1500;
  wired.speed = 100000000;
  win::AdapterRecord loop = adapter("lo", {{"127.0.0.1", "255.0.0.0"}});
  loop.index = 1;
  loop.mtu = 65536;
  loop.speed = 10000000;
  // Without a hardware address the last line of the popup ends after its label.
  loop.hardwareAddress.clear();
  loop.loopback = true;
  use({wired, loop});
  cvi_test_clear_popups();
  EXPECT_EQ(InterfaceInfo(), 0);
  auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 2u);
  for (const auto &popup : popups) EXPECT_EQ(popup.title, "Interface Info");
  EXPECT_EQ(popups[0].message, "ID#: 1\r\nName: lo\r\nMTU Size: 65536\r\nSpeed: 10000000\r\nPhys Addr: ");
  // The hardware address is written with hyphens here, while find_adapters gives it with colons.
  EXPECT_EQ(popups[1].message,
            "ID#: 7\r\nName: eth0\r\nMTU Size: 1500\r\nSpeed: 100000000\r\nPhys Addr: 00-1b-2c-3d-4e-5f");
}
