#include "online_settings.h"

int m_Panel_RT = 0;
int m_Panel_RT_TRG = 0;
int m_Panel_RT_TN = 0;
int m_Panel_DIG_ONLINE = 0;

int CreateSettings(void) { return 0; }
int Online_All_Settings(int, int, int, void *, int, int) { return 0; }
int OnlineSetting_OK(int, int, int, void *, int, int) { return 0; }
int OnlineSetting_Cancel(int, int, int, void *, int, int) { return 0; }
int OnlineSetting_Oszi(int, int, int, void *, int, int) { return 0; }
int OnlineSetting_Trans(int, int, int, void *, int, int) { return 0; }
int OnlineSetting_Digital(int, int, int, void *, int, int) { return 0; }
int OnlineSetting_Rahmen(int, int, int, void *, int, int) { return -1; }
int start_online_digital(int, int, int, void *, int, int) { return 0; }
int OnlineDigCancel(int, int, int, void *, int, int) { return 0; }
int OnlineSetting_SwitchTabPanels(int, int) { return 0; }
int ini_TRG_settings(int) { return 0; }
int ini_TN_settings(int) { return 0; }
int get_dig_handle(void) { return m_Panel_DIG_ONLINE; }
void OnlineSettings_Discard(void) {}
void OnlineSettings_SaveStates(void) {}
