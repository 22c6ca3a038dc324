// Bytes from the recorder as FREADS blocks: the header check, each sub-block
// trailer and the search for a sub-block that starts over, on a buffer of
// exactly the bytes received.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/serial_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  int length = 0;
  int header = SerialBlocks_Header(bytes.data(), static_cast<int>(bytes.size()), 0, &length);
  if (header != 0) return 0;
  if (length <= 0 || length > kFreadsLineMax) __builtin_trap();
  std::vector<unsigned char> body(bytes.begin() + 8, bytes.end());
  int received = static_cast<int>(body.size());
  int usable = received < length ? received : length;
  int k = 0;
  for (int start = 0; start < length; start += kFreadsSubBlock, k++) {
    int end = start + kFreadsSubBlock < length ? start + kFreadsSubBlock : length;
    if (end > usable) {
      int n = length - start - 4 < kFreadsSubBlockData ? length - start - 4 : kFreadsSubBlockData;
      int p = SerialBlocks_FindRestart(body.data(), start, received, n, k);
      if (p >= 0 && (p < start || p + n + 4 > received)) __builtin_trap();
      break;
    }
    int n = SerialBlocks_SubBlock(body.data(), length, start, k);
    if (n > kFreadsSubBlockData) __builtin_trap();
    if (n < 0) {
      int m = length - start - 4 < kFreadsSubBlockData ? length - start - 4 : kFreadsSubBlockData;
      int p = SerialBlocks_FindRestart(body.data(), start, received, m, k);
      if (p >= 0 && (p < start || p + m + 4 > received)) __builtin_trap();
      break;
    }
  }
  return 0;
}
