// Event records and event entries as a measurement's files may leave them
// (any channel byte, id, time words, value, NaN or infinite durations,
// slots shorter than the channel slot, info texts of any shape) through the
// CBEMA preparation and the event graphs: no read or write outside a slot,
// a staging array or a diagram, and nothing left allocated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/cbema_prep.h"
#include "evaluation/prep_frame.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_records.h"
#include "shell/custom_memory.h"
#include "views/event_graph_prep.h"

namespace {

struct Reader {
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() { return static_cast<uint32_t>(byte() | byte() << 8 | byte() << 16 | static_cast<uint32_t>(byte()) << 24); }
  template <typename T>
  T raw() {
    uint8_t bytes[sizeof(T)];
    for (uint8_t &b : bytes) b = byte();
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
};

// Bytes per record of the event file's variables.
const int kSizes[19] = {128, 128, 128, 4, 4, 4, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 1, 1, 4};

// The records the stand-in loader hands out for one input.
struct Records {
  int count = 0;
  bool present[19] = {};
  std::vector<uint8_t> bytes[19];
  char version[9] = "";
};
Records g_records;

int loader(IndexDat *, const char *, const unsigned short *, void **results, double, double, int, int *records,
           int, char *version, int *sizes) {
  for (int i = 0; i < 19; i++) {
    if (!g_records.present[i]) continue;
    results[i] = callocmy(static_cast<unsigned>(g_records.bytes[i].size() + 1), 1);
    if (sizes) sizes[i] = kSizes[i];
    // An empty vector may hold no array at all: nothing to copy then.
    if (!g_records.bytes[i].empty())
      std::memcpy(results[i], g_records.bytes[i].data(), g_records.bytes[i].size());
  }
  *records = g_records.count;
  std::memcpy(version, g_records.version, 9);
  return 19;
}

void read_records(Reader &in) {
  g_records = Records();
  g_records.count = in.byte() % 24;
  if (in.byte() % 2) std::memcpy(g_records.version, "20100101", 9);
  const uint32_t missing = in.word();
  for (int i = 0; i < 19; i++) {
    g_records.present[i] = (missing >> i & 1) == 0 || in.byte() % 4 != 0;
    g_records.bytes[i].resize(static_cast<size_t>(g_records.count) * kSizes[i]);
    if (i >= 12)
      for (uint8_t &b : g_records.bytes[i]) b = in.byte();
  }
  // Ids mostly of the view's kinds, so their entries fill.
  const uint8_t ids[] = {'U', 'E', 'K', 'L', 'V', 'F', 'M', 'N', 'f', 'e', 'x', 'k', 51, 'c'};
  for (uint8_t &b : g_records.bytes[16]) b = b % 4 ? ids[b % sizeof ids] : b;
}

// An event entry of any shape: the info text, the types, the four slots
// with counts of their own.
void event_entry(Reader &in, InfoBuffer *b, int e) {
  InfoBufferEntry &entry = b->entries[e];
  const char *const names[] = {"event_ID_U", "event_ID_sinusgrenz", "event_ID_trans", "event_ID_mwuntrgren",
                               "event_ID_flanke", "x"};
  std::memset(entry.text, ' ', 25);
  // The name's first five characters, or all of a shorter one.
  const char *name = names[in.byte() % 6];
  std::memcpy(entry.text, name, std::min<size_t>(5, std::strlen(name)));
  for (int i = 25; i < kInfoEntryText; i++) entry.text[i] = static_cast<char>(in.byte());
  if (in.byte() % 2) entry.text[kInfoEntryText - 1] = '\0';
  const int16_t types[] = {17, 18, 19, 20, 25, 0};
  entry.eval_type = types[in.byte() % 6];
  const int32_t memberships[] = {0, 100, 200, 700, 800, 900};
  entry.y_unit = memberships[in.byte() % 6];
  entry.slot_count = 5;
  const int sizes[4] = {4, 8, 8, 1};
  for (int s = 0; s < 4; s++) {
    const int n = in.byte() % 48;
    if (n == 0 && in.byte() % 2) continue;
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * sizes[s]);
    for (uint8_t &x : bytes) x = in.byte();
    void *data = callocmy(static_cast<unsigned>(bytes.size() + 1), 1);
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    entry.slots[s] = {n, sizes[s], data};
  }
}

void free_buffer(InfoBuffer *b) {
  for (InfoBufferEntry &e : b->entries)
    for (InfoBufferSlot &s : e.slots) freeNULL(&s.data);
  std::free(b);
}

void close_panel(int panel) {
  if (panel < 0) panel = -panel;
  if (panel > 0) graph_close(panel);
  for (int role = 1; role <= 3; role++) graph_state.icon_graphpanel[role] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
#ifdef VELMORA_UIR_DIR
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
#endif
    PrepFrame_SetLoader(loader);
    Graph_RegisterCallbacks();
    ready = true;
  }
  Reader in{data, size};
  messystemflag = in.byte() % 6;
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 1);

  // Records through the CBEMA preparation, then its entries drawn.
  read_records(in);
  auto *cbema = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  if (cbema_prep(cbema, 4, 0.0, 1e10) == 0) {
    for (uint16_t e = 4; e < kCbemaEntries; e++) {
      int addPlots = 0;
      close_panel(gr_prep_ereign(0, cbema, &e, &addPlots));
    }
    free_buffer(cbema);
  }

  // An event list entry of any shape, with or without a header entry.
  auto *b = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  b->file_type_kind = static_cast<int16_t>(in.byte() % 2 ? 14 : 4);
  b->span_start = in.raw<double>();
  b->span_end = in.raw<double>();
  b->entry_count = 5;
  if (in.byte() % 2) b->entries[0].text[0] = 'H';
  event_entry(in, b, 4);
  uint16_t e = static_cast<uint16_t>(in.byte() % 2 ? 4 : in.byte());
  int addPlots = 0;
  close_panel(gr_prep_ereign(0, b, &e, &addPlots));
  free_buffer(b);
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 0);
  return 0;
}
