/*
 * Runs the harmonics trigger page, where each kind, voltage or current, has an order field, a
 * level field and a graph with a cursor. Changing the order or moving the cursor picks an order,
 * and DisplayCurrentHarm brings the fields into line with it. Editing or right-clicking the level
 * field changes the level and mask arrays at the order shown, and the graph is then redrawn from
 * them. The paired callbacks differ only in the kind they pass on.
 */
#include "trigger_harmonics.h"

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "harmonic_level_editor.h"

// Levels and masks are indexed directly by harmonic order. A mask of -1 means the order triggers,
// 0 means it is off; the code here writes no other values.
float m_HarmTrgLevel_U[kHarmonicSlots];
float m_HarmTrgLevel_I[kHarmonicSlots];
int m_HarmTrgLevel_Mask_U[kHarmonicSlots];
int m_HarmTrgLevel_Mask_I[kHarmonicSlots];
int m_PlotHandle_U = 0, m_PlotHandle_Mask_U = 0, m_PlotHandle_I = 0, m_PlotHandle_Mask_I = 0;
TriggerHarmonicsPage_t g_triggerHarmonicsPage;

// The pair last edited or switched off on the page, per kind; it brings a
// level back when its order is switched on again with nothing in between.
static int g_rememberedOrder[kHarmonicKinds] = {-1, -1};
// Order -1 matches no order on the page, so nothing is brought back until a pair has been
// remembered.
static float g_rememberedLevel[kHarmonicKinds] = {-1.0f, -1.0f};

// In all four accessors, any kind other than kHarmonicCurrent selects the voltage data.
float *HarmonicLevels(int kind) { return kind == kHarmonicCurrent ? m_HarmTrgLevel_I : m_HarmTrgLevel_U; }
int *HarmonicMasks(int kind) { return kind == kHarmonicCurrent ? m_HarmTrgLevel_Mask_I : m_HarmTrgLevel_Mask_U; }
int *HarmonicLevelPlot(int kind) { return kind == kHarmonicCurrent ? &m_PlotHandle_I : &m_PlotHandle_U; }
int *HarmonicMaskPlot(int kind) { return kind == kHarmonicCurrent ? &m_PlotHandle_Mask_I : &m_PlotHandle_Mask_U; }

// If the mode cannot be read, the preset VAL_HOT remains and the field counts as on.
int TriggerField_IsOn(int panel, int control) {
  int mode = VAL_HOT;
  GetCtrlAttribute(panel, control, ATTR_CTRL_MODE, &mode);
  return mode != VAL_INDICATOR;
}

// Keeps typed orders and cursor positions within the range used to index the arrays.
static int clamp_order(int order) {
  return order < kFirstHarmonicOrder ? kFirstHarmonicOrder : order > kLastHarmonicOrder ? kLastHarmonicOrder : order;
}

// Changes the looks only. An inactive field's number is hidden by drawing it in the panel colour.
static void show_level_field(int panel, int control, bool active) {
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, active ? VAL_HOT : VAL_INDICATOR);
  SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, active ? VAL_BLACK : g_triggerHarmonicsPage.panelColour);
}

// Does nothing until the page has a panel, or for a kind out of range. The order is clamped before
// it is used as an index, so callers may pass a raw cursor index.
void DisplayCurrentHarm(int order, int kind) {
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  if (page.panel <= 0 || kind < 0 || kind >= kHarmonicKinds) return;
  order = clamp_order(order);
  SetCtrlVal(page.panel, page.orderField[kind], order);
  SetCtrlVal(page.panel, page.levelField[kind], static_cast<double>(HarmonicLevels(kind)[order]));
  show_level_field(page.panel, page.levelField[kind], HarmonicMasks(kind)[order] == -1);
}

// The plot handles go in by address, so the plotting routine can update them; fetch them anew
// after a redraw instead of keeping copies.
static void replot(int kind) {
  const TriggerHarmonicsPage_t &page = g_triggerHarmonicsPage;
  HarTrgLev_PlotTriggerLevels(page.panel, page.graph[kind], HarmonicLevels(kind), HarmonicMasks(kind),
                              HarmonicLevelPlot(kind), HarmonicMaskPlot(kind), kind);
}

// The order field decides which array element a level edit applies to, so it must already show the
// intended order.
static int shown_order(int kind) {
  int order = kFirstHarmonicOrder;
  GetCtrlVal(g_triggerHarmonicsPage.panel, g_triggerHarmonicsPage.orderField[kind], &order);
  return clamp_order(order);
}

static int order_changed(int panel, int control, int event, int eventData1, int kind) {
  if (event == EVENT_KEYPRESS) {
    // Left and right step the order like down and up.
    if (eventData1 == VAL_LEFT_ARROW_VKEY || eventData1 == VAL_RIGHT_ARROW_VKEY) {
      FakeKeystroke(eventData1 == VAL_LEFT_ARROW_VKEY ? VAL_DOWN_ARROW_VKEY : VAL_UP_ARROW_VKEY);
      // Swallows the original arrow key, leaving only the substituted one to act on the field.
      return 1;
    }
    return 0;
  }
  if (event != EVENT_VAL_CHANGED) return 0;
  int order = kFirstHarmonicOrder;
  GetCtrlVal(panel, control, &order);
  order = clamp_order(order);
  int plot = *HarmonicLevelPlot(kind);
  // The cursor can only be attached to an existing plot. The point index equals the order, so
  // order 7 puts the cursor on point 7, and cursor_moved reads it back the same way.
  if (plot > 0) SetGraphCursorIndex(panel, g_triggerHarmonicsPage.graph[kind], 1, plot, order);
  DisplayCurrentHarm(order, kind);
  return 0;
}

int harmnr_update(int panel, int control, int event, void *, int eventData1, int) {
  return order_changed(panel, control, event, eventData1, kHarmonicVoltage);
}

int harmnr_update2(int panel, int control, int event, void *, int eventData1, int) {
  return order_changed(panel, control, event, eventData1, kHarmonicCurrent);
}

static int cursor_moved(int panel, int control, int event, int kind) {
  // Waits for the commit, so the fields follow once the cursor has been set down, not during the
  // drag.
  if (event != EVENT_COMMIT) return 0;
  int plot = 0, index = kFirstHarmonicOrder;
  GetGraphCursorIndex(panel, control, 1, &plot, &index);
  DisplayCurrentHarm(index, kind);
  return 0;
}

int cursor_update(int panel, int control, int event, void *, int, int) {
  return cursor_moved(panel, control, event, kHarmonicVoltage);
}

int cursor_update2(int panel, int control, int event, void *, int, int) {
  return cursor_moved(panel, control, event, kHarmonicCurrent);
}

// Edits set the level; right clicks toggle the order. If order 5 is edited to 3.0, a right click
// sets level 0.0 and mask 0, and the next one restores 3.0 and mask -1. If order 7 is edited in
// between, the single remembered pair is overwritten and order 5 comes back with 0.0.
static int level_changed(int panel, int control, int event, int kind) {
  float *levels = HarmonicLevels(kind);
  int *masks = HarmonicMasks(kind);
  int order = shown_order(kind);
  if (event == EVENT_VAL_CHANGED) {
    double value = 0;
    GetCtrlVal(panel, control, &value);
    levels[order] = static_cast<float>(value);
    replot(kind);
    g_rememberedOrder[kind] = order;
    g_rememberedLevel[kind] = levels[order];
    return 0;
  }
  // The second of two quick right clicks arrives as a double click, so both events toggle.
  if (event != EVENT_RIGHT_CLICK && event != EVENT_RIGHT_DOUBLE_CLICK) return 0;
  if (masks[order] == -1) {
    show_level_field(panel, control, false);
    // Has to run before the level is zeroed below, or 0.0 would be remembered.
    if (g_rememberedOrder[kind] != order) {
      g_rememberedOrder[kind] = order;
      g_rememberedLevel[kind] = levels[order];
    }
    levels[order] = 0.0f;
    masks[order] = 0;
  } else {
    show_level_field(panel, control, true);
    levels[order] = g_rememberedOrder[kind] == order ? g_rememberedLevel[kind] : 0.0f;
    masks[order] = -1;
    SetActiveCtrl(panel, control);
  }
  // Serves both directions: the field shows 0 after switching off and the restored level after
  // switching on.
  SetCtrlVal(panel, control, static_cast<double>(levels[order]));
  replot(kind);
  return 0;
}

int changeTriggerLim(int panel, int control, int event, void *, int, int) {
  return level_changed(panel, control, event, kHarmonicVoltage);
}

int changeTriggerLim2(int panel, int control, int event, void *, int, int) {
  return level_changed(panel, control, event, kHarmonicCurrent);
}

// Clears the arrays, remembered pairs and handles, but deletes no plots from a graph.
void TriggerHarmonics_ResetForTests(void) {
  for (int k = 0; k < kHarmonicKinds; k++) {
    g_rememberedOrder[k] = -1;
    g_rememberedLevel[k] = -1.0f;
    for (int n = 0; n < kHarmonicSlots; n++) {
      HarmonicLevels(k)[n] = 0.0f;
      HarmonicMasks(k)[n] = 0;
    }
    *HarmonicLevelPlot(k) = *HarmonicMaskPlot(k) = 0;
  }
  g_triggerHarmonicsPage = TriggerHarmonicsPage_t{};
}

void TriggerHarmonics_RegisterCallbacks(void) {
  // Static storage keeps the table's address valid after this function returns.
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(harmnr_update),   CVI_CTRL_CALLBACK(harmnr_update2),   CVI_CTRL_CALLBACK(cursor_update),
      CVI_CTRL_CALLBACK(cursor_update2),  CVI_CTRL_CALLBACK(changeTriggerLim), CVI_CTRL_CALLBACK(changeTriggerLim2),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
