// Channel calibration of the connected recorder: gains, second factors,
// probe and sensor texts, shown in a table and written channel by channel
// after a confirmation.
#pragma once

extern const char kCalPanelFile[];  // "kal_mon.uir"
enum {
  kCalPanel = 1,
  kCalClose = 2,   // ends without a restart question
  kCalFinish = 3,  // ends with it (first generation)
  kCalTable = 4,
  kCalTextLabel = 5,
  kCalValueLabel = 6,
  kCalValue = 7,
  kCalText = 8,
  kCalChoiceSensor = 9,
  kCalChoiceProbe = 10,
  kCalChoiceFactor2 = 11,
  kCalChoiceGain = 12,
  kCalApply = 13,
  kCalConfirmPanel = 2,
  kCalConfirmNo = 2,
  kCalConfirmYes = 3,
  kCalConfirmText1 = 9,
  kCalConfirmText2 = 10,
  kCalConfirmText3 = 11,
};

// 1 when the recorder grants the PC's session the right (1-4); else the
// refusal message and 0.
int BerechtigungPruefen(int right);

namespace panels {
// The menu callback; its callback data points to the calibration kind.
void kalibriere_all(int menuBar, int menuItem, void *callbackData, int panel);
}  // namespace panels

int checkkanal_cal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int faktor1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int faktor2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int prom(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int digprom(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int update_hwdef_cal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int yes_cal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int no_cal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int setgain(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int closecal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int KalMonitor(int panel, int event, void *callbackData, int eventData1, int eventData2);

// The calibration panel while one is open, else 0.
int Calibration_Panel(void);
