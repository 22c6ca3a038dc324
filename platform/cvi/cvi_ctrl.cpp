// Controls: creation, duplication, discard, focus, values and attributes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cvi_model.h"

using namespace cvi;

// Returns the new control's id or a negative error code, both straight from new_ctrl.
int NewCtrl(int panel, int style, const char *label, int top, int left) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  return new_ctrl(*p, style, 0, label, top, left);
}

// Makes a blank control of the source's style on the destination panel, then copies the source's
// state over it. Both panels and the source are checked first, so a bad handle leaves nothing half
// made. Source and destination may be the same panel. Callbacks added to the source's chain are
// not copied here.
int DuplicateCtrl(int panel, int control, int destPanel, const char *label, int top, int left) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  Panel *dest = find_panel(destPanel);
  if (!dest) return fail(UIEInvalidPanel, "panel %d does not exist", destPanel);
  // The empty label and the 0, 0 position are only placeholders; the attribute copy below brings
  // in the source's own.
  int id = new_ctrl(*dest, c->style, 0, "", 0, 0);
  if (id < 0) return id;
  // c stays valid: each control lives in its own allocation.
  Ctrl &d = *dest->ctrls[id];
  d.attrs = c->attrs;
  d.value = c->value;
  d.defaultValue = c->defaultValue;
  d.items = c->items;
  d.index = c->index;
  d.callback = c->callback;
  d.callbackName = c->callbackName;
  d.callbackData = c->callbackData;
  d.constantName = c->constantName;
  // The extension is cloned rather than shared, so later changes to the copy's contents do not go
  // through the source's object.
  if (c->extension) d.extension = c->extension->clone();
  // A null label keeps the source's text, while "" replaces it with an empty one. A text message
  // shows its label as its value, so both must change together.
  if (label) {
    d.attrs[ATTR_LABEL_TEXT] = Value::ofText(label);
    if (d.style == CTRL_TEXT_MSG) d.value = Value::ofText(label);
  }
  // Only the pair -1, -1 means "keep": 20, -1 stores top 20 and left -1.
  if (top != -1 || left != -1) {  // -1, -1 keeps the original position
    d.attrs[ATTR_TOP] = Value::ofInt(top);
    d.attrs[ATTR_LEFT] = Value::ofInt(left);
  }
  // This comes last so that the timer is restarted with the copied attributes instead of those a
  // new control starts with.
  if (d.style == CTRL_TIMER) timer_restart(d);
  return id;
}

// Tells the control's own callback first, then removes the control and each reference the panel
// holds to its id. The main callback and the chained ones are not called here.
int DiscardCtrl(int panel, int control) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  // The callback runs while the control still exists, so it can still read the value and
  // attributes. Its result is ignored: a discard cannot be swallowed.
  if (c->callback) c->callback(panel, control, EVENT_DISCARD, c->callbackData, 0, 0);
  // The callback may have discarded the control or the whole panel itself, which would leave p and
  // c dangling. Both are therefore looked up again, and a control already gone counts as success.
  p = find_panel(panel);
  if (!p || !p->ctrls.count(control)) return 0;
  p->ctrls.erase(control);
  // The tab and drawing orders hold ids, not pointers, so erasing the map entry alone would leave
  // them naming a control that no longer exists.
  p->tabOrder.erase(std::remove(p->tabOrder.begin(), p->tabOrder.end(), control), p->tabOrder.end());
  p->ctrlZOrder.erase(std::remove(p->ctrlZOrder.begin(), p->ctrlZOrder.end(), control), p->ctrlZOrder.end());
  // 0 stands for "no active control"; the focus is not handed on to a neighbour.
  if (p->activeCtrl == control) p->activeCtrl = 0;
  return 0;
}

// Moves the focus directly, without the lost-focus and got-focus events that a click's move sends
// from dispatch_focus, and without asking whether the control is dimmed or hidden.
int SetActiveCtrl(int panel, int control) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  p->activeCtrl = control;
  return 0;
}

// A result of 0 means that no control has the focus; a negative one is an error code.
int GetActiveCtrl(int panel) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  return p->activeCtrl;
}

int DefaultCtrl(int panel, int control) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  // A control without a default keeps its present value, and that is no error.
  if (c->defaultValue.kind == Value::None) return 0;
  return set_ctrl_value(*c, c->defaultValue);
}

int DefaultPanel(int panel) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  // set_ctrl_value must not erase controls while this loop walks the map. Its result is not looked
  // at, so one control that refuses its default does not stop the others.
  for (auto &kv : p->ctrls)
    if (kv.second->defaultValue.kind != Value::None) set_ctrl_value(*kv.second, kv.second->defaultValue);
  return 0;
}

// Gives the smallest rectangle around the control and its visible label. For example, a control at
// top 50, left 100, 20 high and 80 wide, with a label at top 30, left 100, 15 high and 120 wide,
// gives top 30, left 100, height 40 and width 120.
int GetCtrlBoundingRect(int panel, int control, int *top, int *left, int *height, int *width) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  Value t, l, h, w, lv, lt, ll, lh, lw, ltext;
  attr_get(*c, ATTR_TOP, &t);
  attr_get(*c, ATTR_LEFT, &l);
  attr_get(*c, ATTR_HEIGHT, &h);
  attr_get(*c, ATTR_WIDTH, &w);
  long long y0 = t.asInt(), x0 = l.asInt(), y1 = y0 + h.asInt(), x1 = x0 + w.asInt();
  attr_get(*c, ATTR_LABEL_VISIBLE, &lv);
  attr_get(*c, ATTR_LABEL_TEXT, &ltext);
  // A hidden or empty label still has a position, which would stretch the rectangle around
  // nothing.
  if (lv.asInt() && !ltext.s.empty()) {
    attr_get(*c, ATTR_LABEL_TOP, &lt);
    attr_get(*c, ATTR_LABEL_LEFT, &ll);
    attr_get(*c, ATTR_LABEL_HEIGHT, &lh);
    attr_get(*c, ATTR_LABEL_WIDTH, &lw);
    y0 = std::min(y0, lt.asInt());
    x0 = std::min(x0, ll.asInt());
    y1 = std::max(y1, lt.asInt() + lh.asInt());
    x1 = std::max(x1, ll.asInt() + lw.asInt());
  }
  // Each output may be null when the caller does not need it.
  if (top) *top = static_cast<int>(y0);
  if (left) *left = static_cast<int>(x0);
  if (height) *height = static_cast<int>(y1 - y0);
  if (width) *width = static_cast<int>(x1 - x0);
  return 0;
}

int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr callback, void *callbackData) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  c->callback = callback;
  c->callbackData = callbackData;
  // The stored name went with the previous callback, so it must not stay beside the new pointer.
  c->callbackName.clear();
  return 0;
}

// The common path of the SetCtrlVal overloads, which differ only in how they wrap the argument in
// a Value.
static int set_val(int panel, int control, const Value &v) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  // Only this path appends. DefaultCtrl and DefaultPanel call set_ctrl_value directly and bypass
  // it.
  if (c->style == CTRL_TEXT_BOX && v.kind == Value::Text) {
    // A text box's value grows: setting it appends, as the program expects.
    c->value.s += v.s;
    return 0;
  }
  return set_ctrl_value(*c, v);
}

int SetCtrlVal(int panel, int control, int value) { return set_val(panel, control, Value::ofInt(value)); }
int SetCtrlVal(int panel, int control, unsigned value) { return set_val(panel, control, Value::ofInt(value)); }
int SetCtrlVal(int panel, int control, long value) { return set_val(panel, control, Value::ofInt(value)); }
int SetCtrlVal(int panel, int control, unsigned long value) {
  return set_val(panel, control, Value::ofInt(static_cast<long long>(value)));
}
int SetCtrlVal(int panel, int control, long long value) { return set_val(panel, control, Value::ofInt(value)); }
int SetCtrlVal(int panel, int control, double value) { return set_val(panel, control, Value::ofDouble(value)); }
int SetCtrlVal(int panel, int control, const char *value) {
  // A null text is taken as "", so on a text box it appends nothing.
  return set_val(panel, control, Value::ofText(value ? value : ""));
}

// Fetches the value behind the GetCtrlVal overloads. A list control answers with the value of its
// selected item, not with the item's index.
static int get_val(int panel, int control, Value *v) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (is_list_style(c->style)) {
    // An empty list fails here even with index 0, because 0 >= 0 holds.
    if (c->index < 0 || c->index >= static_cast<int>(c->items.size()))
      return fail(UIEIndexOutOfRange, "list control %d of panel %d is empty", control, panel);
    *v = c->items[c->index].value;
    return 0;
  }
  if (c->value.kind == Value::None) return fail(UIEInvalidType, "control %d of panel %d has no value", control, panel);
  *v = c->value;
  return 0;
}

// Serves each numeric GetCtrlVal overload. On failure *out is left as it was, so callers must test
// the return code before using it.
template <typename T>
static int get_number(int panel, int control, T *out) {
  Value v;
  int rc = get_val(panel, control, &v);
  if (rc < 0) return rc;
  // A text is refused, not parsed, even if it spells a number.
  if (v.kind == Value::Text) return fail(UIEInvalidType, "control %d of panel %d holds a text", control, panel);
  // Integer targets drop the fraction towards zero: 2.9 reads as 2 and -2.9 as -2. Floating-point
  // targets keep it.
  if (v.kind == Value::Double) *out = static_cast<T>(std::is_floating_point<T>::value ? v.d : std::trunc(v.d));
  else *out = static_cast<T>(v.i);
  return 0;
}

int GetCtrlVal(int panel, int control, int *value) { return get_number(panel, control, value); }
int GetCtrlVal(int panel, int control, unsigned *value) { return get_number(panel, control, value); }
int GetCtrlVal(int panel, int control, short *value) { return get_number(panel, control, value); }
int GetCtrlVal(int panel, int control, long *value) { return get_number(panel, control, value); }
int GetCtrlVal(int panel, int control, double *value) { return get_number(panel, control, value); }
int GetCtrlVal(int panel, int control, float *value) { return get_number(panel, control, value); }
// Copies a text control's whole text, or a single character from a control whose data type is one
// byte wide.
int GetCtrlVal(int panel, int control, char *value) {
  Value v;
  int rc = get_val(panel, control, &v);
  if (rc < 0) return rc;
  if (v.kind != Value::Text) {
    // A one-byte integer control read into a char.
    Value dt;
    // get_val has just found this control, so the second lookup is dereferenced without a test.
    attr_get(*find_ctrl(panel, control), ATTR_DATA_TYPE, &dt);
    // Here exactly one byte is written, with no terminating zero, so the caller may pass the
    // address of a single char.
    if (dt.asInt() == VAL_CHAR || dt.asInt() == VAL_UNSIGNED_CHAR) {
      *value = static_cast<char>(v.asInt());
      return 0;
    }
    return fail(UIEInvalidType, "control %d of panel %d holds a number", control, panel);
  }
  // The terminating zero is copied too: "abc" takes 4 bytes of the caller's buffer, which must
  // have that room.
  std::memcpy(value, v.s.c_str(), v.s.size() + 1);
  return 0;
}

static int set_attr(int panel, int control, int attribute, const Value &v) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  return attr_set(*c, attribute, v);
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
  return set_attr(panel, control, attribute, Value::ofInt(value));
}
int SetCtrlAttribute(int panel, int control, int attribute, unsigned value) {
  return set_attr(panel, control, attribute, Value::ofInt(value));
}
int SetCtrlAttribute(int panel, int control, int attribute, long value) {
  return set_attr(panel, control, attribute, Value::ofInt(value));
}
int SetCtrlAttribute(int panel, int control, int attribute, unsigned long value) {
  return set_attr(panel, control, attribute, Value::ofInt(static_cast<long long>(value)));
}
int SetCtrlAttribute(int panel, int control, int attribute, long long value) {
  return set_attr(panel, control, attribute, Value::ofInt(value));
}
int SetCtrlAttribute(int panel, int control, int attribute, double value) {
  return set_attr(panel, control, attribute, Value::ofDouble(value));
}
int SetCtrlAttribute(int panel, int control, int attribute, const char *value) {
  return set_attr(panel, control, attribute, Value::ofText(value ? value : ""));
}
int SetCtrlAttribute(int panel, int control, int attribute, void *value) {
  return set_attr(panel, control, attribute, Value::ofPtr(value));
}
// A literal nullptr converts equally well to the text, void and callback pointer overloads, so
// without this one the call would be ambiguous.
int SetCtrlAttribute(int panel, int control, int attribute, std::nullptr_t) {
  return set_attr(panel, control, attribute, Value::ofPtr(nullptr));
}
// A function pointer does not convert to void * by itself, so it needs its own overload; only the
// callback attribute accepts one.
int SetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr value) {
  if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return fail(UIEInvalidType, "attribute %d takes no function", attribute);
  return set_attr(panel, control, attribute, Value::ofPtr(reinterpret_cast<void *>(value)));
}

static int get_attr(int panel, int control, int attribute, Value *v) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (!attr_get(*c, attribute, v)) return fail(UIEInvalidAttribute, "attribute %d is unknown", attribute);
  return 0;
}

int GetCtrlAttribute(int panel, int control, int attribute, int *value) {
  Value v;
  int rc = get_attr(panel, control, attribute, &v);
  if (rc < 0) return rc;
  // Doubles are truncated towards zero, so 12.7 reads as 12.
  if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "attribute %d is not a number", attribute);
  *value = static_cast<int>(v.kind == Value::Double ? std::trunc(v.d) : v.i);
  return 0;
}
int GetCtrlAttribute(int panel, int control, int attribute, double *value) {
  Value v;
  int rc = get_attr(panel, control, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "attribute %d is not a number", attribute);
  *value = v.asDouble();
  return 0;
}
int GetCtrlAttribute(int panel, int control, int attribute, char *value) {
  Value v;
  int rc = get_attr(panel, control, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind != Value::Text) return fail(UIEInvalidType, "attribute %d is not a text", attribute);
  // As with GetCtrlVal, the buffer must hold the text and its terminating zero.
  std::memcpy(value, v.s.c_str(), v.s.size() + 1);
  return 0;
}
int GetCtrlAttribute(int panel, int control, int attribute, void **value) {
  Value v;
  int rc = get_attr(panel, control, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind != Value::Ptr) return fail(UIEInvalidType, "attribute %d is not a pointer", attribute);
  *value = v.p;
  return 0;
}
int GetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr *value) {
  // The attribute is tested before the handles, so a wrong attribute is reported even when the
  // panel does not exist. The callback is then read from the control itself, not through attr_get.
  if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return fail(UIEInvalidType, "attribute %d is no function", attribute);
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  *value = c->callback;
  return 0;
}
