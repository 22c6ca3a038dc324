// Event-table windows on the program's "table_.uir": replacing and holding,
// captions and menu, the read-out row and the layout after resizing, the
// cells of the fill in its three time bases, and 200 events of the Python
// writer shown and sorted as Python formats and orders them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_model.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/eig_prep.h"
#include "evaluation/time_base_offset.h"
#include "graph/tab_prep.h"
#include "graph/table_fill.h"
#include "graph/table_operations.h"
#include "graph/table_panel_ids.h"
#include "graph/table_window.h"
#include "shell/custom_naming.h"
#include "shell/custom_numbers.h"
#include "shell/custom_time.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "table_fixture.h"

namespace {

// Opens event-table windows on records built in memory, lets the user interface run until idle,
// and reads panels, controls and cells back. A record goes from rowsRecord() or the preparation
// through open() into table_control, and from then on the window works with it; the tests do not
// free it. Calling table_control with a null record and a panel refills that window from its own
// record. TableForUpdate names the window that the next table replaces, while messystemflag, the
// time origins and the loaded definition are global and must be set before a fill.
constexpr unsigned kUnixOrigin = 2208988800u;  // 1970 in seconds from 1900

class TableWindowTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    // A later useDefinition replaces this one as a whole, so tests that load their own repeat the
    // MeasureVersion key.
    useDefinition({{"MeasureVersion", {"1"}}});
  }
  // A record of n rows of kind "Dip" with begins 1, 2, 3 .. seconds.
  static table_datastruct *rowsRecord(int n, int fileType = 3, const char *version = "V1") {
    table_datastruct *td = constructor_table_datastruct(fileType);
    std::snprintf(td->version, sizeof td->version, "%s", version);
    // Every row is distinct in value, duration and begin: row 2 has 102, 0.5 s and 3 s. A cell
    // therefore tells which record row it shows.
    for (int i = 0; i < n; i++) {
      const float value = 100.0f + i;
      const double duration = 0.25 * i, begin = 1.0 + i;
      table_append(td, 1, &value, &duration, &begin, "U", "L1", "[V]", "Dip");
      // table_append takes neither kind id nor channel, so both are written here. The label
      // mapping depends on the id event_ID_U.
      std::snprintf(table_kind_id(td, i), kTableKindSize, "%-25.25s", "event_ID_U");
      td->channel[i] = 1;
    }
    return td;
  }
  static int open(table_datastruct *td, double start = kUnixOrigin, double end = kUnixOrigin + 3600.0) {
    int panel = table_control(td, 0, start, end, td->count);
    // Work queued while opening has to run before a test reads positions or cells.
    cvi_test_run_until_idle();
    return panel;
  }
  static std::string text(int panel, int control) {
    char value[256] = "";
    GetCtrlVal(panel, control, value);
    return value;
  }
  static std::string columnLabel(int panel, int column) {
    char label[256] = "";
    GetTableColumnAttribute(panel, kTableControl, column, ATTR_LABEL_TEXT, label);
    return label;
  }
  static int columnWidth(int panel, int column) {
    int width = 0;
    GetTableColumnAttribute(panel, kTableControl, column, ATTR_COLUMN_WIDTH, &width);
    return width;
  }
};

// ---- Windows ---------------------------------------------------------------

TEST_F(TableWindowTest, NextTableTakesThePlaceOfTheUnheldOne) {
  int first = open(rowsRecord(3));
  ASSERT_GT(first, 0);
  EXPECT_EQ(TableForUpdate, first);
  // Position and size differ from what a new window would get by itself, so finding them again on
  // the second window shows they were handed over.
  SetPanelAttribute(first, ATTR_TOP, 30);
  SetPanelAttribute(first, ATTR_LEFT, 40);
  SetPanelAttribute(first, ATTR_HEIGHT, 250);
  SetPanelAttribute(first, ATTR_WIDTH, 640);
  // Kept only to explain a failure of the height check.
  const int menuHeight = panelAttr(first, ATTR_MENU_HEIGHT);

  int second = open(rowsRecord(5));
  ASSERT_GT(second, 0);
  // Replacing means that the old window is closed, not just hidden or moved behind the new one.
  EXPECT_EQ(tableWindows(), std::vector<int>{second}) << "the first window is gone";
  EXPECT_EQ(TableForUpdate, second);
  EXPECT_EQ(panelAttr(second, ATTR_TOP), 30);
  EXPECT_EQ(panelAttr(second, ATTR_LEFT), 40);
  EXPECT_EQ(panelAttr(second, ATTR_WIDTH), 640);
  // Lowered by the menu bar's excess over 21 pixels, which the display adds.
  EXPECT_EQ(panelAttr(second, ATTR_HEIGHT), 250) << "menu bar " << menuHeight;
  EXPECT_EQ(rows(second), 5);
  EXPECT_EQ(record(second)->panel, second);
}

TEST_F(TableWindowTest, HeldTableStaysAndTheNextIsCentred) {
  int first = open(rowsRecord(3));
  ASSERT_GT(first, 0);
  // Moved to the corner so that a second window which wrongly inherited the place would be far
  // from the centre.
  SetPanelAttribute(first, ATTR_TOP, 5);
  SetPanelAttribute(first, ATTR_LEFT, 5);
  // Holding clears TableForUpdate, so the next table finds no window to replace and opens one of
  // its own.
  ASSERT_EQ(cvi_input_set_and_commit(first, kTableHold, 1), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(TableForUpdate, 0);
  EXPECT_EQ(ctrl(first, kTableHold, ATTR_DIMMED), 1) << "holding cannot be undone";

  int second = open(rowsRecord(4));
  ASSERT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(tableWindows().size(), 2u);
  EXPECT_EQ(TableForUpdate, second);
  const int area = panelAttr(second, ATTR_PANEL_PARENT);
  const int left = (panelAttr(area, ATTR_WIDTH) - panelAttr(second, ATTR_WIDTH)) / 2;
  const int top = (panelAttr(area, ATTR_HEIGHT) - panelAttr(second, ATTR_HEIGHT)) / 2;
  // A window larger than the area would give a negative offset, so the expected position is
  // clamped to 0.
  EXPECT_NEAR(panelAttr(second, ATTR_LEFT), std::max(left, 0), 12);
  EXPECT_NEAR(panelAttr(second, ATTR_TOP), std::max(top, 0), 40);
  // Designed wider than the area at the main window's default size, it
  // opens as wide as the area, frame and all, with its columns in it.
  const int frame = panelAttr(second, ATTR_FRAME_THICKNESS);
  EXPECT_LT(panelAttr(area, ATTR_WIDTH), 800) << "the area at the default size";
  // The panel width excludes the frame, which therefore counts once on each side.
  EXPECT_EQ(panelAttr(second, ATTR_WIDTH) + 2 * frame, panelAttr(area, ATTR_WIDTH));
  EXPECT_EQ(ctrl(second, kTableControl, ATTR_WIDTH), panelAttr(second, ATTR_WIDTH));
  // The held window still has its own 3 rows and its own record after the second one was filled
  // with 4.
  EXPECT_EQ(rows(first), 3);
  EXPECT_EQ(record(first)->count, 3);
}

TEST_F(TableWindowTest, CaptionsMenuAndReadoutsOfANewWindow) {
  useDefinition({{"MeasureVersion", {"1"}}, {"DeviceType", {"4"}}});
  int panel = open(rowsRecord(2));
  ASSERT_GT(panel, 0);
  const char *captions[] = {"Event", "Phase", "Begin", "Duration", "Value", "Flg"};
  for (int c = 1; c <= 6; c++) EXPECT_EQ(columnLabel(panel, c), captions[c - 1]) << c;
  char title[256] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "Event table");
  for (int control : {kTableSpanStart, kTableSpanEnd, kTableSpanLength})
    EXPECT_EQ(ctrl(panel, control, ATTR_CTRL_MODE), VAL_INDICATOR) << control;
  char label[64] = "";
  GetCtrlAttribute(panel, kTableHold, ATTR_LABEL_TEXT, label);
  EXPECT_STREQ(label, "Hold");
  EXPECT_EQ(ctrl(panel, kTableControl, ATTR_TABLE_GRID_COLOR), 0xC0C0C0);

  const int menuBar = GetPanelMenuBar(panel);
  ASSERT_GT(menuBar, 0);
  struct Item {
    int id;
    bool menu;
    const char *caption;
  };
  // The ids do not follow the order of the entries, and menus and items are read through different
  // attributes, hence the flag in each row.
  static const Item items[] = {{2, true, "File"},        {3, false, "Print"},         {10, true, "Edit"},
                               {11, false, "Select all"}, {12, false, "Copy"},         {13, true, "Window"},
                               {14, false, "Cascade horizontally"}, {18, false, "Cascade vertically"},
                               {16, false, "Tile horizontally"},    {21, false, "Restore"}};
  for (const auto &i : items) {
    char name[128] = "";
    GetMenuBarAttribute(menuBar, i.id, i.menu ? ATTR_MENU_NAME : ATTR_ITEM_NAME, name);
    EXPECT_STREQ(name, i.caption) << i.id;
  }
  // Copy starts dimmed even though the whole first row is selected, as the next check shows.
  int dimmed = 0;
  GetMenuBarAttribute(menuBar, kTableMenuCopy, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);

  // Table cells count from 1, so top 1, left 1, height 1 and width 6 is the first row across all
  // six columns.
  Rect selection{};
  GetTableSelection(panel, kTableControl, &selection);
  EXPECT_EQ(selection.top, 1);
  EXPECT_EQ(selection.left, 1);
  EXPECT_EQ(selection.height, 1);
  EXPECT_EQ(selection.width, 6);

  // The read-outs in one row, each 5 pixels after its label.
  int x = 10;
  // x runs along the row as the right edge of the previous read-out. The next one must leave room
  // for its own label and 5 pixels, otherwise the label would cover its neighbour.
  for (int control : {kTableSpanStart, kTableSpanEnd, kTableSpanLength}) {
    const int left = ctrl(panel, control, ATTR_LEFT);
    EXPECT_GE(left, x + ctrl(panel, control, ATTR_LABEL_WIDTH) + 5) << control;
    x = left + ctrl(panel, control, ATTR_WIDTH);
  }
  EXPECT_EQ(ctrl(panel, kTableSpanStart, ATTR_LEFT), 10 + ctrl(panel, kTableSpanStart, ATTR_LABEL_WIDTH) + 5);
}

TEST_F(TableWindowTest, EmptySelectionShowsAnEmptyTableAndTheSpan) {
  table_datastruct *td = constructor_table_datastruct(13);
  // 3913056000 seconds from 1900 less the 2208988800 up to 1970 leaves 1704067200, which is
  // midnight of 1 January 2024.
  const double start = 3913056000.0, end = start + 90061.0;  // 1 d 1 h 1 min 1 s
  int panel = open(td, start, end);
  ASSERT_GT(panel, 0);
  EXPECT_EQ(rows(panel), 0);
  EXPECT_EQ(text(panel, kTableSpanStart), "01.01.2024    00:00:00");
  EXPECT_EQ(text(panel, kTableSpanEnd), "02.01.2024    01:01:01");
  char length[128] = "";
  // The expected text comes from the same formatter, so this checks which length is shown and not
  // how it is written.
  time_to_string(90061.0, length);
  EXPECT_EQ(text(panel, kTableSpanLength), length);
  // A direct fill of a record without rows returns -1, although opening a window on it works.
  EXPECT_EQ(table(panel, td, 0, nullptr, 0), -1);
}

TEST_F(TableWindowTest, ResizedWindowKeepsItsMinimumAndColumnShares) {
  int panel = open(rowsRecord(3));
  ASSERT_GT(panel, 0);
  // Both sizes are too small on purpose. The height has a fixed lower limit of 213, while the
  // lower limit of the width follows from where the read-out row ends.
  SetPanelAttribute(panel, ATTR_HEIGHT, 150);
  SetPanelAttribute(panel, ATTR_WIDTH, 600);
  // The layout runs in answer to the size event, so the event is posted here and delivered by the
  // idle run.
  cvi_input_post_panel(panel, EVENT_PANEL_SIZE, 0, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(panelAttr(panel, ATTR_HEIGHT), 213);
  const int rowEnd = ctrl(panel, kTableSpanLength, ATTR_LEFT) + ctrl(panel, kTableSpanLength, ATTR_WIDTH);
  EXPECT_GE(panelAttr(panel, ATTR_WIDTH), rowEnd) << "the read-out row fits";

  SetPanelAttribute(panel, ATTR_HEIGHT, 500);
  SetPanelAttribute(panel, ATTR_WIDTH, 800);
  cvi_input_post_panel(panel, EVENT_PANEL_SIZE, 0, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(panelAttr(panel, ATTR_HEIGHT), 500) << "a larger window keeps its size";
  EXPECT_EQ(panelAttr(panel, ATTR_WIDTH), 800);
  // a = 733: 30, 12, 28, 13, 13 % rounded down, the rest to column 6.
  const int expected[] = {219, 87, 205, 95, 95, 32};
  for (int c = 1; c <= 6; c++) EXPECT_EQ(columnWidth(panel, c), expected[c - 1]) << c;
  EXPECT_EQ(ctrl(panel, kTableControl, ATTR_WIDTH), 800);
  // The table reaches from its own top to the lower edge of the panel.
  EXPECT_EQ(ctrl(panel, kTableControl, ATTR_HEIGHT), 500 - ctrl(panel, kTableControl, ATTR_TOP));
  // The buttons hang on the right edge, 17 and 34 pixels in from 800. Maximise and normal size
  // share one place.
  EXPECT_EQ(ctrl(panel, kTableClose, ATTR_LEFT), 783);
  EXPECT_EQ(ctrl(panel, kTableMaximise, ATTR_LEFT), 766);
  EXPECT_EQ(ctrl(panel, kTableNormalSize, ATTR_LEFT), 766);
  const int readoutLeft = ctrl(panel, kTableSpanStart, ATTR_LEFT);
  // A second event with the same size must change nothing. A layout that started from the current
  // positions instead of a fixed start would shift the row each time.
  cvi_input_post_panel(panel, EVENT_PANEL_SIZE, 0, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(ctrl(panel, kTableSpanStart, ATTR_LEFT), readoutLeft) << "the row does not creep";

  int justify = -1;
  // The point is column first, then row: this is column 4, row 2.
  GetTableCellAttribute(panel, kTableControl, MakePoint(4, 2), ATTR_CELL_JUSTIFY, &justify);
  EXPECT_EQ(justify, VAL_RIGHT_JUSTIFIED);
  GetTableCellAttribute(panel, kTableControl, MakePoint(6, 3), ATTR_CELL_JUSTIFY, &justify);
  EXPECT_EQ(justify, VAL_CENTER_JUSTIFIED);
  GetTableCellAttribute(panel, kTableControl, MakePoint(2, 1), ATTR_CELL_JUSTIFY, &justify);
  EXPECT_EQ(justify, VAL_LEFT_JUSTIFIED);
}

// ---- Fill ------------------------------------------------------------------

TEST_F(TableWindowTest, BeginTimesInTheThreeTimeBases) {
  struct Case {
    int fileType;
    const char *version;
    unsigned periodStart;
    unsigned online;
    double begin;
    const char *cell;
  };
  // In the first case 18.20648193 ticks make one second, so 01:46:40 becomes 01:46:41; in the
  // second the same number is taken as seconds. The last case rounds to six digits before
  // splitting off the seconds, so 59.9999996 carries into the next minute instead of showing 60.
  // File types 12 and 13 use the online origin with or without a version.
  static const Case cases[] = {
      // PC clock ticks from the period start.
      {3, "", 1000000000u, 0, 18.20648193, " 09.09.2001 01:46:41,000000"},
      // Seconds from the data files' origin.
      {3, "V1", 1000000000u, 0, 18.20648193, " 01.01.1970 00:00:18,206482"},
      // Online records from their own origin.
      {13, "", 0, 3913056000u, 0.5, " 01.01.2024 00:00:00,500000"},
      {12, "V1", 0, 3913056000u, 59.9999996, " 01.01.2024 00:01:00,000000"},
  };
  for (const auto &c : cases) {
    useDefinition({{"MeasureVersion", {"1"}}, {"MeasPeriodStart", {std::to_string(c.periodStart)}}});
    // 2208988800 does not fit a signed 32-bit int and is stored as -2085978496, and the online
    // origin wraps likewise. The dates come out right only when the number is taken as unsigned
    // again.
    UNC_TIME_OFFS = static_cast<int>(kUnixOrigin);
    ereig_MeasPeriodStart = static_cast<int>(c.online);
    table_datastruct *td = rowsRecord(1, c.fileType, c.version);
    td->begin[0] = c.begin;
    int panel = open(td);
    ASSERT_GT(panel, 0);
    EXPECT_EQ(cell(panel, 3, 1), c.cell) << c.fileType << " [" << c.version << "]";
    MyDiscardPanel(panel);
  }
}

// Begins and durations from a corrupt event file (3.4e222 s, NaN) are never
// converted to whole seconds: their cells stay empty, the log names them, and
// the rows beside them are filled as ever.
TEST_F(TableWindowTest, TimesOutsideTheirRangeLeaveTheirCellsEmpty) {
  useDefinition({{"MeasureVersion", {"1"}}, {"MeasPeriodStart", {"0"}}});
  UNC_TIME_OFFS = static_cast<int>(kUnixOrigin);
  ereig_MeasPeriodStart = 0;
  table_datastruct *td = rowsRecord(3, 3, "V1");
  // Huge and NaN begins stand for two different traps: the first is a number beyond any integer
  // type, the second fails every ordinary range comparison.
  td->begin[0] = 3.4e222;
  td->begin[1] = NAN;
  td->begin[2] = 18.20648193;
  td->duration[0] = 1e103;
  int panel = open(td);
  ASSERT_GT(panel, 0);
  // A refused begin leaves a single blank, a refused duration an empty string, so the two checks
  // differ.
  EXPECT_EQ(cell(panel, 3, 1), " ");
  EXPECT_EQ(cell(panel, 3, 2), " ");
  EXPECT_EQ(cell(panel, 3, 3), " 01.01.1970 00:00:18,206482");
  EXPECT_EQ(cell(panel, 4, 1), "");
  bool named = false;
  // The log may hold other lines too, so all are searched, and the text has to stand at the start
  // of a line.
  for (const std::string &line : cvi::state().log) named = named || line.find("event begin (s since 1900) 3.4e+222") == 0;
  EXPECT_TRUE(named);
  MyDiscardPanel(panel);
}

TEST_F(TableWindowTest, DurationsValuesLabelsAndFlags) {
  useDefinition({{"MeasureVersion", {"1"}}, {"DeviceType", {"4"}}});
  table_datastruct *td = rowsRecord(4, 13);
  // In an online record exactly -1 means that there is no duration. Zero and -0.5 are formatted
  // like other numbers.
  td->duration[0] = -1.0;
  td->duration[1] = 0.0;
  td->duration[2] = -0.5;
  td->value[0] = 230.5f;
  td->flags[1] = 0x10;
  td->flags[2] = 0x20;
  int panel = open(td);
  ASSERT_GT(panel, 0);
  // Durations pass the decimal conversion like every cell.
  char zero[128] = "", half[128] = "";
  time_to_string(0.0, zero);
  time_to_string(-0.5, half);
  convert_points_format(zero);
  convert_points_format(half);
  EXPECT_EQ(cell(panel, 4, 1), " ") << "an online event without a duration";
  EXPECT_EQ(cell(panel, 4, 2), zero);
  EXPECT_EQ(cell(panel, 4, 3), half);
  // The number is right-aligned in ten characters, then come a blank and the unit, so values line
  // up down the column.
  EXPECT_EQ(cell(panel, 5, 1), "     230,5 [V]");
  EXPECT_EQ(cell(panel, 1, 1), " Dip");
  EXPECT_EQ(cell(panel, 2, 1), " UL1");
  EXPECT_EQ(cell(panel, 6, 1), " ");
  EXPECT_EQ(cell(panel, 6, 2), std::string(1, FlaggedCharacter()[0])) << "the flag mark of the message file";
  EXPECT_EQ(cell(panel, 6, 3), " ") << "only bit 0x10 flags";

  // This switches the decimal sign from comma to point. Cells hold finished text, so the change
  // shows only after the refill below.
  set_excel_convertstate(1, 0, 0);
  EXPECT_EQ(table_control(nullptr, panel, 0, 0, 0), panel) << "a refill of the window";
  EXPECT_EQ(cell(panel, 5, 1), "     230.5 [V]");

  // The flag mark goes with the device type: type 4 above shows it, type 1 does not. Row 2 still
  // has bit 0x10 set in the record.
  useDefinition({{"MeasureVersion", {"1"}}, {"DeviceType", {"1"}}});
  table_control(nullptr, panel, 0, 0, 0);
  EXPECT_EQ(cell(panel, 6, 2), "") << "without the flag mark a flagged row is empty";
}

TEST_F(TableWindowTest, FillOldRecordingsWithADurationOfMinusOne) {
  // The same duration of -1 as in the online test, but with file type 3, where it is formatted as
  // a number.
  table_datastruct *td = rowsRecord(1, 3);
  td->duration[0] = -1.0;
  int panel = open(td);
  char text[128] = "";
  time_to_string(-1.0, text);
  convert_points_format(text);
  EXPECT_EQ(cell(panel, 4, 1), text) << "only online records leave durations out";
}

TEST_F(TableWindowTest, LabelsAreMappedInTheCellsOnly) {
  messystemflag = 4;
  table_datastruct *td = rowsRecord(2);
  // A second label makes the mapping depend on the row: system 4 turns UL1 into Ul12 and UL2 into
  // Ul31.
  std::strcpy(table_label(td, 1), "UL2");
  int panel = open(td);
  EXPECT_EQ(cell(panel, 2, 1), " Ul12");
  EXPECT_EQ(cell(panel, 2, 2), " Ul31");
  table_control(nullptr, panel, 0, 0, 0);
  EXPECT_EQ(cell(panel, 2, 2), " Ul31") << "a refill maps the stored label again, not the mapped one";
  EXPECT_STREQ(table_label(record(panel), 1), "UL2");
}

TEST_F(TableWindowTest, DescendingFillIsTheAscendingFillReversed) {
  table_datastruct *td = rowsRecord(5);
  int panel = open(td);
  const int rowsOrder[5] = {3, 0, 4, 1, 2};
  table_sort_record records[5];
  for (int k = 0; k < 5; k++) {
    // All keys are equal, yet the rows must come out as listed. The fill takes the records in
    // their given order and does no sorting of its own.
    std::memset(records[k].key, 0, sizeof records[k].key);
    records[k].row = rowsOrder[k];
  }
  ASSERT_EQ(table(panel, td, 0, records, 0), 0);
  std::vector<std::string> ascending = column(panel, 3);
  for (int k = 0; k < 5; k++) EXPECT_EQ(td->order[k], rowsOrder[k]);
  // The last argument 1 walks the same records from the end, so the order becomes 2, 1, 4, 0, 3.
  ASSERT_EQ(table(panel, td, 0, records, 1), 0);
  std::vector<std::string> descending = column(panel, 3);
  std::reverse(descending.begin(), descending.end());
  EXPECT_EQ(descending, ascending);
  for (int k = 0; k < 5; k++) EXPECT_EQ(td->order[k], rowsOrder[4 - k]);
  // What the order says is what the row shows: values 100 + row.
  for (int k = 0; k < 5; k++) EXPECT_EQ(cell(panel, 5, k + 1), "       " + std::to_string(100 + td->order[k]) + " [V]") << k;
  const std::vector<std::string> before = column(panel, 1);
  const int count = td->count;
  // The count is set to 0 only for this call and restored at once, because the open window still
  // uses the record with its five rows.
  td->count = 0;
  EXPECT_EQ(table(panel, td, 0, records, 0), -1);
  td->count = count;
  EXPECT_EQ(column(panel, 1), before);
  EXPECT_EQ(td->order[0], rowsOrder[4]) << "a record without rows changes nothing";
}

TEST_F(TableWindowTest, FailedCellAllocationLeavesTableAndOrder) {
  table_datastruct *td = rowsRecord(3);
  int panel = open(td);
  const std::vector<std::string> before = column(panel, 3);
  table_sort_record records[3] = {};
  // The rows are asked for in reverse, 2, 1, 0, so a fill that failed halfway would be visible
  // both in the cells and in the order.
  for (int k = 0; k < 3; k++) records[k].row = 2 - k;
  // Three rows of six columns make 18 cells, and the positions run from the first allocation to
  // one beyond that number. Wherever it fails, the old cells and the old order have to stay
  // together.
  for (int failing : {1, 2, 7, 19}) {
    TableFill_FailAllocation(failing);
    EXPECT_EQ(table(panel, td, 0, records, 0), -1) << failing;
    EXPECT_EQ(column(panel, 3), before) << failing;
    for (int k = 0; k < 3; k++) EXPECT_EQ(td->order[k], k) << failing;
  }
  TableFill_FailAllocation(0);
  EXPECT_EQ(table(panel, td, 0, records, 0), 0);
  EXPECT_EQ(td->order[0], 2);
}

// ---- 200 events of the Python writer ----------------------------------------

struct PythonEvents {
  // Index i of each list belongs to the same event; the codes are raw bytes with kind and
  // direction.
  std::vector<uint8_t> codes;
  std::vector<double> durations, begins;
  std::vector<float> values;
  std::vector<uint32_t> flags;
  std::vector<std::vector<std::string>> cells;  // label, begin, value, flag
  std::vector<std::string> sorted;
};

// Runs the script, which writes its files into dir, and loads them. A missing events file leaves
// the count at 0 and the lists empty, which the caller catches by asserting 200 entries.
PythonEvents python_events(const std::string &dir) {
  run_graph_python("event_table.py", shell_quote(dir) + " " +
                                         shell_quote(std::string(GRAPH_TEST_DIR) + "/../../message/msg_usa.txt"));
  PythonEvents e;
  std::ifstream in(dir + "/events.bin", std::ios::binary);
  uint32_t n = 0;
  // The file is a 32-bit count followed by whole arrays in the order codes, durations, begins,
  // values, flags. The reads must keep that order and these widths, since nothing in the file
  // marks where an array starts.
  in.read(reinterpret_cast<char *>(&n), 4);
  e.codes.resize(n);
  e.durations.resize(n);
  e.begins.resize(n);
  e.values.resize(n);
  e.flags.resize(n);
  in.read(reinterpret_cast<char *>(e.codes.data()), n);
  in.read(reinterpret_cast<char *>(e.durations.data()), n * 8);
  in.read(reinterpret_cast<char *>(e.begins.data()), n * 8);
  in.read(reinterpret_cast<char *>(e.values.data()), n * 4);
  in.read(reinterpret_cast<char *>(e.flags.data()), n * 4);
  std::ifstream cells(dir + "/cells.txt");
  for (std::string line; std::getline(cells, line);) {
    std::vector<std::string> parts;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, '|');) parts.push_back(part);
    // getline yields no last part after a closing "|", so a line with an empty flag cell would
    // have three parts. The empty one is added to keep four.
    if (!line.empty() && line.back() == '|') parts.push_back("");
    e.cells.push_back(parts);
  }
  std::ifstream sorted(dir + "/sorted.txt");
  for (std::string line; std::getline(sorted, line);) e.sorted.push_back(line);
  return e;
}

TEST_F(TableWindowTest, PythonEventsShowAsPythonFormatsThemAndSortByBegin) {
  useDefinition({{"MeasureVersion", {"1"}}, {"DeviceType", {"4"}}});
  UNC_TIME_OFFS = static_cast<int>(kUnixOrigin);
  const PythonEvents events = python_events(dir_);
  ASSERT_EQ(events.codes.size(), 200u);
  ASSERT_EQ(events.cells.size(), 200u);

  InfoBuffer *buffer = newBuffer(3, "V1");
  EventEntry entry;
  entry.name = "event_ID_U";
  entry.info = "64025#[V]1[A]2[W]3[V]4[V]5[]6#1#";
  entry.evalType = 18;
  entry.codes = events.codes;
  entry.values = events.values;
  entry.durations = events.durations;
  entry.begins = events.begins;
  entry.flags = events.flags;
  int16_t index = addEntry(buffer, entry);
  table_datastruct *td = constructor_table_datastruct(3);
  // Cut to exactly the number of events, so the preparation has to fill the record to its last
  // row.
  ASSERT_EQ(realloc_table_datastruct(td, 200), 0);
  ASSERT_EQ(table_prep_ereign(td, 0, buffer, &index), 0);
  // The buffer goes before the window opens, so the record must hold copies of everything it
  // shows.
  freeBuffer(buffer);
  int panel = open(td);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(rows(panel), 200);
  for (int r = 0; r < 200; r++) {
    const auto &expected = events.cells[r];
    // Stops here on a malformed line, because the checks below index all four parts.
    ASSERT_EQ(expected.size(), 4u) << r;
    EXPECT_EQ(cell(panel, 2, r + 1), expected[0]) << r;
    EXPECT_EQ(cell(panel, 3, r + 1), expected[1]) << r;
    EXPECT_EQ(cell(panel, 5, r + 1), expected[2]) << r;
    EXPECT_EQ(cell(panel, 6, r + 1), expected[3]) << r;
  }

  // A click on the caption of column 3 sorts: latest first, then ascending.
  const int top = ctrl(panel, kTableControl, ATTR_TOP);
  // The click point is built from the current layout: past the row labels and the first two
  // columns, then half of column 3, and 5 pixels below the table's top, inside the caption row.
  int x = ctrl(panel, kTableControl, ATTR_ROW_LABELS_WIDTH);
  for (int c = 1; c < 3; c++) x += columnWidth(panel, c);
  x += columnWidth(panel, 3) / 2;
  ASSERT_EQ(cvi_input_click(panel, kTableControl, top + 5, x), 0);
  cvi_test_run_until_idle();
  // The script lists the begins in ascending order. Reversing that list gives the result of the
  // first click, and events with equal begin texts cannot disturb the comparison.
  std::vector<std::string> latestFirst(events.sorted.rbegin(), events.sorted.rend());
  EXPECT_EQ(column(panel, 3), latestFirst);
  ASSERT_EQ(cvi_input_click(panel, kTableControl, top + 5, x), 0);
  cvi_test_run_until_idle();
  // Checked after the second click, when the order is no longer the plain 0, 1, 2. Looking up a
  // clicked row in the record relies on this mapping.
  EXPECT_EQ(column(panel, 3), events.sorted);
  // The order maps every table row to the record row it shows.
  for (int k = 0; k < 200; k++) EXPECT_EQ(cell(panel, 3, k + 1), events.cells[td->order[k]][1]) << k;
}

}  // namespace
