// Ready-made modem initialisation strings ("Mdlist.dat" in the program
// folder: a "[name]" line, then that modem's string) offered from the
// buttons beside the modem-strings popup's fields. Panel 7 of "vlm695.uir".
#pragma once

enum {
  kModemListPanel = 7,
  kModemListList = 2,
  kModemListString = 3,
  kModemListCallerPanel = 4,   // hidden: the modem-strings popup
  kModemListCallerButton = 5,  // hidden: the button that opened the list
  kModemListOk = 6,
  kModemListCancel = 7,
  // The buttons beside the fields of the modem-strings popup.
  kModemPcList = 7,
  kModemRecorderList = 8,
};

// Opens the list (commit); -1 when "Mdlist.dat" is missing.
int popup_modem(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int upd_strings(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Takes the chosen string into the field beside the calling button; the
// recorder's modem gets "S0=1" appended so that it answers the first ring.
int ubernehme_modemstr(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
