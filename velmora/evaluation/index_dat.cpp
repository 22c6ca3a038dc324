/*
 * Builds the time index of a measurement, one index file per file-type kind. GetTimeInfo forms
 * each file name, and read_kind opens the file locally or remotely, tells the two file generations
 * apart and has the records converted to sorted entries closed by group -1. The global
 * UNC_TIME_OFFS has to be set from the file before its times are converted. A slot owns its block
 * and its entry array until free_index_dat or a new read of that kind releases them.
 */
#include "index_dat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_model.h"
#include "definition/def_registry.h"
#include "file_damage.h"
#include "index_time_offset.h"
#include "link/remote_files.h"
#include "measurement_files.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "time_base_offset.h"

// The entries go before the block that points to them. Cleared slots make a second call harmless;
// the table itself is not freed.
int free_index_dat(IndexDat *index) {
  if (!index) return 0;
  for (IndexDatKind *&slot : index->kind) {
    if (!slot) continue;
    std::free(slot->entries);
    std::free(slot);
    slot = nullptr;
  }
  return 0;
}

bool IndexDat_HasGroups(const IndexDat *index, int kind) {
  if (!index || kind < 0 || kind >= kFileTypeKinds) return false;
  const IndexDatKind *slot = index->kind[kind];
  // Looking at the first entry is enough, since an empty array would begin with the closing -1.
  return slot && slot->entries && slot->entries[0].group != -1;
}

namespace {

// A versioned record is seven 32-bit words, a first-generation one five, because it has no
// fractions.
enum { kVersionedRecord = 28, kFirstGenRecord = 20, kProgressAbove = 1024 };
constexpr double kTicksPerSecond = 18.20648193;

// An index file opened locally or through the remote file layer.
class IndexFile {
 public:
  IndexFile(const char *path, int remote) : remote_(remote) {
    if (remote_)
      handle_ = gfopen(path, "rb");
    else
      file_ = std::fopen(path, "rb");
  }
  ~IndexFile() {
    if (file_) std::fclose(file_);
    if (handle_ > 0) gfclose(handle_);
  }
  // A remote handle counts as open only above 0; the destructor uses the same test before closing.
  bool open() const { return file_ || handle_ > 0; }
  // Leaves the position at the start of the file; -1 when the end cannot be reached.
  long length() {
    long n = -1;
    if (file_) {
      if (std::fseek(file_, 0, SEEK_END) == 0) n = std::ftell(file_);
    } else if (gfseek(handle_, 0, 2) == 0) {
      n = gftell(handle_);
    }
    seek(0);
    return n;
  }
  void seek(long at) {
    if (file_)
      std::fseek(file_, at, SEEK_SET);
    else
      gfseek(handle_, at, 0);
  }
  // Returns the bytes actually read, which may be fewer than asked for. The progress dialog is
  // passed on to remote reads only.
  long read(void *buffer, long n, int progress) {
    if (file_) return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(n), file_));
    return gfread(buffer, 1, static_cast<int>(n), handle_, progress);
  }
  FILE *local() const { return file_; }
  int handle() const { return handle_; }

 private:
  int remote_ = 0;
  FILE *file_ = nullptr;
  int handle_ = 0;
};

// Puts the word together from single bytes, lowest first, so neither alignment nor the host's byte
// order matters: 01 02 00 00 gives 513.
std::uint32_t word_at(const unsigned char *bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A first-generation time in ticks from the measurement's start, truncated
// to whole seconds of the calendar base.
std::uint32_t ticks_to_calendar(std::uint32_t ticks, std::uint32_t base) {
  // 1000 ticks are 54.9 seconds, which is cut to 54 before the base is added.
  return static_cast<std::uint32_t>(static_cast<double>(ticks) / kTicksPerSecond) + base;
}

// The records of the area into a new entry array (kept ones, sorted by
// group number, closed by -1); null when none is kept or memory is short.
IndexDatEntry *convert_records(const unsigned char *area, long count, bool versioned, std::uint32_t base) {
  std::vector<IndexDatEntry> kept;
  int size = versioned ? kVersionedRecord : kFirstGenRecord;
  for (long i = 0; i < count; ++i) {
    const unsigned char *r = area + i * size;
    // Starts zeroed, so the fractions of first-generation records stay 0.
    IndexDatEntry e{};
    e.group = static_cast<std::int32_t>(word_at(r));
    if (versioned) {
      e.begin_stored = word_at(r + 4);
      e.begin_fraction = word_at(r + 8);
      e.end_stored = word_at(r + 12);
      e.end_fraction = word_at(r + 16);
      e.offset = word_at(r + 20);
      e.length = word_at(r + 24);
      // Versioned times go through the shared conversion and ignore the base argument, so the
      // offset of this file must already be in force.
      e.begin = UncTime_ToCalendar(e.begin_stored);
      e.end = UncTime_ToCalendar(e.end_stored);
    } else {
      e.begin_stored = word_at(r + 4);
      e.end_stored = word_at(r + 8);
      e.offset = word_at(r + 12);
      e.length = word_at(r + 16);
      e.begin = ticks_to_calendar(e.begin_stored, base);
      e.end = ticks_to_calendar(e.end_stored, base);
    }
    // Erased records (group 0, length 0xFFFFFFFF) and damaged ones drop out.
    if (e.group > 0 && static_cast<std::int32_t>(e.length) > 0) kept.push_back(e);
  }
  if (kept.empty()) return nullptr;
  // A stable sort keeps records with the same group number in the order of the file.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const IndexDatEntry &a, const IndexDatEntry &b) { return a.group < b.group; });
  // One place more than the kept records, for the closing entry.
  auto *entries = static_cast<IndexDatEntry *>(callocmy(static_cast<unsigned>(kept.size() + 1), sizeof(IndexDatEntry)));
  if (!entries) return nullptr;
  std::copy(kept.begin(), kept.end(), entries);
  entries[kept.size()].group = -1;
  return entries;
}

int progress_dialog(int kind) {
  char title[kMessageResultSize], cancel[kMessageResultSize];
  // Kind 5 gives message 21.007. Kind 11 would come to 21.013 by the formula, so its number is set
  // by hand.
  float number = kind == 11 ? 21.012f : 21.002f + static_cast<float>(kind) / 1000.0f;
  std::snprintf(title, sizeof title, "%s", LRST(number));
  std::snprintf(cancel, sizeof cancel, "%s", LRST(21.001f));
  return CreateProgressTextDialog(title, nullptr, 0, cancel);
}

// Reads one kind's index file into its slot (left untouched when the file
// does not open, emptied when it gives no records).
void read_kind(IndexDat *index, int kind, const char *path, int remote) {
  IndexFile file(path, remote);
  if (!file.open()) return;
  IndexDatKind *&slot = index->kind[kind];
  // The old entries are released once the new file is open, so a later failure leaves the kind
  // empty rather than outdated.
  if (slot) {
    std::free(slot->entries);
    std::free(slot);
  }
  slot = static_cast<IndexDatKind *>(callocmy(1, sizeof(IndexDatKind)));
  if (!slot) return;
  long length = file.length();
  unsigned char head[kFirstGenRecord] = {};
  // These 20 bytes reach exactly to the end of the version text, which is 8 bytes from position
  // 12. A shorter file leaves the head zeroed and is not taken as versioned.
  long got = length >= kFirstGenRecord ? file.read(head, kFirstGenRecord, 0) : 0;
  file.seek(0);
  bool versioned = got == kFirstGenRecord && std::memcmp(head + 4, "VERSION", 7) == 0;
  long headerLength = 0, count = 0;
  if (versioned) {
    std::memcpy(slot->version, head + 12, kIndexVersionSize);
    // Starts at -1 so that a header length that is never filled in fails the range check below.
    std::int32_t h = -1;
    get_UNC_TIME_OFFS(file.local(), file.handle(), &h);
    headerLength = h;
    // A header length outside the file would make the count negative or huge.
    if (h >= kIndexHeaderMin && h <= length) count = (length - h) / kVersionedRecord;
    else FileDamage_Tell(path, "its header length " + std::to_string(h) + " lies outside its " +
                                   std::to_string(length) + " bytes; it gives no records");
  } else {
    slot->version[0] = '\0';
    UNC_TIME_OFFS = static_cast<int>(FirstGenerationTimeOffset());
    count = length >= kFirstGenRecord ? length / kFirstGenRecord : 0;
  }
  // A file cut inside an entry keeps the whole entries before the cut.
  const long entryBytes = versioned ? kVersionedRecord : kFirstGenRecord;
  // With 300 bytes after the header, 28-byte records give ten whole entries and 20 bytes of an
  // eleventh, which is reported.
  if (count > 0 && (length - headerLength) % entryBytes != 0)
    FileDamage_Tell(path, "it ends " + std::to_string((length - headerLength) % entryBytes) + " bytes into entry " +
                              std::to_string(count + 1) + "; the entries before it are read");
  IndexDatEntry *entries = nullptr;
  if (count > 0) {
    std::uint32_t start = 0;
    get_uint("MeasPeriodStart", 1, &start);
    // Needs UNC_TIME_OFFS from the branch above. The unsigned sum also works for a negative
    // offset: start 1000 and offset -3 wrap round to 997.
    std::uint32_t base = start + static_cast<std::uint32_t>(UNC_TIME_OFFS);
    int dialog = 0;
    if (length > kProgressAbove && (kind <= 9 || kind == 11)) dialog = progress_dialog(kind);
    long area = length - headerLength;
    auto *bytes = static_cast<unsigned char *>(callocmy(static_cast<unsigned>(area + 21), 1));
    if (!bytes) {
      cvi::log_line("index of kind %d: no memory for %ld bytes; the kind has no records", kind, area);
    } else {
      file.seek(headerLength);
      // A short read is not converted in part; the kind then ends up without records.
      if (file.read(bytes, area, dialog) == area) entries = convert_records(bytes, count, versioned, base);
      std::free(bytes);
    }
    if (dialog > 0) DiscardProgressTextDialog(dialog);
  }
  // A slot without entries is not kept, so after a successful open it is either null or holds at
  // least one group.
  if (!entries) {
    std::free(slot);
    slot = nullptr;
    return;
  }
  slot->entries = entries;
}

}  // namespace

int GetTimeInfo(IndexDat *index, const char *path, int remote, const char (*indexTags)[kFileTypeTagSize], int first,
                int count) {
  if (!index) return 0;
  // Starting at 0 empties every kind, even those beyond the requested range. With a later start, a
  // kind whose file does not open keeps its earlier entries.
  if (first == 0) free_index_dat(index);
  if (first < 0 || first >= kFileTypeKinds) return 0;
  // The range is cut at the last kind: first 16 with count 5 would reach 20 and stops at 17.
  int last = count == 0 ? kFileTypeKinds - 1 : std::min(first + count - 1, kFileTypeKinds - 1);
  for (int kind = first; kind <= last; ++kind) {
    char name[kMeasurementPathSize];
    MeasurementFileName(path, indexTags ? indexTags[kind] : "", name, sizeof name);
    read_kind(index, kind, name, remote);
  }
  return 0;
}
