// Random item list files through the export generator: sections, "Item"
// keys, item lines and their parameters replayed against two set panels
// (eval_ober and eval_rms) whose records hold U1 to U3, with preparations
// that succeed, so the time-series layout runs on every readable item.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/info_buffer.h"
#include "fuzz_scratch.h"
#include "reports/export_generator.h"
#include "reports/export_protocol_object.h"
#include "shell/custom_memory.h"
#include "shell/vlm695.h"

namespace {
std::string g_dir;
int g_panels[kExportEvalSets] = {};

// Builds a new record on each call, so the two records chained to a panel share no value arrays.
InfoBuffer *record(void) {
  auto *buffer = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  buffer->file_type_kind = 1;
  const char *names[] = {"U1", "U2", "U3"};
  for (int e = 0; e < 3; e++) {
    InfoBufferEntry &entry = buffer->entries[e];
    // The name is padded to 25 characters and the rest follows directly, so "U1" is followed by 23
    // blanks.
    std::snprintf(entry.text, sizeof entry.text, "%-25s%s", names[e], "1234 50.0#[V]#1#");
    entry.eval_type = 10;
    entry.data_type = 3;
    entry.values_per_record = 1;
    auto *values = static_cast<float *>(callocmy(4, sizeof(float)));
    // Each entry gets the four values 230, 231, 232 and 233 in an array of its own.
    for (int k = 0; k < 4; k++) values[k] = 230.0f + static_cast<float>(k);
    entry.slots[0] = {4, 4, values};
    entry.slot_count = 1;
  }
  buffer->entry_count = 3;
  return buffer;
}

// Kind 2 is answered with -1 and every other kind with itself, so item lists can reach both
// outcomes.
int select_file_type(int kind) { return kind == 2 ? -1 : kind; }
// The set number can come from the random list, so it is checked before it indexes g_panels. A set
// without a panel answers 0, as an invalid number does.
int set_panel(int set) { return set >= 0 && set < kExportEvalSets ? g_panels[set] : 0; }
int no_panel(void) { return 0; }
int press(int, int, int, void *, int, int) { return 0; }
// Both outputs are written, giving a span of zero length that starts at 0.
int span(InfoBuffer *, double *begin, double *end) {
  *begin = *end = 0.0;
  return 0;
}
int sum(InfoBuffer *, const int *) { return 0; }
int prepared(InfoBuffer *, int, double, double, int, const ExportItemLine &) { return 0; }

void prepare() {
  g_dir = fuzz_scratch::folder();
  cvi_set_project_dir(g_dir.c_str());
  ExportGeneratorCalls &calls = ExportGenerator_Calls();
  calls.select_file_type = select_file_type;
  calls.set_panel = set_panel;
  calls.choice_panel = no_panel;
  calls.choose_set = press;
  calls.time_span = span;
  calls.feeder_sum = sum;
  for (int set : {2, 4, 13}) {
    calls.prepare[set] = prepared;
    g_panels[set] = NewPanel(0, "set", 0, 0, 300, 300);
    // Adds numeric controls until one with number 25 or higher is returned, so the panel offers a
    // range of control numbers to set.
    for (int c = NewCtrl(g_panels[set], CTRL_NUMERIC, "", 0, 0); c < 25;) c = NewCtrl(g_panels[set], CTRL_NUMERIC, "", 0, 0);
    // The two records hang on the panel under different names, "data" and "dimm_data", and each is
    // a separate allocation.
    ChainPanelCallback(g_panels[set], nullptr, record(), "data");
    ChainPanelCallback(g_panels[set], nullptr, record(), "dimm_data");
  }
  const std::string macro = g_dir + "/macro.xlsm";
  // The macro file is created empty; it has to exist under the configured path, but its content is
  // not provided.
  if (FILE *f = std::fopen(macro.c_str(), "wb")) std::fclose(f);
  // The setting names a fixed path, so later inputs only have to rewrite list.ini and the settings
  // stay as they are.
  WriteAppIniFile("EXPORT", "ExportGenerator_ConfigFile", (g_dir + "/list.ini").c_str(), 0);
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", macro.c_str(), 0);
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", g_dir.c_str(), 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // g_dir is empty only until prepare has run, so it also serves as the mark for the setup.
  if (g_dir.empty()) prepare();
  const std::string path = g_dir + "/list.ini";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // A null object is an accepted outcome for a list the generator cannot use; the checks apply
  // only to an object that was returned.
  ProtocolObject *object = start_protocol_server();
  if (object) {
    // Every position the writers visit is there and numbered by its item.
    if (object->processed_items > object->item_count) __builtin_trap();
    // Each position below item_count must hold an item, and its buffer count may reach
    // kProtMaxBuffers but not pass it.
    for (int i = 0; i < object->item_count; i++)
      if (!object->items[i] || object->items[i]->buffer_count > kProtMaxBuffers) __builtin_trap();
  }
  // Deletes the object obtained here, so that it does not carry over into the next input.
  if (ProtocolObject *left = NewProtocolObject()) DelProtocolObject(left);
  return 0;
}
