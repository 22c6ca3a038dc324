// The weekly EN 50160 report panel ("PROTOKOLL"): started for the evaluation
// span, it owns one report record (attached to itself and its buttons) and
// offers the report as plain text in a text view ("PROTTEXT").
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "en50160_report_panel.h"
#include "cvi_bitmap.h"
#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "en50160_report.h"
#include "en50160_services.h"
#include "en50160_weekly.h"
#include "shell/custom_memory.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/vlm695.h"

namespace {

enum {
  kTextViewPanelId = 5,
  kTextBox = 2,
  kTextViewButton = 3,
  kFlaggingNote = 35,
  kDesignMenuHeight = 21,
};

struct Label {
  int control;
  float text;
};
// Labels set when the panel is first loaded, in this order.
const Label kLabels[] = {{8, 13.116f},  {10, 13.117f}, {11, 13.118f}, {7, 13.119f}, {6, 13.120f},
                         {9, 13.121f},  {12, 13.123f}, {15, 13.124f}, {16, 13.125f}, {17, 13.126f},
                         {2, 13.127f},  {3, 13.128f},  {4, 13.129f},  {5, 13.130f}};
// The buttons that carry the record, and the five caption rows (phase 1, 2, 3).
const int kRecordButtons[] = {16, 5, 11, 7, 6, 13, 12, 10, 9, 8, 15};
const int kCaptionRows[5][3] = {{19, 21, 32}, {22, 23, 34}, {24, 25, 26}, {27, 28, 33}, {29, 30, 31}};

int definitionInt(const char *key, int fallback) {
  int v = fallback;
  if (get_int(key, 1, &v) != 0) v = fallback;
  return v;
}

// The frequency button names the share the definition asks for.
void frequencyLabel(int panel) {
  std::string label = LRST(13.122f);
  // Only option 1 asks for the 99.5 % share; any other value is the standard's 95 %.
  ReplaceAllText(&label, "#95#", definitionInt("FreqOption95", 0) == 1 ? "99.5" : "95");
  SetCtrlAttribute(panel, 13, ATTR_LABEL_TEXT, label.c_str());
}

void flaggingNote(int panel) {
  int deviceType = 0;
  const char *note = "";
  if (get_int("DeviceType", 1, &deviceType) == 0 && deviceType == 4)
    note = LRST(use_flagged_data() == 1 ? 13.149f : 13.150f);
  SetCtrlVal(panel, kFlaggingNote, note);
}

void phaseCaptions(int panel) {
  char captions[4][kEn50160CaptionSize] = {};
  KanalBeschriftungErmitteln(captions);
  for (const auto &row : kCaptionRows)
    for (int p = 0; p < 3; ++p) SetCtrlVal(panel, row[p], captions[p]);
}

void attachRecord(int panel, en50160_datastruct *record) {
  for (int button : kRecordButtons) SetCtrlAttribute(panel, button, ATTR_CALLBACK_DATA, record);
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(record));
}

en50160_datastruct *panelRecord(int panel) {
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  return static_cast<en50160_datastruct *>(data);
}

// The report panel as the renderer draws it, whole (chart, axes and
// buttons), for the Word report: the picture is as large as the panel.
void savePanelBitmap(int reportPanel) {
  char name[64] = "";
  GetPanelAttribute(reportPanel, ATTR_CONSTANT_NAME, name);
  if (std::strcmp(name, "PROTOKOLL") != 0 && std::strcmp(name, "TALLYPROTOK") != 0) return;
  char folder[kIniValueMax + 1] = "", path[kIniValueMax + 64] = "";
  ReadAppIniFile("EXPORT", "TempPath", folder, "", 0);
  MakePathname(folder, "TmpEN50160.bmp", path);
  int bitmap = 0;
  if (GetPanelDisplayBitmap(reportPanel, VAL_ENTIRE_OBJECT, MakeRect(0, 0, 0, 0), &bitmap) < 0 || bitmap <= 0) return;
  SaveBitmapToFile(path, bitmap);
  DiscardBitmap(bitmap);
}

// The whole file with its carriage returns removed; "" when it cannot be read.
std::string reportText(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return "";
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  size_t got = text.empty() ? 0 : std::fread(&text[0], 1, text.size(), f);
  std::fclose(f);
  text.resize(got);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

void labelTextView(int view, en50160_datastruct *record) {
  SetPanelAttribute(view, ATTR_TITLE, LRST(13.131f));
  SetCtrlAttribute(view, kTextViewButton, ATTR_LABEL_TEXT, LRST(13.132f));
  int bar = GetPanelMenuBar(view);
  if (bar > 0) {
    const Label menus[] = {{2, 13.133f}, {10, 13.138f}};
    const Label items[] = {{3, 13.134f}, {4, 13.135f}, {11, 13.136f}, {12, 13.137f},
                           {5, 13.139f}, {7, 13.140f}, {8, 13.141f}, {9, 13.142f}};
    for (const Label &m : menus) SetMenuBarAttribute(bar, m.control, ATTR_MENU_NAME, LRST(m.text));
    for (const Label &i : items) SetMenuBarAttribute(bar, i.control, ATTR_ITEM_NAME, LRST(i.text));
  }
  SetCtrlAttribute(view, kTextBox, ATTR_CALLBACK_DATA, record);
}

}  // namespace

int EN50160_PhaseSetSwitch(int system, int kind, int currentKind) {
  return (system == 1 || system == 3) && kind == currentKind ? 1 : 0;
}

int wochenprotokoll(int, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  double begin = 0.0, end = 0.0;
  EN50160_CompareTimepan(nullptr, &begin, &end);
  if (end <= begin) {
    // The cursors enclose no time: a report of nothing would only show
    // dimmed buttons, so the person learns what to set first.
    const std::string title = LRST(13.131f);
    MessagePopup(title.c_str(), LRST(13.162f));
    return 0;
  }
  int panel = PanelCollection_ExistPanel("PROTOKOLL");
  const bool open = panel > 0;
  en50160_datastruct *record = EN50160_NewRecord();
  if (!record) return 0;
  if (open) {
    EN50160_FreeRecord(panelRecord(panel));
  } else {
    panel = MyLoadPanel(0, "protokol.uir", kProtokollPanelId, 0);
    if (panel < 0) {
      EN50160_FreeRecord(record);
      return 0;
    }
    InstallPanelCallback(panel, EN50160_ReportPanelDiscarded, nullptr);
    for (const Label &l : kLabels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRST(l.text));
  }
  record->panel = panel;
  frequencyLabel(panel);
  flaggingNote(panel);
  phaseCaptions(panel);
  attachRecord(panel, record);
  DeleteGraphPlot(panel, kProtokollChart, -1, VAL_IMMEDIATE_DRAW);
  // The event statistics count the phases of the list the preparation loads.
  SetCtrlVal(panel, kProtokollPhaseSet, EN50160_PhaseSetSwitch(messystemflag, control, 2));
  wochenprotokoll_prep(record, begin, end, control);
  if (open) {
    DisplayPanel(panel);
  } else {
    MyDisplayPanel(panel, 0, 0, 0);
  }
  return 0;
}

int textprotokoll(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT)
    EN50160_PanelTextProtokoll_Laden(panel, static_cast<en50160_datastruct *>(callbackData), 1);
  return 0;
}

int EN50160_PanelTextProtokoll_Laden(int reportPanel, en50160_datastruct *record, int display) {
  SetWaitCursor(1);
  int view = MyLoadPanel(0, "protokol.uir", kTextViewPanelId, 0);
  if (view < 0) {
    SetWaitCursor(0);
    return -1;
  }
  labelTextView(view, record);
  char path[260] = "";
  if (EN50160_Protokoll(kReportAscii, view, path, record) < 0) {
    // Nothing to show: the view would only be an empty window left behind.
    DiscardPanel(view);
    SetWaitCursor(0);
    return -1;
  }
  std::string text = reportText(path);
  ResetTextBox(view, kTextBox, text.c_str());
  savePanelBitmap(reportPanel);
  SetCtrlAttribute(view, kTextBox, ATTR_FIRST_VISIBLE_LINE, 0);
  SetCtrlAttribute(view, kTextBox, ATTR_TEXT_SELECTION_START, 0);
  SetWaitCursor(0);
  if (display == 1) MyDisplayPanel_MenuSizeDepent(view, 0, 0, 0);
  return view;
}

int protokoll_shut(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int EN50160_ReportPanelDiscarded(int panel, int event, void *callbackData, int, int) {
  if (event != EVENT_DISCARD) return 0;
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  EN50160_FreeRecord(static_cast<en50160_datastruct *>(callbackData));
  return 0;
}
