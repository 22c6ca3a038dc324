/*
 * Compares the PC's firmware number with the recorder's and offers an installation when the
 * recorder is older. checkversion asks TERMTRIG first, then reads the PC's file locally and the
 * recorder's through the remote file calls. It leaves its verdict in the init_change_def flag, 1
 * for equal and 0 otherwise. VersionCheck_Matches makes the comparison without dialogs, flag or
 * fallback file.
 */
#include "version_check.h"

#include <cstdio>
#include <cstring>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "firmware.h"
#include "firmware_dialog.h"
#include "firmware_install.h"
#include "link/mailbox_channel.h"
#include "link/remote_files.h"
#include "shell/control_layout.h"
#include "shell/messages.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

// A file that opens but does not start with a number gives 0 and still true. On false, number is
// left untouched.
bool VersionCheck_PcNumber(int type, int *number) {
  char path[MAX_PATHNAME_LEN] = "";
  Version_Info_PathName(path, type);
  FILE *file = std::fopen(Install_LocalPath(path).c_str(), "rb");
  if (!file) return false;
  *number = 0;
  if (std::fscanf(file, "%d", number) != 1) *number = 0;
  std::fclose(file);
  return true;
}

// Reads at most 8 bytes into 9 zeroed ones, so the text always ends properly. On failure text
// keeps its old content.
static bool read_version_file(const std::string &path, std::string *text) {
  int handle = gfopen(path.c_str(), "rb");
  if (handle <= 0) return false;
  char head[9] = {};
  gfread(head, 1, 8, handle, 0);
  gfclose(handle);
  *text = head;
  return true;
}

int VersionCheck_RecorderNumber(const std::string &station, bool withFallback, std::string *text, bool *opened) {
  text->clear();
  *opened = read_version_file(station + "\\VersionC.inf", text);
  if (!*opened && withFallback) *opened = read_version_file(station + "\\Version.inf", text);
  int number = 0;
  if (*opened && std::sscanf(text->c_str(), "%d", &number) != 1) number = 0;
  return number;
}

int VersionCheck_Matches(int type, const std::string &station) {
  int pc = 0;
  if (!VersionCheck_PcNumber(type, &pc)) return 0;
  std::string text;
  bool opened = false;
  int recorder = VersionCheck_RecorderNumber(station, false, &text, &opened);
  // Without the test for opened, a missing recorder file would count as 0 and match a PC number of
  // 0.
  return opened && recorder == pc ? 1 : 0;
}

int checkversion(int type, const char *stationPath, char *versionText) {
  std::string station = stationPath ? stationPath : "";
  if (vlmtalk(station.c_str(), "TERMTRIG")[0] == 'O') {
    MessagePopup(LRST(48.022f), Firmware_Text(48.021f).c_str());
    return 1;
  }
  int pc = 0;
  if (!VersionCheck_PcNumber(type, &pc)) return 1;
  std::string text;
  bool opened = false;
  int recorder = VersionCheck_RecorderNumber(station, true, &text, &opened);
  // Writes up to 8 characters and the end mark, so the caller's buffer needs at least 9 bytes.
  if (versionText) std::snprintf(versionText, 9, "%s", text.c_str());
  if (recorder == pc) {
    Set_init_change_def(1);
    return 1;
  }
  // Set before any dialog, so a declined update leaves the flag at 0.
  Set_init_change_def(0);
  std::string title = LRST(48.040f);
  if (recorder > pc) {
    int panel = LoadPopupPanelAndCenterItToMainPanel(kInstallPanelFile, kVersionPanel, g_MainPanelHandle, 1);
    if (panel >= 0) {
      SetPanelAttribute(panel, ATTR_TITLE, title.c_str());
      SetCtrlVal(panel, kVersionText, Firmware_Text(48.023f).c_str());
      InstallPopup(panel);
    }
    return 1;
  }
  std::string question = Firmware_Text(48.028f), proceed = LRST(48.033f), cancel = LRST(48.034f);
  if (GenericMessagePopup(title.c_str(), question.c_str(), proceed.c_str(), cancel.c_str(), nullptr, nullptr, 0,
                          VAL_NO_ICON, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2) != VAL_GENERIC_POPUP_BTN1)
    return 1;
  if (installieren(type, station.c_str(), 0) == 0) return 0;
  // Also after -1 (no installation files): the recorder may have been
  // updated otherwise meanwhile, so its file is read again.
  if (!read_version_file(station + "\\VersionC.inf", &text)) return 0;
  int now = 0;
  if (std::sscanf(text.c_str(), "%d", &now) != 1) now = 0;
  Set_init_change_def(now == pc ? 1 : 0);
  if (versionText) std::snprintf(versionText, 9, "%s", text.c_str());
  return 1;
}

int QuitVersionInfo(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) RemovePopup(0);
  (void)panel;
  return 0;
}
