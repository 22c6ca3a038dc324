/*
 * Converts between the ini form of the user list and a vector of entries, and formats an entry for
 * display. Reading uses up its local copy, while writing builds a fresh one from the vector it is
 * given. Flags and passwords pass through as plain strings; only the administrator flag is
 * interpreted, by one helper that the user check and the list line share.
 */
#include "user_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "cvi_inifile.h"
#include "ini_path.h"

namespace {

const char kMaskedPassword[] = "********";

// A result of zero or less becomes an empty string, so a user lacking a key still gets an entry,
// with that field blank.
std::string item(IniText ini, const char *section, const char *key) {
  char value[256] = "";
  if (Ini_GetStringIntoBuffer(ini, section, key, value, sizeof value) <= 0) return "";
  return value;
}

// Only the first character counts, so "1" and "10" both pass, while an empty flag does not.
bool administrator(const UserEntry &u) { return !u.sysadmin.empty() && u.sysadmin[0] == '1'; }

}  // namespace

std::vector<UserEntry> UserFile_Read(const char *localPath) {
  std::vector<UserEntry> users;
  IniText ini = Ini_New(0);
  if (ini && Ini_ReadFromFile(ini, localPath) == 0) {
    // Sections are counted from 1, and one without a name is skipped.
    for (int i = 1; i <= Ini_NumberOfSections(ini); i++) {
      char *name = nullptr;
      if (!Ini_NthSectionName(ini, i, &name) || !name) continue;
      users.push_back({name, item(ini, name, "PWD"), item(ini, name, "Kalibration"), item(ini, name, "Init"),
                       item(ini, name, "Change"), item(ini, name, "Sysadmin")});
    }
  }
  if (ini) Ini_Dispose(ini);
  IniPath_RemoveLocal(localPath);
  return users;
}

int UserFile_Write(const std::vector<UserEntry> &users, const char *localPath) {
  IniText ini = Ini_New(0);
  if (!ini) return -1;
  for (const UserEntry &u : users) {
    const char *section = u.name.c_str();
    Ini_PutString(ini, section, "PWD", u.pwd.c_str());
    Ini_PutString(ini, section, "Kalibration", u.calibration.c_str());
    Ini_PutString(ini, section, "Init", u.init.c_str());
    Ini_PutString(ini, section, "Change", u.change.c_str());
    Ini_PutString(ini, section, "Sysadmin", u.sysadmin.c_str());
  }
  // The ini module writes a new file beside the copy and renames it over;
  // that file must be owner-only from its first byte.
  mode_t previous = ::umask(077);
  int result = Ini_WriteToFile(ini, localPath) == 0 ? 0 : -1;
  ::umask(previous);
  Ini_Dispose(ini);
  return result;
}

bool UserFile_HasAdministrator(const std::vector<UserEntry> &users) {
  for (const UserEntry &u : users)
    if (administrator(u)) return true;
  return false;
}

// With change "1", init "0" and calibration "1" the last column reads "101".
std::string UserFile_ListLine(const UserEntry &user) {
  char line[320];
  if (administrator(user))
    std::snprintf(line, sizeof line, "%-15s %-8s %s", user.name.c_str(), kMaskedPassword, "SA");
  else
    std::snprintf(line, sizeof line, "%-15s %-8s %s%s%s", user.name.c_str(), kMaskedPassword,
                  user.change.c_str(), user.init.c_str(), user.calibration.c_str());
  return line;
}
