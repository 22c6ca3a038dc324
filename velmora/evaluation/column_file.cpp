/*
 * Reads variables out of a column file by sample index. ReadDataFromFile first turns the requested
 * time span into a range of indexes with the help of the time column, then asks for that same
 * range of each requested name. Both public readers go through read_entry, which looks the name up
 * in the file's table, checks the entry against the file length and hands out a new buffer. The
 * file is opened anew for each entry, so no position or table is shared between reads.
 */
#include "column_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_damage.h"
#include "interval_length.h"
#include "measurement_files.h"
#include "record_layout.h"
#include "shell/custom_files.h"
#include "shell/custom_memory.h"
#include "shell/velmora_main.h"
#include "time_base_offset.h"
#include "var_reader.h"

namespace {

constexpr double kFractionUnit = 2.328306437e-10;
enum { kHeaderText = 10, kSensorIdRoom = 130, kRequestMax = 9999 };

// Little-endian, built byte by byte so that neither the host's byte order nor alignment matters:
// 44, 1, 0, 0 gives 300.
std::int32_t int_of(const unsigned char *b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// The table of a column file: no entry beyond the 500 it may hold.
std::vector<ColumnEntry> read_table(FILE *file) {
  unsigned char head[kHeaderText + 8];
  std::vector<ColumnEntry> table;
  size_t got = std::fread(head, 1, sizeof head, file);
  // The count follows 10 bytes of text, and the table offset follows the count. So 14 bytes are
  // the least that hold a count, and without a whole offset word the default of 32 is taken.
  if (got < kHeaderText + 4) return table;
  int announced = int_of(head + kHeaderText);
  int tableOffset = got == sizeof head ? int_of(head + kHeaderText + 4) : static_cast<int>(kColumnTableDefault);
  if (announced <= 0 || tableOffset < 0) return table;
  announced = std::min(announced, static_cast<int>(kColumnEntries));
  if (std::fseek(file, tableOffset, SEEK_SET) != 0) return table;
  for (int i = 0; i < announced; ++i) {
    unsigned char raw[kColumnEntrySize];
    if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) break;
    ColumnEntry e{};
    std::memcpy(e.name, raw, kColumnNameSize);
    e.name[kColumnNameSize - 1] = '\0';
    e.offset = int_of(raw + 52);
    e.count = int_of(raw + 56);
    e.size = int_of(raw + 60);
    table.push_back(e);
  }
  return table;
}

// Leaves the position at the end of the file, so a reader must seek before it reads.
long file_length(FILE *file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// Each single blank separates, so two in a row give an empty name between them. It is kept because
// a name's position indexes the caller's channels, results and sizes.
std::vector<std::string> split_blanks(const char *names) {
  std::string text(names ? names : "");
  if (text.size() > kRequestMax) text.resize(kRequestMax);
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    size_t blank = text.find(' ', at);
    out.push_back(text.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  return out;
}

int read_entry(const char *path, int first, int last, const char *name, int channel, void **data, int *count,
               long long room, int *elementSize = nullptr);

// The sample times of channel 1, in the stored base; empty without "time_0".
// Times are 32-bit words: a column of another element size (a damaged or
// foreign file) is no time column, and its words are not read past its data.
std::vector<double> sample_times(const char *path) {
  std::vector<double> times;
  void *seconds = nullptr, *fractions = nullptr;
  int n = 0, m = 0, size = 0;
  if (read_entry(path, 0, -1, "time", 1, &seconds, &n, 4, &size) == 1 && n > 0 && size == 4) {
    // read_entry sets m even when it reads nothing, so m goes back to 0 here; otherwise the loop
    // below would read fractions through a null pointer.
    if (read_entry(path, 0, -1, "timelo", 1, &fractions, &m, 4, &size) != 1 || size != 4) m = 0;
    const auto *s = static_cast<const std::uint32_t *>(seconds);
    const auto *f = static_cast<const std::uint32_t *>(fractions);
    times.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) times[i] = s[i] + (i < m ? f[i] * kFractionUnit : 0.0);
  }
  std::free(seconds);
  std::free(fractions);
  return times;
}

}  // namespace

int FindIndexFromBuffer(int count, const ColumnEntry *table, const char *name) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(table[i].name, name) == 0) return i;
  return -1;
}

namespace {

// As get_collection_data_from_local_disk, the buffer at least room bytes
// (the rest zero): a single value is read whole, an array with nothing
// selected gives zero bytes only.
int read_entry(const char *path, int first, int last, const char *name, int channel, void **data, int *count,
               long long room, int *elementSize) {
  if (!path || !*path || IstFileVorhanden(path, 1) != 0) return 0;
  FILE *file = std::fopen(path, "rb");
  if (!file) return 0;
  std::vector<ColumnEntry> table = read_table(file);
  char key[kColumnNameSize + 16];
  std::snprintf(key, sizeof key, "%s_%d", name, channel - 1);
  int found = FindIndexFromBuffer(static_cast<int>(table.size()), table.data(), key);
  if (found < 0) {
    std::fclose(file);
    return -1;
  }
  const ColumnEntry &e = table[found];
  // The count comes from the file: a negative one selects nothing, and the
  // span is reckoned wide so that no count or bound overflows.
  if (first == 0 && last == -1) last = e.count > 0 ? e.count - 1 : -1;
  // The selection -1 .. -1 needs its own case, since the formula would count one element for it;
  // 10 .. 19 gives 10.
  const long long span = first == -1 && last == -1 ? 0 : static_cast<long long>(last) - first + 1;
  const int selected = static_cast<int>(std::clamp<long long>(span, INT_MIN, INT_MAX));
  *count = selected;
  long length = file_length(file);
  // An entry whose data lie outside the file, or a selection outside its
  // elements, holds no data.
  long long end = static_cast<long long>(e.offset) + static_cast<long long>(e.count) * e.size;
  // An offset of 1000 with 50 elements of 4 bytes ends at 1200, which a file of 1200 bytes still
  // holds and one of 1199 does not.
  bool sound = e.count > 0 && e.size > 0 && e.offset >= 0 && end <= length;
  // These defaults serve an entry of count 1: its one value is read whatever range was asked for,
  // while *count still reports the selection.
  long long from = 0, elements = 1;
  if (sound && e.count > 1) {
    from = first;
    elements = selected;
    sound = selected == 0 || (first >= 0 && last < e.count && selected > 0);
  }
  int result = 0;
  if (sound) {
    long long bytes = elements * e.size;
    void *buffer = callocmy(static_cast<unsigned>(std::max(bytes, room)), 1);
    // An empty selection skips both seek and read, since from may be -1 then.
    if (buffer && (bytes == 0 || (std::fseek(file, static_cast<long>(e.offset + from * e.size), SEEK_SET) == 0 &&
                                  std::fread(buffer, 1, static_cast<size_t>(bytes), file) == static_cast<size_t>(bytes)))) {
      *data = buffer;
      if (elementSize) *elementSize = e.size;
      result = 1;
    } else {
      std::free(buffer);
    }
  }
  std::fclose(file);
  return result;
}

}  // namespace

int get_collection_data_from_local_disk(const char *path, int first, int last, const char *name, int channel,
                                        void **data, int *count) {
  return read_entry(path, first, last, name, channel, data, count, 4);
}

int ReadDataFromFile(IndexDat *index, const char *names, const unsigned short *channels, void **results, double t0,
                     double t1, int kind, int *recordCount, int mode, char *version, int *sizes) {
  if (!index || kind < 0 || kind >= kFileTypeKinds || !index->kind[kind]) {
    *recordCount = 0;
    return -2;
  }
  if (version) {
    // Done before the file is looked for, so the version is known even when the answer is 0. The
    // caller's text needs kIndexVersionSize + 1 bytes.
    std::memcpy(version, index->kind[kind]->version, kIndexVersionSize);
    version[kIndexVersionSize] = '\0';
  }
  char dataPath[kMeasurementPathSize], path[kMeasurementPathSize + 8];
  MeasurementFileName(g_DefFileName, Filetype_name ? Filetype_name[kind] : "", dataPath, sizeof dataPath);
  std::snprintf(path, sizeof path, "%s.NFS", dataPath);
  if (mode != kVarReadNamesOnly && IstFileVorhanden(path, 0) != 0) return 0;
  std::vector<std::string> requested = split_blanks(names);
  int nameCount = static_cast<int>(requested.size());

  std::vector<double> t = sample_times(path);
  // The range -1 .. -1 selects no samples: without a time span or a time column the names are
  // still looked up and their element sizes reported.
  int first = -1, last = -1;
  if (t0 > 0 && t1 > 0 && !t.empty()) {
    double offset = static_cast<std::uint32_t>(UNC_TIME_OFFS);
    double s0 = t0 - offset, s1 = t1 - offset;
    int n = static_cast<int>(t.size());
    if ((s0 < t[0] && s1 < t[0]) || (s0 > t[n - 1] && s1 > t[n - 1])) {
      *recordCount = 0;
      return nameCount;
    }
    // The times must ascend. For samples at 10, 20, 30 and 40 a span of 15 to 35 gives first 1 and
    // last 2; a span of 21 to 29 falls between two samples, gives first 2 and last 1, and ends
    // below with no records.
    first = n;
    for (int i = 0; i < n; ++i)
      if (s0 <= t[i]) {
        first = i;
        break;
      }
    last = -1;
    for (int i = n - 1; i >= 0; --i)
      if (t[i] <= s1) {
        last = i;
        break;
      }
    if (last < first) {
      *recordCount = 0;
      return nameCount;
    }
    if (mode == kVarReadWholeGroups) {
      // The range grows while neighbours lie at most 1.9 intervals apart: with an interval of 10 a
      // step of 10 is joined, and a step of 20, where one sample is missing, stops it. The floor
      // of 0.1 keeps the limit above zero for very short intervals.
      double gap = std::max(1.9 * GetIntervalLength(kind), 0.1);
      while (first > 0 && t[first] - t[first - 1] <= gap) --first;
      while (last < n - 1 && t[last + 1] - t[last] <= gap) ++last;
    }
  }

  *recordCount = 0;
  bool counted = false;
  for (int i = 0; i < nameCount; ++i) {
    if (sizes) sizes[i] = 0;
    int channel = channels ? channels[i] : 1;
    int count = 0, size = 0;
    void *data = nullptr;
    bool sensor = requested[i] == "Sensor_Id";
    // results[i] is written only after a successful read, so the caller must have set its places
    // to null beforehand.
    if (read_entry(path, first, last, requested[i].c_str(), channel, &data, &count, sensor ? kSensorIdRoom : 4,
                   &size) != 1)
      continue;
    if (counted && count != *recordCount) {
      FileDamage_Tell(path, "\"" + requested[i] + "\" holds " + std::to_string(count) + " samples, the others " +
                                std::to_string(*recordCount) + "; it is not read");
      std::free(data);
      continue;
    }
    *recordCount = count;
    counted = true;
    if (sizes) sizes[i] = size;
    if (sensor) {
      char text[16];
      std::snprintf(text, sizeof text, " %1d", find_channel_mapping(kind, channel));
      // A mapping of 3 writes " 3" at bytes 128 and 129, without a terminator. The read asked for
      // 130 bytes of room, so both fit even when the stored element is shorter.
      std::memcpy(static_cast<char *>(data) + 128, text, 2);
    }
    results[i] = data;
  }
  return nameCount;
}
