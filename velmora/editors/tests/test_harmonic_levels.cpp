// The harmonics page callbacks and the harmonic trigger-level editor on a
// stand-in of the trigger panel's page: orders held to 2..50, the
// remembered level, the defaults and the TOR D2 rule from a parameter file
// written by the test, the table's editing rules and the bar graph.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "cvi_graph.h"
#include "cvi_input.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "definition/def_registry.h"
#include "editors/harmonic_level_editor.h"
#include "harmonics_page_fixture.h"
#include "shell/vlm695.h"

namespace {

using HarmonicsPageCallbacks = HarmonicsPageTest;

// Setting a control from code raises no event, so each case writes the typed order and then calls
// the page's callback by hand, as the user interface would after typing. Out-of-range orders go to
// the nearest limit, and the level field and graph cursor must follow the corrected order, not the
// typed one.
TEST_F(HarmonicsPageCallbacks, OrdersAreHeldToTwoToFifty) {
  m_HarmTrgLevel_U[2] = 1.5f, m_HarmTrgLevel_U[50] = 0.25f;
  m_HarmTrgLevel_Mask_U[2] = -1;
  plotBoth();
  struct Case {
    int typed, shown;
    double level;
  };
  // 0 and 1 rise to order 2 and show its 1.5, 51 falls to order 50 and shows 0.25, and 7 is in
  // range but has no level set here, so it shows 0.
  for (const Case &c : {Case{1, 2, 1.5}, Case{51, 50, 0.25}, Case{0, 2, 1.5}, Case{7, 7, 0.0}}) {
    SetCtrlVal(page, kPageOrderU, c.typed);
    harmnr_update(page, kPageOrderU, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(intValue(page, kPageOrderU), c.shown) << c.typed;
    EXPECT_NEAR(doubleValue(page, kPageLevelU), c.level, 1e-6) << c.typed;
    int plot = 0, index = 0;
    GetGraphCursorIndex(page, kPageGraphU, 1, &plot, &index);
    // The plots start at order 0, so the cursor's point index is the order itself.
    EXPECT_EQ(index, c.shown);
  }
  // An active order is editable, an inactive one an indicator.
  SetCtrlVal(page, kPageOrderU, 2);
  // Order 2 has mask -1 and counts as on; order 3 was left at mask 0, so its level is shown greyed
  // and cannot be typed over.
  harmnr_update(page, kPageOrderU, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(attribute(page, kPageLevelU, ATTR_CTRL_MODE), VAL_HOT);
  SetCtrlVal(page, kPageOrderU, 3);
  harmnr_update(page, kPageOrderU, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(attribute(page, kPageLevelU, ATTR_CTRL_MODE), VAL_INDICATOR);
  EXPECT_EQ(attribute(page, kPageLevelU, ATTR_TEXT_COLOR), 0xC0C0C0);
}

TEST_F(HarmonicsPageCallbacks, AnOrderSwitchedBackOnRecoversItsLevelOnlyWithNothingInBetween) {
  // Each order gets its own number as level, so a recovered 5.0 can only be the level of order 5.
  // The mask uses -1 for on and 0 for off.
  for (int n = 2; n <= 50; n++) m_HarmTrgLevel_Mask_I[n] = -1, m_HarmTrgLevel_I[n] = static_cast<float>(n);
  plotBoth();
  auto show = [&](int order) {
    SetCtrlVal(page, kPageOrderI, order);
    harmnr_update2(page, kPageOrderI, EVENT_VAL_CHANGED, nullptr, 0, 0);
  };
  // A right click on the level field toggles the order that the order field shows, so show() has
  // to run first.
  auto right_click = [&] { changeTriggerLim2(page, kPageLevelI, EVENT_RIGHT_CLICK, nullptr, 0, 0); };
  show(5);
  right_click();
  // Switching off clears the stored level along with the mask. The 5.0 that the next click brings
  // back must therefore come from a memory outside these two arrays.
  EXPECT_EQ(m_HarmTrgLevel_Mask_I[5], 0);
  EXPECT_EQ(m_HarmTrgLevel_I[5], 0.0f);
  EXPECT_EQ(attribute(page, kPageLevelI, ATTR_CTRL_MODE), VAL_INDICATOR);
  right_click();
  EXPECT_EQ(m_HarmTrgLevel_Mask_I[5], -1);
  EXPECT_EQ(m_HarmTrgLevel_I[5], 5.0f);
  EXPECT_NEAR(doubleValue(page, kPageLevelI), 5.0, 1e-6);
  // Another order edited in between: the level comes back as 0.
  right_click();
  show(7);
  SetCtrlVal(page, kPageLevelI, 9.0);
  changeTriggerLim2(page, kPageLevelI, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(m_HarmTrgLevel_I[7], 9.0f);
  show(5);
  right_click();
  // The order is on again although its level is 0: the mask alone decides the state, not the
  // level.
  EXPECT_EQ(m_HarmTrgLevel_Mask_I[5], -1);
  EXPECT_EQ(m_HarmTrgLevel_I[5], 0.0f);
  // The voltage side keeps its own memory.
  EXPECT_EQ(m_HarmTrgLevel_U[5], 0.0f);
}

TEST_F(HarmonicsPageCallbacks, StateBarsAndAxisFollowTheLevels) {
  m_HarmTrgLevel_U[3] = 12.0f, m_HarmTrgLevel_Mask_U[3] = -1;
  m_HarmTrgLevel_U[4] = 3.0f, m_HarmTrgLevel_Mask_U[4] = -1;
  plotBoth();
  double top = 0, low = 0;
  int mode = 0;
  GetAxisScalingMode(page, kPageGraphU, VAL_LEFT_YAXIS, &mode, &low, &top);
  EXPECT_EQ(mode, VAL_MANUAL);
  EXPECT_EQ(low, 0.0);
  // The axis top leaves at least a tenth of headroom over the highest level but at most twice
  // that: for 12.0 it lies between 13.2 and 26.4.
  EXPECT_GE(top, 1.1 * 12.0);
  EXPECT_LE(top, 2 * 1.1 * 12.0);
  std::vector<double> bars = plotY(kPageGraphU, m_PlotHandle_Mask_U);
  // One point for each of the orders 0 to 50, so the array index is the order.
  ASSERT_EQ(bars.size(), 51u);
  EXPECT_EQ(bars[0], 0.0);
  EXPECT_EQ(bars[1], 0.0);  // orders 0 and 1 never show a state bar
  // State bars scale with the axis, so they keep the same height on screen: an order that is on
  // points down by a thirtieth of the axis top, one that is off points up by as much.
  EXPECT_NEAR(bars[3], -top / 30, 1e-6);
  EXPECT_NEAR(bars[5], top / 30, 1e-6);
  std::vector<double> levels = plotY(kPageGraphU, m_PlotHandle_U);
  ASSERT_EQ(levels.size(), 51u);
  EXPECT_EQ(levels[3], 12.0);
  // Wider labels on the current graph: the graph gives way, its plot area stays in line.
  m_HarmTrgLevel_I[2] = 123456.0f, m_HarmTrgLevel_Mask_I[2] = -1;
  // Read before plotBoth() draws the large level, so these are the positions from the small
  // labels. Left edge plus plot area offset gives the plot area's place on the page.
  int left = attribute(page, kPageGraphI, ATTR_LEFT), areaBefore = left + attribute(page, kPageGraphI, ATTR_PLOT_AREA_LEFT);
  int right = left + attribute(page, kPageGraphI, ATTR_WIDTH);
  plotBoth();
  int leftAfter = attribute(page, kPageGraphI, ATTR_LEFT);
  EXPECT_EQ(leftAfter + attribute(page, kPageGraphI, ATTR_PLOT_AREA_LEFT), areaBefore);
  // The right edge stays put as well, so the room for wider labels comes only from moving the left
  // edge and changing the width to match.
  EXPECT_EQ(leftAfter + attribute(page, kPageGraphI, ATTR_WIDTH), right);
}

class LevelEditorTest : public HarmonicsPageTest {
 protected:
  // The loader returns 0 even when no editor opens, so the panel handle is checked too. EXPECT is
  // used because the ASSERT macros cannot stand in a function that returns a value.
  int open(int kind, int absolute) {
    EXPECT_EQ(LoadHarmonicsTriggerLevelEditor(kind, absolute), 0);
    int editor = HarTrgLev_Panel();
    EXPECT_GT(editor, 0);
    return editor;
  }
  // Table rows count from 1 and the first one is order 2, so order n is in row n - 1. The -1 stays
  // in place if the read fails, and no expected level matches it.
  static double cell(int editor, int order) {
    double v = -1;
    GetTableCellVal(editor, kLevelTable, MakePoint(kLevelValueColumn, order - 1), &v);
    return v;
  }
  // The table marks an order that is on with 1, while the level masks use -1 for the same state.
  static int flag(int editor, int order) {
    int v = -1;
    GetTableCellVal(editor, kLevelTable, MakePoint(kLevelFlagColumn, order - 1), &v);
    return v;
  }
  // Writing the cell raises no event, so the callback is called by hand. Its event data are 0,
  // which is no valid row, so it cannot learn from them which order changed.
  static void typeLevel(int editor, int order, double value) {
    SetTableCellVal(editor, kLevelTable, MakePoint(kLevelValueColumn, order - 1), value);
    HarTrgLev_TabelTriggerLevel(editor, kLevelTable, EVENT_VAL_CHANGED, nullptr, 0, 0);
  }
};

// The file's lists hold percentages. Opened as absolute, the editor turns them into volts with the
// nominal voltage: 5 % of 230 is 11.5. Opened as relative, it shows 5 and 6 unchanged.
TEST_F(LevelEditorTest, VoltageDefaultsAreAbsoluteOrPercent) {
  writeParameters(list({{3, "5"}, {5, "6"}}), list({}), list({}));
  load("nominalVoltage\r\n230.000000\r\n");
  int editor = open(kHarmonicVoltage, 1);
  EXPECT_EQ(attribute(editor, kLevelTorD2, ATTR_VISIBLE), 0);
  EXPECT_EQ(attribute(editor, kLevelTorD2Option, ATTR_VISIBLE), 0);
  int height = 0;
  GetPanelAttribute(editor, ATTR_HEIGHT, &height);
  // With the TOR D2 controls hidden for voltage, the panel ends 15 pixels below the table.
  EXPECT_EQ(height, attribute(editor, kLevelTable, ATTR_TOP) + attribute(editor, kLevelTable, ATTR_HEIGHT) + 15);
  commit(HarTrgLev_Default, editor, kLevelDefault);
  EXPECT_NEAR(cell(editor, 3), 11.5, 1e-5);
  EXPECT_EQ(flag(editor, 3), 1);
  EXPECT_EQ(flag(editor, 4), 0);
  // OK turns the table flags into masks of -1 or 0, stores the levels and closes the editor, after
  // which the panel handle reads 0.
  commit(HarTrgLev_OK, editor, kLevelOK);
  EXPECT_FLOAT_EQ(m_HarmTrgLevel_U[3], 11.5f);
  EXPECT_EQ(m_HarmTrgLevel_Mask_U[3], -1);
  EXPECT_EQ(m_HarmTrgLevel_Mask_U[4], 0);
  EXPECT_EQ(HarTrgLev_Panel(), 0);

  editor = open(kHarmonicVoltage, 0);
  commit(HarTrgLev_Default, editor, kLevelDefault);
  EXPECT_NEAR(cell(editor, 3), 5.0, 1e-6);
  EXPECT_NEAR(cell(editor, 5), 6.0, 1e-6);
}

TEST_F(LevelEditorTest, TorD2GivesTheAdmissibleCurrentsAndTheThdThatIsStored) {
  writeParameters(list({}), list({}), list({{5, "20"}}),
                  "RatedCurrent = 100\r\nRatedApparentPower = 1\r\nShortCircuitApparentPower = 100\r\n");
  load("");
  int editor = open(kHarmonicCurrent, 0);
  EXPECT_NEAR(doubleValue(editor, kLevelRatedCurrent), 100.0, 1e-6);
  SetCtrlVal(editor, kLevelTorD2Option, 1);
  // The option's callback shows the TOR D2 button and stretches the panel, which now ends 15
  // pixels below the network data instead of below the table.
  commit(HarTrgLev_TorD2_Option, editor, kLevelTorD2Option);
  EXPECT_EQ(attribute(editor, kLevelTorD2, ATTR_VISIBLE), 1);
  int height = 0;
  GetPanelAttribute(editor, ATTR_HEIGHT, &height);
  EXPECT_EQ(height, attribute(editor, kLevelNetworkBottom, ATTR_TOP) + attribute(editor, kLevelNetworkBottom, ATTR_HEIGHT) + 15);
  commit(HarTrgLev_TorD2, editor, kLevelTorD2);
  EXPECT_NEAR(cell(editor, 5), 20.0, 1e-4);  // sqrt(100/1) * 20/1000 * 100
  EXPECT_EQ(flag(editor, 5), 1);
  EXPECT_EQ(flag(editor, 7), 0);
  EXPECT_NEAR(HarTrgLev_ComputedTHD(), 20.0, 1e-9);  // sqrt(100/1) * 0.02 * 100
  // The trigger panel: abs switch on and applied, THD shown and recorded alike.
  EXPECT_EQ(intValue(page, kPageAbsI), 1);
  // The editor was opened as relative, so the calculation has to turn the page's switch to
  // absolute and run its handler once. relAbsCalls[1] counts the runs on the current side.
  EXPECT_EQ(relAbsCalls[1], 1);
  EXPECT_NEAR(doubleValue(page, kPageThdI), 20.0, 1e-9);
  // The field and its record are separate copies, so both are checked; they must already agree
  // before OK is pressed.
  EXPECT_FLOAT_EQ(records[kPageThdI], 20.0f);
  EXPECT_EQ(attribute(page, kPageThdI, ATTR_CTRL_MODE), VAL_HOT);
  commit(HarTrgLev_OK, editor, kLevelOK);
  EXPECT_FLOAT_EQ(m_HarmTrgLevel_I[5], 20.0f);
  // OK keeps the network data for the next time.
  char text[kIniValueMax + 1] = "";
  // The test wrote "100" and the file now reads "100.000000", which shows that OK wrote the entry
  // anew.
  ReadIniFile(file("vdf_31/HarmonicsTriggerDefaultParameter.ini").c_str(), "HarmonicsTriggerLevel", "RatedCurrent",
              text, "", 0);
  EXPECT_STREQ(text, "100.000000");
}

// The rated power is the divisor under the root. Taken as 1 it gives sqrt(100 / 1) = 10, so the
// results equal those for a rated power of 1.
TEST_F(LevelEditorTest, AZeroRatedPowerCountsAsOne) {
  writeParameters(list({}), list({}), list({{5, "20"}}),
                  "RatedCurrent = 100\r\nRatedApparentPower = 0\r\nShortCircuitApparentPower = 100\r\n");
  load("");
  int editor = open(kHarmonicCurrent, 0);
  commit(HarTrgLev_TorD2, editor, kLevelTorD2);
  EXPECT_NEAR(cell(editor, 5), 20.0, 1e-4);
  EXPECT_NEAR(HarTrgLev_ComputedTHD(), 20.0, 1e-9);
}

TEST_F(LevelEditorTest, CancelGivesTheTriggerPanelBackItsThdAndLevels) {
  writeParameters(list({}), list({}), list({{5, "20"}}),
                  "RatedCurrent = 100\r\nRatedApparentPower = 1\r\nShortCircuitApparentPower = 100\r\n");
  load("");
  SetCtrlVal(page, kPageThdI, 12.0);
  // The THD field and its record are set alike, because Cancel has to restore both after the
  // calculation has overwritten them with 20.
  records[kPageThdI] = 12.0f;
  m_HarmTrgLevel_I[5] = 3.0f, m_HarmTrgLevel_Mask_I[5] = -1;
  int editor = open(kHarmonicCurrent, 0);
  commit(HarTrgLev_TorD2, editor, kLevelTorD2);
  EXPECT_FLOAT_EQ(records[kPageThdI], 20.0f);
  commit(HarTrgLev_Cancel, editor, kLevelCancel);
  EXPECT_NEAR(doubleValue(page, kPageThdI), 12.0, 1e-9);
  EXPECT_FLOAT_EQ(records[kPageThdI], 12.0f);
  EXPECT_EQ(intValue(page, kPageAbsI), 0);
  // One call comes from the calculation switching to absolute, the second from Cancel switching
  // back.
  EXPECT_EQ(relAbsCalls[1], 2);
  EXPECT_FLOAT_EQ(m_HarmTrgLevel_I[5], 3.0f);
  EXPECT_EQ(HarTrgLev_Panel(), 0);
  // A field that was off goes off again.
  SetCtrlAttribute(page, kPageThdI, ATTR_CTRL_MODE, VAL_INDICATOR);
  // The calculation makes the THD field editable, so Cancel must restore its mode as well as its
  // value. The record differs from the field here, so it has to be saved on its own.
  records[kPageThdI] = 1.0e9f;
  editor = open(kHarmonicCurrent, 0);
  commit(HarTrgLev_TorD2, editor, kLevelTorD2);
  commit(HarTrgLev_Cancel, editor, kLevelCancel);
  EXPECT_EQ(attribute(page, kPageThdI, ATTR_CTRL_MODE), VAL_INDICATOR);
  EXPECT_FLOAT_EQ(records[kPageThdI], 1.0e9f);  // stored back unchanged
}

// A list needs exactly 49 items, one for each order from 2 to 50, and each item must be a number
// as a whole. One bad item refuses the entire list.
TEST_F(LevelEditorTest, UnusableListsAreRefusedAndTheTableKeepsItsContent) {
  struct Case {
    const char *why;
    std::string voltage;
  };
  const Case cases[] = {
      {"48 items", list({{3, "5"}}, 48)},
      {"50 items", list({{3, "5"}}, 50)},
      {"not a number", list({{3, "5"}, {9, "abc"}})},
      {"a number with a tail", list({{3, "5"}, {9, "1.5x"}})},
      {"empty", ""},
  };
  for (const Case &c : cases) {
    writeParameters(c.voltage, list({}), list({}));
    load("nominalVoltage\r\n230.000000\r\n");
    // The table starts with 7.0 for order 3. Had a list been accepted, Default would have put 11.5
    // there, so an unchanged 7.0 shows that nothing was taken over.
    m_HarmTrgLevel_U[3] = 7.0f, m_HarmTrgLevel_Mask_U[3] = -1;
    float values[kHarmonicSlots];
    EXPECT_EQ(HarTrgLev_ReadParameterFromFile(values, kHarmonicVoltage, 0), -1) << c.why;
    int editor = open(kHarmonicVoltage, 1);
    commit(HarTrgLev_Default, editor, kLevelDefault);
    EXPECT_NEAR(cell(editor, 3), 7.0, 1e-6) << c.why;
    EXPECT_EQ(flag(editor, 3), 1) << c.why;
    // Closing the editor lets the next round open a new one, which loads the levels set again
    // above.
    commit(HarTrgLev_Cancel, editor, kLevelCancel);
  }
  writeParameters(list({{3, " 5 "}}), list({}), list({}));
  float values[kHarmonicSlots];
  // Blanks around a number are accepted, unlike the letter after "1.5x".
  ASSERT_EQ(HarTrgLev_ReadParameterFromFile(values, kHarmonicVoltage, 0), 0);
  EXPECT_EQ(values[3], 5.0f);
  // The array is not initialised, so this 0 must have been written by the reader: it also fills
  // slots that have no item in the list.
  EXPECT_EQ(values[0], 0.0f);
}

// Typing 0 switches an order off and typing a positive level switches it on, without a click on
// the state icon.
TEST_F(LevelEditorTest, TypedLevelsSwitchOrdersAndOkStoresNegativeOnesOff) {
  writeParameters(list({}), list({}), list({}));
  load("");
  m_HarmTrgLevel_U[3] = 4.0f, m_HarmTrgLevel_Mask_U[3] = -1;
  m_HarmTrgLevel_U[6] = 2.0f, m_HarmTrgLevel_Mask_U[6] = -1;
  int editor = open(kHarmonicVoltage, 0);
  EXPECT_EQ(flag(editor, 3), 1);
  typeLevel(editor, 3, 0.0);
  EXPECT_EQ(flag(editor, 3), 0);
  typeLevel(editor, 4, 12.5);
  EXPECT_EQ(flag(editor, 4), 1);
  // The preview shows the table, the stored levels wait for OK.
  EXPECT_EQ(plotY(kPageGraphU, m_PlotHandle_U)[4], 12.5);
  EXPECT_EQ(m_HarmTrgLevel_U[4], 0.0f);
  // Only the cell is written and the callback is not called, so the flag stays at 1. OK therefore
  // has to look at the sign itself and store the order as off with level 0.
  SetTableCellVal(editor, kLevelTable, MakePoint(kLevelValueColumn, 5), -1.0);  // order 6, flag still 1
  commit(HarTrgLev_OK, editor, kLevelOK);
  EXPECT_EQ(m_HarmTrgLevel_Mask_U[6], 0);
  EXPECT_EQ(m_HarmTrgLevel_U[6], 0.0f);
  EXPECT_EQ(m_HarmTrgLevel_Mask_U[4], -1);
  EXPECT_EQ(m_HarmTrgLevel_U[4], 12.5f);
  EXPECT_EQ(m_HarmTrgLevel_Mask_U[3], 0);
}

TEST_F(LevelEditorTest, AnOrderClickedOffKeepsItsLevelUntilTheMouseIsReleased) {
  writeParameters(list({}), list({}), list({}));
  load("");
  m_HarmTrgLevel_U[3] = 4.0f, m_HarmTrgLevel_Mask_U[3] = -1;
  plotBoth();
  int editor = open(kHarmonicVoltage, 0);
  // A point on the state icon of order 3 (row 2).
  Point on = MakePoint(-1, -1);
  // The table's layout is not assumed: the top left 300 by 300 pixels are searched for the cell.
  // Both loops stop at the first hit, since on.x is then no longer negative.
  for (int y = 0; y < 300 && on.x < 0; y++)
    for (int x = 0; x < 300 && on.x < 0; x++) {
      Point cell{};
      // The point gives the column in x and the row in y. The first hit is the cell's upper left
      // corner, so the click point is moved 2 pixels inwards, off the border.
      if (GetTableCellFromPoint(editor, kLevelTable, MakePoint(x, y), &cell) == 0 && cell.x == kLevelIconColumn &&
          cell.y == 2)
        on = MakePoint(x + 2, y + 2);
    }
  ASSERT_GE(on.x, 0);
  // The press takes the vertical position first, the reverse of MakePoint.
  ASSERT_EQ(cvi_input_table_press(editor, kLevelTable, on.y, on.x), 0);
  cvi_test_run_until_idle();
  // While the button is held, only the flag has changed; the level of 4.0 is still in the cell.
  EXPECT_EQ(flag(editor, 3), 0);
  EXPECT_NEAR(cell(editor, 3), 4.0, 1e-6);
  // The trigger panel shows the clicked order.
  EXPECT_EQ(intValue(page, kPageOrderU), 3);
  cvi_input_table_release(editor, kLevelTable, on.y, on.x);
  // Time is moved on and pending events are run before checking, so that the handling of the
  // release has finished.
  cvi_test_advance(0.1);
  cvi_test_run_until_idle();
  EXPECT_EQ(cell(editor, 3), 0.0);
  EXPECT_EQ(plotY(kPageGraphU, m_PlotHandle_U)[3], 0.0);  // the preview
  EXPECT_EQ(m_HarmTrgLevel_U[3], 4.0f);                   // the stored levels wait for OK
  commit(HarTrgLev_OK, editor, kLevelOK);
  EXPECT_EQ(m_HarmTrgLevel_Mask_U[3], 0);
}

// Reset empties the table's levels and flags but not the stored arrays, so Cancel afterwards
// leaves the trigger level at 4.0.
TEST_F(LevelEditorTest, ResetClearsTheTableOnly) {
  writeParameters(list({}), list({}), list({}));
  load("");
  m_HarmTrgLevel_U[3] = 4.0f, m_HarmTrgLevel_Mask_U[3] = -1;
  int editor = open(kHarmonicVoltage, 0);
  commit(HarTrgLev_Reset, editor, kLevelReset);
  EXPECT_EQ(cell(editor, 3), 0.0);
  EXPECT_EQ(flag(editor, 3), 0);
  EXPECT_EQ(m_HarmTrgLevel_U[3], 4.0f);
  commit(HarTrgLev_Cancel, editor, kLevelCancel);
  EXPECT_EQ(m_HarmTrgLevel_U[3], 4.0f);
}

TEST_F(LevelEditorTest, TheTableOpensAtTheOrderUnderTheGraphCursor) {
  writeParameters(list({}), list({}), list({}));
  load("");
  m_HarmTrgLevel_I[12] = 2.0f, m_HarmTrgLevel_Mask_I[12] = -1;
  plotBoth();
  // Opening the editor reads the order from this cursor: index 12 is order 12, which is table row
  // 11.
  SetGraphCursorIndex(page, kPageGraphI, 1, m_PlotHandle_I, 12);
  int editor = open(kHarmonicCurrent, 0);
  // The first visible row is 6, which leaves five rows above the selected one in view.
  EXPECT_EQ(attribute(editor, kLevelTable, ATTR_FIRST_VISIBLE_ROW), 11 - 5);  // order 12 is row 11
  Point active{};
  GetActiveTableCell(editor, kLevelTable, &active);
  EXPECT_EQ(active.x, kLevelValueColumn);
  EXPECT_EQ(active.y, 11);
  char label[20] = "";
  GetTableRowAttribute(editor, kLevelTable, 11, ATTR_LABEL_TEXT, label);
  EXPECT_STREQ(label, "h12");
  char title[100] = "";
  GetPanelAttribute(editor, ATTR_TITLE, title);
  EXPECT_STREQ(title, "69.198");
  int rows = 0;
  GetNumTableRows(editor, kLevelTable, &rows);
  // Orders 2 to 50 make 49 rows.
  EXPECT_EQ(rows, 49);
}

TEST_F(LevelEditorTest, EnterMovesOnOnlyFromTheNetworkData) {
  writeParameters(list({}), list({}), list({}));
  load("");
  int editor = open(kHarmonicCurrent, 0);
  SetActiveCtrl(editor, kLevelRatedPower);
  // A nonzero return keeps the key from being processed further. In a network data field Enter is
  // used up by the callback; in the table it returns 0, so the table handles Enter itself.
  EXPECT_EQ(HarTrgLev_PanelCallback(editor, EVENT_KEYPRESS, nullptr, VAL_ENTER_VKEY, 0), -1);
  SetActiveCtrl(editor, kLevelTable);
  EXPECT_EQ(HarTrgLev_PanelCallback(editor, EVENT_KEYPRESS, nullptr, VAL_ENTER_VKEY, 0), 0);
  // The page's order field: left and right arrows step like down and up.
  EXPECT_NE(harmnr_update(page, kPageOrderU, EVENT_KEYPRESS, nullptr, VAL_LEFT_ARROW_VKEY, 0), 0);
  // A letter is not an arrow key, so the callback returns 0 and leaves it to the field.
  EXPECT_EQ(harmnr_update(page, kPageOrderU, EVENT_KEYPRESS, nullptr, 'a', 0), 0);
}

TEST_F(LevelEditorTest, TheShippedParameterFileHoldsThreeUsableLists) {
  std::filesystem::create_directories(file("vdf_31"));
  // The file is copied from the source tree into the test's directory, so the checks below depend
  // on the delivered values and must change with them.
  writeFile(file("vdf_31/HarmonicsTriggerDefaultParameter.ini"),
            readFile(std::string(VELMORA_SOURCE_DIR) + "/config/vdf_31/HarmonicsTriggerDefaultParameter.ini"));
  float voltage[kHarmonicSlots], current[kHarmonicSlots], torD2[kHarmonicSlots];
  ASSERT_EQ(HarTrgLev_ReadParameterFromFile(voltage, kHarmonicVoltage, 0), 0);
  ASSERT_EQ(HarTrgLev_ReadParameterFromFile(current, kHarmonicCurrent, 0), 0);
  // The last argument selects the TOR D2 list instead of the normal current list.
  ASSERT_EQ(HarTrgLev_ReadParameterFromFile(torD2, kHarmonicCurrent, 1), 0);
  // EN 50160: 6 % for the 5th, 5 % for the 3rd and 7th, none above the 25th.
  EXPECT_EQ(voltage[5], 6.0f);
  EXPECT_EQ(voltage[3], 5.0f);
  EXPECT_EQ(voltage[26], 0.0f);
  EXPECT_EQ(current[3], 2.3f);  // IEC 61000-3-2 class A, 3rd order
  EXPECT_EQ(torD2[5], 15.0f);
  load("");
  int editor = open(kHarmonicCurrent, 0);
  EXPECT_NEAR(doubleValue(editor, kLevelRatedCurrent), 1.0, 1e-9);
  commit(HarTrgLev_Cancel, editor, kLevelCancel);
}

// No parameter file is written here. The loader still returns 0, so callers can tell the failure
// only by the missing panel, and the user by the popup.
TEST_F(LevelEditorTest, WithoutTheParameterFileTheEditorDoesNotOpen) {
  load("");
  // Earlier popups are dropped so that the one found below must come from this call.
  cvi_test_clear_popups();
  EXPECT_EQ(LoadHarmonicsTriggerLevelEditor(kHarmonicVoltage, 0), 0);
  EXPECT_EQ(HarTrgLev_Panel(), 0);
  std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().title, "2.021");
  EXPECT_NE(shown.back().message.find("2.022"), std::string::npos);
}

}  // namespace
