// INITNEW and INITPARTIAL: the first-generation start of a new or changed
// definition, composed of the rights check, storing and starting.
#include <cstdio>
#include <cstring>
#include <string>

#include "cv1_active_measurement.h"
#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "cv1_security_commands.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"

namespace {

// The logged-in user's legacy rights allow it when flag (1-based) or
// Sysadmin is 1; unreadable rights allow nothing.
bool allowed(int flag) {
  if (cv1_run(cv1_get_pwd_rights, "GETPWDRIGHTS") != 0 || reply[0] != 'O') return false;
  int f[4] = {0, 0, 0, 0};
  if (std::sscanf(reply, "%*s %d %d %d %d", &f[0], &f[1], &f[2], &f[3]) != 4) return false;
  return f[flag - 1] == 1 || f[3] == 1;
}

// Starts what SETMEASUREMENT or CHANGEMEASUREMENT answered "OK name version"
// for; the time-synchronisation refusal is passed on.
void start(const char *stored, int timeSync, const char *storeFailure) {
  char name[129], version[129];
  if (stored[0] != 'O' || std::sscanf(stored, "%*s %128s %128s", name, version) != 2) {
    cv1_answer("%s", storeFailure);
    return;
  }
  cv1_run(cv1_start_measurement, "STARTMEASUREMENT %s %s %d", name, version, timeSync);
  if (reply[0] == 'O')
    cv1_answer("OK");
  else if (!std::strstr(reply, "WAITING_FOR_TIME_SYNCHRONISATION"))
    cv1_answer("NOK Initialisation failed");
  else
    reply_size = static_cast<int>(std::strlen(reply)) + 1;
}

}  // namespace

int cv1_init_new(char *text, int *count) {
  if (!text || !count) return 1;
  char path[128] = "";
  int unused = 0, timeSync = 0;  // a line without the flag starts without synchronisation
  if (cv1_scan(text, *count, "%*s " CV1_NAME_FIELD " %d %d", path, &unused, &timeSync) < 1) {
    cv1_answer("NOK Initialisation failed");
    return 0;
  }
  // The file was written under its lower-cased last component in the
  // working folder; only that file is stored and deleted.
  const char *last = path;
  for (const char *p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  char file[128];
  std::snprintf(file, sizeof file, "%s", last);
  string_to_lower_case(file);
  if (!allowed(2)) {
    cv1_answer("PWDERROR");
    return 0;
  }
  cv1_run(cv1_reset_database, "RESETDATABASE 1 1 0");
  if (reply[0] != 'O') {
    cv1_answer("NOK Database clean up failed");
    return 0;
  }
  if (file[0] && cv1_run(cv1_set_measurement, "SETMEASUREMENT %s", file) == 0) {
    std::string stored = reply;
    start(stored.c_str(), timeSync, "NOK Initialisation failed");
  } else {
    cv1_answer("NOK Initialisation failed");
  }
  if (file[0]) std::remove(file);
  return 0;
}

int cv1_init_partial(char *text, int *count) {
  if (!text || !count) return 1;
  int unused = 0, timeSync = 0;
  cv1_scan(text, *count, "%*s %d %d", &unused, &timeSync);
  if (!allowed(1)) {
    cv1_answer("PWDERROR");
    return 0;
  }
  if (cv1_run(cv1_change_measurement, "CHANGEMEASUREMENT") == 0) {
    std::string stored = reply;
    start(stored.c_str(), timeSync, "NOK ndf not found.");
  } else {
    cv1_answer("NOK ndf not found.");
  }
  if (ActiveDefName.known) std::remove((std::string(ActiveDefName.shortName) + ".ndf").c_str());
  return 0;
}
