// The PC program's translators against cv2app on the daemon's simulated
// recorder: the active station a connected second-generation recorder on
// the loopback address, its mailbox answered in process.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "cv2app_fixture.h"
#include "cvi_settings.h"
#include "link/cv2_exchange.h"
#include "link/definition_block.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_channel.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "link/online_frequency.h"
#include "link/tests/link_fixture.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace velmora_cv2app {

// What the definition translator emits for a small measurement: one 200 ms
// RMS value of input 0 on three inputs. Stands in until the translator
// itself is part of the program; the file's own bytes follow it anyway.
inline int translate_small_measurement(char *buffer, int size) {
  static const char xml[] =
      "\n  <description>CorvanP1: Translated *.def settings</description>\n"
      "  <MeasureVersion>1</MeasureVersion>\n"
      "  <command type='write_daemon_configuration'><flags><run>no</run></flags></command>\n"
      "  <command type='set_hardware_configuration'><mask>7</mask><channels>3</channels>"
      "<scales><value id='0'>0.02</value><value id='1'>0.02</value><value id='2'>0.02</value></scales>"
      "<offsets><value id='0'>0</value><value id='1'>0</value><value id='2'>0</value></offsets>"
      "<matrix><value row='0' col='0'>1</value><value row='0' col='1'>0</value><value row='0' col='2'>0</value>"
      "<value row='1' col='0'>0</value><value row='1' col='1'>1</value><value row='1' col='2'>0</value>"
      "<value row='2' col='0'>0</value><value row='2' col='1'>0</value><value row='2' col='2'>1</value></matrix>"
      "</command>\n"
      "  <command type='request_capability'><capability><type>3</type><channel>0</channel><flags>2</flags>"
      "<size><samples>10</samples></size><database><collection>U</collection><entity>0</entity></database>"
      "</capability></command>\n"
      "  <command type='write_daemon_configuration'><flags><run>yes</run></flags></command>\n";
  if (static_cast<int>(sizeof xml) > size) return 0;
  std::memcpy(buffer, xml, sizeof xml);
  return static_cast<int>(sizeof xml);
}

// The first column of each row of a statement on a database file.
inline std::vector<std::string> rows(const std::string &database, const std::string &statement) {
  std::vector<std::string> found;
  sqlite3 *file = nullptr;
  if (sqlite3_open_v2(database.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(file, 5000);
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(file, statement.c_str(), -1, &prepared, nullptr) == SQLITE_OK) {
      while (sqlite3_step(prepared) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(prepared, 0);
        found.push_back(text ? reinterpret_cast<const char *>(text) : "");
      }
    } else {
      found.push_back(std::string("ERROR ") + sqlite3_errmsg(file));
    }
    sqlite3_finalize(prepared);
  }
  sqlite3_close(file);
  return found;
}

inline void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class VelmoraCv2app : public LinkTest {
 protected:
  // The program folder (its ini file) and main window of the link tests; the
  // active station a connected second-generation recorder on the loopback
  // address, whose mailbox is answered in process.
  void SetUp() override {
    LinkTest::SetUp();
    cvi_settings_use_text("[Timeouts]\nConnect = 10\nRead = 20\n");
    Cv2Exchange_ResetForTests();  // no connection left from an earlier recorder
    writeStations("");
    ASSERT_EQ(InitStations(), 0);
    SetStationAttr(0, 0, 6, 0);
    SetDirectDevice(4, "\\\\127.0.0.1\\komm", "K2", "127.0.0.1", 1, "V1");
    setkomm(3);
    g_Interface_tcp = 1;
    std::strcpy(emul_tab[1].host, "127.0.0.1");  // sets sent by the frame alone
  }
  void TearDown() override {
    setkomm(0);
    g_Interface_tcp = 0;
    Link_SetOnlineNominalFrequencyGetter(nullptr);
    ActiveDefName = ActiveMeasurement{};
    Cv2Exchange_ResetForTests();
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    cvi_settings_reload();
    LinkTest::TearDown();
  }
  // A line through the mailbox of the active station, as the PC program
  // sends it; its answer ("@": up to 10000 characters, for the lists).
  static std::string line(const std::string &text) { return vlmtalk("127.0.0.1", ("@" + text).c_str()); }
  // The recorder's UTC seconds from GETTIME.
  static bool recorder_seconds(long long *seconds) {
    const std::string answer = line("GETTIME");
    const size_t last = answer.rfind('\n');
    if (answer.rfind("OK", 0) != 0 || last == std::string::npos) return false;
    *seconds = std::atoll(answer.c_str() + last + 1);
    return *seconds > 0;
  }
  // The translators bound, the recorder on the app's port, a fixed small
  // translation bound and the test's folder current (the legacy files
  // are local files).
  void use(const Cv2appProcess &app) {
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", app.port());
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    DefinitionBlock_BindTranslator(translate_small_measurement);
    std::filesystem::current_path(dir_);
  }
  static std::string login(const std::string &user, const std::string &secret) {
    return line("SETPWD 1 " + user + " " + secret);
  }
  static std::string login_administrator() {
    return login(Cv2appProcess::Administrator, Cv2appProcess::AdministratorSecret);
  }
  // A password-file section as the PC program's dialog writes it.
  static std::string section(const std::string &user, const std::string &pwd, int change, int init, int sys) {
    return "[" + user + "]\nPWD = \"" + pwd + "\"\nKalibration = \"0\"\nInit = \"" + std::to_string(init) +
           "\"\nChange = \"" + std::to_string(change) + "\"\nSysadmin = \"" + std::to_string(sys) + "\"\n";
  }
  static std::string move(const std::string &sections) {
    write_file("cvp2pwd.tmp", sections);
    std::string answer = line("MOVE cvp2pwd.tmp cvp2pwd.ini");
    EXPECT_FALSE(std::filesystem::exists("cvp2pwd.tmp"));
    return answer;
  }
  // The whole lines of an answer ("OK" first).
  static bool lists(const std::string &answer, const std::string &name) {
    std::string text = "\n" + answer + "\n";
    for (char &c : text)
      if (c == '\r') c = '\n';
    return text.find("\n" + name + "\n") != std::string::npos;
  }
  // A command set of one type without parameters as the frame builds it,
  // with the logged-in user; the answer.
  static std::string plain_set(const char *word, const char *type) {
    kxp_form_node *root = cv1_command_set(word, type, "", 1, nullptr);
    EXPECT_NE(root, nullptr);
    EXPECT_EQ(cv1_exchange(root, type, nullptr, nullptr), 0);
    return reply;
  }
  // GETUSER's set as the frame builds it, sent to cv2app on port; the answer.
  static std::string user_list(int port) {
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", port);
    kxp_form_node *root =
        cv1_command_set("GETUSER", "get_user_list", "Security command that reads list of users", 1, nullptr);
    EXPECT_NE(root, nullptr);
    EXPECT_EQ(cv1_exchange(root, "get_user_list", nullptr, nullptr), 0);
    return reply;
  }
};

}  // namespace velmora_cv2app
