// The evaluation's info buffer (what one evaluation has loaded: up to 500
// named entries of up to 15 data slots) and the graph-preparation record
// that carries the curves of one diagram to the graph display.
//
// Some callers know these fields by other names:
//   InfoBuffer:      panel = eval_panel, interval_text = diagram_text,
//                    marker_time = event_time
//   InfoBufferEntry: name + info = text, channel_tag = unit_group,
//                    group_size = values_per_record, membership_code = y_unit,
//                    data slot s (counted from 1) = slots[s - 1]
//   gr_prep_data:    elem_size = element_size, value_count = count,
//                    slot_end = curve_count, axis_code_1/axis_code_2 =
//                    x_value_kind/y_value_kind, harmonic = harmonic_number,
//                    harmonics_51 = interharmonic, label_id = text_id,
//                    signal_frequency = frequency, y = values, x = times,
//                    membership = y_kind_text, axis_start/axis_end =
//                    x_start/x_end, marker_time = event_time, the scale
//                    limits = scale_min/scale_max, x_axis_title/y_axis_title
//                    = x_title/y_title, diagram_name = graph_name.
// The captions, description and feeder unit of an entry are fields of their
// own, so writing a caption never touches a slot's pointer.
#pragma once

#include <cstdint>

enum {
  kInfoBufferEntries = 500,
  kInfoBufferSlots = 15,
  kInfoEntryText = 100,
  kInfoCaptions = 6,
  kInfoCaptionSize = 16,
  kInfoDescriptionSize = 100,
  kInfoFeederUnitSize = 13,
  kPrepCurves = 5,
};

struct InfoBufferSlot {
  int32_t count;         // records
  int32_t element_size;  // bytes per value (128 for header slots)
  void *data;            // owned; released only by dealloc_data_buf
};

struct InfoBufferEntry {
  char text[kInfoEntryText];  // name padded to 25 characters, then the info text
  char unit_group[4];
  int16_t data_type;
  int16_t eval_type;
  uint16_t values_per_record;
  int16_t header_kind;
  int32_t y_unit;
  uint16_t slot_count;
  InfoBufferSlot slots[kInfoBufferSlots];
  char buffer_captions[kInfoCaptions][kInfoCaptionSize];
  char description[kInfoDescriptionSize];
  char feeder_unit[kInfoFeederUnitSize];
};

struct InfoBuffer {
  int eval_panel;
  int event_panel;  // the event panel of the event evaluation
  int16_t file_type_kind;
  char diagram_text[20];
  char file_version[9];
  InfoBufferEntry entries[kInfoBufferEntries];
  int entry_count;
  int buffers_freed;
  double span_start;
  double span_end;
  double event_time;
};

struct gr_prep_data {
  int32_t element_size[kPrepCurves];
  int32_t count[kPrepCurves];
  int32_t curve_count;
  int32_t x_value_kind;
  int32_t y_value_kind;
  int32_t harmonic_number;
  int32_t interharmonic;
  int32_t text_id;
  float frequency;
  uint16_t file_type_kind;
  uint16_t x_axis_kind;
  void *values[kPrepCurves];
  double *times[kPrepCurves];
  uint32_t *status[kPrepCurves];
  char unit[32];
  char y_kind_text[52];
  double x_start;
  double x_end;
  double event_time;
  double scale_min;
  double scale_max;
  char x_title[64];
  char y_title[64];
  char title[260];
  char graph_name[108];
};

// Set for active and reactive power: Infobuf_fill_ober then builds the last
// channel as the sum of the others. Cleared by every Infobuf_fill_ober.
extern int PQflag;

// Releases every slot's data below the counts (pointers nulled), keeps the
// description and sets buffers_freed. A null buffer does nothing. 0.
int dealloc_data_buf(InfoBuffer *buffer);

// Moves n loaded buffers (positions first .. first + n - 1 of an array of
// bufferCount pointers) into slots 0 .. n - 1 of the entry; the slot owns
// them from now and their taken flags (optional) become 1. *missing is 1
// when any moved pointer was null. slot_count stays as it is.
// -1, nothing written, when the entry, n or first lie outside the buffer,
// the 15 slots or the array.
int Infobuf_fill(InfoBuffer *buffer, void **loaded, char *taken, int entry, int n, int first,
                 int elementSize, int count, int *missing, int bufferCount);

// Harmonic orders (51 values per record) into the slots of one entry and its
// status words into the slots of the status entry (negative: none). Modes:
// 0 order 0, 1 order 1, 49 orders 2 to 50, 51 the whole record. The value
// array of channel c is loaded[valueIndex + c], its status
// loaded[statusIndex + c]; sizes[i] the bytes per record loaded[i] holds.
// -1 when a channel lacked a source or its source holds fewer bytes a
// record than read (51 orders, one status word; the others are still
// filled), or, nothing written, when the channels or indexes pass the 15
// slots or the array of bufferCount pointers, or the mode is unknown.
// *flag becomes 0, PQflag is cleared.
int Infobuf_fill_ober(InfoBuffer *buffer, void **loaded, int valueIndex, int statusIndex, int valueEntry,
                      int statusEntry, int channels, int mode, int elementSize, int records, int *flag,
                      int bufferCount, const int *sizes);

// The description of a buffer without its data (every slot_count 0);
// diagram_text and event_time are not copied. 0.
int CopyContents_of_Datastruct(InfoBuffer *target, const InfoBuffer *source);

// The defaults of a zero-filled record; -1 for none.
int ini_gr_prep_data(gr_prep_data *record);
// Frees the value, time and status arrays of the record's curves, then the
// record.
void Free_gr_prep_data(gr_prep_data *record);

// Index of the first entry whose text begins with the name cut after its
// first blank (a blank appended when it has none); -1 when absent or empty.
int GetInfoBufferFromEvaluationName(const InfoBuffer *buffer, const char *name);
int GetInfoBufferStatusFromEvaluationName(const InfoBuffer *buffer, const char *name);
