/*
 * Turns the recorder's reply to one events request into a pair of CUT files, an index and a data
 * file. The builder opens both, leaves a gap for the appendix in the data file and writes the
 * parsed events behind it, grouped by begin second, with one index record per group. A running
 * offset ties the files together and must advance by the bytes each group takes in the data file.
 * Headers follow once the earliest begin is known; the appendix comes last because it reads the
 * data file's header back and changes it.
 */
#include "cv1_get_cu_records.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "appendix.h"
#include "commands/cv1_frame.h"
#include "index_download.h"
#include "index_files.h"
#include "link/cv2_exchange.h"
#include "link/link_logs.h"
#include "link/mailbox_emulation.h"
#include "reply_span.h"
#include "shell/profiler.h"

namespace {

// Counted down by trigger_retrieve_data_appendix, one for each allocation it refuses; at zero or
// below allocations go ahead.
int g_failAppendixAllocations = 0;

// Ends the profiler event when the scope is left, so the early returns below need no call of their
// own. Only the pointer to the name is kept, so the text must outlive the object, as a literal
// does.
struct Timed {
  explicit Timed(const char *name) : name_(name) { profiler_event_begin(name_); }
  ~Timed() { profiler_event_end(name_); }
  const char *name_;
};

// The unsigned number right behind the tag; false without tag or digit.
bool dword_after(ReplySpan span, const char *tag, std::uint32_t *value) {
  const char *p = find_in_span(span, tag);
  if (!p) return false;
  p += std::strlen(tag);
  // The number must end inside the span: a digit run cut by it is not read.
  const char *q = p;
  while (q < span.end && *q >= '0' && *q <= '9') q++;
  // A digit run that touches the end of the span is refused, since its next digit may have been
  // cut off: "<number>12" at the very end fails, "<number>12<" gives 12.
  return q > p && q < span.end && string_to_dword(p, value);
}

// Copies the text up to the next "<" into a terminated buffer, because the span itself has no
// terminator that would stop sscanf.
bool float_after(ReplySpan span, const char *tag, float *value) {
  const char *p = find_in_span(span, tag);
  if (!p) return false;
  p += std::strlen(tag);
  const char *close = find_in_span({p, span.end}, "<");
  // 63 characters leave the last of the 64 bytes for the terminator.
  if (!close || close - p > 63) return false;
  char text[64];
  std::memcpy(text, p, static_cast<size_t>(close - p));
  text[close - p] = '\0';
  return std::sscanf(text, "%g", value) == 1;
}

// One event from the entity at or after the cursor; the cursor moves past it.
bool trigger_retrieve_one_event(EventRecord *record, ReplySpan *cursor) {
  Timed t("TID: trigger_retrieve_one_event");
  const char *entity = find_in_span(*cursor, "<entity id=");
  if (!entity) return false;
  // The search starts behind the 11 characters of "<entity id=". Without a closing tag the body
  // runs to the end of the cursor.
  const char *close = find_in_span({entity + 11, cursor->end}, "</entity>");
  ReplySpan body{entity, close ? close : cursor->end};
  // Moved before the fields are checked, so an entity that fails below is consumed as well.
  cursor->begin = body.end;
  // Both times use the same <seconds> and <nanoseconds> tags, so each search below starts at its
  // own <begin> or <end>.
  const char *begin = find_in_span(body, "<begin>");
  const char *end = find_in_span(body, "<end>");
  std::uint32_t bns = 0, ens = 0;
  if (!dword_after(body, "<number>", &record->number) || !float_after(body, "<value>", &record->value) ||
      !dword_after(body, "<flags>", &record->flags) || !begin || !end ||
      !dword_after({begin, body.end}, "<seconds>", &record->begin_seconds) ||
      !dword_after({begin, body.end}, "<nanoseconds>", &bns) ||
      !dword_after({end, body.end}, "<seconds>", &record->end_seconds) ||
      !dword_after({end, body.end}, "<nanoseconds>", &ens))
    return false;
  record->begin_fraction = nanoseconds_to_fraction(bns);
  record->end_fraction = nanoseconds_to_fraction(ens);
  // The event number packs two bytes: the lowest is the kind, bits 16 to 23 the phase. 0x00020005
  // gives kind 5 and phase 2.
  record->kind = static_cast<std::uint8_t>(record->number & 0xFF);
  record->phase = static_cast<std::uint8_t>((record->number >> 16) & 0xFF);
  return true;
}

// Passes a null node through as null, so calls can be chained and only the last result tested. The
// position from kxp_form_add_child is used as one-based, with 0 for failure.
kxp_form_node *add(kxp_form_node *node, const char *name, const char *text) {
  int position = node ? kxp_form_add_child(node, name, text) : 0;
  return position ? node->children[position - 1] : nullptr;
}

// Lowest byte first whatever the byte order of the PC: 0x12345678 is stored as 78 56 34 12.
void put32(unsigned char *at, std::uint32_t v) {
  for (int i = 0; i < 4; i++) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Writes five bytes. The group length in the index is computed from settings->group_header_length
// instead, so the two must agree or the offsets of all later groups are wrong.
bool trigger_write_data_record_group_header(FILE *data, std::uint32_t key) {
  Timed t("TID: trigger_write_data_record_group_header");
  unsigned char bytes[5];
  put32(bytes, key);
  bytes[4] = 0x40;
  return std::fwrite(bytes, 1, 5, data) == 5;
}

// The end time comes before the begin time and is repeated behind the flags at byte 26. The fields
// are placed by hand at packed offsets, the value at the unaligned byte 18, and the last byte 34
// completes kCutRecordLength.
bool trigger_write_data_record(FILE *data, const EventRecord &r) {
  Timed t("TID: trigger_write_data_record");
  unsigned char bytes[kCutRecordLength];
  put32(bytes, r.end_seconds);
  put32(bytes + 4, r.end_fraction);
  put32(bytes + 8, r.begin_seconds);
  put32(bytes + 12, r.begin_fraction);
  bytes[16] = r.kind;
  bytes[17] = r.phase;
  std::memcpy(bytes + 18, &r.value, 4);
  put32(bytes + 22, r.flags);
  put32(bytes + 26, r.end_seconds);
  put32(bytes + 30, r.end_fraction);
  bytes[34] = 0x40;
  return std::fwrite(bytes, 1, sizeof bytes, data) == sizeof bytes;
}

// Repeats the group's key in four bytes, which are the fixed 4 in the group length computed by the
// parser.
bool trigger_write_data_record_group_footer(FILE *data, std::uint32_t key) {
  Timed t("TID: trigger_write_data_record_group_footer");
  unsigned char bytes[4];
  put32(bytes, key);
  return std::fwrite(bytes, 1, 4, data) == 4;
}

bool trigger_write_index_record(FILE *index, const IndexRecord &record) {
  Timed t("TID: trigger_write_index_record");
  return std::fwrite(&record, sizeof record, 1, index) == 1;
}

// One header for both files, so they agree whatever the recorder's clock does.
bool write_headers(FILE *index, FILE *data, std::uint32_t earliestBegin) {
  IndexFileHeader header;
  cv1_retrieve_index_file_header(&header, earliestBegin);
  bool ok = true;
  for (FILE *file : {index, data}) {
    // Each call stands before "&& ok", so it is made even after an earlier failure, and the result
    // still remembers that failure.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fseek(file, 0, SEEK_SET) == 0 && ok;
    ok = std::fwrite(&header, 1, sizeof header, file) == sizeof header && ok;
    ok = std::fflush(file) == 0 && ok;
  }
  std::fseek(index, 0, SEEK_SET);
  return ok;
}

}  // namespace

void CutRecords_FailAppendixAllocationForTests(int count) { g_failAppendixAllocations = count; }

void trigger_retrieve_all_events(EventRecordList *list, const char *reply, int length) {
  Timed t("TID: trigger_retrieve_all_events");
  ReplySpan cursor{reply, reply + length};
  list->count = 0;
  for (int i = 0;; i++) {
    // Asked before each store, so no record is written at an index the check refused; a refusal
    // ends the list with the events read so far.
    if (!check_event_record_index(list, i)) break;
    EventRecord record{};
    if (!trigger_retrieve_one_event(&record, &cursor)) break;
    list->records[i] = record;
    list->count = i + 1;
  }
}

int trigger_get_record_data(const char *name, int version, char **buffer) {
  Timed t("TID: trigger_get_record_data");
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("GETTRIGGERRECORDDATA", "get_trigger_record_data",
                                        "Measurement command that reads events data", 1, &command);
  if (!root) return 0;
  char versionText[16];
  std::snprintf(versionText, sizeof versionText, "%d", version);
  kxp_form_node *measurement = add(command, "measurement", "");
  // The measurement's name and version must both be in place before the collection is added; one
  // failed add makes the whole request null and leads to the release below.
  kxp_form_node *collection = measurement && add(measurement, "name", name) && add(measurement, "version", versionText)
                                  ? add(command, "collection", "")
                                  : nullptr;
  bool built = collection && kxp_form_add_attribute(collection, "id", "0") > 0 && add(collection, "name", "CUT");
  kxp_form_node *time = built ? add(collection, "time", "") : nullptr;
  built = time != nullptr;
  // Both edges of the requested time range are sent as zero seconds and zero nanoseconds.
  for (const char *edge : {"begin", "end"}) {
    kxp_form_node *node = built ? add(time, edge, "") : nullptr;
    built = node && add(node, "seconds", "0") && add(node, "nanoseconds", "0");
  }
  if (!built) {
    // Freeing from the root releases the half-built tree with all nodes already added.
    kxp_form_free_all(root);
    return 0;
  }
  xml_log("stderr", "XML CMD get_trigger_record_data:", root);
  int written = kxp_form_output_all(root, *buffer, kTriggerReplySize, 1);
  kxp_form_free_all(root);
  if (written <= 0) return 0;
  profiler_event_begin("TID: talk_to_cv2");
  // The buffer goes in by address and may be a different block afterwards, so the caller has to
  // read and free *buffer, not an earlier copy of the pointer.
  int received = talk_to_cv2(emul_tab[1].host, Cv2_RecorderPort(), buffer, written - 1, kTriggerReplySize);
  profiler_event_end("TID: talk_to_cv2");
  return received > 0 ? received : 0;
}

int trigger_parse_record_data_reply(FILE *index, FILE *data, const char *reply, int length,
                                    std::uint32_t *earliestBegin, std::int32_t *offset,
                                    const ReconstructSettings *settings) {
  Timed t("TID: trigger_parse_record_data_reply");
  EventRecordList list{};
  trigger_retrieve_all_events(&list, reply, length);
  // Runs before the grouping because it can add events, and these must be counted in their groups
  // too.
  three_phase_postprocessing(&list);
  int written = 0;
  bool ok = true;
  // A group is a run of neighbouring records with the same begin second. With 5 header bytes and
  // 35-byte records, begins of 100, 100 and 101 give groups of 5+70+4=79 and 5+35+4=44 bytes, so
  // the second offset lies 79 behind the first.
  for (int first = 0; ok && first < list.count;) {
    const std::uint32_t key = list.records[first].begin_seconds;
    int last = first;
    while (last + 1 < list.count && list.records[last + 1].begin_seconds == key) last++;
    ok = trigger_write_data_record_group_header(data, key);
    std::uint32_t endS = list.records[first].end_seconds, endF = list.records[first].end_fraction;
    for (int i = first; ok && i <= last; i++) {
      EventRecord &r = list.records[i];
      // The group ends at its latest event, compared by seconds first and by fraction only when
      // these are equal.
      if (r.end_seconds > endS || (r.end_seconds == endS && r.end_fraction > endF)) {
        endS = r.end_seconds;
        endF = r.end_fraction;
      }
      // Zero stands for "nothing seen yet", so the caller has to start with 0.
      if (*earliestBegin == 0 || r.begin_seconds < *earliestBegin) *earliestBegin = r.begin_seconds;
      check_interrupt_event_length(&r);
      ok = trigger_write_data_record(data, r);
    }
    const int n = last - first + 1;
    const std::uint32_t groupLength =
        static_cast<std::uint32_t>(settings->group_header_length + n * settings->record_length + 4);
    IndexRecord record{key, list.records[first].begin_seconds, list.records[first].begin_fraction, endS, endF,
                       static_cast<std::uint32_t>(*offset), groupLength};
    // The index record is written only after the footer, so a group whose data write failed gets
    // no entry.
    ok = ok && trigger_write_data_record_group_footer(data, key) && trigger_write_index_record(index, record);
    if (ok) {
      *offset += static_cast<std::int32_t>(groupLength);
      written += n;
    }
    first = last + 1;
  }
  free_event_record_list(&list);
  // A file that could not be written whole is no CUT file.
  return ok ? written : 0;
}

int trigger_retrieve_data_appendix(FILE *data, const ReconstructSettings *settings) {
  Timed t("TID: trigger_retrieve_data_appendix");
  const int a = settings->appendix_length;
  char *appendix = nullptr;
  if (g_failAppendixAllocations > 0)
    g_failAppendixAllocations--;
  else if (a > 0)
    appendix = static_cast<char *>(std::malloc(static_cast<size_t>(a)));
  // An appendix length of zero ends here as well, and the builder then treats the build as failed.
  if (!appendix) return 0;
  int ok = retrieve_appendix(settings, appendix, a) == 1;
  unsigned char header[kIndexHeaderLength];
  ok = ok && std::fflush(data) == 0 && std::fseek(data, 0, SEEK_SET) == 0 &&
       std::fread(header, 1, sizeof header, data) == sizeof header;
  if (ok) {
    std::uint32_t first;
    // Only the first word changes: 40 with an appendix of 1000 bytes becomes 1040. The copy avoids
    // reading a 32-bit value from an unaligned byte array.
    std::memcpy(&first, header, 4);
    first += static_cast<std::uint32_t>(a);
    std::memcpy(header, &first, 4);
    // Going back to the start is also what C requires between reading and writing the same stream.
    // Rewriting the whole header leaves the position where the appendix belongs.
    ok = std::fseek(data, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, data) == sizeof header &&
         std::fwrite(appendix, 1, static_cast<size_t>(a), data) == static_cast<size_t>(a) && std::fflush(data) == 0 &&
         std::fseek(data, 0, SEEK_END) == 0;
  }
  std::free(appendix);
  return ok;
}

int trigger_get_index_and_data_records(const char *shortName, FILE **file) {
  Timed t("TID: trigger_get_index_and_data_records");
  ReconstructSettings *settings = reconstruct_settings_of(kCollectionCUT);
  if (!retrieve_appendix_settings(settings)) return 0;
  // The first group's position in the data file, behind header and appendix; it has to match the
  // gap left by the seek below.
  std::int32_t offset = settings->header_start + settings->header_length + settings->appendix_length;
  char *buffer = static_cast<char *>(std::malloc(kTriggerReplySize));
  if (!buffer) return 0;
  FILE *index = nullptr, *data = nullptr;
  char indexPath[512], dataPath[512];
  int result = 0;
  if (create_index_file(&index, indexPath, sizeof indexPath, shortName, settings->index_ext)) {
    if (!create_index_file(&data, dataPath, sizeof dataPath, shortName, settings->window_ext)) {
      std::fclose(index);
      std::remove(indexPath);
      index = nullptr;
    } else {
      // Skips the appendix's bytes from where create_index_file left the position;
      // trigger_retrieve_data_appendix fills them at the end.
      bool ok = std::fseek(data, settings->appendix_length, SEEK_CUR) == 0;
      char name[512];
      int version = 1;
      get_campaign_id(shortName, name, &version);
      int length = ok ? trigger_get_record_data(name, version, &buffer) : 0;
      std::uint32_t earliestBegin = 0;
      // A reply without a single readable event counts as a failure, so no empty pair of files is
      // left behind.
      ok = length > 0 &&
           trigger_parse_record_data_reply(index, data, buffer, length, &earliestBegin, &offset, settings) > 0;
      // Without its appendix the data file would not describe its records:
      // the build fails then rather than leave a file the evaluation misreads.
      ok = ok && write_headers(index, data, earliestBegin) && trigger_retrieve_data_appendix(data, settings);
      // Closed whatever happened before, and its result counts, because buffered bytes may reach
      // the disk only now.
      ok = std::fclose(data) == 0 && ok;
      if (ok) {
        std::fseek(index, 0, SEEK_SET);
        result = 1;
      } else {
        std::fclose(index);
        index = nullptr;
        std::remove(indexPath);
        std::remove(dataPath);
      }
    }
  }
  std::free(buffer);
  *file = result ? index : nullptr;
  return result;
}

int get_cu_index_records(const char *shortName, FILE **file) {
  return trigger_get_index_and_data_records(shortName, file);
}

// Builds nothing itself: without an earlier successful build of the short name the open fails,
// *file is null and the result is 0.
int get_cu_data_records(const char *shortName, FILE **file) {
  char path[512];
  get_index_file_name(path, sizeof path, shortName, "xct");
  *file = std::fopen(path, "rb");
  return *file != nullptr;
}

void capability_delete_cu_reconstructed_files(const char *shortName) {
  delete_index_file(shortName, "xci");
  delete_index_file(shortName, "xct");
}
