// The user's mouse on a table: a press on a cell makes it active and selects
// it, dragging stretches the selection from there to the cell under the
// mouse, the release ends the drag. The selection is current when the
// extended mouse events of each move are dispatched. A press on a scroll bar
// above or below (left or right of) its thumb pages the rows (columns) by as
// many as show; a press on the thumb takes it, and a drag moves it with the
// rows or columns, as on a list box.
#include <algorithm>

#include "cvi_input.h"
#include "cvi_table_model.h"

using namespace cvi;

namespace {

int ctrl_int(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

Point cell_under(const Ctrl &c, int y, int x) {
  return table_cell_at(c, x - ctrl_int(c, ATTR_LEFT), y - ctrl_int(c, ATTR_TOP));
}

// A thumb being dragged: which bar, and where on the thumb the mouse took it.
struct ThumbDrag {
  int panel = 0, table = 0;
  bool rows = false;
  double grip = 0;
};
ThumbDrag g_drag;

void show_first(int panel, int table, bool rows, const ScrollBar &bar, int first) {
  SetCtrlAttribute(panel, table, rows ? ATTR_FIRST_VISIBLE_ROW : ATTR_FIRST_VISIBLE_COLUMN,
                   std::clamp(first, 0, scroll_bar_limit(bar)) + 1);
}

// A press on one of the table's scroll bars (control pixels): pages or takes
// the thumb; false when the press lies on no bar.
bool press_scroll_bar(int panel, int table, const Ctrl &c, int dy, int dx) {
  TableScrollBars bars = table_scroll_bars(c);
  int width = ctrl_int(c, ATTR_WIDTH), height = ctrl_int(c, ATTR_HEIGHT);
  bool onRows = bars.vertical && dx >= width - bars.size && dx < width && dy >= 0 && dy < bars.rows.length;
  bool onColumns = bars.horizontal && dy >= height - bars.size && dy < height && dx >= 0 && dx < bars.columns.length;
  if (!onRows && !onColumns) return false;
  const ScrollBar &bar = onRows ? bars.rows : bars.columns;
  double at = onRows ? dy : dx;
  int side = scroll_bar_side(bar, at);
  if (side) {
    int page = std::max(1, onRows ? table_visible_rows(c) : table_visible_columns(c));
    show_first(panel, table, onRows, bar, bar.first + side * page);
  } else {
    g_drag = ThumbDrag{panel, table, onRows, at - bar.thumbAt};
  }
  return true;
}

}  // namespace

int cvi_input_table_press(int panel, int table, int y, int x) {
  Ctrl *c;
  TableState *t;
  int rc = lookup_table(panel, table, &c, &t);
  if (rc < 0) return rc;
  rc = cvi_input_mouse_button(panel, 1, y, x);
  if (rc == 0) rc = cvi_input_click(panel, table, y, x);
  if (rc < 0) return rc;
  if (lookup_table(panel, table, &c, &t) < 0) return 0;  // the click's callback closed the table
  if (press_scroll_bar(panel, table, *c, y - ctrl_int(*c, ATTR_TOP), x - ctrl_int(*c, ATTR_LEFT))) {
    t->dragging = false;
    return 0;
  }
  Point cell = cell_under(*c, y, x);
  if (cell.x > 0 && cell.y > 0 && (cell.x != t->active.x || cell.y != t->active.y)) {
    table_take_edit(panel, table);
    if (lookup_table(panel, table, &c, &t) < 0) return 0;  // the commit closed the table
  }
  t->dragging = cell.x > 0 && cell.y > 0 && is_operable(*c);
  if (t->dragging) {
    t->active = cell;
    t->anchor = Rect{cell.y, cell.x, 1, 1};
    t->selection = t->anchor;
  }
  return 0;
}

int cvi_input_table_drag(int panel, int table, int y, int x) {
  Ctrl *c;
  TableState *t;
  int rc = lookup_table(panel, table, &c, &t);
  if (rc < 0) return rc;
  if (g_drag.panel == panel && g_drag.table == table) {
    TableScrollBars bars = table_scroll_bars(*c);
    const ScrollBar &bar = g_drag.rows ? bars.rows : bars.columns;
    double at = g_drag.rows ? y - ctrl_int(*c, ATTR_TOP) : x - ctrl_int(*c, ATTR_LEFT);
    show_first(panel, table, g_drag.rows, bar, scroll_bar_first_for(bar, at - g_drag.grip));
  } else if (t->dragging) {
    Point cell = cell_under(*c, y, x);
    // Off the cells the selection keeps its last extent in that direction.
    int row = cell.y > 0 ? cell.y : t->selection.top == t->anchor.top ? t->anchor.top + t->selection.height - 1 : t->selection.top;
    int col = cell.x > 0 ? cell.x : t->selection.left == t->anchor.left ? t->anchor.left + t->selection.width - 1 : t->selection.left;
    int r0 = std::min(row, t->anchor.top), r1 = std::max(row, t->anchor.top);
    int c0 = std::min(col, t->anchor.left), c1 = std::max(col, t->anchor.left);
    t->selection = Rect{r0, c0, r1 - r0 + 1, c1 - c0 + 1};
  }
  return cvi_input_mouse_move(panel, y, x);
}

int cvi_input_table_release(int panel, int table, int y, int x) {
  Ctrl *c;
  TableState *t;
  int rc = lookup_table(panel, table, &c, &t);
  g_drag = ThumbDrag{};
  if (rc < 0) return rc;
  t->dragging = false;
  return cvi_input_mouse_button(panel, 0, y, x);
}

namespace cvi {

int table_wheel(int panel, int control, const Ctrl &c, int rows) {
  const TableScrollBars bars = table_scroll_bars(c);
  if (scroll_bar_limit(bars.rows) == 0) return 0;
  show_first(panel, control, true, bars.rows, bars.rows.first + rows);
  return 1;
}

void table_show_active(Ctrl &c) {
  TableState *t = table_state(c);
  if (!t || t->active.y < 1 || t->active.y > static_cast<int>(t->rows.size())) return;
  if (t->active.y < t->firstVisibleRow) {
    t->firstVisibleRow = t->active.y;
    return;
  }
  // Down to the active row: the first row moves on until it shows whole.
  while (t->firstVisibleRow < t->active.y && t->firstVisibleRow - 1 + table_visible_rows(c) < t->active.y) t->firstVisibleRow++;
}

}  // namespace cvi
