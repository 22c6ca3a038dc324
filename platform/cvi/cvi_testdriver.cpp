// Test driver: plays the user against the model and reads it back.
#include "cvi_testdriver.h"

#include <algorithm>

#include "cvi_clock.h"
#include "cvi_model.h"
#include "cvi_mouse_watcher.h"

using namespace cvi;

// Plays the user by working on the shared state() directly. Scripted actions are stored with
// absolute due times; running until idle performs what is due and drains the event queue, and
// advancing repeats that at each due time up to its target. Reset switches the clock to virtual
// time, so it belongs before any delay is scheduled.
void cvi_test_reset(void) {
  reset_state();
  cvi_set_mouse_watcher(nullptr);
  cvi_clock_set_virtual(1);
}

void cvi_test_at(double delaySeconds, std::function<void()> action) {
  state().scripted.push_back({cvi_clock_now() + delaySeconds, std::move(action)});
}

int cvi_test_run_until_idle(void) {
  int count = 0;
  run_scripted();
  check_timers();
  Event e;
  // The cap ends a run whose callbacks keep queueing events; it is tested first so that no event
  // is taken and then dropped.
  while (count < 100000 && take_next_event(&e)) {
    dispatch(e);
    count++;
  }
  return count;
}

int cvi_test_advance(double seconds) {
  double target = cvi_clock_now() + seconds;
  int count = cvi_test_run_until_idle();
  for (;;) {
    double due = next_timer_due();
    for (const auto &sc : state().scripted) due = std::min(due, sc.first);
    // Advancing by 1 from 0 with actions due at 0.3 and 2 stops at 0.3, leaves here for the
    // second, then moves on to 1. The tolerance keeps a due time that rounding put just past the
    // target.
    if (due > target + 1e-9) break;
    double now = cvi_clock_now();
    if (due > now) cvi_clock_advance(due - now);
    count += cvi_test_run_until_idle();
  }
  double now = cvi_clock_now();
  if (target > now) cvi_clock_advance(target - now);
  return count + cvi_test_run_until_idle();
}

void cvi_test_queue_popup_answer(int button, const char *text) {
  state().popupAnswers.push_back({button, text ? text : ""});
}

std::vector<CviPopupShown> cvi_test_popups(void) {
  std::vector<CviPopupShown> out;
  for (const auto &r : state().popupLog)
    out.push_back({r.kind, r.title, r.message, r.buttons, r.answer, r.response, r.fromQueue, r.listed});
  return out;
}

void cvi_test_clear_popups(void) { state().popupLog.clear(); }

void cvi_test_set_popup_responder(std::function<int(const CviPopupShown &shown, std::string *text)> responder) {
  // Wrapped below, an empty function would throw when called.
  if (!responder) {
    state().popupResponder = nullptr;
    return;
  }
  state().popupResponder = [responder](const PopupRecord &r, PopupAnswer *a) {
    CviPopupShown shown{r.kind, r.title, r.message, r.buttons, r.answer, "", true, r.listed};
    a->text.clear();
    a->button = responder(shown, &a->text);
    return true;
  };
}

int cvi_test_find_panel(const char *constantName) {
  int found = 0;
  // The scan continues after a match, so the last one wins.
  for (auto &kv : state().panels)
    if (kv.second->constantName == constantName) found = kv.first;
  return found;
}

std::vector<std::string> cvi_test_log(void) { return state().log; }
std::string cvi_test_last_log(void) { return state().log.empty() ? "" : state().log.back(); }
std::string cvi_test_clipboard_text(void) { return state().clipboardText; }
int cvi_test_beeps(void) { return state().beeps; }
int cvi_test_queue_length(void) { return static_cast<int>(state().queue.size()); }
int cvi_test_dispatch_depth(void) { return state().dispatchDepth; }
