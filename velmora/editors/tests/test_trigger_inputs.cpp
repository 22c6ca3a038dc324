// The digital-input panel on a stand-in of the trigger panel's panel: what
// it shows of "DItrg", "DIactive" and the names, the icon clicks, and the
// cell under the mouse.
#include <gtest/gtest.h>

#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/trigger_inputs.h"
#include "editors_fixture.h"

namespace {

// Counts the calls of the caption callback. It stands at namespace scope so that the lambda in
// SetUp() reaches it without a capture.
int g_captionCalls = 0;

// Connects the input code to a waveform panel and a digital panel through g_triggerInputsPanel,
// then calls the callbacks directly with the event data a user action would bring.
class TriggerInputsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    TriggerInputs_RegisterCallbacks();
    waveform = NewPanel(0, "waveform", 0, 0, 600, 800);
    digital = LoadPanel(waveform, (std::string(EDITORS_TEST_DIR) + "/data/inputs_panel.uir").c_str(), 1);
    ASSERT_GT(digital, 0);
    g_triggerInputsPanel = {digital, waveform, [](int) { g_captionCalls++; }};
    // The counter outlives a single test, so it is set back for each one.
    g_captionCalls = 0;
  }
  void TearDown() override {
    // Cleared so that the global does not carry this test's panel handles into the next.
    g_triggerInputsPanel = TriggerInputsPanel_t{};
    EditorTest::TearDown();
  }
  void show() { show_digital(waveform, 1, EVENT_COMMIT, nullptr, 0, 0); }
  int value(int column, int row) {
    // Starts at -1, so a failed read cannot pass for a stored 0 or 1.
    int v = -1;
    GetTableCellVal(digital, kInputsTable, MakePoint(column, row), &v);
    return v;
  }
  // A point inside the cell, in panel coordinates.
  Point inside(int column, int row) {
    // Scans row by row and stops at the first pixel the table assigns to the cell, its upper left
    // visible corner. Three pixels further in keeps the point off the cell's border. The cell must
    // be scrolled into view.
    for (int y = 0; y < 400; y++)
      for (int x = 0; x < 420; x++) {
        Point cell{};
        if (GetTableCellFromPoint(digital, kInputsTable, MakePoint(x, y), &cell) == 0 && cell.x == column &&
            cell.y == row)
          return MakePoint(x + 3, y + 3);
      }
    // Reported without stopping, since a fatal assertion cannot be used in a function that returns
    // a value.
    ADD_FAILURE() << "no point on " << column << "," << row;
    return MakePoint(0, 0);
  }
  void click(int column, int row) {
    // Scrolled so that the row shows (the table holds about fifteen).
    SetCtrlAttribute(digital, kInputsTable, ATTR_FIRST_VISIBLE_ROW, row > 10 ? row - 5 : 1);
    // Looked up after scrolling, because the cell's pixels depend on the first visible row: 8 for
    // row 13, 31 for row 36.
    Point p = inside(column, row);
    // Mouse events carry the vertical position first, hence y before x.
    toggle_high_low(digital, kInputsTable, EVENT_LEFT_CLICK, nullptr, p.y, p.x);
  }
  int waveform = 0, digital = 0;
};

// Each mask holds twelve inputs: input n is bit (n - 1) % 12 of mask (n - 1) / 12. Input 36 is bit
// 11 of the third mask, 2048, and 4095 sets inputs 13 to 24. A name that is not in the definition
// shows as empty.
TEST_F(TriggerInputsTest, MasksAndNamesAreShownByInput) {
  load("");
  install(0, {{"DItrg", {"1", "0", "2048"}}, {"DIactive", {"2", "4095", "0"}}, {"DIName1", {"Breaker"}}});
  show();
  EXPECT_EQ(g_captionCalls, 1);
  EXPECT_EQ(value(kInputTriggerValue, 1), 1);   // bit 0 of the first mask
  EXPECT_EQ(value(kInputTriggerValue, 2), 0);
  EXPECT_EQ(value(kInputTriggerValue, 36), 1);  // bit 11 of the third mask
  EXPECT_EQ(value(kInputLevelValue, 2), 1);     // bit 1 of the first mask
  for (int n = 13; n <= 24; n++) EXPECT_EQ(value(kInputLevelValue, n), 1) << n;
  EXPECT_EQ(value(kInputLevelValue, 25), 0);
  char name[100] = "";
  GetTableCellVal(digital, kInputsTable, MakePoint(kInputName, 1), name);
  EXPECT_STREQ(name, "Breaker");
  GetTableCellVal(digital, kInputsTable, MakePoint(kInputName, 2), name);
  EXPECT_STREQ(name, "");
  int visible = 0;
  GetPanelAttribute(digital, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  // Shown already: nothing is read again.
  install(0, {{"DItrg", {"0", "0", "0"}}, {"DIactive", {"0", "0", "0"}}});
  // The panel is still visible, so the zero masks just installed must not replace the values in
  // the table.
  show();
  EXPECT_EQ(g_captionCalls, 1);
  EXPECT_EQ(value(kInputTriggerValue, 1), 1);
}

// Without the keys the cells must hold a real 0; value() would give -1 for a cell it could not
// read.
TEST_F(TriggerInputsTest, MissingMasksShowEveryInputDisabledAndActiveLow) {
  load("");
  install(0, {});
  show();
  for (int n = 1; n <= kInputCount; n++) {
    EXPECT_EQ(value(kInputTriggerValue, n), 0) << n;
    EXPECT_EQ(value(kInputLevelValue, n), 0) << n;
  }
}

// A click on an icon flips the number in the value column of the same row. All inputs are checked
// afterwards, so a click that reached a neighbour would be noticed.
TEST_F(TriggerInputsTest, IconClicksToggleTheirValues) {
  load("");
  install(0, {{"DItrg", {"0", "0", "0"}}, {"DIactive", {"0", "0", "0"}}});
  show();
  click(kInputTriggerIcon, 1);
  click(kInputTriggerIcon, 13);
  click(kInputTriggerIcon, 36);
  click(kInputLevelIcon, 2);
  for (int n = 1; n <= kInputCount; n++) {
    EXPECT_EQ(value(kInputTriggerValue, n), n == 1 || n == 13 || n == 36 ? 1 : 0) << n;
    EXPECT_EQ(value(kInputLevelValue, n), n == 2 ? 1 : 0) << n;
  }
  // A second click takes the input back to 0.
  click(kInputTriggerIcon, 13);
  EXPECT_EQ(value(kInputTriggerValue, 13), 0);
  // The name column toggles nothing unless the active cell is an icon cell.
  SetActiveTableCell(digital, kInputsTable, MakePoint(kInputName, 5));
  click(kInputName, 5);
  EXPECT_EQ(value(kInputTriggerValue, 5), 0);
  EXPECT_EQ(value(kInputLevelValue, 5), 0);
  SetActiveTableCell(digital, kInputsTable, MakePoint(kInputLevelIcon, 5));
  // The same click on the name now acts, because the active cell is the level icon of row 5.
  click(kInputName, 5);
  EXPECT_EQ(value(kInputLevelValue, 5), 1);
}

// For rows above 10 the table is scrolled, so the cell search must allow for the first visible
// row; row 30 is looked up with row 25 on top.
TEST_F(TriggerInputsTest, TheCellUnderTheMouseAgreesWithTheTable) {
  load("");
  install(0, {});
  show();
  for (int row : {1, 2, 7, 30}) {
    SetCtrlAttribute(digital, kInputsTable, ATTR_FIRST_VISIBLE_ROW, row > 10 ? row - 5 : 1);
    for (int column : {kInputTriggerIcon, kInputLevelIcon}) {
      Point p = inside(column, row), cell = MakePoint(0, 0);
      EXPECT_EQ(MyGetActiveDoubleTableCell(digital, kInputsTable, 0, p.y, p.x, &cell), 1);
      EXPECT_EQ(cell.x, column);
      EXPECT_EQ(cell.y, row);
    }
    // The -7 marks the point as unwritten: outside the icon columns the function returns -1 and
    // leaves the caller's cell as it was.
    Point p = inside(kInputName, row), cell = MakePoint(-7, -7);
    EXPECT_EQ(MyGetActiveDoubleTableCell(digital, kInputsTable, 0, p.y, p.x, &cell), -1);
    EXPECT_EQ(cell.x, -7);
  }
}

// Input 3 is bit 2, so a stored click would have made the first mask 4.
TEST_F(TriggerInputsTest, CancelHidesAndStoresNothing) {
  load("");
  install(0, {{"DItrg", {"0", "0", "0"}}, {"DIactive", {"0", "0", "0"}}});
  show();
  click(kInputTriggerIcon, 3);
  cancel_dig(digital, 4, EVENT_COMMIT, nullptr, 0, 0);
  int visible = 1;
  GetPanelAttribute(digital, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(stored("DItrg"), "0");
}

}  // namespace
