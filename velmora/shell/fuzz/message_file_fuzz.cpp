// libFuzzer target of the message file reader: the first three bytes choose
// the section and the entry, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "message_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  int section = static_cast<int8_t>(data[0]);
  int index = data[1] | data[2] << 8;
  std::FILE *file = fmemopen(const_cast<uint8_t *>(data + 3), size - 3, "rb");
  if (!file) return 0;
  char text[1024];
  long long position, length;
  MessageFile_ReadHeader(file, text, sizeof text);
  MessageFile_ReadEntry(file, section, index, text, sizeof text, &position, &length);
  MessageFile_ReadEntry(file, section, index, text, 8, &position, &length);
  std::fclose(file);
  return 0;
}
