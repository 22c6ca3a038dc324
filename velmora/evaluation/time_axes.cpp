/*
 * Turns the time records of an info buffer into the start and end of the data and into the x
 * values of its curves. The current format pairs whole seconds with a separate fraction entry,
 * while the old one mostly holds clock ticks or doubles in the buffer's first entry; a set
 * file_version tells them apart. The file kind then decides how a record is read and which offset
 * or base belongs to it. X_AxisTime also shares the graph reference with other graphs: it reads
 * the reference on entry and stores it on return, so a later graph gets the same zero point. The
 * other axis builders do not touch that reference.
 */
#include "time_axes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "cvi_model.h"
#include "definition/def_registry.h"
#include "graph_reference.h"
#include "interval_length.h"
#include "shell/shell_standins.h"
#include "slot_values.h"
#include "time_base_offset.h"
#include "var_list.h"

namespace {

// File kinds as compared with file_type_kind and the kind arguments. The numbers come from
// outside, so they must not be renumbered.
enum {
  kTD = 1, kTL = 2, kTSH = 3, kTVS = 5, kMW = 6, kTRG = 7, kTN = 8, kRND = 9,
  kM4 = 11, kRTO = 12, kRTT = 13, kRT4 = 17,
};
enum { kHourlyGroups = 14 };
constexpr double kDay = 86400.0;
constexpr double kTwoHours = 7200.0;
// Clock ticks in an hour, about 18.2065 a second. The tolerance below is in ticks too, so 100 is
// roughly 5.5 seconds.
constexpr double kTicksPerHour = 65543.334948;
constexpr double kGroupTolerance = 100.0;
constexpr int kTshPointsPerDay = 144;
constexpr int kTlIntervalWithoutKey = 3600;

// Widens from unsigned, so counts above 2147483647 stay positive.
double u32(uint32_t value) { return static_cast<double>(value); }

// Kinds whose "Time " entry holds seconds relative to a base time.
bool relative_to_base(int kind) { return kind == kTRG || kind == kTN || kind == kRTO || kind == kRTT; }

// Reports a value left without a source once per call.
struct MissingNote {
  const char *where;
  bool noted = false;
  void note(long i) {
    if (noted) return;
    noted = true;
    cvi::log_line("%s: no time for value %ld and on; those values stay as they were", where, i);
  }
};

}  // namespace

int zeit_ini(const InfoBuffer *buffer, double *start, double *end) {
  if (!buffer || !start || !end || buffer->entry_count < 1) return 0;
  const InfoBufferSlot &times = buffer->entries[0].slots[0];
  const long n = times.count;
  if (!times.data || n <= 0) return 0;

  uint32_t periodStart = 0;
  if (get_uint("MeasPeriodStart", 1, &periodStart) != 0) periodStart = 0;
  const uint32_t offset = static_cast<uint32_t>(UNC_TIME_OFFS);
  // Added in 32 bits before the conversion, so a sum past the range wraps: 4294967295 + 2 gives 1.
  const double periodOffset = u32(periodStart + offset);
  const double online = u32(static_cast<uint32_t>(ONLINE_UNC_TIME_OFFS[0]));

  const int fractionEntry = entry_with_prefix(buffer, "timelo");
  const InfoBufferSlot &fractions = entry_slot(buffer, fractionEntry, 0);
  // A record without a fraction counts as lying on its whole second.
  auto fraction = [&](long i) { return kFractionUnit * u32(slot_value_or<uint32_t>(fractions, i, 0)); };
  // Both signs are needed: a buffer with a version but no fraction entry is read as the old
  // format.
  const bool current = buffer->file_version[0] != '\0' && fractionEntry >= 0;
  auto word = [&](long i) { return u32(slot_value_or<uint32_t>(times, i, 0)); };
  auto real = [&](long i) { return slot_value_or<double>(times, i, 0.0); };
  auto seconds_with_fraction = [&](long i) { return word(i) + u32(offset) + fraction(i); };
  const long last = n - 1;

  switch (buffer->file_type_kind) {
    // The same slot is read as 32-bit whole seconds in the current format, but as doubles relative
    // to the period start in the old one.
    case kMW:
    case kRND:
      if (current) {
        *start = seconds_with_fraction(0);
        *end = seconds_with_fraction(last);
      } else {
        *start = periodOffset + real(0);
        *end = periodOffset + real(last);
      }
      break;
    case kTRG:
    case kTN:
      if (current) {
        const int baseEntry = entry_with_prefix(buffer, "basetime");
        // Base time and fraction apply to the record as a whole, so both ends use their element 0
        // and differ only in the relative time.
        const double base = u32(slot_value_or<uint32_t>(entry_slot(buffer, baseEntry, 0), 0, 0));
        *start = u32(offset) + real(0) + base + fraction(0);
        *end = u32(offset) + real(last) + base + fraction(0);
      } else {
        *start = periodOffset + real(0) / kDosTicksPerSecond;
        *end = periodOffset + real(last) / kDosTicksPerSecond;
      }
      break;
    case kM4:
      // The feeder measurement's records carry their fractions in every format.
      *start = seconds_with_fraction(0);
      *end = seconds_with_fraction(last);
      break;
    // Online kinds take their own offset, whatever the format.
    case kRTO:
    case kRTT:
      *start = online + real(0);
      *end = online + real(last);
      break;
    case kRT4:
      *start = online + word(0);
      *end = online + word(last);
      break;
    // The old format rounds to the nearest second, since ticks do not fall on whole ones: 91 ticks
    // are about 4.998 s and give 5.
    default:
      if (current) {
        *start = seconds_with_fraction(0);
        *end = seconds_with_fraction(last);
      } else {
        *start = std::floor(0.5 + periodOffset + word(0) / kDosTicksPerSecond);
        *end = std::floor(0.5 + periodOffset + word(last) / kDosTicksPerSecond);
      }
      break;
  }
  return 0;
}

int xaxistime(gr_prep_data *record, const InfoBuffer *buffer, int kind, uint16_t evalType, uint16_t valuesPerRecord) {
  if (!buffer) return 0;
  // The count of -1 is not used, because a null output makes X_AxisTime take the record's curve
  // and count.
  if (buffer->file_version[0] != '\0') return X_AxisTime(record, buffer, nullptr, -1, kind, evalType, valuesPerRecord);
  return X_AxisTime_OldTimeFormat(record, buffer, kind, evalType, valuesPerRecord);
}

int X_AxisTime(gr_prep_data *record, const InfoBuffer *buffer, double *output, int count, int kind, uint16_t evalType,
               uint16_t valuesPerRecord) {
  double reference = GraphReference_Get();
  if (!record || !buffer) return 0;
  const int timeEntry = GetInfoBufferFromEvaluationName(buffer, "Time ");
  const int fractionEntry = GetInfoBufferFromEvaluationName(buffer, "timelo ");
  const int baseEntry = GetInfoBufferFromEvaluationName(buffer, "basetime ");
  double *x = output ? output : static_cast<double *>(record->values[0]);
  const long length = output ? count : record->count[0];
  const bool based = relative_to_base(kind);
  // Without the entry that holds the whole seconds there is no time to give.
  if (timeEntry < 0 || !x || length <= 0 || (based && baseEntry < 0)) {
    GraphReference_Set(reference);
    return 0;
  }
  const InfoBufferSlot &times = entry_slot(buffer, timeEntry, 0);
  const InfoBufferSlot &whole = based ? entry_slot(buffer, baseEntry, 0) : times;
  const InfoBufferSlot &fractions = entry_slot(buffer, fractionEntry, 0);
  const bool withFraction = fractionEntry >= 0;

  uint32_t first = 0;
  slot_value(whole, 0, &first);
  const double t0 = withFraction ? u32(first) + kFractionUnit * u32(slot_value_or<uint32_t>(fractions, 0, 0)) : 0.0;
  const double c = withFraction ? 0.0 : u32(first);
  MissingNote missing{"time axis"};

  if (based) {
    // The axis is the absolute time less the reference. With base 1000, fraction 0.5 s and
    // reference 1000, t0 is 1000.5 and o is -0.5, so a relative time of 0.2 lands at 0.7. With no
    // reference set, o is 0, the axis keeps the relative times and 1000.5 becomes the reference.
    double o = c;
    if (reference >= 0)
      o = reference - t0 + c;
    else
      reference = t0;
    for (long i = 0; i < length; i++) {
      double t;
      // The first missing time ends the loop, and the rest of the destination keeps its old
      // contents.
      if (!slot_value(times, i, &t)) {
        missing.note(i);
        break;
      }
      x[i] = t - o;
    }
  } else {
    // A negative reference means none is set, so this graph's first time becomes the zero point
    // for those that follow.
    if (reference < 0) reference = t0;
    const double o = reference;
    if (EvalTypeSpreadsOverDay(evalType)) {
      if (valuesPerRecord == 0) {
        cvi::log_line("time axis: a day vector of 0 values per record; nothing written");
      } else {
        // Only full rows are written: 300 values at 144 per record make 2 rows and leave the last
        // 12 untouched.
        const long records = length / valuesPerRecord;
        const long step = 86400 / valuesPerRecord;
        for (long i = 0; i < records; i++) {
          uint32_t w;
          if (!slot_value(whole, i, &w)) {
            // Converted to the index of a value, which is what the note reports.
            missing.note(i * valuesPerRecord);
            break;
          }
          // A row starts 79200 s before its record's time. With 144 values the step is 600 s, so a
          // record at the reference runs from -79200 to 6600.
          const double v = u32(w) - (o + kDay - kTwoHours);
          for (long m = 0; m < valuesPerRecord; m++) x[i * valuesPerRecord + m] = v + m * step;
        }
      }
    } else {
      for (long i = 0; i < length; i++) {
        uint32_t w;
        if (!slot_value(whole, i, &w)) {
          missing.note(i);
          break;
        }
        // A record past the fractions' count lies on its whole second.
        x[i] = u32(w) + kFractionUnit * u32(slot_value_or<uint32_t>(fractions, i, 0)) - o;
      }
    }
  }
  // Stored on this path even after a missing time, so the reference chosen above holds for the
  // next graph.
  GraphReference_Set(reference);
  return 0;
}

int X_AxisTime_OldTimeFormat(gr_prep_data *record, const InfoBuffer *buffer, int kind, uint16_t evalType,
                             uint16_t valuesPerRecord) {
  if (!record || !buffer || buffer->entry_count < 1) return 0;
  if (GetInfoBufferFromEvaluationName(buffer, "timelo ") < 0) return 0;
  double *x = static_cast<double *>(record->values[0]);
  const long n = record->count[0];
  if (!x || n <= 0) return 0;
  // Taken by position, whereas X_AxisTime looks its time entry up by name.
  const InfoBufferSlot &times = buffer->entries[0].slots[0];
  const long tn = std::max(0, times.count);
  // Records that both the time slot and the destination have.
  const long records = std::min(n, tn);
  auto ticks = [&](long i) { return slot_value_or<uint32_t>(times, i, 0); };
  // Clock differences wrap modulo 2^32.
  auto clock_seconds = [&](long from, long i) { return u32(ticks(i) - ticks(from)) / kDosTicksPerSecond; };
  // Seconds since the first record, correct across one wrap of the counter: ticks 4294967290 and
  // then 4 are 10 ticks apart.
  auto s = [&](long i) { return clock_seconds(0, i); };
  const long vpr = valuesPerRecord;

  switch (kind) {
    case kTD:
    case kTL:
      // The two kinds spread a row differently. For kTD it covers a day starting 79200 s before
      // the record, while for kTL it covers the one second after it: 4 values lie at 0, 0.25, 0.5
      // and 0.75.
      if (EvalTypeSpreadsOverDay(evalType)) {
        if (vpr == 0) break;
        // The destination holds count[0] x vpr values (a row per record).
        for (long i = 0; i < records; i++)
          for (long m = 0; m < vpr; m++)
            x[i * vpr + m] = kind == kTD ? s(i) - (kDay - kTwoHours) + m * (86400 / vpr)
                                         : s(i) + static_cast<double>(m) / vpr;
        // The count goes in as records and comes out as values, 3 records of 144 becoming 432. A
        // second call on the same record would take 432 as its number of records.
        record->count[0] = static_cast<int32_t>(records * vpr);
      } else if (kind == kTL && evalType == kHourlyGroups) {
        if (vpr == 0) break;
        // The first and last of vpr hourly records lie vpr - 1 hours apart, so 4 records span
        // about 196630 ticks.
        const double span = (vpr - 1) * kTicksPerHour;
        long k = 0, i = 0;
        // Slides over the records looking for complete groups. A match writes the time of its
        // first record and skips the whole group; otherwise the search moves on by one record, so
        // a gap costs only the groups that contain it. Fewer than vpr records left at the end give
        // no value.
        while (i + vpr - 1 < tn && k < n) {
          const double d = u32(ticks(i + vpr - 1) - ticks(i));
          if (d > span - kGroupTolerance && d < span + kGroupTolerance) {
            x[k++] = s(i);
            i += vpr;
          } else {
            i++;
          }
        }
        // The curve now has one value per group found, possibly none.
        record->count[0] = static_cast<int32_t>(k);
      } else {
        for (long i = 0; i < records; i++) x[i] = s(i);
      }
      break;
    case kTSH:
    case kTVS:
      for (long i = 0; i < records; i++) x[i] = s(i);
      break;
    case kMW:
    case kTRG:
    case kTN:
    case kRND:
    case kRTO:
    case kRTT: {
      // These kinds hold doubles, so the first value is subtracted directly, without the 32-bit
      // wrap of the tick counts.
      const double t0 = slot_value_or<double>(times, 0, 0.0);
      for (long i = 0; i < n; i++) {
        double t;
        if (!slot_value(times, i, &t)) break;
        x[i] = t - t0;
      }
      break;
    }
    case kM4: {
      const InfoBufferSlot &fractions = entry_slot(buffer, entry_with_prefix(buffer, "timelo"), 0);
      // Seconds and fraction are joined before subtracting, so 10.9 followed by 11.1 gives 0.2.
      auto at = [&](long i) { return u32(ticks(i)) + kFractionUnit * u32(slot_value_or<uint32_t>(fractions, i, 0)); };
      for (long i = 0; i < records; i++) x[i] = at(i) - at(0);
      break;
    }
    default: {
      // Bytes are copied without conversion, bounded by the smaller side: room for 10 doubles and
      // 6 held copies 48 bytes. Negative counts or sizes become 0, and missing data skips the
      // copy.
      const long wanted = n * static_cast<long>(std::max(0, record->element_size[0]));
      const long held = times.data ? tn * static_cast<long>(std::max(0, times.element_size)) : 0;
      if (held > 0) std::memcpy(x, times.data, std::min(wanted, held));
      break;
    }
  }
  return 0;
}

int xaxistime_day(gr_prep_data *record, const InfoBuffer *buffer, int, uint16_t, uint16_t) {
  if (!record || !buffer) return -1;
  double *x = static_cast<double *>(record->values[0]);
  // The kind comes from the buffer; the argument is ignored.
  const int kind = buffer->file_type_kind;
  long points = 0;
  switch (kind) {
    case kM4: {
      int mean = 0;
      if (get_int("MeanInterval", 1, &mean) != 0) return -1;
      // Counted in sample periods, as the recording interval counts them.
      const float interval = GetIntervalLength(kM4);
      // Written as a negated comparison so that a NaN is refused as well.
      if (!(interval > 0.0f) || interval > kDay) return -1;
      points = std::lround(kDay / interval);
      break;
    }
    case kTL: {
      int interval = 0;
      // Result 2 takes the hourly default, which makes 24 points.
      if (get_int("TLinterval", 1, &interval) == 2) interval = kTlIntervalWithoutKey;
      if (interval <= 0 || interval > kDay) return -1;
      points = 86400 / interval;
      break;
    }
    case kTSH: points = kTshPointsPerDay; break;
    default: return -1;
  }
  if (points <= 0) return -1;
  const double length = GetIntervalLength(kind);
  const long step = 86400 / points;
  // Adding the length moves each value from the start of its interval to the end: with step and
  // length 600 the first is 600 and the 144th 86400. The loop follows count[0], not points, so a
  // longer curve runs past midnight. A null curve writes nothing and still returns 0.
  for (long i = 0; x && i < record->count[0]; i++) x[i] = static_cast<double>(step * i) + length;
  return 0;
}

int XAxisTimeDigital(gr_prep_data *record, const InfoBuffer *buffer) {
  if (!record || !buffer || !record->values[0]) return 0;
  const int entries = std::min(buffer->entry_count, static_cast<int>(kInfoBufferEntries));
  // Entry 0 is never searched, and the cap keeps a too large entry_count inside the array.
  for (int e = 1; e < entries; e++) {
    const InfoBufferEntry &entry = buffer->entries[e];
    // The length is bounded because a text may fill its field without a terminator.
    const std::string text(entry.text, strnlen(entry.text, kInfoEntryText));
    // Matches anywhere in the text, and the first matching entry is the only one used.
    if (text.find("DigitalTime") == std::string::npos) continue;
    double *x = static_cast<double *>(record->values[0]);
    // Stops at the first missing value and leaves the remaining ones as they were.
    for (long j = 0; j < record->count[0]; j++)
      if (!slot_value(entry.slots[0], j, &x[j])) break;
    return 0;
  }
  return 0;
}
