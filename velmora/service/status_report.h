// The recorder status report: the recorder's self-test asked through the
// mailbox ("@GETSTATUS") and shown as a readable text in its own window.
#pragma once

enum {
  kStatusPanel = 7,  // of "service.uir"
  kStatusText = 2,
  kStatusClose = 3,
  kStatusRefresh = 4,  // shown for a second-generation recorder
  kStatusMenuBar = 1,
  kStatusMenuFile = 2,
  kStatusItemSave = 3,
  kStatusItemClose = 4,
  kStatusItemPrint = 5,
  kStatusMenuRecorder = 10,
  kStatusItemRefresh = 11,
  kStatusItemClock = 12,
};

// Menu callback of the status entries; the callback data point to the device
// kind of the entry (the program type of CORVAN1K2K, 2 or 3).
void getvlmstatus(int menuBar, int menuItem, void *callbackData, int panel);
// Resize handler of the status panel: text box over the full width below the
// menu bar, one row of buttons at the bottom right.
int StatusTestPanel(int panel, int event, void *callbackData, int eventData1, int eventData2);
int StatusTest_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StatusTest_Refresh(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void StatusTest_Menu(int menuBar, int menuItem, void *callbackData, int panel);
