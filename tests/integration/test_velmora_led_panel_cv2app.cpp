// The LED panel against cv2app on the daemon's simulated recorder: a click
// on the status line's green lamp opens it, and its blink steps show the
// simulated front-panel LEDs, read on the recorder by "readled" through the
// sample actions file's "show".
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "daemon_fixture.h"
#include "pq_control.h"
#include "pqdev.h"
#include "servicepanels/led_panel.h"
#include "servicepanels/servicepanels_callbacks.h"
#include "shell/main_window.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/status_line.h"
#include "velmora_cv2app_fixture.h"

namespace {

using velmora_cv2app::VelmoraCv2app;

class VelmoraLedPanel : public VelmoraCv2app {
protected:
  void SetUp() override {
    VelmoraCv2app::SetUp();
    const char *path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    oldServices_ = ShellServices_Get();
    ShellServices services = oldServices_;
    services.ShowLEDs = ShowLEDs;
    ShellServices_Register(services);
    ServicePanels_RegisterCallbacks();
    Set_ProgrammType(4);
    Set_ConnectedDevice(4);
  }
  void TearDown() override {
    if (int panel = cvi_test_find_panel("LEDS")) LEDs_Close(panel, EVENT_CLOSE, nullptr, 0, 0);
    ShellServices_Register(oldServices_);
    setenv("PATH", oldPath_.c_str(), 1);
    Set_ProgrammType(0);
    Set_ConnectedDevice(0);
    VelmoraCv2app::TearDown();
  }
  std::string oldPath_;
  ShellServices oldServices_{};
};

TEST_F(VelmoraLedPanel, TheGreenLampOpensThePanelShowingTheRecordersLeds) {
  DaemonProcess daemon;
  Cv2appProcess app(&daemon);
  // The recorder's "readled" of the simulated recorder, for cv2app's shell.
  const std::string readled = app.reachable_program(std::string(PQ_SIM_TOOLS_DIR) + "/readled");
  setenv("PATH", (readled.substr(0, readled.rfind('/')) + ":" + oldPath_).c_str(), 1);
  ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
  ASSERT_NO_FATAL_FAILURE(use(app));
  velmora_cv2app::write_file(app.path("administer.xml"), [] {
    std::ifstream in(CV2_ADMINISTER_SAMPLE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }());
  ASSERT_EQ(login_administrator(), "OK");

  // The test lights some LEDs of the simulated recorder itself (the daemon
  // leaves them dark while nothing is measured).
  struct Lit {
    int ch;
    unsigned pattern;
  };
  const Lit lit[] = {{1, 0x00FF}, {9, 0xFFFF}, {18, 0xFFFF}, {19, 0xFFFE}, {66, 0x0003}};
  {
    setenv("PQ_ROOT", daemon.dir().c_str(), 1);
    unsetenv("PQ_SIM");
    unsetenv("PQ_SIM_SPEED");
    pqdev_sim_reset();
    int control = pqdev_open("/dev/pq_control", O_RDWR);
    ASSERT_GE(control, 0);
    for (const Lit &l : lit) {
      pq_led_t led{};
      led.led = l.ch;
      led.pattern = l.pattern;
      EXPECT_EQ(pqdev_ioctl(control, PQ_CONTROL_IOC_SET_LED, &led), 0) << l.ch;
    }
    pqdev_close(control);
    pqdev_sim_reset();
    unsetenv("PQ_ROOT");
  }

  // cv2app's actions run as its unprivileged user when the tests run as
  // root: "readled" must reach the simulator's state as the recorder's tool
  // reaches its driver.
  namespace fs = std::filesystem;
  for (const fs::path &p :
       {fs::path(daemon.dir()), fs::path(daemon.dir()) / "tmp", fs::path(daemon.dir()) / "tmp/pq_sim"})
    fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  StatusZeile_LedOnlineStatus(1); // connected: the lamp is green
  ASSERT_EQ(cvi_input_post(GetStatusLinePanel(), kStatusLamp, EVENT_LEFT_CLICK, 0, 0), 0);
  cvi_test_run_until_idle();
  int panel = cvi_test_find_panel("LEDS");
  ASSERT_GT(panel, 0) << cvi_test_last_log();
  auto colour = [panel](int control) {
    int value = 0;
    GetCtrlAttribute(panel, control, ATTR_ON_COLOR, &value);
    return value;
  };
  // Ticks until the read shows (channel 18 lights control 33 in every
  // step), then on to step 0, the only one where channel 19 is dark.
  int ticks = 0;
  for (; ticks < 40 && colour(33) != 0x00FF00; ticks++)
    cvi_test_advance(0.1);
  for (; ticks < 40 && colour(30) != 0x909090; ticks++)
    cvi_test_advance(0.1);
  ASSERT_LT(ticks, 40) << "the panel never showed the recorder's LEDs";
  EXPECT_TRUE(cvi_test_popups().empty()) << cvi_test_popups().front().message;
  ASSERT_GT(cvi_test_find_panel("LEDS"), 0) << "the panel closed on a failed read";
  // Channel 1's first and channel 9's second element share slot 1 (37):
  // both lit is amber. Channel 18 is slot 10 (33), green; channel 19 slot 11
  // (30), dark in step 0 only; channel 66 slot 34 (7), green; slot 0 (40)
  // stays dark.
  const struct {
    int control, step0, step1;
  } expected[] = {{37, 0xFFC000, 0xFFC000},
                  {33, 0x00FF00, 0x00FF00},
                  {30, 0x909090, 0x00FF00},
                  {7, 0x00FF00, 0x00FF00},
                  {40, 0x909090, 0x909090}};
  for (const auto &e : expected)
    EXPECT_EQ(colour(e.control), e.step0) << "control " << e.control;
  cvi_test_advance(0.1);
  for (const auto &e : expected)
    EXPECT_EQ(colour(e.control), e.step1) << "control " << e.control;

  ASSERT_EQ(cvi_input_commit(panel, kLedClose), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("LEDS"), 0);
}

} // namespace
