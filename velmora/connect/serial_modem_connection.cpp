// The serial-line and modem connection popups of first-generation
// recorders: the link opens, the recorder names itself, the type check
// accepts it, then its clock is checked and any login ended.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "connect_common.h"
#include "connection_dialogs.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "link/serial_link.h"
#include "recorder_replies.h"
#include "shell/cfg.h"
#include "shell/connection_menu_marks.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

const char kStateFile[] = "statevlm.dat";

// The default is text because it takes the place of a missing ini value; a value that does not
// start with a number comes back as 0.
int ini_number(const char *key, const char *defaultValue) {
  char text[kIniValueMax + 1] = "";
  ReadAppIniFile("RS232", key, text, defaultValue, 0);
  return std::atoi(text);
}

void ini_put_number(const char *key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WriteAppIniFile("RS232", key, text, 0);
}

// The panel is gone (the modem link discards it when it dials).
bool panel_exists(int panel) {
  // Only the returned status matters: a negative one means the handle no longer names a panel. The
  // visibility itself is not used.
  int visible = 0;
  return GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

void title_message(float title, float text) {
  char titleText[kMessageResultSize + 2];
  std::snprintf(titleText, sizeof titleText, "%s ", LRST(title));
  char body[kMessageResultSize];
  CopyText(body, sizeof body, LRST(text));
  MessagePopup(titleText, body);
}

// What the serial and the modem connection share once the link has answered
// (or not): link 2 serial, 3 modem. Only the first word of the name reply
// counts.
int finish_connection(const char *answer, int link, int code) {
  // An empty answer means the link did not come up, so the direct device is reset before any
  // command is sent to a recorder.
  if (!answer[0]) {
    if (link == 2)
      title_message(47.069f, 47.070f);
    else
      title_message(47.071f, 47.072f);
    ResetDirectDevice();
    return -1;
  }
  SetStationAttr(0, 0, 6, 0);
  char name[10];
  ConnectReply_LinkName(answer, name);
  std::string device = Connect_DeviceAddress(name);
  RecorderTypeWords words;
  ConnectReply_SerialType(vlmtalk(device.c_str(), "GETVLMTYPE"), &words);
  char firmware[25] = "";
  // The type check decides whether the connection stands. A negative result resets the direct
  // device and is passed on, and neither the clock check nor the menu mark follows.
  int result = checktype_name(words.type, device.c_str(), words.serial, "", firmware, link);
  if (result < 0) {
    ResetDirectDevice();
    return result;
  }
  std::string time = vlmtalk(device.c_str(), "GETTIME ");
  check_utc_time(time.c_str(), device.c_str());
  vlmtalk(device.c_str(), "SETPWD 0");
  // The mark is set last, so a connection that failed earlier never shows as active in the menu.
  Set_AttrChecked_Menu1Transfer(link, code);
  return result;
}

}  // namespace

int ConnectCorvanSerial(int code) {
  int panel = LoadPopupPanelAndCenterItToMainPanel(kConnectPanelFile, kSerialPanel, g_MainPanelHandle, 1);
  if (panel < 0) return panel;
  static const ConnectLabel labels[] = {
      {kSerialPort, 47.029f}, {kSerialBaud, 47.030f}, {kSerialOk, 47.031f}, {kSerialCancel, 47.032f}};
  Connect_SetTexts(panel, 47.028f, labels, 4);
  SetCtrlVal(panel, kSerialPort, ini_number("Corvan_ComPort", "1"));
  SetCtrlVal(panel, kSerialBaud, ini_number("Corvan_BaudRate", "57600"));
  // The code travels in the OK button's callback data, and Serial_OK takes it out again with
  // code_of once the user confirms.
  SetCtrlAttribute(panel, kSerialOk, ATTR_CALLBACK_DATA, as_data(code));
  InstallPopup(panel);
  return panel;
}

int TransferModemPopupPanel(int code) {
  int panel = LoadPopupPanelAndCenterItToMainPanel(kConnectPanelFile, kModemPanel, g_MainPanelHandle, 1);
  if (panel < 0) return panel;
  static const ConnectLabel labels[] = {{kModemPort, 47.108f},   {kModemBaud, 47.109f}, {kModemDialling, 47.110f},
                                        {kModemNumber, 47.111f}, {kModemOk, 47.112f},   {kModemCancel, 47.113f}};
  Connect_SetTexts(panel, 47.107f, labels, 6);
  // This brings back the entries that Modem_OK saved at the last confirmed dialling.
  RecallPanelState(panel, kStateFile, kStateModem);
  InstallPopup(panel);
  SetCtrlAttribute(panel, kModemOk, ATTR_CALLBACK_DATA, as_data(code));
  return panel;
}

int ConnectCorvanModem(int code, std::int32_t *stationIndex) {
  int panel = TransferModemPopupPanel(code);
  // Without a station the popup keeps the recalled number, and the user can still change it.
  if (panel < 0 || !stationIndex) return panel;
  SetStationAttr(*stationIndex, 0, 3, 0);
  char number[64] = "";
  GetStationAttr(*stationIndex, 3, number);
  // This has to come after the popup was built, since recalling the panel state would otherwise
  // overwrite the station's number.
  SetCtrlVal(panel, kModemNumber, number);
  return panel;
}

int Serial_OK(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  int port = 1, baud = 57600;
  GetCtrlVal(panel, kSerialPort, &port);
  GetCtrlVal(panel, kSerialBaud, &baud);
  // Port and rate are stored before the link is tried, so the next popup offers them again even
  // when this attempt fails.
  ini_put_number("Corvan_ComPort", port);
  ini_put_number("Corvan_BaudRate", baud);
  setkomm(1);
  // The panel is handed to the link and must still exist here; that is why both values are read
  // first and the discard waits until the call has returned.
  std::string answer = initserdir(panel, baud);
  if (panel_exists(panel)) DiscardPanel(panel);
  // The result is not needed: a refused or silent recorder has already led to a reset inside, and
  // the popup is gone either way.
  finish_connection(answer.c_str(), 2, code_of(callbackData));
  SetWaitCursor(0);
  return 0;
}

int Modem_OK(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  // The state must be saved while the panel still exists, because initmodem may discard it.
  SavePanelState(panel, kStateFile, kStateModem);
  int baud = 57600;
  GetCtrlVal(panel, kModemBaud, &baud);
  setkomm(2);
  std::string answer = initmodem(panel, baud);
  // The check keeps a panel that the modem link has already closed from being discarded a second
  // time.
  if (panel_exists(panel)) DiscardPanel(panel);
  // The 3 selects the modem wording of the failure message and is also the link passed to the type
  // check and the menu mark.
  finish_connection(answer.c_str(), 3, code_of(callbackData));
  SetWaitCursor(0);
  return 0;
}

int Serial_Cancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

int Modem_Cancel(int panel, int, int event, void *, int, int) {
  // Cancelling saves nothing, so the next popup recalls the entries of the last confirmed one.
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

int quitselectvlm(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  DiscardPanel(panel);
  return 0;
}
