/*
 * Runs the selection tables from their callback events. A click toggles one row, remembers it and
 * turns on the extended mouse events; the move and button-up events that follow spread that row's
 * state over the selected rows, and the button-up ends the drag. The value column is the actual
 * state, with the picture set to match it, and the caller's flags are read back from it after the
 * event is handled. The bitmaps and the last clicked row are shared by all tables.
 */
#include "selection_table.h"

#include <algorithm>

#include "cvi_bitmap.h"
#include "cvi_table.h"
#include "cvi_userint.h"

namespace {
const char kStateFile[] = "statevlm.dat";
const double kDragPeriod = 0.05;
int check_bitmap = 0;
int x_bitmap = 0;
int last_clicked_row = 0;

void load_pictures(void) {
  // An id above 0 counts as loaded, so a picture that failed to load is tried again at the next
  // event.
  if (check_bitmap <= 0) GetBitmapFromFile("check.ico", &check_bitmap);
  if (x_bitmap <= 0) GetBitmapFromFile("x.ico", &x_bitmap);
}

int row_value(int panel, int table, int column, int row) {
  Point cell = MakePoint(column, row);
  int type = VAL_CELL_NUMERIC;
  GetTableCellAttribute(panel, table, cell, ATTR_CELL_TYPE, &type);
  // The cell type decides which variable receives the value: a double for numeric cells, an int
  // for the others.
  if (type == VAL_CELL_NUMERIC) {
    double value = 0;
    GetTableCellVal(panel, table, cell, &value);
    return value != 0 ? 1 : 0;
  }
  int value = 0;
  GetTableCellVal(panel, table, cell, &value);
  return value != 0 ? 1 : 0;
}

void set_row(int panel, int table, int iconColumn, int valueColumn, int row, int value) {
  Point cell = MakePoint(valueColumn, row);
  int type = VAL_CELL_NUMERIC;
  GetTableCellAttribute(panel, table, cell, ATTR_CELL_TYPE, &type);
  if (type == VAL_CELL_NUMERIC)
    SetTableCellVal(panel, table, cell, static_cast<double>(value));
  else
    SetTableCellVal(panel, table, cell, value);
  int picture = value ? check_bitmap : x_bitmap;
  // Without a loaded bitmap the icon stays as it was, but the value above has already changed.
  if (picture > 0) SetTableCellVal(panel, table, MakePoint(iconColumn, row), picture);
}

bool row_dimmed(int panel, int table, int iconColumn, int row) {
  int dimmed = 0;
  GetTableCellAttribute(panel, table, MakePoint(iconColumn, row), ATTR_CELL_DIMMED, &dimmed);
  return dimmed != 0;
}

int click(int panel, int table, int event, int eventData1, int eventData2, int iconColumn, int valueColumn) {
  Point cell = MakePoint(-1, -1);
  // Event data: the vertical, then the horizontal position.
  if (GetTableCellFromPoint(panel, table, MakePoint(eventData2, eventData1), &cell) < 0) return 0;
  // Only the icon column reacts, and rows count from 1, so row 0 and the preset -1 are ignored.
  if (cell.x != iconColumn || cell.y <= 0) return 0;
  if (!row_dimmed(panel, table, iconColumn, cell.y)) {
    last_clicked_row = cell.y;
    set_row(panel, table, iconColumn, valueColumn, cell.y, row_value(panel, table, valueColumn, cell.y) ? 0 : 1);
    EnableExtendedMouseEvents(panel, table, kDragPeriod);
  }
  // A double click on an icon is reported even when its row is dimmed and was not toggled.
  return event == EVENT_LEFT_DOUBLE_CLICK ? -1 : 0;
}

// The drag's rows take the state of the row where it began.
void spread(int panel, int table, int event, int state, int iconColumn, int valueColumn) {
  Rect selection{};
  GetTableSelection(panel, table, &selection);
  if (selection.height >= 1) {
    // The larger row finds the start in both directions: for rows 2 to 5, a drag begun at row 5
    // reads row 5, and one begun at row 2 reads row 2.
    int anchor = std::max(selection.top, last_clicked_row);
    int value = row_value(panel, table, valueColumn, anchor);
    int last = selection.top + selection.height - 1;
    // Move events repeat during the drag, so rows that already have the value are not written
    // again; dimmed rows keep theirs.
    for (int row = selection.top; row <= last; row++)
      if (!row_dimmed(panel, table, iconColumn, row) && row_value(panel, table, valueColumn, row) != value)
        set_row(panel, table, iconColumn, valueColumn, row, value);
    if (event == EVENT_LEFT_MOUSE_UP) {
      SetActiveTableCell(panel, table, MakePoint(iconColumn, last));
      if (state != kSelectionStateNone) SavePanelState(panel, kStateFile, state);
    }
  }
  // This stands outside the selection test so that releasing the button ends the extended events
  // even when nothing is selected.
  if (event == EVENT_LEFT_MOUSE_UP) DisableExtendedMouseEvents(panel, table);
}
}  // namespace

int ChannelSelectionTable(int panel, int table, int event, int eventData1, int eventData2, short *values, int state,
                          int iconColumn, int valueColumn) {
  load_pictures();
  // Clearing first leaves 0 for days the table has no row for: with 5 rows, the last two flags
  // stay 0.
  if (values) std::fill(values, values + kSelectionDays, static_cast<short>(0));
  int result = 0;
  if (event == EVENT_LEFT_CLICK || event == EVENT_LEFT_DOUBLE_CLICK)
    result = click(panel, table, event, eventData1, eventData2, iconColumn, valueColumn);
  else if (event == EVENT_MOUSE_MOVE || event == EVENT_LEFT_MOUSE_UP)
    spread(panel, table, event, state, iconColumn, valueColumn);
  if (values) {
    int rows = 0;
    GetNumTableRows(panel, table, &rows);
    for (int row = 1; row <= kSelectionDays && row <= rows; row++)
      values[row - 1] = static_cast<short>(row_value(panel, table, valueColumn, row));
  }
  ProcessDrawEvents();
  return result;
}

int ChannelAndDaySelectionTable(int panel, int table, int event, int eventData1, int eventData2, short *values,
                                int state) {
  return ChannelSelectionTable(panel, table, event, eventData1, eventData2, values, state, 1, 3);
}

void SelectionTable_ResetForTests(void) {
  check_bitmap = x_bitmap = 0;
  last_clicked_row = 0;
}
