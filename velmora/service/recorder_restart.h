// Restarting the connected recorder ("BOOT") and the firmware installation's
// confirmation.
#pragma once

// The choice controls of the restart and install confirmation popups; the
// first one confirms.
enum { kConfirmChoiceYes = 2, kConfirmChoiceLater = 3, kConfirmChoiceNo = 4 };

// Asks, then sends "BOOT" to the station path and shows the outcome. 0.
int ask_for_reboot_corvan(const char *stationPath);
// OK of the restart confirmation popup.
int okforboot(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// OK of the firmware installation's confirmation popup.
int okforinstall(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
