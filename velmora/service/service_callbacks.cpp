/*
 * Connects the service dialogs to the rest of the program in two ways. One function registers a
 * table of menu, panel and control callbacks with the run-time, the other hands function pointers
 * to the connection dialogs. Nothing is opened or sent here; both functions only make other code
 * reachable.
 */
#include "service_callbacks.h"

#include "alarm_dialog.h"
#include "alarm_edit.h"
#include "connect/connect_partners.h"
#include "cvi_callbacks.h"
#include "gps_dialog.h"
#include "modem_list.h"
#include "modem_strings.h"
#include "recorder_clock.h"
#include "recorder_init.h"
#include "recorder_restart.h"
#include "status_report.h"
#include "tcp_settings.h"

void ServiceDialogs_RegisterCallbacks(void) {
  // User-interface resources refer to callbacks by name, so a handler used there needs its entry
  // in this table. The macro must match the handler's kind, because the parameter lists differ: a
  // control callback receives panel, control and event, a panel callback has no control, and a
  // menu callback gets the menu bar and item and returns nothing.
  static const CviCallbackEntry table[] = {
      CVI_MENU_CALLBACK(getvlmstatus),       CVI_PANEL_CALLBACK(StatusTestPanel), CVI_CTRL_CALLBACK(StatusTest_Close),
      CVI_CTRL_CALLBACK(StatusTest_Refresh), CVI_MENU_CALLBACK(StatusTest_Menu),  CVI_CTRL_CALLBACK(VlmTime_Vlmt),
      CVI_CTRL_CALLBACK(VlmTime_Timer),      CVI_CTRL_CALLBACK(VlmTime_Abbruch),  CVI_CTRL_CALLBACK(VlmTime_TimeSync),
      CVI_CTRL_CALLBACK(VlmTime_OK),         CVI_CTRL_CALLBACK(initvlm),          CVI_CTRL_CALLBACK(quitinitvlm),
      CVI_CTRL_CALLBACK(view_char),          CVI_CTRL_CALLBACK(okforboot),        CVI_CTRL_CALLBACK(okforinstall),
      CVI_CTRL_CALLBACK(modemstr),           CVI_CTRL_CALLBACK(quit_modemstr),    CVI_CTRL_CALLBACK(set_TCP),
      CVI_CTRL_CALLBACK(active_gateway),     CVI_CTRL_CALLBACK(quit_install),
      CVI_PANEL_CALLBACK(GpsOptionConfiguration_PanelCallBack),
      CVI_CTRL_CALLBACK(GpsOptionConfiguration_OK),
      CVI_CTRL_CALLBACK(GpsOptionConfiguration_Abbruch),
      CVI_CTRL_CALLBACK(GpsOptionConfiguration_GpsReceiver),
      CVI_CTRL_CALLBACK(GpsOptionConfiguration_PulseSlope),
      CVI_CTRL_CALLBACK(GpsOptionConfiguration_PulseTime),
      CVI_CTRL_CALLBACK(GpsOptionConfiguration_TzOffset),
      CVI_CTRL_CALLBACK(AlarmOptionConfiguration_OK),
      CVI_CTRL_CALLBACK(AlarmOptionConfiguration_Abbruch),
      CVI_CTRL_CALLBACK(AlarmOptionConfiguration_Delete),
      CVI_CTRL_CALLBACK(AlarmOptionConfiguration_InpGroup),
      CVI_CTRL_CALLBACK(AlarmOptionConfiguration_MapToDigIOCard),
      CVI_CTRL_CALLBACK(AlarmOptionConfiguration_EnabelModemString),
      CVI_CTRL_CALLBACK(AlarmOptionConfiguration_AutoReset),
      CVI_CTRL_CALLBACK(AlarmOptionConfiguration_Edit),
      CVI_PANEL_CALLBACK(AlarmEdit),
      CVI_CTRL_CALLBACK(AlarmOptionEdit_OK),
      CVI_CTRL_CALLBACK(AlarmOptionEdit_Cancel),
      CVI_CTRL_CALLBACK(AlarmOptionEdit_Add),
      CVI_CTRL_CALLBACK(AlarmOptionEdit_Delete),
      CVI_CTRL_CALLBACK(AlarmOptionEdit_PopUpEventList),
      CVI_CTRL_CALLBACK(AlarmOptionEdit_EventList),
      CVI_CTRL_CALLBACK(AlarmOptionEdit_Output),
      CVI_CTRL_CALLBACK(AlarmOptionEdit_RefreshPanel),
      CVI_CTRL_CALLBACK(popup_modem),        CVI_CTRL_CALLBACK(upd_strings),      CVI_CTRL_CALLBACK(ubernehme_modemstr),
  };
  // The count comes from the array itself, so a new entry needs no other change here.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}

void ServiceDialogs_BindConnectPartners(void) {
  // The braces set every member to null first, so a partner that is not assigned below is a null
  // pointer and not a random value.
  ConnectPartners partners{};
  partners.open_modem_strings = ModemStrings_Open;
  partners.start_TCP_panel = start_TCP_panel;
  partners.ask_for_reboot_corvan = ask_for_reboot_corvan;
  ConnectPartners_Register(partners);
}
