// Event entries as a measurement's files may leave them (any info text,
// value kind, file type, measuring system, code bytes and slot sizes)
// through the event-table preparation and the fill of a table: none may
// read outside a slot or write outside the record's rows and cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "graph/tab_prep.h"
#include "graph/table_fill.h"
#include "graph/table_operations.h"

namespace {

struct Reader {
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

int g_panel = 0, g_table = 0;

void entry_from(Reader &in, InfoBuffer *b, int e) {
  InfoBufferEntry &entry = b->entries[e];
  // The whole text, without a terminator when the input says so.
  for (int i = 0; i < kInfoEntryText; i++) entry.text[i] = static_cast<char>(in.byte());
  const int16_t kinds[] = {17, 18, 19, 20, 21, 24, 25, 0, -1};
  entry.eval_type = kinds[in.byte() % (sizeof kinds / sizeof kinds[0])];
  entry.slot_count = 5;
  const int n = in.byte() % 40;
  for (int s = 0; s < 5; s++) {
    // Slots may hold fewer values than the events, or narrower ones.
    const int count = in.byte() % 3 == 0 ? in.byte() % 40 : n;
    const int sizes[] = {1, 4, 8};
    const int size = s == 3 ? 1 : sizes[in.byte() % 3];
    if (count == 0) continue;
    auto *values = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(count) * size));
    for (int i = 0; i < count * size; i++) values[i] = in.byte();
    entry.slots[s] = {count, size, values};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!g_panel) {
    g_panel = NewPanel(0, "table", 0, 0, 300, 600);
    // The fill writes into control 2 of its window.
    for (int c = NewCtrl(g_panel, CTRL_TABLE, "", 0, 0); c > 0 && c < 2;) c = NewCtrl(g_panel, CTRL_TABLE, "", 0, 0);
    g_table = 2;
    InsertTableColumns(g_panel, g_table, -1, kTableColumns, VAL_CELL_STRING);
  }
  Reader in{data, size};
  auto *b = static_cast<InfoBuffer *>(std::calloc(1, sizeof(InfoBuffer)));
  const int16_t fileTypes[] = {3, 4, 12, 13, 15};
  b->file_type_kind = fileTypes[in.byte() % 5];
  for (char &c : b->file_version) c = static_cast<char>(in.byte() % 4 ? 0 : 'V');
  messystemflag = in.byte() % 6;
  b->entry_count = 2;
  entry_from(in, b, 0);
  entry_from(in, b, 1);

  table_datastruct *td = constructor_table_datastruct(b->file_type_kind);
  if (td) {
    if (in.byte() % 2) realloc_table_datastruct(td, 1 + in.byte() % 8);  // a record the caller shrank
    for (int16_t e = 0; e < 2; e++) table_prep_ereign(td, 0, b, &e);
    int rows = 0;
    GetNumTableRows(g_panel, g_table, &rows);
    if (rows < td->count) InsertTableRows(g_panel, g_table, -1, td->count - rows, VAL_CELL_STRING);
    table(g_panel, td, 0, nullptr, in.byte() % 2);
    free_table_datastruct(&td);
  }
  for (int e = 0; e < 2; e++)
    for (auto &slot : b->entries[e].slots) std::free(slot.data);
  std::free(b);
  messystemflag = 0;
  return 0;
}
