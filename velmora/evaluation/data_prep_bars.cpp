/*
 * Reduces every harmonic order of an entry to one bar per slot. Both public functions run
 * prepare_bars and differ in the slot limit and in the rule that turns a slot's values into a bar.
 * The values are loaded order by order into temporary curves, and the finished bar arrays pass to
 * the record at the end, which owns them from then on.
 */
#include "data_prep_bars.h"

#include <cstdlib>

#include "data_prep_common.h"
#include "derived_values.h"
#include "eval_loading.h"
#include "shell/custom_memory.h"
#include "value_axes.h"

namespace {

enum { kAllSlots = -1, kRmsBarSlots = 3 };

// Evaluation types 1 to 5 store mean squares.
bool square_type(int evalType) { return evalType >= 1 && evalType <= 5; }

// The bar of one order from the n values of one slot; 0.0 without values.
using BarRule = float (*)(const float *values, int n, bool squares);

float mean_bar(const float *values, int n, bool squares) {
  if (n <= 0) return 0.0f;
  double sum = 0.0;
  for (int i = 0; i < n; i++) sum += values[i];
  const double mean = sum / n;
  return squares ? DataPrep_Root(mean) : static_cast<float>(mean);
}

float max_bar(const float *values, int n, bool squares) {
  if (n <= 0) return 0.0f;
  float largest = values[0];
  for (int i = 1; i < n; i++)
    if (!(largest >= values[i])) largest = values[i];
  return squares ? DataPrep_Root(largest) : largest;
}

int prepare_bars(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record, int slotLimit, BarRule bar) {
  if (!selection) return -1;
  const int entry = selection[0];
  PrepInfoText text;
  if (DataPrep_Begin(buffer, entry, record, &text) < 0) return -1;
  // curve_count includes the x axis: an entry with four slots arrives here with 5, and a limit of
  // 3 makes it 4.
  if (record->curve_count > slotLimit + 1) record->curve_count = slotLimit + 1;
  const int slots = record->curve_count - 1;

  record->interharmonic = DataPrep_PanelValue(buffer, kEvalPanelInterharmonics);
  const int orders = record->interharmonic ? kInterharmonicRow : kHarmonicRow;
  xaxisBar(record, orders, orders == kInterharmonicRow ? 0 : 2, 1.0f, 1);
  float *bars[kPrepCurves] = {};
  // A failed allocation costs only its own slot: the order loop passes over it and it ends as an
  // empty curve.
  for (int s = 1; s <= slots; s++) bars[s] = static_cast<float *>(callocmy(orders, sizeof(float)));

  const bool squares = square_type(buffer->entries[entry].eval_type);
  bool refused = false;
  for (int j = 0; j < orders && !refused; j++) {
    PrepTempCurves loaded{};
    // A refusal would refuse every order alike (with its message each time).
    refused = LoadDataForEvaluation(buffer, record, entry, loaded.y, kAllSlots, j, 1) != 0;
    for (int s = 1; s <= slots && !refused; s++)
      if (bars[s] && loaded.y[s]) bars[s][j] = bar(loaded.y[s], record->count[s], squares);
    DataPrep_FreeTemp(&loaded);
  }
  // Only now may count[s] become the number of orders, since the loop above reads it as the number
  // of loaded values.
  for (int s = 1; s <= slots; s++) {
    if (refused || !bars[s]) {
      std::free(bars[s]);
      DataPrep_SetCurve(record, s, nullptr, 0, 4);
    } else {
      DataPrep_SetCurve(record, s, bars[s], orders, 4);
    }
  }
  if (refused) return DataPrep_Fail(record);
  return DataPrep_Finish(record, &text);
}

}  // namespace

int data_prepRmsBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record) {
  return prepare_bars(buffer, selection, record, kRmsBarSlots, mean_bar);
}

int data_prepMaxBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record) {
  return prepare_bars(buffer, selection, record, kPrepMaxSlots, max_bar);
}
