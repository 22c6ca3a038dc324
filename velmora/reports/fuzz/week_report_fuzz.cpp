// The EN 50160 week's files of any shape (cut at any byte, a count or a
// length word changed, an appendix line removed or changed) from loading
// through the weekly preparation, the report's kernels and tables into its
// ASCII document. A file that does not hold what it promises is refused;
// nothing is read past a loaded array. Input: the files of
// evaluation/fuzz/measurement_set_input.h, tags 0 EN, 1 ENI, 2 CUT, 3 CUI,
// 4 the limits definition (the report's keys as the PC keeps them, see
// measurement_set::install_definition; without it the kept week's).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "evaluation/fuzz/measurement_set_input.h"
#include "evaluation/index_dat.h"
#include "fuzz_scratch.h"
#include "reports/en50160_record.h"
#include "reports/en50160_report.h"
#include "reports/en50160_report_panel.h"
#include "reports/en50160_weekly.h"
#include "reports/wordrpt_export.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"

namespace {

const char *const kFiles[] = {"EN", "ENI", "CUT", "CUI", "LIM"};
IndexDat g_index{};
std::string g_dir;
int g_panel = 0;

void prepare() {
  g_dir = fuzz_scratch::folder();
  cvi_set_project_dir(g_dir.c_str());
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  messystemflag = 0;
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s/enweek.def", g_dir.c_str());
  WriteAppIniFile("EXPORT", "Export_ArchivePath", g_dir.c_str(), 1);
  WriteAppIniFile("EXPORT", "TempPath", g_dir.c_str(), 1);
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", VELMORA_CONFIG_DIR, 1);
  // The report panel's buttons name the report commands, its text view the
  // export menu's callback.
  EN50160Report_RegisterCallbacks();
  WordExport_RegisterCallbacks();
  g_panel = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/protokol.uir"), kProtokollPanelId);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_dir.empty()) prepare();
  measurement_set::write_files(data, size, g_dir + "/enweek", kFiles, 5);
  const std::string limits = g_dir + "/enweek.LIM";
  measurement_set::install_definition(access(limits.c_str(), F_OK) == 0 ? limits.c_str() : WEEK_DEFINITION);
  ini_defdat_flag = 2;  // each input's layouts from its own files
  free_index_dat(&g_index);
  FileTypeChooser_SetCurrent(measurement_set::data_tags, &g_index, g_DefFileName);
  GetTimeInfo(&g_index, g_DefFileName, 0, measurement_set::index_tags, 0, 0);
  en50160_datastruct *record = EN50160_NewRecord();
  record->panel = g_panel;
  wochenprotokoll_prep(record, 0.0, 1e10, 0);
  if (record->slotCount > 0) {
    char path[260] = "";
    if (EN50160_Protokoll(kReportAscii, 0, path, record) == 0) std::remove(path);
  }
  EN50160_FreeRecord(record);
  FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
  free_index_dat(&g_index);
  return 0;
}
