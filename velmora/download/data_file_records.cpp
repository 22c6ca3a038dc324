// The emulated data file of a collection: its header from the index file,
// its appendix from "format2k.dat", and its record groups rebuilt one at a
// time in the frame from the recorder's samples.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appendix.h"
#include "commands/cv1_active_measurement.h"
#include "data_file.h"
#include "index_cache.h"
#include "index_files.h"
#include "link/netbios_client.h"
#include "reconstruct_trace.h"
#include "record_data_download.h"
#include "record_group_build.h"
#include "sample_placement.h"
#include "shell/profiler.h"
#include "test_reply.h"

namespace {

// One area serves header, appendix and record groups in turn. Whoever fills it must first clear
// the frame's key, or bytes of another region would be served as the cached group.
char frame_data[kFrameDataSize];

struct ReplyBuffer {
  char *buffer;
  int capacity;
};
// Owned here for the life of the program and lent to the parse state during a rebuild.
ReplyBuffer rebuild_reply = {nullptr, 0};

// Ends the event on every way out of the scope; the name is kept as a pointer only.
struct Profiled {
  const char *name;
  explicit Profiled(const char *n) : name(n) { profiler_event_begin(name); }
  ~Profiled() { profiler_event_end(name); }
};

// One region's bytes in the frame's data area: where they start and how
// many of them the read may take.
struct Span {
  int offset = 0, available = 0;
};

FILE *open_collection_file(const char *extension) {
  char path[1024];
  get_index_file_name(path, sizeof path, ActiveDefName.shortName, extension);
  return std::fopen(path, "rb");
}

int capability_reconstruct_data_file_header(int position, int count, ReconstructionFrame *frame,
                                            const ReconstructSettings *settings, Span *span) {
  Profiled p("CD: capability_reconstruct_data_file_header");
  // The header is about to overwrite the data area, so the group cached there must no longer be
  // found by its key.
  reconstruct_clear_key(frame);
  FILE *index = open_collection_file(settings->index_ext);
  if (!index) return 0;
  const bool read = std::fread(frame->data, 1, static_cast<size_t>(settings->header_length), index) ==
                    static_cast<size_t>(settings->header_length);
  std::fclose(index);
  if (!read) return 0;
  std::uint32_t first;
  // The index file's header does not count the appendix, but the emulated data file contains one,
  // so the first word is raised by its length in the frame. The index file stays as it is.
  std::memcpy(&first, frame->data + settings->header_start, 4);
  first += static_cast<std::uint32_t>(settings->appendix_length);
  std::memcpy(frame->data + settings->header_start, &first, 4);
  span->offset = position - settings->header_start;
  const int end = settings->header_start + settings->header_length;
  // The read stops at the end of the region and the caller's loop goes on with the next. With a
  // header of 40 bytes from 0, position 30 and count 100 give 10 bytes.
  span->available = position + count > end ? end - position : count;
  return 1;
}

int capability_reconstruct_data_file_appendix(int position, int count, ReconstructionFrame *frame,
                                              const ReconstructSettings *settings, Span *span) {
  Profiled p("CD: capability_reconstruct_data_file_appendix");
  reconstruct_clear_key(frame);
  // Checked before the call because the appendix is written whole into the frame, however few
  // bytes of it are wanted.
  if (settings->appendix_length <= 0 || settings->appendix_length > kFrameDataSize) return 0;
  if (retrieve_appendix(settings, frame->data, settings->appendix_length) != 1) return 0;
  span->offset = position - settings->appendix_start;
  const int rest = settings->appendix_start + settings->appendix_length - position;
  span->available = count < rest ? count : rest;
  return 1;
}

// The group that holds the position, its window record into the frame and
// the next group into forward_data.
int capability_retrieve_index_structure(const ReconstructSettings *settings, ReconstructionFrame *frame,
                                        ForwardData *forward, int position, int count, IndexRecord *found,
                                        Span *span) {
  Profiled p("CD: capability_retrieve_index_structure");
  const CollectionIndex *files = nullptr;
  if (!index_cache_collection(settings, &files)) return 0;
  const std::vector<IndexRecord> &records = files->index;
  const std::uint32_t at = static_cast<std::uint32_t>(position);
  size_t k = 0;
  // Comparing the distance from the group's start avoids an overflow of offset plus length. A
  // group at 1000 with 79 bytes holds position 1078 but not 1079.
  while (k < records.size() && !(records[k].data_offset <= at && at - records[k].data_offset < records[k].group_length))
    k++;
  if (k == records.size()) return 0;
  const IndexRecord &record = records[k];
  *found = record;
  span->offset = static_cast<int>(at - record.data_offset);
  const std::uint32_t rest = record.data_offset + record.group_length - at;
  // Limited to the rest of this group: position 1070 in that group with a count of 50 gives offset
  // 70 and 9 bytes.
  span->available = static_cast<std::uint32_t>(count) < rest ? count : static_cast<int>(rest);

  const std::vector<GroupWindowRecord> &windows = files->window;
  if (k >= windows.size()) return 0;
  frame->window = windows[k];
  // Index and window records belong together by position; differing group numbers mean the two
  // files do not match, and the read fails.
  if (frame->window.group != record.group) return 0;
  // A following group counts as known only when both files have it with the same group number. At
  // the end of the collection that is no error, there is just nothing to look ahead to.
  forward->next_known = k + 1 < records.size() && k + 1 < windows.size() && records[k + 1].group == windows[k + 1].group;
  if (forward->next_known) {
    forward->next_index = records[k + 1];
    forward->next_window = windows[k + 1];
  }
  // Depends on the next group being known, so the look-ahead never skips over one.
  forward->after_next_known = forward->next_known && k + 2 < records.size() && k + 2 < windows.size() &&
                              records[k + 2].group == windows[k + 2].group;
  if (forward->after_next_known) {
    forward->after_next_index = records[k + 2];
    forward->after_next_window = windows[k + 2];
  }
  return 1;
}

}  // namespace

// The single frame all reads share. It starts with an empty collection name, which no lookup
// accepts as a cached group.
ReconstructionFrame reconstruct = {"", frame_data, {}, 0, nullptr, {}, nullptr};
ForwardData forward_data = {};

void reconstruct_clear_key(ReconstructionFrame *frame) {
  frame->collection[0] = '\0';
  std::memset(&frame->key, 0, sizeof frame->key);
}

std::uint32_t nanoseconds_to_fraction(std::uint32_t nanoseconds) {
  // The divisor is about 2 to the power of -32, so a second is spread over the 32-bit range:
  // 500000000 ns gives 2147483647 after truncation.
  const double fraction = std::trunc(nanoseconds / 1e9 / 2.328306437e-10);
  // A reply's nanoseconds past a whole second stay within the second.
  return fraction < 4294967295.0 ? static_cast<std::uint32_t>(fraction) : 0xffffffffu;
}

// Rebuilds one group in the frame from a downloaded reply: the time line is read first, then
// defaults, header and footer are laid down, and a second pass over the same reply fills in the
// values. The caller must have loaded frame->window and the look-ahead for this group.
int capability_reconstruct_data_record_group(const IndexRecord *index, ReconstructionFrame *frame,
                                             const ReconstructSettings *settings, ForwardData *forward) {
  Profiled p("CD: capability_reconstruct_data_record_group");
  // A group shorter than its header and footer would wrap the record count
  // around and size everything after it.
  const long long rest = static_cast<long long>(index->group_length) - settings->group_header_length -
                         settings->group_footer_length;
  if (rest < 0 || settings->record_length <= 0) return 0;
  // The count follows from the length alone: 79 bytes with a 5-byte header, a 4-byte footer and
  // 35-byte records leave 70, so 2 records.
  const int n = static_cast<int>(rest / settings->record_length);
  frame->record_count = n;
  if (UseLocalHost == 1) create_cv2_reply(&frame->window, settings, n);
  ReplyParseState state{};
  if (!ActiveDefName.known || n <= 0) return 0;
  // The rebuild's reply buffer is kept from group to group: a fresh block
  // of this size for every group costs the pages' faults each time.
  const int capacity = record_reply_capacity(settings, n);
  if (rebuild_reply.capacity < capacity) {
    // On failure realloc leaves the old block alone, and rebuild_reply still owns it.
    char *bigger = static_cast<char *>(std::realloc(rebuild_reply.buffer, static_cast<size_t>(capacity)));
    if (!bigger) return 0;
    rebuild_reply = {bigger, capacity};
  }
  // The state may replace the buffer from here on, so rebuild_reply can be stale until it is taken
  // back at the end. A return in between would leave it pointing at a block that is no longer
  // valid.
  state.buffer = rebuild_reply.buffer;
  state.capacity = rebuild_reply.capacity;
  int result = 0;
  state.length = capability_download_collection_data(index, frame, ActiveDefName.name, ActiveDefName.version,
                                                     settings, &state, forward);
  if (parsing_init(&state)) {
    reconstruct_log_init();
    reconstruct_log_input(&state);
    frame->time_line = static_cast<TimeLineEntry *>(std::calloc(static_cast<size_t>(n), sizeof(TimeLineEntry)));
    if (frame->time_line) {
      if (create_reconstruction_frame_record_group(frame, settings) && parsing_get_start(&state) &&
          retrieve_time_line(&state, frame, settings)) {
        reconstruct_log_info(frame);
        // One counter for each record and entity, zeroed, valid for this group only.
        frame->counters = static_cast<std::int8_t *>(
            std::calloc(static_cast<size_t>(n) * static_cast<size_t>(settings->entity_count), 1));
        if (frame->counters) {
          if (create_reconstruction_frame_header_footer(index, frame, settings)) {
            capability_store_record_pre_entity_table_data(frame, settings);
            reconstruct_log_default_record(frame, settings);
            reconstruct_log_open();
            // Sets the parser back to the start, since reading the time line has already moved
            // through the reply.
            parsing_get_start(&state);
            result = capability_parse_collection_data(&state, frame, settings);
            if (result == 1) {
              capability_reconstruct_postprocessing(frame, settings);
              check_reconstruction_process(frame, settings);
              reconstruct_log_record(frame);
            } else {
              reconstruct_log_error("Error returned. Reconstruction process has failed.");
            }
          }
          std::free(frame->counters);
          // The frame is global and outlives this call, so the freed pointers are cleared in it.
          frame->counters = nullptr;
        }
      }
      std::free(frame->time_line);
      frame->time_line = nullptr;
    }
    reconstruct_log_close();
  }
  // This and the calls for held replies run after a failed rebuild too, so the download state is
  // settled before the next group.
  parsing_deinit(&state);
  capability_return_held_reply(&state, forward);
  capability_check_data_downloaded_in_advance(forward);
  capability_send_request_after_held(ActiveDefName.name, ActiveDefName.version, settings, forward);
  // The exchange may have grown the buffer, or the held reply's taken its
  // place: whichever the state holds now is the one kept.
  rebuild_reply = {state.buffer, state.capacity};
  return result;
}

namespace {

int capability_reconstruct_data_file_record(int position, int count, ReconstructionFrame *frame,
                                            ReconstructSettings *settings, Span *span) {
  Profiled p("CD: capability_reconstruct_data_file_record");
  // Needed before the group is rebuilt; without the table the read fails.
  if (!create_offset_table(settings)) return 0;
  IndexRecord index;
  if (!capability_retrieve_index_structure(settings, frame, &forward_data, position, count, &index, span)) return 0;
  // The same collection and an identical index record mean the group is still in the frame, so a
  // legacy reader taking it in small pieces triggers one download, not one per piece. The span was
  // already set by the lookup above.
  if (std::strncmp(frame->collection, settings->collection, 10) == 0 && frame->collection[0] &&
      std::memcmp(&frame->key, &index, sizeof index) == 0)
    return 1;
  // The data area is about to change: nothing stays named by the key until
  // the group is whole again.
  reconstruct_clear_key(frame);
  // Refused before anything is written, since the group would not fit the fixed data area.
  if (index.group_length >= static_cast<std::uint32_t>(kFrameDataSize)) return 0;
  if (!capability_reconstruct_data_record_group(&index, frame, settings, &forward_data)) return 0;
  // The key is set only after a complete rebuild; a failed one leaves it cleared, and the next
  // read tries again.
  std::snprintf(frame->collection, sizeof frame->collection, "%.10s", settings->collection);
  frame->key = index;
  return 1;
}

}  // namespace

int capability_get_data_records(char *destination, int position, int count, ReconstructSettings *settings) {
  Profiled p("CD: capability_get_data_records");
  if (!ActiveDefName.known || !destination || count < 0 || position < 0) return 0;
  // The regions follow from the appendix: checked once, before the first read.
  if (settings->records_start <= 0 && !retrieve_appendix_settings(settings)) return 0;
  int ok = 1, copied = 0;
  // Each pass serves one region or one group and moves on. With 40 header bytes from 0 and records
  // from 140, a read of 200 from 0 copies 40, then 100, then up to 60 from the first group. On
  // failure the destination may already hold the earlier pieces.
  while (count > 0 && ok) {
    Span span;
    if (settings->header_start <= position && position < settings->appendix_start)
      ok = capability_reconstruct_data_file_header(position, count, &reconstruct, settings, &span);
    else if (settings->appendix_start <= position && position < settings->records_start)
      ok = capability_reconstruct_data_file_appendix(position, count, &reconstruct, settings, &span);
    else if (position >= settings->records_start)
      ok = capability_reconstruct_data_file_record(position, count, &reconstruct, settings, &span);
    else
      ok = 0;
    if (!ok) break;
    // An empty span would loop forever, and one larger than the count or the frame would copy past
    // a buffer.
    if (span.available <= 0 || span.available > count || span.offset < 0 ||
        static_cast<long long>(span.offset) + span.available > kFrameDataSize)
      return 0;
    std::memcpy(destination + copied, reconstruct.data + span.offset, static_cast<size_t>(span.available));
    copied += span.available;
    position += span.available;
    count -= span.available;
  }
  return ok;
}

int capability_get_data_file_length(const char *, ReconstructSettings *settings) {
  if (!ActiveDefName.known) return 0;
  FILE *index = open_collection_file(settings->index_ext);
  if (!index) return 0;
  IndexRecord last;
  // The last 28 bytes are one index record. The position must not lie inside the header, so an
  // index without records gives length 0.
  const bool read = std::fseek(index, -28L, SEEK_END) == 0 && std::ftell(index) >= kIndexHeaderLength &&
                    std::fread(&last, sizeof last, 1, index) == 1;
  std::fclose(index);
  // The file ends where its last group ends: offset 1079 and length 44 give 1123 bytes.
  return read ? static_cast<int>(last.data_offset + last.group_length) : 0;
}
