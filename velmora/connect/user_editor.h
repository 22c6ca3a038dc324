// The recorder's users (panels 2 and 3 of "pwd.uir"): a system
// administrator adds users with their rights to the recorder's user file,
// lists them (passwords never shown) and deletes them. A recorder without
// an administrator is in first-user state: the next user must be one.
#pragma once

enum {
  kUserPanel = 2,
  kUserName = 2,
  kUserPassword = 3,
  kUserSysadmin = 4,
  kUserCalibration = 5,
  kUserInit = 6,
  kUserChange = 7,
  kUserAdd = 8,
  kUserShowList = 9,
  kUserClose = 10,
  kUserListPanel = 3,
  kUserList = 2,
  kUserDelete = 3,
  kUserListClose = 4,
};

// Menu callback of the options menu's users item.
void pwdinit_start(int menuBar, int menuItem, void *callbackData, int panel);
int send_pwd(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int chkPwdSysAdmin(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zeige_an(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int BenutzerLoeschen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int UserintiSchliesen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void UserEditor_RegisterCallbacks(void);
