/*
 * Holds the two configuration flags and records timer stops: turnoff_timer only counts the call
 * and keeps its panel, and OnlineStandins_Reset sets all four values back to zero.
 */
#include "online_standins.h"

int g_RtTnConfig = 0;
int g_RtOscConfig = 0;

static int g_timerStops = 0;
static int g_lastTimerPanel = 0;
// No online display yet: no file-type panel.
static const int kNoFileTypePanel = 0;

int get_RtFileTypePanelHandle(void) { return kNoFileTypePanel; }

void turnoff_timer(int panel) {
  g_timerStops++;
  g_lastTimerPanel = panel;
}

int OnlineStandins_TimerStops(void) { return g_timerStops; }
int OnlineStandins_LastTimerPanel(void) { return g_lastTimerPanel; }

void OnlineStandins_Reset(void) {
  g_RtTnConfig = g_RtOscConfig = 0;
  g_timerStops = 0;
  g_lastTimerPanel = 0;
}
