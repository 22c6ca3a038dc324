/*
 * Reads the appendix section of a file-type kind and turns its name and number pairs into byte
 * offsets for group headers and records. defdat_vect_init drives it: open_section finds the
 * section, sync_offset_ini collects the check positions in a first pass and rewinds, parse_entries
 * reads the same pairs again into entries with offsets inside one block repetition, and
 * place_entries makes those final. A BLOCK line with a negative number opens a header block,
 * otherwise a record block, and the magnitude is the repetition count. A failing step empties the
 * layout and both check lists.
 */
#include "record_layout.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cvi_model.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "measurement_files.h"
#include "shell/velmora_main.h"

DefdatVect defdat_vect[kFileTypeKinds];
SyncOffsetList sync_record_offsets[kFileTypeKinds];
SyncOffsetList sync_header_offsets[kFileTypeKinds];
int defdat_built[kFileTypeKinds];

namespace {

// Layout sums stay far below this; anything larger is a broken section.
constexpr long long kLayoutBytesMax = INT_MAX / 2;

// One pair of section lines: a name line and its number.
struct SectionPair {
  char name[kLayoutLineSize];
  int number;
};

// false at the end of the file or when the number line is not a number.
bool read_pair(FILE *file, SectionPair *pair) {
  char numberLine[kLayoutLineSize];
  pair->name[0] = '\0';
  if (!std::fgets(pair->name, kLayoutLineSize, file)) return false;
  fgetsmy_word(pair->name);
  // A number line must follow each name line, the END line included, or the section is refused;
  // text after the number is ignored.
  if (!std::fgets(numberLine, kLayoutLineSize, file)) return false;
  return std::sscanf(numberLine, "%d", &pair->number) == 1;
}

bool push_position(int *positions, int *count, long long position) {
  if (*count >= kDefdatEntries || position > kLayoutBytesMax) return false;
  positions[(*count)++] = static_cast<int>(position);
  return true;
}

struct BlockSum {
  long long size = 0;  // one repetition
  // Magnitude of the BLOCK line's number; the sign goes into header. Zero is accepted and yields
  // no entries and no bytes.
  long long reps = 0;
  bool header = false;
};

}  // namespace

void fgetsmy_word(char *buffer) {
  char word[kLayoutLineSize];
  // The width 256 leaves room for the terminating null in kLayoutLineSize. A blank line gives no
  // word, so the buffer stays as it was.
  if (std::sscanf(buffer, "%256s", word) == 1) std::strcpy(buffer, word);
}

char *fgetsmy(char *buffer, int size, FILE *file) {
  if (!buffer || size <= 0) return buffer;
  buffer[0] = '\0';
  if (std::fgets(buffer, size, file)) fgetsmy_word(buffer);
  return buffer;
}

int sync_offset_ini(FILE *file, int *recordPositions, int *recordCount, int *headerPositions, int *headerCount) {
  long start = std::ftell(file);
  *recordCount = 0;
  *headerCount = 0;
  long long base = 0, recordSize = 0, recordReps = 0, headerSize = 0, headerReps = 0;
  long long headerBase = 0;  // bytes of the header blocks already closed: a later one follows them
  bool inBlock = false, inHeader = false;
  std::vector<long long> syncEnds;  // "SyncByte" ends of the current record block
  bool ok = true;
  SectionPair pair;
  for (;;) {
    if (!read_pair(file, &pair)) {
      ok = false;
      break;
    }
    bool end = std::strstr(pair.name, "END") != nullptr;
    if (end || std::strstr(pair.name, "BLOCK")) {
      if (inBlock && inHeader) {
        // A header block is checked at the end of each repetition: two repetitions of 8 bytes
        // after 16 closed header bytes give 24 and 32.
        for (long long r = 0; ok && r < headerReps; ++r)
          ok = push_position(headerPositions, headerCount, headerBase + (r + 1) * headerSize);
        headerBase += headerSize * headerReps;
      } else if (inBlock) {
        // A record block is checked after each SyncByte pair. With base 0, three repetitions and
        // pairs of 4, 1 (SyncByte) and 2 bytes, the end is 5 and the size 7, giving 5, 12 and 19.
        for (long long r = 0; ok && r < recordReps; ++r)
          for (long long o : syncEnds)
            if (ok) ok = push_position(recordPositions, recordCount, base + r * recordSize + o);
      }
      if (!ok || end) break;
      inBlock = true;
      if (pair.number >= 0) {
        // The previous record block is added only when the next one opens, because its size is
        // complete only then; header blocks in between leave recordSize and recordReps alone.
        base += recordSize * recordReps;
        recordSize = 0;
        recordReps = pair.number;
        syncEnds.clear();
        inHeader = false;
      } else {
        headerSize = 0;
        headerReps = -static_cast<long long>(pair.number);
        inHeader = true;
      }
      continue;
    }
    if (!inBlock || pair.number < 0) {
      ok = false;
      break;
    }
    if (inHeader) {
      headerSize += pair.number;
    } else {
      recordSize += pair.number;
      if (std::strstr(pair.name, "SyncByte")) syncEnds.push_back(recordSize);
    }
    if (recordSize > kLayoutBytesMax || headerSize > kLayoutBytesMax || base > kLayoutBytesMax ||
        headerBase > kLayoutBytesMax) {
      ok = false;
      break;
    }
  }
  std::clearerr(file);
  std::fseek(file, start, SEEK_SET);
  return ok ? 0 : -1;
}

void defdat_vect_deinit(DefdatVect *layout) {
  if (!layout) return;
  // Walks all slots rather than count, so the names of a half-parsed layout are released too. Each
  // slot must be null or own its string, which holds for the zero-initialised globals.
  for (char *&name : layout->names) {
    std::free(name);
    name = nullptr;
  }
}

void defdat_vect_deinit_all(void) {
  for (DefdatVect &layout : defdat_vect) defdat_vect_deinit(&layout);
}

namespace {

// Opens the section's source and leaves it just after the section line.
FILE *open_section(int kind, int fromDataFile, const char *section) {
  FILE *file = nullptr;
  if (fromDataFile) {
    char path[kMeasurementPathSize];
    MeasurementFileName(g_DefFileName, Filetype_name ? Filetype_name[kind] : "", path, sizeof path);
    file = std::fopen(path, "rb");
    if (file && std::fseek(file, 4, SEEK_SET) != 0) {
      std::fclose(file);
      file = nullptr;
    }
  } else {
    file = std::fopen(g_DefFileName, "r");
  }
  if (!file) return nullptr;
  char line[kLayoutLineSize];
  while (std::fgets(line, sizeof line, file)) {
    fgetsmy_word(line);
    // The match may sit anywhere in the line's first word. The caller owns the open file and must
    // close it.
    if (std::strstr(line, section)) return file;
  }
  std::fclose(file);
  return nullptr;
}

void reset_layout(DefdatVect *layout) {
  layout->count = 0;
  layout->header_size = 0;
  layout->record_size = 0;
  layout->timelo_entry = -1;
}

// Parses the pairs into entries (offsets within their block repetition).
bool parse_entries(FILE *file, DefdatVect *layout, std::vector<BlockSum> *blocks) {
  long long headerSize = 0, recordSize = 0;
  SectionPair pair;
  for (;;) {
    if (!read_pair(file, &pair)) return false;
    if (std::strstr(pair.name, "END")) break;
    if (std::strstr(pair.name, "BLOCK")) {
      BlockSum block;
      block.reps = pair.number < 0 ? -static_cast<long long>(pair.number) : pair.number;
      block.header = pair.number < 0;
      blocks->push_back(block);
      continue;
    }
    if (blocks->empty() || pair.number < 0) return false;
    BlockSum &block = blocks->back();
    int b = static_cast<int>(blocks->size()) - 1;
    if (block.header) {
      headerSize += pair.number * block.reps;
      // A header pair restarts the record sum, so record_size counts just the record blocks after
      // the last header pair.
      recordSize = 0;
    } else {
      recordSize += pair.number * block.reps;
    }
    if (headerSize > kLayoutBytesMax || recordSize > kLayoutBytesMax) return false;
    // One entry per repetition, all with the same offset inside the block for now; block.size
    // grows once after the loop, not per repetition.
    for (long long r = 0; r < block.reps; ++r) {
      if (layout->count >= kDefdatEntries) {
        cvi::log_line("record layout: more than %d entries in the appendix; the kind cannot be read", kDefdatEntries);
        return false;
      }
      int i = layout->count++;
      layout->names[i] = strdup(pair.name);
      if (!layout->names[i]) return false;
      layout->repetition[i] = static_cast<int>(r);
      layout->size[i] = pair.number;
      layout->offset[i] = static_cast<int>(block.size);
      layout->block[i] = b;
      // Later matches overwrite earlier ones, so in a repeated block this ends as the entry of the
      // last repetition.
      if (!block.header && std::strncmp(pair.name, "timelo", 6) == 0) layout->timelo_entry = i;
    }
    block.size += pair.number;
    if (block.size > kLayoutBytesMax) return false;
  }
  layout->header_size = static_cast<int>(headerSize);
  layout->record_size = static_cast<int>(recordSize);
  return true;
}

// Repetitions of a block follow each other; header blocks follow each other
// in the group header, record blocks from record offset 0. Every header
// block's entries belong to the group header (block 0 to the reader): a
// trigger record's second header block holds its start time and row count.
bool place_entries(DefdatVect *layout, const std::vector<BlockSum> &blocks) {
  std::vector<long long> base(blocks.size(), 0);
  long long headerBytes = 0, recordBytes = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    long long &sum = blocks[b].header ? headerBytes : recordBytes;
    base[b] = sum;
    sum += blocks[b].size * blocks[b].reps;
    if (sum > kLayoutBytesMax) return false;
  }
  // Block 0 is the group header to the reader: where the appendix begins
  // with a record block, record blocks count from 1 so none reads as header.
  const int recordShift = !blocks.empty() && !blocks[0].header ? 1 : 0;
  for (int i = 0; i < layout->count; ++i) {
    const int b = layout->block[i];
    // Repetition 2 of an entry at offset 5 in a 7-byte block whose base is 21 lands at 5 + 21 + 14
    // = 40.
    long long offset = layout->offset[i] + base[b] + blocks[b].size * layout->repetition[i];
    if (offset > kLayoutBytesMax) return false;
    layout->offset[i] = static_cast<int>(offset);
    layout->block[i] = blocks[b].header ? 0 : b + recordShift;
  }
  return true;
}

}  // namespace

int defdat_vect_init(int kind, DefdatVect *layout, SyncOffsetList *recordChecks, SyncOffsetList *headerChecks,
                     int fromDataFile) {
  if (!layout || kind < 0 || kind >= kFileTypeKinds) return -1;
  defdat_vect_deinit(layout);
  reset_layout(layout);
  recordChecks->count = 0;
  headerChecks->count = 0;
  char section[32];
  std::snprintf(section, sizeof section, "Appendix%.3s", Filetype_name ? Filetype_name[kind] : "");
  FILE *file = open_section(kind, fromDataFile, section);
  if (!file) return -1;
  std::vector<BlockSum> blocks;
  // The chain stops at the first failure. sync_offset_ini goes first and restores the file
  // position, which parse_entries relies on to read the same pairs.
  bool ok = sync_offset_ini(file, recordChecks->position, &recordChecks->count, headerChecks->position,
                            &headerChecks->count) == 0 &&
            parse_entries(file, layout, &blocks) && place_entries(layout, blocks);
  std::fclose(file);
  if (!ok) {
    defdat_vect_deinit(layout);
    reset_layout(layout);
    recordChecks->count = 0;
    headerChecks->count = 0;
    return -1;
  }
  ini_defdat_flag = 1;
  defdat_built[kind] = 0;
  return 0;
}

// A result of 0 also stands for a sensor that was not found, so callers cannot tell it from the
// first channel.
int find_channel_mapping(int kind, int sensor) {
  if (kind == 7 || kind == 8) return sensor;
  if (kind < 0 || kind > 17 || kind == 10 || kind == 12 || kind == 13 || kind == 15 || kind == 16 || kind == 17)
    return 0;
  static const char *const kSensors[] = {"UL1", "UL2", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP"};
  static const char *const kSensorsLower[] = {"ul1", "ul2", "ul3", "ump", "il1", "il2", "il3", "imp"};
  for (int i = 1; i <= 8; ++i) {
    char key[32], value[101] = "", word[101] = "";
    std::snprintf(key, sizeof key, "CHSensortype%d", i);
    get_string(key, 1, value, sizeof value);
    std::sscanf(value, "%100s", word);
    int sensorClass = -1;
    for (int c = 0; c < 8; ++c)
      if (std::strcmp(word, kSensors[c]) == 0 || std::strcmp(word, kSensorsLower[c]) == 0) sensorClass = c;
    // The first channel whose word is no known sensor ends the search, even if a later channel
    // carries the wanted one. Mixed case such as Ul1 counts as unknown.
    if (sensorClass < 0) return 0;
    // With CHSensortype1 UL1 and CHSensortype2 IL1, sensor 4 is found at i = 2 and gives channel
    // 1.
    if (sensorClass == sensor) return i - 1;
  }
  return 0;
}
