// Recorder replies of any shape through the online panel's two readers: the
// definition name of "GETDEFNAME" and the head line's time offset.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "online/online_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char *>(data), size);  // cut at the first NUL, as a reply is
  char name[kOnlineDefNameMax + 1];
  long length = 0;
  if (OnlineEntry_ParseDefName(reply.c_str(), name, sizeof name, &length) == 0) {
    // A taken name stays in the station's folder.
    const size_t n = std::strlen(name);
    if (n == 0 || n > kOnlineDefNameMax || length <= 0) __builtin_trap();
    if (std::strpbrk(name, "\\/:") || std::strstr(name, "..")) __builtin_trap();
  } else if (name[0] != '\0' || length != 0) {
    __builtin_trap();
  }
  get_online_UNC(reply.c_str());
  return 0;
}
