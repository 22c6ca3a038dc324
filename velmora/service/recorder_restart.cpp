/*
 * Asks the user, then sends "BOOT" to the recorder through the mailbox or starts a firmware
 * installation. One restart path uses a message popup and the station path it is given; the two
 * popup callbacks read the confirmation panel and take the address from get_device. In both
 * restarts a reply starting with 'N' counts as a refusal and selects the other pair of message
 * texts.
 */
#include "recorder_restart.h"

#include <string>

#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "service_texts.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "stations/station_list.h"

static bool confirmed(int panel) {
  int yes = 0;
  GetCtrlVal(panel, kConfirmChoiceYes, &yes);
  return yes != 0;
}

static void remove_popup(int panel) {
  RemovePopup(0);
  DiscardPanel(panel);
}

int ask_for_reboot_corvan(const char *stationPath) {
  std::string title = ServiceText(49.042f), text = ServiceTextConverted(49.039f);
  std::string yes = ServiceText(49.040f), no = ServiceText(49.041f);
  int answer = GenericMessagePopup(title.c_str(), text.c_str(), yes.c_str(), no.c_str(), nullptr, nullptr, 0,
                                   VAL_NO_ICON, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2);
  if (answer != VAL_GENERIC_POPUP_BTN1) return 0;
  SetWaitCursor(1);
  const char *reply = vlmtalk(stationPath ? stationPath : "", "BOOT");
  // Only the first character matters, and it is kept in a bool before any further call, so the
  // reply pointer is not needed later.
  bool refused = reply[0] == 'N';
  SetWaitCursor(0);
  if (refused)
    ServiceMessage(49.044f, 49.043f, true);
  else
    ServiceMessage(49.046f, 49.045f, true);
  return 0;
}

int okforboot(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (!confirmed(panel)) {
    remove_popup(panel);
    return 0;
  }
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  bool refused = vlmtalk(address, "BOOT")[0] == 'N';
  remove_popup(panel);
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  if (refused)
    ServiceMessage(47.078f, 47.077f, true);
  else
    ServiceMessage(47.084f, 47.083f, true);
  return 0;
}

int okforinstall(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The choice has to be read before remove_popup, which discards the panel holding it.
  bool install = confirmed(panel) && (get_verbindflag(1) || get_verbindflag(4));
  remove_popup(panel);
  if (install) {
    char address[64] = "";
    get_device(0, nullptr, address, nullptr);
    services::installieren(CORVAN1K2K(), address, 1);
  }
  return 0;
}
