// The name of a device search reply: any datagram of up to 1000 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/device_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > kSearchReplySize) size = kSearchReplySize;
  char reply[kSearchReplySize];
  std::memcpy(reply, data, size);
  char name[sizeof(FoundDevice::Name)];
  SearchReply_Name(reply, static_cast<int>(size), name);
  if (std::strlen(name) > kFoundNameLength) __builtin_trap();
  return 0;
}
