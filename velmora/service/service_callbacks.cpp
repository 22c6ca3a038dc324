#include "service_callbacks.h"

#include "connect_partners.h"
#include "cvi_callbacks.h"
#include "modem_list.h"
#include "modem_strings.h"
#include "recorder_clock.h"
#include "recorder_init.h"
#include "recorder_restart.h"
#include "status_report.h"
#include "tcp_settings.h"

void ServiceDialogs_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_MENU_CALLBACK(getvlmstatus),       CVI_PANEL_CALLBACK(StatusTestPanel), CVI_CTRL_CALLBACK(StatusTest_Close),
      CVI_CTRL_CALLBACK(StatusTest_Refresh), CVI_MENU_CALLBACK(StatusTest_Menu),  CVI_CTRL_CALLBACK(VlmTime_Vlmt),
      CVI_CTRL_CALLBACK(VlmTime_Timer),      CVI_CTRL_CALLBACK(VlmTime_Abbruch),  CVI_CTRL_CALLBACK(VlmTime_TimeSync),
      CVI_CTRL_CALLBACK(VlmTime_OK),         CVI_CTRL_CALLBACK(initvlm),          CVI_CTRL_CALLBACK(quitinitvlm),
      CVI_CTRL_CALLBACK(view_char),          CVI_CTRL_CALLBACK(okforboot),        CVI_CTRL_CALLBACK(okforinstall),
      CVI_CTRL_CALLBACK(modemstr),           CVI_CTRL_CALLBACK(quit_modemstr),    CVI_CTRL_CALLBACK(set_TCP),
      CVI_CTRL_CALLBACK(active_gateway),     CVI_CTRL_CALLBACK(quit_install),
      CVI_CTRL_CALLBACK(popup_modem),        CVI_CTRL_CALLBACK(upd_strings),      CVI_CTRL_CALLBACK(ubernehme_modemstr),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}

void ServiceDialogs_BindConnectPartners(void) {
  ConnectPartners partners{};
  partners.open_modem_strings = ModemStrings_Open;
  partners.start_TCP_panel = start_TCP_panel;
  partners.ask_for_reboot_corvan = ask_for_reboot_corvan;
  ConnectPartners_Register(partners);
}
