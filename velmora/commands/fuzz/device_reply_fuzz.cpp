// A recorder's reply read as each service-command translator reads it: the
// clock, status, GPS, probe, sensor, device and version readers and the
// administration actions' outcome.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/cv1_device_commands.h"
#include "kxp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kxp_handle parser = kxp_initialize();
  if (!parser) return 0;
  kxp_parse_buffer(parser, reinterpret_cast<const char *>(data), static_cast<int>(size));
  for (auto reader : {parse_get_status_reply, parse_get_time_reply, parse_set_time_reply, parse_set_gps_reply,
                      parse_get_gps_reply, parse_set_gain_reply, parse_get_ee_gain_reply, parse_get_vlm_type_reply,
                      parse_administer_reply, parse_boot_reply})
    reader(parser, nullptr);
  char handle[] = "0";
  parse_read_sensor_id_reply(parser, handle);
  const char *sensor[2] = {"0", "1"};
  parse_write_sens_id_x_reply(parser, sensor);
  std::string response(kCv1FirmwareResponseSize, '\0');
  parse_clr_boot_reply(parser, &response[0]);
  std::string version(kCv1VersionCacheMax + 128, '\0');
  parse_versionc_reply(parser, &version[0]);
  kxp_release(parser);
  return 0;
}
