// What the player's display tests share: a private desktop (Xvfb of a
// size, with openbox when asked) with GTK on it and the player's hands, the
// loop run until a condition holds, and a play file played through the
// hands. Each test suite starts its own; its tests are skipped where the
// machine lacks Xvfb or openbox, and fail where the desktop does not start.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display_support.h"
#include "play_steps.h"

class PlayOnScreen : public ::testing::Test {
 protected:
  // Called by the suite's SetUpTestSuite: the desktop, GTK and the hands.
  static void start(int width, int height, bool windowManager);
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;
  // Runs the program's loop until the condition holds or the time is up.
  static bool pump_until(const std::function<bool()> &done, double seconds);
  // Plays the steps through the hands (menu steps on `bar`): the first
  // error, empty when every step was played.
  static std::string play(const std::string &text, int bar = 0, double pace = 0);
  static PlayHands hands;

 private:
  static display_test::Started desktop;
  static std::string why;
};
