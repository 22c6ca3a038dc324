// The older logger family's report panel ("TALLYPROTOK"): built (or reused
// with fresh report data) for the evaluation span, it owns its record and
// shows the preparation's bar chart; the export builds it without showing.
#include <cstring>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_pages.h"
#include "en50160_report_panel.h"
#include "en50160_services.h"
#include "en50160_weekly.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"

namespace {

enum { kExportMode = 5, kDeviceText = 16, kPhaseTwoDrop = 10 };

// The text is a message number; it is turned into the label by LRST when the panel is loaded.
struct Label {
  int control;
  float text;
};
const Label kLabels[] = {{2, 54.009f},  {3, 54.010f},  {4, 54.011f},  {5, 54.012f},  {6, 54.004f},
                         {7, 54.002f},  {8, 54.001f},  {9, 54.005f},  {10, 54.003f}, {11, 54.006f},
                         {12, 54.007f}, {13, 54.008f}, {34, 54.013f}, {17, 54.014f}, {35, 54.015f}};
// These buttons carry the record as callback data, so the pointers must be renewed whenever the
// panel gets a new record.
const int kRecordButtons[] = {13, 5, 6, 11, 10, 9, 8, 12};
// Channel names: phase 1, 2 and 3 of the five groups.
const int kPhaseNames[3][5] = {{18, 20, 23, 26, 29}, {19, 22, 24, 27, 30}, {32, 33, 25, 28, 31}};

// The panel's callback data is the pointer to the record it owns; the result is null when none is
// attached.
en50160_datastruct *panelRecord(int panel) {
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  return static_cast<en50160_datastruct *>(data);
}

void deviceText(int panel) {
  int deviceType = 0;
  const char *text = "";
  // The field is written in every case, so a reused panel loses an earlier text: it is empty
  // unless the device type can be read and is 4.
  if (get_int("DeviceType", 1, &deviceType) == 0 && deviceType == 4)
    text = LRST(use_flagged_data() == 1 ? 54.020f : 54.021f);
  SetCtrlVal(panel, kDeviceText, text);
}

void channelNames(int panel) {
  char captions[4][kEn50160CaptionSize] = {};
  KanalBeschriftungErmitteln(captions);
  for (int p = 0; p < 3; ++p)
    for (int control : kPhaseNames[p]) {
      SetCtrlVal(panel, control, captions[p]);
      SetCtrlAttribute(panel, control, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT);
    }
  int top = 0, lineToLine = 0;
  // The drop is measured from the first phase's name, which is not moved here. Repeated calls on a
  // reused panel therefore do not add up.
  GetCtrlAttribute(panel, kPhaseNames[0][0], ATTR_TOP, &top);
  if (get_int("FLICKER_HARM_VERKETTET", 1, &lineToLine) != 0) lineToLine = 0;
  // Line-to-line names are longer: the middle ones step down to stay clear.
  for (int control : kPhaseNames[1]) SetCtrlAttribute(panel, control, ATTR_TOP, top + (lineToLine ? kPhaseTwoDrop : 0));
}

}  // namespace

// Returns the panel handle, or a negative value if no panel could be made. The mode goes on to the
// preparation as its report kind, and the panel is displayed only for show = 1.
int EN50160_PanelEvaluationTypTallbox_Laden(int mode, int show) {
  double begin = 0.0, end = 0.0;
  EN50160_CompareTimepan(nullptr, &begin, &end);
  int panel = PanelCollection_ExistPanel("TALLYPROTOK");
  const bool open = panel > 0;
  // The new record is made before the old one is touched, so if this fails an open panel keeps its
  // data and stays usable.
  en50160_datastruct *record = EN50160_NewRecord();
  if (!record) return open ? panel : -1;
  if (open) {
    en50160_datastruct *old = panelRecord(panel);
    // The pointer is taken off the panel before the record is freed, so the panel does not refer
    // to freed memory in between.
    SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
    EN50160_FreeRecord(old);
  } else {
    panel = MyLoadPanel(0, "proto_m.uir", kTallyPanelId, 0);
    if (panel < 0) {
      EN50160_FreeRecord(record);
      return panel;
    }
    // The callback and labels belong to the panel and not to its data, so they are set only on a
    // fresh load.
    InstallPanelCallback(panel, EN50160_ReportPanelDiscarded, nullptr);
    for (const Label &l : kLabels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRST(l.text));
  }
  // The preparation finds its panel through the record, so this must be set before it is called.
  record->panel = panel;
  deviceText(panel);
  channelNames(panel);
  // On a reused panel the buttons still point to the freed record until this loop has run.
  for (int button : kRecordButtons) SetCtrlAttribute(panel, button, ATTR_CALLBACK_DATA, record);
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(record));
  // A plot handle of -1 removes all plots; without this a reused chart would show the old bars
  // beneath the new ones.
  DeleteGraphPlot(panel, kTallyChart, -1, VAL_IMMEDIATE_DRAW);
  // The event statistics count the phases of the list the preparation loads.
  SetCtrlVal(panel, kTallyPhaseSet, EN50160_PhaseSetSwitch(messystemflag, mode, 4));
  // The result is not used: a panel whose data could not be loaded is still returned and shown,
  // with its statistics buttons dimmed.
  wochenprotokoll_prepTallybox(record, begin, end, mode);
  if (show == 1) {
    if (open) {
      DisplayPanel(panel);
    } else {
      MyDisplayPanel(panel, 0, 0, 0);
    }
  }
  return panel;
}

int wochenprotokollTallybox(int, int control, int event, void *, int, int) {
  // The number of the clicked control is itself the mode, so renumbering the controls would change
  // which report is built.
  if (event == EVENT_COMMIT) EN50160_PanelEvaluationTypTallbox_Laden(control, 1);
  return 0;
}
