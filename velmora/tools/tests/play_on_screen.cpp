/*
 * Plays play files against real windows on a private X server. The desktop's state, the reason it
 * is unusable and the hands are static, so one start serves a whole suite and must come before its
 * first SetUp. Each play then parses its text, starts the player and pumps the loop until the
 * player reports its end.
 */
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
// Failed until start succeeds, so a suite that never calls it fails instead of being skipped.
display_test::Started PlayOnScreen::desktop = display_test::Started::Failed;
std::string PlayOnScreen::why;

void PlayOnScreen::start(int width, int height, bool windowManager) {
  using display_test::Started;
  desktop = display_test::start_x_server(&why, width, height);
  if (desktop == Started::Ready && windowManager) desktop = display_test::start_window_manager(&why);
  if (desktop != Started::Ready) return;
  // The programs are there: what does not work now is a fault.
  desktop = Started::Failed;
  if (cvi_gtk_start() < 0) {
    why = "GTK cannot open the X server";
    return;
  }
  if (!PlayInput_Open(&why)) return;
  hands = PlayInput_Hands();
  desktop = Started::Ready;
}

void PlayOnScreen::TearDownTestSuite() {
  // GTK is a client of the X server, so it stops first.
  cvi_gtk_stop();
  display_test::stop_x_server();
}

void PlayOnScreen::SetUp() {
  if (desktop == display_test::Started::Missing) GTEST_SKIP() << "no display tests: " << why;
  ASSERT_EQ(desktop, display_test::Started::Ready) << "the desktop did not start: " << why;
  cvi_test_reset();
  cvi_clock_set_virtual(0);
  PlaySteps_UseHands(hands);
}

void PlayOnScreen::TearDown() {
  // googletest calls TearDown even after a skipped or failed SetUp, when there may be no desktop
  // to pump.
  if (desktop != display_test::Started::Ready) return;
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
  // Asked once more, so a condition met by the last pump still counts.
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
