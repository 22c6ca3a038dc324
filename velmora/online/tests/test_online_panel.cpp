// The online panel: built with every online acquisition configured once
// (the last button first) and no file type active; a click activates one
// file type (its acquisition, its evaluation set); closing forgets the
// configurations; and the services the evaluation and the link reach it by.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition_doubles.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_chooser.h"
#include "link/online_frequency.h"
#include "online/online_acquisition.h"
#include "online/online_panel.h"
#include "online/online_settings.h"
#include "online_panel_fixture.h"
#include "shell/cfg.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"

namespace {

using Calls = std::vector<std::string>;

// Runs the real panel code against acquisition doubles that record their calls as text. Device
// kind and program type are global and are put back after each test, before the base fixture
// clears up.
class OnlinePanelTest : public OnlineModuleTest {
 protected:
  void TearDown() override {
    Set_ConnectedDevice(0);
    Set_ProgrammType(1);
    OnlineModuleTest::TearDown();
  }
  // The text the double records for one call. The page handle is part of it, so a call with the
  // wrong page does not match.
  std::string osc(int flag) const { return "OnlineOscSettings " + std::to_string(oscPage_) + " " + std::to_string(flag); }
  std::string tn(int flag) const { return "OnlineTnSettings " + std::to_string(tnPage_) + " " + std::to_string(flag); }
  static int value(int panel, int control) {
    // Starts at -1 so that a failed read is not taken for an unset switch.
    int v = -1;
    GetCtrlVal(panel, control, &v);
    return v;
  }
  static FileType *type(int row) {
    void *data = nullptr;
    GetCtrlAttribute(onlinePanel(), button(row), ATTR_CALLBACK_DATA, &data);
    return static_cast<FileType *>(data);
  }
  // Commits the row's button with its own file type as callback data. The last two arguments are
  // the event data; with 0 the acquisition is called with flag 0, with 1 as on building with flag
  // 1.
  static void click(int row) { FileRtTypeActive(onlinePanel(), button(row), EVENT_COMMIT, type(row), 0, 0); }
};

// RTO is the last row here, so the oscilloscope is configured before the transients. The settings
// are created ahead of both and their states saved after both.
TEST_F(OnlinePanelTest, BuildingConfiguresEveryAcquisitionOnceTheLastButtonFirst) {
  useOnlineTypes({"RTT", "RTO"});
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  const int panel = onlinePanel();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(AcquisitionDoubles_Calls(), (Calls{"CreateSettings", osc(1), tn(1), "OnlineSettings_SaveStates"}));
  // Configuring must leave no trace on the buttons: none pressed, none dimmed.
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(value(panel, button(row)), 0);
    EXPECT_EQ(dimmed(panel, button(row)), 0);
  }
  EXPECT_EQ(m_ActiveRtFileType, nullptr) << "no file type is active";
  EXPECT_EQ(PanelCollection_ExistPanel("OSZI"), 0) << "no evaluation panel is opened";
  int top = 0, left = 0;
  GetPanelAttribute(panel, ATTR_TOP, &top);
  GetPanelAttribute(panel, ATTR_LEFT, &left);
  EXPECT_EQ(top, 40);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(visible(panel, kOnlineTriggerControl), 0);
  EXPECT_EQ(dimmed(panel, kOnlineRefreshInterval), 0);
  // There is nothing to refresh until a file type is active, while the interval can be set
  // beforehand.
  EXPECT_EQ(dimmed(panel, kOnlineRefreshButton), 1);
  EXPECT_EQ(dimmed(panel, kOnlineSettingsButton), 0);
  EXPECT_EQ(get_RtFileTypePanelHandle(), panel);
  EXPECT_STREQ(g_DefFileName, LRST(60.080f));
  char title[256] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, LRST(60.033f));
  int online = 0;
  GetCtrlVal(m_RtChoose->evalChoicePanel, 15, &online);
  EXPECT_EQ(online, 1) << "the choice buttons choose the online evaluations";
}

// One failed acquisition does not fail the start, which still returns 0. The oscilloscope's button
// is dimmed and its flag stays 0; the transients keep their button and their flag of 1.
TEST_F(OnlinePanelTest, AFailedConfigurationLeavesOnlyItsButtonDimmed) {
  useOnlineTypes({"RTO", "RTT"});
  AcquisitionDoubles_SetOscResult(-1);
  Set_ProgrammType(2);
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  const int panel = onlinePanel();
  EXPECT_EQ(dimmed(panel, button(0)), 1);
  EXPECT_EQ(dimmed(panel, button(1)), 0);
  EXPECT_EQ(g_RtOscConfig, 0);
  EXPECT_EQ(g_RtTnConfig, 1);
  EXPECT_EQ(dimmed(panel, kOnlineSettingsButton), 1) << "program type 2 has no online settings";
}

// The value on the settings page is raised at the start and only when it is too small: with kind
// 4, 512 becomes 1024 and 2048 stays, while kind 1 keeps 512.
TEST_F(OnlinePanelTest, ASecondGenerationRecorderTakesAtLeast1024Points) {
  useOnlineTypes({"RTO"});
  for (int kind : {1, 4}) {
    SCOPED_TRACE(kind);
    connectAs(kind, "DEV");
    SetCtrlVal(oscPage_, kOnlineOscPointsCtrl, 512);
    ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
    EXPECT_EQ(value(oscPage_, kOnlineOscPointsCtrl), kind == 4 ? 1024 : 512);
    // Closed so that the next pass builds a new panel and looks at the points again.
    Online_Pan_Close(onlinePanel(), 0, EVENT_COMMIT, nullptr, 0, 0);
  }
  // The recorder of kind 4 from the last pass is still connected.
  SetCtrlVal(oscPage_, kOnlineOscPointsCtrl, 2048);
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  EXPECT_EQ(value(oscPage_, kOnlineOscPointsCtrl), 2048);
}

TEST_F(OnlinePanelTest, AClickActivatesItsFileType) {
  useOnlineTypes({"RTO", "RTC", "RTT"});
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  const int panel = onlinePanel();
  // Drops the calls made while building, so that the lists below hold those of the clicks alone.
  AcquisitionDoubles_ClearCalls();

  click(1);  // the events: no acquisition, no further panel
  ASSERT_NE(m_ActiveRtFileType, nullptr);
  EXPECT_EQ(m_ActiveRtFileType->kind, 15);
  EXPECT_TRUE(AcquisitionDoubles_Calls().empty());
  EXPECT_EQ(value(panel, button(1)), 1);
  EXPECT_EQ(value(panel, button(0)), 0);
  EXPECT_EQ(dimmed(panel, button(1)), 0);
  for (int control : {kOnlineRefreshButton, kOnlineAutoRefresh, kOnlineRefreshInterval})
    EXPECT_EQ(dimmed(panel, control), 0) << control;
  EXPECT_EQ(visible(panel, kOnlineTriggerControl), 0);
  // File type kinds and evaluation sets are numbered apart: the events are kind 15 with set 16,
  // the transients kind 13 with set 15.
  EXPECT_GT(get_eval_set_handle(16), 0);
  EXPECT_EQ(m_RtChoose->evaluationAvailable[16], 1);

  // The transients: configured and asked for data (flag 0); the trigger
  // switch stays hidden.
  click(2);
  EXPECT_EQ(AcquisitionDoubles_Calls(), Calls{tn(0)});
  EXPECT_EQ(m_ActiveRtFileType->kind, 13);
  // Activating another type withdraws the evaluation of the one before.
  EXPECT_EQ(m_RtChoose->evaluationAvailable[16], 0);
  EXPECT_EQ(m_RtChoose->evaluationAvailable[15], 1);
  EXPECT_EQ(value(panel, button(1)), 0);

  // The oscilloscope shows the trigger switch, but not for a second-generation recorder.
  for (int device : {1, 4}) {
    SCOPED_TRACE(device);
    // The device kind is changed under the open panel, so the trigger switch must be decided at
    // each activation and not just on building.
    Set_ConnectedDevice(device);
    FileRtTypeActive(panel, button(0), EVENT_COMMIT, type(0), 1, 1);
    EXPECT_EQ(visible(panel, kOnlineTriggerControl), device == 4 ? 0 : 1);
  }
  EXPECT_EQ(AcquisitionDoubles_Calls().back(), osc(1));
  // Other events do nothing.
  const size_t calls = AcquisitionDoubles_Calls().size();
  FileRtTypeActive(panel, button(2), EVENT_VAL_CHANGED, type(2), 0, 0);
  EXPECT_EQ(AcquisitionDoubles_Calls().size(), calls);
  // Kind 12 is the oscilloscope activated last: the event that is no commit has not switched to
  // the transients.
  EXPECT_EQ(m_ActiveRtFileType->kind, 12);
}

TEST_F(OnlinePanelTest, ClosingForgetsTheConfigurationsSoTheNextPanelConfiguresAgain) {
  useOnlineTypes({"RTO", "RTT"});
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  click(0);
  ASSERT_EQ(g_RtOscConfig, 1);
  ASSERT_EQ(g_RtTnConfig, 1);
  Online_Pan_Close(onlinePanel(), 0, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_GT(onlinePanel(), 0) << "only the commit closes";
  AcquisitionDoubles_ClearCalls();
  // Set by hand so that the zeros below can come from nothing but the close.
  g_RtOscConfig = g_RtTnConfig = 1;
  Online_Pan_Close(onlinePanel(), 0, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(onlinePanel(), 0);
  EXPECT_EQ(AcquisitionDoubles_Calls(), (Calls{"OnlineSettings_Discard", "OnlineAcquisition_Close"}));
  EXPECT_EQ(g_RtOscConfig, 0);
  EXPECT_EQ(g_RtTnConfig, 0);
  EXPECT_EQ(m_NrOfRtFiletypes, 0);
  EXPECT_EQ(m_ActiveRtFileType, nullptr);
  EXPECT_EQ(get_RtFileTypePanelHandle(), 0);

  // The record was not cleared after closing, so the expected list begins with the two calls of
  // the close. Both acquisitions follow with flag 1 again because their flags had dropped to 0; a
  // flag still at 1 would mean the new panel had nothing configured for it.
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  EXPECT_EQ(AcquisitionDoubles_Calls(),
            (Calls{"OnlineSettings_Discard", "OnlineAcquisition_Close", "CreateSettings", tn(1), osc(1),
                   "OnlineSettings_SaveStates"}));
}

// The evaluation names its target by text and the link asks through its own function, so a
// registration that is dropped or renamed shows here and not at compile time.
TEST_F(OnlinePanelTest, TheEvaluationAndTheLinkReachThePanelByRegistration) {
  useOnlineTypes({"RTO"});
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  const char head[] = "OK 1000 2008 5 17 138 12 0 0";
  EXPECT_EQ(EvalForward_Text(0, "get_online_UNC", 0, head), get_online_UNC(head));
  // The number is just handed through, so it need not be a real panel.
  m_Panel_DIG_ONLINE = 4711;
  EXPECT_EQ(EvalForward_Panel(0, "get_dig_handle", 0), 4711);
  m_OnlineNominalFrequency = 60.0f;
  EXPECT_EQ(Link_OnlineNominalFrequency(), 60.0f);
  // The evaluation start panel closes the online panel through its row.
  EvalForward_Ctrl(0, "Online_Pan_Close", onlinePanel(), 0, EVENT_COMMIT, nullptr);
  EXPECT_EQ(onlinePanel(), 0);
  // Checked last so that it covers all three forwarded calls above.
  EXPECT_EQ(EvalForward_Misses(), 0);
}

TEST_F(OnlinePanelTest, TheFocusMakesTheOnlineChooserCurrent) {
  useOnlineTypes({"RTO"});
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  const int panel = onlinePanel();
  // Building has made the online chooser current already, so it is taken away first; otherwise the
  // focus event would have nothing to show.
  FileTypeChooser_SetCurrent(nullptr, nullptr, "");
  ASSERT_NE(getActualFileTypeHandle(), panel);
  // Losing the focus does not make the chooser current, so the change below belongs to gaining it.
  online_panel(panel, EVENT_LOST_FOCUS, nullptr, 0, 0);
  EXPECT_NE(getActualFileTypeHandle(), panel);
  online_panel(panel, EVENT_GOT_FOCUS, nullptr, 0, 0);
  EXPECT_EQ(getActualFileTypeHandle(), panel);
}

// With a count of 0 the start still succeeds and opens the panel. The settings are created and
// saved as usual, with no acquisition call between them.
TEST_F(OnlinePanelTest, AMissingCountBuildsAPanelWithoutButtons) {
  writeFile(file("Online.cfg"), "NrOfFiletypes\n0\n");
  ASSERT_EQ(FileTypenInitialisieren("Online.cfg"), 0);
  ASSERT_EQ(Rt_Panel_Start_Proc(), 0);
  EXPECT_GT(onlinePanel(), 0);
  EXPECT_EQ(m_NrOfRtFiletypes, 0);
  EXPECT_EQ(AcquisitionDoubles_Calls(), (Calls{"CreateSettings", "OnlineSettings_SaveStates"}));
}

}  // namespace
