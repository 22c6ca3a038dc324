// The in-process file emulation's reader of request texts: any buffer handed
// to the legacy dispatcher, answered within the exchange buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/legacy_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static char buffer[kLegacyExchangeSize + 1];
  if (size > kLegacyExchangeSize) size = kLegacyExchangeSize;
  std::memcpy(buffer, data, size);
  int length = static_cast<int>(size);
  process_buffer(buffer, &length);
  if (length < 0 || length > kLegacyExchangeSize) __builtin_trap();
  return 0;
}
