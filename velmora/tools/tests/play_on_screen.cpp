#include "play_on_screen.h"

#include <chrono>
#include <thread>
#include <vector>

#include "cvi_clock.h"
#include "cvi_gtk.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "display_support.h"
#include "play_file.h"
#include "play_input.h"

PlayHands PlayOnScreen::hands;
std::string PlayOnScreen::noServer;

void PlayOnScreen::start(int width, int height, bool windowManager) {
  if (!display_test::start_x_server(&noServer, width, height)) return;
  if (windowManager && !display_test::start_window_manager(&noServer)) return;
  if (cvi_gtk_start() < 0) noServer = "GTK cannot open the X server";
  std::string why;
  if (noServer.empty() && !PlayInput_Open(&why)) noServer = why;
  if (noServer.empty()) hands = PlayInput_Hands();
}

void PlayOnScreen::TearDownTestSuite() {
  cvi_gtk_stop();
  display_test::stop_x_server();
}

void PlayOnScreen::SetUp() {
  if (!noServer.empty()) GTEST_SKIP() << "no display tests: " << noServer;
  cvi_test_reset();
  cvi_clock_set_virtual(0);
  PlaySteps_UseHands(hands);
}

void PlayOnScreen::TearDown() {
  if (!noServer.empty()) return;
  cvi_test_reset();
  cvi_clock_set_virtual(0);
  ProcessSystemEvents();
}

bool PlayOnScreen::pump_until(const std::function<bool()> &done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) {
    ProcessSystemEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

std::string PlayOnScreen::play(const std::string &text, int bar, double pace) {
  std::vector<PlayStep> steps;
  std::string error;
  EXPECT_TRUE(PlayFile_Parse(text, &steps, &error)) << error;
  bool done = false;
  PlaySteps_Start(steps, pace, [bar] { return bar; }, [&](const std::string &why) {
    error = why;
    done = true;
  });
  EXPECT_TRUE(pump_until([&] { return done; }, 300)) << "the player did not end";
  return error;
}
