// The recorded event list. Twenty variables of the CUT file type are loaded
// in one request; every event record kept by the status filter goes to the
// arrays of its kind id, and each kind of the table becomes an entry and a
// row of the event panel's list. Files with a "VERSION" header count times
// in seconds and 2^-32 s; older ones count PC timer ticks.
#include "er_prep.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "event_kinds.h"
#include "file_type_chooser.h"
#include "info_buffer.h"
#include "prep_frame.h"
#include "shell/custom_memory.h"
#include "shell/custom_time.h"
#include "shell/program_type.h"
#include "time_base_offset.h"
#include "var_reader.h"

namespace {

// The places are positions in the loader's result array and must follow the words of kRequest: 0
// to 11 are four header variables of three channels each, 12 to 19 the event variables from "time"
// to "eventstatus32". A word inserted in the request shifts each place behind it.
enum {
  kNames = 20,
  kResultPlaces = 77,
  kSensorPlaces = 12,
  kTime = 12,
  kTimeLo,
  kBeginTime,
  kBeginTimeLw,
  kEventId,
  kChannelNr,
  kEventValue,
  kEventStatus,
  kCutKind = 4,
  kMwmitgrenIndex = 11,
};

constexpr const char *kRequest =
    "Sensor_Id Sensor_Id Sensor_Id ac_offset ac_offset ac_offset dc_offset dc_offset dc_offset gain gain gain "
    "time timelo begintime begintimelw eventid channelnr eventvalue eventstatus32";
constexpr double kFraction = 2.328306437e-10;  // 2^-32 to ten digits
// The tick rate of the PC timer: 182 ticks are 182 / 18.20648193, about 10 s.
constexpr double kTicksPerSecond = 18.20648193;
constexpr double kShortestEvent = 1e-06;

// The bytes per record the sorting reads of each place (the sensor block's
// header values are not read per record).
int event_width(int place) {
  // These widths have to match the types that sort_events reads with at<T>. 0 stands for a place
  // that is not read per record.
  switch (place) {
    case kEventId: case kChannelNr: return 1;
    case kTime: case kTimeLo: case kBeginTime: case kBeginTimeLw: case kEventValue: case kEventStatus: return 4;
    default: return 0;
  }
}

// Copies element i of a loaded variable without checking its range: the place must be loaded and i
// below the record count. ereigniss_prep tests the needed places before the sorting starts.
template <typename T>
T at(void *const *loaded, int place, int i) {
  T value;
  std::memcpy(&value, static_cast<const char *>(loaded[place]) + sizeof(T) * static_cast<size_t>(i), sizeof value);
  return value;
}

// Starting at 0 drops the whole load, as after a refusal; starting at kSensorPlaces spares the
// sensor arrays, which the buffer's entries hold by then.
void release_loaded(void **loaded, int from) {
  for (int p = from; p < kResultPlaces; p++) freeNULL(&loaded[p]);
}

// Sorts the kept records into the arrays of their ids.
void sort_events(void *const *loaded, int records, bool newLayout, int mode, EventIdArrays *a) {
  // A record is written into the slot at count[id] first and counted last, so one that turns out
  // too short needs no undoing.
  for (int i = 0; i < records; i++) {
    // A file without the status variable is sorted as if each status were 0.
    const uint32_t status = loaded[kEventStatus] ? at<uint32_t>(loaded, kEventStatus, i) : 0;
    if (!EventFilter_Keeps(mode, status)) continue;
    int id = at<uint8_t>(loaded, kEventId, i);
    const bool absolute = id >= kEventAbsoluteIds;
    if (absolute) id -= kEventAbsoluteIds;
    if (EventIdArrays_Make(a, id) != 0) continue;
    const int slot = a->count[id];
    const int8_t channel = at<int8_t>(loaded, kChannelNr, i);
    a->status[id][slot] = status;
    a->values[id][slot] = at<float>(loaded, kEventValue, i);
    // The channel is read signed, as EventIdArrays_MarkUnits gets it, and stored as the same byte
    // unsigned.
    a->channels[id][slot] = static_cast<uint8_t>(channel);
    const uint32_t time = at<uint32_t>(loaded, kTime, i), begintime = at<uint32_t>(loaded, kBeginTime, i);
    double duration;
    if (newLayout) {
      // "time" is the end of the event and "begintime" its start; each has its own word of 2^-32 s
      // fractions in this layout.
      const double endTime = time + at<uint32_t>(loaded, kTimeLo, i) * kFraction;
      const double beginTime = begintime + at<uint32_t>(loaded, kBeginTimeLw, i) * kFraction;
      duration = endTime - beginTime;
      a->begins[id][slot] = beginTime;
      if (beginTime < a->earliestBegin) a->earliestBegin = beginTime;
      if (endTime > a->latestEnd) a->latestEnd = endTime;
    } else {
      // The subtraction is done in 32 bits, so a tick counter that wrapped during the event still
      // gives the right length: from 0xFFFFFFF0 to 0x10 is 32 ticks, about 1.76 s.
      duration = static_cast<uint32_t>(time - begintime) / kTicksPerSecond;
      // In the older layout the begin stays in ticks; just the duration is converted to seconds.
      a->begins[id][slot] = begintime;
    }
    a->durations[id][slot] = duration;
    if (absolute) EventIdArrays_MarkUnits(a, channel);
    // A shorter event stays in the slot, for the next of its id to overwrite.
    if (duration >= kShortestEvent) a->count[id]++;
  }
}

// Device type 4 gives evaluation type 18, whose values are shown as stored. Any other type, or a
// definition without one, gives 19, where the channel decides between the value and its root (see
// update_dauer_and_eventval).
int mwmitgren_eval_type(void) {
  uint32_t deviceType = 0;
  return get_uint("DeviceType", 1, &deviceType) == 0 && deviceType == 4 ? 18 : 19;
}

void show_span(InfoBuffer *buffer, void *const *loaded, int records, bool newLayout, const EventIdArrays &a) {
  if (newLayout) {
    buffer->span_start = static_cast<uint32_t>(UNC_TIME_OFFS) + a.earliestBegin;
    buffer->span_end = static_cast<uint32_t>(UNC_TIME_OFFS) + a.latestEnd;
  } else {
    // Without a start in the definition the period start counts as 0. The older layout takes its
    // span from "time" of the first and last record in file order, whatever the filter kept, so at
    // least one record is needed.
    uint32_t periodStart = 0;
    get_uint("MeasPeriodStart", 1, &periodStart);
    const uint32_t base = periodStart + static_cast<uint32_t>(UNC_TIME_OFFS);
    // Rounds to the nearest whole second: 273 ticks are 14.99 s, and a base of 1000 gives 1015.
    buffer->span_start = std::floor(base + at<uint32_t>(loaded, kTime, 0) / kTicksPerSecond + 0.5);
    buffer->span_end = std::floor(base + at<uint32_t>(loaded, kTime, records - 1) / kTicksPerSecond + 0.5);
  }
  zeit_anzeige(kCutKind, buffer->event_panel, buffer->span_start, buffer->span_end, kEventStartControl,
               kEventEndControl, kEventDurationControl);
}

// The common end of probing and full loading. The event variables are released here, so whatever
// reads them has to run before.
int finish(InfoBuffer *buffer, void **loaded, int entries) {
  buffer->entry_count = entries;
  release_loaded(loaded, kSensorPlaces);
  buffer->buffers_freed = 0;
  SetWaitCursor(0);
  return 0;
}

}  // namespace

// The buffer is emptied before loading, so a call that returns -1 leaves it without its earlier
// entries. On success the order matters: the sensor entries are written first, then the event
// variables are sorted, listed and finally released by finish().
int ereigniss_prep(InfoBuffer *buffer, int kind, double begin, double end, int probe) {
  if (!buffer) return -1;
  SetWaitCursor(1);
  dealloc_data_buf(buffer);

  unsigned short channels[kResultPlaces];
  // The four sensor variables ask for channels 1, 2, 3 in turn, place 4 for instance for 4 % 3 + 1
  // = 2. The event variables exist once and ask for channel 1.
  for (int p = 0; p < kResultPlaces; p++) channels[p] = p < kSensorPlaces ? static_cast<unsigned short>(p % 3 + 1) : 1;
  void *loaded[kResultPlaces] = {};
  int records = 0, sizes[kResultPlaces] = {};
  char version[kVersionTextSize] = "";
  const int names = PrepFrame_Loader()(get_src_index_struct(), kRequest, channels, loaded, begin, end, kind, &records,
                                       probe ? kVarReadNamesOnly : kVarReadWindow, version, sizes);
  if (probe != 1) PrepFrame_DropNarrow(kind, kRequest, loaded, sizes, kNames, records, event_width);
  // Every record read is addressed through the time, id, channel and value
  // variables: without them no record can be sorted.
  const bool eventsLoaded = loaded[kBeginTime] && loaded[kEventId] && loaded[kChannelNr] && loaded[kEventValue];
  // The fraction words are demanded only with a version text, because the older layout does not
  // use them.
  const bool sortable = eventsLoaded && loaded[kTime] && (version[0] == '\0' || (loaded[kTimeLo] && loaded[kBeginTimeLw]));
  if (names < 1 || (probe != 1 && (records < 1 || !sortable))) {
    release_loaded(loaded, 0);
    SetWaitCursor(0);
    return -1;
  }

  std::memcpy(buffer->file_version, version, sizeof buffer->file_version - 1);
  buffer->file_version[sizeof buffer->file_version - 1] = '\0';
  buffer->file_type_kind = kCutKind;
  buffer->diagram_text[0] = '\0';
  EventKinds_WriteSensorEntries(buffer, records, loaded);
  // The sensor arrays now belong to the buffer's entries; clearing the places keeps a later
  // release from reaching them.
  for (int p = 0; p < kSensorPlaces; p++) loaded[p] = nullptr;
  if (eventsLoaded) {
    SetCtrlAttribute(buffer->eval_panel, 2, ATTR_DIMMED, 0);
    SetCtrlAttribute(buffer->eval_panel, 3, ATTR_DIMMED, 0);
  }
  // Probing ends with the sensor entries and does not touch the event panel.
  if (probe) return finish(buffer, loaded, kEventSensorEntries);

  const int panel = buffer->event_panel;
  int mode = 0;
  if (GetCtrlVal(panel, kEventFilterRing, &mode) < 0) mode = 0;
  if (loaded[kEventStatus]) {
    SetCtrlAttribute(panel, kEventFilterRing, ATTR_VISIBLE, 1);
  } else {
    SetCtrlVal(panel, kEventFilterRing, 0);
    SetCtrlAttribute(panel, kEventFilterRing, ATTR_VISIBLE, 0);
  }

  const bool newLayout = version[0] != '\0';
  EventIdArrays arrays;
  // Sized for the case that all records are of one kind.
  EventIdArrays_Init(&arrays, records);
  sort_events(loaded, records, newLayout, mode, &arrays);

  ClearListCtrl(panel, kEventListControl);
  // Other program types get the kinds in front of kEventKindFirstEditionOnly and, by the test
  // further down, no harmonics.
  const int kinds = CORVAN1K2K() == Get_ProgrammType() ? kEventKindCount : kEventKindFirstEditionOnly;
  int entry = kEventSensorEntries;
  for (int k = 0; k < kinds; k++) {
    const EventKind &kindRow = kEventKinds[k];
    EventEntryWrite w{&kindRow, 0, 0, kindRow.evalType, arrays.count[kindRow.id]};
    if (k == kMwmitgrenIndex) w.evalType = mwmitgren_eval_type();
    EventKinds_WriteEntry(buffer, entry++, w, &arrays, panel);
  }
  if (kinds == kEventKindCount)
    for (int n = kEventFirstHarmonic; n <= kEventLastHarmonic; n++) {
      EventEntryWrite w{&EventKind_Harmonic(), n, 0, EventKind_Harmonic().evalType, arrays.count[n]};
      EventKinds_WriteEntry(buffer, entry++, w, &arrays, panel);
    }
  EventIdArrays_Free(&arrays);

  show_span(buffer, loaded, records, newLayout, arrays);
  return finish(buffer, loaded, entry);
}

// Writes one row and leaves the others alone, so a series is built by calling it once per event
// with the same n. The arrays belong to the caller, also those made here before a later allocation
// failed.
int update_dauer_and_eventval(int channel, int row, double duration, float value, double begin, double **durations,
                              float **values, double **begins, int n, int evalType, float scale, int useScale) {
  if (!durations || !values || !begins || n <= 0 || row < 0 || row >= n) return -1;
  const unsigned count = static_cast<unsigned>(n);
  // An array is made at the first call, when its pointer is still null; later calls must pass an n
  // that fits the arrays made then.
  if (!*durations) *durations = static_cast<double *>(callocmy(count, sizeof(double)));
  if (!*values) *values = static_cast<float *>(callocmy(3 * count, sizeof(float)));
  if (!*begins) *begins = static_cast<double *>(callocmy(count, sizeof(double)));
  if (!*durations || !*values || !*begins) return -1;
  (*durations)[row] = duration;
  (*begins)[row] = begin;
  const bool plain = evalType == 18 || (evalType == 19 && channel >= 9 && channel <= 26);
  const bool root = evalType == 17 || evalType == 20 || (evalType == 19 && !plain);
  // For any other evaluation type the duration and begin are stored, the value's row keeps what it
  // held, and the call still succeeds.
  if (!plain && !root) return 0;
  // The scale belongs to the root, so it is applied after it. A value of 16 with scale 2 and type
  // 19 gives 4 * 2 = 8 on channel 5, but 16 * 2 = 32 on channel 9.
  float shown = root ? std::sqrt(value) : value;
  if (useScale) shown *= scale;
  (*values)[row] = shown;
  return 0;
}
