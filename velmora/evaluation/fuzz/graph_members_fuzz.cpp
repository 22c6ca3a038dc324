// Buffers as a measurement's files may leave them (record times, entries of
// any type, width and slot counts, named channels and spectra, a sampling
// period) through the day profile, the weekday and feeder bars, the
// spectra, the symmetrical components and the phasor: none may read outside
// a slot or an entry, or write outside the record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_userint.h"
#include "evaluation/data_prep_day.h"
#include "evaluation/data_prep_feeders.h"
#include "evaluation/data_prep_phasor.h"
#include "evaluation/data_prep_sequences.h"
#include "evaluation/data_prep_spectra.h"
#include "shell/custom_memory.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"

namespace {

struct Reader {
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

int g_panel = 0;
const char *const kNames[] = {"Time",   "Kanal1", "Kanal2", "Kanal5", "Kanal6",     "Spect1", "Spect2",
                              "Sppow1", "Sppow2", "UL1",    "UL2",    "Sampletime", "PRms"};
const int kNameCount = sizeof kNames / sizeof kNames[0];

void entry_from(Reader &in, InfoBuffer *b, int e) {
  InfoBufferEntry &entry = b->entries[e];
  char info[40];
  for (int i = 0; i < 39; i++) info[i] = static_cast<char>(in.byte() % 2 ? '#' : '0' + in.byte() % 10);
  info[39] = '\0';
  std::snprintf(entry.text, sizeof entry.text, "%-25s%s", e == 0 ? "Time" : kNames[in.byte() % kNameCount], info);
  const int8_t types[] = {1, 2, 4, 5, 10, 15, 21, 22, 99};
  entry.eval_type = types[in.byte() % sizeof types];
  entry.data_type = static_cast<int16_t>(in.byte() % 2 ? 3 : 2);
  entry.values_per_record = static_cast<uint16_t>(in.byte() % 4);
  entry.slot_count = static_cast<uint16_t>(in.byte() % 7);
  for (int s = 0; s < entry.slot_count && s < kInfoBufferSlots; s++) {
    // Up to 80 records of values of 1 to 8 bytes (time words, samples,
    // complex lines); the fillers allocate whole records, room enough for
    // a record of pairs of any width.
    const int records = in.byte() % 81;
    const int size = 1 << (in.byte() % 4);
    if (records == 0) continue;
    const size_t bytes = static_cast<size_t>(records) * 8 * (entry.values_per_record + 1);
    char *values = static_cast<char *>(callocmy(static_cast<unsigned>(bytes), 1));
    for (size_t i = 0; i < bytes; i++) values[i] = static_cast<char>(in.byte());
    entry.slots[s] = {records, size, values};
  }
}

gr_prep_data *new_record() {
  gr_prep_data *r = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  ini_gr_prep_data(r);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!g_panel) {
    g_panel = NewPanel(0, "eval", 0, 0, 300, 300);
    for (int c = NewCtrl(g_panel, CTRL_NUMERIC, "", 0, 0); c < 25;) c = NewCtrl(g_panel, CTRL_NUMERIC, "", 0, 0);
  }
  Reader in{data, size};
  InfoBuffer *b = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  b->eval_panel = g_panel;
  const int16_t kinds[] = {2, 3, 6, 7, 8, 11, 12, 13, 17};
  b->file_type_kind = kinds[in.byte() % sizeof kinds / sizeof kinds[0]];
  g_CosPhiSkalierung = in.byte() % 2;
  SetCtrlVal(g_panel, kEvalPanelPhasorOrder, in.byte() % 12);
  for (int d = 0; d < kFeederEntries; d++) *get_m4_aktiv(d) = in.byte() % 2;
  b->entry_count = 2 + in.byte() % 14;
  for (int e = 0; e < b->entry_count; e++) entry_from(in, b, e);
  uint16_t selection[kFeederEntries];
  for (uint16_t &s : selection) s = static_cast<uint16_t>(in.byte() % 20);
  int16_t weekdays[kWeekdays];
  for (int16_t &w : weekdays) w = static_cast<int16_t>(in.byte() % 3);
  const int mode = in.byte() % 3, part = 2 + in.byte() % 4, component = 26 + in.byte() % 5;

  gr_prep_data *r = new_record();
  data_prep_day(b, selection, weekdays, r, mode);
  Free_gr_prep_data(r);
  using Prep = int (*)(InfoBuffer *, const uint16_t *, gr_prep_data *);
  for (Prep prep : {data_prepDAYBar, data_prepAbgangBar, data_prepFFTbar, data_prepPhasor}) {
    r = new_record();
    prep(b, selection, r);
    Free_gr_prep_data(r);
  }
  r = new_record();
  data_prepFFTLeistung(b, selection, r, part);
  Free_gr_prep_data(r);
  r = new_record();
  data_prepSymetrBar(b, selection, r, component);
  Free_gr_prep_data(r);
  dealloc_data_buf(b);
  std::free(b);
  return 0;
}
