// The recorder's user file (an ini file, one section per user) as the user
// editor reads and writes its local copy.
#pragma once

#include <string>
#include <vector>

struct UserEntry {
  std::string name;
  std::string pwd, calibration, init, change, sysadmin;
};

// The users of a local copy in file order (none when it cannot be read);
// the copy is removed before returning, as it holds passwords.
std::vector<UserEntry> UserFile_Read(const char *localPath);
// Writes the users as an owner-only local copy; 0 or -1.
int UserFile_Write(const std::vector<UserEntry> &users, const char *localPath);
// Some user is a system administrator ("Sysadmin" beginning with "1").
bool UserFile_HasAdministrator(const std::vector<UserEntry> &users);
// The list line of a user: name, the password column always "********",
// then "SA" or the change, init and calibration flags.
std::string UserFile_ListLine(const UserEntry &user);
