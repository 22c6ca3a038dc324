// The reset buttons of the trigger panel's pages and the digital-input
// panel's OK. Only the waveform page's reset stores anything: it zeroes the
// digital inputs through that panel's OK.
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "harmonic_level_editor.h"
#include "trigger_events.h"
#include "trigger_fields.h"
#include "trigger_harmonics.h"
#include "trigger_panel.h"
#include "trigger_ripple.h"

static void boxes_off(int page, std::initializer_list<int> boxes) {
  for (int box : boxes) SetCtrlVal_int(page, box, 0);
}

// Relies on every threshold vector taking neighbouring control numbers: kRmsLow with a count of 12
// covers controls 20 to 31, and kRmsLowPP goes on at 32. A count that is too large would reach
// into whatever control follows.
static void fields_off(int page, int first, int count) {
  for (int e = 0; e < count; e++) trig_aus(page, first + e);
}

int Reset_EffektPanel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  boxes_off(panel, {kRmsBoxRms, kRmsBoxXt});
  fields_off(panel, kRmsLow, 12);
  fields_off(panel, kRmsLowPP, 6);
  fields_off(panel, kRmsHigh, 12);
  fields_off(panel, kRmsHighPP, 6);
  fields_off(panel, kRmsChange, 12);
  fields_off(panel, kRmsChangePP, 6);
  // Runs once, after all 54 fields are off, and so on their final state.
  LedAktualisieren();
  return 0;
}

// The cell's type is read first because GetTableCellVal writes through a pointer that must match
// it: a double for numeric cells, an int otherwise. Any nonzero content comes back as 1.
static int table_value(int panel, Point cell) {
  int type = VAL_CELL_INTEGER;
  GetTableCellAttribute(panel, kDigTable, cell, ATTR_CELL_TYPE, &type);
  if (type == VAL_CELL_NUMERIC) {
    double v = 0;
    GetTableCellVal(panel, kDigTable, cell, &v);
    return v != 0;
  }
  int v = 0;
  GetTableCellVal(panel, kDigTable, cell, &v);
  return v != 0;
}

// The value must be passed in the type the cell holds, hence the cast for numeric cells.
static void set_table_value(int panel, Point cell, int value) {
  int type = VAL_CELL_INTEGER;
  GetTableCellAttribute(panel, kDigTable, cell, ATTR_CELL_TYPE, &type);
  if (type == VAL_CELL_NUMERIC)
    SetTableCellVal(panel, kDigTable, cell, static_cast<double>(value));
  else
    SetTableCellVal(panel, kDigTable, cell, value);
}

// Both keys are rebuilt from zero out of the two value columns on each commit, so an input whose
// cell is 0 loses its stored bit.
int ok_dig(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Input n is bit (n-1) mod 12 of element (n-1) div 12; bits 12..31 stay 0.
  int trigger[3] = {0, 0, 0}, active[3] = {0, 0, 0};
  for (int n = 1; n <= kDigInputs; n++) {
    // Input 14 gives 13 % 12 = 1, so the value 2, in element 13 / 12 = 1. Input 36, the last, is
    // bit 11 of element 2.
    int bit = 1 << ((n - 1) % 12);
    if (table_value(panel, MakePoint(kDigColTriggerValue, n))) trigger[(n - 1) / 12] |= bit;
    if (table_value(panel, MakePoint(kDigColLevelValue, n))) active[(n - 1) / 12] |= bit;
  }
  put_int("DItrg", 3, trigger);
  put_int("DIactive", 3, active);
  HidePanel(panel);
  return 0;
}

int Reset_AugenblickPanel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int digital = TrigPanel_Handle(kTrigDigitalPanel);
  for (int n = 1; n <= kDigInputs; n++) {
    set_table_value(digital, MakePoint(kDigColTriggerValue, n), 0);
    set_table_value(digital, MakePoint(kDigColLevelValue, n), 0);
  }
  // Must follow the loop, since ok_dig builds the keys from the table's cells. It stores them at
  // once, without waiting for the trigger panel's own OK, and hides the digital panel.
  ok_dig(digital, kDigOK, EVENT_COMMIT, nullptr, 0, 0);
  boxes_off(panel, {kOszBoxRms, kOszBoxXt});
  fields_off(panel, kOszLevel, 8);
  fields_off(panel, kOszSine, 8);
  fields_off(panel, kOszPeak, 8);
  fields_off(panel, kOszPeakPP, 6);
  fields_off(panel, kOszPhase, 8);
  fields_off(panel, kOszCurve, 8);
  fields_off(panel, kOszCurvePP, 6);
  for (int e = 0; e < 8; e++) {
    SetCtrlVal(panel, kOszSlope + e, 0);
    // Setting a value by code raises no event, so the button's callback is called by hand to
    // follow the new 0.
    ToggleButtonTriggerFlanke(panel, kOszSlope + e, EVENT_VAL_CHANGED, nullptr, 0, 0);
  }
  LedAktualisieren();
  return 0;
}

int Reset_TransientePanel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  trig_aus(panel, kTransLevel);
  boxes_off(panel, {kTransBoxTrans, kTransBoxXt, kTransBoxMw});
  return 0;
}

int Reset_RundsteuerPanel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  fields_off(panel, kRndLevel1, 4);
  boxes_off(panel, {kRndBoxRnd, kRndBoxXt});
  // Redraws the curve from the frequency and bandwidth on display, which this reset leaves alone.
  // Passing the bandwidth control matters: with the frequency control the callback would overwrite
  // the bandwidth with its default share.
  update_betrag_graph(panel, kRndBandwidth, EVENT_VAL_CHANGED, nullptr, 0, 0);
  return 0;
}

static void reset_harmonics(int panel, int kind) {
  bool voltage = kind == 0;
  float *levels = voltage ? m_HarmTrgLevel_U : m_HarmTrgLevel_I;
  int *mask = voltage ? m_HarmTrgLevel_Mask_U : m_HarmTrgLevel_Mask_I;
  // Cleared before anything is redrawn, because the plot calls below are handed these same arrays.
  for (int order = 0; order < 51; order++) {
    levels[order] = 0.0f;
    mask[order] = 0;
  }
  // The order on display stays selected; 2 is used only if the read leaves the variable untouched.
  int order = 2;
  GetCtrlVal(panel, voltage ? kHarmOrderU : kHarmOrderI, &order);
  DisplayCurrentHarm(order, kind);
  if (voltage)
    HarTrgLev_PlotTriggerLevels(panel, kHarmGraphU, levels, mask, &m_PlotHandle_U, &m_PlotHandle_Mask_U, 0);
  else
    HarTrgLev_PlotTriggerLevels(panel, kHarmGraphI, levels, mask, &m_PlotHandle_I, &m_PlotHandle_Mask_I, 1);
  const int distortion[2] = {voltage ? kHarmTHD : kHarmTHDI, voltage ? kHarmZwTHD : kHarmZwTHDI};
  for (int field : distortion) {
    // Unlike the threshold fields of the other pages, these two are also set to zero before they
    // are switched off.
    SetCtrlVal_float(panel, field, 0.0f);
    trig_aus(panel, field);
  }
  int selector = voltage ? kHarmRelAbsU : kHarmRelAbsI;
  SetCtrlVal(panel, selector, 0);
  if (voltage)
    Oberschw_SwitchRelAbs_U(panel, selector, EVENT_COMMIT, nullptr, 0, 0);
  else
    Oberschw_SwitchRelAbs_I(panel, selector, EVENT_COMMIT, nullptr, 0, 0);
}

// These two check no event and act on every call; the commit check is in the button callback
// below.
void Reset_OberschwPanel_U(int panel) { reset_harmonics(panel, 0); }
void Reset_OberschwPanel_I(int panel) { reset_harmonics(panel, 1); }

int Reset_OberschwPanel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  boxes_off(panel, {kHarmBoxTvs, kHarmBoxXt});
  Reset_OberschwPanel_U(panel);
  Reset_OberschwPanel_I(panel);
  return 0;
}

int Reset_ZeitPanel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The next full hour: the local conversion decides daylight saving, so
  // an hour that the clock change skips is passed over.
  cvi_time_t now = cvi_time(nullptr);
  // Copied by value, because localtime-style functions may return a shared buffer that the second
  // conversion overwrites.
  struct tm local = *cvi_localtime(&now);
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  // The hour is added in seconds, after the conversion, so day, month and year roll over by
  // themselves: 23:37:20 becomes 23:00:00 and then 00:00:00 of the next day. At an exact full hour
  // the result is still one hour ahead.
  cvi_time_t start = cvi_mktime(&local) + 3600;
  const struct tm *t = cvi_localtime(&start);
  // The tm structure counts years from 1900 and months from 0. The array's order must match the
  // controls 2 to 7.
  int fields[6] = {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec};
  for (int k = 0; k < 6; k++) SetCtrlVal(panel, kTimeYear + k, fields[k]);
  boxes_off(panel, {kTimeBoxRnd, kTimeBoxMw, kTimeBoxTn, kTimeBoxTvs, kTimeBoxXt});
  trig_aus(panel, kTimePeriod);
  return 0;
}
