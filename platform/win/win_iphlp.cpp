// IP Helper over getifaddrs and /sys/class/net.
#include "win_iphlp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace win {

namespace {

// Answers the two IP Helper queries from one list of AdapterRecord. The list comes from
// adapters(), which copies the test list if one is set and otherwise collects the system's
// interfaces. GetAdaptersInfo filters that list and lays out linked records in the caller's block;
// GetIfTable writes it as an array of rows. Both work out the size first and write to the block
// only when it fits, so a caller can ask for the size, allocate and call again. The mutex guards
// the test list pointer.
std::mutex g_mutex;
// Not owned: the list must stay alive and unchanged until it is replaced or set back to null.
const std::vector<AdapterRecord> *g_testAdapters = nullptr;

// Reads one number from a file. A missing file, text that is no number and a negative value such
// as -1 all give 0; larger values are cut to 32 bits.
std::uint32_t read_number(const std::string &path) {
  std::ifstream in(path);
  long long v = 0;
  if (!(in >> v) || v < 0) return 0;
  return static_cast<std::uint32_t>(std::min<long long>(v, 0xffffffffLL));
}

// Gives an empty string for a null address or one that is not IPv4, so a missing netmask needs no
// special case.
std::string dotted(const struct sockaddr *a) {
  char text[INET_ADDRSTRLEN] = "";
  if (a && a->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const struct sockaddr_in *>(a)->sin_addr, text, sizeof text);
  return text;
}

// getifaddrs lists an interface once for each address it has, so entries are merged by name: the
// first creates the record and later ones add to it.
std::vector<AdapterRecord> system_adapters() {
  std::map<std::string, AdapterRecord> byName;
  // The map sorts by name; this list keeps the order in which the system reported the interfaces.
  std::vector<std::string> order;
  struct ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  for (struct ifaddrs *i = list; i; i = i->ifa_next) {
    if (!i->ifa_name) continue;
    auto found = byName.find(i->ifa_name);
    if (found == byName.end()) {
      order.push_back(i->ifa_name);
      found = byName.emplace(i->ifa_name, AdapterRecord()).first;
      AdapterRecord &r = found->second;
      r.name = i->ifa_name;
      r.index = if_nametoindex(i->ifa_name);
      // The speed below is scaled in 64 bits and then cut: 10000 Mbit/s would be 10,000,000,000,
      // more than a 32-bit field holds, so 4294967295 is stored.
      r.mtu = read_number("/sys/class/net/" + r.name + "/mtu");
      // Mbit/s; unknown (virtual links) reads as 0.
      r.speed = static_cast<std::uint32_t>(std::min<unsigned long long>(
          read_number("/sys/class/net/" + r.name + "/speed") * 1000000ULL, 0xffffffffULL));
    }
    AdapterRecord &r = found->second;
    r.up = (i->ifa_flags & IFF_UP) != 0;
    r.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    // An interface can be listed without an address; its name and flags are still recorded.
    if (!i->ifa_addr) continue;
    if (i->ifa_addr->sa_family == AF_PACKET) {
      const auto *ll = reinterpret_cast<const struct sockaddr_ll *>(i->ifa_addr);
      r.hardwareAddress.assign(ll->sll_addr, ll->sll_addr + std::min<int>(ll->sll_halen, MAX_ADAPTER_ADDRESS_LENGTH));
    } else if (i->ifa_addr->sa_family == AF_INET) {
      r.ipv4.emplace_back(dotted(i->ifa_addr), dotted(i->ifa_netmask));
    }
  }
  freeifaddrs(list);
  std::vector<AdapterRecord> out;
  for (const auto &name : order) out.push_back(byName[name]);
  return out;
}

std::vector<AdapterRecord> adapters() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Returned by value while the lock is held, so the caller works on its own copy.
  if (g_testAdapters) return *g_testAdapters;
  return system_adapters();
}

// Cuts the text to fit and terminates it. The room must be at least 1, since room - 1 is unsigned;
// a room of 16 takes 15 characters.
void copy_text(char *to, size_t room, const std::string &text) {
  size_t n = std::min(text.size(), room - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

void fill_address(IP_ADDR_STRING *a, const std::pair<std::string, std::string> &address) {
  // Also clears Next, so a freshly filled entry ends its list until another is linked behind it.
  std::memset(a, 0, sizeof *a);
  copy_text(a->IpAddress.String, sizeof a->IpAddress.String, address.first);
  copy_text(a->IpMask.String, sizeof a->IpMask.String, address.second);
}

}  // namespace

void iphlp_set_test_adapters(const std::vector<AdapterRecord> *list) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_testAdapters = list;
}

std::uint32_t GetAdaptersInfo(IP_ADAPTER_INFO *block, std::uint32_t *size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<AdapterRecord> offered;
  // Requiring an IPv4 address here is what allows size() - 1 and ipv4[0] further down.
  for (auto &a : adapters())
    if (a.up && !a.loopback && !a.ipv4.empty()) offered.push_back(a);
  if (offered.empty()) return ERROR_NO_DATA;
  // The adapter records first, then the further addresses of each.
  size_t extra = 0;
  for (const auto &a : offered) extra += a.ipv4.size() - 1;
  // The first address sits inside its adapter record and takes no extra room. Two adapters with
  // one and three addresses need 2 records and 2 further address entries.
  size_t needed = offered.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING);
  if (!block || *size < needed) {
    *size = static_cast<std::uint32_t>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  // Starts right behind the last record and moves on through all adapters, ending exactly at the
  // size computed above.
  auto *more = reinterpret_cast<IP_ADDR_STRING *>(block + offered.size());
  for (size_t k = 0; k < offered.size(); ++k) {
    const AdapterRecord &a = offered[k];
    IP_ADAPTER_INFO *info = block + k;
    std::memset(info, 0, sizeof *info);
    info->Next = k + 1 < offered.size() ? block + k + 1 : nullptr;
    info->ComboIndex = a.index;
    info->Index = a.index;
    info->Type = 6;  // Ethernet
    copy_text(info->AdapterName, sizeof info->AdapterName, a.name);
    copy_text(info->Description, sizeof info->Description, a.name);
    info->AddressLength = static_cast<std::uint32_t>(std::min<size_t>(a.hardwareAddress.size(), MAX_ADAPTER_ADDRESS_LENGTH));
    if (info->AddressLength) std::memcpy(info->Address, a.hardwareAddress.data(), info->AddressLength);
    fill_address(&info->IpAddressList, a.ipv4[0]);
    // The tail of this adapter's list. With three addresses the embedded entry points to the first
    // extra one, that one to the second, and the second keeps its null Next.
    IP_ADDR_STRING *last = &info->IpAddressList;
    for (size_t i = 1; i < a.ipv4.size(); ++i) {
      fill_address(more, a.ipv4[i]);
      last->Next = more;
      last = more++;
    }
    info->CurrentIpAddress = &info->IpAddressList;
    // Gateways are not looked up, so the field holds the zero address in dotted form.
    copy_text(info->GatewayList.IpAddress.String, sizeof info->GatewayList.IpAddress.String, "0.0.0.0");
  }
  return ERROR_SUCCESS;
}

std::uint32_t GetIfTable(MIB_IFTABLE *table, std::uint32_t *size, int order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<AdapterRecord> all = adapters();
  // Without a requested order the rows stay as adapters() delivered them.
  if (order)
    std::stable_sort(all.begin(), all.end(), [](const AdapterRecord &a, const AdapterRecord &b) { return a.index < b.index; });
  // Counted from the start of the array, because sizeof(MIB_IFTABLE) already includes one row;
  // with no interfaces just the header is needed.
  size_t needed = offsetof(MIB_IFTABLE, table) + all.size() * sizeof(MIB_IFROW);
  if (!table || *size < needed) {
    *size = static_cast<std::uint32_t>(needed);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  table->dwNumEntries = static_cast<std::uint32_t>(all.size());
  for (size_t k = 0; k < all.size(); ++k) {
    const AdapterRecord &a = all[k];
    MIB_IFROW *row = table->table + k;
    std::memset(row, 0, sizeof *row);
    // Widens the name byte by byte and stops after 255 characters; the cleared row supplies the
    // terminating zero.
    for (size_t c = 0; c < a.name.size() && c < MAX_INTERFACE_NAME_LEN - 1; ++c)
      row->wszName[c] = static_cast<unsigned char>(a.name[c]);
    row->dwIndex = a.index;
    row->dwType = a.loopback ? 24 : 6;  // software loopback, Ethernet
    row->dwMtu = a.mtu;
    row->dwSpeed = a.speed;
    row->dwPhysAddrLen = static_cast<std::uint32_t>(std::min<size_t>(a.hardwareAddress.size(), MAXLEN_PHYSADDR));
    if (row->dwPhysAddrLen) std::memcpy(row->bPhysAddr, a.hardwareAddress.data(), row->dwPhysAddrLen);
    row->dwAdminStatus = a.up ? 1 : 2;
    row->dwOperStatus = a.up ? 5 : 2;  // operational, down
    // The length includes the NUL, which the cleared row provides: "eth0" gives 5 and copies 4
    // bytes. A name of 256 or more gives 256 and copies 255.
    row->dwDescrLen = static_cast<std::uint32_t>(std::min<size_t>(a.name.size() + 1, MAXLEN_IFDESCR));
    std::memcpy(row->bDescr, a.name.c_str(), row->dwDescrLen - 1);
  }
  return ERROR_SUCCESS;
}

}  // namespace win
