// The user's input into the model: each act posted as the user's events,
// refused where a person could not act (a modal popup over the target, a
// dimmed control or menu item, a panel that does not move).
#include "cvi_input.h"

#include "cvi_child_frame.h"
#include "cvi_clock.h"
#include "cvi_model.h"
#include "cvi_mouse_watcher.h"

using namespace cvi;

static int user_target(int panel) {
  if (!find_panel(panel)) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (!panel_accepts_user_input(panel))
    return fail(UIENotModalTarget, "panel %d does not take input while popup %d is up", panel, topmost_popup());
  return 0;
}

// Queues an event as the user's input.
static void post_user(Event::Kind kind, int panel, int control, int event, int data1, int data2) {
  Event e;
  e.kind = kind;
  e.panel = panel;
  e.control = control;
  e.event = event;
  e.data1 = data1;
  e.data2 = data2;
  e.fromUser = true;
  post(e);
}

// The user can operate the control now: its panel takes input and it is
// neither dimmed nor an indicator. 0 or a negative code.
static int operable_target(int panel, int control) {
  int rc = user_target(panel);
  if (rc < 0) return rc;
  Ctrl *c = find_ctrl(panel, control);
  if (c && !is_operable(*c)) return fail(UIEItemDimmed, "control %d of panel %d cannot be operated", control, panel);
  return 0;
}

// What a changed value brings: value changed, then commit.
static int changed_then_commit(int panel, int control, int data2) {
  int rc = cvi_input_post(panel, control, EVENT_VAL_CHANGED, 0, data2);
  return rc < 0 ? rc : cvi_input_post(panel, control, EVENT_COMMIT, 0, data2);
}

int cvi_input_post(int panel, int control, int event, int eventData1, int eventData2) {
  int rc = user_target(panel);
  if (rc < 0) return rc;
  Ctrl *c = find_ctrl(panel, control);
  if (!c) return fail(UIEInvalidControl, "control %d of panel %d does not exist", control, panel);
  // A user cannot reach a dimmed or hidden control; a test that tries is wrong.
  Value dimmed, visible;
  attr_get(*c, ATTR_DIMMED, &dimmed);
  attr_get(*c, ATTR_VISIBLE, &visible);
  if (dimmed.asInt() || !visible.asInt())
    return fail(UIEItemDimmed, "control %d of panel %d is dimmed or hidden", control, panel);
  post_user(Event::Control, panel, control, event, eventData1, eventData2);
  return 0;
}

int cvi_input_post_panel(int panel, int event, int eventData1, int eventData2) {
  int rc = user_target(panel);
  if (rc < 0) return rc;
  post_user(Event::PanelEv, panel, 0, event, eventData1, eventData2);
  return 0;
}

int cvi_input_commit(int panel, int control) { return cvi_input_post(panel, control, EVENT_COMMIT, 0, 0); }

template <typename T>
static int set_and_commit(int panel, int control, T value) {
  int rc = operable_target(panel, control);
  if (rc == 0) rc = SetCtrlVal(panel, control, value);
  return rc < 0 ? rc : changed_then_commit(panel, control, 0);
}

int cvi_input_set_and_commit(int panel, int control, int value) { return set_and_commit(panel, control, value); }
int cvi_input_set_and_commit(int panel, int control, double value) { return set_and_commit(panel, control, value); }
int cvi_input_set_and_commit(int panel, int control, const char *value) { return set_and_commit(panel, control, value); }

static int list_change(int panel, int control, int index, int checked) {
  int rc = operable_target(panel, control);
  if (rc == 0) rc = checked < 0 ? SetCtrlIndex(panel, control, index) : CheckListItem(panel, control, index, checked);
  return rc < 0 ? rc : changed_then_commit(panel, control, index);
}

int cvi_input_select_index(int panel, int control, int index) { return list_change(panel, control, index, -1); }
int cvi_input_check_item(int panel, int control, int index, int checked) {
  return list_change(panel, control, index, checked ? 1 : 0);
}

// Where the pointer now is, for the watcher of the mouse's place.
static void remember_mouse(int panel, int y, int x) {
  State &s = state();
  s.mousePanel = panel;
  s.mouseY = y;
  s.mouseX = x;
  tell_mouse_watcher();
}

// A click on an operable control moves the focus to it first, as the mouse
// does. The move is queued like the keys: a key typed before the click, and
// still queued, goes to the control that had the focus when it was typed.
static int click(int panel, int control, int event, int y, int x) {
  Panel *p = find_panel(panel);
  Ctrl *c = find_ctrl(panel, control);
  if (p && c && is_operable(*c)) {
    int rc = user_target(panel);
    if (rc < 0) return rc;
    post_user(Event::Focus, panel, control, 0, 0, 0);
  }
  int rc = cvi_input_post(panel, control, event, y, x);
  if (rc < 0) return rc;
  remember_mouse(panel, y, x);
  return 0;
}

int cvi_input_click(int panel, int control, int y, int x) { return click(panel, control, EVENT_LEFT_CLICK, y, x); }
int cvi_input_double_click(int panel, int control, int y, int x) {
  return click(panel, control, EVENT_LEFT_DOUBLE_CLICK, y, x);
}

int cvi_input_key(int panel, int keyCode) {
  int rc = user_target(panel);
  if (rc < 0) return rc;
  post_user(Event::Key, panel, 0, 0, keyCode, 0);
  return 0;
}

int cvi_input_type(int panel, const char *text) {
  for (const unsigned char *s = reinterpret_cast<const unsigned char *>(text); s && *s; s++) {
    int rc = cvi_input_key(panel, *s);
    if (rc < 0) return rc;
  }
  return 0;
}

int cvi_input_close(int panel) { return cvi_input_post_panel(panel, EVENT_CLOSE, 0, 0); }

int cvi_input_activate_panel(int panel) {
  int rc = user_target(panel);
  if (rc < 0) return rc;
  State &s = state();
  int old = s.activePanel;
  // A panel shown since may cover the active one: a click raises it again.
  if (old == panel) {
    raise_panel(panel);
    return 0;
  }
  if (old && find_panel(old) && panel_accepts_user_input(old)) cvi_input_post_panel(old, EVENT_LOST_FOCUS, 0, 0);
  rc = SetActivePanel(panel);
  if (rc < 0) return rc;
  return cvi_input_post_panel(panel, EVENT_GOT_FOCUS, 0, 0);
}

int cvi_input_move_panel(int panel, int top, int left) {
  int rc = user_target(panel);
  if (rc < 0) return rc;
  Panel *p = find_panel(panel);
  Value movable;
  panel_attr_get(*p, ATTR_MOVABLE, &movable);
  if (!p->parent) return fail(UIEInvalidPanel, "panel %d is a window of its own, moved by the window manager", panel);
  if (!movable.asInt()) return fail(UIEItemDimmed, "panel %d cannot be moved", panel);
  child_move_limits(*p, &top, &left);
  return SetPanelPos(panel, top, left);
}

static void extended(int panel, int event, int y, int x) {
  Panel *p = find_panel(panel);
  if (!p) return;
  double now = cvi_clock_now();
  for (auto &kv : p->ctrls) {
    Ctrl &c = *kv.second;
    if (!c.extMouse) continue;
    if (event == EVENT_MOUSE_MOVE) {
      if (now - c.extLast + 1e-9 < c.extPeriod) continue;  // at most once per period
      c.extLast = now;
    }
    post_user(Event::Control, panel, c.id, event, y, x);
  }
}

// The mouse is over the panel at (y, x): 0, or why the user cannot reach it.
static int mouse_at(int panel, int y, int x) {
  int rc = user_target(panel);
  if (rc < 0) return rc;
  remember_mouse(panel, y, x);
  return 0;
}

int cvi_input_mouse_move(int panel, int y, int x) {
  int rc = mouse_at(panel, y, x);
  if (rc < 0) return rc;
  extended(panel, EVENT_MOUSE_MOVE, y, x);
  return 0;
}

int cvi_input_mouse_button(int panel, int left, int y, int x) {
  int rc = mouse_at(panel, y, x);
  if (rc < 0) return rc;
  State &s = state();
  bool released = s.mouseLeft && !left;
  s.mouseLeft = left ? 1 : 0;
  if (released) extended(panel, EVENT_LEFT_MOUSE_UP, y, x);
  return 0;
}

int cvi_input_menu_open(int menuBar) {
  MenuBar *mb = find_menu_bar(menuBar);
  if (!mb) return fail(UIEInvalidMenuBar, "menu bar %d does not exist", menuBar);
  if (mb->panel) {
    int rc = user_target(mb->panel);
    if (rc < 0) return rc;
  }
  if (mb->dimmer) mb->dimmer(menuBar, mb->panel);
  if (!find_menu_bar(menuBar)) return fail(UIEInvalidMenuBar, "menu bar %d went away in its dimmer", menuBar);
  return 0;
}

int cvi_input_menu_choose(int menuBar, int menuItem) {
  MenuBar *mb = find_menu_bar(menuBar);
  if (!mb) return fail(UIEInvalidMenuBar, "menu bar %d does not exist", menuBar);
  if (mb->panel) {
    int rc = user_target(mb->panel);
    if (rc < 0) return rc;
  }
  auto it = mb->items.find(menuItem);
  if (it == mb->items.end()) return fail(UIEInvalidMenuItem, "item %d does not exist in bar %d", menuItem, menuBar);
  // An item is out of reach when it or any menu above it is dimmed.
  for (int menu = it->second.menu; menu;) {
    auto m = mb->menus.find(menu);
    if (m == mb->menus.end()) break;
    if (m->second.dimmed) return fail(UIEItemDimmed, "menu %d above item %d is dimmed", menu, menuItem);
    auto owner = mb->items.find(m->second.parentItem);
    if (owner == mb->items.end()) break;
    if (owner->second.dimmed) return fail(UIEItemDimmed, "item %d above item %d is dimmed", owner->first, menuItem);
    menu = owner->second.menu;
  }
  if (it->second.dimmed) return fail(UIEItemDimmed, "item %d is dimmed", menuItem);
  post_user(Event::MenuPick, menuBar, menuItem, 0, 0, 0);
  return 0;
}

int cvi_input_menu_pick(int menuBar, int menuItem) {
  const int rc = cvi_input_menu_open(menuBar);
  return rc < 0 ? rc : cvi_input_menu_choose(menuBar, menuItem);
}

