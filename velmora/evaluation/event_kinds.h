// The table of event kinds that the recorded and the online event lists
// share (ids, entry names, captions, list rows, evaluation types), the
// working arrays of one list preparation (five arrays per kind id) and the
// writer of the entries and list rows both lists make from them.
#pragma once

#include <cstdint>

struct InfoBuffer;

enum {
  kEventIds = 256,
  kEventAbsoluteIds = 200,  // ids from here on: ids 0-55 in absolute units
  kEventSensorEntries = 4,
  kEventFirstHarmonic = 2,
  kEventLastHarmonic = 50,
  kEventThdId = 51,
  kEventZwthdId = 52,
  kEventDigitalId = 99,
  kEventListControl = 2,
  kEventFilterRing = 7,
  kEventStartControl = 9,
  kEventEndControl = 10,
  kEventDurationControl = 11,
  kEventStatusFilterBit = 0x10,
};

// Units of the unit fields: "[V]1[]2[]3[V]4[V]5[]6" and the like.
enum EventUnits { kUnitsVoltage, kUnitsLimit, kUnitsWaveform, kUnitsAngle, kUnitsHarmonic };

struct EventKind {
  const char *tag;  // after "event_ID_"
  int id;
  EventUnits units;
  int listLength;  // the list value: "event_ID_" + tag padded to this length
  float caption, rowText;              // recorded list
  int evalType, membership;
  float onlineCaption, onlineRowText;  // online list
  int onlineEvalType, onlineMembership;
  int onlineCountsAll;  // the online row shows all kept events, not the finished ones
};

// The kinds in list order; harmonic orders 2 to 50 follow them (EventKind_Harmonic).
extern const EventKind kEventKinds[];
extern const int kEventKindCount;
// Index of the first kind that only the first- and second-generation editions list (D).
enum { kEventKindFirstEditionOnly = 8 };
const EventKind &EventKind_Harmonic(void);

// Filter modes of the status ring: 0 all, 1 bit 0x10 clear, 2 bit 0x10 set.
bool EventFilter_Keeps(int mode, uint32_t status);

// One list preparation's arrays per kind id, each made for `capacity`
// events on the first kept event of the id.
struct EventIdArrays {
  int capacity;
  int count[kEventIds];
  int finished[kEventIds];
  float *values[kEventIds];
  double *durations[kEventIds];
  double *begins[kEventIds];
  uint8_t *channels[kEventIds];
  uint32_t *status[kEventIds];
  int voltageMark, currentMark;  // set by events in absolute units
  double earliestBegin, latestEnd;
};
void EventIdArrays_Init(EventIdArrays *arrays, int capacity);
// -1 when memory ran out (the id's arrays stay absent).
int EventIdArrays_Make(EventIdArrays *arrays, int id);
// Frees what no entry took.
void EventIdArrays_Free(EventIdArrays *arrays);
// The unit marks of an event in absolute units on this channel (the signed byte).
void EventIdArrays_MarkUnits(EventIdArrays *arrays, int8_t channel);

// Entry of one kind: its name line formatted from the caption's text
// number, data type 3, the five buffers of `count` events taken over from
// the arrays (null when count is 0); the zwthd and harmonic entries of the
// online list get a sixth buffer without data. Then ListeErstellen and a
// row of list 2 of the panel (when it is > 0) with the row text and count.
struct EventEntryWrite {
  const EventKind *kind;
  int order;  // harmonic order, 0 for the other kinds
  int online;
  int evalType;
  int rowCount;
};
int EventKinds_WriteEntry(InfoBuffer *buffer, int entry, const EventEntryWrite &write, EventIdArrays *arrays,
                          int panel);

// The four sensor entries ("Header", "AC-Offset", "DC-Offset",
// "Header_gain") with three buffers each of `records` elements; the twelve
// pointers (null when there are none) are taken over.
void EventKinds_WriteSensorEntries(InfoBuffer *buffer, int records, void *const sensors[12]);
