// A PC drive that holds a first-generation recorder's disk, used like a
// connected recorder through plain files.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "connection_dialogs.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "link/share_paths.h"
#include "recorder_replies.h"
#include "shell/connection_menu_marks.h"
#include "shell/messages.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

// The version number at the start of a drive's version file (8 bytes at
// most), or -1 when the file is not there.
long drive_version_file(const std::string &path) {
  char local[1024];
  if (SharePath_Resolve(path.c_str(), local, sizeof local) != 0) return -1;
  std::FILE *f = std::fopen(local, "rb");
  if (!f) return -1;
  char head[8];
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return ConnectReply_VersionHead(head, static_cast<int>(n));
}

long drive_version(const std::string &device) {
  long version = drive_version_file(device + "\\VersionC.inf");
  if (version < 0) version = drive_version_file(device + "\\Version.inf");
  return version < 0 ? 0 : version;
}

}  // namespace

int Transfer_LocalDrive(void) {
  char programDir[MAX_PATHNAME_LEN] = "", programDrive[MAX_DRIVENAME_LEN] = "";
  GetProjectDir(programDir);
  SplitPath(programDir, programDrive, nullptr, nullptr);
  char start[kIniValueMax + 1] = "";
  ReadAppIniFile("TRANSFER", "TransferDrive", start, programDrive, 0);
  char chosen[MAX_PATHNAME_LEN] = "";
  if (DirSelectPopup(start, LRST(47.014f), 1, 1, chosen) <= 0) {
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    return -1;
  }
  char drive[MAX_DRIVENAME_LEN] = "";
  SplitPath(chosen, drive, nullptr, nullptr);
  WriteAppIniFile("TRANSFER", "TransferDrive", drive, 0);
  std::string device = std::string(drive) + "\\k618_02\\komm";
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(6, device.c_str(), "HDD", "", 4, "");

  char versionPath[MAX_PATHNAME_LEN] = "";
  std::FILE *f = std::fopen(Version_Info_PathName(versionPath, 2), "r");
  if (!f) return -1;
  long programVersion = -1;
  if (std::fscanf(f, "%ld", &programVersion) != 1) programVersion = -1;
  std::fclose(f);
  // Definitions may be changed on the drive only when it runs the program's own version.
  Set_init_change_def(programVersion == drive_version(device) ? 1 : 0);
  setkomm(0);
  Set_AttrChecked_Menu1Transfer(4, -1);
  return 0;
}
