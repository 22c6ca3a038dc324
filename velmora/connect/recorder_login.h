// The login of the PC's session into the connected recorder ("SETPWD 1"):
// the popup (panel 1 of "pwd.uir") with the user name and the masked
// password. A second-generation recorder runs only a handful of commands for
// an anonymous session, so its login is offered outside the debug mode too.
#pragma once

extern const char kPwdPanelFile[];
enum {
  kLoginPanel = 1,
  kLoginUser = 2,
  kLoginPassword = 3,
  kLoginOk = 4,
  kLoginCancel = 5,
};

// Menu callback: opens the login popup.
void userpwd(int menuBar, int menuItem, void *callbackData, int panel);
// The same popup without a menu (after a connection, or for a service that
// needs a login); its panel, or a negative code.
int RecorderLogin_Offer(void);
// OK: logs in; a refused login keeps the popup open.
int set_usr(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Cancel: the session stays as it is.
int quit_usr(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quit_pwd(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void RecorderLogin_RegisterCallbacks(void);
