// The editor's launchers: sub-panel launchers discard open sub-panels
// first, the feeder measurement's popups close nothing; only a commit acts.
#include <gtest/gtest.h>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "editors/feeder_hardware.h"
#include "editors/feeder_memory.h"
#include "editors/feeders.h"
#include "editors/settings_launchers.h"
#include "editors/time_window.h"
#include "editors/trigger_inputs.h"
#include "editors/trigger_panel.h"
#include "editors/trigger_ripple.h"
#include "editors_fixture.h"
#include "shell/panel_collection.h"

namespace {

// Each test starts from a definition that holds only the switch Zeit_On_Off at 1, with the
// launcher and feeder callbacks registered anew. The tests then call the launchers as control
// callbacks and judge them by the panel collection and the active popup.
class LaunchersTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Reset comes before registration here and runs again in TearDown, so a popup left open by one
    // test is not met by the next.
    FeederHardware_ResetForTests();
    FeederHardware_RegisterCallbacks();
    SettingsLaunchers_RegisterCallbacks();
    load("[General]\nZeit_On_Off\n1\n");
  }
  void TearDown() override {
    FeederHardware_ResetForTests();
    TriggerPanel_ResetForTests();
    EditorTest::TearDown();
  }
};

TEST_F(LaunchersTest, OnlyACommitOpens) {
  // The launchers are called directly with three events that are not a commit, so opening on any
  // of these events would show up below as a panel or a popup.
  for (int event : {EVENT_VAL_CHANGED, EVENT_LEFT_CLICK, EVENT_GOT_FOCUS}) {
    Setting_TimePanel_Start(0, 11, event, nullptr, 0, 0);
    Setting_HardWarePanel_M4_Start(0, kEditorHardwareM4, event, nullptr, 0, 0);
    Setting_MemoryPanel_M4_Start(0, kEditorMemoryM4, event, nullptr, 0, 0);
    Setting_LinePanel_M4_Start(0, kEditorFeedersM4, event, nullptr, 0, 0);
  }
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), 0);
  EXPECT_EQ(GetActivePopup(), 0);
}

TEST_F(LaunchersTest, ASubPanelLauncherReopensItsPanelUnstored) {
  commit(Setting_TimePanel_Start, 0, 11);
  int first = PanelCollection_ExistPanel("TIMEPANEL");
  ASSERT_GT(first, 0);
  // The edit to 0 lives only in the control. A launcher that merely activated the open panel would
  // leave this 0 in place, so the 1 read below proves that the panel was rebuilt from the
  // definition.
  SetCtrlVal(first, kTimeOnOff, 0);
  commit(Setting_TimePanel_Start, 0, 11);
  int second = PanelCollection_ExistPanel("TIMEPANEL");
  ASSERT_GT(second, 0);
  EXPECT_EQ(intValue(second, kTimeOnOff), 1) << "the edit of the discarded panel is gone";
  EXPECT_EQ(stored("Zeit_On_Off"), "1");
}

TEST_F(LaunchersTest, TheFeederPopupsLeaveASubPanelOpen) {
  commit(Setting_TimePanel_Start, 0, 11);
  int time = PanelCollection_ExistPanel("TIMEPANEL");
  ASSERT_GT(time, 0);
  commit(Setting_HardWarePanel_M4_Start, 0, kEditorHardwareM4);
  int popup = FeederHardware_Handle();
  ASSERT_GT(popup, 0);
  // Comparing with the old handle, not just with 0, also rules out that the panel was closed and
  // opened again under another handle.
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), time);
  ASSERT_EQ(cvi_input_commit(popup, kHwM4Cancel), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(GetActivePopup(), 0);
  EXPECT_EQ(FeederHardware_Handle(), 0);
  commit(Setting_MemoryPanel_M4_Start, 0, kEditorMemoryM4);
  EXPECT_GT(GetActivePopup(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), time);
}

TEST_F(LaunchersTest, TheTriggerLauncherDiscardsTheOpenSubPanel) {
  TriggerPanel_RegisterCallbacks();  // with its pages and the level editor
  commit(Setting_TimePanel_Start, 0, 11);
  ASSERT_GT(PanelCollection_ExistPanel("TIMEPANEL"), 0);
  // A value change must neither open the trigger panel nor count as a launch; the commit two lines
  // below then does both halves of the work, discard and open.
  Setting_TriggerPanel_Start(0, 10, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(PanelCollection_ExistPanel("TRIGPANEL"), 0);
  commit(Setting_TriggerPanel_Start, 0, 10);
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), 0);
  EXPECT_GT(PanelCollection_ExistPanel("TRIGPANEL"), 0);
  // The same rule the other way round: the time launcher discards the trigger panel.
  commit(Setting_TimePanel_Start, 0, 11);
  EXPECT_EQ(PanelCollection_ExistPanel("TRIGPANEL"), 0);
}

}  // namespace
