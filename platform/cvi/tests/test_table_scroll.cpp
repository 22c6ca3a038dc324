// Scroll bars by the user's mouse, headless: the arithmetic every scroll bar
// shares (list boxes and tables), and a table's bars paging and dragging its
// rows and columns. Layout worked by hand: a 300 x 150 table at top 50, left
// 20, with 40 px row labels, 20 px column labels, 80 px columns, 20 px rows
// and 17 px bars. The vertical bar stands at x 303 .. 319 over y 50 .. 182
// (133 px); the cells' 113 px of height hold five rows. The horizontal bar
// stands at y 183 .. 199 over x 20 .. 302 (283 px); the cells' 243 px of
// width hold three columns.
#include <string>

#include "cvi_input.h"
#include "cvi_scroll_bar.h"
#include "cvi_table.h"
#include "cvi_test_fixture.h"

namespace {

using cvi::ScrollBar;

TEST(ScrollBarArithmetic, TheThumbIsTheShownShareAndTravelsTheRestOfTheTrack) {
  struct Case {
    double length;
    int count, shown, first;
    double thumbAt, thumbLength;
  } cases[] = {
      {100, 20, 6, 0, 0, 30},      // 6 of 20 lines show: 30 % of the track
      {100, 20, 6, 14, 70, 30},    // the last first line puts the thumb at the end
      {100, 20, 6, 7, 35, 30},     // half way
      {100, 20, 6, 99, 70, 30},    // a first line past the limit is held at it
      {100, 1000, 5, 995, 92, 8},  // a tiny share still leaves a thumb to take
      {100, 4, 6, 0, 0, 100},      // everything shows: the thumb fills the track
      {100, 0, 6, 0, 0, 100},      // nothing to show at all
  };
  for (const Case &c : cases) {
    ScrollBar b = cvi::scroll_bar(c.length, c.count, c.shown, c.first);
    EXPECT_DOUBLE_EQ(b.thumbAt, c.thumbAt) << c.count << " lines, first " << c.first;
    EXPECT_DOUBLE_EQ(b.thumbLength, c.thumbLength) << c.count << " lines, first " << c.first;
  }
}

TEST(ScrollBarArithmetic, APressFindsItsSideAndADragItsFirstLine) {
  ScrollBar b = cvi::scroll_bar(100, 20, 6, 7);  // thumb at 35 .. 65
  EXPECT_EQ(cvi::scroll_bar_side(b, 34.9), -1);
  EXPECT_EQ(cvi::scroll_bar_side(b, 35), 0);
  EXPECT_EQ(cvi::scroll_bar_side(b, 64.9), 0);
  EXPECT_EQ(cvi::scroll_bar_side(b, 65), 1);
  struct Case {
    double thumbAt;
    int first;
  } drags[] = {{0, 0}, {5, 1}, {35, 7}, {70, 14}, {-40, 0}, {300, 14}};
  for (const Case &d : drags) EXPECT_EQ(cvi::scroll_bar_first_for(b, d.thumbAt), d.first) << d.thumbAt;
  // With nothing to scroll a drag keeps the first line.
  EXPECT_EQ(cvi::scroll_bar_first_for(cvi::scroll_bar(100, 4, 6, 0), 50), 0);
}

class TableScrollTest : public UiTest {
 protected:
  int panel = 0, table = 0;
  void SetUp() override {
    UiTest::SetUp();
    panel = NewPanel(0, "table", 0, 0, 500, 600);
    table = NewCtrl(panel, CTRL_TABLE, "", kTop, kLeft);
    ASSERT_GT(table, 0);
    SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
    SetCtrlAttribute(panel, table, ATTR_HEIGHT, 150);
    ASSERT_EQ(InsertTableColumns(panel, table, -1, 3, VAL_CELL_NUMERIC), 0);
    ASSERT_EQ(InsertTableRows(panel, table, -1, 10, VAL_CELL_NUMERIC), 0);
    DisplayPanel(panel);
  }
  int attr(int attribute) {
    int v = -1;
    GetCtrlAttribute(panel, table, attribute, &v);
    return v;
  }
  int firstRow() { return attr(ATTR_FIRST_VISIBLE_ROW); }
  int firstColumn() { return attr(ATTR_FIRST_VISIBLE_COLUMN); }
  void press(int y, int x) {
    ASSERT_EQ(cvi_input_table_press(panel, table, y, x), 0);
    ASSERT_EQ(cvi_input_table_release(panel, table, y, x), 0);
    cvi_test_run_until_idle();
  }
  static constexpr int kTop = 50, kLeft = 20, kVertBarX = kLeft + 300 - 8, kHorizBarY = kTop + 150 - 8;
};

TEST_F(TableScrollTest, TheVerticalBarPagesAndItsThumbDragsTheRows) {
  // Ten rows, five show: the thumb is 133 * 5 / 10 = 66.5 px long and moves
  // 66.5 / 5 = 13.3 px per row.
  ASSERT_EQ(SetActiveTableCell(panel, table, MakePoint(2, 2)), 0);
  press(kTop + 120, kVertBarX);
  EXPECT_EQ(firstRow(), 6) << "below the thumb: a page of five rows down";
  press(kTop + 120, kVertBarX);
  EXPECT_EQ(firstRow(), 6) << "the last rows already show";
  press(kTop + 5, kVertBarX);
  EXPECT_EQ(firstRow(), 1) << "above the thumb: a page up";
  Point active{};
  GetActiveTableCell(panel, table, &active);
  EXPECT_EQ(active.x, 2) << "the bar leaves the active cell where it was";
  EXPECT_EQ(active.y, 2);

  // Take the thumb 10 px below its top and move it down by three rows.
  ASSERT_EQ(cvi_input_table_press(panel, table, kTop + 10, kVertBarX), 0);
  EXPECT_EQ(firstRow(), 1) << "a press on the thumb does not page";
  ASSERT_EQ(cvi_input_table_drag(panel, table, kTop + 10 + 40, kVertBarX), 0);
  EXPECT_EQ(firstRow(), 4);
  ASSERT_EQ(cvi_input_table_drag(panel, table, kTop + 400, kVertBarX - 200), 0);
  EXPECT_EQ(firstRow(), 6) << "dragged past the end: the last rows show, the mouse may leave the bar";
  ASSERT_EQ(cvi_input_table_drag(panel, table, kTop - 300, kVertBarX), 0);
  EXPECT_EQ(firstRow(), 1);
  ASSERT_EQ(cvi_input_table_drag(panel, table, kTop + 10 + 27, kVertBarX), 0);
  EXPECT_EQ(firstRow(), 3);
  ASSERT_EQ(cvi_input_table_release(panel, table, kTop + 10 + 27, kVertBarX), 0);
  ASSERT_EQ(cvi_input_table_drag(panel, table, kTop + 120, kVertBarX), 0);
  EXPECT_EQ(firstRow(), 3) << "after the release a move drags nothing";
  Rect selection{};
  GetTableSelection(panel, table, &selection);
  EXPECT_EQ(selection.height, 0) << "nothing was selected on the way";

  // The cells follow: the first shown row is under the cells' top.
  Point cell{};
  GetTableCellFromPoint(panel, table, MakePoint(kLeft + 45, kTop + 25), &cell);
  EXPECT_EQ(cell.y, 3);
}

TEST_F(TableScrollTest, TheHorizontalBarPagesAndDragsTheColumnsAndIdlesWhenTheyFit) {
  // Three columns fit: the thumb fills the bar and the bar does nothing.
  press(kHorizBarY, kLeft + 250);
  EXPECT_EQ(firstColumn(), 1);
  ASSERT_EQ(cvi_input_table_press(panel, table, kHorizBarY, kLeft + 50), 0);
  ASSERT_EQ(cvi_input_table_drag(panel, table, kHorizBarY, kLeft + 250), 0);
  ASSERT_EQ(cvi_input_table_release(panel, table, kHorizBarY, kLeft + 250), 0);
  EXPECT_EQ(firstColumn(), 1);

  // Five columns, three show: the thumb is 283 * 3 / 5 = 169.8 px long and
  // moves (283 - 169.8) / 2 = 56.6 px per column.
  ASSERT_EQ(InsertTableColumns(panel, table, -1, 2, VAL_CELL_NUMERIC), 0);
  press(kHorizBarY, kLeft + 250);
  EXPECT_EQ(firstColumn(), 3) << "right of the thumb: a page of three, held at the last columns";
  EXPECT_EQ(firstRow(), 1) << "the rows stay";
  press(kHorizBarY, kLeft + 5);
  EXPECT_EQ(firstColumn(), 1);
  ASSERT_EQ(cvi_input_table_press(panel, table, kHorizBarY, kLeft + 50), 0);
  ASSERT_EQ(cvi_input_table_drag(panel, table, kHorizBarY + 30, kLeft + 50 + 57), 0);
  EXPECT_EQ(firstColumn(), 2);
  ASSERT_EQ(cvi_input_table_release(panel, table, kHorizBarY + 30, kLeft + 50 + 57), 0);

  // The corner between the bars and a table without bars: nothing moves.
  press(kHorizBarY, kVertBarX);
  EXPECT_EQ(firstColumn(), 2);
  EXPECT_EQ(firstRow(), 1);
  SetCtrlAttribute(panel, table, ATTR_SCROLL_BARS, VAL_NO_SCROLL_BARS);
  press(kTop + 140, kVertBarX);
  EXPECT_EQ(firstRow(), 1);
  Point active{};
  GetActiveTableCell(panel, table, &active);
  EXPECT_EQ(active.x, 5) << "without bars that place is a cell";
  EXPECT_EQ(active.y, 7);
}

}  // namespace
