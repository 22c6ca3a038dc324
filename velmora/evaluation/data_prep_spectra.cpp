/*
 * Turns sampled waveforms into bar graphs over frequency, either the amplitudes of one channel or
 * one part of the power of two channels. Both functions fix a power-of-two length, set the
 * frequency axis, hand the bar array to the record and fill it from the transformed samples. They
 * differ in the length: the first pads the samples up, the second cuts them down.
 */
#include "data_prep_spectra.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cvi_userint.h"
#include "data_prep_common.h"
#include "fft_length.h"
#include "prep_members.h"
#include "sample_rate.h"
#include "shell/custom_dsp.h"
#include "value_axes.h"

namespace {

enum { kTRG = 7, kTN = 8, kRTO = 12, kRTT = 13 };

// Trigger and transient records carry their sampling period (RTT and TN
// as a double); the other kinds sample at the default rate.
double spectrum_sample_rate(const InfoBuffer *buffer) {
  switch (buffer->file_type_kind) {
    case kRTO:
    case kTRG: return sample_rate(buffer, false);
    case kRTT:
    case kTN: return sample_rate(buffer, true);
    default: return kDefaultSampleRate;
  }
}

float magnitude(const ComplexValue &x) { return static_cast<float>(std::hypot(x.realPart, x.imagPart)); }

// At least one element is requested, because calloc may return null for zero elements and the
// callers take null as a failed allocation.
float *new_floats(long n) { return static_cast<float *>(std::calloc(n > 0 ? n : 1, sizeof(float))); }

}  // namespace

int data_prepFFTbar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record) {
  if (!selection || !record || DataPrep_Entry(buffer, selection[0]) < 0) return -1;
  const int entry = selection[0];
  DataPrep_FileTypeKind(buffer, record);
  PrepInfoText text;
  DataPrep_InfoText(buffer, entry, record, &text, kPrepIdOnly);
  SetWaitCursor(1);
  const double q = std::sqrt(0.5);
  DataPrep_CurveCount(buffer, entry, record);

  // The count comes from the first entry (the record times); the selected
  // slot gives at most its own samples.
  const long n = buffer->entries[0].slots[0].count;
  const int exponent = fft_padded_exponent(n);
  if (exponent < 0) return DataPrep_Fail(record);
  // With padding, 1000 samples give exponent 10, length 1024 and 512 bars. The upper half of a
  // real signal's transform only mirrors the lower one.
  const long length = 1L << exponent, half = length / 2;
  ComplexValue *lines = prep_transform_slot(buffer, record, entry, n, exponent);
  float *bars = lines ? new_floats(half) : nullptr;
  if (!bars) {
    std::free(lines);
    return DataPrep_Fail(record);
  }

  const double fs = spectrum_sample_rate(buffer);
  xaxisBar(record, static_cast<int>(half), 0, static_cast<float>(fs / length), 0);
  prep_keep_first_series(record);
  DataPrep_SetCurve(record, 1, bars, static_cast<int>(half), 4);
  record->x_value_kind = 0;
  record->y_value_kind = 0;
  const double g = 2.0 * q / length;
  bars[0] = static_cast<float>(magnitude(lines[0]) * g * q);
  for (long k = 1; k < half; k++) bars[k] = static_cast<float>(magnitude(lines[k]) * g);
  std::free(lines);

  // The first character is read as a digit, so '3' sets both kinds to 3 in place of the zeros
  // above.
  if (text.membership) record->x_value_kind = record->y_value_kind = text.membership[0] - '0';
  return DataPrep_Finish(record, &text);
}

int data_prepFFTLeistung(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record, int part) {
  if (!selection || !record || DataPrep_Entry(buffer, selection[0]) < 0 || DataPrep_Entry(buffer, selection[1]) < 0)
    return -1;
  const int voltage = selection[0], current = selection[1];
  DataPrep_FileTypeKind(buffer, record);
  const long n = buffer->entries[voltage].slots[0].count;
  if (n != buffer->entries[current].slots[0].count) {
    prep_message(20.018f, 20.019f);
    SetWaitCursor(0);
    return -1;
  }
  if (part != kPowerSpectrumReal && part != kPowerSpectrumImaginary) return -1;
  DataPrep_CurveCount(buffer, voltage, record);
  const int exponent = fft_halvings(n);
  if (exponent < 0) return -1;
  const long length = 1L << exponent, half = length / 2;
  // Cutting down is reported but does not stop the calculation: of 1000 samples the first 512 are
  // used.
  if (length != n) prep_message(20.020f, 20.021f);

  const double fs = sample_rate(buffer, false);
  xaxisBar(record, static_cast<int>(half), 0, static_cast<float>(fs / length), 0);
  // Series 2 stays zero; it exists only where the record shows (and frees) it.
  prep_keep_first_series(record);
  for (int s = 1; s <= 2 && s < record->curve_count; s++)
    DataPrep_SetCurve(record, s, new_floats(half), static_cast<int>(half), 4);
  ComplexValue *u = prep_transform_slot(buffer, record, voltage, length, exponent);
  ComplexValue *i = prep_transform_slot(buffer, record, current, length, exponent);
  float *bars = static_cast<float *>(record->values[1]);
  const bool ready = u && i && bars && (record->curve_count < 3 || record->values[2]);
  if (ready) {
    // Twice the product over the squared length gives mean power. Amplitudes 10 and 4 in phase
    // over 1024 points have magnitudes 5120 and 2048, and the scaled product is 20, which is 10 *
    // 4 / 2.
    const double scale = 2.0 / length / length;
    for (long k = 0; k < half; k++) {
      const double ur = u[k].realPart, ui = u[k].imagPart, ir = i[k].realPart, ii = i[k].imagPart;
      const double value = part == kPowerSpectrumReal ? ur * ir + ui * ii : ui * ir - ur * ii;
      bars[k] = static_cast<float>(value * scale);
    }
    bars[0] /= 2.0f;
  }
  std::free(u);
  std::free(i);
  return ready ? 0 : -1;
}
