// The user's mouse on a list box: a press on a row selects it (value
// changed, then commit, as a pick of a ring's item), a press on the scroll
// bar above or below its thumb pages the rows, and a drag of the thumb moves
// the rows with the mouse. The first visible item is ATTR_FIRST_VISIBLE_ITEM.
#include <algorithm>
#include <cmath>

#include "cvi_graph_testdriver.h"
#include "cvi_list_geometry.h"
#include "cvi_testdriver.h"

namespace cvi {

static int ctrl_int(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

ListGeometry list_geometry(const Ctrl &c) {
  ListGeometry g;
  g.top = ctrl_int(c, ATTR_TOP);
  g.left = ctrl_int(c, ATTR_LEFT);
  g.width = ctrl_int(c, ATTR_WIDTH);
  g.height = ctrl_int(c, ATTR_HEIGHT);
  g.count = static_cast<int>(c.items.size());
  g.rows = std::max(1, ctrl_int(c, ATTR_VISIBLE_ITEMS));
  g.first = std::clamp(ctrl_int(c, ATTR_FIRST_VISIBLE_ITEM), 0, list_first_limit(g));
  if (g.count > g.rows) {
    g.bar = ctrl_int(c, ATTR_SCROLL_BAR_SIZE);
    g.scroll = scroll_bar(g.height, g.count, g.rows, g.first);
    g.thumbLength = g.scroll.thumbLength;
    g.thumbTop = g.scroll.thumbAt;
  }
  return g;
}

int list_first_limit(const ListGeometry &g) { return std::max(0, g.count - g.rows); }

}  // namespace cvi

using namespace cvi;

namespace {

// A thumb being dragged: where on the thumb the mouse took it.
struct ThumbDrag {
  int panel = 0, control = 0;
  double grip = 0;
};
ThumbDrag g_drag;

int lookup_list(int panel, int control, Ctrl **c) {
  Panel *p;
  int rc = lookup_ctrl(panel, control, &p, c);
  if (rc < 0) return rc;
  if (!is_list_style((*c)->style) || (*c)->style == CTRL_RING) return fail(UIEInvalidType, "control %d is no list box", control);
  return 0;
}

void show_first(int panel, int control, const ListGeometry &g, int first) {
  SetCtrlAttribute(panel, control, ATTR_FIRST_VISIBLE_ITEM, std::clamp(first, 0, list_first_limit(g)));
}

}  // namespace

int cvi_test_list_press(int panel, int control, int y, int x) {
  Ctrl *c;
  int rc = lookup_list(panel, control, &c);
  if (rc < 0) return rc;
  rc = cvi_test_mouse_button(panel, 1, y, x);
  if (rc == 0) rc = cvi_test_click(panel, control, y, x);
  if (rc < 0 || !(c = find_ctrl(panel, control))) return rc;
  ListGeometry g = list_geometry(*c);
  int dy = y - g.top, dx = x - g.left;
  if (g.bar && dx >= g.width - g.bar) {
    int side = scroll_bar_side(g.scroll, dy);
    if (side) show_first(panel, control, g, g.first + side * g.rows);
    else g_drag = ThumbDrag{panel, control, dy - g.thumbTop};
    return 0;
  }
  int row = g.first + static_cast<int>(std::floor((dy - kListFirstRowOffset) / static_cast<double>(kListRowHeight)));
  if (dy < kListFirstRowOffset || row >= g.count || !is_operable(*c)) return 0;
  return cvi_test_select_index(panel, control, row);
}

int cvi_test_list_drag(int panel, int control, int y, int x) {
  Ctrl *c;
  int rc = lookup_list(panel, control, &c);
  if (rc < 0) return rc;
  if (g_drag.panel == panel && g_drag.control == control) {
    ListGeometry g = list_geometry(*c);
    if (g.bar) show_first(panel, control, g, scroll_bar_first_for(g.scroll, y - g.top - g_drag.grip));
  }
  return cvi_test_mouse_move(panel, y, x);
}

int cvi_test_list_release(int panel, int control, int y, int x) {
  g_drag = ThumbDrag{};
  Ctrl *c;
  int rc = lookup_list(panel, control, &c);
  if (rc < 0) return rc;
  return cvi_test_mouse_button(panel, 0, y, x);
}
