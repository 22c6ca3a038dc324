// The alarm outputs of a first-generation recorder ("ALARM.TXT"): panel 2 of
// "service.uir"; one output's event terms are edited in panel 1
// (alarm_edit.h), mirrored into this panel as they change.
#pragma once

enum {
  kAlarmPanel = 2,
  kAlarmOutputString = 2,  // + output, 0-7
  kAlarmEditButton = 10,   // + output
  kAlarmInvert = 18,       // + output
  kAlarmAutoReset = 26,    // + output
  kAlarmMessageBox = 34,
  kAlarmDioCardBox = 35,
  kAlarmNoLptResetBox = 36,
  kAlarmMessage = 37,
  kAlarmOk = 38,
  kAlarmDelete = 39,
  kAlarmCancel = 40,
  kAlarmGroup3 = 49,
  kAlarmGroup2 = 50,
};

// Opens the dialog as a popup; returns its panel (negative when it cannot load).
int AlarmOptionConfiguration(void);
// The dialog's title, labels and texts, the input-group pair beside its
// text, as it opens.
void AlarmOptionConfiguration_Caption(int panel);
// The output's string shown trimmed / read back trimmed.
void SetOutputString(int panel, int output, const char *text);
void GetOutputString(int panel, int output, char *text);  // room for kAlarmOutputStringMax + 1
// The output of an edit button (control 11 -> 1 ... 17 -> 7); 0 for any other control.
int GetNumberOfSelectedOutput(int control);

int AlarmOptionConfiguration_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmOptionConfiguration_Abbruch(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
int AlarmOptionConfiguration_Delete(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
int AlarmOptionConfiguration_InpGroup(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
int AlarmOptionConfiguration_MapToDigIOCard(int panel, int control, int event, void *callbackData, int eventData1,
                                            int eventData2);
int AlarmOptionConfiguration_EnabelModemString(int panel, int control, int event, void *callbackData,
                                               int eventData1, int eventData2);
int AlarmOptionConfiguration_AutoReset(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
int AlarmOptionConfiguration_Edit(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
