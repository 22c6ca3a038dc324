/*
 * Runs an installation from the ini check to the enabled close button. installieren fills one
 * InstallRun, asks the user, opens the log dialog and hands the run to the second-generation path
 * for type 4 or to the first-generation path for other types. Whichever path ran, the remaining
 * progress display is then discarded and the dialog finished. The helpers for local paths and
 * recorder files serve those paths too.
 */
#include "firmware.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "firmware_install.h"
#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "link/mailbox_channel.h"
#include "link/remote_files.h"
#include "shell/custom_files.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"
#include "version_check.h"

namespace {

char g_typeName[100] = "";

// The confirmation lists these patterns and installieren deletes them, both from this one table,
// so the user agrees to the same set that is removed.
const char *const kDriveLeftovers[] = {"*.def", "*.M4", "*.M4I", "*.CUT", "*.CUI", "LOPTIME.BIN"};

float confirmation_title(int type) { return type == 4 ? 48.036f : type == 2 ? 48.004f : 48.003f; }

std::string recorder_root(const std::string &station, int kind) {
  if (kind == kTransferDrive) {
    size_t colon = station.find(':');
    return colon == std::string::npos ? station : station.substr(0, colon + 1);
  }
  size_t cut = station.find_last_of('\\');
  return cut == std::string::npos ? station : station.substr(0, cut);
}

// The installation runs only when the user agrees; on a transfer drive the
// question names the files it deletes there first.
bool confirmed(const InstallRun &run) {
  std::string text = Firmware_Text(48.007f);
  if (run.stationKind == kTransferDrive) {
    text += "\n";
    for (const char *pattern : kDriveLeftovers) text += std::string("\n") + pattern;
  }
  std::string proceed = LRST(48.008f), cancel = LRST(48.009f);
  return GenericMessagePopup(run.title.c_str(), text.c_str(), proceed.c_str(), cancel.c_str(), nullptr, nullptr, 0,
                             VAL_NO_ICON, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2) == VAL_GENERIC_POPUP_BTN1;
}

}  // namespace

void set_corvantype_for_install(const char *typeName) {
  // Names longer than 99 characters are cut, and null stores an empty name.
  std::snprintf(g_typeName, sizeof g_typeName, "%s", typeName ? typeName : "");
}

const char *Install_DeviceTypeName(void) { return g_typeName; }

std::string Install_LocalPath(const std::string &path) {
  std::string local = path;
  for (char &c : local)
    if (c == '\\') c = '/';
  return local;
}

std::string Install_ReadRemote(const std::string &path, int progress, bool *opened) {
  // Lets a caller tell a file that could not be opened from an empty one, since both return "".
  if (opened) *opened = false;
  int handle = gfopen(path.c_str(), "rb");
  if (handle <= 0) return "";
  if (opened) *opened = true;
  gfseek(handle, 0, SEEK_END);
  long size = gftell(handle);
  gfseek(handle, 0, SEEK_SET);
  // The 100 extra zero bytes guarantee a terminator for strlen below: a 250-byte file gets a
  // 350-byte buffer. The text therefore ends at the first null byte in the file.
  std::string text(static_cast<size_t>(size > 0 ? size : 0) + 100, '\0');
  if (size > 0) gfread(&text[0], 1, static_cast<int>(size), handle, progress);
  gfclose(handle);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Returns -1 without the ini file and 0 when the user declines. Only the second-generation path
// can make it 1; a first-generation outcome goes into "installed" and leaves the result at 0.
int installieren(int type, const char *stationPath, int reconnect) {
  char iniPath[MAX_PATHNAME_LEN] = "";
  AppFilePath("FirmWareUpDate.ini", iniPath);
  if (IstFileVorhanden(iniPath, 0) != 0) return -1;

  InstallRun run;
  run.type = type;
  run.station = stationPath ? stationPath : "";
  run.section = FirmwareIni_Read(iniPath, type);
  char folder[MAX_PATHNAME_LEN] = "";
  GetProjectDir(folder);
  run.iniFolder = std::string(folder) + "/";
  get_device(0, &run.stationKind, nullptr, nullptr);

  std::string buttonText = LRST(48.001f);
  run.progress = CreateProgressTextDialog(LRST(48.002f), "", 0, buttonText.c_str());
  run.title = LRST(confirmation_title(type));
  std::string typeReply = vlmtalk(run.station.c_str(), "GETVLMTYPE");
  if (!typeReply.empty() && typeReply[0] != 'N') {
    char name[31] = "";
    // The first word of the reply is skipped and the second, up to 30 characters, extends the
    // title: "OK CORVAN2" adds " [CORVAN2]".
    if (std::sscanf(typeReply.c_str(), "%*s %30s", name) == 1) run.title += std::string(" [") + name + "]";
  }
  if (!confirmed(run)) {
    DiscardProgressTextDialog(run.progress);
    return 0;
  }

  run.log = InstallDialog_Open();
  run.root = recorder_root(run.station, run.stationKind);
  if (run.stationKind == kTransferDrive) {
    std::string drive = Install_LocalPath(run.station);
    for (const char *pattern : kDriveLeftovers) DeleteFile((drive + "/" + pattern).c_str());
  }

  int result = 0;
  bool installed = false;
  if (type == 4) {
    result = Install_SecondGeneration(run, reconnect);
    installed = result == 1;
  } else {
    installed = Install_FirstGeneration(run);
  }
  // The recorder's firmware matches the PC's only when the installation went
  // through and the recorder now reports the PC's version.
  if (!installed) Set_init_change_def(0);
  // The second-generation path has already discarded its display and set the handle to 0, so this
  // test prevents a second discard.
  if (run.progress > 0) DiscardProgressTextDialog(run.progress);
  InstallDialog_Finish(run.log);
  return result;
}

int FirmWareUpDate_Close(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Non-null data means choose_package is polling this attribute; clearing it ends that loop and
  // keeps the dialog open. With null data the click removes the popup.
  if (callbackData) SetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  else RemovePopup(0);
  return 0;
}

void Firmware_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(FirmWareUpDate_Close),
      CVI_CTRL_CALLBACK(QuitVersionInfo),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
