// The fields of the trigger panel: each field or check box that holds a
// definition value carries a record (its key and the value that OK will
// store) in its callback data; the operations load, show, switch, store and
// release these records. A threshold counts as set only below 1.0e9; a
// field switched off stores the off marker, a field loaded off keeps its
// stored value.
#pragma once

struct TriggerFieldRecord {
  char key[52];
  union {
    int i;
    float f;
  } value;
};

// The single-precision value nearest 1.0e11, stored for a trigger switched off.
extern const float kTrigOffMarker;
// Values at or above this are off.
extern const float kTrigActiveLimit;
bool TriggerValueIsActive(float value);

// Colours of the fields: white, and the panel colour (the RMS page's
// background, read on the first opening of a program run).
extern int g_TrigWhite;
extern int g_TrigPanelColour;

// Registry reads into a box or field: 0, 1 or 2 as the registry answers.
int get_int_my(const char *key, int count, int *value, int panel, int control);
int get_float_my(const char *key, int count, float *value, int panel, int control);
// One element of a threshold vector (range minimum..maximum); always 0.
int IniNumericFieldA(const char *key, float *value, int panel, int control, double maximum, double minimum);
int ini_int_my(const char *key, int value, int panel, int control);
int ini_float_my(const char *key, float value, int panel, int control);
// Store the record's value under the key and release it (0 without record).
int put_int_my(const char *key, int panel, int control);
int put_float_my(const char *key, int panel, int control);
// Copy the record's value out (untouched without record) and release it.
int close_int_my(int *value, int panel, int control);
int close_float_my(float *value, int panel, int control);
void free_int_my(int panel, int control);
void free_float_my(int panel, int control);
TriggerFieldRecord *TriggerField_Record(int panel, int control);

void dimmall(int panel, int control);
void dimm_int_all(int panel, int control);
void trig_aus(int panel, int control);
void SetCtrlVal_int(int panel, int control, int value);
void SetCtrlVal_float(int panel, int control, float value);
// 2: the field went off; 3: it went on (record value 0.0).
int ToggleControlModeNumericField(int panel, int control);
int ReadFloatValueFromEditField(int *tabCounter, float *value, int panel, int control);
// Flag 0: to the front and undimmed; otherwise dimmed.
void EnableAndSetZPlanePosition(int panel, int control, int flag);
// Shows the value in the field's looks: editable when active, else empty.
void TriggerField_Show(int panel, int control, float value);

int update_dimm_control_float_value(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
int update_control_int_value(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ToggleButtonTriggerFlanke(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
