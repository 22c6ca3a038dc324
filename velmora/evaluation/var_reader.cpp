/*
 * Copies named variables of one file-type kind out of a file of numbered groups into new buffers,
 * one per name found. fgetvarname_sized sizes before it reads: it sums the index entries that
 * overlap the window, caps the sum by the real file length, looks the names up in the layout and
 * allocates for the expected records. GroupReader then walks the same entries, fills the buffers
 * and counts, and the record buffers shrink to that count. Layouts are shared global tables, so
 * layout_ready must succeed before one is used. Kinds kept as column files go to ReadDataFromFile
 * instead.
 */
#include "var_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "column_file.h"
#include "cvi_model.h"
#include "cvi_userint.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "file_damage.h"
#include "measurement_files.h"
#include "record_layout.h"
#include "shell/custom_files.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "time_base_offset.h"

namespace {

// About 2^-32, so a 32-bit fraction word becomes a part of a second: 0x80000000 gives 0.5.
constexpr double kFractionUnit = 2.328306437e-10;
constexpr double kTicksPerSecond = 18.20648193;
// Room for the two characters copy_header writes at byte 128 of a Sensor_Id; and the 8 bytes of
// the two 4-byte group numbers that frame a group.
enum { kSensorIdRoom = 130, kGroupWords = 8 };

struct Window {
  double t0, t1;
};

// An entry's span: seconds and fractions for versioned files, whole seconds else.
void entry_span(const IndexDatEntry &e, bool versioned, double *begin, double *end) {
  *begin = e.begin;
  *end = e.end;
  if (versioned) {
    *begin += e.begin_fraction * kFractionUnit;
    *end += e.end_fraction * kFractionUnit;
  }
}

bool overlaps(double begin, double end, const Window &w) { return begin <= w.t1 && w.t0 <= end; }

// One requested name as found in the layout.
struct Request {
  std::string name;
  int entry = -1;  // layout entry, -1 not found
  long long size = 0;
  int offset = 0;
  // 0 for a variable of the group header, else one repeated in each record.
  int block = 0;
};

void popup(float title, float text) {
  char t[kMessageResultSize];
  std::snprintf(t, sizeof t, "%s", LRST(title));
  MessagePopup(t, text > 0 ? LRST(text) : "");
}

// Positions count from 1, so position 1 tests bytes[0]. A position outside the block is passed
// over, and a layout without check positions accepts any block.
bool check_bytes(const unsigned char *bytes, int size, const SyncOffsetList &checks) {
  for (int i = 0; i < checks.count; ++i) {
    int p = checks.position[i];
    if (p < 1 || p > size) continue;
    if (bytes[p - 1] != '@' && bytes[p - 1] != 'd') return false;
  }
  return true;
}

std::uint32_t word_of(const unsigned char *b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

bool read_at(FILE *file, std::uint64_t at, void *buffer, size_t n) {
  if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, n, file) == n;
}

int g_newFileSystem = -1;  // the ini value, read once per run

bool column_file_kind(int kind) {
  if (kind != 1 && kind != 2 && kind != 3 && kind != 5 && kind != 6) return false;
  if (g_newFileSystem < 0) ReadAppIniFile_Integer("PROGRAM", "NewFileSystem", &g_newFileSystem, 0);
  return g_newFileSystem == 1;
}

// Makes sure the kind's layout is built; false when it cannot be (or is
// one this reader refuses), which the user learns with the file that holds
// the layout: the data file of a versioned index, else the definition.
bool layout_ready(int kind, bool versioned) {
  // With flag 0 or 2 the marks of all kinds are dropped at each call, so a layout is built anew
  // rather than reused.
  if (ini_defdat_flag == 0 || ini_defdat_flag == 2) {
    std::fill(std::begin(defdat_built), std::end(defdat_built), 0);
  }
  if (!defdat_built[kind]) {
    if (defdat_vect_init(kind, &defdat_vect[kind], &sync_record_offsets[kind], &sync_header_offsets[kind],
                         versioned ? 1 : 0) != 0) {
      char path[kMeasurementPathSize];
      const char *tag = Filetype_name ? Filetype_name[kind] : "";
      MeasurementFileName(g_DefFileName, tag, path, sizeof path);
      FileDamage_Tell(versioned ? path : g_DefFileName,
                      std::string("its record layout (section \"Appendix") + tag + "\") cannot be read");
      return false;
    }
    defdat_built[kind] = 1;
  }
  // The record size is a divisor in fgetvarname_sized and the step of the record loop, so 0 or
  // less must not get past here.
  if (defdat_vect[kind].record_size <= 0) {
    cvi::log_line("record layout of kind %d has no record; its data are not read", kind);
    return false;
  }
  return true;
}

void free_results(void **results, size_t n) {
  for (size_t i = 0; i < n; ++i) freeNULL(&results[i]);
}

// The group pass over the selected entries; returns the records taken.
class GroupReader {
 public:
  // Keeps references to the caller's requests and to the global layout, so both must outlive the
  // reader. run may lower the size of the last request, and the caller then uses the lowered
  // value.
  GroupReader(int kind, bool versioned, std::uint32_t base, FILE *file, const char *path,
              std::vector<Request> &requests, void **results, long long capacity, int mode)
      : kind_(kind), versioned_(versioned), base_(base), file_(file), path_(path), requests_(requests),
        results_(results), capacity_(capacity), mode_(mode), layout_(defdat_vect[kind]) {}

  long long run(const IndexDatEntry *entries, Window window) {
    std::vector<unsigned char> header(static_cast<size_t>(layout_.header_size) + 1);
    for (const IndexDatEntry *e = entries; e->group != -1 && !stop_; ++e) {
      double begin, end;
      entry_span(*e, versioned_, &begin, &end);
      if (!overlaps(begin, end, window)) continue;
      // A group too short for its two group-number words and header is skipped.
      if (static_cast<std::uint64_t>(e->length) < kGroupWords + static_cast<std::uint64_t>(layout_.header_size))
        continue;
      unsigned char lead[4], trail[4];
      // The trailing number is read first and the leading one last, which leaves the file right
      // behind the leading word, where the header starts; the reads below go on from there without
      // a seek.
      if (!read_at(file_, static_cast<std::uint64_t>(e->offset) + e->length - 4, trail, 4) ||
          !read_at(file_, e->offset, lead, 4) || static_cast<std::int32_t>(word_of(lead)) != e->group ||
          static_cast<std::int32_t>(word_of(trail)) != e->group) {
        FileDamage_Tell(path_, "group " + std::to_string(e->group) + " at byte " + std::to_string(e->offset) +
                               " is cut or damaged; the records before it are read");
        break;
      }
      if (layout_.header_size > 0 &&
          (std::fread(header.data(), 1, static_cast<size_t>(layout_.header_size), file_) !=
               static_cast<size_t>(layout_.header_size) ||
           !check_bytes(header.data(), layout_.header_size, sync_header_offsets[kind_]))) {
        popup(21.013f, 0);
        break;
      }
      // Done for each group read, so a header variable ends up with the value of the last one.
      copy_header(header.data());
      long long recordSize = layout_.record_size;
      long long room = static_cast<long long>(e->length) - kGroupWords;
      if (mode_ == kVarReadOneGroup) {
        // The rest of the group counts as one record whatever the layout says: length 1008 with a
        // header of 200 gives room 1000 and a record of 800. Only the last requested variable is
        // cut to fit, so with offset 100 and size 2000 it keeps 700 bytes.
        recordSize = room - layout_.header_size;
        Request &last = requests_.back();
        if (last.entry >= 0 && last.block != 0) last.size = std::min(last.size, recordSize - last.offset);
        stop_ = true;
      } else if (mode_ == kVarReadWholeGroups) {
        // The window grows to the bounds of the groups it touches, so that records outside the
        // asked times but inside such a group pass the time test. With a window from 100 to 200
        // and groups from 50 to 150 and 150 to 250, it becomes 50 to 250 and the second group is
        // the last.
        window.t0 = std::min(window.t0, begin);
        if (end > window.t1) {
          window.t1 = end;
          stop_ = true;
        }
      }
      if (!read_records(room, recordSize, window)) break;
    }
    return taken_;
  }

 private:
  void copy_header(const unsigned char *header) {
    int sensor = 0;
    for (size_t i = 0; i < requests_.size(); ++i) {
      Request &r = requests_[i];
      if (r.entry < 0 || r.block != 0 || !results_[i]) continue;
      // A changed appendix can place a header variable past the header it
      // gives: only the bytes the header holds are copied, the rest stays 0.
      long long held = std::min<long long>(r.size, static_cast<long long>(layout_.header_size) - r.offset);
      if (r.offset >= 0 && held > 0) std::memcpy(results_[i], header + r.offset, static_cast<size_t>(held));
      if (r.name == "Sensor_Id") {
        char text[16];
        std::snprintf(text, sizeof text, " %1d", find_channel_mapping(kind_, sensor++) + 1);
        std::memcpy(static_cast<char *>(results_[i]) + 128, text, 2);
      }
    }
  }

  // false ends the reading (a bad check byte); a short read goes on with
  // the next group.
  bool read_records(long long room, long long recordSize, const Window &window) {
    // A group of header alone leaves a one-group record of 0 bytes, and the loop below would not
    // advance.
    if (recordSize <= 0) return true;
    std::vector<unsigned char> record(static_cast<size_t>(recordSize));
    // Only whole records are read: room 1000, header 200 and record size 300 give records at 200
    // and 500, and the last 200 bytes are left. The next group is found by its own offset, so the
    // remainder does not shift it.
    for (long long used = layout_.header_size; used + recordSize <= room; used += recordSize) {
      if (std::fread(record.data(), 1, record.size(), file_) != record.size()) {
        popup(21.014f, 21.015f);
        return true;
      }
      if (!check_bytes(record.data(), static_cast<int>(std::min<long long>(recordSize, layout_.record_size)),
                       sync_record_offsets[kind_])) {
        popup(21.016f, 0);
        return false;
      }
      // No time test for one group: its window is a single moment and the record is the whole
      // group.
      if (mode_ != kVarReadOneGroup && !in_window(record.data(), window)) continue;
      if (taken_ >= capacity_) continue;  // the window grew past what was counted
      for (size_t i = 0; i < requests_.size(); ++i) {
        const Request &r = requests_[i];
        if (r.entry < 0 || r.block == 0 || !results_[i] || r.size <= 0) continue;
        if (r.offset + r.size > recordSize) continue;
        // Values lie packed, record n at n times the size, so a size must not change once the
        // first record is copied.
        std::memcpy(static_cast<char *>(results_[i]) + taken_ * r.size, record.data() + r.offset,
                    static_cast<size_t>(r.size));
      }
      ++taken_;
    }
    return true;
  }

  // Versioned records begin with a whole-second word, and the fraction comes from the timelo field
  // or, without one, from the next word. Unversioned ones begin with a tick count from base_:
  // 18206 is about 1000 seconds after it.
  bool in_window(const unsigned char *record, const Window &window) const {
    std::uint32_t word = word_of(record);
    double time;
    if (versioned_ && layout_.timelo_entry >= 0) {
      int at = layout_.offset[layout_.timelo_entry];
      std::uint32_t fraction = at + 4 <= layout_.record_size ? word_of(record + at) : 0;
      time = static_cast<double>(UncTime_ToCalendar(word)) + fraction * kFractionUnit;
    } else if (versioned_ && layout_.record_size >= 8) {
      // Trigger and transient rows have no "timelo" field: a downloaded row
      // begins with its own GPS second and fraction.
      time = static_cast<double>(UncTime_ToCalendar(word)) + word_of(record + 4) * kFractionUnit;
    } else {
      time = word / kTicksPerSecond + base_;
    }
    return window.t0 <= time && time <= window.t1;
  }

  int kind_;
  bool versioned_;
  std::uint32_t base_;
  FILE *file_;
  const char *path_;
  std::vector<Request> &requests_;
  void **results_;
  long long capacity_;
  int mode_;
  const DefdatVect &layout_;
  long long taken_ = 0;
  bool stop_ = false;
};

}  // namespace

void VarReader_ResetForTests(void) { g_newFileSystem = -1; }

int fgetvarname(IndexDat *index, const char *names, const unsigned short *channels, void **results, double t0,
                double t1, int kind, int *recordCount, int mode, char *version) {
  return fgetvarname_sized(index, names, channels, results, t0, t1, kind, recordCount, mode, version, nullptr);
}

int fgetvarname_sized(IndexDat *index, const char *names, const unsigned short *channels, void **results, double t0,
                      double t1, int kind, int *recordCount, int mode, char *version, int *sizes) {
  if (column_file_kind(kind))
    return ReadDataFromFile(index, names, channels, results, t0, t1, kind, recordCount, mode, version, sizes);
  std::uint32_t start = 0;
  get_uint("MeasPeriodStart", 1, &start);
  std::uint32_t base = start + static_cast<std::uint32_t>(UNC_TIME_OFFS);
  if (!index || kind < 0 || kind >= kFileTypeKinds || !index->kind[kind]) {
    *recordCount = 0;
    return -2;
  }
  const IndexDatKind *slot = index->kind[kind];
  if (version) {
    std::memcpy(version, slot->version, kIndexVersionSize);
    version[kIndexVersionSize] = '\0';
  }
  if (t1 < t0 && mode != kVarReadNamesOnly) {
    *recordCount = 0;
    return -2;
  }
  bool versioned = slot->version[0] != '\0';
  if (!layout_ready(kind, versioned)) return 0;
  const DefdatVect &layout = defdat_vect[kind];

  std::vector<Request> requests;
  {
    std::istringstream words(names ? names : "");
    std::string word;
    while (words >> word && requests.size() < kVarReadMaxNames) requests.push_back(Request{word});
  }
  const IndexDatEntry *entries = slot->entries;
  if ((!entries || entries[0].group == -1) && mode != kVarReadNamesOnly) {
    *recordCount = 0;
    return 0;
  }

  Window window{t0, t1};
  long long total = 0, expected = 0, promisedEnd = 0;
  if (mode != kVarReadNamesOnly) {
    bool moved = false;
    for (const IndexDatEntry *e = entries; e->group != -1; ++e) {
      double begin, end;
      entry_span(*e, versioned, &begin, &end);
      if (!overlaps(begin, end, window)) continue;
      // Headers stay in the sum, so the estimate runs high: two groups of 1008 bytes with headers
      // of 200 and records of 100 give 2000 bytes and 20 expected records, while 16 are there.
      total += static_cast<long long>(e->length) - kGroupWords;
      promisedEnd = std::max(promisedEnd, static_cast<long long>(e->offset) + static_cast<long long>(e->length));
      if (mode == kVarReadOneGroup && !moved) {
        // The window shrinks to the middle of the first overlapping entry, 100 to 200 giving 150,
        // so run looks for that one moment.
        window.t0 = window.t1 = begin / 2 + end / 2;
        moved = true;
      }
    }
    if (total < 1) {
      *recordCount = 0;
      return 0;
    }
    expected = mode == kVarReadOneGroup ? 1 : total / layout.record_size;
  }

  char dataPath[kMeasurementPathSize];
  MeasurementFileName(g_DefFileName, Filetype_name ? Filetype_name[kind] : "", dataPath, sizeof dataPath);
  FILE *file = nullptr;
  if (mode != kVarReadNamesOnly) {
    if (IstFileVorhanden(dataPath, 0) != 0) return 0;
    file = std::fopen(dataPath, "rb");
    if (!file) return 0;
    // The index's lengths cannot promise more bytes than the data file holds;
    // the buffers are sized for what can really be read.
    long long fileSize = fseeko(file, 0, SEEK_END) == 0 ? static_cast<long long>(ftello(file)) : 0;
    if (promisedEnd > fileSize)
      FileDamage_Tell(dataPath, "its index promises groups up to byte " + std::to_string(promisedEnd) +
                                    ", the file holds " + std::to_string(fileSize));
    if (total > fileSize) {
      total = fileSize;
      expected = mode == kVarReadOneGroup ? 1 : total / layout.record_size;
    }
  }

  for (size_t i = 0; i < requests.size(); ++i) {
    Request &r = requests[i];
    // Channels count from 1, the layout's repetitions from 0; without a channel list the first
    // repetition is meant.
    int repetition = (channels ? channels[i] : 1) - 1;
    for (int k = 0; k < layout.count; ++k) {
      const char *n = layout.names[k];
      if (!n || layout.repetition[k] != repetition || std::strncmp(n, r.name.c_str(), 2) != 0 || r.name != n) continue;
      r.entry = k;
      r.size = layout.size[k];
      r.offset = layout.offset[k];
      r.block = layout.block[k];
      break;
    }
    if (r.entry < 0) continue;
    // Fewer bytes than one record make no record: no division by that zero.
    if (mode != kVarReadNamesOnly && r.size > total) r.size = expected > 0 ? total / expected : total;
    // A header variable gets its size plus 10 spare bytes, a record variable one place per
    // expected record plus 4: 20 records of 8 bytes need 164. With names only, 4 bytes suffice, as
    // a non-null slot says the name exists.
    long long bytes;
    if (r.block == 0)
      bytes = r.name == "Sensor_Id" ? std::max<long long>(r.size + 10, kSensorIdRoom) : r.size + 10;
    else
      bytes = mode == kVarReadNamesOnly ? 4 : expected * r.size + 4;
    // callocmy is given an unsigned count, so a larger need is treated like lack of memory instead
    // of being wrapped to a small number.
    results[i] = bytes <= 0xFFFFFFFFLL ? callocmy(static_cast<unsigned>(bytes), 1) : nullptr;
    if (!results[i]) {
      // The sizes come from the files: a failure is the file's, not the end of the program.
      cvi::log_line("reading kind %d: no memory for %lld bytes of \"%s\"", kind, bytes, r.name.c_str());
      // Both texts come from one shared buffer: copy the title before the second lookup.
      const std::string title = LRST(2.028f);
      MessagePopup(title.c_str(), LRST(2.026f));
      free_results(results, requests.size());
      if (file) std::fclose(file);
      return 0;
    }
  }

  long long taken = 0;
  if (mode != kVarReadNamesOnly) {
    GroupReader reader(kind, versioned, base, file, dataPath, requests, results, expected, mode);
    taken = reader.run(entries, window);
    // With no record taken the buffers stay as allocated, since a realloc to 0 bytes could free
    // them.
    if (taken > 0) {
      for (size_t i = 0; i < requests.size(); ++i) {
        const Request &r = requests[i];
        if (!results[i] || r.block == 0 || r.size <= 0) continue;
        void *smaller = std::realloc(results[i], static_cast<size_t>(taken * r.size));
        if (smaller) results[i] = smaller;
      }
    }
    std::fclose(file);
  }
  // A header variable's buffer holds its one value, not a value per record:
  // its size is given negative, so no consumer takes it for a record array.
  if (sizes)
    for (size_t i = 0; i < requests.size(); ++i) {
      const int size = results[i] ? static_cast<int>(requests[i].size) : 0;
      sizes[i] = requests[i].block != 0 ? size : -size;
    }
  *recordCount = static_cast<int>(taken);
  // Counts the names asked for, not those found; a name not found has a null slot.
  return static_cast<int>(requests.size());
}

// names must not hold more words than count, since fgetvarname splits the text itself and uses one
// slot per word.
int fcheckvarname(int count, const char *names, double t0, double t1, int kind) {
  count = std::clamp(count, 0, static_cast<int>(kVarCheckMaxNames));
  std::vector<unsigned short> channels(static_cast<size_t>(count), 1);
  std::vector<void *> results(static_cast<size_t>(count), nullptr);
  int records = 0;
  char version[kVersionTextSize];
  fgetvarname(get_src_index_struct(), names, channels.data(), results.data(), t0, t1, kind, &records, kVarReadWindow,
              version);
  int found = 0;
  // In the group files a buffer shows that the name is in the layout and an index entry overlaps
  // the window, even if no record was taken.
  for (void *&r : results)
    if (r) {
      ++found;
      freeNULL(&r);
    }
  return found;
}
