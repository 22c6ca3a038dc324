// Random item list files through the editor: opened into the tree in both
// tree-text editions, every item renumbered once, then saved and discarded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "fuzz_scratch.h"
#include "reports/export_item_list.h"
#include "reports/export_settings.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"

namespace {
std::string g_dir;
int g_settings = 0;

void prepare() {
  g_dir = fuzz_scratch::folder();
  cvi_set_project_dir(g_dir.c_str());
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  // The callbacks are registered before LoadPanel, because the panel file refers to them by name.
  ExportSettings_RegisterCallbacks();
  g_MainPanelHandle = NewPanel(0, "main", 0, 0, 600, 800);
  g_settings = LoadPanel(0, "vlm695.uir", kProto2Panel);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_dir.empty()) prepare();
  const std::string path = g_dir + "/list.ini";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // The input's length picks the edition: 7 bytes give type 2, 8 bytes type 1.
  Set_ProgrammType(size % 2 ? 2 : 1);
  SetCtrlVal(g_settings, kProto2ConfigFile, path.c_str());
  // Only a list the editor opened, reported by 0, is renumbered and closed; a refused one leaves
  // nothing to save.
  if (Proto_2_Editor(g_settings, kProto2Editor, EVENT_COMMIT, nullptr, 0, 0) == 0) {
    const int records = update_tree_struct(nullptr, 0, 0);
    // The renumbering stops after three items, which bounds the work per input: of 5 records,
    // items 1, 2 and 3 are visited.
    for (int n = 1; n <= records && n <= 3; n++) update_tree_struct(nullptr, -1, n);
    // Queued before close_proto, whose file dialog takes this answer; if saving fails, quit_proto
    // closes the editor instead.
    cvi_test_queue_popup_answer(VAL_EXISTING_FILE_SELECTED, (g_dir + "/saved.ini").c_str());
    if (close_proto(g_MainPanelHandle, 3, EVENT_COMMIT, nullptr, 0, 0) != 0)
      quit_proto(g_MainPanelHandle, 4, EVENT_COMMIT, nullptr, 0, 0);
  }
  // Drops an answer no dialog has used, which the next input would otherwise receive.
  cvi_test_clear_popups();
  return 0;
}
