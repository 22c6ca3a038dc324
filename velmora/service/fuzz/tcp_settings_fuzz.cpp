// A recorder's "protocol.ini" as the TCP/IP popup reads its local copy: any
// content gives the three addresses or nothing, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_scratch.h"
#include "service/tcp_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = fuzz_scratch::file("protocol.ini");
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  TcpAddresses addresses;
  TcpSettings_Read(path.c_str(), &addresses);
  std::remove(path.c_str());
  return 0;
}
