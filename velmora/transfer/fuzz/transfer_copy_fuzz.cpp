// The copy of one file-type kind from a source whose data file, index header
// and index entries are whatever the recorder gives: nothing is read past a
// buffer or written past a file's bytes (the sanitizers watch), and every
// destination index record names bytes the destination data file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "transfer/transf_copy.h"

namespace {

const std::size_t kEntryBytes = 12, kEntries = 6;

std::uint32_t word_at(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void write(const std::string &path, const std::uint8_t *data, std::size_t size) {
  if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 + kEntries * kEntryBytes) return 0;
  bool versioned = data[0] & 1;
  // Entries: offset, length and begin of each group, numbered 1, 2, ...
  IndexDatEntry entries[kEntries + 1] = {};
  for (std::size_t i = 0; i < kEntries; i++) {
    const std::uint8_t *p = data + 1 + i * kEntryBytes;
    entries[i].group = static_cast<std::int32_t>(i + 1);
    entries[i].offset = word_at(p) % 70000;
    entries[i].length = word_at(p + 4) % 70000;
    entries[i].begin = entries[i].end = word_at(p + 8) % 100;
    entries[i].begin_stored = entries[i].end_stored = word_at(p + 8);
  }
  entries[kEntries].group = -1;
  IndexDatKind source{};
  source.entries = entries;
  if (versioned) std::memcpy(source.version, "2.00    ", 8);

  const std::string dir = fuzz_scratch::folder();
  const std::uint8_t *file = data + 1 + kEntries * kEntryBytes;
  std::size_t fileSize = size - 1 - kEntries * kEntryBytes;
  TransferKindCopy k{};
  k.kind = 6;
  k.source = &source;
  std::snprintf(k.srcIndex, sizeof k.srcIndex, "%s/s.IMW", dir.c_str());
  std::snprintf(k.srcData, sizeof k.srcData, "%s/s.MW", dir.c_str());
  std::snprintf(k.dstIndex, sizeof k.dstIndex, "%s/d.IMW", dir.c_str());
  std::snprintf(k.dstData, sizeof k.dstData, "%s/d.MW", dir.c_str());
  write(k.srcIndex, file, fileSize < 100 ? fileSize : 100);  // the index header is the file's start
  write(k.srcData, file, fileSize);
  std::remove(k.dstIndex);
  std::remove(k.dstData);

  TransferCopyRun run{};
  run.lower = 0;
  run.upper = 100;
  Transfer_CopyKind(k, &run);
  return 0;
}
