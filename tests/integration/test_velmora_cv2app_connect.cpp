// The connection dialog and the login of the PC program against the real
// cv2app on the daemon's simulated recorder: the network popup connects to
// the loopback address as a second-generation recorder, the login popup that
// follows logs the administrator in, and a wrong password is refused; with
// the program's default settings, a recorder listening where an installed
// one does is connected and logged in at the first attempt, every time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "connect/connection_dialogs.h"
#include "connect/password_control.h"
#include "connect/recorder_login.h"
#include "cv2app_fixture.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "daemon_fixture.h"
#include "loopback_address.h"
#include "link/cv2_exchange.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "link/tests/link_fixture.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

class VelmoraCv2appConnect : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    cvi_settings_use_text("[Timeouts]\nConnect = 10\nRead = 20\n");
    Cv2Exchange_ResetForTests();
    writeStations("");
    ASSERT_EQ(InitStations(), 0);
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    ConnectionDialogs_RegisterCallbacks();
    Set_ProgrammType(4);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    forget_connection();
    Set_ProgrammType(0);
    cvi_settings_reload();
    LinkTest::TearDown();
  }
  // The program as before its connection: anonymous, not connected.
  static void forget_connection() {
    setkomm(0);
    g_Interface_tcp = 0;
    for (EmulSlot &slot : emul_tab) slot.host[0] = '\0';
    Cv2Exchange_ResetForTests();
    std::strcpy(_auth_user, _def_user);
    _auth_secret[0] = '\0';
    Set_ConnectedDevice(0);
  }
  // Connection > Ethernet with the address typed, then OK.
  static void connect_to(const std::string &address) {
    int panel = ConnectDevice(g_MenuHandle, 565, nullptr, 0);
    ASSERT_GT(panel, 0);
    cvi_input_set_and_commit(panel, kEthernetAddress, address.c_str());
    cvi_test_run_until_idle();
    cvi_input_commit(panel, kEthernetOk);
    cvi_test_run_until_idle();
  }
  // The recorder as it starts: it calls itself a second-generation recorder.
  static void start(Cv2appProcess &app) {
    ASSERT_TRUE(app.start_and_wait_ready());
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", app.port());
  }
  static int login(const char *user, const std::string &secret) {
    int panel = cvi_test_find_panel("PWD_LOGIN");
    EXPECT_GT(panel, 0);
    SetCtrlVal(panel, kLoginUser, user);
    SetActiveCtrl(panel, kLoginPassword);
    for (char c : secret) cvi_input_key(panel, c);
    cvi_test_run_until_idle();
    cvi_input_commit(panel, kLoginOk);
    cvi_test_run_until_idle();
    return panel;
  }
};

TEST_F(VelmoraCv2appConnect, NetworkConnectionThenTheAdministratorsLogin) {
  DaemonProcess daemon;
  Cv2appOptions options;
  options.share_simulator = true;  // the recorder's clock runs at real-time speed
  Cv2appProcess app(&daemon, options);
  ASSERT_NO_FATAL_FAILURE(start(app));

  ASSERT_NO_FATAL_FAILURE(connect_to("127.0.0.1"));

  ASSERT_EQ(get_verbindflag(4), 1) << (cvi_test_popups().empty() ? "" : cvi_test_popups().back().message);
  const StationRecord *active = g_StationList->Active;
  EXPECT_EQ(active->Link, 1);
  EXPECT_STREQ(active->TcpIpAddress, "127.0.0.1");
  EXPECT_STREQ(active->SerialNumber, "0");
  EXPECT_EQ(Get_ConnectedDevice(), 4);
  EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().title;  // the clocks agree
  EXPECT_STREQ(_auth_user, "anonymous");

  // A wrong secret is refused and the popup stays for another try.
  std::string wrong = Cv2appProcess::AdministratorSecret;
  wrong += "x";
  login(Cv2appProcess::Administrator, wrong);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(12.045f));
  EXPECT_STREQ(_auth_user, "anonymous");
  ASSERT_GT(cvi_test_find_panel("PWD_LOGIN"), 0);

  // The field starts again (its typed text cleared with it); the
  // administrator's secret is longer than a first-generation password.
  ASSERT_GT(std::strlen(Cv2appProcess::AdministratorSecret), 8u);
  int loginPanel = cvi_test_find_panel("PWD_LOGIN");
  SetCtrlVal(loginPanel, kLoginPassword, "");
  SetPWDAttribute(loginPanel, 0);
  cvi_test_clear_popups();
  login(Cv2appProcess::Administrator, Cv2appProcess::AdministratorSecret);
  EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().message;
  EXPECT_EQ(cvi_test_find_panel("PWD_LOGIN"), 0);
  EXPECT_STREQ(_auth_user, Cv2appProcess::Administrator);
}

// The recorder as installed but for its listen address: port 30000, where
// the program looks with its default settings (no "RecorderPort" in its
// ini file), on a loopback address of this test's own; the free-port rule
// gives way here, so tests side by side all use port 30000 (see
// tests/support/loopback_address.h). The program checks that the recorder
// is there and then connects at once: every attempt is answered.
TEST_F(VelmoraCv2appConnect, WithTheProgramsDefaultsARecorderOnItsPortLogsInAtTheFirstAttemptEveryTime) {
  const std::string address = pq_test::LoopbackAddress(26);
  const std::string taken = pq_test::CannotListen(address, 30000);
  ASSERT_EQ(taken, "");
  DaemonProcess daemon;
  Cv2appOptions options;
  options.share_simulator = true;
  options.servers[0].address = address;
  options.servers[0].port = 30000;
  Cv2appProcess app(&daemon, options);
  ASSERT_TRUE(app.start_and_wait_ready());
  ASSERT_EQ(app.log().find("Could not bind to the port."), std::string::npos)
      << pq_test::CannotListen(address, 30000);
  ASSERT_EQ(Cv2_RecorderPort(), 30000) << "the program's settings name a port";

  int loggedIn = 0;
  for (int attempt = 1; attempt <= 20; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    cvi_test_clear_popups();
    ASSERT_NO_FATAL_FAILURE(connect_to(address));
    const bool connected = get_verbindflag(4) == 1;
    EXPECT_TRUE(connected) << (cvi_test_popups().empty() ? "" : cvi_test_popups().back().message);
    if (connected) {
      EXPECT_STREQ(g_StationList->Active->TcpIpAddress, address.c_str());
      login(Cv2appProcess::Administrator, Cv2appProcess::AdministratorSecret);
      EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().message;
      EXPECT_EQ(cvi_test_find_panel("PWD_LOGIN"), 0);
      if (std::strcmp(_auth_user, Cv2appProcess::Administrator) == 0) ++loggedIn;
    }
    // The program closed, as between two attempts of a person.
    if (int left = cvi_test_find_panel("PWD_LOGIN")) DiscardPanel(left);
    forget_connection();
  }
  EXPECT_EQ(loggedIn, 20);
  EXPECT_EQ(app.log().find("served already"), std::string::npos);
}

}  // namespace
