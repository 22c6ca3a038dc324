// Table controls: rows, columns, cell values and attributes, geometry read
// back by the program, selection and active cell. Rows and columns are 1-based.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cvi_bitmap.h"
#include "cvi_display.h"
#include "cvi_table_model.h"

namespace cvi {

// Each table keeps its state in the control's extension, reached from two sides: hooks that answer
// control attributes, and public functions that programs call. A public call passes through
// with_table, directly or by way of with_cell or with_range, which find the control and check
// positions before a lambda touches the state. The state pairs a list of row lines and a list of
// column lines with a grid of cells stored row by row, and the three must keep matching sizes.
// Geometry helpers work out what is in view from attributes, line sizes and the first visible row
// and column.
TableState *table_state(Ctrl &c) { return dynamic_cast<TableState *>(c.extension.get()); }
const TableState *table_state(const Ctrl &c) { return dynamic_cast<const TableState *>(c.extension.get()); }

// Returns 0 with both pointers set, or a negative code, after which neither may be used: *c can
// already point to a control that is no table. note_extension_change runs on every successful
// lookup, before the caller has done anything, so plain reads trigger it as well as changes.
int lookup_table(int panel, int control, Ctrl **c, TableState **t) {
  Panel *p;
  int rc = lookup_ctrl(panel, control, &p, c);
  if (rc < 0) return rc;
  *t = table_state(**c);
  if (!*t) return fail(UIEInvalidControl, "control %d of panel %d is not a table", control, panel);
  note_extension_change();
  return 0;
}

static int ctrl_int(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

// Hidden labels take no room whatever width is set for them, so the cells then start at x 0. This
// offset and table_cells_top are the origin for both the size and the hit calculations, which
// keeps the two in step.
int table_cells_left(const Ctrl &c) {
  return ctrl_int(c, ATTR_ROW_LABELS_VISIBLE) ? ctrl_int(c, ATTR_ROW_LABELS_WIDTH) : 0;
}

int table_cells_top(const Ctrl &c) {
  return ctrl_int(c, ATTR_COLUMN_LABELS_VISIBLE) ? ctrl_int(c, ATTR_COLUMN_LABELS_HEIGHT) : 0;
}

// A horizontal bar costs height and a vertical one costs width, so this tests the horizontal flag
// and cells_width the vertical one. With height 200, column labels of 20 and a bar of 16, 164
// remain. A small control can give a negative result, which the counting loops take as no room.
static int cells_height(const Ctrl &c) {
  int bars = ctrl_int(c, ATTR_SCROLL_BARS);
  return ctrl_int(c, ATTR_HEIGHT) - table_cells_top(c) - ((bars & VAL_HORIZ_SCROLL_BAR) ? ctrl_int(c, ATTR_SCROLL_BAR_SIZE) : 0);
}

static int cells_width(const Ctrl &c) {
  int bars = ctrl_int(c, ATTR_SCROLL_BARS);
  return ctrl_int(c, ATTR_WIDTH) - table_cells_left(c) - ((bars & VAL_VERT_SCROLL_BAR) ? ctrl_int(c, ATTR_SCROLL_BAR_SIZE) : 0);
}

// Counts only rows that fit whole, starting at the first visible one. With room for 50 and rows of
// 20, room falls to 30, 10 and then -10, so the answer is 2 although part of a third row has
// space. The start index relies on firstVisibleRow being at least 1.
int table_visible_rows(const Ctrl &c) {
  const TableState &t = *table_state(c);
  int room = cells_height(c), n = 0;
  for (size_t r = static_cast<size_t>(t.firstVisibleRow - 1); r < t.rows.size(); r++) {
    room -= t.rows[r].size;
    if (room < 0) break;
    n++;
  }
  return n;
}

int table_visible_columns(const Ctrl &c) {
  const TableState &t = *table_state(c);
  int room = cells_width(c), n = 0;
  for (size_t k = static_cast<size_t>(t.firstVisibleColumn - 1); k < t.columns.size(); k++) {
    // A hidden column neither uses room nor counts, so the result can be smaller than the span of
    // column numbers in view.
    if (!t.columns[k].visible) continue;
    room -= t.columns[k].size;
    if (room < 0) break;
    n++;
  }
  return n;
}

// The last column shown whole (1-based), or the one before the first visible.
static int last_whole_column(const Ctrl &c) {
  const TableState &t = *table_state(c);
  int room = cells_width(c), last = t.firstVisibleColumn - 1;
  for (size_t k = static_cast<size_t>(t.firstVisibleColumn - 1); k < t.columns.size(); k++) {
    if (!t.columns[k].visible) continue;
    room -= t.columns[k].size;
    if (room < 0) break;
    // This records the column number rather than a count, because hidden columns make the two
    // differ. With column 2 hidden and room for two columns from column 1, this gives 3 while
    // table_visible_columns gives 2.
    last = static_cast<int>(k) + 1;
  }
  return last;
}

// How many of the lines fit into room when the last one shows (hidden
// columns take no room), at least one.
static int lines_fitting_at_end(const std::vector<TableLine> &lines, int room) {
  int n = 0;
  // The index is unsigned, so it is tested before it is decremented; a plain k >= 0 test would
  // never end the loop.
  for (size_t k = lines.size(); k-- > 0;) {
    // Hidden lines use no room but still raise n, because the scroll position and the total passed
    // to scroll_bar count them too.
    if (lines[k].visible) room -= lines[k].size;
    if (room < 0) break;
    n++;
  }
  // With lines of 40 and room for 100, two fit. A last line larger than the room would give 0,
  // which is raised to 1, and so is the result for an empty list.
  return std::max(1, n);
}

// Builds both bars from the attributes and the current scroll position. The state holds 1-based
// first lines, while scroll_bar is given 0-based positions, hence the subtractions.
TableScrollBars table_scroll_bars(const Ctrl &c) {
  const TableState &t = *table_state(c);
  TableScrollBars b;
  int bars = ctrl_int(c, ATTR_SCROLL_BARS);
  b.size = ctrl_int(c, ATTR_SCROLL_BAR_SIZE);
  b.vertical = (bars & VAL_VERT_SCROLL_BAR) != 0;
  b.horizontal = (bars & VAL_HORIZ_SCROLL_BAR) != 0;
  // Each bar is shortened by the thickness of the other when both show, so they do not overlap in
  // the corner.
  int height = ctrl_int(c, ATTR_HEIGHT) - (b.horizontal ? b.size : 0);
  int width = ctrl_int(c, ATTR_WIDTH) - (b.vertical ? b.size : 0);
  b.rows = scroll_bar(height, static_cast<int>(t.rows.size()), lines_fitting_at_end(t.rows, cells_height(c)), t.firstVisibleRow - 1);
  b.columns = scroll_bar(width, static_cast<int>(t.columns.size()), lines_fitting_at_end(t.columns, cells_width(c)),
                         t.firstVisibleColumn - 1);
  return b;
}

// Takes x and y relative to the control's top left corner. In the result, 0 means the label strip,
// a positive number is a row or column, and -1 means nothing was hit. The axes are resolved
// separately, so a point beside the last column can still carry a valid row.
Point table_cell_at(const Ctrl &c, int x, int y) {
  const TableState &t = *table_state(c);
  Point cell{-1, -1};
  int left = table_cells_left(c), top = table_cells_top(c);
  // Points on the scroll bars or outside the control end here with both parts at -1. The bounds
  // hold the cell area only, so the loops below need no check for the bars.
  if (x < 0 || y < 0 || x >= left + cells_width(c) || y >= top + cells_height(c)) return cell;
  if (x < left) {
    cell.x = 0;
  } else {
    // The edge runs along the right side of each shown column. With labels 30 wide, columns of 50
    // and first visible column 3, x = 85 passes the edge at 80 and falls before 130, which gives
    // column 4. Columns cut off by the border are hit too, unlike in table_visible_columns.
    int edge = left;
    for (size_t k = static_cast<size_t>(t.firstVisibleColumn - 1); k < t.columns.size(); k++) {
      if (!t.columns[k].visible) continue;
      edge += t.columns[k].size;
      if (x < edge) {
        cell.x = static_cast<int>(k) + 1;
        break;
      }
    }
  }
  if (y < top) {
    cell.y = 0;
  } else {
    int edge = top;
    for (size_t r = static_cast<size_t>(t.firstVisibleRow - 1); r < t.rows.size(); r++) {
      edge += t.rows[r].size;
      if (y < edge) {
        cell.y = static_cast<int>(r) + 1;
        break;
      }
    }
  }
  return cell;
}

// Gives the text form used for reading a cell as text, for the clipboard and for a change of cell
// type. A numeric cell uses its own precision, so 3.14159 with precision 2 becomes "3.14"; an
// integer cell prints without decimals and a picture gives an empty text.
std::string cell_text(const Cell &cell) {
  char buf[64];
  switch (cell.type) {
    case VAL_CELL_NUMERIC: snprintf(buf, sizeof buf, "%.*f", cell.precision, cell.number); return buf;
    case VAL_CELL_INTEGER: snprintf(buf, sizeof buf, "%lld", static_cast<long long>(cell.number)); return buf;
    case VAL_CELL_PICTURE: return "";
    default: return cell.text;
  }
}

// The state must exist from creation on, as table_state finds a table by its extension and
// lookup_table refuses a control without one.
static void created(Ctrl &c) { c.extension = std::make_unique<TableState>(); }

// Returns true when it supplied the value and false to leave the attribute to the caller. Sizes
// and scroll positions come first and are always taken from the state, so they cannot go stale
// against a stored attribute.
static bool get(const Ctrl &c, int attribute, Value *out) {
  const TableState *t = table_state(c);
  if (!t) return false;
  switch (attribute) {
    case ATTR_NUM_ROWS: *out = Value::ofInt(static_cast<long long>(t->rows.size())); return true;
    case ATTR_NUM_COLUMNS: *out = Value::ofInt(static_cast<long long>(t->columns.size())); return true;
    case ATTR_NUM_VISIBLE_ROWS: *out = Value::ofInt(table_visible_rows(c)); return true;
    case ATTR_FIRST_VISIBLE_ROW: *out = Value::ofInt(t->firstVisibleRow); return true;
    case ATTR_FIRST_VISIBLE_COLUMN: *out = Value::ofInt(t->firstVisibleColumn); return true;
    case ATTR_NUM_VISIBLE_COLUMNS: *out = Value::ofInt(table_visible_columns(c)); return true;
    default: break;
  }
  // A value stored on the control wins over the defaults below. Without this check, a label width
  // or color set by the program would read back as the default.
  if (c.attrs.count(attribute)) return false;
  switch (attribute) {
    case ATTR_ROW_LABELS_VISIBLE: case ATTR_COLUMN_LABELS_VISIBLE: *out = Value::ofInt(1); return true;
    case ATTR_ROW_LABELS_WIDTH: *out = Value::ofInt(TABLE_ROW_LABEL_WIDTH); return true;
    case ATTR_COLUMN_LABELS_HEIGHT: *out = Value::ofInt(TABLE_COLUMN_LABEL_HEIGHT); return true;
    case ATTR_TABLE_GRID_COLOR: *out = Value::ofInt(VAL_GRAY); return true;
    case ATTR_TABLE_BGCOLOR: *out = Value::ofInt(VAL_WHITE); return true;
    case ATTR_SCROLL_BARS: *out = Value::ofInt(VAL_BOTH_SCROLL_BARS); return true;
    default: return false;
  }
}

// Returns 0 when the attribute was handled, 1 when it is not one of the table's own, and the
// result of fail when it is refused. Counts are refused because they follow from the line lists;
// rows and columns change through the insert and delete functions.
static int set(Ctrl &c, int attribute, const Value &v) {
  TableState *t = table_state(c);
  if (!t) return 1;
  switch (attribute) {
    case ATTR_NUM_ROWS: case ATTR_NUM_COLUMNS: case ATTR_NUM_VISIBLE_ROWS: case ATTR_NUM_VISIBLE_COLUMNS:
      return fail(UIEReadOnlyAttribute, "table attribute %d cannot be set", attribute);
    case ATTR_FIRST_VISIBLE_ROW: case ATTR_FIRST_VISIBLE_COLUMN: {
      bool row = attribute == ATTR_FIRST_VISIBLE_ROW;
      const char *what = row ? "row" : "column";
      if (v.kind == Value::Text || v.kind == Value::Ptr) return fail(UIEInvalidType, "first visible %s is a number", what);
      size_t n = row ? t->rows.size() : t->columns.size();
      long long k = v.asInt();
      // An empty table still accepts 1, the value keep_inside gives it, so the first visible line
      // is never below 1 and the index computed from it never negative.
      if (k < 1 || k > static_cast<long long>(std::max<size_t>(1, n))) return fail(UIEIndexOutOfRange, "%s %lld of %zu", what, k, n);
      (row ? t->firstVisibleRow : t->firstVisibleColumn) = static_cast<int>(k);
      return 0;
    }
    default: return 1;
  }
}

// The # operator turns the attribute's identifier into its name text, so number and name cannot
// drift apart. The macro is undefined after the table to keep such a short name from spreading.
#define A(id, kind) {id, #id, Value::kind}
static const AttrInfo table_attrs[] = {
    A(ATTR_TABLE_OPTION_1523, Int), A(ATTR_TABLE_OPTION_1524, Int), A(ATTR_TABLE_OPTION_1525, Int),
    A(ATTR_NUM_ROWS, Int), A(ATTR_NUM_COLUMNS, Int), A(ATTR_ROW_LABELS_VISIBLE, Int),
    A(ATTR_COLUMN_LABELS_VISIBLE, Int), A(ATTR_ROW_LABELS_WIDTH, Int), A(ATTR_COLUMN_LABELS_HEIGHT, Int),
    A(ATTR_NUM_VISIBLE_ROWS, Int), A(ATTR_FIRST_VISIBLE_ROW, Int), A(ATTR_TABLE_GRID_COLOR, Int),
    A(ATTR_TABLE_BGCOLOR, Int), A(ATTR_CELL_TYPE, Int), A(ATTR_CELL_JUSTIFY, Int), A(ATTR_CELL_DIMMED, Int),
    A(ATTR_COLUMN_WIDTH, Int), A(ATTR_ROW_HEIGHT, Int), A(ATTR_USE_LABEL_TEXT, Int), A(ATTR_COLUMN_VISIBLE, Int),
    A(ATTR_CELL_PRECISION, Int), A(ATTR_FIRST_VISIBLE_COLUMN, Int), A(ATTR_NUM_VISIBLE_COLUMNS, Int),
};
#undef A

void register_table_style() {
  register_attributes(table_attrs, static_cast<int>(sizeof table_attrs / sizeof table_attrs[0]));
  StyleHooks h;
  h.get = get;
  h.set = set;
  h.created = created;
  // This receives the hooks by address, so it has to come before register_style_hooks, which is
  // handed the finished set.
  table_panel_state_hooks(&h);
  register_style_hooks(CTRL_TABLE, h);
}

}  // namespace cvi

using namespace cvi;

namespace {

// Clamps the selection and the active cell after rows or columns went away.
void keep_inside(TableState &t) {
  // The selection is dropped whole rather than trimmed: one covering rows 4 to 6 disappears when
  // only 5 rows remain. The other positions move to the nearest remaining line, or to 1 in an
  // empty table.
  int rows = static_cast<int>(t.rows.size()), cols = static_cast<int>(t.columns.size());
  if (t.selection.top + t.selection.height - 1 > rows || t.selection.left + t.selection.width - 1 > cols)
    t.selection = Rect{0, 0, 0, 0};
  t.active.y = std::clamp(t.active.y, 1, std::max(1, rows));
  t.active.x = std::clamp(t.active.x, 1, std::max(1, cols));
  t.firstVisibleRow = std::clamp(t.firstVisibleRow, 1, std::max(1, rows));
  t.firstVisibleColumn = std::clamp(t.firstVisibleColumn, 1, std::max(1, cols));
}

// Runs act on the table control and its state, or passes the lookup's failure back.
template <typename Act>
int with_table(int panel, int table, Act act) {
  // The lambda runs only after a successful lookup, so it can use both references without checks.
  // Its return value becomes the result of the public function.
  Ctrl *c;
  TableState *t;
  int rc = lookup_table(panel, table, &c, &t);
  return rc < 0 ? rc : act(*c, *t);
}

// Serves rows and columns alike. Index -1 appends, as does n + 1, and a count of 0 changes
// nothing. Every check comes before the first insertion, so a refused call leaves the lists and
// the grid as they were.
int insert_lines(int panel, int table, int index, int count, int cellType, bool rows) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    if (cellType < VAL_CELL_STRING || cellType > VAL_CELL_INTEGER) return fail(UIEInvalidAttributeValue, "cell type %d", cellType);
    auto &lines = rows ? t.rows : t.columns;
    int n = static_cast<int>(lines.size());
    if (count < 0) return fail(UIEInvalidArgument, "count %d", count);
    if (index == -1) index = n + 1;
    if (index < 1 || index > n + 1) return fail(UIEIndexOutOfRange, "%s %d of %d", rows ? "row" : "column", index, n);
    TableLine line;
    line.size = rows ? TABLE_ROW_HEIGHT : TABLE_COLUMN_WIDTH;
    // The line list and the grid must grow at the same index by the same count, since every later
    // cell access checks the list sizes and then indexes the grid.
    lines.insert(lines.begin() + (index - 1), static_cast<size_t>(count), line);
    Cell cell;
    cell.type = cellType;
    if (rows) {
      // New rows take their width from the column list. That list also grows while there are no
      // rows, so three columns added to an empty table give later rows three cells each.
      t.cells.insert(t.cells.begin() + (index - 1), static_cast<size_t>(count), std::vector<Cell>(t.columns.size(), cell));
    } else {
      // The grid is stored by rows, so a new column means one insertion in each row.
      for (auto &row : t.cells) row.insert(row.begin() + (index - 1), static_cast<size_t>(count), cell);
    }
    return 0;
  });
}

// A negative count deletes from index to the end, and a count that is too large stops there as
// well. With 5 rows, index 4 and count 10, end is 5 and rows 4 and 5 go.
int delete_lines(int panel, int table, int index, int count, bool rows) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    auto &lines = rows ? t.rows : t.columns;
    int n = static_cast<int>(lines.size());
    // Clearing a table that is already empty succeeds whatever the index; without this the range
    // check below would refuse it, as no index is valid when n is 0.
    if (n == 0 && count < 0) return 0;
    if (index < 1 || index > n) return fail(UIEIndexOutOfRange, "%s %d of %d", rows ? "row" : "column", index, n);
    int end = count < 0 ? n : std::min(n, index - 1 + count);
    lines.erase(lines.begin() + (index - 1), lines.begin() + end);
    if (rows) {
      t.cells.erase(t.cells.begin() + (index - 1), t.cells.begin() + end);
    } else {
      for (auto &row : t.cells) row.erase(row.begin() + (index - 1), row.begin() + end);
    }
    // Must follow the erasures, because it measures the positions against the new sizes.
    keep_inside(t);
    return 0;
  });
}

// x is the column and y the row, while the grid is indexed row first. Returns null outside the
// table. The pointer goes into the row's vector, so it must not be kept across an insertion or
// deletion of lines.
Cell *find_cell(TableState &t, Point cell) {
  if (cell.y < 1 || cell.y > static_cast<int>(t.rows.size()) || cell.x < 1 || cell.x > static_cast<int>(t.columns.size()))
    return nullptr;
  return &t.cells[static_cast<size_t>(cell.y - 1)][static_cast<size_t>(cell.x - 1)];
}

// Declared ahead because with_range calls it before its definition further down.
int range_bounds(const TableState &t, Rect r, int *r0, int *r1, int *c0, int *c1);

// Runs act on the rows r0 .. r1 - 1 and columns c0 .. c1 - 1 (0-based) that a
// range covers, or says why it lies outside the cells.
template <typename Act>
int with_range(int panel, int table, Rect range, Act act) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    int r0, r1, c0, c1;
    int rc = range_bounds(t, range, &r0, &r1, &c0, &c1);
    return rc < 0 ? rc : act(t, r0, r1, c0, c1);
  });
}

// Runs act on one cell of the table, or says why there is none.
template <typename Act>
int with_cell(int panel, int table, Point at, Act act) {
  // The lambda gets a cell that is known to exist, so the callers only deal with its type and
  // value.
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    Cell *cell = find_cell(t, at);
    if (!cell) return fail(UIEIndexOutOfRange, "table %d has no cell (%d, %d)", table, at.x, at.y);
    return act(*cell);
  });
}

// The cell's type decides which kind of value is accepted; a mismatch is refused and leaves the
// cell as it was. Nothing converts between text and number here.
int set_cell(Cell &cell, const Value &v) {
  switch (cell.type) {
    case VAL_CELL_STRING:
      if (v.kind != Value::Text) return fail(UIEInvalidType, "text cell takes a text");
      cell.text = v.s;
      return 0;
    case VAL_CELL_NUMERIC:
    case VAL_CELL_INTEGER:
      if (v.kind != Value::Int && v.kind != Value::Double) return fail(UIEInvalidType, "numeric cell takes a number");
      // An integer cell also keeps its value as a double, but cut toward zero first: 2.9 is stored
      // as 2 and -2.9 as -2.
      cell.number = cell.type == VAL_CELL_INTEGER ? static_cast<double>(static_cast<long long>(v.asDouble())) : v.asDouble();
      return 0;
    case VAL_CELL_PICTURE: {
      if (v.kind != Value::Int) return fail(UIEInvalidType, "picture cell takes a bitmap");
      // Zero stands for no picture and empties the cell. It is tested before find_bitmap, so it is
      // not looked up as a bitmap.
      if (v.i == 0) {
        cell.picture = Bitmap();
        return 0;
      }
      const Bitmap *b = find_bitmap(static_cast<int>(v.i));
      if (!b) return fail(UIEInvalidArgument, "bitmap %lld does not exist", v.i);
      // The cell gets a Bitmap of its own by assignment and does not hold the pointer that
      // find_bitmap returned.
      cell.picture = *b;
      return 0;
    }
    default: return fail(UIEInvalidType, "cell type %d", cell.type);
  }
}

int set_val(int panel, int table, Point at, const Value &v) {
  return with_cell(panel, table, at, [&](Cell &cell) { return set_cell(cell, v); });
}

// The rows and columns a range covers, 0-based and exclusive at the end.
int range_bounds(const TableState &t, Rect r, int *r0, int *r1, int *c0, int *c1) {
  // Top 2 with height 3 gives r0 = 1 and r1 = 4, which are rows 2 to 4. VAL_TO_EDGE replaces the
  // end by the number of rows or columns.
  int rows = static_cast<int>(t.rows.size()), cols = static_cast<int>(t.columns.size());
  *r0 = r.top - 1;
  *c0 = r.left - 1;
  *r1 = r.height == VAL_TO_EDGE ? rows : *r0 + r.height;
  *c1 = r.width == VAL_TO_EDGE ? cols : *c0 + r.width;
  // An end equal to its start passes, so an empty range is valid and the loops over it do nothing.
  // The four outputs are written even when the range is refused, so callers must look at the
  // result first.
  if (*r0 < 0 || *c0 < 0 || *r1 > rows || *c1 > cols || *r1 < *r0 || *c1 < *c0)
    return fail(UIEIndexOutOfRange, "cell range (%d, %d, %d, %d) outside the %d x %d cells", r.top, r.left, r.height,
                r.width, rows, cols);
  return 0;
}

}  // namespace

int InsertTableRows(int panel, int table, int index, int count, int cellType) {
  return insert_lines(panel, table, index, count, cellType, true);
}
int InsertTableColumns(int panel, int table, int index, int count, int cellType) {
  return insert_lines(panel, table, index, count, cellType, false);
}
int DeleteTableRows(int panel, int table, int index, int count) { return delete_lines(panel, table, index, count, true); }
int DeleteTableColumns(int panel, int table, int index, int count) {
  return delete_lines(panel, table, index, count, false);
}

int GetNumTableRows(int panel, int table, int *rows) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    *rows = static_cast<int>(t.rows.size());
    return 0;
  });
}

int GetNumTableColumns(int panel, int table, int *columns) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    *columns = static_cast<int>(t.columns.size());
    return 0;
  });
}

int SetTableCellVal(int panel, int table, Point cell, int value) { return set_val(panel, table, cell, Value::ofInt(value)); }
int SetTableCellVal(int panel, int table, Point cell, double value) {
  return set_val(panel, table, cell, Value::ofDouble(value));
}
int SetTableCellVal(int panel, int table, Point cell, const char *value) {
  // A null pointer is stored as an empty text.
  return set_val(panel, table, cell, Value::ofText(value ? value : ""));
}

// A numeric cell loses its decimals here. A picture cell calls add_bitmap on every read and
// returns the resulting number, or 0 when it holds no picture, the same 0 that set_cell takes to
// empty it.
int GetTableCellVal(int panel, int table, Point at, int *value) {
  return with_cell(panel, table, at, [&](Cell &cell) {
    if (cell.type == VAL_CELL_STRING) return fail(UIEInvalidType, "cell (%d, %d) holds a text", at.x, at.y);
    if (cell.type == VAL_CELL_PICTURE) {
      *value = cell.picture.width > 0 ? add_bitmap(cell.picture) : 0;
      return 0;
    }
    *value = static_cast<int>(cell.number);
    return 0;
  });
}

int GetTableCellVal(int panel, int table, Point at, double *value) {
  return with_cell(panel, table, at, [&](Cell &cell) {
    if (cell.type != VAL_CELL_NUMERIC && cell.type != VAL_CELL_INTEGER)
      return fail(UIEInvalidType, "cell (%d, %d) holds no number", at.x, at.y);
    *value = cell.number;
    return 0;
  });
}

int GetTableCellVal(int panel, int table, Point at, char *value) {
  return with_cell(panel, table, at, [&](Cell &cell) {
    strcpy(value, cell_text(cell).c_str());
    return 0;
  });
}

// The cells' common type decides how array is read: pointers to text for string cells, int for
// integer cells and double for numeric ones. The caller must pass the matching element type, as a
// void pointer cannot be checked.
int SetTableCellRangeVals(int panel, int table, Rect range, const void *array, int fillOrder) {
  return with_range(panel, table, range, [&](TableState &t, int r0, int r1, int c0, int c1) {
    if (fillOrder != VAL_ROW_MAJOR && fillOrder != VAL_COLUMN_MAJOR) return fail(UIEInvalidArgument, "fill order %d", fillOrder);
    // The first cell sets the type that all others must share. The whole range is checked before
    // anything is written, so a mixed range is refused with no cell changed. An empty range has no
    // first cell to ask and gets a type that passes.
    int type = r1 > r0 && c1 > c0 ? t.cells[static_cast<size_t>(r0)][static_cast<size_t>(c0)].type : VAL_CELL_STRING;
    for (int r = r0; r < r1; r++)
      for (int k = c0; k < c1; k++)
        if (t.cells[static_cast<size_t>(r)][static_cast<size_t>(k)].type != type)
          return fail(UIEInvalidType, "cell range mixes cell types");
    if (type == VAL_CELL_PICTURE) return fail(UIEInvalidType, "picture cells are set one by one");
    int rows = r1 - r0, cols = c1 - c0;
    for (int r = r0; r < r1; r++)
      for (int k = c0; k < c1; k++) {
        // Offsets count from the range's corner, not the table's. In a range of 2 rows and 3
        // columns, the first cell of the second row is element 3 in row order and element 1 in
        // column order.
        size_t i = static_cast<size_t>(fillOrder == VAL_ROW_MAJOR ? (r - r0) * cols + (k - c0) : (k - c0) * rows + (r - r0));
        Value v = type == VAL_CELL_STRING    ? Value::ofText(static_cast<const char *const *>(array)[i] ? static_cast<const char *const *>(array)[i] : "")
                  : type == VAL_CELL_INTEGER ? Value::ofInt(static_cast<const int *>(array)[i])
                                             : Value::ofDouble(static_cast<const double *>(array)[i]);
        // The result can be ignored, because the value was built to suit the type that every cell
        // in the range was found to have.
        set_cell(t.cells[static_cast<size_t>(r)][static_cast<size_t>(k)], v);
      }
    return 0;
  });
}

// Uses the same element order as SetTableCellRangeVals. A string or picture cell ends the read
// with an error, and elements stored before it stay in the array.
int GetTableCellRangeVals(int panel, int table, Rect range, void *array, int fillOrder) {
  return with_range(panel, table, range, [&](TableState &t, int r0, int r1, int c0, int c1) {
    int rows = r1 - r0, cols = c1 - c0;
    for (int r = r0; r < r1; r++)
      for (int k = c0; k < c1; k++) {
        const Cell &cell = t.cells[static_cast<size_t>(r)][static_cast<size_t>(k)];
        size_t i = static_cast<size_t>(fillOrder == VAL_ROW_MAJOR ? (r - r0) * cols + (k - c0) : (k - c0) * rows + (r - r0));
        if (cell.type == VAL_CELL_INTEGER)
          static_cast<int *>(array)[i] = static_cast<int>(cell.number);
        else if (cell.type == VAL_CELL_NUMERIC)
          static_cast<double *>(array)[i] = cell.number;
        else
          return fail(UIEInvalidType, "only numeric cells are read as a range");
      }
    return 0;
  });
}

static int cell_attr_set(Cell &cell, int attribute, const Value &v) {
  if (attribute == ATTR_CELL_TYPE) {
    long long type = v.asInt();
    if (type < VAL_CELL_STRING || type > VAL_CELL_INTEGER) return fail(UIEInvalidAttributeValue, "cell type %lld", type);
    if (type != cell.type) {
      // The old text has to be taken before the type changes, since cell_text formats by type. A
      // numeric 7.5 with precision 1 turned into a string cell holds "7.5". The number is left
      // alone, so turning to a numeric type does not parse the text but shows the number the cell
      // already had.
      std::string old = cell_text(cell);
      cell.type = static_cast<int>(type);
      cell.text = cell.type == VAL_CELL_STRING ? old : "";
      if (cell.type != VAL_CELL_PICTURE) cell.picture = Bitmap();
    }
    return 0;
  }
  // Everything apart from the cell type must come as an integer, so the text overloads end here
  // with an error for colors, justification and the like.
  if (v.kind != Value::Int) return fail(UIEInvalidType, "cell attribute %d takes a number", attribute);
  int i = static_cast<int>(v.i);
  switch (attribute) {
    case ATTR_TEXT_BGCOLOR: cell.bgColor = i; return 0;
    case ATTR_TEXT_COLOR: cell.textColor = i; return 0;
    case ATTR_CELL_JUSTIFY:
      if (i < VAL_LEFT_JUSTIFIED || i > VAL_RIGHT_JUSTIFIED) return fail(UIEInvalidAttributeValue, "justification %d", i);
      cell.justify = i;
      return 0;
    case ATTR_CELL_DIMMED: cell.dimmed = i != 0; return 0;
    case ATTR_CELL_PRECISION:
      // The precision goes straight into the format in cell_text, where a negative one would count
      // as missing and print six decimals.
      if (i < 0 || i > 15) return fail(UIEInvalidAttributeValue, "precision %d", i);
      cell.precision = i;
      return 0;
    default: return fail(UIEInvalidAttribute, "cell attribute %d is unknown", attribute);
  }
}

static int cell_attr_get(const Cell &cell, int attribute, int *value) {
  switch (attribute) {
    case ATTR_CELL_TYPE: *value = cell.type; return 0;
    case ATTR_TEXT_BGCOLOR: *value = cell.bgColor; return 0;
    case ATTR_TEXT_COLOR: *value = cell.textColor; return 0;
    case ATTR_CELL_JUSTIFY: *value = cell.justify; return 0;
    case ATTR_CELL_DIMMED: *value = cell.dimmed; return 0;
    case ATTR_CELL_PRECISION: *value = cell.precision; return 0;
    default: return fail(UIEInvalidAttribute, "cell attribute %d is unknown", attribute);
  }
}

int SetTableCellAttribute(int panel, int table, Point at, int attribute, int value) {
  return with_cell(panel, table, at, [&](Cell &cell) { return cell_attr_set(cell, attribute, Value::ofInt(value)); });
}

int SetTableCellAttribute(int panel, int table, Point at, int attribute, const char *value) {
  return with_cell(panel, table, at, [&](Cell &cell) { return cell_attr_set(cell, attribute, Value::ofText(value ? value : "")); });
}

int GetTableCellAttribute(int panel, int table, Point at, int attribute, int *value) {
  return with_cell(panel, table, at, [&](Cell &cell) { return cell_attr_get(cell, attribute, value); });
}

int SetTableCellRangeAttribute(int panel, int table, Rect range, int attribute, int value) {
  return with_range(panel, table, range, [&](TableState &t, int r0, int r1, int c0, int c1) {
    for (int r = r0; r < r1; r++)
      for (int k = c0; k < c1; k++) {
        // Whether this is refused depends on the attribute and value, not on the cell. A refusal
        // therefore comes at the first cell, before any has changed.
        int rc = cell_attr_set(t.cells[static_cast<size_t>(r)][static_cast<size_t>(k)], attribute, Value::ofInt(value));
        if (rc < 0) return rc;
      }
    return 0;
  });
}

// A row or column attribute; ATTR_CELL_TYPE and the cell attributes go to all
// its cells. index -1 means every row or column.
static int line_attr_set(int panel, int table, int index, int attribute, const Value &v, bool rows) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    int rc;
    auto &lines = rows ? t.rows : t.columns;
    int n = static_cast<int>(lines.size());
    if (index != -1 && (index < 1 || index > n)) return fail(UIEIndexOutOfRange, "%s %d of %d", rows ? "row" : "column", index, n);
    // Both cases become one 0-based range with an exclusive end. In an empty table, index -1 gives
    // 0 to 0, so the call succeeds without doing anything.
    int from = index == -1 ? 0 : index - 1, to = index == -1 ? n : index;
    for (int k = from; k < to; k++) {
      TableLine &line = lines[static_cast<size_t>(k)];
      switch (attribute) {
        case ATTR_LABEL_TEXT:
          if (v.kind != Value::Text) return fail(UIEInvalidType, "label is a text");
          line.label = v.s;
          break;
        case ATTR_USE_LABEL_TEXT: line.useLabelText = v.asInt() != 0; break;
        case ATTR_COLUMN_VISIBLE: line.visible = v.asInt() != 0; break;
        case ATTR_COLUMN_WIDTH: case ATTR_ROW_HEIGHT:
          if (v.kind != Value::Int || v.i < 1) return fail(UIEInvalidAttributeValue, "size %s", v.asText().c_str());
          // Both attributes land in the same size field, so this keeps a column width from being
          // set on a row and a row height on a column.
          if ((attribute == ATTR_ROW_HEIGHT) != rows) return fail(UIEInvalidAttribute, "attribute %d", attribute);
          line.size = static_cast<int>(v.i);
          break;
        // Anything that is not a property of the line goes to each of its cells. A line without
        // cells accepts it and keeps nothing, so cells added later do not inherit it.
        default: {
          if (rows)
            for (Cell &cell : t.cells[static_cast<size_t>(k)]) {
              if ((rc = cell_attr_set(cell, attribute, v)) < 0) return rc;
            }
          else
            for (auto &row : t.cells)
              if ((rc = cell_attr_set(row[static_cast<size_t>(k)], attribute, v)) < 0) return rc;
        }
      }
    }
    return 0;
  });
}

static int line_attr_get(int panel, int table, int index, int attribute, Value *out, bool rows) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    auto &lines = rows ? t.rows : t.columns;
    int n = static_cast<int>(lines.size());
    if (index < 1 || index > n) return fail(UIEIndexOutOfRange, "%s %d of %d", rows ? "row" : "column", index, n);
    const TableLine &line = lines[static_cast<size_t>(index - 1)];
    switch (attribute) {
      case ATTR_LABEL_TEXT: *out = Value::ofText(line.label); return 0;
      case ATTR_USE_LABEL_TEXT: *out = Value::ofInt(line.useLabelText); return 0;
      case ATTR_COLUMN_VISIBLE: *out = Value::ofInt(line.visible); return 0;
      case ATTR_COLUMN_WIDTH: case ATTR_ROW_HEIGHT: *out = Value::ofInt(line.size); return 0;
      // A cell attribute is read from the line's first cell, which speaks for the line even if
      // others were set differently later. Index is already known to be valid, so only the other
      // dimension can be empty; it is checked because front() needs an element.
      default: {
        int v = 0;
        if ((rows ? t.columns.empty() : t.rows.empty())) return fail(UIEIndexOutOfRange, "the line has no cells");
        const Cell &cell = rows ? t.cells[static_cast<size_t>(index - 1)].front() : t.cells.front()[static_cast<size_t>(index - 1)];
        int rc = cell_attr_get(cell, attribute, &v);
        *out = Value::ofInt(v);
        return rc;
      }
    }
  });
}

int SetTableColumnAttribute(int panel, int table, int column, int attribute, int value) {
  return line_attr_set(panel, table, column, attribute, Value::ofInt(value), false);
}
int SetTableColumnAttribute(int panel, int table, int column, int attribute, const char *value) {
  return line_attr_set(panel, table, column, attribute, Value::ofText(value ? value : ""), false);
}
int SetTableRowAttribute(int panel, int table, int row, int attribute, int value) {
  return line_attr_set(panel, table, row, attribute, Value::ofInt(value), true);
}
int SetTableRowAttribute(int panel, int table, int row, int attribute, const char *value) {
  return line_attr_set(panel, table, row, attribute, Value::ofText(value ? value : ""), true);
}

template <typename T>
static int line_get(int panel, int table, int index, int attribute, T *value, bool rows) {
  // The value passes through a Value so that one lookup serves both the int and the text
  // overloads; value_out is chosen by the pointer type. After a failed lookup the caller's
  // variable is not touched.
  Value v;
  int rc = line_attr_get(panel, table, index, attribute, &v, rows);
  return rc < 0 ? rc : value_out(v, value, "attribute " + std::to_string(attribute));
}

int GetTableColumnAttribute(int panel, int table, int column, int attribute, int *value) {
  return line_get(panel, table, column, attribute, value, false);
}
int GetTableColumnAttribute(int panel, int table, int column, int attribute, char *value) {
  return line_get(panel, table, column, attribute, value, false);
}
int GetTableRowAttribute(int panel, int table, int row, int attribute, int *value) {
  return line_get(panel, table, row, attribute, value, true);
}
int GetTableRowAttribute(int panel, int table, int row, int attribute, char *value) {
  return line_get(panel, table, row, attribute, value, true);
}

int GetTableSelection(int panel, int table, Rect *selection) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    *selection = t.selection;
    return 0;
  });
}

int SetTableSelection(int panel, int table, Rect selection) {
  return with_table(panel, table, [&](Ctrl &c, TableState &t) {
    // A height or width of zero clears the selection and leaves the active cell where it is. It is
    // handled before range_bounds, so clearing works whatever top and left say.
    if (selection.height == 0 || selection.width == 0) {
      t.selection = Rect{0, 0, 0, 0};
      return 0;
    }
    int r0, r1, c0, c1;
    int rc = range_bounds(t, selection, &r0, &r1, &c0, &c1);
    if (rc < 0) return rc;
    // Stores real sizes in place of VAL_TO_EDGE, because keep_inside adds top and height to find
    // the last row. A selection to the edge therefore does not grow when rows are added later.
    t.selection = Rect{r0 + 1, c0 + 1, r1 - r0, c1 - c0};
    // A selection that leaves the active cell takes it along, into sight: a
    // program that turns the keys into row selections moves through the rows so.
    const bool inside = t.active.y > r0 && t.active.y <= r1 && t.active.x > c0 && t.active.x <= c1;
    // The active cell is 1-based and r0 is 0-based, so r0 = 1 and r1 = 4 cover active rows 2 to 4.
    // Outside them the active cell jumps to the selection's top left corner, and any edit in
    // progress ends.
    if (!inside) {
      t.active = Point{c0 + 1, r0 + 1};
      t.editing = false;
      table_show_active(c);
    }
    return 0;
  });
}

int GetActiveTableCell(int panel, int table, Point *cell) {
  return with_table(panel, table, [&](Ctrl &, TableState &t) {
    *cell = t.active;
    return 0;
  });
}

// Scrolls only as far as needed. With 20 high rows, room for two and row 1 on top, moving to row 5
// stops with row 4 on top. The loop also ends once the cell's row is first, so a row too tall to
// fit whole cannot keep it running. The selection stays as it is.
int SetActiveTableCell(int panel, int table, Point cell) {
  return with_table(panel, table, [&](Ctrl &c, TableState &t) {
    if (!find_cell(t, cell)) return fail(UIEIndexOutOfRange, "table %d has no cell (%d, %d)", table, cell.x, cell.y);
    t.active = cell;
    t.editing = false;  // the program's move wins over a half-typed cell
    // The active cell scrolls into view, down and across.
    if (cell.y < t.firstVisibleRow) t.firstVisibleRow = cell.y;
    while (cell.y >= t.firstVisibleRow + table_visible_rows(c) && t.firstVisibleRow < cell.y) t.firstVisibleRow++;
    // Across, the test uses the last whole column instead of first plus count, because hidden
    // columns would make that sum fall short of the real column number.
    if (cell.x < t.firstVisibleColumn) t.firstVisibleColumn = cell.x;
    while (t.firstVisibleColumn < cell.x && last_whole_column(c) < cell.x) t.firstVisibleColumn++;
    return 0;
  });
}

// The point is in the same coordinates as the control's top and left, which are subtracted first:
// with left at 100, x = 130 becomes 30. A miss is no error; the call succeeds and the cell holds
// -1, or 0 for a label.
int GetTableCellFromPoint(int panel, int table, Point point, Point *cell) {
  return with_table(panel, table, [&](Ctrl &c, TableState &) {
    Value top, left;
    attr_get(c, ATTR_TOP, &top);
    attr_get(c, ATTR_LEFT, &left);
    *cell = table_cell_at(c, point.x - static_cast<int>(left.asInt()), point.y - static_cast<int>(top.asInt()));
    return 0;
  });
}

// Writes tabs between cells and a line end after every row, the last included, so two rows of two
// become "1\t2\r\n3\t4\r\n". A picture cell adds an empty field, which keeps the columns after it
// in place.
int ClipboardPutTableVals(int panel, int table, Rect range) {
  return with_range(panel, table, range, [&](TableState &t, int r0, int r1, int c0, int c1) {
    std::string text;
    for (int r = r0; r < r1; r++) {
      for (int k = c0; k < c1; k++) {
        if (k > c0) text += '\t';
        text += cell_text(t.cells[static_cast<size_t>(r)][static_cast<size_t>(k)]);
      }
      text += "\r\n";
    }
    return ClipboardPutText(text.c_str());
  });
}
