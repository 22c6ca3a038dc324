// Controls that hold more than they show, moved through by the keys, the
// wheel and the mouse, headless. A text box 100 pixels high shows six lines
// of 16 pixels; with 170 lines its first shown line runs from 0 to 164. A
// list box of the same height shows six items; a table 150 pixels high with
// 20-pixel rows under 20 pixels of column labels and above a 17-pixel bar
// shows five whole rows (113 pixels of cells).
#include <functional>
#include <string>

#include "cvi_display.h"
#include "cvi_input.h"
#include "cvi_table.h"
#include "cvi_test_fixture.h"

namespace {

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += "line " + std::to_string(i) + "\n";
  return text;
}

class ScrollKeysTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    panel = NewPanel(0, "Scrolling", 0, 0, 400, 600);
    box = NewCtrl(panel, CTRL_TEXT_BOX, "", kTop, kLeft);
    SetCtrlAttribute(panel, box, ATTR_HEIGHT, 100);
    SetCtrlAttribute(panel, box, ATTR_WIDTH, 300);
    DisplayPanel(panel);
  }
  int attr(int control, int attribute) {
    int v = -1;
    GetCtrlAttribute(panel, control, attribute, &v);
    return v;
  }
  int first() { return attr(box, ATTR_FIRST_VISIBLE_LINE); }
  int caret() { return attr(box, ATTR_TEXT_SELECTION_START); }
  // The line the caret stands on, counted from the text's lines.
  int caret_line() {
    std::string text(static_cast<size_t>(attr(box, ATTR_STRING_TEXT_LENGTH)) + 1, '\0');
    GetCtrlVal(panel, box, &text[0]);
    int line = 0;
    for (int i = 0; i < caret() && i < static_cast<int>(text.size()); i++) line += text[static_cast<size_t>(i)] == '\n';
    return line;
  }
  void key(int code) {
    ASSERT_EQ(cvi_input_key(panel, code), 0);
    cvi_test_run_until_idle();
  }
  static constexpr int kTop = 40, kLeft = 20;
  int panel = 0, box = 0;
};

TEST_F(ScrollKeysTest, TheKeysMoveTheCaretThroughATextBoxAndItsLinesFollow) {
  ResetTextBox(panel, box, numbered_lines(170).c_str());
  SetActiveCtrl(panel, box);
  SetCtrlAttribute(panel, box, ATTR_TEXT_SELECTION_START, 0);
  struct Step {
    int key;
    int first, caretLine;
    const char *what;
  } steps[] = {
      {VAL_DOWN_ARROW_VKEY, 0, 1, "a line down inside the view: nothing scrolls"},
      {VAL_PAGE_DOWN_VKEY, 6, 7, "a page: six lines, the view with it"},
      {VAL_MENUKEY_MODIFIER | VAL_END_VKEY, 164, 170, "Ctrl+End: the text's end, the last six lines shown"},
      {VAL_UP_ARROW_VKEY, 164, 169, "up from the end: still in sight"},
      {VAL_PAGE_UP_VKEY, 158, 163, "a page up"},
      {VAL_MENUKEY_MODIFIER | VAL_HOME_VKEY, 0, 0, "Ctrl+Home: the start"},
      {VAL_UP_ARROW_VKEY, 0, 0, "up on the first line stays"},
  };
  for (const Step &s : steps) {
    key(s.key);
    EXPECT_EQ(first(), s.first) << s.what;
    EXPECT_EQ(caret_line(), s.caretLine) << s.what;
  }
  // Down past the last line shown takes the view one line on.
  for (int i = 0; i < 6; i++) key(VAL_DOWN_ARROW_VKEY);
  EXPECT_EQ(caret_line(), 6);
  EXPECT_EQ(first(), 1);
}

// A text the program puts in leaves the caret at its end; the person's first
// Page Down scrolls on from what shows instead of jumping to the end.
TEST_F(ScrollKeysTest, ACaretOutOfSightMovesOnFromTheFirstLineShown) {
  ResetTextBox(panel, box, numbered_lines(170).c_str());
  SetActiveCtrl(panel, box);
  EXPECT_EQ(first(), 0);
  key(VAL_PAGE_DOWN_VKEY);
  EXPECT_EQ(first(), 6);
  EXPECT_EQ(caret_line(), 6);
  SetCtrlAttribute(panel, box, ATTR_FIRST_VISIBLE_LINE, 100);
  key(VAL_DOWN_ARROW_VKEY);
  EXPECT_EQ(caret_line(), 101);
  EXPECT_EQ(first(), 100);
}

TEST_F(ScrollKeysTest, TheScrollBarAndTheWheelMoveATextBoxsLines) {
  ResetTextBox(panel, box, numbered_lines(170).c_str());
  const int barX = kLeft + 300 - 8;
  // The thumb is 8 pixels (6 of 170 lines is less) at the top of the track.
  ASSERT_EQ(cvi_input_list_press(panel, box, kTop + 50, barX), 0);
  ASSERT_EQ(cvi_input_list_release(panel, box, kTop + 50, barX), 0);
  EXPECT_EQ(first(), 6) << "below the thumb: a page";
  // Taken at its top, the thumb dragged to the track's end shows the last line.
  const int thumbTop = static_cast<int>(92.0 * 6 / 164);
  ASSERT_EQ(cvi_input_list_press(panel, box, kTop + thumbTop + 1, barX), 0);
  ASSERT_EQ(cvi_input_list_drag(panel, box, kTop + 99, barX), 0);
  ASSERT_EQ(cvi_input_list_release(panel, box, kTop + 99, barX), 0);
  EXPECT_EQ(first(), 164);
  struct Turn {
    int notches, first;
  } turns[] = {{-1, 161}, {-2, 155}, {1, 158}, {100, 164}, {-100, 0}};
  for (const Turn &t : turns) {
    EXPECT_EQ(cvi_input_wheel(panel, box, t.notches), 1);
    EXPECT_EQ(first(), t.first) << t.notches << " notches";
  }
  // A press on a line puts the caret at its start: line 2 of the view.
  SetCtrlAttribute(panel, box, ATTR_FIRST_VISIBLE_LINE, 10);
  ASSERT_EQ(cvi_input_list_press(panel, box, kTop + 2 + 16 * 2 + 5, kLeft + 40), 0);
  ASSERT_EQ(cvi_input_list_release(panel, box, kTop + 2 + 16 * 2 + 5, kLeft + 40), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(caret_line(), 12);
  EXPECT_EQ(GetActiveCtrl(panel), box);
}

TEST_F(ScrollKeysTest, ATextThatFitsHasNoBarAndLeavesTheWheelToThePanel) {
  ResetTextBox(panel, box, numbered_lines(5).c_str());
  EXPECT_EQ(cvi_input_wheel(panel, box, 1), 0);
  EXPECT_EQ(first(), 0);
  SetActiveCtrl(panel, box);
  key(VAL_PAGE_DOWN_VKEY);
  EXPECT_EQ(first(), 0);
  EXPECT_EQ(caret_line(), 4) << "a page down on a short text reaches its last line";
}

// The scroll position is the control's: the program setting new text of the
// same length, or the window redrawn, keeps it; a shorter text holds it at
// its last page.
TEST_F(ScrollKeysTest, AScrolledTextBoxKeepsItsPlaceWhenItsTextIsSetAgain) {
  ResetTextBox(panel, box, numbered_lines(170).c_str());
  SetCtrlAttribute(panel, box, ATTR_FIRST_VISIBLE_LINE, 120);
  ResetTextBox(panel, box, numbered_lines(170).c_str());
  EXPECT_EQ(cvi_input_wheel(panel, box, 1), 1);
  EXPECT_EQ(first(), 123);
  ResetTextBox(panel, box, numbered_lines(20).c_str());
  EXPECT_EQ(cvi_input_wheel(panel, box, 1), 1);
  EXPECT_EQ(first(), 14) << "20 lines: the last six from line 14";
}

// Lines wider than the box scroll across when the box asks for both bars.
// With the editor's 13-pixel face a character counts 9 pixels: 30 of the
// 105 columns fit beside the vertical bar ((300 - 17 - 6) / 9), and the
// horizontal bar leaves room for five lines.
TEST_F(ScrollKeysTest, WideLinesScrollAcrossByTheBarTheWheelAndTheCaret) {
  SetCtrlAttribute(panel, box, ATTR_TEXT_FONT, VAL_EDITOR_META_FONT);
  SetCtrlAttribute(panel, box, ATTR_SCROLL_BARS, VAL_BOTH_SCROLL_BARS);
  std::string text;
  for (int k = 0; k < 170; k++) text += std::string(100, 'a' + k % 26) + std::to_string(10000 + k) + "\n";
  ResetTextBox(panel, box, text.c_str());
  EXPECT_EQ(attr(box, ATTR_VISIBLE_LINES), 5);
  auto column = [&] { return attr(box, ATTR_FIRST_VISIBLE_COLUMN); };
  EXPECT_EQ(cvi_input_wheel(panel, box, 2, 1), 1);
  EXPECT_EQ(column(), 16) << "eight columns a notch";
  EXPECT_EQ(cvi_input_wheel(panel, box, 100, 1), 1);
  EXPECT_EQ(column(), 75) << "held where the widest line's end shows";
  // A press on the horizontal bar left of its thumb pages back 30 columns.
  const int barY = kTop + 100 - 8;
  ASSERT_EQ(cvi_input_list_press(panel, box, barY, kLeft + 5), 0);
  ASSERT_EQ(cvi_input_list_release(panel, box, barY, kLeft + 5), 0);
  EXPECT_EQ(column(), 45);
  EXPECT_EQ(first(), 0) << "the lines stay";
  SetActiveCtrl(panel, box);
  SetCtrlAttribute(panel, box, ATTR_TEXT_SELECTION_START, 0);
  key(VAL_HOME_VKEY);
  EXPECT_EQ(column(), 0) << "the caret at the line's start brings it into sight";
  key(VAL_END_VKEY);
  EXPECT_EQ(column(), 75) << "and at its end";
  // A text that fits across has no horizontal bar: six lines show again.
  ResetTextBox(panel, box, "short\nlines\n");
  EXPECT_EQ(cvi_input_wheel(panel, box, 1, 1), 0);
  EXPECT_EQ(attr(box, ATTR_VISIBLE_LINES), 6);
}

TEST_F(ScrollKeysTest, TheKeysChooseAListBoxsItemAPageOrAnEndAwayAndItShows) {
  const int list = NewCtrl(panel, CTRL_LIST_BOX, "", 200, 20);
  SetCtrlAttribute(panel, list, ATTR_HEIGHT, 100);
  for (int i = 0; i < 20; i++) InsertListItem(panel, list, -1, ("item " + std::to_string(i)).c_str(), i);
  SetActiveCtrl(panel, list);
  struct Step {
    int key, index, first;
  } steps[] = {
      {VAL_PAGE_DOWN_VKEY, 6, 1},  {VAL_PAGE_DOWN_VKEY, 12, 7}, {VAL_END_VKEY, 19, 14},
      {VAL_PAGE_UP_VKEY, 13, 13},  {VAL_HOME_VKEY, 0, 0},       {VAL_UP_ARROW_VKEY, 0, 0},
      {VAL_MENUKEY_MODIFIER | VAL_END_VKEY, 19, 14},
  };
  for (const Step &s : steps) {
    key(s.key);
    int index = -1;
    GetCtrlIndex(panel, list, &index);
    EXPECT_EQ(index, s.index) << "key " << s.key;
    EXPECT_EQ(attr(list, ATTR_FIRST_VISIBLE_ITEM), s.first) << "key " << s.key;
  }
  EXPECT_EQ(cvi_input_wheel(panel, list, -2), 1);
  EXPECT_EQ(attr(list, ATTR_FIRST_VISIBLE_ITEM), 8);
}

class TableScrollKeysTest : public ScrollKeysTest {
 protected:
  void SetUp() override {
    ScrollKeysTest::SetUp();
    table = NewCtrl(panel, CTRL_TABLE, "", 200, 20);
    SetCtrlAttribute(panel, table, ATTR_HEIGHT, 150);
    SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
    InsertTableColumns(panel, table, -1, 2, VAL_CELL_STRING);
    InsertTableRows(panel, table, -1, 40, VAL_CELL_STRING);
    SetActiveCtrl(panel, table);
  }
  Point active() {
    Point p{0, 0};
    GetActiveTableCell(panel, table, &p);
    return p;
  }
  int table = 0;
};

TEST_F(TableScrollKeysTest, ThePageKeysAndCtrlHomeEndMoveTheActiveCellAndItsRowShows) {
  struct Step {
    int key, row, first;
  } steps[] = {
      {VAL_PAGE_DOWN_VKEY, 6, 2},   {VAL_DOWN_ARROW_VKEY, 7, 3},  {VAL_MENUKEY_MODIFIER | VAL_END_VKEY, 40, 36},
      {VAL_PAGE_UP_VKEY, 35, 35},   {VAL_MENUKEY_MODIFIER | VAL_HOME_VKEY, 1, 1},
      {VAL_PAGE_UP_VKEY, 1, 1},
  };
  for (const Step &s : steps) {
    key(s.key);
    EXPECT_EQ(active().y, s.row) << "key " << s.key;
    EXPECT_EQ(attr(table, ATTR_FIRST_VISIBLE_ROW), s.first) << "key " << s.key;
  }
  EXPECT_EQ(cvi_input_wheel(panel, table, 2), 1);
  EXPECT_EQ(attr(table, ATTR_FIRST_VISIBLE_ROW), 7);
}

// A display redraws a window when what its panels hold changes; a table
// keeps its rows in its extension, so every way its rows or columns move
// (the wheel, the program setting the first visible one) must be told as a
// change, or the window keeps showing the old rows.
TEST_F(TableScrollKeysTest, EveryMoveOfTheShownRowsIsAChangeTheWindowsRedraw) {
  InsertTableColumns(panel, table, -1, 6, VAL_CELL_STRING);
  struct Case {
    const char *what;
    std::function<int()> act;
    int attribute, first;
  } cases[] = {
      {"the wheel down", [&] { return cvi_input_wheel(panel, table, 2); }, ATTR_FIRST_VISIBLE_ROW, 7},
      {"the wheel up", [&] { return cvi_input_wheel(panel, table, -1); }, ATTR_FIRST_VISIBLE_ROW, 4},
      {"the program's row", [&] { return SetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_ROW, 20) == 0; },
       ATTR_FIRST_VISIBLE_ROW, 20},
      {"the program's column", [&] { return SetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_COLUMN, 3) == 0; },
       ATTR_FIRST_VISIBLE_COLUMN, 3},
  };
  for (const Case &c : cases) {
    const unsigned long long before = cvi::extension_revision();
    EXPECT_EQ(c.act(), 1) << c.what;
    EXPECT_EQ(attr(table, c.attribute), c.first) << c.what;
    EXPECT_NE(cvi::extension_revision(), before) << c.what << " moved the rows unseen by the display";
  }
}

// A program that turns the keys into whole-row selections (and swallows
// them) moves on from the row it selected last, and that row shows.
TEST_F(TableScrollKeysTest, ASelectionThatLeavesTheActiveCellTakesItAlongIntoSight) {
  ASSERT_EQ(SetTableSelection(panel, table, MakeRect(30, 1, 1, 2)), 0);
  EXPECT_EQ(active().y, 30);
  EXPECT_EQ(active().x, 1);
  EXPECT_EQ(attr(table, ATTR_FIRST_VISIBLE_ROW), 26);
  ASSERT_EQ(SetTableSelection(panel, table, MakeRect(1, 1, 40, 2)), 0);
  EXPECT_EQ(active().y, 30) << "a selection holding the active cell leaves it";
}

}  // namespace
