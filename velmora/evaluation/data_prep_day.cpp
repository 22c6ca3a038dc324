#include "data_prep_day.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cvi_userint.h"
#include "data_prep_common.h"
#include "day_bins.h"
#include "eval_loading.h"
#include "power_factor_compare.h"
#include "shell/custom_time.h"
#include "slot_values.h"
#include "time_base_offset.h"
#include "value_axes.h"
#include "var_list.h"

namespace {

const unsigned kSecondsPerDay = 86400;
enum { kDayBarPositions = 69, kDayBarValues = 23, kDayBarPhases = 3 };

// Record times: the first entry's slot 1, one 32-bit word per record, the
// end of the record's interval. Values narrower than a word are no times.
const InfoBufferSlot &record_times(const InfoBuffer *buffer) {
  static const InfoBufferSlot none{};
  const InfoBufferSlot &times = entry_slot(buffer, 0, 0);
  return times.element_size >= static_cast<int32_t>(sizeof(uint32_t)) ? times : none;
}

// Weekday (0 Sunday) of a time word's interval start; -1 when no calendar
// date can be made of it.
int weekday_of(int kind, uint32_t start) {
  const struct tm *t = get_local_or_gmt(kind, start + static_cast<unsigned>(UNC_TIME_OFFS));
  return t ? t->tm_wday : -1;
}

// Bars and bins of squared quantities show roots.
bool stores_squares(int evalType) { return EvalTypeStoresSquares(evalType); }

// One weekday's accumulator per bin of the day.
struct WeekdayBins {
  std::vector<float> value;
  std::vector<int> count;
};

// Where the records of one slot fall in the day: the first record's
// interval start N and its bin F; each record's distance from N in bins
// added, N moving on a day at a time so that the distance never passes 2^32.
class DayFolder {
 public:
  DayFolder(int kind, unsigned interval, int bins, uint32_t firstTime) : kind_(kind), interval_(interval), bins_(bins) {
    reference_ = firstTime - interval;
    const cvi_time_t start = reference_ + static_cast<unsigned>(UNC_TIME_OFFS);
    if (const struct tm *date = get_local_or_gmt(kind, start)) {
      struct tm midnight = *date;
      midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
      // East of UTC the local date can be a day ahead of the start, its
      // midnight later than the start: taken within the day, never wrapped.
      long long intoDay = (static_cast<long long>(start) - static_cast<long long>(utc_mktime(&midnight))) % kSecondsPerDay;
      if (intoDay < 0) intoDay += kSecondsPerDay;
      firstBin_ = static_cast<unsigned>(intoDay) / (kSecondsPerDay / static_cast<unsigned>(bins));
    }
  }
  // The bin of the record with this time word.
  long bin(uint32_t time) {
    const uint32_t start = time - interval_;
    // A reference start of 0 (first time word = the interval) has no
    // remainder to take: the distance is the start itself.
    const uint32_t distance = reference_ == 0 ? start : start % reference_;
    if (distance >= kSecondsPerDay) reference_ = start;
    const long w = std::lround(distance / static_cast<double>(kSecondsPerDay) * bins_);
    return static_cast<long>((static_cast<unsigned long long>(firstBin_) + static_cast<unsigned long long>(w)) %
                             static_cast<unsigned long long>(bins_));
  }
  int kind() const { return kind_; }
  unsigned interval() const { return interval_; }

 private:
  int kind_;
  unsigned interval_;
  int bins_;
  uint32_t reference_ = 0;
  unsigned firstBin_ = 0;
};

// Folds n values of one slot into out[bins] by mode over the flagged weekdays.
void fold_slot(const float *values, long n, const InfoBufferSlot &times, int kind, unsigned interval, int bins,
               int mode, const int16_t *weekdays, float *out) {
  const bool on = pf_scaling_on();
  const float start = mode == kDayMaximum ? kPfMaximumStart : mode == kDayMinimum ? kPfMinimumStart : 0.0f;
  WeekdayBins days[kWeekdays];
  for (WeekdayBins &d : days) {
    d.value.assign(bins, start);
    d.count.assign(bins, 0);
  }
  uint32_t first = 0;
  if (n > 0 && slot_value<uint32_t>(times, 0, &first)) {
    DayFolder folder(kind, interval, bins, first);
    for (long r = 0; r < n; r++) {
      uint32_t time = 0;
      if (!slot_value<uint32_t>(times, r, &time)) break;
      const long b = folder.bin(time);
      const int w = weekday_of(kind, time - interval);
      if (w < 0 || w >= kWeekdays) continue;
      float &a = days[w].value[b];
      int &count = days[w].count[b];
      const float v = values[r];
      if (mode == kDayMinimum) {
        if (pf_compare_value(v, on) < pf_compare_accumulator(a, on)) a = v, count = 1;
      } else if (mode == kDayMaximum) {
        if (pf_compare_value(v, on) > pf_compare_accumulator(a, on)) a = v, count = 1;
      } else {
        a += pf_compare_value(v, on);
        count++;
      }
    }
  }

  const float empty = pf_empty_value(on);
  for (int b = 0; b < bins; b++) {
    if (mode == kDayMaximum || mode == kDayMinimum) {
      float result = start;
      for (int d = 0; d < kWeekdays; d++) {
        const float a = days[d].value[b];
        if (weekdays[d] != 1 || a == start) continue;
        const float ca = pf_compare_accumulator(a, on), cr = pf_compare_accumulator(result, on);
        if (mode == kDayMaximum ? ca > cr : ca < cr) result = a;
      }
      out[b] = result == start ? empty : result;
    } else {
      double sum = 0.0;
      long count = 0;
      for (int d = 0; d < kWeekdays; d++)
        if (weekdays[d] == 1) sum += days[d].value[b], count += days[d].count[b];
      const float mean = count > 0 ? static_cast<float>(sum / count) : 0.0f;
      out[b] = on ? pf_map_back(mean, on) : mean;
    }
  }
}

}  // namespace

int data_prep_day(InfoBuffer *buffer, const uint16_t *selection, const int16_t *weekdays, gr_prep_data *record,
                  int mode) {
  if (!selection || !weekdays || !record || DataPrep_Entry(buffer, selection[0]) < 0) return -1;
  const int entry = selection[0];
  DataPrep_FileTypeKind(buffer, record);
  const int kind = buffer->file_type_kind;
  const unsigned interval = day_interval_seconds(kind);
  PrepInfoText text;
  DataPrep_Begin(buffer, entry, record, &text);
  const int bins = day_bins(kind, 20.036f, 20.035f);
  if (bins < 1) return DataPrep_Fail(record);

  PrepTempCurves loaded{};
  if (LoadDataForEvaluation(buffer, record, entry, loaded.y, -1, -1, 0) != 0) return DataPrep_Fail(record);
  const InfoBufferSlot &times = record_times(buffer);
  for (int s = 1; s < record->curve_count; s++) {
    // Values without a record time have no place in the day.
    const long n = std::min<long>(std::max(0, record->count[s]), std::max(0, times.count));
    float *out = static_cast<float *>(std::calloc(bins, sizeof(float)));
    if (!out) {
      DataPrep_FreeTemp(&loaded);
      return DataPrep_Fail(record);
    }
    DataPrep_SetCurve(record, s, out, bins, 4);
    fold_slot(loaded.y[s], loaded.y[s] ? n : 0, times, kind, interval, bins, mode, weekdays, out);
  }
  DataPrep_FreeTemp(&loaded);
  DataPrep_Finish(record, &text);
  return bins;
}

int data_prepDAYBar(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record) {
  if (!selection || !record || DataPrep_Entry(buffer, selection[0]) < 0) return -1;
  const int entry = selection[0];
  DataPrep_FileTypeKind(buffer, record);
  const int kind = buffer->file_type_kind;
  const unsigned interval = day_interval_seconds(kind);
  PrepInfoText text;
  DataPrep_Begin(buffer, entry, record, &text);
  const int phases = std::min<int>(buffer->entries[entry].slot_count, kDayBarPhases);
  record->curve_count = kDayBarPhases + 1;
  xaxisBar(record, kDayBarPositions, 0, 1.0f, 1);
  const int a = phases < kDayBarPhases ? 2 : 1;
  // Only the refusals matter here: the bars do not use the bins.
  if (day_bins(kind, 20.038f, 20.037f) < 1) return DataPrep_Fail(record);

  PrepTempCurves loaded{};
  if (LoadDataForEvaluation(buffer, record, entry, loaded.y, -1, -1, 1) != 0) return DataPrep_Fail(record);
  int32_t loadedCount[kPrepCurves] = {};
  for (int s = 1; s <= kDayBarPhases; s++) loadedCount[s] = std::max(0, record->count[s]);
  float *series[kDayBarPhases + 1] = {};
  for (int s = 1; s <= kDayBarPhases; s++) {
    series[s] = static_cast<float *>(std::calloc(kDayBarValues + a, sizeof(float)));
    if (!series[s]) {
      DataPrep_FreeTemp(&loaded);
      return DataPrep_Fail(record);
    }
    DataPrep_SetCurve(record, s, series[s], kDayBarValues, 4);
  }

  const bool on = pf_scaling_on();
  const float empty = pf_empty_value(on);
  const bool roots = stores_squares(buffer->entries[entry].eval_type);
  const InfoBufferSlot &times = record_times(buffer);
  for (int g = 1; g <= phases; g++) {
    double sum[kWeekdays] = {};
    float minimum[kWeekdays], maximum[kWeekdays];
    long count[kWeekdays] = {};
    std::fill(minimum, minimum + kWeekdays, kPfMinimumStart);
    std::fill(maximum, maximum + kWeekdays, kPfMaximumStart);
    const long n = loaded.y[g] ? std::min<long>(loadedCount[g], std::max(0, times.count)) : 0;
    for (long r = 0; r < n; r++) {
      uint32_t time = 0;
      if (!slot_value<uint32_t>(times, r, &time)) break;
      const int w = weekday_of(kind, time - interval);
      if (w < 0 || w >= kWeekdays) continue;
      const float v = loaded.y[g][r];
      const float cv = pf_compare_value(v, on);
      if (cv < pf_compare_accumulator(minimum[w], on)) minimum[w] = v;
      if (cv > pf_compare_accumulator(maximum[w], on)) maximum[w] = v;
      sum[w] += cv;
      count[w]++;
    }
    if (g == 1)
      for (int s = 1; s <= kDayBarPhases; s++) series[s][0] = series[s][2 * a + 20] = empty;
    for (int d = 0; d < kWeekdays; d++) {
      const int at = 3 * d + g + a - 1;
      if (count[d] == 0) {
        series[1][at] = series[2][at] = series[3][at] = empty;
        continue;
      }
      float mean = static_cast<float>(sum[d] / count[d]);
      if (on) mean = pf_map_back(mean, on);
      series[1][at] = roots ? DataPrep_Root(maximum[d]) : maximum[d];
      series[2][at] = roots ? DataPrep_Root(mean) : mean;
      series[3][at] = roots ? DataPrep_Root(minimum[d]) : minimum[d];
    }
  }
  DataPrep_FreeTemp(&loaded);
  return DataPrep_Finish(record, &text);
}
