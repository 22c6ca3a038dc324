/*
 * Merges the wanted record groups of one kind into the destination's data and index files.
 * Transfer_CopyKind checks the header and leading block of a versioned source, creates the
 * destination files that need them and hands the open source to KindCopy. That class walks the
 * source entries in order, compares each with the destination's entries, and collects the bytes of
 * wanted groups in one buffer and their index records beside it; flush then writes bytes before
 * records. TransferCopyRun is shared by all kinds: once stopped is set there, no further kind is
 * begun.
 */
#include "transf_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "cvi_clock.h"
#include "download/transfer_estimate.h"
#include "link/remote_files.h"

namespace {

// Scales a 32-bit fraction word to seconds: 2147483648 gives 0.5.
const double kFractionSeconds = 2.328306437e-10;
// A block stops growing once it holds this many bytes or kReadAheadGroups groups. Groups of this
// length or more do not start a block and are read straight into the buffer.
const std::uint32_t kReadAheadBytes = 30000;
const int kReadAheadGroups = 200;
const size_t kFlushBytes = 1000000;
const double kProgressInterval = 0.5;
// Bytes of one index record: the group number and four words make 20, and the two fraction words
// of a versioned source make 28. take builds records of these sizes and rewrite steps by them, so
// both must change together.
const size_t kFirstGenerationRecord = 20, kVersionedRecord = 28;

using Bytes = std::vector<unsigned char>;

// Room that a read or a copy fills right away: growing it writes no zeros
// first.
template <class T>
struct Unfilled : std::allocator<T> {
  // Keeps this allocator when a container rebinds it to another element type; an inherited rebind
  // would lead back to the plain one and its zero filling.
  template <class U>
  struct rebind {
    using other = Unfilled<U>;
  };
  // Default initialisation leaves a byte with no defined value, so whatever resize adds must be
  // written before it is read.
  template <class U>
  void construct(U *p) noexcept {
    ::new (static_cast<void *>(p)) U;
  }
  // Elements built from a given value are constructed as usual.
  template <class U, class... Args>
  void construct(U *p, Args &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
};
using Room = std::vector<unsigned char, Unfilled<unsigned char>>;

// Lowest byte first, whatever the byte order of the machine: 37 00 00 00 in hex is 55. Each byte
// is widened before the shift, so a high top byte cannot overflow a signed int.
std::uint32_t word_at(const unsigned char *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put_word(Bytes &out, std::uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The fraction words count only for a versioned source; for others they are left out of the time.
double begin_of(const IndexDatEntry &e, bool versioned) {
  return e.begin + (versioned ? e.begin_fraction * kFractionSeconds : 0.0);
}
double end_of(const IndexDatEntry &e, bool versioned) {
  return e.end + (versioned ? e.end_fraction * kFractionSeconds : 0.0);
}

bool file_size(const char *path, long long *size) {
  struct stat st {};
  if (stat(path, &st) != 0) return false;
  *size = static_cast<long long>(st.st_size);
  return true;
}

// Appends the bytes and makes sure they reached the file; on failure the file
// is cut back to its former length, so that no half-written record remains.
bool append_checked(const char *path, const unsigned char *data, size_t count) {
  long long before = 0;
  // A file that does not exist yet counts as length 0, so a failed first write is cut back to
  // nothing.
  if (!file_size(path, &before)) before = 0;
  std::FILE *f = std::fopen(path, "ab");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, count, f) == count;
  // The call stands left of the && so that it runs even after an earlier failure; the file is
  // therefore closed on every path.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok && truncate(path, static_cast<off_t>(before)) != 0) {
    // The tail stays, but nothing that names it is written.
  }
  return ok;
}

bool create_checked(const char *path, const Bytes &bytes) {
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  // A partial file must not stay: Transfer_CopyKind judges by existence alone and would not write
  // the header or block the next time.
  if (!ok) std::remove(path);
  return ok;
}

// A source file of the remote file layer, seeking only when the next read
// starts elsewhere.
struct Source {
  // Owned by this object and closed in the destructor. Pass a Source by reference, since a copy
  // would close the same handle twice.
  int handle = 0;
  long long position = 0;
  int dialog = 0;
  ~Source() {
    if (handle > 0) gfclose(handle);
  }
  bool read_at(std::uint32_t offset, unsigned char *into, std::uint32_t count) {
    if (position != offset) {
      if (gfseek(handle, static_cast<long>(offset), 0) != 0) return false;
      position = offset;
    }
    if (count == 0) return true;
    int got = gfread(into, 1, static_cast<int>(count), handle, dialog);
    // A short read still moves the position by what arrived, so the next comparison with an offset
    // stays right.
    if (got > 0) position += got;
    return got == static_cast<int>(count);
  }
};

// The versioned index header, read whole and checked: nothing of a kind is
// written unless both its header and its leading block are sound.
enum class Lead { kMissing, kRead, kShort, kRefused };

Lead read_index_header(const char *path, int dialog, Bytes *header) {
  Source s;
  s.dialog = dialog;
  s.handle = gfopen(path, "rb");
  if (s.handle <= 0) {
    s.handle = 0;
    return Lead::kMissing;  // the destination index then gets records only
  }
  unsigned char first[4];
  if (!s.read_at(0, first, 4)) return Lead::kShort;
  // The first word is the length of the whole header, itself included. The second read therefore
  // starts at 0 again and fetches all n bytes.
  std::uint32_t n = word_at(first);
  if (n < kIndexHeaderMin || n > kIndexHeaderMax) return Lead::kRefused;
  header->assign(n, 0);
  if (!s.read_at(0, header->data(), n)) return Lead::kShort;
  return Lead::kRead;
}

Lead read_leading_block(Source &s, Bytes *block) {
  unsigned char first[4];
  if (!s.read_at(0, first, 4)) return Lead::kShort;
  std::uint32_t n = word_at(first);
  if (n < kLeadingBlockMin || n > kLeadingBlockMax) return Lead::kRefused;
  // The four bytes already read are kept and the rest follows at offset 4, where the source
  // already stands, so no seek is needed.
  block->assign(first, first + 4);
  block->resize(n);
  if (!s.read_at(4, block->data() + 4, n - 4)) return Lead::kShort;
  return Lead::kRead;
}

// A changed group waiting for flush. fields has the layout of a new record without its leading
// number, which rewrite leaves untouched in the file.
struct Rewrite {
  std::int32_t group;
  Bytes fields;  // everything of the record after its group number
};

// One kind's walk: the buffered group bytes and the index records that wait
// for them.
class KindCopy {
 public:
  KindCopy(const TransferKindCopy &k, TransferCopyRun *run, bool versioned)
      : k_(k), run_(run), versioned_(versioned) {}

  // The entry table must end with group -1. Returns false when memory ran out or a write failed; a
  // cancel or short read leaves the loop instead, and the final flush still writes the groups
  // taken so far.
  bool run(Source &source, long long dataSize) {
    source_ = &source;
    dataSize_ = dataSize;
    const IndexDatEntry *entries = k_.source->entries;
    for (int i = 0; entries[i].group != -1 && !run_->stopped; i++) {
      const IndexDatEntry &e = entries[i];
      // Any overlap is enough: with a span of 100 to 200, a group from 90 to 100 is copied whole.
      if (end_of(e, versioned_) < run_->lower || begin_of(e, versioned_) > run_->upper) continue;
      if (block_.empty() && e.length < kReadAheadBytes) gather(entries, i);
      int state = compare(e);
      if (state == kPresent) {
        skip_in_block(e);
      } else if (!take(e, state == kChanged)) {
        return false;  // memory ran out: the run ends after what was complete
      }
      report_progress();
      if (buffer_.size() > kFlushBytes && !flush()) return false;
    }
    return flush();
  }

 private:
  enum { kNew, kPresent, kChanged };

  // Reads a run of adjacent groups with one request. Lengths of 20000, 8000 and 5000 make a block
  // of 33000, because the limit is tested before a group is added. Followers must lie wholly
  // inside the span, so every group in the block is one that the walk will visit.
  void gather(const IndexDatEntry *entries, int first) {
    size_t total = entries[first].length;
    int count = 1;
    for (int j = first + 1; entries[j].group != -1; j++) {
      const IndexDatEntry &prev = entries[j - 1], &next = entries[j];
      // A gap in the file would shift all later groups within the block.
      if (next.offset != prev.offset + prev.length) break;
      if (begin_of(next, versioned_) < run_->lower || end_of(next, versioned_) > run_->upper) break;
      if (total >= kReadAheadBytes || count >= kReadAheadGroups) break;
      total += next.length;
      count++;
    }
    try {
      block_.resize(total);
    } catch (const std::bad_alloc &) {
      block_.clear();
      return;  // each group is then read alone
    }
    blockPos_ = 0;
    if (!source_->read_at(entries[first].offset, block_.data(), static_cast<std::uint32_t>(total))) {
      run_->stopped = 1;
      block_.clear();
    }
  }

  bool block_holds(const IndexDatEntry &e) const {
    // The walk and the block are matched by the group number at blockPos_. On a mismatch, or when
    // the group would run past the end, take drops the block and reads the group from its own
    // offset.
    return !block_.empty() && blockPos_ + 4 <= block_.size() &&
           word_at(&block_[blockPos_]) == static_cast<std::uint32_t>(e.group) && e.length <= block_.size() - blockPos_;
  }

  void advance_block(const IndexDatEntry &e) {
    blockPos_ += e.length;
    // An emptied block is the signal for run to gather the next one.
    if (blockPos_ >= block_.size()) block_.clear();
  }

  void skip_in_block(const IndexDatEntry &e) {
    if (block_holds(e)) advance_block(e);
  }

  // Both tables are walked like a merge: dstPos_ only moves forward, so the groups must ascend on
  // both sides. Equality rests on length and stored times; offsets are not compared, as they
  // normally differ between the two files.
  int compare(const IndexDatEntry &e) {
    const IndexDatKind *dst = k_.destination;
    if (!dst || !dst->entries) return kNew;
    while (dst->entries[dstPos_].group != -1 && dst->entries[dstPos_].group < e.group) dstPos_++;
    const IndexDatEntry &d = dst->entries[dstPos_];
    if (d.group == -1 || d.group > e.group) return kNew;
    if (d.length == e.length && d.begin_stored == e.begin_stored && d.end_stored == e.end_stored) return kPresent;
    return kChanged;
  }

  // Returns true also for a damaged or incompletely read group, which is simply cut off the buffer
  // again. Only lack of memory gives false.
  bool take(const IndexDatEntry &e, bool changed) {
    size_t at = buffer_.size();
    try {
      // Room for a flush's worth and the group that passes it, taken once.
      if (buffer_.capacity() < at + e.length) buffer_.reserve(std::max<size_t>(at + e.length, 2 * kFlushBytes));
      buffer_.resize(at + e.length);
    } catch (const std::bad_alloc &) {
      run_->stopped = run_->writeFailed = 1;
      block_.clear();
      flush();  // what was complete is kept
      return false;
    }
    // An index entry of length 0 leaves no element at `at` to index.
    unsigned char *into = buffer_.data() + at;
    bool complete;
    if (block_holds(e)) {
      if (e.length > 0) std::memcpy(into, block_.data() + blockPos_, e.length);
      advance_block(e);
      complete = true;
    } else {
      block_.clear();
      complete = source_->read_at(e.offset, into, e.length);
      if (!complete) run_->stopped = 1;
    }
    // A group begins and ends with its own number, so it needs at least 8 bytes. A mismatch drops
    // this group alone and the walk goes on.
    bool framed = complete && e.length >= 8 && word_at(&buffer_[at]) == static_cast<std::uint32_t>(e.group) &&
                  word_at(&buffer_[at + e.length - 4]) == static_cast<std::uint32_t>(e.group);
    if (complete && !framed) run_->groupFault = 1;
    if (!framed) {
      buffer_.resize(at);
      return true;
    }
    Bytes fields;
    put_word(fields, e.begin_stored);
    if (versioned_) put_word(fields, e.begin_fraction);
    put_word(fields, e.end_stored);
    if (versioned_) put_word(fields, e.end_fraction);
    // Offset in the destination, not the source: with 1000 bytes in the file and 200 already
    // waiting, the group will start at 1200.
    put_word(fields, static_cast<std::uint32_t>(dataSize_ + static_cast<long long>(at)));
    put_word(fields, e.length);
    if (changed) {
      rewrites_.push_back(Rewrite{e.group, fields});
    } else {
      put_word(newRecords_, static_cast<std::uint32_t>(e.group));
      newRecords_.insert(newRecords_.end(), fields.begin(), fields.end());
    }
    run_->transferred += cv2_memadjust(static_cast<int>(e.length), k_.kind);
    return true;
  }

  // Called for groups already present as well, so a long stretch without copying can still be
  // cancelled.
  void report_progress() {
    if (!run_->progress) return;
    double now = Timer();
    if (reported_ && now - lastReport_ < kProgressInterval) return;
    reported_ = true;
    lastReport_ = now;
    if (run_->progress(run_->context, run_->transferred)) run_->stopped = 1;
  }

  // The waiting bytes first, then the index records that name them.
  bool flush() {
    if (!buffer_.empty()) {
      if (!append_checked(k_.dstData, buffer_.data(), buffer_.size())) return fail();
      // Must follow the append and precede clear, because take adds the buffer position to this
      // size for the next offsets.
      dataSize_ += static_cast<long long>(buffer_.size());
      buffer_.clear();
    }
    for (const Rewrite &r : rewrites_)
      if (!rewrite(r)) return fail();
    rewrites_.clear();
    if (!newRecords_.empty()) {
      if (!append_checked(k_.dstIndex, newRecords_.data(), newRecords_.size())) return fail();
      newRecords_.clear();
    }
    return true;
  }

  // Records are dropped together with their bytes, so that no later flush can name data that was
  // not written.
  bool fail() {
    run_->stopped = run_->writeFailed = 1;
    buffer_.clear();
    rewrites_.clear();
    newRecords_.clear();
    return false;
  }

  // Overwrites the record of the group in place. A destination index that
  // cannot be opened or lacks the group stays as it is for that group.
  bool rewrite(const Rewrite &r) {
    std::FILE *f = std::fopen(k_.dstIndex, "r+b");
    if (!f) return true;
    long start = 0;
    if (versioned_) {
      unsigned char first[4];
      // Records begin after the header, whose first word is its length. With a header of 55 bytes
      // the third record is at 55 + 2 * 28 = 111.
      if (std::fread(first, 1, 4, f) == 4) start = static_cast<long>(word_at(first));
    }
    size_t recordSize = versioned_ ? kVersionedRecord : kFirstGenerationRecord;
    bool ok = true;
    for (long at = start; std::fseek(f, at, SEEK_SET) == 0; at += static_cast<long>(recordSize)) {
      unsigned char number[4];
      if (std::fread(number, 1, 4, f) != 4) break;
      if (word_at(number) != static_cast<std::uint32_t>(r.group)) continue;
      // The seek is also what C demands between reading and writing on one update stream.
      ok = std::fseek(f, at + 4, SEEK_SET) == 0 && std::fwrite(r.fields.data(), 1, r.fields.size(), f) == r.fields.size();
      ok = std::fflush(f) == 0 && ok;
      break;
    }
    ok = std::fclose(f) == 0 && ok;
    return ok;
  }

  const TransferKindCopy &k_;
  TransferCopyRun *run_;
  bool versioned_;
  Source *source_ = nullptr;
  long long dataSize_ = 0;
  Room buffer_, block_;
  Bytes newRecords_;
  size_t blockPos_ = 0;
  std::vector<Rewrite> rewrites_;
  int dstPos_ = 0;
  bool reported_ = false;
  double lastReport_ = 0.0;
};

}  // namespace

int Transfer_KindFileName(const char *defPath, const char *tag, char *out, int size) {
  if (!defPath || !tag || !out || size <= 0) return -1;
  const char *name = defPath;
  // Only the file name is searched for a dot, so one in a directory does not count: "a.b/run" with
  // tag "index" gives "a.b/run.ind".
  for (const char *p = defPath; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  const char *dot = std::strrchr(name, '.');
  int stem = static_cast<int>(dot ? dot - defPath : static_cast<long>(std::strlen(defPath)));
  int n = std::snprintf(out, static_cast<size_t>(size), "%.*s.%.3s", stem, defPath, tag);
  return n < 0 || n >= size ? -1 : 0;
}

int Transfer_CopyKind(const TransferKindCopy &k, TransferCopyRun *run) {
  // A run already stopped answers -1; a missing run or a source without entries answers 0, as
  // there is nothing to do.
  if (!run || run->stopped || !k.source || !k.source->entries) return run && run->stopped ? -1 : 0;
  bool versioned = k.source->version[0] != 0;
  long long existing = 0;
  bool haveIndex = file_size(k.dstIndex, &existing);
  bool haveData = file_size(k.dstData, &existing);

  Bytes header, block;
  // A short read ends the run; a length out of bounds only this kind.
  Lead lead = versioned && !haveIndex ? read_index_header(k.srcIndex, run->progressTextDialog, &header) : Lead::kMissing;
  if (lead == Lead::kShort) run->stopped = 1;
  if (lead == Lead::kShort || lead == Lead::kRefused) return -1;
  Source source;
  source.dialog = run->progressTextDialog;
  source.handle = gfopen(k.srcData, "rb");
  // The run is not stopped here, so the remaining kinds are still tried.
  if (source.handle <= 0) {
    source.handle = 0;
    return -1;
  }
  long long dataSize = 0;
  if (haveData) file_size(k.dstData, &dataSize);
  if (versioned && !haveData) {
    lead = read_leading_block(source, &block);
    if (lead == Lead::kShort) run->stopped = 1;
    if (lead == Lead::kShort || lead == Lead::kRefused) return -1;
  }
  if (!header.empty() && !create_checked(k.dstIndex, header)) {
    run->stopped = run->writeFailed = 1;
    return -1;
  }
  if (!block.empty()) {
    if (!create_checked(k.dstData, block)) {
      run->stopped = run->writeFailed = 1;
      return -1;
    }
    // The first group then follows the leading block, and its offset is counted from there.
    dataSize = static_cast<long long>(block.size());
  }
  KindCopy copy(k, run, versioned);
  return copy.run(source, dataSize) && !run->stopped ? 0 : -1;
}
