// The recorder's power-quality events as the first-generation files keep
// them: one record per event, the per-phase events of one disturbance joined
// into a three-phase event, interruptions classed short or long by the
// active measurement's limit. The CUT collection and the online event list
// both read their events into such a list.
#pragma once

#include <cstdint>

struct EventRecord {
  std::uint32_t number;  // low byte the kind, bits 16-23 the phase code
  float value;
  std::uint32_t flags;
  std::uint32_t begin_seconds, begin_fraction;  // fractions in 2^-32 s
  std::uint32_t end_seconds, end_fraction;
  std::uint8_t kind;   // "U", "E", "K", "L", their three-phase "V", "F", "M", "N", or as sent
  std::uint8_t phase;  // 33 / 34 for the three-phase events of system 1 / 2
};

struct EventRecordList {
  std::int32_t capacity;
  std::int32_t count;
  EventRecord *records;
};

enum { kThreePhaseSystem1 = 33, kThreePhaseSystem2 = 34 };

// Makes room for record index (1000 records at first, then index + 1001;
// new records zeroed). 1 when there is room; 0 leaves the list as it was.
int check_event_record_index(EventRecordList *list, int index);
void free_event_record_list(EventRecordList *list);

// Stable by begin time: events that begin together keep their order, so the
// same reply always gives the same files.
void sort_events_by_begin_time(EventRecordList *list);
int compare_event_records(const EventRecord &a, const EventRecord &b);

// Sorts, adds the three-phase events of U, E and of the interruptions, and
// sorts again when any was added.
void three_phase_postprocessing(EventRecordList *list);
enum MergeMode { kMergeMaximum, kMergeMinimum };
int three_phase_postprocess_voltage(EventRecordList *list, char source, char merged, MergeMode mode);
int three_phase_postprocess_interrupt(EventRecordList *list, char shortKind, char shortMerged, char longKind,
                                      char longMerged);
int store_interrupt_event(EventRecordList *list, EventRecord event);
// K/L and M/N by the active measurement's short-interruption limit; nothing
// while no measurement is known.
void check_interrupt_event_length(EventRecord *event);

// Nanoseconds as the first-generation fraction of a second (truncated, the
// old files' factor slightly above 2^-32).
std::uint32_t nanoseconds_to_fraction(std::uint64_t nanoseconds);
