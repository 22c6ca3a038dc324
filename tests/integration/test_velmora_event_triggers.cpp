// A definition's event triggers, translated by the PC program, on the real
// cv2app and the daemon's simulated recorder: an RMS minimum catches the
// scenario's dip as a "CUT" event and starts an MW record whose window opens
// the definition's pretrigger before the event, and the longest transient
// pretrigger the translation sends at 2 MHz is taken by the board.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cv1_bindings.h"
#include "cv1_frame.h"
#include "cv2_exchange.h"
#include "cv2app_fixture.h"
#include "cvi_settings.h"
#include "daemon_fixture.h"
#include "def_to_xml.h"
#include "definition_block.h"
#include "link_fixture.h"
#include "link_mode.h"
#include "link_standins.h"
#include "mailbox_channel.h"
#include "mailbox_emulation.h"
#include "netbios_client.h"
#include "shell_services.h"
#include "station_list.h"
#include "vlm695.h"

namespace {

// The first column of each row of a query on a database file.
std::vector<std::string> rows(const std::string &database, const std::string &statement) {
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

std::string one(const std::string &database, const std::string &statement) {
  std::vector<std::string> r = rows(database, statement);
  return r.empty() ? "" : r[0];
}

// Inputs 0 to 2 at 230 V / 50 Hz (carried 50 times over); input 0 at 50 %
// for 1 s every 6 s, so that dips come after the start whenever it is.
std::string scenario() {
  std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
  for (int input = 0; input < 3; ++input) {
    text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
    if (input == 0)
      for (int second = 6; second <= 6000; second += 6) text += "dip = " + std::to_string(second) + "s 1s 50%\n";
  }
  return text;
}

// The RMS minimum 207 V on U1 starts MW records (20 values at 0.2 s, 10 of
// them before the trigger, so a record ends 2 s after its event and the
// next dip's window holds only its own values; no hold-off beyond the
// record); the transient board triggers at 100 V with the longest
// pretrigger at 2 MHz.
const char kDefinition[] =
    "[Hardware]\r\nMessystem\r\n0\r\nMeasureVersion\r\n1\r\nnominalVoltage\r\n230\r\n"
    "CHSensortype1\r\n\"UL1 --- 0.02\"\r\nCHSensortype2\r\n\"UL2 --- 0.02\"\r\nCHSensortype3\r\n\"UL3 --- 0.02\"\r\n"
    "RmsTrigvect\r\n207\r\nRmsTrigMwOrNot\r\n1\r\nRmsPostTrig\r\n10\r\nNrOfMeans\r\n20\r\nRmsHoldOff\r\n0\r\n"
    "Transpegel\r\n100\r\nTransPTrig\r\n-300000\r\nAbtastfreq\r\n2000000\r\n";

class VelmoraEventTriggers : public LinkTest {
 protected:
  // The link tests' program folder; the active station a second-generation
  // recorder on the loopback address, answered in process.
  void SetUp() override {
    LinkTest::SetUp();
    cvi_settings_use_text("[Timeouts]\nConnect = 10\nRead = 20\n");
    Cv2Exchange_ResetForTests();
    writeStations("");
    ASSERT_EQ(InitStations(), 0);
    SetStationAttr(0, 0, 6, 0);
    SetDirectDevice(4, "\\\\127.0.0.1\\komm", "K2", "127.0.0.1", 1, "V1");
    setkomm(3);
    g_Interface_tcp = 1;
    std::strcpy(emul_tab[1].host, "127.0.0.1");
  }
  void TearDown() override {
    g_def_builders = kDefBuilders;
    DefinitionBlock_BindTranslator(nullptr);
    setkomm(0);
    g_Interface_tcp = 0;
    LinkStandins_Reset();
    Cv2Exchange_ResetForTests();
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    cvi_settings_reload();
    LinkTest::TearDown();
  }
  static std::string line(const std::string &text) { return vlmtalk("127.0.0.1", ("@" + text).c_str()); }
};

TEST_F(VelmoraEventTriggers, ADipStartsItsMeanValueRecordAndTheTransientPretriggerIsTaken) {
  DaemonProcess daemon({}, Simulator{scenario(), "20"});
  Cv2appProcess app(&daemon);
  ASSERT_TRUE(app.start_and_wait_ready());
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", app.port());
  ASSERT_EQ(Cv1Commands_Bind(), 0);  // the program's translator with its event triggers
  std::filesystem::current_path(dir_);
  ASSERT_EQ(line("SETPWD 1 " + std::string(Cv2appProcess::Administrator) + " " + Cv2appProcess::AdministratorSecret),
            "OK");

  std::ofstream("events.def", std::ios::binary) << kDefinition;
  const std::string stored = line("SETMEASUREMENT events.def");
  ASSERT_EQ(stored.rfind("OK events ", 0), 0u) << stored << "\n" << app.log();
  ASSERT_EQ(line("STARTMEASUREMENT events " + stored.substr(10) + " 0"), "OK") << app.log();

  const std::string data = app.path("data.db");
  // The transient trigger is registered: no pretrigger refusal on the board.
  EXPECT_EQ(one(data, "SELECT COUNT(*) FROM Trigger WHERE Type=9 AND Collection='CUT' AND Entity=65643"), "1");
  // The MW collection's deviation and flicker maxima are registered.
  for (int type : {167, 172, 179})
    EXPECT_NE(one(data, "SELECT COUNT(*) FROM Capability WHERE Collection='MW' AND Type=" + std::to_string(type)), "0")
        << type;

  // Each dip's event, and the first MW value of the 3 s before it: a
  // record opens 11 values of 0.2 s before its event (the first may open
  // later, when the measurement had not run that long).
  const std::string dipEvents =
      "SELECT TimeSeconds + TimeNanoseconds * 1e-9 FROM Event WHERE TriggerId IN "
      "(SELECT Id FROM Trigger WHERE Collection='CUT' AND Entity=65638) ORDER BY 1";
  auto leads = [&]() {
    std::vector<double> out;
    for (const std::string &e : rows(data, dipEvents)) {
      const double start = std::stod(e);
      char window[160];
      std::snprintf(window, sizeof window, " BETWEEN %.6f AND %.6f", start - 3, start + 0.001);
      const std::string first = one(data, "SELECT MIN(Seconds + Nanoseconds * 1e-9) FROM Data WHERE CapabilityId IN "
                                          "(SELECT Id FROM Capability WHERE Collection='MW') AND "
                                          "Seconds + Nanoseconds * 1e-9" + std::string(window));
      if (!first.empty()) out.push_back(start - std::stod(first));
    }
    return out;
  };
  // The recorder's first value of a window lies one or two intervals after
  // the window's begin (seen: 1.8 s and 2.0 s before the event for the 2.2 s
  // sent), never before it.
  std::vector<double> found;
  for (int attempt = 0; attempt < 600 && found.size() < 3; ++attempt) {
    found = leads();
    if (found.size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GE(found.size(), 3u) << rows(data, dipEvents).size() << " events\n" << app.log();
  for (size_t i = 1; i < found.size(); i++) {  // the first may find the measurement younger than its window
    EXPECT_GE(found[i], 2.2 - 2 * 0.2 - 1e-3);
    EXPECT_LE(found[i], 2.2 + 0.2 + 1e-3);
  }
}

}  // namespace
