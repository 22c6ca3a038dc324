// The field rules of the recording-mode panel bound to its controls: each
// callback snaps its field (recording_rules), writes the count the
// definition stores, sets the dependent ranges and hold-off minimums, and
// renews the recording picture and the memory-time texts. Every rule field
// turns Enter into Tab and shows its picture when it gets the focus.
#pragma once

// Marker in event data 1: the list rule has set the interval already.
enum { kRecListMarker = -1 };

int RecMode_RMS_AveragingTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_3SEC_AveragingTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RND_AveragingTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RMS_AveragingTime_Cv2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_3SEC_AveragingTime_Cv2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RND_AveragingTime_Cv2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RMS_PreTrigger(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_3SEC_PreTrigger(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RND_PreTrigger(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RMS_RecTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_3SEC_RecTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RND_RecTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RMS_HoldOff(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_3SEC_HoldOff(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_RND_HoldOff(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_OSZ_HoldOff(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_TRN_HoldOff(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_OSZ_SampleFreq(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_OSZ_PreTrigger(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_OSZ_RecTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_TRN_SampleFreq(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_TRN_PreTrigger(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_TRN_RecTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_FREE_AveragingTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_FREE_AveragingTimeSec(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Increments and coercion ranges of the fields from the current intervals.
void NumericControl_SetIncrement(int panel);
// The second generation's interval lists (other types: nothing); each list
// keeps the item nearest to what it showed, and its numeric field follows.
void Aufz_Panel_FillLists(int panel, int type);

// The recording picture.
enum RecPicture { kRecPicDelay = 0, kRecPicLongDelay = 1, kRecPicPretrigger = 2, kRecPicContinuous = 3, kRecPicNone = -1 };
void AufzPanel_DispRecPic(int panel, int picture);
void AufzPanel_CalcRecPic(int panel, double pretrigger, double recordingTime);
void AufzPanel_SetRecPic(int panel, int control);
// The six memory-time texts: what fits into each record kind's memory.
void RecSetting_CalculateTimeString(int panel);

void RecordingFields_RegisterCallbacks(void);
