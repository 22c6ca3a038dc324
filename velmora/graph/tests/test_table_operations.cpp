// What the user does in an event-table window, driven through the test
// driver: caption clicks that sort, keys and clicks that select and mark
// rows, the link to the time graphs (recorded by the stand-in), the menu's
// dimmer, copy and select all, hold and close.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "graph/table_fill.h"
#include "graph/table_operations.h"
#include "graph/table_panel_ids.h"
#include "graph/table_window.h"
#include "shell/shell_standins.h"
#include "table_fixture.h"

namespace {

// Field order matters, since the tests fill rows by position: {"Dip", "UL1", "event_ID_U", 1,
// 100.0} is kind text, label, kind id, channel and begin.
struct Row {
  const char *kindText, *label, *kindId;
  int channel;
  double begin;
};

class TableOperationsTest : public TableTest {
 protected:
  // The base set-up runs first, then the definition is given with one key only. A test that needs
  // another key calls useDefinition again before it opens its table.
  void SetUp() override {
    TableTest::SetUp();
    useDefinition({{"MeasureVersion", {"1"}}});
  }
  // Builds a record whose rows share value 10 and duration 2, which is where the "2.000" in the
  // expected link strings comes from. Tests keep the returned pointer after open() and read order
  // from it, so the window has to work on this very record and not on a copy.
  static table_datastruct *recordOf(const std::vector<Row> &rows, int fileType = 3) {
    table_datastruct *td = constructor_table_datastruct(fileType);
    std::strcpy(td->version, "V1");
    for (const Row &r : rows) {
      const float value = 10.0f;
      const double duration = 2.0;
      // Taken before the append, so that i is the index of the row about to be added and the kind
      // id and channel below land in that same row.
      const int i = td->count;
      table_append(td, 1, &value, &duration, &r.begin, r.label, "", "[V]", r.kindText);
      // Pads or cuts the id to exactly 25 characters: "event_ID_U" gets 15 blanks behind it. The
      // expected link strings contain those blanks.
      std::snprintf(table_kind_id(td, i), kTableKindSize, "%-25.25s", r.kindId);
      td->channel[i] = r.channel;
    }
    return td;
  }
  // The begin time encodes the record row: row 2 begins at 102, so a link string with 102.000
  // shows which record row was linked.
  static std::vector<Row> numbered(int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; i++) rows.push_back({"Dip", "UL1", "event_ID_U", 1, 100.0 + i});
    return rows;
  }
  // Opens the table over the range 0 to 3600 and lets pending events finish, so that callers can
  // click or read attributes straight away.
  static int open(table_datastruct *td) {
    int panel = table_control(td, 0, 0, 3600, td->count);
    cvi_test_run_until_idle();
    return panel;
  }
  // Adds the widths of the columns left of the wanted one to the row label width, then goes 10
  // pixels inside. Column 1 skips the loop and lies just right of the row labels.
  static int columnX(int panel, int column) {
    int x = ctrl(panel, kTableControl, ATTR_ROW_LABELS_WIDTH);
    for (int c = 1; c < column; c++) {
      int w = 0;
      GetTableColumnAttribute(panel, kTableControl, c, ATTR_COLUMN_WIDTH, &w);
      x += w;
    }
    return x + 10;
  }
  static int captionY(int panel) { return ctrl(panel, kTableControl, ATTR_TOP) + 5; }
  // Takes rows as 20 pixels high and aims at the middle: row 1 is 10 pixels below the captions,
  // row 3 is 50. This holds only while the table is not scrolled.
  static int rowY(int panel, int row) {
    return ctrl(panel, kTableControl, ATTR_TOP) + ctrl(panel, kTableControl, ATTR_COLUMN_LABELS_HEIGHT) +
           20 * (row - 1) + 10;
  }
  // The input driver takes y before x. A failed ASSERT leaves only this helper, so the calling
  // test would carry on.
  static void clickCaption(int panel, int column) {
    ASSERT_EQ(cvi_input_click(panel, kTableControl, captionY(panel), columnX(panel, column)), 0);
    cvi_test_run_until_idle();
  }
  static Rect selection(int panel) {
    Rect r{0, 0, 0, 0};
    GetTableSelection(panel, kTableControl, &r);
    return r;
  }
  static int background(int panel, int column, int row) {
    // Starts at a value that is no colour, so a read that stores nothing cannot pass for a match.
    int colour = -1;
    GetTableCellAttribute(panel, kTableControl, MakePoint(column, row), ATTR_TEXT_BGCOLOR, &colour);
    return colour;
  }
  static std::vector<std::string> links() {
    std::vector<std::string> calls;
    for (const auto &c : Standins_EvaluationCalls())
      if (c.rfind("process_to_link_from_event", 0) == 0) calls.push_back(c);
    return calls;
  }
  // Makes the table the active control and puts the active cell on the given row first, since the
  // key is sent to the panel and acts from that cell.
  static void key(int panel, int row, int keyCode) {
    SetActiveCtrl(panel, kTableControl);
    SetActiveTableCell(panel, kTableControl, MakePoint(1, row));
    ASSERT_EQ(cvi_input_key(panel, keyCode), 0);
    cvi_test_run_until_idle();
  }
};

// ---- Sorting ---------------------------------------------------------------

TEST_F(TableOperationsTest, FirstSortIsDescendingAndTheDirectionIsShared) {
  int first = open(recordOf(numbered(4)));
  // Holding the first window keeps the next table from replacing it. The test needs two windows at
  // once to show that they share one sort direction.
  ASSERT_EQ(cvi_input_set_and_commit(first, kTableHold, 1), 0);
  cvi_test_run_until_idle();
  int second = open(recordOf(numbered(3)));
  ASSERT_NE(first, second);

  // The direction flips before it is used: 0 becomes 1 here, so begins 100 to 103 come out as
  // record rows 3, 2, 1, 0.
  clickCaption(first, 3);
  const table_datastruct *td = record(first);
  EXPECT_EQ(td->order[0], 3) << "latest begin first";
  EXPECT_EQ(td->order[3], 0);
  EXPECT_EQ(TableSortDescending, 1);
  // The next caption click, of another column in another window, ascends.
  clickCaption(second, 5);
  // The rows here have equal values, so their order would tell nothing. Only the shared direction
  // is checked.
  EXPECT_EQ(TableSortDescending, 0);
  clickCaption(first, 3);
  EXPECT_EQ(td->order[0], 3) << "and the next descends again";
  clickCaption(first, 3);
  EXPECT_EQ(td->order[0], 0);
  EXPECT_EQ(td->order[3], 3);
}

// "DIP-ABx" and "Dip-abc" first differ at the seventh character, x against c, so they count as
// equal. "dipz" parts from them at the fourth, where '-' (45) sorts below 'Z' (90).
TEST_F(TableOperationsTest, TextColumnsCompareSixCharactersWithoutCase) {
  int panel = open(recordOf({{"DIP-ABx", "UL1", "event_ID_U", 1, 1},
                             {"Aaa", "UL1", "event_ID_U", 1, 2},
                             {"Dip-abc", "UL1", "event_ID_U", 1, 3},
                             {"dipz", "UL1", "event_ID_U", 1, 4}}));
  // Two clicks are needed for ascending order, because the first one turns the direction from 0 to
  // 1 and the second turns it back.
  clickCaption(panel, 1);  // descending
  clickCaption(panel, 1);  // ascending
  std::vector<std::string> kinds = column(panel, 1);
  EXPECT_EQ(kinds[0], " Aaa");
  // Equal in their first six characters: the two keep no particular order.
  EXPECT_TRUE((kinds[1] == " DIP-ABx" && kinds[2] == " Dip-abc") || (kinds[1] == " Dip-abc" && kinds[2] == " DIP-ABx"));
  EXPECT_EQ(kinds[3], " dipz") << "upper case decides: '-' before 'Z'";
}

// Shows that the sort compares the mapped text. The raw labels UL1 1, UL2 2, UL3 1 would give
// Ul12, Ul23, Ul13, but the expected order has Ul13 before Ul23.
TEST_F(TableOperationsTest, LabelSortMapsSystemThreeLabelsInACopy) {
  // Set before the table opens, so that filling the cells and sorting them both see system 3.
  messystemflag = 3;
  int panel = open(recordOf({{"Dip", "UL3 1", "event_ID_U", 3, 1},
                             {"Dip", "UL1 1", "event_ID_U", 1, 2},
                             {"Dip", "UL2 2", "event_ID_U", 2, 3},
                             {"Swell", "IL1", "event_ID_I", 5, 4}}));
  clickCaption(panel, 2);
  clickCaption(panel, 2);
  const std::vector<std::string> labels = column(panel, 2);
  EXPECT_EQ(labels[0], " IL1");
  EXPECT_EQ(labels[1], " Ul12 (1)");
  EXPECT_EQ(labels[2], " Ul13 (1)");
  EXPECT_EQ(labels[3], " Ul23 (2)");
  // Record row 1 is shown as "Ul12 (1)", yet its stored label must still be "UL1 1".
  EXPECT_STREQ(table_label(record(panel), 1), "UL1 1") << "the record keeps its labels";
}

TEST_F(TableOperationsTest, NumberColumnsAndClicksBesideTheColumns) {
  table_datastruct *td = recordOf(numbered(3));
  // Values 5, -7, 1 and durations 3, 1, 2 rank the rows alike, so columns 4 and 5 both expect 1,
  // 2, 0. The negative value also checks that the sign counts.
  td->value[0] = 5.0f;
  td->value[1] = -7.0f;
  td->value[2] = 1.0f;
  td->duration[0] = 3.0;
  td->duration[1] = 1.0;
  td->duration[2] = 2.0;
  td->flags[1] = 0x10;
  int panel = open(td);
  struct Case {
    int column;
    int ascending[3];
  };
  // Ascending order as record row indexes. Column 3 expects 0, 1, 2 because the begins already
  // rise with the row.
  static const Case cases[] = {{5, {1, 2, 0}}, {4, {1, 2, 0}}, {3, {0, 1, 2}}};
  for (const auto &c : cases) {
    // A pair of clicks per column brings the direction back to ascending, so the next column, and
    // the single click on column 6 below, start with a descending sort.
    clickCaption(panel, c.column);
    clickCaption(panel, c.column);
    for (int k = 0; k < 3; k++) EXPECT_EQ(td->order[k], c.ascending[k]) << c.column << " " << k;
  }
  clickCaption(panel, 6);  // descending: the flagged row first
  EXPECT_EQ(td->order[0], 1);

  // Outside the six columns nothing sorts and the direction stays.
  const int direction = TableSortDescending;
  // Well to the right of the start of column 6. The second click, at x 5, falls on the row labels
  // instead.
  int x = columnX(panel, 6) + 200;
  ASSERT_EQ(cvi_input_click(panel, kTableControl, captionY(panel), x), 0);
  ASSERT_EQ(cvi_input_click(panel, kTableControl, captionY(panel), 5), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(TableSortDescending, direction);
}

// ---- Keys and clicks ---------------------------------------------------------

TEST_F(TableOperationsTest, KeysSelectRowsWithinTheTable) {
  int panel = open(recordOf(numbered(40)));
  const int visible = ctrl(panel, kTableControl, ATTR_NUM_VISIBLE_ROWS);
  // Page steps from rows 38 and 2 reach the ends only if a page is at least two rows: 38 + 2 is
  // 40, and 2 - 2 falls below 1.
  ASSERT_GT(visible, 1);
  struct Case {
    int from, key, to;
  };
  // Start row, key and expected row. Steps past either end stop at row 1 or 40. The table is not
  // static because one target depends on the visible row count.
  const Case cases[] = {
      {40, VAL_DOWN_ARROW_VKEY, 40}, {1, VAL_UP_ARROW_VKEY, 1},      {5, VAL_DOWN_ARROW_VKEY, 6},
      {5, VAL_UP_ARROW_VKEY, 4},     {38, VAL_PAGE_DOWN_VKEY, 40},    {2, VAL_PAGE_UP_VKEY, 1},
      {20, VAL_PAGE_DOWN_VKEY, 20 + visible < 40 ? 20 + visible : 40},
      {7, VAL_HOME_VKEY, 1},         {7, VAL_END_VKEY, 40},
  };
  for (const auto &c : cases) {
    key(panel, c.from, c.key);
    const Rect r = selection(panel);
    EXPECT_EQ(r.top, c.to) << c.from << " key " << c.key;
    EXPECT_EQ(r.height, 1);
    // Whatever column was active, the selection covers the full row: it starts at column 1 and is
    // six wide.
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.width, 6);
  }
  // Moving about with these keys only selects. None of them may reach the time graphs.
  EXPECT_TRUE(links().empty());
}

TEST_F(TableOperationsTest, EnterMarksTheRowAndLinksIt) {
  int panel = open(recordOf(numbered(5)));
  // Nothing has been sorted, so table row 3 shows record row 2, which begins at 102.
  key(panel, 3, VAL_ENTER_VKEY);
  EXPECT_EQ(selection(panel).top, 3);
  for (int c = 1; c <= 6; c++) EXPECT_EQ(background(panel, c, 3), 0xFFFFC0) << c;
  EXPECT_EQ(background(panel, 1, 2), 0xFFFFFF);
  EXPECT_EQ(background(panel, 6, 5), 0xFFFFFF);
  ASSERT_EQ(links().size(), 1u);
  // Begin, duration, a letter taken from the label with the padded kind id, then the channel and
  // the line flag.
  EXPECT_EQ(links()[0], "process_to_link_from_event 102.000 2.000 [U event_ID_U               ] 1 0");
  // Linking must not take the focus away from the table window.
  EXPECT_EQ(GetActivePanel(), panel);

  // A new mark clears the old one.
  key(panel, 1, VAL_ENTER_VKEY);
  EXPECT_EQ(background(panel, 1, 3), 0xFFFFFF);
  EXPECT_EQ(background(panel, 1, 1), 0xFFFFC0);
}

TEST_F(TableOperationsTest, DoubleClickLinksTheRowUnderTheMouse) {
  table_datastruct *td = recordOf(numbered(5));
  int panel = open(td);
  clickCaption(panel, 3);  // descending: table row 2 shows record row 3
  ASSERT_EQ(td->order[1], 3);
  // The link has to go through order: table row 2 is order[1], which is record row 3 with begin
  // 103. Without that step the link would carry 101.
  ASSERT_EQ(cvi_input_double_click(panel, kTableControl, rowY(panel, 2), columnX(panel, 2)), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(background(panel, 2, 2), 0xFFFFC0);
  ASSERT_EQ(links().size(), 1u);
  EXPECT_EQ(links()[0], "process_to_link_from_event 103.000 2.000 [U event_ID_U               ] 1 0");

  // A single click selects the row and links nothing.
  ASSERT_EQ(cvi_input_click(panel, kTableControl, rowY(panel, 4), columnX(panel, 5)), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(selection(panel).top, 4);
  EXPECT_EQ(links().size(), 1u);

  // On the captions a double click neither sorts nor links.
  const std::vector<int> order(td->order, td->order + 5);
  ASSERT_EQ(cvi_input_double_click(panel, kTableControl, captionY(panel), columnX(panel, 3)), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(std::vector<int>(td->order, td->order + 5), order);
  EXPECT_EQ(links().size(), 1u);
  // Called directly to see the return value, which the test driver does not hand back: -1 stands
  // for no link made.
  EXPECT_EQ(link_from_table(panel, kTableControl, EVENT_LEFT_DOUBLE_CLICK, nullptr, captionY(panel), 30), -1);
}

// With file type 15 the row still gets its mark, but the link call is left out and a direct call
// returns -1.
TEST_F(TableOperationsTest, FileTypeFifteenMarksWithoutALink) {
  int panel = open(recordOf(numbered(3), 15));
  key(panel, 2, VAL_ENTER_VKEY);
  EXPECT_EQ(background(panel, 4, 2), 0xFFFFC0);
  EXPECT_TRUE(links().empty());
  EXPECT_EQ(link_from_table(panel, kTableControl, EVENT_LEFT_DOUBLE_CLICK, nullptr, rowY(panel, 2), 30), -1);
}

TEST_F(TableOperationsTest, LinkChannelsAndLineFlags) {
  useDefinition({{"MeasureVersion", {"1"}}, {"FLICKER_HARM_VERKETTET", {"1"}}});
  struct Case {
    const char *label, *kindId;
    int channel;
    const char *link;
  };
  // The letter follows the label, except that "V L1" gives U. Channels 27, 28, 31, 33 and 34 are
  // renumbered with line flag 1, 6 and 10 both become 2 with flag 0, and 35 passes unchanged.
  static const Case cases[] = {
      {"V L1", "event_ID_U", 1, "[U event_ID_U               ] 1 0"},
      {"UL1", "event_ID_U", 28, "[U event_ID_U               ] 2 1"},
      {"UL1", "event_ID_U", 27, "[U event_ID_U               ] 1 1"},
      {"UL1", "event_ID_U", 31, "[U event_ID_U               ] 6 1"},
      {"UL1", "event_ID_F", 33, "[U event_ID_F               ] 1 1"},
      {"UL1", "event_ID_F", 34, "[U event_ID_F               ] 5 1"},
      {"UL1", "event_ID_U", 35, "[U event_ID_U               ] 35 0"},
      {"IL2", "event_ID_I", 6, "[I event_ID_I               ] 2 0"},
      {"PL2", "event_ID_P", 10, "[P event_ID_P               ] 2 0"},
      {"1-3", "event_ID_DIG", 0, "[1 event_ID_DIG             ] 0 0"},
  };
  std::vector<Row> rows;
  for (const auto &c : cases) rows.push_back({"Dip", c.label, c.kindId, c.channel, 50});
  int panel = open(recordOf(rows));
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    // The active cell picks the row to link. The mouse position stays on row 1 throughout and only
    // has to lie below the captions.
    SetActiveTableCell(panel, kTableControl, MakePoint(1, static_cast<int>(i) + 1));
    link_from_table(panel, kTableControl, EVENT_LEFT_DOUBLE_CLICK, nullptr, rowY(panel, 1), 30);
    ASSERT_EQ(links().size(), i + 1);
    EXPECT_EQ(links()[i], std::string("process_to_link_from_event 50.000 2.000 ") + cases[i].link) << i;
  }
  // The same window is used again without the key, so the key must be read at link time. Row 5
  // holds channel 33, which gave "1 1" above and now gives "1 0".
  useDefinition({{"MeasureVersion", {"1"}}});
  SetActiveTableCell(panel, kTableControl, MakePoint(1, 5));
  link_from_table(panel, kTableControl, EVENT_LEFT_DOUBLE_CLICK, nullptr, rowY(panel, 1), 30);
  EXPECT_EQ(links().back(), "process_to_link_from_event 50.000 2.000 [U event_ID_F               ] 1 0")
      << "without the key the line flag is 0";
}

// ---- Menu ------------------------------------------------------------------------

TEST_F(TableOperationsTest, CopyIsDimmedForASingleCellAndCopiesTheSelection) {
  int panel = open(recordOf({{"Dip", "UL1", "event_ID_U", 1, 1}, {"Swell", "UL2", "event_ID_U", 2, 2}}));
  const int menuBar = GetPanelMenuBar(panel);
  struct Case {
    Rect selection;
    int dimmed;
  };
  // Rectangles are top, left, height, width. One row by two columns and two rows by one column
  // both leave Copy usable; a single cell dims it wherever it lies.
  const Case cases[] = {{{1, 1, 1, 1}, 1}, {{1, 1, 1, 2}, 0}, {{1, 2, 2, 1}, 0}, {{2, 3, 1, 1}, 1}};
  for (const auto &c : cases) {
    SetTableSelection(panel, kTableControl, c.selection);
    ErrorTable_MenuDimmerCallback(menuBar, panel);
    int dimmed = -1;
    GetMenuBarAttribute(menuBar, kTableMenuCopy, ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, c.dimmed) << c.selection.height << "x" << c.selection.width;
  }
  SetTableSelection(panel, kTableControl, MakeRect(1, 1, 2, 2));
  ASSERT_EQ(cvi_input_menu_pick(menuBar, kTableMenuCopy), 0);
  cvi_test_run_until_idle();
  // Cells keep their leading blank, tabs part the columns, and the last row ends with a line break
  // too.
  EXPECT_EQ(cvi_test_clipboard_text(), " Dip\t UL1\r\n Swell\t UL2\r\n");

  ASSERT_EQ(cvi_input_menu_pick(menuBar, 11), 0);  // select all
  cvi_test_run_until_idle();
  const Rect all = selection(panel);
  EXPECT_EQ(all.top, 1);
  EXPECT_EQ(all.left, 1);
  EXPECT_EQ(all.height, 2);
  EXPECT_EQ(all.width, 6);
  Point active{};
  GetActiveTableCell(panel, kTableControl, &active);
  EXPECT_EQ(active.x, 1);
  EXPECT_EQ(active.y, 1);
  EXPECT_EQ(GetActiveCtrl(panel), kTableControl);
  EXPECT_EQ(get_table_control_val(), 2);
}

TEST_F(TableOperationsTest, ArrangeItemsAndSizeButtons) {
  int panel = open(recordOf(numbered(2)));
  const int menuBar = GetPanelMenuBar(panel);
  // Two items are driven by calling their callbacks directly and two by menu picks. Together they
  // must pass 0 to 3 to the arrange function, in that order.
  CascadeHorizontal(menuBar, 14, nullptr, panel);
  CascadeVertical(menuBar, 18, nullptr, panel);
  cvi_input_menu_pick(menuBar, 16);
  cvi_input_menu_pick(menuBar, 17);
  cvi_test_run_until_idle();
  std::vector<std::string> arranged;
  for (const auto &c : Standins_PanelCalls())
    if (c.rfind("EventPanelList_ArangeWindows", 0) == 0) arranged.push_back(c);
  EXPECT_EQ(arranged, (std::vector<std::string>{"EventPanelList_ArangeWindows 0", "EventPanelList_ArangeWindows 1",
                                                "EventPanelList_ArangeWindows 2", "EventPanelList_ArangeWindows 3"}));
  int dimmed = 0;
  GetMenuBarAttribute(menuBar, 14, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1) << "no event panel open: the dimmer dims the arrange items";

  ASSERT_EQ(cvi_input_commit(panel, kTableMaximise), 0);
  cvi_test_run_until_idle();
  // The two size buttons take turns: pressing one hides it and shows the other.
  EXPECT_EQ(ctrl(panel, kTableMaximise, ATTR_VISIBLE), 0);
  EXPECT_EQ(ctrl(panel, kTableNormalSize, ATTR_VISIBLE), 1);
  ASSERT_EQ(cvi_input_commit(panel, kTableNormalSize), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(ctrl(panel, kTableMaximise, ATTR_VISIBLE), 1);
}

// ---- Hold and close ----------------------------------------------------------------

TEST_F(TableOperationsTest, ClosingTheHeldWindowKeepsTheReplaceableOne) {
  int held = open(recordOf(numbered(2)));
  // Hold takes this window out of replacement, so the table opened next gets its own window and
  // becomes TableForUpdate.
  ASSERT_EQ(cvi_input_set_and_commit(held, kTableHold, 1), 0);
  cvi_test_run_until_idle();
  int open2 = open(recordOf(numbered(3)));
  ASSERT_EQ(TableForUpdate, open2);

  ASSERT_EQ(cvi_input_close(held), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(tableWindows(), std::vector<int>{open2});
  // Closing a window may clear TableForUpdate only if it is that window. Clearing it here would
  // make the next table open beside open2 instead of replacing it.
  EXPECT_EQ(TableForUpdate, open2);

  ASSERT_EQ(cvi_input_close(open2), 0);
  cvi_test_run_until_idle();
  EXPECT_TRUE(tableWindows().empty());
  EXPECT_EQ(TableForUpdate, 0);
  int calls = 0;
  // The comparison adds 1 per exact match, so the sum is the number of recorded calls.
  for (const auto &c : Standins_PanelCalls()) calls += c == "EventPanelList_DeleteHidePanels";
  EXPECT_EQ(calls, 2) << "once per discarded window";

  // The next table opens as a new window.
  int next = open(recordOf(numbered(1)));
  EXPECT_GT(next, 0);
  EXPECT_EQ(tableWindows(), std::vector<int>{next});
}

}  // namespace
