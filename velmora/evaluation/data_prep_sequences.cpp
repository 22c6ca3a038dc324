/*
 * Extracts one symmetrical component from three phase waveforms and stores its effective value per
 * harmonic order as bars. The three slots must have equal sample counts and are transformed over
 * one common length, so the same line index means the same frequency in each phase. For every
 * order the three complex lines are combined into one bar. The transforms belong to this code and
 * are freed on success and failure alike, while the bars pass to the record.
 */
#include "data_prep_sequences.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

#include "cvi_userint.h"
#include "data_prep_common.h"
#include "definition/def_registry.h"
#include "fft_length.h"
#include "link/cv2_exchange.h"
#include "prep_members.h"
#include "sample_rate.h"
#include "shell/custom_dsp.h"
#include "shell/messages.h"
#include "shell/version_info.h"
#include "value_axes.h"

namespace {

enum { kOrders = 40, kPhases = 3 };
// Files written before this date under measuring systems 2 to 4 hold the
// phases 2 and 3 in the other order.
const char kPhaseOrderChangedOn[] = "20040101";
const float kOneThird = 0.33333334f;

// The two floats are text numbers for LRST: axis gives the y title, to which the unit is added,
// and title the heading.
struct ComponentTexts {
  int component;
  float axis, title;
};
const ComponentTexts kTexts[] = {
    {kZeroSequence, 20.028f, 20.029f},
    {kPositiveSequence, 20.030f, 20.031f},
    {kNegativeSequence, 20.032f, 20.033f},
};

// Null for an unlisted component lets the caller refuse before it has changed the record.
const ComponentTexts *texts_of(int component) {
  for (const ComponentTexts &t : kTexts)
    if (t.component == component) return &t;
  return nullptr;
}

bool phases_swapped(void) {
  return DataFile_TestVersion(kPhaseOrderChangedOn) == 1 &&
         (messystemflag == 2 || messystemflag == 3 || messystemflag == 4);
}

using Line = std::complex<double>;

// One bar of the component from the lines X1, X2, X3 of an order.
float component_value(int component, const Line x[kPhases], long length, bool swap) {
  // Turns a peak amplitude into an effective value.
  const double q = std::sqrt(0.5);
  if (component == kZeroSequence) {
    // Joins the 2 / length scaling of a line with the third of the component. Three equal lines of
    // 512 at length 1024 sum to 1536, scale to amplitude 1 and give a bar of about 0.707.
    const double r = 2.0 * kOneThird / length;
    const Line sum = x[0] + x[1] + x[2];
    return static_cast<float>(std::hypot(r * sum.real(), r * sum.imag()) * q);
  }
  const double pi = std::acos(-1.0);
  const Line a(std::cos(2.0 * pi / 3.0), std::sin(2.0 * pi / 3.0));
  const Line a2(std::cos(4.0 * pi / 3.0), std::sin(4.0 * pi / 3.0));
  const double half = length / 2.0;
  const Line x1 = x[0] / half, x2 = x[1] / half, x3 = x[2] / half;
  // The positive sequence turns phase 2 by a and phase 3 by a^2, the
  // negative the other way; swapped phases exchange the two.
  const bool positive = (component == kPositiveSequence) != swap;
  const Line z = positive ? x2 * a + x3 * a2 : x2 * a2 + x3 * a;
  return static_cast<float>(std::hypot(kOneThird * (x1.real() + z.real()), kOneThird * (x1.imag() + z.imag())) * q);
}

}  // namespace

int data_prepSymetrBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record, int component) {
  if (!selection || !record) return -1;
  for (int k = 0; k < kPhases; k++)
    if (DataPrep_Entry(buffer, selection[k]) < 0) return -1;
  const ComponentTexts *texts = texts_of(component);
  if (!texts) return -1;
  const bool swap = phases_swapped();
  DataPrep_FileTypeKind(buffer, record);
  SetWaitCursor(1);
  DataPrep_CurveCount(buffer, selection[0], record);

  const long n = buffer->entries[selection[0]].slots[0].count;
  if (n != buffer->entries[selection[1]].slots[0].count || n != buffer->entries[selection[2]].slots[0].count) {
    prep_message(20.024f, 20.025f);
    return DataPrep_Fail(record);
  }
  // 1000 samples give exponent 9 and a length of 512. The message for a shortened length only
  // informs, and the calculation goes on.
  const int exponent = fft_halvings(n);
  if (exponent < 0) return DataPrep_Fail(record);
  const long length = 1L << exponent;
  if (length != n) prep_message(20.026f, 20.027f);

  const double fs = sample_rate(buffer, false);
  float nominal = 0.0f;
  const long m = Get_Corvan2_NominalFrequency(&nominal) == 0 ? std::lround(length / fs * nominal)
                                                              : std::lround(length / 128.0);
  if (m < 1) return DataPrep_Fail(record);

  ComplexValue *lines[kPhases] = {};
  bool loaded = true;
  // Runs through all phases even after a failure; entries that failed stay null, which the freeing
  // loops accept.
  for (int k = 0; k < kPhases; k++) {
    lines[k] = prep_transform_slot(buffer, record, selection[k], length, exponent);
    loaded = loaded && lines[k];
  }
  // The bars are allocated only when all three transforms exist, so one null test covers both
  // failures and leaves no bars to free.
  float *bars = loaded ? static_cast<float *>(std::calloc(kOrders, sizeof(float))) : nullptr;
  if (!bars) {
    for (ComplexValue *l : lines) std::free(l);
    return DataPrep_Fail(record);
  }

  record->x_value_kind = 0;
  record->y_value_kind = 0;
  xaxisBar(record, kOrders, 0, 1.0f, 1);
  prep_keep_first_series(record);
  // The record takes the bars over here, and no later step can fail.
  DataPrep_SetCurve(record, 1, bars, kOrders, 4);
  // Orders whose line lies past the transform (a low sampling rate) stay 0.
  for (long j = 0; j < kOrders && j * m < length; j++) {
    Line x[kPhases];
    for (int k = 0; k < kPhases; k++) x[k] = Line(lines[k][j * m].realPart, lines[k][j * m].imagPart);
    bars[j] = component_value(component, x, length, swap);
  }
  for (ComplexValue *l : lines) std::free(l);

  std::snprintf(record->y_title, sizeof record->y_title, "%s [V]", LRST(texts->axis));
  std::snprintf(record->title, sizeof record->title, "%s", LRST(texts->title));
  record->y_value_kind = 1;
  // This path returns without DataPrep_Finish, so it resets the wait cursor itself.
  SetWaitCursor(0);
  return 0;
}
