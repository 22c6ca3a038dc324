/*
 * Turns the recorder's XML list of stored record groups into an index file and a matching window
 * file. capability_get_index_records runs the chain: the request is built and sent, accepted
 * records are appended to a temporary list file, and that list is read back whole to be rewritten
 * as the two files. One buffer carries both request and reply, and the running data offset and
 * earliest begin go to the parser by pointer. Begin times are adjusted while all times are still
 * in nanoseconds, before the conversion to binary fractions.
 */
#include "index_download.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appendix.h"
#include "commands/cv1_active_measurement.h"
#include "commands/cv1_frame.h"
#include "link/cv2_exchange.h"
#include "link/link_logs.h"
#include "link/mailbox_emulation.h"
#include "link/pq_tmpfile.h"
#include "reply_span.h"
#include "shell/profiler.h"
#include "xml/xml_formatter.h"

namespace {

// The number right after the tag inside the span; false without tag or digit.
bool number_after(ReplySpan span, const char *tag, std::uint32_t *value) {
  // Only the tag search is bounded by the span; string_to_dword gets just a start, so the text
  // needs the terminating zero the parser sets.
  const char *p = find_in_span(span, tag);
  return p && string_to_dword(p + std::strlen(tag), value);
}

// The part of a record between an opening tag and its closing tag (or the
// record's end when it does not close).
bool element(ReplySpan record, const char *open, const char *close, ReplySpan *out) {
  const char *p = find_in_span(record, open);
  if (!p) return false;
  ReplySpan rest{p, record.end};
  const char *q = find_in_span(rest, close);
  *out = {p, q ? q : record.end};
  return true;
}

struct TimePair {
  std::uint32_t s, ns;
};
bool later(TimePair a, TimePair b) { return a.s != b.s ? a.s > b.s : a.ns > b.ns; }

// Takes a non-negative interval: 1.5 gives 1 s and 500000000 ns. The cast through float leaves 24
// significant bits for the nanoseconds.
TimePair split(double seconds) {
  TimePair t;
  t.s = static_cast<std::uint32_t>(seconds);
  t.ns = static_cast<std::uint32_t>(static_cast<float>((seconds - std::trunc(seconds)) * 1000000000.0));
  return t;
}

TimePair minus(TimePair a, TimePair b) {
  TimePair r;
  // Borrows a second when the nanoseconds fall short: 10 s 200000000 ns minus 1 s 500000000 ns
  // gives 8 s 700000000 ns. The values are unsigned, so a must not be earlier than b, or the
  // seconds wrap.
  if (a.ns < b.ns) {
    r.s = a.s - b.s - 1;
    r.ns = a.ns + 1000000000u - b.ns;
  } else {
    r.s = a.s - b.s;
    r.ns = a.ns - b.ns;
  }
  return r;
}

// The new child, null when it could not be added.
kxp_form_node *add(kxp_form_node *node, const char *name, const char *text) {
  int position = kxp_form_add_child(node, name, text);
  return position ? node->children[position - 1] : nullptr;
}

TimePair plus_one_ns(TimePair t) {
  if (t.ns >= 999999999u) return {t.s + 1, 0};
  return {t.s, t.ns + 1};
}

}  // namespace

void get_campaign_id(const char *shortName, char *name, int *version) {
  size_t n = std::strlen(shortName);
  // The point after the compared characters makes the whole base name count: "ab" fits "ab.def"
  // but not "abc.def". The caller's name needs room for 512 bytes.
  if (ActiveDefName.known && std::strncmp(ActiveDefName.defFile, shortName, n) == 0 &&
      ActiveDefName.defFile[n] == '.') {
    std::snprintf(name, 512, "%s", ActiveDefName.name);
    *version = ActiveDefName.version;
  } else {
    std::snprintf(name, 512, "%s", shortName);
    *version = 1;
  }
}

int capability_get_record_list(const char *name, int version, const char *entities, char **reply,
                               const ReconstructSettings *settings) {
  profiler_event_begin("CI: capability_get_record_list");
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("GETCAPABILITYRECORDLIST", "get_capability_record_list",
                                        "Measurement command that reads list of capability index records", 1,
                                        &command);
  char versionText[16];
  std::snprintf(versionText, sizeof versionText, "%d", version);
  // Each step runs only if the one before gave a node, so one failed add leaves collection null
  // and nothing is sent.
  kxp_form_node *measurement = root ? add(command, "measurement", "") : nullptr;
  kxp_form_node *collection = measurement && add(measurement, "name", name) && add(measurement, "version", versionText)
                                  ? add(command, "collection", "")
                                  : nullptr;
  bool built = collection && kxp_form_add_attribute(collection, "id", "0") > 0 &&
               add(collection, "name", settings->collection);
  // One entity element per word of the list.
  std::string words(entities);
  // Entity ids count from 0 in word order, the numbering capability_parse_record_list_reply looks
  // for in the reply: "12 7" gives entity 0 with text 12 and entity 1 with text 7.
  size_t at = 0;
  for (int id = 0; built; id++) {
    at = words.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos) break;
    size_t end = words.find_first_of(" \t\r\n", at);
    std::string word = words.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? words.size() : end;
    char idText[16];
    std::snprintf(idText, sizeof idText, "%d", id);
    kxp_form_node *entity = add(collection, "entity", word.c_str());
    built = entity && kxp_form_add_attribute(entity, "id", idText) > 0;
  }
  kxp_form_node *time = built ? add(collection, "time", "") : nullptr;
  built = time != nullptr;
  for (const char *edge : {"begin", "end"}) {
    kxp_form_node *node = built ? add(time, edge, "") : nullptr;
    built = node && add(node, "seconds", "0") && add(node, "nanoseconds", "0");
  }
  int result = 0;
  if (built) {
    // The request text goes into the buffer that will receive the reply, so the form can be freed
    // before the exchange. Clearing root keeps the free below for a form whose building failed.
    int written = kxp_form_output_all(root, *reply, kRecordListReplySize, 1);
    kxp_form_free_all(root);
    root = nullptr;
    if (written > 0) {
      profiler_event_begin("CI: talk_to_cv2");
      int received = talk_to_cv2(emul_tab[1].host, Cv2_RecorderPort(), reply, written - 1, kRecordListReplySize);
      profiler_event_end("CI: talk_to_cv2");
      result = received > 0 ? received : 0;
    }
  }
  if (root) kxp_form_free_all(root);
  profiler_event_end("CI: capability_get_record_list");
  return result;
}

int capability_parse_record_list_reply(FILE *list, char *reply, int length, std::uint32_t *earliestBegin,
                                       std::int32_t *dataOffset, const ReconstructSettings *settings) {
  profiler_event_begin("CI: capability_parse_record_list_reply");
  // Needs length below the buffer's size, since the zero goes one past the text;
  // capability_get_index_records checks that first.
  reply[length] = '\0';
  const ReplySpan all{reply, reply + length};
  int written = 0;
  bool full = false;
  // Entities are taken by id from 0 up to the first missing one. The quote after the number keeps
  // id 1 from matching id 10.
  for (int e = 0; !full; e++) {
    char tag[48];
    std::snprintf(tag, sizeof tag, "<entity id='%d'", e);
    const char *entity = find_in_span(all, tag);
    if (!entity) break;
    // The records of one entity are searched inside it only.
    const char *entityEnd = find_in_span({entity, all.end}, "</entity>");
    ReplySpan entitySpan{entity, entityEnd ? entityEnd : all.end};
    const char *cursor = entity;
    for (int r = 0;; r++) {
      std::snprintf(tag, sizeof tag, "record id='%d'>", r);
      const char *record = find_in_span({cursor, entitySpan.end}, tag);
      if (!record) break;
      const char *close = find_in_span({record, entitySpan.end}, "</record>");
      if (!close) continue;  // an unclosed record fails every test
      // Moved on before the fields are checked, so a record that lacks one is passed over and the
      // search for the next id starts behind it.
      cursor = close;
      ReplySpan body{record, close};
      ReplySpan begin, end;
      RecordListEntry entry{};
      std::uint32_t size = 0;
      // Both edges use the same two tag names inside, so each pair is looked up within its own
      // element.
      if (!number_after(body, "<reserved>", &entry.group) || !number_after(body, "<size>", &size) ||
          !element(body, "<begin>", "</begin>", &begin) || !element(body, "<end>", "</end>", &end) ||
          !number_after(begin, "<seconds>", &entry.begin_seconds) ||
          !number_after(begin, "<nanoseconds>", &entry.begin_nanoseconds) ||
          !number_after(end, "<seconds>", &entry.end_seconds) ||
          !number_after(end, "<nanoseconds>", &entry.end_nanoseconds))
        continue;
      // Offsets and lengths are signed 32-bit in the file emulation: a group
      // ending beyond that ends the list.
      long long groupLength = static_cast<long long>(settings->group_header_length) +
                              static_cast<long long>(size) * settings->record_length + settings->group_footer_length;
      // Groups lie back to back. With header 20, footer 4, record length 16 and size 100 a group
      // takes 1624 bytes, so after one at offset 500 the next starts at 2124. The sum is made in
      // 64 bits, as size times record length can pass 32.
      if (static_cast<long long>(*dataOffset) + groupLength > 2147483647LL) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: the record list passes 2 GiB; it ends before record %d.",
                      settings->collection, r);
        popup_log("Warning", text);
        full = true;
        break;
      }
      // Zero stands for no begin seen yet. This is the listed begin, before adjust_index_times
      // moves it.
      if (*earliestBegin == 0 || *earliestBegin > entry.begin_seconds) *earliestBegin = entry.begin_seconds;
      entry.data_offset = static_cast<std::uint32_t>(*dataOffset);
      entry.group_length = static_cast<std::uint32_t>(groupLength);
      if (std::fwrite(&entry, sizeof entry, 1, list) != 1) {
        full = true;
        break;
      }
      *dataOffset += static_cast<std::int32_t>(groupLength);
      written++;
    }
  }
  profiler_event_end("CI: capability_parse_record_list_reply");
  return written;
}

// Moves the begin of record i back, to just after an earlier end or by one record interval. Begins
// are rewritten while only ends are compared, so the order of the records does not matter.
void adjust_index_times(RecordListEntry *listed, GroupWindowRecord *windows, int i, int count,
                        const ReconstructSettings *settings) {
  profiler_event_begin("CI: adjust_index_times");
  RecordListEntry &rec = listed[i];
  GroupWindowRecord &w = windows[i];
  w.group = rec.group;
  w.listed_seconds = rec.begin_seconds;
  w.listed_nanoseconds = rec.begin_nanoseconds;
  w.end_seconds = rec.end_seconds;
  w.end_nanoseconds = rec.end_nanoseconds;
  TimePair begin{rec.begin_seconds, rec.begin_nanoseconds};
  TimePair a = minus(begin, split(settings->record_interval));
  TimePair window = minus(begin, split(1.2 * settings->record_interval));
  bool found = false;
  TimePair kept{0, 0};
  // Picks the latest end strictly between begin less 1.2 intervals and begin. With begin 100 s and
  // interval 10 s the search covers 88 to 100 s: an end at 89.5 s puts both the index begin and
  // the request at 89.500000001 s. Without one the index begins at 90.000000001 s and the request
  // at 88.000000001 s.
  for (int k = 0; k < count; k++) {
    TimePair e{listed[k].end_seconds, listed[k].end_nanoseconds};
    if (later(e, window) && later(begin, e) && (!found || later(e, kept))) {
      kept = e;
      found = true;
    }
  }
  TimePair newBegin = plus_one_ns(found ? kept : a);
  TimePair request = plus_one_ns(found ? kept : window);
  rec.begin_seconds = newBegin.s;
  rec.begin_nanoseconds = newBegin.ns;
  w.request_seconds = request.s;
  w.request_nanoseconds = request.ns;
  profiler_event_end("CI: adjust_index_times");
}

void convert_index_times(RecordListEntry *records, int count) {
  profiler_event_begin("CI: convert_index_times");
  // The factor is the old files' own, slightly above 2^-32.
  auto fraction = [](std::uint32_t ns) {
    return static_cast<std::uint32_t>(std::trunc(ns / 1e9 / 2.328306437e-10));
  };
  // Half a second, 500000000 ns, becomes 2147483647 because the quotient is cut, not rounded. The
  // values are replaced in place, so a list must be converted only once.
  for (int i = 0; i < count; i++) {
    records[i].begin_nanoseconds = fraction(records[i].begin_nanoseconds);
    records[i].end_nanoseconds = fraction(records[i].end_nanoseconds);
  }
  profiler_event_end("CI: convert_index_times");
}

int convert_temporary_to_index_and_data_files(FILE *list, FILE **file, const char *shortName,
                                              const ReconstructSettings *settings, std::uint32_t earliestBegin) {
  profiler_event_begin("CI: convert_temporary_to_index_and_data_files");
  int result = 0;
  std::fflush(list);
  std::fseek(list, 0, SEEK_END);
  long bytes = std::ftell(list);
  int count = bytes > 0 ? static_cast<int>(bytes / static_cast<long>(sizeof(RecordListEntry))) : 0;
  std::vector<RecordListEntry> listed;
  std::vector<GroupWindowRecord> windows;
  if (count > 0) {
    listed.assign(static_cast<size_t>(count), RecordListEntry{});
    windows.assign(static_cast<size_t>(count), GroupWindowRecord{});
    std::fseek(list, 0, SEEK_SET);
    if (std::fread(listed.data(), sizeof(RecordListEntry), static_cast<size_t>(count), list) !=
        static_cast<size_t>(count))
      count = 0;
  }
  if (count > 0) {
    // Every entry is adjusted before the conversion, as the comparison of ends and the
    // one-nanosecond steps work on nanoseconds.
    for (int i = 0; i < count; i++) adjust_index_times(listed.data(), windows.data(), i, count, settings);
    convert_index_times(listed.data(), count);
    char indexPath[512], windowPath[512];
    FILE *index = nullptr, *window = nullptr;
    if (create_index_file(&index, indexPath, sizeof indexPath, shortName, settings->index_ext)) {
      if (!create_index_file(&window, windowPath, sizeof windowPath, shortName, settings->window_ext)) {
        // An index without its window file is not left behind.
        std::fclose(index);
        std::remove(indexPath);
      } else {
        bool ok = std::fwrite(listed.data(), sizeof(RecordListEntry), listed.size(), index) == listed.size();
        ok = std::fwrite(windows.data(), sizeof(GroupWindowRecord), windows.size(), window) == windows.size() && ok;
        ok = std::fclose(window) == 0 && ok;
        // The records were written behind the 55 zero bytes of create_index_file; the header now
        // replaces those, and the position returns to 0, so no record may be written after this.
        update_index_file_header(&index, earliestBegin);
        ok = std::fclose(index) == 0 && ok;
        if (ok) {
          *file = std::fopen(indexPath, "rb");
          result = *file != nullptr;
        }
      }
    }
  }
  profiler_event_end("CI: convert_temporary_to_index_and_data_files");
  return result;
}

int capability_get_index_records(const char *shortName, FILE **file, ReconstructSettings *settings) {
  profiler_event_begin("CI: capability_get_index_records");
  int result = 0;
  if (retrieve_appendix_settings(settings)) {
    // The first group's data follows the header and appendix, whose lengths are read after
    // retrieve_appendix_settings has succeeded.
    std::int32_t dataOffset = settings->header_length + settings->appendix_length;
    std::uint32_t earliestBegin = 0;
    char *reply = static_cast<char *>(std::malloc(kRecordListReplySize));
    FILE *list = reply ? PQtmpfile("cap_idx") : nullptr;
    if (reply && list) {
      char name[512];
      int version = 1;
      get_campaign_id(shortName, name, &version);
      char entities[32];
      std::snprintf(entities, sizeof entities, "%u\n", settings->time_line_entity);
      int length = capability_get_record_list(name, version, entities, &reply, settings);
      // A length equal to the buffer size is refused because the parser writes a zero at
      // reply[length]. With no accepted record the two files are not made.
      if (length > 0 && length < kRecordListReplySize &&
          capability_parse_record_list_reply(list, reply, length, &earliestBegin, &dataOffset, settings) > 0)
        result = convert_temporary_to_index_and_data_files(list, file, shortName, settings, earliestBegin);
    }
    if (list) std::fclose(list);
    std::free(reply);
  }
  profiler_event_end("CI: capability_get_index_records");
  return result;
}
