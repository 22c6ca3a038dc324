// Playing a play file's steps on the running program as a person would do
// them: each step after the one before has been taken and the program is
// idle again, RUN_PACE seconds apart. With a display every step goes through
// the X server (play_input.h), once; headless through the run-time's test
// driver.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "play_file.h"

// The person's hands when the windows show. Each acts once, waiting for what
// it acts on to show (a person waits for a window to appear), and returns
// 0, or -1 with why a person could not do it, naming what the screen showed.
struct PlayHands {
  // How they play: "by the X server on DISPLAY :5, window manager Openbox".
  std::string how;
  // A click on the control where it shows (a scrolling panel scrolled to it
  // by the wheel first).
  std::function<int(int panel, int control, std::string *why)> click;
  // Keys typed where the focus is: text, or one named key ("Return", "Tab",
  // "Escape", "End", "BackSpace").
  std::function<int(const std::string &text, std::string *why)> type;
  std::function<int(const std::string &keyName, std::string *why)> key;
  // A menu item picked on the bar of the panel's window: the bar's menu,
  // then each entry on the way, clicked once each; the pick must reach the
  // program.
  std::function<int(int panel, const std::vector<std::string> &labels, std::string *why)> menu;
  // A list's row or a ring's item chosen by the mouse.
  std::function<int(int panel, int control, int index, std::string *why)> select;
  // The close button of the window's title bar.
  std::function<int(int panel, std::string *why)> close;
  // A text box or list scrolled until its last line shows: its scroll bar
  // pressed below the thumb, or the wheel turned over it.
  std::function<int(int panel, int control, bool byWheel, std::string *why)> scrollToEnd;
  // The control's last line seen in a grab of the whole screen (kept in
  // the file) where the program draws it.
  std::function<int(int panel, int control, const std::string &file, std::string *why)> seeLastLine;
  // A child window's title bar pressed, dragged dy, dx pixels and let go:
  // it comes to the front, moved as far as its parent lets it.
  std::function<int(int panel, int dy, int dx, std::string *why)> dragTitle;
  // A grab of the whole screen (kept in the file) checked against what the
  // program draws; why names each fault.
  std::function<int(const std::string &file, std::string *why)> checkScreen;
  // A picture of what the screen shows of the panel.
  std::function<int(int panel, const std::string &file, std::string *why)> shot;
  // The answer the next popup gets: its button clicked, its text typed into
  // its field first (a popup with no answer given gets its default button).
  std::function<void(int button, const std::string &text)> answer;
  // What went wrong between steps (a popup that could not be answered, a
  // menu that opened by itself): empty when nothing did.
  std::function<std::string()> trouble;
  // True while input sent has not yet reached the program's windows.
  std::function<bool()> pending;
  // The screen kept as a picture (a step failed there): its file, or empty.
  std::function<std::string(const std::string &name)> keepScreen;
  // What the hands did: "12 clicks, 40 keys, 2 wheel turns".
  std::function<std::string()> counts;
};
void PlaySteps_UseHands(const PlayHands &hands);
// How the steps are played: the hands' words, or "headless".
std::string PlaySteps_How(void);

// The name a person reads on a menu or control: panel files mark the
// underlined letter with "__", message texts with "&" ("&&" is a shown "&").
std::string PlaySteps_ShownName(const std::string &name);

// The labels a person clicks on the way to a menu item (the bar's menu,
// then each entry) on the bar `menuBar`: the step's words after the bar,
// checked against the bar as its dimmer leaves it. 0, or -1 with why.
int PlaySteps_MenuLabels(int menuBar, const std::vector<std::string> &words, std::vector<std::string> *labels,
                         std::string *why);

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
// How many steps of the run have begun: where the program was when it
// ended by itself (File > Exit) before `done` was called.
size_t PlaySteps_Begun(void);
