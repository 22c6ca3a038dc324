// The PC program's translator frame against the real cv2app on the daemon's
// simulated recorder: command sets built by the frame are understood, and a
// refusal comes back in the program's code page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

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
  }
  void TearDown() override {
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    cvi_settings_reload();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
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

}  // namespace
