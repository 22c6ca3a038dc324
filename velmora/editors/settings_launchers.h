// Buttons of the settings editor that open the settings panels, and the OK
// and Cancel buttons of the feeder measurement's hardware popup. A
// sub-panel launcher first discards every open settings sub-panel unstored;
// the feeder measurement's popups are modal and close nothing.
#pragma once

// Editor controls of the feeder measurement's popups.
enum { kEditorMemoryM4 = 6, kEditorHardwareM4 = 7, kEditorFeedersM4 = 8 };
// Editor controls of the sub-panels (the time window's is the entry's G1).
enum { kEditorNominalPanel = 9, kEditorMemoryPanel = 14 };

int Setting_TriggerPanel_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_NominalPanel_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_CbemaPanel_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_MemoryPanel_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_TimePanel_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_RecModePanel_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_HardWarePanel_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_MemoryPanel_M4_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_HardWarePanel_M4_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_LinePanel_M4_Start(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwPanCloseM4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwPanCancelM4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void SettingsLaunchers_RegisterCallbacks(void);
