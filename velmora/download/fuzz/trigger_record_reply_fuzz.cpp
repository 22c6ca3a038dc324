// A recorder's reply to get_trigger_record_data (the CUT collection), read
// and written as the CUT index and data files: whatever the text, the groups
// follow each other from the first offset, each keyed by a later begin second
// than the one before, framed by its key and holding whole 35-byte records,
// and the index describes exactly the groups the data file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "download/cv1_get_cu_records.h"
#include "download/index_files.h"

namespace {

std::uint32_t word_at(const std::vector<unsigned char> &bytes, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, &bytes[at], 4);
  return v;
}

std::vector<unsigned char> contents(FILE *file) {
  std::vector<unsigned char> bytes;
  std::fflush(file);
  std::rewind(file);
  unsigned char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static FILE *indexFile = std::tmpfile();
  static FILE *dataFile = std::tmpfile();
  if (!indexFile || !dataFile) return 0;
  // The first byte chooses whether interruptions are classed by a known
  // measurement's limit, so both paths of the classing are reached.
  ActiveDefName.known = size > 0 && (data[0] & 1);
  ActiveDefName.shortInterruptionLimit = 180.0f;
  // Exactly the reply's bytes: a read past its end is a fault of the reader.
  std::vector<char> reply(data, data + size);
  ReconstructSettings settings{};
  get_cut_reconstruct_settings(&settings);
  const std::int32_t firstOffset = settings.header_length + settings.appendix_length;
  std::int32_t offset = firstOffset;
  std::uint32_t earliest = 0;
  for (FILE *file : {indexFile, dataFile}) {
    std::fflush(file);
    std::rewind(file);
  }
  // The files are reused from run to run: only the bytes written now count.
  int written = trigger_parse_record_data_reply(indexFile, dataFile, reply.data(), static_cast<int>(size), &earliest,
                                                &offset, &settings);
  const long indexLength = std::ftell(indexFile), dataLength = std::ftell(dataFile);
  if (written < 0 || indexLength < 0 || dataLength < 0) __builtin_trap();
  std::vector<unsigned char> index = contents(indexFile), groups = contents(dataFile);
  index.resize(static_cast<std::size_t>(indexLength));
  groups.resize(static_cast<std::size_t>(dataLength));
  if (written == 0) return 0;  // nothing counts as written then

  const std::size_t headerLength = static_cast<std::size_t>(settings.group_header_length);
  const std::size_t recordLength = static_cast<std::size_t>(settings.record_length);
  if (index.size() % sizeof(IndexRecord) != 0) __builtin_trap();
  std::size_t at = 0;
  std::int64_t expected = firstOffset;
  int records = 0;
  std::uint32_t earliestSeen = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < index.size(); i += sizeof(IndexRecord)) {
    IndexRecord entry;
    std::memcpy(&entry, &index[i], sizeof entry);
    if (i > 0 && entry.group <= word_at(index, i - sizeof(IndexRecord))) __builtin_trap();
    if (entry.begin_seconds != entry.group || entry.data_offset != static_cast<std::uint32_t>(expected)) __builtin_trap();
    if (entry.group_length < headerLength + recordLength + 4 ||
        (entry.group_length - headerLength - 4) % recordLength != 0)
      __builtin_trap();
    if (at + entry.group_length > groups.size()) __builtin_trap();
    // The group in the data file: key and 0x40, records ending in 0x40, key.
    if (word_at(groups, at) != entry.group || groups[at + 4] != 0x40) __builtin_trap();
    const std::size_t n = (entry.group_length - headerLength - 4) / recordLength;
    for (std::size_t r = 0; r < n; r++) {
      const std::size_t record = at + headerLength + r * recordLength;
      if (groups[record + recordLength - 1] != 0x40) __builtin_trap();
      if (word_at(groups, record + 8) != entry.group) __builtin_trap();  // begin second: the group's key
      if (word_at(groups, record + 8) < earliestSeen) earliestSeen = word_at(groups, record + 8);
    }
    if (word_at(groups, at + entry.group_length - 4) != entry.group) __builtin_trap();
    at += entry.group_length;
    expected += entry.group_length;
    records += static_cast<int>(n);
  }
  if (at != groups.size() || expected != offset || records != written) __builtin_trap();
  // A begin of second 0 stands for "none yet" in the header's earliest begin.
  if (earliestSeen != 0 && earliest != earliestSeen) __builtin_trap();
  return 0;
}
