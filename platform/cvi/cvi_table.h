// Table control of the user-interface run-time: rows and columns of cells
// (text, numbers, pictures), their attributes, the selection, the active cell
// and the cell under a point. Cells are Points with x = column, y = row, both
// 1-based; ranges are Rects of cells (top row, left column, height, width),
// where a height or width of -1 reaches the last row or column.
#pragma once

#include "cvi_graph.h"

enum {
  VAL_CELL_STRING = 0,
  VAL_CELL_NUMERIC = 1,  // double
  VAL_CELL_PICTURE = 2,  // holds a copy of a bitmap
  VAL_CELL_INTEGER = 3,

  VAL_ROW_MAJOR = 0,  // ranges filled row by row
  VAL_COLUMN_MAJOR = 1,

  VAL_LEFT_JUSTIFIED = 0,  // cell justification, always vertically centred
  VAL_CENTER_JUSTIFIED = 1,
  VAL_RIGHT_JUSTIFIED = 2,

  VAL_TO_EDGE = -1,  // range height or width: to the last row or column
};

// Table attributes; the numbered options keep the program's numbers.
enum {
  ATTR_TABLE_OPTION_1523 = 1523,  // user-interaction options: stored and read back
  ATTR_TABLE_OPTION_1524 = 1524,
  ATTR_TABLE_OPTION_1525 = 1525,
  ATTR_NUM_ROWS = 6500,  // read only
  ATTR_NUM_COLUMNS,      // read only
  ATTR_ROW_LABELS_VISIBLE,
  ATTR_COLUMN_LABELS_VISIBLE,
  ATTR_ROW_LABELS_WIDTH,
  ATTR_COLUMN_LABELS_HEIGHT,
  ATTR_NUM_VISIBLE_ROWS,  // read only: rows shown whole
  ATTR_FIRST_VISIBLE_ROW,
  ATTR_TABLE_GRID_COLOR,
  ATTR_TABLE_BGCOLOR,
  // cells, rows and columns
  ATTR_CELL_TYPE,
  ATTR_CELL_JUSTIFY,
  ATTR_CELL_DIMMED,
  ATTR_COLUMN_WIDTH,
  ATTR_ROW_HEIGHT,
  ATTR_USE_LABEL_TEXT,  // rows and columns: show their own label text
  ATTR_COLUMN_VISIBLE,
  ATTR_CELL_PRECISION,
  ATTR_FIRST_VISIBLE_COLUMN,  // the horizontal scroll position
  ATTR_NUM_VISIBLE_COLUMNS,   // read only: visible columns shown whole
  // ATTR_TEXT_COLOR, ATTR_TEXT_BGCOLOR, ATTR_LABEL_TEXT also apply to cells, rows and columns.
};

// index -1 appends; the new cells get cellType.
int InsertTableRows(int panel, int table, int index, int count, int cellType);
int InsertTableColumns(int panel, int table, int index, int count, int cellType);
// count -1 deletes to the end.
int DeleteTableRows(int panel, int table, int index, int count);
int DeleteTableColumns(int panel, int table, int index, int count);
int GetNumTableRows(int panel, int table, int *rows);
int GetNumTableColumns(int panel, int table, int *columns);

// Picture cells take a bitmap handle as int and give a new bitmap handle back.
int SetTableCellVal(int panel, int table, Point cell, int value);
int SetTableCellVal(int panel, int table, Point cell, double value);
int SetTableCellVal(int panel, int table, Point cell, const char *value);
int GetTableCellVal(int panel, int table, Point cell, int *value);
int GetTableCellVal(int panel, int table, Point cell, double *value);
int GetTableCellVal(int panel, int table, Point cell, char *value);
// One array for a rectangle of cells: doubles for numeric cells, ints for
// integer cells, const char * for text cells.
int SetTableCellRangeVals(int panel, int table, Rect range, const void *array, int fillOrder);
int GetTableCellRangeVals(int panel, int table, Rect range, void *array, int fillOrder);

int SetTableCellAttribute(int panel, int table, Point cell, int attribute, int value);
int SetTableCellAttribute(int panel, int table, Point cell, int attribute, const char *value);
int GetTableCellAttribute(int panel, int table, Point cell, int attribute, int *value);
int SetTableCellRangeAttribute(int panel, int table, Rect range, int attribute, int value);
int SetTableColumnAttribute(int panel, int table, int column, int attribute, int value);  // column -1: all
int SetTableColumnAttribute(int panel, int table, int column, int attribute, const char *value);
int GetTableColumnAttribute(int panel, int table, int column, int attribute, int *value);
int GetTableColumnAttribute(int panel, int table, int column, int attribute, char *value);
int SetTableRowAttribute(int panel, int table, int row, int attribute, int value);  // row -1: all
int SetTableRowAttribute(int panel, int table, int row, int attribute, const char *value);
int GetTableRowAttribute(int panel, int table, int row, int attribute, int *value);
int GetTableRowAttribute(int panel, int table, int row, int attribute, char *value);

// An empty selection reads {0, 0, 0, 0}.
int GetTableSelection(int panel, int table, Rect *selection);
int SetTableSelection(int panel, int table, Rect selection);
int GetActiveTableCell(int panel, int table, Point *cell);
int SetActiveTableCell(int panel, int table, Point cell);
// Panel point -> cell. Row 0 is the column-label row and column 0 the
// row-label column; -1 when the point is on no cell (outside the table,
// beyond the last row or column).
int GetTableCellFromPoint(int panel, int table, Point point, Point *cell);

// The values of a range as text on the clipboard: cells separated by tabs,
// rows ended by CR LF.
int ClipboardPutTableVals(int panel, int table, Rect range);
