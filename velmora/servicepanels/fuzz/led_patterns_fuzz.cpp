// Any reply text through the LED panel's readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "servicepanels/led_patterns.h"

// Copies the input into a terminated string, reads LED patterns from it, and goes on to load and
// colour only when the counters were read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string reply(reinterpret_cast<const char *>(data), size);
  unsigned patterns[kLedSlots];
  Led_ReadPatterns(reply.c_str(), patterns);
  CpuCounters now{0, 0};
  if (Led_ReadCpuCounters(reply.c_str(), &now)) Led_LoadColour(Led_CpuLoad(CpuCounters{1, 1}, now, 50));
  return 0;
}
