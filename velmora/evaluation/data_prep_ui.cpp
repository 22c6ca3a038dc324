#include "data_prep_ui.h"

#include <cstring>

#include "cvi_userint.h"
#include "data_prep_common.h"
#include "harmonic_list.h"
#include "header_scale.h"
#include "shell/custom_memory.h"

namespace {

enum { kQuadratSkalar = 1, kQuadratProHarmonische = 4 };

// Header factors of the entry's channels (1.0 unscaled); false for a header
// kind this diagram cannot scale.
bool header_factors(const InfoBuffer *buffer, const InfoBufferEntry &entry, float *factors) {
  for (int k = 0; k < kUiMaxSlot; k++) factors[k] = 1.0f;
  switch (entry.header_kind) {
    case 0: return true;
    case 1: header_param(buffer, "   ", factors, kUiMaxSlot); return true;
    case 2: {
      char group[4] = {};
      std::memcpy(group, entry.unit_group, 3);
      header_param(buffer, group, factors, kUiMaxSlot);
      return true;
    }
    // Power factors hold four channels; the slot lies within them or
    // keeps 1.0.
    case 3: header_param_leistung(buffer, factors); return true;
    default: return false;
  }
}

}  // namespace

int data_prepUI(InfoBuffer *buffer, const EvalSelection *selection, gr_prep_data *record) {
  if (!selection || !record) return -1;
  const int e = DataPrep_Entry(buffer, selection[kUiYEntry]);
  const int s = selection[kUiSlot];
  if (e < 0) return -1;
  const InfoBufferEntry &entry = buffer->entries[e];
  // One factor per channel: a slot past them or past the entry has none.
  if (s < 1 || s > entry.slot_count || s > kUiMaxSlot) return -1;

  PrepInfoText text;
  DataPrep_FileTypeKind(buffer, record);
  DataPrep_InfoText(buffer, e, record, &text);
  SetWaitCursor(1);
  DataPrep_CurveCount(buffer, e, record);

  const int evalType = entry.eval_type;
  if (evalType != kQuadratSkalar && evalType != kQuadratProHarmonische) {
    SetWaitCursor(0);
    return 0;
  }
  float factors[kUiMaxSlot];
  if (!header_factors(buffer, entry, factors)) return DataPrep_Fail(record);
  const float factor = factors[s - 1];

  const InfoBufferSlot &slot = entry.slots[s - 1];
  const int n = slot.count > 0 ? slot.count : 0;
  const long long size = slot.element_size > 0 ? slot.element_size : 0;
  int row = 1, h = 0;
  if (evalType == kQuadratProHarmonische) {
    h = GetNoOfHarmonicFromListBox(&record->harmonic_number, &record->interharmonic);
    row = record->interharmonic == 0 ? kHarmonicRow : kInterharmonicRow;
    // A row longer than the records, or an order outside it, would read
    // other records' values or past the slot.
    if (h < 0 || h >= row || row > entry.values_per_record) return DataPrep_Fail(record);
  }
  // The values are floats whatever the slot's element size.
  float *y = static_cast<float *>(callocmy(n > 0 ? n : 1, sizeof(float)));
  if (!y) return DataPrep_Fail(record);
  const long long bytes = static_cast<long long>(n) * row * size;
  for (int j = 0; j < n; j++) {
    float v;
    const long long offset = evalType == kQuadratSkalar ? 4LL * j : h * size + j * size * row;
    if (!DataPrep_SlotFloat(slot, offset, bytes, &v)) break;
    y[j] = DataPrep_Root(v);
    if (entry.header_kind != 0) y[j] *= factor;
  }
  DataPrep_SetCurve(record, 1, y, n, 4);
  return DataPrep_Finish(record, &text);
}
