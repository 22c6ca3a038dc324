/*
 * Logs a user in or out by changing the shared _auth_user and _auth_secret. Type 0 returns to the
 * default user with an empty secret. Any other type looks the user up in the recorder's list, then
 * puts the new pair in place and asks for the list again; a refusal brings the old pair back. Both
 * requests leave their answer in reply.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "cv1_frame.h"
#include "cv1_security_commands.h"
#include "link/legacy_dispatch.h"
#include "link/link_logs.h"

namespace {

// A user list answer ("OK" and one name per line) names the user as a whole
// line: "adm" is not there because "admin" is.
bool lists_user(const char *answer, const char *user) {
  // The added newlines let the first and last lines match like those between.
  std::string list = std::string("\n") + answer + "\n";
  for (char &c : list)
    if (c == '\r') c = '\n';
  return list.find("\n" + std::string(user) + "\n") != std::string::npos && list.rfind("\nOK\n", 0) == 0;
}

}  // namespace

int cv1_set_pwd(char *text, int *count) {
  if (!count) return 1;
  int type = -1;
  char user[30] = "", secret[30] = "";
  int read = cv1_scan(text, *count, "%*s %d " CV1_PWD_WORD_FIELD " " CV1_PWD_WORD_FIELD, &type, user, secret);
  // The secret never goes into the log.
  char logged[64];
  int loggedLength = std::snprintf(logged, sizeof logged, "SETPWD %d %s", type, user);
  cmd_log(stderr, "CMD setpwd:", logged, loggedLength, 0);
  if (read < 1) {
    cv1_answer("PNOK");
    return 0;
  }
  if (type == 0) {
    std::snprintf(_auth_user, sizeof _auth_user, "%s", _def_user);
    _auth_secret[0] = '\0';
    cv1_answer("OK");
    return 0;
  }
  if (read < 2 || cv1_run(cv1_get_user, "GETUSER") != 0 || !lists_user(reply, user)) {
    cv1_answer("PNOK");
    return 0;
  }
  // Kept because the new pair must already be in place for the request that tests it.
  char keptUser[sizeof _auth_user], keptSecret[sizeof _auth_secret];
  std::memcpy(keptUser, _auth_user, sizeof keptUser);
  std::memcpy(keptSecret, _auth_secret, sizeof keptSecret);
  std::snprintf(_auth_user, sizeof _auth_user, "%s", user);
  std::snprintf(_auth_secret, sizeof _auth_secret, "%s", secret);
  if (cv1_run(cv1_get_user, "GETUSER") != 0 || std::strncmp(reply, "OK", 2) != 0) {
    std::memcpy(_auth_user, keptUser, sizeof keptUser);
    std::memcpy(_auth_secret, keptSecret, sizeof keptSecret);
    cv1_answer("PNOK");
    return 0;
  }
  cv1_answer("OK");
  return 0;
}
