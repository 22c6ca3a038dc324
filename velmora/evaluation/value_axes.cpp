/*
 * Fills curve 0 of a graph record with x values that are not times. xaxisUI writes roots of stored
 * squares into an array the caller supplies, while the other three get a new array through
 * new_axis and compute evenly spaced values. Those three return 0 even when the array is refused,
 * so callers have to look at values[0].
 */
#include "value_axes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data_prep_common.h"
#include "harmonic_list.h"
#include "shell/custom_memory.h"

namespace {

// With fewer than 2^28 classes the n + 1 values take at most 2^30 bytes, which an int still holds.
enum { kValueAxis = 5, kBarAxis = 6, kPsqrtRoom = 101, kMaxClasses = 1 << 28 };
enum { kQuadratSkalar = 1, kQuadratProHarmonische = 4 };

// Curve 0 becomes a new array of `count` 32-bit values; null when refused.
void *new_axis(gr_prep_data *record, int count, int room, int axisKind) {
  void *values = count >= 1 ? callocmy(static_cast<unsigned>(room), 4) : nullptr;
  DataPrep_SetCurve(record, 0, values, values ? count : 0, 4);
  if (values) record->x_axis_kind = static_cast<uint16_t>(axisKind);
  return values;
}

// A value as unsigned 32 bits, truncated toward zero; from 2^31 on the
// truncation works on v - 2^31 so the whole unsigned range is reachable.
uint32_t bar_position(double v) {
  const double half = 2147483648.0;
  if (!std::isfinite(v)) return 0;
  // 3000000000 becomes 852516352 after the subtraction and is itself again after the addition.
  // fmod keeps huge values inside the range of the 64-bit conversion.
  if (v >= half) return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(v - half, 4294967296.0))) + 2147483648u;
  // Negative values wrap modulo 2^32: -3000000000 gives 1294967296.
  if (v <= -half) return static_cast<uint32_t>(static_cast<int64_t>(-std::fmod(-v, 4294967296.0)));
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}

}  // namespace

// For type 4 the caller's array needs room for as many floats as the slot has records, because
// count[0] is replaced by that number.
int xaxisUI(gr_prep_data *record, const InfoBuffer *buffer, const EvalSelection *selection) {
  if (!record || !selection || !record->values[0]) return -1;
  const int e = DataPrep_Entry(buffer, selection[kUiYEntry]);
  const int q = DataPrep_Entry(buffer, selection[kUiXEntry]);
  const int s = selection[kUiSlot];
  if (e < 0 || q < 0) return -1;
  const InfoBufferEntry &source = buffer->entries[q];
  if (s < 1 || s > source.slot_count || s > kUiMaxSlot) return -1;
  const InfoBufferSlot &slot = source.slots[s - 1];
  const long long size = slot.element_size > 0 ? slot.element_size : 0;
  float *x = static_cast<float *>(record->values[0]);

  switch (buffer->entries[e].eval_type) {
    case kQuadratSkalar: {
      const long long bytes = static_cast<long long>(slot.count > 0 ? slot.count : 0) * size;
      for (int i = 0; i < record->count[0]; i++) {
        float v;
        // A value outside the slot ends the loop; the rest of the array keeps its contents.
        if (!DataPrep_SlotFloat(slot, 4LL * i, bytes, &v)) break;
        x[i] = DataPrep_Root(v);
      }
      return 0;
    }
    case kQuadratProHarmonische: {
      const int h = GetNoOfHarmonicFromListBox(&record->harmonic_number, &record->interharmonic);
      const int row = record->interharmonic == 0 ? kHarmonicRow : kInterharmonicRow;
      // A row longer than the records, or an order outside it, would read
      // other records' values or past the slot.
      if (h < 0 || h >= row || row > source.values_per_record) return -1;
      const int n = slot.count > 0 ? slot.count : 0;
      const long long bytes = static_cast<long long>(n) * source.values_per_record * size;
      record->count[0] = n;
      record->element_size[0] = slot.element_size;
      for (int j = 0; j < n; j++) {
        float v;
        // Byte offset of order index h in record j: with size 4, row 49, h = 3 and j = 2 it is 12
        // + 392 = 404.
        if (!DataPrep_SlotFloat(slot, h * size + j * size * row, bytes, &v)) break;
        x[j] = DataPrep_Root(v);
      }
      return 0;
    }
    default: return 0;
  }
}

int xaxisP(gr_prep_data *record, float low, float high, int n) {
  // n + 1 must stay an int.
  const bool fits = n >= 1 && n < kMaxClasses;
  float *x = static_cast<float *>(new_axis(record, fits ? n + 1 : 0, fits ? n + 1 : 0, kValueAxis));
  if (!x) return 0;
  const float step = (high - low) / static_cast<float>(n);
  // Each limit is computed from its index, so rounding errors do not add up: 0 to 2 with n = 4
  // gives 0, 0.5, 1, 1.5, 2.
  for (int i = 0; i <= n; i++) x[i] = low + static_cast<float>(i) * step;
  return 0;
}

int xaxisPsqrt(gr_prep_data *record, float low, float high, int n) {
  const bool fits = n >= 1 && n <= kPsqrtRoom - 1;
  float *x = static_cast<float *>(new_axis(record, fits ? n + 1 : 0, kPsqrtRoom, kValueAxis));
  if (!x) return 0;
  const float step = (high - low) / static_cast<float>(n);
  // The steps are even before the root is taken: 0 to 4 with n = 4 gives 0, 1, 1.41, 1.73, 2.
  for (int i = 0; i <= n; i++) x[i] = DataPrep_Root(low + static_cast<float>(i) * step);
  return 0;
}

int xaxisBar(gr_prep_data *record, int count, int first, float step, int integers) {
  void *values = new_axis(record, count, count, kBarAxis);
  if (!values) return 0;
  for (int i = 0; i < count; i++) {
    // First 1 and step 0.5 give 1, 1.5, 2, 2.5 as floats and 1, 1, 2, 2 as integers.
    const double v = static_cast<double>(first) + static_cast<double>(i) * static_cast<double>(step);
    if (integers)
      static_cast<uint32_t *>(values)[i] = bar_position(v);
    else
      static_cast<float *>(values)[i] = static_cast<float>(v);
  }
  return 0;
}
