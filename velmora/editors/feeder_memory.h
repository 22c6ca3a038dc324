// The memory sub-panel of the feeder measurement: nominal values, the four
// voltage-event thresholds, the mean-value interval, the memory sizes and
// modes of the mean-value and CUT records and the period's start time.
#pragma once

// Panel 2 of "memorym4.uir".
enum {
  kMemM4Panel = 2,
  kMemM4Voltage = 2,
  kMemM4Frequency = 3,
  kMemM4Overvoltage = 4,
  kMemM4Interruption = 5,
  kMemM4Dip = 6,
  kMemM4ShortInterruption = 7,
  kMemM4Interval = 8,
  kMemM4MwMemory = 9,
  kMemM4MwManagement = 10,
  kMemM4CutMemory = 11,
  kMemM4CutManagement = 12,
  kMemM4Year = 13,  // year, month, day (hidden), hour, minute, second: 13..18
  kMemM4Hour = 16,
  kMemM4OK = 19,
  kMemM4Cancel = 20,
  kMemM4Text1 = 21,  // five static texts: 21..25
};

extern int mempanelm4;

// The panel as a modal popup; the negative load result when the file
// cannot be loaded (nothing opens then).
int Memory_Panel_Proc_M4(void);
// The memory panel's title, labels, texts and switch texts.
void MemoryM4_Captions(int panel);
int Memory_Panel_Close_Proc_M4(void);
int rundmeanintervm4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int MemPanClose_M4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int MemPanCancel_M4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void FeederMemory_RegisterCallbacks(void);
void FeederMemory_ResetForTests(void);
