// Hardware panel ("hwdef.uir", constant name "HWSETTING"): measuring
// system, line-to-line voltages, computed third current, the eight channel
// rows (channel_sensors) and the digital inputs (digital_inputs). Written
// back on OK only.
#pragma once

enum {
  kHwMainPanel = 3,
  kHwAnalogPanel = 1,
  kHwDigitalPanel = 2,
  // main panel
  kHwSystem = 2,
  kHwSystemList = 3,
  kHwLineToLine = 4,
  kHwThirdCurrent = 5,
  kHwAnalogButton = 6,
  kHwDigitalButton = 7,
  kHwOK = 8,
  kHwCancel = 9,
  kHwFrame = 10,
  kHwStrip = 11,
  // analog page: rows in channel_sensors, then the eleven fixed texts
  kHwAnalogTextFirst = 42,
  // digital page
  kHwDigitalTable = 2,
};

// rebuild 0 opens (-1 when open already: brought to the front; the negative
// load result when a panel cannot be loaded, nothing opened); 1 re-reads
// everything but the system and the digital table.
int Hardware_Panel_Proc(int rebuild);
int Hardware_Panel_Close_Proc(void);
int HardWareSetting(int panel, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_MessSystem_Select(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_MessSystem_List(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_Verkettet(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_Comp3rd(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_Analog(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_Digital(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_Rahmen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_SwitchTabPanels(int panel, int pageButton);
// The texts of the analog and digital tab buttons of the dialog's main panel.
void HardwarePanel_CaptionTabs(int main);
// Everything the dialog shows, on its three panels loaded elsewhere (the
// panel audit checks the dialog as a person meets it): texts, choices, the
// stored channel rows, the analog page in front.
void HardwarePanel_CaptionDialog(int main, int analog, int digital);
int HardwarePanel_Handle(void);
int HardwarePanel_AnalogPage(void);
int HardwarePanel_DigitalPage(void);
void HardwarePanel_ResetForTests(void);
void HardwarePanel_RegisterCallbacks(void);
