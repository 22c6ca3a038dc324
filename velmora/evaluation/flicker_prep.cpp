/*
 * Loads the flicker entries of a supported kind into an info buffer, derives long-term values from
 * short-term ones and enables the panel buttons whose entries exist. flicker_prep picks a variable
 * list by kind and does its work on the buffer between PrepFrame_Begin and PrepFrame_End. In that
 * stretch Flicker_LongTerm runs long_term for voltage and then current, which finds its entries by
 * name and has the results written straight into their slots. SetTimeToEvenTwoHours stands apart:
 * it adjusts a time span and touches no buffer.
 */
#include "flicker_prep.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "definition/interval_rounding.h"
#include "evaluation_panel.h"
#include "file_type_chooser.h"
#include "interval_length.h"
#include "long_term_flicker.h"
#include "prep_frame.h"
#include "shell/vlm695.h"

namespace {
enum { kTD = 1, kTSH = 3, kMW = 6 };

const char *list_of(int kind) {
  switch (kind) {
    case kTD: return "VarList_FlickerTD.csv";
    case kTSH: return "VarList_FlickerTSH.csv";
    case kMW: return "VarList_FlickerMW.csv";
    default: return nullptr;
  }
}

// The six quantity buttons of the flicker panel and their entries.
struct FlickerButton {
  int control;
  const char *name;
};
const FlickerButton kButtons[] = {{7, "Pst"}, {3, "IPst"}, {4, "Plt"}, {2, "IPlt"}, {5, "flinst"}, {6, "Iflinst"}};

// Gives null when the stored element width differs from T, so a slot is not walked with the wrong
// stride. Only the width is compared, not the type.
template <typename T>
T *slot_array(const InfoBufferSlot &slot) {
  return slot.element_size == static_cast<int>(sizeof(T)) ? static_cast<T *>(slot.data) : nullptr;
}

int min_count(int a, int b) { return a < b ? a : b; }

void long_term(InfoBuffer *b, const char *pstName, const char *pltName, int mode, int averaging, uint32_t interval) {
  const int time = GetInfoBufferFromEvaluationName(b, "Time");
  const int pst = GetInfoBufferFromEvaluationName(b, pstName);
  const int plt = GetInfoBufferFromEvaluationName(b, pltName);
  const int pstStatus = GetInfoBufferStatusFromEvaluationName(b, pstName);
  const int pltStatus = GetInfoBufferStatusFromEvaluationName(b, pltName);
  // Stands before the mode check, so the status entry's text is updated in a names-only call too.
  if (pstStatus < 0 && pltStatus >= 0) update_auswertname(b->entries[pltStatus].text, 1);
  if (pst < 0 || plt < 0 || mode != 0) return;
  // Status words are carried over only when both the source and the result have a status entry.
  const bool withStatus = pstStatus >= 0 && pltStatus >= 0;
  const InfoBufferSlot *times = time >= 0 ? &b->entries[time].slots[0] : nullptr;
  const uint32_t *stamps = times ? slot_array<uint32_t>(*times) : nullptr;
  const InfoBufferEntry &in = b->entries[pst];
  InfoBufferEntry &out = b->entries[plt];
  const int channels = min_count(in.slot_count, out.slot_count);
  for (int c = 0; c < channels && c < kInfoBufferSlots; c++) {
    const float *values = slot_array<float>(in.slots[c]);
    float *result = slot_array<float>(out.slots[c]);
    if (!values || !result) continue;
    // The shortest array sets the length: 144 values, 144 results and 140 time stamps give 140.
    int n = min_count(in.slots[c].count, out.slots[c].count);
    if (stamps) n = min_count(n, times->count);
    const uint32_t *words = nullptr;
    uint32_t *resultWords = nullptr;
    if (withStatus && c < b->entries[pstStatus].slot_count && c < b->entries[pltStatus].slot_count) {
      const InfoBufferSlot &s = b->entries[pstStatus].slots[c];
      const InfoBufferSlot &r = b->entries[pltStatus].slots[c];
      if (s.count >= n && r.count >= n) {
        words = slot_array<uint32_t>(s);
        resultWords = slot_array<uint32_t>(r);
      }
      // Either both status arrays are passed on or neither, even if just one has the wrong element
      // width.
      if (!words || !resultWords) words = resultWords = nullptr;
    }
    LongTermFlicker(averaging, values, stamps, words, n, interval, result, resultWords);
  }
}
}  // namespace

void Flicker_LongTerm(InfoBuffer *buffer, int mode, int averaging, uint32_t interval) {
  if (!buffer) return;
  long_term(buffer, "Pst", "Plt", mode, averaging, interval);
  long_term(buffer, "IPst", "IPlt", mode, averaging, interval);
}

int flicker_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  if (!buffer) return -1;
  const char *list = list_of(kind);
  if (!list) {
    // A kind without a list is no error: the buffer is released, the wait cursor reset and 0
    // returned before the frame is begun.
    dealloc_data_buf(buffer);
    SetWaitCursor(0);
    return 0;
  }
  PrepFrameOptions options = {list, 1, 0, 0, 1, 1, 1, 0};
  PrepFrame frame;
  if (PrepFrame_Begin(&frame, buffer, &options, kind, begin, end, mode) != 0) return -1;
  // Needs the entries in place, so it follows a successful PrepFrame_Begin. With a mode other than
  // 0 long_term returns before computing.
  if (kind == kTSH)
    Flicker_LongTerm(buffer, mode, GetPltAveraging(), static_cast<uint32_t>(GetIntervalLength(kind)));
  const int panel = buffer->eval_panel;
  // Buttons are only enabled here; one whose entry is missing keeps its present state.
  if (panel > 0)
    for (const FlickerButton &f : kButtons)
      if (GetInfoBufferFromEvaluationName(buffer, f.name) >= 0) SetCtrlAttribute(panel, f.control, ATTR_DIMMED, 0);
  PrepFrame_End(&frame, buffer);
  return 0;
}

void SetTimeToEvenTwoHours(double *begin, double *end) {
  if (!begin || !end || GetPltAveraging() != 2) return;
  const uint32_t start = static_cast<uint32_t>(std::llround(*begin));
  const uint32_t stop = static_cast<uint32_t>(std::llround(*end));
  uint32_t a = static_cast<uint32_t>(FindIntegerMultiple(start, kPltGrid, 1));
  uint32_t b = static_cast<uint32_t>(FindIntegerMultiple(stop, kPltGrid, -1));
  // Keeps the unsigned difference below from wrapping round to a huge value.
  if (a > b) std::swap(a, b);
  // Guarantees one whole grid interval before clamping; equal bounds become a and a + kPltGrid.
  if (b - a < static_cast<uint32_t>(kPltGrid)) b = a + kPltGrid;
  double s = a, e = b;
  const int panel = getActualFileTypeHandle();
  if (panel > 0) {
    int scaling = 0;
    double min = 0.0, max = 0.0;
    if (GetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, &scaling, &min, &max) >= 0) {
      // Clamping comes last, so the span may end off the grid or be shorter than one interval. If
      // the axis cannot be read, the span stays as rounded.
      if (min > s) s = min;
      if (max < e) e = max;
    }
  }
  *begin = s;
  *end = e;
  AdjustTimeToVoidAdditinalIntervals(begin, end);
}
