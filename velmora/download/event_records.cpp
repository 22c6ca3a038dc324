/*
 * Grows a list of event records and joins overlapping per-phase events into three-phase ones.
 * After a sort by begin time, a pass over the list keeps one open event per system, widens it
 * while records overlap it, and appends it to the same list once one does not. The per-phase
 * records stay in place, so running the processing twice on one list would add the joined events
 * again.
 */
#include "event_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "commands/cv1_active_measurement.h"
#include "shell/profiler.h"

namespace {

// Profiler pair of one operation.
struct Timed {
  // Keeps the pointer, not the text, so the name must outlive the object; the callers pass
  // literals.
  explicit Timed(const char *name) : name_(name) { profiler_event_begin(name_); }
  ~Timed() { profiler_event_end(name_); }
  const char *name_;
};

bool not_after(std::uint32_t s1, std::uint32_t f1, std::uint32_t s2, std::uint32_t f2) {
  return s1 != s2 ? s1 < s2 : f1 <= f2;
}

// Gives the index into open[] and kSystemCodes; a code not listed here counts as the first system.
int system_of(std::uint8_t phase) {
  switch (phase) {
    case 5: case 6: case 7: case 30: case 31: case 32:
      return 1;
    default:
      return 0;
  }
}

const std::uint8_t kSystemCodes[2] = {kThreePhaseSystem1, kThreePhaseSystem2};

bool append(EventRecordList *list, const EventRecord &event) {
  if (!check_event_record_index(list, list->count)) return false;
  list->records[list->count++] = event;
  return true;
}

// The end only moves later: joining 12-15 s into 10-20 s leaves 20 s. The begin needs no update,
// because overlaps() admits no record that begins earlier.
void widen(EventRecord &open, const EventRecord &r) {
  if (not_after(open.end_seconds, open.end_fraction, r.end_seconds, r.end_fraction)) {
    open.end_seconds = r.end_seconds;
    open.end_fraction = r.end_fraction;
  }
  open.flags |= r.flags;
}

// Both bounds are inclusive, so a record beginning exactly where the open event ends still joins
// it.
bool overlaps(const EventRecord &open, const EventRecord &r) {
  return not_after(open.begin_seconds, open.begin_fraction, r.begin_seconds, r.begin_fraction) &&
         not_after(r.begin_seconds, r.begin_fraction, open.end_seconds, open.end_fraction);
}

}  // namespace

std::uint32_t nanoseconds_to_fraction(std::uint64_t nanoseconds) {
  // The factor makes half a second 2147483647, one below 2^31.
  double f = std::trunc(static_cast<double>(nanoseconds) / 1e9 / 2.328306437e-10);
  // Converting a double beyond the 32-bit range is undefined, so a second or more saturates.
  return f >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(f);
}

int check_event_record_index(EventRecordList *list, int index) {
  Timed t("TID: check_event_record_index");
  if (index < 0) return 0;
  if (list->capacity <= 0) {
    EventRecord *records = static_cast<EventRecord *>(std::calloc(1000, sizeof(EventRecord)));
    if (!records) return 0;
    list->records = records;
    list->capacity = 1000;
    list->count = 0;
  }
  // Grows one record early: index 999 of 1000 already raises the capacity to 2000.
  if (index >= list->capacity - 1) {
    long long grown = static_cast<long long>(index) + 1001;
    // Keeps the byte size of the array within 31 bits.
    if (grown > 0x7fffffff / static_cast<long long>(sizeof(EventRecord))) return 0;
    EventRecord *records =
        static_cast<EventRecord *>(std::realloc(list->records, static_cast<size_t>(grown) * sizeof(EventRecord)));
    if (!records) return 0;
    // Every record the list grows by starts zeroed, as the first thousand do.
    std::memset(records + list->capacity, 0, static_cast<size_t>(grown - list->capacity) * sizeof(EventRecord));
    list->records = records;
    list->capacity = static_cast<std::int32_t>(grown);
  }
  return 1;
}

void free_event_record_list(EventRecordList *list) {
  std::free(list->records);
  *list = EventRecordList{};
}

int compare_event_records(const EventRecord &a, const EventRecord &b) {
  if (a.begin_seconds != b.begin_seconds) return a.begin_seconds < b.begin_seconds ? -1 : 1;
  if (a.begin_fraction != b.begin_fraction) return a.begin_fraction < b.begin_fraction ? -1 : 1;
  return 0;
}

void sort_events_by_begin_time(EventRecordList *list) {
  Timed t("TID: sort_events_by_begin_time");
  if (list->count > 1)
    std::stable_sort(list->records, list->records + list->count,
                     [](const EventRecord &a, const EventRecord &b) { return compare_event_records(a, b) < 0; });
}

int three_phase_postprocess_voltage(EventRecordList *list, char source, char merged, MergeMode mode) {
  Timed t("TID: three_phase_postprocess_voltage");
  if (list->count <= 0) return 0;
  EventRecord open[2];
  bool isOpen[2] = {false, false};
  int added = 0;
  // Fixed before the loop, so the events appended below are not visited themselves.
  const int visited = list->count;
  for (int i = 0; i < visited; i++) {
    // A copy, because append() may move the array.
    const EventRecord r = list->records[i];
    if (r.kind != static_cast<std::uint8_t>(source)) continue;
    int s = system_of(r.phase);
    if (isOpen[s] && overlaps(open[s], r)) {
      widen(open[s], r);
      if (mode == kMergeMaximum ? r.value > open[s].value : r.value < open[s].value) open[s].value = r.value;
      continue;
    }
    if (isOpen[s]) {
      if (!append(list, open[s])) continue;  // the record stays out of the merge
      added++;
    }
    // A record without any overlap still yields a joined event of its own. With kMergeMaximum,
    // 10-12 s at 240 and 11-15 s at 250 become 10-15 s at 250.
    open[s] = r;
    open[s].kind = static_cast<std::uint8_t>(merged);
    open[s].phase = kSystemCodes[s];
    isOpen[s] = true;
  }
  for (int s = 0; s < 2; s++)
    if (isOpen[s] && append(list, open[s])) added++;
  return added > 0;
}

int store_interrupt_event(EventRecordList *list, EventRecord event) {
  Timed t("TID: store_interrupt_event");
  if (!check_event_record_index(list, list->count)) return 0;
  // Selects the M/N pair for the check that follows; the kind stays 'M' while no measurement is
  // known.
  event.kind = 'M';
  check_interrupt_event_length(&event);
  list->records[list->count++] = event;
  return 1;
}

// Short and long interruptions join each other, and the class is decided anew from the joined
// duration. With a limit of 180 s, 0-100 s and 90-200 s become one 'N' of 200 s.
int three_phase_postprocess_interrupt(EventRecordList *list, char shortKind, char, char longKind, char) {
  Timed t("TID: three_phase_postprocess_interrupt");
  if (list->count <= 0) return 0;
  EventRecord open[2];
  bool isOpen[2] = {false, false};
  int added = 0;
  const int visited = list->count;
  for (int i = 0; i < visited; i++) {
    const EventRecord r = list->records[i];
    if (r.kind != static_cast<std::uint8_t>(shortKind) && r.kind != static_cast<std::uint8_t>(longKind)) continue;
    int s = system_of(r.phase);
    if (isOpen[s] && overlaps(open[s], r)) {
      widen(open[s], r);
      if (r.value < open[s].value) open[s].value = r.value;
      open[s].phase = kSystemCodes[s];
      continue;
    }
    if (isOpen[s]) added += store_interrupt_event(list, open[s]);
    open[s] = r;
    open[s].phase = kSystemCodes[s];
    isOpen[s] = true;
  }
  for (int s = 0; s < 2; s++)
    if (isOpen[s]) added += store_interrupt_event(list, open[s]);
  return added > 0;
}

void check_interrupt_event_length(EventRecord *event) {
  Timed t("TID: check_interrupt_event_length");
  if (!ActiveDefName.known) return;
  char k = static_cast<char>(event->kind);
  bool perPhase = k == 'K' || k == 'L';
  if (!perPhase && k != 'M' && k != 'N') return;
  // Subtracts as doubles since the fraction difference can be negative: 10.75 s to 12.25 s gives 2
  // - 0.5 = 1.5 s.
  double duration = (static_cast<double>(event->end_seconds) - static_cast<double>(event->begin_seconds)) +
                    (static_cast<double>(event->end_fraction) - static_cast<double>(event->begin_fraction)) *
                        std::ldexp(1.0, -32);
  // A duration equal to the limit is still short.
  bool isShort = static_cast<double>(ActiveDefName.shortInterruptionLimit) >= duration;
  event->kind = static_cast<std::uint8_t>(perPhase ? (isShort ? 'K' : 'L') : (isShort ? 'M' : 'N'));
}

void three_phase_postprocessing(EventRecordList *list) {
  Timed t("TID: three_phase_postprocessing");
  sort_events_by_begin_time(list);
  // Joined events land unsorted at the end, which does not disturb the later passes: they skip
  // those kinds.
  int added = three_phase_postprocess_voltage(list, 'U', 'V', kMergeMaximum);
  added |= three_phase_postprocess_voltage(list, 'E', 'F', kMergeMinimum);
  added |= three_phase_postprocess_interrupt(list, 'K', 'M', 'L', 'N');
  if (added) sort_events_by_begin_time(list);
}
