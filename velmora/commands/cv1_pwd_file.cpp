// The password file read from the recorder and the temporary file written
// by the legacy password dialog.
#include "cv1_pwd_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cv1_frame.h"
#include "cv1_security_commands.h"
#include "cvi_inifile.h"
#include "link/legacy_dispatch.h"

namespace {

const char kPwdFile[] = "cvp2pwd.vlm";
const char kPwdTmpFile[] = "cvp2pwd.tmp";
std::string g_tmpPath;  // where the temporary file was made, for the exit handler

void remove_at_exit() {
  if (!g_tmpPath.empty()) std::remove(g_tmpPath.c_str());
}

// Builds the local file from the recorder; false when a user's rights could
// not be read (a user left out would be removed by the next MOVE) or the
// file cannot be written. Without a user list nothing is built.
bool build_pwd_file() {
  if (cv1_run(cv1_get_user, "GETUSER") != 0 || reply[0] != 'O') return true;
  std::vector<std::string> users = cv1_user_names(reply);
  IniText ini = Ini_New(0);
  if (!ini) return false;
  Ini_SetDuplicateChecking(ini, 0);
  bool ok = true;
  for (const std::string &user : users) {
    int flags[4];
    if (cv1_run(cv1_get_pwd_rights, "GETPWDRIGHTS %s", user.c_str()) != 0 || reply[0] != 'O' ||
        std::sscanf(reply, "%*s %d %d %d %d", &flags[0], &flags[1], &flags[2], &flags[3]) != 4) {
      ok = false;
      break;
    }
    const char *section = user.c_str();
    Ini_PutString(ini, section, "PWD", "******");  // secrets are never read back
    Ini_PutString(ini, section, "Kalibration", flags[2] ? "1" : "0");
    Ini_PutString(ini, section, "Init", flags[1] ? "1" : "0");
    Ini_PutString(ini, section, "Change", flags[0] ? "1" : "0");
    Ini_PutString(ini, section, "Sysadmin", flags[3] ? "1" : "0");
  }
  if (ok && Ini_WriteToFile(ini, kPwdFile) < 0) ok = false;
  Ini_Dispose(ini);
  return ok;
}

}  // namespace

std::vector<std::string> cv1_user_names(const char *answer) {
  std::vector<std::string> names;
  std::string text = answer ? answer : "";
  size_t at = text.find('\n');
  while (at != std::string::npos) {
    size_t end = text.find('\n', at + 1);
    std::string name = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(name);
    at = end;
  }
  return names;
}

int cv1_open_pwd_file(FILE **file, const char *mode) {
  if (!file || !mode) return 0;
  *file = nullptr;
  if (std::strstr(mode, "rb") && !build_pwd_file()) return 0;
  *file = std::fopen(kPwdFile, mode);
  return *file ? 1 : 0;
}

int cv1_close_pwd_file(FILE **file) {
  if (file && *file) std::fclose(*file);
  if (file) *file = nullptr;
  std::remove(kPwdFile);
  return 0;
}

// Owner-only: the dialog writes new users' secrets into it.
int cv1_open_pwd_tmp_file(FILE **file, const char *mode) {
  if (!file || !mode) return 0;
  *file = nullptr;
  int fd = ::open(kPwdTmpFile, O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
  if (fd < 0) return 0;
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  *file = ::fdopen(fd, "wb");
  if (!*file) {
    ::close(fd);
    return 0;
  }
  static bool registered = false;
  std::error_code error;
  g_tmpPath = std::filesystem::absolute(kPwdTmpFile, error).string();
  if (!registered) registered = std::atexit(remove_at_exit) == 0;
  return 1;
}

int cv1_close_pwd_tmp_file(FILE **file) {
  if (file && *file) std::fclose(*file);
  if (file) *file = nullptr;
  return 1;
}

void cv1_remove_pwd_tmp_file(void) {
  std::remove(kPwdTmpFile);
  if (!g_tmpPath.empty()) std::remove(g_tmpPath.c_str());
}
