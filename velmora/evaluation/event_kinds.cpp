// The event kinds both event lists write, in their list order, and the
// entry writer. A kind's name line is written by event_variable_header; the
// list value agrees with it in the 19 characters by which the event panel
// finds the entry again.
#include "event_kinds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "event_units.h"
#include "info_buffer.h"
#include "liste_erstellen.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"

namespace {
// Evaluation-type codes held in the table's type columns. EventKinds_WriteEntry does not read
// those columns: the type it stores is the one its caller puts in EventEntryWrite.
enum { kVoltage = 100, kPercent = 400, kDependsOnUnits = 700, kDegrees = 800 };
}  // namespace

// clang-format off
const EventKind kEventKinds[] = {
    {"U",          85,  kUnitsVoltage,  21, 26.003f, 26.004f, 17, kVoltage,        24.003f, 24.004f, 17, kVoltage, 0},
    {"E",          69,  kUnitsVoltage,  20, 26.005f, 26.006f, 17, kVoltage,        24.005f, 24.006f, 17, kVoltage, 0},
    {"K",          75,  kUnitsVoltage,  20, 26.007f, 26.008f, 17, kVoltage,        24.007f, 24.008f, 17, kVoltage, 0},
    {"L",          76,  kUnitsVoltage,  20, 26.009f, 26.010f, 17, kVoltage,        24.009f, 24.010f, 17, kVoltage, 0},
    {"3P_U",       86,  kUnitsVoltage,  21, 26.045f, 26.046f, 17, kVoltage,        24.045f, 24.046f, 17, kVoltage, 1},
    {"3P_E",       70,  kUnitsVoltage,  20, 26.047f, 26.048f, 17, kVoltage,        24.047f, 24.048f, 17, kVoltage, 1},
    {"3P_K",       77,  kUnitsVoltage,  20, 26.049f, 26.050f, 17, kVoltage,        24.049f, 24.050f, 17, kVoltage, 1},
    {"3P_L",       78,  kUnitsVoltage,  20, 26.051f, 26.052f, 17, kVoltage,        24.051f, 24.052f, 17, kVoltage, 1},
    {"D",          99,  kUnitsVoltage,  20, 26.011f, 26.012f, 25, kVoltage,        24.011f, 24.012f, 25, kVoltage, 0},
    {"mwuntrgren", 102, kUnitsLimit,    29, 26.013f, 26.014f, 19, kDependsOnUnits, 24.013f, 24.014f, 19, kDependsOnUnits, 0},
    {"mwobergren", 101, kUnitsLimit,    29, 26.015f, 26.016f, 19, kDependsOnUnits, 24.015f, 24.016f, 19, kDependsOnUnits, 0},
    {"mwmitgren",  103, kUnitsLimit,    28, 26.017f, 26.018f, 19, kDependsOnUnits, 24.017f, 24.018f, 19, kDependsOnUnits, 0},
    {"flanke",     100, kUnitsWaveform, 25, 26.019f, 26.020f, 18, kDependsOnUnits, 24.019f, 24.020f, 18, kDependsOnUnits, 0},
    {"sinusabw",   110, kUnitsWaveform, 27, 26.021f, 26.022f, 18, kDependsOnUnits, 24.021f, 24.022f, 18, kDependsOnUnits, 0},
    {"sinusgrenz", 120, kUnitsWaveform, 29, 26.023f, 26.024f, 18, kDependsOnUnits, 24.023f, 24.024f, 18, kDependsOnUnits, 0},
    {"sinusphase", 130, kUnitsAngle,    29, 26.025f, 26.026f, 18, kDegrees,        24.025f, 24.026f, 18, kDegrees, 0},
    {"sinusampl",  140, kUnitsWaveform, 28, 26.027f, 26.028f, 18, kDependsOnUnits, 24.027f, 24.028f, 18, kDependsOnUnits, 0},
    {"rund",       105, kUnitsWaveform, 23, 26.029f, 26.030f, 17, kDependsOnUnits, 24.029f, 24.030f, 17, kVoltage, 0},
    {"trans",      107, kUnitsWaveform, 24, 26.031f, 26.032f, 18, kVoltage,        24.031f, 24.032f, 18, kVoltage, 0},
    {"timeevent",  98,  kUnitsWaveform, 24, 26.033f, 26.034f, 18, kVoltage,        24.033f, 24.034f, 18, kVoltage, 0},
    {"thd",        51,  kUnitsHarmonic, 22, 26.035f, 26.037f, 20, kDependsOnUnits, 24.035f, 24.036f, 20, kPercent, 0},
    {"zwthd",      52,  kUnitsHarmonic, 24, 26.038f, 26.040f, 20, kDependsOnUnits, 24.037f, 24.038f, 20, kPercent, 0},
};
// clang-format on
const int kEventKindCount = static_cast<int>(sizeof kEventKinds / sizeof kEventKinds[0]);

// The id is 0 because harmonics are filed by order: order 7 uses the arrays of id 7. One shared
// constant therefore serves orders 2 to 50, and the order itself travels in EventEntryWrite.
const EventKind &EventKind_Harmonic(void) {
  static const EventKind ober = {"ober", 0, kUnitsHarmonic, 24, 26.041f, 26.044f, 20, kDependsOnUnits,
                                 24.039f, 24.040f, 20, kPercent, 0};
  return ober;
}

// A mode other than 1 or 2 filters nothing.
bool EventFilter_Keeps(int mode, uint32_t status) {
  if (mode == 1) return (status & kEventStatusFilterBit) == 0;
  if (mode == 2) return (status & kEventStatusFilterBit) != 0;
  return true;
}

// Overwrites the pointers without freeing them, so arrays still holding buffers must go through
// EventIdArrays_Free first. The two time limits start far outside real times, so that the first
// event compared replaces both.
void EventIdArrays_Init(EventIdArrays *arrays, int capacity) {
  std::memset(arrays, 0, sizeof *arrays);
  arrays->capacity = capacity > 0 ? capacity : 0;
  arrays->earliestBegin = 1e+32;
  arrays->latestEnd = -1e+32;
}

// Can be called for every event of an id: once the id has its values array the call returns 0 at
// once. That array stands for all five, which is why they are made together or not at all.
int EventIdArrays_Make(EventIdArrays *a, int id) {
  if (id < 0 || id >= kEventIds) return -1;
  if (a->values[id]) return 0;
  // At least one element is requested, since a zero-size allocation may return null and would then
  // be taken for lack of memory.
  const unsigned n = static_cast<unsigned>(a->capacity > 0 ? a->capacity : 1);
  a->values[id] = static_cast<float *>(callocmy(n, sizeof(float)));
  a->durations[id] = static_cast<double *>(callocmy(n, sizeof(double)));
  a->begins[id] = static_cast<double *>(callocmy(n, sizeof(double)));
  a->channels[id] = static_cast<uint8_t *>(callocmy(n, 1));
  a->status[id] = static_cast<uint32_t *>(callocmy(n, sizeof(uint32_t)));
  if (a->values[id] && a->durations[id] && a->begins[id] && a->channels[id] && a->status[id]) return 0;
  // One failed allocation gives back the other four as well. Otherwise values[id] could stay set
  // while a sibling is null, and the next call would report success.
  freeNULL(&a->values[id]);
  freeNULL(&a->durations[id]);
  freeNULL(&a->begins[id]);
  freeNULL(&a->channels[id]);
  freeNULL(&a->status[id]);
  return -1;
}

// EventKinds_WriteEntry nulls the pointers it hands to an entry, so calling this after the entries
// are written leaves their data alone. The counts are not reset.
void EventIdArrays_Free(EventIdArrays *a) {
  for (int id = 0; id < kEventIds; id++) {
    freeNULL(&a->values[id]);
    freeNULL(&a->durations[id]);
    freeNULL(&a->begins[id]);
    freeNULL(&a->channels[id]);
    freeNULL(&a->status[id]);
  }
}

// Channels 1-4 and 27-29 set the voltage mark, 5-8 and 30-32 the current mark: channel 28 marks
// voltage, 31 current. A channel in neither group, such as 9 or a negative byte, sets both.
void EventIdArrays_MarkUnits(EventIdArrays *a, int8_t channel) {
  const int c = channel;
  const bool voltage = (c >= 1 && c <= 4) || (c >= 27 && c <= 29);
  const bool current = (c >= 5 && c <= 8) || (c >= 30 && c <= 32);
  if (voltage || (!voltage && !current)) a->voltageMark = 1;
  if (current || (!voltage && !current)) a->currentMark = 1;
}

namespace {

// The table is indexed by the EventUnits value, so its rows must keep the order of that enum.
// Harmonic units have no row and must return before the lookup. Their fields 1 and 4 follow the
// voltage mark, 2 and 5 the current mark: with voltage alone marked the six are V, %, empty, V, %,
// empty.
void units_of(const EventKind &kind, const EventIdArrays &a, const char *units[6]) {
  static const char *const table[][6] = {
      {"V", "", "", "V", "V", ""},              // voltage events
      {"V", "A", "W", "V", "V", ""},            // limits of measured values
      {"V", "A", "", "V", "V", ""},             // waveform and other events
      {"\xB0", "\xB0", "", "\xB0", "\xB0", ""},  // phase angle
  };
  if (kind.units == kUnitsHarmonic) {
    const char *u1 = a.voltageMark ? "V" : "%";
    const char *u2 = a.currentMark ? "A" : "%";
    const char *u5 = a.currentMark ? "V" : "%";
    const char *h[6] = {u1, u2, "", u1, u5, ""};
    for (int k = 0; k < 6; k++) units[k] = h[k];
    return;
  }
  for (int k = 0; k < 6; k++) units[k] = table[kind.units][k];
}

// Stores the pointer without copying, so the slot and the caller share the buffer until the caller
// drops its own pointer.
void take(InfoBufferSlot &slot, int count, int size, void *data) {
  slot.count = count;
  slot.element_size = size;
  slot.data = data;
}

}  // namespace

// The kind and the arrays must not be null. On -1 for a bad buffer or index nothing has been
// taken, and the arrays still own their data.
int EventKinds_WriteEntry(InfoBuffer *buffer, int index, const EventEntryWrite &w, EventIdArrays *a, int panel) {
  if (!buffer || index < 0 || index >= kInfoBufferEntries) return -1;
  const EventKind &kind = *w.kind;
  // A harmonic order doubles as the array id; the other kinds use the id of their table row.
  const int id = w.order > 0 ? w.order : kind.id;
  InfoBufferEntry &entry = buffer->entries[index];
  // Clearing frees nothing, so buffers left in this entry by an earlier fill must have been
  // released before.
  std::memset(&entry, 0, sizeof entry);
  const char *units[6];
  units_of(kind, *a, units);
  // The condition groups as angle, or online and harmonic: these give 0, while a recorded harmonic
  // entry gives 1.
  const int yKind = kind.units == kUnitsAngle || (w.online && kind.units == kUnitsHarmonic) ? 0 : 1;
  const float caption = w.online ? kind.onlineCaption : kind.caption;
  event_variable_header(entry.text, sizeof entry.text, kind.tag, w.order, LRSTi(caption), units, yKind);
  std::memcpy(entry.unit_group, "   ", 4);
  entry.data_type = 3;
  entry.eval_type = static_cast<int16_t>(w.evalType);
  entry.y_unit = w.online ? kind.onlineMembership : kind.membership;
  entry.values_per_record = 1;
  entry.header_kind = 0;
  // A positive count requires that EventIdArrays_Make succeeded for this id and that no more
  // events were stored than its capacity.
  const int count = a->count[id];
  if (count > 0) {
    entry.slot_count = 5;
    take(entry.slots[0], count, 4, a->values[id]);
    take(entry.slots[1], count, 8, a->durations[id]);
    take(entry.slots[2], count, 8, a->begins[id]);
    // The channels are the raw bytes: one byte per event.
    take(entry.slots[3], count, 1, a->channels[id]);
    take(entry.slots[4], count, 4, a->status[id]);
    // Ownership passes to the entry here; with the pointers left in place EventIdArrays_Free would
    // release buffers the entry still uses. The count stays, so writing the same id a second time
    // would give slots with a count but null data.
    a->values[id] = nullptr;
    a->durations[id] = nullptr;
    a->begins[id] = nullptr;
    a->channels[id] = nullptr;
    a->status[id] = nullptr;
    // The sixth slot has a count and an element size but a null pointer, so its readers must check
    // the data before use. The thd kind stays at five slots.
    if (w.online && (w.order > 0 || kind.id == kEventZwthdId)) {
      entry.slot_count = 6;
      take(entry.slots[5], count, 4, nullptr);
    }
  } else {
    // With no events the slots remain zeroed: a recorded entry still announces five, an online
    // entry none.
    entry.slot_count = w.online ? 0 : 5;
  }
  // Runs once the entry is complete, and for empty entries too.
  ListeErstellen(buffer, index);

  if (panel > 0) {
    char rowText[128], label[160], value[40];
    const float row = w.online ? kind.onlineRowText : kind.rowText;
    // Online orders below 10 put the zero in the format, larger ones switch to text 24.041: order
    // 5 ends in "h05", order 12 in "h12". Recorded rows get the same endings from %02d with a
    // single text.
    if (w.order > 0 && w.online)
      std::snprintf(rowText, sizeof rowText, w.order < 10 ? "%s h0%d" : "%s h%d",
                    LRST(w.order < 10 ? kind.onlineRowText : 24.041f), w.order);
    else if (w.order > 0)
      std::snprintf(rowText, sizeof rowText, "%s h%02d", LRST(row), w.order);
    else
      std::snprintf(rowText, sizeof rowText, "%s", LRST(row));
    // The text is padded or cut to 29 characters, so the counts line up from column 31 of the
    // list.
    std::snprintf(label, sizeof label, "%-29.29s %-d", rowText, w.rowCount);
    // Must agree with the name from event_variable_header in the first 19 characters, hence the
    // same two-character order in both. The longest tags have 10 characters, which with
    // "event_ID_" makes exactly 19; the padded lengths are all at least 20.
    if (w.order > 0)
      std::snprintf(value, sizeof value, "event_ID_ober%2d         ", w.order);
    else
      std::snprintf(value, sizeof value, "%-*s", kind.listLength, (std::string("event_ID_") + kind.tag).c_str());
    // Position -1 appends, so the rows stand in the order of the calls.
    InsertListItem(panel, kEventListControl, -1, label, value);
  }
  return 0;
}

// Clears and fills entries 0 to 3, so whatever was written there before is lost. Without sensor
// pointers the slots keep their record count and size but hold null.
void EventKinds_WriteSensorEntries(InfoBuffer *buffer, int records, void *const sensors[12]) {
  static const struct {
    const char *name;
    int size;
  } kSensors[kEventSensorEntries] = {
      {"Header         ", 128}, {"AC-Offset         ", 4}, {"DC-Offset         ", 2}, {"Header_gain         ", 4}};
  for (int e = 0; e < kEventSensorEntries; e++) {
    InfoBufferEntry &entry = buffer->entries[e];
    std::memset(&entry, 0, sizeof entry);
    std::snprintf(entry.text, sizeof entry.text, "%s", kSensors[e].name);
    std::memcpy(entry.unit_group, "   ", 4);
    entry.data_type = 3;
    entry.header_kind = 1;
    entry.slot_count = 3;
    // The pointers come in threes per entry: slot 1 of "DC-Offset" (entry 2) takes pointer 3 * 2 +
    // 1 = 7.
    for (int c = 0; c < 3; c++) take(entry.slots[c], records, kSensors[e].size, sensors ? sensors[3 * e + c] : nullptr);
  }
}
