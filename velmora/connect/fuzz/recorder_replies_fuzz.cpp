// Any reply text through every reader of the connection dialogs: the words
// stay inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "connect/recorder_replies.h"

// The input is copied into a string, so the text readers get a terminated copy that ends at its
// first zero byte, while the version reader gets the raw bytes with their length. A trap marks a
// broken bound: the serial reader scans nine characters, so its limit is 9, not the buffer size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string reply(reinterpret_cast<const char *>(data), size);
  const char *text = reply.c_str();
  RecorderTypeWords words;
  ConnectReply_NetworkType(text, &words);
  if (std::strlen(words.name) >= sizeof words.name || std::strlen(words.type) >= sizeof words.type ||
      std::strlen(words.serial) >= sizeof words.serial)
    __builtin_trap();
  ConnectReply_SerialType(text, &words);
  if (std::strlen(words.serial) > 9 || std::strlen(words.type) >= sizeof words.type) __builtin_trap();
  char name[10];
  ConnectReply_LinkName(text, name);
  if (std::strlen(name) > 9) __builtin_trap();
  if (ConnectReply_BaudRate(text) < 0) __builtin_trap();
  ConnectReply_VersionHead(reinterpret_cast<const char *>(data), static_cast<int>(size));
  return 0;
}
