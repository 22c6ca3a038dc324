// Random texts as a level list of the harmonics parameter file: the split at
// commas, the number check of every item and the count of 49.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editors/harmonic_level_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  float values[51];
  for (float &v : values) v = -1.0f;
  if (HarTrgLev_ParseList(text.c_str(), values) == 0 && (values[0] != 0.0f || values[1] != 0.0f)) std::abort();
  return 0;
}
