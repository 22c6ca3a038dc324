// The measured half of the feeder preparation and its frame: the 341-name
// request, the loader or the online snapshot, one entry per family and
// feeder, and the release of whatever no entry holds. The derived entries
// follow in the same pass (m4_derivations).
#include "m4_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "file_type_chooser.h"
#include "m4_build.h"
#include "m4_derivations.h"
#include "m4_naming.h"
#include "m4_online_file.h"
#include "prep_frame.h"
#include "shell/custom_memory.h"
#include "shell/custom_time.h"
#include "shell/main_menu.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "shell/vlm695.h"
#include "slot_values.h"

namespace {
// Builds the info buffer of the feeder measurement. A table of 341 value pointers is filled by the
// loader (kind 11) or from the online snapshot (kind 17), and the measured entries take these
// pointers over without copying the values. The shared M4Build carries the table, the record
// count, the index of the next entry and a taken mark per variable: a marked variable belongs to
// its entry, an unmarked one is freed at the end. An entry is begun, given its slots and then
// counted, and the derived entries follow in the same build before the table is released.
enum { kKindM4 = 11, kKindRT4 = 17, kValueType = 3, kWordType = 7, kQuadrat = 1, kSkalar = 10 };
enum { kVoltage = 100, kCurrent = 200, kPower = 300 };

struct Run {
  const char *name;
  int first;
  int count;
};
// The runs lie in slot order without gaps and add up to the 341 variables. request places the
// names by sequence but the element numbers by slot, so a row out of order would pair names with
// the wrong elements.
const Run kRuns[] = {{"sampletime", kM4SampleTime, 1},
                     {"MeanInterval", kM4MeanInterval, 1},
                     {"nominalVoltage", kM4NominalVoltage, 1},
                     {"time", kM4Time, 1},
                     {"timelo", kM4TimeLo, 1},
                     {"U", kM4U, 3},
                     {"Umax", kM4Umax, 3},
                     {"Umin", kM4Umin, 3},
                     {"I", kM4I, kM4CurrentInputs},
                     {"Imax", kM4Imax, kM4CurrentInputs},
                     {"Imin", kM4Imin, kM4CurrentInputs},
                     {"P", kM4P, kM4PowerInputs},
                     {"Pmax", kM4Pmax, kM4PowerInputs},
                     {"Pmin", kM4Pmin, kM4PowerInputs},
                     {"Q", kM4Q, kM4PowerInputs},
                     {"Qmax", kM4Qmax, kM4PowerInputs},
                     {"Qmin", kM4Qmin, kM4PowerInputs}};

// The names separated by single blanks, each once per element, and the
// element numbers counting from 1 within each run.
void request(char *names, size_t size, unsigned short *elements) {
  size_t used = 0;
  names[0] = '\0';
  for (const Run &run : kRuns)
    for (int e = 0; e < run.count; e++) {
      // The blank goes before each name but the first; the voltages read "U U U" with elements 1,
      // 2, 3 in slots 5 to 7.
      used += std::snprintf(names + used, size - used, "%s%s", used ? " " : "", run.name);
      elements[run.first + e] = static_cast<unsigned short>(e + 1);
    }
}

// One measured family: feeder entries take their slots from the run in
// feeder and phase order (the transformer's currents four, else three).
struct Family {
  // The transformer's format takes one number, the outgoing feeders' format two (feeder, then
  // message id); m4_begin_entry relies on this.
  M4Names names;
  int first;
  // Chooses the offset rule and gives feeder 0 its fourth input.
  bool current;
  // kQuadrat marks values stored as squares; add_buf takes their root before summing.
  int evalType;
  int yUnit;
  const char *shortText;
};
const Family kCurrentAndPower[] = {
    {{"I rms 1N Trafo           %d#[A]#1#", "I rms 1N Abgang %d        %d#[A]#1#", 38.008f, 38.009f}, kM4I, true,
     kQuadrat, kCurrent, "IL "},
    {{"I max 1N Trafo           %d#[A]#1#", "I max 1N Abgang %d        %d#[A]#1#", 38.010f, 38.011f}, kM4Imax, true,
     kQuadrat, kCurrent, "IL "},
    {{"I min 1N Trafo           %d#[A]#1#", "I min 1N Abgang %d        %d#[A]#1#", 38.012f, 38.013f}, kM4Imin, true,
     kQuadrat, kCurrent, "IL "},
    {{"P rms 1N Trafo           %d#[W]#1#", "P rms 1N Abgang %d        %d#[W]#1#", 38.014f, 38.015f}, kM4P, false,
     kSkalar, kPower, "   "},
    {{"P max 1N Trafo           %d#[W]#1#", "P max 1N Abgang %d        %d#[W]#1#", 38.016f, 38.017f}, kM4Pmax, false,
     kSkalar, kPower, "   "},
    {{"P min 1N Trafo           %d#[W]#1#", "P min 1N Abgang %d        %d#[W]#1#", 38.018f, 38.019f}, kM4Pmin, false,
     kSkalar, kPower, "   "},
    {{"Q rms 1N Trafo           %d#[VAr]#1#", "Q rms 1N Abgang %d        %d#[VAr]#1#", 38.020f, 38.021f}, kM4Q,
     false, kSkalar, kPower, "   "},
    {{"Q max 1N Trafo           %d#[VAr]#1#", "Q max 1N Abgang %d        %d#[VAr]#1#", 38.022f, 38.023f}, kM4Qmax,
     false, kSkalar, kPower, "   "},
    {{"Q min 1N Trafo           %d#[VAr]#1#", "Q min 1N Abgang %d        %d#[VAr]#1#", 38.024f, 38.025f}, kM4Qmin,
     false, kSkalar, kPower, "   "},
};

// Hands variable at to a slot of the entry. The taken mark moves ownership, so release must not
// free it; an absent variable leaves the slot null and is noted in missing.
void attach(M4Build *b, InfoBufferEntry *entry, int slot, int at, int *missing) {
  entry->slots[slot].data = b->rec[at];
  if (b->rec[at])
    b->taken[at] = 1;
  else
    setNullPointFlag(0, missing);
}

// A time entry holds the raw 32-bit words of one variable. It starts as an ordinary entry and then
// overrides type, records and labels. Its name has no placeholder, so the id passed to the format
// is ignored, and it is counted here directly because m4_end_entry would also update the name.
void time_entry(M4Build *b, const char *name, int at) {
  InfoBufferEntry *entry = m4_begin_entry(b, name, 0, 0.0f, kSkalar, 0, "   ", 1);
  if (!entry) return;
  entry->data_type = kWordType;
  entry->values_per_record = 0;
  std::memset(entry->buffer_captions, 0, sizeof entry->buffer_captions);
  entry->description[0] = entry->feeder_unit[0] = '\0';
  int missing = 0;
  attach(b, entry, 0, at, &missing);
  b->next++;
}

// Voltages are common to the feeders, hence feeder 0: the format then receives the message id
// alone.
void voltage_entry(M4Build *b, const char *format, float message, int first) {
  InfoBufferEntry *entry = m4_begin_entry(b, format, 0, message, kQuadrat, kVoltage, "UL ", 3);
  if (!entry) return;
  int missing = 0;
  for (int p = 1; p <= 3; p++) attach(b, entry, p - 1, first + p - 1, &missing);
  m4_end_entry(b, entry, missing);
}

void family(M4Build *b, const Family &f) {
  for (int feeder = 0; feeder < kM4Feeders; feeder++) {
    const int slots = f.current && feeder == 0 ? 4 : 3;
    InfoBufferEntry *entry = m4_begin_entry(b, m4_format(f.names, feeder), feeder, m4_message(f.names, feeder),
                                            f.evalType, f.yUnit, f.shortText, slots);
    if (!entry) return;
    int missing = 0;
    for (int p = 1; p <= slots; p++) {
      const int offset = f.current ? m4_current_offset(feeder, p) : m4_power_offset(feeder, p);
      attach(b, entry, p - 1, f.first + offset, &missing);
    }
    m4_end_entry(b, entry, missing);
  }
}

void measured_entries(M4Build *b) {
  time_entry(b, "Time                        #[]#0#", kM4Time);
  time_entry(b, "timelo                      #[]#0#", kM4TimeLo);
  voltage_entry(b, "U rms 1N NoName          %d#[V]#1#", 38.005f, kM4U);
  voltage_entry(b, "U max 1N NoName          %d#[V]#1#", 38.006f, kM4Umax);
  voltage_entry(b, "U min 1N NoName          %d#[V]#1#", 38.007f, kM4Umin);
  for (const Family &f : kCurrentAndPower) {
    // A recorder without reactive power lists none of its families.
    const bool reactive = f.first >= kM4Q;
    // The first variable of the family, transformer phase 1, decides for all twelve feeders.
    // Skipped families shift the entries behind them, so entries have to be found by name, not by
    // a fixed index.
    if (reactive && !b->rec[f.first]) continue;
    family(b, f);
  }
}

// The online snapshot behind the progress dialog. Either update may report
// the user's cancel; then nothing is read and every variable stays absent.
// -1 when the snapshot cannot be read.
int read_snapshot(M4Build *b) {
  const std::string title = LRST(38.001f), cancel = LRST(38.002f);
  int dialog = CreateProgressTextDialog(title.c_str(), nullptr, 0, cancel.c_str());
  bool cancelled = UpdateProgressTextDialog(dialog, LRST(38.003f), 1) == 1;
  if (UpdateProgressTextDialog(dialog, LRST(38.004f), 1) == 1) cancelled = true;
  int result = 0;
  if (!cancelled) {
    if (getonlinedata_m4(b->rec) == 0)
      b->info->buffers_freed = 0;
    else
      result = -1;
  }
  // Only a positive handle stands for an open dialog.
  if (dialog > 0) DiscardProgressTextDialog(dialog);
  return result;
}

// A first-generation feeder file stores its record times as clock ticks
// from the measurement period's start; the table holds seconds and
// fractions, as a versioned file stores them, so that the time axes, the
// interval text and the energies read one time base.
void ticks_to_seconds(M4Build *b) {
  auto *times = static_cast<uint32_t *>(b->rec[kM4Time]);
  auto *fractions = static_cast<uint32_t *>(b->rec[kM4TimeLo]);
  if (!times) return;
  uint32_t periodStart = 0;
  // Without a readable start the times count from zero.
  if (get_uint("MeasPeriodStart", 1, &periodStart) != 0) periodStart = 0;
  for (int k = 0; k < b->records; k++) {
    // The ticks are read before the same element is overwritten in place; a second pass over the
    // table would convert seconds as if they were ticks.
    const double seconds = times[k] / kDosTicksPerSecond;
    const double whole = std::floor(seconds);
    times[k] = periodStart + static_cast<uint32_t>(whole);
    // Example: 2.5 s gives whole 2 and fraction 0.5 * 2^32 = 2147483648. The remainder is below 1,
    // so the product fits 32 bits.
    if (fractions) fractions[k] = static_cast<uint32_t>(std::ldexp(seconds - whole, 32));
  }
}

// Runs after the last entry is built, since it frees the variables no entry took and then the
// table itself.
void release(M4Build *b) {
  for (int i = 0; i < kM4Variables; i++)
    if (!b->taken[i]) std::free(b->rec[i]);
  std::free(b->rec);
  b->rec = nullptr;
}

// Used before any entry is built: no variable is taken yet, so release frees all that was read.
int fail(M4Build *b) {
  release(b);
  b->info->entry_count = 0;
  SetWaitCursor(0);
  return -1;
}
}  // namespace

// Prepares the entry at the next free index, or returns null when the buffer is full. The index is
// not advanced here, so an entry that is begun but not ended is overwritten by the next one. The
// slots start with null data, which means a missing variable.
InfoBufferEntry *m4_begin_entry(M4Build *b, const char *format, int feeder, float message, int evalType, int yUnit,
                                const char *shortText, int subValues) {
  if (b->next >= kInfoBufferEntries) return nullptr;
  InfoBufferEntry *entry = &b->info->entries[b->next];
  std::memset(entry, 0, sizeof *entry);
  char text[256];
  const int id = message > 0.0f ? LRSTi(message) : 0;
  // The argument count has to match the format: feeder and id for an outgoing feeder, the id alone
  // for feeder 0.
  if (feeder > 0)
    std::snprintf(text, sizeof text, format, feeder, id);
  else
    std::snprintf(text, sizeof text, format, id);
  // At most 88 characters are stored.
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(kEntryHeaderText));
  std::memcpy(entry->text, text, length);
  entry->text[length] = '\0';
  std::snprintf(entry->unit_group, sizeof entry->unit_group, "%s", shortText);
  entry->data_type = kValueType;
  entry->eval_type = static_cast<int16_t>(evalType);
  entry->values_per_record = 1;
  entry->y_unit = yUnit;
  entry->slot_count = static_cast<uint16_t>(subValues);
  // Record count, element size of 4 bytes, no data yet.
  for (int s = 0; s < subValues; s++) entry->slots[s] = {b->records, 4, nullptr};
  // The labels follow the kind being prepared, not the one the buffer held.
  get_mapping_names(b->kind, entry->text, 0, entry->buffer_captions, entry->description, entry->feeder_unit);
  return entry;
}

// Completes an entry: the name is updated according to the missing variables, and only the
// advanced index makes the entry count.
void m4_end_entry(M4Build *b, InfoBufferEntry *entry, int missing) {
  update_auswertname(entry->text, missing);
  b->next++;
}

// Zero-filled values for one slot. At least one element is requested, so a pass without records
// does not ask for an empty block. The result is null when out of memory.
float *m4_new_values(const M4Build *b) {
  const unsigned n = b->records > 0 ? static_cast<unsigned>(b->records) : 1u;
  return static_cast<float *>(callocmy(n, sizeof(float)));
}

// The old contents are released first, so even a failed call leaves the buffer without its former
// entries. A cancelled snapshot is no failure: it returns 0 with entries whose data are null.
int m4_prep(InfoBuffer *info, int kind, double tStart, double tEnd, int availabilityOnly, const char *text) {
  if (!info) return -1;
  dealloc_data_buf(info);
  M4Build b{};
  b.info = info;
  b.kind = kind;
  b.availability = availabilityOnly;
  b.text = text;
  b.rec = static_cast<void **>(callocmy(kM4Variables, sizeof(void *)));
  if (!b.rec) {
    info->entry_count = 0;
    return -1;
  }
  b.formula = CheckPowerFactorFormula(0);

  if (kind == kKindM4) {
    // Sixteen bytes per name suffice: the longest, nominalVoltage, takes 14 and its blank one
    // more.
    static char names[kM4Variables * 16];
    unsigned short elements[kM4Variables];
    request(names, sizeof names, elements);
    char version[32] = "";
    PrepLoaderFn loader = PrepFrame_Loader();
    loader(get_src_index_struct(), names, elements, b.rec, tStart, tEnd, kind, &b.records, availabilityOnly ? 0 : -1,
           version, nullptr);
    // Zero records end a normal read, while an availability pass goes on, as it needs only the
    // entries and not their values.
    if (b.records <= 0) {
      b.records = 0;
      if (!availabilityOnly) return fail(&b);
    }
    // An empty version marks the file whose times are ticks; they must be converted before the
    // interval text below reads them.
    if (version[0] == '\0') ticks_to_seconds(&b);
  } else if (kind == kKindRT4) {
    // A snapshot is a single record, and the count must be set before the entries copy it into
    // their slots.
    b.records = 1;
    if (read_snapshot(&b) != 0) return fail(&b);
  }

  info->diagram_text[0] = '\0';
  if (b.rec[kM4Time] && b.rec[kM4TimeLo])
    compute_interval_from_time(b.rec[kM4Time], static_cast<const unsigned *>(b.rec[kM4TimeLo]), b.records,
                               info->diagram_text);

  measured_entries(&b);
  m4_derive(&b);

  // Must follow m4_derive, which works on the same build and its table.
  release(&b);
  info->entry_count = b.next;
  SetWaitCursor(0);
  info->buffers_freed = 0;
  info->file_type_kind = static_cast<int16_t>(kind);
  info->span_start = tStart;
  info->span_end = tEnd;
  return 0;
}
