// The event kinds of the trigger panel's RMS and waveform pages (their
// fields lie on top of each other; a row of buttons chooses the kind in
// front), the activity LEDs, the rel/abs switching of the harmonics page and
// the hand-over to the harmonics trigger-level editor.
#pragma once

#include "trigger_resources.h"

void SwitchRMSPanelTriggerEvent(int page, int eventButton);
void SwitchRMSPanelTriggerEvent_A(int page, int eventButton, int flag);
void SwitchOsziPanelTriggerEvent(int page, int eventButton);
void SwitchOsziPanelTriggerEvent_A(int page, int eventButton, int flag);
void OsziPanel_VerketteteSpannungen_EinAusBlenden(int showFirst, int showSecond);
// Stacks the kinds' fields on the low-limit and level fields (opening).
void TriggerEvents_StackRms(int page);
void TriggerEvents_StackOszi(int page);
// The chosen kinds' buttons (kept while the program runs).
int TriggerEvents_ChosenRmsButton(void);
int TriggerEvents_ChosenOsziButton(void);
void TriggerEvents_ResetForTests(void);

void CheckIfOneTriggerIsActive(int page, int led);
void LedAktualisieren(void);

int Trigger_RmsHighLimit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Trigger_RmsLowLimit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Trigger_RmsChange(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Trigger_OszPegel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Trigger_OszSinus(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Trigger_OszMax(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Trigger_OszPhase(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Trigger_OszKurve(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Rel/abs selectors: eventData1 is the flag (0 also moves the cursor when
// the mode changed; the opening applies them with 1).
int Oberschw_SwitchRelAbs_U(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Oberschw_SwitchRelAbs_I(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Oberschw_EditTriggerLevel_U(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);
int Oberschw_EditTriggerLevel_I(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);

// Captions of the pages (message section 69).
void PanelTriggerHauptBeschriften(int mainPanel);
void PanelRmsTriggerBeschriften(int page);
void PanelOsziTriggerBeschriften(int page, int eventButton);
void PanelTransTriggerBeschriften(int page);
void PanelRundsteuerTriggerBeschriften(int page);
void PanelZeitTriggerBeschriften(int page);
void PanelHarmonischeTriggerBeschriften(int page);
void PanelDigitalTriggerBeschriften(int panel);
