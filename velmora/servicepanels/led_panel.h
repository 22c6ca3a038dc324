// The LED service panel: the front-panel LEDs of a connected second-
// generation recorder, polled once per blink cycle, and its CPU load in
// debug mode.
#pragma once

extern const char kLedPanelFile[];  // "service.uir"
enum {
  kLedPanel = 6,
  kLedOverlayA = 41,
  kLedTimer = 42,
  kLedOverlayB = 43,
  kLedCpuMeter = 44,
  kLedClose = 45,
};

int ShowLEDs(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int LED_Blink(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int LED_Switch(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int LED_Close_Click(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int LEDs_Close(int panel, int event, void *callbackData, int eventData1, int eventData2);
