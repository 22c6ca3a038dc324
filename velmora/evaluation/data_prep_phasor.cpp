/*
 * Reads one harmonic line out of a spectrum entry and delivers it to the record in polar form,
 * together with an angle derived from the fundamental. When the entry's first slot holds no data,
 * the lines are first computed into that entry from the waveform channels its text points to. Each
 * slot with data then gives a magnitude array and a phase array, both handed over to the record.
 * Refusals before the info text return -1 directly, while later ones go through DataPrep_Fail.
 */
#include "data_prep_phasor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_analysis.h"
#include "cvi_userint.h"
#include "data_prep_common.h"
#include "derived_values.h"
#include "link/cv2_exchange.h"
#include "slot_values.h"

namespace {

enum { kSpectrumVectors = 21, kPhasorValues = 4, kChannelNameSize = 20 };
const char kPowerPrefix[] = "Sppow";
const int kCurrentChannelOffset = 4;  // "KanalN+4" is the current of voltage "KanalN"

// Compares only the five prefix characters, without the terminating zero, so "Sppow3" matches
// whatever follows the prefix.
bool is_power_spectrum(const InfoBufferEntry &entry) {
  return std::strncmp(entry.text, kPowerPrefix, sizeof kPowerPrefix - 1) == 0;
}

// The lines of the entry from its channel's samples; 0, or -1.
int compute_lines(InfoBuffer *buffer, int entry) {
  const char *name = buffer->entries[entry].text;
  if (is_power_spectrum(buffer->entries[entry])) {
    int n = 0;
    // The number follows the prefix directly: "Sppow2" gives n = 2 and pairs "Kanal2" with
    // "Kanal6". Text without a number there is refused.
    if (std::sscanf(name + sizeof kPowerPrefix - 1, "%d", &n) != 1) return -1;
    char voltage[32], current[32];
    std::snprintf(voltage, sizeof voltage, "Kanal%d", n);
    std::snprintf(current, sizeof current, "Kanal%d", n + kCurrentChannelOffset);
    const int u = GetInfoBufferFromEvaluationName(buffer, voltage);
    const int i = GetInfoBufferFromEvaluationName(buffer, current);
    // Negative indexes must be caught before the casts below, as -1 would become entry 65535.
    if (u < 0 || i < 0) return -1;
    const uint16_t channels[2] = {static_cast<uint16_t>(u), static_cast<uint16_t>(i)};
    return calculate_power(buffer, channels, static_cast<uint16_t>(entry)) == 0 ? 0 : -1;
  }
  // "Spect1" becomes "Kanal1": the name's first five characters replaced.
  char channel[kChannelNameSize + 1] = {};
  // The precision of 15 plus the five letters of "Kanal" makes at most 20 characters, which fits
  // the buffer with its terminator.
  std::snprintf(channel, sizeof channel, "Kanal%.*s", kChannelNameSize - 5, name + 5);
  const int c = GetInfoBufferFromEvaluationName(buffer, channel);
  if (c < 0) return -1;
  const uint16_t source = static_cast<uint16_t>(c);
  return calculate_spectrum(buffer, &source, static_cast<uint16_t>(entry)) == 0 ? 0 : -1;
}

// Line `index` of a slot of (real, imaginary) float pairs.
bool line_at(const InfoBufferSlot &slot, long index, double *re, double *im) {
  float pair[2];
  if (slot.element_size < static_cast<int32_t>(sizeof pair)) return false;
  if (!slot_value<float>(slot, 2 * index, &pair[0], 2) || !slot_value<float>(slot, 2 * index + 1, &pair[1], 2))
    return false;
  *re = pair[0];
  *im = pair[1];
  return true;
}

}  // namespace

int data_prepPhasor(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record) {
  if (!selection || !record || DataPrep_Entry(buffer, selection[0]) < 0) return -1;
  const int entry = selection[0];
  DataPrep_FileTypeKind(buffer, record);
  const bool power = is_power_spectrum(buffer->entries[entry]);
  // Slot 1 alone decides whether lines are computed. This has to come before the loop below, which
  // reads its lines from the same entry.
  if (!buffer->entries[entry].slots[0].data && compute_lines(buffer, entry) != 0) return -1;
  PrepInfoText text;
  DataPrep_InfoText(buffer, entry, record, &text, kPrepIdOnly);
  SetWaitCursor(1);
  DataPrep_CurveCount(buffer, entry, record);
  const InfoBufferEntry &source = buffer->entries[entry];
  if (source.eval_type != kSpectrumVectors) return DataPrep_Fail(record);

  float nominal = 0.0f;
  const bool knowsNominal = Get_Corvan2_NominalFrequency(&nominal) == 0;
  // The order is whatever the panel holds, so each slot checks it against its own line count. That
  // check multiplies in double, so a huge order cannot overflow before it is refused.
  const int order = DataPrep_PanelValue(buffer, kEvalPanelPhasorOrder);
  record->count[0] = 2;
  record->element_size[0] = 8;
  for (int s = 1; s < record->curve_count; s++) {
    const InfoBufferSlot &slot = source.slots[s - 1];
    if (!slot.data) continue;
    const long n = slot.count;
    const long k = static_cast<long>(knowsNominal ? n / 10240.0 * nominal : n / 128.0);
    record->harmonic_number = order;
    double re = 0, im = 0, fundamentalRe = 0, fundamentalIm = 0;
    // An order of no line, or lines too few for one per order, show nothing.
    if (k < 1 || order < 0 || static_cast<double>(order) * k >= n || !line_at(slot, order * k, &re, &im) ||
        !line_at(slot, k, &fundamentalRe, &fundamentalIm))
      return DataPrep_Fail(record);
    double magnitude = 0, phase = 0, fundamentalMagnitude = 0, fundamentalPhase = 0;
    ToPolar(re, im, &magnitude, &phase);
    ToPolar(fundamentalRe, fundamentalIm, &fundamentalMagnitude, &fundamentalPhase);
    // A quarter turn minus the fundamental's phase, in radians: a fundamental at pi/6 gives pi/3.
    const double reference = power ? kPhasorNoReference : std::acos(-1.0) / 2.0 - fundamentalPhase;

    double *values = static_cast<double *>(std::calloc(kPhasorValues, sizeof(double)));
    double *phases = static_cast<double *>(std::calloc(kPhasorValues, sizeof(double)));
    if (!values || !phases) {
      // One of the two allocations may have succeeded; free accepts the null one.
      std::free(values);
      std::free(phases);
      return DataPrep_Fail(record);
    }
    // Index 0 keeps the zero from calloc. Magnitude 2 at order 5 gives 0, 2, 5, 2, although the
    // count passed on is 2.
    values[1] = values[3] = magnitude;
    values[2] = order;
    phases[1] = phases[3] = phase;
    phases[2] = reference;
    // A later slot's pair replaces the earlier one (freed, not lost).
    DataPrep_SetCurve(record, 0, values, 2, 8);
    DataPrep_SetCurve(record, 1, phases, 2, 8);
    record->count[s] = 2;
    record->element_size[s] = 8;
  }
  return DataPrep_Finish(record, &text);
}
