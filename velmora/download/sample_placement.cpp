/*
 * Puts the samples of one reply at their byte positions in a frame of fixed-length records.
 * retrieve_time_line has to fill the frame's time line first, because the placement compares each
 * sample's stamp with it. capability_parse_collection_data then reads sample after sample and
 * gives each to capability_parse_sample, which has find_record_properties work out the position
 * and picks a store routine by the row's flags. That routine also takes the rest of the entity's
 * run from the reply, so the loop goes on behind it. The record hint and the entity index are
 * shared by the whole process, so two placements must not run at once.
 */
#include "sample_placement.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "reconstruct_trace.h"
#include "record_data_download.h"
#include "record_group_build.h"
#include "shell/profiler.h"

namespace {

enum { kSecondPass = 2 };

// The record found last. It outlives a reply, so prepare_record_index checks it against the
// current time line before using it.
int record_hint = 0;

// The row of each entity id of the table a reply is being placed with, so
// that a sample finds its slot without a search of the table; built when
// the placement of a reply starts and dropped when it ends, since a table
// may change between two replies.
struct EntityRows {
  // The table and row count the index was built from; a null table means there is no index.
  const EntityTableRow *table = nullptr;
  int count = 0;
  std::vector<int> row_of_id;  // -1 where no row has the id
};
EntityRows entity_rows;
// Ids up to this size get a slot each; a table with larger ones is searched.
const std::uint32_t kLargestIndexedId = 1u << 16;

// The row a sample of entity id goes to: the row at id - 1 when it carries
// the id, else the first row that does; -1 for none.
int search_entity_row(const ReconstructSettings *settings, std::uint32_t id) {
  // Id 0 is kept out first, as id - 1 would wrap around to a huge index.
  if (id >= 1 && id <= static_cast<std::uint32_t>(settings->entity_count) &&
      settings->entity_table[id - 1].entity_id == id)
    return static_cast<int>(id - 1);
  for (int k = 0; k < settings->entity_count; k++)
    if (settings->entity_table[k].entity_id == id) return k;
  return -1;
}

// Starts from an empty index, so that each early return leaves entity_row to search the table.
void index_entity_rows(const ReconstructSettings *settings) {
  entity_rows = EntityRows{};
  if (!settings->entity_table || settings->entity_count <= 0) return;
  std::uint32_t largest = 0;
  for (int k = 0; k < settings->entity_count; k++) largest = std::max(largest, settings->entity_table[k].entity_id);
  // One id of 65536 or more leaves the whole table to the search, which bounds the index however
  // sparse the ids are.
  if (largest >= kLargestIndexedId) return;
  std::vector<int> &rows = entity_rows.row_of_id;
  rows.assign(largest + 1, -1);
  // As the search finds them: the first row with an id, unless the row at
  // id - 1 carries it.
  for (int k = settings->entity_count - 1; k >= 0; k--) rows[settings->entity_table[k].entity_id] = k;
  // With the ids 2, 2, 7 the backward loop leaves row 0 for id 2, and this loop puts row 1 there,
  // the row search_entity_row would return.
  for (int k = 0; k < settings->entity_count; k++)
    if (settings->entity_table[k].entity_id == static_cast<std::uint32_t>(k + 1)) rows[k + 1] = k;
  // Set last, since entity_row uses the rows as soon as the table and count match.
  entity_rows.table = settings->entity_table;
  entity_rows.count = settings->entity_count;
}

int entity_row(const ReconstructSettings *settings, std::uint32_t id) {
  // Only the pointer and the count are compared, so the ids in the table must not change while an
  // index stands.
  if (entity_rows.table != settings->entity_table || entity_rows.count != settings->entity_count || !entity_rows.table)
    return search_entity_row(settings, id);
  // An id above the largest indexed one has no row, the same answer as from the search.
  return id < entity_rows.row_of_id.size() ? entity_rows.row_of_id[id] : -1;
}

// Ends the profiler event on every return path of the enclosing function. Only the pointer to the
// name is kept, so it must outlive the object, as a literal does.
struct Profiled {
  const char *name;
  explicit Profiled(const char *n) : name(n) { profiler_event_begin(name); }
  ~Profiled() { profiler_event_end(name); }
};

// a <= b for (seconds, nanoseconds) pairs.
bool not_later(std::uint32_t s, std::uint32_t ns, const TimeLineEntry &t) {
  return s < t.seconds || (s == t.seconds && ns <= t.nanoseconds);
}
bool earlier_entry(const TimeLineEntry &t, std::uint32_t s, std::uint32_t ns) {
  return t.seconds < s || (t.seconds == s && t.nanoseconds < ns);
}

// A record takes the stamps after the entry before it, up to and including its own. With entries
// at 10, 20 and 30 s, a stamp of 10 s gives record 0, 10.5 s gives record 1, and 30.5 s gives 0 as
// the result with *record untouched.
int search_consecutively(const ReconstructionFrame *frame, std::uint32_t s, std::uint32_t ns, int *record) {
  for (int r = 0; r < frame->record_count; r++)
    if (not_later(s, ns, frame->time_line[r])) {
      *record = r;
      return 1;
    }
  return 0;
}

// Gives the same record as the consecutive search, provided the time line ascends.
int search_binary(const ReconstructionFrame *frame, std::uint32_t s, std::uint32_t ns, int lo, int hi, int *record) {
  while (hi - lo > 1) {
    const int m = lo + (hi - lo) / 2;
    if (not_later(s, ns, frame->time_line[m]))
      hi = m;
    else
      lo = m;
  }
  // The loop compares only entries strictly between lo and hi, so entry 0 and entry n - 1 may
  // still be untested. Trying lo first catches a stamp at or before entry 0; a stamp that hi fails
  // too lies beyond the last record.
  for (int r : {lo, hi})
    if (not_later(s, ns, frame->time_line[r])) {
      *record = r;
      return 1;
    }
  return 0;
}

// Both stores move position on, so the caller's value lands directly behind the stamp, whose
// length depends on the fraction flag.
void store_stamp(char *area, int *position, const BinarySample &s, std::uint32_t flags) {
  capability_store_reconstructed_dword_value(area, position, 5, s.seconds);
  if (flags & ENT_TIMESTAMP_FRACTION)
    capability_store_reconstructed_dword_value(area, position, 5, nanoseconds_to_fraction(s.nanoseconds));
}

}  // namespace

void reset_record_index_hint(void) { record_hint = 0; }

// Entry 0 becomes the last sample read that is not later than the listed begin, and the samples
// after it fill the other entries. With three records, a begin of 100 s and samples at 98, 100,
// 101 and 102 s, the line is 100, 101, 102. The result is 0 when the reply ends before the line is
// full.
int retrieve_time_line(ReplyParseState *state, ReconstructionFrame *frame, const ReconstructSettings *settings) {
  Profiled p("CD: retrieve_time_line");
  auto sample = std::make_unique<SampleBuffer>();
  const int n = frame->record_count;
  const TimeLineEntry begin{frame->window.listed_seconds, frame->window.listed_nanoseconds};
  int filled = 0, result = 0;
  // The recorder's entity order is not fixed: the time-line samples are
  // taken wherever they stand in the reply.
  while (parsing_get_next_record(frame, state, sample.get())) {
    const BinarySample &s = sample->current;
    if (static_cast<std::uint32_t>(s.entity) != settings->time_line_entity) continue;
    if (not_later(s.seconds, s.nanoseconds, begin)) {
      frame->time_line[0] = {s.seconds, s.nanoseconds};
      // Counted once only: further samples up to the begin overwrite entry 0 and take no new one.
      if (filled == 0) {
        filled = 1;
        // A single record's line is complete now, but reading goes on, as a later sample up to the
        // begin may still replace the entry.
        if (n < 2) result = 1;
      }
    } else if (filled < n) {
      // When no sample stood at or before the begin, the first later one takes entry 0.
      frame->time_line[filled++] = {s.seconds, s.nanoseconds};
      if (filled == n) {
        result = 1;
        break;
      }
    } else {
      // Reached only with fewer than two records, since filling the last entry of a longer line
      // leaves the loop above.
      result = 1;
      break;
    }
  }
  return result;
}

int prepare_record_index(const ReconstructionFrame *frame, std::uint32_t s, std::uint32_t ns, int pass, int *record) {
  const int n = frame->record_count;
  const int h = record_hint;
  int found = 0;
  // Spares the search when the sample belongs to the record after the last one found: after record
  // 4, a stamp later than entry 4 and not later than entry 5 gives record 5. The bounds on h also
  // turn away a hint left by a longer time line.
  if (h > 0 && h < n - 1 && earlier_entry(frame->time_line[h], s, ns) && not_later(s, ns, frame->time_line[h + 1])) {
    *record = h + 1;
    found = 1;
  } else if (pass == kSecondPass && n > 15) {
    found = search_binary(frame, s, ns, 0, n - 1, record);
  } else {
    found = search_consecutively(frame, s, ns, record);
  }
  // A stamp outside the time line leaves the hint where it was.
  if (found) record_hint = *record;
  return found;
}

// The position counts the group header and the record time length once, then the whole records
// before this one, then the entity's offset. With lengths 100 and 40, records of 24 bytes, record
// 2 and offset 8 it is 100 + 40 + 48 + 8 = 196. A sample with no record or no entity row is traced
// and gives 0.
int find_record_properties(ReconstructionFrame *frame, const ReconstructSettings *settings, SampleBuffer *sample,
                           int pass, int *record, int *entity, int *position) {
  BinarySample &s = sample->current;
  if (!prepare_record_index(frame, s.seconds, s.nanoseconds, pass, record)) {
    reconstruct_log_sample_note(&s, "Timestamp beyond boundaries");
    reconstruct_log_error("prepare_record_index returned error.");
    reconstruct_log_error("find_record_properties returned error.");
    return 0;
  }
  const int e = entity_row(settings, static_cast<std::uint32_t>(s.entity));
  if (e < 0) {
    reconstruct_log_sample_note(&s, "EntityId not found in entity table");
    reconstruct_log_error("prepare_entity_index returned error.");
    reconstruct_log_error("find_record_properties returned error.");
    return 0;
  }
  *entity = e;
  // s refers into the caller's sample buffer, so the store routine sees the shifted seconds.
  if (s.status & 0x04000000u) {
    // After the record was chosen: only a stored time stamp moves.
    s.seconds++;
    reconstruct_log_sample_note(&s, "Note: timestamp shifted by 1 sec.");
  }
  *position = settings->group_header_length + settings->record_time_length + *record * settings->record_length +
              settings->offset_table->offsets[e];
  return 1;
}

int capability_store_entity_time_and_value(ReplyParseState *state, SampleBuffer *sample, ReconstructionFrame *frame,
                                           const EntityTableRow *row, int position) {
  if (!sample || !row) {
    reconstruct_log_error("capability_store_entity_time_and_value input data error.");
    return 0;
  }
  char *area = frame->data;
  // Copied before parsing_array_run gets the same sample buffer, so the status stored at the end
  // is the first sample's.
  const std::uint32_t status = sample->current.status;
  // The first sample as the step left it (its seconds may have been
  // shifted), the rest of the entity's run where it lies in the reply.
  store_stamp(area, &position, sample->current, row->flags);
  capability_store_reconstructed_double_value(area, &position, row->type_code, sample->current.value);
  std::int32_t first = 0;
  // One value less than the row holds is asked for, as the first is already in the sample buffer.
  const int run = parsing_array_run(state, sample, row->value_count > 1 ? row->value_count - 1 : 0, &first);
  capability_store_reconstructed_reply_stamped_values(area, &position, row->type_code,
                                                      (row->flags & ENT_TIMESTAMP_FRACTION) != 0,
                                                      state->buffer + first, run);
  int stored = 1 + run;
  if (stored < row->value_count) reconstruct_log_text("ENT_TIMESTAMP: Not enough samples received");
  for (; stored < row->value_count; stored++) {
    // A missing value still takes its full width, a zero stamp and the fixed value, so that the
    // status behind it keeps its place.
    BinarySample zero{};
    store_stamp(area, &position, zero, row->flags);
    capability_store_reconstructed_double_value(area, &position, row->type_code, row->fixed_value);
  }
  if (row->flags & ENT_STATUS) capability_store_reconstructed_dword_value(area, &position, 5, status);
  return 1;
}

// The slot holds the sum if asked for, then all values or a single one, then the status if asked
// for. With four values expected, 1, 2 and 3 received and a fixed value of 0.5, the sum is 6.5.
int capability_process_class_entity(ReplyParseState *state, SampleBuffer *sample, ReconstructionFrame *frame,
                                    const EntityTableRow *row, int position) {
  if (!sample || !row) {
    reconstruct_log_error("capability_process_class_entity input data error.");
    return 0;
  }
  char *area = frame->data;
  const bool single = (row->flags & ENT_CLASS_SINGLE) != 0;
  const std::uint32_t status = sample->current.status;
  int sumAt = -1;
  if (row->flags & ENT_CLASS_SUM) {
    // The sum stands before the values but is known only after them: a 0.0 moves position past its
    // place, and the last store overwrites it.
    sumAt = position;
    capability_store_reconstructed_double_value(area, &position, row->type_code, 0.0);
  }
  double sum = 0;
  int k = 0;
  bool singleStored = false;
  if (row->value_count > 0) {
    const double firstValue = sample->current.value;
    std::int32_t first = 0;
    const int run = parsing_array_run(state, sample, row->value_count - 1, &first);
    const char *records = state->buffer + first;
    sum += firstValue;
    for (int j = 0; j < run; j++) {
      double value;
      // Copied bytewise, as a value at offset 4 of a packed record need not be aligned for a
      // double.
      std::memcpy(&value, records + j * kBinaryRecordSize + 4, 8);
      sum += value;
    }
    if (!single) {
      capability_store_reconstructed_double_value(area, &position, row->type_code, firstValue);
      capability_store_reconstructed_reply_values(area, &position, row->type_code, records, run);
    } else if (run > 0) {
      // The second value is the one a single-value class keeps.
      int at = position;
      // Stored through a copy of position, which moves past the single slot once, further down,
      // whether or not a value came.
      capability_store_reconstructed_reply_values(area, &at, row->type_code, records, 1);
      singleStored = true;
    }
    k = 1 + run;
  }
  if (k < row->value_count) reconstruct_log_text("ENT_CLASSIFIER: Not enough samples received");
  for (int missing = k; missing < row->value_count; missing++) {
    // Missing values count in the sum with the fixed value, even when only a single value is
    // stored.
    sum += row->fixed_value;
    if (!single) capability_store_reconstructed_double_value(area, &position, row->type_code, row->fixed_value);
  }
  if (single) {
    // Without a second value the slot takes the fixed value; the first one received counts only in
    // the sum.
    if (!singleStored) {
      int at = position;
      capability_store_reconstructed_double_value(area, &at, row->type_code, row->fixed_value);
    }
    position += type_code_width(row->type_code);
  }
  if (row->flags & ENT_STATUS) capability_store_reconstructed_dword_value(area, &position, 5, status);
  if (sumAt >= 0) capability_store_reconstructed_double_value(area, &sumAt, row->type_code, sum);
  return 1;
}

int capability_process_value_entity(ReplyParseState *state, SampleBuffer *sample, ReconstructionFrame *frame,
                                    const EntityTableRow *row, int position, int record) {
  if (!sample || !row) {
    reconstruct_log_error("capability_process_value_entity input data error.");
    return 0;
  }
  char *area = frame->data;
  // All of the record's samples are taken, the latest of them kept (at most
  // kSamplesBackup): samples left behind would start a store of their own
  // that put fixed values over the latest values kept here. They are stored
  // from where they lie in the reply.
  const double firstValue = sample->current.value;
  std::uint32_t status = sample->current.status;
  std::int32_t first = 0;
  const int run = parsing_timed_array_run(frame, state, sample, record, &first);
  const char *records = state->buffer + first;
  // The status follows the latest sample of the record, at offset 20 of its binary record; without
  // a run the first sample's stays.
  if (run > 0) std::memcpy(&status, records + (run - 1) * kBinaryRecordSize + 20, 4);
  const int c = std::max(row->value_count, 0);
  // Provided kSamplesBackup does not cut it, five samples for three values (run 4) keep the last
  // three, all from the run, and the first value is dropped. Three samples for five values (run 2)
  // store the first value, both of the run and two fixed values.
  const int kept = std::min({run + 1, static_cast<int>(kSamplesBackup), c});
  const int keptFromRun = std::min(kept, run);
  if (kept > keptFromRun) capability_store_reconstructed_double_value(area, &position, row->type_code, firstValue);
  capability_store_reconstructed_reply_values(area, &position, row->type_code,
                                              records + (run - keptFromRun) * kBinaryRecordSize, keptFromRun);
  if (kept < c) reconstruct_log_text("ENT_VALUE: Not enough samples received");
  capability_store_reconstructed_repeated_value(area, &position, row->type_code, row->fixed_value, c - kept);
  if (row->flags & ENT_STATUS) capability_store_reconstructed_dword_value(area, &position, 5, status);
  return 1;
}

int capability_parse_sample(ReplyParseState *state, ReconstructionFrame *frame, const ReconstructSettings *settings,
                            SampleBuffer *sample, int pass) {
  Profiled p("CD: capability_parse_sample");
  int r = 0, e = 0, position = 0;
  if (!find_record_properties(frame, settings, sample, pass, &r, &e, &position)) return 0;
  if (frame->counters) {
    // Counts calls, not samples: the run that a store routine takes along adds nothing.
    std::int8_t &count = frame->counters[static_cast<size_t>(r) * settings->entity_count + e];
    if (count < 127) count++;  // a wrapped counter would read "no sample"
  }
  // The order of the tests decides for a row with several flags: a time stamp flag goes before the
  // classifier, and both before the fixed flag.
  const EntityTableRow *row = &settings->entity_table[e];
  if (row->flags & (ENT_TIMESTAMP | ENT_TIMESTAMP_FRACTION))
    return capability_store_entity_time_and_value(state, sample, frame, row, position);
  if (row->flags & ENT_CLASSIFIER) return capability_process_class_entity(state, sample, frame, row, position);
  if (row->flags & ENT_FIXED) {
    reconstruct_log_sample_note(&sample->current, "ENT_FIXED: sample for fixed entity");
    return 0;
  }
  return capability_process_value_entity(state, sample, frame, row, position, r);
}

int capability_parse_collection_data(ReplyParseState *state, ReconstructionFrame *frame,
                                     const ReconstructSettings *settings) {
  Profiled p("CD: capability_parse_collection_data");
  if (!settings || !frame || frame->record_count <= 0) {
    reconstruct_log_error("capability_parse_collection_data input data error.");
    return 0;
  }
  auto sample = std::make_unique<SampleBuffer>();
  reconstruct_log_text("Reconstructing...");
  // Built before the first sample is placed, since every sample looks up its row through it.
  index_entity_rows(settings);
  int placed = 0;
  // A dropped sample is no failure of the group, wherever it stands.
  while (parsing_get_next_record(frame, state, sample.get()))
    if (capability_parse_sample(state, frame, settings, sample.get(), kSecondPass)) placed++;
  // Later direct calls of capability_parse_sample search the table again instead of using rows
  // that may be out of date.
  entity_rows = EntityRows{};
  reconstruct_log_text("\nReconstruction done.");
  return placed > 0 ? 1 : 0;
}
