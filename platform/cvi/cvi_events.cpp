// The event queue and its dispatch: main callback first, then chained
// callbacks, then the control's or panel's own; any non-zero result swallows
// the event. Key presses then reach the panel callback and, unless swallowed,
// the control's own handling (typing, Tab, Enter, shortcuts). Pumping is
// re-entrant: a callback may call ProcessSystemEvents and the events queued
// behind it run inside that call.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "cvi_clock.h"
#include "cvi_model.h"

namespace cvi {

void post(const Event &e) { state().queue.push_back(e); }

static int call_main(int panel, int control, int event, int d1, int d2) {
  State &s = state();
  if (!s.mainCallback || !s.mainCallbackEnabled) return 0;
  return s.mainCallback(panel, control, event, s.mainCallbackData, d1, d2);
}

// Chained and own callbacks of a control, without the main callback.
static int call_ctrl(int panel, int control, int event, int d1, int d2) {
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

static int call_panel(int panel, int event, int d1, int d2) {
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

static void move_focus(Panel *p, int direction) {
  int panel = p->handle;
  std::vector<int> order = p->tabOrder;
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), p->activeCtrl);
  int start = it == order.end() ? (direction > 0 ? -1 : 0) : static_cast<int>(it - order.begin());
  int n = static_cast<int>(order.size());
  for (int step = 1; step <= n; step++) {
    int k = ((start + direction * step) % n + n) % n;
    Ctrl *c = find_ctrl(panel, order[k]);
    if (c && is_operable(*c)) {
      int old = p->activeCtrl;
      if (old == order[k]) return;
      if (old) dispatch_ctrl_event(panel, old, EVENT_LOST_FOCUS, 0, 0);
      p = find_panel(panel);
      if (!p) return;
      p->activeCtrl = order[k];
      dispatch_ctrl_event(panel, order[k], EVENT_GOT_FOCUS, 0, 0);
      return;
    }
  }
}

static void type_into_string(int panel, Ctrl &c, int key) {
  Value startV, lenV, maxV;
  attr_get(c, ATTR_TEXT_SELECTION_START, &startV);
  attr_get(c, ATTR_TEXT_SELECTION_LENGTH, &lenV);
  std::string &text = c.value.s;
  size_t start = std::min(static_cast<size_t>(std::max<long long>(0, startV.asInt())), text.size());
  size_t len = std::min(static_cast<size_t>(std::max<long long>(0, lenV.asInt())), text.size() - start);
  if (key == VAL_BACKSPACE_VKEY || key == VAL_FWD_DELETE_VKEY) {
    if (len == 0) {
      if (key == VAL_BACKSPACE_VKEY && start > 0) start--, len = 1;
      else if (key == VAL_FWD_DELETE_VKEY && start < text.size()) len = 1;
    }
    text.erase(start, len);
  } else {
    attr_get(c, ATTR_MAX_ENTRY_LENGTH, &maxV);
    if (maxV.asInt() > 0 && text.size() - len + 1 > static_cast<size_t>(maxV.asInt())) {
      state().beeps++;
      return;
    }
    text.replace(start, len, 1, static_cast<char>(key & 0xFF));
    start++;
  }
  c.attrs[ATTR_TEXT_SELECTION_START] = Value::ofInt(static_cast<long long>(start));
  c.attrs[ATTR_TEXT_SELECTION_LENGTH] = Value::ofInt(0);
  dispatch_ctrl_event(panel, c.id, EVENT_VAL_CHANGED, 0, 0);
}

// What a control does with a key that no callback swallowed.
static void default_key(int panel, int control, int key) {
  Panel *p = find_panel(panel);
  if (!p) return;
  int bare = key & ~VAL_SHIFT_MODIFIER;
  for (int id : p->tabOrder) {
    Ctrl *c = find_ctrl(panel, id);
    Value sk;
    if (c && attr_get(*c, ATTR_SHORTCUT_KEY, &sk) && sk.asInt() == key && key != 0 && is_operable(*c)) {
      dispatch_ctrl_event(panel, id, EVENT_COMMIT, 0, 0);
      return;
    }
  }
  if (bare == VAL_TAB_VKEY) {
    move_focus(p, (key & VAL_SHIFT_MODIFIER) ? -1 : 1);
    return;
  }
  Ctrl *c = control ? find_ctrl(panel, control) : nullptr;
  if (!c || !is_operable(*c)) return;
  if (key == VAL_ENTER_VKEY) {
    dispatch_ctrl_event(panel, control, EVENT_COMMIT, 0, 0);
    return;
  }
  if (is_list_style(c->style) && (key == VAL_UP_ARROW_VKEY || key == VAL_DOWN_ARROW_VKEY)) {
    int n = static_cast<int>(c->items.size());
    int idx = c->index + (key == VAL_DOWN_ARROW_VKEY ? 1 : -1);
    if (n == 0 || idx < 0 || idx >= n) return;
    c->index = idx;
    if (dispatch_ctrl_event(panel, control, EVENT_VAL_CHANGED, 0, 0) == 0)
      dispatch_ctrl_event(panel, control, EVENT_COMMIT, 0, 0);
    return;
  }
  if (c->style == CTRL_TEXT_BOX && (key == (VAL_MENUKEY_MODIFIER | 'C') || key == (VAL_MENUKEY_MODIFIER | 'c'))) {
    Value st, ln;
    attr_get(*c, ATTR_TEXT_SELECTION_START, &st);
    attr_get(*c, ATTR_TEXT_SELECTION_LENGTH, &ln);
    size_t s0 = std::min(static_cast<size_t>(std::max<long long>(0, st.asInt())), c->value.s.size());
    state().clipboardText = c->value.s.substr(s0, static_cast<size_t>(std::max<long long>(0, ln.asInt())));
    return;
  }
  bool printable = (key & ~0xFF) == 0 && key >= 0x20 && key != 0x7F;
  if (c->style == CTRL_STRING || c->style == CTRL_TEXT_BOX) {
    if (printable || key == VAL_BACKSPACE_VKEY || key == VAL_FWD_DELETE_VKEY) type_into_string(panel, *c, key);
  }
}

static void dispatch_key(const Event &e) {
  Panel *p = find_panel(e.panel);
  if (!p) return;
  State &s = state();
  int control = p->activeCtrl && find_ctrl(e.panel, p->activeCtrl) ? p->activeCtrl : 0;
  s.keySlots.push_back(e.data1);
  size_t slot = s.keySlots.size() - 1;
  int handle = static_cast<int>(slot) + 1;
  auto key = [&] { return state().keySlots[slot]; };
  bool swallowed = call_main(e.panel, control, EVENT_KEYPRESS, key(), handle) != 0;
  if (!swallowed && control) swallowed = call_ctrl(e.panel, control, EVENT_KEYPRESS, key(), handle) != 0;
  if (!swallowed) swallowed = call_panel(e.panel, EVENT_KEYPRESS, key(), handle) != 0;
  int finalKey = key();
  state().keySlots.resize(slot);
  if (!swallowed) default_key(e.panel, control, finalKey);
}

void dispatch(const Event &e) {
  switch (e.kind) {
    case Event::Control: {
      int r = dispatch_ctrl_event(e.panel, e.control, e.event, e.data1, e.data2);
      // The close control of a panel commits on the close box; a commit on a
      // list or button control after a click is the control's own doing.
      (void)r;
      break;
    }
    case Event::PanelEv: {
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

void check_timers() {
  State &s = state();
  if (s.timersSuspended) return;
  double now = cvi_clock_now();
  for (auto &pk : s.panels) {
    for (auto &ck : pk.second->ctrls) {
      Ctrl &c = *ck.second;
      if (c.style != CTRL_TIMER) continue;
      Value en, iv;
      attr_get(c, ATTR_ENABLED, &en);
      if (!en.asInt() || now + 1e-9 < c.timerNextDue) continue;
      attr_get(c, ATTR_INTERVAL, &iv);
      double interval = iv.asDouble() > 0.001 ? iv.asDouble() : 0.001;
      // Ticks missed while the program was busy fold into one.
      while (c.timerNextDue <= now + 1e-9) c.timerNextDue += interval;
      int sinceLast = c.timerLastTick < 0 ? 0 : static_cast<int>(std::lround((now - c.timerLastTick) * 1000));
      c.timerLastTick = now;
      Event e;
      e.kind = Event::Control;
      e.panel = pk.first;
      e.control = c.id;
      e.event = EVENT_TIMER_TICK;
      e.data1 = static_cast<int>(std::llround(now * 1000) & 0x7FFFFFFF);
      e.data2 = sinceLast;
      post(e);
    }
  }
}

double next_timer_due() {
  State &s = state();
  double due = 1e300;
  if (s.timersSuspended) return due;
  for (auto &pk : s.panels)
    for (auto &ck : pk.second->ctrls) {
      Ctrl &c = *ck.second;
      Value en;
      if (c.style != CTRL_TIMER) continue;
      attr_get(c, ATTR_ENABLED, &en);
      if (en.asInt()) due = std::min(due, c.timerNextDue);
    }
  return due;
}

}  // namespace cvi

using namespace cvi;

int ProcessSystemEvents(void) {
  State &s = state();
  check_timers();
  // Runs until the queue is empty, including what the callbacks queue; the
  // guard only keeps a callback that re-posts itself forever from hanging us.
  int guard = 100000;
  while (!s.queue.empty() && guard-- > 0) {
    Event e = s.queue.front();
    s.queue.pop_front();
    dispatch(e);
  }
  return 0;
}

int ProcessDrawEvents(void) { return 0; }

int RunUserInterface(void) {
  State &s = state();
  s.runDepth++;
  s.quit = false;
  while (!s.quit) {
    ProcessSystemEvents();
    if (s.quit) break;
    if (!s.queue.empty()) continue;
    double due = next_timer_due();
    if (cvi_clock_is_virtual()) {
      if (due >= 1e299) {
        log_line("RunUserInterface: nothing left to wait for in virtual time; returning");
        break;
      }
      double now = cvi_clock_now();
      if (due > now) cvi_clock_advance(due - now);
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
int GetMouseCursor(int *cursor) {
  *cursor = state().mouseCursor;
  return 0;
}

int FakeKeystroke(int keyCode) {
  State &s = state();
  int panel = topmost_popup() ? topmost_popup() : s.activePanel;
  if (!find_panel(panel)) return fail(UIEInvalidPanel, "no active panel for a keystroke");
  Event e;
  e.kind = Event::Key;
  e.panel = panel;
  e.data1 = keyCode;
  post(e);
  return 0;
}

int *GetKeyPressEventPointer(int eventData2) {
  State &s = state();
  if (eventData2 < 1 || eventData2 > static_cast<int>(s.keySlots.size())) return nullptr;
  return &s.keySlots[eventData2 - 1];
}

int GetRelativeMouseState(int panel, int control, int *x, int *y, int *leftButton, int *rightButton,
                          int *keyModifiers) {
  State &s = state();
  int ox = 0, oy = 0;
  if (control) {
    Panel *p;
    Ctrl *c;
    int rc = lookup_ctrl(panel, control, &p, &c);
    if (rc < 0) return rc;
    Value t, l;
    attr_get(*c, ATTR_TOP, &t);
    attr_get(*c, ATTR_LEFT, &l);
    oy = static_cast<int>(t.asInt());
    ox = static_cast<int>(l.asInt());
  } else if (!find_panel(panel)) {
    return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  }
  // The driver places the mouse in panel coordinates of s.mousePanel.
  int px = s.mouseX, py = s.mouseY;
  if (s.mousePanel != panel) {
    Value pt, pl, mt, ml;
    Panel *mp = find_panel(s.mousePanel), *tp = find_panel(panel);
    if (mp && tp) {
      panel_attr_get(*mp, ATTR_TOP, &mt);
      panel_attr_get(*mp, ATTR_LEFT, &ml);
      panel_attr_get(*tp, ATTR_TOP, &pt);
      panel_attr_get(*tp, ATTR_LEFT, &pl);
      px += static_cast<int>(ml.asInt() - pl.asInt());
      py += static_cast<int>(mt.asInt() - pt.asInt());
    }
  }
  if (x) *x = px - ox;
  if (y) *y = py - oy;
  if (leftButton) *leftButton = s.mouseLeft;
  if (rightButton) *rightButton = s.mouseRight;
  if (keyModifiers) *keyModifiers = s.mouseKeys;
  return 0;
}

int GetGlobalMouseState(int *panel, int *x, int *y, int *leftButton, int *rightButton, int *keyModifiers) {
  State &s = state();
  int gx = s.mouseX, gy = s.mouseY;
  if (Panel *p = find_panel(s.mousePanel)) {
    Value t, l;
    panel_attr_get(*p, ATTR_TOP, &t);
    panel_attr_get(*p, ATTR_LEFT, &l);
    gx += static_cast<int>(l.asInt());
    gy += static_cast<int>(t.asInt());
  }
  if (panel) *panel = s.mousePanel;
  if (x) *x = gx;
  if (y) *y = gy;
  if (leftButton) *leftButton = s.mouseLeft;
  if (rightButton) *rightButton = s.mouseRight;
  if (keyModifiers) *keyModifiers = s.mouseKeys;
  return 0;
}

int EnableExtendedMouseEvents(int panel, int control, double minimumPeriod) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (minimumPeriod < 0) return fail(UIEInvalidAttributeValue, "negative mouse-event period");
  c->extMouse = true;
  c->extPeriod = minimumPeriod;
  c->extLast = -1e300;
  return 0;
}

int DisableExtendedMouseEvents(int panel, int control) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  c->extMouse = false;
  return 0;
}

int ResetTimer(int panel, int control) {
  State &s = state();
  if (panel == 0) {
    for (auto &pk : s.panels)
      for (auto &ck : pk.second->ctrls)
        if (ck.second->style == CTRL_TIMER) timer_restart(*ck.second);
    return 0;
  }
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (control == 0) {
    for (auto &ck : p->ctrls)
      if (ck.second->style == CTRL_TIMER) timer_restart(*ck.second);
    return 0;
  }
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (c->style != CTRL_TIMER) return fail(UIEInvalidType, "control %d is no timer", control);
  timer_restart(*c);
  return 0;
}

int SuspendTimerCallbacks(void) {
  state().timersSuspended = 1;
  return 0;
}

int ResumeTimerCallbacks(void) {
  state().timersSuspended = 0;
  return 0;
}
