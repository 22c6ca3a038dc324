// Random bytes as "sensors.dat": the online words are at most 100 words of
// at most 20 characters, none of them blank.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/online_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> words;
  OnlineSettings_OnlineWords(std::string(reinterpret_cast<const char *>(data), size), &words);
  if (words.size() > 100) std::abort();
  for (const std::string &word : words)
    if (word.empty() || word.size() > 20 || word.find_first_of(" \t\r\n") != std::string::npos) std::abort();
  return 0;
}
