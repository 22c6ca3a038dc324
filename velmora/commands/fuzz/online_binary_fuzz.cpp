// A pass's binary stream walked into exact-sized rows. The first bytes
// choose the pass (handles asked, their counts and what they hold already);
// the rest is the stream as the data port would deliver it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/online_data_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const int stride = 8;
  if (size < 1) return 0;
  OnlinePass_t pass;
  pass.asked = data[0] % 4 + 1;
  if (size < 1 + 2 * static_cast<size_t>(pass.asked)) return 0;
  int received[kOnlineMaxHandles] = {0};
  for (int j = 0; j < pass.asked; j++) {
    pass.positions[j] = j;
    pass.handles[j] = j + 1;
    received[j] = data[1 + 2 * j] % stride;
    pass.counts[j] = 1 + data[2 + 2 * j] % (stride - received[j]);
  }
  size_t head = 1 + 2 * static_cast<size_t>(pass.asked);
  std::vector<char> stream(data + head, data + size);
  std::vector<double> values(static_cast<size_t>(pass.asked) * stride), times(values.size());
  std::vector<int> status(values.size());
  OnlineArrays_t arrays = {values.data(), times.data(), status.data()};
  int largest = 0;
  online_read_units(stream.data(), static_cast<int>(stream.size()), &pass, stride, 0, &arrays, received, &largest);
  return 0;
}
