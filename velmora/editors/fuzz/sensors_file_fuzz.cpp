// Random bytes as "sensors.dat": the word split (at most 100 words of 19
// bytes) and the sections of every heading.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editors/channel_sensors.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = fuzz_scratch::file("sensors.dat");
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  static char words[kSensorFileWords][kSensorWordSize];
  int count = ChannelSensors_ReadWords(path.c_str(), words);
  if (count < 0 || count > kSensorFileWords) std::abort();
  for (int k = 0; k < count; k++)
    if (std::strlen(words[k]) >= kSensorWordSize) std::abort();  // a NUL byte may shorten a word
  const char *section[kSensorFileWords];
  for (const char *heading : kSensorHeadings)
    if (ChannelSensors_Section(words, count, heading, section) > count) std::abort();
  return 0;
}
