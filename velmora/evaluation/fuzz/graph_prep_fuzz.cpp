// Info-buffer entries as a measurement's files may leave them (any info
// text, evaluation and data type, record width, slot counts and values)
// through every graph preparation and x axis of one entry: none may read
// outside a slot or write outside the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cvi_userint.h"
#include "evaluation/data_prep_bars.h"
#include "evaluation/data_prep_series.h"
#include "evaluation/data_prep_ui.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/value_axes.h"
#include "shell/custom_memory.h"

namespace {

struct Reader {
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
};

int g_panel = 0;

void entry_from(Reader &in, InfoBuffer *b, int e) {
  InfoBufferEntry &entry = b->entries[e];
  std::memset(entry.text, ' ', 25);
  for (int i = 25; i < kInfoEntryText - 1; i++) entry.text[i] = static_cast<char>(in.byte());
  const int8_t types[] = {1, 2, 3, 4, 5, 9, 10, 11, 14, 15, 16, 22, 99};
  entry.eval_type = types[in.byte() % sizeof types];
  entry.data_type = static_cast<int16_t>(in.byte() % 2 ? 3 : 2);
  entry.values_per_record = static_cast<uint16_t>(in.byte() % 60);
  entry.header_kind = static_cast<int16_t>(in.byte() % 6);
  entry.slot_count = static_cast<uint16_t>(in.byte() % 8);
  const int width = entry.values_per_record > 0 ? entry.values_per_record : 1;
  for (int s = 0; s < entry.slot_count && s < kInfoBufferSlots; s++) {
    const int records = in.byte() % 6;
    // Elements of any width a list may name: a value, a pair of a time word
    // and a value, or narrower than the type's walk.
    const int sizes[] = {2, 4, 6, 8};
    const int size = sizes[in.byte() % 4];
    if (records == 0) continue;
    // Exactly the bytes the slot says it holds: rows of values hold one
    // element per value.
    const size_t bytes = static_cast<size_t>(records) * width * size;
    char *values = static_cast<char *>(callocmy(static_cast<unsigned>(bytes), 1));
    for (size_t i = 0; i < bytes; i++) values[i] = static_cast<char>(in.byte());
    entry.slots[s] = {records, size, values};
  }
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
  SetCtrlVal(g_panel, 25, in.byte() % 2);
  const int list[] = {0, 1, 2, 5, 50, 51, 100, 103, 150, 151};
  HarmonicList_SetSelectedValue(list[in.byte() % 10]);
  b->entry_count = 2;
  entry_from(in, b, 0);
  entry_from(in, b, 1);
  const uint16_t selection[3] = {static_cast<uint16_t>(in.byte() % 3), static_cast<uint16_t>(in.byte() % 3),
                                 static_cast<uint16_t>(in.byte() % 10)};

  using Prep = int (*)(InfoBuffer *, const uint16_t *, gr_prep_data *);
  for (Prep prep : {data_prepXT, data_prepP, data_prepRmsBar, data_prepMaxBar, data_prepUI}) {
    gr_prep_data *r = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
    ini_gr_prep_data(r);
    prep(b, selection, r);
    if (prep == data_prepUI) {
      // The caller's x array: room for the slot's records of whole rows.
      std::free(r->values[0]);
      r->values[0] = callocmy(6 * 60 + 1, sizeof(float));
      r->count[0] = 5;
      xaxisUI(r, b, selection);
      // A refused voltage curve leaves no curve count; the x array is ours.
      if (r->curve_count < 1) r->curve_count = 1;
    }
    Free_gr_prep_data(r);
  }
  dealloc_data_buf(b);
  std::free(b);
  return 0;
}
