// The harmonics page of the trigger panel: the trigger level of every
// harmonic order 2..50 for voltage and current with its on/off mask, the
// order and level fields, and the bar graphs of the levels. The trigger
// panel describes its page here when it opens; the level editor and the
// page's callbacks work through that description.
#pragma once

#include "cvi_userint.h"

enum { kHarmonicKinds = 2, kHarmonicVoltage = 0, kHarmonicCurrent = 1, kHarmonicSlots = 51 };
enum { kFirstHarmonicOrder = 2, kLastHarmonicOrder = 50 };

// Levels by order (0 and 1 hold 0.0); masks -1 the order triggers, 0 it does not.
extern float m_HarmTrgLevel_U[kHarmonicSlots];
extern float m_HarmTrgLevel_I[kHarmonicSlots];
extern int m_HarmTrgLevel_Mask_U[kHarmonicSlots];
extern int m_HarmTrgLevel_Mask_I[kHarmonicSlots];
extern int m_PlotHandle_U, m_PlotHandle_Mask_U, m_PlotHandle_I, m_PlotHandle_Mask_I;

// The page as the trigger panel built it; each pair is (voltage, current).
struct TriggerHarmonicsPage_t {
  int panel;  // 0 while the trigger panel is closed
  int graph[kHarmonicKinds];
  int orderField[kHarmonicKinds];
  int levelField[kHarmonicKinds];
  int absSwitch[kHarmonicKinds];  // 1 levels in V or A, 0 in percent
  int thdField[kHarmonicKinds];   // "HarmTHD", "HarmTHDI"
  int panelColour;                // an off field's text colour
  int plotAreaLeftReference;      // of the voltage graph when the panel opened
  // The trigger panel's own field operations.
  CtrlCallbackPtr switchRelAbs[kHarmonicKinds];  // applies the abs switch of the kind
  CtrlCallbackPtr toggleField;                   // the right-click on/off toggle of a threshold field
  void (*fieldOff)(int panel, int control);      // switches a threshold field off
  float (*fieldRecord)(int panel, int control);  // the value the trigger panel will store
  void (*setFieldRecord)(int panel, int control, float value);
};
extern TriggerHarmonicsPage_t g_triggerHarmonicsPage;

float *HarmonicLevels(int kind);
int *HarmonicMasks(int kind);
int *HarmonicLevelPlot(int kind);
int *HarmonicMaskPlot(int kind);
// Whether a threshold field is switched on (editable); off fields are indicators.
int TriggerField_IsOn(int panel, int control);

// The order and its level on the page; the level field editable with black
// text when the order triggers, else an indicator in the panel colour.
void DisplayCurrentHarm(int order, int kind);

int harmnr_update(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int harmnr_update2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int cursor_update(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int cursor_update2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int changeTriggerLim(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int changeTriggerLim2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void TriggerHarmonics_RegisterCallbacks(void);
// Program start: no remembered order or level, empty arrays.
void TriggerHarmonics_ResetForTests(void);
