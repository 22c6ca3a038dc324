// The event queue and its dispatch: main callback first, then chained
// callbacks, then the control's or panel's own; any non-zero result swallows
// the event (keys: cvi_keys.cpp). Pumping is re-entrant: a callback may call ProcessSystemEvents and the events queued
// behind it run inside that call.
#include <algorithm>
#include <chrono>
#include <thread>

#include "cvi_clock.h"
#include "cvi_display.h"
#include "cvi_model.h"
#include "cvi_settings.h"

namespace cvi {

void post(const Event &e) { state().queue.push_back(e); }

bool run_scripted() {
  State &s = state();
  bool ran = false;
  for (;;) {
    double now = cvi_clock_now();
    auto due = s.scripted.end();
    for (auto it = s.scripted.begin(); it != s.scripted.end(); ++it)
      if (it->first <= now + 1e-9 && (due == s.scripted.end() || it->first < due->first)) due = it;
    if (due == s.scripted.end()) return ran;
    std::function<void()> action = std::move(due->second);
    s.scripted.erase(due);
    action();
    ran = true;
  }
}

int call_main(int panel, int control, int event, int d1, int d2) {
  State &s = state();
  if (!s.mainCallback || !s.mainCallbackEnabled) return 0;
  return s.mainCallback(panel, control, event, s.mainCallbackData, d1, d2);
}

// Chained and own callbacks of a control, without the main callback.
int call_ctrl(int panel, int control, int event, int d1, int d2) {
  Ctrl *c = find_ctrl(panel, control);
  if (!c) return 1;
  std::vector<ChainedCallback> chain = c->chain;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (it->ctrlCallback && it->ctrlCallback(panel, control, event, it->data, d1, d2)) return 1;
  c = find_ctrl(panel, control);
  if (!c) return 1;
  if (c->callback && c->callback(panel, control, event, c->callbackData, d1, d2)) return 1;
  return 0;
}

int call_panel(int panel, int event, int d1, int d2) {
  Panel *p = find_panel(panel);
  if (!p) return 1;
  std::vector<ChainedCallback> chain = p->chain;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (it->panelCallback && it->panelCallback(panel, event, it->data, d1, d2)) return 1;
  p = find_panel(panel);
  if (!p) return 1;
  if (p->callback && p->callback(panel, event, p->callbackData, d1, d2)) return 1;
  return 0;
}

int dispatch_ctrl_event(int panel, int control, int event, int data1, int data2) {
  if (!find_ctrl(panel, control)) return 1;
  if (call_main(panel, control, event, data1, data2)) return 1;
  return call_ctrl(panel, control, event, data1, data2);
}

int dispatch_panel_event(int panel, int event, int data1, int data2) {
  if (!find_panel(panel)) return 1;
  if (call_main(panel, 0, event, data1, data2)) return 1;
  return call_panel(panel, event, data1, data2);
}

// A click's move of the focus, when its turn in the queue comes: the
// control may have been dimmed, hidden or focused by the events before it.
static void dispatch_focus(const Event &e) {
  Panel *p = find_panel(e.panel);
  Ctrl *c = find_ctrl(e.panel, e.control);
  if (!p || !c || !is_operable(*c) || p->activeCtrl == e.control) return;
  Value dimmed, visible;
  attr_get(*c, ATTR_DIMMED, &dimmed);
  attr_get(*c, ATTR_VISIBLE, &visible);
  if (dimmed.asInt() || !visible.asInt()) return;
  int old = p->activeCtrl;
  // What was typed into the field left behind counts, as when Tab leaves it.
  if (old && find_ctrl(e.panel, old)) take_typed_edit(e.panel, old);
  p = find_panel(e.panel);
  if (!p || !find_ctrl(e.panel, e.control)) return;
  p->activeCtrl = e.control;
  if (old && find_ctrl(e.panel, old)) dispatch_ctrl_event(e.panel, old, EVENT_LOST_FOCUS, 0, 0);
  dispatch_ctrl_event(e.panel, e.control, EVENT_GOT_FOCUS, 0, 0);
}

void dispatch(const Event &e) {
  struct Depth {
    int &n;
    explicit Depth(int &depth) : n(depth) { ++n; }
    ~Depth() { --n; }
  } depth(state().dispatchDepth);
  switch (e.kind) {
    case Event::Control: dispatch_ctrl_event(e.panel, e.control, e.event, e.data1, e.data2); break;
    case Event::PanelEv: {
      // A close box that no callback swallowed commits the panel's close control.
      int r = dispatch_panel_event(e.panel, e.event, e.data1, e.data2);
      Panel *p = find_panel(e.panel);
      if (!r && p && e.event == EVENT_CLOSE) {
        Value cc;
        panel_attr_get(*p, ATTR_CLOSE_CTRL, &cc);
        if (cc.asInt() && find_ctrl(e.panel, static_cast<int>(cc.asInt())))
          dispatch_ctrl_event(e.panel, static_cast<int>(cc.asInt()), EVENT_COMMIT, 0, 0);
      }
      break;
    }
    case Event::Key: dispatch_key(e); break;
    case Event::Focus: dispatch_focus(e); break;
    case Event::MenuPick: {
      MenuBar *mb = find_menu_bar(e.panel);
      if (!mb) break;
      auto it = mb->items.find(e.control);
      if (it == mb->items.end() || !it->second.callback) break;
      MenuCallbackPtr cb = it->second.callback;
      cb(e.panel, e.control, it->second.callbackData, mb->panel);
      break;
    }
  }
}

// The person's input to a panel whose key is still with its callbacks.
bool waits_for_a_key(const Event &e) {
  const std::vector<int> &held = state().keyPanels;
  return e.fromUser && std::find(held.begin(), held.end(), e.panel) != held.end();
}

static std::deque<Event>::iterator next_runnable() {
  auto &q = state().queue;
  return std::find_if(q.begin(), q.end(), [](const Event &e) { return !waits_for_a_key(e); });
}

bool has_runnable_event() { return next_runnable() != state().queue.end(); }

bool take_next_event(Event *e) {
  auto next = next_runnable();
  if (next == state().queue.end()) return false;
  *e = *next;
  state().queue.erase(next);
  return true;
}

int topmost_popup() {
  auto &ps = state().popupStack;
  return ps.empty() ? 0 : ps.back();
}

bool panel_accepts_user_input(int panel) {
  int top = topmost_popup();
  if (!top) return true;
  for (Panel *p = find_panel(panel); p; p = find_panel(p->parent))
    if (p->handle == top) return true;
  return false;
}

}  // namespace cvi

using namespace cvi;

int ProcessSystemEvents(void) {
  State &s = state();
  const DisplayHooks *d = display();
  if (d) d->pump();
  run_scripted();
  check_timers();
  deliver_viewer_failures();
  // Runs until the queue is empty, including what the callbacks queue; the
  // guard only keeps a callback that re-posts itself forever from hanging us.
  // After QuitUserInterface the rest waits: the loop is to return now.
  int guard = 100000;
  while (!s.queue.empty() && guard-- > 0 && !(s.quit && s.runDepth > 0)) {
    Event e;
    if (!take_next_event(&e)) break;
    dispatch(e);
  }
  if (d) d->sync();
  return 0;
}

int ProcessDrawEvents(void) {
  if (const DisplayHooks *d = display()) d->sync_now();
  return 0;
}

int RunUserInterface(void) {
  State &s = state();
  s.runDepth++;
  s.quit = false;
  while (!s.quit) {
    ProcessSystemEvents();
    if (s.quit) break;
    if (has_runnable_event()) continue;
    double due = next_timer_due();
    for (const auto &sc : s.scripted) due = std::min(due, sc.first);
    if (cvi_clock_is_virtual()) {
      if (due >= 1e299) {
        log_line("RunUserInterface: nothing left to wait for in virtual time; returning");
        break;
      }
      double now = cvi_clock_now();
      if (due > now) cvi_clock_advance(due - now);
    } else if (const DisplayHooks *d = display()) {
      // The window system wakes the loop for input; only timers need a limit.
      d->wait(std::max(0.0, due - cvi_clock_now()));
    } else {
      double wait = std::min(0.01, std::max(0.0, due - cvi_clock_now()));
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }
  s.quit = false;
  s.runDepth--;
  return s.quitCode;
}

int QuitUserInterface(int returnCode) {
  State &s = state();
  s.quit = true;
  s.quitCode = returnCode;
  return 0;
}

int InstallMainCallback(MainCallbackPtr callback, void *callbackData, int enable) {
  State &s = state();
  s.mainCallback = callback;
  s.mainCallbackData = callbackData;
  s.mainCallbackEnabled = enable != 0;
  return 0;
}

int SetSleepPolicy(int policy) {
  if (policy < VAL_SLEEP_NONE || policy > VAL_SLEEP_MORE) return fail(UIEInvalidAttributeValue, "sleep policy %d", policy);
  state().sleepPolicy = policy;
  return 0;
}
int GetSleepPolicy(void) { return state().sleepPolicy; }

int SetBreakOnLibraryErrors(int on) {
  int old = state().breakOnErrors;
  state().breakOnErrors = on ? 1 : 0;
  return old;
}

void Beep(void) { state().beeps++; }

int SetWaitCursor(int on) {
  state().waitCursor = on ? 1 : 0;
  return 0;
}
int GetWaitCursor(void) { return state().waitCursor; }

int SetMouseCursor(int cursor) {
  if (cursor < VAL_DEFAULT_CURSOR || cursor > VAL_BUSY_CURSOR) return fail(UIEInvalidAttributeValue, "cursor %d", cursor);
  state().mouseCursor = cursor;
  return 0;
}

