/*
 * Shows the login popup and sends its user name and password to the active recorder as one "SETPWD
 * 1" command. RecorderLogin_Offer builds the popup and attaches the password masking; set_usr
 * later reads the typed text through GetPWDAttribute, because the control itself holds only mask
 * characters.
 */
#include "recorder_login.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "connect_common.h"
#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "password_control.h"
#include "shell/control_layout.h"
#include "shell/tooltips.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

const char kPwdPanelFile[] = "pwd.uir";

int RecorderLogin_Offer(void) {
  int panel = LoadPopupPanelAndCenterItToMainPanel(kPwdPanelFile, kLoginPanel, g_MainPanelHandle, 1);
  if (panel < 0) return panel;
  static const ConnectLabel labels[] = {
      {kLoginUser, 12.026f}, {kLoginPassword, 12.027f}, {kLoginOk, 12.028f}, {kLoginCancel, 12.029f}};
  Connect_SetTexts(panel, 12.025f, labels, 4);
  PasswordCtrl_Install(panel, kLoginPassword);
  // This must follow the install, which creates the record and sets the maximum to 8.
  if (get_verbindflag(4)) PasswordCtrl_SetMaxLength(panel, kPasswordMaxLength);
  InstallPopup(panel);
  SetActiveCtrl(panel, kLoginUser);
  return panel;
}

void userpwd(int menuBar, int menuItem, void *, int) {
  int cursor = 0;
  GetMouseCursor(&cursor);
  // With the help cursor showing, the click goes to MainCallBackFunction and no popup opens.
  if (cursor == VAL_HELP_CURSOR) {
    char empty[1] = "";
    MainCallBackFunction(menuBar, menuItem, EVENT_COMMIT, empty, 0, 0);
    return;
  }
  RecorderLogin_Offer();
}

int set_usr(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char user[64] = "", password[kPasswordMaxLength + 1] = "";
  GetCtrlVal(panel, kLoginUser, user);
  GetPWDAttribute(panel, 0, password);
  // The longest command fits: 9 characters of "SETPWD 1 ", 63 of user name, a space and 29 of
  // password make 102.
  char command[128];
  std::snprintf(command, sizeof command, "SETPWD 1 %s %s", user, password);
  std::string device = Connect_ActiveDevice();
  char answer = vlmtalk(device.c_str(), command)[0];
  std::memset(command, 0, sizeof command);
  std::memset(password, 0, sizeof password);
  // "N" and "P" differ only in the message; both leave the popup open for another try.
  if (answer == 'N') {
    Connect_Message(12.043f, 12.044f, false);
  } else if (answer == 'P') {
    Connect_Message(12.045f, 12.046f, false);
  } else {
    PasswordCtrl_Remove(panel);
    DiscardPanel(panel);
  }
  return 0;
}

int quit_usr(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

int quit_pwd(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

void RecorderLogin_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(set_usr),
      CVI_CTRL_CALLBACK(quit_usr),
      CVI_CTRL_CALLBACK(quit_pwd),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
