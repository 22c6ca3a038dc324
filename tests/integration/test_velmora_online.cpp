// The online oscilloscope end to end: the legacy lines of the online
// display through the mailbox answered in process, against cv2app on the
// daemon's simulated recorder with a pure 230 V / 50 Hz sine on input 0 and a
// measurement running; the samples read back by the online data reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/online_data.h"
#include "commands/online_stream.h"
#include "daemon_fixture.h"
#include "pqdev.h"
#include "pqdev_clock.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "recorder_clock_view.h"
#include "shell/tests/service_doubles.h"
#include "velmora_cv2app_fixture.h"

namespace {

using velmora_cv2app::VelmoraCv2app;

const double kRate = 10240;     // samples per second of the simulated recorder
const double kCount = 1.0 / 50;  // one count of input 0 (carried 50 times over)

std::string sine_scenario() {
  return "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n"
         "[input 0]\nscale = 50\nrms = 230\nfrequency = 50\n";
}

// Stores and starts "online": input 0 scaled back to volts, its 200 ms
// values stored, the run flag set.
std::string measurement_sets() {
  std::string data =
      "<command type='register_interconnection_table'><mask>1</mask><dc_mask>0</dc_mask><channels>1</channels>"
      "<offsets><value id='0'>0</value></offsets><matrix><value row='0' col='0'>0.02</value></matrix></command>\n"
      "<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>\n"
      "<command type='request_capability'><capability><type>3</type><channel>0</channel><flags>2</flags>"
      "<size><samples>100</samples></size><database><collection>U</collection><entity>0</entity></database>"
      "</capability></command>\n";
  return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
         Cv2appProcess::AdministratorSecret +
         "</secret></user><command type='set_measurement'><measurement><name>online</name><description>sine"
         "</description><data><![CDATA[" + data +
         "]]></data></measurement></command><command type='start_measurement'><measurement><name>online</name>"
         "<version>1</version></measurement></command></command_set>";
}

// The definition the program holds: measuring system 0 and the sensor
// types of the eight channels.
const char kDefinition[] =
    "Messystem\r\n0\r\nCHSensortype1\r\n\"UL1 --- 0.02\"\r\nCHSensortype2\r\n\"UL2 --- 0.02\"\r\n"
    "CHSensortype3\r\n\"UL3 --- 0.02\"\r\nCHSensortype4\r\n\"UN --- 0.02\"\r\nCHSensortype5\r\n\"IL1 --- 1\"\r\n"
    "CHSensortype6\r\n\"IL2 --- 1\"\r\nCHSensortype7\r\n\"IL3 --- 1\"\r\nCHSensortype8\r\n\"IN --- 1\"\r\n";

std::map<std::string, std::string> g_values;

void load_definition() {
  g_values.clear();
  std::string text = kDefinition;
  size_t at = 0;
  while (at < text.size()) {
    size_t keyEnd = text.find("\r\n", at);
    size_t valueEnd = text.find("\r\n", keyEnd + 2);
    std::string value = text.substr(keyEnd + 2, valueEnd - keyEnd - 2);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    g_values[text.substr(at, keyEnd - at)] = value;
    at = valueEnd + 2;
  }
  Standins_SetDefinitionStrings([](const char *key) -> const char * {
    auto it = g_values.find(key ? key : "");
    return it == g_values.end() ? nullptr : it->second.c_str();
  });
  Standins_SetDefinitionLookup([](const char *key, int count, int *values) {
    auto it = g_values.find(key ? key : "");
    if (it == g_values.end() || count != 1) return 2;
    values[0] = std::atoi(it->second.c_str());
    return 0;
  });
}

const std::string kTypes8 = "analogchanneltype UL1 UL2 UL3 UN IL1 IL2 IL3 IN";

int capability_count(const DaemonProcess &daemon) {
  std::unique_ptr<IIECDaemon> client(TIECDaemon::Create(daemon.socket_path()));
  TIECDaemonStatus status;
  return client && client->ReadStatus(status) ? status.Capabilities : -1;
}

class VelmoraOnline : public VelmoraCv2app {
 protected:
  void TearDown() override {
    emul_rt = OnlineStream{};
    emul_rtn = OnlineStream{};
    VelmoraCv2app::TearDown();
  }
  // cv2app on the daemon's recorder, the measurement running.
  void start(Cv2appProcess &app) {
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    ASSERT_NO_FATAL_FAILURE(use(app));
    load_definition();
    Cv2appReply started = app.send(measurement_sets(), 0, "127.0.0.1", 60000);
    ASSERT_EQ(started.text.find("<failure>"), std::string::npos) << started.text;
  }
};

TEST_F(VelmoraOnline, TheOscilloscopeReadsTheRunningSine) {
  DaemonProcess daemon({}, Simulator{sine_scenario(), "1"});
  Cv2appOptions options;
  options.share_simulator = true;
  Cv2appProcess app(&daemon, options);
  ASSERT_NO_FATAL_FAILURE(start(app));
  const std::string rtDataOn = "RTDATAON CHSensortype1 \"U1\" pointstodisc 2048";

  // "anonymous" may not read the measurement list.
  EXPECT_EQ(line("GETDEFNAME"), "NOK Unable to read measurement list");
  EXPECT_EQ(line(rtDataOn), "NOK No active measurement");

  // An ordinary user: the read set only.
  ASSERT_EQ(login_administrator(), "OK");
  ASSERT_EQ(move(section("viewer", "viewer-secret", 0, 0, 0) +
                 section(Cv2appProcess::Administrator, "******", 1, 1, 1)),
            "OK");
  ASSERT_EQ(login("viewer", "viewer-secret"), "OK");
  line("GETDEFNAME");
  EXPECT_EQ(ActiveDefName.active, 1) << reply;
  EXPECT_STREQ(ActiveDefName.name, "online");

  std::string answer;
  double clock = 0;
  {
    RecorderClockView recorder(daemon);
    answer = line(rtDataOn);
    clock = recorder.now();
  }
  unsigned seconds = 0;
  ASSERT_EQ(std::sscanf(answer.c_str(), "OK %u ", &seconds), 1) << answer;
  EXPECT_NEAR(static_cast<double>(seconds), clock, 2.0) << answer;
  EXPECT_EQ(answer.substr(answer.size() - kTypes8.size()), kTypes8) << answer;
  EXPECT_NE(answer.find("  \r\nanalogchanneltype"), std::string::npos) << answer;
  EXPECT_EQ(emul_rt.channels[0].input, 0);

  const int capabilitiesBefore = capability_count(daemon);
  ASSERT_GE(capabilitiesBefore, 0);
  ASSERT_EQ(line("TRIGNOW 1"), "OK") << app.log();
  const int handle = static_cast<int>(emul_rt.channels[0].handle);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(capability_count(daemon), capabilitiesBefore + 1);

  // A quarter second of samples lies in the capability's buffer; wait for it.
  const int handles[] = {handle, 0};
  std::vector<double> values(2048), times(2048);
  int read = 0;
  for (int attempt = 0; attempt < 50 && read != 2048; attempt++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    read = kxp_util_get_data("127.0.0.1", 1, 2048, 512, 0, 0, handles, values.data(), times.data(), nullptr, 1);
  }
  ASSERT_EQ(read, 2048) << app.log();
  for (int k = 1; k < 2048; k++) ASSERT_NEAR(times[k] - times[k - 1], 1 / kRate, 1e-6) << k;
  // 2048 samples are ten cycles of 50 Hz at 10240 Hz.
  double sum = 0;
  for (double v : values) sum += v * v;
  EXPECT_NEAR(std::sqrt(sum / 2048), 230.0, kCount);

  // By time the recorder starts two samples after the one at the time asked
  // (its reads by time skip a group); the values are those of the same
  // moments in the binary read.
  std::vector<double> again(100), againTimes(100);
  ASSERT_EQ(kxp_util_get_data("127.0.0.1", 0, 100, 0, times[0], 0, handles, again.data(), againTimes.data(), nullptr,
                              0),
            100);
  const int skipped = 2;
  for (int k = 0; k < 100; k++) {
    EXPECT_NEAR(again[k], values[k + skipped], 1e-9) << k;  // the XML text form of the same value
    EXPECT_NEAR(againTimes[k], times[k + skipped], 1e-6) << k;
  }

  EXPECT_EQ(cv1_close_rto_file(nullptr), 0);
  EXPECT_EQ(emul_rt.channels[0].handle, 0u);
  EXPECT_LE(kxp_util_get_data("127.0.0.1", 1, 10, 10, 0, 0, handles, again.data(), nullptr, nullptr, 1), 0);
  EXPECT_EQ(capability_count(daemon), capabilitiesBefore);

  // The built-in recorder has a transient board.
  answer = line("TNDATAON CHSensortype1 \"T1\" pointstodisc 1000");
  EXPECT_EQ(answer.rfind("OK ", 0), 0u) << answer;
  EXPECT_EQ(answer.substr(answer.find("analogchanneltype")), "analogchanneltype UL1 UL2 UL3 UN") << answer;
}

TEST_F(VelmoraOnline, WithoutATransientBoardTnDataOnSaysSo) {
  DaemonProcess daemon;
  Cv2appOptions options;
  options.scenario = "[transient]\nboard = no\n";
  Cv2appProcess app(&daemon, options);
  ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
  ASSERT_NO_FATAL_FAILURE(use(app));
  load_definition();
  ASSERT_EQ(login_administrator(), "OK");
  EXPECT_EQ(line("TNDATAON CHSensortype1 \"T1\" pointstodisc 1000"), "NOK No transient card");
  EXPECT_EQ(emul_rtn.pointstodisc, 0);
}

}  // namespace
