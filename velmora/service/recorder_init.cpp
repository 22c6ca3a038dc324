/*
 * Initialises the connected recorder, or a local drive, with the current measurement definition
 * under the name typed in the dialog. OK first stamps the version entries, then asks before
 * anything is erased, and only then closes the dialog and starts. A local drive has its old files
 * deleted and the definition written into its folder. A recorder must first match the definition's
 * device type and, in the second generation, be able to carry its load; then the file is written
 * to it and a command makes it take over.
 */
#include "recorder_init.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/cpu_load.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "editors/settings_editor_entry.h"
#include "link/mailbox_channel.h"
#include "link/share_paths.h"
#include "service_texts.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

const int kCpuLoadLimit = 90;  // percent; the recorder falls behind above it
const char kClosingText[] = "written by the PC program";
const char *const kLocalDriveFiles[] = {"*.def", "*.M4", "*.M4I"};

// Sizing the buffer for message and value together leaves room for the terminator, even if the
// message has no placeholder to replace.
std::string filled(float number, const std::string &value, bool converted) {
  std::string message = converted ? ServiceTextConverted(number) : ServiceText(number);
  std::vector<char> out(message.size() + value.size() + 1);
  FillMessagePlaceholder(out.data(), out.size(), message.c_str(), "%s", value.c_str());
  return out.data();
}

void stamp_version(void) {
  char path[1024] = "";
  char line[100] = "";
  Version_Info_PathName(path, Get_ConnectedDevice());
  if (path[0] != '\0') {
    if (FILE *f = std::fopen(path, "r")) {
      if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
      std::fclose(f);
    }
  }
  line[std::strcspn(line, "\r\n")] = '\0';
  // An absent or empty version file leaves line empty, and RecorderInit_VersionText then falls
  // back to its built-in date.
  std::string version = RecorderInit_VersionText(line);
  // Copied into a vector to give put_string a writable, terminated buffer.
  std::vector<char> value(version.begin(), version.end());
  value.push_back('\0');
  put_string("version", 1, value.data());
  std::uint32_t now = cvi_time(nullptr);
  put_uint("MeasureVersion", 1, &now);
}

void wrong_generation(void) { ServiceMessage(47.005f, 47.004f, true); }

// The recorder's recordings go with the initialisation: asked first.
bool recordings_may_go(void) {
  // ConfirmPopup returns 1 for yes, so a failing popup counts as a no.
  return ConfirmPopup(ServiceText(47.175f).c_str(), ServiceTextConverted(47.174f).c_str()) == 1;
}

bool local_files_may_go(void) {
  std::string list;
  // Builds "*.def, *.M4, *.M4I" from the same table that drives the deletion, so the question
  // names exactly the patterns that will be deleted.
  for (const char *pattern : kLocalDriveFiles) list += std::string(list.empty() ? "" : ", ") + pattern;
  return ConfirmPopup(ServiceText(47.177f).c_str(), filled(47.176f, list, true).c_str()) == 1;
}

void initialise_local_drive(const std::string &address, const std::string &name) {
  char folder[1024];
  if (SharePath_Resolve(address.c_str(), folder, sizeof folder) != 0) return;
  // CVI's DeleteFile accepts wildcards. The deletion must come before write_def, since "*.def"
  // would also match the new file.
  for (const char *pattern : kLocalDriveFiles) DeleteFile((std::string(folder) + "/" + pattern).c_str());
  std::string file = std::string(folder) + "/" + name + ".def";
  if (write_def(file.c_str(), 0, 0) < 0) return;
  ServiceMessageText(47.093f, filled(47.094f, name, true));
}

// The generation checks and the load guard; false when the definition must
// not go to this recorder.
bool fits_recorder(void) {
  int type = 1;
  get_int("DeviceType", 1, &type);
  // Flag 4 marks a second-generation connection, which needs device type 4; without it only type 1
  // fits, and the load is not checked.
  if (!get_verbindflag(4)) {
    if (type != 1) wrong_generation();
    return type == 1;
  }
  if (type != 4) {
    wrong_generation();
    return false;
  }
  int load = check_cv2_cpu(0);
  // A load of exactly 90 still passes; 91 is refused.
  if (load > kCpuLoadLimit) {
    char head[64];
    std::snprintf(head, sizeof head, " %d%%", load);
    std::string text = ServiceText(47.033f) + head + "\n\n" + ServiceText(47.034f) + "\n" + ServiceText(47.035f);
    ServiceMessageText(47.036f, text);
    return false;
  }
  if (IsDebugingModeCorvan2Enabled()) {
    char text[64];
    std::snprintf(text, sizeof text, "Estimated device CPU load: %d%%", load);
    MessagePopup("Info", text);
  }
  return true;
}

void initialise_recorder(const std::string &address, const std::string &name) {
  std::string file = name + ".ndf";
  std::string remote = address + "\\" + file;
  // The result of write_def goes to the recorder as the second argument of "initnew". The command
  // names the bare file, because it was written straight into the recorder's folder.
  int written = write_def(remote.c_str(), 1, 0);
  char command[128];
  std::snprintf(command, sizeof command, "initnew %s %d\r\n", file.c_str(), written);
  const char *reply = vlmtalk(address.c_str(), command);
  switch (reply[0]) {
    case 'N':
      ServiceMessage(47.095f, 47.096f, false);
      break;
    case 'P':
      ServiceMessage(47.097f, 47.098f, false);
      break;
    case 'O':
      ServiceMessageText(47.099f, filled(47.100f, name, true));
      break;
    // Any other first letter is passed over without a message.
    default:
      break;
  }
}

}  // namespace

std::string RecorderInit_VersionText(const char *versionLine) {
  int year = 2000, month = 1, day = 10, used = 0;
  const char *rest = "";
  int y, m, d;
  // The widths split eight digits into year, month and day. "%n" stores how many characters were
  // used, so that the rest of the line can be taken as the version; it is not counted in the
  // result, hence the comparison with 3.
  if (versionLine && std::sscanf(versionLine, "%4d%2d%2d%n", &y, &m, &d, &used) == 3) {
    year = y, month = m, day = d;
    rest = versionLine + used;
    while (*rest == ' ' || *rest == '\t') rest++;
  }
  char date[32];
  std::snprintf(date, sizeof date, "%4d%2d%2d", year, month, day);
  // "%2d" pads with blanks, which become zeros: the default date prints as "2000 110" and ends as
  // "20000110". The separate day and month fields below keep their blanks.
  for (char *c = date; *c; c++)
    if (*c == ' ') *c = '0';
  char text[256];
  std::snprintf(text, sizeof text, "Firmware Version;%s %s;%2d;%2d;%4d;%s", rest, date, day, month, year, kClosingText);
  return text;
}

int initvlm(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  stamp_version();
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  std::string name = ServiceControlText(panel, kInitDialogName);
  bool localDrive = get_verbindflag(6) != 0;
  // The order matters: an empty name ends the call before any question is asked, and each question
  // appears only for the connection it concerns. A no leaves the dialog open.
  if (name.empty() || (get_verbindflag(4) && !recordings_may_go()) || (localDrive && !local_files_may_go())) {
    SetWaitCursor(0);
    return 0;
  }
  // The name has been read already, so the dialog can go before the long work and its messages
  // begin.
  RemovePopup(0);
  DiscardPanel(panel);
  if (localDrive)
    initialise_local_drive(address, name);
  else if (fits_recorder())
    initialise_recorder(address, name);
  SetWaitCursor(0);
  return 0;
}

int quitinitvlm(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}

int view_char(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  std::string text = ServiceControlText(panel, control);
  // Only the last character is tested, at each change; a nonzero result from convertchar means it
  // is not accepted.
  if (text.empty() || convertchar(text.c_str() + text.size() - 1) == 0) return 0;
  Beep();
  text.pop_back();
  SetCtrlVal(panel, control, text.c_str());
  // Setting the value again can move the caret, so it is put back at the end with nothing
  // selected, and typing goes on there.
  SetCtrlAttribute(panel, control, ATTR_TEXT_SELECTION_START, static_cast<int>(text.size()));
  SetCtrlAttribute(panel, control, ATTR_TEXT_SELECTION_LENGTH, 0);
  return 0;
}
