// The PC program's translators against the real cv2app on the daemon's
// simulated recorder: command sets built by the frame are understood, a
// refusal comes back in the program's code page, users and rights are kept
// through the legacy commands, measurements are stored, started and read
// back, the legacy roles initialise under the recorder's policy, the
// service commands (clock, device, probes, GPS, status, firmware) answer, and
// a definition translated by the program runs on the recorder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "commands/cv1_bindings.h"
#include "commands/cv1_device_commands.h"
#include "commands/cv1_frame.h"
#include "commands/cv1_measurement_commands.h"
#include "commands/cv1_security_commands.h"
#include "cv2app_fixture.h"
#include "cvi_clock.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "daemon_fixture.h"
#include "free_port.h"
#include "link/cv2_exchange.h"
#include "link/definition_block.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_channel.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "link/online_frequency.h"
#include "link/tests/link_fixture.h"
#include "pqdev.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "recorder_clock_view.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"
#include "translator/def_to_xml.h"
#include "velmora_cv2app_fixture.h"

namespace {

// The sample definition: a few keys, texts in the program's code page.
std::string sample_definition() {
  std::ifstream in(pq_joined_path(PQ_CORPUS_DIR, "/e2etest.def"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}


using velmora_cv2app::VelmoraCv2app;
using velmora_cv2app::rows;
using velmora_cv2app::write_file;

TEST_F(VelmoraCv2app, FrameSetsAreUnderstoodAndRefusalsReadBack) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  ASSERT_TRUE(app.start_and_wait_ready());
  EXPECT_EQ(user_list(app.port()), "OK");
  std::strcpy(_auth_user, "J\xFCrgen");
  std::strcpy(_auth_secret, "wrong & <secret>");
  EXPECT_EQ(user_list(app.port()),
            "NOK 'User J\xFCrgen has no right to perform requested action, or J\xFCrgen's secret is invalid.' Unknown "
            "error");
}

// Users and rights kept through the translators: logging in, a right sent
// as the recorder's command id, the legacy rights read back, a temporary
// password file applied, and names in the program's code page.
TEST_F(VelmoraCv2app, UsersAndRightsThroughTheTranslators) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  ASSERT_TRUE(app.start_and_wait_ready());
  ASSERT_NO_FATAL_FAILURE(use(app));

  std::string users = line("GETUSER");
  EXPECT_EQ(users.rfind("OK", 0), 0u) << users;
  EXPECT_TRUE(lists(users, Cv2appProcess::Administrator)) << users;
  EXPECT_EQ(line("SETPWD 1 adm admin-secret"), "PNOK");
  EXPECT_STREQ(_auth_user, _def_user);
  EXPECT_EQ(line(std::string("SETPWD 1 ") + Cv2appProcess::Administrator + " " + Cv2appProcess::AdministratorSecret),
            "OK");
  EXPECT_STREQ(_auth_user, Cv2appProcess::Administrator);

  EXPECT_EQ(line("ADDUSER dave dave-secret").rfind("OK", 0), 0u);
  EXPECT_EQ(line("ADDRIGHT dave foo *"), "NOK SYNTAX");
  EXPECT_EQ(line("ADDRIGHT dave set_measurement *").rfind("OK", 0), 0u) << reply;
  std::string rights = line("GETRIGHT dave");
  EXPECT_TRUE(lists(rights, "set_measurement")) << rights;
  EXPECT_FALSE(lists(rights, "invalid")) << rights;
  EXPECT_EQ(line("GETPWDRIGHTS dave"), "OK 0 1 0 0");
  EXPECT_EQ(line("GETPWDRIGHTS"), "OK 1 1 1 1");  // the administrator's "* *"

  std::ofstream("cvp2pwd.tmp", std::ios::binary)
      << "[bob]\nPWD = \"bob-secret\"\nKalibration = \"0\"\nInit = \"1\"\nChange = \"0\"\nSysadmin = \"0\"\n"
      << "[carol]\nPWD = \"carol-secret\"\nKalibration = \"0\"\nInit = \"0\"\nChange = \"1\"\nSysadmin = \"0\"\n"
      << "[" << Cv2appProcess::Administrator
      << "]\nPWD = \"******\"\nKalibration = \"1\"\nInit = \"1\"\nChange = \"1\"\nSysadmin = \"1\"\n";
  EXPECT_EQ(line("MOVE cvp2pwd.tmp cvp2pwd.ini"), "OK");
  EXPECT_FALSE(std::filesystem::exists("cvp2pwd.tmp"));
  EXPECT_EQ(line("GETPWDRIGHTS bob"), "OK 0 1 0 0");
  EXPECT_EQ(line("GETPWDRIGHTS carol"), "OK 1 0 0 0");
  for (const char *user : {"bob", "carol"}) {
    rights = line(std::string("GETRIGHT ") + user);
    EXPECT_TRUE(lists(rights, "start_measurement")) << user << ": " << rights;
    EXPECT_TRUE(lists(rights, "get_measurement_list")) << user << ": " << rights;
    EXPECT_FALSE(lists(rights, "invalid")) << user << ": " << rights;
  }
  users = line("GETUSER");
  EXPECT_FALSE(lists(users, "dave")) << users;  // not in the file: removed
  EXPECT_TRUE(lists(users, Cv2appProcess::Administrator)) << users;

  EXPECT_EQ(line("ADDUSER J\xFCrgen j-secret").rfind("OK", 0), 0u) << reply;
  EXPECT_TRUE(lists(line("GETUSER"), "J\xFCrgen")) << reply;

  EXPECT_EQ(line("SETPWD 1 bob bob-secret"), "OK");
  EXPECT_EQ(line("GETPWDRIGHTS"), "OK 0 1 0 0");
  EXPECT_EQ(line("SETPWD 0"), "OK");
  EXPECT_STREQ(_auth_user, _def_user);
}

// A measurement stored, listed, read back, started, made the active one,
// stopped and removed through the translators, its definition file kept
// byte for byte in the program's code page.
TEST_F(VelmoraCv2app, MeasurementsThroughTheTranslators) {
  DaemonProcess daemon;
  Cv2appOptions options;
  options.share_simulator = true;
  Cv2appProcess app(&daemon, options);
  ASSERT_TRUE(app.start_and_wait_ready());
  ASSERT_NO_FATAL_FAILURE(use(app));
  const std::string definition = sample_definition();
  ASSERT_FALSE(definition.empty());
  write_file("e2etest.def", definition);

  EXPECT_TRUE(lists(line("GETUSER"), Cv2appProcess::Administrator)) << reply;
  EXPECT_EQ(line("GETMEASURELIST").rfind("NOK", 0), 0u) << reply;  // anonymous may not list
  ASSERT_EQ(login_administrator(), "OK");

  EXPECT_EQ(line("SETMEASUREMENT e2etest.def"), "OK e2etest 1");
  EXPECT_EQ(line("SETMEASUREMENT e2etest.def"), "OK e2etest 2");
  std::string list = line("GETMEASURELIST");
  EXPECT_TRUE(lists(list, "M e2etest 1 2")) << list;
  // As the definition fetch calls it.
  ASSERT_EQ(cv1_run(cv1_get_measurement, "GETMEASUREMENT %s %d", "e2etest", 2), 0);
  EXPECT_EQ(std::string(reply), "OK " + definition);
  EXPECT_EQ(reply_size, static_cast<int>(definition.size()) + 4);

  EXPECT_EQ(line("STARTMEASUREMENT e2etest 2 0"), "OK");
  list = line("GETMEASURELIST");
  EXPECT_TRUE(lists(list, "A e2etest 2")) << list;
  EXPECT_EQ(line("GETDEFNAME"), "OK e2etest.def\r\n" + std::to_string(definition.size()));
  EXPECT_EQ(file_text("e2etest.deg"), definition);
  EXPECT_EQ(line("STOPMEASUREMENT e2etest 2"), "OK");
  EXPECT_EQ(line("REMOVEMEASUREMENT e2etest 1"), "OK");
  list = line("GETMEASURELIST");
  EXPECT_TRUE(lists(list, "M e2etest 2")) << list;
  EXPECT_FALSE(lists(list, "A e2etest 2")) << list;
}

// The legacy roles under the recorder's policy: an Init user initialises
// and starts a new measurement with its own rights, a Change user may only
// change the active one, and making a user Sysadmin and taking it back
// leaves the user's own rights and no wildcard.
TEST_F(VelmoraCv2app, InitialisationUnderTheLegacyRoles) {
  DaemonProcess daemon;
  Cv2appOptions options;
  options.share_simulator = true;
  Cv2appProcess app(&daemon, options);
  ASSERT_TRUE(app.start_and_wait_ready());
  ASSERT_NO_FATAL_FAILURE(use(app));
  const std::string definition = sample_definition();
  ASSERT_EQ(login_administrator(), "OK");
  const std::string administrator = section(Cv2appProcess::Administrator, "******", 1, 1, 1);
  ASSERT_EQ(move(section("bob", "bob-secret", 0, 1, 0) + section("carol", "carol-secret", 1, 0, 0) + administrator),
            "OK");

  ASSERT_EQ(login("bob", "bob-secret"), "OK");
  write_file("e2einit.def", definition);
  EXPECT_EQ(line("INITNEW E2EINIT.DEF 1234"), "OK");
  EXPECT_FALSE(std::filesystem::exists("e2einit.def"));
  EXPECT_EQ(plain_set("GETSTATUS", "get_status").rfind("OK", 0), 0u) << reply;
  std::string list = line("GETMEASURELIST");
  EXPECT_TRUE(lists(list, "A e2einit 1")) << list;

  ASSERT_EQ(login("carol", "carol-secret"), "OK");
  write_file("e2einit.def", definition);
  EXPECT_EQ(line("INITNEW e2einit.def 1234"), "PWDERROR");
  EXPECT_EQ(line("RESETDATABASE 1 1 0").rfind("NOK", 0), 0u) << reply;
  EXPECT_EQ(line("GETDEFNAME"), "OK e2einit.def\r\n" + std::to_string(definition.size()));
  write_file("e2einit.ndf", definition + "TLinterval 900\r\n");
  EXPECT_EQ(line("INITPARTIAL 0"), "OK");
  EXPECT_FALSE(std::filesystem::exists("e2einit.ndf"));
  list = line("GETMEASURELIST");
  EXPECT_TRUE(lists(list, "A e2einit 2")) << list;

  ASSERT_EQ(login_administrator(), "OK");
  const std::string carol = section("carol", "******", 1, 0, 0);
  ASSERT_EQ(move(section("bob", "******", 0, 1, 1) + carol + administrator), "OK");
  EXPECT_EQ(line("GETPWDRIGHTS bob"), "OK 1 1 1 1");
  ASSERT_EQ(move(section("bob", "******", 0, 1, 0) + carol + administrator), "OK");
  EXPECT_EQ(line("GETPWDRIGHTS bob"), "OK 0 1 0 0");
  const std::string rights = line("GETRIGHT bob");
  EXPECT_TRUE(lists(rights, "set_measurement")) << rights;
  EXPECT_TRUE(lists(rights, "start_measurement")) << rights;
  EXPECT_FALSE(lists(rights, "wildcard")) << rights;
  EXPECT_FALSE(lists(rights, "invalid")) << rights;
}

// The service commands end to end: the clock, device and version
// information, probes, sensors, GPS, the status report and the firmware
// update, translated by the program and answered by cv2app on the daemon's
// simulated recorder.

const long long kYear2030 = 1893456000;  // 2030-01-01 00:00:00 UTC

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> answer_lines(const std::string &answer) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = answer.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(answer.substr(from, at - from));
  lines.push_back(answer.substr(from));
  return lines;
}

// What the shell prints for a command and its exit status.
std::string shell_output(const std::string &command, int *status) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
  *status = pclose(p);
  return out;
}

class VelmoraServiceCommands : public VelmoraCv2app {
 protected:
  // cv2app with the sample actions file (or the one given) in its
  // directory, its port the recorder's, and the translators bound.
  void start(Cv2appProcess &app, const std::string &actions = "") {
    std::ofstream(app.path("administer.xml")) << (actions.empty() ? read_all(CV2_ADMINISTER_SAMPLE) : actions);
    ASSERT_TRUE(app.start_and_wait_ready());
    use(app);
  }
  void logIn() { ASSERT_EQ(login_administrator(), "OK"); }
  static std::string as_administrator(const std::string &commands) {
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
  }
  // A request of the remote file layer answered in process.
  static std::string file_request(int (*handler)(char *, int *), const std::string &request) {
    std::string buffer = request;
    buffer.resize(kLegacyExchangeSize, '\0');
    int length = static_cast<int>(request.size());
    EXPECT_EQ(handler(&buffer[0], &length), 0) << request;
    return buffer.substr(0, static_cast<size_t>(length > 0 ? length : 0));
  }
};

TEST_F(VelmoraServiceCommands, AnonymousReadsTheClockAndTheDeviceButAdministersNothing) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  start(app);
  RecorderClockView recorder(daemon);

  const std::vector<std::string> time = answer_lines(line("GETTIME"));
  ASSERT_EQ(time.size(), 3u) << reply;
  EXPECT_EQ(time[0].rfind("OK ", 0), 0u);
  EXPECT_NEAR(std::atof(time[2].c_str()), recorder.now(), 2.0);

  EXPECT_EQ(line("GETVLMTYPE"), "OK CV2 CORVAN2 0");
  EXPECT_EQ(file_request(cv1_f_open, "fopen \\\\127.0.0.1\\komm\\VersionC.inf rb\r\n"), "O6");
  const std::string version = file_request(cv1_f_read, "FREAD 200 6\r\n");
  EXPECT_EQ(std::string(version.c_str()), "O20260101 1.0");
  file_request(cv1_f_close, "fclose 6\r\n");

  EXPECT_EQ(line("ADMINISTER show /etc/timezone"), "NOK Login required");
}

TEST_F(VelmoraServiceCommands, TheRecorderClockIsSetWithoutTheHostsClock) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  start(app);
  RecorderClockView recorder(daemon);
  logIn();

  const auto hostBefore = std::chrono::system_clock::now();
  EXPECT_EQ(line("SETTIME 01.01.2030 00:00:00"), "OK");
  const auto setAt = std::chrono::steady_clock::now();
  const std::vector<std::string> time = answer_lines(line("GETTIME"));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - setAt).count();
  ASSERT_EQ(time.size(), 3u) << reply;
  EXPECT_EQ(time[1].substr(0, 10), "01.01.2030") << reply;
  const long long seconds = std::atoll(time[2].c_str());
  EXPECT_GE(seconds, kYear2030);
  EXPECT_LE(static_cast<double>(seconds), kYear2030 + elapsed + 2.0);
  EXPECT_NEAR(recorder.now(), kYear2030 + elapsed, 2.5);

  // The daemon's 200 ms values from now on carry the recorder's new time.
  DaemonClient client(daemon.socket_path());
  ASSERT_TRUE(client.connected());
  client.send(interconnection_request("1", 1, {1.0 / 50}));
  ASSERT_EQ(client.receive_i32(), 0);
  Cv2appReply answer = app.send(as_administrator(
      "<command type='request_capability'><capability><type>3</type><channel>0</channel><flags>2</flags><size>"
      "<samples>100</samples></size></capability></command><command type='write_daemon_configuration'><flags>"
      "<run>yes</run></flags></command>"));
  const size_t at = answer.text.find("<handle>");
  ASSERT_NE(at, std::string::npos) << answer.text;
  const int handle = std::atoi(answer.text.c_str() + at + 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  answer = app.send("<command_set><command type='get_data'><data id='0'><capability_handle>" + std::to_string(handle) +
                    "</capability_handle><access_method>1</access_method><samples_count>2</samples_count></data>"
                    "</command></command_set>");
  const std::string stamp = "<timestamp>\n              <seconds>";
  int values = 0;
  for (size_t s = answer.text.find(stamp); s != std::string::npos; s = answer.text.find(stamp, s + 1), values++)
    EXPECT_GE(std::atoll(answer.text.c_str() + s + stamp.size()), kYear2030);
  EXPECT_GT(values, 0) << answer.text;
  const auto hostNow = std::chrono::system_clock::now();
  EXPECT_GE(hostNow, hostBefore);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(hostNow - hostBefore).count(), 600)
      << "the host's clock moved";
}

TEST_F(VelmoraServiceCommands, ProbesSensorsGpsAndTheStatusReport) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  start(app);
  logIn();

  EXPECT_EQ(line("SETGPS NON 1 1.0 0 19200"), "OK");
  EXPECT_EQ(line("GETGPS").rfind("OK NON 1 ", 0), 0u) << reply;

  const std::string sensor = "PRB1 S1 RNG1 1.0V/V";
  EXPECT_EQ(line("WRITESENSIDX 2 0 " + sensor + "\r\n"), "OK");
  std::string sensors = line("READSENSID 0");
  std::string padded = sensor;
  padded.resize(128, ' ');
  ASSERT_EQ(sensors.size(), 4u + 8 * 130) << sensors;
  EXPECT_EQ(sensors.substr(4 + 130, 130), padded + "\r\n");

  EXPECT_EQ(line("SETGAIN 0.1 1.23456789 1 1 1 1 1 1"), "OK");
  const std::string gains = line("GETEEGAIN");
  ASSERT_EQ(gains.rfind("OK\r\n", 0), 0u) << gains;
  EXPECT_EQ(gains.substr(4 + 8 * 130), "\n0.1\r\n1.23457\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n") << gains;

  // The status exchange's lines hold what get_status answers.
  const Cv2appReply raw = app.send(as_administrator("<command type='get_status'/>"));
  int count = 9;
  char statusLine[16] = "GETSTATUS";
  ASSERT_EQ(cv1_get_cv2_status_data(statusLine, &count), 0);
  const std::string data = reply;
  ASSERT_EQ(data.rfind("OK\n", 0), 0u) << data;
  for (const char *element : {"version", "triggers", "events", "capabilities"}) {
    const std::string open = std::string("<") + element + ">";
    const size_t at = raw.text.find(open);
    ASSERT_NE(at, std::string::npos) << raw.text;
    const std::string value = raw.text.substr(at + open.size(), raw.text.find('<', at + 1) - at - open.size());
    EXPECT_NE(data.find(std::string(1, element == std::string("version") ? 'a' : element[0] == 't' ? 'b' :
                                                 element[0] == 'e' ? 'c' : 'd') + " " + value + "\n"),
              std::string::npos)
        << element << "\n" << data;
  }

  const std::string status = line("GETSTATUS");
  ASSERT_EQ(status.rfind("OK Z ", 0), 0u) << status;
  int exitStatus = 0;
  std::string host = shell_output("cat /etc/hostname | grep -v '#'", &exitStatus);
  char word[100] = "n.a.";
  if (exitStatus != 0 || std::sscanf(host.c_str(), "%99s", word) != 1) std::strcpy(word, "n.a.");
  EXPECT_NE(status.find(std::string("\r\nG ") + word + "\r\n"), std::string::npos) << status;
  std::string zone = shell_output("cat /etc/timezone", &exitStatus);
  if (exitStatus == 0 && std::sscanf(zone.c_str(), "%99s", word) == 1) {
    EXPECT_NE(status.find(std::string("\nN ") + word + "\r\n"), std::string::npos) << status;
  }
  int transient = -1;
  const size_t b = status.find("\nB ");
  ASSERT_NE(b, std::string::npos) << status;
  ASSERT_EQ(std::sscanf(status.c_str() + b, "\nB %*d %*d %d %*d", &transient), 1) << status;
  EXPECT_EQ(transient, 3) << "the built-in scenario has a transient board";
  EXPECT_NE(status.find("\r\nV 2 1.23457\r\n"), std::string::npos) << status;
  EXPECT_NE(status.find("\r\nS 2 " + padded + "\r\n"), std::string::npos) << status;
  EXPECT_NE(status.find("\r\nQ yes"), std::string::npos) << status;
}

TEST_F(VelmoraServiceCommands, WithoutATransientBoardTheStatusReadsZero) {
  DaemonProcess daemon;
  Cv2appOptions options;
  options.scenario = "[transient]\nboard = no\n";
  Cv2appProcess app(&daemon, options);
  start(app);
  logIn();
  const std::string status = line("GETSTATUS");
  const size_t b = status.find("\nB ");
  ASSERT_NE(b, std::string::npos) << status;
  int transient = -1;
  ASSERT_EQ(std::sscanf(status.c_str() + b, "\nB %*d %*d %d %*d", &transient), 1) << status;
  EXPECT_EQ(transient, 0);
  EXPECT_NE(status.find("\r\nQ L\r\n"), std::string::npos) << status;
}

// The firmware update through CLRBOOT: the sample actions file's update
// program installs into a directory of the test, with the test's key, on a
// upload port held for it. The update program listens on every address: a
// port of the ephemeral range may be any connection's own (open, or closed
// within the last minute), and a port that was free when probed may have
// become another test's listener by the time the program starts.
TEST_F(VelmoraServiceCommands, ClrBootInstallsOnlyASignedPackage) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  const std::string install = app.path("install"), keys = app.path("keys"), content = app.path("content");
  for (const std::string &folder : {install, keys, content}) std::filesystem::create_directories(folder);
  std::filesystem::permissions(install, std::filesystem::perms::all);
  auto shell = [](const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
  ASSERT_EQ(shell("openssl genpkey -algorithm ed25519 -out '" + keys + "/key.pem' && openssl pkey -in '" + keys +
                  "/key.pem' -pubout -out '" + keys + "/key.pub' && chmod 644 '" + keys + "/key.pub'"),
            0);
  std::ofstream(content + "/app.bin", std::ios::binary) << std::string("\x7f" "ELF firmware\0\1\2", 17);
  std::ofstream(content + "/version.txt") << "2.7.1\n";
  ASSERT_EQ(shell("tar -cf '" + app.path("payload.tar") + "' -C '" + content + "' app.bin version.txt"), 0);
  ASSERT_EQ(shell("openssl pkeyutl -sign -rawin -inkey '" + keys + "/key.pem' -in '" + app.path("payload.tar") +
                  "' -out '" + app.path("signature") + "'"),
            0);
  const std::string package = read_all(app.path("payload.tar")) + read_all(app.path("signature")) + "CV2FWSG1";
  std::string actions = read_all(CV2_ADMINISTER_SAMPLE);
  const pq_test::HeldPort held;
  const int uploadPort = held.Port();
  ASSERT_NE(uploadPort, 0);
  auto replace = [&actions](const std::string &from, const std::string &to) {
    const size_t at = actions.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    actions.replace(at, from.size(), to);
  };
  replace("/usr/bin/cv2firmwareupdate", app.reachable_program(CV2_FIRMWARE_UPDATE_PATH));
  replace("<parameter>/opt/cv2app</parameter>", "<parameter>" + install + "</parameter>");
  replace("<parameter>/etc/cv2app/firmware_key.pem</parameter>", "<parameter>" + keys + "/key.pub</parameter>");
  replace("<parameter>30001</parameter>", "<parameter>" + std::to_string(uploadPort) + "</parameter>");
  start(app, actions);
  WriteAppIniFile_Integer("PROGRAM", "RecorderUploadPort", uploadPort);
  // The upload waits in real time until the update program listens.
  cvi_clock_set_virtual(0);
  logIn();
  auto popups = [] {
    std::string shown;
    for (const auto &popup : cvi_test_popups()) shown += "\n" + popup.title + ": " + popup.message;
    return shown;
  };

  std::string flipped = package;
  flipped[100] = static_cast<char>(flipped[100] ^ 0x01);
  std::ofstream(app.path("bad.pkg"), std::ios::binary) << flipped;
  cvi_test_clear_popups();
  const std::string refused = line("CLRBOOT " + app.path("bad.pkg"));
  int code = 0;
  EXPECT_EQ(std::sscanf(refused.c_str(), "NOK Script error: %d", &code), 1) << refused << popups();
  EXPECT_NE(code, 0);
  bool reasonShown = false;
  for (const auto &popup : cvi_test_popups())
    reasonShown = reasonShown || (popup.title == "Update script failed" &&
                                  popup.message.find("bad signature") != std::string::npos);
  EXPECT_TRUE(reasonShown) << "the update program's reason was not shown" << popups();
  EXPECT_FALSE(std::filesystem::exists(install + "/app.bin"));

  std::ofstream(app.path("cv2fw.pkg"), std::ios::binary) << package;
  cvi_test_clear_popups();
  EXPECT_EQ(line("CLRBOOT " + app.path("cv2fw.pkg")), "OK") << popups();
  EXPECT_EQ(read_all(install + "/app.bin"), read_all(content + "/app.bin"));
  EXPECT_EQ(read_all(install + "/version.txt"), "2.7.1\n");
}

// Inputs 0 to 2 at 230 V / 50 Hz (carried 50 times over), input 0 dipping to
// 50 % for 100 ms every 5 s; at 20 times real time, so that no dip is missed.
// The dips go on for two hours of the stream (six real minutes), so a
// measurement that a loaded machine starts late still finds them.
std::string dip_scenario() {
  std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
  for (int input = 0; input < 3; ++input) {
    text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
    if (input == 0)
      for (int second = 5; second <= 7200; second += 5) text += "dip = " + std::to_string(second) + "s 100ms 50%\n";
  }
  return text;
}

int no_capabilities(kxp_form_node *, const ic_table *, const char *, int) { return 0; }
int no_continuous(kxp_form_node *, const ic_table *, const char *, int) { return 0; }
int no_mean_values(kxp_form_node *, const ic_table *, const char *, int, int) { return 0; }
int no_event_triggers(kxp_form_node *, const ic_table *, const char *, int, int, int, int) { return 0; }

// The program's translator with empty builders for the collections and
// event triggers (the recorder's own status tells the transient board);
// undone at the end.
struct ProgramTranslator {
  ProgramTranslator() {
    DefinitionBlock_BindTranslator(cv1_def_to_xml);
    g_def_builders = {no_capabilities, no_capabilities, no_capabilities, no_capabilities,
                      no_continuous,   no_mean_values,  no_event_triggers};
  }
  ~ProgramTranslator() {
    g_def_builders = kDefBuilders;
    DefinitionBlock_BindTranslator(nullptr);
  }
};

// A definition translated by the program is stored and started by an Init
// user: the daemon holds its dip, swell and interruption triggers, and the
// scenario's dips are stored as "CUT" events of entity 65605 (input 0's dip).
TEST_F(VelmoraCv2app, TheRecorderRunsTheTranslatedMeasurement) {
  DaemonProcess daemon({}, Simulator{dip_scenario(), "20"});
  // On the daemon's clock: a cv2app of other clock settings would renew the
  // shared clock to real time under the daemon, and the dips with it.
  Cv2appOptions options;
  options.share_simulator = true;
  Cv2appProcess app(&daemon, options);
  ASSERT_TRUE(app.start_and_wait_ready());
  ASSERT_NO_FATAL_FAILURE(use(app));
  ProgramTranslator translator;
  ASSERT_EQ(login_administrator(), "OK");
  ASSERT_EQ(move(section("ini", "ini-secret", 0, 1, 0) + section(Cv2appProcess::Administrator, "******", 1, 1, 1)),
            "OK");
  ASSERT_EQ(login("ini", "ini-secret"), "OK");

  // The channels' sensor scale brings the inputs back to 230 V.
  write_file("dsi.def",
             "[Hardware]\r\nMessystem\r\n0\r\nMeasureVersion\r\n1\r\nnominalVoltage\r\n230\r\n"
             "CHSensortype1\r\n\"UL1 --- 0.02\"\r\nCHSensortype2\r\n\"UL2 --- 0.02\"\r\n"
             "CHSensortype3\r\n\"UL3 --- 0.02\"\r\n");
  std::string stored = line("SETMEASUREMENT dsi.def");
  ASSERT_EQ(stored.rfind("OK dsi ", 0), 0u) << stored << "\n" << app.log();
  ASSERT_EQ(line("STARTMEASUREMENT dsi " + stored.substr(7) + " 0"), "OK") << app.log();

  std::unique_ptr<IIECDaemon> client(TIECDaemon::Create(daemon.socket_path()));
  TIECDaemonStatus status;
  ASSERT_TRUE(client->ReadStatus(status)) << client->GetErrorString();
  EXPECT_EQ(status.Triggers, 16);

  const std::string data = app.path("data.db");
  bool dipStored = false;
  for (int attempt = 0; attempt < 300 && !dipStored; ++attempt) {
    std::vector<std::string> count = rows(data, "SELECT COUNT(*) FROM Event WHERE TriggerId IN "
                                                "(SELECT Id FROM Trigger WHERE Collection='CUT' AND Entity=65605)");
    dipStored = count.size() == 1 && count[0] != "0";
    if (!dipStored) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string stored_triggers;  // entity and event count of each, for the failure message
  for (const std::string &row : rows(data, "SELECT Collection || ':' || Entity || ':' || (SELECT COUNT(*) FROM "
                                           "Event WHERE TriggerId = Trigger.Id) FROM Trigger"))
    stored_triggers += row + " ";
  EXPECT_TRUE(dipStored) << stored_triggers;
  EXPECT_EQ(rows(data, "SELECT COUNT(*) FROM Trigger WHERE Collection='CUT'"), std::vector<std::string>{"9"});
  // Only input 0 dips: no other voltage event was stored.
  EXPECT_EQ(rows(data, "SELECT COUNT(*) FROM Event WHERE TriggerId IN "
                       "(SELECT Id FROM Trigger WHERE Collection='CUT' AND Entity<>65605)"),
            std::vector<std::string>{"0"})
      << stored_triggers;
}

}  // namespace
