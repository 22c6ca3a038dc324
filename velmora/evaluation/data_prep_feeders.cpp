#include "data_prep_feeders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data_prep_common.h"
#include "definition/def_registry.h"
#include "power_factor_compare.h"
#include "prep_members.h"
#include "shell/shell_standins.h"
#include "slot_values.h"
#include "value_axes.h"
#include "var_list.h"

namespace {

enum { kRT4 = 17, kPhases = 3 };

// A feeder of the live values (RT4) is active by its flag in the feeder
// measurement, otherwise by the definition's "Aktiv<d + 1>".
bool feeder_active(int kind, int d) {
  if (kind == kRT4) {
    const int *flag = get_m4_aktiv(d);
    return flag && *flag != 0;
  }
  char key[16];
  std::snprintf(key, sizeof key, "Aktiv%d", d + 1);
  int active = 0;
  return get_int(key, 1, &active) == 0 && active != 0;
}

// The value at index i of a slot, as the entry stores it.
bool stored_value(const InfoBufferEntry &entry, const InfoBufferSlot &slot, long i, float *v) {
  // A slot of narrower values than the type holds none of them.
  if (slot.element_size < (entry.data_type == 2 ? 2 : 4)) return false;
  if (entry.data_type == 2) {
    int16_t raw = 0;
    if (!slot_value<int16_t>(slot, i, &raw)) return false;
    *v = raw;
    return true;
  }
  return slot_value<float>(slot, i, v);
}

bool stores_squares(int evalType) { return EvalTypeStoresSquares(evalType); }

struct FeederStats {
  float minimum = kPfMinimumStart, maximum = kPfMaximumStart;
  double sum = 0.0;
  long count = 0;
  void add(float v, bool on, bool toMean) {
    const float cv = pf_compare_value(v, on);
    if (cv < pf_compare_accumulator(minimum, on)) minimum = v;
    if (cv > pf_compare_accumulator(maximum, on)) maximum = v;
    if (toMean) sum += cv, count++;
  }
};

// Phase s of feeder d over n records.
FeederStats feeder_stats(InfoBuffer *buffer, gr_prep_data *record, int entry, int s, long n) {
  const bool on = pf_scaling_on();
  FeederStats stats;
  if (buffer->file_type_kind == kRT4) {
    for (long r = 0; r < n; r++) {
      // The moments end where the buffer's entries do.
      const long e = entry + static_cast<long>(kFeederEntries) * r;
      if (DataPrep_Entry(buffer, static_cast<int>(std::min<long>(e, kInfoBufferEntries))) < 0) break;
      float v = 0.0f;
      if (!stored_value(buffer->entries[e], buffer->entries[e].slots[s - 1], 0, &v)) break;
      stats.add(v, on, r == 0);
    }
    return stats;
  }
  int32_t available = 0;
  float *values = prep_load_slot(buffer, record, entry, s, 1, &available);
  const long m = values ? std::min<long>(n, available) : 0;
  for (long r = 0; r < m; r++) stats.add(values[r], on, true);
  std::free(values);
  return stats;
}

}  // namespace

int data_prepAbgangBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record) {
  if (!selection || !record || DataPrep_Entry(buffer, selection[0]) < 0) return -1;
  const int transformer = selection[0];
  DataPrep_FileTypeKind(buffer, record);
  PrepInfoText text;
  DataPrep_Begin(buffer, transformer, record, &text);
  // Every feeder keeps its place 3d + s whatever the others found, so the
  // series always hold all twelve.
  xaxisBar(record, kFeederBarValues, 0, 1.0f, 1);
  record->curve_count = std::min<int32_t>(record->curve_count, kPhases + 1);
  const InfoBufferEntry &main = buffer->entries[transformer];
  // The record count is that of the transformer's last slot.
  const int lastSlot = std::min<int>(main.slot_count, kInfoBufferSlots);
  const long n = lastSlot > 0 ? std::max(0, main.slots[lastSlot - 1].count) : 0;
  float *series[kPhases + 1] = {};
  for (int s = 1; s < record->curve_count; s++) {
    series[s] = static_cast<float *>(std::calloc(kFeederBarValues, sizeof(float)));
    if (!series[s]) return DataPrep_Fail(record);
    DataPrep_SetCurve(record, s, series[s], kFeederBarValues, 4);
  }

  const bool on = pf_scaling_on();
  const float empty = pf_empty_value(on);
  const bool roots = stores_squares(main.eval_type);
  // Series 1 maxima, 2 means, 3 minima; an entry of fewer phases has fewer
  // series, and only those are written.
  auto put = [&series](int k, int at, float v) {
    if (k < kPhases + 1 && series[k]) series[k][at] = v;
  };
  for (int s = 1; s < record->curve_count; s++) {
    for (int k = 1; k <= kPhases; k++) put(k, 0, empty), put(k, kFeederBarValues - 1, empty);
    for (int d = 0; d < kFeederEntries; d++) {
      const int at = 3 * d + s;
      const int entry = selection[d];
      // A feeder whose entry was not found (index 0) or lies outside the
      // buffer has nothing to show.
      FeederStats stats;
      if (feeder_active(buffer->file_type_kind, d) && entry != 0 && DataPrep_Entry(buffer, entry) >= 0)
        stats = feeder_stats(buffer, record, entry, s, n);
      const bool untouched = on && (stats.minimum == kPfMinimumStart || stats.maximum == kPfMaximumStart);
      if (stats.count == 0 || untouched) {
        for (int k = 1; k <= kPhases; k++) put(k, at, empty);
        continue;
      }
      float mean = static_cast<float>(stats.sum / stats.count);
      if (on) mean = pf_map_back(mean, on);
      put(1, at, roots ? DataPrep_Root(stats.maximum) : stats.maximum);
      put(2, at, roots ? DataPrep_Root(mean) : mean);
      put(3, at, roots ? DataPrep_Root(stats.minimum) : stats.minimum);
    }
  }
  return DataPrep_Finish(record, &text);
}
