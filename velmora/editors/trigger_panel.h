// The trigger settings panel ("TRIGPANEL", "trigger.uir"): which events
// start a recording, at which thresholds, and what is recorded. It reads
// its keys when it opens, keeps the edits in the fields' records and stores
// them on OK only; the digital-input panel's own OK is the one exception.
#pragma once

#include "trigger_resources.h"

// 0 opened; -1 when it is already open (activated then); the negative load
// result when the panel file cannot be loaded (nothing opens then).
int TriggerPanelProc(void);
int TrigPanelCloseProc(void);
int TrigPanelFreeMemory(void);
// Handle of a loaded resource of the open panel (0 when closed).
int TrigPanel_Handle(TriggerPanelResource resource);
// The recorder type read at the last opening (4: second generation).
int TrigPanel_CorvanType(void);
// The ripple-control page captioned and laid out for the recorder type, as
// the panel opens it (the panel audit shows the page so).
void TrigPanel_LayOutRipplePage(int page, int corvanType);
// The harmonics voltage graph's plot-area left edge, read at each opening.
int TrigPanel_HarmPlotAreaLeft(void);

// Harmonic levels by order (0 and 1 held at 0.0) and their masks (-1 on, 0 off).
extern float m_HarmTrgLevel_U[51];
extern float m_HarmTrgLevel_I[51];
extern int m_HarmTrgLevel_Mask_U[51];
extern int m_HarmTrgLevel_Mask_I[51];
extern int m_PlotHandle_U, m_PlotHandle_Mask_U, m_PlotHandle_I, m_PlotHandle_Mask_I;

void TriggerSeting_SwitchTabPanels(int mainPanel, int tabButton);

int TriggerPanel_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TriggerPanel_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TriggerPanel_CallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
int TrigPanel_RmsTrig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TrigPanel_OsziTrig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TrigPanel_TransTrig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TrigPanel_RndTrig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TrigPanel_HarmTrig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TrigPanel_TimeTrig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TrigPanel_Rahmen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

int Reset_EffektPanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Reset_AugenblickPanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Reset_TransientePanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Reset_RundsteuerPanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Reset_OberschwPanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void Reset_OberschwPanel_U(int panel);
void Reset_OberschwPanel_I(int panel);
int Reset_ZeitPanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Digital-input panel OK: stores DItrg and DIactive from the table at once.
int ok_dig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void TriggerPanel_RegisterCallbacks(void);
// Forgets the run's module state (last tab, chosen kinds, panel colour).
void TriggerPanel_ResetForTests(void);
