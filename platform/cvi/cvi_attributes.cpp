// Attribute rules of controls and panels: defaults, read-only attributes,
// kinds of values and the side effects of setting them, and how values are
// coerced into a control (ranges, data types, list values).
#include <algorithm>
#include <cmath>

#include "cvi_display.h"
#include "cvi_list_geometry.h"
#include "cvi_model.h"

namespace cvi {

// Answers and applies attribute requests on controls and panels, and coerces control values. A
// read on a control tries the style's hook, then what follows from the control's fields, then the
// stored attributes, then defaults; a panel has no hook but otherwise the same order. A set checks
// the kind of the value, refuses read-only attributes, writes fields directly where they exist and
// stores the rest in attrs. Values go through set_ctrl_value, which is also run again when a
// numeric control's limits change.
bool is_list_style(int style) {
  return style == CTRL_RING || style == CTRL_LIST_BOX || style == CTRL_CHECK_LIST;
}

bool is_text_value_style(int style) {
  return style == CTRL_STRING || style == CTRL_TEXT_MSG || style == CTRL_TEXT_BOX;
}

bool is_numeric_style(int style) {
  return style == CTRL_NUMERIC || style == CTRL_COLOR_NUMERIC || style == CTRL_METER || style == CTRL_SLIDE;
}

bool is_binary_style(int style) {
  return style == CTRL_TOGGLE_BUTTON || style == CTRL_CHECK_BOX || style == CTRL_BINARY_SWITCH ||
         style == CTRL_LED || style == CTRL_PICTURE_BUTTON;
}

// Decides the default of ATTR_LABEL_VISIBLE; a stored value takes precedence.
static bool has_separate_label(int style) {
  return !(style == CTRL_COMMAND_BUTTON || style == CTRL_TEXT_MSG || style == CTRL_TOGGLE_BUTTON ||
           style == CTRL_TIMER || style == CTRL_DECORATION || style == CTRL_PICTURE_BUTTON);
}

// The listed styles are never operable, whatever their mode. The rest is asked through attr_get,
// so hooks and defaults count: a command button with nothing stored is visible, not dimmed and
// hot, hence operable.
bool is_operable(const Ctrl &c) {
  Value v;
  if (c.style == CTRL_TIMER || c.style == CTRL_DECORATION || c.style == CTRL_TEXT_MSG ||
      c.style == CTRL_PICTURE || c.style == CTRL_LED || c.style == CTRL_METER)
    return false;
  attr_get(c, ATTR_VISIBLE, &v);
  if (!v.asInt()) return false;
  attr_get(c, ATTR_DIMMED, &v);
  if (v.asInt()) return false;
  attr_get(c, ATTR_CTRL_MODE, &v);
  return v.asInt() != VAL_INDICATOR;
}

// Fixed text metrics, the same everywhere so that layouts computed from them
// come out alike on every machine.
static void text_extent(const std::string &text, int pointSize, int bold, int *h, int *w) {
  // The +50 rounds to the nearest unit: 13 points give (715 + 50) / 100 = 7 per character, 8 in
  // bold. The line height below rounds up: (52 + 2) / 3 = 18. So "abc" at 13 points is 21 wide and
  // 18 high, and an empty text is 0 wide but still one line high. Lengths are counted in bytes.
  int avg = (pointSize * 55 + 50) / 100 + (bold ? 1 : 0);
  // A text of several lines is as wide as its widest and as high as all.
  size_t widest = 0, lines = 1, from = 0;
  // Each newline closes a line here, and the text after the last newline is measured below.
  // "ab\ncde" gives two lines and a widest of 3. A trailing newline adds an empty line, unlike in
  // ATTR_TOTAL_LINES.
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1, lines++)
    widest = std::max(widest, end - from);
  widest = std::max(widest, text.size() - from);
  *w = static_cast<int>(widest) * avg;
  *h = static_cast<int>(lines) * ((pointSize * 4 + 2) / 3);
}

// The table holds height before width, like the parameters. A style that is not listed gets 20 by
// 80.
static void default_size(int style, int *h, int *w) {
  static const struct { int style, h, w; } sizes[] = {
      {CTRL_NUMERIC, 20, 80},        {CTRL_COLOR_NUMERIC, 20, 40}, {CTRL_STRING, 20, 120},       {CTRL_TEXT_MSG, 15, 60},
      {CTRL_TEXT_BOX, 100, 200},     {CTRL_COMMAND_BUTTON, 25, 70}, {CTRL_TOGGLE_BUTTON, 25, 70},
      {CTRL_CHECK_BOX, 15, 15},      {CTRL_BINARY_SWITCH, 30, 40}, {CTRL_RING, 20, 100},
      {CTRL_LIST_BOX, 100, 120},     {CTRL_CHECK_LIST, 100, 150},  {CTRL_LED, 16, 16},
      {CTRL_METER, 80, 80},          {CTRL_PICTURE, 50, 50},       {CTRL_DECORATION, 50, 100},
      {CTRL_TIMER, 20, 20},          {CTRL_SLIDE, 20, 150},        {CTRL_PICTURE_BUTTON, 30, 30},
      {CTRL_GRAPH, 200, 300},        {CTRL_STRIP_CHART, 200, 300}, {CTRL_TABLE, 150, 300},
      {CTRL_CANVAS, 100, 100},
  };
  *h = 20;
  *w = 80;
  for (const auto &s : sizes)
    if (s.style == style) {
      *h = s.h;
      *w = s.w;
    }
}

// Looks in the stored attributes only, past hooks and defaults, so the caller must pass the same
// default that attr_get would give, such as 13 for a point size.
static int stored_int(const Ctrl &c, int attribute, int dflt) {
  auto it = c.attrs.find(attribute);
  return it == c.attrs.end() ? dflt : static_cast<int>(it->second.asInt());
}

// Returns false only when the attribute is unknown to the hook, to the cases here and to the
// attribute table.
bool attr_get(const Ctrl &c, int attribute, Value *out) {
  // The hook comes first, so a style can override even the attributes computed below.
  if (const StyleHooks *h = style_hooks(c.style))
    if (h->get && h->get(c, attribute, out)) return true;
  auto stored = c.attrs.find(attribute);
  int pointSize = stored_int(c, ATTR_TEXT_POINT_SIZE, 13);
  // These answers come from the control's fields and the panel's lists, so they are given before
  // the stored attributes are looked at.
  switch (attribute) {
    case ATTR_CTRL_STYLE: *out = Value::ofInt(c.style); return true;
    case ATTR_CONSTANT_NAME: *out = Value::ofText(c.constantName); return true;
    case ATTR_CALLBACK_DATA: *out = Value::ofPtr(c.callbackData); return true;
    case ATTR_CALLBACK_NAME: *out = Value::ofText(c.callbackName); return true;
    case ATTR_CALLBACK_FUNCTION_POINTER:
      *out = Value::ofPtr(reinterpret_cast<void *>(c.callback));
      return true;
    case ATTR_STRING_TEXT_LENGTH: *out = Value::ofInt(static_cast<long long>(c.value.s.size())); return true;
    case ATTR_TOTAL_LINES: {
      // A trailing newline ends the last line and starts no new one: "a\nb" and "a\nb\n" both give
      // 2, "\n" gives 1 and an empty text 0.
      long long n = c.value.s.empty() ? 0 : 1;
      for (char ch : c.value.s)
        if (ch == '\n') n++;
      if (!c.value.s.empty() && c.value.s.back() == '\n') n--;
      *out = Value::ofInt(n);
      return true;
    }
    case ATTR_DFLT_VALUE: *out = c.defaultValue; return true;
    case ATTR_LABEL_TEXT:
      // A text message's label is its text.
      if (c.style != CTRL_TEXT_MSG) break;
      *out = Value::ofText(c.value.s);
      return true;
    case ATTR_CTRL_INDEX: *out = Value::ofInt(c.index); return true;
    // 0 means there is no next control: this one is last in the tab order, or its panel is not
    // found.
    case ATTR_NEXT_CTRL: {
      Panel *p = find_panel(c.panel);
      *out = Value::ofInt(0);
      if (p)
        for (size_t k = 0; k < p->tabOrder.size(); k++)
          if (p->tabOrder[k] == c.id && k + 1 < p->tabOrder.size()) *out = Value::ofInt(p->tabOrder[k + 1]);
      return true;
    }
    case ATTR_CTRL_TAB_POSITION:
    // The position is the index in the panel's list. 0 is the first place, but also the answer
    // when the panel or the control is not found.
    case ATTR_ZPLANE_POSITION: {
      Panel *p = find_panel(c.panel);
      *out = Value::ofInt(0);
      if (p) {
        const auto &order = attribute == ATTR_CTRL_TAB_POSITION ? p->tabOrder : p->ctrlZOrder;
        for (size_t k = 0; k < order.size(); k++)
          if (order[k] == c.id) *out = Value::ofInt(static_cast<long long>(k));
      }
      return true;
    }
    default: break;
  }
  if (stored != c.attrs.end()) {
    *out = stored->second;
    return true;
  }
  int h, w;
  switch (attribute) {
    case ATTR_HEIGHT:
    case ATTR_WIDTH:
      default_size(c.style, &h, &w);
      // Unless ATTR_SIZE_TO_TEXT is stored as 0, a text message without a stored size is measured
      // anew on every read, so its size follows its text.
      if (c.style == CTRL_TEXT_MSG && stored_int(c, ATTR_SIZE_TO_TEXT, 1))
        text_extent(c.value.s, pointSize, stored_int(c, ATTR_TEXT_BOLD, 0), &h, &w);
      *out = Value::ofInt(attribute == ATTR_HEIGHT ? h : w);
      return true;
    case ATTR_VISIBLE: case ATTR_ENABLED: case ATTR_SIZE_TO_TEXT: case ATTR_SHOW_INCDEC_ARROWS:
      *out = Value::ofInt(1);
      return true;
    case ATTR_LABEL_VISIBLE:
      *out = Value::ofInt(has_separate_label(c.style) ? 1 : 0);
      return true;
    case ATTR_CTRL_MODE:
      *out = Value::ofInt(c.style == CTRL_TEXT_MSG || c.style == CTRL_LED || c.style == CTRL_METER ||
                                  c.style == CTRL_DECORATION
                              ? VAL_INDICATOR
                              : VAL_HOT);
      return true;
    case ATTR_LABEL_TEXT: case ATTR_ON_TEXT: case ATTR_OFF_TEXT: case ATTR_IMAGE_FILE:
      *out = Value::ofText("");
      return true;
    case ATTR_TEXT_FONT: case ATTR_LABEL_FONT: *out = Value::ofText(VAL_DIALOG_META_FONT); return true;
    case ATTR_TEXT_POINT_SIZE: case ATTR_LABEL_POINT_SIZE: *out = Value::ofInt(13); return true;
    case ATTR_TEXT_COLOR: case ATTR_LABEL_COLOR: *out = Value::ofInt(VAL_BLACK); return true;
    case ATTR_TEXT_BGCOLOR: *out = Value::ofInt(c.style == CTRL_TEXT_MSG ? static_cast<int>(VAL_TRANSPARENT) : static_cast<int>(VAL_WHITE)); return true;
    case ATTR_ON_COLOR: *out = Value::ofInt(c.style == CTRL_LED ? VAL_RED : VAL_GREEN); return true;
    case ATTR_OFF_COLOR: *out = Value::ofInt(c.style == CTRL_LED ? 0x400000 : VAL_PANEL_GRAY); return true;
    case ATTR_FILL_COLOR: *out = Value::ofInt(VAL_BLUE); return true;
    case ATTR_FRAME_COLOR: case ATTR_CMD_BUTTON_COLOR: *out = Value::ofInt(VAL_PANEL_GRAY); return true;
    // A numeric control without a stored type is an integer, so set_ctrl_value cuts 2.7 to 2; a
    // meter or slide keeps the fraction.
    case ATTR_DATA_TYPE:
      *out = Value::ofInt(is_text_value_style(c.style) ? VAL_STRING
                          : (c.style == CTRL_METER || c.style == CTRL_SLIDE) ? VAL_DOUBLE
                                                                              : VAL_INTEGER);
      return true;
    case ATTR_INTERVAL: *out = Value::ofDouble(1.0); return true;
    // The limits act on values only while ATTR_CHECK_RANGE is VAL_COERCE_RANGE; see clamp_range.
    case ATTR_MIN_VALUE: *out = Value::ofDouble(c.style == CTRL_NUMERIC ? -1e300 : 0.0); return true;
    case ATTR_MAX_VALUE:
      *out = Value::ofDouble(c.style == CTRL_NUMERIC ? 1e300 : c.style == CTRL_COLOR_NUMERIC ? 0xFFFFFF : 100.0);
      return true;
    case ATTR_INCR_VALUE: *out = Value::ofDouble(1.0); return true;
    case ATTR_PRECISION: *out = Value::ofInt(2); return true;
    case ATTR_FORMAT: *out = Value::ofInt(VAL_FLOATING_PT_FORMAT); return true;
    case ATTR_VISIBLE_LINES: *out = Value::ofInt(list_geometry(c).rows); return true;
    // The division drops an item that fits only in part: 100 / 16 gives 6.
    case ATTR_VISIBLE_ITEMS: *out = Value::ofInt((stored_int(c, ATTR_HEIGHT, 100)) / 16); return true;
    case ATTR_SCROLL_BAR_SIZE: *out = Value::ofInt(17); return true;
    case ATTR_SCROLL_BARS: *out = Value::ofInt(c.style == CTRL_TEXT_BOX ? VAL_VERT_SCROLL_BAR : 0); return true;
    // Without a stored selection the start lies behind the last byte. set_ctrl_value erases the
    // stored one, so a new text puts the start back at its end.
    case ATTR_TEXT_SELECTION_START: *out = Value::ofInt(static_cast<long long>(c.value.s.size())); return true;
    case ATTR_LABEL_HEIGHT: case ATTR_LABEL_WIDTH: {
      Value lt;
      // Asked through attr_get, because the label of a text message comes from its value and not
      // from the stored attributes.
      attr_get(c, ATTR_LABEL_TEXT, &lt);
      text_extent(lt.s, stored_int(c, ATTR_LABEL_POINT_SIZE, 13), stored_int(c, ATTR_LABEL_BOLD, 0), &h, &w);
      *out = Value::ofInt(attribute == ATTR_LABEL_HEIGHT ? h : w);
      return true;
    }
    case ATTR_LABEL_TOP: {
      Value lh;
      // With a one-line label of 13 points, 18 high, a control at top 50 has its label at 50 - 18
      // - 2 = 30.
      attr_get(c, ATTR_LABEL_HEIGHT, &lh);
      // A check box's label stands to its right, centred on the box; the
      // others' above the control.
      if (c.style == CTRL_CHECK_BOX) {
        // A box 15 high at top 50 with a label 18 high gives 50 + (15 - 18) / 2 = 49, as the
        // division cuts -1.5 to -1.
        Value bh;
        attr_get(c, ATTR_HEIGHT, &bh);
        *out = Value::ofInt(stored_int(c, ATTR_TOP, 0) + (bh.asInt() - lh.asInt()) / 2);
      } else {
        *out = Value::ofInt(stored_int(c, ATTR_TOP, 0) - lh.asInt() - 2);
      }
      return true;
    }
    case ATTR_LABEL_LEFT: {
      int left = stored_int(c, ATTR_LEFT, 0);
      if (c.style == CTRL_CHECK_BOX) {
        Value bw;
        attr_get(c, ATTR_WIDTH, &bw);
        // A box at left 10 and 15 wide has its label at 10 + 15 + 5 = 30.
        left += static_cast<int>(bw.asInt()) + 5;
      }
      *out = Value::ofInt(left);
      return true;
    }
    default: break;
  }
  // An attribute without a default of its own reads as the zero of its kind; kind None reads as
  // integer 0.
  const AttrInfo *info = attr_info(attribute);
  if (!info) return false;
  switch (info->kind) {
    case Value::Text: *out = Value::ofText(""); break;
    case Value::Double: *out = Value::ofDouble(0.0); break;
    case Value::Ptr: *out = Value::ofPtr(nullptr); break;
    default: *out = Value::ofInt(0);
  }
  return true;
}

// The limits are doubles, so the lower one is rounded up and the upper one down to keep the result
// inside: with 0.5 to 9.5, 0 becomes 1 and 12 becomes 9. The default limits of a numeric control
// lie beyond the range of long long, so the casts are not reached with them.
static long long clamp_range(const Ctrl &c, long long v) {
  Value mn, mx, mode;
  attr_get(c, ATTR_CHECK_RANGE, &mode);
  if (mode.asInt() != VAL_COERCE_RANGE) return v;
  attr_get(c, ATTR_MIN_VALUE, &mn);
  attr_get(c, ATTR_MAX_VALUE, &mx);
  if (v < mn.asDouble()) v = static_cast<long long>(std::ceil(mn.asDouble()));
  if (v > mx.asDouble()) v = static_cast<long long>(std::floor(mx.asDouble()));
  return v;
}

// The same for doubles, without rounding. In both versions the upper limit is applied last, so it
// wins if the limits cross.
static double clamp_range(const Ctrl &c, double v) {
  Value mn, mx, mode;
  attr_get(c, ATTR_CHECK_RANGE, &mode);
  if (mode.asInt() != VAL_COERCE_RANGE) return v;
  attr_get(c, ATTR_MIN_VALUE, &mn);
  attr_get(c, ATTR_MAX_VALUE, &mx);
  if (v < mn.asDouble()) v = mn.asDouble();
  if (v > mx.asDouble()) v = mx.asDouble();
  return v;
}

static bool is_double_type(int dataType) { return dataType == VAL_DOUBLE || dataType == VAL_FLOAT; }

// Returns 0 or an error, and on an error the control stays as it was. The value's kind is checked
// against the style, then the value is converted to what the control holds.
int set_ctrl_value(Ctrl &c, const Value &v) {
  Value dt;
  attr_get(c, ATTR_DATA_TYPE, &dt);
  switch (c.style) {
    case CTRL_STRING:
    case CTRL_TEXT_MSG:
    case CTRL_TEXT_BOX:
      if (v.kind != Value::Text) return fail(UIEInvalidType, "control %d takes a text value", c.id);
      c.value = v;
      // The old selection refers to the old text. Once erased, the start reads as the end of the
      // new text and the length as 0.
      c.attrs.erase(ATTR_TEXT_SELECTION_START);
      c.attrs.erase(ATTR_TEXT_SELECTION_LENGTH);
      return 0;
    case CTRL_NUMERIC:
    case CTRL_COLOR_NUMERIC:
    case CTRL_METER:
    case CTRL_SLIDE:
      if (v.kind == Value::Text || v.kind == Value::Ptr)
        return fail(UIEInvalidType, "control %d takes a numeric value", c.id);
      c.numericEdit.clear();  // the program's value wins over half-typed digits
      // For integer types a double is cut toward zero before the range is applied: -2.7 becomes
      // -2.
      if (is_double_type(static_cast<int>(dt.i)))
        c.value = Value::ofDouble(clamp_range(c, v.asDouble()));
      else
        c.value = Value::ofInt(clamp_range(c, v.kind == Value::Double ? static_cast<long long>(v.d) : v.i));
      return 0;
    case CTRL_TOGGLE_BUTTON:
    case CTRL_CHECK_BOX:
    case CTRL_BINARY_SWITCH:
    case CTRL_LED:
    case CTRL_PICTURE_BUTTON:
      if (v.kind == Value::Text || v.kind == Value::Ptr)
        return fail(UIEInvalidType, "control %d takes 0 or 1", c.id);
      // Anything but zero counts as on. The test is made on the double, so 0.5 gives 1 and is not
      // cut to 0 first.
      c.value = Value::ofInt(v.asDouble() != 0.0 ? 1 : 0);
      return 0;
    case CTRL_RING:
    case CTRL_LIST_BOX:
    case CTRL_CHECK_LIST:
      // For a list the value picks an item: c.index moves and c.value is left alone. Of several
      // items with an equal value the first is chosen.
      for (size_t k = 0; k < c.items.size(); k++)
        if (c.items[k].value == v) {
          c.index = static_cast<int>(k);
          return 0;
        }
      return fail(UIEValueNotFound, "control %d has no item with value %s", c.id, v.asText().c_str());
    default:
      return fail(UIEInvalidType, "control %d (%s) has no value", c.id, style_name(c.style));
  }
}

// Converts a value to the kind named in the attribute table, or reports why it does not fit. For
// the kinds Int and Double numbers convert into each other, and a double loses its fraction on the
// way to Int; text is never turned into a number.
static int check_kind(int attribute, const Value &v, Value *converted) {
  const AttrInfo *info = attr_info(attribute);
  if (!info) return fail(UIEInvalidAttribute, "attribute %d is unknown", attribute);
  *converted = v;
  switch (info->kind) {
    case Value::Int:
      if (v.kind == Value::Text || v.kind == Value::Ptr)
        return fail(UIEInvalidType, "attribute %s takes a number", info->name);
      *converted = Value::ofInt(v.kind == Value::Double ? static_cast<long long>(v.d) : v.i);
      return 0;
    case Value::Double:
      if (v.kind == Value::Text || v.kind == Value::Ptr)
        return fail(UIEInvalidType, "attribute %s takes a number", info->name);
      *converted = Value::ofDouble(v.asDouble());
      return 0;
    case Value::Text:
      if (v.kind != Value::Text) return fail(UIEInvalidType, "attribute %s takes a text", info->name);
      return 0;
    case Value::Ptr:
      // An integer 0 is accepted as the null pointer, so a callback or its data can be cleared
      // with a plain 0.
      if (v.kind == Value::Int && v.i == 0) *converted = Value::ofPtr(nullptr);
      else if (v.kind != Value::Ptr) return fail(UIEInvalidType, "attribute %s takes a pointer", info->name);
      return 0;
    // Kind None goes through unchecked; attr_set tests defaults and range limits itself.
    default:
      return 0;
  }
}

int attr_set(Ctrl &c, int attribute, const Value &v) {
  if (const StyleHooks *h = style_hooks(c.style)) {
    // The hook answers 0 for done, 1 for an attribute it leaves to the common rules, and another
    // value for an error, which is passed on. A style without a set hook counts as 1.
    int rc = h->set ? h->set(c, attribute, v) : 1;
    // What a style keeps in its extension (a table's first visible row, a
    // graph's axis) is not among the attributes a display compares: the
    // change is told, so the window shows it (a table turned by the wheel).
    if (rc == 0) note_extension_change();
    if (rc != 1) return rc;
  }
  Value cv;
  // This comes before anything is written, so a value of the wrong kind changes nothing. It also
  // stops unknown attributes, which is why attr_info can be used below without a null test.
  int rc = check_kind(attribute, v, &cv);
  if (rc < 0) return rc;
  switch (attribute) {
    case ATTR_CTRL_STYLE: case ATTR_CONSTANT_NAME: case ATTR_STRING_TEXT_LENGTH: case ATTR_TOTAL_LINES:
    case ATTR_NEXT_CTRL: case ATTR_LABEL_HEIGHT:
      return fail(UIEReadOnlyAttribute, "attribute %s cannot be set", attr_info(attribute)->name);
    case ATTR_CALLBACK_DATA: c.callbackData = cv.p; return 0;
    case ATTR_CALLBACK_FUNCTION_POINTER:
      c.callback = reinterpret_cast<CtrlCallbackPtr>(cv.p);
      // The name belonged to the former function. Setting by name, in the next case, keeps
      // function and name in step the other way round.
      c.callbackName.clear();
      return 0;
    case ATTR_CALLBACK_NAME: {
      CtrlCallbackPtr cb = find_ctrl_callback(cv.s);
      // An empty name is accepted without a registered function.
      if (!cb && !cv.s.empty()) return fail(UIECallbackNotFound, "callback \"%s\" is not registered", cv.s.c_str());
      c.callback = cb;
      c.callbackName = cv.s;
      return 0;
    }
    // Only the default is stored; the current value does not change and no range is applied. Lists
    // take text or number, as their items can hold either.
    case ATTR_DFLT_VALUE:
      if (is_text_value_style(c.style)) {
        if (v.kind != Value::Text) return fail(UIEInvalidType, "default of control %d is a text", c.id);
        c.defaultValue = v;
      } else {
        if (v.kind == Value::Text && !is_list_style(c.style))
          return fail(UIEInvalidType, "default of control %d is a number", c.id);
        c.defaultValue = v;
      }
      return 0;
    case ATTR_CTRL_INDEX:
      // An empty list refuses every index, including 0.
      if (cv.i < 0 || cv.i >= static_cast<long long>(c.items.size()))
        return fail(UIEIndexOutOfRange, "index %lld outside the %zu items", cv.i, c.items.size());
      c.index = static_cast<int>(cv.i);
      return 0;
    case ATTR_CTRL_TAB_POSITION:
    case ATTR_ZPLANE_POSITION: {
      // Positions are unique: the control moves there and the others close up.
      Panel *p = find_panel(c.panel);
      if (!p) return UIEInvalidPanel;
      auto &order = attribute == ATTR_CTRL_TAB_POSITION ? p->tabOrder : p->ctrlZOrder;
      // The control is taken out first, so the new position counts among the others: moving 7 to
      // position 1 in 7, 8, 9 leaves 8, 9 and then gives 8, 7, 9. A negative position means the
      // front and one past the end means the end.
      for (auto it = order.begin(); it != order.end(); ++it)
        if (*it == c.id) {
          order.erase(it);
          break;
        }
      size_t pos = cv.i < 0 ? 0 : std::min(static_cast<size_t>(cv.i), order.size());
      order.insert(order.begin() + static_cast<long>(pos), c.id);
      return 0;
    }
    default: break;
  }
  // The table gives these kind None, so text and pointers are refused here. Storing doubles lets
  // an integer control have limits with fractions.
  if (attribute == ATTR_MIN_VALUE || attribute == ATTR_MAX_VALUE || attribute == ATTR_INCR_VALUE) {
    if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "range limits are numbers");
    cv = Value::ofDouble(v.asDouble());
  }
  if (attribute == ATTR_HEIGHT || attribute == ATTR_WIDTH) {
    if (cv.i < 0) return fail(UIEInvalidAttributeValue, "control size %lld is negative", cv.i);
  }
  // attr_get reads the label of a text message from its value, so the text must go there as well
  // as into the stored attributes.
  if (attribute == ATTR_LABEL_TEXT && c.style == CTRL_TEXT_MSG) c.value = cv;
  if (attribute == ATTR_DATA_TYPE) {
    if (cv.i < VAL_CHAR || cv.i > VAL_UNSIGNED_CHAR) return fail(UIEInvalidAttributeValue, "data type %lld", cv.i);
    bool text = cv.i == VAL_STRING;
    // Text controls accept only VAL_STRING and the others only non-text types; a list may have
    // either.
    if (text != is_text_value_style(c.style) && !is_list_style(c.style))
      return fail(UIEInvalidAttributeValue, "control %d cannot hold data type %lld", c.id, cv.i);
    c.attrs[attribute] = cv;
    // The current value is converted to the new type, cutting a fraction for integer types: 2.7
    // becomes 2. The default is overwritten with the result, so a program must set the default
    // after the data type.
    if (is_numeric_style(c.style)) {
      c.value = is_double_type(static_cast<int>(cv.i)) ? Value::ofDouble(c.value.asDouble())
                                                       : Value::ofInt(static_cast<long long>(c.value.asDouble()));
      c.defaultValue = c.value;
    }
    return 0;
  }
  c.attrs[attribute] = cv;
  // The restart comes after the store, so the control already holds the new interval or enabled
  // state.
  if (attribute == ATTR_INTERVAL || attribute == ATTR_ENABLED) timer_restart(c);
  // Setting the value again pulls it into the new limits: with range coercion on, a value of 50
  // becomes 10 when the maximum is set to 10. Changing ATTR_CHECK_RANGE does not do this, so it
  // takes effect at the next value or limit.
  if ((attribute == ATTR_MIN_VALUE || attribute == ATTR_MAX_VALUE) && c.style == CTRL_NUMERIC &&
      c.value.kind != Value::None)
    set_ctrl_value(c, c.value);
  return 0;
}

// Unlike stored_int this goes through panel_attr_get, so computed values and defaults count.
static int panel_int(const Panel &p, int attribute) {
  Value v;
  panel_attr_get(p, attribute, &v);
  return static_cast<int>(v.asInt());
}

// How far a panel's content reaches past its visible area: child panels with
// their frame and title bar, and controls. What scrolling can bring into view.
static int scroll_range(const Panel &p, bool horizontal) {
  // Starting from 0 makes an empty panel's range 0. Hidden child panels and controls add nothing.
  int extent = 0;
  for (int child : p.children) {
    const Panel *c = find_panel(child);
    if (!c || !c->visible) continue;
    int frame = panel_int(*c, ATTR_FRAME_THICKNESS);
    extent = std::max(extent, horizontal ? panel_int(*c, ATTR_LEFT) + panel_int(*c, ATTR_WIDTH) + frame
                                         : panel_int(*c, ATTR_TOP) + panel_int(*c, ATTR_HEIGHT) + frame);
  }
  for (const auto &kv : p.ctrls) {
    Value pos, size, visible;
    attr_get(*kv.second, ATTR_VISIBLE, &visible);
    if (!visible.asInt()) continue;
    attr_get(*kv.second, horizontal ? ATTR_LEFT : ATTR_TOP, &pos);
    attr_get(*kv.second, horizontal ? ATTR_WIDTH : ATTR_HEIGHT, &size);
    extent = std::max(extent, static_cast<int>(pos.asInt() + size.asInt()));
  }
  // A vertical bar takes from the width and a horizontal one from the height. A panel 400 wide
  // with a vertical bar of 17 shows 383, so content reaching 500 gives a range of 500 - 383 = 117.
  int bars = panel_int(p, ATTR_SCROLL_BARS);
  int barSize = panel_int(p, ATTR_SCROLL_BAR_SIZE);
  int visible = horizontal ? panel_int(p, ATTR_WIDTH) - ((bars & VAL_VERT_SCROLL_BAR) ? barSize : 0)
                           : panel_int(p, ATTR_HEIGHT) - ((bars & VAL_HORIZ_SCROLL_BAR) ? barSize : 0);
  return std::max(0, extent - visible);
}

bool panel_attr_get(const Panel &p, int attribute, Value *out) {
  State &s = state();
  switch (attribute) {
    case ATTR_CONSTANT_NAME: *out = Value::ofText(p.constantName); return true;
    case ATTR_CALLBACK_DATA: *out = Value::ofPtr(p.callbackData); return true;
    case ATTR_CALLBACK_NAME: *out = Value::ofText(p.callbackName); return true;
    case ATTR_CALLBACK_FUNCTION_POINTER: *out = Value::ofPtr(reinterpret_cast<void *>(p.callback)); return true;
    case ATTR_VISIBLE: *out = Value::ofInt(p.visible ? 1 : 0); return true;
    case ATTR_PANEL_PARENT: *out = Value::ofInt(p.parent); return true;
    case ATTR_PANEL_FIRST_CTRL: *out = Value::ofInt(p.tabOrder.empty() ? 0 : p.tabOrder.front()); return true;
    case ATTR_NUM_CTRLS: *out = Value::ofInt(static_cast<long long>(p.ctrls.size())); return true;
    case ATTR_RESOURCE_ID: *out = Value::ofInt(p.resourceId); return true;
    // The number is made from the panel's handle, so it differs from panel to panel: panel 3 gives
    // 0x10003.
    case ATTR_SYSTEM_WINDOW_HANDLE: *out = Value::ofInt(0x10000 + p.handle); return true;
    case ATTR_MENU_HEIGHT: *out = Value::ofInt(p.menuBar ? 21 : 0); return true;
    case ATTR_TOP:
    case ATTR_LEFT: {
      // A window the person moved lies where the window system says.
      const DisplayHooks *d = display();
      int top = 0, left = 0;
      // Only a top-level panel has a window position to ask for. Without a display, or when it
      // gives no answer, the stored or default position is used.
      if (p.parent == 0 && d && d->window_position && d->window_position(p.handle, &top, &left)) {
        *out = Value::ofInt(attribute == ATTR_TOP ? top : left);
        return true;
      }
      break;
    }
    case ATTR_HSCROLL_OFFSET_MAX:
    case ATTR_VSCROLL_OFFSET_MAX: *out = Value::ofInt(scroll_range(p, attribute == ATTR_HSCROLL_OFFSET_MAX)); return true;
    case ATTR_ZPLANE_TO_FRONT: {
      // Hidden panels count too, so the front panel is the one with the highest zOrder of all,
      // shown or not.
      long long top = 0;
      for (const auto &kv : s.panels) top = std::max(top, kv.second->zOrder);
      *out = Value::ofInt(p.zOrder == top ? 1 : 0);
      return true;
    }
    default: break;
  }
  auto it = p.attrs.find(attribute);
  if (it != p.attrs.end()) {
    *out = it->second;
    return true;
  }
  switch (attribute) {
    case ATTR_TITLE: *out = Value::ofText(""); return true;
    case ATTR_TOP: case ATTR_LEFT: *out = Value::ofInt(30); return true;
    case ATTR_HEIGHT: *out = Value::ofInt(300); return true;
    case ATTR_WIDTH: *out = Value::ofInt(400); return true;
    case ATTR_FRAME_THICKNESS: *out = Value::ofInt(4); return true;
    case ATTR_TITLEBAR_THICKNESS: *out = Value::ofInt(22); return true;
    case ATTR_TITLEBAR_VISIBLE: case ATTR_SIZABLE: case ATTR_MOVABLE: case ATTR_MENU_BAR_VISIBLE:
    case ATTR_CLOSE_ITEM_VISIBLE: case ATTR_ACTIVATE_WHEN_CLICKED_ON: case ATTR_HAS_TASKBAR_BUTTON:
      *out = Value::ofInt(1);
      return true;
    case ATTR_BACKCOLOR: *out = Value::ofInt(VAL_PANEL_GRAY); return true;
    case ATTR_SCROLL_BAR_SIZE: *out = Value::ofInt(17); return true;
    default: break;
  }
  // A pointer attribute without a value reads as integer 0 here, where attr_get gives a null
  // pointer.
  const AttrInfo *info = attr_info(attribute);
  if (!info) return false;
  *out = info->kind == Value::Text ? Value::ofText("") : info->kind == Value::Double ? Value::ofDouble(0) : Value::ofInt(0);
  return true;
}

int panel_attr_set(Panel &p, int attribute, const Value &v) {
  Value cv;
  // As in attr_set, unknown attributes and wrong kinds end here before anything is written.
  int rc = check_kind(attribute, v, &cv);
  if (rc < 0) return rc;
  switch (attribute) {
    case ATTR_CONSTANT_NAME: case ATTR_PANEL_PARENT: case ATTR_PANEL_FIRST_CTRL: case ATTR_NUM_CTRLS:
    case ATTR_RESOURCE_ID: case ATTR_SYSTEM_WINDOW_HANDLE: case ATTR_MENU_HEIGHT: case ATTR_HSCROLL_OFFSET_MAX:
    case ATTR_VSCROLL_OFFSET_MAX:
      return fail(UIEReadOnlyAttribute, "panel attribute %s cannot be set", attr_info(attribute)->name);
    case ATTR_CALLBACK_DATA: p.callbackData = cv.p; return 0;
    case ATTR_CALLBACK_FUNCTION_POINTER:
      p.callback = reinterpret_cast<PanelCallbackPtr>(cv.p);
      p.callbackName.clear();
      return 0;
    // Visibility is not stored in attrs: showing and hiding go through the panel functions, whose
    // result is returned.
    case ATTR_VISIBLE: return cv.i ? DisplayPanel(p.handle) : HidePanel(p.handle);
    case ATTR_ZPLANE_TO_FRONT:
      // The next number of the counter shared by the panels puts this one in front. Setting 0 does
      // nothing; it does not send the panel back.
      if (cv.i) p.zOrder = ++state().zCounter;
      return 0;
    case ATTR_HEIGHT: case ATTR_WIDTH:
      if (cv.i < 0) return fail(UIEInvalidAttributeValue, "panel size %lld is negative", cv.i);
      break;
    case ATTR_CLOSE_CTRL:
      // The control must already be in the panel when it is named here; 0 stands for no close
      // control.
      if (cv.i != 0 && !p.ctrls.count(static_cast<int>(cv.i)))
        return fail(UIEInvalidControl, "close control %lld does not exist", cv.i);
      break;
    default: break;
  }
  p.attrs[attribute] = cv;
  return 0;
}

}  // namespace cvi
