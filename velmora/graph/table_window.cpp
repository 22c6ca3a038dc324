// Opening, captioning and laying out an event-table window. The panel
// collection grows a window by its menu bar's excess over 21 pixels when it
// is displayed, so a window that takes a replaced window's place is made
// that much lower first.
#include "table_window.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "cvi_table.h"
#include "cvi_userint.h"
#include "shell/custom_naming.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "table_fill.h"
#include "table_operations.h"
#include "table_panel_ids.h"

// Panel of the window that the next newly opened table replaces; 0 means none. DisplayTable sets
// it to the latest window.
int TableForUpdate = 0;

namespace {

constexpr int kDesignedMenuHeight = 21;
constexpr int kMinimumHeight = 213;
constexpr int kLightGrey = 0xC0C0C0;
constexpr int kReadouts[] = {kTableSpanStart, kTableSpanEnd, kTableSpanLength};

int panel_int(int panel, int attribute) {
  // Preset so that a query that stores nothing yields 0, which fit_and_centre treats as having no
  // parent.
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

int ctrl_int(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}


// Does nothing for a panel without a parent. With a parent 1000 wide and a frame of 4, a wider
// window is cut to 992; a narrower one keeps its width.
void fit_and_centre(int panel) {
  const int parent = panel_int(panel, ATTR_PANEL_PARENT);
  if (parent <= 0) return;
  // The window is designed wider than the main window's area at its default
  // size: it opens as wide as the area, frame and all, and its columns share
  // what it has (the layout below takes the width from the panel).
  const int room = panel_int(parent, ATTR_WIDTH) - 2 * panel_int(panel, ATTR_FRAME_THICKNESS);
  if (room > 0 && panel_int(panel, ATTR_WIDTH) > room) SetPanelAttribute(panel, ATTR_WIDTH, room);
  // Read after the width may have changed, so the centring uses the final size. A window larger
  // than its parent is put at 0 instead of a negative position, which keeps its top left corner in
  // view.
  const int top = (panel_int(parent, ATTR_HEIGHT) - panel_int(panel, ATTR_HEIGHT)) / 2;
  const int left = (panel_int(parent, ATTR_WIDTH) - panel_int(panel, ATTR_WIDTH)) / 2;
  SetPanelPos(panel, top > 0 ? top : 0, left > 0 ? left : 0);
}

// A new window in the place of the replaceable one, which is closed.
int replace_window(void) {
  const int old = TableForUpdate;
  // Position and size must be read before shut_table, which discards the old panel.
  const int left = panel_int(old, ATTR_LEFT), top = panel_int(old, ATTR_TOP);
  const int width = panel_int(old, ATTR_WIDTH);
  int height = panel_int(old, ATTR_HEIGHT);
  int menuHeight = 0;
  // A window 400 high with a menu bar of 40 is recreated at 381, and the 19 added on display bring
  // it back to 400. Without this, each replacement would make the window taller.
  if (GetPanelAttribute(old, ATTR_MENU_HEIGHT, &menuHeight) >= 0 && menuHeight != kDesignedMenuHeight)
    height -= menuHeight - kDesignedMenuHeight;
  // Runs the close callback directly, as if Close had been committed. The old window's record is
  // freed with it, so the record meant for the new window must be a different one.
  shut_table(old, kTableControl, EVENT_COMMIT, TableWindow_Record(old), 0, 0);
  const int panel = MyLoadPanel(0, "table_.uir", kTablePanelResource, 0);
  if (panel < 0) return panel;
  SetPanelAttribute(panel, ATTR_TOP, top);
  SetPanelAttribute(panel, ATTR_LEFT, left);
  SetPanelAttribute(panel, ATTR_HEIGHT, height);
  SetPanelAttribute(panel, ATTR_WIDTH, width);
  return panel;
}

}  // namespace

// Needs td->panel to be set already, because the read-outs are addressed through it.
void TableWindow_ShowSpan(const table_datastruct *td) {
  const double times[2] = {td->start_time, td->end_time};
  for (int k = 0; k < 2; k++) {
    const double t = times[k];
    // Negative times become 0 before the cast, since converting a negative double to an unsigned
    // type is undefined. Fractions of a second are dropped.
    const auto seconds = static_cast<cvi_time_t>(t > 0 ? static_cast<unsigned long long>(t) : 0ULL);
    // Exactly fits the format: 10 characters of date, 4 spaces, 8 of time and the terminator make
    // 23. It starts empty, so a failed time conversion clears the read-out instead of leaving an
    // old time there.
    char text[23] = "";
    if (struct tm *tm = get_local_or_gmt(td->filetype, seconds))
      std::strftime(text, sizeof text, "%d.%m.%Y    %H:%M:%S", tm);
    SetCtrlVal(td->panel, kReadouts[k], text);
  }
  char length[128] = "";
  time_to_string(td->end_time - td->start_time, length);
  SetCtrlVal(td->panel, kTableSpanLength, length);
}

// The record hangs on the table control as callback data, put there by DisplayTable.
table_datastruct *TableWindow_Record(int panel) {
  void *data = nullptr;
  GetCtrlAttribute(panel, kTableControl, ATTR_CALLBACK_DATA, &data);
  return static_cast<table_datastruct *>(data);
}

// With panel > 0 it refreshes that window from its own record and ignores td, start, end and rows;
// otherwise it opens a window for td. Returns the panel, or -1 on failure, and every exit resets
// the wait cursor.
int table_control(table_datastruct *td, int panel, double start, double end, int rows) {
  SetWaitCursor(1);
  int window = 0;
  if (panel > 0) {
    td = TableWindow_Record(panel);
    if (!td) {
      SetWaitCursor(0);
      return -1;
    }
    td->panel = panel;
  } else {
    if (!td) {
      SetWaitCursor(0);
      return -1;
    }
    td->start_time = start;
    td->end_time = end;
    if (TableForUpdate > 0) {
      window = replace_window();
    } else {
      window = MyLoadPanel(0, "table_.uir", kTablePanelResource, 0);
      if (window > 0) fit_and_centre(window);
    }
    // At this point td is not yet attached to a window, so it still belongs to the caller. A
    // window being replaced has already been closed.
    if (window <= 0) {
      SetWaitCursor(0);
      return -1;
    }
    for (int control : kReadouts) SetCtrlAttribute(window, control, ATTR_CTRL_MODE, VAL_INDICATOR);
    // The order matters: the columns must exist before their widths are set, and DisplayTable must
    // attach the record before TableWindow_Record reads it back.
    EreignisTabelleBeschriften(window, rows);
    EreignisTabelleFormatieren(window, rows);
    DisplayTable(window, td, 0);
    td = TableWindow_Record(window);
    td->panel = window;
  }

  table(td->panel, td, 0, nullptr, 0);
  TableWindow_ShowSpan(td);
  // Only a new window is displayed here, after captions, layout and contents are in place; a
  // refreshed one is already open.
  if (window > 0) MyDisplayPanel_MenuSizeDepent(window, panel, 0, 0);

  int columns = 0, tableRows = 0;
  GetNumTableColumns(td->panel, kTableControl, &columns);
  GetNumTableRows(td->panel, kTableControl, &tableRows);
  // Selects the whole first row: top 1, left 1, one row high, all columns wide. An empty table is
  // skipped because it has no row 1.
  if (tableRows > 0) SetTableSelection(td->panel, kTableControl, MakeRect(1, 1, 1, columns));
  SetWaitCursor(0);
  return td->panel;
}

// Meant for a freshly loaded panel: rows and columns are appended at the end (-1), so a second
// call would add another set.
int EreignisTabelleBeschriften(int panel, int rows) {
  if (rows > 0) InsertTableRows(panel, kTableControl, -1, rows, VAL_CELL_STRING);
  InsertTableColumns(panel, kTableControl, -1, kTableColumns, VAL_CELL_STRING);
  SetCtrlAttribute(panel, kTableControl, ATTR_TABLE_GRID_COLOR, kLightGrey);
  SetCtrlAttribute(panel, kTableControl, ATTR_TABLE_BGCOLOR, kLightGrey);
  for (int column = 1; column <= kTableColumns; column++) {
    SetTableColumnAttribute(panel, kTableControl, column, ATTR_USE_LABEL_TEXT, 1);
    // Message numbers follow the column, so column 3 takes 64.003. Column 6 is captioned
    // separately because 64.006 is the window title.
    if (column <= 5)
      SetTableColumnAttribute(panel, kTableControl, column, ATTR_LABEL_TEXT, LRST(64.0f + column / 1000.0f));
  }
  SetTableColumnAttribute(panel, kTableControl, 6, ATTR_LABEL_TEXT, FlaggedCaption());

  SetPanelAttribute(panel, ATTR_TITLE, LRST(64.006f));
  SetCtrlAttribute(panel, kTableSpanStart, ATTR_LABEL_TEXT, LRST(64.007f));
  SetCtrlAttribute(panel, kTableSpanEnd, ATTR_LABEL_TEXT, LRST(64.008f));
  SetCtrlAttribute(panel, kTableSpanLength, ATTR_LABEL_TEXT, LRST(64.009f));
  SetCtrlAttribute(panel, kTableHold, ATTR_LABEL_TEXT, LRST(64.010f));

  // First placement from left to right, starting at 10. EreignisTabelleFormatieren derives its
  // starting point from the first read-out set here, so this must run before it.
  int x = 10;
  for (int control : kReadouts) {
    const int labelWidth = ctrl_int(panel, control, ATTR_LABEL_WIDTH);
    SetCtrlAttribute(panel, control, ATTR_LABEL_LEFT, x);
    SetCtrlAttribute(panel, control, ATTR_LEFT, x + labelWidth + 5);
    x += labelWidth + ctrl_int(panel, control, ATTR_WIDTH) + 20;
  }

  const int menuBar = LoadMenuBar(panel, "table_.uir", kTableMenuBarResource);
  if (menuBar > 0) {
    // The flag selects the attribute: menus take their caption through ATTR_MENU_NAME, items
    // through ATTR_ITEM_NAME. The ids must match the menu bar in "table_.uir".
    static const struct {
      int id;
      bool menu;
      float message;
    } kCaptions[] = {
        {2, true, 64.011f},   {3, false, 64.012f},  {4, false, 64.013f},  {5, false, 64.014f},
        {7, false, 64.015f},  {8, false, 64.016f},  {9, false, 64.017f},  {10, true, 64.020f},
        {11, false, 64.018f}, {12, false, 64.019f}, {13, true, 64.022f},  {14, false, 64.023f},
        {16, false, 64.025f}, {17, false, 64.026f}, {18, false, 64.024f}, {20, false, 64.027f},
        {21, false, 64.028f},
    };
    for (const auto &c : kCaptions)
      SetMenuBarAttribute(menuBar, c.id, c.menu ? ATTR_MENU_NAME : ATTR_ITEM_NAME, LRST(c.message));
    SetMenuBarAttribute(menuBar, kTableMenuCopy, ATTR_DIMMED, 1);
    InstallMenuDimmerCallback(menuBar, ErrorTable_MenuDimmerCallback);
  }
  return 0;
}

int EreignisTabelleFormatieren(int panel, int rows) {
  // Labels stand 5 pixels before their read-out, in its row; the row
  // starts at the first label.
  const int x0 = ctrl_int(panel, kTableSpanStart, ATTR_LEFT) - ctrl_int(panel, kTableSpanStart, ATTR_LABEL_WIDTH) - 5;
  int maxLabel = 0;
  for (int control : {kTableSpanStart, kTableSpanLength, kTableSpanEnd}) {
    const int w = ctrl_int(panel, control, ATTR_LABEL_WIDTH);
    if (w > maxLabel) maxLabel = w;
  }
  int x = x0;
  for (int control : kReadouts) {
    const int labelWidth = ctrl_int(panel, control, ATTR_LABEL_WIDTH);
    // The first read-out follows its own label; the others reserve the widest label, so their
    // labels end right before them. With labels 40, 60 and 50, read-outs 150 wide and x0 = 10, the
    // read-outs start at 55, 275 and 495.
    x += (control == kTableSpanStart ? labelWidth : maxLabel) + 5;
    SetCtrlAttribute(panel, control, ATTR_LEFT, x);
    SetCtrlAttribute(panel, control, ATTR_LABEL_LEFT, x - labelWidth - 5);
    // Beside its read-out, in its row: above it, the label would lie on the
    // menu bar's strip.
    SetCtrlAttribute(panel, control, ATTR_LABEL_TOP,
                     ctrl_int(panel, control, ATTR_TOP) +
                         (ctrl_int(panel, control, ATTR_HEIGHT) - ctrl_int(panel, control, ATTR_LABEL_HEIGHT)) / 2);
    x += ctrl_int(panel, control, ATTR_WIDTH) + 5;
  }
  // The right edge of the last read-out plus x0 again as right margin: 495 + 150 + 10 = 655 in the
  // example above.
  const int needed = x0 + ctrl_int(panel, kTableSpanLength, ATTR_LEFT) + ctrl_int(panel, kTableSpanLength, ATTR_WIDTH);

  int h = panel_int(panel, ATTR_HEIGHT), w = panel_int(panel, ATTR_WIDTH);
  // h and w are updated inside the calls because the button, table and column placement below
  // works with the enlarged size.
  if (h < kMinimumHeight) SetPanelAttribute(panel, ATTR_HEIGHT, h = kMinimumHeight);
  if (w < needed) SetPanelAttribute(panel, ATTR_WIDTH, w = needed);

  SetCtrlAttribute(panel, kTableClose, ATTR_LEFT, w - 17);
  SetCtrlAttribute(panel, kTableMaximise, ATTR_LEFT, w - 34);
  SetCtrlAttribute(panel, kTableNormalSize, ATTR_LEFT, w - 34);

  const int top = ctrl_int(panel, kTableControl, ATTR_TOP);
  SetCtrlAttribute(panel, kTableControl, ATTR_HEIGHT, h - top);
  SetCtrlAttribute(panel, kTableControl, ATTR_WIDTH, w);

  // The first five columns take rounded-down shares and the sixth takes the rest, so the widths
  // always add up to a. For w = 717, a is 650: 195, 78, 182, 84 and 84 make 623, leaving 27.
  const int a = w - 67;
  static const double kShares[5] = {0.30, 0.12, 0.28, 0.13, 0.13};
  int used = 0;
  for (int column = 1; column <= 5; column++) {
    const int width = static_cast<int>(kShares[column - 1] * a);
    SetTableColumnAttribute(panel, kTableControl, column, ATTR_COLUMN_WIDTH, width);
    used += width;
  }
  SetTableColumnAttribute(panel, kTableControl, 6, ATTR_COLUMN_WIDTH, a - used);

  // Without rows there are no cells to justify; the layout above is still needed for an empty
  // table.
  if (rows == 0) return 0;
  static const int kJustify[kTableColumns] = {VAL_LEFT_JUSTIFIED,  VAL_LEFT_JUSTIFIED,  VAL_LEFT_JUSTIFIED,
                                              VAL_RIGHT_JUSTIFIED, VAL_RIGHT_JUSTIFIED, VAL_CENTER_JUSTIFIED};
  for (int column = 1; column <= kTableColumns; column++)
    SetTableCellRangeAttribute(panel, kTableControl, MakeRect(1, column, rows, 1), ATTR_CELL_JUSTIFY,
                               kJustify[column - 1]);
  return 0;
}

// Ties record and window together in both directions, callback data one way and td->panel the
// other, and makes this window the one to be replaced next. It fills no cells.
int DisplayTable(int panel, table_datastruct *td, int) {
  TableForUpdate = panel;
  SetCtrlAttribute(panel, kTableControl, ATTR_CALLBACK_DATA, static_cast<void *>(td));
  if (td) td->panel = panel;
  return 0;
}

void TableWindow_ResetForTests(void) { TableForUpdate = 0; }
