// The PC program's GPS dialog against the real cv2app on the daemon's
// simulated recorder: logged in, it writes the recorder's GPS settings and
// reads them back; without the login it shows the recorder's refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "cv2app_fixture.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "daemon_fixture.h"
#include "link/cv2_exchange.h"
#include "link/mailbox_channel.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "link/tests/link_fixture.h"
#include "service/gps_dialog.h"
#include "service/service_callbacks.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"
#include "velmora_cv2app_fixture.h"

namespace {

using velmora_cv2app::VelmoraCv2app;

// Runs the GPS dialog against a live recorder process. A test calls start() before it opens the
// dialog, since only then do the program's settings name the port of that recorder; the two static
// helpers read the dialog's list controls by label instead of by fixed position.
class VelmoraGpsDialog : public VelmoraCv2app {
 protected:
  // The shared connected second-generation station, and the service
  // dialogs of a second-generation program.
  void SetUp() override {
    VelmoraCv2app::SetUp();
    Set_ProgrammType(4);
    Set_ConnectedDevice(4);
    ServiceDialogs_RegisterCallbacks();
  }
  // Program type and connected device are process-wide, so both go back to 0 here and the next
  // test in the same binary does not inherit the 4 set in SetUp.
  void TearDown() override {
    Set_ProgrammType(0);
    Set_ConnectedDevice(0);
    VelmoraCv2app::TearDown();
  }
  // The recorder must be ready before its port is written to the ini file.
  void start(Cv2appProcess &app) {
    ASSERT_TRUE(app.start_and_wait_ready());
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", app.port());
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    std::filesystem::current_path(dir_);
  }
  // Gives the label of the selected receiver, or an empty string when the index stays at -1.
  static std::string receiver(int panel) {
    int index = -1;
    GetCtrlIndex(panel, kGpsReceiver, &index);
    char label[256] = "";
    if (index >= 0) GetLabelFromIndex(panel, kGpsReceiver, index, label);
    return label;
  }
  // Returns the first item whose label contains the part, or -1 when none does, so 0 is a valid
  // result and callers test for >= 0.
  static int indexOf(int panel, int control, const std::string &part) {
    int count = 0;
    GetNumListItems(panel, control, &count);
    for (int i = 0; i < count; i++) {
      char label[256] = "";
      GetLabelFromIndex(panel, control, i, label);
      if (std::string(label).find(part) != std::string::npos) return i;
    }
    return -1;
  }
};

TEST_F(VelmoraGpsDialog, LoggedInTheDialogWritesTheRecordersSettingsAndReadsThemBack) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  start(app);
  std::string login =
      std::string("SETPWD 1 ") + Cv2appProcess::Administrator + " " + Cv2appProcess::AdministratorSecret;
  // The login has to come before the dialog opens, because opening it already reads the settings
  // from the recorder.
  ASSERT_STREQ(vlmtalk("127.0.0.1", login.c_str()), "OK");

  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().message;
  int none = indexOf(panel, kGpsReceiver, "(NON)");
  ASSERT_GE(none, 0);
  SetCtrlIndex(panel, kGpsReceiver, none);
  SetCtrlIndex(panel, kGpsPulseSlope, 0);  // falling
  // 12.0 differs from the default of 1.0 that a refused read leaves, so finding it again below
  // cannot come from an unread panel.
  SetCtrlVal(panel, kGpsPulseTime, 12.0);  // the recorder keeps whole seconds
  cvi_input_commit(panel, kGpsOk);
  cvi_test_run_until_idle();
  EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().message;
  EXPECT_EQ(GetActivePopup(), 0);

  panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_NE(receiver(panel).find("(NON)"), std::string::npos) << receiver(panel);
  // Starting at -1 keeps an index that was never filled in from passing as 0, the falling slope.
  int slope = -1;
  GetCtrlIndex(panel, kGpsPulseSlope, &slope);
  EXPECT_EQ(slope, 0);
  double pulse = 0;
  GetCtrlVal(panel, kGpsPulseTime, &pulse);
  EXPECT_DOUBLE_EQ(pulse, 12.0);
  cvi_input_commit(panel, kGpsCancel);
  cvi_test_run_until_idle();
}

TEST_F(VelmoraGpsDialog, WithoutTheLoginTheRecordersRefusalIsShown) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  start(app);
  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  double pulse = 0;
  GetCtrlVal(panel, kGpsPulseTime, &pulse);
  EXPECT_DOUBLE_EQ(pulse, 1.0) << "a refused read leaves the defaults";
  cvi_input_commit(panel, kGpsOk);
  cvi_test_run_until_idle();
  // The popup list is not cleared in this test, so the single message covers both the opening read
  // and the OK.
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(49.023f));
  EXPECT_FALSE(cvi_test_popups()[0].message.empty());
  // The dialog closes even though the recorder refused.
  EXPECT_EQ(GetActivePopup(), 0);
}

}  // namespace
