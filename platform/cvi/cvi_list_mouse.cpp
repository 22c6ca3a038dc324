// The user's mouse on a list box or a text box: a press on a list row
// selects it (value changed, then commit, as a pick of a ring's item), a
// press on a text box's line puts the caret at that line's start, a press on
// the scroll bar above or below its thumb pages the rows, a drag of the thumb
// moves the rows with the mouse, and the wheel turns them three rows a notch.
#include <algorithm>
#include <cmath>

#include "cvi_input.h"
#include "cvi_list_geometry.h"
#include "cvi_table_model.h"

namespace cvi {

static int ctrl_int(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

int list_first_attribute(const Ctrl &c) {
  return c.style == CTRL_TEXT_BOX ? ATTR_FIRST_VISIBLE_LINE : ATTR_FIRST_VISIBLE_ITEM;
}

int text_column_width(const Ctrl &c) {
  const int size = std::max(1, ctrl_int(c, ATTR_TEXT_POINT_SIZE));
  const bool bold = ctrl_int(c, ATTR_TEXT_BOLD) != 0;
  // A fixed-width face takes 0.6 of its size per character; others about
  // 0.55 on average. A pixel more keeps the last column in sight.
  Value font;
  attr_get(c, ATTR_TEXT_FONT, &font);
  const double share = font.asText() == VAL_EDITOR_META_FONT ? 0.6 : 0.55;
  return static_cast<int>(std::ceil(size * share)) + 1 + (bold ? 1 : 0);
}

ListGeometry list_geometry(const Ctrl &c) {
  ListGeometry g;
  g.top = ctrl_int(c, ATTR_TOP);
  g.left = ctrl_int(c, ATTR_LEFT);
  g.width = ctrl_int(c, ATTR_WIDTH);
  g.height = ctrl_int(c, ATTR_HEIGHT);
  const bool text = c.style == CTRL_TEXT_BOX;
  const int size = ctrl_int(c, ATTR_SCROLL_BAR_SIZE);
  if (!text) {
    g.count = static_cast<int>(c.items.size());
    g.rows = std::max(1, ctrl_int(c, ATTR_VISIBLE_ITEMS));
    g.first = std::clamp(ctrl_int(c, ATTR_FIRST_VISIBLE_ITEM), 0, list_first_limit(g));
    if (g.count > g.rows) g.bar = size;
  } else {
    const std::vector<std::string> lines = text_lines(c.value.s);
    g.count = static_cast<int>(lines.size());
    for (const std::string &l : lines) g.columns = std::max(g.columns, static_cast<int>(l.size()));
    const int bars = ctrl_int(c, ATTR_SCROLL_BARS);
    const int perColumn = text_column_width(c);
    // Each bar takes room from the other's way: two rounds settle which show.
    for (int round = 0; round < 2; round++) {
      g.rows = std::max(1, (g.height - g.hbar) / kListRowHeight);
      g.bar = (bars & VAL_VERT_SCROLL_BAR) && g.count > g.rows ? size : 0;
      g.columnsShown = std::max(1, (g.width - g.bar - 2 * kListTextInset) / perColumn);
      g.hbar = (bars & VAL_HORIZ_SCROLL_BAR) && g.columns > g.columnsShown ? size : 0;
    }
    g.rows = std::max(1, (g.height - g.hbar) / kListRowHeight);
    g.first = std::clamp(ctrl_int(c, ATTR_FIRST_VISIBLE_LINE), 0, list_first_limit(g));
    if (g.hbar) {
      g.firstColumn = std::clamp(ctrl_int(c, ATTR_FIRST_VISIBLE_COLUMN), 0, list_first_column_limit(g));
      g.across = scroll_bar(g.width - g.bar, g.columns, g.columnsShown, g.firstColumn);
    }
  }
  if (g.bar) {
    g.scroll = scroll_bar(g.height - g.hbar, g.count, g.rows, g.first);
    g.thumbLength = g.scroll.thumbLength;
    g.thumbTop = g.scroll.thumbAt;
  }
  return g;
}

int list_first_limit(const ListGeometry &g) { return std::max(0, g.count - g.rows); }
int list_first_column_limit(const ListGeometry &g) { return g.hbar ? std::max(0, g.columns - g.columnsShown) : 0; }

}  // namespace cvi

using namespace cvi;

namespace {

const int kRowsPerWheelNotch = 3;
const int kColumnsPerWheelNotch = 8;

// A thumb being dragged: which bar, and where on the thumb the mouse took it.
struct ThumbDrag {
  int panel = 0, control = 0;
  bool across = false;
  double grip = 0;
};
ThumbDrag g_drag;

bool rows_of_lines(int style) {
  return style == CTRL_LIST_BOX || style == CTRL_CHECK_LIST || style == CTRL_TEXT_BOX;
}

int lookup_list(int panel, int control, Ctrl **c) {
  Panel *p;
  int rc = lookup_ctrl(panel, control, &p, c);
  if (rc < 0) return rc;
  if (!rows_of_lines((*c)->style)) return fail(UIEInvalidType, "control %d is no list box or text box", control);
  return 0;
}

void show_first(int panel, int control, const Ctrl &c, const ListGeometry &g, int first) {
  SetCtrlAttribute(panel, control, list_first_attribute(c), std::clamp(first, 0, list_first_limit(g)));
}

void show_first_column(int panel, int control, const ListGeometry &g, int column) {
  SetCtrlAttribute(panel, control, ATTR_FIRST_VISIBLE_COLUMN, std::clamp(column, 0, list_first_column_limit(g)));
}

// The caret at the start of a text's line (the selection goes).
void caret_to_line(Ctrl &c, int line) {
  const std::vector<std::string> lines = text_lines(c.value.s);
  long long at = 0;
  for (int k = 0; k < line && k < static_cast<int>(lines.size()); k++) at += static_cast<long long>(lines[static_cast<size_t>(k)].size()) + 1;
  c.attrs[ATTR_TEXT_SELECTION_START] = Value::ofInt(std::min<long long>(at, static_cast<long long>(c.value.s.size())));
  c.attrs[ATTR_TEXT_SELECTION_LENGTH] = Value::ofInt(0);
}

}  // namespace

int cvi_input_list_press(int panel, int control, int y, int x) {
  Ctrl *c;
  int rc = lookup_list(panel, control, &c);
  if (rc < 0) return rc;
  rc = cvi_input_mouse_button(panel, 1, y, x);
  if (rc == 0) rc = cvi_input_click(panel, control, y, x);
  if (rc < 0 || !(c = find_ctrl(panel, control))) return rc;
  ListGeometry g = list_geometry(*c);
  int dy = y - g.top, dx = x - g.left;
  if (g.bar && dx >= g.width - g.bar) {
    if (dy >= g.height - g.hbar) return 0;  // the corner between the bars
    int side = scroll_bar_side(g.scroll, dy);
    if (side) show_first(panel, control, *c, g, g.first + side * g.rows);
    else g_drag = ThumbDrag{panel, control, false, dy - g.thumbTop};
    return 0;
  }
  if (g.hbar && dy >= g.height - g.hbar) {
    int side = scroll_bar_side(g.across, dx);
    if (side) show_first_column(panel, control, g, g.firstColumn + side * g.columnsShown);
    else g_drag = ThumbDrag{panel, control, true, dx - g.across.thumbAt};
    return 0;
  }
  int row = g.first + static_cast<int>(std::floor((dy - kListFirstRowOffset) / static_cast<double>(kListRowHeight)));
  if (dy < kListFirstRowOffset || !is_operable(*c)) return 0;
  if (c->style == CTRL_TEXT_BOX) {
    caret_to_line(*c, std::min(row, std::max(0, g.count - 1)));
    return 0;
  }
  if (row >= g.count) return 0;
  return cvi_input_select_index(panel, control, row);
}

int cvi_input_list_drag(int panel, int control, int y, int x) {
  Ctrl *c;
  int rc = lookup_list(panel, control, &c);
  if (rc < 0) return rc;
  if (g_drag.panel == panel && g_drag.control == control) {
    ListGeometry g = list_geometry(*c);
    if (g_drag.across && g.hbar) show_first_column(panel, control, g, scroll_bar_first_for(g.across, x - g.left - g_drag.grip));
    else if (!g_drag.across && g.bar) show_first(panel, control, *c, g, scroll_bar_first_for(g.scroll, y - g.top - g_drag.grip));
  }
  return cvi_input_mouse_move(panel, y, x);
}

int cvi_input_list_release(int panel, int control, int y, int x) {
  g_drag = ThumbDrag{};
  Ctrl *c;
  int rc = lookup_list(panel, control, &c);
  if (rc < 0) return rc;
  return cvi_input_mouse_button(panel, 0, y, x);
}

int cvi_input_wheel(int panel, int control, int notches, int across) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (c->style == CTRL_TABLE) return across ? 0 : table_wheel(panel, control, *c, notches * kRowsPerWheelNotch);
  if (!rows_of_lines(c->style)) return 0;
  const ListGeometry g = list_geometry(*c);
  if (across) {
    if (list_first_column_limit(g) == 0) return 0;
    show_first_column(panel, control, g, g.firstColumn + notches * kColumnsPerWheelNotch);
    return 1;
  }
  if (list_first_limit(g) == 0) return 0;
  show_first(panel, control, *c, g, g.first + notches * kRowsPerWheelNotch);
  return 1;
}
