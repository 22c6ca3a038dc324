// The measurement time window panel: whether the measurement is limited to
// a window ("Zeit_On_Off") and its start and end ("MeasStart", "MeasEnd").
#pragma once

// Resources of "timedef.uir".
enum {
  kTimePanel = 1,
  kTimeOnOff = 2,
  kTimeStartYear = 3,  // year, month, day, hour, minute, second: 3..8
  kTimeEndYear = 9,    // the same for the end: 9..14
  kTimeOK = 15,
  kTimeCancel = 16,
  kTimeCaption1 = 17,
  kTimeCaption2 = 18,
};

// 0 opened; -1 when it is already open (brought to the front); the negative
// load result when the panel file cannot be loaded (nothing opens then).
int Time_Panel_Proc(void);
int Time_Panel_Close_Proc(void);
int TimePanel_Handle(void);

int TimePanel_CallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
int TimePanel_StartStop(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TimePanel_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TimePanel_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void TimeWindow_RegisterCallbacks(void);
void TimeWindow_ResetForTests(void);
