// libFuzzer target over what a NetBIOS peer sends: the input is the byte
// stream of a session, cut into frames as the layer cuts it.
#include <cstdint>
#include <cstdlib>

#include "win_netbios_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t at = 0;
  while (at < size) {
    win::NbFrame frame;
    long used = win::nb_parse_frame(data + at, size - at, &frame);
    if (used <= 0) break;
    if (static_cast<size_t>(used) > size - at || frame.payload.size() + 5 != static_cast<size_t>(used)) abort();
    if (frame.type == 'M' && frame.payload.size() > win::kNbMaxMessage) abort();
    if (frame.type == 'C') {
      std::string called = win::nb_trimmed_name(reinterpret_cast<const unsigned char *>(frame.payload.data()));
      if (called.size() > win::kNbNameLength) abort();
    }
    at += static_cast<size_t>(used);
  }
  return 0;
}
