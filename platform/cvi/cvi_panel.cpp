// Panels: creation, display, popups, activation, discard with children and
// menu bars, and panel attributes.
#include <algorithm>
#include <cstring>

#include "cvi_display.h"
#include "cvi_model.h"

using namespace cvi;

// Keeps the tree of panels in the shared State: creating, showing, stacking as popups, activating
// and discarding them. Panels name each other by integer handle, and code that needs one looks it
// up with find_panel, so a stale handle gives an error code and not a dangling pointer. Stacking
// order comes from one rising counter, so the panel numbered last lies in front. Whatever changes
// popupStack must also settle activePanel, because the top popup takes the activation while popups
// are up. The attribute overloads wrap their argument in a Value and pass it through set_panel, or
// fetch one through get_panel.
int NewPanel(int parentPanel, const char *title, int top, int left, int height, int width) {
  if (parentPanel != 0 && !find_panel(parentPanel)) return fail(UIEInvalidPanel, "parent panel %d does not exist", parentPanel);
  if (height < 0 || width < 0) return fail(UIEInvalidAttributeValue, "panel size %d x %d is negative", height, width);
  State &st = state();
  auto p = std::make_unique<Panel>();
  p->handle = st.nextPanel++;
  p->parent = parentPanel;
  p->attrs[ATTR_TITLE] = Value::ofText(title ? title : "");
  p->attrs[ATTR_TOP] = Value::ofInt(top);
  p->attrs[ATTR_LEFT] = Value::ofInt(left);
  p->attrs[ATTR_HEIGHT] = Value::ofInt(height);
  p->attrs[ATTR_WIDTH] = Value::ofInt(width);
  p->zOrder = ++st.zCounter;
  // Copied out now, because the move into the map leaves p empty.
  int handle = p->handle;
  st.panels[handle] = std::move(p);
  // The parent lists its children by handle; discard_panel_tree walks this list to take them down
  // with it.
  if (parentPanel) find_panel(parentPanel)->children.push_back(handle);
  return handle;
}

int DisplayPanel(int panel) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  p->visible = true;
  p->zOrder = ++state().zCounter;
  // With popups up, the panel is shown and brought forward, but it becomes active only if
  // panel_accepts_user_input agrees. Without popups it is activated unasked.
  if (state().popupStack.empty() || panel_accepts_user_input(panel)) state().activePanel = panel;
  // A live display shows the window at once, as the run-time does, also
  // when the program goes on working before it next waits for events.
  if (const DisplayHooks *d = display()) d->sync_now();
  return 0;
}

int HidePanel(int panel) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  p->visible = false;
  State &st = state();
  auto &ps = st.popupStack;
  // Taken out wherever it stands in the stack, not just at the top; a panel that is no popup
  // leaves the stack as it was.
  ps.erase(std::remove(ps.begin(), ps.end(), panel), ps.end());
  // The activation moves only if the hidden panel held it: to the topmost popup left, else to the
  // parent, which is 0 for a top-level panel. With popups 3 and 5 stacked and 5 active, hiding 5
  // activates 3.
  if (st.activePanel == panel) st.activePanel = ps.empty() ? p->parent : ps.back();
  return 0;
}

namespace cvi {

// Works from the inside out: children, then the panel's callback, then those of its controls, and
// at last the links to the panel from menu bars, parent, popup stack and State. Callbacks run
// program code that may discard panels itself, so p is looked up again after each round of them.
// The discarding flag turns a nested call for the same panel into a no-op.
void discard_panel_tree(int handle) {
  Panel *p = find_panel(handle);
  if (!p || p->discarding) return;
  p->discarding = true;
  // A copy, because each discarded child erases itself from p->children, which would upset a loop
  // over the original.
  std::vector<int> children = p->children;
  for (int child : children) discard_panel_tree(child);
  p = find_panel(handle);
  if (!p) return;
  // The panel's callback hears of the discard while its controls still exist.
  dispatch_panel_event(handle, EVENT_DISCARD, 0, 0);
  p = find_panel(handle);
  if (!p) return;
  // The ids are collected first and each control is looked up again before its call, since a
  // callback may remove controls while the loop runs.
  std::vector<int> ids;
  for (auto &kv : p->ctrls) ids.push_back(kv.first);
  for (int id : ids) {
    Ctrl *c = find_ctrl(handle, id);
    if (c && c->callback) c->callback(handle, id, EVENT_DISCARD, c->callbackData, 0, 0);
  }
  p = find_panel(handle);
  if (!p) return;
  State &st = state();
  if (p->menuBar) st.menuBars.erase(p->menuBar);
  // Finds the bars that name this panel as theirs without being its current menuBar. Erasing
  // yields the next iterator, so the loop steps forward itself only when it keeps a bar.
  for (auto it = st.menuBars.begin(); it != st.menuBars.end();) {
    if (it->second->panel == handle) it = st.menuBars.erase(it);
    else ++it;
  }
  if (Panel *parent = find_panel(p->parent)) {
    auto &c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), handle), c.end());
  }
  auto &ps = st.popupStack;
  ps.erase(std::remove(ps.begin(), ps.end(), handle), ps.end());
  // The stack has already lost this handle, so its back is another popup. Without popups the
  // parent takes over if it still exists, else 0. This reads p, so it must come before the panel
  // is erased from the map.
  if (st.activePanel == handle) st.activePanel = ps.empty() ? (find_panel(p->parent) ? p->parent : 0) : ps.back();
  if (st.mousePanel == handle) st.mousePanel = 0;
  st.panels.erase(handle);
}

}  // namespace cvi

int DiscardPanel(int panel) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  // A callback that discards its own panel during EVENT_DISCARD gets success here, and the outer
  // discard carries on.
  if (p->discarding) return 0;
  discard_panel_tree(panel);
  return 0;
}

int InstallPopup(int panel) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (p->parent) return fail(UIENotAPopup, "child panel %d cannot be a popup", panel);
  State &st = state();
  auto &ps = st.popupStack;
  // Installing a popup that is already stacked moves it to the top, so a handle stands in the
  // stack only once.
  ps.erase(std::remove(ps.begin(), ps.end(), panel), ps.end());
  ps.push_back(panel);
  p->visible = true;
  p->zOrder = ++st.zCounter;
  st.activePanel = panel;
  return 0;
}

// A nonzero argument closes the whole stack, 0 just the top popup. The panels are hidden, not
// discarded, and an empty stack is no error.
int RemovePopup(int allPopups) {
  State &st = state();
  auto &ps = st.popupStack;
  if (ps.empty()) return 0;
  // Handles are copied, because the loop below erases from the stack itself.
  std::vector<int> removed;
  if (allPopups) removed = ps;
  else removed.push_back(ps.back());
  for (int h : removed) {
    ps.erase(std::remove(ps.begin(), ps.end(), h), ps.end());
    if (Panel *p = find_panel(h)) p->visible = false;
  }
  // The next popup down becomes active. When none is left, the activation is cleared only if a
  // closed popup held it, so another active panel keeps it.
  if (!ps.empty()) st.activePanel = ps.back();
  else if (std::find(removed.begin(), removed.end(), st.activePanel) != removed.end()) st.activePanel = 0;
  return 0;
}

int GetActivePopup(void) {
  auto &ps = state().popupStack;
  return ps.empty() ? 0 : ps.back();
}

// The active panel comes to the front, and with it each panel it lies in,
// outermost first, so every level shows it above its siblings.
void cvi::raise_panel(int handle) {
  // Collected from the panel up to its root and numbered in reverse. For panel 7 inside 4 inside
  // 1, with the counter at 20, panel 1 gets 21, 4 gets 22 and 7 gets 23.
  std::vector<Panel *> chain;
  for (Panel *p = find_panel(handle); p; p = p->parent ? find_panel(p->parent) : nullptr) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->zOrder = ++state().zCounter;
}

int SetActivePanel(int panel) {
  if (!find_panel(panel)) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  // Tested before anything is written, so a refused call leaves activation and stacking order
  // alone.
  if (!panel_accepts_user_input(panel))
    return fail(UIENotModalTarget, "panel %d cannot be activated under a modal popup", panel);
  state().activePanel = panel;
  raise_panel(panel);
  return 0;
}

int GetActivePanel(void) { return state().activePanel; }

int SetPanelPos(int panel, int top, int left) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  p->attrs[ATTR_TOP] = Value::ofInt(top);
  p->attrs[ATTR_LEFT] = Value::ofInt(left);
  return 0;
}

int SetPanelSize(int panel, int height, int width) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  // Tested before either attribute is set, so a refused size changes neither.
  if (height < 0 || width < 0) return fail(UIEInvalidAttributeValue, "panel size %d x %d is negative", height, width);
  p->attrs[ATTR_HEIGHT] = Value::ofInt(height);
  p->attrs[ATTR_WIDTH] = Value::ofInt(width);
  return 0;
}

static int set_panel(int panel, int attribute, const Value &v) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  return panel_attr_set(*p, attribute, v);
}

int SetPanelAttribute(int panel, int attribute, int value) { return set_panel(panel, attribute, Value::ofInt(value)); }
int SetPanelAttribute(int panel, int attribute, unsigned value) { return set_panel(panel, attribute, Value::ofInt(value)); }
int SetPanelAttribute(int panel, int attribute, long value) { return set_panel(panel, attribute, Value::ofInt(value)); }
int SetPanelAttribute(int panel, int attribute, unsigned long value) {
  return set_panel(panel, attribute, Value::ofInt(static_cast<long long>(value)));
}
int SetPanelAttribute(int panel, int attribute, long long value) { return set_panel(panel, attribute, Value::ofInt(value)); }
int SetPanelAttribute(int panel, int attribute, double value) { return set_panel(panel, attribute, Value::ofDouble(value)); }
int SetPanelAttribute(int panel, int attribute, const char *value) {
  return set_panel(panel, attribute, Value::ofText(value ? value : ""));
}
int SetPanelAttribute(int panel, int attribute, void *value) { return set_panel(panel, attribute, Value::ofPtr(value)); }
// A plain nullptr converts equally well to the text, pointer and callback overloads; without this
// one such a call would be ambiguous.
int SetPanelAttribute(int panel, int attribute, std::nullptr_t) {
  return set_panel(panel, attribute, Value::ofPtr(nullptr));
}
int SetPanelAttribute(int panel, int attribute, PanelCallbackPtr value) {
  // Tested before the panel is looked up, so a wrong attribute gives UIEInvalidType even for an
  // unknown panel.
  if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return fail(UIEInvalidType, "attribute %d takes no function", attribute);
  return set_panel(panel, attribute, Value::ofPtr(reinterpret_cast<void *>(value)));
}

static int get_panel(int panel, int attribute, Value *v) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (!panel_attr_get(*p, attribute, v)) return fail(UIEInvalidAttribute, "panel attribute %d is unknown", attribute);
  return 0;
}

int GetPanelAttribute(int panel, int attribute, int *value) {
  Value v;
  int rc = get_panel(panel, attribute, &v);
  if (rc < 0) return rc;
  // Integers and doubles convert into each other on reading; text and pointers are refused, and
  // *value then stays untouched.
  if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "panel attribute %d is not a number", attribute);
  *value = static_cast<int>(v.asInt());
  return 0;
}
int GetPanelAttribute(int panel, int attribute, double *value) {
  Value v;
  int rc = get_panel(panel, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "panel attribute %d is not a number", attribute);
  *value = v.asDouble();
  return 0;
}
int GetPanelAttribute(int panel, int attribute, char *value) {
  Value v;
  int rc = get_panel(panel, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind != Value::Text) return fail(UIEInvalidType, "panel attribute %d is not a text", attribute);
  // The + 1 carries the terminating zero along: a title of five letters writes six bytes.
  std::memcpy(value, v.s.c_str(), v.s.size() + 1);
  return 0;
}
int GetPanelAttribute(int panel, int attribute, void **value) {
  Value v;
  int rc = get_panel(panel, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind != Value::Ptr) return fail(UIEInvalidType, "panel attribute %d is not a pointer", attribute);
  *value = v.p;
  return 0;
}
// Reads the panel's field directly, so the function pointer needs no cast back from void *.
int GetPanelAttribute(int panel, int attribute, PanelCallbackPtr *value) {
  if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return fail(UIEInvalidType, "attribute %d is no function", attribute);
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  *value = p->callback;
  return 0;
}

int InstallPanelCallback(int panel, PanelCallbackPtr callback, void *callbackData) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  p->callback = callback;
  p->callbackData = callbackData;
  // Cleared so that the name of an earlier callback does not stay beside the new pointer.
  p->callbackName.clear();
  return 0;
}
