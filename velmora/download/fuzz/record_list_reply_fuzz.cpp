// A recorder's reply to get_capability_record_list, read into list records
// as the MW index download reads it: whatever the text, the accepted groups
// lie one after another below 2 GiB and begin where the one before ended.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cvi_testdriver.h"
#include "download/index_download.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static FILE *list = std::tmpfile();
  if (!list) return 0;
  std::vector<char> reply(size + 1);
  if (size) std::memcpy(reply.data(), data, size);
  ReconstructSettings settings{};
  settings.collection = "MW";
  settings.header_length = 55;
  settings.appendix_length = 4000;
  settings.group_header_length = 1116;
  settings.record_length = 426;
  settings.group_footer_length = 4;
  std::int32_t dataOffset = settings.header_length + settings.appendix_length;
  std::uint32_t earliest = 0;
  std::rewind(list);
  int count = capability_parse_record_list_reply(list, reply.data(), static_cast<int>(size), &earliest, &dataOffset,
                                                 &settings);
  std::fflush(list);
  if (count < 0 || dataOffset < settings.header_length + settings.appendix_length) __builtin_trap();
  std::int32_t expected = settings.header_length + settings.appendix_length;
  std::rewind(list);
  for (int i = 0; i < count; i++) {
    RecordListEntry entry;
    if (std::fread(&entry, sizeof entry, 1, list) != 1) __builtin_trap();
    if (entry.data_offset != static_cast<std::uint32_t>(expected) || entry.group_length < 1120u) __builtin_trap();
    expected += static_cast<std::int32_t>(entry.group_length);
  }
  if (expected != dataOffset) __builtin_trap();
  cvi_test_clear_popups();  // the 2 GiB warning is recorded per run
  return 0;
}
