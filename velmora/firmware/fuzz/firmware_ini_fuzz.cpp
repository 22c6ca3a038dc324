// Any bytes as "FirmWareUpDate.ini" and as a recorder's name file: every
// section reads without overrun, the words stay inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/firmware_ini.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = fuzz_scratch::file("FirmWareUpDate.ini");
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (int type : {1, 2, 4}) {
    FirmwareIniSection section = FirmwareIni_Read(path.c_str(), type);
    for (const FirmwareIniEntry &e : section.files)
      if (e.raw.empty() || e.source.size() > e.raw.size() || e.target.size() > e.raw.size()) __builtin_trap();
  }
  std::remove(path.c_str());
  std::string text(reinterpret_cast<const char *>(data), size);
  RecorderNameWords words;
  FirmwareNameFile_Parse(text.c_str(), &words);
  if (std::strlen(words.parameter) > 20 || std::strlen(words.name) > 100) __builtin_trap();
  return 0;
}
