// The recorder clock dialog: the PC's and the recorder's time, local and
// UTC, and setting the recorder's clock ("GETTIME ", "SETTIME").
#pragma once

enum {
  kClockPanel = 5,  // of "service.uir"
  kClockPcLocal = 2,
  kClockPcUtc = 3,
  kClockRecorderLocal = 4,
  kClockRecorderUtc = 5,
  kClockOk = 6,
  kClockCancel = 7,
  kClockSync = 8,
  kClockTimer = 9,
  kClockLocalHeading = 10,
  kClockUtcHeading = 11,
  kClockPcLabel = 12,
  kClockRecorderLabel = 13,
};

// Seconds of local time minus UTC: the PC's, measured when the dialog opens,
// and the recorder's as it reported them (0 without its UTC time).
extern int tz_offset;
extern int recorder_tz_offset;

// Opens the dialog as a popup; returns its panel (negative when it cannot load).
int CorvanZeitEinstellen(void);
int VlmTime_Vlmt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int VlmTime_Timer(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int VlmTime_Abbruch(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int VlmTime_TimeSync(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int VlmTime_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
