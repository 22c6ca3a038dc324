// A recorder's reply to get_event_list, read as the online event list and
// written as the online event file: whatever the text, only whole events with
// a number other than 0 and -1 enter the list, each ends no earlier than it
// begins, and the file holds whole 28-byte records, at least one per event.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "download/cv1_get_events.h"

namespace {

bool ends_before_begin(const EventRecord &r) {
  return r.end_seconds < r.begin_seconds || (r.end_seconds == r.begin_seconds && r.end_fraction < r.begin_fraction);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static FILE *file = std::tmpfile();
  if (!file) return 0;
  // The first byte chooses whether interruptions are classed by a known
  // measurement's limit, so both paths of the classing are reached.
  ActiveDefName.known = size > 0 && (data[0] & 1);
  ActiveDefName.shortInterruptionLimit = 180.0f;
  // Exactly the reply's bytes: a read past its end is a fault of the reader.
  std::vector<char> answer(data, data + size);

  EventRecordList list{};
  parse_all_online_events(&list, answer.data(), static_cast<int>(size));
  if (list.count < 0 || list.count > list.capacity) __builtin_trap();
  for (int i = 0; i < list.count; i++) {
    const EventRecord &r = list.records[i];
    if (r.number == 0 || r.number == 0xFFFFFFFFu) __builtin_trap();
    if (r.kind != (r.number & 0xFF) || r.phase != ((r.number >> 16) & 0xFF)) __builtin_trap();
    if (ends_before_begin(r)) __builtin_trap();
  }
  const int parsed = list.count;
  free_event_record_list(&list);

  std::fflush(file);
  std::rewind(file);
  process_online_events(file, answer.data(), static_cast<int>(size));
  std::fflush(file);
  const long length = std::ftell(file);
  if (length < 0 || length % static_cast<long>(sizeof(OnlineEventRecord)) != 0 ||
      length / static_cast<long>(sizeof(OnlineEventRecord)) < parsed)
    __builtin_trap();
  return 0;
}
