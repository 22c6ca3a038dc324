// The time window panel over definitions read through the template: what it
// shows, what OK stores and what Cancel leaves alone.
#include <gtest/gtest.h>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "editors/time_window.h"
#include "editors_fixture.h"
#include "shell/panel_collection.h"

namespace {

// The tests load a definition, open the panel, set controls and commit a button, then compare
// single stored keys or the whole written text. After OK or Cancel the handle is 0 again, which is
// what lets a test call open() a second time.
class TimeWindowTest : public EditorTest {
 protected:
  // Uses EXPECT because a helper that returns a value cannot use ASSERT; a failed opening is
  // reported here and the test runs on with the handle it got.
  int open() {
    EXPECT_EQ(Time_Panel_Proc(), 0);
    int panel = TimePanel_Handle();
    EXPECT_GT(panel, 0);
    return panel;
  }
  // Relies on the six controls of a date having consecutive ids in the order year, month, day,
  // hour, minute, second, starting at first.
  std::vector<int> fields(int panel, int first) {
    std::vector<int> v;
    for (int k = 0; k < 6; k++) v.push_back(intValue(panel, first + k));
    return v;
  }
};

TEST_F(TimeWindowTest, StoredWindowComesBackUnchanged) {
  load("Zeit_On_Off\r\n1\r\nMeasStart\r\n\"2006 3 1 8 0 0\"\r\nMeasEnd\r\n\"2006 3 2 9 30 15\"\r\n");
  // The whole text is taken before the panel opens, so the comparison after OK also catches a key
  // that was added, dropped or reformatted.
  std::string before = written();
  int panel = open();
  EXPECT_EQ(fields(panel, kTimeStartYear), (std::vector<int>{2006, 3, 1, 8, 0, 0}));
  EXPECT_EQ(fields(panel, kTimeEndYear), (std::vector<int>{2006, 3, 2, 9, 30, 15}));
  EXPECT_EQ(intValue(panel, kTimeOnOff), 1);
  commit(TimePanel_OK, panel, kTimeOK);
  EXPECT_EQ(stored("MeasStart"), "2006 3 1 8 0 0");
  EXPECT_EQ(written(), before);
  EXPECT_EQ(TimePanel_Handle(), 0);
}

TEST_F(TimeWindowTest, EveryFieldWritesItsOwnPlace) {
  load("Zeit_On_Off\r\n1\r\n");
  int panel = open();
  // Twelve different values make any swapped pair of fields visible. They are also no calendar
  // date (21 as a month, 24 as an hour), so the test shows that the panel stores the numbers as
  // entered, without normalising them.
  for (int k = 0; k < 6; k++) {
    SetCtrlVal(panel, kTimeStartYear + k, 10 + k);
    SetCtrlVal(panel, kTimeEndYear + k, 20 + k);
  }
  SetCtrlVal(panel, kTimeOnOff, 0);
  commit(TimePanel_OK, panel, kTimeOK);
  EXPECT_EQ(stored("Zeit_On_Off"), "0");
  EXPECT_EQ(stored("MeasStart"), "10 11 12 13 14 15");
  EXPECT_EQ(stored("MeasEnd"), "20 21 22 23 24 25");
  // And back into the panel.
  panel = open();
  EXPECT_EQ(fields(panel, kTimeStartYear), (std::vector<int>{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(fields(panel, kTimeEndYear), (std::vector<int>{20, 21, 22, 23, 24, 25}));
  EXPECT_EQ(intValue(panel, kTimeOnOff), 0);
}

TEST_F(TimeWindowTest, MissingTextsComeFromThePeriodPlusTheOffset) {
  load("MeasPeriodStart\r\n1141200000\r\nMeasPeriodEnd\r\n1141290000\r\n",
       templateWithout({"MeasStart", "MeasEnd"}));
  int panel = open();
  // 1141200000 s after 1970 is 2006-03-01 08:00:00; no zone shift (TZ would not matter).
  EXPECT_EQ(fields(panel, kTimeStartYear), (std::vector<int>{2006, 3, 1, 8, 0, 0}));
  // The two periods are 90000 s apart, which is 25 hours: 08:00 on 1 March becomes 09:00 on 2
  // March.
  EXPECT_EQ(fields(panel, kTimeEndYear), (std::vector<int>{2006, 3, 2, 9, 0, 0}));
  commit(TimePanel_OK, panel, kTimeOK);
  // OK writes back into keys that exist. The missing text is not created, and the period that
  // supplied the shown values stays as it was.
  EXPECT_FALSE(present("MeasStart"));
  EXPECT_EQ(stored("MeasPeriodStart"), "1141200000");
}

TEST_F(TimeWindowTest, MissingSwitchOpensOnAndIsNotAdded) {
  load("MeasStart\r\n\"2006 3 1 8 0 0\"\r\n", templateWithout({"Zeit_On_Off"}));
  int panel = open();
  EXPECT_EQ(intValue(panel, kTimeOnOff), 1);
  // A switch that opens as on must also leave the date fields enabled, as if the key had held 1.
  EXPECT_EQ(attribute(panel, kTimeStartYear, ATTR_DIMMED), 0);
  commit(TimePanel_OK, panel, kTimeOK);
  EXPECT_FALSE(present("Zeit_On_Off"));
}

TEST_F(TimeWindowTest, SwitchDimsTheFieldsAndOffStillStoresThem) {
  load("Zeit_On_Off\r\n0\r\nMeasStart\r\n\"2006 3 1 8 0 0\"\r\nMeasEnd\r\n\"2005 1 1 0 0 0\"\r\n");
  int panel = open();
  // The ids from the start year to the last field of the end are taken as one run, so both dates
  // are covered.
  for (int c = kTimeStartYear; c < kTimeEndYear + 6; c++) EXPECT_EQ(attribute(panel, c, ATTR_DIMMED), 1) << c;
  SetCtrlVal(panel, kTimeOnOff, 1);
  // SetCtrlVal does not run a control's callback, so the dimming follows only after this commit on
  // the switch.
  commit(TimePanel_StartStop, panel, kTimeOnOff);
  for (int c = kTimeStartYear; c < kTimeEndYear + 6; c++) EXPECT_EQ(attribute(panel, c, ATTR_DIMMED), 0) << c;
  SetCtrlVal(panel, kTimeOnOff, 0);
  commit(TimePanel_StartStop, panel, kTimeOnOff);
  EXPECT_EQ(attribute(panel, kTimeEndYear + 5, ATTR_DIMMED), 1);
  // A dimmed field can still be set by program; the month 4 must reach the definition although the
  // switch is off.
  SetCtrlVal(panel, kTimeStartYear + 1, 4);
  commit(TimePanel_OK, panel, kTimeOK);
  EXPECT_EQ(stored("Zeit_On_Off"), "0");
  EXPECT_EQ(stored("MeasStart"), "2006 4 1 8 0 0");
  EXPECT_EQ(stored("MeasEnd"), "2005 1 1 0 0 0");  // an end before the start is stored as entered
}

TEST_F(TimeWindowTest, CancelStoresNothingAndASecondOpeningOnlyActivates) {
  load("Zeit_On_Off\r\n1\r\nMeasStart\r\n\"2006 3 1 8 0 0\"\r\n");
  std::string before = written();
  int panel = open();
  // The second call returns -1 and opens nothing; the handle still names the first panel.
  EXPECT_EQ(Time_Panel_Proc(), -1);
  EXPECT_EQ(TimePanel_Handle(), panel);
  SetCtrlVal(panel, kTimeOnOff, 0);
  SetCtrlVal(panel, kTimeStartYear, 1999);
  commit(TimePanel_Cancel, panel, kTimeCancel);
  EXPECT_EQ(written(), before);
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), 0);
  EXPECT_EQ(TimePanel_Handle(), 0);
}

TEST_F(TimeWindowTest, CaptionsComeFromTheirMessages) {
  load("");
  int panel = open();
  char text[100] = "";
  // Title, label and text control are each read in their own way: panel attribute, control
  // attribute and control value.
  GetPanelAttribute(panel, ATTR_TITLE, text);
  EXPECT_STREQ(text, "65.002");
  GetCtrlAttribute(panel, kTimeEndYear + 5, ATTR_LABEL_TEXT, text);
  EXPECT_STREQ(text, "65.014");
  EXPECT_EQ(textValue(panel, kTimeCaption2), "65.022");
}

TEST_F(TimeWindowTest, UnloadablePanelOpensNothing) {
  load("");
  cvi_set_panel_file_dir(file("nowhere").c_str());
  int result = Time_Panel_Proc();
  // The directory is put back before the checks, since it would otherwise stay in force for later
  // tests and their panels would not load either.
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  EXPECT_LT(result, 0);
  EXPECT_EQ(TimePanel_Handle(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), 0);
}

}  // namespace

namespace {

TEST_F(TimeWindowTest, ShippedTemplatesHoldTheWindowKeys) {
  for (const char *name : {"ini7100.def", "ini7140.def"}) {
    std::string shipped = readFile(std::string(VELMORA_SOURCE_DIR) + "/config/" + name);
    // The shipped file serves as definition and as template at once, so its own values are shown
    // and OK must reproduce the text exactly. OK also closes the panel, without which the second
    // round's opening would return -1.
    load(shipped, shipped);
    std::string before = written();
    int panel = open();
    EXPECT_EQ(intValue(panel, kTimeOnOff), 0) << name;
    EXPECT_EQ(fields(panel, kTimeEndYear), (std::vector<int>{2000, 1, 2, 0, 0, 0})) << name;
    commit(TimePanel_OK, panel, kTimeOK);
    EXPECT_EQ(written(), before) << name;
  }
}

}  // namespace
