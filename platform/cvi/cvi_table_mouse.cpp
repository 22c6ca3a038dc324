// The user's mouse on a table: a press on a cell makes it active and selects
// it, dragging stretches the selection from there to the cell under the
// mouse, the release ends the drag. The selection is current when the
// extended mouse events of each move are dispatched.
#include <algorithm>

#include "cvi_graph_testdriver.h"
#include "cvi_table_model.h"
#include "cvi_testdriver.h"

using namespace cvi;

static Point cell_under(const Ctrl &c, int y, int x) {
  Value top, left;
  attr_get(c, ATTR_TOP, &top);
  attr_get(c, ATTR_LEFT, &left);
  return table_cell_at(c, x - static_cast<int>(left.asInt()), y - static_cast<int>(top.asInt()));
}

int cvi_test_table_press(int panel, int table, int y, int x) {
  Ctrl *c;
  TableState *t;
  int rc = lookup_table(panel, table, &c, &t);
  if (rc < 0) return rc;
  rc = cvi_test_mouse_button(panel, 1, y, x);
  if (rc == 0) rc = cvi_test_click(panel, table, y, x);
  if (rc < 0) return rc;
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

int cvi_test_table_drag(int panel, int table, int y, int x) {
  Ctrl *c;
  TableState *t;
  int rc = lookup_table(panel, table, &c, &t);
  if (rc < 0) return rc;
  if (t->dragging) {
    Point cell = cell_under(*c, y, x);
    // Off the cells the selection keeps its last extent in that direction.
    int row = cell.y > 0 ? cell.y : t->selection.top == t->anchor.top ? t->anchor.top + t->selection.height - 1 : t->selection.top;
    int col = cell.x > 0 ? cell.x : t->selection.left == t->anchor.left ? t->anchor.left + t->selection.width - 1 : t->selection.left;
    int r0 = std::min(row, t->anchor.top), r1 = std::max(row, t->anchor.top);
    int c0 = std::min(col, t->anchor.left), c1 = std::max(col, t->anchor.left);
    t->selection = Rect{r0, c0, r1 - r0 + 1, c1 - c0 + 1};
  }
  return cvi_test_mouse_move(panel, y, x);
}

int cvi_test_table_release(int panel, int table, int y, int x) {
  Ctrl *c;
  TableState *t;
  int rc = lookup_table(panel, table, &c, &t);
  if (rc < 0) return rc;
  t->dragging = false;
  return cvi_test_mouse_button(panel, 0, y, x);
}
