// Test driver of the user-interface run-time: plays the user (events on
// controls and panels, keys, mouse, menu picks), runs the loop until idle,
// advances the virtual clock, answers popups and reads back what was shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Discards all panels and menu bars, empties the queue, the popup answers and
// the log, and puts the clock in virtual time at 0 s.
void cvi_test_reset(void);

// Posting as the user: refused with UIENotModalTarget when a modal popup
// other than the target (or its parent) is up. Events run on the next pump.
int cvi_test_post(int panel, int control, int event, int eventData1, int eventData2);
int cvi_test_post_panel(int panel, int event, int eventData1, int eventData2);
int cvi_test_commit(int panel, int control);
// The user changes a value: new value, value changed, commit.
int cvi_test_set_and_commit(int panel, int control, int value);
int cvi_test_set_and_commit(int panel, int control, double value);
int cvi_test_set_and_commit(int panel, int control, const char *value);
// The user picks a list item / ticks a check-list item: value changed, commit.
int cvi_test_select_index(int panel, int control, int index);
int cvi_test_check_item(int panel, int control, int index, int checked);
int cvi_test_click(int panel, int control, int y, int x);        // left click at panel coordinates
int cvi_test_double_click(int panel, int control, int y, int x);
int cvi_test_key(int panel, int keyCode);  // to the panel's active control
int cvi_test_type(int panel, const char *text);
int cvi_test_close(int panel);  // close box of the panel
// The user brings a panel to the front: lost focus to the panel active until
// now, got focus to this one.
int cvi_test_activate_panel(int panel);
// The user drags a child panel by its title bar to this place of its
// parent's client area: kept inside what the parent shows; refused
// (UIEItemDimmed) for a panel that is not movable. The panel's callback gets
// the move event when the drag ends: the caller posts it then.
int cvi_test_move_panel(int panel, int top, int left);
int cvi_test_mouse_move(int panel, int y, int x);
int cvi_test_mouse_button(int panel, int left, int y, int x);  // 1 = pressed, 0 = released
// The user opens the menu bar (a click on one of its menus): its dimmer
// runs, once for the open. The user chooses an item of the open bar:
// refused (UIEItemDimmed) when it or a menu or item above it is dimmed.
// A pick is both.
int cvi_test_menu_open(int menuBar);
int cvi_test_menu_choose(int menuBar, int menuItem);
int cvi_test_menu_pick(int menuBar, int menuItem);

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
