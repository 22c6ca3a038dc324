// IP Helper: adapter information and the interface table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "win_iphlp.h"

namespace {

// Checks the adapter list and the interface table against four made-up adapters, then the adapter
// list against the machine's real interfaces. The fixture hands its list to the layer before a
// test and withdraws it afterwards, so the last test, which does without the fixture, sees the
// real ones. Callers ask twice: a first call with too little room reports the size needed, a
// second one fills a block of that size. Guard bytes show that a refused call writes nothing and
// that a successful one stays within its room.
std::vector<win::AdapterRecord> two_adapters() {
  win::AdapterRecord lan;
  lan.name = "lan0";
  lan.index = 7;
  lan.hardwareAddress = {0x00, 0x1b, 0x21, 0x3c, 0x4d, 0x5e};
  lan.mtu = 1500;
  lan.speed = 1000000000u;
  lan.ipv4 = {{"192.168.1.17", "255.255.255.0"}};
  win::AdapterRecord office;
  office.name = "office1";
  office.index = 3;
  office.hardwareAddress = {0x02, 0x00, 0x00, 0xaa, 0xbb, 0xcc};
  office.mtu = 9000;
  // A second address needs one IP_ADDR_STRING beyond the one inside the adapter record, which the
  // size check below counts.
  office.ipv4 = {{"10.1.2.3", "255.255.240.0"}, {"10.1.3.4", "255.255.240.0"}};
  win::AdapterRecord loop;
  loop.name = "lo";
  loop.index = 1;
  // Loopback, like the adapter that is down, is left out of the adapter list but has a row in the
  // interface table.
  loop.loopback = true;
  loop.ipv4 = {{"127.0.0.1", "255.0.0.0"}};
  win::AdapterRecord down;
  down.name = "down9";
  down.index = 9;
  down.up = false;
  down.ipv4 = {{"172.16.0.1", "255.255.0.0"}};
  return {lan, office, loop, down};
}

class Adapters : public ::testing::Test {
 protected:
  void SetUp() override { win::iphlp_set_test_adapters(&list_); }
  // The list is set outside the fixture object, so it has to be withdrawn here or the test of the
  // real machine would meet the made-up adapters.
  void TearDown() override { win::iphlp_set_test_adapters(nullptr); }
  std::vector<win::AdapterRecord> list_ = two_adapters();
};

// A block with guard bytes behind the room given to the call.
struct Block {
  // Leaves more than 64 guard bytes behind the room: room 1 gives 65 / 8 + 1 = 9 words, that is 72
  // bytes, 71 of them guard.
  explicit Block(size_t room) : room(room), bytes((room + 64) / 8 + 1, 0) {
    std::memset(bytes.data(), 0xA5, bytes.size() * 8);
  }
  unsigned char *data() { return reinterpret_cast<unsigned char *>(bytes.data()); }
  // From 0 this proves that nothing was written; from the size of the result, that nothing was
  // written past its end.
  bool untouched_from(size_t from) {
    for (size_t i = from; i < bytes.size() * 8; ++i)
      if (data()[i] != 0xA5) return false;
    return true;
  }
  size_t room;
  std::vector<unsigned long long> bytes;  // 8-byte aligned, as an allocated block is
};

std::string hardware(const win::IP_ADAPTER_INFO *a) {
  std::string s;
  char part[4];
  // The comma operator makes the append part of the loop body. A part such as "5e:" fills the four
  // bytes with its terminator.
  for (unsigned i = 0; i < a->AddressLength; ++i) std::snprintf(part, sizeof part, "%02x:", a->Address[i]), s += part;
  // Drops the last colon; an adapter without a hardware address gives an empty text, on which
  // pop_back would be undefined.
  if (!s.empty()) s.pop_back();
  return s;
}

}  // namespace

TEST_F(Adapters, SmallBlocksGetTheSizeNeededAndNothingWritten) {
  std::uint32_t size = 1;
  Block one(1);
  EXPECT_EQ(win::GetAdaptersInfo(reinterpret_cast<win::IP_ADAPTER_INFO *>(one.data()), &size), win::ERROR_BUFFER_OVERFLOW);
  EXPECT_TRUE(one.untouched_from(0));
  // size goes in as the room and comes back as the bytes needed, so the answer is kept before size
  // is set again.
  const std::uint32_t needed = size;
  // Two adapter records and one further address of the second adapter.
  EXPECT_EQ(needed, 2 * sizeof(win::IP_ADAPTER_INFO) + sizeof(win::IP_ADDR_STRING));
  size = needed - 1;
  Block almost(needed - 1);
  EXPECT_EQ(win::GetAdaptersInfo(reinterpret_cast<win::IP_ADAPTER_INFO *>(almost.data()), &size), win::ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, needed);
  EXPECT_TRUE(almost.untouched_from(0));

  Block exact(needed);
  size = needed;
  auto *info = reinterpret_cast<win::IP_ADAPTER_INFO *>(exact.data());
  ASSERT_EQ(win::GetAdaptersInfo(info, &size), win::ERROR_SUCCESS);
  EXPECT_TRUE(exact.untouched_from(needed));
  std::vector<std::string> seen;
  for (const win::IP_ADAPTER_INFO *a = info; a; a = a->Next) {
    std::string line = std::string(a->Description) + " " + hardware(a);
    for (const win::IP_ADDR_STRING *s = &a->IpAddressList; s; s = s->Next)
      line += std::string(" ") + s->IpAddress.String + "/" + s->IpMask.String;
    seen.push_back(line);
  }
  // The order is that of the list handed in, index 7 before index 3, not sorted by index.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "lan0 00:1b:21:3c:4d:5e 192.168.1.17/255.255.255.0",
                      "office1 02:00:00:aa:bb:cc 10.1.2.3/255.255.240.0 10.1.3.4/255.255.240.0",
                  }));
}

TEST_F(Adapters, InterfaceTableSortedByIndex) {
  std::uint32_t size = 4;
  Block small(4);
  EXPECT_EQ(win::GetIfTable(reinterpret_cast<win::MIB_IFTABLE *>(small.data()), &size, 1), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(small.untouched_from(0));
  // The refused call has set size to the bytes needed, which is now both the block's room and the
  // room passed in.
  Block block(size);
  auto *table = reinterpret_cast<win::MIB_IFTABLE *>(block.data());
  ASSERT_EQ(win::GetIfTable(table, &size, 1), win::ERROR_SUCCESS);
  EXPECT_TRUE(block.untouched_from(size));
  ASSERT_EQ(table->dwNumEntries, 4u);
  std::vector<std::uint32_t> indexes;
  for (unsigned i = 0; i < table->dwNumEntries; ++i) indexes.push_back(table->table[i].dwIndex);
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{1, 3, 7, 9}));
  // Sorted by index, the rows are 1, 3, 7, 9, so row 2 is the adapter with index 7.
  const win::MIB_IFROW &lan = table->table[2];
  EXPECT_STREQ(reinterpret_cast<const char *>(lan.bDescr), "lan0");
  EXPECT_EQ(lan.dwMtu, 1500u);
  EXPECT_EQ(lan.dwSpeed, 1000000000u);
  ASSERT_EQ(lan.dwPhysAddrLen, 6u);
  EXPECT_EQ(lan.bPhysAddr[5], 0x5e);
}

TEST(AdaptersOfThisMachine, EachIpv4InterfaceThatIsUpExceptLoopback) {
  // What "ip -4 -o addr" lists: "<n>: <name> inet <address>/<bits> ...".
  std::set<std::string> expected;
  FILE *p = popen("ip -4 -o addr show up 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string number, name, family, address;
    in >> number >> name >> family >> address;
    if (name == "lo" || family != "inet") continue;
    unsigned bits = static_cast<unsigned>(std::stoul(address.substr(address.find('/') + 1)));
    // 20 bits give 0xffffffff << 12, cut to 32 bits 0xfffff000, or 255.255.240.0. Zero bits stand
    // apart because a shift by 32 is undefined where unsigned long has 32 bits.
    unsigned long mask = bits == 0 ? 0 : (0xffffffffUL << (32 - bits)) & 0xffffffffUL;
    char maskText[16];
    std::snprintf(maskText, sizeof maskText, "%lu.%lu.%lu.%lu", mask >> 24, (mask >> 16) & 255, (mask >> 8) & 255,
                  mask & 255);
    expected.insert(name + " " + address.substr(0, address.find('/')) + "/" + maskText);
  }
  pclose(p);

  std::uint32_t size = 640;
  std::vector<unsigned long long> block(640 / 8);
  std::uint32_t r = win::GetAdaptersInfo(reinterpret_cast<win::IP_ADAPTER_INFO *>(block.data()), &size);
  if (r == win::ERROR_BUFFER_OVERFLOW) {
    // The division rounds down, so one more word covers the rest: 1300 bytes need 163 words.
    block.assign(size / 8 + 1, 0);
    r = win::GetAdaptersInfo(reinterpret_cast<win::IP_ADAPTER_INFO *>(block.data()), &size);
  }
  // Sets, because the command and the call need not list the addresses in the same order.
  std::set<std::string> seen;
  if (r == win::ERROR_SUCCESS)
    for (auto *a = reinterpret_cast<const win::IP_ADAPTER_INFO *>(block.data()); a; a = a->Next)
      for (const win::IP_ADDR_STRING *s = &a->IpAddressList; s; s = s->Next)
        seen.insert(std::string(a->Description) + " " + s->IpAddress.String + "/" + s->IpMask.String);
  // With no address to report the call gives an error code, not success with an empty list.
  if (expected.empty()) {
    EXPECT_EQ(r, static_cast<std::uint32_t>(win::ERROR_NO_DATA));
  }
  EXPECT_EQ(seen, expected);
}
