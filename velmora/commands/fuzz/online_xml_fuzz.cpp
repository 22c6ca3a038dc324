// A recorder's get_data reply read into three rows of four samples: the
// arrays are exactly as long as the rows, so any write past them shows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands/online_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<double> values(12), times(12);
  std::vector<int> status(12);
  OnlineArrays_t arrays = {values.data(), times.data(), status.data()};
  online_read_xml_reply(reinterpret_cast<const char *>(data), static_cast<int>(size), 3, 4, 0, &arrays);
  return 0;
}
