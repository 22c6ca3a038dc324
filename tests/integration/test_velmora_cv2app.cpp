// The PC program's translators against the real cv2app on the daemon's
// simulated recorder: command sets built by the frame are understood, a
// refusal comes back in the program's code page, users and rights are kept
// through the legacy commands, measurements are stored, started and read
// back, and the legacy roles initialise under the recorder's policy.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>

#include "cv1_active_measurement.h"
#include "cv1_bindings.h"
#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "cv1_security_commands.h"
#include "cv2_exchange.h"
#include "cv2app_fixture.h"
#include "cvi_settings.h"
#include "daemon_fixture.h"
#include "legacy_dispatch.h"
#include "definition_block.h"
#include "link_fixture.h"
#include "link_mode.h"
#include "link_standins.h"
#include "mailbox_channel.h"
#include "mailbox_emulation.h"
#include "netbios_client.h"
#include "station_list.h"
#include "vlm695.h"

namespace {

// What the definition translator emits for a small measurement: one 200 ms
// RMS value of input 0 on three inputs. Stands in until the translator
// itself is part of the program; the file's own bytes follow it anyway.
int translate_small_measurement(char *buffer, int size) {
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

// The sample definition: a few keys, texts in the program's code page.
std::string sample_definition() {
  std::ifstream in(PQ_CORPUS_DIR "/e2etest.def", std::ios::binary);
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

void write_file(const std::string &path, const std::string &bytes) {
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
    LinkStandins_Reset();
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

}  // namespace
