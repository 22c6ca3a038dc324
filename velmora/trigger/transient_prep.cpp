// Transient-record preparation, in the user-interface thread: the stored
// record through its variable list, and the algorithms both sources share.
// Nothing is split out of a raw block before it is known to hold its rows.
#include "transient_prep.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/channel_sensors.h"
#include "editors/trigger_pages.h"
#include "evaluation/prep_frame.h"
#include "evaluation/time_base_offset.h"
#include "evaluation/trigger_entries.h"
#include "evaluation/trigger_tables.h"
#include "shell/custom_time.h"
#include "shell/version_info.h"
#include "transient_record.h"

namespace tn {

bool voltage(const char *key) { return key[0] == 'U' || key[0] == 'u'; }

void add_present(Record &r, int k) {
  r.channel[k].present = true;
  r.order[k] = static_cast<int16_t>(++r.present);
}

void *new_buffer(InfoBuffer *info, int entry, int count, int elementSize) {
  InfoBufferSlot &slot = info->entries[entry].slots[0];
  std::free(slot.data);
  slot.data = std::calloc(count > 0 ? static_cast<size_t>(count) : 1, static_cast<size_t>(elementSize));
  slot.count = slot.data ? count : 0;
  slot.element_size = elementSize;
  if (info->entries[entry].slot_count < 1) info->entries[entry].slot_count = 1;
  return slot.data;
}

void dim_switches(int panel, int dimmed) {
  if (panel <= 0) return;
  for (int control : kTnSwitch) SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed);
}

}  // namespace tn

using namespace tn;

namespace {

uint32_t u32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

double stamp(const unsigned char *row) { return static_cast<double>(u32(row)) + u32(row + 4) / kFractionUnit; }

// Sample `row` of the column with order number k.
float sample(const unsigned char *block, long rowBytes, int gpsFlag, int floatSamples, int row, int k) {
  const unsigned char *p = block + row * rowBytes + (gpsFlag == kTnGpsMode ? 8 : 0) + (k - 1) * (floatSamples ? 4 : 2);
  if (floatSamples) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
  return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8));
}

float *channel_buffer(InfoBuffer *info, int entry, int rows) {
  if (!info || entry < 0 || entry >= kInfoBufferEntries) return nullptr;
  const InfoBufferSlot &s = info->entries[entry].slots[0];
  return s.data && s.count >= rows && s.element_size == 4 ? static_cast<float *>(s.data) : nullptr;
}

int find(const InfoBuffer *info, const std::string &name) { return GetInfoBufferFromEvaluationName(info, name.c_str()); }

// The header factor of channel slot c: its header key ("%d" cut to the
// three characters "n  ") names its "Header" and "Header_gain" entries.
float side_factor(const InfoBuffer *info, int c) {
  const std::string n = std::to_string(c + 1);
  return TriggerHeader_Factor(info, find(info, "Header" + n), find(info, "Header_gain" + n));
}

}  // namespace

long Transient_RowBytes(int gps_flag, int float_samples, int channels) {
  return (gps_flag == kTnGpsMode ? 8L : 0L) + static_cast<long>(channels) * (float_samples ? 4 : 2);
}

int Transient_TimeCalculation(InfoBuffer *info, int time_entry, const void *block, int gps_flag, int rows,
                              double *interval, int32_t base_time, uint32_t base_fraction, const char *version,
                              int channels) {
  if (!info || time_entry < 0 || time_entry >= kInfoBufferEntries || !interval) return 0;
  const InfoBufferSlot &slot = info->entries[time_entry].slots[0];
  double *t = static_cast<double *>(slot.data);
  if (!t || slot.count < rows || rows <= 0) return 0;
  if (gps_flag == kTnGpsMode) {
    if (!block) return 0;
    const unsigned char *b = static_cast<const unsigned char *>(block);
    const long rowBytes = Transient_RowBytes(gps_flag, 1, channels);
    // Seconds and fractions of both rows: a step of a second or more is kept.
    t[0] = 0.0;
    for (int i = 1; i < rows; i++) t[i] = t[i - 1] + (stamp(b + i * rowBytes) - stamp(b + (i - 1) * rowBytes));
    if (rows >= 2) *interval = (stamp(b + (rows - 1) * rowBytes) - stamp(b)) / (rows - 1);
    return 0;
  }
  const double dt = *interval;
  const bool relative = version && version[0] != '\0';
  const double start = relative ? 0.0 : static_cast<double>(base_time) + base_fraction / kFractionUnit;
  for (int i = 0; i < rows; i++) t[i] = start + i * dt;
  return 0;
}

int Transient_Data(InfoBuffer *info, int entry, int gps_flag, int slot, int float_samples, int rows,
                   const void *block, int channels, const int16_t order[kTnChannels]) {
  float *out = channel_buffer(info, entry, rows);
  if (!out || !block || !order || slot < 0 || slot >= kTnChannels) return 0;
  const int k = order[slot];
  if (k < 1 || k > channels) return 0;
  const unsigned char *b = static_cast<const unsigned char *>(block);
  const long rowBytes = Transient_RowBytes(gps_flag, float_samples, channels);
  for (int i = 0; i < rows; i++) out[i] = sample(b, rowBytes, gps_flag, float_samples, i, k);
  return 0;
}

int Transient_UppCalculation(InfoBuffer *info, int entry, int gps_flag, int slot, int float_samples, int rows,
                             const void *block, int channels, const int16_t order[kTnChannels]) {
  float *out = channel_buffer(info, entry, rows);
  if (!out || !block || !order || slot < 0 || slot > 2) return 0;
  const int other = (slot + 1) % 3;
  const int ka = order[slot], kb = order[other];
  if (ka < 1 || ka > channels || kb < 1 || kb > channels) return 0;
  const float fa = side_factor(info, slot), fb = side_factor(info, other);
  const unsigned char *b = static_cast<const unsigned char *>(block);
  const long rowBytes = Transient_RowBytes(gps_flag, float_samples, channels);
  for (int i = 0; i < rows; i++)
    out[i] = fa * sample(b, rowBytes, gps_flag, float_samples, i, ka) -
             fb * sample(b, rowBytes, gps_flag, float_samples, i, kb);
  return 0;
}

namespace {

template <typename T>
bool first_value(const InfoBuffer *info, const char *name, T *value) {
  const int e = find(info, name);
  if (e < 0) return false;
  const InfoBufferSlot &s = info->entries[e].slots[0];
  if (!s.data || static_cast<long>(s.count) * s.element_size < static_cast<long>(sizeof(T))) return false;
  std::memcpy(value, s.data, sizeof(T));
  return true;
}

void free_data(InfoBuffer *info, const char *name) {
  const int e = find(info, name);
  if (e < 0) return;
  InfoBufferSlot &s = info->entries[e].slots[0];
  std::free(s.data);
  s.data = nullptr;
  s.count = 0;
}

// Whether the preparation's window cut a downloaded record: it begins after
// the record's start second, or its last row read lies within one step of
// the window's end. Times in program seconds.
bool cut_by_window(const InfoBuffer *info, const unsigned char *block, long rows, long rowBytes) {
  if (!block || rows < 2 || rowBytes < 8) return false;
  uint32_t base = 0;
  first_value(info, "basetime", &base);
  const double offset = static_cast<uint32_t>(UNC_TIME_OFFS);
  const double last = stamp(block + (rows - 1) * rowBytes) + offset;
  const double step = last - offset - stamp(block + (rows - 2) * rowBytes);
  return info->span_start > base + offset + 1.0 || last + step > info->span_end;
}

// Step 2: labels, keys and order numbers from the definition's sensors.
void stored_channels(Record &r) {
  const bool narrow = messystemflag == 0 || messystemflag == 2 || messystemflag == 4;
  const bool wide = messystemflag == 1 || messystemflag == 3;
  for (int k = 0; k < kTnChannels; k++) {
    char key[32], sensor[33] = "";
    std::snprintf(key, sizeof key, "CHSensortype%1d", k + 1);
    get_string(key, 0, sensor, sizeof sensor);
    Channel &c = r.channel[k];
    if (narrow) std::snprintf(c.label, sizeof c.label, "%3.3s", sensor);
    else if (wide) std::snprintf(c.label, sizeof c.label, "%5.5s", sensor);
    if (!std::isalnum(static_cast<unsigned char>(c.label[0]))) {
      c.label[0] = '\0';
      continue;
    }
    add_present(r, k);
    char word[33] = "";
    std::sscanf(sensor, "%32s", word);
    char internal[8] = "";
    const char *caption = findsystem(convertsystem(word), internal);
    if (wide) {
      if (caption) std::snprintf(c.label, sizeof c.label, "%5.5s", caption);
      std::snprintf(c.key, sizeof c.key, "%5.5s", caption ? internal : word);
    } else {
      if (caption) std::snprintf(c.label, sizeof c.label, "%3.3s", caption);
      std::snprintf(c.key, sizeof c.key, "%3.3s", word);
    }
  }
}

void set_switch_texts(int panel, const Record &r) {
  if (panel <= 0) return;
  for (int k = 0; k < kTnChannels; k++) {
    SetCtrlAttribute(panel, kTnSwitch[k], ATTR_ON_TEXT, r.channel[k].label);
    SetCtrlAttribute(panel, kTnSwitch[k], ATTR_OFF_TEXT, r.channel[k].label);
  }
}

// An entry the record has no samples for: its data freed and its name
// blanked, so no search by name finds it.
void hide(InfoBuffer *info, int entry) {
  InfoBufferSlot &s = info->entries[entry].slots[0];
  std::free(s.data);
  s.data = nullptr;
  s.count = 0;
  update_auswertname(info->entries[entry].text, 1);
}

// The beginning of an entry's header line rewritten, the rest kept.
void overwrite_head(InfoBufferEntry &entry, const char *head) {
  const size_t n = std::strlen(head), len = std::strlen(entry.text);
  std::memcpy(entry.text, head, n);
  if (len < n) entry.text[n] = '\0';
}

}  // namespace

namespace tn {

int stored_entries(InfoBuffer *info, const Record &r, bool loading, int panel) {
  int32_t base = 0, points = 0, gps = 0;
  double dt = 0.0;
  const bool hasInterval = first_value(info, "Sampletime_Tmp", &dt);
  if (loading) {
    first_value(info, "basetime", &base);
    first_value(info, "points", &points);
    first_value(info, "GPSflag", &gps);
  }
  const int time = find(info, "Time"), raw = find(info, "TransData_Tmp");
  const InfoBufferSlot *rawSlot = raw >= 0 ? &info->entries[raw].slots[0] : nullptr;
  const void *block = rawSlot ? rawSlot->data : nullptr;
  long blockBytes = block ? static_cast<long>(rawSlot->count) * rawSlot->element_size : 0;
  const long rowBytes = Transient_RowBytes(gps, gps == kTnGpsMode, r.present);
  // A downloaded record keeps one GPS-stamped sample row per file record:
  // its block holds the rows of the records read, whatever element size the
  // list gives, so a header cannot promise more rows than were stored.
  const long blockRecords = block ? rawSlot->count : 0;
  if (loading && gps == kTnGpsMode && blockRecords > 1 && rowBytes > 0 && blockRecords * rowBytes < blockBytes)
    blockBytes = blockRecords * rowBytes;
  // A window inside the record (an event's link) reads the window's rows
  // only, each with its own stamp: those are the rows to show. A read over
  // the whole record that finds fewer rows than promised stays refused.
  // The window test reads the stamps of the last two rows the block holds.
  const long heldRows = rowBytes > 0 ? std::min(blockRecords, blockBytes / rowBytes) : 0;
  if (loading && gps == kTnGpsMode && points > blockRecords &&
      cut_by_window(info, static_cast<const unsigned char *>(block), heldRows, rowBytes))
    points = static_cast<int32_t>(blockRecords);
  // A block shorter than the rows it announces is refused before anything
  // is read from it; so is a count of rows of no bytes (no channel and no
  // stamp), which no block can bound.
  if (loading && raw >= 0 &&
      (points < 0 ||
       (points > 0 && (!block || rowBytes <= 0 || blockBytes < static_cast<long long>(points) * rowBytes)))) {
    std::fprintf(stderr, "transient: the record's sample block does not hold its %d rows\n", points);
    return -1;
  }
  if (raw < 0) points = 0;
  const int floats = gps == kTnGpsMode ? 1 : 0;

  if (time >= 0 && raw >= 0) {
    new_buffer(info, time, points, 8);
    if (loading) Transient_TimeCalculation(info, time, block, gps, points, &dt, base, 0, info->file_version, r.present);
  }
  compute_interval_from_time(&dt, nullptr, -1, info->diagram_text);
  const int sampleTime = find(info, "Sampletime");
  if (sampleTime >= 0 && (hasInterval || (loading && gps == kTnGpsMode))) {
    double *value = static_cast<double *>(new_buffer(info, sampleTime, 1, 8));
    if (value) *value = dt;
  }
  if (raw >= 0) dim_switches(panel, 0);

  char head[32];
  for (int k = 0; k < kTnChannels; k++) {
    const Channel &c = r.channel[k];
    const int e = find(info, "Kanal" + std::to_string(k + 1));
    if (e < 0) continue;
    if (!c.present) {
      hide(info, e);
      continue;
    }
    new_buffer(info, e, points, 4);
    if (loading) Transient_Data(info, e, gps, k, floats, points, block, r.present, r.order);
    std::snprintf(head, sizeof head, "Kanal%1d %3.3s", k + 1, c.key);
    if (voltage(c.key)) overwrite_head(info->entries[e], head);
    TriggerEntry_SetKey(&info->entries[e], k + 1);
  }
  for (int d = 0; d < 3; d++) {
    const int e = find(info, "DIFF_Kanal" + std::to_string(d + 1));
    if (e < 0) continue;
    if (!r.allFour()) {
      hide(info, e);
      continue;
    }
    new_buffer(info, e, points, 4);
    if (loading) Transient_UppCalculation(info, e, gps, d, floats, points, block, r.present, r.order);
    std::snprintf(head, sizeof head, "DIFF_Kanal%1d %3.3s", d + 1, r.channel[d].key);
    if (voltage(r.channel[d].key)) overwrite_head(info->entries[e], head);
    TriggerEntry_SetKey(&info->entries[e], d + 1);
  }

  free_data(info, "TransData_Tmp");
  free_data(info, "Sampletime_Tmp");
  return 0;
}

}  // namespace tn

void TransientPrep_CaptionSwitches(int panel) {
  Record r;
  stored_channels(r);
  set_switch_texts(panel, r);
}

int TransientPrep_TN(InfoBuffer *info, int file_kind, double span_begin, double span_end, int header_only, int) {
  if (!info) return -1;
  const bool loading = header_only == 0;
  const int panel = info->eval_panel;
  SetWaitCursor(1);
  Record r;
  stored_channels(r);
  PrepFrame frame{};
  PrepFrameOptions options = {"VarList_TN.csv", 1, 0, 0, 0, 1, 0, 1};
  if (PrepFrame_Begin(&frame, info, &options, file_kind, span_begin, span_end, loading ? 0 : 1) != 0) {
    SetWaitCursor(0);
    return -1;
  }
  set_switch_texts(panel, r);

  if (stored_entries(info, r, loading, panel) != 0) {
    dealloc_data_buf(info);
    info->entry_count = 0;
    PrepFrame_End(&frame, info);
    info->entry_count = 0;
    SetWaitCursor(0);
    return -1;
  }
  const bool found = frame.records > 0;
  const int entries = info->entry_count;
  PrepFrame_End(&frame, info);
  info->entry_count = entries;
  info->file_type_kind = static_cast<int16_t>(file_kind);
  info->span_start = span_begin;
  info->span_end = span_end;
  SetWaitCursor(0);
  return found ? 0 : -1;
}

int transient_prep(InfoBuffer *info, int file_kind, double span_begin, double span_end, int header_only,
                   int settings_panel) {
  if (file_kind == kTnRecordedKind)
    return TransientPrep_TN(info, file_kind, span_begin, span_end, header_only, settings_panel);
  if (file_kind == kTnOnlineKind)
    return TransientPrep_RT_TN(info, file_kind, span_begin, span_end, header_only, settings_panel);
  return -1;
}
