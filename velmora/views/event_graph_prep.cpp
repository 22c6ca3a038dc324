/*
 * Draws the events of one InfoBuffer entry as point graphs of event value over duration, one graph
 * per channel group. gr_prep_ereign counts the events of each channel code, copies them into
 * staging arrays and then walks the group table: a group's durations are joined into one x array,
 * while each channel's values become a y array of their own. The two index functions write sort
 * ranks behind the data before graph_control shows the diagram. Value arrays pass from the staging
 * to the diagram, and release frees what stayed behind.
 */
#include "event_graph_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/er_prep.h"
#include "evaluation/eval_loading.h"
#include "evaluation/event_units.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/header_scale.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "shell/custom_memory.h"
#include "shell/custom_numbers.h"
#include "shell/messages.h"

namespace {

enum {
  kStagingSlots = 40,  // one per channel code 0 .. 39
  // The low six bits of a channel byte are its code: 0x45 gives 5.
  kChannelCodeMask = 0x3F,
  kCbemaKind = 14,
  kEventKind = 4,
  kPointsGraph = 2,
  kNoChannel = -1,  // an unused place of a group's window
  kInfoTextRead = 65,
  kUnitTokenSize = 10,  // 9 characters and the terminator
  kDiagramNameSize = 32,
};

const float kFallbackNominalVoltage = 230.0f;

// One channel code's events while they are sorted into the groups.
struct Staging {
  int count;
  int fill;
  double *durations;
  double *begins;
  float *values;  // 3 * count: values, then twice the rank of each
};

// The order matters: the value indexes captions, captions + 3 and tokens in gr_prep_ereign.
enum UnitSide { kVoltageSide, kCurrentSide, kPowerSide };

struct Group {
  int channels[4];
  const char *prefix;
  UnitSide side;
  bool current;  // drawn for CBEMA data only in systems 1 and 3
  bool power;
};

// The window channels of each group. Unused places name no channel: were
// they channel 39, an event recorded with code 39 would be copied (and its
// arrays released) once per unused place.
const Group kGroups[] = {
    {{1, 2, 3, 4}, "U ", kVoltageSide, false, false},
    {{5, 6, 7, 8}, "I ", kCurrentSide, true, false},
    {{9, 10, 11, 12}, "P ", kPowerSide, false, true},
    {{27, 28, 29, kNoChannel}, "UV ", kVoltageSide, false, false},
    {{30, 31, 32, kNoChannel}, "IV ", kCurrentSide, true, false},
    {{33, kNoChannel, kNoChannel, kNoChannel}, "U3P ", kVoltageSide, false, false},
    {{34, kNoChannel, kNoChannel, kNoChannel}, "I3P ", kCurrentSide, true, false},
};

// Kinds whose recorded values are peaks: their percent base is the
// nominal RMS voltage times the square root of 2.
const char *const kPeakKinds[] = {"flanke", "sinusabw", "sinusgrenz", "sinusphase", "sinusampl", "trans"};

// Arrays already handed to a diagram must be null by now, or they would be freed twice;
// gr_prep_ereign clears each values pointer on handover.
void release(Staging *staging) {
  for (int c = 0; c < kStagingSlots; c++) {
    freeNULL(&staging[c].durations);
    freeNULL(&staging[c].begins);
    freeNULL(&staging[c].values);
  }
}

// The unit caption in brackets that ends at position digit `digit`.
void unit_token(const char *units, char digit, char *token) {
  // From "[V]1[A]2" the digit '2' picks "[A]". A longer caption is cut to 9 characters; an absent
  // digit or an unclosed bracket leaves the token empty.
  token[0] = '\0';
  if (!units) return;
  for (const char *p = units; *p; p++) {
    if (*p != '[') continue;
    const char *close = std::strchr(p, ']');
    if (!close) return;
    if (close[1] == digit) {
      const size_t n = std::min(static_cast<size_t>(close - p + 1), static_cast<size_t>(kUnitTokenSize - 1));
      std::memcpy(token, p, n);
      token[n] = '\0';
      return;
    }
    p = close;
  }
}

// Whole seconds of a reference time, as the unsigned 32-bit word it was.
double whole_seconds(double t) {
  if (!std::isfinite(t)) return 0.0;
  // Wraps as a 32-bit counter does: 4294967297.0 gives 1 and -1.0 gives 4294967295.
  double w = std::fmod(std::trunc(t), 4294967296.0);
  if (w < 0) w += 4294967296.0;
  return w;
}

float nominal_voltage() {
  float nominal = 0.0f;
  // No readable (or no usable) value: the CBEMA view's own fallback.
  if (get_float("nominalVoltage", 1, &nominal) != 0 || !(nominal > 0.0f)) nominal = kFallbackNominalVoltage;
  return nominal;
}

bool peak_kind(const char *entryName) {
  // The name must have at least nine characters, since the pointer skips them without a check.
  const char *kind = entryName + 9;  // after "event_ID_"
  for (const char *p : kPeakKinds)
    if (std::strncmp(kind, p, std::strlen(p)) == 0) return true;
  return false;
}

struct EventSlots {
  const float *values;
  const double *durations;
  const double *begins;
  const unsigned char *channels;
  int count;
};

// The entry's four event slots, their count bounded by the shortest.
bool event_slots(const InfoBufferEntry &e, EventSlots *out) {
  const InfoBufferSlot *s = e.slots;
  if (!s[0].data || !s[1].data || !s[2].data || !s[3].data) return false;
  int n = s[3].count;
  for (int k = 0; k < 3; k++) n = std::min(n, static_cast<int>(s[k].count));
  if (n <= 0) return false;
  *out = {static_cast<const float *>(s[0].data), static_cast<const double *>(s[1].data),
          static_cast<const double *>(s[2].data), static_cast<const unsigned char *>(s[3].data), n};
  return true;
}

int window_count(const Staging *staging, const Group &g, int place) {
  const int c = g.channels[place];
  return c == kNoChannel ? 0 : staging[c].count;
}

}  // namespace

// Judges by the character after the opening bracket, so "[V]" is a voltage. A unit with a scale
// prefix such as "[kV]" shows 'k' there and counts as kYUnitNone.
int selectY_einh_membership(const char *unit) {
  if (!unit || !unit[0]) return kYUnitNone;
  switch (unit[1]) {
    case 'V': return kYUnitVoltage;
    case 'A': return kYUnitCurrent;
    case 'W': return kYUnitPower;
    default: return kYUnitNone;
  }
}

namespace {
// Ascending order with NaN last, so the sort always sees a strict order.
template <typename T>
bool before(T a, T b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}
}  // namespace

// Ranks the values of up to four arrays together and leaves the values in place. Each array needs
// room for three times its count, because the rank goes into both the second and the last third.
// With a = {5, 1} and b = {3}, a becomes {5, 1, 2, 0, 2, 0} and b becomes {3, 1, 1}. Null arrays
// count as empty, and equal values get different ranks in no fixed order.
int qsort_to_get_index(int nA, int nB, int nC, int nD, float *a, float *b, float *c, float *d, int elementKind) {
  if (elementKind != 3) return 0;
  float *arrays[4] = {a, b, c, d};
  const int counts[4] = {arrays[0] ? nA : 0, arrays[1] ? nB : 0, arrays[2] ? nC : 0, arrays[3] ? nD : 0};
  struct Ref {
    float value;
    int array, index;
  };
  std::vector<Ref> all;
  for (int k = 0; k < 4; k++)
    for (int i = 0; i < counts[k]; i++) all.push_back({arrays[k][i], k, i});
  std::sort(all.begin(), all.end(), [](const Ref &x, const Ref &y) { return before(x.value, y.value); });
  for (size_t r = 0; r < all.size(); r++) {
    float *array = arrays[all[r].array];
    const int n = counts[all[r].array];
    array[n + all[r].index] = static_cast<float>(r);
    array[2 * n + all[r].index] = static_cast<float>(r);
  }
  return 0;
}

// The same for one array of 3 * count doubles: {0.5, 0.1, 0.3} is followed by 2, 0, 1 twice. The
// durations keep their places, so the channels' sections in the joined x array stay valid.
int qsort_time_to_get_index(int count, double *values) {
  if (!values || count <= 0) return 0;
  std::vector<int> order(count);
  for (int i = 0; i < count; i++) order[i] = i;
  std::sort(order.begin(), order.end(), [values](int x, int y) { return before(values[x], values[y]); });
  for (int r = 0; r < count; r++) {
    values[count + order[r]] = r;
    values[2 * count + order[r]] = r;
  }
  return 0;
}

// Returns 0 when there is nothing to draw, otherwise the handle of the last panel drawn on, or
// graph_control's own result as soon as that is not positive. The button state from before goes to
// addPlots only once a first graph stands, so callers set a starting value.
int gr_prep_ereign(int16_t, InfoBuffer *buffer, const uint16_t *entryIndex, int *addPlots) {
  Load_GRAPHICON();
  if (!buffer || !entryIndex || *entryIndex >= kInfoBufferEntries || *entryIndex >= buffer->entry_count) return 0;
  const InfoBufferEntry &entry = buffer->entries[*entryIndex];
  Staging staging[kStagingSlots] = {};
  EventSlots events{};
  if (!event_slots(entry, &events)) return 0;

  // Header factors of channels 1 to 3, when the buffer starts with a header.
  float factors[3] = {1.0f, 1.0f, 1.0f};
  const bool scaled = buffer->entries[0].text[0] == 'H';
  if (scaled && buffer->entries[0].slots[0].data) header_param(buffer, "   ", factors, 3);

  const int evalType = entry.eval_type;
  char info[kInfoTextRead + 1] = "";
  std::snprintf(info, sizeof info, "%.*s", kInfoTextRead, entry.text + 25);
  const int labelNumber = std::atoi(info);
  char *units = nullptr, *flags = nullptr;
  y_einheit(info, &units, &flags);
  char tokens[3][kUnitTokenSize] = {"", "", ""};
  // The captions marked 1 to 3 serve systems 0, 2 and 4, those marked 4 to 6 systems 1 and 3. In
  // another system the tokens stay empty.
  if (messystemflag == 0 || messystemflag == 2 || messystemflag == 4) {
    for (int k = 0; k < 3; k++) unit_token(units, static_cast<char>('1' + k), tokens[k]);
  } else if (messystemflag == 1 || messystemflag == 3) {
    for (int k = 0; k < 3; k++) unit_token(units, static_cast<char>('4' + k), tokens[k]);
  }
  const int flagDigit = flags && flags[0] ? flags[0] - '0' : 0;

  // Codes 40 to 63 lie beyond the staging slots and belong to no group.
  for (int i = 0; i < events.count; i++) {
    const int c = events.channels[i] & kChannelCodeMask;
    if (c < kStagingSlots) staging[c].count++;
  }
  // Filling needs a second pass because update_dauer_and_eventval is given the channel's final
  // count along with the place to fill.
  for (int i = 0; i < events.count; i++) {
    const int c = events.channels[i] & kChannelCodeMask;
    if (c >= kStagingSlots) continue;
    const bool useScale = scaled && c >= 1 && c <= 3;
    const float scale = c >= 1 && c <= 3 ? factors[c - 1] : 1.0f;
    Staging &s = staging[c];
    if (update_dauer_and_eventval(c, s.fill, events.durations[i], events.values[i], events.begins[i], &s.durations,
                                  &s.values, &s.begins, s.count, evalType, scale, useScale ? 1 : 0) != 0) {
      release(staging);
      return 0;
    }
    staging[c].fill++;
  }

  char captions[6][kCutUnitSize] = {"", "", "", "", "", ""};
  cut_units(evalType, captions[0], captions[1], captions[2], captions[3], captions[4], captions[5]);

  const bool cbemaData = buffer->file_type_kind == kCbemaKind;
  const bool currentSystem = messystemflag == 1 || messystemflag == 3;
  const bool powerSystem = messystemflag == 0 || messystemflag == 2 || messystemflag == 4;
  char xLabel[64];
  std::snprintf(xLabel, sizeof xLabel, "%s [s]", LRST(25.001f));
  const double refStart = whole_seconds(buffer->span_start), refEnd = whole_seconds(buffer->span_end);
  int panel = 0;
  bool placed = false;

  for (const Group &g : kGroups) {
    // CBEMA data gets no power graph, and current graphs only in systems 1 and 3. Other data gets
    // voltage and current graphs in any system, and power graphs only in systems 0, 2 and 4.
    if (g.current && cbemaData && !currentSystem) continue;
    if (g.power && (!powerSystem || cbemaData)) continue;
    int n[4];
    int total = 0;
    for (int k = 0; k < 4; k++) total += n[k] = window_count(staging, g, k);
    if (total == 0) continue;

    graph_datastruct *d = constructor_graph_datastruct(0, VAL_DOUBLE, VAL_FLOAT, 0, nullptr, kEventKind);
    auto *x = static_cast<double *>(callocmy(3 * total, sizeof(double)));
    auto *begins = static_cast<double *>(callocmy(total, sizeof(double)));
    if (!d || !x || !begins) {
      graph_free_diagram(d);
      std::free(x);
      std::free(begins);
      release(staging);
      return panel;
    }
    // The channels' events are laid end to end: 3 events of the first channel take places 0 to 2
    // and 2 of the next take 3 and 4. Begin times follow the same order, so one index fits both
    // arrays.
    int at = 0;
    for (int k = 0; k < 4; k++) {
      if (n[k] == 0) continue;
      Staging &s = staging[g.channels[k]];
      std::memcpy(x + at, s.durations, n[k] * sizeof(double));
      std::memcpy(begins + at, s.begins, n[k] * sizeof(double));
      at += n[k];
      freeNULL(&s.durations);
      freeNULL(&s.begins);
    }
    float *values[4];
    for (int k = 0; k < 4; k++) values[k] = n[k] ? staging[g.channels[k]].values : nullptr;

    if (cbemaData) {
      // Turns the values into percent of the nominal voltage. At 230 V a value of 207 becomes 90;
      // for a peak kind the base is about 325.3, so 325.3 becomes 100.
      float nominal = nominal_voltage();
      if (peak_kind(entry.text)) nominal *= std::sqrt(2.0f);
      const bool absolute = std::strncmp(entry.text + 9, "sinusgrenz", 10) == 0;
      for (int k = 0; k < 4; k++) {
        if (!values[k]) continue;
        if (absolute) MyLinEv1DInPlace_ABS(values[k], VAL_FLOAT, n[k], 100.0 / nominal, 0.0);
        else MyLinEv1DInPlace(values[k], VAL_FLOAT, n[k], 100.0 / nominal, 0.0);
      }
      SetGraphYAxisDefaultScalingMode(0, 0.0, 300.0);
      SetGraphXAxisDefaultScalingMode(0, 0.0001, 100.0);
    } else {
      SetGraphYAxisDefaultScalingMode(1, 0.0, 0.0);
      SetGraphXAxisDefaultScalingMode(1, 0.0, 0.0);
    }

    // Ranks are taken after the percent step, which covers just the first n[k] elements and, where
    // absolute values are formed, can change their order.
    qsort_to_get_index(n[0], n[1], n[2], n[3], values[0], values[1], values[2], values[3], VAL_FLOAT);
    qsort_time_to_get_index(total, x);

    constructor_graph_bufstruct(d, 0, 0, total, 8, x, VAL_DOUBLE, 0, VAL_DOUBLE, 0, get_evaluation_set_actual(), "",
                                "");
    // The begin times ride along as slot 0's second array: a double click
    // finds its event's time window there.
    d->buffers[0].x_values = begins;
    char entryName[26];
    std::snprintf(entryName, sizeof entryName, "%.25s", entry.text);
    int earlier = 0;
    for (int k = 0; k < 4; k++) {
      if (n[k] == 0) continue;
      const int slot = k + 1;
      constructor_graph_bufstruct(d, slot, 0, n[k], 4, values[k], VAL_FLOAT, 0, 0, slot, get_evaluation_set_actual(),
                                  entryName, "");
      staging[g.channels[k]].values = nullptr;  // the diagram owns it now
      // The offset is in bytes, 8 for each double of the shared x array. With 3, 0 and 2 events in
      // the first three places, slot 3 starts at byte 24 and slot 2 is left unset.
      if (slot > 1) SetGraphBuffer_X_Offset(d, slot, 8 * earlier);
      earlier += n[k];
      d->buffer_count = 5;
    }

    const int side = g.side;
    char yLabel[128];
    std::snprintf(yLabel, sizeof yLabel, "%s %s%s %s", LRST(static_cast<float>(labelNumber)), captions[side],
                  captions[3 + side], tokens[side]);
    int yClass = entry.y_unit == kYUnitDependsOnUnits ? selectY_einh_membership(tokens[side]) : entry.y_unit;
    SetGraphDatastrAttribute(d, 0, &yClass);
    char name[kDiagramNameSize];
    std::snprintf(name, sizeof name, "%s%.23s", g.prefix, entry.text);

    SetGraphDefaultAttribute(6, 1);
    SetGraphDefaultAttribute(12, 1);
    if (cbemaData) d->file_type_kind = kCbemaKind;
    const int result = graph_control(name, d, 0, kPointsGraph, "", xLabel, yLabel, 0, flagDigit, refStart, refEnd);
    // Only the first graph reports the button's earlier state, since the button is switched on
    // right after and later groups would read that 1. add_plot is called by hand because
    // SetCtrlVal fires no callback.
    if (result > 0 && !placed) {
      placed = true;
      int before = 0;
      GetCtrlVal(result, kGrAddPlots, &before);
      if (addPlots) *addPlots = before;
      SetCtrlVal(result, kGrAddPlots, 1);
      add_plot(result, kGrAddPlots, EVENT_COMMIT, nullptr, 0, 0);
    }
    // These defaults apply to later graphs too, so they are set back before the error exit below.
    SetGraphDefaultAttribute(6, 0);
    SetGraphDefaultAttribute(12, 0);
    SetGraphYAxisDefaultScalingMode(1, 0.0, 0.0);
    SetGraphXAxisDefaultScalingMode(1, 0.0, 0.0);
    if (result <= 0) {
      release(staging);
      return result;
    }
    panel = result;
  }
  release(staging);
  if (panel > 0) {
    SetGenericGraphEventToLeftDoubleClick(panel);
    ActivateGraphPanel(panel);
  }
  return panel;
}
