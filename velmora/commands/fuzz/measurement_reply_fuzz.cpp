// A recorder's reply read as each measurement translator reads it, and a
// stored definition's data text taken apart for the file it carries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/cv1_measurement_commands.h"
#include "commands/cv1_reply_readers.h"
#include "kxp.h"
#include "translator/def_recovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kxp_handle parser = kxp_initialize();
  if (!parser) return 0;
  kxp_parse_buffer(parser, reinterpret_cast<const char *>(data), static_cast<int>(size));
  cv1_read_start_reply(parser, nullptr);
  cv1_read_list_reply(parser, nullptr);
  cv1_read_measurement_reply(parser, nullptr);
  cv1_read_stored_reply(parser, nullptr);
  kxp_release(parser);
  std::vector<char> text(size + 1, '\0');
  std::memcpy(text.data(), data, size);
  cv1_xml_to_def(text.data(), static_cast<int>(text.size()));
  return 0;
}
