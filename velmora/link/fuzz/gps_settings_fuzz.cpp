// A recorder's "GPS.TXT" or GETGPS reply: read into the settings, whose texts
// stay terminated within their fields, and written out again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "link/gps_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  GpsSettings_t s;
  GpsSettings_Defaults(&s);
  GpsSettings_ReadFileText(text.c_str(), &s);
  if (std::memchr(s.receiver, '\0', sizeof s.receiver) == nullptr) __builtin_trap();
  GpsSettings_ReadReply(text.c_str(), &s);
  if (std::memchr(s.receiver, '\0', sizeof s.receiver) == nullptr) __builtin_trap();
  char out[256];
  GpsSettings_FileText(&s, out, sizeof out);
  GpsSettings_SetCommand(&s, out, sizeof out);
  char keyword[kGpsReceiverMax + 1];
  GpsSettings_ReceiverKeyword(text.c_str(), keyword, sizeof keyword);
  return 0;
}
