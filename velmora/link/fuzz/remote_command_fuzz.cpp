// The remote-control mailbox's reader of command files: any file, read
// argument by argument as the commands read it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "link/remote_control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  FILE *file = fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
  if (!file) return 0;
  for (int i = 0; i < 8; i++) {
    long number = 0;
    char *argument = i % 2 ? nullptr : inStr(file);
    if (argument && std::strlen(argument) > 259) __builtin_trap();
    if (i % 2) inInt(file, &number);
  }
  std::fclose(file);
  return 0;
}
