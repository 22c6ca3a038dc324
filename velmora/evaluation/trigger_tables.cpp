// Per-phase values of a trigger record. Voltages arrive scaled; a current
// is scaled here by its header and gain. Q is the mean product of the
// current a quarter period ahead and the voltage, so an inductive load
// (current lagging) gives Q > 0.
#include "trigger_tables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_formatio.h"
#include "header_scale.h"
#include "link/cv2_exchange.h"
#include "shell/custom_numbers.h"
#include "shell/messages.h"
#include "trigger_entries.h"

namespace {

// 32 rows are a quarter of 128 rows; this shift stands in when the nominal frequency or the sample
// time is missing. Below 128 voltage rows Q is not computed.
enum { kDefaultQuarterShift = 32, kMinRowsForQ = 128 };
const char kMissing[] = "---";

// A borrowed view into slot 0 of an entry: the buffer keeps ownership, and null values mean that
// the channel is missing.
struct Samples {
  const float *values = nullptr;
  int count = 0;
};

// Values of any size other than four bytes are treated as missing, because they are read as
// floats. A slot with data but count 0 stays present and gives an RMS of 0.
Samples samples_of(const InfoBuffer *info, int entry) {
  Samples s;
  int size = 0;
  s.values = static_cast<const float *>(TriggerEntry_Values(info, entry, &s.count, &size));
  if (!s.values || s.count < 0 || size != 4) s = Samples{};
  return s;
}

// Root of the mean square: the samples 3 and 4 give sqrt(25 / 2) = 3.54.
float rms(const Samples &s) {
  if (s.count <= 0) return 0.0f;
  float sum = 0.0f;
  for (int k = 0; k < s.count; k++) sum += s.values[k] * s.values[k];
  return std::sqrt(sum / static_cast<float>(s.count));
}

std::string number_text(float value) {
  float factor = 1.0f;
  char format[32] = "", text[64] = "";
  AusgabeFormatErmitteln(value, &factor, format);
  Fmt(text, format, static_cast<double>(value * factor));
  return text;
}

// Adds one column behind the text already in the line, so the order of the calls is the order of
// the columns. The format must take exactly one string.
void append(InfoBuffer *info, int table, int row, const char *format, const char *text) {
  InfoBufferSlot &slot = info->entries[table].slots[row];
  if (!slot.data) return;
  char *line = static_cast<char *>(slot.data);
  // At most 259 characters are counted, which leaves at least one byte for the terminator; a text
  // that does not fit is cut.
  size_t used = strnlen(line, kTrgTableLineSize - 1);
  std::snprintf(line + used, kTrgTableLineSize - used, format, text);
}

bool valid_table(const InfoBuffer *info, int table, int row) {
  return info && table >= 1 && table < kInfoBufferEntries && row >= 0 && row < kTrgTableRows;
}

// Gives -1 for a missing channel, an index that TriggerEntry_Values refuses, so callers can pass
// the result on unchecked. Channels start at 1.
int entry_at(const int *table, int channel, bool present) {
  return present && table && channel < kTrgChannelTable ? table[channel] : -1;
}

// The channel number stored after the 128-byte header text, when the
// header buffer holds more than the text; -1 otherwise.
int channel_after_header(const InfoBuffer *info, int entry) {
  int count = 0, size = 0;
  const char *data = static_cast<const char *>(TriggerEntry_Values(info, entry, &count, &size));
  long bytes = static_cast<long>(count) * size;
  if (!data || bytes <= kHeaderLineSize) return -1;
  // Copied into a terminated buffer of 15 characters at most, since the slot need not end with a
  // zero and sscanf would read on past it.
  char tail[16];
  long n = 0;
  while (n < static_cast<long>(sizeof tail) - 1 && static_cast<long>(kHeaderLineSize) + n < bytes && data[kHeaderLineSize + n]) {
    tail[n] = data[kHeaderLineSize + n];
    n++;
  }
  tail[n] = '\0';
  int channel = -1;
  if (std::sscanf(tail, "%d", &channel) != 1 || channel < 1 || channel > 8) channel = -1;
  return channel;
}

}  // namespace

// Gathers the three inputs of getscale: the header text, the gain and the channel number behind
// the text. Without a text the gain is still passed on, with -1 as the channel.
float TriggerHeader_Factor(const InfoBuffer *info, int header, int gain) {
  int count = 0, size = 0;
  const char *text = static_cast<const char *>(TriggerEntry_Values(info, header, &count, &size));
  int gainCount = 0, gainSize = 0;
  const float *g = static_cast<const float *>(TriggerEntry_Values(info, gain, &gainCount, &gainSize));
  // A gain entry narrower than one float holds no gain.
  if (static_cast<long>(gainCount) * gainSize < static_cast<long>(sizeof(float))) g = nullptr;
  if (!text || static_cast<long>(count) * size < 1) return getscale(nullptr, g, -1);
  char line[kHeaderLineSize + 1];
  long bytes = static_cast<long>(count) * size;
  const long limit = kHeaderLineSize;
  // The smaller of slot size and header length is copied; the extra byte of the line takes the
  // terminator that the slot may lack.
  size_t n = static_cast<size_t>(bytes < limit ? bytes : limit);
  std::memcpy(line, text, n);
  line[n] = '\0';
  return getscale(line, g, channel_after_header(info, header));
}

namespace {

// Rows in a quarter of the nominal period, used as the phase shift for Q.
int quarter_shift(const InfoBuffer *info) {
  float nominal = 0.0f;
  if (Get_Corvan2_NominalFrequency(&nominal) != 0 || nominal <= 0.0f) return kDefaultQuarterShift;
  int sample = GetInfoBufferFromEvaluationName(info, "Sampletime");
  const float *dt = sample >= 0 ? static_cast<const float *>(info->entries[sample].slots[0].data) : nullptr;
  if (!dt || info->entries[sample].slots[0].count < 1 || !(dt[0] > 0.0f)) return kDefaultQuarterShift;
  // The fraction is dropped: at 60 Hz and 0.0001 s per row, 1 / (0.0001 * 60 * 4) = 41.67 gives 41
  // rows.
  return static_cast<int>(1.0 / (static_cast<double>(dt[0]) * nominal * 4.0));
}

// An RMS is never negative, so -1 can mark a missing channel; line_entry later prints it as "---".
void line_value(const InfoBuffer *info, const int *kanal, int channel, bool present, float *out, int row) {
  if (!out) return;
  int entry = entry_at(kanal, channel, present);
  Samples s = samples_of(info, entry);
  out[row] = s.values ? rms(s) : -1.0f;
}

}  // namespace

// Row r takes its voltage from channel r + 1, its current from r + 5 and its line-to-line voltage
// from r + 9, so row 0 uses 1, 5 and 9. The columns are appended in the order voltage, current, P,
// Q and power factor, with "---" for a missing one, so that later columns keep their place.
int Par_pro_Phase(InfoBuffer *info, int table, int row, double *sum_p, double *sum_q, float *line_values,
                  int voltage, int current, const int *kanal, const int *header, const int *gain) {
  if (!valid_table(info, table, row)) return 0;
  const Samples u = samples_of(info, entry_at(kanal, row + 1, voltage != 0));
  const int currentEntry = entry_at(kanal, row + 5, current != 0);
  const Samples i = samples_of(info, currentEntry);
  append(info, table, row, "%14s", u.values ? number_text(rms(u)).c_str() : kMissing);
  float fi = 1.0f;
  if (i.values) {
    fi = TriggerHeader_Factor(info, entry_at(header, row + 5, true), entry_at(gain, row + 5, true));
    // The sign of the factor turns the direction of P and Q, but an RMS has none, so the column
    // uses the absolute value.
    append(info, table, row, "%14s", number_text(std::fabs(fi) * rms(i)).c_str());
  } else {
    append(info, table, row, "%14s", kMissing);
  }
  if (u.values && i.values) {
    const float fu = 1.0f;
    // Only the rows both channels hold enter the sums.
    const int both = u.count < i.count ? u.count : i.count;
    double sp = 0.0;
    for (int k = 0; k < both; k++) sp += static_cast<double>(i.values[k]) * u.values[k];
    double p = i.count > 0 ? sp / i.count * fi * fu : 0.0;
    double q = 0.0;
    if (u.count >= kMinRowsForQ) {
      // Each voltage row k is paired with the current s rows later. With 256 rows in both channels
      // and s = 32 the span is 192, so k runs to 191 and the last current read is row 223. A
      // negative span skips the loop.
      const int s = quarter_shift(info);
      const int span = both - 2 * s;
      double sq = 0.0;
      for (int k = 0; k < span; k++) sq += static_cast<double>(i.values[k + s]) * u.values[k];
      if (s >= 0 && u.count - 2 * s > 0) q = sq / (u.count - 2 * s) * fi * fu;
    }
    // Row 3 gets its own P and Q columns but stays out of the totals.
    if (row < 3) {
      if (sum_p) *sum_p += p;
      if (sum_q) *sum_q += q;
    }
    double pf = 0.0;
    if (q != 0.0) {
      // The sign of the power factor follows Q, not P. With P = 3 and Q = 4 the angle is 0.927 and
      // the factor 0.6; with Q = -4, adding pi to -0.927 gives 2.214 and the factor -0.6. P = 0
      // gives an infinite quotient, whose arctangent is a quarter turn, so the factor is about 0.
      double phi = std::atan(q / std::fabs(p));
      if (q < 0) phi += 3.1415927;
      pf = std::cos(phi);
    }
    append(info, table, row, "%14s", number_text(static_cast<float>(p)).c_str());
    append(info, table, row, "%14s", number_text(static_cast<float>(q)).c_str());
    append(info, table, row, "%14s", number_text(static_cast<float>(pf)).c_str());
  } else {
    append(info, table, row, "%14s", kMissing);
    append(info, table, row, "%14s", kMissing);
    append(info, table, row, "%14s", kMissing);
  }
  line_value(info, kanal, row + 9, voltage != 0 && row < 3, line_values, row);
  return 0;
}

// Here channels r + 5 hold the voltages of the second system, so there are two RMS columns and no
// power, and header and gain are not used.
int Par_pro_Phase_2_messyst(InfoBuffer *info, int table, int row, float *line_values, float *line_values_2,
                            int first, int second, const int *kanal, const int *, const int *) {
  if (!valid_table(info, table, row)) return 0;
  const Samples a = samples_of(info, entry_at(kanal, row + 1, first != 0));
  const Samples b = samples_of(info, entry_at(kanal, row + 5, second != 0));
  append(info, table, row, "%14s", a.values ? number_text(rms(a)).c_str() : kMissing);
  // Both formats fill 14 characters, two blanks plus 12 in the second, so the column keeps its
  // width.
  append(info, table, row, b.values ? "%14s" : "  %12s", b.values ? number_text(rms(b)).c_str() : kMissing);
  line_value(info, kanal, row + 9, first != 0 && row < 3, line_values, row);
  // Rows 0 to 2 reach channels 12 to 14, the last places of the index table.
  line_value(info, kanal, row + 12, second != 0 && row < 3, line_values_2, row);
  return 0;
}

namespace {

const TriggerEntryShape kTableShape = {kTrgValChar, kTrgScalar, 1, 0, kTrgYNone};

// A fresh zeroed line for slot s of the entry.
bool new_line(InfoBufferEntry &entry, int s, int count) {
  // The line must start zeroed, because append looks for the end of the text already there. The
  // memory belongs to the info buffer from here on. Writers test data for null, since an
  // allocation can fail.
  entry.slots[s].data = std::calloc(1, kTrgTableLineSize);
  entry.slots[s].element_size = kTrgTableLineSize;
  entry.slots[s].count = count;
  return entry.slots[s].data != nullptr;
}

void caption_line(InfoBufferEntry &entry, int s, const char *format, float message) {
  if (!entry.slots[s].data) return;
  std::snprintf(static_cast<char *>(entry.slots[s].data), kTrgTableLineSize, format, LRST(message));
}

bool two_systems(int system) { return system == 1 || system == 3; }

}  // namespace

// Makes the entries in a fixed order, and the index moves on only for an entry that fits. The rows
// come before the totals, because Par_pro_Phase fills the sums and line values that the later
// entries print. TriggerEntry_Set drops old slot pointers, so the entries used here must not own
// memory any more.
int TriggerTables_Build(InfoBuffer *info, int next, int measuring_system, int loading,
                        const TriggerChannelEntries &entries) {
  if (!info || next < 1) return next;
  double sum_p = 0.0, sum_q = 0.0;
  float lines[4] = {-1.0f, -1.0f, -1.0f, -1.0f}, lines_2[4] = {-1.0f, -1.0f, -1.0f, -1.0f};

  if (next >= kInfoBufferEntries) return next;
  const int table = next++;
  InfoBufferEntry &tabelle = info->entries[table];
  TriggerEntry_Set(&tabelle, "tabelle                   ", kTableShape);
  tabelle.slot_count = kTrgTableRows;
  for (int r = 0; r < kTrgTableRows; r++) {
    new_line(tabelle, r, 1);
    // Rows 0 to 3 take the messages 68.014 to 68.017; 68.018 captions the totals and 68.019 to
    // 68.021 the line-to-line rows.
    caption_line(tabelle, r, "%-5s", 68.014f + 0.001f * static_cast<float>(r));
  }
  // Without loading the rows hold only their captions, the sums stay 0 and the line values stay
  // -1.
  if (loading) {
    for (int r = 0; r < kTrgTableRows; r++) {
      // A channel counts as present when its header entry exists; its values are checked later by
      // samples_of.
      const int voltage = entries.header[r + 1] >= 1 ? 1 : 0, current = entries.header[r + 5] >= 1 ? 1 : 0;
      lines[r] = lines_2[r] = -1.0f;
      if (two_systems(measuring_system))
        Par_pro_Phase_2_messyst(info, table, r, lines, lines_2, voltage, current, entries.kanal, entries.header,
                                entries.gain);
      else
        Par_pro_Phase(info, table, r, &sum_p, &sum_q, lines, voltage, current, entries.kanal, entries.header,
                      entries.gain);
    }
  }

  if (next >= kInfoBufferEntries) return next;
  InfoBufferEntry &totals = info->entries[next++];
  TriggerEntry_Set(&totals, "tabelle_gesamt                   ", kTableShape);
  totals.slot_count = 1;
  // With two voltage systems there is no power to add up: the entry is still made, but its line
  // stays empty.
  if (new_line(totals, 0, 1) && !two_systems(measuring_system)) {
    std::string caption = LRST(68.018f);
    // 20 characters and 13 blanks make 33, the width of a row's caption and first two columns (5 +
    // 14 + 14), so the sums stand below the P and Q columns.
    std::snprintf(static_cast<char *>(totals.slots[0].data), kTrgTableLineSize, "%-20s             %14s%14s",
                  caption.c_str(), number_text(static_cast<float>(sum_p)).c_str(),
                  number_text(static_cast<float>(sum_q)).c_str());
  }

  // Captures next by reference, so each call takes the following entry or, when the buffer is
  // full, leaves the index as it is.
  auto line_entry = [&](const char *name, const float *values, bool captions) {
    if (next >= kInfoBufferEntries) return;
    InfoBufferEntry &entry = info->entries[next++];
    TriggerEntry_Set(&entry, name, kTableShape);
    entry.slot_count = kTrgLineRows;
    for (int w = 0; w < kTrgLineRows; w++) {
      if (!new_line(entry, w, kTrgLineRows)) continue;
      char *text = static_cast<char *>(entry.slots[w].data);
      // Only negative values count as missing; a measured 0 is printed as a number.
      std::string value = values[w] >= 0.0f ? number_text(values[w]) : kMissing;
      if (captions) {
        std::string caption = LRST(68.019f + 0.001f * static_cast<float>(w));
        std::snprintf(text, kTrgTableLineSize, "%-5s%14s", caption.c_str(), value.c_str());
      } else {
        std::snprintf(text, kTrgTableLineSize, "%14s", value.c_str());
      }
    }
  };
  line_entry("verkettet                        ", lines, true);
  if (two_systems(measuring_system)) line_entry("verkettet2                       ", lines_2, false);
  return next;
}
