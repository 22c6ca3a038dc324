// The second-generation path: one signed package, handed to the recorder by
// "CLRBOOT <path>" after its measurements were cleared, then the wait for the
// restart. Everything the recorder would refuse is refused before the reset,
// since the reset loses the recorder's data.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "connect/recorder_login.h"
#include "cv2_firmware.h"
#include "cvi_clock.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "firmware_install.h"
#include "link/device_search.h"
#include "link/mailbox_channel.h"
#include "link/netbios_client.h"
#include "shell/custom_files.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"
#include "version_check.h"

namespace {

const double kRestartLimit = 95.0;

// The package the user chose, "" when none.
std::string choose_package(InstallRun &run, const std::string &folder) {
  int panel = run.log.panel;
  const auto &files = run.section.files;
  for (size_t i = 0; i < files.size(); i++)
    InsertListItem(panel, kInstallPackages, -1, files[i].raw.c_str(), static_cast<int>(i));
  if (files.empty()) return "";
  int index = 0;
  if (files.size() > 1) {
    SetWaitCursor(0);
    SetCtrlAttribute(panel, kInstallPackages, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, kInstallPackages, ATTR_CTRL_MODE, VAL_HOT);
    char label[256] = "";
    GetCtrlAttribute(panel, kInstallClose, ATTR_LABEL_TEXT, label);
    SetCtrlAttribute(panel, kInstallClose, ATTR_LABEL_TEXT, "Select");
    SetCtrlAttribute(panel, kInstallClose, ATTR_CALLBACK_DATA, reinterpret_cast<void *>(1));
    SetCtrlAttribute(panel, kInstallClose, ATTR_DIMMED, 0);
    run.log.line("Please select FW package...");
    for (;;) {
      void *pending = nullptr;
      if (GetCtrlAttribute(panel, kInstallClose, ATTR_CALLBACK_DATA, &pending) < 0 || !pending) break;
      Delay(0.25);
      ProcessSystemEvents();
    }
    SetCtrlAttribute(panel, kInstallClose, ATTR_DIMMED, 1);
    SetCtrlAttribute(panel, kInstallClose, ATTR_LABEL_TEXT, label);
    GetCtrlVal(panel, kInstallPackages, &index);
    SetCtrlAttribute(panel, kInstallPackages, ATTR_CTRL_MODE, VAL_INDICATOR);
    if (index < 0 || index >= static_cast<int>(files.size())) index = 0;
  }
  return folder + files[static_cast<size_t>(index)].source;
}

// A package path ending in "?" leaves the choice of the file to the user.
bool resolve_question_mark(std::string *path, const std::string &folder) {
  size_t cut = path->find_last_of("\\/");
  std::string name = cut == std::string::npos ? *path : path->substr(cut + 1);
  if (name.empty() || name[0] != '?') return true;
  char chosen[MAX_PATHNAME_LEN] = "";
  if (FileSelectPopup(Install_LocalPath(folder).c_str(), "*.*", "", LRST(48.037f), VAL_LOAD_BUTTON, 0, 0, 1, 0,
                      chosen) <= 0)
    return false;
  *path = chosen;
  return true;
}

// The key the packages are signed with: a setting, the program folder's
// "firmware_key.pem" by default.
std::string firmware_key(void) {
  char fallback[MAX_PATHNAME_LEN] = "", key[kIniValueMax + 1] = "";
  AppFilePath("firmware_key.pem", fallback);
  ReadAppIniFile("PROGRAM", "FirmwareKey", key, fallback, 0);
  return key;
}

bool administrator(const std::string &station) {
  int rights[4] = {0, 0, 0, 0};
  const char *answer = vlmtalk(station.c_str(), "GETPWDRIGHTS");
  return answer[0] == 'O' && std::sscanf(answer, "%*s %d %d %d %d", &rights[0], &rights[1], &rights[2], &rights[3]) == 4 &&
         rights[3] == 1;
}

// An administrator's session, asked for through the login popup if needed:
// the reset and the update itself are refused to anyone else.
bool administrator_login(const std::string &station) {
  if (administrator(station)) return true;
  SetWaitCursor(0);
  int panel = RecorderLogin_Offer();
  while (panel > 0) {
    int visible = 0;
    if (GetPanelAttribute(panel, ATTR_VISIBLE, &visible) < 0) break;
    Delay(0.1);
    ProcessSystemEvents();
  }
  SetWaitCursor(1);
  return administrator(station);
}

bool data_loss_accepted(const InstallRun &run) {
  std::string text = Firmware_Text(48.045f), proceed = LRST(48.008f), cancel = LRST(48.009f);
  return GenericMessagePopup(run.title.c_str(), text.c_str(), proceed.c_str(), cancel.c_str(), nullptr, nullptr, 0,
                             VAL_NO_ICON, VAL_GENERIC_POPUP_BTN2, VAL_GENERIC_POPUP_BTN2) == VAL_GENERIC_POPUP_BTN1;
}

bool answers(const std::string &address, int tries, int timeoutMs) {
  char text[256] = "";
  return IP_Addresse_Testen(address.c_str(), tries, timeoutMs, text) == 0;
}

// The recorder goes down and comes back: ">" per probe, green while it still
// answers, red while it is away. True when it is back within the limit.
bool restart_wait(const InstallRun &run, const std::string &address, bool *answeredFirst) {
  // A first probe without a limit would hang the dialog on a silent recorder.
  *answeredFirst = answers(address, 2, 1000);
  if (!*answeredFirst) return false;
  double start = Timer();
  auto running = [&] { return Timer() - start < kRestartLimit; };
  std::string line = kLogGreen;
  run.log.line(line);
  while (running() && answers(address, 2, 1000)) {
    line += ">";
    run.log.replaceLast(line);
  }
  line += kLogRed;
  while (running() && !answers(address, 1, 2000)) {
    line += ">";
    run.log.replaceLast(line);
  }
  bool back = running();
  if (back) run.log.replaceLast(line + "> " + kLogGreen + LRST(48.032f));
  else run.log.replaceLast(line + " " + kLogRed + LRST(48.031f));
  return back;
}

}  // namespace

int Install_SecondGeneration(InstallRun &run, int reconnect) {
  DiscardProgressTextDialog(run.progress);
  run.progress = 0;
  std::string folder = run.iniFolder + run.section.path01;
  std::string package = choose_package(run, folder);
  if (package.empty()) return 0;
  SetWaitCursor(1);
  run.log.line("");
  run.log.message(kLogBlack, 48.037f);
  run.log.sourcePath(package);
  if (!resolve_question_mark(&package, folder)) {
    run.log.failure(48.014f);
    return 0;
  }
  package = Install_LocalPath(package);
  if (IstFileVorhanden(package.c_str(), 1) != 0) {
    run.log.failure(48.014f);
    return 0;
  }
  int check = cv2fw_verify_file(package.c_str(), firmware_key().c_str(), nullptr);
  if (check != CV2FW_OK) {
    run.log.failureText(std::string(LRST(48.046f)) + " (" + cv2fw_result_text(check) + ")");
    return 0;
  }
  if (!administrator_login(run.station)) {
    run.log.failure(48.047f);
    return 0;
  }
  if (!data_loss_accepted(run)) {
    run.log.failure(48.009f);
    return 0;
  }

  run.log.message(kLogBlack, 48.041f);
  std::string answer = vlmtalk(run.station.c_str(), "RESETDATABASE 1 1 0");
  if (!answer.empty() && answer[0] == 'O') {
    run.log.message(kLogBlack, 48.042f);
    answer = vlmtalk(run.station.c_str(), ("CLRBOOT " + package).c_str());
  }
  if (answer.empty() || answer[0] == 'N') {
    std::vector<char> text(answer.begin(), answer.end());
    text.push_back('\0');
    Convert_String(text.data(), 0);
    run.log.coloured(kLogRed, text.data());
    return 0;
  }
  run.log.message(kLogGreen, 48.038f);
  std::string wait = LRST(48.039f);
  size_t mark = wait.find("#time#");
  if (mark != std::string::npos) wait.replace(mark, 6, "30-90s");
  run.log.coloured(kLogBlack, wait);

  std::string address = run.root;
  while (!address.empty() && address[0] == '\\') address.erase(0, 1);
  bool answeredFirst = false;
  bool done = restart_wait(run, address, &answeredFirst);
  if (answeredFirst && !done) {
    run.log.failure(48.026f);
    run.log.failure(48.027f);
  }
  if (!answeredFirst || done) {
    run.log.line(" ");
    run.log.message(kLogBlack, 48.043f);
    run.log.message(kLogBlack, 48.044f);
  }
  if (done) Set_init_change_def(VersionCheck_Matches(run.type, run.station));
  if (!done || reconnect) {
    ResetDirectDevice();
    g_Interface_tcp = 0;
  } else {
    Delay(2.0);
  }
  return done ? 1 : 0;
}
