// A definition translated by the PC program and stored and started on the
// real cv2app over the daemon's simulated recorder: the recorder accepts the
// translated measurement, the daemon holds its dip, swell and interruption
// triggers, and a dip of the scenario is stored as a "CUT" event with the
// translation's entity. The collections' and event triggers' builders are
// left empty here (through the builder table); the status answer is the
// recorder's as the legacy status command gives it, with no transient board.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cv1_bindings.h"
#include "cv1_frame.h"
#include "cv2_exchange.h"
#include "cv2app_fixture.h"
#include "cvi_settings.h"
#include "cvi_utility.h"
#include "daemon_fixture.h"
#include "def_to_xml.h"
#include "legacy_dispatch.h"
#include "mailbox_emulation.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "vlm695.h"

namespace {

// Inputs 0 to 2 at 230 V / 50 Hz, input 0 dipping to 50 % for 100 ms every
// 5 s; at 20 times real time, so that no dip is missed.
std::string Scenario() {
  std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
  for (int input = 0; input < 3; ++input) {
    text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
    if (input == 0)
      for (int second = 5; second <= 1200; second += 5) text += "dip = " + std::to_string(second) + "s 100ms 50%\n";
  }
  return text;
}

int status_without_transient_board(char *, int *) {
  static const char kAnswer[] = "OK Z 04.01.2026 00:00:00\r\nB 1 1 0 1\r\n";
  std::memcpy(reply, kAnswer, sizeof kAnswer);
  reply_size = sizeof kAnswer;
  return 0;
}
int no_capabilities(kxp_form_node *, const ic_table *, const char *, int) { return 0; }
int no_continuous(kxp_form_node *, const ic_table *, const char *, int) { return 0; }
int no_mean_values(kxp_form_node *, const ic_table *, const char *, int, int) { return 0; }
int no_event_triggers(kxp_form_node *, const ic_table *, const char *, int, int, int, int) { return 0; }

std::vector<std::string> Rows(const std::string &database, const std::string &statement) {
  std::vector<std::string> rows;
  sqlite3 *file = nullptr;
  if (sqlite3_open_v2(database.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(file, 5000);
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(file, statement.c_str(), -1, &prepared, nullptr) == SQLITE_OK) {
      while (sqlite3_step(prepared) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(prepared, 0);
        rows.push_back(text ? reinterpret_cast<const char *>(text) : "");
      }
    } else {
      rows.push_back(std::string("ERROR ") + sqlite3_errmsg(file));
    }
    sqlite3_finalize(prepared);
  }
  sqlite3_close(file);
  return rows;
}

class VelmoraTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    char made[] = "/tmp/velmora_translation_XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    dir_ = made;
    cvi_set_project_dir(dir_.c_str());
    Vlm695_ResetIniForTests();  // the program's ini file in this test's folder
    cvi_settings_use_text("[Timeouts]\nConnect = 10\nRead = 20\n");
    std::strcpy(emul_tab[1].host, "127.0.0.1");
    Cv2Exchange_ResetForTests();  // no connection left from an earlier recorder
    kept_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);  // definition and password files are local files
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    LegacyDispatch_Bind("GETSTATUS", status_without_transient_board);
    g_def_builders = {no_capabilities, no_capabilities, no_capabilities, no_capabilities,
                      no_continuous,   no_mean_values,  no_event_triggers};
  }
  void TearDown() override {
    if (app_ && app_->running()) {
      app_->signal(SIGTERM);
      app_->wait_exit();
    }
    Cv2Exchange_ResetForTests();
    g_def_builders = kDefBuilders;
    LegacyDispatch_Bind("GETSTATUS", nullptr);
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    std::filesystem::current_path(kept_);
    cvi_settings_reload();
    std::filesystem::remove_all(dir_);
  }
  static std::string line(const std::string &text) {
    std::string buffer = text;
    buffer.resize(text.size() + 1024, '\0');
    int count = static_cast<int>(text.size());
    EXPECT_EQ(process_second_level_protocol(&buffer[0], &count), 0) << text;
    return reply;
  }
  std::string dir_;
  std::filesystem::path kept_;
  std::unique_ptr<Cv2appProcess> app_;
};

TEST_F(VelmoraTranslation, TheRecorderStoresAndStartsTheTranslatedMeasurement) {
  DaemonProcess daemon({}, Simulator{Scenario(), "20"});
  app_ = std::make_unique<Cv2appProcess>(&daemon);
  ASSERT_TRUE(app_->start_and_wait_ready()) << app_->log();
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", app_->port());

  // An Init user, made through the temporary password file.
  ASSERT_EQ(line(std::string("SETPWD 1 ") + Cv2appProcess::Administrator + " " + Cv2appProcess::AdministratorSecret),
            "OK");
  std::ofstream("cvp2pwd.tmp", std::ios::binary)
      << "[ini]\nPWD = \"ini-secret\"\nKalibration = \"0\"\nInit = \"1\"\nChange = \"0\"\nSysadmin = \"0\"\n"
      << "[" << Cv2appProcess::Administrator
      << "]\nPWD = \"******\"\nKalibration = \"1\"\nInit = \"1\"\nChange = \"1\"\nSysadmin = \"1\"\n";
  ASSERT_EQ(line("MOVE cvp2pwd.tmp cvp2pwd.ini"), "OK");
  ASSERT_EQ(line("SETPWD 1 ini ini-secret"), "OK");

  // The simulated inputs carry 50 times the voltage: the channels' sensor
  // scale of the definition brings them back to 230 V.
  std::ofstream("dsi.def", std::ios::binary)
      << "[Hardware]\r\nMessystem\r\n0\r\nMeasureVersion\r\n1\r\nnominalVoltage\r\n230\r\nnominalFreq\r\n50\r\n"
      << "CHSensortype1\r\n\"UL1 --- 0.02\"\r\nCHSensortype2\r\n\"UL2 --- 0.02\"\r\n"
      << "CHSensortype3\r\n\"UL3 --- 0.02\"\r\n";
  std::string stored = line("SETMEASUREMENT dsi.def");
  ASSERT_EQ(stored.rfind("OK dsi ", 0), 0u) << stored << "\n" << app_->log();
  std::string version = stored.substr(7);
  ASSERT_EQ(line("STARTMEASUREMENT dsi " + version + " 0"), "OK") << app_->log();

  std::unique_ptr<IIECDaemon> client(TIECDaemon::Create(daemon.socket_path()));
  TIECDaemonStatus status;
  ASSERT_TRUE(client->ReadStatus(status)) << client->GetErrorString();
  EXPECT_EQ(status.Triggers, 16);

  const std::string data = app_->path("data.db");
  const std::string dips = "SELECT COUNT(*) FROM Event WHERE TriggerId IN "
                           "(SELECT Id FROM Trigger WHERE Collection='CUT' AND Entity=65605)";
  bool stored_dip = false;
  for (int attempt = 0; attempt < 300 && !stored_dip; ++attempt) {
    std::vector<std::string> rows = Rows(data, dips);
    stored_dip = rows.size() == 1 && rows[0] != "0";
    if (!stored_dip) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string events;  // what was stored, for the failure message
  for (const std::string &row : Rows(data, "SELECT Collection || ':' || Entity || ':' || (SELECT COUNT(*) FROM Event "
                                           "WHERE TriggerId = Trigger.Id) FROM Trigger"))
    events += row + " ";
  EXPECT_TRUE(stored_dip) << events;
  EXPECT_EQ(Rows(data, "SELECT COUNT(*) FROM Trigger WHERE Collection='CUT'"), std::vector<std::string>{"9"});
  // Only input 0 dips: no other voltage event was stored.
  EXPECT_EQ(Rows(data, "SELECT COUNT(*) FROM Event WHERE TriggerId IN "
                       "(SELECT Id FROM Trigger WHERE Collection='CUT' AND Entity<>65605)"),
            std::vector<std::string>{"0"})
      << events;
}

}  // namespace
