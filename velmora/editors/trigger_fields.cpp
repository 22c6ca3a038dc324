/*
 * Keeps the value behind each trigger field in a heap record hung on the control's callback data,
 * apart from what the control displays. Loading attaches a record and shows it, the event handlers
 * change record and display together, and storing or closing reads the record and releases it.
 * Because of this split, a field that is off can display 0 while its record still holds the off
 * marker or the large number that was loaded. A record ends either in release, which also clears
 * the callback data, or in the discard event of its control.
 */
#include "trigger_fields.h"

#include <cstdio>
#include <cstring>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "shell/control_layout.h"
#include "trigger_events.h"

// The marker lies a factor of 100 above the limit, so single-precision rounding cannot bring it
// back below the limit.
const float kTrigOffMarker = 1.0e11f;
const float kTrigActiveLimit = 1.0e9f;
int g_TrigWhite = VAL_WHITE;
int g_TrigPanelColour = 0xD4D0C8;

// Negative values and 0.0 count as active; exactly 1.0e9 does not, and neither does a NaN, because
// the comparison is then false.
bool TriggerValueIsActive(float value) { return value < kTrigActiveLimit; }

// Returns null when the attribute cannot be read or no record is attached. The callback data is
// cast unchecked, so a control passed here must carry either a record or null.
TriggerFieldRecord *TriggerField_Record(int panel, int control) {
  void *data = nullptr;
  if (GetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<TriggerFieldRecord *>(data);
}

// Reuses a record already on the control, so loading a field twice neither leaks nor doubles it. A
// new record starts zeroed.
static TriggerFieldRecord *attach(const char *key, int panel, int control) {
  TriggerFieldRecord *record = TriggerField_Record(panel, control);
  if (!record) {
    record = new TriggerFieldRecord();
    SetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, static_cast<void *>(record));
  }
  // Keys longer than 51 characters are cut to fit; the terminator is always written.
  std::snprintf(record->key, sizeof record->key, "%s", key);
  return record;
}

// Works without a record too, since deleting null does nothing. Clearing the callback data
// afterwards keeps a later release or discard from deleting the same record again.
static void release(int panel, int control) {
  delete TriggerField_Record(panel, control);
  SetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, nullptr);
}

static void show_editable(int panel, int control) {
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_NORMAL);
  SetCtrlAttribute(panel, control, ATTR_TEXT_BGCOLOR, g_TrigWhite);
  SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, VAL_BLACK);
}

// Off looks: 0 in indicator mode, text and background in the panel colour.
static void show_off(int panel, int control) {
  SetCtrlVal(panel, control, 0.0);
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetCtrlAttribute(panel, control, ATTR_TEXT_BGCOLOR, g_TrigPanelColour);
  SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, g_TrigPanelColour);
}

// Changes the display only; callers set the record themselves.
static void show_formatted(int panel, int control, double value) {
  NumericControl_SetValueAndFormat(panel, control, value, 100000, 0, 5, 2, VAL_FLOATING_PT_FORMAT,
                                   VAL_SCIENTIFIC_FORMAT);
}

void TriggerField_Show(int panel, int control, float value) {
  if (TriggerValueIsActive(value)) {
    show_editable(panel, control);
    show_formatted(panel, control, value);
  } else {
    show_off(panel, control);
  }
}

// Answer 2 leaves the control without a record, so a later put_int_my stores nothing for it. With
// other answers the value goes into both record and control.
int get_int_my(const char *key, int count, int *value, int panel, int control) {
  int rc = get_int(key, count, value);
  if (rc == 2) {
    dimm_int_all(panel, control);
    return rc;
  }
  attach(key, panel, control)->value.i = *value;
  SetCtrlVal(panel, control, *value);
  return rc;
}

int get_float_my(const char *key, int count, float *value, int panel, int control) {
  int rc = get_float(key, count, value);
  if (rc == 2) {
    dimmall(panel, control);
    return rc;
  }
  // The record takes the value before the off branch zeroes the caller's copy. A loaded 2.0e9
  // therefore shows as 0 and reaches the caller as 0.0, yet put_float_my writes 2.0e9 back.
  attach(key, panel, control)->value.f = *value;
  if (TriggerValueIsActive(*value)) {
    SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_NORMAL);
    SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, VAL_BLACK);
    SetCtrlVal(panel, control, static_cast<double>(*value));
  } else {
    SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
    SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, g_TrigPanelColour);
    *value = 0.0f;
    SetCtrlVal(panel, control, 0.0);
  }
  return rc;
}

int IniNumericFieldA(const char *key, float *value, int panel, int control, double maximum, double minimum) {
  int visible = 1;
  GetCtrlAttribute(panel, control, ATTR_VISIBLE, &visible);
  // A field the measuring system hides must not trigger.
  if (!visible) *value = kTrigOffMarker;
  // Must follow the visibility check, so that a hidden field's record holds the off marker and not
  // the threshold passed in.
  attach(key, panel, control)->value.f = *value;
  SetCtrlAttribute(panel, control, ATTR_MIN_VALUE, minimum);
  SetCtrlAttribute(panel, control, ATTR_MAX_VALUE, maximum);
  SetCtrlAttribute(panel, control, ATTR_CHECK_RANGE, VAL_COERCE_RANGE);
  // The caller gets 0.0 for an off threshold while the record keeps the large value. That is why
  // the next line shows the record's value: *value would now look like an active 0.0.
  if (!TriggerValueIsActive(*value)) *value = 0.0f;
  TriggerField_Show(panel, control, TriggerField_Record(panel, control)->value.f);
  return 0;
}

// The button is the inverse of the stored slope: value 1 sets it to 0, and the handler called
// below then picks the rising icon and writes 1 back to the record. Any other non-zero value ends
// up as 1 in the same way.
int ini_int_my(const char *key, int value, int panel, int control) {
  attach(key, panel, control)->value.i = value;
  SetCtrlVal(panel, control, value ? 0 : 1);
  ToggleButtonTriggerFlanke(panel, control, EVENT_VAL_CHANGED, TriggerField_Record(panel, control), 0, 0);
  return 0;
}

int ini_float_my(const char *key, float value, int panel, int control) {
  attach(key, panel, control)->value.f = value;
  SetCtrlVal(panel, control, static_cast<double>(value));
  return 0;
}

int put_int_my(const char *key, int panel, int control) {
  TriggerFieldRecord *record = TriggerField_Record(panel, control);
  if (!record) return 0;
  // Copied out first, because release deletes the record before the value is written. The key used
  // is the argument, not the one kept in the record.
  int value = record->value.i;
  release(panel, control);
  return put_int(key, 1, &value);
}

int put_float_my(const char *key, int panel, int control) {
  TriggerFieldRecord *record = TriggerField_Record(panel, control);
  if (!record) return 0;
  float value = record->value.f;
  release(panel, control);
  return put_float(key, 1, &value);
}

// Hands the value back to the caller without touching the registry, for values that are stored by
// other means than put_int_my.
int close_int_my(int *value, int panel, int control) {
  if (TriggerFieldRecord *record = TriggerField_Record(panel, control)) *value = record->value.i;
  release(panel, control);
  return 0;
}

int close_float_my(float *value, int panel, int control) {
  if (TriggerFieldRecord *record = TriggerField_Record(panel, control)) *value = record->value.f;
  release(panel, control);
  return 0;
}

void free_int_my(int panel, int control) { release(panel, control); }
void free_float_my(int panel, int control) { release(panel, control); }

// Switches the field off for good: unlike trig_aus it drops the record, so nothing is left for
// put_float_my to store.
void dimmall(int panel, int control) {
  SetCtrlVal(panel, control, 0.0);
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, g_TrigPanelColour);
  release(panel, control);
}

void dimm_int_all(int panel, int control) {
  SetCtrlVal(panel, control, 0);
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, g_TrigPanelColour);
  release(panel, control);
}

// Switches a field off but keeps its record, now holding the off marker, so that storing it writes
// "off".
void trig_aus(int panel, int control) {
  if (TriggerFieldRecord *record = TriggerField_Record(panel, control)) record->value.f = kTrigOffMarker;
  SetCtrlVal(panel, control, 0.0);
  int mode = VAL_INDICATOR;
  GetCtrlAttribute(panel, control, ATTR_CTRL_MODE, &mode);
  // A field already in indicator mode keeps its colours. Otherwise the text takes the field's own
  // background colour, which hides the 0.
  if (mode != VAL_INDICATOR) {
    int background = g_TrigPanelColour;
    GetCtrlAttribute(panel, control, ATTR_TEXT_BGCOLOR, &background);
    SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
    SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, background);
  }
}

void SetCtrlVal_int(int panel, int control, int value) {
  if (TriggerFieldRecord *record = TriggerField_Record(panel, control)) record->value.i = value;
  SetCtrlVal(panel, control, value);
}

void SetCtrlVal_float(int panel, int control, float value) {
  if (TriggerFieldRecord *record = TriggerField_Record(panel, control)) record->value.f = value;
  SetCtrlVal(panel, control, static_cast<double>(value));
}

// The control mode, not the record, decides the direction. The record stays attached either way,
// so a pointer fetched before the call remains valid after it.
int ToggleControlModeNumericField(int panel, int control) {
  int mode = VAL_NORMAL;
  GetCtrlAttribute(panel, control, ATTR_CTRL_MODE, &mode);
  TriggerFieldRecord *record = TriggerField_Record(panel, control);
  int result;
  if (mode != VAL_INDICATOR) {
    if (record) record->value.f = kTrigOffMarker;
    show_off(panel, control);
    result = 2;
  } else {
    if (record) record->value.f = 0.0f;
    show_editable(panel, control);
    SetCtrlVal(panel, control, 0.0);
    result = 3;
  }
  SetActiveCtrl(panel, control);
  return result;
}

// Meant to be called for one field after another with the same counter. With the counter at 4, an
// active field on top gets tab position 4 and the counter becomes 5; fields that are off or
// covered leave it at 4. A negative counter only reads the value, and without a record *value
// stays untouched.
int ReadFloatValueFromEditField(int *tabCounter, float *value, int panel, int control) {
  TriggerFieldRecord *record = TriggerField_Record(panel, control);
  if (!record) return 0;
  *value = record->value.f;
  if (*tabCounter >= 0 && TriggerValueIsActive(*value) && CheckIfControlIsOnTop(panel, control) == 0) {
    SetCtrlAttribute(panel, control, ATTR_CTRL_TAB_POSITION, *tabCounter);
    ++*tabCounter;
  }
  return 0;
}

void EnableAndSetZPlanePosition(int panel, int control, int flag) {
  if (flag == 0) {
    SetCtrlAttribute(panel, control, ATTR_ZPLANE_POSITION, 0);
    SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
  } else {
    SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  }
}

// A field discarded with its panel takes its record along.
static int discard_record(int event, void *callbackData) {
  if (event == EVENT_DISCARD) delete static_cast<TriggerFieldRecord *>(callbackData);
  return 0;
}

int update_dimm_control_float_value(int panel, int control, int event, void *callbackData, int eventData1, int) {
  // Handled before the record lookup, using the pointer passed with the event instead of querying
  // a control that is being discarded.
  if (event == EVENT_DISCARD) return discard_record(event, callbackData);
  TriggerFieldRecord *record = TriggerField_Record(panel, control);
  switch (event) {
    case EVENT_VAL_CHANGED: {
      if (!record) return 0;
      double shown = 0;
      GetCtrlVal(panel, control, &shown);
      record->value.f = static_cast<float>(shown);
      show_formatted(panel, control, shown);
      return 0;
    }
    case EVENT_RIGHT_CLICK:
      if (!record) return 0;
      // Result 3 means the field has just come on with 0.0; its default value then replaces that
      // in record and display. The LEDs are refreshed last, once the record holds its final value.
      if (ToggleControlModeNumericField(panel, control) == 3) {
        double fallback = 0;
        GetCtrlAttribute(panel, control, ATTR_DFLT_VALUE, &fallback);
        record->value.f = static_cast<float>(fallback);
        show_formatted(panel, control, fallback);
      }
      LedAktualisieren();
      return 0;
    case EVENT_KEYPRESS:
      // The mask strips modifiers and characters, so Enter is recognised together with Shift or
      // Ctrl as well. Returning 1 swallows the key.
      if ((eventData1 & VAL_VKEY_MASK) != VAL_ENTER_VKEY) return 0;
      // Enter moves on like Tab instead of committing the whole panel.
      FakeKeystroke(VAL_TAB_VKEY);
      return 1;
    case EVENT_GOT_FOCUS:
      // A field under the chosen kind's field passes the focus on.
      if (CheckIfControlIsOnTop(panel, control) > 0) FakeKeystroke(VAL_TAB_VKEY);
      return 0;
    default:
      return 0;
  }
}

// For plain integer controls: the record follows each change at once, so storing never has to read
// the control.
int update_control_int_value(int panel, int control, int event, void *callbackData, int, int) {
  if (event == EVENT_DISCARD) return discard_record(event, callbackData);
  if (event != EVENT_VAL_CHANGED) return 0;
  if (TriggerFieldRecord *record = TriggerField_Record(panel, control)) GetCtrlVal(panel, control, &record->value.i);
  return 0;
}

// Also called directly by ini_int_my, which relies on it to set both the icon and the record from
// the button state.
int ToggleButtonTriggerFlanke(int panel, int control, int event, void *callbackData, int, int) {
  if (event == EVENT_DISCARD) return discard_record(event, callbackData);
  if (event != EVENT_VAL_CHANGED) return 0;
  int pressed = 0;
  GetCtrlVal(panel, control, &pressed);
  SetCtrlAttribute(panel, control, ATTR_IMAGE_FILE, pressed ? "FallingEdge.ico" : "RisingEdge.ico");
  // A pressed button is a falling slope: the stored 1 means rising.
  if (TriggerFieldRecord *record = TriggerField_Record(panel, control)) record->value.i = !pressed;
  return 0;
}
