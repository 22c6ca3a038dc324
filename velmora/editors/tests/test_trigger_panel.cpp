// The trigger panel: loading and storing its keys through the field
// records, the off convention (a threshold counts only below 1.0e9), the
// measuring-system layouts, the continuous-recording locks, tabs, resets,
// the event kinds with their LEDs and captions, and rel/abs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_settings.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/trigger_events.h"
#include "editors/trigger_fields.h"
#include "editors/trigger_keys.h"
#include "editors/trigger_panel.h"
#include "editors_fixture.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "trigger_panel_fixture.h"

namespace {

// Sets thresholds, slopes, flags and scalars across the pages, so that a key lost, reordered or
// reformatted between opening and OK shows as a difference in the text.
TEST_F(TriggerPanelTest, OpeningThenOkLeavesTheDefinitionByteIdentical) {
  auto d = baseDefinition(0);
  // Written with six decimals, the form in which OK stores a threshold; "207.0" would come back as
  // different text.
  d["RmsTrigvect"][0] = "207.000000";
  d["RmsTrigvectMax"][4] = "253.500000";
  d["deltaRmsTrigvectMin"][1] = "360.000000";
  d["XtTrigvect"][2] = "400.000000";
  d["XtTrigSlopevect"] = {"1", "0", "1", "0", "1", "1", "0", "1"};
  d["XtTrigvectC"][7] = "15.000000";
  d["deltaXtpeak"][0] = "500.000000";
  d["harmtrigvect"][3] = "5.000000";  // order 5
  d["harmtrigvectI"][0] = "20.000000";
  d["HarmTHD"] = {"8.000000"};
  d["UHarmabs"] = {"1"};
  d["RuTrigpegel"] = {"2.500000"};
  d["RuMittfreq"] = {"175.000000"};
  d["RuBandBreite"] = {"3.500000"};
  d["Transpegel"] = {"100.000000"};
  d["TimeTrgPeriod"] = {"3600.000000"};
  d["RmsTrigXtOrNot"] = {"1"};
  d["TimeTrigTvsOrNot"] = {"1"};
  loadDefinition(d);
  std::string before = written();
  open();
  ok();
  EXPECT_EQ(page(kTrigMainPanel), 0);
  EXPECT_EQ(written(), before);
}

// Entry 0 is switched off once and must store the marker. Entry 1 is switched off and on again and
// must store the control's default, not the earlier 230.
TEST_F(TriggerPanelTest, SwitchingOffStoresTheMarkerAndOnAgainTheDefault) {
  auto d = baseDefinition(0);
  d["RmsTrigvectMax"][0] = "230.000000";
  d["RmsTrigvectMax"][1] = "230.000000";
  loadDefinition(d);
  open();
  int rms = page(kTrigRmsPage);
  rightClick(rms, kRmsHigh + 0);
  // An indicator takes no input, which is how a threshold that is off is shown.
  EXPECT_EQ(attribute(rms, kRmsHigh + 0, ATTR_CTRL_MODE), VAL_INDICATOR);
  rightClick(rms, kRmsHigh + 1);
  rightClick(rms, kRmsHigh + 1);
  // The default is read from the control, so the expectation follows the panel file.
  double fallback = 0;
  GetCtrlAttribute(rms, kRmsHigh + 1, ATTR_DFLT_VALUE, &fallback);
  EXPECT_DOUBLE_EQ(doubleValue(rms, kRmsHigh + 1), fallback);
  ok();
  auto stored = values("RmsTrigvectMax");
  ASSERT_EQ(stored.size(), 12u);
  EXPECT_EQ(stored[0], kMarker);
  char expected[40];
  // The value passes through a float before it is printed, so the expected text is formed the same
  // way.
  std::snprintf(expected, sizeof expected, "%f", static_cast<float>(fallback));
  EXPECT_EQ(stored[1], expected);
  // Makes sure the default is not itself 230, as otherwise a restored old value would pass
  // unnoticed.
  EXPECT_NE(stored[1], "230.000000");
}

// The limit itself belongs to the off side: a threshold counts only when it is below 1.0e9. The
// stored number must still come back unchanged, which works because a float holds 1e9 exactly, as
// 1953125 times 2 to the power 9.
TEST_F(TriggerPanelTest, ExactlyOneE9IsOffAndStoredBackUnchanged) {
  auto d = baseDefinition(0);
  d["RmsTrigvectMax"][0] = "1000000000.000000";
  d["HarmTHD"] = {"1000000000.000000"};
  d["harmtrigvect"][0] = "1000000000.000000";
  loadDefinition(d);
  open();
  int rms = page(kTrigRmsPage), harm = page(kTrigHarmonicsPage);
  EXPECT_EQ(attribute(rms, kRmsHigh, ATTR_CTRL_MODE), VAL_INDICATOR);
  // The field shows 0 and not the stored 1e9, with its text in g_TrigPanelColour.
  EXPECT_EQ(doubleValue(rms, kRmsHigh), 0.0);
  EXPECT_EQ(attribute(rms, kRmsHigh, ATTR_TEXT_COLOR), g_TrigPanelColour);
  EXPECT_EQ(attribute(harm, kHarmTHD, ATTR_CTRL_MODE), VAL_INDICATOR);
  // The mask is indexed by harmonic order, so entry 0 of the vector is element 2.
  EXPECT_EQ(m_HarmTrgLevel_Mask_U[2], 0);
  EXPECT_EQ(ledColour(rms, kRmsLedHigh), VAL_RED);
  ok();
  EXPECT_EQ(values("RmsTrigvectMax")[0], "1000000000.000000");
  EXPECT_EQ(values("HarmTHD")[0], "1000000000.000000");
  EXPECT_EQ(values("harmtrigvect")[0], "1000000000.000000");
}

// A threshold whose field the measuring system hides must not stay active where the user cannot
// see it. Each case gives a hidden entry 5.0, which OK must replace by the marker, and the visible
// entry 0 the value 6.0, which must stay.
TEST_F(TriggerPanelTest, FieldsHiddenByTheMeasuringSystemStoreTheMarker) {
  struct Case {
    int system;
    const char *key;
    int entry;
  } cases[] = {{1, "RmsTrigvectMax", 8}, {1, "RmsTrigvectMax", 11}, {3, "RmsTrigvect", 9},
               {0, "deltaRmsTrigvectMin", 3}, {2, "deltaRmsTrigvectDelta", 5}};
  for (const Case &c : cases) {
    // The reset keeps one measuring system's layout and choices from reaching the next case.
    TriggerPanel_ResetForTests();
    auto d = baseDefinition(c.system);
    d[c.key][c.entry] = "5.000000";
    d[c.key][0] = "6.000000";
    loadDefinition(d);
    open();
    // Opening takes the measuring system from the loaded definition.
    EXPECT_EQ(messystemflag, c.system);
    ok();
    auto stored = values(c.key);
    ASSERT_GT(stored.size(), static_cast<size_t>(c.entry)) << c.key;
    EXPECT_EQ(stored[c.entry], kMarker) << c.system << " " << c.key << "[" << c.entry << "]";
    EXPECT_EQ(stored[0], "6.000000") << c.key;
  }
}

// In system 0 the second phase-to-phase row is hidden, and the third group moves up by one row of
// 30 pixels to close the gap.
TEST_F(TriggerPanelTest, ThirdGroupMovesUpIntoTheHiddenRow) {
  loadDefinition(baseDefinition(0));
  // Loads the page alone to learn where the file places the field, before the panel's own layout
  // moves it.
  int rmsFile = LoadPanel(0, "trigger.uir", kTrigRmsPage);
  int fileTop = attribute(rmsFile, kRmsLow + 8, ATTR_TOP);
  DiscardPanel(rmsFile);
  open();
  int rms = page(kTrigRmsPage);
  EXPECT_EQ(attribute(rms, kRmsLow + 8, ATTR_TOP), fileTop - 30);
  EXPECT_EQ(attribute(rms, kRmsHigh + 8, ATTR_TOP), fileTop - 30);  // stacked on it
  EXPECT_EQ(attribute(rms, kRmsLowPP + 3, ATTR_VISIBLE), 0);
  EXPECT_EQ(attribute(rms, kRmsLow + 8, ATTR_VISIBLE), 1);
}

// Continuous recording covers both RMS values and harmonics here, so the boxes that would request
// the same recordings by trigger are locked. Locking must not change them: OK still stores the 1
// they were loaded with.
TEST_F(TriggerPanelTest, ContinuousRecordingLocksTheRecordingBoxes) {
  auto d = baseDefinition(0);
  d["RecRmsCont"] = {"1"};
  d["RecHarmCont"] = {"1"};
  for (const char *k : {"RmsTrigRmsOrNot", "XtTrigRmsOrNot", "TransTrigMwOrNot", "TimeTrigMwOrNot", "HarmTrigTvsOrNot",
                        "TimeTrigTvsOrNot"})
    d[k] = {"1"};
  loadDefinition(d);
  open();
  struct Box {
    TriggerPanelResource page;
    int control;
  } boxes[] = {{kTrigRmsPage, kRmsBoxRms},       {kTrigWaveformPage, kOszBoxRms}, {kTrigTransientPage, kTransBoxMw},
               {kTrigTimePage, kTimeBoxMw},      {kTrigHarmonicsPage, kHarmBoxTvs}, {kTrigTimePage, kTimeBoxTvs}};
  for (const Box &b : boxes) {
    EXPECT_EQ(attribute(page(b.page), b.control, ATTR_CTRL_MODE), VAL_INDICATOR) << b.control;
    // A negative result means the control refused the input, so the box cannot be cleared.
    EXPECT_LT(cvi_input_set_and_commit(page(b.page), b.control, 0), 0);
  }
  // The waveform box on the same page belongs to no continuous recording and stays usable.
  EXPECT_NE(attribute(page(kTrigRmsPage), kRmsBoxXt, ATTR_CTRL_MODE), VAL_INDICATOR);
  ok();
  for (const char *k : {"RmsTrigRmsOrNot", "XtTrigRmsOrNot", "TransTrigMwOrNot", "TimeTrigMwOrNot",
                        "HarmTrigTvsOrNot", "TimeTrigTvsOrNot"})
    EXPECT_EQ(values(k)[0], "1") << k;
}

TEST_F(TriggerPanelTest, FirstOpeningShowsRmsAndAReopeningTheLastPage) {
  loadDefinition(baseDefinition(0));
  int main = open();
  // A tab button has the value 0 while its page is selected and 1 otherwise.
  EXPECT_EQ(intValue(main, kTrigTabFirst + kTabRms), 0);
  int visible = 0;
  GetPanelAttribute(page(kTrigRmsPage), ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  GetPanelAttribute(page(kTrigTimePage), ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  // The page lies below the first tab, six tabs wide, framed 2 pixels out.
  int tabTop = attribute(main, kTrigTabFirst, ATTR_TOP), tabHeight = attribute(main, kTrigTabFirst, ATTR_HEIGHT);
  int tabWidth = attribute(main, kTrigTabFirst, ATTR_WIDTH);
  int top = 0, width = 0;
  GetPanelAttribute(page(kTrigRmsPage), ATTR_TOP, &top);
  GetPanelAttribute(page(kTrigRmsPage), ATTR_WIDTH, &width);
  EXPECT_EQ(top, tabTop + tabHeight);
  EXPECT_EQ(width, 6 * tabWidth);
  // The frame surrounds the page by 2 pixels on each side: for a page at top 60 and 600 wide it
  // starts at 58 and is 604 wide.
  EXPECT_EQ(attribute(main, kTrigPageFrame, ATTR_TOP), top - 2);
  EXPECT_EQ(attribute(main, kTrigPageFrame, ATTR_WIDTH), width + 4);

  // Clicks 5 pixels inside the time tab, so the page change runs through real mouse input.
  ASSERT_EQ(cvi_input_click(main, kTrigTabFirst + kTabTime, tabTop + 5, attribute(main, kTrigTabFirst + kTabTime, ATTR_LEFT) + 5), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(intValue(main, kTrigTabFirst + kTabTime), 0);
  EXPECT_EQ(intValue(main, kTrigTabFirst + kTabRms), 1);
  EXPECT_EQ(attribute(main, kTrigTabStrip, ATTR_LEFT), attribute(main, kTrigTabFirst + kTabTime, ATTR_LEFT) + 2);
  // Cancel discards values but not the page choice, so the next opening starts on the time page.
  cancel();
  open();
  GetPanelAttribute(page(kTrigTimePage), ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  GetPanelAttribute(page(kTrigRmsPage), ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
}

// The -1 tells the caller that no new panel was made. The handle must stay the same, or the values
// being edited would be lost.
TEST_F(TriggerPanelTest, SecondOpeningOnlyActivatesTheOpenPanel) {
  loadDefinition(baseDefinition(0));
  int main = open();
  EXPECT_EQ(TriggerPanelProc(), -1);
  EXPECT_EQ(page(kTrigMainPanel), main);
  EXPECT_EQ(cvi_test_find_panel("TRIGPANEL"), main);
}

// The right click changes the threshold in the open panel only; after Cancel the written
// definition must be the same text as before.
TEST_F(TriggerPanelTest, CancelStoresNothing) {
  auto d = baseDefinition(0);
  d["RmsTrigvectMax"][0] = "230.000000";
  loadDefinition(d);
  std::string before = written();
  open();
  rightClick(page(kTrigRmsPage), kRmsHigh);
  cancel();
  EXPECT_EQ(written(), before);
}

// The typed 500 is accepted as input but limited to the upper end of the phase field's range, so
// 180 is stored.
TEST_F(TriggerPanelTest, TypedValuesAreCoercedIntoTheFieldRange) {
  auto d = baseDefinition(0);
  d["XtTrigvectC"][0] = "10.000000";
  loadDefinition(d);
  open();
  int osz = page(kTrigWaveformPage);
  // The phase kind is made active before its field is operated.
  commit(Trigger_OszPhase, osz, kOszEventFirst + kOszKindPhase);
  ASSERT_EQ(cvi_input_set_and_commit(osz, kOszPhase, 500.0), 0);
  cvi_test_run_until_idle();
  ok();
  EXPECT_EQ(values("XtTrigvectC")[0], "180.000000");
}

// A key that the definition does not have gives its field no record. Such fields are read-only, do
// not light an LED, and OK must not create the key.
TEST_F(TriggerPanelTest, MissingVectorsLeaveTheirFieldsUnavailable) {
  auto d = baseDefinition(0);
  d.erase("RmsTrigvect");
  d.erase("RmsTrigvectdU");
  d.erase("HarmTHD");
  // The registry reads keys through the template: drop them there too.
  std::string text = triggerTemplate();
  for (const char *key : {"RmsTrigvect", "RmsTrigvectdU", "HarmTHD"}) {
    // The line breaks on both sides make this match a whole line; a plain search for RmsTrigvect
    // could stop at RmsTrigvectMax.
    size_t at = text.find(std::string("\n") + key + "\r\n");
    ASSERT_NE(at, std::string::npos) << key;
    size_t end = text.find("\n", at + 1) + 1;  // past the key line
    // Value lines start with a digit, a quote or a minus sign. The loop steps over them and stops
    // at the next key or section.
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '"' || text[end] == '-'))
      end = text.find("\n", end) + 1;
    // "at" points to the line break before the key. Erasing from the character after it keeps the
    // preceding line complete.
    text.erase(at + 1, end - at - 1);
  }
  loadDefinition(d, text);
  ASSERT_FALSE(present("RmsTrigvect"));
  open();
  int rms = page(kTrigRmsPage);
  for (int e = 0; e < 12; e++) {
    EXPECT_EQ(TriggerField_Record(rms, kRmsLow + e), nullptr);
    EXPECT_EQ(attribute(rms, kRmsLow + e, ATTR_CTRL_MODE), VAL_INDICATOR);
  }
  EXPECT_EQ(ledColour(rms, kRmsLedLow), VAL_RED);
  EXPECT_EQ(TriggerField_Record(page(kTrigHarmonicsPage), kHarmTHD), nullptr);
  ok();
  EXPECT_FALSE(present("RmsTrigvect"));
  EXPECT_FALSE(present("HarmTHD"));
  // Vectors that are present are stored in full even though others are missing.
  EXPECT_EQ(values("RmsTrigvectMax").size(), 12u);
}

// ---- Resets.

class TriggerResetTest : public TriggerPanelTest {
 protected:
  // Fixes the clock at a UTC time. The file and the environment variable must both be in place
  // before the reload, which is what makes the new setting take effect.
  void pinClock(const char *utc) {
    settings = file("platform.ini");
    writeFile(settings, std::string("[Clock]\nPinnedTime = ") + utc + "\n");
    setenv("PQ_PLATFORM_SETTINGS", settings.c_str(), 1);
    cvi_settings_reload();
  }
  std::string settings;
};

// The reset clears the period and the recording box and sets the start to the next full hour in
// local time. The cases cross a year's end, the spring change where 02:00 does not exist, and a
// month's end: 21:59:59 UTC on 30 June is 23:59:59 in Berlin, so the start is midnight on 1 July.
TEST_F(TriggerResetTest, TimeResetGivesTheNextFullLocalHour) {
  // Expected values from date(1):
  //   TZ=Europe/Berlin date -d '2006-12-31 22:30 UTC' -> 23:30 CET, next hour 2007-01-01 00:00
  //   TZ=Europe/Berlin date -d '2007-03-25 00:30 UTC' -> 01:30 CET, next hour 03:00 CEST
  struct Case {
    const char *utc, *stored;
  } cases[] = {{"2006-12-31 22:30:00", "2007 01 01 00 00 00"},
               {"2007-03-25 00:30:00", "2007 03 25 03 00 00"},
               {"2007-06-30 21:59:59", "2007 07 01 00 00 00"}};
  setenv("TZ", "Europe/Berlin", 1);
  // A changed TZ has to be read in before local times are computed.
  tzset();
  for (const Case &c : cases) {
    pinClock(c.utc);
    auto d = baseDefinition(0);
    // The period and the box are set beforehand, so that the reset has something to clear.
    d["TimeTrgPeriod"] = {"3600.000000"};
    d["TimeTrigXtOrNot"] = {"1"};
    loadDefinition(d);
    open();
    commit(Reset_ZeitPanel, page(kTrigTimePage), kTimeReset);
    ok();
    EXPECT_EQ(stored("TimeTrgStart"), c.stored) << c.utc;
    EXPECT_EQ(values("TimeTrgPeriod")[0], kMarker);
    EXPECT_EQ(values("TimeTrigXtOrNot")[0], "0");
  }
}

// The digital masks are written to the definition by the reset itself, so a later Cancel does not
// bring the old ones back. The thresholds and slopes change only in the panel and are stored by
// OK.
TEST_F(TriggerResetTest, WaveformResetStoresZeroDigitalInputsAtOnce) {
  auto d = baseDefinition(0);
  d["XtTrigvect"][0] = "400.000000";
  d["XtTrigSlopevect"][0] = "0";
  loadDefinition(d);
  open();
  int osz = page(kTrigWaveformPage);
  commit(Reset_AugenblickPanel, osz, kOszReset);
  EXPECT_EQ(values("DItrg"), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(values("DIactive"), (std::vector<std::string>{"0", "0", "0"}));
  // The level LED goes red at once, although the stored threshold is still 400.
  EXPECT_EQ(ledColour(osz, kOszLedFirst + kOszKindLevel), VAL_RED);
  cancel();
  EXPECT_EQ(values("DItrg"), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(values("XtTrigvect")[0], "400.000000");  // the rest waits for OK
}

// After a reset the slopes are 1, rising, and not 0. The definition starts with all eight falling,
// so that the change is visible.
TEST_F(TriggerResetTest, WaveformResetThenOkStoresEveryThresholdOffAndRisingSlopes) {
  auto d = baseDefinition(0);
  d["XtTrigvect"][0] = "400.000000";
  d["deltaXtdelta"][2] = "7.000000";
  d["XtTrigSlopevect"] = {"0", "0", "0", "0", "0", "0", "0", "0"};
  d["XtTrigXtOrNot"] = {"1"};
  loadDefinition(d);
  open();
  commit(Reset_AugenblickPanel, page(kTrigWaveformPage), kOszReset);
  ok();
  EXPECT_EQ(values("XtTrigvect")[0], kMarker);
  EXPECT_EQ(values("deltaXtdelta")[2], kMarker);
  EXPECT_EQ(values("XtTrigSlopevect"), std::vector<std::string>(8, "1"));
  EXPECT_EQ(values("XtTrigXtOrNot")[0], "0");
}

// Writes the value columns directly, without icon clicks, so only the way from table to masks is
// covered. The panel's Cancel afterwards must leave the stored masks alone.
TEST_F(TriggerResetTest, DigitalInputMasksFromTheTable) {
  loadDefinition(baseDefinition(0));
  open();
  int digital = page(kTrigDigitalPanel);
  // Inputs 1, 13 and 36 trigger; input 2 is active high.
  for (int n : {1, 13, 36}) SetTableCellVal(digital, kDigTable, MakePoint(kDigColTriggerValue, n), 1);
  SetTableCellVal(digital, kDigTable, MakePoint(kDigColLevelValue, 2), 1);
  commit(ok_dig, digital, kDigOK);
  // Twelve inputs share a mask: input 13 starts the second, and input 36 is bit 11 of the third,
  // 2048.
  EXPECT_EQ(values("DItrg"), (std::vector<std::string>{"1", "1", "2048"}));
  EXPECT_EQ(values("DIactive"), (std::vector<std::string>{"2", "0", "0"}));
  cancel();
  EXPECT_EQ(values("DItrg"), (std::vector<std::string>{"1", "1", "2048"}));
}

// Uses one low limit and one change limit with a recording box. The LED follows the reset
// immediately, the stored keys only after OK.
TEST_F(TriggerResetTest, RmsResetSwitchesEveryThresholdOff) {
  auto d = baseDefinition(0);
  d["RmsTrigvect"][0] = "200.000000";
  d["RmsTrigvectdU"][3] = "10.000000";
  d["RmsTrigRmsOrNot"] = {"1"};
  loadDefinition(d);
  open();
  int rms = page(kTrigRmsPage);
  commit(Reset_EffektPanel, rms, kRmsReset);
  EXPECT_EQ(ledColour(rms, kRmsLedLow), VAL_RED);
  ok();
  EXPECT_EQ(values("RmsTrigvect")[0], kMarker);
  EXPECT_EQ(values("RmsTrigvectdU")[3], kMarker);
  EXPECT_EQ(values("RmsTrigRmsOrNot")[0], "0");
}

// Reads both templates as plain text and checks that each key the panel uses has at least as many
// values as its field records need.
TEST(TriggerKeys, EveryKeyIsInTheShippedTemplatesWithItsCount) {
  for (const char *name : {"ini7100.def", "ini7140.def"}) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/config/" + name);
    std::map<std::string, int> counts;
    std::string line, key;
    while (std::getline(in, line)) {
      // The template lines end in CR LF and getline removes only the LF; a CR left on a key would
      // keep it from matching.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '[') continue;
      // A line that starts with a quote, a minus sign or a digit is a value and counts for the
      // last key read. Any other line that is not a section becomes the current key.
      if (line[0] == '"' || line[0] == '-' || std::isdigit(static_cast<unsigned char>(line[0])))
        counts[key]++;
      else
        key = line;
    }
    int count = 0;
    const TriggerKeyRow *rows = TriggerKeys_Table(&count);
    // A key that is missing is counted as 0 and fails here. More values than needed are accepted.
    for (int k = 0; k < count; k++) EXPECT_GE(counts[rows[k].key], rows[k].count) << name << " " << rows[k].key;
    // These keys are checked separately, for one value at least; DIName36 is the name key of the
    // last digital input.
    for (const char *extra : {"Messystem", "RecRmsCont", "RecHarmCont", "DItrg", "DIactive", "DIName36"})
      EXPECT_GE(counts[extra], 1) << name << " " << extra;
  }
}

}  // namespace

namespace {

// Follows a threshold and a slope button through their callbacks: format on loading, key handling,
// the record after typing, and the stored text after OK.
TEST_F(TriggerPanelTest, FieldCallbacks) {
  auto d = baseDefinition(0);
  d["RmsTrigvectMax"][0] = "123456.000000";
  d["XtTrigSlopevect"][0] = "1";
  loadDefinition(d);
  open();
  int rms = page(kTrigRmsPage), osz = page(kTrigWaveformPage);
  // Shown with the value format of the threshold fields: large values in
  // scientific form, small ones with at most two decimals.
  EXPECT_EQ(attribute(rms, kRmsHigh, ATTR_FORMAT), VAL_SCIENTIFIC_FORMAT);
  EXPECT_EQ(attribute(rms, kRmsHigh, ATTR_TEXT_BGCOLOR), VAL_WHITE);
  // Enter is replaced by Tab and consumed.
  EXPECT_NE(update_dimm_control_float_value(rms, kRmsHigh, EVENT_KEYPRESS, nullptr, VAL_ENTER_VKEY, 0), 0);
  EXPECT_EQ(update_dimm_control_float_value(rms, kRmsHigh, EVENT_KEYPRESS, nullptr, 'a', 0), 0);
  // A typed value goes into the record.
  ASSERT_EQ(cvi_input_set_and_commit(rms, kRmsHigh, 12.5), 0);
  cvi_test_run_until_idle();
  // The record, not the control, must hold the value here, ahead of the OK that stores it.
  EXPECT_FLOAT_EQ(TriggerField_Record(rms, kRmsHigh)->value.f, 12.5f);
  EXPECT_EQ(attribute(rms, kRmsHigh, ATTR_PRECISION), 2);
  // A stored 1 (rising) shows the button released with the rising icon.
  EXPECT_EQ(intValue(osz, kOszSlope), 0);
  char icon[300] = "";
  GetCtrlAttribute(osz, kOszSlope, ATTR_IMAGE_FILE, icon);
  EXPECT_NE(std::string(icon).find("RisingEdge.ico"), std::string::npos);
  ASSERT_EQ(cvi_input_set_and_commit(osz, kOszSlope, 1), 0);
  cvi_test_run_until_idle();
  GetCtrlAttribute(osz, kOszSlope, ATTR_IMAGE_FILE, icon);
  EXPECT_NE(std::string(icon).find("FallingEdge.ico"), std::string::npos);
  ok();
  EXPECT_EQ(values("RmsTrigvectMax")[0], "12.500000");
  EXPECT_EQ(values("XtTrigSlopevect")[0], "0");
}

// Type 4 dims the digital-input button and shows the second ripple level in place of the
// bandwidth. Type 1 does the reverse.
TEST_F(TriggerPanelTest, RecorderGenerationLaysOutTheWaveformAndRipplePages) {
  struct Case {
    int type, digitalDimmed, bandwidthVisible;
  } cases[] = {{4, 1, 0}, {1, 0, 1}};
  for (const Case &c : cases) {
    TriggerPanel_ResetForTests();
    // Set before opening, because the pages are laid out for the recorder type while the panel
    // opens.
    Property_SetCorvanTypeForSettings(c.type);
    loadDefinition(baseDefinition(0));
    open();
    EXPECT_EQ(TrigPanel_CorvanType(), c.type);
    EXPECT_EQ(attribute(page(kTrigWaveformPage), kOszDigital, ATTR_DIMMED), c.digitalDimmed);
    int rnd = page(kTrigRipplePage);
    EXPECT_EQ(attribute(rnd, kRndBandwidth, ATTR_VISIBLE), c.bandwidthVisible);
    // The second level and the bandwidth exclude each other, so the expected value is the
    // complement.
    EXPECT_EQ(attribute(rnd, kRndLevel2N, ATTR_VISIBLE), 1 - c.bandwidthVisible);
    // The filter graph is drawn at opening (first generation only shows it).
    int plots = 0;
    // Passing no array asks only for the number of plots.
    GetPlotHandles(rnd, kRndGraph, nullptr, 0, &plots);
    EXPECT_EQ(plots, 1) << c.type;
    EXPECT_EQ(attribute(rnd, kRndGraph, ATTR_DIMMED), 0);
    // Both level graphs are drawn: levels and state bars.
    int harm = page(kTrigHarmonicsPage);
    GetPlotHandles(harm, kHarmGraphU, nullptr, 0, &plots);
    EXPECT_EQ(plots, 2);
    GetPlotHandles(harm, kHarmGraphI, nullptr, 0, &plots);
    EXPECT_EQ(plots, 2);
    cancel();
  }
}

// Input 13 is added to the stored masks. Inputs 1 and 36 must survive in the result, which shows
// that the table was filled from the definition before OK rebuilt the masks from it.
TEST_F(TriggerPanelTest, DigitalInputPanelShowsTheStoredMasksAndItsOkStoresThem) {
  auto d = baseDefinition(0);
  d["DItrg"] = {"1", "0", "2048"};
  d["DIactive"] = {"2", "0", "0"};
  loadDefinition(d);
  open();
  int osz = page(kTrigWaveformPage), digital = page(kTrigDigitalPanel);
  commit(show_digital, osz, kOszDigital);
  int v = -1;
  GetTableCellVal(digital, kDigTable, MakePoint(kDigColTriggerValue, 36), &v);
  EXPECT_EQ(v, 1);
  GetTableCellVal(digital, kDigTable, MakePoint(kDigColLevelValue, 2), &v);
  EXPECT_EQ(v, 1);
  SetTableCellVal(digital, kDigTable, MakePoint(kDigColTriggerValue, 13), 1);
  commit(ok_dig, digital, kDigOK);
  EXPECT_EQ(values("DItrg"), (std::vector<std::string>{"1", "1", "2048"}));
  EXPECT_EQ(values("DIactive"), (std::vector<std::string>{"2", "0", "0"}));
  int visible = 1;
  GetPanelAttribute(digital, ATTR_VISIBLE, &visible);
  // The variable starts at 1, so a 0 proves that OK has hidden the panel.
  EXPECT_EQ(visible, 0);
}

// Levels, distortion limits, the absolute flags and a recording box are set first, so that each
// has something to lose. The page's arrays change at once, the definition on OK.
TEST_F(TriggerResetTest, HarmonicsResetSwitchesEveryLevelOffAndGoesRelative) {
  auto d = baseDefinition(0);
  d["harmtrigvect"][3] = "5.000000";
  d["harmtrigvectI"][0] = "20.000000";
  d["HarmTHD"] = {"8.000000"};
  d["ZwHarmTHDI"] = {"9.000000"};
  d["UHarmabs"] = {"1"};
  d["IHarmabs"] = {"1"};
  d["HarmTrigXtOrNot"] = {"1"};
  loadDefinition(d);
  open();
  int harm = page(kTrigHarmonicsPage);
  commit(Reset_OberschwPanel, harm, kHarmReset);
  // Level and mask are both cleared; the mask is what marks an order as triggering, the level
  // alone is not enough.
  EXPECT_EQ(m_HarmTrgLevel_Mask_U[5], 0);
  EXPECT_EQ(m_HarmTrgLevel_U[5], 0.0f);
  // 0 stands for relative levels, the state the reset returns to.
  EXPECT_EQ(intValue(harm, kHarmRelAbsU), 0);
  ok();
  // All 49 orders from 2 to 50 must hold the marker, including those that were off before.
  EXPECT_EQ(values("harmtrigvect"), std::vector<std::string>(49, kMarker));
  EXPECT_EQ(values("harmtrigvectI"), std::vector<std::string>(49, kMarker));
  EXPECT_EQ(values("HarmTHD")[0], kMarker);
  EXPECT_EQ(values("ZwHarmTHDI")[0], kMarker);
  EXPECT_EQ(values("UHarmabs")[0], "0");
  EXPECT_EQ(values("IHarmabs")[0], "0");
  EXPECT_EQ(values("HarmTrigXtOrNot")[0], "0");
}

// The resets switch off what triggers and what is recorded. The centre frequency and bandwidth
// describe the ripple signal itself and must keep 216 and 4.
TEST_F(TriggerResetTest, TransientAndRippleResetsKeepFrequencyAndBandwidth) {
  auto d = baseDefinition(0);
  d["Transpegel"] = {"100.000000"};
  d["TransTrigXtOrNot"] = {"1"};
  d["RuTrigpegel"] = {"2.500000"};
  d["RuTrigpegel2N"] = {"3.000000"};
  d["RuMittfreq"] = {"216.000000"};
  d["RuBandBreite"] = {"4.000000"};
  d["RndTrigRndOrNot"] = {"1"};
  loadDefinition(d);
  open();
  commit(Reset_TransientePanel, page(kTrigTransientPage), kTransReset);
  commit(Reset_RundsteuerPanel, page(kTrigRipplePage), kRndReset);
  ok();
  for (const char *key : {"Transpegel", "RuTrigpegel", "RuTrigpegel2N"}) EXPECT_EQ(values(key)[0], kMarker) << key;
  for (const char *key : {"TransTrigXtOrNot", "RndTrigRndOrNot"}) EXPECT_EQ(values(key)[0], "0") << key;
  EXPECT_EQ(values("RuMittfreq")[0], "216.000000");
  EXPECT_EQ(values("RuBandBreite")[0], "4.000000");
}

}  // namespace

namespace {

// A failed load must leave no trace: no handle, no panel and no entry in the panel collection.
// Anything left behind could make the next call treat the panel as already open.
TEST_F(TriggerPanelTest, APanelFileThatCannotBeLoadedOpensNothing) {
  loadDefinition(baseDefinition(0));
  std::string empty = file("no_panels");
  std::filesystem::create_directories(empty);
  cvi_set_panel_file_dir(empty.c_str());  // no "trigger.uir" there
  int rc = TriggerPanelProc();
  // The directory is restored before the checks, so that the opening at the end finds the file
  // again.
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  EXPECT_LT(rc, 0);
  EXPECT_EQ(page(kTrigMainPanel), 0);
  EXPECT_EQ(cvi_test_find_panel("TRIGPANEL"), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("TRIGPANEL"), 0);
  int main = open();  // and opens once the file is there
  EXPECT_GT(main, 0);
  EXPECT_EQ(main, page(kTrigMainPanel));
}

}  // namespace
