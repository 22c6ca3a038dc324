// The memory panel: sizes between bytes and MiB, what fits into each area
// (hand-worked counts, the recording time in single precision), the sum,
// the 2047 MiB limit, OK and Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/instrument_type.h"
#include "editors/memory_panel.h"
#include "editors/settings_launchers.h"
#include "editors/time_window.h"
#include "editors_fixture.h"
#include "settings_print_double.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"

namespace {

// Looks a memory area up by its short name in kMemoryRows. An unknown name yields the first row
// instead of failing, so a misspelt name in a test would silently check that area.
const MemoryRow &row(const char *name) {
  for (const MemoryRow &r : kMemoryRows)
    if (std::string(r.name) == name) return r;
  return kMemoryRows[0];
}

class MemoryPanelTest : public EditorTest {
 protected:
  // The base fixture goes first and TearDown undoes the steps in reverse, so the panel's state is
  // reset while the base fixture still stands.
  void SetUp() override {
    EditorTest::SetUp();
    MemoryPanel_ResetForTests();
    MemoryPanel_RegisterCallbacks();
    SettingsLaunchers_RegisterCallbacks();
  }
  void TearDown() override {
    MemoryPanel_ResetForTests();
    EditorTest::TearDown();
  }
  // Texts that are their own numbers, with one-letter time units.
  void useUnits() {
    // A message line is the number, a tab and the text. The five unit texts become w, d, h, m and
    // s, so an expected time reads as plain letters; entries 39.001 to 39.039 stand for
    // themselves.
    std::vector<std::string> lines = {"2.072\tw", "2.073\td", "2.074\th", "2.075\tm", "2.076\ts"};
    for (int entry = 1; entry <= 39; entry++) {
      char line[32];
      std::snprintf(line, sizeof line, "39.%03d\t39.%03d", entry, entry);
      lines.push_back(line);
    }
    useMessages(lines);
    Messages_ResetForTests();
  }
  // Uses EXPECT and not ASSERT because a function that returns a value cannot contain ASSERT.
  // After a failed opening the test therefore goes on with whatever handle it got.
  int open() {
    EXPECT_EQ(Memory_Panel_Proc(0), 0);
    int panel = MemoryPanel_Handle();
    EXPECT_GT(panel, 0);
    return panel;
  }
  // Enters the value as a user would and then runs the queued events, so the panel's callbacks
  // have finished before the next check reads it. A failed ASSERT leaves this helper, not the
  // calling test.
  void type(int panel, int control, int value) {
    ASSERT_EQ(cvi_input_set_and_commit(panel, control, value), 0);
    cvi_test_run_until_idle();
  }
  void press(int panel, int control) {
    ASSERT_EQ(cvi_input_commit(panel, control), 0);
    cvi_test_run_until_idle();
  }
};

// 1572864 bytes are 1.5 MiB. The panel shows the whole part, 1, and OK writes that back as
// 1048576, so the odd half MiB is lost even when nobody edits the field.
TEST_F(MemoryPanelTest, WholeMebibytesShownAndStored) {
  load("[Memory]\nenMemory\n1572864\n");
  int panel = open();
  EXPECT_EQ(intValue(panel, row("EN").sizeControl), 1);
  EXPECT_EQ(Memory_Panel_Proc(0), -1) << "a second opening";
  press(panel, kMemOK);
  EXPECT_EQ(stored("enMemory"), "1048576");
  EXPECT_EQ(MemoryPanel_Handle(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("MEMPANEL"), 0);
}

// Without its two keys the ripple row shows 0 and both its controls become indicators, while the
// TN row stays editable. OK must not create the missing keys; the 10485760 of transMemory is 10
// MiB and comes through unchanged.
TEST_F(MemoryPanelTest, AMissingRippleAreaIsNotInUseAndNotAdded) {
  load("[Memory]\n", templateWithout({"rundMemory", "rundMemoryManagement"}));
  int panel = open();
  EXPECT_EQ(intValue(panel, row("RND").sizeControl), 0);
  EXPECT_EQ(attribute(panel, row("RND").sizeControl, ATTR_CTRL_MODE), VAL_INDICATOR);
  EXPECT_EQ(attribute(panel, row("RND").switchControl, ATTR_CTRL_MODE), VAL_INDICATOR);
  EXPECT_EQ(attribute(panel, row("TN").sizeControl, ATTR_CTRL_MODE), VAL_HOT);
  press(panel, kMemOK);
  EXPECT_FALSE(present("rundMemory"));
  EXPECT_FALSE(present("rundMemoryManagement"));
  EXPECT_EQ(stored("transMemory"), "10485760");
}

TEST_F(MemoryPanelTest, RecordingTimeKeepsWeeksDaysAndHours) {
  useUnits();
  // 104857600 / 3.0283333 in single precision is 34625516 s: 57 w 1 d 18 h 11 m 56 s.
  char text[50] = "x", brief[50] = "x";
  // 57 weeks are 34473600 s, which leaves 151916 s: 1 day, 18 hours and 716 s that the text drops.
  // The buffers start as "x" so that an output set to empty differs from one never written; this
  // kind empties the brief text.
  CalculateTimeString(100, 0, text, brief, kMemEN);
  EXPECT_STREQ(text, " 57w 1d 18h");
  EXPECT_STREQ(brief, "");
  // TL: 6791 bytes per interval of 3600 s; 1 MiB lasts 555866 s = 6 d 10 h.
  CalculateTimeString(1, 3600, text, brief, kMemTL);
  EXPECT_STREQ(text, "6d 10h");
  EXPECT_STREQ(brief, "6d 10h");
}

TEST_F(MemoryPanelTest, RecordCountsOfTheCountedCollections) {
  // Counts are rounded to the nearest whole record: 10485760 / 60 is 174762.67 and shows as
  // 174763, while 1048576 / 31 is 33825.03 and shows as 33825. TRG works on one and a half times
  // the given size, 15 MiB for 10. Both outputs end in a space, and CUT leaves the brief one
  // empty.
  struct Case {
    int sizeMiB, parameter, kind;
    const char *text, *brief;
  } cases[] = {
      {10, 1024, kMemTRG, "39.039: 960 ", "960 "},      // 15728640 / (1024 * 16)
      {10, 0, kMemTVS, "39.039: 1632 ", "1632 "},       // 10485760 / 6425: 0 counts as 1
      {10, 1, kMemTVS, "39.039: 1632 ", "1632 "},
      {1, 0, kMemCUT, "39.039: 33825 ", ""},            // 1048576 / 31
      {10, 10, kMemMW, "39.039: 13797 ", "13797 "},     // 10485760 / 760
      {10, 1024, kMemTN, "39.039: 1280 ", "1280 "},     // 10485760 / 8192
      {10, 0, kMemRND, "39.039: 174763 ", "174763 "},   // 10485760 / 60
  };
  for (const Case &c : cases) {
    char text[50] = "x", brief[50] = "x";
    CalculateTimeString(c.sizeMiB, c.parameter, text, brief, c.kind);
    EXPECT_STREQ(text, c.text) << c.kind;
    EXPECT_STREQ(brief, c.brief) << c.kind;
  }
  // Both outputs may be null; the call has to return without writing through them.
  CalculateTimeString(10, 0, nullptr, nullptr, kMemRND);  // no outputs asked
}

TEST_F(MemoryPanelTest, SecondGenerationCountsItsOwnRecords) {
  // The two generations read different count keys, so the values differ on purpose: NrOfHarm2k 2
  // and NrofRund2k 4 for the second, NrOfTvs 1 and NrofRund 1 for the first.
  load("[Memory]\ntvsMemory\n10485760\nrundMemory\n10485760\n[Recording]\nNrOfTvs\n1\nNrOfHarm2k\n2\nNrofRund\n1\nNrofRund2k\n4\n");
  Property_SetCorvanTypeForSettings(kInstrumentSecondGeneration);
  int panel = open();
  EXPECT_EQ(textValue(panel, row("TVS").textControl), "39.039: 816 ");    // 10485760 / (2 * 6425)
  EXPECT_EQ(textValue(panel, row("RND").textControl), "39.039: 43691 ");  // 10485760 / (4 * 60)
  press(panel, kMemCancel);
  // The type is changed between two openings, and the first panel is cancelled because an open one
  // refuses a second opening.
  Property_SetCorvanTypeForSettings(kInstrumentFirstGeneration);
  panel = open();
  EXPECT_EQ(textValue(panel, row("TVS").textControl), "39.039: 1632 ");
  EXPECT_EQ(textValue(panel, row("RND").textControl), "39.039: 174763 ");
}

TEST_F(MemoryPanelTest, SumFollowsEveryChangeAndSizesStayBelow2048MiB) {
  load("[Memory]\n");
  int panel = open();
  int sum = 0;
  // The expected sum is built from the stored sizes, with every area cut to whole MiB before
  // adding, not from the total of the bytes.
  for (const MemoryRow &r : kMemoryRows) sum += std::stoi(stored(r.sizeKey)) / 1048576;
  EXPECT_EQ(intValue(panel, kMemSum), sum);
  type(panel, row("EN").sizeControl, 30);
  // The definition still holds the old size until OK, so the difference to the typed 30 can be
  // taken from it.
  sum += 30 - std::stoi(stored("enMemory")) / 1048576;
  EXPECT_EQ(intValue(panel, kMemSum), sum);
  // 3000 is pulled back to the limit in the field itself, and the sum follows the limited value.
  // 2047 MiB are 2146435072 bytes, which fits a signed 32-bit int; 2048 MiB would be one more than
  // its maximum.
  type(panel, row("TN").sizeControl, 3000);
  EXPECT_EQ(intValue(panel, row("TN").sizeControl), kMemSizeMaxMiB);
  sum += kMemSizeMaxMiB - std::stoi(stored("transMemory")) / 1048576;
  EXPECT_EQ(intValue(panel, kMemSum), sum);
  press(panel, kMemOK);
  EXPECT_EQ(stored("transMemory"), std::to_string(2047 * 1048576));
  EXPECT_EQ(stored("enMemory"), std::to_string(30 * 1048576));
}

TEST_F(MemoryPanelTest, CancelLeavesTheDefinition) {
  load("[Memory]\nenMemoryManagement\n1\n");
  std::string before = written();
  int panel = open();
  EXPECT_EQ(intValue(panel, row("EN").switchControl), 1);
  // One change is committed like user input and the other only set in its control. Cancel has to
  // drop both, so the written definition equals the text taken before the opening.
  type(panel, row("TD").sizeControl, 77);
  SetCtrlVal(panel, row("EN").switchControl, 0);
  press(panel, kMemCancel);
  EXPECT_EQ(MemoryPanel_Handle(), 0);
  EXPECT_EQ(written(), before);
}

TEST_F(MemoryPanelTest, TheLauncherDiscardsAnOpenSubPanelUnwritten) {
  load("[General]\nZeit_On_Off\n1\n");
  ASSERT_EQ(Time_Panel_Proc(), 0);
  int time = PanelCollection_ExistPanel("TIMEPANEL");
  // The switch is turned off in the open time panel without OK. The launcher closes that panel,
  // and the stored value stays 1, so nothing was saved on the way.
  SetCtrlVal(time, kTimeOnOff, 0);
  commit(Setting_MemoryPanel_Start, 0, kEditorMemoryPanel);
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), 0);
  EXPECT_GT(PanelCollection_ExistPanel("MEMPANEL"), 0);
  EXPECT_EQ(stored("Zeit_On_Off"), "1");
  // A value change opens nothing.
  Setting_TimePanel_Start(0, 11, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_GT(PanelCollection_ExistPanel("MEMPANEL"), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("TIMEPANEL"), 0);
}

TEST_F(MemoryPanelTest, PrintingWritesTheSettingsSummary) {
  SettingsPrintDouble_Install();
  // The installed double records the print calls. The whole list is compared, so an additional
  // call fails the test just as a missing one does.
  EXPECT_EQ(EinstellungenDrucken(), 0);
  EXPECT_EQ(SettingsPrintDouble_Calls(), std::vector<std::string>{"Excel_Protokoll_Kopf"});
}

TEST_F(MemoryPanelTest, APanelThatCannotBeLoadedOpensNothing) {
  load("[Memory]\n");
  // The directory is put back at the end of the test. The checks between are EXPECTs, which do not
  // return early, so the later tests find the panel files again even after a failure here.
  cvi_set_panel_file_dir(dir_.c_str());  // no panel files there
  EXPECT_LT(Memory_Panel_Proc(0), 0);
  EXPECT_EQ(MemoryPanel_Handle(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("MEMPANEL"), 0);
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
}

}  // namespace
