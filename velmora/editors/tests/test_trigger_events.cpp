// Event kinds of the trigger panel's RMS and waveform pages, the activity
// LEDs, captions, rel/abs and the hand-over to the trigger-level editor.
#include <gtest/gtest.h>

#include <filesystem>

#include <sstream>
#include <vector>

#include "cvi_graph.h"
#include "editors/trigger_events.h"
#include "editors/trigger_fields.h"
#include "shell/control_layout.h"
#include "shell/messages.h"
#include "trigger_panel_fixture.h"

namespace {

// Adds one helper to the trigger panel fixture. The tests share one path: fill a definition, load
// it, open the panel, work its controls through their callbacks, then read attributes or, after
// ok(), the stored strings. cancel() closes the panel where nothing is to be stored.
class TriggerEventsTest : public TriggerPanelTest {
 protected:
  // The test messages with one text replaced.
  void useMessageText(const std::string &number, const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream source(readFile(std::string(VELMORA_SOURCE_DIR) + "/message/msg_usa.txt"));
    std::string line;
    while (std::getline(source, line)) {
      size_t tab = line.find('\t');
      // Lines without a tab have no number column and are dropped before substr, which would
      // otherwise take the whole line as the number.
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      std::string n = line.substr(0, tab);
      // Each text becomes its own number, so a caption can be compared with the number it was
      // taken from. With number "69.201" and text "U/#unit#", that entry reads U/#unit# while
      // 69.065 still reads "69.065".
      lines.push_back(n + "\t" + (n == number ? text : n));
    }
    useMessages(lines);
    Messages_ResetForTests();
  }
};

// The three RMS groups get different values, so a value stored under the wrong key would show.
// Choosing a kind decides which group can be edited, not which thresholds count: the dimmed groups
// are stored unchanged by OK.
TEST_F(TriggerEventsTest, ChangeKindDimsTheOthersWhichKeepTheirValues) {
  auto d = baseDefinition(0);
  d["RmsTrigvect"][0] = "200.000000";
  d["RmsTrigvectMax"][0] = "250.000000";
  d["RmsTrigvectdU"][0] = "10.000000";
  loadDefinition(d);
  open();
  int rms = page(kTrigRmsPage);
  commit(Trigger_RmsChange, rms, kRmsEventChange);
  EXPECT_EQ(intValue(rms, kRmsEventChange), 1);
  EXPECT_EQ(intValue(rms, kRmsEventHigh), 0);
  EXPECT_EQ(attribute(rms, kRmsChange, ATTR_DIMMED), 0);
  EXPECT_EQ(attribute(rms, kRmsLow, ATTR_DIMMED), 1);
  EXPECT_EQ(attribute(rms, kRmsHigh, ATTR_DIMMED), 1);
  // The result is 0 for a control that nothing covers and positive for a covered one. The change
  // field must lie on top because the groups are stacked in the same place.
  EXPECT_EQ(CheckIfControlIsOnTop(rms, kRmsChange), 0);
  EXPECT_GT(CheckIfControlIsOnTop(rms, kRmsHigh), 0);
  EXPECT_EQ(textValue(rms, kRmsDescription1), "69.065");
  EXPECT_EQ(textValue(rms, kRmsDescription2), "69.066");
  EXPECT_DOUBLE_EQ(doubleValue(rms, kRmsLow), 200.0);
  ok();
  EXPECT_EQ(values("RmsTrigvect")[0], "200.000000");
  EXPECT_EQ(values("RmsTrigvectMax")[0], "250.000000");
  EXPECT_EQ(values("RmsTrigvectdU")[0], "10.000000");
}

// A group's LED is green as soon as one of its thresholds is on. Here entry 9 is the single low
// limit in use, and the high limit of exactly 1e9 must not light its LED.
TEST_F(TriggerEventsTest, LedsShowTheActiveGroupsAndRightClickUpdatesThem) {
  auto d = baseDefinition(0);
  d["RmsTrigvect"][9] = "50.000000";
  d["RmsTrigvectMax"][2] = "1000000000.000000";  // exactly 1e9 is off
  loadDefinition(d);
  open();
  int rms = page(kTrigRmsPage), osz = page(kTrigWaveformPage);
  commit(Trigger_RmsLowLimit, rms, kRmsEventLow);
  LedAktualisieren();
  EXPECT_EQ(ledColour(rms, kRmsLedLow), VAL_GREEN);
  // An LED is drawn in its off colour while its value is 0, so that colour has to be green as
  // well.
  EXPECT_EQ(attribute(rms, kRmsLedLow, ATTR_OFF_COLOR), VAL_GREEN);
  // Tab position 0 is the first stop in the tab order, taken here by the low limit that is in use.
  EXPECT_EQ(attribute(rms, kRmsLow + 9, ATTR_CTRL_TAB_POSITION), 0);
  EXPECT_EQ(ledColour(rms, kRmsLedHigh), VAL_RED);
  EXPECT_EQ(ledColour(rms, kRmsLedChange), VAL_RED);
  for (int k = 0; k < kOszKindCount; k++) EXPECT_EQ(ledColour(osz, kOszLedFirst + k), VAL_RED) << k;
  // The right click switches the field off. No LedAktualisieren() follows, so the red LED shows
  // that the click refreshes the LEDs by itself.
  rightClick(rms, kRmsLow + 9);
  EXPECT_EQ(ledColour(rms, kRmsLedLow), VAL_RED);
}

// The panel opens with the level kind and its slope buttons visible. The other four kinds must
// hide all eight buttons, and returning to the level kind must bring them back.
TEST_F(TriggerEventsTest, SlopeButtonsOnlyWithTheLevelKind) {
  loadDefinition(baseDefinition(0));
  open();
  int osz = page(kTrigWaveformPage);
  EXPECT_EQ(attribute(osz, kOszSlope, ATTR_VISIBLE), 1);
  for (int kind : {kOszKindSine, kOszKindPeak, kOszKindPhase, kOszKindCurve}) {
    SwitchOsziPanelTriggerEvent(osz, kOszEventFirst + kind);
    for (int e = 0; e < 8; e++) EXPECT_EQ(attribute(osz, kOszSlope + e, ATTR_VISIBLE), 0) << kind;
  }
  commit(Trigger_OszPegel, osz, kOszEventFirst + kOszKindLevel);
  EXPECT_EQ(attribute(osz, kOszSlope + 7, ATTR_VISIBLE), 1);
}

// The phase-to-phase frame holds what it shows: its captions, row texts,
// column headings, fields and units stand inside it, none over another.
TEST_F(TriggerEventsTest, ThePhaseToPhaseFrameHoldsItsTextsAndFields) {
  struct Box {
    int top, left, height, width;
  };
  auto box = [&](int panel, int control) {
    return Box{attribute(panel, control, ATTR_TOP), attribute(panel, control, ATTR_LEFT),
               attribute(panel, control, ATTR_HEIGHT), attribute(panel, control, ATTR_WIDTH)};
  };
  for (int system : {0, 1, 2, 3, 4}) {
    for (int kind : {kOszKindPeak, kOszKindCurve}) {
      // The panel remembers choices from one opening to the next, so each combination starts from
      // the reset state.
      TriggerPanel_ResetForTests();
      loadDefinition(baseDefinition(system));
      open();
      const int osz = page(kTrigWaveformPage);
      SwitchOsziPanelTriggerEvent(osz, kOszEventFirst + kind);
      const Box frame = box(osz, kOszPPFrame);
      ASSERT_EQ(attribute(osz, kOszPPFrame, ATTR_VISIBLE), 1) << system << " " << kind;
      std::vector<int> inside = {kOszTextFirst + 2, kOszText4, kOszPP1Caption, kOszPP2Caption};
      for (int k = 0; k < 3; k++) inside.push_back(kOszPP1ColumnFirst + k);
      // The peak and curve kinds have six phase-to-phase fields each, three to a row; the kind
      // under test picks which set is measured.
      for (int e = 0; e < 6; e++) inside.push_back((kind == kOszKindPeak ? kOszPeakPP : kOszCurvePP) + e);
      for (int e = 0; e < 3; e++) inside.push_back(kOszUnitPP1 + e), inside.push_back(kOszUnitPP2 + e);
      std::vector<std::pair<int, Box>> shown;
      for (int control : inside) {
        // The second row does not appear in each measuring system, so hidden controls take no part
        // in the geometry checks.
        if (!attribute(osz, control, ATTR_VISIBLE)) continue;
        const Box b = box(osz, control);
        // Touching the frame's edge is allowed. With a frame from 100 to 200, a control at 180 of
        // height 20 ends at 200 and passes; height 21 fails.
        EXPECT_TRUE(b.top >= frame.top && b.top + b.height <= frame.top + frame.height && b.left >= frame.left &&
                    b.left + b.width <= frame.left + frame.width)
            << "system " << system << " kind " << kind << ": control " << control << " at " << b.top
            << " (height " << b.height << ") crosses the frame's edge (" << frame.top << " to "
            << frame.top + frame.height << ")";
        for (const auto &o : shown) {
          const Box &a = o.second;
          // Two boxes are apart if one ends at or before the start of the other in either
          // direction. A box at top 100 with height 20 is clear of one at 120, but one at 119 must
          // be clear of it sideways.
          const bool apart = b.top >= a.top + a.height || a.top >= b.top + b.height || b.left >= a.left + a.width ||
                             a.left >= b.left + b.width;
          EXPECT_TRUE(apart) << "system " << system << " kind " << kind << ": control " << control << " over "
                             << o.first;
        }
        // Added only after the comparison, so a control is not compared with itself and each pair
        // is checked once.
        shown.emplace_back(control, b);
      }
      // Closed before the next pass, because opening an open panel only activates it and would
      // keep the old layout.
      cancel();
    }
  }
}

TEST_F(TriggerEventsTest, PhaseToPhaseFieldsByKindAndSystem) {
  // "first" and "second" say whether the first and the second phase-to-phase row is visible for
  // that system and kind.
  struct Case {
    int system, kind, first, second;
  } cases[] = {{0, kOszKindPeak, 1, 0}, {1, kOszKindCurve, 1, 1}, {3, kOszKindLevel, 0, 0}, {2, kOszKindPhase, 0, 0}};
  for (const Case &c : cases) {
    TriggerPanel_ResetForTests();
    loadDefinition(baseDefinition(c.system));
    open();
    int osz = page(kTrigWaveformPage);
    SwitchOsziPanelTriggerEvent(osz, kOszEventFirst + c.kind);
    // The first row is read from a peak field and the second from a curve field, whatever the
    // kind. For system 1 with the curve kind the peak field is therefore expected to be visible
    // too. Offset 3 is the first field of the second row.
    EXPECT_EQ(attribute(osz, kOszPeakPP, ATTR_VISIBLE), c.first) << c.system << " " << c.kind;
    EXPECT_EQ(attribute(osz, kOszCurvePP + 3, ATTR_VISIBLE), c.second) << c.system << " " << c.kind;
    // The rows' texts go with their fields: no phase-to-phase row is named
    // where the kind shows none.
    EXPECT_EQ(attribute(osz, kOszTextFirst + 2, ATTR_VISIBLE), c.first) << c.system << " " << c.kind;
    EXPECT_EQ(attribute(osz, kOszPP1Caption, ATTR_VISIBLE), c.first) << c.system << " " << c.kind;
    EXPECT_EQ(attribute(osz, kOszText4, ATTR_VISIBLE), c.second) << c.system << " " << c.kind;
    EXPECT_EQ(attribute(osz, kOszPP2Caption, ATTR_VISIBLE), c.second) << c.system << " " << c.kind;
    cancel();
  }
}

// The units change to 69.098 and 69.099 with the phase kind and must change back on leaving it.
// The return goes to the peak kind, which shares unit 69.090 with the level kind seen at opening.
TEST_F(TriggerEventsTest, PhaseKindHasItsOwnUnits) {
  loadDefinition(baseDefinition(0));
  open();
  int osz = page(kTrigWaveformPage);
  EXPECT_EQ(textValue(osz, kOszUnitGroup1), "69.090");
  commit(Trigger_OszPhase, osz, kOszEventFirst + kOszKindPhase);
  EXPECT_EQ(textValue(osz, kOszUnitGroup1), "69.098");
  EXPECT_EQ(textValue(osz, kOszUnitGroup2), "69.099");
  EXPECT_EQ(textValue(osz, kOszDescription1), "69.106");
  commit(Trigger_OszMax, osz, kOszEventFirst + kOszKindPeak);
  EXPECT_EQ(textValue(osz, kOszUnitGroup1), "69.090");
  EXPECT_EQ(textValue(osz, kOszUnitGroup2), "69.091");
}

// Systems 0 and 1 take different message numbers for the second group's row text and unit and for
// the current graph's label. The remaining captions are the same in both.
TEST_F(TriggerEventsTest, CaptionsAndSystemVariants) {
  struct Case {
    int system;
    const char *rowGroup2, *unitGroup2, *currentGraph;
  } cases[] = {{0, "69.059", "69.054", "69.017"}, {1, "69.058", "69.053", "69.018"}};
  for (const Case &c : cases) {
    TriggerPanel_ResetForTests();
    loadDefinition(baseDefinition(c.system));
    int main = open();
    int rms = page(kTrigRmsPage), harm = page(kTrigHarmonicsPage);
    char title[100] = "";
    GetPanelAttribute(main, ATTR_TITLE, title);
    EXPECT_STREQ(title, "69.001");
    EXPECT_EQ(textValue(rms, kRmsRowGroup2), c.rowGroup2);
    EXPECT_EQ(textValue(rms, kRmsUnitGroup2), c.unitGroup2);
    char label[100] = "";
    GetCtrlAttribute(harm, kHarmGraphI, ATTR_LABEL_TEXT, label);
    EXPECT_STREQ(label, c.currentGraph);
    GetCtrlAttribute(main, kTrigTabFirst + kTabHarmonics, ATTR_ON_TEXT, label);
    EXPECT_STREQ(label, "69.004");
    GetCtrlAttribute(rms, kRmsEventHigh, ATTR_ON_TEXT, label);
    EXPECT_STREQ(label, "69.100");
    EXPECT_EQ(textValue(rms, kRmsDescription1), "69.040");  // high limit chosen at program start
    cancel();
  }
}

// Switching from absolute to relative changes the unit and the stored flag but converts no level:
// 5 V becomes 5 %.
TEST_F(TriggerEventsTest, RelAbsChangesTheAxisNameOnly) {
  // The axis name needs a text with the #unit# placeholder; a text that is only its number would
  // look the same for both units.
  useMessageText("69.201", "U/#unit#");
  auto d = baseDefinition(0);
  // The level vectors start at order 2, so entry 3 is order 5. The array m_HarmTrgLevel_U is
  // indexed by the order itself, which is why element 5 is read below.
  d["harmtrigvect"][3] = "5.000000";
  d["UHarmabs"] = {"1"};
  loadDefinition(d);
  open();
  int harm = page(kTrigHarmonicsPage);
  char name[100] = "";
  GetCtrlAttribute(harm, kHarmGraphU, ATTR_YNAME, name);
  EXPECT_STREQ(name, "U/V");
  ASSERT_EQ(cvi_input_set_and_commit(harm, kHarmRelAbsU, 0), 0);
  cvi_test_run_until_idle();
  GetCtrlAttribute(harm, kHarmGraphU, ATTR_YNAME, name);
  EXPECT_STREQ(name, "U/%");
  EXPECT_FLOAT_EQ(m_HarmTrgLevel_U[5], 5.0f);
  ok();
  EXPECT_EQ(values("harmtrigvect")[3], "5.000000");
  EXPECT_EQ(values("UHarmabs")[0], "0");
}

// Each edit button opens the same editor for its own quantity, told apart by the title: 69.198 for
// the current and 69.197 for the voltage. The first editor is cancelled before the second button
// is used.
TEST_F(TriggerEventsTest, EditButtonsHandOverToTheLevelEditor) {
  auto d = baseDefinition(0);
  d["IHarmabs"] = {"1"};
  loadDefinition(d);
  open();
  int harm = page(kTrigHarmonicsPage);
  // The default parameter file is copied into the test's directory before either edit button is
  // used.
  std::filesystem::create_directories(file("vdf_31"));
  writeFile(file("vdf_31/HarmonicsTriggerDefaultParameter.ini"),
            readFile(std::string(VELMORA_SOURCE_DIR) + "/config/vdf_31/HarmonicsTriggerDefaultParameter.ini"));
  char title[100] = "";
  commit(Oberschw_EditTriggerLevel_I, harm, kHarmEditI);
  ASSERT_GT(HarTrgLev_Panel(), 0);
  GetPanelAttribute(HarTrgLev_Panel(), ATTR_TITLE, title);
  EXPECT_STREQ(title, "69.198");
  commit(HarTrgLev_Cancel, HarTrgLev_Panel(), kLevelCancel);
  EXPECT_EQ(HarTrgLev_Panel(), 0);
  EXPECT_EQ(intValue(harm, kHarmRelAbsI), 1);  // Cancel keeps the absolute current levels
  commit(Oberschw_EditTriggerLevel_U, harm, kHarmEditU);
  ASSERT_GT(HarTrgLev_Panel(), 0);
  GetPanelAttribute(HarTrgLev_Panel(), ATTR_TITLE, title);
  EXPECT_STREQ(title, "69.197");
  commit(HarTrgLev_Cancel, HarTrgLev_Panel(), kLevelCancel);
  // Closing the editor puts the focus on the graph whose levels were being edited.
  EXPECT_EQ(GetActiveCtrl(harm), kHarmGraphU);
}

// The kinds are kept outside the definition, so they survive a Cancel and a new opening.
TEST_F(TriggerEventsTest, ChosenKindsLastWhileTheProgramRuns) {
  loadDefinition(baseDefinition(0));
  open();
  commit(Trigger_RmsChange, page(kTrigRmsPage), kRmsEventChange);
  commit(Trigger_OszKurve, page(kTrigWaveformPage), kOszEventFirst + kOszKindCurve);
  cancel();
  open();
  EXPECT_EQ(intValue(page(kTrigRmsPage), kRmsEventChange), 1);
  EXPECT_EQ(intValue(page(kTrigWaveformPage), kOszEventFirst + kOszKindCurve), 1);
  // The restored kind must also be applied to the fields, not only shown by its button.
  EXPECT_EQ(attribute(page(kTrigRmsPage), kRmsHigh, ATTR_DIMMED), 1);
}

}  // namespace
