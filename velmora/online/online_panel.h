// What the acquisitions and the settings dialog need of the online panel's
// own module (its entry, module state and refresh). Declared here, built
// with the panel; until then online_panel_standins.cpp answers.
#pragma once

// The online panel ("ONLINE_ALL"), 0 when none is built.
int get_RtFileTypePanelHandle(void);
// Offset in seconds of the time count in a configuration reply's head line.
int get_online_UNC(const char *reply);
// Writes the display caption of an analog channel ("UL1" ... "IMP") under
// the current measuring system into caption; others leave it unchanged.
void map_online_channel_names(char *caption, const char *channel);
// Nominal frequency of the online display in Hz (50 until configured).
extern float m_OnlineNominalFrequency;
// Stops the automatic refresh of the online panel.
void turnoff_timer(int panel);
// Builds and shows the online panel; every acquisition is configured again. 0.
int Rt_Panel_Start_Proc(void);
// Value-changed callback of the settings pages' controls.
int Reset_Online_Refresh(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
