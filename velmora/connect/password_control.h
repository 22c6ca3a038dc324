// The masked password field: a text control that shows "*" for every typed
// character while the typed text is kept aside, so the password never sits
// in the control. The cursor stays at the end; only typing, Backspace and
// replacing the whole selection edit it.
#pragma once

enum {
  kPasswordDefaultLength = 8,  // the first generation's user file
  kPasswordMaxLength = 29,     // the longest secret a login command carries
};

struct PasswordCtrlData {
  int panel;
  int control;
  int maxLength;
  char typed[kPasswordMaxLength + 1];
  char mask;
};

// Attaches the masking to a text control (maximum length 8, mask "*"); the
// record becomes the panel's callback data. 0, or a negative run-time code.
int PasswordCtrl_Install(int panel, int control);
// A longer maximum (at most kPasswordMaxLength) for a recorder that takes it.
int PasswordCtrl_SetMaxLength(int panel, int maxLength);
// Detaches the masking and wipes and frees the record (also on discard).
int PasswordCtrl_Remove(int panel);
// Attribute 0: copies the typed text into out (kPasswordMaxLength + 1
// bytes) / empties it. Other attributes are ignored. Both return 0.
int GetPWDAttribute(int panel, int attribute, char *out);
int SetPWDAttribute(int panel, int attribute);
// Chained to the control as "Password Control"; 1 swallows the event.
int PasswordCtrl_Callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
