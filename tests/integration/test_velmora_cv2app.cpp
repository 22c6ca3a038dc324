// The PC program's translator frame against the real cv2app on the daemon's
// simulated recorder: command sets built by the frame are understood, and a
// refusal comes back in the program's code page.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>

#include "cv1_bindings.h"
#include "cv1_frame.h"
#include "cv2_exchange.h"
#include "cv2app_fixture.h"
#include "cvi_settings.h"
#include "cvi_utility.h"
#include "daemon_fixture.h"
#include "legacy_dispatch.h"
#include "mailbox_emulation.h"
#include "vlm695.h"

namespace {

class VelmoraCv2app : public ::testing::Test {
 protected:
  void SetUp() override {
    char made[] = "/tmp/velmora_cv2app_XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    dir_ = made;
    cvi_set_project_dir(dir_.c_str());  // the program's ini file lands there
    cvi_settings_use_text("[Timeouts]\nConnect = 10\nRead = 20\n");
    std::strcpy(emul_tab[1].host, "127.0.0.1");
    Cv2Exchange_ResetForTests();  // no connection left from an earlier recorder
  }
  void TearDown() override {
    Cv2Exchange_ResetForTests();
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    cvi_settings_reload();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  // A line through the program's dispatcher, as the PC program sends it; the
  // answer a second-level command leaves.
  static std::string line(const std::string &text) {
    std::string buffer = text;
    buffer.resize(text.size() + 1024, '\0');
    int count = static_cast<int>(text.size());
    EXPECT_EQ(process_second_level_protocol(&buffer[0], &count), 0) << text;
    return reply;
  }
  // The whole lines of an answer ("OK" first).
  static bool lists(const std::string &answer, const std::string &name) {
    std::string text = "\n" + answer + "\n";
    for (char &c : text)
      if (c == '\r') c = '\n';
    return text.find("\n" + name + "\n") != std::string::npos;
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
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", app.port());
  ASSERT_EQ(Cv1Commands_Bind(), 0);
  const std::filesystem::path kept = std::filesystem::current_path();
  std::filesystem::current_path(dir_);  // the password files are local files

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
  std::filesystem::current_path(kept);
}

}  // namespace
