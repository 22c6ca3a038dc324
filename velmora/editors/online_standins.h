// What the sample-count rounding needs of the online display, which is not
// built yet: the configuration flags of its acquisitions, its file-type
// panel and the refresh timer. Recording stand-ins until the display lands.
#pragma once

// Points controls of the online settings pages.
enum { kOnlineTransientPoints = 6, kOnlineOscilloscopePoints = 10 };

extern int g_RtTnConfig;   // the transient acquisition is configured
extern int g_RtOscConfig;  // the oscilloscope acquisition is configured
int get_RtFileTypePanelHandle(void);
void turnoff_timer(int panel);

// Calls of turnoff_timer since the last reset, and the panel of the last one.
int OnlineStandins_TimerStops(void);
int OnlineStandins_LastTimerPanel(void);
void OnlineStandins_Reset(void);
