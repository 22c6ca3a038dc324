#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "cv1_frame.h"
#include "cv1_security_commands.h"
#include "link/legacy_dispatch.h"

namespace {

// The right names of a rights answer ("OK", then one name per line).
std::set<std::string> right_names(const char *answer) {
  std::set<std::string> names;
  std::istringstream lines(answer);
  std::string line;
  std::getline(lines, line);  // "OK"
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    names.insert(line);
  }
  return names;
}

}  // namespace

// The four legacy rights, read only from what a flag grants: an Init user
// may store, a Change user may change, so the stored commands decide.
int cv1_get_pwd_rights(char *text, int *count) {
  if (!count) return 1;
  char user[256] = "";
  if (cv1_scan(text, *count, "%*s " CV1_SECURITY_FIELD, user) < 1)
    std::snprintf(user, sizeof user, "%s", _auth_user);
  if (cv1_run(cv1_get_right, "GETRIGHT %s", user) != 0) {
    cv1_answer("NOK");
    return 0;
  }
  if (std::strcmp(reply, "NOK '' Unknown error") == 0) {  // a user without any right
    cv1_answer("OK 0 0 0 0");
    return 0;
  }
  if (std::strncmp(reply, "OK", 2) != 0) {  // never grant what could not be read
    std::string reason = reply;
    cv1_answer("%s", reason.c_str());
    return 0;
  }
  std::set<std::string> rights = right_names(reply);
  auto has = [&](const char *name) { return rights.count(name) != 0; };
  int change = has("change_measurement");
  int init = has("set_measurement");
  int calibration = has("set_instrument_probe_data") && has("write_sensor_id");
  int sysadmin = change && init && calibration && has("add_right") && has("remove_right") && has("add_user") &&
                 has("remove_user") && has("change_secret");
  if (has("wildcard")) change = init = calibration = sysadmin = 1;
  cv1_answer("OK %d %d %d %d", change, init, calibration, sysadmin);
  return 0;
}

int cv1_get_pwd_filename(char *, int *) {
  cv1_answer("OK %s", "cvp2pwd.ini");
  return 0;
}
