// The week's RMS files (TSH/TSI, TD/TDI, TL/TLI) and event files (CUT/CUI)
// of any shape (cut at any byte, a count or a length word changed, an
// appendix line removed or changed) from loading through the RMS
// preparation with its power derivations and the harmonics preparation, and
// through the event list's preparation into the event table. Input: the
// files of evaluation/fuzz/measurement_set_input.h, tags 0 TSH, 1 TSI, 2 TD,
// 3 TDI, 4 CUT, 5 CUI, 6 TL, 7 TLI.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "evaluation/er_prep.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/fuzz/measurement_set_input.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/index_dat.h"
#include "evaluation/info_buffer.h"
#include "evaluation/rms_prep.h"
#include "fuzz_scratch.h"
#include "graph/table_operations.h"
#include "graph/table_window.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "views/ereign.h"

namespace {

const char *const kFiles[] = {"TSH", "TSI", "TD", "TDI", "CUT", "CUI", "TL", "TLI"};
enum { kTd = 1, kTl = 2, kTsh = 3, kCut = 4, kAllEvents = 3 };
IndexDat g_index{};
std::string g_dir;
int g_evalPanel = 0, g_eventPanel = 0;

void prepare() {
  namespace fs = std::filesystem;
  g_dir = fuzz_scratch::folder();
  // The program folder holds the installed variable lists.
  std::error_code ec;
  fs::copy(pq_joined_path(VELMORA_CONFIG_DIR, "/VarListDef"), g_dir + "/VarListDef",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  cvi_set_project_dir(g_dir.c_str());
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  measurement_set::install_definition(WEEK_DEFINITION);
  messystemflag = 0;
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s/enweek.def", g_dir.c_str());
  Set_ProgrammType(4);
  EventPanel_RegisterCallbacks();
  Table_RegisterCallbacks();
  g_eventPanel = LoadPanel(0, "ereignis.uir", 1);
  set_event_filter_defaults(g_eventPanel);
  g_evalPanel = NewPanel(0, "eval", 0, 0, 300, 300);
  for (int c = NewCtrl(g_evalPanel, CTRL_NUMERIC, "", 0, 0); c > 0 && c < 25;)
    c = NewCtrl(g_evalPanel, CTRL_NUMERIC, "", 0, 0);
}

InfoBuffer *new_buffer() {
  auto *info = static_cast<InfoBuffer *>(std::calloc(1, sizeof(InfoBuffer)));
  info->eval_panel = g_evalPanel;
  info->event_panel = g_eventPanel;
  info->buffers_freed = 1;
  return info;
}

void release(InfoBuffer *info) {
  dealloc_data_buf(info);
  std::free(info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_dir.empty()) prepare();
  measurement_set::write_files(data, size, g_dir + "/enweek", kFiles, 8);
  ini_defdat_flag = 2;  // each input's layouts from its own files
  free_index_dat(&g_index);
  FileTypeChooser_SetCurrent(measurement_set::data_tags, &g_index, g_DefFileName);
  GetTimeInfo(&g_index, g_DefFileName, 0, measurement_set::index_tags, 0, 0);
  for (int kind : {kTsh, kTd, kTl}) {
    InfoBuffer *info = new_buffer();
    rms_prep(info, kind, 0.0, 4294967295.0, 0);
    release(info);
    info = new_buffer();
    ob_prep(info, kind, 0.0, 4294967295.0, 0, 0);
    release(info);
  }
  InfoBuffer *events = new_buffer();
  if (ereigniss_prep(events, kCut, 0.0, 4294967295.0, 0) == 0) {
    // Every kind of the list into the event table.
    SetCtrlVal(g_eventPanel, kAllEvents, 1);
    alle_ereignisse(g_eventPanel, kAllEvents, EVENT_COMMIT, nullptr, 0, 0);
    show_events(g_eventPanel, 0, EVENT_COMMIT, events, 0, 0);
    if (TableForUpdate > 0) DiscardPanel(TableForUpdate);
    TableWindow_ResetForTests();
  }
  release(events);
  FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
  free_index_dat(&g_index);
  return 0;
}
