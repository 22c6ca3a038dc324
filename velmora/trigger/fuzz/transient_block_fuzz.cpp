// Stored transient records of any shape through the preparation's block
// reader: present channels and their order, the announced rows, the
// time-stamp mode, and raw blocks, headers and parameters of any length.
// No byte may be read past a slot, and every buffer ends owned once.
// Input: channel mask, key kinds, loading flag, version flag, the sizes of
// the parameter and header slots, then their bytes, the rest the block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "evaluation/info_buffer.h"
#include "shell/custom_memory.h"
#include "trigger/transient_record.h"

namespace {

struct Reader {
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  // Up to n bytes into a fresh buffer (at least one byte allocated).
  void *bytes(size_t n, size_t *got) {
    const size_t take = at + n <= size ? n : size - at;
    void *p = std::calloc(take ? take : 1, 1);
    if (take) std::memcpy(p, data + at, take);
    at += take;
    *got = take;
    return p;
  }
};

int entry(InfoBuffer *info, const char *name) {
  const int e = info->entry_count++;
  std::snprintf(info->entries[e].text, sizeof info->entries[e].text, "%-25s1499 #[V]#1#", name);
  info->entries[e].slot_count = 1;
  return e;
}

void fill(InfoBuffer *info, const char *name, Reader &in, size_t n) {
  const int e = entry(info, name);
  size_t got = 0;
  InfoBufferSlot &s = info->entries[e].slots[0];
  s.data = in.bytes(n, &got);
  s.count = static_cast<int32_t>(got);
  s.element_size = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in{data, size};
  const int mask = in.byte();
  const int keys = in.byte();
  const bool loading = in.byte() & 1;
  InfoBuffer *info = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  std::snprintf(info->file_version, sizeof info->file_version, "%s", in.byte() & 1 ? "20240101" : "");
  tn::Record r;
  for (int k = 0; k < kTnChannels; k++) {
    if (!(mask >> k & 1)) continue;
    tn::add_present(r, k);
    std::snprintf(r.channel[k].key, sizeof r.channel[k].key, "%s", keys >> k & 1 ? "UL1" : "IL1");
  }
  const size_t paramSize = in.byte() % 9, headerSize = in.byte() % 160;
  entry(info, "Time");
  entry(info, "Sampletime");
  fill(info, "points", in, paramSize);
  // The time-stamp mode: 3 in one case of four.
  const int gps = in.byte() % 4;
  const int e = entry(info, "GPSflag");
  info->entries[e].slots[0].data = std::calloc(1, 4);
  std::memcpy(info->entries[e].slots[0].data, &gps, 4);
  info->entries[e].slots[0].count = 1;
  info->entries[e].slots[0].element_size = 4;
  fill(info, "basetime", in, paramSize);
  fill(info, "Sampletime_Tmp", in, paramSize);
  for (int k = 1; k <= kTnChannels; k++) {
    entry(info, ("Kanal" + std::to_string(k)).c_str());
    fill(info, ("Header" + std::to_string(k)).c_str(), in, headerSize);
    fill(info, ("Header_gain" + std::to_string(k)).c_str(), in, paramSize);
  }
  for (int d = 1; d <= 3; d++) entry(info, ("DIFF_Kanal" + std::to_string(d)).c_str());
  fill(info, "TransData_Tmp", in, size);
  tn::stored_entries(info, r, loading, 0);
  for (InfoBufferEntry &entry : info->entries)
    for (InfoBufferSlot &slot : entry.slots) std::free(slot.data);
  std::free(info);
  return 0;
}
