// Table-window callbacks. The window's record is the callback data of its
// table control; callbacks return -1 where they consume a click or key so
// that the table control does not act on it too.
#include "table_operations.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "graph_panel_output.h"
#include "shell/custom_memory.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "table_fill.h"
#include "table_panel_ids.h"
#include "table_window.h"

// Serves the event-table window: clicks and keys on the table, its buttons and menus, and the
// appending of rows. A click on a column caption builds sort records and has table() refill the
// cells, which also rewrites the record's order array. Opening a row by double click or Enter
// marks it and calls link_from_table, which goes from the active cell through that order array to
// the record row and requests the linked graphs. The window keeps its record until shut_table
// frees it on the discard event. The sort direction is one variable shared by the windows.
int TableSortDescending = 0;

namespace {

constexpr int kWhite = 0xFFFFFF;
constexpr int kMarkedRow = 0xFFFFC0;
// Records of this file type open no linked graphs; link_from_table still consumes the double
// click.
constexpr int kFileTypeWithoutLink = 15;

// Starts from 0, so a query that sets nothing adds nothing to the pixel sums of the callers.
int ctrl_int(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}


int column_count(int panel) {
  int columns = 0;
  GetNumTableColumns(panel, kTableControl, &columns);
  return columns;
}

// MakeRect takes top, left, height and width, so this covers one row from column 1 over the full
// column count.
void select_row(int panel, int row) { SetTableSelection(panel, kTableControl, MakeRect(row, 1, 1, column_count(panel))); }

// The row the user opens: every cell white again, the row selected and
// yellow, drawn before the linked graphs take their time to load.
void mark_row(int panel, int row) {
  SetTableCellRangeAttribute(panel, kTableControl, MakeRect(1, 1, VAL_TO_EDGE, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR, kWhite);
  select_row(panel, row);
  SetTableCellRangeAttribute(panel, kTableControl, MakeRect(row, 1, 1, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR, kMarkedRow);
  ProcessDrawEvents();
}

// The y coordinate in the panel where the column captions end; link_from_table refuses positions
// up to and including it.
int caption_bottom(int panel) {
  return ctrl_int(panel, kTableControl, ATTR_TOP) + ctrl_int(panel, kTableControl, ATTR_COLUMN_LABELS_HEIGHT);
}

// Computes the new row from the active cell and selects it as a whole. Left and right are
// swallowed because the selection spans the full row. Keys not listed return 0 and stay with the
// control.
int key_press(int panel, int keyCode, int eventData2) {
  Point active{0, 0};
  GetActiveTableCell(panel, kTableControl, &active);
  int rows = 0;
  GetNumTableRows(panel, kTableControl, &rows);
  const int visible = ctrl_int(panel, kTableControl, ATTR_NUM_VISIBLE_ROWS);
  int row = active.y;
  switch (keyCode) {
    case VAL_LEFT_ARROW_VKEY:
    case VAL_RIGHT_ARROW_VKEY: return -1;
    case VAL_UP_ARROW_VKEY:
      if (row > 1) row--;
      break;
    case VAL_DOWN_ARROW_VKEY:
      if (row < rows) row++;
      break;
    case VAL_PAGE_UP_VKEY:
      // Paging is clamped to the table: from row 5 with 20 visible rows, page up gives 1, and page
      // down in a table of 22 rows gives 22.
      row = row - visible < 1 ? 1 : row - visible;
      break;
    case VAL_PAGE_DOWN_VKEY:
      row = row + visible > rows ? rows : row + visible;
      break;
    case VAL_HOME_VKEY: row = 1; break;
    case VAL_END_VKEY: row = rows; break;
    case VAL_ENTER_VKEY:
      if (row > 0) mark_row(panel, row);
      // The key code stands where a mouse click passes its y: link_from_table goes on only if this
      // value is greater than caption_bottom.
      link_from_table(panel, kTableControl, EVENT_LEFT_DOUBLE_CLICK, nullptr, keyCode, eventData2);
      SetActivePanel(panel);
      return -1;
    default: return 0;
  }
  // Row 0 means that there is no active cell, so nothing is selected.
  if (row > 0) select_row(panel, row);
  return -1;
}

// Sort keys by column; texts keep at most the six characters compared.
void build_key(table_datastruct *td, int column, int row, table_sort_record *record) {
  std::memset(record->key, 0, sizeof record->key);
  record->row = row;
  switch (column) {
    case 1: CopyText(record->key, sizeof record->key, table_kind_text(td, row)); break;
    case 2: {
      // The mapped label needs 9 bytes; it is mapped in a copy of its own.
      char label[kTableLabelSize];
      CopyText(label, sizeof label, table_label(td, row));
      W2mapping(label, td->kind_id);
      // table() shows the label mapped in the same way, so rows sort by the text the user sees.
      CopyText(record->key, sizeof record->key, label);
      break;
    }
    // The raw begin is enough: the time base depends on the record's file type and version, not on
    // the row, so raw values and converted times have the same order.
    case 3: std::memcpy(record->key, &td->begin[row], sizeof(double)); break;
    case 4: std::memcpy(record->key, &td->duration[row], sizeof(double)); break;
    case 5: std::memcpy(record->key, &td->value[row], sizeof(float)); break;
    default: {
      // Only the flag bit is kept, so the rows fall into two groups, flagged and not flagged,
      // whatever other bits are set.
      const double flagged = td->flags[row] & kTableFlaggedBit;
      std::memcpy(record->key, &flagged, sizeof(double));
      break;
    }
  }
}

// Adds up column widths from the right edge of the row labels. With labels 20 wide and columns of
// 100 and 80, x = 120 still gives column 1 because the first match wins, and x = 121 gives column
// 2. 0 means that no column was hit.
int column_at(int panel, int x) {
  int edge = ctrl_int(panel, kTableControl, ATTR_ROW_LABELS_WIDTH);
  for (int column = 1; column <= kTableColumns; column++) {
    int width = 0;
    GetTableColumnAttribute(panel, kTableControl, column, ATTR_COLUMN_WIDTH, &width);
    if (x >= edge && x <= edge + width) return column;
    edge += width;
  }
  return 0;
}

// Sorts a list of keys and row numbers; the record's rows stay where they are. The keys are built
// in record order on each click, so an earlier sort has no influence, and qsort promises no order
// among equal keys. Each exit must switch the wait cursor off again.
int column_sort(int panel, int x) {
  SetWaitCursor(1);
  table_datastruct *td = TableWindow_Record(panel);
  const int column = column_at(panel, x);
  if (!td || td->count <= 0 || column == 0) {
    SetWaitCursor(0);
    return 0;
  }
  auto *records = static_cast<table_sort_record *>(std::calloc(static_cast<size_t>(td->count), sizeof(table_sort_record)));
  if (!records) {
    SetWaitCursor(0);
    return 0;
  }
  for (int i = 0; i < td->count; i++) build_key(td, column, i, &records[i]);
  int (*compare)(const void *, const void *) = column <= 2   ? compare_string
                                               : column == 5 ? compare_float
                                                             : compare_double;
  std::qsort(records, static_cast<size_t>(td->count), sizeof(table_sort_record), compare);
  // Flipped before the fill, so the first sort, starting from 0, runs descending. The flag is not
  // tied to a column: a click on another caption flips it too.
  TableSortDescending = !TableSortDescending;
  // Also stores the shown order in td->order, which link_from_table relies on. The records are not
  // needed after the return and can be freed.
  table(panel, td, 0, records, TableSortDescending);
  std::free(records);
  SetWaitCursor(0);
  return 0;
}

int mouse_click(int panel, int control, int event, int y, int x) {
  Point cell{-1, -1};
  GetTableCellFromPoint(panel, control, MakePoint(x, y), &cell);
  // Both coordinates are above zero only on a data cell; other points go on to the caption test
  // below.
  if (cell.x > 0 && cell.y > 0) {
    // The link reads the active cell: it must be the row under the mouse,
    // whatever the table itself does with a click it does not get.
    SetActiveTableCell(panel, control, cell);
    if (event == EVENT_LEFT_CLICK) {
      select_row(panel, cell.y);
    } else {
      mark_row(panel, cell.y);
      link_from_table(panel, control, EVENT_LEFT_DOUBLE_CLICK, nullptr, y, x);
      SetActivePanel(panel);
    }
    return -1;
  }
  // Swallows a double click beside the cells; on a caption it would otherwise sort again and
  // reverse the order the first click had made.
  if (event == EVENT_LEFT_DOUBLE_CLICK) return -1;
  if (y - ctrl_int(panel, control, ATTR_TOP) <= ctrl_int(panel, control, ATTR_COLUMN_LABELS_HEIGHT))
    return column_sort(panel, x);
  return 0;
}

// A nonzero return from get_int counts as no setting and gives 0.
int flicker_line_to_line(void) {
  int value = 0;
  if (get_int("FLICKER_HARM_VERKETTET", 1, &value) != 0) value = 0;
  return value;
}

}  // namespace

// For a key press eventData1 is the key code; for the mouse events the two values are y and x.
int sorttyp(int panel, int control, int event, void *, int eventData1, int eventData2) {
  switch (event) {
    case EVENT_KEYPRESS: return key_press(panel, eventData1, eventData2);
    case EVENT_LEFT_CLICK:
    case EVENT_LEFT_DOUBLE_CLICK: return mouse_click(panel, control, event, eventData1, eventData2);
    default: return 0;
  }
}

// Takes the row from the active cell, not from the mouse position, so callers must have set that
// cell. The y value serves only to refuse the caption area. Refused double clicks return -1, a
// link request returns 0.
int link_from_table(int panel, int, int event, void *, int eventData1, int) {
  if (event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  if (eventData1 <= caption_bottom(panel)) return -1;
  Point active{0, 0};
  GetActiveTableCell(panel, kTableControl, &active);
  table_datastruct *td = TableWindow_Record(panel);
  if (!td || td->filetype == kFileTypeWithoutLink) return -1;
  if (active.y < 1 || active.y > td->count) return -1;
  // Maps the shown row to the record row: after a sort, table row 1 may stand for record row 17.
  // The result is checked before it indexes the other arrays.
  const int r = td->order[active.y - 1];
  if (r < 0 || r >= td->count) return -1;

  char link[32];
  // One label character, a blank and 25 characters of kind identifier make 27, so 32 bytes hold it
  // with the terminator. An empty label puts a blank in front.
  std::snprintf(link, sizeof link, "%1.1s %25.25s", table_label(td, r), table_kind_id(td, r));
  if (std::strncmp(link, "V ", 2) == 0) link[0] = 'U';  // a label beginning with "V" links as a voltage

  int channel = td->channel[r], lineToLine = 0;
  switch (link[0]) {
    // Record kinds count on across the quantities, while link channels start at 1 for each:
    // current kinds 5 to 8 become 1 to 4, and power kinds 9 to 12 do the same below.
    case 'I': channel -= 4; break;
    case 'P': channel -= 8; break;
    case 'U':
      // Kinds 27 to 29 become channels 1 to 3 and kinds 30 to 32 become 5 to 7, both as
      // line-to-line. Kinds 33 and 34 become 1 and 5, with the definition's setting deciding about
      // line-to-line. Kinds 1 to 4 pass unchanged.
      if (channel >= 27 && channel <= 29) {
        channel -= 26;
        lineToLine = 1;
      } else if (channel >= 30 && channel <= 32) {
        channel -= 25;
        lineToLine = 1;
      } else if (channel == 33 || channel == 34) {
        channel = channel == 33 ? 1 : 5;
        lineToLine = flicker_line_to_line();
      }
      break;
    default: break;
  }
  services::process_to_link_from_event(td->begin[r], td->duration[r], link, channel, lineToLine);
  return 0;
}

int table_hold(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int held = 0;
  GetCtrlVal(panel, control, &held);
  if (held) {
    // Holding cannot be undone: the window stays for its lifetime.
    TableForUpdate = 0;
    SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  }
  return 0;
}

// The close button's commit only discards the panel; the record is released on the discard event,
// so the cleanup does not depend on the button.
int shut_table(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) {
    MyDiscardPanel(panel);
  } else if (event == EVENT_DISCARD) {
    services::EventPanelList_DeleteHidePanels();
    int held = 0;
    GetCtrlVal(panel, kTableHold, &held);
    // A held window already cleared TableForUpdate in table_hold. The variable may stand for
    // another window by now, so it is left alone.
    if (!held) TableForUpdate = 0;
    table_datastruct *td = TableWindow_Record(panel);
    if (td) {
      // Cleared first: every control of the window hears the discard.
      SetCtrlAttribute(panel, kTableControl, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
      // A further discard event finds a null record and skips this block, so the record is freed
      // once.
      free_table_datastruct(&td);
    }
  }
  return 0;
}

int sortbegin(int, int, int, void *, int, int) { return 0; }

int clearmark_ereig(int panel, int event, void *, int, int) {
  if (event == EVENT_PANEL_SIZE) EreignisTabelleFormatieren(panel, -1);
  return 0;
}

int PanelMaxSize(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) SetWindowToMaxOrNorm(panel, kTableMaximise, kTableNormalSize, 2);
  return 0;
}

int PanelNormaSize(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) SetWindowToMaxOrNorm(panel, kTableMaximise, kTableNormalSize, 0);
  return 0;
}

int get_table_control_val(void) { return kTableControl; }

void ErrorTable_MenuDimmerCallback(int menuBar, int panel) {
  Rect selection{0, 0, 0, 0};
  GetTableSelection(panel, kTableControl, &selection);
  // A single cell is a selection of 1 by 1 and leaves the copy item dimmed; two cells in either
  // direction enable it.
  const bool several = selection.height > 1 || selection.width > 1;
  SetMenuBarAttribute(menuBar, kTableMenuCopy, ATTR_DIMMED, several ? 0 : 1);
  services::EventPanelList_EnableMenuArrangeWindows(menuBar, panel);
}

void ErrorTableCopySelection(int, int, void *, int panel) {
  Rect selection{0, 0, 0, 0};
  GetTableSelection(panel, kTableControl, &selection);
  // An empty selection leaves the clipboard as it was.
  if (selection.height > 0 && selection.width > 0) ClipboardPutTableVals(panel, kTableControl, selection);
}

void ErrorTableSelectAll(int, int, void *, int panel) {
  int rows = 0;
  GetNumTableRows(panel, kTableControl, &rows);
  SetActiveCtrl(panel, kTableControl);
  // A table without rows has no cell (1, 1) to activate.
  if (rows > 0) SetActiveTableCell(panel, kTableControl, MakePoint(1, 1));
  SetTableSelection(panel, kTableControl, MakeRect(1, 1, rows, column_count(panel)));
}

// These four menu items differ only in the arrangement code, 0 to 3, handed to the same service.
void CascadeHorizontal(int, int, void *, int) { services::EventPanelList_ArangeWindows(0); }
void CascadeVertical(int, int, void *, int) { services::EventPanelList_ArangeWindows(1); }
void TileHorizontal(int, int, void *, int) { services::EventPanelList_ArangeWindows(2); }
void TileVertical(int, int, void *, int) { services::EventPanelList_ArangeWindows(3); }

// Fills free rows only and never grows the record: with capacity 100 and count 98, n = 5 adds two
// rows, drops three and still returns 0. Null arrays give zeros and null texts give empty strings.
// Channel, flags and kind identifier of the new rows are not written.
int table_append(table_datastruct *td, int n, const float *values, const double *durations, const double *begins,
                 const char *text1, const char *text2, const char *unit, const char *kindText) {
  if (!td) return 0;
  char label[64];
  std::snprintf(label, sizeof label, "%s%s", text1 ? text1 : "", text2 ? text2 : "");
  for (int i = 0; i < n && td->count < td->capacity; i++) {
    const int r = td->count;
    td->value[r] = values ? values[i] : 0.0f;
    td->duration[r] = durations ? durations[i] : 0.0;
    td->begin[r] = begins ? begins[i] : 0.0;
    CopyText(table_label(td, r), kTableLabelSize, label);
    CopyText(table_unit(td, r), kTableUnitSize, unit ? unit : "");
    CopyText(table_kind_text(td, r), kTableKindSize, kindText ? kindText : "");
    td->order[r] = r;  // links of unsorted rows read their own row
    td->count++;
  }
  return 0;
}

void Table_RegisterCallbacks(void) {
  ShellServices_RegisterMenuCallbacks();  // the event table's print, save and export items
  static const CviCallbackEntry kCallbacks[] = {
      CVI_CTRL_CALLBACK(sorttyp),
      CVI_CTRL_CALLBACK(table_hold),
      CVI_CTRL_CALLBACK(shut_table),
      CVI_CTRL_CALLBACK(sortbegin),
      CVI_CTRL_CALLBACK(PanelMaxSize),
      CVI_CTRL_CALLBACK(PanelNormaSize),
      CVI_PANEL_CALLBACK(clearmark_ereig),
      CVI_MENU_DIMMER(ErrorTable_MenuDimmerCallback),
      CVI_MENU_CALLBACK(ErrorTableCopySelection),
      CVI_MENU_CALLBACK(ErrorTableSelectAll),
      CVI_MENU_CALLBACK(CascadeHorizontal),
      CVI_MENU_CALLBACK(CascadeVertical),
      CVI_MENU_CALLBACK(TileHorizontal),
      CVI_MENU_CALLBACK(TileVertical),
  };
  // The count follows from the array size, so a further callback needs only its own entry above.
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
}

// Restores the starting direction, so the next caption click sorts descending whatever ran before.
void TableOperations_ResetForTests(void) { TableSortDescending = 0; }
