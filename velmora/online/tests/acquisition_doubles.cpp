#include "acquisition_doubles.h"

#include "online/online_acquisition.h"
#include "online/online_panel.h"
#include "online/online_settings.h"

namespace {
std::vector<std::string> g_calls;
int g_oscResult = 0, g_tnResult = 0;
int g_oscPage = 0, g_tnPage = 0;

void record(const std::string &call) { g_calls.push_back(call); }

int oscilloscope(int settingsPage, int configureOnly) {
  record("OnlineOscSettings " + std::to_string(settingsPage) + " " + std::to_string(configureOnly));
  // A refused call leaves the flag as it was; it does not clear it.
  if (g_oscResult == 0) g_RtOscConfig = 1;
  return g_oscResult;
}
int transients(int settingsPage, int configureOnly) {
  record("OnlineTnSettings " + std::to_string(settingsPage) + " " + std::to_string(configureOnly));
  if (g_tnResult == 0) g_RtTnConfig = 1;
  return g_tnResult;
}
int feeders(int) {
  record("OnlineM40Settings");
  return 0;
}
void close_acquisitions(void) {
  record("OnlineAcquisition_Close");
  g_RtOscConfig = g_RtTnConfig = 0;
}
int create_settings(void) {
  record("CreateSettings");
  m_Panel_RT_TRG = g_oscPage;
  m_Panel_RT_TN = g_tnPage;
  return 0;
}
// Only the handles become 0 here; the pages given to AcquisitionDoubles_SetPages are not
// discarded.
void discard_settings(void) {
  record("OnlineSettings_Discard");
  m_Panel_RT = m_Panel_RT_TRG = m_Panel_RT_TN = m_Panel_DIG_ONLINE = 0;
}
void save_states(void) { record("OnlineSettings_SaveStates"); }
// Not logged, so asking for the page adds no line to the expected calls.
int digital_page(void) { return m_Panel_DIG_ONLINE; }
}  // namespace

std::vector<std::string> AcquisitionDoubles_Calls(void) { return g_calls; }
void AcquisitionDoubles_Reset(void) {
  g_calls.clear();
  g_oscResult = g_tnResult = 0;
  g_oscPage = g_tnPage = 0;
  g_RtOscConfig = g_RtTnConfig = 0;
  m_Panel_RT = m_Panel_RT_TRG = m_Panel_RT_TN = m_Panel_DIG_ONLINE = 0;
  OnlineAcquisitionCalls &calls = OnlinePanel_AcquisitionCalls();
  calls.oscilloscope = oscilloscope;
  calls.transients = transients;
  calls.feeders = feeders;
  calls.close = close_acquisitions;
  calls.create_settings = create_settings;
  calls.discard_settings = discard_settings;
  calls.save_states = save_states;
  calls.digital_page = digital_page;
}
void AcquisitionDoubles_Remove(void) {
  // Reset also puts the doubles back in, so the module's own calls must be restored after it.
  AcquisitionDoubles_Reset();
  OnlinePanel_ResetAcquisitionCalls();
}
void AcquisitionDoubles_ClearCalls(void) { g_calls.clear(); }
void AcquisitionDoubles_SetOscResult(int result) { g_oscResult = result; }
void AcquisitionDoubles_SetTnResult(int result) { g_tnResult = result; }
void AcquisitionDoubles_SetPages(int oscPage, int tnPage) {
  g_oscPage = oscPage;
  g_tnPage = tnPage;
}
