// The modem strings: the PC modem's initialisation string ("modem.dat" in the
// program folder) and the recorder modem's ("GETMDSTRING"/"SETMDSTRING", or
// "modem.txt" beside the mailbox folder of a local drive). Panel 6 of
// "vlm695.uir".
#pragma once

enum {
  kModemPanel = 6,
  kModemPcString = 2,
  kModemRecorderString = 3,
  kModemRecorderNote = 4,  // beside the recorder field, dimmed with it
  kModemOk = 5,
  kModemCancel = 6,
};

// Opens the popup (Transfer menu item 587); its panel, or negative.
int ModemStrings_Open(void);
// OK: rewrites "modem.dat", then stores the recorder's string and offers the
// restart. -1 when a local drive's "modem.txt" cannot be written.
int modemstr(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quit_modemstr(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
