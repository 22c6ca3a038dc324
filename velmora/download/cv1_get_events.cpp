/*
 * Answers the event commands of the first generation with data from the recorder. GETEVENTS runs
 * two other commands in turn, reads each result from the shared reply buffer or ActiveDefName and
 * then writes its own answer over them. The online event file takes a longer path: the request is
 * sent, its XML answer is parsed into an event list, three-phase processing runs over the list,
 * and the records are written to a temporary file handed over rewound. The reply buffer has to be
 * cleared before each inner command, or an old answer would pass for a new one.
 */
#include "cv1_get_events.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "commands/cv1_active_measurement.h"
#include "commands/cv1_device_commands.h"
#include "commands/cv1_frame.h"
#include "link/cv2_exchange.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/pq_tmpfile.h"
#include "reconstruct_settings.h"
#include "xml/xml_utils.h"

namespace {

enum { kFieldSize = 129 };

// The id is filled in for each event, and text_of adds the suffix of the wanted field behind it.
const char kEventPath[] = "/command_set_result/command/result/collection/event[@id='%d']";

// Sent through "%s", so a percent sign in the text is not taken as a format.
void answer(const char *text) { cv1_answer("%s", text); }

// The day of the year (0-based) of a calendar date: the date alone, so no
// zone or daylight-saving rule of the PC moves it.
int day_of_year(int year, int month0, int day) {
  // Days before each month in a common year. For 1 March 2024 the sum is 59 + 1 leap day + 1 - 1 =
  // 60, which strftime's %j prints as 061.
  static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month0 < 0 || month0 > 11) return 0;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return before[month0] + (leap && month0 > 1 ? 1 : 0) + day - 1;
}

// An element that is present but empty counts as missing, since the length must be above zero. The
// field must hold kFieldSize bytes.
bool text_of(kxp_handle parser, const char *prefix, const char *suffix, char *field) {
  field[0] = '\0';
  return kxp_util_xpath_text(parser, prefix, suffix, field, kFieldSize) > 0;
}

// A whole decimal number, optionally signed; false for anything else.
bool integer_of(const char *text, long long *value) {
  char *end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  // The number must reach the end of the text, so "12a" and an empty text are both refused.
  if (end == text || *end != '\0') return false;
  *value = v;
  return true;
}

bool dword_of(const char *text, std::uint32_t *value) {
  long long v = 0;
  if (!integer_of(text, &v) || v < 0 || v > 0xFFFFFFFFLL) return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

// One event of the answer; false when a field is missing or unreadable.
bool read_event(kxp_handle parser, const char *path, EventRecord *r) {
  char field[kFieldSize];
  long long number = 0, flags = 0;
  std::uint32_t bs = 0, bns = 0, ds = 0, dns = 0;
  double value = 0;
  // Accepts a 32-bit number in signed or unsigned spelling: -2 and 4294967294 both end up as the
  // same word in the record.
  if (!text_of(parser, path, "/entity", field) || !integer_of(field, &number) || number < -2147483648LL ||
      number > 0xFFFFFFFFLL)
    return false;
  if (!text_of(parser, path, "/time/begin/seconds", field) || !dword_of(field, &bs)) return false;
  // The begin must be a proper fraction of a second, while the duration's nanoseconds may exceed
  // one second and are carried over below.
  if (!text_of(parser, path, "/time/begin/nanoseconds", field) || !dword_of(field, &bns) || bns >= 1000000000u)
    return false;
  if (!text_of(parser, path, "/time/duration/seconds", field) || !dword_of(field, &ds)) return false;
  if (!text_of(parser, path, "/time/duration/nanoseconds", field) || !dword_of(field, &dns)) return false;
  char *end = nullptr;
  if (!text_of(parser, path, "/value", field) || (value = std::strtod(field, &end), end == field || *end != '\0'))
    return false;
  if (!text_of(parser, path, "/flags", field) || !integer_of(field, &flags) || flags < -2147483648LL ||
      flags > 0xFFFFFFFFLL)
    return false;
  if (number == 0 || number == -1) return false;
  r->number = static_cast<std::uint32_t>(number);
  r->value = static_cast<float>(value);
  r->flags = static_cast<std::uint32_t>(flags);
  // Added in 64 bits so that neither sum wraps. A begin of 100 s and 900000000 ns with a duration
  // of 5 s and 300000000 ns gives 1200000000 ns, so one second is carried and the end is 106 s and
  // 200000000 ns.
  std::uint64_t endNs = static_cast<std::uint64_t>(bns) + dns;
  std::uint64_t endS = static_cast<std::uint64_t>(bs) + ds + endNs / 1000000000u;
  endNs %= 1000000000u;
  // An end past the files' 32-bit seconds would wrap to before the begin.
  if (endS > 0xFFFFFFFFu) return false;
  r->begin_seconds = bs;
  r->end_seconds = static_cast<std::uint32_t>(endS);
  r->kind = static_cast<std::uint8_t>(r->number & 0xFF);
  r->phase = static_cast<std::uint8_t>((r->number >> 16) & 0xFF);
  r->begin_fraction = nanoseconds_to_fraction(bns);
  r->end_fraction = nanoseconds_to_fraction(endNs);
  return true;
}

}  // namespace

int cv1_get_events(char *, int *) {
  char line[] = "GETDEFNAME";
  int count = static_cast<int>(sizeof line - 1);
  reply[0] = '\0';
  cv1_get_def_name(line, &count);
  if (reply[0] != 'O') {
    answer("NOK No reply");
    return 0;
  }
  if (!ActiveDefName.active) {
    answer("NOK No active measurement");
    return 0;
  }
  // Without this the 'O' of the previous command would still stand in the buffer and look like an
  // answer to GETTIME.
  reply[0] = '\0';
  reply_size = 0;
  char timeLine[] = "GETTIME";
  count = static_cast<int>(sizeof timeLine - 1);
  cv1_get_time(timeLine, &count);
  if (reply[0] == 'N' || reply[0] == '\0') {
    answer("NOK No reply");
    return 0;
  }
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  unsigned utc = 0;
  std::tm when{};
  // The first line gives the local date and time; of the second only the last number is kept, as
  // the UTC seconds. Starred fields are skipped and not counted, so a complete match is exactly 7.
  if (std::sscanf(reply, "%*s %d.%d.%d %d:%d:%d,%*d\n%*d.%*d.%*d %*d:%*d:%*d,%*d%u", &day, &month, &year, &hour,
                  &minute, &second, &utc) == 7) {
    // A tm counts years from 1900 and months from 0. The day of the year is set by hand because
    // strftime prints it as it stands.
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_yday = day_of_year(year, month - 1, day);
  } else {
    // An answer in another form falls back to the PC's clock for both the UTC seconds and the
    // local time.
    std::time_t now = std::time(nullptr);
    utc = static_cast<unsigned>(now);
    localtime_r(&now, &when);
  }
  char local[64];
  // The two trailing spaces separate the date from the number that follows, as the answer's format
  // has none between them.
  std::strftime(local, sizeof local, "%Y %m %d %j %H %M %S  ", &when);
  cv1_answer("OK %u %s%d %f", utc, local, static_cast<int>(ActiveDefName.measuringSystem),
             static_cast<double>(ActiveDefName.shortInterruptionLimit));
  return 0;
}

int retrieve_online_events(char **buffer, int size) {
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("GETEVENTS", "get_event_list", "Get list of events", 1, &command);
  if (!root) return 0;
  int written = kxp_form_output_all(root, *buffer, size, 1);
  kxp_form_free_all(root);
  // One byte is taken off the length for sending, so a length of 1 would leave an empty request.
  if (written <= 1) return 0;
  int received = talk_to_cv2(emul_tab[1].host, Cv2_RecorderPort(), buffer, written - 1, size);
  return received > 0 ? received : 0;
}

void parse_all_online_events(EventRecordList *list, const char *answer, int length) {
  list->count = 0;
  kxp_handle parser = kxp_initialize();
  if (!parser) return;
  // A terminator counted in the length is not part of the XML text and is kept from the parser.
  if (length > 0 && answer[length - 1] == '\0') length--;
  kxp_parse_buffer(parser, answer, length);
  if (kxp_util_xpath_success(parser, res_p)) {
    for (int id = 0;; id++) {
      char path[160], field[kFieldSize];
      std::snprintf(path, sizeof path, kEventPath, id);
      // Ids are taken to run from 0 without gaps: the first one without an entity ends the list.
      if (kxp_util_xpath_text(parser, path, "/entity", field, kFieldSize) < 0) break;
      EventRecord record{};
      if (!read_event(parser, path, &record)) continue;  // left out, not written half-read
      // Indexed by the count and not by the id, so events left out above leave no holes in the
      // list.
      if (!check_event_record_index(list, list->count)) break;
      list->records[list->count++] = record;
    }
  }
  kxp_release(parser);
}

int process_online_events(FILE *file, const char *answer, int length) {
  EventRecordList list{};
  parse_all_online_events(&list, answer, length);
  three_phase_postprocessing(&list);
  for (int i = 0; i < list.count; i++) {
    EventRecord &r = list.records[i];
    check_interrupt_event_length(&r);
    // Zeroed first so that the two unused bytes reach the file as zeros.
    OnlineEventRecord out{};
    out.begin_seconds = r.begin_seconds;
    out.begin_fraction = r.begin_fraction;
    out.kind = r.kind;
    out.phase = r.phase;
    out.end_seconds = r.end_seconds;
    out.end_fraction = r.end_fraction;
    out.flags = r.flags;
    out.value = r.value;
    std::fwrite(&out, sizeof out, 1, file);
  }
  free_event_record_list(&list);
  return 1;
}

int cv1_open_online_events_file(FILE **file, const char *) {
  *file = nullptr;
  char *buffer = static_cast<char *>(std::malloc(kEventListReplySize));
  if (!buffer) return 0;
  int result = 0;
  int length = retrieve_online_events(&buffer, kEventListReplySize);
  // The temporary file is created only for a non-empty answer. An answer without usable events
  // still succeeds and gives an empty file.
  FILE *events = length >= 1 ? PQtmpfile("onl_evt") : nullptr;
  if (events) {
    process_online_events(events, buffer, length);
    std::fflush(events);
    std::rewind(events);
    *file = events;
    result = 1;
  }
  std::free(buffer);
  return result;
}
