// Table control model: rows and columns, range writes, attributes, the cell
// under a point, selection by dragging and table values on the clipboard.
// Layout worked by hand: 40 px row labels, 20 px column labels, 80 px
// columns, 20 px rows, 17 px scroll bars.
#include <cstring>

#include "cvi_bitmap.h"
#include "cvi_input.h"
#include "cvi_table.h"
#include "cvi_test_fixture.h"

namespace {

// Gives each test a fresh numeric table of three columns and ten rows at top 50, left 20, 300 x
// 150 px. Position -1 in the insert calls appends at the end. A failed ASSERT in SetUp keeps the
// test body from running on a half-built table.
class TableTest : public UiTest {
 protected:
  int panel = 0, table = 0;
  void SetUp() override {
    UiTest::SetUp();
    panel = NewPanel(0, "table", 0, 0, 500, 600);
    table = NewCtrl(panel, CTRL_TABLE, "", 50, 20);
    ASSERT_GT(table, 0);
    SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
    SetCtrlAttribute(panel, table, ATTR_HEIGHT, 150);
    ASSERT_EQ(InsertTableColumns(panel, table, -1, 3, VAL_CELL_NUMERIC), 0);
    ASSERT_EQ(InsertTableRows(panel, table, -1, 10, VAL_CELL_NUMERIC), 0);
  }
  // Reads a numeric cell as a double; the column comes first because a Point carries it in x and
  // the row in y. The start value -1 keeps an unwritten result from passing for an empty cell's 0.
  double cell(int column, int row) {
    double v = -1;
    EXPECT_EQ(GetTableCellVal(panel, table, MakePoint(column, row), &v), 0);
    return v;
  }
};

std::vector<Rect> g_selections;
// Reads the selection from inside the event, which shows whether the table updates it before
// calling back. The press is not recorded, only moves and the release.
int TableCb(int panel, int control, int event, void *, int, int) {
  if (event == EVENT_MOUSE_MOVE || event == EVENT_LEFT_MOUSE_UP) {
    Rect r;
    GetTableSelection(panel, control, &r);
    g_selections.push_back(r);
  }
  return 0;
}

TEST_F(TableTest, ABlockOfCellsFromOneArrayReadsBackRowByRow) {
  const double values[] = {1, 2, 3, 4, 5, 6};
  // The rectangle is top, left, height, width: rows 2 and 3, columns 1 to 3. Row by row, 1 2 3
  // fill row 2 and 4 5 6 fill row 3.
  ASSERT_EQ(SetTableCellRangeVals(panel, table, MakeRect(2, 1, 2, 3), values, VAL_ROW_MAJOR), 0);
  EXPECT_EQ(cell(1, 2), 1);
  EXPECT_EQ(cell(3, 2), 3);
  EXPECT_EQ(cell(1, 3), 4);
  EXPECT_EQ(cell(3, 3), 6);
  EXPECT_EQ(cell(1, 1), 0);  // outside the block: untouched
  // Column by column, 1 2 go down column 1, 3 4 down column 2 and 5 6 down column 3, so row 3 now
  // starts with 2.
  ASSERT_EQ(SetTableCellRangeVals(panel, table, MakeRect(2, 1, 2, 3), values, VAL_COLUMN_MAJOR), 0);
  EXPECT_EQ(cell(1, 3), 2);
  EXPECT_EQ(cell(2, 2), 3);
  double back[6];
  // Reading row by row what was written column by column gives 1 3 5 2 4 6.
  ASSERT_EQ(GetTableCellRangeVals(panel, table, MakeRect(2, 1, 2, 3), back, VAL_ROW_MAJOR), 0);
  EXPECT_EQ(back[1], 3);
  EXPECT_EQ(back[3], 2);
  // Height -1 reaches the last row.
  const double column[] = {10, 20, 30, 40};
  ASSERT_EQ(SetTableCellRangeVals(panel, table, MakeRect(7, 2, VAL_TO_EDGE, 1), column, VAL_ROW_MAJOR), 0);
  EXPECT_EQ(cell(2, 10), 40);
  // Three rows from row 9 would end at row 11 of ten.
  EXPECT_EQ(SetTableCellRangeVals(panel, table, MakeRect(9, 1, 3, 1), values, VAL_ROW_MAJOR), UIEIndexOutOfRange);

  // Inserted before column 1, so the numeric columns move one to the right: the 1 that stood in
  // column 1, row 2 is read from column 2 below.
  InsertTableColumns(panel, table, 1, 1, VAL_CELL_STRING);
  const char *words[] = {"a", "b", nullptr};
  ASSERT_EQ(SetTableCellRangeVals(panel, table, MakeRect(1, 1, 3, 1), words, VAL_ROW_MAJOR), 0);
  char text[16];
  GetTableCellVal(panel, table, MakePoint(1, 2), text);
  EXPECT_STREQ(text, "b");
  GetTableCellVal(panel, table, MakePoint(2, 2), text);  // numbers read as text with their precision
  EXPECT_STREQ(text, "1.00");
  // The block spans the new string column and a numeric one, and doubles do not fit the string
  // cell.
  EXPECT_EQ(SetTableCellRangeVals(panel, table, MakeRect(1, 1, 1, 2), values, VAL_ROW_MAJOR), UIEInvalidType);
  EXPECT_EQ(SetTableCellVal(panel, table, MakePoint(1, 1), 2.0), UIEInvalidType);
  EXPECT_EQ(SetTableCellVal(panel, table, MakePoint(9, 1), 2.0), UIEIndexOutOfRange);
}

TEST_F(TableTest, TheCellUnderAPoint) {
  SetTableRowAttribute(panel, table, -1, ATTR_ROW_HEIGHT, 20);
  // Control at top 50, left 20; cells start at x 60, y 70; three columns end at
  // x 300, the cells' room (300 - 40 - 17 px) at x 303.
  struct Case {
    int x, y, column, row;
  };
  // Index 0 stands for the labels and -1 for no cell. Edges count: x 299 is the last pixel of
  // column 3 and y 90 the first of row 2. At x 301 the point is past the columns but still beside
  // row 1, so only the column is -1. At y 182 the partly shown row 6 is hit, while y 199 lies in
  // the horizontal scroll bar.
  const Case cases[] = {
      {65, 75, 1, 1},     {299, 89, 3, 1},  {145, 90, 2, 2},   {25, 75, 0, 1},    {65, 55, 1, 0},
      {25, 55, 0, 0},     {301, 75, -1, 1}, {65, 182, 1, 6},   {10, 75, -1, -1},
      {65, 40, -1, -1},   {330, 75, -1, -1}, {65, 199, -1, -1},
  };
  for (const Case &c : cases) {
    // Starts with values that no case expects, so that a -1 must really have been written.
    Point cell{99, 99};
    ASSERT_EQ(GetTableCellFromPoint(panel, table, MakePoint(c.x, c.y), &cell), 0);
    EXPECT_EQ(cell.x, c.column) << c.x << "," << c.y;
    EXPECT_EQ(cell.y, c.row) << c.x << "," << c.y;
  }
  int visible;
  GetCtrlAttribute(panel, table, ATTR_NUM_VISIBLE_ROWS, &visible);
  EXPECT_EQ(visible, 5);  // 150 - 20 - 17 = 113 px hold five rows of 20
  // Scrolled to row 4, the topmost line under the labels is row 4, though y 75 was row 1 before.
  SetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_ROW, 4);
  Point cell;
  GetTableCellFromPoint(panel, table, MakePoint(65, 75), &cell);
  EXPECT_EQ(cell.y, 4);
  // Below the last row there is no cell.
  DeleteTableRows(panel, table, 3, -1);
  // Deleting from row 3 to the end left two rows, and y 115 is 45 px below the cells' top, where a
  // third row would be.
  GetTableCellFromPoint(panel, table, MakePoint(65, 115), &cell);
  EXPECT_EQ(cell.y, -1);
  int rows;
  GetNumTableRows(panel, table, &rows);
  EXPECT_EQ(rows, 2);
  SetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_ROW, 1);
  // Without column labels the cells start at y 50, so y 55, a label before, now hits row 1.
  SetCtrlAttribute(panel, table, ATTR_COLUMN_LABELS_VISIBLE, 0);
  GetTableCellFromPoint(panel, table, MakePoint(65, 55), &cell);
  EXPECT_EQ(cell.y, 1);
}

TEST_F(TableTest, DraggingSelectsAndTheSelectionIsCurrentInMouseEvents) {
  InstallCtrlCallback(panel, table, TableCb, nullptr);
  // TableCb waits for mouse moves and the button going up, so the extended events are turned on
  // before the drag.
  EnableExtendedMouseEvents(panel, table, 0.0);
  g_selections.clear();
  // The input calls take y before x, unlike MakePoint: y 95 is in row 2 (90 to 109) and x 145 in
  // column 2 (140 to 219). Running until idle after each step lets the callback see the selection
  // of that step, not just the last one.
  ASSERT_EQ(cvi_input_table_press(panel, table, 95, 145), 0);  // cell (2, 2)
  cvi_test_run_until_idle();
  cvi_input_table_drag(panel, table, 135, 225);  // cell (3, 4)
  cvi_test_run_until_idle();
  cvi_input_table_drag(panel, table, 75, 65);  // cell (1, 1): the block flips round the anchor
  cvi_test_run_until_idle();
  cvi_input_table_release(panel, table, 75, 65);
  cvi_test_run_until_idle();
  ASSERT_EQ(g_selections.size(), 3u);
  // From the anchor (2, 2) to column 3, row 4 is three rows by two columns. Dragged to (1, 1), the
  // block covers rows 1 and 2 and columns 1 and 2; the release repeats it.
  const Rect expected[] = {{2, 2, 3, 2}, {1, 1, 2, 2}, {1, 1, 2, 2}};
  for (size_t k = 0; k < 3; k++) {
    EXPECT_EQ(g_selections[k].top, expected[k].top) << k;
    EXPECT_EQ(g_selections[k].left, expected[k].left) << k;
    EXPECT_EQ(g_selections[k].height, expected[k].height) << k;
    EXPECT_EQ(g_selections[k].width, expected[k].width) << k;
  }
  Point active;
  GetActiveTableCell(panel, table, &active);
  // The active cell stays at the anchor where the press began, although the selection now starts
  // at (1, 1).
  EXPECT_EQ(active.x, 2);
  EXPECT_EQ(active.y, 2);

  ASSERT_EQ(SetTableSelection(panel, table, MakeRect(3, 2, VAL_TO_EDGE, 2)), 0);
  Rect r;
  GetTableSelection(panel, table, &r);
  EXPECT_EQ(r.top, 3);
  // From row 3 to the last row, 10, are eight rows.
  EXPECT_EQ(r.height, 8);
  EXPECT_EQ(r.width, 2);
  // Two columns from column 3 would need a fourth.
  EXPECT_EQ(SetTableSelection(panel, table, MakeRect(3, 3, 1, 2)), UIEIndexOutOfRange);
  ASSERT_EQ(SetActiveTableCell(panel, table, MakePoint(3, 9)), 0);
  int first;
  GetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_ROW, &first);
  EXPECT_EQ(first, 5);  // row 9 scrolled into the five visible rows
}

std::vector<std::pair<int, int>> g_commits;  // (row, column) of each commit
// The commit event carries the row first and the column second, the reverse of a Point's x and y.
int CommitCb(int, int, int event, void *, int row, int column) {
  if (event == EVENT_COMMIT) g_commits.push_back({row, column});
  return 0;
}

// Typing edits the active cell in place: a number cell takes only what can
// make a number, Enter takes the edit in and names the cell in its commit,
// Escape drops it, an arrow or a press on another cell takes it in first.
TEST_F(TableTest, TypingEditsTheActiveCellInPlace) {
  InstallCtrlCallback(panel, table, CommitCb, nullptr);
  g_commits.clear();
  // Prepares a string cell at (1, 1) and a dimmed one in column 3, row 1 for the last two parts of
  // the test; the other cells stay numeric.
  SetTableCellAttribute(panel, table, MakePoint(1, 1), ATTR_CELL_TYPE, VAL_CELL_STRING);
  SetTableCellAttribute(panel, table, MakePoint(3, 1), ATTR_CELL_DIMMED, 1);
  ASSERT_EQ(cvi_input_table_press(panel, table, 95, 145), 0);  // cell (2, 2)
  cvi_input_table_release(panel, table, 95, 145);
  cvi_test_run_until_idle();
  ASSERT_EQ(GetActiveCtrl(panel), table);

  // The x cannot be part of a number and is dropped, which leaves 12.5.
  cvi_input_type(panel, "1x2.5");
  cvi_input_key(panel, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  EXPECT_DOUBLE_EQ(cell(2, 2), 12.5);
  cvi_input_type(panel, "7");
  cvi_input_key(panel, VAL_ESC_VKEY);
  cvi_test_run_until_idle();
  EXPECT_DOUBLE_EQ(cell(2, 2), 12.5) << "Escape drops the edit";
  // The first key starts a new text instead of adding to the old value, so 12.5 becomes 3. The
  // arrow then takes the edit in and moves the active cell down to row 3.
  cvi_input_type(panel, "3");
  cvi_input_key(panel, VAL_DOWN_ARROW_VKEY);
  cvi_test_run_until_idle();
  EXPECT_DOUBLE_EQ(cell(2, 2), 3.0);
  Point active;
  GetActiveTableCell(panel, table, &active);
  EXPECT_EQ(active.x, 2);
  EXPECT_EQ(active.y, 3);
  cvi_input_type(panel, "9");
  cvi_test_run_until_idle();
  ASSERT_EQ(cvi_input_table_press(panel, table, 135, 225), 0);  // cell (3, 4) takes the focus of the edit
  cvi_input_table_release(panel, table, 135, 225);
  cvi_test_run_until_idle();
  EXPECT_DOUBLE_EQ(cell(2, 3), 9.0);
  // In (row, column) order: Enter, the arrow and the press on another cell commit once each; the
  // edit dropped by Escape adds nothing.
  const std::vector<std::pair<int, int>> commits = {{2, 2}, {2, 2}, {3, 2}};
  EXPECT_EQ(g_commits, commits);

  ASSERT_EQ(SetActiveTableCell(panel, table, MakePoint(1, 1)), 0);
  cvi_input_type(panel, "North 2");
  // Removes just the 2, so the space before it has to survive in the string cell.
  cvi_input_key(panel, VAL_BACKSPACE_VKEY);
  cvi_input_key(panel, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  char text[32] = "";
  GetTableCellVal(panel, table, MakePoint(1, 1), text);
  EXPECT_STREQ(text, "North ");

  ASSERT_EQ(SetActiveTableCell(panel, table, MakePoint(3, 1)), 0);
  cvi_input_type(panel, "5");
  cvi_input_key(panel, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  EXPECT_DOUBLE_EQ(cell(3, 1), 0.0) << "a dimmed cell takes no typing";
  // The fourth commit is that of the string cell; Enter on the dimmed cell adds none.
  EXPECT_EQ(g_commits.size(), 4u);
}

TEST_F(TableTest, TableValuesGoToTheClipboardAsTabSeparatedText) {
  const double values[] = {1.5, -2, 3, 40};
  SetTableCellRangeVals(panel, table, MakeRect(1, 1, 2, 2), values, VAL_ROW_MAJOR);
  // Precision 0 makes column 2 read -2 and 40, while column 1 keeps its two decimals. The
  // clipboard text follows each cell's own format and ends every row, the last one too, with CR
  // LF.
  SetTableColumnAttribute(panel, table, 2, ATTR_CELL_PRECISION, 0);
  ASSERT_EQ(ClipboardPutTableVals(panel, table, MakeRect(1, 1, 2, 2)), 0);
  EXPECT_EQ(cvi_test_clipboard_text(), "1.50\t-2\r\n3.00\t40\r\n");
  char text[64];
  int available;
  ClipboardGetText(text, sizeof text, &available);
  EXPECT_EQ(available, 1);
  EXPECT_STREQ(text, "1.50\t-2\r\n3.00\t40\r\n");
}

TEST_F(TableTest, CellRowAndColumnAttributes) {
  // VAL_TO_EDGE as the width reaches the last column, so column 3 of row 2 is coloured and row 3
  // below keeps its white.
  ASSERT_EQ(SetTableCellRangeAttribute(panel, table, MakeRect(2, 1, 1, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR, 0xFFFFC0), 0);
  int v;
  GetTableCellAttribute(panel, table, MakePoint(3, 2), ATTR_TEXT_BGCOLOR, &v);
  EXPECT_EQ(v, 0xFFFFC0);
  GetTableCellAttribute(panel, table, MakePoint(3, 3), ATTR_TEXT_BGCOLOR, &v);
  EXPECT_EQ(v, 0xFFFFFF);
  SetTableCellAttribute(panel, table, MakePoint(1, 1), ATTR_CELL_JUSTIFY, VAL_RIGHT_JUSTIFIED);
  GetTableCellAttribute(panel, table, MakePoint(1, 1), ATTR_CELL_JUSTIFY, &v);
  EXPECT_EQ(v, VAL_RIGHT_JUSTIFIED);
  EXPECT_EQ(SetTableCellAttribute(panel, table, MakePoint(1, 1), ATTR_CELL_JUSTIFY, 7), UIEInvalidAttributeValue);

  // Column 1 ends at x 139, so x 140 is all that column 2 covers and column 3 starts at x 141.
  ASSERT_EQ(SetTableColumnAttribute(panel, table, 2, ATTR_COLUMN_WIDTH, 1), 0);  // a hidden 1 px column
  Point cell;
  GetTableCellFromPoint(panel, table, MakePoint(140, 75), &cell);
  EXPECT_EQ(cell.x, 2);
  GetTableCellFromPoint(panel, table, MakePoint(141, 75), &cell);
  EXPECT_EQ(cell.x, 3);
  char label[16];
  for (int row = 1; row <= 10; row++) {
    // Rows count from 1 and these labels from 0, so row 10 gets h09.
    snprintf(label, sizeof label, "h%02d", row - 1);
    SetTableRowAttribute(panel, table, row, ATTR_LABEL_TEXT, label);
  }
  GetTableRowAttribute(panel, table, 10, ATTR_LABEL_TEXT, label);
  EXPECT_STREQ(label, "h09");
  // Setting the type on the column changes its cells as well, which is why the text is accepted
  // next.
  SetTableColumnAttribute(panel, table, 3, ATTR_CELL_TYPE, VAL_CELL_STRING);
  ASSERT_EQ(SetTableCellVal(panel, table, MakePoint(3, 1), "on"), 0);
  GetTableColumnAttribute(panel, table, 3, ATTR_CELL_TYPE, &v);
  EXPECT_EQ(v, VAL_CELL_STRING);
  for (int option : {ATTR_TABLE_OPTION_1523, ATTR_TABLE_OPTION_1524, ATTR_TABLE_OPTION_1525}) {
    ASSERT_EQ(SetCtrlAttribute(panel, table, option, 0), 0);
    GetCtrlAttribute(panel, table, option, &v);
    EXPECT_EQ(v, 0);
  }
  // The row count changes through the insert and delete calls, not through this attribute.
  EXPECT_EQ(SetCtrlAttribute(panel, table, ATTR_NUM_ROWS, 3), UIEReadOnlyAttribute);
}

TEST_F(TableTest, PictureCellsKeepTheirOwnCopy) {
  const unsigned pixels[] = {0xFFFF0000, 0xFF00FF00};
  int bitmap;
  ASSERT_EQ(NewBitmapFromPixels(2, 1, pixels, &bitmap), 0);
  InsertTableColumns(panel, table, -1, 1, VAL_CELL_PICTURE);
  ASSERT_EQ(SetTableCellVal(panel, table, MakePoint(4, 1), bitmap), 0);
  // Discarded before the cell is read back: if the cell held just the number of this bitmap, the
  // pixels below would be lost.
  DiscardBitmap(bitmap);
  int back = 0;
  ASSERT_EQ(GetTableCellVal(panel, table, MakePoint(4, 1), &back), 0);
  unsigned got[2];
  ASSERT_EQ(GetBitmapPixels(back, got, 2), 0);
  EXPECT_EQ(got[1], 0xFF00FF00u);
  // 12345 names no existing bitmap, so there is nothing to copy.
  EXPECT_EQ(SetTableCellVal(panel, table, MakePoint(4, 2), 12345), UIEInvalidArgument);
}

TEST_F(TableTest, ColumnsScrollAcross) {
  // 300 px wide: 40 px row labels and a 17 px scroll bar leave 243 px, three
  // whole 80 px columns; the table has five.
  InsertTableColumns(panel, table, -1, 2, VAL_CELL_NUMERIC);
  int shown = -1;
  GetCtrlAttribute(panel, table, ATTR_NUM_VISIBLE_COLUMNS, &shown);
  EXPECT_EQ(shown, 3);
  ASSERT_EQ(SetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_COLUMN, 3), 0);
  struct Case {
    int x, column;
  };
  // With column 3 first, the offsets 10, 90 and 170 from the cells' left edge fall into columns 3,
  // 4 and 5. Offset 245 is beyond the 243 px of room, in the scroll bar, and x 40 is in the row
  // labels.
  const Case cases[] = {{20 + 40 + 10, 3}, {20 + 40 + 90, 4}, {20 + 40 + 170, 5}, {20 + 40 + 245, -1}, {20 + 20, 0}};
  for (const Case &c : cases) {
    Point cell;
    ASSERT_EQ(GetTableCellFromPoint(panel, table, MakePoint(c.x, 50 + 30), &cell), 0);
    EXPECT_EQ(cell.x, c.column) << c.x;
    // Where no column is expected the row is compared with itself, which leaves it unchecked.
    EXPECT_EQ(cell.y, c.column < 0 ? cell.y : 1) << c.x;
  }
  // The active cell scrolls into view: back to column 1, then out to column 5.
  ASSERT_EQ(SetActiveTableCell(panel, table, MakePoint(1, 1)), 0);
  int first = -1;
  GetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_COLUMN, &first);
  EXPECT_EQ(first, 1);
  ASSERT_EQ(SetActiveTableCell(panel, table, MakePoint(5, 1)), 0);
  GetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_COLUMN, &first);
  // Column 5 needs columns 3 to 5 in the three places, so the table scrolls no further than that.
  EXPECT_EQ(first, 3);
  EXPECT_EQ(SetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_COLUMN, 6), UIEIndexOutOfRange);
  EXPECT_EQ(SetCtrlAttribute(panel, table, ATTR_NUM_VISIBLE_COLUMNS, 2), UIEReadOnlyAttribute);
  // Deleting columns keeps the first visible one among them.
  DeleteTableColumns(panel, table, 2, -1);
  GetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_COLUMN, &first);
  // One column is left, so the first visible column falls back from 3 to 1.
  EXPECT_EQ(first, 1);
}

}  // namespace
