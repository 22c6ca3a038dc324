// The EN 50160 report in the export: the older family's report panel is
// built hidden for the evaluation span, its report written as rich text into
// the temporary folder, and every panel it opened closed again. Without the
// add-on the report files of an earlier run are removed, so that the export
// macro never picks up a report of another measurement.
#include "export_en50160.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "en50160_record.h"
#include "en50160_report.h"
#include "en50160_report_panel.h"
#include "shell/vlm695.h"

enum { kExportReportMode = 5 };  // the older family's panel as the export builds it

static void remove_earlier_reports(void) {
  char tempPath[MAX_PATHNAME_LEN] = "";
  ReadAppIniFile("EXPORT", "TempPath", tempPath, "", 0);
  for (const char *name : {"TmpEN50160.rtf", "TmpEN50160.bmp", "TmpData.txt"}) {
    char path[MAX_PATHNAME_LEN] = "";
    MakePathname(tempPath, name, path);
    errno = 0;
    if (std::remove(path) != 0 && errno != ENOENT)
      std::fprintf(stderr, "export: \"%s\" of an earlier report cannot be removed (%s)\n", path, std::strerror(errno));
  }
}

static void write_report(void) {
  int reportPanel = EN50160_PanelEvaluationTypTallbox_Laden(kExportReportMode, 0);
  if (reportPanel <= 0) {
    std::fprintf(stderr, "export: the EN 50160 report panel cannot be built; the export goes without the report\n");
    return;
  }
  void *data = nullptr;
  GetPanelAttribute(reportPanel, ATTR_CALLBACK_DATA, &data);
  en50160_datastruct *record = static_cast<en50160_datastruct *>(data);
  // -1 means the view found no template and discarded itself: closing that
  // handle again could hit a panel loaded since under the same number.
  int textView = EN50160_PanelTextProtokoll_Laden(reportPanel, record, 0);
  char scratch[MAX_PATHNAME_LEN] = "";
  if (EN50160_Protokoll(kReportWord, reportPanel, scratch, record) < 0)
    std::fprintf(stderr, "export: the EN 50160 Word report cannot be written; the export goes without it\n");
  if (textView > 0) fenster_shut(textView, 0, EVENT_COMMIT, nullptr, 0, 0);
  protokoll_shut(reportPanel, 0, EVENT_COMMIT, record, 0, 0);
}

int ExcelDatenEN50160Vorbereiten(void) {
  int addOn = 0;
  ReadAppIniFile_Integer("EXPORT", "ExportGenerator_AddEN50160", &addOn, 0);
  if (addOn == 1) write_report();
  else remove_earlier_reports();
  return 0;
}
