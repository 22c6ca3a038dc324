// Names and value kinds of the attributes, for type checks and for the
// "Attr.<name>" keys of panel files. Later layers add theirs with
// register_attributes, and the rules of their control styles with
// register_style_hooks.
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

#include "cvi_graph_model.h"
#include "cvi_model.h"
#include "cvi_table_model.h"

namespace cvi {

// Finds attributes and control styles by number or by name, and the rule hooks of a style by its
// number. Attributes are searched first in the fixed array, then among those added at run time.
// The added attributes and the hooks are kept for the whole program in function-local statics.
// Lookups of attributes and hooks first make the drawn controls register, while the register
// functions do not, so they can be called from within that registration.
#define A(id, kind) {id, #id, Value::kind}
// The name is the token itself, so A(ATTR_TOP, Int) becomes the number, the text ATTR_TOP and
// Value::Int. Kind None is for attributes whose value type depends on the control: check_kind
// passes such a value on as it is, and attr_set does its own checks.
static const AttrInfo attrs[] = {
    A(ATTR_FIELD_840, Int), A(ATTR_ON_TEXT, Text), A(ATTR_OFF_TEXT, Text),
    A(ATTR_TOP, Int), A(ATTR_LEFT, Int), A(ATTR_HEIGHT, Int), A(ATTR_WIDTH, Int),
    A(ATTR_VISIBLE, Int), A(ATTR_DIMMED, Int), A(ATTR_CONSTANT_NAME, Text),
    A(ATTR_CALLBACK_DATA, Ptr), A(ATTR_CALLBACK_NAME, Text), A(ATTR_CALLBACK_FUNCTION_POINTER, Ptr),
    A(ATTR_CTRL_MODE, Int), A(ATTR_CTRL_STYLE, Int), A(ATTR_LABEL_TEXT, Text), A(ATTR_LABEL_VISIBLE, Int),
    A(ATTR_LABEL_TOP, Int), A(ATTR_LABEL_LEFT, Int), A(ATTR_LABEL_WIDTH, Int), A(ATTR_LABEL_HEIGHT, Int),
    A(ATTR_LABEL_COLOR, Int), A(ATTR_LABEL_FONT, Text), A(ATTR_LABEL_POINT_SIZE, Int), A(ATTR_LABEL_BOLD, Int), A(ATTR_TEXT_COLOR, Int), A(ATTR_TEXT_BGCOLOR, Int),
    A(ATTR_TEXT_FONT, Text), A(ATTR_TEXT_POINT_SIZE, Int), A(ATTR_TEXT_BOLD, Int), A(ATTR_TEXT_ITALIC, Int),
    A(ATTR_TEXT_UNDERLINE, Int), A(ATTR_TEXT_STRIKEOUT, Int), A(ATTR_ZPLANE_POSITION, Int),
    A(ATTR_SHORTCUT_KEY, Int), A(ATTR_CTRL_TAB_POSITION, Int), A(ATTR_NEXT_CTRL, Int), A(ATTR_DATA_TYPE, Int),
    A(ATTR_DFLT_VALUE, None), A(ATTR_CTRL_INDEX, Int), A(ATTR_FRAME_COLOR, Int), A(ATTR_CMD_BUTTON_COLOR, Int),
    A(ATTR_MAX_ENTRY_LENGTH, Int), A(ATTR_STRING_TEXT_LENGTH, Int), A(ATTR_TEXT_SELECTION_START, Int),
    A(ATTR_TEXT_SELECTION_LENGTH, Int), A(ATTR_VISIBLE_LINES, Int), A(ATTR_FIRST_VISIBLE_LINE, Int),
    A(ATTR_SCROLL_BARS, Int), A(ATTR_SCROLL_BAR_SIZE, Int), A(ATTR_TOTAL_LINES, Int), A(ATTR_WRAP_MODE, Int),
    A(ATTR_SIZE_TO_TEXT, Int), A(ATTR_TEXT_JUSTIFY, Int),
    A(ATTR_MIN_VALUE, None), A(ATTR_MAX_VALUE, None), A(ATTR_INCR_VALUE, None), A(ATTR_CHECK_RANGE, Int),
    A(ATTR_PRECISION, Int), A(ATTR_FORMAT, Int), A(ATTR_SHOW_INCDEC_ARROWS, Int),
    A(ATTR_DFLT_INDEX, Int), A(ATTR_FIRST_VISIBLE_ITEM, Int), A(ATTR_VISIBLE_ITEMS, Int),
    A(ATTR_MENU_HEIGHT_ITEMS, Int), A(ATTR_CHECK_MODE, Int),
    A(ATTR_ON_COLOR, Int), A(ATTR_OFF_COLOR, Int), A(ATTR_IMAGE_FILE, Text), A(ATTR_FILL_COLOR, Int),
    A(ATTR_FIT_MODE, Int), A(ATTR_INTERVAL, Double), A(ATTR_ENABLED, Int),
    A(ATTR_TITLE, Text), A(ATTR_FRAME_THICKNESS, Int), A(ATTR_TITLEBAR_THICKNESS, Int),
    A(ATTR_TITLEBAR_VISIBLE, Int), A(ATTR_FRAME_STYLE, Int), A(ATTR_SIZABLE, Int), A(ATTR_MOVABLE, Int),
    A(ATTR_MENU_HEIGHT, Int), A(ATTR_MENU_BAR_VISIBLE, Int), A(ATTR_BACKCOLOR, Int),
    A(ATTR_ZPLANE_TO_FRONT, Int), A(ATTR_HSCROLL_OFFSET, Int), A(ATTR_VSCROLL_OFFSET, Int),
    A(ATTR_HSCROLL_OFFSET_MAX, Int), A(ATTR_VSCROLL_OFFSET_MAX, Int), A(ATTR_WINDOW_ZOOM, Int),
    A(ATTR_PANEL_PARENT, Int), A(ATTR_CLOSE_CTRL, Int), A(ATTR_CLOSE_ITEM_VISIBLE, Int),
    A(ATTR_PANEL_FIRST_CTRL, Int), A(ATTR_SYSTEM_WINDOW_HANDLE, Int), A(ATTR_ACTIVATE_WHEN_CLICKED_ON, Int),
    A(ATTR_PANEL_MENU_BAR_CONSTANT, Text), A(ATTR_NUM_CTRLS, Int), A(ATTR_RESOURCE_ID, Int),
    A(ATTR_HAS_TASKBAR_BUTTON, Int), A(ATTR_MIN_HEIGHT_FOR_SCALING, Int), A(ATTR_CONFORM_TO_SYSTEM, Int),
};
#undef A

// The vector is built on the first call, so registration works even from the initialiser of
// another static object. Adding entries can move the older ones: do not hold a pointer to an added
// entry across register_attributes.
static std::vector<AttrInfo> &added() {
  static std::vector<AttrInfo> extra;
  return extra;
}

// The drawn controls (graph, strip chart, canvas, table) bring their own
// rules; they are registered before anyone asks for attributes or styles.
static void register_drawn_controls() {
  // The initialiser of a local static runs once, which makes the registration happen once. The two
  // functions must not look up attributes or hooks themselves, since that would enter this
  // initialiser again while it is running.
  static const bool done = (register_graph_styles(), register_table_style(), true);
  (void)done;
}

// An added entry cannot replace a fixed one with the same number or name, because lookups search
// the fixed array first; among added entries the earliest wins.
void register_attributes(const AttrInfo *table, int count) {
  for (int k = 0; k < count; k++) added().push_back(table[k]);
}

// Null means the number is unknown; attr_get then returns false and check_kind reports
// UIEInvalidAttribute.
const AttrInfo *attr_info(int id) {
  register_drawn_controls();
  for (const auto &a : attrs)
    if (a.id == id) return &a;
  for (const auto &a : added())
    if (a.id == id) return &a;
  return nullptr;
}

// The whole name must match, including the ATTR_ prefix, but case does not matter: attr_top finds
// ATTR_TOP.
const AttrInfo *attr_by_name(const std::string &name) {
  register_drawn_controls();
  for (const auto &a : attrs)
    if (strcasecmp(a.name, name.c_str()) == 0) return &a;
  for (const auto &a : added())
    if (strcasecmp(a.name, name.c_str()) == 0) return &a;
  return nullptr;
}

static std::map<int, StyleHooks> &hooks() {
  static std::map<int, StyleHooks> h;
  return h;
}

// A second registration for the same style replaces the first.
void register_style_hooks(int style, const StyleHooks &h) { hooks()[style] = h; }

// Null means the style has no rules of its own and the common ones apply. Map entries do not move,
// so the pointer stays good when other styles register later.
const StyleHooks *style_hooks(int style) {
  register_drawn_controls();
  auto it = hooks().find(style);
  return it == hooks().end() ? nullptr : &it->second;
}

static const struct {
  int style;
  const char *name;
} styles[] = {
    {CTRL_NUMERIC, "Numeric"},       {CTRL_COLOR_NUMERIC, "ColorNumeric"},       {CTRL_STRING, "String"},         {CTRL_TEXT_MSG, "TextMessage"},
    {CTRL_TEXT_BOX, "TextBox"},      {CTRL_COMMAND_BUTTON, "CommandButton"},
    {CTRL_TOGGLE_BUTTON, "ToggleButton"}, {CTRL_CHECK_BOX, "CheckBox"}, {CTRL_BINARY_SWITCH, "BinarySwitch"},
    {CTRL_RING, "Ring"},             {CTRL_LIST_BOX, "ListBox"},      {CTRL_CHECK_LIST, "CheckList"},
    {CTRL_LED, "LED"},               {CTRL_METER, "Meter"},           {CTRL_PICTURE, "Picture"},
    {CTRL_DECORATION, "Decoration"}, {CTRL_TIMER, "Timer"},           {CTRL_SLIDE, "Slide"},
    {CTRL_PICTURE_BUTTON, "PictureButton"}, {CTRL_GRAPH, "Graph"},    {CTRL_STRIP_CHART, "StripChart"},
    {CTRL_TABLE, "Table"},           {CTRL_CANVAS, "Canvas"},
};

// Case is ignored, and 0 is the answer for an unknown name.
int style_by_name(const std::string &name) {
  for (const auto &s : styles)
    if (strcasecmp(s.name, name.c_str()) == 0) return s.style;
  return 0;
}

// Null for a style that is not in the table.
const char *style_name(int style) {
  for (const auto &s : styles)
    if (s.style == style) return s.name;
  return nullptr;
}

}  // namespace cvi
