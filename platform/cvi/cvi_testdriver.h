// Test driver of the user-interface run-time: plays the user through the
// run-time's input (cvi_input.h: events on controls and panels, keys, mouse,
// menu picks), runs the loop until idle, advances the virtual clock, answers
// popups and reads back what was shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cvi_input.h"

// Discards all panels and menu bars, empties the queue, the popup answers and
// the log, and puts the clock in virtual time at 0 s.
void cvi_test_reset(void);

// Lets the user act later: the action runs in the first pump once the clock
// has advanced by the delay, also in a pump that a waiting callback calls.
void cvi_test_at(double delaySeconds, std::function<void()> action);

int cvi_test_run_until_idle(void);         // number of events dispatched
int cvi_test_advance(double seconds);      // timers fire at their due times on the way

void cvi_test_queue_popup_answer(int button, const char *text);
struct CviPopupShown {
  std::string kind, title, message;
  std::vector<std::string> buttons;
  int answer;
  std::string response;
  bool fromQueue;
  // A file selection's: the files its first filter lists in the start folder.
  std::vector<std::string> listed = {};
};
std::vector<CviPopupShown> cvi_test_popups(void);
// Answers popups that find the queue empty: gets what is shown (kind, title,
// message, buttons, the default answer) and returns the button (for file
// popups 1 with the path in *text, 0 to cancel). An empty function removes
// the responder.
void cvi_test_set_popup_responder(std::function<int(const CviPopupShown &shown, std::string *text)> responder);
void cvi_test_clear_popups(void);

int cvi_test_find_panel(const char *constantName);  // newest panel of that constant name, 0 when none
std::vector<std::string> cvi_test_log(void);
std::string cvi_test_last_log(void);
std::string cvi_test_clipboard_text(void);
int cvi_test_beeps(void);
int cvi_test_queue_length(void);
// Callbacks running now: a scripted action that finds one is inside a
// callback that pumps events (a long copy with its progress dialog).
int cvi_test_dispatch_depth(void);
