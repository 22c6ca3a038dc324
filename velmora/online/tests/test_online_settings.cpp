// The online settings dialog through the test driver: its pages by the
// chooser's kinds and the recorder, the tab geometry, OK and Cancel with the
// saved states, the channel rings filled from "sensors.dat" and the
// digital-input page.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/file_type_chooser.h"
#include "online/online_panel.h"
#include "online/online_settings.h"
#include "online_fixture.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"

namespace {

// Builds the settings dialog for a chosen set of file types and reads its pages through the
// module's panel handles, which the next build replaces. A test that builds more than once
// therefore closes the chooser first.
class SettingsTest : public OnlineTest {
 protected:
  // The chooser has to exist before CreateSettings, which goes by the kinds of file in it and
  // enters the handles of the pages there.
  void build(const std::vector<std::string> &tags) {
    onlineChooser(tags);
    ASSERT_EQ(CreateSettings(), 0);
    ASSERT_GT(m_Panel_RT, 0);
  }
  // Drops the messages raised while the dialog is built, so that popupTitles() holds just what the
  // test itself causes.
  void buildQuietly(const std::vector<std::string> &tags) {
    build(tags);
    cvi_test_clear_popups();
  }
  int visible(int panel) {
    int shown = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &shown);
    return shown;
  }
  int panelAttr(int panel, int attribute) {
    int value = 0;
    GetPanelAttribute(panel, attribute, &value);
    return value;
  }
  // The value a page's saved state holds for a control.
  int savedValue(int resourceId, int state, int control) {
    // The state is recalled onto a fresh copy of the page, so the value comes from the file and
    // not from the open dialog.
    int page = LoadPanel(0, "online.uir", resourceId);
    EXPECT_GT(page, 0);
    EXPECT_GE(RecallPanelState(page, "statevlm.dat", state), 0);
    int value = intValue(page, control);
    DiscardPanel(page);
    return value;
  }
  void sensors(const std::string &text) { writeFile(file("sensors.dat"), text); }
};

}  // namespace

TEST_F(SettingsTest, PagesFollowTheChoosersKindsAndTheRecorder) {
  // In these cases the digital page takes both the oscilloscope type and recorder 3: RTO with
  // recorder 1 goes without it, and so does RTT alone with recorder 3. With neither RTO nor RTT
  // the dialog is still built, but without these pages.
  struct Case {
    std::vector<std::string> tags;
    int recorder;
    bool oscilloscope, transients, digital;
  } cases[] = {
      {{"RTO", "RTT", "RTC", "RT4"}, 3, true, true, true},
      {{"RTO", "RTT"}, 1, true, true, false},
      {{"RTT"}, 3, false, true, false},
      {{"RTC", "RT4"}, 1, false, false, false},
  };
  for (const Case &c : cases) {
    connectAs(c.recorder, "DEV");
    build(c.tags);
    FileTypeChoose *chooser = FileTypeChooser_Current();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->onlineSettingsPanel, m_Panel_RT);
    EXPECT_EQ(m_Panel_RT_TRG > 0, c.oscilloscope) << c.tags.size();
    EXPECT_EQ(m_Panel_RT_TN > 0, c.transients) << c.tags.size();
    EXPECT_EQ(m_Panel_DIG_ONLINE > 0, c.digital) << c.tags.size();
    EXPECT_EQ(get_dig_handle(), m_Panel_DIG_ONLINE);
    EXPECT_EQ(chooser->settingsPanels[12], m_Panel_RT_TRG);
    EXPECT_EQ(chooser->settingsPanels[13], m_Panel_RT_TN);
    EXPECT_EQ(attr(m_Panel_RT, kOnlineDigitalTab, ATTR_VISIBLE), c.digital ? 1 : 0);
    EXPECT_EQ(visible(m_Panel_RT), 0) << "built hidden";
    // The dialog opens on the oscilloscope page, else on the transients.
    if (c.oscilloscope) {
      EXPECT_EQ(visible(m_Panel_RT_TRG), 1);
    }
    if (c.transients) {
      EXPECT_EQ(visible(m_Panel_RT_TN), c.oscilloscope ? 0 : 1);
    }
    if (c.digital) {
      EXPECT_EQ(visible(m_Panel_DIG_ONLINE), 0);
    }
    // The handle is zeroed after the close so that a closed chooser is not taken for an open one.
    CloseFileTypeChoose(chooserPanel_);
    chooserPanel_ = 0;
  }
}

TEST_F(SettingsTest, TheShownPageLiesUnderTheTabsInsideTheFrame) {
  connectAs(3, "DEV");
  build({"RTO", "RTT"});
  int top = 0, left = 0, height = 0, width = 0;
  // The oscilloscope tab is the measure for the layout. A tab at top 10, left 20, 25 high and 80
  // wide puts the page at top 35, left 20 with a width of 240, and the frame 2 pixels outside it
  // on each side, at 33 and 18 with a width of 244.
  GetCtrlBoundingRect(m_Panel_RT, kOnlineOscTab, &top, &left, &height, &width);
  // The dialog opens on the oscilloscope page, so its tab comes last; clicked first, it would not
  // show that a click changes the page.
  for (int tab : {kOnlineTnTab, kOnlineDigitalTab, kOnlineOscTab}) {
    const int page = tab == kOnlineOscTab ? m_Panel_RT_TRG : tab == kOnlineTnTab ? m_Panel_RT_TN : m_Panel_DIG_ONLINE;
    ASSERT_GE(cvi_input_click(m_Panel_RT, tab, 5, 5), 0);
    cvi_test_run_until_idle();
    for (int other : {m_Panel_RT_TRG, m_Panel_RT_TN, m_Panel_DIG_ONLINE}) EXPECT_EQ(visible(other), other == page ? 1 : 0) << tab;
    // The chosen tab holds 0 and the two others 1.
    for (int button : {kOnlineOscTab, kOnlineTnTab, kOnlineDigitalTab})
      EXPECT_EQ(intValue(m_Panel_RT, button), button == tab ? 0 : 1) << tab << " " << button;
    EXPECT_EQ(panelAttr(page, ATTR_TOP), top + height);
    EXPECT_EQ(panelAttr(page, ATTR_LEFT), left);
    EXPECT_EQ(panelAttr(page, ATTR_WIDTH), 3 * width);
    EXPECT_EQ(panelAttr(page, ATTR_TITLEBAR_VISIBLE), 0);
    const int pageHeight = panelAttr(page, ATTR_HEIGHT);
    EXPECT_EQ(attr(m_Panel_RT, kOnlinePageFrame, ATTR_TOP), top + height - 2);
    EXPECT_EQ(attr(m_Panel_RT, kOnlinePageFrame, ATTR_LEFT), left - 2);
    EXPECT_EQ(attr(m_Panel_RT, kOnlinePageFrame, ATTR_HEIGHT), pageHeight + 4);
    EXPECT_EQ(attr(m_Panel_RT, kOnlinePageFrame, ATTR_WIDTH), 3 * width + 4);
    // The cover strip hides the lower edge of the chosen tab.
    int bTop = 0, bLeft = 0, bHeight = 0, bWidth = 0;
    GetCtrlBoundingRect(m_Panel_RT, tab, &bTop, &bLeft, &bHeight, &bWidth);
    EXPECT_EQ(attr(m_Panel_RT, kOnlineTabCover, ATTR_TOP), bTop + height - 2);
    EXPECT_EQ(attr(m_Panel_RT, kOnlineTabCover, ATTR_LEFT), bLeft + 2);
    EXPECT_EQ(attr(m_Panel_RT, kOnlineTabCover, ATTR_WIDTH), bWidth - 4);
    EXPECT_EQ(attr(m_Panel_RT, kOnlineTabCover, ATTR_HEIGHT), bHeight);
  }
}

TEST_F(SettingsTest, OkStoresTheLeastSecondGenerationPointsAndRebuildsTheOnlinePanel) {
  connectAs(4, "DEV");
  build({"RTO"});
  // 500 is below the least number of points for recorder 4, so OK has to raise it to 1024 before
  // it saves.
  SetCtrlVal(m_Panel_RT_TRG, kOnlineOscPointsCtrl, 500);
  const int online = chooserPanel_;
  ASSERT_EQ(MyDisplayPanel(online, 0, 0, -1), 0);  // the online panel is open
  ASSERT_EQ(OnlineSetting_OK(m_Panel_RT, 9, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(savedValue(kOnlineOscPanel, kOnlineOscState, kOnlineOscPointsCtrl), 1024);
  EXPECT_EQ(visible(m_Panel_RT), 0);
  // The online panel was closed to be built again.
  int shown = 0;
  EXPECT_LT(GetPanelAttribute(online, ATTR_VISIBLE, &shown), 0);
  // The old handle died with the rebuild and is forgotten; the new panel is looked up by its name.
  chooserPanel_ = 0;
  // The panel built again is closed as a person closes it, its evaluation
  // sets and file types with it.
  const int rebuilt = PanelCollection_ExistPanel("ONLINE_ALL");
  EXPECT_GT(rebuilt, 0);
  if (rebuilt > 0) Online_Pan_Close(rebuilt, 0, EVENT_COMMIT, nullptr, 0, 0);
}

TEST_F(SettingsTest, RecalledTransientPointsAreLimitedWithoutASecondGenerationRecorder) {
  for (int recorder : {1, 4}) {
    connectAs(recorder, "DEV");
    // The state is saved from a page loaded directly, past the dialog, so 100000 gets into the
    // file for recorder 1 too. The limit must then come from the build, which recalls the state:
    // 65536 for recorder 1, unchanged for recorder 4.
    int page = LoadPanel(0, "online.uir", kOnlineTnPanel);
    SetCtrlVal(page, kOnlineTnPointsCtrl, 100000);
    ASSERT_GE(SavePanelState(page, "statevlm.dat", kOnlineTnState), 0);
    DiscardPanel(page);
    build({"RTT"});
    EXPECT_EQ(intValue(m_Panel_RT_TN, kOnlineTnPointsCtrl), recorder == 4 ? 100000 : 65536);
    CloseFileTypeChoose(chooserPanel_);
    chooserPanel_ = 0;
  }
}

TEST_F(SettingsTest, CancelRestoresTheSavedState) {
  connectAs(3, "DEV");
  build({"RTO", "RTT"});
  choose(m_Panel_RT_TRG, 2, "UL2");
  choose(m_Panel_RT_TN, 5, "IL3");
  // What is saved here is what Cancel has to bring back; the choices after it must be lost, and so
  // must the check mark in column 3, row 2 of the digital table.
  OnlineSettings_SaveStates();
  choose(m_Panel_RT_TRG, 2, "IMP");
  choose(m_Panel_RT_TN, 5, "off");
  SetTableCellVal(m_Panel_DIG_ONLINE, kOnlineDigitalTable, MakePoint(3, 2), 1);
  // Shown first, so that the hidden state at the end is the work of Cancel.
  DisplayPanel(m_Panel_RT);
  ASSERT_EQ(OnlineSetting_Cancel(m_Panel_RT, 10, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(ringValue(m_Panel_RT_TRG, 2), "UL2");
  EXPECT_EQ(ringValue(m_Panel_RT_TN, 5), "IL3");
  int checked = -1;
  GetTableCellVal(m_Panel_DIG_ONLINE, kOnlineDigitalTable, MakePoint(3, 2), &checked);
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(visible(m_Panel_RT), 0);
}

TEST_F(SettingsTest, TheDigitalInputPageHoldsTheThreeGroupsAndRoomForTheNames) {
  connectAs(3, "DEV");
  build({"RTO"});
  const int page = m_Panel_DIG_ONLINE;
  int rows = 0;
  GetNumTableRows(page, kOnlineDigitalTable, &rows);
  // Three group rows and 36 more. Column 2 holds the name and column 3 the check mark, which
  // starts cleared.
  EXPECT_EQ(rows, 39);
  const std::string group = LRST(60.067f);
  for (int row = 1; row <= 3; row++) {
    char text[128] = "";
    GetTableCellVal(page, kOnlineDigitalTable, MakePoint(2, row), text);
    EXPECT_EQ(std::string(text), group + " " + std::to_string(row));
    int checked = -1;
    GetTableCellVal(page, kOnlineDigitalTable, MakePoint(3, row), &checked);
    EXPECT_EQ(checked, 0);
  }
  for (int option : {ATTR_TABLE_OPTION_1523, ATTR_TABLE_OPTION_1524, ATTR_TABLE_OPTION_1525})
    EXPECT_EQ(attr(page, kOnlineDigitalTable, option), 0) << option;
  // Shown from the oscilloscope page, hidden by its own button.
  ASSERT_GE(cvi_input_commit(m_Panel_RT_TRG, 11), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(visible(page), 1);
  ASSERT_GE(cvi_input_commit(page, 3), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(visible(page), 0);
}

TEST_F(SettingsTest, RingsTakeTheOnlineWordsOfTheSensorList) {
  connectAs(1, "DEV");
  buildQuietly({"RTO", "RTT"});
  // Both words are chosen before the list changes: UL2 is still offered afterwards, IMP is not.
  choose(m_Panel_RT_TRG, 3, "UL2");
  choose(m_Panel_RT_TRG, 4, "IMP");
  // Words count from "Online" to "Ende", so AUTO, OFF and IL1 stay out and the rings get two
  // items, UL1 and UL2.
  sensors("Sensoren\r\nAUTO OFF\r\nOnline\r\nUL1 UL2\r\nEnde\r\nIL1\r\n");
  ASSERT_EQ(ini_TRG_settings(m_Panel_RT_TRG), 0);
  for (int ring = 2; ring <= 9; ring++) {
    ASSERT_EQ(ringCount(m_Panel_RT_TRG, ring), 2) << ring;
    char value[32] = "";
    GetValueFromIndex(m_Panel_RT_TRG, ring, 1, value);
    EXPECT_STREQ(value, "UL2");
  }
  EXPECT_EQ(ringValue(m_Panel_RT_TRG, 2), "UL1");
  EXPECT_EQ(ringValue(m_Panel_RT_TRG, 3), "UL2") << "the remembered word is chosen again";
  EXPECT_EQ(ringValue(m_Panel_RT_TRG, 4), "UL1") << "a word no longer offered: the first item";
  EXPECT_EQ(ringLabel(m_Panel_RT_TRG, 2, 0), LRST(68.027f)) << "the recorded caption of UL1";
  EXPECT_EQ(text(m_Panel_RT_TRG, kOnlineOscPointsCtrl, ATTR_LABEL_TEXT), LRST(60.085f));
  EXPECT_TRUE(popupTitles().empty());
  // Without "Ende" the words run to the end of the file.
  sensors("Online UL3 off");
  ASSERT_EQ(ini_TN_settings(m_Panel_RT_TN), 0);
  for (int ring = 2; ring <= 5; ring++) EXPECT_EQ(ringCount(m_Panel_RT_TN, ring), 2);
  EXPECT_EQ(ringLabel(m_Panel_RT_TN, 2, 1), LRST(68.025f));
  EXPECT_EQ(text(m_Panel_RT_TN, kOnlineTnPointsCtrl, ATTR_LABEL_TEXT), LRST(60.081f));
}

TEST_F(SettingsTest, AMissingSensorListLeavesTheRings) {
  connectAs(1, "DEV");
  build({"RTO", "RTT"});
  const int items = ringCount(m_Panel_RT_TRG, 2);
  ASSERT_GT(items, 2);
  struct Case {
    const char *content;  // null: no file
    bool transient;
    float title;
  } cases[] = {
      {nullptr, false, 60.083f},
      {nullptr, true, 60.079f},
      {"Sensoren AUTO OFF", false, 60.083f},
  };
  for (const Case &c : cases) {
    // The file is removed first, so that the null case has none. A list without the word "Online"
    // is handled like a missing one: the page reports it with the same title, returns 0 and keeps
    // the items it had.
    std::remove(file("sensors.dat").c_str());
    if (c.content) sensors(c.content);
    cvi_test_clear_popups();
    const int page = c.transient ? m_Panel_RT_TN : m_Panel_RT_TRG;
    ASSERT_EQ(c.transient ? ini_TN_settings(page) : ini_TRG_settings(page), 0);
    ASSERT_EQ(popupTitles().size(), 1u);
    EXPECT_EQ(popupTitles()[0], LRST(c.title));
    EXPECT_EQ(ringCount(page, 2), items);
  }
}

// The shipped sensor list offers every channel word, the recorder's own type
// as item 1 and "off".
TEST_F(SettingsTest, TheShippedSensorListOffersTheChannelWords) {
  // The list has to be in place before the build, which fills the rings from it.
  writeFile(file("sensors.dat"), readFile(std::string(VELMORA_SOURCE_DIR) + "/config/sensors.dat"));
  build({"RTO"});
  std::vector<std::string> values;
  for (int k = 0; k < ringCount(m_Panel_RT_TRG, 2); k++) {
    char value[32] = "";
    GetValueFromIndex(m_Panel_RT_TRG, 2, k, value);
    values.push_back(value);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"AUTO", "UL1", "UL2", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP", "off"}));
  EXPECT_TRUE(popupTitles().empty());
}

// Matching is by whole word, so "OnlineX" does not start the list. Words may be parted by blanks,
// tabs or line ends, and a word over 20 characters is cut to 20: the alphabet ends at T. "Online"
// without words is found and gives an empty list; without "Online" the result is false.
TEST(OnlineSensorWords, TheWordsBetweenOnlineAndEnde) {
  struct Case {
    const char *content;
    bool found;
    std::vector<std::string> words;
  } cases[] = {
      {"Sensoren AUTO\r\nOnline\r\nUL1 UL2\r\nEnde\r\nIL1", true, {"UL1", "UL2"}},
      {"Online UL1\tUL2", true, {"UL1", "UL2"}},
      {"Online Ende UL1", true, {}},
      {"Sensoren AUTO OFF", false, {}},
      {"", false, {}},
      {"Online ABCDEFGHIJKLMNOPQRSTUVWXYZ UL1", true, {"ABCDEFGHIJKLMNOPQRST", "UL1"}},
      {"OnlineX UL1 Online UL2", true, {"UL2"}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(OnlineSettings_OnlineWords(c.content, &words), c.found) << c.content;
    EXPECT_EQ(words, c.words) << c.content;
  }
  // At most 100 words are read, "Online" among them.
  std::string many = "Online";
  // 151 words are offered. The limit of 100 takes in "Online" and W0 to W98, which leaves 99 in
  // the result.
  for (int n = 0; n < 150; n++) many += " W" + std::to_string(n);
  std::vector<std::string> words;
  EXPECT_TRUE(OnlineSettings_OnlineWords(many, &words));
  EXPECT_EQ(words.size(), 99u);
}
