#include "acquisition_doubles.h"

#include "online/online_acquisition.h"
#include "online/online_feeders.h"
#include "online/online_settings.h"

int g_RtOscConfig = 0;
int g_RtTnConfig = 0;
int m_Panel_RT = 0;
int m_Panel_RT_TRG = 0;
int m_Panel_RT_TN = 0;
int m_Panel_DIG_ONLINE = 0;

namespace {
std::vector<std::string> g_calls;
int g_oscResult = 0, g_tnResult = 0;
int g_oscPage = 0, g_tnPage = 0;

void record(const std::string &call) { g_calls.push_back(call); }
}  // namespace

std::vector<std::string> AcquisitionDoubles_Calls(void) { return g_calls; }
void AcquisitionDoubles_Reset(void) {
  g_calls.clear();
  g_oscResult = g_tnResult = 0;
  g_oscPage = g_tnPage = 0;
  g_RtOscConfig = g_RtTnConfig = 0;
  m_Panel_RT = m_Panel_RT_TRG = m_Panel_RT_TN = m_Panel_DIG_ONLINE = 0;
}
void AcquisitionDoubles_ClearCalls(void) { g_calls.clear(); }
void AcquisitionDoubles_SetOscResult(int result) { g_oscResult = result; }
void AcquisitionDoubles_SetTnResult(int result) { g_tnResult = result; }
void AcquisitionDoubles_SetPages(int oscPage, int tnPage) {
  g_oscPage = oscPage;
  g_tnPage = tnPage;
}

int OnlineOscSettings(int settingsPage, int configureOnly) {
  record("OnlineOscSettings " + std::to_string(settingsPage) + " " + std::to_string(configureOnly));
  if (g_oscResult == 0) g_RtOscConfig = 1;
  return g_oscResult;
}
int OnlineTnSettings(int settingsPage, int configureOnly) {
  record("OnlineTnSettings " + std::to_string(settingsPage) + " " + std::to_string(configureOnly));
  if (g_tnResult == 0) g_RtTnConfig = 1;
  return g_tnResult;
}
int OnlineM40Settings(int) {
  record("OnlineM40Settings");
  return 0;
}
void OnlineAcquisition_Close(void) {
  record("OnlineAcquisition_Close");
  g_RtOscConfig = g_RtTnConfig = 0;
}
int CreateSettings(void) {
  record("CreateSettings");
  m_Panel_RT_TRG = g_oscPage;
  m_Panel_RT_TN = g_tnPage;
  return 0;
}
int Online_All_Settings(int, int, int, void *, int, int) { return 0; }
int get_dig_handle(void) { return m_Panel_DIG_ONLINE; }
void OnlineSettings_Discard(void) {
  record("OnlineSettings_Discard");
  m_Panel_RT = m_Panel_RT_TRG = m_Panel_RT_TN = m_Panel_DIG_ONLINE = 0;
}
void OnlineSettings_SaveStates(void) { record("OnlineSettings_SaveStates"); }
