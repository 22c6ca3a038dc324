// The trigger panel with its harmonics page, level editor and digital-input
// panel: what the pages change reaches the definition through the panel's
// own OK.
#include <gtest/gtest.h>

#include <filesystem>

#include "cvi_table.h"
#include "editors/harmonic_level_editor.h"
#include "editors/trigger_events.h"
#include "editors/trigger_harmonics.h"
#include "editors/trigger_inputs.h"
#include "editors/trigger_resources.h"
#include "trigger_panel_fixture.h"

namespace {

using TriggerPagesTogether = TriggerPanelTest;

// The editor's TorD2 button changes the page at once, while the definition receives the levels
// only after the editor's OK and then the panel's OK.
TEST_F(TriggerPagesTogether, TorD2ThdIsStoredAsShownAndTheLevelsWithIt) {
  std::filesystem::create_directories(file("vdf_31"));
  std::string factors;
  // Builds 49 values for orders 2 to 50, with 20 for order 5 and 0 for the rest. The comma is left
  // out before the first.
  for (int order = 2; order <= 50; order++) factors += std::string(order > 2 ? "," : "") + (order == 5 ? "20" : "0");
  writeFile(file("vdf_31/HarmonicsTriggerDefaultParameter.ini"),
            "[HarmonicsTriggerLevel]\r\nRatedCurrent = 100\r\nRatedApparentPower = 1\r\nShortCircuitApparentPower = 100\r\n"
            "Voltage_h02_To h50_DefaultParamter = " + factors + "\r\nCurrent_h02_To h50_DefaultParamter = " + factors +
            "\r\nCurrent_h02_To h50_TorD2Paramter = " + factors + "\r\n");
  loadDefinition(baseDefinition(0));
  open();
  int harm = page(kTrigHarmonicsPage);
  commit(Oberschw_EditTriggerLevel_I, harm, kHarmEditI);
  int editor = HarTrgLev_Panel();
  ASSERT_GT(editor, 0);
  commit(HarTrgLev_TorD2, editor, kLevelTorD2);
  // With a single non-zero level the distortion is the root of 20 squared, so 20. It is shown
  // before the editor is closed.
  EXPECT_NEAR(doubleValue(harm, kHarmTHDI), 20.0, 1e-6);
  commit(HarTrgLev_OK, editor, kLevelOK);
  ok();
  EXPECT_EQ(values("HarmTHDI")[0], "20.000000");
  std::vector<std::string> levels = values("harmtrigvectI");
  // Stops here if the vector is not of full length, since the entries below are read by index;
  // entry 3 is order 3 + 2.
  ASSERT_EQ(levels.size(), 49u);
  EXPECT_EQ(levels[3], "20.000000");  // order 5
  EXPECT_EQ(levels[4], kMarker);      // order 6 does not trigger
  EXPECT_EQ(values("IHarmabs")[0], "1");
}

// Order 51 is limited to 50, the last entry of the vector, index 48. The level must land there,
// and order 2, which was not touched, must keep the off marker.
TEST_F(TriggerPagesTogether, OrdersOnTheHarmonicsPageAreStored) {
  loadDefinition(baseDefinition(0));
  open();
  int harm = page(kTrigHarmonicsPage);
  // Order 51 typed is order 50; switched on by a right click and given 2.5.
  SetCtrlVal(harm, kHarmOrderU, 51);
  harmnr_update(harm, kHarmOrderU, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(intValue(harm, kHarmOrderU), 50);
  changeTriggerLim(harm, kHarmLevelU, EVENT_RIGHT_CLICK, nullptr, 0, 0);
  SetCtrlVal(harm, kHarmLevelU, 2.5);
  changeTriggerLim(harm, kHarmLevelU, EVENT_VAL_CHANGED, nullptr, 0, 0);
  ok();
  std::vector<std::string> levels = values("harmtrigvect");
  ASSERT_EQ(levels.size(), 49u);
  EXPECT_EQ(levels[48], "2.500000");
  EXPECT_EQ(levels[0], kMarker);
}

// Toggles inputs by the active cell and stores them with the digital panel's own OK, independently
// of the trigger panel's OK.
TEST_F(TriggerPagesTogether, DigitalInputsToggledAreStoredByTheirOk) {
  auto d = baseDefinition(0);
  d["DItrg"] = {"0", "0", "0"};
  d["DIactive"] = {"0", "0", "0"};
  loadDefinition(d);
  open();
  int osz = page(kTrigWaveformPage), digital = page(kTrigDigitalPanel);
  show_digital(osz, kOszDigital, EVENT_COMMIT, nullptr, 0, 0);
  auto toggle = [&](int column, int row) {
    // The active cell has to be set first, because the click position used here hits no cell and
    // the toggle falls back on the active one.
    SetActiveTableCell(digital, kInputsTable, MakePoint(column, row));
    // A click outside the icon columns acts on the active cell.
    toggle_high_low(digital, kInputsTable, EVENT_LEFT_CLICK, nullptr, -1000, -1000);
  };
  toggle(kInputTriggerIcon, 1);
  toggle(kInputTriggerIcon, 13);
  toggle(kInputTriggerIcon, 36);
  toggle(kInputLevelIcon, 2);
  commit(ok_dig, digital, kDigOK);
  // Input 1 is bit 0 of the first mask, 13 is bit 0 of the second and 36 is bit 11 of the third,
  // 2048. Level input 2 is bit 1, so 2.
  EXPECT_EQ(values("DItrg"), (std::vector<std::string>{"1", "1", "2048"}));
  EXPECT_EQ(values("DIactive"), (std::vector<std::string>{"2", "0", "0"}));
  cancel();  // the panel's Cancel keeps what the inputs' OK stored
  EXPECT_EQ(values("DItrg"), (std::vector<std::string>{"1", "1", "2048"}));
}

}  // namespace
