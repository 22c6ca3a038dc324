/*
 * Shows the start and end of the measurement window in a panel and writes them back to the
 * definition registry. Time_Panel_Proc loads the panel and fills it from the registry; from then
 * on edits live in the controls alone. OK stores them through Time_Panel_Close_Proc before the
 * panel is discarded, while Cancel discards it without storing. The handle in g_timePanel links
 * these steps: the storing step reads its controls through it, and it returns to 0 when the panel
 * goes.
 */
#include "time_window.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "cvi_callbacks.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/time_base_offset.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"

static const char kTimeFile[] = "timedef.uir";
static int g_timePanel = 0;

// One text of the panel; the float is the number under which LRST looks it up.
struct Caption {
  int control;
  float text;
  bool label;  // the label of a field, else the control's own text
};
static const Caption kCaptions[] = {
    {kTimeStartYear, 65.003f, true},     {kTimeStartYear + 1, 65.004f, true}, {kTimeStartYear + 2, 65.005f, true},
    {kTimeStartYear + 3, 65.006f, true}, {kTimeStartYear + 4, 65.007f, true}, {kTimeStartYear + 5, 65.008f, true},
    {kTimeEndYear, 65.009f, true},       {kTimeEndYear + 1, 65.010f, true},   {kTimeEndYear + 2, 65.011f, true},
    {kTimeEndYear + 3, 65.012f, true},   {kTimeEndYear + 4, 65.013f, true},   {kTimeEndYear + 5, 65.014f, true},
    {kTimeOnOff, 65.015f, true},         {kTimeOK, 65.016f, true},            {kTimeCancel, 65.017f, true},
    {kTimeCaption1, 65.021f, false},     {kTimeCaption2, 65.022f, false},
};

int TimePanel_Handle(void) { return g_timePanel; }

// Relies on the start and end fields having consecutive ids, 3 to 14; the loop stops before the OK
// button at 15. A nonzero switch makes the fields editable.
static void dim_fields(int panel, int on) {
  for (int control = kTimeStartYear; control < kTimeEndYear + 6; control++)
    SetCtrlAttribute(panel, control, ATTR_DIMMED, on ? 0 : 1);
}

// The six fields from the stored text, or from the period's time count.
static void show_time(int panel, int first, const char *textKey, const char *periodKey) {
  // The zeros stand in for whatever the source does not supply: a stored text "2006 5 4" leaves
  // hour, minute and second at 0.
  int fields[6] = {0, 0, 0, 0, 0, 0};
  char text[260];
  // A result of 2 selects the fallback to the period's count; other results have the text parsed.
  if (get_string(textKey, 1, text, sizeof text) != 2) {
    std::sscanf(text, "%d %d %d %d %d %d", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5]);
  } else {
    std::uint32_t stored = 0;
    get_uint(periodKey, 1, &stored);
    // The offset already brings the count into local time: no zone shift.
    cvi_time_t calendar = UncTime_ToCalendar(stored);
    const struct tm *t = cvi_gmtime(&calendar);
    if (t) {
      // struct tm counts years from 1900 and months from 0, so 106 and 4 become 2006 and 5.
      int broken[6] = {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec};
      for (int k = 0; k < 6; k++) fields[k] = broken[k];
    }
  }
  for (int k = 0; k < 6; k++) SetCtrlVal(panel, first + k, fields[k]);
}

// Numbers are written without leading zeros, as in "2006 5 4 3 2 1"; show_time reads them back
// with %d, which takes "05" and "5" alike.
static void store_time(int panel, int first, const char *key) {
  int f[6];
  for (int k = 0; k < 6; k++) GetCtrlVal(panel, first + k, &f[k]);
  char text[100];
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d", f[0], f[1], f[2], f[3], f[4], f[5]);
  put_string(key, 1, text);
}

int Time_Panel_Proc(void) {
  if (int open = PanelCollection_ExistPanel("TIMEPANEL")) {
    SetActivePanel(open);
    return -1;
  }
  int panel = MyLoadPanel(0, kTimeFile, kTimePanel, 0);
  // Checked before g_timePanel is assigned, so a failed load does not overwrite the handle.
  if (panel < 0) return panel;
  g_timePanel = panel;
  SetPanelAttribute(panel, ATTR_TITLE, LRST(65.002f));
  for (const Caption &c : kCaptions) {
    if (c.label)
      SetCtrlAttribute(panel, c.control, ATTR_LABEL_TEXT, LRST(c.text));
    else
      SetCtrlVal(panel, c.control, LRST(c.text));
  }
  // Preset to 1, so the window counts as on if get_int leaves the variable untouched.
  int on = 1;
  get_int("Zeit_On_Off", 1, &on);
  SetCtrlVal(panel, kTimeOnOff, on ? 1 : 0);
  dim_fields(panel, on);
  show_time(panel, kTimeStartYear, "MeasStart", "MeasPeriodStart");
  show_time(panel, kTimeEndYear, "MeasEnd", "MeasPeriodEnd");
  MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

// Reads the controls through g_timePanel, so it has to run while the panel still exists.
int Time_Panel_Close_Proc(void) {
  int panel = g_timePanel;
  int on = 0;
  GetCtrlVal(panel, kTimeOnOff, &on);
  put_int("Zeit_On_Off", 1, &on);
  // Stored whether the window is on or off: the fields keep what was shown.
  store_time(panel, kTimeStartYear, "MeasStart");
  store_time(panel, kTimeEndYear, "MeasEnd");
  return 0;
}

int TimePanel_CallBack(int panel, int event, void *, int, int) {
  // Covers a discard by any other route; the comparison keeps another panel's discard from
  // clearing the handle.
  if (event == EVENT_DISCARD && panel == g_timePanel) g_timePanel = 0;
  return 0;
}

// Switching changes just the dimming; the registry learns of it on OK.
int TimePanel_StartStop(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  dim_fields(panel, on);
  return 0;
}

int TimePanel_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Hiding takes the panel off the screen but keeps its controls readable for the store;
  // ProcessDrawEvents lets the screen catch up first.
  HidePanel(panel);
  ProcessDrawEvents();
  Time_Panel_Close_Proc();
  MyDiscardPanel(panel);
  g_timePanel = 0;
  return 0;
}

int TimePanel_Cancel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  MyDiscardPanel(panel);
  g_timePanel = 0;
  return 0;
}

// Forgets the handle without discarding the panel.
void TimeWindow_ResetForTests(void) { g_timePanel = 0; }

void TimeWindow_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(TimePanel_CallBack), CVI_CTRL_CALLBACK(TimePanel_StartStop),
      CVI_CTRL_CALLBACK(TimePanel_OK), CVI_CTRL_CALLBACK(TimePanel_Cancel)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
