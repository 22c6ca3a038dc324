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

// An entry a person reads in an open menu, and whether it shows dimmed.
struct PlayShownEntry {
  std::string text;
  bool dimmed = false;
};
// A menu as it showed: its entries (those its rows scroll to too), the
// rows of the screen it took and the screen's height.
struct PlayShownMenu {
  std::vector<PlayShownEntry> entries;
  int top = 0, bottom = 0, screenHeight = 0;
};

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
  // then each entry on the way, `depths` in all, clicked once each; the
  // pick must reach the program. `entry` says the label a person looks for
  // at each depth as the menus stand once the one before has opened (the
  // bar's dimmer has run as it opened): 0, or -1 with why a person cannot
  // go on (no such entry, a dimmed one), which ends the pick there.
  using MenuEntry = std::function<int(size_t depth, std::string *label, std::string *why)>;
  std::function<int(int panel, size_t depths, const MenuEntry &entry, std::string *why)> menu;
  // A menu read: the bar's menu and each entry on the way clicked as for a
  // pick (`depths` in all, the last one opening the menu read), the whole
  // screen grabbed into the file once that menu shows and stands still,
  // what it showed into *shown, then the menus closed by Escape.
  std::function<int(int panel, size_t depths, const MenuEntry &entry, const std::string &file,
                    PlayShownMenu *shown, std::string *why)>
      readMenu;
  // A menu of the bar of the panel's window looked into: opened by a click
  // on it (the bar's dimmer runs) and closed again by Escape.
  std::function<int(int panel, const std::string &label, std::string *why)> lookIntoMenu;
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
  // What went wrong between steps (a popup that could not be answered, a
  // menu that opened by itself, input that did not reach the program's
  // windows): empty when nothing did.
  std::function<std::string()> trouble;
  // True while input sent has not yet reached the program's windows (its
  // key and button events counted there); input that has not within the
  // person's patience is trouble, and then false.
  std::function<bool()> pending;
  // The screen kept as a picture (a step failed there): its file, or empty.
  std::function<std::string(const std::string &name)> keepScreen;
  // What the hands did: "12 clicks, 40 keys, 2 wheel turns".
  std::function<std::string()> counts;
};
void PlaySteps_UseHands(const PlayHands &hands);

// A popup the play names (its answer step, or its maybe step when it may
// not show): its title, the button that answers it and the text typed into
// its field first.
struct PlayPopup {
  std::string title;
  int button = 0;
  std::string text;
  int line = 0;
  bool optional = false;
};
// Takes the popup the play names next when `title` is its title (the
// popup showing now), passing over those it names that may not show: true
// with its answer. False when the play names another one next (*why says
// which) or none (*why says so); such a popup fails the step that showed
// it, unless every popup is answered by its default (below).
bool PlaySteps_TakeNamedPopup(const std::string &title, PlayPopup *answer, std::string *why);
// Popups nobody names answered by their default button instead (the menu
// walk, which looks at what each pick shows): true while so.
void PlaySteps_AnswerEveryPopupByDefault(bool byDefault);
bool PlaySteps_EveryPopupByDefault(void);
// How the steps are played: the hands' words, or "headless".
std::string PlaySteps_How(void);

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
// when every step was played, and every popup that showed was named and
// every one named showed).
void PlaySteps_Start(const std::vector<PlayStep> &steps, double pace, std::function<int()> menuBar,
                     std::function<void(const std::string &error)> done);
// How many steps of the run have begun: where the program was when it
// ended by itself (File > Exit) before `done` was called.
size_t PlaySteps_Begun(void);
// The run's end when the program ended by itself before `done` was
// called: what went wrong in the step it ended in (a popup the play does
// not name) or a named popup that never showed, as `done` would have said
// it; empty when nothing did.
std::string PlaySteps_EndedByProgram(void);
