// Trigger-record preparation, in the user-interface thread: the common
// steps over a recorded record or an online capture. Every copy out of the
// raw block is held to the rows the block holds; the shown window is cut
// to the record.
#include "trigger_prep.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/channel_sensors.h"
#include "editors/trigger_pages.h"
#include "evaluation/online_scope_file.h"
#include "evaluation/prep_frame.h"
#include "evaluation/probe_correction.h"
#include "evaluation/time_base_offset.h"
#include "evaluation/trigger_captions.h"
#include "evaluation/trigger_entries.h"
#include "evaluation/trigger_tables.h"
#include "graph/graph_first_plot.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/version_info.h"
#include "stations/station_list.h"
#include "trigger_record.h"

namespace trg {

// Turns a recorded trigger record or a fresh online capture into entries with time axis, scaled
// channels, line-to-line voltages and digital inputs. Both sources are first reduced to the same
// three pictures: the connected channels in a Record, the raw values in a Source and the row
// geometry in a Layout. trigger_prep then runs one common sequence over them, in which each step
// relies on the buffers and checks of the ones before. The mean GPS interval is kept between
// calls, because a later call for a chosen window computes its first row from it.
bool two_systems() { return messystemflag == 1 || messystemflag == 3; }

int find(const InfoBuffer *info, const std::string &name) { return GetInfoBufferFromEvaluationName(info, name.c_str()); }

void dim_toggles(int panel, int dimmed) {
  if (panel <= 0) return;
  for (int control : kToggle) SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed);
}

// Used with a = 1 and a = 5, the first channels of the two voltage systems.
bool active3(const Record &r, int a) {
  return r.channel[a].position && r.channel[a + 1].position && r.channel[a + 2].position;
}

// Fills one channel from its label and sensor texts. Must be called in ascending channel order
// with the same Record and counter, because both the position and the sensor slot are running
// numbers.
void assign_channel(Record &r, int k, const char *labelText, const char *sensor, int *matched) {
  static const char *const kSensorWords[kChannels] = {"UL1", "UL2", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP"};
  Channel &c = r.channel[k];
  const bool wide = two_systems();
  std::snprintf(c.label, sizeof c.label, wide ? "%5.5s" : "%3.3s", labelText);
  // An empty label is padded to blanks by the format above and ends here: the position stays 0,
  // which means not connected throughout the preparation.
  if (!std::isalnum(static_cast<unsigned char>(c.label[0]))) return;
  // Positions are gapless: with channels 1, 2 and 5 connected, channel 5 gets position 3 and so
  // the third sample column of a row.
  c.position = ++r.active;
  char word[64] = "";
  std::sscanf(sensor, "%63s", word);
  char internal[8] = "";
  const char *caption = findsystem(convertsystem(word), internal);
  if (wide) {
    if (caption) std::snprintf(c.label, sizeof c.label, "%5.5s", caption);
    // In the wide form the key is the internal name found for the sensor, or the sensor's own word
    // when no caption is found. The narrow form below keeps the word in either case.
    std::snprintf(c.key, sizeof c.key, "%5.5s", caption ? internal : word);
  } else {
    if (caption) std::snprintf(c.label, sizeof c.label, "%3.3s", caption);
    std::snprintf(c.key, sizeof c.key, "%3.3s", word);
  }
  for (int s = 0; s < kChannels; s++)
    if (std::strncmp(sensor, kSensorWords[s], 3) == 0) {
      // Slots are indexed by sensor and not by channel, so UL1 fills slot 0 and IL1 slot 4
      // wherever they are connected. Any value but 0 means present, which is what the power
      // controls test.
      r.sensorSlot[s] = ++*matched;
      break;
    }
}

}  // namespace trg

using namespace trg;

namespace {

// Seconds per row, set by time_axis when a whole GPS-stamped record is shown; 0 until then.
double g_meanGpsInterval = 0.0;

// Lends the entry's first buffer, which stays the entry's property. A missing entry leaves *bytes
// untouched, so callers preset it with 0.
const void *first_buffer(const InfoBuffer *info, const char *name, long *bytes = nullptr) {
  const int e = find(info, name);
  if (e < 0) return nullptr;
  const InfoBufferSlot &slot = info->entries[e].slots[0];
  if (bytes) *bytes = slot.data ? static_cast<long>(slot.count) * slot.element_size : 0;
  return slot.data;
}

template <typename T>
bool first_value(const InfoBuffer *info, const char *name, T *value) {
  long bytes = 0;
  const void *data = first_buffer(info, name, &bytes);
  // A missing or too short buffer leaves *value alone, so the defaults set in Source stay in
  // force.
  if (!data || bytes < static_cast<long>(sizeof(T))) return false;
  std::memcpy(value, data, sizeof(T));
  return true;
}

// Step 2: labels, positions and the sensor slots from the definition.
void channel_labels(Record &r) {
  int matched = 0;
  for (int k = 1; k <= kChannels; k++) {
    char key[32], sensor[34] = "";
    std::snprintf(key, sizeof key, "CHSensortype%1d", k);
    get_string(key, 0, sensor, sizeof sensor);
    // The definition's sensor text serves as both label and sensor here, while the online path
    // reads the two from different panels.
    assign_channel(r, k, sensor, sensor, &matched);
  }
}

void set_toggles(int panel, const Record &r) {
  if (panel <= 0) return;
  for (int k = 1; k <= kChannels; k++) {
    // online_labels reads the labels back from ATTR_ON_TEXT, so this text is more than decoration.
    SetCtrlAttribute(panel, kToggle[k - 1], ATTR_ON_TEXT, r.channel[k].label);
    SetCtrlAttribute(panel, kToggle[k - 1], ATTR_OFF_TEXT, r.channel[k].label);
  }
}


// A fresh buffer of `count` elements in slot 0 of the entry (the old one freed).
void *new_buffer(InfoBuffer *info, int entry, int count, int elementSize) {
  InfoBufferSlot &slot = info->entries[entry].slots[0];
  // Pointers into the entry's former buffer are invalid from here on; fetch them anew through
  // values_of.
  std::free(slot.data);
  // At least one element is allocated, so an empty window still gets a valid pointer while the
  // count stays 0.
  slot.data = std::calloc(count > 0 ? static_cast<size_t>(count) : 1, static_cast<size_t>(elementSize));
  slot.count = count;
  slot.element_size = elementSize;
  if (info->entries[entry].slot_count < 1) info->entries[entry].slot_count = 1;
  return slot.data;
}

// The beginning of an entry's header line rewritten, the rest kept.
void overwrite_name(InfoBufferEntry &entry, int number, const char *key) {
  char head[32];
  int n = std::snprintf(head, sizeof head, "Kanal%1d %3.3s", number, key);
  size_t len = std::strlen(entry.text);
  // Copied without its terminator so that the text behind the name survives. Numbers 1 to 9
  // replace 10 characters, 10 to 14 replace 11. A text shorter than that is ended right after the
  // new name.
  std::memcpy(entry.text, head, static_cast<size_t>(n));
  if (len < static_cast<size_t>(n)) entry.text[n] = '\0';
}

// The geometry of the raw block: rows of equal length, each with an optional stamp, one value per
// connected channel and then the recorded digital words. Rows count from 0, columns from 1 like
// Channel::position. The window first .. first + shown - 1 lies inside the rows once trigger_prep
// has cut it.
struct Layout {
  int rows = 0;       // N
  int shown = 0;      // n
  int first = 0;      // f
  int mode = 0;       // 0 none, 1 counter, 3 GPS
  int words = 0;      // X
  bool recorded[3] = {false, false, false};
  long rowBytes = 0;
  const unsigned char *block = nullptr;
  long blockBytes = 0;

  long sampleAt(int row, int p) const {  // byte offset of column p's sample
    // A GPS row begins with two 4-byte stamp words and holds 4-byte values: column 2 starts at
    // byte 4 * (2 + 2 - 1) = 12. Other rows hold 2-byte values behind an optional 2-byte counter.
    if (mode == kGpsMode) return row * rowBytes + 4L * (2 + p - 1);
    return row * rowBytes + 2L * ((mode ? 1 : 0) + p - 1);
  }
  long digitalAt(int row) const {
    // The digital words follow the last channel. With 3 channels that is byte 20 in a GPS row and
    // byte 8 in a counter row.
    if (mode == kGpsMode) return row * rowBytes + 4L * (2 + active);
    return row * rowBytes + 2L * ((mode ? 1 : 0) + active);
  }
  int active = 0;
};

// Low byte first, put together byte by byte, so an odd address does no harm.
uint16_t u16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// What the record says of itself, from its entries (recorded) or the
// online file's slots.
struct Source {
  // The defaults count as "not given": a variable the record lacks keeps its 0 or false, and
  // trigger_prep decides by these flags what it can compute.
  bool hasPoints = false, hasInterval = false, digital = false, relative = false;
  int32_t points = 0, gps = 0;
  double increment = 0.0;
  float interval = 0.0f;
  uint32_t base = 0, fraction = 0;
  int16_t config[3] = {0, 0, 0};
  // Borrowed from an entry or from the online slots; it must be used before PrepFrame_End or
  // free_slots runs.
  const unsigned char *block = nullptr;
  long blockBytes = 0;
  long blockRecords = 0;  // file records read into the block
};

// Step 7: the time axis of the shown rows.
void time_axis(InfoBuffer *info, int time, const Layout &l, double *dt, const Source &src, bool window) {
  double *t = static_cast<double *>(info->entries[time].slots[0].data);
  if (!t) return;
  if (l.mode == 0) {
    const double start = static_cast<double>(src.base) + src.fraction / kFractionUnit;
    // The row index counts from the record's start, so a window keeps its place on the axis. A
    // relative axis starts at 0, an absolute one at the base time plus its fraction.
    for (int i = l.first; i < l.first + l.shown; i++) t[i - l.first] = src.relative ? i * *dt : start + i * *dt;
    return;
  }
  const double increment = src.increment;
  double now = 0.0;
  // Runs from row 0 even when the window starts later, because the time is the sum of all steps
  // before it.
  for (int i = 0; i < l.first + l.shown; i++) {
    const unsigned char *row = l.block + i * l.rowBytes;
    if (i > 0) {
      const unsigned char *before = row - l.rowBytes;
      // Stamps are subtracted as whole seconds plus fraction, so the axis starts at 0 and not at
      // the absolute time.
      if (l.mode == kGpsMode)
        now += (static_cast<double>(u32(row)) + u32(row + 4) / kFractionUnit) -
               (static_cast<double>(u32(before)) + u32(before + 4) / kFractionUnit);
      else
        now += static_cast<uint16_t>(u16(row) - u16(before)) * increment;
    }
    // Rows before the window add to the sum but are not written.
    if (i >= l.first) t[i - l.first] = now;
  }
  // Only a whole record renews the mean. 1001 rows over 10 s give 10 / 1000 = 0.01 s; a window
  // leaves the stored value alone, since its own first row was computed from it.
  if (l.mode == kGpsMode && !window && l.shown > 1) {
    const unsigned char *a = l.block, *b = l.block + (l.first + l.shown - 1) * l.rowBytes;
    const double span = (static_cast<double>(u32(b)) + u32(b + 4) / kFractionUnit) -
                        (static_cast<double>(u32(a)) + u32(a + 4) / kFractionUnit);
    g_meanGpsInterval = span / (l.shown - 1);
    *dt = g_meanGpsInterval;
  }
}

// Step 11: the digital words of the shown rows reduced to change rows.
void digital_rows(InfoBuffer *info, const Record &r, const Layout &l) {
  // The time entry must already be filled, because the change times are copied from it.
  const double *times = static_cast<const double *>(info->entries[r.time].slots[0].data);
  double *changeTimes =
      r.digitalTime >= 0 ? static_cast<double *>(info->entries[r.digitalTime].slots[0].data) : nullptr;
  auto words_of = [&](int row, uint16_t *w) {
    const unsigned char *p = l.block + l.digitalAt(row);
    int taken = 0;
    // Unrecorded words take no room in the row: with only the first and third recorded, the third
    // is read at offset 2 and the second counts as 0. The mask keeps the 12 input bits.
    for (int k = 0; k < 3; k++) w[k] = l.recorded[k] ? static_cast<uint16_t>(u16(p + 2 * taken++) & 0x0FFF) : 0;
  };
  int c = 0;
  auto store = [&](int row, const uint16_t *w) {
    for (int b = 0; b < 12; b++)
      for (int k = 0; k < 3; k++) {
        // Bit b of word k belongs to input b + 1 + 12 * k, so bit 0 of the second word is input
        // 13. The index is used unchecked, as complete() has made sure that the entries exist.
        int16_t *input = static_cast<int16_t *>(info->entries[r.digital[b + 1 + 12 * k]].slots[0].data);
        if (input) input[c] = static_cast<int16_t>((w[k] >> b) & 1);
      }
    if (changeTimes && times) changeTimes[c] = times[row - l.first];
    c++;
  };
  uint16_t previous[3] = {0, 0, 0}, now[3];
  const int last = l.first + l.shown - 1;
  int stored = -1;
  for (int i = l.first; i <= last; i++) {
    words_of(i, now);
    const bool changed = i > l.first && std::memcmp(now, previous, sizeof now) != 0;
    // The row before a change is stored too, which keeps the edge steep in the plot. Six rows with
    // a change in row 3 give rows 0, 2, 3 and 5.
    if (i == l.first || i == last || changed) {
      // Each row is stored once, so the change rows never outnumber the
      // rows shown (their buffers hold n).
      if (changed && i < last && stored != i - 1) store(i - 1, previous);
      store(i, now);
      stored = i;
    }
    std::memcpy(previous, now, sizeof now);
  }
  // The buffers were made for all shown rows; the count now tells how many are filled.
  for (int d = 1; d <= kDigitalInputs; d++) info->entries[r.digital[d]].slots[0].count = c;
}

float *values_of(InfoBuffer *info, const Record &r, int channel) {
  const int e = r.entries.kanal[channel];
  return e >= 0 ? static_cast<float *>(info->entries[e].slots[0].data) : nullptr;
}

// Holds a converted value in the range of a 16-bit sample.
float clamp16(float v) { return v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v; }

void scale(InfoBuffer *info, const Record &r, int channel, int n) {
  float *v = values_of(info, r, channel);
  if (!v) return;
  // Multiplies in place, so it may run only once per channel and preparation. The factor comes
  // from the channel's header and gain entries.
  const float f = TriggerHeader_Factor(info, r.entries.header[channel], r.entries.gain[channel]);
  for (int i = 0; i < n; i++) v[i] *= f;
}

// Step 12 for one voltage system (channels a, a+1, a+2 into entries
// first_line .. first_line + 2).
void line_to_line(InfoBuffer *info, const Record &r, int a, int firstLine, int n, bool copy) {
  // Fetched before the new buffers are made; this is valid because those go to the line entries
  // and not to the channels.
  float *ch[3] = {values_of(info, r, a), values_of(info, r, a + 1), values_of(info, r, a + 2)};
  for (int w = 0; w < 3; w++) {
    const int e = r.entries.kanal[firstLine + w];
    InfoBufferEntry &entry = info->entries[e];
    overwrite_name(entry, firstLine + w, r.channel[a + w].key);
    TriggerEntry_SetKey(&entry, a + w);
    float *out = static_cast<float *>(new_buffer(info, e, n, 4));
    // With a channel buffer missing, the line entry keeps its n zeros instead of an old buffer of
    // another length.
    if (!out || !ch[0] || !ch[1] || !ch[2]) continue;
    // Each channel minus the next, the last minus the first: 100, -50, -50 give 150, 0, -150. With
    // `copy` the channels already hold these differences and are taken over unchanged.
    for (int i = 0; i < n; i++) out[i] = copy ? ch[w][i] : ch[w][i] - ch[(w + 1) % 3][i];
  }
}

void system3_conversion(InfoBuffer *info, const Record &r, int a, int n) {
  float *x = values_of(info, r, a), *y = values_of(info, r, a + 1), *z = values_of(info, r, a + 2);
  if (!x || !y || !z) return;
  for (int i = 0; i < n; i++) {
    // All three inputs are read before the first is overwritten, since the results go into the
    // same buffers.
    const float p = x[i], q = y[i], s = z[i];
    // Undoes line_to_line for voltages that add up to 0: from 150, 0, -150 come 100, -50 and -50
    // again.
    x[i] = clamp16(-(q + 2 * s) / 3);
    y[i] = clamp16((q - p) / 3);
    z[i] = clamp16(-(p + 2 * q) / 3);
  }
}

void old_conversion(InfoBuffer *info, const Record &r, int n) {
  float *x = values_of(info, r, 1), *y = values_of(info, r, 2), *z = values_of(info, r, 3);
  if (!x || !y || !z) return;
  for (int i = 0; i < n; i++) {
    const float a = x[i], b = y[i], c = z[i];
    // Here the first two channels hold z - x and y - z of the voltages sought, and the third is
    // not used. Inputs -150 and 0 give 100, -50, -50.
    if (messystemflag == 2) {
      x[i] = clamp16((-b - 2 * a) / 3);
      y[i] = clamp16((a + 2 * b) / 3);
      z[i] = clamp16((a - b) / 3);
    } else if (messystemflag == 4) {
      x[i] = clamp16((2 * a - c) / 3);
      y[i] = clamp16(-(a + c) / 3);
      z[i] = clamp16((2 * c - a) / 3);
    }
  }
  if (messystemflag == 2 && r.channel[5].position) {
    float *five = values_of(info, r, 5);
    for (int i = 0; i < n; i++) {
      if (z[i] == -32768.0f) z[i] = 32767.0f;
      if (five) five[i] = -five[i];
    }
  }
}


// What the record must hold for its channels before anything is written.
bool complete(const Record &r, const Layout &l, bool digital) {
  // The later steps use these indices without testing them again, so a new step that needs an
  // entry must have it checked here.
  for (int k = 1; k <= kChannels; k++)
    if (r.channel[k].position && r.entries.kanal[k] < 0) return false;
  if (active3(r, 1))
    for (int k = 9; k <= 11; k++)
      if (r.entries.kanal[k] < 0) return false;
  if (two_systems() && active3(r, 5))
    for (int k = 12; k <= 14; k++)
      if (r.entries.kanal[k] < 0) return false;
  // One missing input refuses the record, because digital_rows writes to all of them.
  if (digital)
    for (int d = 1; d <= kDigitalInputs; d++)
      if (r.digital[d] < 0) return false;
  // Whole rows are counted by integer division: 100 rows of 22 bytes need 2200 bytes, and 2199
  // bytes make 99 rows and a refusal. Descriptions alone have no rows and pass without a block.
  if (l.rows > 0 && (!l.block || l.blockBytes / (l.rowBytes ? l.rowBytes : 1) < l.rows)) return false;
  return true;
}

}  // namespace

namespace {

// Whether the window cut a downloaded GPS-stamped record: it begins after
// the record's start (header base time and fraction), or its last row read
// lies within one step of the window's end. Times in program seconds.
bool cut_by_window(const InfoBuffer *info, const unsigned char *block, long rows, long rowBytes, double begin,
                   double end) {
  // Two rows are needed to measure a step, and 8 bytes to hold a stamp.
  if (!block || rows < 2 || rowBytes < 8) return false;
  uint32_t base = 0, fraction = 0;
  first_value(info, "basetime", &base);
  first_value(info, "timelo", &fraction);
  // The offset moves the stamps to the time scale of `begin` and `end`.
  const double offset = static_cast<uint32_t>(UNC_TIME_OFFS), unit = 4294967295.0;
  const auto stamp = [&](long row) {
    const unsigned char *p = block + row * rowBytes;
    return u32(p) + u32(p + 4) / unit + offset;
  };
  const double last = stamp(rows - 1), step = last - stamp(rows - 2);
  // One step of tolerance on both sides, since a window rarely meets a stamp exactly. With rows 1
  // ms apart, a last row at 10.000 s and an end at 10.0005 s count as cut, because the next row
  // would lie outside.
  return begin > base + fraction / unit + offset + step || last + step > end;
}

// Kind 7: the entries of the list and the variables the record carries.
void recorded_source(const InfoBuffer *info, Record &r, Source &src) {
  r.time = find(info, "Time");
  r.digitalTime = find(info, "DigitalTime");
  r.sampleTime = find(info, "Sampletime");
  // Names that are not in the list give negative indices. Only complete() decides whether one of
  // them was needed.
  for (int k = 1; k < kTrgChannelTable; k++) {
    r.entries.kanal[k] = find(info, "Kanal" + std::to_string(k));
    r.entries.header[k] = find(info, "Header" + std::to_string(k));
    r.entries.gain[k] = find(info, "Header_gain" + std::to_string(k));
    r.spect[k] = find(info, "Spect" + std::to_string(k));
  }
  for (int d = 1; d <= kDigitalInputs; d++) r.digital[d] = find(info, "DIGKanal" + std::to_string(d));
  src.hasPoints = first_value(info, "points", &src.points);
  first_value(info, "GPSflag", &src.gps);
  first_value(info, "incrementtime", &src.increment);
  src.hasInterval = first_value(info, "Sampletime_Tmp", &src.interval);
  first_value(info, "basetime", &src.base);
  long configBytes = 0;
  const int16_t *config = static_cast<const int16_t *>(first_buffer(info, "diconfig", &configBytes));
  // The presence of the entry makes the record digital; its three words then say which groups were
  // recorded. Words beyond the end of a short buffer count as 0.
  src.digital = config != nullptr;
  for (int w = 0; w < 3 && config; w++) src.config[w] = configBytes >= 2L * (w + 1) ? config[w] : 0;
  src.block = static_cast<const unsigned char *>(first_buffer(info, "TrigData_Tmp", &src.blockBytes));
  const int block = find(info, "TrigData_Tmp");
  // The slot's element count, not its bytes, tells how many file records were read. trigger_prep
  // compares it with the promised points.
  if (src.block && block >= 0) src.blockRecords = info->entries[block].slots[0].count;
  src.relative = info->file_version[0] != '\0';
}

}  // namespace

void TriggerPrep_CaptionToggles(int panel) {
  // The record is a throwaway: only the captions leave this function, and no prepared data are
  // touched.
  Record r;
  channel_labels(r);
  set_toggles(panel, r);
}

// Prepares one record from its source to its finished entries. Returns 0 when data were obtained,
// -5 when the online read brought no capture and -1 otherwise. With descriptions_only the entries
// are made with empty buffers and no samples are read.
int trigger_prep(InfoBuffer *info, int file_kind, double span_begin, double span_end, int descriptions_only,
                 int settings_panel, const uint32_t *digital_config) {
  if (!info || (file_kind != kTrgRecordedKind && file_kind != kTrgOnlineKind)) return -1;
  const bool online = file_kind == kTrgOnlineKind;
  const bool loading = descriptions_only == 0;
  const int panel = info->eval_panel;
  SetWaitCursor(1);
  Record r;
  // Index 0 is a real entry, so "no entry" has to be -1 from the start.
  for (int k = 0; k < kTrgChannelTable; k++)
    r.entries.kanal[k] = r.entries.header[k] = r.entries.gain[k] = r.spect[k] = -1;
  for (int &d : r.digital) d = -1;
  Source src;
  PrepFrame frame{};
  void **slots = nullptr;
  int slotCount = 0;
  bool oldFile = false, captured = false;
  int next = 0;

  if (!online) {
    channel_labels(r);
    PrepFrameOptions options = {"VarList_TRG.csv", 1, 0, 0, 0, 0, 0, 1};
    // On failure nothing has been allocated in this function yet, so only the wait cursor is put
    // back.
    if (PrepFrame_Begin(&frame, info, &options, kTrgRecordedKind, span_begin, span_end, loading ? 0 : 1) != 0) {
      SetWaitCursor(0);
      return -1;
    }
    // Marks records whose channels need converting below; it can only be true under the measuring
    // systems 2 to 4.
    oldFile = DataFile_TestVersion("20040101") == 1 && messystemflag >= 2 && messystemflag <= 4;
    set_toggles(panel, r);
    recorded_source(info, r, src);
    // New entries are appended behind those of the variable list.
    next = info->entry_count;
  } else {
    dealloc_data_buf(info);
    online_labels(panel, settings_panel, r);
    const int g = r.active;
    slotCount = OnlineSlot_Count(g);
    slots = static_cast<void **>(std::calloc(static_cast<size_t>(slotCount), sizeof(void *)));
    const int sizes[] = {4, 4, 1, 4, 4, 6};
    // Four groups of g slots: headers, 4-byte values, 2-byte values and the 4-byte gains. With g =
    // 8 the headers lie in 0 to 7 and the gains in 24 to 31, followed by the six single slots from
    // 32.
    for (int i = 0; slots && i < 4 * g; i++) slots[i] = std::calloc(1, i < g ? kOnlineHeaderText : i < 2 * g ? 4 : i < 3 * g ? 2 : 4);
    for (int i = 0; slots && i < 6; i++) slots[4 * g + i] = std::calloc(1, static_cast<size_t>(sizes[i]));
    info->entry_count = slotCount;
    std::snprintf(info->file_version, sizeof info->file_version, "OnLine");
    DataFile_SaveVersion("");
    if (loading && slots) {
      captured = read_online(slots, g, digital_config) == 0;
      if (captured) info->buffers_freed = 0;
      if (!captured) {
        // No entry owns a slot yet, so the array still frees everything. buffers_freed then makes
        // trg_ready refuse the online data.
        free_slots(slots, slotCount);
        info->buffers_freed = 1;
        info->entry_count = 0;
        if (panel > 0) {
          SetCtrlAttribute(panel, 5, ATTR_DIMMED, 1);
          SetCtrlAttribute(panel, 22, ATTR_DIMMED, 1);
        }
        dim_toggles(panel, 1);
        SetWaitCursor(0);
        return -5;
      }
    }
    // Copied before online_entries runs, which moves this buffer into the "basetime" entry and
    // empties the slot.
    if (captured) std::memcpy(&src.base, slots[OnlineSlot_BaseTime(g)], 4);
    online_entries(info, r, slots, captured, next);
    info->entry_count = next;
    if (captured) {
      std::memcpy(&src.points, slots[OnlineSlot_Points(g)], 4);
      if (get_verbindflag(kSecondGeneration)) std::memcpy(&src.fraction, slots[OnlineSlot_Fraction(g)], 4);
      // Read from the entry, because online_entries has already taken the interval out of its
      // slot.
      std::memcpy(&src.interval, info->entries[r.sampleTime].slots[0].data, 4);
      src.hasPoints = src.hasInterval = true;
      const void *config = slots[OnlineSlot_DigitalConfig(g)];
      src.digital = config != nullptr;
      if (config) std::memcpy(src.config, config, sizeof src.config);
      // These samples stay in the slot array, so it may not be freed before the last step that
      // reads l.block.
      src.block = static_cast<const unsigned char *>(slots[OnlineSlot_Samples(g)]);
      // The slot carries no size, so it follows from the points: 1000 points with 8 channels and 2
      // digital words make 20000 bytes. The row length computed below must agree with it.
      src.blockBytes = src.points > 0 ? static_cast<long>(src.points) * (g + (src.config[0] != 0) + (src.config[1] != 0) + (src.config[2] != 0)) * 2 : 0;
    } else {
      src.digital = slots && slots[OnlineSlot_DigitalConfig(g)];
    }
  }

  Layout l;
  l.active = r.active;
  for (int w = 0; w < 3; w++) {
    // A group is recorded when its configuration word is not 0; only such groups take room in a
    // row.
    l.recorded[w] = src.digital && src.config[w] != 0;
    if (l.recorded[w]) l.words++;
  }
  // Flags 1 and 2 both mean a 16-bit counter in front of each row. The online source leaves the
  // flag at 0 and so has rows without a stamp.
  l.mode = src.gps == kGpsMode ? kGpsMode : (src.gps == 1 || src.gps == 2) ? 1 : 0;
  // With 3 channels and 1 digital word a GPS row has (2 + 3) * 4 + 2 = 22 bytes, a counter row 10
  // and a row without a stamp 8.
  l.rowBytes = l.mode == kGpsMode ? (2L + r.active) * 4 + 2L * l.words
                                  : (static_cast<long>(l.mode ? 1 : 0) + r.active + l.words) * 2;
  l.block = src.block;
  l.blockBytes = src.blockBytes;
  // A downloaded record keeps one GPS-stamped sample row per file record:
  // its block holds the rows of the records read, whatever element size the
  // list gives, so a header cannot promise more rows than were stored.
  if (!online && l.mode == kGpsMode && src.blockRecords > 1 && l.rowBytes > 0 &&
      src.blockRecords * l.rowBytes < l.blockBytes)
    l.blockBytes = src.blockRecords * l.rowBytes;
  // A window inside the record (an event's link) reads the window's rows
  // only, each with its own stamp: those are the rows to show. A read over
  // the whole record that finds fewer rows than promised stays refused.
  if (!online && loading && l.mode == kGpsMode && src.hasPoints && src.points > src.blockRecords &&
      cut_by_window(info, l.block, src.blockRecords, l.rowBytes, span_begin, span_end))
    src.points = static_cast<int32_t>(src.blockRecords);
  double dt = src.hasInterval ? src.interval : 0.0;
  bool window = false;
  if (loading && src.hasPoints && src.points > 0) {
    l.rows = l.shown = src.points;
    double start = 0.0;
    int count = 0, chosen = 0;
    get_online_trg_count_buffer(&start, &count, &chosen);
    if (chosen) {
      window = true;
      // The record's own interval does not apply to stamped rows, so the mean of the last whole
      // record is used. It must have been prepared before, otherwise the window starts at row 0.
      if (l.mode == kGpsMode) dt = g_meanGpsInterval;
      l.shown = count;
      // Truncated to the row at or before the start: 0.5 s at 0.125 s per row is row 4. An
      // interval of 0 is kept out of the division.
      l.first = dt > 0.0 ? static_cast<int>(start / dt) : 0;
    }
    // The window never reaches past the record.
    if (l.first < 0) l.first = 0;
    // The start is cut first, because the length depends on it: of 1000 rows, a window of 200 from
    // row 900 keeps 100.
    if (l.first > l.rows) l.first = l.rows;
    if (l.shown < 0) l.shown = 0;
    if (l.shown > l.rows - l.first) l.shown = l.rows - l.first;
  }
  // The last point at which the record can be refused; below it, names and buffers of the entries
  // are overwritten.
  if (loading && !complete(r, l, src.digital && l.rows > 0)) {
    std::fprintf(stderr, "trigger: the record lacks entries or rows its channels need\n");
    dealloc_data_buf(info);
    info->entry_count = 0;
    // The frame was zeroed at its definition, so an online call, which never began one, passes an
    // empty frame here.
    PrepFrame_End(&frame, info);
    free_slots(slots, slotCount);
    info->entry_count = 0;
    SetWaitCursor(0);
    return -1;
  }
  const int n = l.shown;

  if (r.time >= 0) new_buffer(info, r.time, n, 8);
  // Has to come before the next steps: for a whole GPS record it replaces dt by the measured mean,
  // which the interval and Sampletime below use.
  if (loading && l.block && r.time >= 0) time_axis(info, r.time, l, &dt, src, window);
  compute_interval_from_time(&dt, nullptr, -1, info->diagram_text);
  if (r.digitalTime >= 0) new_buffer(info, r.digitalTime, n, 8);
  // An online Sampletime already owns the interval buffer taken from its slot and is left alone.
  if (!online && r.sampleTime >= 0 && (l.mode == kGpsMode || src.hasInterval)) {
    float *value = static_cast<float *>(new_buffer(info, r.sampleTime, 1, 4));
    if (value) *value = static_cast<float>(l.mode == kGpsMode ? dt : src.interval);
  }
  if (!online && l.block) dim_toggles(panel, 0);

  bool uncorrectedReported = false;
  for (int k = 1; k <= kChannels; k++) {
    const Channel &c = r.channel[k];
    const int e = r.entries.kanal[k];
    if (!c.position || e < 0) continue;
    InfoBufferEntry &entry = info->entries[e];
    overwrite_name(entry, k, c.key);
    const bool voltage = c.key[0] == 'U' || c.key[0] == 'u';
    entry.header_kind = static_cast<int16_t>(voltage ? 0 : 2);
    TriggerEntry_SetKey(&entry, k);
    float *out = static_cast<float *>(new_buffer(info, e, n, 4));
    // The buffer is made before this test, so entries without data still have one, with a count of
    // 0.
    if (!loading || !l.block || !out || l.rows <= 0) continue;
    // Holds the whole record and not only the window, because the correction below works on the
    // full column; the window is cut out afterwards.
    std::vector<float> column(static_cast<size_t>(l.rows));
    for (int i = 0; i < l.rows; i++) {
      const unsigned char *p = l.block + l.sampleAt(i, c.position);
      // GPS rows carry floats, the others signed 16-bit values, so the raw word 65535 becomes -1.
      if (l.mode == kGpsMode) std::memcpy(&column[i], p, 4);
      else column[i] = static_cast<int16_t>(u16(p));
    }
    const int h = r.entries.header[k];
    const InfoBufferSlot *hs = h >= 0 ? &info->entries[h].slots[0] : nullptr;
    if (!voltage && hs && hs->data && hs->count > 0 && hs->element_size > 0) {
      char text[kTrgTableLineSize] = "", third[kTrgTableLineSize] = "";
      const long bytes = static_cast<long>(hs->count) * hs->element_size;
      // The header buffer need not end with a terminator, so its own size and 128 bytes limit the
      // copy.
      std::snprintf(text, sizeof text, "%.*s", static_cast<int>(bytes < 128 ? bytes : 128), static_cast<const char *>(hs->data));
      // The header's third word decides, and only for channels that are not voltages. If several
      // corrections fail, the message appears once per preparation.
      if (std::sscanf(text, "%*s %*s %259s", third) == 1 && std::strncmp(third, "ZANTO", 5) == 0 &&
          MakeZANTOcorrecture(column.data(), l.rows) != 0 && !uncorrectedReported) {
        uncorrectedReported = true;
        std::fprintf(stderr, "trigger: flexible-probe channels left uncorrected\n");
      }
    }
    // Stays inside the column because first + shown was cut to the rows above.
    std::memcpy(out, column.data() + l.first, sizeof(float) * static_cast<size_t>(n));
  }

  if (src.digital) {
    for (int d = 1; d <= kDigitalInputs; d++)
      if (r.digital[d] >= 0) new_buffer(info, r.digital[d], n, 2);
    // Runs after the time axis, whose values it copies. With rows present, complete() has already
    // confirmed every digital entry.
    if (loading && l.block && n > 0 && r.time >= 0) digital_rows(info, r, l);
  }

  if (loading && l.block) {
    if (active3(r, 1)) {
      for (int k = 1; k <= 3; k++) scale(info, r, k, n);
      // Must stand between scaling and line_to_line, so that the differences are formed from the
      // converted channels.
      if (oldFile && (messystemflag == 2 || messystemflag == 4)) old_conversion(info, r, n);
      const bool copy = oldFile && messystemflag == 3;
      line_to_line(info, r, 1, 9, n, copy);
      // Here the order is reversed: the channels hold line-to-line values, which must be copied to
      // entries 9 to 11 before the conversion overwrites them.
      if (copy) system3_conversion(info, r, 1, n);
    }
    if (r.channel[4].position) scale(info, r, 4, n);
    if (two_systems() && active3(r, 5)) {
      for (int k = 5; k <= 7; k++) scale(info, r, k, n);
      const bool copy = oldFile && messystemflag == 3;
      // The second system in the same order, with channels 5 to 7 going to entries 12 to 14.
      line_to_line(info, r, 5, 12, n, copy);
      if (copy) system3_conversion(info, r, 5, n);
      if (r.channel[8].position) scale(info, r, 8, n);
    }
  }

  // Appends from `next` on and returns the next free index, which the power entries below continue
  // from.
  next = TriggerTables_Build(info, next, messystemflag, loading ? 1 : 0, r.entries);
  for (int m = 0; m < kPowerControls; m++) {
    // A power needs voltage and current of the same phase: control 0 asks for UL1 in slot 0 and
    // IL1 in slot 4. Without a block the control stays dimmed.
    const bool offered = r.sensorSlot[m] && r.sensorSlot[4 + m] && l.block;
    if (panel > 0) SetCtrlAttribute(panel, kPowerControl[m], ATTR_DIMMED, offered ? 0 : 1);
    if (!offered || next >= kInfoBufferEntries) continue;
    char line[64];
    std::snprintf(line, sizeof line, "Sppow%d                   %d #[VA]#1#", m + 1, LRSTi(68.022f + 0.001f * m));
    TriggerEntry_Set(&info->entries[next++], line, {kTrgValFloat, kTrgSpectrum, 1, 0, kTrgYPower});
  }
  // Read before PrepFrame_End closes the frame. For an online call that wants descriptions only,
  // `captured` stays false, so it returns -1 with its entries in place.
  const bool obtained = online ? captured : frame.records > 0;
  info->entry_count = next;
  if (!online) PrepFrame_End(&frame, info);
  // Releases the online samples, so neither src.block nor l.block may be read after this line. For
  // a recorded record the array is null and nothing happens.
  free_slots(slots, slotCount);
  info->entry_count = next;
  info->buffers_freed = 0;
  // Set only on this path; the displays choose between online and recorded selections by it. An
  // early return leaves the former kind in the record.
  info->file_type_kind = static_cast<int16_t>(file_kind);
  info->span_start = span_begin;
  info->span_end = span_end;
  SetWaitCursor(0);
  return obtained ? 0 : -1;
}

double TriggerPrep_MeanGpsInterval(void) { return g_meanGpsInterval; }
// Clears the one value this code keeps between calls, so that a test does not depend on the record
// prepared before it.
void TriggerPrep_ResetForTests(void) { g_meanGpsInterval = 0.0; }
