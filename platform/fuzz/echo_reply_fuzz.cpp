// libFuzzer target over what the reachability check reads from the network:
// the ICMP message a datagram ICMP socket received, judged as the reply to
// the check's echo.
#include <cstdint>
#include <cstdlib>

#include "cvi_reachability.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The sequence the check asked with: the input's first two bytes, when
  // there are more, so both equal and other sequences are tried.
  uint16_t sequence = 1;
  if (size > 10) {
    sequence = static_cast<uint16_t>(data[0] << 8 | data[1]);
    data += 2;
    size -= 2;
  }
  // An answer is an echo reply (type 0, code 0) of the asked sequence.
  if (cvi::echo_reply_answers(data, size, sequence) &&
      (size < 8 || data[0] != 0 || data[1] != 0 || (data[6] << 8 | data[7]) != sequence))
    abort();
  return 0;
}
