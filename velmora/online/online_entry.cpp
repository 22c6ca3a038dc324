// The online display's menu entry: finds the measurement definition of the
// connected recorder (the first definition of a folder station, otherwise
// the one the recorder names to "GETDEFNAME"), reads it and builds the
// online panel on it.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "online_panel.h"
#include "shell/custom_strings.h"
#include "shell/file_menu.h"
#include "shell/messages.h"
#include "shell/shell_services.h"
#include "shell/velmora_main.h"
#include "stations/station_list.h"

namespace {

enum { kFolderStation = 6, kSecondGeneration = 4, kAddressSize = 260, kPathSize = 600 };

std::string message(float number) { return LRST(number); }

void popup(float title, float text) {
  std::string body = message(text);
  std::vector<char> converted(body.begin(), body.end());
  converted.push_back('\0');
  Convert_String(converted.data(), 0);
  MessagePopup(message(title).c_str(), converted.data());
}

bool ends_with_def(const char *name, size_t length) {
  if (length <= 4) return false;
  const char *tail = name + length - 4;
  return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'd' &&
         std::tolower(static_cast<unsigned char>(tail[2])) == 'e' &&
         std::tolower(static_cast<unsigned char>(tail[3])) == 'f';
}

// The recorder's text becomes part of a path: only a plain definition name
// in the station's own folder is taken.
bool plain_definition_name(const char *name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > kOnlineDefNameMax) return false;
  if (std::strpbrk(name, "\\/:") || std::strstr(name, "..")) return false;
  return ends_with_def(name, length);
}

// The definition of a folder station: the first "*.def" of its folder.
int local_definition(const char *address, std::string *path) {
  char pattern[kPathSize], found[kPathSize] = "";
  std::snprintf(pattern, sizeof pattern, "%s\\*.def", address);
  if (GetFirstFile(pattern, 0, 0, 0, 0, 1, 0, found) != 0) {
    popup(60.074f, 60.075f);
    return -1;
  }
  *path = std::string(address) + "\\" + found;
  return services::read_def(path->c_str(), 0, 0, 0) < 0 ? -2 : 0;
}

// The definition the recorder names; -1 after a message box.
int recorder_definition(const char *address, std::string *path) {
  const char *reply = services::vlmtalk(address, "GETDEFNAME");
  if (!reply || reply[0] == 'N' || (get_verbindflag(kSecondGeneration) && ActiveDefName.active == 0)) {
    popup(60.093f, 60.092f);
    return -1;
  }
  char name[kOnlineDefNameMax + 1];
  long length = 0;
  if (OnlineEntry_ParseDefName(reply, name, sizeof name, &length) != 0) {
    // Nothing is read for a name that is no plain definition name.
    *path = std::string(address) + "\\" + name;
    return -2;
  }
  *path = std::string(address) + "\\" + name;
  return services::read_def(path->c_str(), 1, length, 0) < 0 ? -2 : 0;
}

}  // namespace

int OnlineEntry_ParseDefName(const char *reply, char *name, int size, long *length) {
  if (name && size > 0) name[0] = '\0';
  if (length) *length = 0;
  if (!reply || !name || size <= 0 || !length) return -1;
  // One character more than a name may have, so that a longer one shows.
  char word[kOnlineDefNameMax + 2] = "";
  long bytes = 0;
  if (std::sscanf(reply, "%*s %256s %ld", word, &bytes) != 2) return -1;
  if (!plain_definition_name(word) || bytes <= 0 || std::strlen(word) >= static_cast<size_t>(size)) return -1;
  std::snprintf(name, static_cast<size_t>(size), "%s", word);
  *length = bytes;
  return 0;
}

void MenuCallback_Online(int, int, void *, int) {
  int kind = 0, link = 0;
  char address[kAddressSize] = "";
  get_device(0, &kind, address, &link);
  std::string path;
  const int found = get_verbindflag(kFolderStation) ? local_definition(address, &path)
                                                    : recorder_definition(address, &path);
  if (found == -1) return;
  if (found != 0) {
    const std::string text = message(60.082f) + ": " + path;
    MessagePopup(message(60.083f).c_str(), text.c_str());
    return;
  }
  g_DefFileName[0] = '\0';
  deffile_change();
  Rt_Panel_Start_Proc();
}
