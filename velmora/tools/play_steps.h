// Playing a play file's steps on the running program through the run-time's
// test driver, as a person would do them: each step after the one before
// has been taken and the program is idle again, RUN_PACE seconds apart.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "play_file.h"

// The person's hands when the windows show: each names the panel's control
// it acts on and returns 0, or -1 with why the control cannot be reached on
// the screen. Without them (no display) the steps go through the run-time's
// test driver.
struct PlayHands {
  std::function<int(int panel, int control, std::string *why)> click;
  // Keys typed where the focus is: text, or one named key ("Return", "Tab",
  // "Escape", "End", "BackSpace").
  std::function<int(const std::string &text, std::string *why)> type;
  std::function<int(const std::string &keyName, std::string *why)> key;
  // One click on the way to a menu item: the entry `depth` levels down (0
  // the bar's menu) with this label, on the bar of the panel's window: 0
  // when clicked, 1 while it does not show yet, -1 with why.
  std::function<int(int panel, const std::string &label, size_t depth, std::string *why)> menu;
  // Whether a menu of a bar is open, and Escape to close it.
  std::function<bool()> menuOpen;
  std::function<void()> closeMenu;
  // True while input sent has not yet reached the program's windows.
  std::function<bool()> pending;
  // How many menu items the windows have picked so far (see
  // cvi_gtk_menu_picks_taken): a last click that closed the menu without a
  // pick missed its item.
  std::function<unsigned long()> picksTaken;
};
void PlaySteps_UseHands(const PlayHands &hands);

// The name a person reads on a menu or control: panel files mark the
// underlined letter with "__", message texts with "&" ("&&" is a shown "&").
std::string PlaySteps_ShownName(const std::string &name);

// Plays one step now: 0, or -1 with "line N: why" in *error when its panel,
// control, menu or item cannot be found or does not take the step.
// `menuBar` is the bar menu steps pick on.
int PlaySteps_PlayOne(const PlayStep &step, int menuBar, std::string *error);

// Plays the steps in the running user-interface loop, each `pace` seconds
// after the one before once the program is idle, the menu steps on the bar
// `menuBar()` names when the step comes; `done` gets the first error (empty
// when every step was played).
void PlaySteps_Start(const std::vector<PlayStep> &steps, double pace, std::function<int()> menuBar,
                     std::function<void(const std::string &error)> done);

// With a display the run-time leaves a popup to the person at the screen;
// the player is that person: a popup the play file gives no answer for takes
// its default answer at once, as without a display (a playing run would
// otherwise wait for a click that never comes).
void PlaySteps_AnswerPopupsByDefault(void);
