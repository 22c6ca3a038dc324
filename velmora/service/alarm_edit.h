// Editing the event terms of one alarm output: panel 1 of "service.uir". The
// dialog works on one global edit buffer; the alarm dialog mirrors it into
// the output's field while the edit popup is up.
#pragma once

#include <string>

enum {
  kAlarmEditPanel = 1,
  kAlarmEditChannel = 2,   // 2-13: mask bits 0-11
  kAlarmEditChannels = 12,
  kAlarmEditLinked = 14,   // 14-19: mask bits 26-31
  kAlarmEditLinkedCount = 6,
  kAlarmEditEventList = 24,
  kAlarmEditOutput = 35,
  kAlarmEditEvent = 36,
  kAlarmEditTimer = 37,
  kAlarmEditOk = 38,
  kAlarmEditCancel = 39,
  kAlarmEditAdd = 40,
  kAlarmEditDelete = 41,
};

enum { kAlarmEditFieldMax = 200 };  // characters adding keeps the output string under

// The edit buffer.
const char *Property_GetOutputString(void);
void Property_SetOutputString(const char *text);

// Opens the edit popup for the output on the edit buffer; returns its panel.
int AlarmOptionEdit(int output);
// The popup's title, labels and texts for the output, its event list
// hidden below the chosen event, as it opens.
void AlarmOptionEdit_Caption(int panel, int output);
// True while the edit popup is up.
bool AlarmOptionEdit_IsOpen(void);

// Selects the entries of that code in the event list and shows it as the
// chosen event. 0 when one was found, else -1.
int EventListeAktualisieren(int panel, int eventCode);
void ChannelListeAktualisieren(int panel, unsigned mask);
// The linked boxes apply to the events 101, 102, 103, 120 and 140 only;
// for the others they are dimmed and cleared.
void Enable_CheckBox_Verkettet(int panel, int eventCode);
// The term at the text cursor of the output field, selected there; the
// parts before, of and after it, trimmed.
void OutputString_MarkierungErmitteln(int panel, std::string *before, std::string *term, std::string *after);

int AlarmOptionEdit_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmOptionEdit_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmOptionEdit_Add(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmOptionEdit_Delete(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmOptionEdit_PopUpEventList(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
int AlarmOptionEdit_EventList(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmOptionEdit_Output(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmOptionEdit_RefreshPanel(int panel, int control, int event, void *callbackData, int eventData1,
                                 int eventData2);
int AlarmEdit(int panel, int event, void *callbackData, int eventData1, int eventData2);
