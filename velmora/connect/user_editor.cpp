/*
 * Edits the user list that the recorder keeps in a file of its own. pwdinit_start fetches the
 * file, decides between the first-user state and the normal one, and opens the editor if the
 * rights allow it. Adding and deleting then each fetch the list afresh, change it in memory and
 * send the whole list back through return_users. The dimmed rights boxes carry the first-user
 * state between the handlers, and g_editor lets the list panel reach the editor behind it. A
 * SETPWD command goes out only after a successful add or after the last user was removed.
 */
#include "user_editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "connect_common.h"
#include "cvi_callbacks.h"
#include "cvi_inifile.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "ini_path.h"
#include "link/mailbox_channel.h"
#include "password_control.h"
#include "recorder_login.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/tooltips.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"
#include "user_file.h"

namespace {

// Set by open_editor and cleared by UserintiSchliesen. BenutzerLoeschen needs it because its own
// panel argument is the list.
int g_editor = 0;  // the open user editor (0: none)
const int kRightBoxes[] = {kUserCalibration, kUserInit, kUserChange};

std::string ask(const char *command) { return vlmtalk(Connect_ActiveDevice().c_str(), command); }

// The users of the recorder: GETPWDFILENAME's answer in reply.
std::vector<UserEntry> fetch_users(std::string *reply) {
  *reply = ask("GETPWDFILENAME");
  // Starts empty because an answer beginning with N skips Get_Ini_Path, and the removal below then
  // gets the name as it is here.
  char local[MAX_PATHNAME_LEN] = "";
  if ((*reply)[0] == 'N' || Get_Ini_Path(0, Connect_ActiveDevice().c_str(), reply->c_str(), local) != 0) {
    IniPath_RemoveLocal(local);
    return {};
  }
  return UserFile_Read(local);
}

// Writes the users and returns them to the recorder; the copy never stays.
int return_users(const std::vector<UserEntry> &users, const std::string &reply) {
  char local[MAX_PATHNAME_LEN] = "";
  Get_Ini_Path(-1, Connect_ActiveDevice().c_str(), reply.c_str(), local);  // only the local path
  // The transfer runs only if the local file was written. A failed write gives -1 and leaves the
  // recorder's file as it was.
  int result = UserFile_Write(users, local) == 0 ? Get_Ini_Path(1, Connect_ActiveDevice().c_str(), reply.c_str(), local)
                                              : -1;
  IniPath_RemoveLocal(local);
  return result;
}

// In the first-user state the administrator box is ticked and the three rights boxes are dimmed.
// chkPwdSysAdmin recognises the state by this dimming, so the boxes must not be dimmed for another
// reason.
void set_boxes(int panel, bool firstUser) {
  SetCtrlVal(panel, kUserSysadmin, firstUser ? 1 : 0);
  SetCtrlAttribute(panel, kUserSysadmin, ATTR_DIMMED, 0);
  for (int box : kRightBoxes) {
    SetCtrlVal(panel, box, 0);
    SetCtrlAttribute(panel, box, ATTR_DIMMED, firstUser ? 1 : 0);
  }
}

void empty_fields(int panel) {
  SetCtrlVal(panel, kUserName, "");
  SetCtrlVal(panel, kUserPassword, "");
  SetPWDAttribute(panel, 0);
}

void open_editor(bool firstUser) {
  int panel = LoadPopupPanelAndCenterItToMainPanel(kPwdPanelFile, kUserPanel, g_MainPanelHandle, 1);
  if (panel < 0) return;
  // The two tables hold the same nine controls with different texts, 12.002 to 12.010 and 12.012
  // to 12.020. The count passed to Connect_SetTexts has to match both.
  static const ConnectLabel firstLabels[] = {{kUserName, 12.002f},       {kUserPassword, 12.003f},
                                             {kUserSysadmin, 12.004f},   {kUserCalibration, 12.005f},
                                             {kUserInit, 12.006f},       {kUserChange, 12.007f},
                                             {kUserAdd, 12.008f},        {kUserShowList, 12.009f},
                                             {kUserClose, 12.010f}};
  static const ConnectLabel labels[] = {{kUserName, 12.012f},     {kUserPassword, 12.013f}, {kUserSysadmin, 12.014f},
                                        {kUserCalibration, 12.015f}, {kUserInit, 12.016f},  {kUserChange, 12.017f},
                                        {kUserAdd, 12.018f},      {kUserShowList, 12.019f}, {kUserClose, 12.020f}};
  Connect_SetTexts(panel, firstUser ? 12.001f : 12.011f, firstUser ? firstLabels : labels, 9);
  SetCtrlAttribute(panel, kUserShowList, ATTR_DIMMED, firstUser ? 1 : 0);
  set_boxes(panel, firstUser);
  PasswordCtrl_Install(panel, kUserPassword);
  if (get_verbindflag(4)) PasswordCtrl_SetMaxLength(panel, kPasswordMaxLength);
  // Everything is set up before InstallPopup shows the panel, and g_editor is set by then as well.
  g_editor = panel;
  InstallPopup(panel);
}

// Reduces the value to 0 or 1, since send_pwd writes it to the file as text.
int checked(int panel, int box) {
  int on = 0;
  GetCtrlVal(panel, box, &on);
  return on ? 1 : 0;
}

}  // namespace

void pwdinit_start(int menuBar, int menuItem, void *, int) {
  int cursor = 0;
  GetMouseCursor(&cursor);
  // With the help cursor the click asks for an explanation of the item, so it is passed on and the
  // recorder is not contacted.
  if (cursor == VAL_HELP_CURSOR) {
    char empty[1] = "";
    MainCallBackFunction(menuBar, menuItem, EVENT_COMMIT, empty, 0, 0);
    return;
  }
  if (Connect_SecondGenerationRefused()) return;
  std::string reply = ask("GETPWDFILENAME");
  if (reply[0] == 'N') {
    Connect_Message(12.033f, 12.034f, false);
    return;
  }
  char local[MAX_PATHNAME_LEN] = "";
  std::vector<UserEntry> users;
  if (Get_Ini_Path(0, Connect_ActiveDevice().c_str(), reply.c_str(), local) == 0) users = UserFile_Read(local);
  IniPath_RemoveLocal(local);
  // A recorder without a user file gives an empty list, which has no administrator either, so the
  // editor opens for the first user.
  bool firstUser = !UserFile_HasAdministrator(users);
  int rights[4] = {0, 0, 0, 0};
  std::string own = ask("GETPWDRIGHTS");
  // Skips the three characters "OK ". The answer "OK 0 0 0 1" sets rights[3], the one that opens
  // the editor; a shorter answer leaves the zeros in place.
  if (own.size() > 3) std::sscanf(own.c_str() + 3, "%d %d %d %d", &rights[0], &rights[1], &rights[2], &rights[3]);
  if (firstUser || rights[3] == 1)
    open_editor(firstUser);
  else
    Connect_Message(12.035f, 12.036f, true);
}

int send_pwd(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char name[64] = "", password[kPasswordMaxLength + 1] = "";
  GetCtrlVal(panel, kUserName, name);
  Trim(name);
  GetPWDAttribute(panel, 0, password);
  Trim(password);
  if (!name[0]) {
    Connect_Message(12.021f, 12.022f, false);
    return 0;
  }
  if (!password[0]) {
    Connect_Message(12.023f, 12.024f, false);
    return 0;
  }
  UserEntry entry{name, password, std::to_string(checked(panel, kUserCalibration)),
                  std::to_string(checked(panel, kUserInit)), std::to_string(checked(panel, kUserChange)),
                  std::to_string(checked(panel, kUserSysadmin))};
  std::memset(password, 0, sizeof password);
  std::string reply;
  // Fetched again at each add, so the new user joins the list the recorder holds now and not the
  // one from when the editor opened.
  std::vector<UserEntry> users = fetch_users(&reply);
  if (reply[0] == 'N') {
    Connect_Message(12.037f, 12.038f, false);
    return -1;
  }
  // Names are compared exactly, so "Anna" and "anna" are two users. The check comes before any
  // writing.
  for (const UserEntry &u : users)
    if (u.name == entry.name) {
      Connect_Message(12.039f, 12.040f, false);
      return -1;
    }
  users.push_back(entry);
  // Leaves the fields filled, so the user can try again without typing the entry anew.
  if (return_users(users, reply) != 0) return 0;
  ask("SETPWD 0 x x");
  Connect_Message(12.041f, 12.042f, false);
  if (entry.sysadmin == "1") SetCtrlAttribute(panel, kUserShowList, ATTR_DIMMED, 0);
  empty_fields(panel);
  // Ends the first-user state: the rights boxes become usable and the administrator box is no
  // longer forced.
  set_boxes(panel, false);
  return 0;
}

int chkPwdSysAdmin(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  // One box that is not dimmed means the normal state, where the administrator box may be changed
  // freely.
  for (int box : kRightBoxes) {
    int dimmed = 0;
    GetCtrlAttribute(panel, box, ATTR_DIMMED, &dimmed);
    if (!dimmed) return 0;
  }
  SetCtrlVal(panel, control, 1);  // the first user must be an administrator
  return 0;
}

int zeige_an(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string reply;
  std::vector<UserEntry> users = fetch_users(&reply);
  int list = LoadPanel(0, kPwdPanelFile, kUserListPanel);
  if (list < 0) return 0;
  int top = 0, left = 0;
  GetPanelAttribute(panel, ATTR_TOP, &top);
  GetPanelAttribute(panel, ATTR_LEFT, &left);
  // Shifts the list so that the editor stays partly visible: an editor at top 100, left 200 puts
  // the list at 170, 290.
  SetPanelPos(list, top + 70, left + 90);
  SetPanelAttribute(list, ATTR_TITLE, LRST(12.030f));
  SetCtrlAttribute(list, kUserList, ATTR_LABEL_TEXT, LRST(12.031f));
  SetCtrlAttribute(list, kUserDelete, ATTR_LABEL_TEXT, LRST(12.032f));
  ClearListCtrl(list, kUserList);
  // The label is the line to show, and the value is the bare name that BenutzerLoeschen reads back
  // with GetCtrlVal.
  for (const UserEntry &u : users) InsertListItem(list, kUserList, -1, UserFile_ListLine(u).c_str(), u.name.c_str());
  InstallPopup(list);
  return 0;
}

int BenutzerLoeschen(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int count = 0, index = -1;
  GetNumListItems(panel, kUserList, &count);
  GetCtrlIndex(panel, kUserList, &index);
  if (count < 1 || index < 0) return 0;
  char selected[256] = "";
  GetCtrlVal(panel, kUserList, selected);
  std::string reply;
  std::vector<UserEntry> users = fetch_users(&reply);
  size_t before = users.size();
  std::vector<UserEntry> kept;
  for (const UserEntry &u : users)
    if (u.name != selected) kept.push_back(u);
  // The test for exactly one user matters when the fetch gave none: kept is empty then too, but
  // the recorder's file must not be removed.
  bool removedLast = before == 1 && kept.empty();
  if (removedLast && g_editor > 0) {
    empty_fields(g_editor);
    set_boxes(g_editor, true);
    SetCtrlAttribute(g_editor, kUserShowList, ATTR_DIMMED, 1);
  }
  if (removedLast) {
    char local[MAX_PATHNAME_LEN] = "";
    // Mode 3 removes the file on the recorder, since no user is left to write.
    Get_Ini_Path(3, Connect_ActiveDevice().c_str(), reply.c_str(), local);
    IniPath_RemoveLocal(local);
    ask("SETPWD 0 a b");
  }
  DeleteListItem(panel, kUserList, index, 1);
  // Two or more users before the deletion mean that a shorter list has to go back, for example
  // three users become two.
  if (before > 1) {
    reply = ask("GETPWDFILENAME");
    if (reply[0] != 'N') return_users(kept, reply);
  }
  return 0;
}

int UserintiSchliesen(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Compared first, so that closing another panel with this handler keeps the editor's handle.
  if (panel == g_editor) g_editor = 0;
  DiscardPanel(panel);
  return 0;
}

void UserEditor_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(send_pwd),         CVI_CTRL_CALLBACK(chkPwdSysAdmin),
      CVI_CTRL_CALLBACK(zeige_an),         CVI_CTRL_CALLBACK(BenutzerLoeschen),
      CVI_CTRL_CALLBACK(UserintiSchliesen),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
