// Stand-ins for the online panel's module until it lands: no panel, the
// time offset 0, captions unchanged, no timer to stop, no panel to build.
#include "online_panel.h"

float m_OnlineNominalFrequency = 50.0f;

int get_RtFileTypePanelHandle(void) { return 0; }
int get_online_UNC(const char *) { return 0; }
void map_online_channel_names(char *, const char *) {}
void turnoff_timer(int) {}
int Rt_Panel_Start_Proc(void) { return 0; }
int Reset_Online_Refresh(int, int, int, void *, int, int) { return 0; }
