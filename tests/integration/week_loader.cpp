/*
 * Puts a kept week of recorded data into an existing measurement of the recorder's database, so
 * that rebuilding the records from those rows can give the kept files again. store_week opens one
 * transaction through Rows, clears the measurement's earlier rows and lets a CollectionLoader turn
 * each kept index and data file back into samples and index rows; load_events then adds the events
 * from a saved reply. Rows keeps the first error, and the later steps run only while there is
 * none. With a files folder the samples are held in memory and reach the file storage only after
 * the commit. The kept week must be unpacked, and the measurement with its capabilities and
 * triggers must exist, before store_week is called.
 */
#include "week_loader.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "database/hybrid_storage/TDataFileName.h"
#include "database/hybrid_storage/TFileStorage.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "download/appendix.h"
#include "download/index_files.h"
#include "download/reconstruct_settings.h"
#include "download/record_group_build.h"
#include "download/record_group_frame.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TSample.h"

namespace week_loader {

// The first name of each entry serves twice in store_week: as the ending of the data file and as
// the Collection value looked up in the Capability table. The second is the ending of the index
// file.
const KeptType kKeptTypes[4] = {
    {"EN", "ENI", kCollectionEN}, {"TSH", "TSI", kCollectionTSH}, {"TL", "TLI", kCollectionTL}, {"TD", "TDI", kCollectionTD}};

namespace {

// Binary mode keeps the bytes as they are, since offsets into the text are computed from the
// record layout. A file that cannot be opened gives an empty string rather than an error.
std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single quotes keep the shell from reading anything in the text. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string &text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Copies the bytes out, because values in the packed records need not be aligned for their type.
// There is no bounds check: the caller must know that offset plus the size of T lies within bytes.
template <typename T>
T at(const std::string &bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// A value in the type's encoding, as the rebuild stores it (integers
// unsigned: the rebuild writes their low bytes).
double value_at(const std::string &bytes, size_t offset, std::uint32_t type) {
  // The codes come in pairs of one width up to 5, and both of a pair are read unsigned. So a byte
  // 0xFF of type 0 or 1 gives 255, not -1.
  switch (type) {
    case 0:
    case 1:
      return at<std::uint8_t>(bytes, offset);
    case 2:
    case 3:
      return at<std::uint16_t>(bytes, offset);
    case 4:
    case 5:
      return at<std::uint32_t>(bytes, offset);
    case 6:
      return at<float>(bytes, offset);
    default:
      return at<double>(bytes, offset);
  }
}

// Seconds with nanoseconds, not with the binary fraction the kept files use;
// CollectionLoader::stamp converts between the two. It also serves as a duration for events.
struct Stamp {
  std::uint32_t seconds = 0, nanoseconds = 0;
};
// Equal stamps count as not later, which lets after_previous move a stamp that merely repeats the
// one before.
bool not_later(Stamp a, Stamp b) {
  return a.seconds < b.seconds || (a.seconds == b.seconds && a.nanoseconds <= b.nanoseconds);
}

// The database side: one transaction, prepared inserts. With the file
// storage the samples are held per capability until the rows are committed,
// so that the storage chain reads the capabilities from the database with
// no transaction of ours open on it.
class Rows {
 public:
  // When the database cannot be opened, the three statements stay null and error is set. The
  // caller checks error before it stores anything.
  Rows(const std::string &database, bool hold_samples) : hold_samples_(hold_samples) {
    if (sqlite3_open_v2(database.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      fail("cannot open " + database);
      return;
    }
    sqlite3_busy_timeout(db_, 10000);
    // SQLite does not change this setting inside a transaction, so it has to come before BEGIN. It
    // spares the waits for the disk, at the price of durability if the machine goes down.
    exec("PRAGMA synchronous = OFF");
    exec("BEGIN TRANSACTION");
    data_ = prepare(
        "INSERT INTO Data(CapabilityId, RecordId, Value, Seconds, Nanoseconds, Status) VALUES(?, 0, ?, ?, ?, ?)");
    index_ = prepare(
        "INSERT INTO Indices(Id, CapabilityId, BeginTimeSeconds, BeginTimeNanoseconds, EndTimeSeconds, "
        "EndTimeNanoseconds, Size) VALUES(?, ?, ?, ?, ?, ?, ?)");
    event_ = prepare(
        "INSERT INTO Event(TriggerId, TimeSeconds, TimeNanoseconds, TriggerType, Flags, DurationSeconds, "
        "DurationNanoseconds, Value, Depth, Channel) VALUES(?, ?, ?, ?, ?, ?, ?, ?, NULL, ?)");
  }
  // Statements are finalized first because sqlite3_close refuses a connection that still has some.
  // After an error the open transaction is rolled back, so a load that failed before the commit
  // leaves the rows as they were.
  ~Rows() {
    for (sqlite3_stmt *s : {data_, index_, event_}) sqlite3_finalize(s);
    if (db_) {
      if (!error.empty()) exec("ROLLBACK TRANSACTION");
      sqlite3_close(db_);
    }
  }
  bool commit() { return exec("COMMIT TRANSACTION"); }

  // SQLite allocates the message, so it is freed here once fail has copied it into its own text. A
  // failure is both returned and kept in error, so callers may ignore the result and look at error
  // later.
  bool exec(const std::string &sql) {
    char *message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    fail(sql + ": " + (message ? message : "?"));
    sqlite3_free(message);
    return false;
  }
  // The first two integer columns of each row of a statement.
  std::vector<std::pair<long long, long long>> pairs(const std::string &sql) {
    // A statement that cannot be prepared gives an empty list and sets error, so an empty result
    // alone does not tell a failure from a query without rows.
    std::vector<std::pair<long long, long long>> found;
    sqlite3_stmt *s = prepare(sql);
    while (s && sqlite3_step(s) == SQLITE_ROW) found.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)});
    sqlite3_finalize(s);
    return found;
  }

  void sample(long long capability, double value, Stamp t, std::uint32_t status) {
    // Held samples touch no table; store_in_files writes them after the commit. They count in
    // values just as inserted ones do, so the totals do not depend on the kind of storage.
    if (hold_samples_) {
      TSample held;
      held.Value = value;
      held.Seconds = static_cast<std::int32_t>(t.seconds);
      held.Nanoseconds = static_cast<std::int32_t>(t.nanoseconds);
      held.Status = status;
      held_[capability].push_back(held);
      values++;
      return;
    }
    sqlite3_bind_int64(data_, 1, capability);
    sqlite3_bind_double(data_, 2, value);
    sqlite3_bind_int64(data_, 3, t.seconds);
    sqlite3_bind_int64(data_, 4, t.nanoseconds);
    sqlite3_bind_int64(data_, 5, status);
    step(data_, "sample");
    values++;
  }
  void index(long long id, long long capability, Stamp begin, Stamp end, long long size) {
    // The order follows the column list of the prepared INSERT, and SQLite numbers its parameters
    // from 1, hence i + 1.
    const long long v[] = {id, capability, begin.seconds, begin.nanoseconds, end.seconds, end.nanoseconds, size};
    for (int i = 0; i < 7; i++) sqlite3_bind_int64(index_, i + 1, v[i]);
    step(index_, "index row");
    groups++;
  }
  void event(long long trigger, long long type, Stamp begin, Stamp duration, long long flags, double value,
             long long channel) {
    // These seven fill parameters 1 to 7 in the order of the INSERT's columns, where the type
    // follows the time. The value is bound apart as a double; Depth is NULL in the statement
    // itself and takes no parameter.
    const long long v[] = {trigger, begin.seconds, begin.nanoseconds, type, flags, duration.seconds,
                           duration.nanoseconds};
    for (int i = 0; i < 7; i++) sqlite3_bind_int64(event_, i + 1, v[i]);
    sqlite3_bind_double(event_, 8, value);
    sqlite3_bind_int64(event_, 9, channel);
    step(event_, "event");
    events++;
  }

  // Keeps the first failure, as later ones mostly follow from it. An empty text changes nothing,
  // so store_week can hand over the result of store_in_files directly.
  void fail(const std::string &what) {
    if (error.empty()) error = what;
  }

  // The samples held, each capability's in the order stored.
  const std::map<long long, std::vector<TSample>> &held() const { return held_; }

  std::string error;
  // The counts rise even when a row could not be stored, so they describe the stored data only
  // while error is empty.
  long long values = 0, groups = 0, events = 0;

 private:
  sqlite3_stmt *prepare(const std::string &sql) {
    sqlite3_stmt *s = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      fail(sql + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
    return s;
  }
  // The reset makes the statement ready for the next row. Bindings survive a reset, so each caller
  // binds all parameters again. The error text is read before the reset.
  void step(sqlite3_stmt *s, const char *what) {
    if (!s) return;
    if (sqlite3_step(s) != SQLITE_DONE) fail(std::string("storing a ") + what + ": " + sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }

  sqlite3 *db_ = nullptr;
  sqlite3_stmt *data_ = nullptr, *index_ = nullptr, *event_ = nullptr;
  const bool hold_samples_;
  std::map<long long, std::vector<TSample>> held_;
};

// The held samples appended to their capabilities' data files through
// cv2app's own file storage over the data database, as the recorder's
// savers append them: the files of the measurement that the recorder
// wrote before it was stopped go first. Empty, or what failed.
std::string store_in_files(const std::string &database, const std::string &files, const std::string &name,
                           int version, const std::map<long long, std::vector<TSample>> &held) {
  // Removes only files whose names begin with this measurement's prefix, since the folder may hold
  // other measurements. A folder that does not exist yet is no error here.
  const std::string prefix = TDataFileName::Prefix(name, std::to_string(version));
  std::error_code error;
  if (std::filesystem::is_directory(files, error))
    for (const auto &entry : std::filesystem::directory_iterator(files)) {
      if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
      if (!std::filesystem::remove(entry.path(), error)) return "cannot remove " + entry.path().string();
    }
  TFileStorage storage(new TFastSQLiteDatabase(database), files.c_str());
  // A block per store, as a saver hands on what it gathered.
  constexpr size_t kBlock = 4096;
  // One buffer of 4096 samples is reused for every store. A capability with 10000 samples goes out
  // in blocks of 4096, 4096 and 1808, in the order they were held, and a block never mixes
  // capabilities.
  TReadData block;
  if (!block.Reserve(kBlock)) return "no memory for a block of samples";
  for (const auto &capability : held) {
    const std::vector<TSample> &samples = capability.second;
    for (size_t first = 0; first < samples.size(); first += kBlock) {
      const size_t n = std::min(kBlock, samples.size() - first);
      block.CapabilityId = static_cast<std::int32_t>(capability.first);
      block.Samples = static_cast<std::int32_t>(n);
      block.LostSamples = 0;
      std::memcpy(block.Buffer, samples.data() + first, n * sizeof(TSample));
      block.FirstTime.Seconds = samples[first].Seconds;
      block.FirstTime.Nanoseconds = samples[first].Nanoseconds;
      std::vector<TReadData *> list{&block};
      if (!storage.StoreRecordData(list))
        return "storing the samples of capability " + std::to_string(capability.first) + ": " +
               storage.GetLastError();
    }
  }
  return "";
}

// One collection's records as samples: per record group of the index file,
// each record's entity values at their offsets, each entity by its kind as
// the rebuild places it.
class CollectionLoader {
 public:
  // The settings are kept by reference and must outlive the loader, with the appendix settings and
  // the offset table already filled in. The capabilities map goes from entity to capability id.
  CollectionLoader(Rows &rows, const ReconstructSettings &settings, std::map<long long, long long> capabilities)
      : rows_(rows), s_(settings), capabilities_(std::move(capabilities)) {}

  // Checks each group against the data before reading its records, and files the group's index row
  // under the capability of the time-line entity. The first group that does not fit ends the
  // collection with an error, and the rollback then undoes what was stored before it.
  void load(const std::string &data, const std::string &index) {
    const std::string name = s_.collection;
    if (index.size() < kIndexHeaderLength || (index.size() - kIndexHeaderLength) % sizeof(IndexRecord) != 0)
      return rows_.fail(name + ": the index file is no list of groups");
    const auto timeLine = capabilities_.find(s_.time_line_entity);
    if (timeLine == capabilities_.end())
      return rows_.fail(name + ": the measurement has no capability of the time-line entity");
    const long long H = s_.group_header_length, R = s_.record_length, F = s_.group_footer_length;
    for (size_t entry = kIndexHeaderLength; entry < index.size(); entry += sizeof(IndexRecord)) {
      const IndexRecord group = at<IndexRecord>(index, entry);
      // What remains between the group's header and footer must be a whole number of records. With
      // a header of 16, a footer of 8 and records of 40 bytes, a group of 104 bytes leaves 80,
      // which is 2 records; a length of 100 would be refused.
      const long long body = static_cast<long long>(group.group_length) - H - F;
      if (body <= 0 || body % R != 0 || group.data_offset + static_cast<size_t>(group.group_length) > data.size() ||
          at<std::uint32_t>(data, group.data_offset) != group.group)
        return rows_.fail(name + ": group " + std::to_string(group.group) + " does not match its index record");
      const long long n = body / R;
      // All record times are read first because the index row needs the first of them before any
      // sample is stored. Each record begins with its seconds and then its fraction, 4 bytes each.
      std::vector<Stamp> times(static_cast<size_t>(n));
      for (long long r = 0; r < n; r++) {
        const size_t record = group.data_offset + static_cast<size_t>(H + r * R);
        times[static_cast<size_t>(r)] = stamp(at<std::uint32_t>(data, record), at<std::uint32_t>(data, record + 4));
      }
      // The list's begin is the first record: the rebuild moves it back by
      // an interval (or to the previous group's end) for its request.
      rows_.index(group.group, timeLine->second, times[0], stamp(group.end_seconds, group.end_fraction), n);
      for (long long r = 0; r < n; r++) {
        const size_t values = group.data_offset + static_cast<size_t>(H + r * R + s_.record_time_length);
        for (int e = 0; e < s_.entity_count; e++)
          entity(data, values + static_cast<size_t>(s_.offset_table->offsets[e]), s_.entity_table[e],
                 times[static_cast<size_t>(r)]);
        // Set only after all entities of the record, so that each of them is compared with the
        // record before and not with its own. It carries over from one group to the next, and
        // starts at zero for each collection.
        previous_ = times[static_cast<size_t>(r)];
      }
    }
  }

 private:
  Stamp stamp(std::uint32_t seconds, std::uint32_t fraction) {
    // A fraction without matching nanoseconds sets the error and goes on with 0; the load is
    // rolled back in the end, so that substitute is not kept.
    const long long ns = fraction_to_nanoseconds(fraction);
    if (ns < 0) rows_.fail(std::string(s_.collection) + ": a fraction no nanoseconds give");
    return {seconds, static_cast<std::uint32_t>(ns < 0 ? 0 : ns)};
  }

  // A stamp of the record: later than the record before, which a stamp
  // kept to the second alone may not be.
  Stamp after_previous(Stamp t) const {
    // Only a stamp in the same second as the previous record is moved. After a record at 100 s and
    // 500 ns, a stamp of 100 s and 0 ns becomes 100 s and 501 ns, while one of 99 s stays. At
    // 999999999 ns there is no room left in the second, so it stays too.
    if (not_later(t, previous_) && t.seconds == previous_.seconds && previous_.nanoseconds < 999999999u)
      t.nanoseconds = previous_.nanoseconds + 1;
    return t;
  }

  // Chooses the layout by the entity's flags: slots with their own stamps, classes, or plain
  // values that all take the record's time. Timestamps are tested before classes, so a row with
  // both flags is read as slots.
  void entity(const std::string &data, size_t offset, const EntityTableRow &row, Stamp record) {
    if (row.flags & ENT_FIXED) return;  // the rebuild keeps its fixed value
    const auto found = capabilities_.find(row.entity_id);
    if (found == capabilities_.end()) return;  // not recorded: the rebuild's default stays
    const long long capability = found->second;
    const std::uint32_t t = row.type_code;
    const int width = type_code_width(t), c = row.value_count;
    if (row.flags & (ENT_TIMESTAMP | ENT_TIMESTAMP_FRACTION)) {
      const bool fraction = (row.flags & ENT_TIMESTAMP_FRACTION) != 0;
      // A slot is the seconds, the fraction if there is one, and then the value. With a value
      // width of 4 and a fraction it takes 12 bytes, the value at byte 8. One status word for the
      // entity follows all c slots, including those not filled.
      const size_t slot = static_cast<size_t>(width + (fraction ? 8 : 4));
      const std::uint32_t status =
          (row.flags & ENT_STATUS) ? at<std::uint32_t>(data, offset + c * slot) : 0u;
      for (int k = 0; k < c; k++) {
        const size_t p = offset + static_cast<size_t>(k) * slot;
        Stamp when{at<std::uint32_t>(data, p), 0};
        // A slot without a stamp is one the recorder did not fill.
        if (when.seconds == 0) break;
        if (fraction) when = stamp(when.seconds, at<std::uint32_t>(data, p + 4));
        // The rebuild moves a flagged stamp on by a second.
        if (status & 0x04000000u) when.seconds--;
        // The value is the last part of its slot, so its place is counted back from the slot's end
        // and holds with or without a fraction.
        rows_.sample(capability, value_at(data, p + slot - width, t), after_previous(when), status);
      }
      return;
    }
    if (row.flags & ENT_CLASSIFIER) return classifier(data, offset, row, capability, record);
    // A single status word follows the c values and goes with each of them.
    const std::uint32_t status =
        (row.flags & ENT_STATUS) ? at<std::uint32_t>(data, offset + static_cast<size_t>(c) * width) : 0u;
    for (int k = 0; k < c; k++)
      rows_.sample(capability, value_at(data, offset + static_cast<size_t>(k) * width, t), record, status);
  }

  // Classes: the rebuild sums all of them before the values (or the one
  // value it keeps); the samples given make both come out again.
  void classifier(const std::string &data, size_t offset, const EntityTableRow &row, long long capability,
                  Stamp record) {
    // The stored order is the sum if there is one, then the one kept value or all c values, then
    // the status. Whatever was kept, c samples go out with the same time, and their order tells
    // the class.
    const std::uint32_t t = row.type_code;
    const int width = type_code_width(t), c = row.value_count;
    const bool sum = (row.flags & ENT_CLASS_SUM) != 0, single = (row.flags & ENT_CLASS_SINGLE) != 0;
    size_t p = offset;
    const double total = sum ? value_at(data, p, t) : 0;
    if (sum) p += static_cast<size_t>(width);
    std::vector<double> values(static_cast<size_t>(c), 0.0);
    if (single) {
      // The one kept value belongs to class 1, and class 0 takes the rest of the sum. A sum of 10
      // with a kept value of 3 gives 7, 3 and zeros after them, which add up to 10 again.
      if (c > 1) values[1] = value_at(data, p, t);
      if (sum) values[0] = total - values[1];
      p += static_cast<size_t>(width);
    } else {
      double plain = 0;
      for (int k = 0; k < c; k++, p += static_cast<size_t>(width)) plain += values[static_cast<size_t>(k)] = value_at(data, p, t);
      // Classes kept whole but summed with their fractions: halves added to
      // as many classes as make up the difference keep each class's whole.
      double missing = sum ? total - plain : 0;
      // For kept classes 3, 2 and 1 with a sum of 7, the missing 1 is spread as two halves: 3.5,
      // 2.5 and 1. They add up to 7, and cut to whole numbers they are still 3, 2 and 1.
      for (int k = 0; k < c && missing >= 0.5; k++, missing -= 0.5) values[static_cast<size_t>(k)] += 0.5;
    }
    const std::uint32_t status = (row.flags & ENT_STATUS) ? at<std::uint32_t>(data, p) : 0u;
    for (double v : values) rows_.sample(capability, v, record, status);
  }

  Rows &rows_;
  const ReconstructSettings &s_;
  std::map<long long, long long> capabilities_;
  Stamp previous_;
};

// The number after an opening tag from position on; false without it.
bool number_after(const std::string &text, size_t from, size_t to, const char *tag, std::string *value) {
  // A from of npos finds nothing and gives false, so load_events can pass the position of a
  // missing begin or end tag unchecked. A tag at or past to belongs to a later element and counts
  // as missing.
  const size_t p = text.find(tag, from);
  if (p == std::string::npos || p >= to) return false;
  const size_t begin = p + std::strlen(tag), end = text.find('<', begin);
  if (end == std::string::npos) return false;
  *value = text.substr(begin, end - begin);
  return true;
}

// The events of cv2app's get_trigger_record_data reply as event rows of the
// measurement's CUT triggers.
void load_events(Rows &rows, const std::string &reply, long long measurement) {
  // Two queries fill this map because pairs returns two columns at a time. The first runs by
  // falling id and later rows overwrite earlier ones, so an entity with several triggers keeps the
  // lowest id.
  std::map<long long, std::pair<long long, long long>> triggers;  // entity: trigger, type
  for (const auto &row : rows.pairs("SELECT Id, Entity FROM Trigger WHERE Collection = 'CUT' AND MeasurementId = " +
                                    std::to_string(measurement) + " ORDER BY Id DESC"))
    triggers[row.second] = {row.first, 0};
  for (const auto &row : rows.pairs("SELECT Id, Type FROM Trigger WHERE Collection = 'CUT' AND MeasurementId = " +
                                    std::to_string(measurement)))
    for (auto &t : triggers)
      if (t.second.first == row.first) t.second.second = row.second;
  for (size_t event = reply.find("<entity id='"); event != std::string::npos; event = reply.find("<entity id='", event + 1)) {
    const size_t end = reply.find("</entity>", event);
    std::string number, value, flags, bs, bns, es, ens;
    const size_t begin = reply.find("<begin>", event), finish = reply.find("<end>", event);
    if (end == std::string::npos || !number_after(reply, event, end, "<number>", &number) ||
        !number_after(reply, event, end, "<value>", &value) || !number_after(reply, event, end, "<flags>", &flags) ||
        !number_after(reply, begin, end, "<seconds>", &bs) || !number_after(reply, begin, end, "<nanoseconds>", &bns) ||
        !number_after(reply, finish, end, "<seconds>", &es) || !number_after(reply, finish, end, "<nanoseconds>", &ens))
      return rows.fail("an event of the reply lacks a field");
    // The reply's number is the trigger's entity plus the event's channel
    // in the high half; the translator's entities carry their phase there
    // already, with the channel 0.
    const std::uint32_t n = static_cast<std::uint32_t>(std::atoll(number.c_str()));
    // The whole number is tried first, then its low 16 bits. The number 131077 is 2 * 65536 + 5:
    // if there is a trigger of entity 131077, it is used with channel 0, otherwise the trigger of
    // entity 5 with channel 2.
    long long channel = 0;
    auto trigger = triggers.find(n);
    if (trigger == triggers.end()) {
      trigger = triggers.find(n & 0xFFFF);
      channel = n >> 16;
    }
    if (trigger == triggers.end()) return rows.fail("no CUT trigger of number " + std::to_string(n));
    // Whole nanoseconds in 64 bits make the difference simple across a second's edge: from 10 s
    // 900000000 ns to 11 s 100000000 ns is 0 s 200000000 ns.
    const long long b = std::atoll(bs.c_str()) * 1000000000LL + std::atoll(bns.c_str());
    const long long e = std::atoll(es.c_str()) * 1000000000LL + std::atoll(ens.c_str());
    const Stamp start{static_cast<std::uint32_t>(b / 1000000000LL), static_cast<std::uint32_t>(b % 1000000000LL)};
    const Stamp duration{static_cast<std::uint32_t>((e - b) / 1000000000LL),
                         static_cast<std::uint32_t>((e - b) % 1000000000LL)};
    rows.event(trigger->second.first, trigger->second.second, start, duration, std::atoll(flags.c_str()),
               std::strtod(value.c_str(), nullptr), channel);
  }
}

}  // namespace

long long fraction_to_nanoseconds(unsigned fraction) {
  // The fraction counts 2^32 parts of a second, and the factor is nearly 10^9 / 2^32. Half a
  // second, 2147483648, gives the guess 500000000, and 499999997 to 500000003 are tried. Only an
  // exact match through nanoseconds_to_fraction counts, so that the rebuild writes the same
  // fraction again. There are about four fractions to each nanosecond, so many have no match and
  // give -1.
  const long long guess = static_cast<long long>(std::floor(fraction * 0.2328306437));
  for (long long ns = guess - 3; ns <= guess + 3; ns++)
    if (ns >= 0 && ns < 1000000000LL && nanoseconds_to_fraction(static_cast<std::uint32_t>(ns)) == fraction) return ns;
  return -1;
}

std::string unpack_kept_week(const std::string &folder) {
  // An existing folder is no error, and files of the same name in it are replaced by tar. The
  // command needs tar with xz support on the path.
  std::filesystem::create_directories(folder);
  const std::string command =
      "tar -xJf " + quoted(std::string(PQ_CORPUS_DIR) + "/en50160_week.tar.xz") + " -C " + quoted(folder);
  return std::system(command.c_str()) == 0 ? "" : "cannot unpack the kept week: " + command;
}

Stored store_week(const std::string &database, const std::string &kept, const std::string &short_name,
                  const std::string &name, int version, const std::string &files) {
  Stored result;
  {
    // The inner block ends the life of rows, and with it the rollback and the closing of the
    // connection, before the result is returned.
    Rows rows(database, !files.empty());
    long long measurement = -1;
    // The id is selected twice only because pairs reads two columns. Without a matching row
    // measurement stays -1, which no step below uses because of the error set next.
    for (const auto &row : rows.pairs("SELECT Id, Id FROM Measurement WHERE Name = '" + name + "' AND Version = '" +
                                      std::to_string(version) + "'"))
      measurement = row.first;
    if (measurement < 0) rows.fail("no measurement " + name + " " + std::to_string(version));
    const std::string m = std::to_string(measurement);
    // What the recorder stored before it was stopped goes first.
    const std::string ofCapabilities = " WHERE CapabilityId IN (SELECT Id FROM Capability WHERE MeasurementId = " + m + ")";
    // Only the recorded rows go. The Capability and Trigger rows must stay, since the new rows
    // refer to their ids.
    if (rows.error.empty())
      for (const char *table : {"Data", "Indices", "Record"}) rows.exec(std::string("DELETE FROM ") + table + ofCapabilities);
    if (rows.error.empty()) rows.exec("DELETE FROM Event WHERE TriggerId IN (SELECT Id FROM Trigger WHERE MeasurementId = " + m + ")");
    for (const KeptType &type : kKeptTypes) {
      if (!rows.error.empty()) break;
      ReconstructSettings *settings = reconstruct_settings_of(type.kind);
      // The offset table is made only once the appendix settings were found, and the loader relies
      // on both.
      if (!retrieve_appendix_settings(settings) || !create_offset_table(settings)) {
        rows.fail(std::string(type.data) + ": no record layout (the appendix file)");
        break;
      }
      std::map<long long, long long> capabilities;  // entity: the first capability filing it
      // Falling ids make the lowest id the last one written for its entity: with capabilities 9
      // and 4 for one entity, 4 stays.
      for (const auto &row : rows.pairs("SELECT Entity, Id FROM Capability WHERE Collection = '" +
                                        std::string(type.data) + "' AND MeasurementId = " + m + " ORDER BY Id DESC"))
        capabilities[row.first] = row.second;
      const std::string base = kept + "/" + short_name + ".";
      CollectionLoader(rows, *settings, capabilities).load(read_all(base + type.data), read_all(base + type.index));
    }
    if (rows.error.empty()) load_events(rows, read_all(kept + "/cut_reply.xml"), measurement);
    // The commit must come before the file storage, which reads the capabilities over a connection
    // of its own. Any error up to here skips it and leaves the rollback to the destructor.
    if (rows.error.empty()) rows.commit();
    if (rows.error.empty() && !files.empty()) rows.fail(store_in_files(database, files, name, version, rows.held()));
    result.values = rows.values;
    result.groups = rows.groups;
    result.events = rows.events;
    // Copied while rows still exists; whatever its destructor meets afterwards is not reported.
    result.error = rows.error;
  }
  return result;
}

}  // namespace week_loader
