// MOVE: the temporary password file applied to the recorder, without losing
// users or rights on the way.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "cv1_frame.h"
#include "cv1_pwd_file.h"
#include "cv1_security_commands.h"
#include "cvi_inifile.h"
#include "link/legacy_dispatch.h"
#include "link/link_logs.h"

namespace {

// The recorder grants nothing that is not allowed, and a start runs the
// stored commands with the starter's rights: each legacy flag stands for
// the rights below. Rights outside these sets are left alone.
const std::vector<std::string> kReadSet = {
    "get_time", "get_device_info", "get_user_list", "get_rights", "get_status", "get_measurement_list",
    "get_measurement", "get_instrument_probe_data", "read_sensor_id", "get_gps", "manual_trigger", "get_event_list",
    "get_capability_record_list", "get_capability_record_data", "get_trigger_record_data"};
const std::vector<std::string> kStartSet = {"start_measurement", "write_daemon_configuration",
                                            "set_hardware_configuration", "request_configure", "request_capability",
                                            "request_trigger"};
const std::vector<std::string> kChangeOwn = {"change_measurement"};
const std::vector<std::string> kInitOwn = {"set_measurement", "reset_database"};
const std::vector<std::string> kCalibrationOwn = {"set_instrument_probe_data", "write_sensor_id"};
const char kWildcard[] = "wildcard";  // the recorder's name of "* *"

const char *const kKeys[5] = {"PWD", "Change", "Init", "Kalibration", "Sysadmin"};

struct Section {
  std::string user, values[5];
  bool flag(int key) const { return values[key].find('1') != std::string::npos; }
};

// Section headers as the file has them: the ini text merges a repeated one.
bool names_repeat(const char *path) {
  std::ifstream file(path, std::ios::binary);
  std::set<std::string> seen;
  std::string line;
  while (std::getline(file, line)) {
    size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '[') continue;
    size_t close = line.find(']', open);
    if (close == std::string::npos) continue;
    std::string name = line.substr(open + 1, close - open - 1);
    for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!seen.insert(name).second) return true;
  }
  return false;
}

// The temporary file, checked whole before anything is sent: readable, at
// least one section, five keys each, no name twice.
bool read_sections(std::vector<Section> *sections) {
  if (names_repeat("cvp2pwd.tmp")) return false;
  IniText ini = Ini_New(0);
  if (!ini) return false;
  Ini_SetDuplicateChecking(ini, 0);
  bool ok = Ini_ReadFromFile(ini, "cvp2pwd.tmp") >= 0;
  int count = ok ? Ini_NumberOfSections(ini) : 0;
  if (count < 1) ok = false;
  for (int i = 1; ok && i <= count; i++) {
    char *name = nullptr;
    if (Ini_NthSectionName(ini, i, &name) <= 0 || !name) {
      ok = false;
      break;
    }
    Section section;
    section.user = name;  // owned by the ini text
    for (int k = 0; ok && k < 5; k++) {
      char *value = nullptr;
      if (Ini_GetStringCopy(ini, section.user.c_str(), kKeys[k], &value) <= 0 || !value) ok = false;
      if (value) section.values[k] = value;
      std::free(value);
    }
    for (const Section &earlier : *sections)
      if (strcasecmp(earlier.user.c_str(), section.user.c_str()) == 0) ok = false;
    sections->push_back(section);
  }
  Ini_Dispose(ini);
  return ok;
}

bool accepted(int result) { return result == 0 && std::strncmp(reply, "OK", 2) == 0; }

// The rights the recorder lists for a user; false when they cannot be read.
bool present_rights(const std::string &user, std::set<std::string> *rights) {
  if (cv1_run(cv1_get_right, "GETRIGHT %s", user.c_str()) != 0) return false;
  if (std::strcmp(reply, "NOK '' Unknown error") == 0) return true;  // no rights at all
  if (std::strncmp(reply, "OK", 2) != 0) return false;
  std::string answer = reply;
  size_t at = answer.find("\r\n");
  while (at != std::string::npos) {
    size_t end = answer.find("\r\n", at + 2);
    rights->insert(answer.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2));
    at = end;
  }
  return true;
}

bool change_right(const char *word, const std::string &user, const std::string &right) {
  return accepted(cv1_run(std::strcmp(word, "ADDRIGHT") == 0 ? cv1_add_right : cv1_remove_right, "%s %s %s *", word,
                          user.c_str(), right.c_str()));
}

// One user of the file: created when new (an existing user's secret stays),
// then its rights brought to what its flags say.
bool cv1_update_user_properties(const Section &section, bool exists) {
  const std::string &user = section.user;
  if (!exists && !accepted(cv1_run(cv1_add_user, "ADDUSER %s %s", user.c_str(), section.values[0].c_str())))
    return false;
  std::set<std::string> present;
  if (exists && !present_rights(user, &present)) return false;
  if (section.flag(4)) {
    if (present.count(kWildcard)) return true;
    // A wildcard is refused beside specific rights.
    for (const std::string &right : present)
      if (!change_right("REMOVERIGHT", user, right)) return false;
    return accepted(cv1_run(cv1_add_right, "ADDRIGHT %s * *", user.c_str()));
  }
  if (present.count(kWildcard)) {
    if (!accepted(cv1_run(cv1_remove_right, "REMOVERIGHT %s * *", user.c_str()))) return false;
    present.erase(kWildcard);
  }
  std::vector<std::string> wanted = kReadSet;
  bool start = section.flag(1) || section.flag(2);
  auto add = [&](const std::vector<std::string> &set) { wanted.insert(wanted.end(), set.begin(), set.end()); };
  if (start) add(kStartSet);
  if (section.flag(1)) add(kChangeOwn);
  if (section.flag(2)) add(kInitOwn);
  if (section.flag(3)) add(kCalibrationOwn);
  std::set<std::string> wantedSet(wanted.begin(), wanted.end());
  for (const std::string &right : wanted)
    if (!present.count(right)) {
      if (!change_right("ADDRIGHT", user, right)) return false;
      present.insert(right);
    }
  for (const auto *set : {&kStartSet, &kChangeOwn, &kInitOwn, &kCalibrationOwn})
    for (const std::string &right : *set)
      if (present.count(right) && !wantedSet.count(right) && !change_right("REMOVERIGHT", user, right)) return false;
  return true;
}

}  // namespace

int cv1_pwd_tmp_file_users(void) {
  std::vector<Section> sections;
  return read_sections(&sections) ? static_cast<int>(sections.size()) : -1;
}

int cv1_present_pwd_file(void) {
  std::vector<Section> sections;
  if (!read_sections(&sections)) return 0;
  if (cv1_run(cv1_get_user, "GETUSER") != 0 || reply[0] != 'O') return 0;
  std::vector<std::string> users = cv1_user_names(reply);
  // The default user and the one MOVE runs as are never changed: revoking
  // the own rights halfway could strand the recorder without administrator.
  auto untouchable = [](const std::string &user) { return user == _def_user || user == _auth_user; };
  std::set<std::string> named;
  for (const Section &section : sections) {
    named.insert(section.user);
    if (untouchable(section.user)) continue;
    bool exists = false;
    for (const std::string &user : users) exists = exists || user == section.user;
    if (!cv1_update_user_properties(section, exists)) return 0;
  }
  for (const std::string &user : users) {
    if (named.count(user) || untouchable(user)) continue;
    if (!accepted(cv1_run(cv1_remove_user, "REMOVEUSER %s", user.c_str()))) return 0;
  }
  return 1;
}

int cv1_move(char *text, int *count) {
  if (!text || !count || *count < 0) return 1;
  std::string line(text, static_cast<size_t>(*count));
  line.resize(std::strlen(line.c_str()));
  int result = 0;
  if (line.find("cvp2pwd") != std::string::npos) {
    cv1_answer(cv1_present_pwd_file() ? "OK" : "NOK");
  } else {
    cmd_log(stderr, "CMD move[unknown]:", line.c_str(), static_cast<int>(line.size()), 0);
    result = 1;
  }
  cv1_remove_pwd_tmp_file();  // new secrets in clear never stay
  return result;
}
