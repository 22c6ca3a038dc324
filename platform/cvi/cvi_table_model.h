// What a table control holds, and its geometry: where rows and columns lie
// in the control, which rows show, and which cell lies under a pixel.
#pragma once

#include <string>
#include <vector>

#include "cvi_bitmap_model.h"
#include "cvi_model.h"
#include "cvi_scroll_bar.h"
#include "cvi_table.h"

namespace cvi {

struct Cell {
  int type = VAL_CELL_STRING;
  std::string text;
  double number = 0.0;
  Bitmap picture;
  int bgColor = VAL_WHITE, textColor = VAL_BLACK, justify = VAL_LEFT_JUSTIFIED, precision = 2;
  bool dimmed = false;
};

struct TableLine {  // a row or a column
  int size = 0;     // height of a row, width of a column
  std::string label;
  bool useLabelText = false, visible = true;
};

struct TableState : CtrlExtension {
  std::vector<std::vector<Cell>> cells;  // [row][column]
  std::vector<TableLine> rows, columns;
  Rect selection{0, 0, 0, 0};
  Rect anchor{0, 0, 0, 0};  // where a drag selection started
  Point active{1, 1};
  int firstVisibleRow = 1, firstVisibleColumn = 1;
  bool dragging = false;
  // Typing into the active cell edits a copy; Enter or a move takes it in,
  // Escape drops it.
  bool editing = false;
  std::string editText;
  std::unique_ptr<CtrlExtension> clone() const override { return std::make_unique<TableState>(*this); }
};

enum { TABLE_ROW_HEIGHT = 20, TABLE_COLUMN_WIDTH = 80, TABLE_ROW_LABEL_WIDTH = 40, TABLE_COLUMN_LABEL_HEIGHT = 20 };

TableState *table_state(Ctrl &c);
const TableState *table_state(const Ctrl &c);
int lookup_table(int panel, int control, Ctrl **c, TableState **t);
// Left edge of the cells and top edge of the first visible row, in control pixels.
int table_cells_left(const Ctrl &c);
int table_cells_top(const Ctrl &c);
int table_visible_rows(const Ctrl &c);
int table_visible_columns(const Ctrl &c);  // visible columns shown whole from the first visible one
// The scroll bars ATTR_SCROLL_BARS asks for, along the control's right and
// bottom edges (the vertical one from its top, the horizontal one from its
// left, each short of the other's corner), shared by the renderer and the
// mouse. A bar's lines are the rows or the columns; as many fit as the
// cells' room holds with the last one shown.
struct TableScrollBars {
  int size = 0;  // thickness
  bool vertical = false, horizontal = false;
  ScrollBar rows, columns;
};
TableScrollBars table_scroll_bars(const Ctrl &c);
// Control pixel -> cell (see GetTableCellFromPoint).
Point table_cell_at(const Ctrl &c, int x, int y);
std::string cell_text(const Cell &cell);
void register_table_style();
// The wheel turned the rows by this many: 1 when the table has rows to
// scroll, 0 when they all show.
int table_wheel(int panel, int control, const Ctrl &c, int rows);
// Scrolls the rows so that the active cell's row shows.
void table_show_active(Ctrl &c);
// A key on a table that no callback swallowed: true when the table used it.
bool table_key(int panel, int control, Ctrl &c, int key);
// Takes a pending cell edit in (the focus or the active cell moves on).
bool table_take_edit(int panel, int control);
void table_panel_state_hooks(StyleHooks *h);

}  // namespace cvi
