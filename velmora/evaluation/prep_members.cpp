/*
 * Helpers for the preparations that run the shared loader on a private curve array, so loading an
 * extra slot leaves the record's counts and sizes unchanged, and that hand samples or spectrum
 * lines back in arrays the caller frees.
 */
#include "prep_members.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "cvi_userint.h"
#include "eval_loading.h"
#include "shell/messages.h"

void prep_keep_first_series(gr_prep_data *record) {
  if (record->curve_count < 2) record->curve_count = 2;
}

void prep_message(float title, float text) {
  const std::string t = LRST(title);
  const std::string m = LRST(text);
  MessagePopup(t.c_str(), m.c_str());
}

float *prep_load_slot(InfoBuffer *buffer, gr_prep_data *record, int entry, int slot, int keepSquares,
                      int32_t *count) {
  float *loaded[kPrepCurves] = {};
  *count = 0;
  if (slot < 1 || slot >= kPrepCurves) return nullptr;
  // The loader reports through the record's own fields, so both are saved here and put back on
  // success and refusal alike.
  const int32_t savedCount = record->count[slot], savedSize = record->element_size[slot];
  const int result = LoadDataForEvaluation(buffer, record, entry, loaded, slot, -1, keepSquares);
  if (result == 0) *count = std::max(0, record->count[slot]);
  record->count[slot] = savedCount;
  record->element_size[slot] = savedSize;
  return result == 0 ? loaded[slot] : nullptr;
}

ComplexValue *prep_transform_slot(InfoBuffer *buffer, gr_prep_data *record, int entry, long take, int exponent) {
  int32_t available = 0;
  float *samples = prep_load_slot(buffer, record, entry, 1, 0, &available);
  if (!samples) return nullptr;
  const long length = 1L << exponent;
  ComplexValue *lines = static_cast<ComplexValue *>(std::calloc(length, sizeof(ComplexValue)));
  if (lines) {
    // With take 5000, 3000 samples loaded and exponent 11 the minimum is 2048; calloc has already
    // zeroed whatever the loop does not fill.
    take = std::min({take, static_cast<long>(available), length});
    for (long i = 0; i < take; i++) lines[i].realPart = samples[i];
    fft(lines, exponent);
  }
  std::free(samples);
  return lines;
}
