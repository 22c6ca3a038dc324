/*
 * Turns raw entries of the info buffer into float curves for a diagram, and fills derived entries
 * from loaded ones. A load checks the evaluation type, the data type, the column and the size of
 * each wanted slot before it converts anything; it then takes roots, scales, and hands the curves
 * with time axis and status words to the record, or the values alone to the caller's array.
 * Derived quantities are chosen by the beginning of an entry's name, and their results go into
 * that entry's own slots, from where a load can read them like measured data.
 */
#include "eval_loading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_model.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "derived_values.h"
#include "graph_reference.h"
#include "harmonic_list.h"
#include "header_scale.h"
#include "shell/custom_memory.h"
#include "slot_values.h"
#include "time_axes.h"
#include "var_list.h"

namespace {

const char kLoadTitle[] = "Function [LoadDataForEvaluation]";

// Slot 0 of the record's arrays is the x axis, so curves count from 1, while the slots of a buffer
// entry count from 0; hence the s - 1 throughout the loading. kHarmonics and kInterharmonics are
// the values per row.
enum { kFirstSlot = 1, kLastSlot = kPrepCurves - 1, kHarmonics = 49, kInterharmonics = 51 };
enum { kDeviceFirstGeneration = 1, kFileTypeTSH = 3 };
// The loader's unit of the "timelo" fractions, a decimal near 2^-32.
constexpr double kLoaderFractionUnit = 2.328306437e-10;

// What the loader knows of an evaluation type: accepted at all, records of
// (time word, value) pairs, one row of values per harmonic. Whether the
// values are mean squares the type table of the lists says.
struct EvalTypeRule {
  int code;
  bool pair, perHarmonic;
};
// A type absent from this table is refused with a message. A new type needs its row here, and one
// that stores mean squares must also be known to EvalTypeStoresSquares.
const EvalTypeRule kEvalTypes[] = {
    {1, false, false},  {2, true, false},  {3, false, false},  {4, false, true},
    {5, true, true},    {9, false, false}, {10, false, false}, {11, true, false},
    {14, false, false}, {15, false, true}, {16, false, false}, {22, true, true},
    {kEvalTypeSquaredDayVector, false, false},
};
const int kGroupedRoots = 3;

const EvalTypeRule *eval_type_rule(int code) {
  for (const EvalTypeRule &rule : kEvalTypes)
    if (rule.code == code) return &rule;
  return nullptr;
}

void refuse(const std::string &text) {
  Beep();
  MessagePopup(kLoadTitle, text.c_str());
}

// A missing key reads as 0, which matches none of the device types tested here.
int definition_int(const char *key) {
  int value = 0;
  if (get_int(key, 1, &value) != 0) value = 0;
  return value;
}

std::string first_word(const char *text) {
  // The length is limited because the text may fill its field without a terminator.
  std::string name(text, strnlen(text, kInfoEntryText));
  size_t blank = name.find(' ');
  return blank == std::string::npos ? name : name.substr(0, blank);
}

// Scale factor of each slot (index 0 for slot 1) by the entry's header kind.
void scale_factors(const InfoBuffer *buffer, const InfoBufferEntry &entry, float *factors) {
  // Starts from 1 for each slot, so an entry of an unlisted header kind stays unscaled.
  std::fill(factors, factors + kInfoBufferSlots, 1.0f);
  switch (entry.header_kind) {
    case 1: header_param(buffer, "   ", factors, kInfoBufferSlots); break;
    case 2: {
      // The three characters of the unit group are copied out to get a terminator behind them.
      char tag[4] = {};
      std::memcpy(tag, entry.unit_group, 3);
      header_param(buffer, tag, factors, kInfoBufferSlots);
      break;
    }
    case 3: header_param_leistung(buffer, factors); break;
    case 4:
      header_param_leistung(buffer, factors);
      // Kind 4 starts from the power factors and takes the root of the first three, so 10000
      // becomes 100; any further slot keeps its power factor.
      for (int k = 0; k < 3; k++) factors[k] = std::sqrt(factors[k]);
      break;
    default: break;
  }
}

// Copies the value out because its address need not be aligned. Whatever is not type 2 is read as
// a float, so the caller has to admit types 2 and 3 alone.
float raw_value(const char *at, int dataType) {
  if (dataType == 2) {
    int16_t v;
    std::memcpy(&v, at, sizeof v);
    return static_cast<float>(v);
  }
  float v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Record time words give the axis of pair types on recorders whose pairs
// carry real times.
bool pair_times_usable(const gr_prep_data *record, const InfoBufferSlot &slot) {
  // A first time word of 0 means that the pairs carry no times. When this answers false, the axis
  // comes from X_AxisTime.
  uint32_t first = 0;
  if (!slot.data || slot.count <= 0) return false;
  std::memcpy(&first, slot.data, sizeof first);
  if (first == 0) return false;
  const int device = definition_int("DeviceType");
  return device == 3 || device == 4 || (device == kDeviceFirstGeneration && record->file_type_kind == kFileTypeTSH);
}

struct Layout {
  // Value v of a curve lies at start + v * step from the beginning of the slot's data.
  long start, step;  // bytes
  bool pair;
};

void pair_time_axis(const InfoBuffer *buffer, const InfoBufferSlot &slot, const Layout &layout, double *x, long n) {
  const int timeEntry = GetInfoBufferFromEvaluationName(buffer, "Time ");
  const int fractionEntry = GetInfoBufferFromEvaluationName(buffer, "timelo ");
  const double seconds = slot_value_or<uint32_t>(entry_slot(buffer, timeEntry, 0), 0, 0);
  const double fraction = slot_value_or<uint32_t>(entry_slot(buffer, fractionEntry, 0), 0, 0);
  double reference = GraphReference_Get();
  // A negative reference means that none is set yet; the first curve then takes the start time of
  // the loaded data. It is stored at the end, so curves drawn later share the same zero.
  if (reference < 0) reference = seconds + kLoaderFractionUnit * fraction;
  const char *raw = static_cast<const char *>(slot.data);
  for (long v = 0; v < n; v++) {
    uint32_t word;
    // The time word lies four bytes before its value, also for rows of pairs, where start already
    // points into the wanted column. With a reference of 1000.5 a word of 1003 gives x = 2.5.
    std::memcpy(&word, raw + layout.start - 4 + v * layout.step, sizeof word);
    x[v] = static_cast<double>(word) - reference;
  }
  GraphReference_Set(reference);
}

// The bytes a slot says it holds: count records of one element, or of one
// element per value for rows of values (per harmonic, grouped roots).
long long slot_bytes(const InfoBufferEntry &entry, const InfoBufferSlot &slot, bool rowOfValues) {
  // Ten records of 4-byte elements with 49 values each hold 10 * 4 * 49 = 1960 bytes.
  if (!slot.data || slot.count <= 0 || slot.element_size <= 0) return 0;
  const long long perRecord = rowOfValues ? std::max<long long>(1, entry.values_per_record) : 1;
  return static_cast<long long>(slot.count) * slot.element_size * perRecord;
}

// The bytes the loader's walk over n values reads (0 for none).
long long bytes_read(const Layout &layout, long n, int dataType, int groupSize, bool grouped) {
  if (n <= 0) return 0;
  if (grouped) return static_cast<long long>(n) * groupSize * static_cast<long long>(sizeof(float));
  // The walk reaches as far as the end of its last value. Column 3 in rows of 49 floats has start
  // 12 and step 196, so ten values need 12 + 9 * 196 + 4 = 1780 bytes.
  return layout.start + (n - 1) * layout.step + (dataType == 2 ? 2 : 4);
}

// Owns the arrays of one curve until they are handed over. Its reset to empty after that is what
// keeps release() from freeing arrays that already have a new owner.
struct Loaded {
  float *y = nullptr;
  double *x = nullptr;
  uint32_t *status = nullptr;
  void release() {
    std::free(y);
    std::free(x);
    std::free(status);
    *this = Loaded{};
  }
};

}  // namespace

// Cuts a text of the form "name#unit#membership" in place: each "#" that ends a field becomes a
// terminator. The results point into `text` and live as long as it does; a missing field gives
// null.
int y_einheit(char *text, char **unit, char **membership) {
  if (unit) *unit = nullptr;
  if (membership) *membership = nullptr;
  if (!text) return 0;
  char *fields[3] = {};
  int found = 0;
  char *p = text;
  // A run of "#" counts as one separator, so "Voltage##V" gives the unit "V" and no membership.
  // What follows a third field is cut off.
  while (found < 3) {
    while (*p == '#') p++;
    if (!*p) break;
    fields[found++] = p;
    while (*p && *p != '#') p++;
    if (*p) *p++ = '\0';
  }
  // The first field stays in the text.
  if (unit) *unit = fields[1];
  if (membership) *membership = fields[2];
  return 0;
}

// A negative slot loads all curves of the record, any other just that one. With `output` the
// caller receives the values and must free them; otherwise the record receives values, times and
// status. Refusals come before the first curve is stored, but a failed allocation can leave
// earlier slots already loaded.
int LoadDataForEvaluation(InfoBuffer *buffer, gr_prep_data *record, int entryIndex, float **output, int slot,
                          int harmonic, int keepSquares) {
  if (!buffer || !record || entryIndex < 0 || entryIndex >= buffer->entry_count || entryIndex >= kInfoBufferEntries)
    return -1;
  InfoBufferEntry &entry = buffer->entries[entryIndex];
  // The record's arrays hold five curves, the first being the x axis.
  int first = slot, last = slot;
  if (slot < 0) {
    first = kFirstSlot;
    // The curve count includes the x axis: a record of 4 curves loads slots 1 to 3.
    last = std::min(record->curve_count - 1, static_cast<int>(kLastSlot));
  } else if (slot < kFirstSlot || slot > kLastSlot) {
    cvi::log_line("evaluation loading: slot %d of \"%.25s\" lies outside 1 to %d; nothing loaded", slot, entry.text,
                  kLastSlot);
    return -1;
  }

  const EvalTypeRule *rule = eval_type_rule(static_cast<uint16_t>(entry.eval_type));
  if (!rule) {
    char name[kEvalTypNameSize + 1] = "";
    GetEvalTypNameFromEvalTyp(static_cast<uint16_t>(entry.eval_type), name);
    refuse(std::string("Unknown Eavluaten Typ: ") + name);
    return -1;
  }
  const int dataType = entry.data_type;
  if (dataType != 2 && dataType != 3) {
    refuse("Unknown Datatyp!");
    return -1;
  }
  const int evalType = rule->code;
  const int groupSize = entry.values_per_record;
  // A group size of 0 would divide by zero in the mean further down, and the roots are taken from
  // floats directly.
  if (evalType == kGroupedRoots && (groupSize == 0 || dataType != 3)) {
    cvi::log_line("evaluation loading: \"%.25s\" groups %d values of data type %d; nothing loaded", entry.text,
                  groupSize, dataType);
    return -1;
  }

  // A pair is a 4-byte time word and a value, 8 bytes apart whatever the value's type.
  Layout layout{rule->pair ? 4L : 0L, rule->pair ? 8L : (dataType == 2 ? 2L : 4L), rule->pair};
  if (rule->perHarmonic) {
    int h = harmonic;
    // A negative harmonic means the user's choice in the list box. The call also sets
    // record->interharmonic, which the row width on the next line depends on, so it has to come
    // first.
    if (h < 0) h = GetNoOfHarmonicFromListBox(&record->harmonic_number, &record->interharmonic);
    const int stride = record->interharmonic ? kInterharmonics : kHarmonics;
    // A row wider than the entry's records, or a column outside it, would
    // read other records' values or past the data.
    if (stride > entry.values_per_record || h < 0 || h >= stride) {
      cvi::log_line("evaluation loading: column %d of rows of %d does not fit the %d values per record of \"%.25s\"",
                    h, stride, entry.values_per_record, entry.text);
      return -1;
    }
    // Column 2 of float rows of 49 starts at byte 8 and steps 196; for pairs it starts at 4 + 16 =
    // 20 and steps 392.
    layout.start += h * layout.step;
    layout.step *= stride;
  }

  // The walk must stay inside what each slot says it holds: a file whose
  // records are shorter than its list promises is refused, not read past.
  const bool grouped = evalType == kGroupedRoots;
  // All wanted slots are checked in a pass of their own, so a short slot is found before any curve
  // is replaced. A slot without data needs nothing and passes; its curve becomes zeros.
  for (int s = first; s <= last; s++) {
    const InfoBufferSlot &source = entry.slots[s - 1];
    const long n = std::max(0, source.count);
    const long long need = source.data ? bytes_read(layout, n, dataType, groupSize, grouped) : 0;
    const long long held = slot_bytes(entry, source, rule->perHarmonic || grouped);
    if (need > held) {
      cvi::log_line("evaluation loading: slot %d of \"%.25s\" holds %lld bytes (%d records of %d bytes), its %ld "
                    "values need %lld; nothing loaded",
                    s, entry.text, held, source.count, source.element_size, n, need);
      return -1;
    }
  }

  float factors[kInfoBufferSlots];
  scale_factors(buffer, entry, factors);
  const std::string statusName = first_word(entry.text);

  Loaded loaded[kPrepCurves];
  for (int s = first; s <= last; s++) {
    const InfoBufferSlot &source = entry.slots[s - 1];
    const long n = std::max(0, source.count);
    Loaded &out = loaded[s];
    // At least one element is allocated, so an empty slot still yields a valid pointer and null
    // can only mean lack of memory.
    out.y = static_cast<float *>(std::calloc(n > 0 ? n : 1, sizeof(float)));
    if (!output) out.x = static_cast<double *>(std::calloc(n > 0 ? n : 1, sizeof(double)));
    if (!out.y || (!output && !out.x)) {
      // Frees the arrays of the current curve; those of earlier slots were handed over and their
      // places reset.
      for (Loaded &l : loaded) l.release();
      cvi::log_line("evaluation loading: no memory for %ld values of \"%.25s\"", n, entry.text);
      return -1;
    }
    const char *raw = static_cast<const char *>(source.data);
    if (raw && n > 0) {
      if (evalType == kGroupedRoots) {
        const float *values = reinterpret_cast<const float *>(raw);
        for (long v = 0; v < n; v++) {
          double sum = 0;
          // The value is the mean of the group's roots, not the root of their mean: 4, 9 and 16
          // give (2 + 3 + 4) / 3 = 3.
          for (int k = 0; k < groupSize; k++) sum += std::sqrt(values[v * groupSize + k]);
          out.y[v] = static_cast<float>(sum / groupSize);
        }
      } else {
        for (long v = 0; v < n; v++) out.y[v] = raw_value(raw + layout.start + v * layout.step, dataType);
      }
    }

    const int statusEntry = GetInfoBufferStatusFromEvaluationName(buffer, statusName.c_str());
    if (statusEntry > 0 && buffer->entries[statusEntry].slots[s - 1].data) {
      const InfoBufferSlot &words = buffer->entries[statusEntry].slots[s - 1];
      // The array starts as zeros, so values without a status word read as status 0. Lack of
      // memory here is no failure: the curve is loaded without status.
      out.status = static_cast<uint32_t *>(std::calloc(n > 0 ? n : 1, sizeof(uint32_t)));
      // No more words than the status slot holds in bytes.
      const long held = static_cast<long>(std::max(0, words.count)) * std::max(0, words.element_size) / 4;
      // With 100 values and 80 words of 4 bytes, 80 are copied and the last 20 stay 0.
      if (out.status) std::memcpy(out.status, words.data, std::min<long>(n, held) * 4);
    }

    if (!output) {
      if (layout.pair && pair_times_usable(record, source))
        pair_time_axis(buffer, source, layout, out.x, n);
      else
        X_AxisTime(record, buffer, out.x, static_cast<int>(n), record->file_type_kind,
                   static_cast<uint16_t>(evalType), entry.values_per_record);
    }

    // Stored mean squares become RMS values. The sign is kept around the root, so -9 gives -3 and
    // not a NaN.
    if (!keepSquares && EvalTypeStoresSquares(rule->code))
      for (long v = 0; v < n; v++) out.y[v] = out.y[v] < 0 ? -std::sqrt(-out.y[v]) : std::sqrt(out.y[v]);
    // Scaling follows the root because the factor applies to the displayed quantity.
    if (entry.header_kind != 0 && factors[s - 1] != 1.0f)
      for (long v = 0; v < n; v++) out.y[v] *= factors[s - 1];

    if (output) {
      output[s] = out.y;
      std::free(out.status);
    } else {
      // The pointers are overwritten without a release, so arrays of an earlier load have to be
      // released before the call.
      record->values[s] = out.y;
      record->times[s] = out.x;
      record->status[s] = out.status;
    }
    out = Loaded{};
    // Count and element size are set in the record even when the values went to `output`.
    record->count[s] = static_cast<int32_t>(n);
    record->element_size[s] = 4;
  }
  return 0;
}

namespace {

// One row of the derived quantities: the name's beginning, the entries it
// needs ("<base>" the name before its first "_", "<word>" the name up to its
// first blank), and the computation over them.
enum class Derived { ToApparent, AbsoluteDistortion, RelativeMax, Phi, Relative };
struct DerivedRule {
  const char *prefix;
  Derived kind;
  const char *sources[3];
};
// The first matching prefix wins, so the order matters: "CosPhiDCCOMP" and "CosPhiFUND" must stand
// before "CosPhi". The empty prefix matches any name and must stay last; it also guarantees that a
// rule is found.
const DerivedRule kDerivedRules[] = {
    {"QRms", Derived::ToApparent, {"<base>", "IRmsFUND", "URmsFUND"}},
    {"PRms", Derived::ToApparent, {"<base>", "IRmsFUND", "URmsFUND"}},
    {"URmsD", Derived::AbsoluteDistortion, {"<word>_REL", "URmsFUND", nullptr}},
    {"IRmsD", Derived::AbsoluteDistortion, {"<word>_REL", "IRmsFUND", nullptr}},
    {"UMax", Derived::RelativeMax, {"<base>", "UMax1Values", nullptr}},
    {"IMax", Derived::RelativeMax, {"<base>", "IMax1Values", nullptr}},
    {"CosPhiDCCOMP", Derived::Phi, {"PRmsDCCOMP", "QRmsDCCOMP", nullptr}},
    {"CosPhiFUND", Derived::Phi, {"PRmsFUND", "QRmsFUND", nullptr}},
    {"CosPhi", Derived::Phi, {"PRmsValues", "QRmsValues", nullptr}},
    {"", Derived::Relative, {"<base>", nullptr, nullptr}},
};
const int kLargestEntryIndex = 64000;

}  // namespace

// Fills one derived entry, given its index. The sources are looked up by name and must already be
// loaded into the buffer; a missing one ends the call before anything is computed.
int CalculationOfRelAndAbsValues(InfoBuffer *buffer, int entryIndex) {
  const int index = static_cast<uint16_t>(entryIndex);
  if (!buffer || index >= buffer->entry_count || index >= kInfoBufferEntries) return -1;
  InfoBufferEntry &entry = buffer->entries[index];
  // An entry whose first slot has data counts as computed and is not renewed, so its slots must be
  // released before new sources can take effect.
  if (entry.slots[0].data) return 0;
  const std::string name(entry.text, strnlen(entry.text, 25));
  // Without a "_" or a blank the search gives npos, and the base or word is then the whole name.
  const std::string base = name.substr(0, name.find('_'));
  const std::string word = name.substr(0, name.find(' '));

  const DerivedRule *rule = nullptr;
  for (const DerivedRule &r : kDerivedRules)
    if (name.compare(0, std::strlen(r.prefix), r.prefix) == 0) {
      rule = &r;
      break;
    }
  uint16_t sources[3] = {};
  // The list of sources ends at its first null, so a rule must not leave a gap.
  for (int k = 0; k < 3 && rule->sources[k]; k++) {
    std::string wanted = rule->sources[k];
    if (wanted == "<base>") wanted = base;
    // A name starting "IRmsD5_X " would look for the entry "IRmsD5_X_REL".
    if (wanted.compare(0, 6, "<word>") == 0) wanted = word + wanted.substr(6);
    const int found = GetInfoBufferFromEvaluationName(buffer, wanted.c_str());
    if (found < 0 || found > kLargestEntryIndex) return -1;
    sources[k] = static_cast<uint16_t>(found);
  }
  const uint16_t result = static_cast<uint16_t>(index);
  int outcome = 0;
  switch (rule->kind) {
    case Derived::ToApparent:
      // The order of the sources in the table is the order of these arguments: the quantity, the
      // fundamental current, the fundamental voltage.
      outcome = calculate_ober_relative_to_s(buffer, sources[0], sources[1], sources[2], result);
      break;
    case Derived::AbsoluteDistortion: outcome = calculate_thd_absolt(buffer, sources[0], sources[1], result); break;
    // Here the result comes before the reference, unlike in the other calls, where it is last.
    case Derived::RelativeMax: outcome = calculate_ober_relative_max(buffer, sources[0], result, sources[1]); break;
    case Derived::Phi: outcome = calculate_phi(buffer, sources[0], sources[1], result); break;
    case Derived::Relative: outcome = calculate_ober_relative(buffer, sources[0], result); break;
  }
  return outcome != 0 ? -1 : 0;
}
