// A recorder's reply line over the serial link: the decision after the first
// LF (complete, read on past a check byte that is LF, refused) and the check
// of the assembled reply, which never reads past its length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/serial_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  if (size > kSerialLineMax) size = kSerialLineMax;
  std::vector<char> reply(data, data + size);
  // As comtalk reads: up to the first LF, then once more on a blank before it.
  const char *lf = static_cast<const char *>(std::memchr(reply.data(), '\n', reply.size()));
  int first = lf ? static_cast<int>(lf - reply.data()) + 1 : static_cast<int>(reply.size());
  int length = first;
  if (comtalk_reply_state(reply.data(), first) == 1) {
    const char *next = static_cast<const char *>(std::memchr(reply.data() + first, '\n', reply.size() - first));
    if (next) length = static_cast<int>(next - reply.data()) + 1;
  }
  serial_crc_seen = data[0] & 1;
  int valid = checkCRC_n(reply.data(), length);
  if (valid != 0 && valid != 1) __builtin_trap();
  return 0;
}
