// A definition's event triggers, translated by the PC program, on the real
// cv2app and the daemon's simulated recorder: an RMS minimum catches the
// scenario's dip as a "CUT" event and starts an MW record whose window opens
// the definition's pretrigger before the event, and the longest transient
// pretrigger the translation sends at 2 MHz is taken by the board.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "link/definition_block.h"
#include "translator/def_to_xml.h"
#include "velmora_cv2app_fixture.h"

namespace {

using velmora_cv2app::VelmoraCv2app;
using velmora_cv2app::rows;
using velmora_cv2app::write_file;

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
const char kEventTriggersDefinition[] =
    "[Hardware]\r\nMessystem\r\n0\r\nMeasureVersion\r\n1\r\nnominalVoltage\r\n230\r\n"
    "CHSensortype1\r\n\"UL1 --- 0.02\"\r\nCHSensortype2\r\n\"UL2 --- 0.02\"\r\nCHSensortype3\r\n\"UL3 --- 0.02\"\r\n"
    "RmsTrigvect\r\n207\r\nRmsTrigMwOrNot\r\n1\r\nRmsPostTrig\r\n10\r\nNrOfMeans\r\n20\r\nRmsHoldOff\r\n0\r\n"
    "Transpegel\r\n100\r\nTransPTrig\r\n-300000\r\nAbtastfreq\r\n2000000\r\n";

// The program's own translator, event triggers included, undone at the end.
class VelmoraEventTriggers : public VelmoraCv2app {
 protected:
  void TearDown() override {
    g_def_builders = kDefBuilders;
    DefinitionBlock_BindTranslator(nullptr);
    VelmoraCv2app::TearDown();
  }
};

TEST_F(VelmoraEventTriggers, ADipStartsItsMeanValueRecordAndTheTransientPretriggerIsTaken) {
  // A record's ring holds its own 4 s of values: cv2app must ask for the
  // 2.2 s before an event within the 1.8 s after it, recorder time. At 20
  // times real time that is 90 ms, which a loaded or sanitizer-built cv2app
  // (one request at a time over some 60 capabilities) misses and loses the
  // records; at 4 it has 450 ms, a real recorder the whole 1.8 s.
  DaemonProcess daemon({}, Simulator{scenario(), "4"});
  Cv2appProcess app(&daemon);
  ASSERT_TRUE(app.start_and_wait_ready());
  ASSERT_NO_FATAL_FAILURE(use(app));
  DefinitionBlock_BindTranslator(cv1_def_to_xml);  // the program's translator with its event triggers
  ASSERT_EQ(login_administrator(), "OK");

  write_file("events.def", kEventTriggersDefinition);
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
  std::string seen = "events and the lead of their first value:";
  for (const std::string &e : rows(data, dipEvents)) seen += "\n  " + e;
  for (double lead : found) seen += "\n  lead " + std::to_string(lead);
  for (size_t i = 1; i < found.size(); i++) {  // the first may find the measurement younger than its window
    EXPECT_GE(found[i], 2.2 - 2 * 0.2 - 1e-3) << seen;
    EXPECT_LE(found[i], 2.2 + 0.2 + 1e-3) << seen;
  }
}

}  // namespace
