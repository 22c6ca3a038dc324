// Layout "A" of the EN 50160 result pages: the panel prepared from its four
// layout parameters, the extended-display switch remembered in "program.ini",
// the share, limit and extreme cells every page fills, and the placement of
// a new page after the one shown last.
#include "en50160_result_panel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_kernels.h"
#include "en50160_pages.h"
#include "evaluation/time_base_offset.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

// A page starts in Panel_EN50160_A_Laden, which loads the panel without showing it, writes its
// texts, hides the controls its layout does not use and ends in ExtremWerteAnzeigen, which sets
// the height. The cells are then filled through the limit, share and extreme functions, and
// EN50160_ShowPage displays the result. The control tables are indexed by phase, but the hide
// lists repeat the same numbers literally, so renumbering a control means changing both.
// EN50160_LastPagePanel is the state that pages share in memory.
const int kPageAShare[3] = {21, 19, 6};
const int kPageACount[3] = {9, 8, 7};
const int kPageAShareText[3] = {34, 33, 32};
const int kPageAColumnHead[3] = {44, 45, 46};
// The three groups are value, time and unit, each by phase: phase 1 of the low row is value 22,
// time 15 and unit 38.
const PageARow kPageALowRow = {{22, 18, 14}, {15, 12, 10}, {38, 41, 43}};
const PageARow kPageAHighRow = {{23, 20, 16}, {17, 13, 11}, {37, 40, 42}};

int EN50160_LastPagePanel = -1;

namespace {

const char kIniSection[] = "EN50160";
const char kIniKey[] = "Panel_EN50160_A_ExtendedDisplay";

// The two single-column layouts differ only in whether the low row keeps its time.
enum { kLayoutThreeColumns = 0, kLayoutNoLowDetail = 1, kLayoutSingleNoLowTime = 2, kLayoutSingle = 3 };

void hide(int panel, std::initializer_list<int> controls) {
  for (int c : controls) SetCtrlAttribute(panel, c, ATTR_VISIBLE, 0);
}

int ctrlInt(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

std::string legendText(int kind) {
  std::string text;
  switch (kind) {
    case 0: return LRST(13.004f);
    case 1:
    case 3:
      text = LRST(13.005f);
      // Kinds 1 and 3 share one message in which the placeholder "#95#" becomes the percentage, so
      // translated texts must keep it.
      ReplaceAllText(&text, "#95#", kind == 1 ? "95" : "99.5");
      return text;
    case 2: return LRST(13.006f);
    default: return LRST(13.003f);
  }
}

void applyExtremeLayout(int panel, int layout) {
  // These are the units and times of the low row; its values 22, 18 and 14 stay visible.
  if (layout == kLayoutNoLowDetail) hide(panel, {38, 41, 43, 15, 12, 10});
  if (layout == kLayoutSingleNoLowTime || layout == kLayoutSingle) {
    // Removes phases 2 and 3 from both rows along with the column heads, leaving the phase 1
    // controls.
    hide(panel, {20, 16, 18, 14, 40, 42, 41, 43, 13, 11, 12, 10, 44, 45, 46});
    if (layout == kLayoutSingleNoLowTime) hide(panel, {15});
    // The single column ends the extended display just below its low row.
    int low = kPageALowRow.value[0];
    // The height counts from the frame's own top. A low row at 120 with height 20 in a frame that
    // starts at 100 gives 120 + 20 - 100 + 10 = 50.
    int height = ctrlInt(panel, low, ATTR_TOP) + ctrlInt(panel, low, ATTR_HEIGHT) -
                 ctrlInt(panel, kPageAExtendedFrame, ATTR_TOP) + 10;
    SetCtrlAttribute(panel, kPageAExtendedFrame, ATTR_HEIGHT, height);
  }
}

// "12", "-3" as numbers; text that does not start as a number gives 0.
int decimalSetting(const char *text) {
  char *end = nullptr;
  long value = std::strtol(text, &end, 10);
  // strtol stops at the first character that does not fit, so "1x" still gives 1.
  return end == text ? 0 : static_cast<int>(value);
}

}  // namespace

int Panel_EN50160_A_Laden(const char *title, int columns, int extremeLayout, int legendKind, int noExtendedDisplay) {
  int panel = MyLoadPanel(0, "protokol.uir", kPageAPanelId, 0);
  // A negative handle goes back to the caller before any control is touched.
  if (panel < 0) return panel;
  for (int c : kPageACount) SetCtrlVal(panel, c, 0);
  SetPanelAttribute(panel, ATTR_TITLE, title);
  SetCtrlAttribute(panel, kPageASwitch, ATTR_LABEL_TEXT, LRST(13.001f));
  char names[4][kEn50160CaptionSize];
  KanalBeschriftungErmitteln(names);
  // The single share column is the middle one, controls 19, 33 and 8, whereas a single extreme
  // column keeps the controls of phase 1.
  if (columns == 1) hide(panel, {21, 6, 34, 32, 9, 7});
  SetCtrlVal(panel, kPageAHeading, LRST(13.002f));
  for (int c = 0; c < 3; ++c) {
    SetCtrlAttribute(panel, kPageAShare[c], ATTR_LABEL_TEXT, names[c]);
    SetCtrlAttribute(panel, kPageACount[c], ATTR_LABEL_TEXT, names[c]);
    SetCtrlVal(panel, kPageAColumnHead[c], names[c]);
    SetCtrlVal(panel, kPageAShareText[c], LRST(13.003f));
  }
  SetCtrlVal(panel, kPageALegend, legendText(legendKind).c_str());
  SetCtrlVal(panel, kPageAText, LRST(13.007f));
  SetCtrlVal(panel, kPageATimeHeading, LRST(13.008f));
  applyExtremeLayout(panel, extremeLayout);
  // The 95 % views show values that have no single time.
  if (legendKind == 1 || legendKind == 3) hide(panel, {kPageATimeHeading, 15, 12, 10, 17, 13, 11});
  SetCtrlAttribute(panel, kPageAFrame, ATTR_LABEL_TEXT, LRST(13.009f));
  // This must follow applyExtremeLayout, because the panel height is taken from the extended frame
  // that it may have shortened.
  if (noExtendedDisplay == 1) {
    SetCtrlAttribute(panel, kPageASwitch, ATTR_VISIBLE, 0);
    SetCtrlVal(panel, kPageASwitch, 0);
    // The last argument keeps the forced "off" out of the ini file, so the user's choice for other
    // pages survives.
    ExtremWerteAnzeigen(panel, kPageASwitch, EVENT_COMMIT, nullptr, 0, 1);
  } else {
    ExtremWerteAnzeigen(panel, kPageASwitch, EVENT_COMMIT, nullptr, 1, 0);
  }
  return panel;
}

// It has the form of a control callback, and the two event-data arguments serve as restore and
// keepSetting. That lets the loader call it directly with EVENT_COMMIT.
int ExtremWerteAnzeigen(int panel, int, int event, void *, int restore, int keepSetting) {
  if (event != EVENT_COMMIT) return 0;
  if (restore == 1) {
    char text[kIniValueMax + 1] = "";
    ReadAppIniFile(kIniSection, kIniKey, text, "", 0);
    // Any number other than 0 counts as on; text that is no number counts as off.
    SetCtrlVal(panel, kPageASwitch, decimalSetting(text) != 0 ? 1 : 0);
  }
  int on = 0;
  GetCtrlVal(panel, kPageASwitch, &on);
  int last = on ? kPageAExtendedFrame : kPageAFrame;
  SetCtrlAttribute(panel, kPageAExtendedFrame, ATTR_VISIBLE, on ? 1 : 0);
  // The panel ends 10 below the lowest visible frame: a frame at 30 with height 200 gives 240.
  SetPanelAttribute(panel, ATTR_HEIGHT, ctrlInt(panel, last, ATTR_TOP) + ctrlInt(panel, last, ATTR_HEIGHT) + 10);
  if (keepSetting == 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", on);
    WriteAppIniFile(kIniSection, kIniKey, text, 0);
  }
  return 0;
}

int En50160_a(int, int, void *, int, int) { return 0; }

int En50160_A_Close(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

PageLimit EN50160_PageLimit(const char *key) {
  PageLimit limit;
  // NaN and infinity count as unreadable too. The read comes first in the condition because the
  // second test looks at what it stored.
  limit.readable = get_float(key, 1, &limit.value) == 0 && std::isfinite(limit.value);
  if (!limit.readable) limit.value = 0.0f;
  return limit;
}

PageLimit EN50160_PercentOf(const char *key, const PageLimit &base) {
  PageLimit percent = EN50160_PageLimit(key);
  PageLimit limit;
  // Both parts must be readable, otherwise the value stays 0. With a base of 230, a key of 90
  // gives 207.
  limit.readable = percent.readable && base.readable;
  if (limit.readable) limit.value = percent.value * base.value / 100.0f;
  return limit;
}

void EN50160_ShowLimit(int panel, int control, const PageLimit &limit) {
  SetCtrlVal(panel, control, static_cast<double>(limit.value));
  // Nothing here removes the dimming again, so it stays if a readable limit is shown later in the
  // same control.
  if (!limit.readable) SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
}

void EN50160_ShowShare(int panel, int control, float share, float required, bool judged, bool dimmed) {
  SetCtrlVal(panel, control, static_cast<double>(share));
  if (dimmed) SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  // Equality passes: 95 against a required 95 stays as it is, 94.9 turns red. A dimmed share is
  // never coloured, since it was not judged.
  if (judged && !dimmed && required > share) SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, VAL_RED);
}

double EN50160_StampTime(const en50160_datastruct *record, std::uint32_t stamp) {
  return EN50160_StampTimeOf(record->fileId, stamp);
}

double EN50160_StampTimeOf(const char *fileId, std::uint32_t stamp) {
  double time;
  // An empty identifier means the stamp counts ticks from the start of the measuring period;
  // otherwise the stamp is itself a point in time.
  if (fileId[0] == '\0') {
    std::uint32_t periodStart = 0;
    get_uint("MeasPeriodStart", 1, &periodStart);
    time = UncTime_ToCalendar(periodStart) + stamp * kEn50160TickSeconds;
  } else {
    time = UncTime_ToCalendar(stamp);
  }
  // Rounds halves up, so 10.5 becomes 11.
  return std::floor(time + 0.5);
}

void EN50160_ExtremeCell(int panel, const en50160_datastruct *record, int valueControl, int unitControl,
                         int timeControl, const char *label, const char *unit, float value, double reference,
                         bool red, std::uint32_t stamp) {
  SetCtrlAttribute(panel, valueControl, ATTR_LABEL_TEXT, label);
  SetCtrlVal(panel, unitControl, unit);
  // The colour is set in both cases, so a cell that is filled again loses an earlier red.
  SetCtrlAttribute(panel, valueControl, ATTR_TEXT_COLOR, red ? VAL_RED : VAL_BLACK);
  char text[64];
  ConvertFloatToString(value, reference, text);
  SetCtrlVal(panel, valueControl, text);
  // 0 or a negative number means that the row has no time display.
  if (timeControl <= 0) return;
  // A stamp of 0 is still converted and shown, but dimmed.
  SetCtrlAttribute(panel, timeControl, ATTR_DIMMED, stamp == 0 ? 1 : 0);
  double time = EN50160_StampTime(record, stamp);
  zeit_anzeige(record->fileTypeCode, panel, time, time, timeControl, 0, 0);
}

void EN50160_SetTexts(int panel, std::initializer_list<std::pair<int, float>> texts) {
  for (const auto &[control, message] : texts) SetCtrlVal(panel, control, LRST(message));
}

void EN50160_SetLabels(int panel, std::initializer_list<std::pair<int, float>> labels) {
  for (const auto &[control, message] : labels) SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, LRST(message));
}

void EN50160_ShowPage(int panel) {
  // The first page after start keeps the panel file's place; later ones
  // cascade from the page shown last while it is open.
  MyDisplayPanel(panel, 0, 0, EN50160_LastPagePanel == -1 ? -1 : EN50160_LastPagePanel);
  // Set after the display call, which still needs the handle of the previous page.
  EN50160_LastPagePanel = panel;
}

void EN50160_ResetPagesForTests(void) { EN50160_LastPagePanel = -1; }
