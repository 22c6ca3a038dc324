/*
 * Shows the table of digital inputs and lets mouse clicks flip each input's trigger enable and
 * active level. show_digital reads both bit masks and the names from the definition, builds the
 * table if it has no rows yet and fills it row by row through set_row. toggle_high_low finds the
 * clicked cell and rewrites its row the same way. The state of an input lives in two hidden
 * integer columns, and the icons only mirror it. Nothing here writes to the definition, so edits
 * stay in the table until the masks are read again.
 */
#include "trigger_inputs.h"

#include <cstdio>
#include <initializer_list>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "shell/control_layout.h"

// The trigger panel fills this in when it opens and sets panel back to 0 when it closes;
// show_digital does nothing while panel is 0.
TriggerInputsPanel_t g_triggerInputsPanel;
int g_hhighBmp = 0, g_hlowBmp = 0;
static int g_checkBmp = 0, g_xBmp = 0;

enum { kNameSize = 100 };

static int attr(int panel, int control, int attribute) {
  int v = 0;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}

// Every showing loads the icons again, so the previous bitmap is discarded first; otherwise each
// opening would leave four bitmaps behind.
static void load_icon(const char *file, int *bitmap) {
  if (*bitmap > 0) DiscardBitmap(*bitmap);
  *bitmap = 0;
  GetBitmapFromFile(file, bitmap);
}

static void set_picture(int panel, Point cell, int bitmap) {
  if (bitmap > 0) SetTableCellVal(panel, kInputsTable, cell, bitmap);
}

static int value_of(int panel, int column, int row) {
  int v = 0;
  GetTableCellVal(panel, kInputsTable, MakePoint(column, row), &v);
  return v;
}

// Writes the values and their icons together so that they cannot drift apart. The arguments may be
// raw mask bits: 2048 for the twelfth input of a mask is stored as 1.
static void set_row(int panel, int row, int trigger, int activeHigh) {
  SetTableCellVal(panel, kInputsTable, MakePoint(kInputTriggerValue, row), trigger ? 1 : 0);
  SetTableCellVal(panel, kInputsTable, MakePoint(kInputLevelValue, row), activeHigh ? 1 : 0);
  set_picture(panel, MakePoint(kInputTriggerIcon, row), trigger ? g_checkBmp : g_xBmp);
  set_picture(panel, MakePoint(kInputLevelIcon, row), activeHigh ? g_hhighBmp : g_hlowBmp);
}

// Columns and rows once: the panel is only shown and hidden after loading.
static void build_table(int panel) {
  int rows = 0;
  GetNumTableRows(panel, kInputsTable, &rows);
  // Existing rows mean the columns exist too; a second pass would append five more columns.
  if (rows >= kInputCount) return;
  static const int kTypes[] = {VAL_CELL_PICTURE, VAL_CELL_PICTURE, VAL_CELL_STRING, VAL_CELL_INTEGER, VAL_CELL_INTEGER};
  for (int type : kTypes) InsertTableColumns(panel, kInputsTable, -1, 1, type);
  for (int column : {kInputTriggerValue, kInputLevelValue})
    SetTableColumnAttribute(panel, kInputsTable, column, ATTR_COLUMN_VISIBLE, 0);
  for (int row = 1; row <= kInputCount; row++) {
    InsertTableRows(panel, kInputsTable, -1, 1, VAL_CELL_STRING);
    for (int column = 1; column <= 5; column++)
      SetTableCellAttribute(panel, kInputsTable, MakePoint(column, row), ATTR_CELL_TYPE, kTypes[column - 1]);
  }
}

int show_digital(int, int, int event, void *, int, int) {
  const TriggerInputsPanel_t &p = g_triggerInputsPanel;
  if (event != EVENT_COMMIT || p.panel <= 0) return 0;
  int visible = 0;
  GetPanelAttribute(p.panel, ATTR_VISIBLE, &visible);
  // A second press while the panel is visible must not reload the masks, as that would drop the
  // clicks made so far.
  if (visible) return 0;
  if (p.writeCaptions) p.writeCaptions(p.panel);
  load_icon("check.ico", &g_checkBmp);
  load_icon("x.ico", &g_xBmp);
  load_icon("high.ico", &g_hhighBmp);
  load_icon("low.ico", &g_hlowBmp);
  int trigger[kInputMasks] = {0, 0, 0}, active[kInputMasks] = {0, 0, 0};
  get_int("DItrg", kInputMasks, trigger);
  get_int("DIactive", kInputMasks, active);
  build_table(p.panel);
  for (int n = 1; n <= kInputCount; n++) {
    // Input 14 gives bit 1 << 1 = 2 in mask 1, and input 36 gives bit 1 << 11 in mask 2.
    int bit = 1 << ((n - 1) % kInputsPerMask), mask = (n - 1) / kInputsPerMask;
    char key[16], name[kNameSize] = "";
    std::snprintf(key, sizeof key, "DIName%d", n);
    get_string(key, 1, name, sizeof name);
    SetTableCellVal(p.panel, kInputsTable, MakePoint(kInputName, n), name);
    set_row(p.panel, n, trigger[mask] & bit, active[mask] & bit);
  }
  // Centred over the waveform page.
  int pageWidth = 0, pageHeight = 0, width = 0, height = 0;
  GetPanelAttribute(p.waveformPage, ATTR_WIDTH, &pageWidth);
  GetPanelAttribute(p.waveformPage, ATTR_HEIGHT, &pageHeight);
  GetPanelAttribute(p.panel, ATTR_WIDTH, &width);
  GetPanelAttribute(p.panel, ATTR_HEIGHT, &height);
  SetPanelAttribute(p.panel, ATTR_TOP, (pageHeight - height) / 2);
  SetPanelAttribute(p.panel, ATTR_LEFT, (pageWidth - width) / 2);
  DisplayPanel(p.panel);
  return 0;
}

// Works out the cell from the geometry alone: the column from the widths of the first two columns,
// the row from the height of row 1, which is taken to hold for all rows.
int MyGetActiveDoubleTableCell(int panel, int table, int, int mouseY, int mouseX, Point *cell) {
  int labels = 0;
  if (attr(panel, table, ATTR_ROW_LABELS_VISIBLE)) labels = attr(panel, table, ATTR_ROW_LABELS_WIDTH);
  int first = 0, second = 0, rowHeight = 0, columnLabels = 0, firstRow = 1, rows = 0;
  GetTableColumnAttribute(panel, table, 1, ATTR_COLUMN_WIDTH, &first);
  GetTableColumnAttribute(panel, table, 2, ATTR_COLUMN_WIDTH, &second);
  GetTableRowAttribute(panel, table, 1, ATTR_ROW_HEIGHT, &rowHeight);
  if (attr(panel, table, ATTR_COLUMN_LABELS_VISIBLE)) columnLabels = attr(panel, table, ATTR_COLUMN_LABELS_HEIGHT);
  firstRow = attr(panel, table, ATTR_FIRST_VISIBLE_ROW);
  GetNumTableRows(panel, table, &rows);
  int x = mouseX - attr(panel, table, ATTR_LEFT), y = mouseY - attr(panel, table, ATTR_TOP);
  int column = x >= labels && x < labels + first ? 1 : x >= labels + first && x < labels + first + second ? 2 : 0;
  if (column == 0 || rowHeight <= 0) return -1;
  int offset = (firstRow > 1 ? firstRow - 1 : 0) * rowHeight;
  // With row height 20, column labels 20 high and row 5 topmost, y = 65 gives 65 + 80 - 20 - 2 =
  // 123, and 123 / 20 + 1 is row 7.
  int inRows = y + offset - columnLabels - 2;
  // Tested before the division, because a small negative value would truncate to 0 and pass as row
  // 1.
  if (inRows < 0) return -1;
  int row = inRows / rowHeight + 1;
  if (row > rows) return -1;
  *cell = MakePoint(column, row);
  return 1;
}

int toggle_high_low(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_LEFT_CLICK) return 0;
  Point cell = MakePoint(0, 0);
  if (MyGetActiveDoubleTableCell(panel, control, 0, eventData1, eventData2, &cell) < 0)
    GetActiveTableCell(panel, control, &cell);
  // The cell starts as (0, 0), so a lookup that finds nothing ends here.
  if (cell.y < 1 || cell.y > kInputCount) return 0;
  // set_row writes both values, so the one that was not clicked has to be read and passed back
  // unchanged.
  int trigger = value_of(panel, kInputTriggerValue, cell.y), high = value_of(panel, kInputLevelValue, cell.y);
  if (cell.x == kInputTriggerIcon)
    set_row(panel, cell.y, !trigger, high);
  else if (cell.x == kInputLevelIcon)
    set_row(panel, cell.y, trigger, !high);
  return 0;
}

// Hiding is enough to drop the edits: the next show_digital finds the panel hidden and fills the
// rows from the stored masks again.
int cancel_dig(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) HidePanel(panel);
  return 0;
}

void TriggerInputs_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(show_digital), CVI_CTRL_CALLBACK(toggle_high_low),
                                           CVI_CTRL_CALLBACK(cancel_dig)};
  cvi_register_callbacks(table, 3);
}
