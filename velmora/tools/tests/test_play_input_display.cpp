// The player's hands on a real X server: a click and the keys typed after it
// reach the field clicked, also while a window manager holds each press in
// its click-to-focus grab for a moment (as openbox does, slowly on a loaded
// machine) and lets keys through meanwhile; input that never reaches the
// program's windows fails the step that sent it. Skipped without an X
// server.
#include <gtest/gtest.h>

// The model before Xlib, whose macros (None, Status) would rename its names.
#include "cvi_model.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "cvi_clock.h"
#include "cvi_gtk.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "display_support.h"
#include "play_input.h"
#include "play_on_screen.h"

using namespace display_test;

namespace {


// A window manager's grab of every press on the screen: each press is held
// for the time given before the server hands it on to the window under it.
class SlowClickGrab {
 public:
  explicit SlowClickGrab(std::chrono::milliseconds hold) : hold_(hold) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    XGrabButton(display_, AnyButton, AnyModifier, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeSync,
                GrabModeAsync, None, None);
    XSync(display_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~SlowClickGrab() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  int held() const { return held_; }

 private:
  void run() {
    while (!stop_) {
      if (!XPending(display_)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type != ButtonPress) continue;
      std::this_thread::sleep_for(hold_);
      XAllowEvents(display_, ReplayPointer, CurrentTime);
      XSync(display_, False);
      held_++;
    }
  }
  Display *display_ = nullptr;
  std::chrono::milliseconds hold_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> held_{0};
};

class PlayInputDisplay : public PlayOnScreen {
 protected:
  static void SetUpTestSuite() { start(1280, 1024, false); }
};

TEST_F(PlayInputDisplay, KeysTypedAfterAClickGoToTheFieldClickedWhileTheWindowManagerHoldsThePress) {
  const int panel = NewPanel(0, "Typed input", 40, 40, 200, 320);
  const int user = NewCtrl(panel, CTRL_STRING, "User name", 30, 20);
  const int password = NewCtrl(panel, CTRL_STRING, "Password", 100, 20);
  for (int field : {user, password}) SetCtrlAttribute(panel, field, ATTR_WIDTH, 260);
  DisplayPanel(panel);

  SlowClickGrab grab(std::chrono::milliseconds(300));
  ASSERT_TRUE(grab.ok());
  std::string why;
  // A person's login: each field clicked, then typed into; the steps follow
  // each other at once, as the player plays them.
  ASSERT_EQ(hands.click(panel, user, &why), 0) << why;
  ASSERT_EQ(hands.type("admin", &why), 0) << why;
  ASSERT_EQ(hands.click(panel, password, &why), 0) << why;
  ASSERT_EQ(hands.type("run-secret", &why), 0) << why;
  auto text_of = [panel](int field) {
    char text[64] = "";
    GetCtrlVal(panel, field, text);
    return std::string(text);
  };
  // The grab's thread counts a press once the server took it on, which may
  // come after the keys behind it have reached the field.
  pump_until([&] { return text_of(user).size() + text_of(password).size() >= 15 && grab.held() >= 2; }, 20);

  EXPECT_GE(grab.held(), 2) << "the presses did not pass the grab";
  EXPECT_EQ(text_of(user), "admin");
  EXPECT_EQ(text_of(password), "run-secret");
}

// The keyboard's focus on a window of another program that is then gone:
// the server drops the keys a person types, as a window closing under the
// hand takes them along.
void focus_on_a_gone_window() {
  Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(d, gone);
  XSync(d, False);
  XSetInputFocus(d, gone, RevertToNone, CurrentTime);
  XDestroyWindow(d, gone);
  XSync(d, False);
  XCloseDisplay(d);
}

// The input check counts the key and button events the program's windows
// get: keys the server drops fail the step that sent them within the
// person's patience, naming it, and before the first step they fail the
// run naming none.
TEST_F(PlayInputDisplay, InputThatDoesNotReachTheProgramsWindowsFailsTheStepThatSentIt) {
  const int panel = NewPanel(0, "Lost keys", 40, 40, 200, 320);
  cvi::find_panel(panel)->constantName = "LOST";
  const int go = NewCtrl(panel, CTRL_COMMAND_BUTTON, "Go", 30, 20);
  cvi::find_ctrl(panel, go)->constantName = "GO";
  DisplayPanel(panel);
  ASSERT_TRUE(pump_until([] { return cvi_gtk_windows_drawn() != 0; }, 30));
  setenv("PQ_PLAY_PATIENCE", "3", 1);
  focus_on_a_gone_window();
  std::string why;
  ASSERT_EQ(hands.key("Escape", &why), 0) << why;
  const std::string before = play("wait\n");
  focus_on_a_gone_window();
  // A key for a button goes where the keyboard's focus is, as a person's.
  const std::string step = play("key LOST GO Escape\nwait\n");
  unsetenv("PQ_PLAY_PATIENCE");
  EXPECT_EQ(before.rfind("before the first step: the input did not reach the program's windows (2 key and button events "
                         "sent were not taken within 3 s)",
                         0),
            0u)
      << before;
  EXPECT_EQ(step.rfind("line 1: key: the input did not reach the program's windows", 0), 0u) << step;
  DiscardPanel(panel);
}

}  // namespace
