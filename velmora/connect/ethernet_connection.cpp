// The network connection popup and the connection over it: NetBIOS or the
// in-process emulation of a second-generation recorder, then time, logout
// and type through the mailbox.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "connect_common.h"
#include "connection_dialogs.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "link/netbios_client.h"
#include "link/search_dialog.h"
#include "recorder_login.h"
#include "recorder_replies.h"
#include "shell/cfg.h"
#include "shell/connection_menu_marks.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/ip_address_text.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/shell_services.h"
#include "shell/status_line.h"
#include "shell/vlm695.h"
#include "shell/typed_key.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

// The extern declaration in connection_dialogs.h gives this const external linkage, which the
// baud-rate popup needs to load its own panel from the same file.
const char kConnectPanelFile[] = "vlm695.uir";

namespace {

const char kStateFile[] = "statevlm.dat";
const int kProbeSeconds = 10;

// Every code other than the second generation's shares one saved popup state, so the
// first-generation and selection popups recall each other's last entries.
int state_tag(int code) { return code == kCodeSecondGeneration ? kStateEthernetSecond : kStateEthernet; }

// "<message> <target> <message>" under a title, as the failed steps show it.
void target_message(float before, const char *target, float after, float title) {
  // Two messages plus 80 characters leave room for the target, which the format cuts at 64, and
  // the spaces around it.
  char text[2 * kMessageResultSize + 80];
  std::snprintf(text, sizeof text, "%s %.64s ", LRST(before), target);
  // strncat counts the characters it may append without its terminator, hence the free space less
  // one.
  std::strncat(text, LRST(after), sizeof text - std::strlen(text) - 1);
  char titleText[kMessageResultSize];
  CopyText(titleText, sizeof titleText, LRST(title));
  MessagePopup(titleText, text);
}

// The address field gives its place to the buttons when it is not needed.
void hide_address(int panel) {
  int fieldTop = 0, fieldHeight = 0, okTop = 0, cancelTop = 0, panelHeight = 0;
  GetCtrlAttribute(panel, kEthernetAddress, ATTR_TOP, &fieldTop);
  GetCtrlAttribute(panel, kEthernetAddress, ATTR_HEIGHT, &fieldHeight);
  GetCtrlAttribute(panel, kEthernetOk, ATTR_TOP, &okTop);
  GetCtrlAttribute(panel, kEthernetCancel, ATTR_TOP, &cancelTop);
  GetPanelAttribute(panel, ATTR_HEIGHT, &panelHeight);
  SetCtrlAttribute(panel, kEthernetAddress, ATTR_VISIBLE, 0);
  // With the field at 60, 20 high, and OK at 110, the shift is 30: OK moves to 80, and Cancel and
  // the panel's height lose the same 30, so the margins below stay equal. Without a gap nothing
  // moves.
  int shift = okTop - (fieldTop + fieldHeight);
  if (shift <= 0) return;
  SetCtrlAttribute(panel, kEthernetOk, ATTR_TOP, okTop - shift);
  SetCtrlAttribute(panel, kEthernetCancel, ATTR_TOP, cancelTop - shift);
  SetPanelAttribute(panel, ATTR_HEIGHT, panelHeight - shift);
}

}  // namespace

int TransferEthernetPopupPanel(int code, const char *name, const char *address, int doNotShow) {
  int panel = LoadPopupPanelAndCenterItToMainPanel(kConnectPanelFile, kEthernetPanel, g_MainPanelHandle, 1);
  if (panel < 0) return panel;
  static const ConnectLabel labels[] = {
      {kEthernetName, 47.104f}, {kEthernetAddress, 47.158f}, {kEthernetOk, 47.105f}, {kEthernetCancel, 47.106f}};
  Connect_SetTexts(panel, 47.103f, labels, 4);
  // One given value is enough to skip the saved state; the other field is then blanked, so a
  // station's name is never paired with an address left from an earlier session.
  if ((name && *name) || (address && *address)) {
    SetCtrlVal(panel, kEthernetName, name ? name : "");
    SetCtrlVal(panel, kEthernetAddress, address ? address : "");
  } else {
    RecallPanelState(panel, kStateFile, state_tag(code));
  }
  // EtherNet_OK reads the generation back from here with code_of.
  SetCtrlAttribute(panel, kEthernetOk, ATTR_CALLBACK_DATA, as_data(code));
  if (code == kCodeSecondGeneration) {
    // The address is read from the control, not the parameter, so one recalled from the saved
    // state is checked too. OK starts dimmed unless the format check answers 0.
    char text[64] = "";
    GetCtrlVal(panel, kEthernetAddress, text);
    SetCtrlAttribute(panel, kEthernetOk, ATTR_DIMMED, IP_Address_FormatCheck(text) != 0 ? 1 : 0);
  } else {
    hide_address(panel);
  }
  // With doNotShow set the panel is loaded and filled but not displayed; the caller gets its
  // handle and has to install or discard it.
  if (!doNotShow) InstallPopup(panel);
  return panel;
}

int ConnectCorvanEthernet(int code, std::int32_t *stationIndex) {
  if (!stationIndex) return -1;
  SetStationAttr(*stationIndex, 0, 3, 0);
  char serial[64] = "", address[64] = "";
  // Attributes 5 and 6 fill the name and address fields. If both come back empty, the popup falls
  // back to its saved state.
  GetStationAttr(*stationIndex, 5, serial);
  GetStationAttr(*stationIndex, 6, address);
  return TransferEthernetPopupPanel(code, serial, address, 0);
}

int EtherNet_GeraetSuchen(const char *name, char *recorderName, const char *address, int code, char *firmware) {
  bool second = code == kCodeSecondGeneration;
  char target[64];
  // The second generation is reached by address, the others by name; the device path and the
  // failure messages use this same target.
  CopyText(target, sizeof target, second ? address : name);
  g_Interface_tcp = second ? 1 : 0;
  SetWaitCursor(1);
  std::string device = Connect_DeviceAddress(target);
  if (recorderName) recorderName[0] = '\0';
  // Stays -1 unless the type check is reached, so each failed step falls through to the shared
  // clean-up below instead of returning early with the wait cursor on.
  int result = -1;
  char probe[64];
  CopyText(probe, sizeof probe, target);  // the probe lower-cases a NetBIOS name in place
  int reach = init_netbios_communication(probe, kProbeSeconds);
  if (reach == 0) {
    target_message(47.061f, target, 47.062f, 47.063f);
  } else {
    // A probe answer of 1 selects mode 0, any other nonzero answer mode 3. This comes before the
    // first vlmtalk, which depends on the chosen link.
    setkomm(reach == 1 ? 0 : 3);
    const char *time = vlmtalk(device.c_str(), "GETTIME ");
    if (time[0] == 'N') {
      target_message(47.064f, target, 47.065f, 47.066f);
    } else {
      // Copied, so further exchanges with the recorder cannot change the text while the time is
      // being checked.
      std::string timeReply = time;
      check_utc_time(timeReply.c_str(), device.c_str());
      vlmtalk(device.c_str(), "SETPWD 0");
      RecorderTypeWords words;
      ConnectReply_NetworkType(vlmtalk(device.c_str(), "GETVLMTYPE"), &words);
      // The limit is the size of words.name, not of the caller's buffer, which must therefore be
      // at least as large.
      if (recorderName) CopyText(recorderName, sizeof words.name, words.name);
      result = checktype_name(words.type, device.c_str(), words.serial, second ? address : "", firmware, 1);
    }
  }
  // A refused type undoes the connection just like a failed probe: the direct device is reset and
  // the TCP flag set at the start is cleared. Only an accepted one gets its menu mark.
  if (result < 0) {
    ResetDirectDevice();
    g_Interface_tcp = 0;
  } else {
    Set_AttrChecked_Menu1Transfer(1, code);
  }
  SetWaitCursor(0);
  return result;
}

int EtherNet_OK(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int code = code_of(callbackData);
  SetStationAttr(0, 0, 6, 0);
  char name[64] = "", address[64] = "";
  GetCtrlVal(panel, kEthernetName, name);
  if (code == kCodeSecondGeneration) {
    GetCtrlVal(panel, kEthernetAddress, address);
    // A malformed address returns with the popup still open and the online panel untouched, so the
    // entry can be corrected.
    if (IP_Address_FormatCheck(address) != 0) return -1;
  }
  // The online panel is closed by calling its own handler with a commit event, before the link it
  // belongs to is replaced.
  if (int online = PanelCollection_ExistPanel("ONLINE_ALL")) services::Online_Pan_Close(online, 0, EVENT_COMMIT, nullptr, 0, 0);
  StatusZeile_LedOnlineStatus(0);
  // Room for 20 and 24 characters plus the terminator; both stay empty if the connection fails
  // before they are filled.
  char recorderName[21] = "", firmware[25] = "";
  int result = EtherNet_GeraetSuchen(name, recorderName, address, code, firmware);
  // The status line is told of failures too, through a negative result. The popup's entries are
  // then saved while its controls still exist, and it closes whether or not the connection
  // succeeded.
  StatusZeile_InsertOnLineStatus(result, recorderName, name, address, firmware);
  SavePanelState(panel, kStateFile, state_tag(code));
  DiscardPanel(panel);
  // A second-generation recorder runs little more than the clock for an
  // anonymous session, so the login is offered at once.
  if (result >= 0 && code == kCodeSecondGeneration) RecorderLogin_Offer();
  return 0;
}

int EtherNet_Cancel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  DiscardPanel(panel);
  return 0;
}

// The name field takes a NetBIOS name: letters (upper case) and digits.
int EtherNet_SerialNo(int, int, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_KEYPRESS) return 0;
  int *key = GetKeyPressEventPointer(eventData2);
  if (eventData1 == VAL_ENTER_VKEY) {
    // Enter is rewritten as Tab, so it moves on to the next control instead of committing.
    if (key) *key = VAL_TAB_VKEY;
    return 0;
  }
  if (!Key_TypesCharacter(eventData1)) return 0;
  // Returning 1 swallows the key: "-" is dropped, "7" passes unchanged, and "a" is replaced by "A"
  // through the event's key pointer below.
  if (!std::isalnum(eventData1)) return 1;
  if (key && std::islower(eventData1)) *key = std::toupper(eventData1);
  return 0;
}

int EtherNet_TcpIpAddress(int panel, int control, int event, void *, int eventData1, int eventData2) {
  // The callback data passed on is the OK button's control number, not this field's own data, so
  // the shared address handler knows which button belongs to the field.
  return IP_Address_Input(panel, control, event, as_data(kEthernetOk), eventData1, eventData2);
}
