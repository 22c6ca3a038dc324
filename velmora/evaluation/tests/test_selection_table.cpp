// The selection table driven as the user does: clicks on the picture
// column, drags over rows, double clicks; the flags, pictures and saved
// panel state are read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_input.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "evaluation/selection_table.h"

namespace fs = std::filesystem;

namespace {

// Drives ChannelAndDaySelectionTable with scripted mouse input: events reach table_callback, which
// hands them on together with g_flags and g_state, and the tests then read the numeric column, the
// picture column and the flags. The callback is a plain function with no access to the fixture, so
// flags, results and state number are globals that SetUp sets again for each test. The helpers
// press, dragTo and release run the driver until idle, so pending events are handled before a
// check reads the table.
const int kStateNumber = 13;
short g_flags[kSelectionDays];
std::vector<int> g_results;
int g_state = kStateNumber;

int table_callback(int panel, int control, int event, void *, int eventData1, int eventData2) {
  int result = ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, g_flags, g_state);
  // Only clicks and double clicks are recorded; the results of drag, release and other events
  // would make the expected lists depend on event traffic.
  if (event == EVENT_LEFT_CLICK || event == EVENT_LEFT_DOUBLE_CLICK) g_results.push_back(result);
  return result;
}

class SelectionTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs from sharing a directory, and so from seeing
    // each other's state file.
    dir_ = fs::temp_directory_path() / ("velmora_selection_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
    cvi_test_reset();
    cvi_set_project_dir(dir_.c_str());
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    SelectionTable_ResetForTests();
    g_results.clear();
    g_state = kStateNumber;
    // -1 is neither on nor off, so a later 0 proves that the table wrote the flag.
    for (short &f : g_flags) f = -1;
    panel_ = NewPanel(0, "days", 0, 0, 400, 400);
    table_ = NewCtrl(panel_, CTRL_TABLE, "", 10, 10);
    SetCtrlAttribute(panel_, table_, ATTR_WIDTH, 300);
    SetCtrlAttribute(panel_, table_, ATTR_HEIGHT, 300);
    InsertTableColumns(panel_, table_, -1, 1, VAL_CELL_PICTURE);
    InsertTableColumns(panel_, table_, -1, 1, VAL_CELL_STRING);
    InsertTableColumns(panel_, table_, -1, 1, VAL_CELL_NUMERIC);
    InsertTableRows(panel_, table_, -1, kSelectionDays, VAL_CELL_STRING);
    for (int row = 1; row <= kSelectionDays; row++) {
      // The rows were inserted with string cells, so columns 1 and 3 get their picture and numeric
      // types cell by cell.
      SetTableCellAttribute(panel_, table_, MakePoint(1, row), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
      SetTableCellAttribute(panel_, table_, MakePoint(3, row), ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
      SetTableCellVal(panel_, table_, MakePoint(3, row), 0.0);
    }
    InstallCtrlCallback(panel_, table_, table_callback, nullptr);
    DisplayPanel(panel_);
    GetBitmapFromFile("check.ico", &check_);
    GetBitmapFromFile("x.ico", &cross_);
  }
  void TearDown() override {
    cvi_test_reset();
    // Leave the directory before deleting it; the error code overload keeps a failed removal from
    // throwing.
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A panel point on the cell, found through the run-time's own mapping.
  Point pointOn(int column, int row) {
    // Scans the whole 400 x 400 panel line by line, so the first hit is on the cell's top edge;
    // the result moves 2 pixels inward, off the border.
    for (int y = 0; y < 400; y++)
      for (int x = 0; x < 400; x++) {
        Point cell{};
        if (GetTableCellFromPoint(panel_, table_, MakePoint(x, y), &cell) == 0 && cell.x == column && cell.y == row)
          return MakePoint(x + 2 < 400 ? x + 2 : x, y + 2 < 400 ? y + 2 : y);
      }
    ADD_FAILURE() << "no point on cell " << column << "," << row;
    return MakePoint(0, 0);
  }
  int value(int row) {
    // Stays -1 if the read stores nothing, which matches neither state.
    double v = -1;
    GetTableCellVal(panel_, table_, MakePoint(3, row), &v);
    return static_cast<int>(v);
  }
  std::vector<unsigned> pixels(int bitmap) {
    std::vector<unsigned> out(16 * 16);
    GetBitmapPixels(bitmap, out.data(), static_cast<int>(out.size()));
    return out;
  }
  // The picture of the row: 1 check mark, 0 cross, -1 none.
  int picture(int row) {
    int bitmap = 0;
    if (GetTableCellVal(panel_, table_, MakePoint(1, row), &bitmap) < 0 || bitmap <= 0) return -1;
    // Compared by pixels, since the cell's bitmap has another handle than check_ or cross_; the
    // handle read here is discarded once its pixels are copied.
    std::vector<unsigned> shown = pixels(bitmap);
    DiscardBitmap(bitmap);
    if (shown == pixels(check_)) return 1;
    if (shown == pixels(cross_)) return 0;
    return -1;
  }
  void press(int row) {
    Point p = pointOn(1, row);
    // The driver takes top before left, hence y before x. A failed ASSERT leaves only this helper,
    // not the calling test.
    ASSERT_EQ(cvi_input_table_press(panel_, table_, p.y, p.x), 0);
    cvi_test_run_until_idle();
  }
  void dragTo(int row) {
    Point p = pointOn(1, row);
    cvi_input_table_drag(panel_, table_, p.y, p.x);
    // Moves the driver's clock on as well, so that work waiting on time can run before the checks.
    cvi_test_advance(0.1);
    cvi_test_run_until_idle();
  }
  void release(int row) {
    Point p = pointOn(1, row);
    cvi_input_table_release(panel_, table_, p.y, p.x);
    cvi_test_advance(0.1);
    cvi_test_run_until_idle();
  }
  fs::path dir_, previous_;
  int panel_ = 0, table_ = 0, check_ = 0, cross_ = 0;
};

TEST_F(SelectionTableTest, ClickTogglesTheRowAndItsPicture) {
  press(2);
  release(2);
  EXPECT_EQ(value(2), 1);
  EXPECT_EQ(picture(2), 1);
  EXPECT_EQ(g_flags[1], 1);
  // The first click also turns the other flags from -1 to 0: the whole array is written, not just
  // the clicked row.
  for (int row : {1, 3, 4, 5, 6, 7}) EXPECT_EQ(g_flags[row - 1], 0) << row;
  press(2);
  release(2);
  EXPECT_EQ(value(2), 0);
  EXPECT_EQ(picture(2), 0);
  EXPECT_EQ(g_flags[1], 0);
  EXPECT_EQ(g_results, (std::vector<int>{0, 0}));
}

TEST_F(SelectionTableTest, DraggingSpreadsTheFirstRowsState) {
  // The press turns row 2 from 0 to 1, and that 1 is what rows 3 to 5 receive.
  press(2);
  for (int row : {3, 4, 5}) dragTo(row);
  release(5);
  for (int row = 1; row <= kSelectionDays; row++) {
    EXPECT_EQ(value(row), row >= 2 && row <= 5 ? 1 : 0) << row;
    EXPECT_EQ(g_flags[row - 1], row >= 2 && row <= 5 ? 1 : 0) << row;
  }
  EXPECT_EQ(picture(5), 1);
  Point active{};
  GetActiveTableCell(panel_, table_, &active);
  EXPECT_EQ(active.x, 1);
  EXPECT_EQ(active.y, 5);
  EXPECT_TRUE(fs::exists(dir_ / "statevlm.dat"));
  // Pressing on a checked row and dragging upward unchecks the rows above.
  press(4);
  for (int row : {3, 2}) dragTo(row);
  release(2);
  for (int row = 2; row <= 4; row++) EXPECT_EQ(value(row), 0) << row;
  // Row 5 lies outside the second drag and keeps its 1 from the first.
  EXPECT_EQ(value(5), 1);
}

TEST_F(SelectionTableTest, DimmedRowsAndOtherCellsStayAsTheyAre) {
  SetTableCellAttribute(panel_, table_, MakePoint(1, 3), ATTR_CELL_DIMMED, 1);
  press(3);
  release(3);
  EXPECT_EQ(value(3), 0);
  press(2);
  dragTo(3);
  dragTo(4);
  release(4);
  EXPECT_EQ(value(2), 1);
  EXPECT_EQ(value(3), 0) << "a dimmed row is skipped by the drag";
  EXPECT_EQ(value(4), 1);
  // Column 2 is the string column: a click there must not toggle row 6.
  Point p = pointOn(2, 6);
  cvi_input_click(panel_, table_, p.y, p.x);
  cvi_test_run_until_idle();
  EXPECT_EQ(value(6), 0);
}

TEST_F(SelectionTableTest, DoubleClickTogglesTwiceAndIsConsumed) {
  Point p = pointOn(1, 6);
  cvi_input_click(panel_, table_, p.y, p.x);
  cvi_input_double_click(panel_, table_, p.y, p.x);
  cvi_test_run_until_idle();
  EXPECT_EQ(value(6), 0);
  // The click turns 0 into 1 and returns 0; the double click turns it back and returns -1.
  EXPECT_EQ(g_results, (std::vector<int>{0, -1}));
}

TEST_F(SelectionTableTest, WithoutStateNumberNothingIsSaved) {
  g_state = kSelectionStateNone;
  press(1);
  dragTo(2);
  release(2);
  EXPECT_EQ(value(1), 1);
  EXPECT_EQ(value(2), 1);
  EXPECT_FALSE(fs::exists(dir_ / "statevlm.dat"));
}

}  // namespace
