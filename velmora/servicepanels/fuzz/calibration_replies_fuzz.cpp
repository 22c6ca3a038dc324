// Any reply text through the calibration's readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "servicepanels/calibration_replies.h"

// Copies the input into a terminated string for the calibration readers. A gain write is built
// only after Cal_ReadValues accepts the reply, because the static records keep contents from
// earlier inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string reply(reinterpret_cast<const char *>(data), size);
  static CalChannel records[kCalMaxChannels];
  Cal_RightGranted(reply.c_str(), 3);
  Cal_ReadSensorTexts(reply.c_str(), 8, records);
  for (int kind : {1, 2, 3}) {
    const CalSetup *setup = Cal_SetupFor(kind, 1);
    if (setup && Cal_ReadValues(reply.c_str(), *setup, records)) Cal_GainWrite(*setup, records);
  }
  return 0;
}
