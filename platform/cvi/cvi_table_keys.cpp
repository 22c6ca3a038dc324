// The user's keys on a table: typing edits the active cell in place (a text
// cell takes any printable character, a number cell only what can make a
// number), Enter takes the edit in and announces it as a commit naming the
// cell, Escape drops it, the arrows take it in and move to the next cell,
// Page Up and Page Down a page of rows, Ctrl+Home and Ctrl+End to the first
// and the last row; the rows shown follow the active cell.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cvi_display.h"
#include "cvi_table_model.h"

namespace cvi {

namespace {

bool editable(const Cell &cell) {
  return !cell.dimmed && (cell.type == VAL_CELL_STRING || cell.type == VAL_CELL_NUMERIC || cell.type == VAL_CELL_INTEGER);
}

bool number_char(int key) {
  return (key >= '0' && key <= '9') || key == '.' || key == '-' || key == '+' || key == 'e' || key == 'E';
}

// Stores the edit in the cell; text that is no number leaves a number cell
// as it was (with a beep, as a numeric control does).
bool take_edit(int panel, int control, TableState &t) {
  if (!t.editing) return false;
  t.editing = false;
  const int row = t.active.y, col = t.active.x;
  Cell &cell = t.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
  if (cell.type == VAL_CELL_STRING) {
    cell.text = t.editText;
  } else {
    char *end = nullptr;
    const double v = std::strtod(t.editText.c_str(), &end);
    if (t.editText.empty() || !end || *end != '\0') {
      log_line("\"%s\" typed into cell (%d, %d) of control %d is no number", t.editText.c_str(), col, row, control);
      state().beeps++;
      return false;
    }
    cell.number = cell.type == VAL_CELL_INTEGER ? static_cast<double>(std::llround(v)) : v;
  }
  dispatch_ctrl_event(panel, control, EVENT_COMMIT, row, col);
  return true;
}

}  // namespace

bool table_take_edit(int panel, int control) {
  Ctrl *c = find_ctrl(panel, control);
  TableState *t = c ? table_state(*c) : nullptr;
  if (!t || !t->editing) return false;
  const int row = t->active.y, col = t->active.x;
  if (row < 1 || row > static_cast<int>(t->rows.size()) || col < 1 || col > static_cast<int>(t->columns.size())) {
    t->editing = false;  // the cell went while it was edited
    return false;
  }
  return take_edit(panel, control, *t);
}

bool table_key(int panel, int control, Ctrl &c, int key) {
  TableState *t = table_state(c);
  if (!t || t->rows.empty() || t->columns.empty()) return false;
  note_extension_change();  // the window shows the edit as it grows
  const int rows = static_cast<int>(t->rows.size()), cols = static_cast<int>(t->columns.size());
  if (t->active.y < 1 || t->active.y > rows || t->active.x < 1 || t->active.x > cols) return false;
  Cell &cell = t->cells[static_cast<size_t>(t->active.y - 1)][static_cast<size_t>(t->active.x - 1)];
  const bool printable = (key & ~0xFF) == 0 && key >= 0x20 && key != 0x7F;
  if (printable) {
    if (!editable(cell) || (cell.type != VAL_CELL_STRING && !number_char(key))) return true;
    if (!t->editing) t->editText.clear();  // typing replaces what the cell showed
    t->editing = true;
    t->editText += static_cast<char>(key);
    return true;
  }
  if (key == VAL_BACKSPACE_VKEY && t->editing) {
    if (!t->editText.empty()) t->editText.pop_back();
    return true;
  }
  if (key == VAL_ESC_VKEY && t->editing) {
    t->editing = false;
    return true;
  }
  if (key == VAL_ENTER_VKEY) return take_edit(panel, control, *t) || true;
  int dRow = key == VAL_UP_ARROW_VKEY ? -1 : key == VAL_DOWN_ARROW_VKEY ? 1 : 0;
  int dCol = key == VAL_LEFT_ARROW_VKEY ? -1 : key == VAL_RIGHT_ARROW_VKEY ? 1 : 0;
  // A page moves by the rows that show, Ctrl+Home and Ctrl+End to the first
  // and the last row; both stop at the table's ends.
  const int page = std::max(1, table_visible_rows(c));
  bool toEnd = false;
  if (key == VAL_PAGE_UP_VKEY) dRow = -page, toEnd = true;
  if (key == VAL_PAGE_DOWN_VKEY) dRow = page, toEnd = true;
  if (key == (VAL_MENUKEY_MODIFIER | VAL_HOME_VKEY)) dRow = -rows, toEnd = true;
  if (key == (VAL_MENUKEY_MODIFIER | VAL_END_VKEY)) dRow = rows, toEnd = true;
  if (dRow == 0 && dCol == 0) return false;
  // The commit's callback may have changed the table: look it up again.
  take_edit(panel, control, *t);
  Ctrl *again = find_ctrl(panel, control);
  TableState *now = again ? table_state(*again) : nullptr;
  if (!now) return true;
  int row = now->active.y + dRow;
  const int col = now->active.x + dCol;
  if (toEnd) row = std::clamp(row, 1, static_cast<int>(now->rows.size()));
  if (row >= 1 && row <= static_cast<int>(now->rows.size()) && col >= 1 && col <= static_cast<int>(now->columns.size())) {
    now->active = Point{col, row};
    now->selection = Rect{row, col, 1, 1};
    table_show_active(*again);
  }
  return true;
}

}  // namespace cvi
