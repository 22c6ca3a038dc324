/*
 * Removes measurement records of one file type from disk, in two separate steps. Erasing only
 * marks index records whose time span lies inside a given range and then drops the loaded index of
 * that kind. Compacting copies the groups that a loaded index lists into a new data file, writes a
 * matching index with new offsets, and swaps the pair in by renaming. Both derive the file names
 * from the global definition file name, and both tell record layouts with and without a version
 * apart by the loaded kind's version text.
 */
#include "file_type_maintenance.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "measurement_files.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "shell/velmora_main.h"
#include "time_base_offset.h"

namespace {

constexpr double kTicksPerSecond = 18.20648193;
// Scales a 32-bit fraction word to seconds: 0x80000000 comes to 0.5.
constexpr double kFractionUnit = 2.328306437e-10;
// Record sizes in bytes: seven 32-bit words with a version, five without, the difference being the
// two fraction words.
enum { kVersionedRecord = 28, kFirstGenRecord = 20, kProgressTicks = 500 };

// Replaceable so that a test can make a chosen rename fail; putting the old files back calls
// std::rename directly and does not depend on it.
int (*g_rename)(const char *, const char *) = std::rename;
long g_progressTime = 0;  // clock of the last progress text, kept between compactions

std::string text(float number) { return LRST(number); }

void message(float title, float body) {
  std::string t = text(title);
  MessagePopup(t.c_str(), text(body).c_str());
}

// Puts the word together from its bytes, lowest first, so the result does not depend on the host's
// byte order: 1C 00 00 00 reads as 28.
std::uint32_t word_at(const unsigned char *b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void put_word(unsigned char *b, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(w >> (8 * i));
}

long long file_size(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The first word of a file (a header length), -1 when it cannot be read.
long long first_word(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return -1;
  unsigned char b[4];
  long long w = std::fread(b, 1, 4, f) == 4 ? static_cast<long long>(word_at(b)) : -1;
  std::fclose(f);
  return w;
}

struct KindFiles {
  char index[kMeasurementPathSize];
  char data[kMeasurementPathSize];
};

KindFiles kind_files(const char *dataExtension, const char *indexExtension) {
  KindFiles f;
  MeasurementFileName(g_DefFileName, dataExtension, f.data, sizeof f.data);
  MeasurementFileName(g_DefFileName, indexExtension, f.index, sizeof f.index);
  return f;
}

// Keeps the definition path up to its last slash or backslash, so "data/a.def" gives "data/" plus
// the name; without either, the bare name lands in the working directory.
std::string beside_definition(const char *name) {
  std::string dir = g_DefFileName;
  std::size_t slash = dir.find_last_of("/\\");
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  return dir + name;
}

// Whole-second begin or end of a record, as the span is compared.
std::uint32_t whole_seconds(std::uint32_t stored, std::uint32_t fraction, bool versioned, std::uint32_t start) {
  if (!versioned) return static_cast<std::uint32_t>(static_cast<double>(start) + stored / kTicksPerSecond);
  return static_cast<std::uint32_t>(static_cast<double>(UncTime_ToCalendar(stored)) + fraction * kFractionUnit);
}

}  // namespace

void FileTypeMaintenance_SetRenameForTests(int (*rename)(const char *, const char *)) {
  g_rename = rename ? rename : std::rename;
}

// Returns -1 when the kind is not loaded and 0 on every other way out, a declined popup or a file
// error included. A caller sees that the erasing went through by the kind's slot in the table,
// which is then null.
int EraseFileType(std::uint32_t begin, std::uint32_t end, int kind, const char *dataExtension,
                  const char *indexExtension, IndexDat *table) {
  std::uint32_t measStart = 0;
  get_uint("MeasPeriodStart", 1, &measStart);
  std::uint32_t start = measStart + static_cast<std::uint32_t>(UNC_TIME_OFFS);
  if (!table || kind < 0 || kind >= kFileTypeKinds || !table->kind[kind]) return -1;
  bool versioned = table->kind[kind]->version[0] != '\0';
  int recordSize = versioned ? kVersionedRecord : kFirstGenRecord;
  KindFiles files = kind_files(dataExtension, indexExtension);
  {
    std::string title = text(21.017f);
    if (!ConfirmPopup(title.c_str(), text(21.018f).c_str())) return 0;
  }
  // Opened for update, which keeps the contents; the whole index is changed in memory and written
  // back through the same handle.
  FILE *file = std::fopen(files.index, "rb+");
  if (!file) {
    message(21.019f, 21.020f);
    return 0;
  }
  long long size = file_size(files.index);
  std::vector<unsigned char> bytes;
  if (size > 0) bytes.resize(static_cast<std::size_t>(size));
  if (size < 0 || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fclose(file);
    return 0;
  }
  // A versioned index begins with its header length; one without a version has no header, so its
  // records start at byte 0.
  long long headerLength = versioned && size >= 4 ? static_cast<long long>(word_at(bytes.data())) : 0;
  if (headerLength > size) headerLength = size;  // no whole record then
  long long area = size - headerLength;
  long long records = area / recordSize, erased = 0;
  for (long long i = 0; i < records; ++i) {
    unsigned char *r = bytes.data() + headerLength + i * recordSize;
    std::uint32_t b, e;
    if (versioned) {
      b = whole_seconds(word_at(r + 4), word_at(r + 8), true, start);
      e = whole_seconds(word_at(r + 12), word_at(r + 16), true, start);
    } else {
      b = whole_seconds(word_at(r + 4), 0, false, start);
      e = whole_seconds(word_at(r + 8), 0, false, start);
    }
    // Only a record wholly inside the span goes, bounds included and in whole seconds. For 100 to
    // 200, a record from 100 to 200.9 is erased and one from 90 to 150 stays.
    if (b < begin || e > end) continue;
    // An erased record keeps its place and size, so the records behind it do not move; group 0 and
    // a length of all ones, the first and last words, mark it.
    put_word(r, 0);
    put_word(r + recordSize - 4, 0xFFFFFFFFu);
    ++erased;
  }
  // The seek is also what C requires between reading and writing on one stream.
  bool written = std::fseek(file, 0, SEEK_SET) == 0 &&
                 std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may fail to reach the disk only at closing, so the result of fclose counts as
  // part of the write.
  if (std::fclose(file) != 0) written = false;
  if (!written) {
    // The index stays loaded: nothing the evaluations see has changed.
    message(21.019f, 21.020f);
    return 0;
  }
  // The loaded entries no longer match the file, so they are freed and the slot cleared; pointers
  // into them held elsewhere are invalid from here on.
  IndexDatKind *&slot = table->kind[kind];
  std::free(slot->entries);
  std::free(slot);
  slot = nullptr;
  // Both files go only when the erased records fill the whole area behind the header: three of 28
  // bytes make 84. One surviving record or a few odd bytes at the end keep them; an index without
  // records passes too, as 0 equals 0.
  if (erased * recordSize == area) {
    std::remove(files.index);
    std::remove(files.data);
  }
  return 0;
}

namespace {

// The files of one compaction, cleaned up on every way out.
class Compaction {
 public:
  // The temporary names are fixed, so only one compaction at a time may run beside a definition
  // file.
  Compaction(const KindFiles &files) : files_(files) {
    tempData_ = beside_definition("vlmtemp.dat");
    tempIndex_ = beside_definition("vlmtemp.idx");
  }
  // The streams are closed before the removal because some platforms refuse to delete an open
  // file. After a successful swap the temporary names no longer exist, and done_ skips the
  // removal.
  ~Compaction() {
    if (data_) std::fclose(data_);
    if (out_) std::fclose(out_);
    if (dialog_ > 0) DiscardProgressTextDialog(dialog_);
    if (!done_) {
      std::remove(tempData_.c_str());
      std::remove(tempIndex_.c_str());
    }
  }

  // Returns 0 whether it succeeds, fails or is cancelled; until replace() the old files are only
  // read.
  int run(const IndexDatKind &kind, bool versioned) {
    int recordSize = versioned ? kVersionedRecord : kFirstGenRecord;
    long long dataSize = file_size(files_.data), indexSize = file_size(files_.index);
    data_ = std::fopen(files_.data, "rb");
    if (!data_) return fail(21.024f, 21.025f);
    // Header lengths of the data and the index file; both stay 0 without a version. The data
    // header counts its own length word, hence the minimum of 4.
    long long hd = 0, hi = 0;
    if (versioned) {
      unsigned char b[4];
      if (std::fread(b, 1, 4, data_) != 4) return fail(21.024f, 21.025f);
      hd = word_at(b);
      if (hd < 4 || hd > dataSize) return fail(21.024f, 21.025f);
      hi = first_word(files_.index);
      if (hi < 0 || hi > indexSize) return fail(21.047f, 21.048f);
    }
    long long n = 0, sum = 0, largest = 0;
    // The list ends at the first entry with a negative group. Groups of 100 and 300 bytes behind a
    // data header of 64 give a new data file of 464 bytes and a group buffer of 300.
    for (const IndexDatEntry *e = kind.entries; e && e->group >= 0; ++e) {
      ++n;
      sum += e->length;
      if (e->length > largest) largest = e->length;
    }
    long long newData = sum + hd, newIndex = n * recordSize + hi;
    if (!confirm(dataSize, indexSize, newData, newIndex)) return 0;

    std::vector<unsigned char> index, group;
    try {
      index.resize(static_cast<std::size_t>(n * recordSize + hi));
    } catch (const std::bad_alloc &) {
      return fail(21.031f, 21.032f);
    }
    try {
      group.resize(static_cast<std::size_t>(largest));
    } catch (const std::bad_alloc &) {
      return fail(21.033f, 21.034f);
    }
    out_ = std::fopen(tempData_.c_str(), "wb");
    if (!out_) return fail(21.035f, 21.036f);
    if (hd > 0) {
      std::vector<unsigned char> head(static_cast<std::size_t>(hd));
      if (std::fseek(data_, 0, SEEK_SET) != 0 || std::fread(head.data(), 1, head.size(), data_) != head.size())
        return fail(21.024f, 21.025f);
      if (std::fwrite(head.data(), 1, head.size(), out_) != head.size()) return fail(21.043f, 21.044f);
    }
    {
      std::string title = text(21.039f);
      dialog_ = CreateProgressTextDialog(title.c_str(), nullptr, 0, text(21.023f).c_str());
    }
    long long offset = hd, copied = 0;
    // Records are built behind a gap of hi bytes, which the old index header fills later.
    unsigned char *record = index.data() + hi;
    char progress[128] = "";
    // Groups are read wherever the old offsets point and written back to back in list order. With
    // a header of 64 and lengths 100 and 300, the new offsets are 64 and 164.
    for (const IndexDatEntry *e = kind.entries; e && e->group >= 0; ++e) {
      // A group that cannot be read in full stops the compaction: dropping it
      // would lose data the index still lists.
      if (fseeko(data_, static_cast<off_t>(e->offset), SEEK_SET) != 0 ||
          std::fread(group.data(), 1, e->length, data_) != e->length)
        return fail(21.024f, 21.025f);
      long now = cvi_clock();
      // The text is renewed only after more than kProgressTicks, but the dialog is updated for
      // each group, so a cancel takes effect at the next one.
      if (now - g_progressTime > kProgressTicks) {
        g_progressTime = now;
        std::string label = text(21.040f);
        std::snprintf(progress, sizeof progress, "%s %5.1f %%", label.c_str(),
                      n ? static_cast<double>(copied) * 100.0 / static_cast<double>(n) : 0.0);
      }
      if (UpdateProgressTextDialog(dialog_, progress, 1) != 0) return 0;  // cancelled (or the dialog failed)
      if (std::fwrite(group.data(), 1, e->length, out_) != e->length) return fail(21.043f, 21.044f);
      // The words follow the file's record order, fractions only with a version; apart from the
      // offset they are taken over from the loaded entry.
      std::uint32_t words[7];
      int count = 0;
      words[count++] = static_cast<std::uint32_t>(e->group);
      words[count++] = e->begin_stored;
      if (versioned) words[count++] = e->begin_fraction;
      words[count++] = e->end_stored;
      if (versioned) words[count++] = e->end_fraction;
      words[count++] = static_cast<std::uint32_t>(offset);
      words[count++] = e->length;
      for (int i = 0; i < count; ++i) put_word(record + 4 * i, words[i]);
      record += recordSize;
      ++copied;
      offset += e->length;
    }
    // The data file must be complete on disk before out_ is used again for the index.
    if (!close_out()) return fail(21.043f, 21.044f);

    out_ = std::fopen(tempIndex_.c_str(), "wb");
    if (!out_) return fail(21.045f, 21.046f);
    if (hi > 0) {
      FILE *old = std::fopen(files_.index, "rb");
      bool read = old && std::fread(index.data(), 1, static_cast<std::size_t>(hi), old) == static_cast<std::size_t>(hi);
      if (old) std::fclose(old);
      if (!read) return fail(21.047f, 21.048f);
    }
    std::size_t indexBytes = static_cast<std::size_t>(hi + copied * recordSize);
    if (std::fwrite(index.data(), 1, indexBytes, out_) != indexBytes || !close_out()) return fail(21.049f, 21.050f);
    // Closed before the swap, since some platforms refuse to rename an open file; the null keeps
    // the destructor from closing it twice.
    std::fclose(data_);
    data_ = nullptr;
    if (!replace()) return fail(21.051f, 21.052f);
    // The entries in memory still hold the old offsets, which do not fit the new data file; the
    // index has to be loaded again before they are used.
    done_ = true;
    return 0;
  }

 private:
  // Takes the progress dialog down before the message appears and clears the handle, so the
  // destructor does not discard it again.
  int fail(float title, float body) {
    if (dialog_ > 0) {
      DiscardProgressTextDialog(dialog_);
      dialog_ = 0;
    }
    message(title, body);
    return 0;
  }

  bool confirm(long long d, long long i, long long newData, long long newIndex) {
    std::string present = text(21.026f), after = text(21.027f), indexLabel = text(21.028f),
                dataLabel = text(21.029f), title = text(21.030f);
    char summary[4096];
    std::snprintf(summary, sizeof summary, "%s %s %10d Byte \n%s %s %10d Byte \n%s %s %10d Byte \n%s %s %10d Byte",
                  present.c_str(), dataLabel.c_str(), static_cast<int>(d), present.c_str(), indexLabel.c_str(),
                  static_cast<int>(i), after.c_str(), dataLabel.c_str(), static_cast<int>(newData), after.c_str(),
                  indexLabel.c_str(), static_cast<int>(newIndex));
    return ConfirmPopup(title.c_str(), summary) != 0;
  }

  // Flushed and closed; false when anything of it did not reach the disk.
  bool close_out() {
    bool ok = std::fflush(out_) == 0;
    ok = std::fclose(out_) == 0 && ok;
    out_ = nullptr;
    return ok;
  }

  // The old files become backups, the new ones take their names, and the
  // backups go only once both are in place; any failure puts the old files
  // back.
  bool replace() {
    std::string dataBackup = std::string(files_.data) + ".vlmold", indexBackup = std::string(files_.index) + ".vlmold";
    bool dataMoved = false, indexMoved = false, dataPlaced = false, indexPlaced = false;
    // Each rename runs only if the one before succeeded, and the flags record how far it got. If
    // the fourth fails, the new data file is removed first, which frees the name, and then both
    // backups return.
    bool ok = (dataMoved = g_rename(files_.data, dataBackup.c_str()) == 0) &&
              (indexMoved = g_rename(files_.index, indexBackup.c_str()) == 0) &&
              (dataPlaced = g_rename(tempData_.c_str(), files_.data) == 0) &&
              (indexPlaced = g_rename(tempIndex_.c_str(), files_.index) == 0);
    if (ok) {
      std::remove(dataBackup.c_str());
      std::remove(indexBackup.c_str());
      return true;
    }
    if (dataPlaced) std::remove(files_.data);
    if (indexPlaced) std::remove(files_.index);
    if (dataMoved) std::rename(dataBackup.c_str(), files_.data);
    if (indexMoved) std::rename(indexBackup.c_str(), files_.index);
    return false;
  }

  KindFiles files_;
  std::string tempData_, tempIndex_;
  FILE *data_ = nullptr;
  FILE *out_ = nullptr;
  int dialog_ = 0;
  bool done_ = false;
};

}  // namespace

// Returns -1 when the kind is not loaded, otherwise 0 even if nothing was compacted. The table
// itself is not changed.
int KomprimFileType(IndexDat *table, int kind, const char *dataExtension, const char *indexExtension) {
  if (!table || kind < 0 || kind >= kFileTypeKinds || !table->kind[kind]) return -1;
  const IndexDatKind &loaded = *table->kind[kind];
  Compaction compaction(kind_files(dataExtension, indexExtension));
  return compaction.run(loaded, loaded.version[0] != '\0');
}
