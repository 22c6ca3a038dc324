// libFuzzer target of the graph display's reader of outside input: a
// definition's stored description as the level-time export turns it into
// its description lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/level_time_export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  const std::string lines = LevelTimeExport_DescriptionLines(text.c_str());
  // At most ten lines, each with its "@".
  size_t count = 0;
  for (char c : lines) count += c == '\n';
  if (count > 10) std::abort();
  return 0;
}
