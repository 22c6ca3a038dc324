// Model core: the one state object, error logging, values, look-ups and the
// creation of controls.
#include "cvi_model.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>


namespace cvi {

static State *g_state = nullptr;

// The state is made on first use, so no set-up call is needed before the other functions.
State &state() {
  if (!g_state) g_state = new State();
  return *g_state;
}

// Panels, controls and menu bars belong to the state and are destroyed with it. A reference from
// state() or a pointer from a find function must not be kept across this call.
void reset_state() {
  delete g_state;
  g_state = new State();
}

static void vlog(const char *format, va_list ap) {
  char buf[1024];
  vsnprintf(buf, sizeof buf, format, ap);
  State &s = state();
  s.log.push_back(buf);
  // The log keeps the newest 200 lines and drops the oldest first; stderr still gets each line. A
  // line longer than 1023 characters is cut by the buffer above.
  if (s.log.size() > 200) s.log.erase(s.log.begin());
  std::fprintf(stderr, "cvi: %s\n", buf);
}

void log_line(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vlog(format, ap);
  va_end(ap);
}

int fail(int code, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vlog(format, ap);
  va_end(ap);
  return code;
}

long long Value::asInt() const {
  switch (kind) {
    case Int: return i;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    case Double: return std::llround(d);
    // Base 0 lets the prefix choose the base: "0x10" reads as 16 and "010" as 8. A text that
    // starts with no number gives 0.
    case Text: return std::strtoll(s.c_str(), nullptr, 0);
    case Ptr: return reinterpret_cast<long long>(p);
    default: return 0;
  }
}

double Value::asDouble() const {
  switch (kind) {
    case Int: return static_cast<double>(i);
    case Double: return d;
    case Text: return std::strtod(s.c_str(), nullptr);
    default: return 0.0;
  }
}

std::string Value::asText() const {
  char buf[64];
  switch (kind) {
    case Int: snprintf(buf, sizeof buf, "%lld", i); return buf;
    // Seventeen significant digits are enough for the text to read back as the same double, at the
    // price of 0.1 becoming 0.10000000000000001.
    case Double: snprintf(buf, sizeof buf, "%.17g", d); return buf;
    case Text: return s;
    default: return "";
  }
}

// A text equals only a text, so "2" differs from 2. Numbers compare across kinds: Int 2 equals
// Double 2.0. The order of the tests matters, as each later one assumes the kinds above are ruled
// out.
bool Value::operator==(const Value &o) const {
  if (kind == Text || o.kind == Text) return kind == o.kind && s == o.s;
  if (kind == Double || o.kind == Double) return asDouble() == o.asDouble();
  if (kind == Ptr || o.kind == Ptr) return p == o.p;
  return asInt() == o.asInt();
}

Panel *find_panel(int handle) {
  auto &m = state().panels;
  auto it = m.find(handle);
  return it == m.end() ? nullptr : it->second.get();
}

Ctrl *find_ctrl(int panel, int control) {
  Panel *p = find_panel(panel);
  if (!p) return nullptr;
  auto it = p->ctrls.find(control);
  return it == p->ctrls.end() ? nullptr : it->second.get();
}

MenuBar *find_menu_bar(int handle) {
  auto &m = state().menuBars;
  auto it = m.find(handle);
  return it == m.end() ? nullptr : it->second.get();
}

// *p is set, possibly to null, even on failure, while *c is written only on success. Callers must
// check the result before they use *c.
int lookup_ctrl(int panel, int control, Panel **p, Ctrl **c) {
  *p = find_panel(panel);
  if (!*p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  auto it = (*p)->ctrls.find(control);
  if (it == (*p)->ctrls.end()) return fail(UIEInvalidControl, "control %d of panel %d does not exist", control, panel);
  *c = it->second.get();
  return 0;
}

// Returns the new control's id, or an error code. All checks come before the first change, so a
// refused call leaves the panel as it was.
int new_ctrl(Panel &p, int style, int id, const char *label, int top, int left) {
  if (!style_name(style)) return fail(UIEInvalidType, "control style %d is unknown", style);
  // An id of zero or less asks for the next free one.
  if (id <= 0) id = p.nextCtrlId;
  if (p.ctrls.count(id)) return fail(UIEBadFileFormat, "control id %d is used twice on panel %d", id, p.handle);
  auto c = std::make_unique<Ctrl>();
  c->id = id;
  c->panel = p.handle;
  c->style = style;
  c->attrs[ATTR_TOP] = Value::ofInt(top);
  c->attrs[ATTR_LEFT] = Value::ofInt(left);
  std::string text = label ? label : "";
  c->attrs[ATTR_LABEL_TEXT] = Value::ofText(text);
  // A text message starts with its label as its value, other text styles start empty. A style in
  // none of these groups keeps a value of kind None.
  if (is_text_value_style(style)) c->value = Value::ofText(style == CTRL_TEXT_MSG ? text : "");
  else if (is_numeric_style(style)) c->value = Value::ofInt(0);
  else if (is_binary_style(style)) c->value = Value::ofInt(0);
  c->defaultValue = c->value;
  if (style == CTRL_TIMER) timer_restart(*c);
  // The hook runs before the control enters p.ctrls, so find_ctrl cannot find it yet. The address
  // the hook sees stays valid, because only the owning pointer moves later.
  if (const StyleHooks *h = style_hooks(style))
    if (h->created) h->created(*c);
  p.tabOrder.push_back(id);
  p.ctrlZOrder.insert(p.ctrlZOrder.begin(), id);
  p.ctrls[id] = std::move(c);
  // This keeps the counter above each id given explicitly: after id 7 the next automatic one is 8.
  if (id >= p.nextCtrlId) p.nextCtrlId = id + 1;
  return id;
}

// A value of kind None passes and reads as 0; only a text is refused.
int value_out(const Value &v, int *out, const std::string &what) {
  if (v.kind == Value::Text) return fail(UIEInvalidType, "%s holds a text", what.c_str());
  *out = static_cast<int>(v.asInt());
  return 0;
}

int value_out(const Value &v, double *out, const std::string &what) {
  if (v.kind == Value::Text) return fail(UIEInvalidType, "%s holds a text", what.c_str());
  *out = v.asDouble();
  return 0;
}

int value_out(const Value &v, char *out, const std::string &what) {
  if (v.kind != Value::Text) return fail(UIEInvalidType, "%s holds a number", what.c_str());
  // The extra byte is the terminating zero, so the caller's buffer needs the text's length plus
  // one.
  std::memcpy(out, v.s.c_str(), v.s.size() + 1);
  return 0;
}

}  // namespace cvi
