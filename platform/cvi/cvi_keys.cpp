// Key presses: the main callback, then the control's callbacks, then the
// panel's see the key; each may replace it (through its key slot) or swallow
// it. What is left reaches the control: typing into text and numeric fields,
// Tab moving the focus, Enter committing, shortcut keys committing their control.
#include <algorithm>
#include <cstdlib>

#include "cvi_list_geometry.h"
#include "cvi_model.h"
#include "cvi_table_model.h"

namespace cvi {

// Typed digits of a numeric control count once the user leaves the field or
// presses Enter: then the value is taken (coerced into range) and announced.
// Text that is no number is dropped, and the old value stays.
static bool take_numeric_edit(int panel, int control) {
  Ctrl *c = find_ctrl(panel, control);
  if (!c || c->style != CTRL_NUMERIC || c->numericEdit.empty()) return false;
  std::string text;
  text.swap(c->numericEdit);
  char *end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0') {
    log_line("\"%s\" typed into control %d is no number", text.c_str(), control);
    state().beeps++;
    return false;
  }
  if (set_ctrl_value(*c, Value::ofDouble(v)) < 0) return false;
  dispatch_ctrl_event(panel, control, EVENT_VAL_CHANGED, 0, 0);
  return true;
}

void take_typed_edit(int panel, int control) {
  if (take_numeric_edit(panel, control)) dispatch_ctrl_event(panel, control, EVENT_COMMIT, 0, 0);
  table_take_edit(panel, control);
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
      if (old) take_typed_edit(panel, old);
      p = find_panel(panel);
      if (!p) return;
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

// The caret is the selection start; moving it drops the selection.
static void move_caret(Ctrl &c, int key) {
  Value startV;
  attr_get(c, ATTR_TEXT_SELECTION_START, &startV);
  long long size = static_cast<long long>(c.value.s.size());
  long long pos = std::clamp<long long>(startV.asInt(), 0, size);
  if (key == VAL_LEFT_ARROW_VKEY) pos = std::max<long long>(0, pos - 1);
  else if (key == VAL_RIGHT_ARROW_VKEY) pos = std::min(size, pos + 1);
  else if (key == VAL_HOME_VKEY) pos = 0;
  else pos = size;
  c.attrs[ATTR_TEXT_SELECTION_START] = Value::ofInt(pos);
  c.attrs[ATTR_TEXT_SELECTION_LENGTH] = Value::ofInt(0);
}

// Ctrl+A selects the field's whole text, the caret at its end: what is
// typed next replaces it, as on a desktop.
static bool is_select_all(int key) { return key == (VAL_MENUKEY_MODIFIER | 'A') || key == (VAL_MENUKEY_MODIFIER | 'a'); }

static void select_all(Ctrl &c) {
  c.attrs[ATTR_TEXT_SELECTION_START] = Value::ofInt(0);
  c.attrs[ATTR_TEXT_SELECTION_LENGTH] = Value::ofInt(static_cast<long long>(c.value.s.size()));
}

// A menu shortcut of the panel's menu bar, or of a parent's, picks its item
// as the mouse would: the dimmer runs first and a dimmed item does nothing.
static bool run_menu_shortcut(int panel, int key) {
  for (Panel *p = find_panel(panel); p; p = find_panel(p->parent)) {
    MenuBar *mb = find_menu_bar(p->menuBar);
    if (!mb) continue;
    for (auto &kv : mb->items) {
      if (kv.second.shortcut != key || kv.second.separator) continue;
      int bar = mb->handle, item = kv.first;
      if (mb->dimmer) mb->dimmer(bar, mb->panel);
      mb = find_menu_bar(bar);
      if (!mb) return true;
      auto it = mb->items.find(item);
      if (it == mb->items.end() || it->second.dimmed) return true;
      Event e;
      e.kind = Event::MenuPick;
      e.panel = bar;
      e.control = item;
      dispatch(e);
      return true;
    }
  }
  return false;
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
  if (key != 0 && run_menu_shortcut(panel, key)) return;
  if (bare == VAL_TAB_VKEY) {
    move_focus(p, (key & VAL_SHIFT_MODIFIER) ? -1 : 1);
    return;
  }
  Ctrl *c = control ? find_ctrl(panel, control) : nullptr;
  if (!c || !is_operable(*c)) return;
  bool textField = c->style == CTRL_STRING || c->style == CTRL_TEXT_BOX;
  if (textField && is_select_all(key)) {
    select_all(*c);
    return;
  }
  if (c->style == CTRL_TEXT_BOX && text_box_key(*c, key)) return;
  if (textField && (key == VAL_LEFT_ARROW_VKEY || key == VAL_RIGHT_ARROW_VKEY || key == VAL_HOME_VKEY ||
                    key == VAL_END_VKEY)) {
    move_caret(*c, key);
    return;
  }
  if (c->style == CTRL_TEXT_BOX && key == VAL_ENTER_VKEY) {
    type_into_string(panel, *c, '\n');
    return;
  }
  if (c->style == CTRL_TABLE && table_key(panel, control, *c, key)) return;
  if (key == VAL_ENTER_VKEY) {
    take_numeric_edit(panel, control);
    dispatch_ctrl_event(panel, control, EVENT_COMMIT, 0, 0);
    return;
  }
  if (c->style == CTRL_NUMERIC) {
    bool numberChar = (key >= '0' && key <= '9') || key == '.' || key == '-' || key == '+' || key == 'e' || key == 'E';
    if (numberChar) c->numericEdit += static_cast<char>(key);
    else if (key == VAL_BACKSPACE_VKEY && !c->numericEdit.empty()) c->numericEdit.pop_back();
    return;
  }
  // A ring steps by the arrows only; a list box also pages and goes to its ends.
  const bool listMove = is_list_style(c->style) &&
                        (c->style != CTRL_RING || key == VAL_UP_ARROW_VKEY || key == VAL_DOWN_ARROW_VKEY);
  if (int idx = listMove ? list_key_target(*c, key) : -2; idx != -2) {
    if (idx < 0 || idx >= static_cast<int>(c->items.size()) || idx == c->index) return;
    c->index = idx;
    if (c->style != CTRL_RING) list_show_item(*c, idx);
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
  if (textField) {
    if (printable || key == VAL_BACKSPACE_VKEY || key == VAL_FWD_DELETE_VKEY) type_into_string(panel, *c, key);
  }
}

void dispatch_key(const Event &e) {
  Panel *p = find_panel(e.panel);
  if (!p) return;
  State &s = state();
  int control = p->activeCtrl && find_ctrl(e.panel, p->activeCtrl) ? p->activeCtrl : 0;
  s.keySlots.push_back(e.data1);
  size_t slot = s.keySlots.size() - 1;
  int handle = static_cast<int>(slot) + 1;
  auto key = [&] { return state().keySlots[slot]; };
  s.keyPanels.push_back(e.panel);
  bool swallowed = call_main(e.panel, control, EVENT_KEYPRESS, key(), handle) != 0;
  if (!swallowed && control) swallowed = call_ctrl(e.panel, control, EVENT_KEYPRESS, key(), handle) != 0;
  if (!swallowed) swallowed = call_panel(e.panel, EVENT_KEYPRESS, key(), handle) != 0;
  state().keyPanels.pop_back();
  int finalKey = key();
  state().keySlots.resize(slot);
  if (!swallowed) default_key(e.panel, control, finalKey);
}

}  // namespace cvi

using namespace cvi;

int FakeKeystroke(int keyCode) {
  State &s = state();
  int panel = topmost_popup() ? topmost_popup() : s.activePanel;
  if (!find_panel(panel)) return fail(UIEInvalidPanel, "no active panel for a keystroke");
  Event e;
  e.kind = Event::Key;
  e.panel = panel;
  e.data1 = keyCode;
  // The program's keystroke comes before the person's keys still waiting, as
  // a posted message does: the Tab that replaces an Enter leaves the field
  // before the next typed character arrives.
  auto &q = s.queue;
  q.insert(std::find_if(q.begin(), q.end(), [](const Event &x) { return x.fromUser; }), e);
  return 0;
}

int *GetKeyPressEventPointer(int eventData2) {
  State &s = state();
  if (eventData2 < 1 || eventData2 > static_cast<int>(s.keySlots.size())) return nullptr;
  return &s.keySlots[eventData2 - 1];
}
