/*
 * Computes further quantities from entries already in the buffer and stores them in another entry
 * of it: relative harmonics, power ratios, displacement factors and spectra. The record-based
 * calculations walk the slots, read through value_at, hand a new array to the result with put_slot
 * and then merge the sources' status words. The channel-based ones pass samples through
 * channel_factor, spectrum_order and transform, and write slot 0 alone. The result must be a
 * different entry from the sources, because put_slot frees its former array while later steps may
 * still read source slots.
 */
#include "derived_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_model.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "header_scale.h"
#include "shell/custom_dsp.h"
#include "shell/messages.h"
#include "shell/version_info.h"
#include "slot_values.h"

namespace {

// The type decides how a record is laid out and whether its values are squares. Each calculation
// accepts only the types whose layout it can index.
enum {
  kQuadratProHarmonische = 4,
  kWertepaarQuadratProHarmonische = 5,
  kSkalar = 10,
  kWertProHarmonische = 15,
};
// A row of 49 holds the orders 2 to 50. A row of 51 has two more values in front, which is why the
// indexing below skips 2 when it takes harmonics from such a row.
enum { kHarmonics = 49, kInterharmonics = 51, kPhases = 3, kSecondGeneration = 4 };
// Ratios of squares are scaled by 100 squared, so that their root is a percentage: squares 9 and
// 10000 give 9, and the root is 3 percent.
constexpr float kSquareOfPercent = 10000.0f;
constexpr float kPercent = 100.0f;
constexpr double kPi = 3.1415927;  // as the stored factors were computed
const char kTwoSystemsBefore[] = "20040101";

// Both limits are needed: the first keeps to the entries in use, the second to the array, should
// the count exceed it.
bool valid(const InfoBuffer *buffer, int index) {
  return buffer && index >= 0 && index < buffer->entry_count && index < kInfoBufferEntries;
}

// strnlen bounds the read, so a name that fills its 25 characters without a terminator is still
// taken whole.
std::string entry_name(const InfoBufferEntry &entry) { return std::string(entry.text, strnlen(entry.text, 25)); }

// The key for finding an entry's status words: the text up to its first blank, or the whole text
// if it has none, as substr takes npos as the end.
std::string first_word(const InfoBufferEntry &entry) {
  std::string name(entry.text, strnlen(entry.text, kInfoEntryText));
  return name.substr(0, name.find(' '));
}

// Value i of a slot of count records of perRecord values; 0.0 past them.
float value_at(const InfoBufferSlot &slot, long i, long perRecord = 1) {
  return slot_value_or<float>(slot, i, 0.0f, perRecord);
}

// The slot's new array (the result owns it from now; an older one goes).
void put_slot(InfoBufferEntry &entry, int g, void *data, int count, int elementSize) {
  InfoBufferSlot &slot = entry.slots[g];
  // The comparison keeps an array alive that is put back into its own slot.
  if (slot.data != data) std::free(slot.data);
  slot = {count, elementSize, data};
  // dealloc_data_buf releases the slots below the count.
  if (entry.slot_count < g + 1) entry.slot_count = static_cast<uint16_t>(g + 1);
}

// Callers return 0 after this message and leave the result's slots as they were, so the return
// value does not reveal an unsuitable type.
void unknown_type(const char *function) {
  Beep();
  MessagePopup((std::string("Function [") + function + "]").c_str(), "Unknown EvalType !");
}

// With no panel open or an unreadable control the value is 0, which makes calculate_ober_relative
// work with rows of 49.
int panel_value(const InfoBuffer *buffer, int control) {
  int value = 0;
  if (buffer->eval_panel > 0 && GetCtrlVal(buffer->eval_panel, control, &value) < 0) value = 0;
  return value;
}

// A missing key counts as 0, so an option that is not defined is off.
int definition_int(const char *key) {
  int value = 0;
  if (get_int(key, 1, &value) != 0) value = 0;
  return value;
}

// Relative to the nominal voltage: the reference is its square, and the
// result's caption id names the chosen message.
bool nominal_mode(const InfoBuffer *buffer, const InfoBufferEntry &source) {
  // Only texts beginning with U or u are referred to the nominal voltage. Other quantities keep
  // their usual reference even when the panel asks for nominal.
  return panel_value(buffer, kEvalPanelQuantityMode) == kQuantityModeNominal &&
         (source.text[0] == 'U' || source.text[0] == 'u');
}

// The sources hold squares, so the reference must be one too: 230 gives 52900. A missing key gives
// 0, which the callers turn into results of 0.0 instead of dividing.
float nominal_square(void) {
  float u = 0.0f;
  if (get_float("nominalVoltage", 1, &u) != 0) u = 0.0f;
  return u * u;
}

void rewrite_caption_id(InfoBufferEntry &result, float lineToNeutral, float lineToLine) {
  const float message = messystemflag == 1 || messystemflag == 3 ? lineToLine : lineToNeutral;
  std::string text(result.text, strnlen(result.text, kInfoEntryText));
  if (text.size() < 25) return;
  // The text is a name of 25 characters, then the id, then '#' and the rest. If the message number
  // is 567, "1234#rest" after the name becomes "567#rest". Texts that are too short or lack the
  // '#' stay unchanged.
  const size_t hash = text.find('#', 25);
  if (hash == std::string::npos) return;
  text = text.substr(0, 25) + std::to_string(LRSTi(message)) + text.substr(hash);
  // The text field holds 100 characters with its terminator.
  const size_t n = std::min(text.size(), static_cast<size_t>(kInfoEntryText - 1));
  std::memcpy(result.text, text.data(), n);
  result.text[n] = '\0';
}

// Phase and total slots of the power quantities.
struct PowerSlots {
  int count;   // S
  int phases;  // slots holding phases, from 0
  int total;   // slot of the total, -1 none
};

// The order of the tests matters: two systems win over the line-to-line setting, and the second
// device generation switches that setting off. The results are two phases with the total in slot
// 2, three slots without a total, or three phases with the total in slot 3. A total of -1 never
// equals a slot index, so the callers need no extra test.
PowerSlots power_slots(void) {
  int lineToLine = definition_int("FLICKER_HARM_VERKETTET");
  if (definition_int("DeviceType") == kSecondGeneration) lineToLine = 0;
  const bool twoSystems = DataFile_TestVersion(kTwoSystemsBefore) == 1 && (messystemflag == 2 || messystemflag == 4);
  if (twoSystems) return {3, 2, 2};
  if (lineToLine) return {3, 3, -1};
  return {4, 3, 3};
}

float *new_floats(long n) { return static_cast<float *>(std::calloc(n > 0 ? n : 1, sizeof(float))); }

// The per-record scale factor of a sampled channel by its header kind; false
// for a kind without one.
bool channel_factor(const InfoBuffer *buffer, const InfoBufferEntry &channel, bool suffixAlone, float *factor) {
  float factors[kInfoBufferSlots];
  // Presetting 1.0 leaves the samples unscaled for header kind 0 and wherever header_param fills
  // in nothing.
  std::fill(factors, factors + kInfoBufferSlots, 1.0f);
  switch (channel.header_kind) {
    case 0: break;
    case 1: header_param(buffer, "   ", factors, kInfoBufferSlots); break;
    case 2: {
      std::string suffix(1, channel.text[5]);
      // The group is the sixth character of the channel's text, padded with two blanks to three
      // characters unless the caller wants the letter alone.
      if (!suffixAlone) suffix += "  ";
      header_param(buffer, suffix.c_str(), factors, kInfoBufferSlots);
      break;
    }
    default: return false;
  }
  *factor = factors[0];
  return true;
}

// FFT order by halving, as the sample counts are meant to be powers of two.
int order_of(long n) {
  int order = 0;
  while (n > 1) {
    n /= 2;
    order++;
  }
  return order;
}

// The transformed samples of a channel (first 2^order of them, scaled).
ComplexValue *transform(const InfoBufferSlot &samples, float factor, int order) {
  const long points = 1L << order;
  ComplexValue *data = static_cast<ComplexValue *>(std::calloc(points, sizeof(ComplexValue)));
  if (!data) return nullptr;
  for (long i = 0; i < points; i++) data[i] = {value_at(samples, i) * factor, 0.0f};
  fft(data, order);
  return data;
}

// Points of the transform: -1 when there are too few samples for N.
int spectrum_order(const InfoBuffer *buffer, const InfoBufferSlot &samples) {
  // The number of samples is set by the first entry, not by the channel. A channel may hold more,
  // and the surplus is ignored, but with fewer the transform would run over zeros.
  const long n = buffer->entries[0].slots[0].count;
  if (n < 2 || !samples.data || samples.count < n) {
    cvi::log_line("spectrum: %ld samples asked of a channel of %d; nothing computed", n, samples.count);
    return -1;
  }
  return order_of(n);
}

}  // namespace

// Merges the status words of up to four sources into those of the result by OR, so a flag raised
// in one source stays raised: 1 and 4 give 5. Negative source indexes are skipped, which lets
// callers pass -1 for unused places. It returns 0 in every case; when a status entry, its data or
// memory is lacking, the result's words remain untouched.
int UpdateStatusForCalculatedValues(InfoBuffer *buffer, int slot, int n, int source1, int source2, int source3,
                                    int source4, int result) {
  if (!buffer || slot < 0 || slot >= kInfoBufferSlots || n <= 0 || !valid(buffer, result)) return 0;
  std::vector<const InfoBufferSlot *> words;
  for (int source : {source1, source2, source3, source4}) {
    if (source < 0) continue;
    if (!valid(buffer, source)) return 0;
    const int status = GetInfoBufferStatusFromEvaluationName(buffer, first_word(buffer->entries[source]).c_str());
    if (status < 0) return 0;
    words.push_back(&buffer->entries[status].slots[slot]);
  }
  const int target = GetInfoBufferStatusFromEvaluationName(buffer, first_word(buffer->entries[result]).c_str());
  if (target < 0) return 0;
  for (const InfoBufferSlot *w : words)
    if (!w->data) return 0;
  uint32_t *combined = static_cast<uint32_t *>(std::calloc(n, sizeof(uint32_t)));
  if (!combined) return 0;
  for (const InfoBufferSlot *w : words)
    for (long k = 0; k < n; k++) combined[k] |= slot_value_or<uint32_t>(*w, k, 0);
  InfoBufferSlot &out = buffer->entries[target].slots[slot];
  // The old words are released only now, after the merge, because the target may be one of the
  // sources read above.
  std::free(out.data);
  out.data = combined;
  return 0;
}

// Relates each harmonic's square to the square of the fundamental in the same record, or to that
// of the nominal voltage. One output row holds h values, whatever the width of the source record.
int calculate_ober_relative(InfoBuffer *buffer, uint16_t source, uint16_t result) {
  if (!valid(buffer, source) || !valid(buffer, result)) return -1;
  const InfoBufferEntry &src = buffer->entries[source];
  InfoBufferEntry &res = buffer->entries[result];
  const int h = panel_value(buffer, kEvalPanelInterharmonics) ? kInterharmonics : kHarmonics;
  // The fundamental is found by name: the first four characters of the source's name followed by
  // FUND.
  const int fund = GetInfoBufferFromEvaluationName(buffer, (entry_name(src).substr(0, 4) + "FUND").c_str());
  if (fund < 0) return -1;
  const bool nominal = nominal_mode(buffer, src);
  const float nominalSquare = nominal ? nominal_square() : 0.0f;
  if (nominal) rewrite_caption_id(res, 16.005f, 16.006f);
  if (src.eval_type != kQuadratProHarmonische) {
    unknown_type("calculate_ober_relative");
    return 0;
  }
  // Interharmonic rows need records that hold them.
  const int width = src.values_per_record;
  if (width < h) {
    cvi::log_line("relative harmonics: rows of %d asked of records of %d values of \"%.25s\"", h, width, src.text);
    return -1;
  }
  // With 51 values per record and rows of 49, skip is 2: record 1 starts reading at element 53 and
  // writing at element 49. With equal widths skip is 0.
  const int skip = width - h;  // orders 0 and 1 of a 51-value record
  for (int g = 0; g < kPhases; g++) {
    const InfoBufferSlot &values = src.slots[g];
    if (!values.data || values.count <= 0) continue;
    const long rows = values.count;
    float *out = new_floats(rows * h);
    if (!out) return -1;
    for (long r = 0; r < rows; r++) {
      // The fundamental changes from record to record, while the nominal value is the same for
      // all. Records beyond the fundamental's end read as 0.0 and therefore give 0.0.
      const float reference = nominal ? nominalSquare : value_at(buffer->entries[fund].slots[g], r);
      for (int j = 0; j < h; j++) {
        const float x = value_at(values, r * width + skip + j, width);
        out[r * h + j] = reference == 0.0f ? 0.0f : x / reference * kSquareOfPercent;
      }
    }
    put_slot(res, g, out, static_cast<int>(rows), values.element_size);
    // In nominal mode the fundamental took no part, so its status words are left out.
    UpdateStatusForCalculatedValues(buffer, g, static_cast<int>(rows), source, nominal ? -1 : fund, -1, -1, result);
  }
  return 0;
}

// Does the same for pairs of time and extreme value, with a separate reference entry that has a
// value for each order. The times pass through, and only the values become relative.
int calculate_ober_relative_max(InfoBuffer *buffer, uint16_t source, uint16_t result, uint16_t reference) {
  if (!valid(buffer, source) || !valid(buffer, result) || !valid(buffer, reference)) return -1;
  const InfoBufferEntry &src = buffer->entries[source];
  InfoBufferEntry &res = buffer->entries[result];
  const bool nominal = nominal_mode(buffer, src);
  const float nominalSquare = nominal ? nominal_square() : 0.0f;
  if (nominal) rewrite_caption_id(res, 16.007f, 16.008f);
  if (src.eval_type != kWertepaarQuadratProHarmonische) {
    unknown_type("calculate_ober_relative_max");
    return 0;
  }
  const InfoBufferEntry &ref = buffer->entries[reference];
  for (int g = 0; g < kPhases; g++) {
    const InfoBufferSlot &pairs = src.slots[g];
    if (!pairs.data || pairs.count <= 0) continue;
    const long rows = pairs.count;
    // Pairs of (time word, value).
    float *out = new_floats(rows * kHarmonics * 2);
    if (!out) return -1;
    // The result owns the array before it is filled, so the return below leaks nothing. It also
    // means that the source's pairs must not be the array released here.
    put_slot(res, g, out, static_cast<int>(rows), pairs.element_size);
    if (src.header_kind != 0) return -1;
    for (long r = 0; r < rows; r++)
      for (int j = 0; j < kHarmonics; j++) {
        // Each order takes two elements: in record 1 the first order has its time at 98 and its
        // value at 99, and its reference is element 53 of the 51-value rows.
        const long at = (r * kHarmonics + j) * 2;
        const float denominator = nominal ? nominalSquare : value_at(ref.slots[g], r * kInterharmonics + j + 2, kInterharmonics);
        const float x = value_at(pairs, at + 1, 2 * kHarmonics);
        // The time is copied as raw bytes, since its bits are not a float and must arrive
        // unchanged.
        std::memcpy(&out[at], static_cast<const float *>(pairs.data) + at, sizeof(float));
        out[at + 1] = denominator == 0.0f ? 0.0f : x / denominator * kSquareOfPercent;
      }
    UpdateStatusForCalculatedValues(buffer, g, static_cast<int>(rows), source, nominal ? -1 : reference, -1, -1,
                                    result);
  }
  return 0;
}

// Turns a relative distortion back into an absolute value, one per record. Both inputs are
// squares, but the result is not: a fundamental of 52900 and a relative value of 25 stand for 230
// and 5 percent and give 11.5.
int calculate_thd_absolt(InfoBuffer *buffer, uint16_t relative, uint16_t fundamental, uint16_t result) {
  if (!valid(buffer, relative) || !valid(buffer, fundamental) || !valid(buffer, result)) return -1;
  const InfoBufferEntry &rel = buffer->entries[relative];
  const InfoBufferEntry &fund = buffer->entries[fundamental];
  for (int g = 0; g < kPhases; g++) {
    const InfoBufferSlot &values = rel.slots[g];
    if (!values.data || values.count <= 0) continue;
    const long rows = values.count;
    float *out = new_floats(rows);
    if (!out) return -1;
    for (long r = 0; r < rows; r++) {
      const float f = std::sqrt(value_at(fund.slots[g], r));
      out[r] = f == 0.0f ? 0.0f : f * std::sqrt(value_at(values, r)) / kPercent;
    }
    put_slot(buffer->entries[result], g, out, static_cast<int>(rows), values.element_size);
    UpdateStatusForCalculatedValues(buffer, g, static_cast<int>(rows), relative, fundamental, -1, -1, result);
  }
  return 0;
}

// Expresses the power of each harmonic as a percentage of the fundamental's apparent power.
// Squares of 52900 and 100 give 230 * 10 = 2300, so a harmonic power of 23 becomes 1 percent.
int calculate_ober_relative_to_s(InfoBuffer *buffer, uint16_t source, uint16_t currentFund, uint16_t voltageFund,
                                 uint16_t result) {
  if (!valid(buffer, source) || !valid(buffer, currentFund) || !valid(buffer, voltageFund) || !valid(buffer, result))
    return -1;
  const PowerSlots slots = power_slots();
  const InfoBufferEntry &src = buffer->entries[source];
  if (src.eval_type != kWertProHarmonische) {
    unknown_type("calculate_ober_relative_to_s");
    return 0;
  }
  const InfoBufferEntry &current = buffer->entries[currentFund];
  const InfoBufferEntry &voltage = buffer->entries[voltageFund];
  // Both fundamentals are stored as squares, so the roots come before the product.
  auto apparent = [&](int g, long r) {
    return std::sqrt(value_at(voltage.slots[g], r)) * std::sqrt(value_at(current.slots[g], r));
  };
  for (int g = 0; g < slots.count; g++) {
    const InfoBufferSlot &values = src.slots[g];
    const long rows = values.count;
    if (rows <= 0) continue;
    float *out = new_floats(rows * kHarmonics);
    if (!out) return -1;
    for (long r = 0; r < rows; r++) {
      // The total is formed anew from the phases; its own slot supplies only the number of
      // records. Powers 23 and 46 over two phases of 2300 each give 69 / 4600, or 1.5 percent, as
      // sums are divided and not percentages added.
      if (g == slots.total) {
        float d = 0.0f;
        for (int p = 0; p < slots.phases; p++) d += apparent(p, r);
        for (int j = 0; j < kHarmonics; j++) {
          float sum = 0.0f;
          for (int p = 0; p < slots.phases; p++) sum += value_at(src.slots[p], r * kHarmonics + j, kHarmonics);
          out[r * kHarmonics + j] = d == 0.0f ? 0.0f : sum / d * kPercent;
        }
      } else {
        const float d = apparent(g, r);
        for (int j = 0; j < kHarmonics; j++) {
          const float p = value_at(values, r * kHarmonics + j, kHarmonics);
          out[r * kHarmonics + j] = d == 0.0f ? 0.0f : p / d * kPercent;
        }
      }
    }
    put_slot(buffer->entries[result], g, out, static_cast<int>(rows), values.element_size);
    UpdateStatusForCalculatedValues(buffer, g, static_cast<int>(rows), source, -1, -1, -1, result);
  }
  return 0;
}

// Derives the displacement factor from active and reactive power, either per record or per
// harmonic of each record. The type of the active entry sets the row length h, which is then used
// to index both entries.
int calculate_phi(InfoBuffer *buffer, uint16_t active, uint16_t reactive, uint16_t result) {
  if (!valid(buffer, active) || !valid(buffer, reactive) || !valid(buffer, result)) return -1;
  const PowerSlots slots = power_slots();
  const InfoBufferEntry &p = buffer->entries[active];
  const InfoBufferEntry &q = buffer->entries[reactive];
  int h = 0;
  if (p.eval_type == kWertProHarmonische)
    h = kHarmonics;
  else if (p.eval_type == kSkalar)
    h = 1;
  else {
    unknown_type("calculate_phi");
    return 0;
  }
  // Signed displacement factor: |p| / sqrt(p^2 + q^2) with the sign of q.
  auto factor = [](float pv, float qv) -> float {
    if (pv == 0.0f) return 0.0f;
    double a = std::atan(static_cast<double>(qv) / std::fabs(pv));
    // Adding pi turns the cosine's sign: 4 and -3 give 0.8 without it and -0.8 with it. The sign
    // of the active power is lost through fabs, and an active power of zero gives 0.0 before any
    // division.
    if (qv < 0) a += kPi;
    return static_cast<float>(std::cos(a));
  };
  for (int g = 0; g < slots.count; g++) {
    const long rows = p.slots[g].count;
    if (rows <= 0) continue;
    float *out = new_floats((rows + 1) * h);
    if (!out) return -1;
    for (long i = 0; i < rows * h; i++) {
      // The powers of the phases are added before the factor is formed, as factors cannot be
      // summed: active 3 + 1 and reactive 1 + 2 give 4 and 3, hence 0.8.
      if (g == slots.total) {
        float ps = 0.0f, qs = 0.0f;
        for (int k = 0; k < slots.phases; k++) {
          ps += value_at(p.slots[k], i, h);
          qs += value_at(q.slots[k], i, h);
        }
        out[i] = factor(ps, qs);
      } else {
        out[i] = factor(value_at(p.slots[g], i, h), value_at(q.slots[g], i, h));
      }
    }
    put_slot(buffer->entries[result], g, out, static_cast<int>(rows), p.slots[g].element_size);
    UpdateStatusForCalculatedValues(buffer, g, static_cast<int>(rows), active, reactive, -1, -1, result);
  }
  return 0;
}

// Stores the complex lines of one channel, scaled to RMS, in slot 0 of the result. All transformed
// points are kept, including the mirrored upper half.
int calculate_spectrum(InfoBuffer *buffer, const uint16_t *channel, uint16_t result) {
  if (!channel || !valid(buffer, *channel) || !valid(buffer, result)) return -1;
  const InfoBufferEntry &source = buffer->entries[*channel];
  float factor = 1.0f;
  if (!channel_factor(buffer, source, false, &factor)) return -1;
  const int order = spectrum_order(buffer, source.slots[0]);
  if (order < 0) return -1;
  ComplexValue *lines = transform(source.slots[0], factor, order);
  if (!lines) return -1;
  // A record of N samples not a power of two gives the first 2^order of
  // them; the scale follows the points transformed, so lines stay RMS.
  const long points = 1L << order;
  const float first = static_cast<float>(1.0 / points);
  const float others = static_cast<float>(2.0 * std::sqrt(0.5) / points);
  for (long i = 0; i < points; i++) {
    const float scale = i == 0 ? first : others;
    lines[i].realPart *= scale;
    lines[i].imagPart *= scale;
  }
  // The result takes over the array, so it is not freed here; 8 is the size in bytes of one pair
  // of floats.
  put_slot(buffer->entries[result], 0, lines, static_cast<int>(points), 8);
  return 0;
}

// Multiplies the spectra of two channels line by line and stores reactive and active power as
// pairs in slot 0 of the result.
int calculate_power(InfoBuffer *buffer, const uint16_t *channels, uint16_t result) {
  if (!channels || !valid(buffer, channels[0]) || !valid(buffer, channels[1]) || !valid(buffer, result)) return -1;
  const InfoBufferEntry &u = buffer->entries[channels[0]];
  const InfoBufferEntry &i = buffer->entries[channels[1]];
  if (u.slots[0].count != i.slots[0].count) {
    const std::string title = LRST(16.001f);
    const std::string text = LRST(16.002f);
    MessagePopup(title.c_str(), text.c_str());
    SetWaitCursor(0);
    return -1;
  }
  float fu = 1.0f, fi = 1.0f;
  if (!channel_factor(buffer, u, true, &fu) || !channel_factor(buffer, i, true, &fi)) return -1;
  // One order serves both channels, because their sample counts were compared above.
  const int order = spectrum_order(buffer, u.slots[0]);
  if (order < 0) return -1;
  const long points = 1L << order;
  ComplexValue *us = transform(u.slots[0], fu, order);
  ComplexValue *is = transform(i.slots[0], fi, order);
  ComplexValue *power = static_cast<ComplexValue *>(std::calloc(points, sizeof(ComplexValue)));
  if (!us || !is || !power) {
    std::free(us);
    std::free(is);
    std::free(power);
    return -1;
  }
  // Each spectrum is scaled to RMS before the product, so sines of amplitude 10 and 4 in phase
  // give 7.07 * 2.83, an active power of 20.
  const float scale = static_cast<float>(2.0 * std::sqrt(0.5) / points);
  for (long k = 0; k < points; k++) {
    const float ur = us[k].realPart * scale, ui = us[k].imagPart * scale;
    const float ir = is[k].realPart * scale, ii = is[k].imagPart * scale;
    // U times the conjugate of I: reactive first, then active.
    power[k] = {ui * ir - ur * ii, ur * ir + ui * ii};
  }
  std::free(us);
  std::free(is);
  put_slot(buffer->entries[result], 0, power, static_cast<int>(points), 8);
  return 0;
}
