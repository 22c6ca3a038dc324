/*
 * Fetches the samples of record groups from the recorder and steps through the 24-byte binary
 * records that follow the reply's XML part. ForwardData carries the state between groups: at most
 * one request still out, and one held reply with the owner and group it belongs to. A download
 * takes the held reply when it matches, otherwise asks and waits, and then sends the next group's
 * request ahead. The caller stores the returned length in the parse state and runs parsing_init
 * before any other parsing step, since that finds where the records begin.
 */
#include "record_data_download.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/cv1_active_measurement.h"
#include "commands/cv1_frame.h"
#include "link/cv2_exchange.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "shell/profiler.h"
#include "xml/xml_formatter.h"

namespace {

// The binary records begin directly after this tag. The array includes a NUL, so its searched
// length is sizeof minus 1.
const char kClosingTag[] = "</command_set_result>";
// read_from_cv2 wants this much room left over.
const int kReadMargin = 64 * 1024;

// The child position is 1-based and 0 means failure, which becomes a null node here so that
// callers can chain on it.
kxp_form_node *add(kxp_form_node *node, const char *name, const char *text) {
  int position = kxp_form_add_child(node, name, text);
  return position ? node->children[position - 1] : nullptr;
}

bool add_time(kxp_form_node *time, const char *edge, std::uint32_t seconds, std::uint32_t nanoseconds) {
  // Sixteen bytes are enough for the largest 32-bit value, 10 digits and the NUL.
  char s[16], ns[16];
  std::snprintf(s, sizeof s, "%u", seconds);
  std::snprintf(ns, sizeof ns, "%u", nanoseconds);
  kxp_form_node *node = add(time, edge, "");
  return node && add(node, "seconds", s) && add(node, "nanoseconds", ns);
}

// Copies field by field because the records follow text of varying length and may lie unaligned.
// The caller must have checked that 24 bytes are left at the cursor.
void read_sample(const ReplyParseState *state, BinarySample *sample) {
  const char *p = state->buffer + state->cursor;
  std::memcpy(&sample->entity, p, 4);  // little-endian, as the recorder sends
  std::memcpy(&sample->value, p + 4, 8);
  std::memcpy(&sample->seconds, p + 12, 4);
  std::memcpy(&sample->nanoseconds, p + 16, 4);
  std::memcpy(&sample->status, p + 20, 4);
}

// A whole record at the cursor: the reply's length bounds every step, so a
// reply that ends without its closing record ends the sequence there.
bool record_at_cursor(const ReplyParseState *state) {
  // The sum is widened so that it cannot overflow. With a length of 1000 a cursor of 976 still
  // holds a record, 977 does not.
  return state->buffer && state->cursor >= state->records &&
         static_cast<long long>(state->cursor) + kBinaryRecordSize <= state->length;
}

// Strictly later: equal times give false, so a sample exactly on a record's time stamp still
// belongs to that record.
bool later(std::uint32_t s1, std::uint32_t ns1, std::uint32_t s2, std::uint32_t ns2) {
  return s1 > s2 || (s1 == s2 && ns1 > ns2);
}

int group_records(const IndexRecord &index, const ReconstructSettings *settings) {
  // For CUT, with a header of 5, a footer of 4 and records of 35 bytes, a group of 79 bytes leaves
  // 70 and gives 2 records. A remainder smaller than a record is dropped, and a record length not
  // yet filled in gives 0 instead of a division by zero.
  long long rest = static_cast<long long>(index.group_length) - settings->group_header_length -
                   settings->group_footer_length;
  return rest > 0 && settings->record_length > 0 ? static_cast<int>(rest / settings->record_length) : 0;
}

}  // namespace

int record_reply_capacity(const ReconstructSettings *settings, int recordCount) {
  // Starts at 1 to leave one spare 24-byte slot per record. Fixed entities add nothing, and an
  // entity with a value count of 0 still counts as one.
  long long values = 1;
  for (int e = 0; e < settings->entity_count; e++)
    if (!(settings->entity_table[e].flags & ENT_FIXED)) values += std::max(1, settings->entity_table[e].value_count);
  // Example: 4001 values over 600 records take 4001 * 600 * 24 = 57614400 bytes, and the two
  // margins bring that to 57745472. The 64-bit arithmetic keeps large groups from overflowing
  // before the bound is applied.
  long long wanted = values * std::max(recordCount, 1) * kBinaryRecordSize + 2LL * kReadMargin;
  // The bound is a setting read from the program's file: asked only when a
  // group wants more than the buffer every group gets anyway.
  if (wanted <= kRecordReplySize) return kRecordReplySize;
  long long bound = Cv2_MaxReplySize();
  // The configured bound can limit the size but not push it below kRecordReplySize.
  return static_cast<int>(std::min(wanted, std::max<long long>(bound, kRecordReplySize)));
}

int capability_render_record_data_request(char *destination, int size, const char *name, int version,
                                          const GroupWindowRecord *window, const ReconstructSettings *settings) {
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("GETRECORDDATA", "get_capability_record_data",
                                        "command that reads measured data", 1, &command);
  char versionText[16];
  std::snprintf(versionText, sizeof versionText, "%d", version);
  // From here on built carries the first failure through: each later step is skipped once it is
  // false, and the tree is still freed at the end.
  bool built = root && add(command, "reply_type", "binary_xml");
  kxp_form_node *measurement = built ? add(command, "measurement", "") : nullptr;
  built = measurement && add(measurement, "name", name) && add(measurement, "version", versionText);
  kxp_form_node *time = built ? add(command, "time", "") : nullptr;
  // The interval begins at the window's request time and ends at its end time.
  built = time && add_time(time, "begin", window->request_seconds, window->request_nanoseconds) &&
          add_time(time, "end", window->end_seconds, window->end_nanoseconds);
  kxp_form_node *format = built ? add(command, "format_spec", "") : nullptr;
  built = format != nullptr;
  static const char *const fields[][2] = {{"value", "0"}, {"status", "1"}, {"seconds", "2"}, {"nanoseconds", "3"}};
  for (const auto &field : fields) {
    kxp_form_node *node = built ? add(format, "field", field[0]) : nullptr;
    // The first string of a pair is the field's text, the second its id.
    built = node && kxp_form_add_attribute(node, "id", field[1]) > 0;
  }
  kxp_form_node *collection = built ? add(command, "collection", "") : nullptr;
  built = collection && kxp_form_add_attribute(collection, "id", "0") > 0 &&
          add(collection, "name", settings->collection);
  int length = 0;
  if (built) {
    int written = kxp_form_output_all(root, destination, size, 1);
    // The written count includes the terminating NUL, so a count of 1 is an empty document and is
    // treated as a failure.
    length = written > 1 ? written - 1 : 0;
  }
  if (!built || length == 0) std::fputs("\nError creating structure\n", stderr);
  if (root) kxp_form_free_all(root);
  return length;
}

int capability_retrieve_collection_data(const ReconstructionFrame *frame, const char *name, int version,
                                        const ReconstructSettings *settings, ReplyParseState *state) {
  profiler_event_begin("CD: capability_retrieve_collection_data");
  // Stays 0 when the request cannot be built, and then nothing is sent.
  int result = 0;
  // The request is rendered into the same buffer that will receive the reply, so whatever the
  // state held before is overwritten. The frame's window must already describe the wanted group.
  int length = capability_render_record_data_request(state->buffer, state->capacity, name, version, &frame->window,
                                                     settings);
  if (length > 0) {
    profiler_event_begin("CD: talk_to_cv2");
    // The exchange may move and grow the block: the state follows it.
    result = talk_to_cv2(emul_tab[1].host, Cv2_RecorderPort(), &state->buffer, length, state->capacity);
    profiler_event_end("CD: talk_to_cv2");
    // A reply longer than the old capacity means that the block has grown, so the recorded
    // capacity is raised to match it.
    if (result > state->capacity) state->capacity = result;
  }
  profiler_event_end("CD: capability_retrieve_collection_data");
  return result;
}

namespace {

// The names are cut to the owner's array sizes, in the same way for each owner built here, so
// stored and fresh owners compare alike.
GroupOwner owner_of(const char *name, int version, const ReconstructSettings *settings) {
  GroupOwner owner{};
  std::snprintf(owner.name, sizeof owner.name, "%s", name);
  owner.version = version;
  std::snprintf(owner.collection, sizeof owner.collection, "%s", settings->collection);
  return owner;
}

bool same_owner(const GroupOwner &owner, const GroupOwner &other) {
  return owner.version == other.version && std::strcmp(owner.name, other.name) == 0 &&
         std::strcmp(owner.collection, other.collection) == 0;
}

bool same_group(const IndexRecord &index, const GroupWindowRecord &window, const IndexRecord &otherIndex,
                const GroupWindowRecord &otherWindow) {
  // Compares whole records byte by byte, so a group whose index record has changed since the
  // request, for instance in group_length, no longer matches and is asked for again.
  return std::memcmp(&index, &otherIndex, sizeof index) == 0 && std::memcmp(&window, &otherWindow, sizeof window) == 0;
}

// The held reply is this owner's reply of this group.
bool held_for(const ForwardData *forward, const GroupOwner &owner, const IndexRecord &index,
              const GroupWindowRecord &window) {
  return forward->held && forward->held_too && same_owner(forward->held_owner, owner) &&
         same_group(forward->held_index, forward->held_window, index, window);
}

// The request out asks for this owner's group.
bool pending_for(const ForwardData *forward, const GroupOwner &owner, const IndexRecord &index,
                 const GroupWindowRecord &window) {
  // The sent flag has to be tested first: the pending fields keep their old contents after the
  // reply has been collected.
  return forward->request_sent && same_owner(forward->pending_owner, owner) &&
         same_group(forward->pending_index, forward->pending_window, index, window);
}

// Renders and sends the request for a group; what it asks for goes with its
// connection into forward.
int send_request_ahead(const char *name, int version, const ReconstructSettings *settings, const IndexRecord &index,
                       const GroupWindowRecord &window, ForwardData *forward, int *connection) {
  profiler_event_begin("CD: capability_send_request_for_collection_data");
  *connection = 0;
  // Rendered into the separate reply block, because the parse state's buffer may hold samples that
  // are still to be parsed.
  int length = capability_render_record_data_request(reply, kLegacyReplySize, name, version, &window, settings);
  int sent = 0;
  if (length > 0) {
    profiler_event_begin("CD: send_to_cv2");
    send_to_cv2(emul_tab[1].host, Cv2_RecorderPort(), reply, length, kRecordReplySize, connection);
    profiler_event_end("CD: send_to_cv2");
    // Noted now so that the reply can later be matched to its owner and group, and its buffer
    // sized, without the settings at hand.
    forward->pending_owner = owner_of(name, version, settings);
    forward->pending_index = index;
    forward->pending_window = window;
    forward->pending_capacity = record_reply_capacity(settings, group_records(index, settings));
    sent = 1;
  }
  profiler_event_end("CD: capability_send_request_for_collection_data");
  return sent;
}

// Marks the request as out, which obliges a later collection to read the reply and so close the
// connection. Nothing changes when no request was sent.
void note_request_sent(int sent, int connection, ForwardData *forward) {
  if (!sent) return;
  forward->request_sent = 1;
  forward->connection = connection;
}

}  // namespace

// The next group's fields must be filled beforehand. This does not set request_sent; the caller
// has to do so with the returned connection, or the reply would not be collected.
int capability_send_request_for_collection_data(const char *name, int version, const ReconstructSettings *settings,
                                                ForwardData *forward, int *connection) {
  return send_request_ahead(name, version, settings, forward->next_index, forward->next_window, forward, connection);
}

// Example over groups A, B and C: the call for A finds nothing held, fetches A and sends the
// request for B. The call for B collects that reply, lends it to the parse state and sends the
// request for C.
int capability_download_collection_data(const IndexRecord *index, ReconstructionFrame *frame, const char *name,
                                        int version, const ReconstructSettings *settings, ReplyParseState *state,
                                        ForwardData *forward) {
  profiler_event_begin("CD: capability_download_collection_data");
  const GroupOwner owner = owner_of(name, version, settings);
  // A request still out for this very group: its reply is taken now.
  if (pending_for(forward, owner, *index, frame->window)) capability_check_data_downloaded_in_advance(forward);
  int length = 0;
  // A held reply longer than the state's present capacity is not used; the group is then fetched
  // anew.
  forward->from_held = held_for(forward, owner, *index, frame->window) && forward->held_length <= state->capacity;
  if (forward->from_held) {
    // Parsed where it arrived: the buffers change places, no byte is copied.
    std::swap(state->buffer, forward->held_reply);
    std::swap(state->capacity, forward->held_capacity);
    // Records that the state now owns the held buffer, so that capability_return_held_reply can
    // exchange the two again.
    forward->lent = 1;
    length = forward->held_length;
  } else {
    length = capability_retrieve_collection_data(frame, name, version, settings, state);
  }
  // Both checks guard against asking twice for the same group. They run after this group's own
  // reply has been taken, and whether or not that succeeded.
  const bool nextHeld = held_for(forward, owner, forward->next_index, forward->next_window);
  const bool nextPending = pending_for(forward, owner, forward->next_index, forward->next_window);
  if (forward->next_known && !nextHeld && !nextPending) {
    // A request still out for another group is collected first: its
    // connection is not left open.
    capability_check_data_downloaded_in_advance(forward);
    int connection = 0;
    const int sent = capability_send_request_for_collection_data(name, version, settings, forward, &connection);
    note_request_sent(sent, connection, forward);
  }
  profiler_event_end("CD: capability_download_collection_data");
  return length;
}

// Keeps the recorder one group further ahead. Example: while B is being built from the held reply,
// C's reply is collected into the held buffer and this call asks for D. The download of C then
// finds C held and D already pending, so it sends nothing.
int capability_send_request_after_held(const char *name, int version, const ReconstructSettings *settings,
                                       ForwardData *forward) {
  if (!forward->in_transfer || !forward->from_held || forward->request_sent || !forward->after_next_known ||
      !held_for(forward, owner_of(name, version, settings), forward->next_index, forward->next_window))
    return 0;
  int connection = 0;
  const int sent = send_request_ahead(name, version, settings, forward->after_next_index, forward->after_next_window,
                                      forward, &connection);
  note_request_sent(sent, connection, forward);
  return sent;
}

// After the exchange the held flags, length and group are still valid, so a repeated rebuild of
// the same group needs no new request. Each buffer moves together with its capacity. A second call
// does nothing, since lent is cleared first.
void capability_return_held_reply(ReplyParseState *state, ForwardData *forward) {
  if (!forward->lent) return;
  forward->lent = 0;
  // A request sent ahead replaces the held reply anyway; without one the
  // held reply stays what it was.
  if (forward->request_sent || !forward->held || !forward->held_too) return;
  std::swap(state->buffer, forward->held_reply);
  std::swap(state->capacity, forward->held_capacity);
}

void capability_drop_held_reply(ForwardData *forward) {
  capability_check_data_downloaded_in_advance(forward);
  // Cleared after the collection, because a reply that arrives there sets both flags again.
  forward->held = forward->held_too = 0;
}

// Waits for the reply of the request that is out and makes it the held one. On a failed read
// nothing stays held, so the group is fetched directly when its turn comes.
int capability_check_data_downloaded_in_advance(ForwardData *forward) {
  if (!forward->request_sent) return 0;
  profiler_event_begin("CD: capability_check_data_downloaded_in_advance");
  forward->request_sent = 0;
  // The held buffer takes this reply: whatever it held, or held lent to the
  // rebuild, is gone, and the rebuild keeps the buffer it was lent.
  forward->lent = 0;
  forward->held = forward->held_too = 0;
  // The buffer only grows; a larger one from an earlier group is kept.
  if (forward->held_capacity < forward->pending_capacity) {
    char *bigger =
        static_cast<char *>(std::realloc(forward->held_reply, static_cast<size_t>(forward->pending_capacity)));
    // When realloc fails the old block remains valid, so it stays in use with its old capacity.
    if (bigger) {
      forward->held_reply = bigger;
      forward->held_capacity = forward->pending_capacity;
    }
  }
  profiler_event_begin("CD: read_from_cv2");
  // Without a buffer the exchange reports the failure and still closes the
  // connection.
  int length = read_from_cv2(forward->connection, forward->held_reply, forward->held_capacity);
  profiler_event_end("CD: read_from_cv2");
  forward->connection = 0;
  int result = 0;
  if (length > 0) {
    // Only a reply that arrived becomes the held one, under the identity noted when its request
    // was sent.
    forward->held_owner = forward->pending_owner;
    forward->held_index = forward->pending_index;
    forward->held_window = forward->pending_window;
    forward->held = forward->held_too = 1;
    forward->held_length = length;
    result = length;
  }
  profiler_event_end("CD: capability_check_data_downloaded_in_advance");
  return result;
}

int parsing_init(ReplyParseState *state) {
  profiler_event_begin("CD: parsing_init");
  int ok = 0;
  if (state->buffer && state->length > 0) {
    const char *begin = state->buffer, *end = state->buffer + state->length;
    // A bounded search is used instead of a string function because the binary part may contain
    // zero bytes. The tag has 21 characters, so one found at offset 300 puts the first record at
    // 321. Without the tag the offsets stay untouched and the result is 0.
    const char *found = std::search(begin, end, kClosingTag, kClosingTag + sizeof kClosingTag - 1);
    if (found != end) {
      state->records = static_cast<std::int32_t>(found - begin) + static_cast<std::int32_t>(sizeof kClosingTag - 1);
      state->cursor = state->records;
      ok = 1;
    }
  }
  profiler_event_end("CD: parsing_init");
  return ok;
}

// Rewinds to the first record, so the same reply can be walked more than once after parsing_init.
int parsing_get_start(ReplyParseState *state) {
  state->cursor = state->records;
  return 1;
}

int parsing_get_next_record(ReconstructionFrame *, ReplyParseState *state, SampleBuffer *sample) {
  if (!record_at_cursor(state)) return 0;
  read_sample(state, &sample->current);
  // Entity 0 closes the sequence. The cursor stays on that record, so further calls return 0
  // again.
  if (sample->current.entity == 0) return 0;
  state->cursor += kBinaryRecordSize;
  return 1;
}

int parsing_get_next_array_record(ReconstructionFrame *, ReplyParseState *state, SampleBuffer *sample) {
  if (!record_at_cursor(state)) return 0;
  // Saved before the read, which overwrites the current sample.
  const std::int32_t entity = sample->current.entity;
  read_sample(state, &sample->current);
  // A refused record stays at the cursor for parsing_get_next_record, but it is already the
  // current sample. The caller must stop at the first 0: with entities 7, 7, 9 the step that meets
  // 9 returns 0, and another array step would then accept 9 as its own entity.
  if (sample->current.entity == 0 || sample->current.entity != entity) return 0;
  state->cursor += kBinaryRecordSize;
  return 1;
}

int parsing_get_next_timed_array_record(ReconstructionFrame *frame, ReplyParseState *state, SampleBuffer *sample,
                                        int record) {
  // Without a time line, or with a record outside it, the current sample is left as it was.
  if (!record_at_cursor(state) || !frame->time_line || record < 0 || record >= frame->record_count) return 0;
  const std::int32_t entity = sample->current.entity;
  read_sample(state, &sample->current);
  const TimeLineEntry &t = frame->time_line[record];
  // For a time stamp of 100 s and 0 ns a sample at exactly that time is taken, while one at 100 s
  // and 1 ns is left for a later record.
  if (sample->current.entity == 0 || sample->current.entity != entity ||
      later(sample->current.seconds, sample->current.nanoseconds, t.seconds, t.nanoseconds))
    return 0;
  state->cursor += kBinaryRecordSize;
  return 1;
}

namespace {

// The array step repeated over a run, in place: at most limit records that
// carry the current sample's entity and that belongs() accepts. The cursor
// and the current sample end as the steps taken one at a time leave them:
// the current sample is the record the last step looked at, taken or not,
// and a run cut by the limit looks at nothing past it.
template <typename Belongs>
int take_run(ReplyParseState *state, SampleBuffer *sample, int limit, Belongs belongs, std::int32_t *first) {
  *first = state->cursor;
  // Leaves the current sample unread, just as a single step does at the end of the reply.
  if (!record_at_cursor(state) || limit <= 0) return 0;
  const std::int32_t entity = sample->current.entity;
  const char *const begin = state->buffer;
  const char *p = begin + state->cursor;
  const char *const end = begin + state->length;
  int taken = 0;
  bool refused = false;
  // Comparing the remaining distance avoids forming a pointer beyond the end of the buffer.
  for (; taken < limit && end - p >= kBinaryRecordSize; p += kBinaryRecordSize, taken++) {
    std::int32_t id;
    // Only the entity is read here; the full sample is decoded once, after the loop.
    std::memcpy(&id, p, 4);
    if (id == 0 || id != entity || !belongs(p)) {
      refused = true;
      break;
    }
  }
  // Points at the refused record, or just past the last one taken.
  state->cursor = static_cast<std::int32_t>(p - begin);
  if (refused) {
    read_sample(state, &sample->current);
  } else if (taken > 0) {
    // Steps back to load the last record taken, then restores the position. Three records from
    // offset 321 leave the cursor at 393; the sample is read at 369 and the cursor returns to 393.
    state->cursor -= kBinaryRecordSize;
    read_sample(state, &sample->current);
    state->cursor += kBinaryRecordSize;
  }
  return taken;
}

}  // namespace

int parsing_array_run(ReplyParseState *state, SampleBuffer *sample, int limit, std::int32_t *first) {
  // Accepts each record on its entity alone, so the run ends at the limit, at another entity or at
  // the end of the reply.
  return take_run(state, sample, limit, [](const char *) { return true; }, first);
}

int parsing_timed_array_run(ReconstructionFrame *frame, ReplyParseState *state, SampleBuffer *sample, int record,
                            std::int32_t *first) {
  *first = state->cursor;
  if (!frame->time_line || record < 0 || record >= frame->record_count) return 0;
  const TimeLineEntry t = frame->time_line[record];
  auto notLater = [t](const char *p) {
    std::uint32_t seconds, nanoseconds;
    // Offsets 12 and 16 are the seconds and nanoseconds as laid out in read_sample, and must
    // change together with it.
    std::memcpy(&seconds, p + 12, 4);
    std::memcpy(&nanoseconds, p + 16, 4);
    return !later(seconds, nanoseconds, t.seconds, t.nanoseconds);
  };
  // No count limit applies here: time, entity or the end of the reply ends the run.
  return take_run(state, sample, INT_MAX, notLater, first);
}

// Nothing to release: the cursor lives in the caller's state, which also keeps its buffer.
int parsing_deinit(ReplyParseState *) { return 1; }
