/*
 * Writes a simulated recorder reply to a file: an XML head, binary records computed from the
 * entity table and the group's listed begin, and a closing zero record. The records run entity by
 * entity, and within an entity by time, so each entity's samples stand together. When the file
 * can't be opened, nothing is written and the caller isn't told.
 */
#include "test_reply.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "cvi_utility.h"

namespace {

// The fields declared here, 4 + 8 + 4 + 4 + 4 bytes, have to match the 24-byte records written
// below in order and size.
const char kHead[] =
    "<?xml version=\"1.0\"?>\n"
    "<command_set_result>\n"
    "  <user><name>anonymous</name><secret>3f7a9c2e</secret></user>\n"
    "  <command type='get_capability_record_data'>\n"
    "    <result>\n"
    "      <measurement><name>campaign_name_id</name><version>3</version></measurement>\n"
    "      <collection id='0'><name>EN</name>"
    "<begin><seconds>1210494000</seconds><nanoseconds>0</nanoseconds></begin>"
    "<end><seconds>1210497600</seconds><nanoseconds>0</nanoseconds></end></collection>\n"
    "      <collection id='1'><name>TSH</name>"
    "<begin><seconds>1210494000</seconds><nanoseconds>0</nanoseconds></begin>"
    "<end><seconds>1210497600</seconds><nanoseconds>0</nanoseconds></end></collection>\n"
    "      <protocol_spec>Binary</protocol_spec>\n"
    "      <binary_spec><version>1</version>\n"
    "        <field id='0'><name>Entity</name><type>int</type><bytes>4</bytes><endian>little</endian></field>\n"
    "        <field id='1'><name>Value</name><type>double</type><bytes>8</bytes><endian>little</endian></field>\n"
    "        <field id='2'><name>Seconds</name><type>int</type><bytes>4</bytes><endian>little</endian></field>\n"
    "        <field id='3'><name>Nanoseconds</name><type>int</type><bytes>4</bytes><endian>little</endian></field>\n"
    "        <field id='4'><name>Status</name><type>int</type><bytes>4</bytes><endian>little</endian></field>\n"
    "      </binary_spec>\n"
    "    </result>\n"
    "  </command>\n"
    "</command_set_result>";

// Shifts put the low byte first on any host.
void put32(unsigned char *p, std::uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

void create_cv2_reply(const GroupWindowRecord *window, const ReconstructSettings *settings, int recordCount) {
  // The simulated exchange reads its replies below the program folder.
  char dir[1024] = "";
  GetProjectDir(dir);
  std::filesystem::path folder = std::filesystem::path(dir) / "tcpip" / "TestRep";
  // The error is not looked at; a missing folder shows when the file fails to open.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::string path = (folder / "get_capability_record_data_reply.xml").string();
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  // Without the terminating zero, so that the first binary record follows the closing tag
  // directly.
  std::fwrite(kHead, 1, sizeof kHead - 1, file);
  for (int e = 0; e < settings->entity_count; e++) {
    const EntityTableRow &row = settings->entity_table[e];
    // capability_parse_sample stores no sample for a fixed entity, so none is written.
    if (row.flags & ENT_FIXED) continue;
    for (int j = 0; j < recordCount; j++) {
      double t = j * settings->record_interval;
      std::uint32_t seconds = window->listed_seconds + static_cast<std::uint32_t>(t);
      std::uint32_t nanoseconds =
          window->listed_nanoseconds + static_cast<std::uint32_t>(1000000000.0 * (t - std::trunc(t)));
      // Both parts are below one second, so one carry is enough: 0.6 s + 0.5 s gives 1100000000
      // ns, which becomes one second and 100000000 ns.
      if (nanoseconds >= 1000000000u) {
        seconds++;
        nanoseconds -= 1000000000u;
      }
      for (int v = 0; v < row.value_count; v++) {
        unsigned char record[24];
        put32(record, row.entity_id);
        // The row index as value shows in the rebuilt record which entity a value came from.
        double value = e;
        std::memcpy(record + 4, &value, 8);  // little-endian host, as the recorder's
        put32(record + 12, seconds);
        // The values of one record lie 1 ns apart.
        put32(record + 16, nanoseconds + static_cast<std::uint32_t>(v));
        put32(record + 20, 0);
        std::fwrite(record, 1, sizeof record, file);
      }
    }
  }
  static const unsigned char closing[24] = {};
  std::fwrite(closing, 1, sizeof closing, file);
  std::fclose(file);
}
