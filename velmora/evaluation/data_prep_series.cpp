/*
 * Prepares one entry's data for a graph, either as a series over its records or as the shares of
 * values above each class of a common range. Both paths open the record with DataPrep_Begin and
 * close it with DataPrep_Finish; the second works on temporary curves in between and frees them
 * whether it succeeds or fails.
 */
#include "data_prep_series.h"

#include <cstdlib>

#include "data_prep_common.h"
#include "eval_loading.h"
#include "shell/custom_histogram.h"
#include "shell/custom_memory.h"
#include "value_axes.h"

namespace {
enum { kClasses = 100, kAllSlots = -1, kListHarmonic = -1, kFloatData = 0 };
}

int data_prepXT(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record) {
  if (!selection) return -1;
  const int entry = selection[0];
  PrepInfoText text;
  if (DataPrep_Begin(buffer, entry, record, &text) < 0) return -1;
  LoadDataForEvaluation(buffer, record, entry, nullptr, kAllSlots, kListHarmonic, 0);
  return DataPrep_Finish(record, &text);
}

int data_prepP(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record) {
  if (!selection) return -1;
  const int entry = selection[0];
  PrepInfoText text;
  if (DataPrep_Begin(buffer, entry, record, &text) < 0) return -1;
  const int slots = record->curve_count - 1;

  PrepTempCurves loaded{};
  int counts[kPrepCurves] = {};
  long total = 0;
  // The limits start inverted, so the first value found replaces both. One range runs through all
  // slots, which gives their curves the same classes and one shared x axis.
  HistogramRange range{0.0f, 1.0e32f, -1.0e32f, 0.0f};
  if (LoadDataForEvaluation(buffer, record, entry, loaded.y, kAllSlots, kListHarmonic, 0) == 0) {
    for (int s = 1; s <= slots; s++) {
      if (!buffer->entries[entry].slots[s - 1].data || !loaded.y[s]) continue;
      // Each slot is histogrammed over its own values, never a longer
      // neighbour's count.
      counts[s] = record->count[s];
      total += counts[s];
      minimax(loaded.y[s], counts[s], kFloatData, &range);
    }
  }
  // Without a single value the limits are still inverted and give no axis, so the counts are
  // cleared before failing.
  if (total == 0) {
    DataPrep_FreeTemp(&loaded);
    for (int s = 0; s < kPrepCurves; s++) record->count[s] = 0;
    return DataPrep_Fail(record);
  }

  float classes[kClasses];
  for (int s = 1; s <= slots; s++) {
    float *curve = static_cast<float *>(callocmy(kClasses + 1, sizeof(float)));
    if (!curve) {
      DataPrep_SetCurve(record, s, nullptr, 0, 4);
      continue;
    }
    dat2histo(loaded.y[s], counts[s], kFloatData, kClasses, classes, &range);
    hist2hf(classes, kClasses, curve + 1);
    // The shares start at element 1, as element 0 stands for the lower end of the range; hence
    // kClasses + 1 elements.
    curve[0] = 100.0f;
    DataPrep_SetCurve(record, s, curve, kClasses + 1, 4);
  }
  DataPrep_FreeTemp(&loaded);
  xaxisP(record, range.minimum, range.maximum, kClasses);
  return DataPrep_Finish(record, &text);
}
