// A recorder's binary_xml reply to get_capability_record_data, placed into a
// group of four records of a table with every entity kind, as a rebuild
// places it: whatever the bytes, nothing is read past the reply nor written
// outside the group (the sanitizers watch), and every counter stays between
// 0 and 127.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "download/record_data_download.h"
#include "download/record_group_build.h"
#include "download/sample_placement.h"

namespace {

const EntityTableRow kRows[] = {
    {1, 1, 6, 0, ENT_STATUS},
    {2, 2, 7, -1, ENT_TIMESTAMP_FRACTION | ENT_STATUS},
    {3, 3, 4, 5, ENT_CLASSIFIER | ENT_CLASS_SUM},
    {4, 3, 2, 5, ENT_CLASSIFIER | ENT_CLASS_SUM | ENT_CLASS_SINGLE | ENT_STATUS},
    {5, 6, 6, 9, 0},
    {6, 1, 0, 64, ENT_FIXED},
    {7, 1, 5, 0, ENT_TIMESTAMP},
};
const int kRecords = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static EntityOffsetTable offsets{0, nullptr};
  ReconstructSettings settings{};
  settings.collection = "MW";
  settings.group_header_length = 1116;
  settings.group_footer_length = 4;
  settings.record_time_length = 8;
  settings.entity_table = kRows;
  settings.entity_count = 7;
  settings.offset_table = &offsets;
  settings.time_line_entity = 1;
  if (!create_offset_table(&settings)) __builtin_trap();
  settings.record_length = 8 + offsets.offsets[settings.entity_count];

  std::vector<char> reply(data, data + size);  // exactly the received bytes
  ReplyParseState state{reply.data(), static_cast<std::int32_t>(size), static_cast<std::int32_t>(size), 0, 0};
  if (!parsing_init(&state)) return 0;
  std::vector<char> area(static_cast<size_t>(settings.group_header_length + kRecords * settings.record_length + 4));
  std::vector<TimeLineEntry> line(kRecords);
  std::vector<std::int8_t> counters(kRecords * settings.entity_count);
  ReconstructionFrame frame{};
  frame.data = area.data();
  frame.record_count = kRecords;
  frame.time_line = line.data();
  frame.window.listed_seconds = 1000;
  if (!create_reconstruction_frame_record_group(&frame, &settings)) __builtin_trap();
  parsing_get_start(&state);
  if (!retrieve_time_line(&state, &frame, &settings)) return 0;
  frame.counters = counters.data();
  capability_store_record_pre_entity_table_data(&frame, &settings);
  parsing_get_start(&state);
  if (capability_parse_collection_data(&state, &frame, &settings)) {
    capability_reconstruct_postprocessing(&frame, &settings);
    check_reconstruction_process(&frame, &settings);
  }
  for (std::int8_t c : counters)
    if (c < 0) __builtin_trap();
  return 0;
}
