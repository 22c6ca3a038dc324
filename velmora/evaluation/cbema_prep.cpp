/*
 * Turns the event records of a time span into an info buffer with one entry for each of the twelve
 * kinds. The loader fills one array per requested name; the four sensor entries take over the
 * first twelve arrays, then a single pass over the records sorts the events into arrays per kind.
 * Those arrays move into the buffer's entries 4 to 15 without being copied, and the rest of the
 * loaded data is freed. Once the wait cursor is shown, a failure leaves through fail(), which also
 * gives up the caller's buffer.
 */
#include "cbema_prep.h"
#include "event_kinds.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cvi_userint.h"
#include "event_units.h"
#include "file_type_chooser.h"
#include "liste_erstellen.h"
#include "prep_frame.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"

const char *const kCbemaKindNames[kCbemaKinds] = {
    "event_ID_U",     "event_ID_E",     "event_ID_K",          "event_ID_L",
    "event_ID_3P_U",  "event_ID_3P_E",  "event_ID_3P_K",       "event_ID_3P_L",
    "event_ID_mwuntrgren", "event_ID_mwobergren", "event_ID_sinusgrenz", "event_ID_trans"};

namespace {

enum {
  kLoadPlaces = 75,  // the loader's result places (its channel list's size)
  kSensorNames = 12,
  // Places in the loaded array, in the order of kNames: the twelve sensor names fill 0 to 11, so
  // "time" lands at 12 and "eventvalue" at 18. A name added to the text must be added here too.
  kTime = 12, kTimeLo, kBegin, kBeginLo, kEventId, kChannel, kValue,
  kNameCount,
  kIds = 256,
};

const char kNames[] =
    "Sensor_Id Sensor_Id Sensor_Id ac_offset ac_offset ac_offset dc_offset dc_offset dc_offset gain gain gain "
    "time timelo begintime begintimelw eventid channelnr eventvalue";

// Timer ticks per second of older event files.
const double kTicksPerSecond = 18.20648193;
// A 32-bit fraction word in seconds (2^-32 to ten digits).
const double kFraction = 2.328306437e-10;

struct Kind {
  const char *tag;
  int id;
  float caption;
  int evalType;
};
// The order must match kCbemaKindNames, because the position k also fixes the entry: sinusgrenz at
// k = 10 becomes entry 14. The id is compared with the record's eventid byte.
const Kind kKinds[kCbemaKinds] = {
    {"U", 85, 17.001f, 17},          {"E", 69, 17.003f, 17},          {"K", 75, 17.005f, 17},
    {"L", 76, 17.007f, 17},          {"3P_U", 86, 17.013f, 17},       {"3P_E", 70, 17.023f, 17},
    {"3P_K", 77, 17.029f, 17},       {"3P_L", 78, 17.033f, 17},       {"mwuntrgren", 102, 17.009f, 19},
    {"mwobergren", 101, 17.011f, 19}, {"sinusgrenz", 120, 17.019f, 18}, {"trans", 107, 17.027f, 18},
};

// One kind's kept events.
struct Events {
  // Both the number of kept events and the index the next one is written to.
  int kept;
  float *values;
  double *durations;
  double *begins;
  unsigned char *channels;
};

void free_events(Events &e) {
  freeNULL(&e.values);
  freeNULL(&e.durations);
  freeNULL(&e.begins);
  freeNULL(&e.channels);
}

// Each array has room for all n records, since every record might be of this kind. On false some
// arrays may exist already; the caller then frees them through fail().
bool make_events(Events &e, int n) {
  e.values = static_cast<float *>(callocmy(n, sizeof(float)));
  e.durations = static_cast<double *>(callocmy(n, sizeof(double)));
  e.begins = static_cast<double *>(callocmy(n, sizeof(double)));
  e.channels = static_cast<unsigned char *>(callocmy(n, 1));
  return e.values && e.durations && e.begins && e.channels;
}

// The bytes per record read of each place (the sensor block's header
// values are not read per record).
int event_width(int place) {
  switch (place) {
    case kEventId: case kChannel: return 1;
    case kTime: case kTimeLo: case kBegin: case kBeginLo: case kValue: return 4;
    default: return 0;
  }
}

// A column that was not loaded reads as 0, so records without timelo or begintimelw simply have
// whole seconds.
uint32_t word(void *const *loaded, int place, int r) {
  if (!loaded[place]) return 0;
  uint32_t w;
  std::memcpy(&w, static_cast<const char *>(loaded[place]) + 4 * static_cast<size_t>(r), 4);
  return w;
}

// Everything loaded, the buffer's slots and the buffer itself: a failed
// preparation leaves nothing behind.
int fail(InfoBuffer *buffer, void **loaded, Events *events) {
  // Sensor places are null once the entries hold them, so this loop does not free an array the
  // buffer still points to.
  if (loaded)
    for (int i = 0; i < kLoadPlaces; i++) freeNULL(&loaded[i]);
  std::free(loaded);
  if (events)
    for (int k = 0; k < kCbemaKinds; k++) free_events(events[k]);
  if (buffer) {
    dealloc_data_buf(buffer);
    std::free(buffer);
  }
  SetWaitCursor(0);
  return -1;
}

}  // namespace

int cbema_prep(InfoBuffer *buffer, int fileTypeKind, double begin, double end) {
  if (!buffer) return -1;
  SetWaitCursor(1);
  auto **loaded = static_cast<void **>(callocmy(kLoadPlaces, sizeof(void *)));
  if (!loaded) return fail(buffer, nullptr, nullptr);
  unsigned short channels[kLoadPlaces];
  // The sensor names come in threes, one per channel: i = 0, 1, 2 ask for channels 1, 2, 3, and i
  // = 3 starts again at 1. The event names all ask for channel 1.
  for (int i = 0; i < kLoadPlaces; i++) channels[i] = static_cast<unsigned short>(i < kSensorNames ? i % 3 + 1 : 1);
  int records = 0, sizes[kLoadPlaces] = {};
  char version[9] = "";
  const int names = PrepFrame_Loader()(get_src_index_struct(), kNames, channels, loaded, begin, end, fileTypeKind,
                                       &records, -1, version, sizes);
  PrepFrame_DropNarrow(fileTypeKind, kNames, loaded, sizes, kNameCount, records, event_width);
  version[8] = '\0';
  if (names < 1 || records <= 0) return fail(buffer, loaded, nullptr);
  // Every record needs its end, begin, id, channel and value.
  for (int place : {kTime, kBegin, kEventId, kChannel, kValue})
    if (!loaded[place]) return fail(buffer, loaded, nullptr);

  std::memcpy(buffer->file_version, version, sizeof buffer->file_version);
  buffer->file_version[8] = '\0';
  buffer->file_type_kind = kCbemaFileType;
  EventKinds_WriteSensorEntries(buffer, records, loaded);
  for (int i = 0; i < kSensorNames; i++) loaded[i] = nullptr;  // taken over by the entries
  buffer->entry_count = 4;

  Events events[kCbemaKinds] = {};
  // A version text marks records whose times are seconds plus a fraction word; without one the
  // times are tick counts.
  const bool newLayout = version[0] != '\0';
  const auto *ids = static_cast<const unsigned char *>(loaded[kEventId]);
  const auto *codes = static_cast<const unsigned char *>(loaded[kChannel]);
  for (int r = 0; r < records; r++) {
    int k = 0;
    while (k < kCbemaKinds && kKinds[k].id != ids[r]) k++;
    if (k == kCbemaKinds) continue;  // not a kind of the view
    Events &e = events[k];
    // The arrays are made at a kind's first event. kept never exceeds r, so the write index stays
    // below records.
    if (!e.values && !make_events(e, records)) return fail(buffer, loaded, events);
    float value;
    std::memcpy(&value, static_cast<const char *>(loaded[kValue]) + 4 * static_cast<size_t>(r), 4);
    double duration, start;
    if (newLayout) {
      // With time 100 and timelo 2147483648 the stop is about 100.5 s.
      const double stop = word(loaded, kTime, r) + word(loaded, kTimeLo, r) * kFraction;
      start = word(loaded, kBegin, r) + word(loaded, kBeginLo, r) * kFraction;
      duration = stop - start;
    } else {
      // Tick counts wrap: the difference is taken as an unsigned word.
      const uint32_t ticks = word(loaded, kTime, r) - word(loaded, kBegin, r);
      // An end of 5 after a begin of 4294967290 gives 11 ticks, about 0.604 s; subtracting the two
      // as doubles would give a huge negative duration.
      duration = ticks / kTicksPerSecond;
      start = word(loaded, kBegin, r);
    }
    e.values[e.kept] = value;
    e.durations[e.kept] = duration;
    e.begins[e.kept] = start;
    e.channels[e.kept] = codes[r];
    // A shorter event is taken over by the next one of its kind.
    if (duration >= 1e-6) e.kept++;
  }

  const char *const units[6] = {"%", "", "", "%", "%", ""};
  for (int k = 0; k < kCbemaKinds; k++) {
    InfoBufferEntry &entry = buffer->entries[4 + k];
    std::memset(&entry, 0, sizeof entry);
    event_variable_header(entry.text, sizeof entry.text, kKinds[k].tag, 0, LRSTi(kKinds[k].caption), units, 2);
    std::memcpy(entry.unit_group, "   ", 4);
    entry.data_type = 3;
    entry.eval_type = static_cast<int16_t>(kKinds[k].evalType);
    entry.values_per_record = 1;
    entry.header_kind = 0;
    entry.y_unit = 900;
    entry.slot_count = 4;
    Events &e = events[k];
    if (e.kept == 0) free_events(e);  // a kind without kept events has no arrays
    entry.slots[0] = {e.kept, 4, e.values};
    entry.slots[1] = {e.kept, 8, e.durations};
    entry.slots[2] = {e.kept, 8, e.begins};
    entry.slots[3] = {e.kept, 4, e.channels};
    e = Events{};
    // The count is raised before the call so that entry 4 + k already lies inside the buffer: for
    // k = 0 the count is 5.
    buffer->entry_count = 5 + k;
    ListeErstellen(buffer, 4 + k);
  }

  buffer->span_start = begin;
  buffer->span_end = end;
  buffer->entry_count = kCbemaEntries;
  for (int i = 0; i < kLoadPlaces; i++) freeNULL(&loaded[i]);
  std::free(loaded);
  buffer->buffers_freed = 0;
  SetWaitCursor(0);
  return 0;
}
