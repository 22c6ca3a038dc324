// The online streams' readers: a DATAON command line's pairs, a
// registration reply's handles, and the standard answer of a trigger reply.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/online_stream.h"
#include "link/legacy_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  std::string line(text, size);
  OnlineStream stream{};
  online_read_channel_pairs(line.c_str(), &stream, kOnlineRtSlots);
  online_read_channel_pairs(line.c_str(), &stream, kOnlineRtnSlots);
  const int slots[kOnlineStreamSlots] = {0, 1, 2, 3, 4, 5, 6, 7};
  online_store_handles(text, static_cast<int>(size), &stream, slots, kOnlineStreamSlots);
  parse_std_reply(text, static_cast<int>(size));
  return 0;
}
