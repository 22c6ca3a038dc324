// libFuzzer target over the platform settings file: the input is the file's
// text; every value the layers read from it is read and checked.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cvi_settings.h"
#include "win_netbios_frame.h"

namespace cvi {
// The run-time's log is not part of this target.
void log_line(const char *, ...) {}
}  // namespace cvi

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  cvi_settings_use_text(text.c_str());
  long long pinned = 0;
  cvi::parse_utc_datetime(cvi::setting("Clock", "PinnedTime"), &pinned);
  for (const char *key : {"Factor", "Connect", "Read"}) {
    double v = cvi::setting_number("Timeouts", key, 1.0);
    if (v != v) abort();  // never a NaN
  }
  (void)cvi::scaled_timeout(10);
  (void)cvi::setting("Serial", "Port3", cvi::setting("Serial", "DevicePrefix", "/dev/ttyS"));
  (void)cvi::setting("Viewer", "Command");
  for (const auto &kv : cvi::setting_section("NetBIOS")) {
    std::string host;
    uint16_t port = 0;
    if (win::nb_parse_address(kv.second, &host, &port) && (port == 0 || host.empty())) abort();
  }
  return 0;
}
