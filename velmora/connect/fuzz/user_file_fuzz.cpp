// A recorder's user file of any content: read into users, each listed with
// the masked password column.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "connect/user_file.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = fuzz_scratch::file("users");
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (const UserEntry &u : UserFile_Read(path.c_str())) {
    std::string line = UserFile_ListLine(u);
    if (line.find("********") == std::string::npos && u.name.size() < 200) __builtin_trap();
  }
  std::remove(path.c_str());  // the reader removes it already; a second call is harmless
  return 0;
}
