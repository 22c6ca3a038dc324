// The nominal and limit values panel over definitions read through the
// template: what each tab shows, what OK stores, the Default buttons, the
// harmonic limit graph and the first generation's dip and swell.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_model.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "editors/instrument_type.h"
#include "editors/nominal_limits.h"
#include "editors_fixture.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"

namespace {

class NominalLimitsTest : public EditorTest {
 protected:
  // Type 4 is the default of these tests and behaves as the second generation; the test of the
  // first generation sets type 1 itself before it loads and opens.
  void SetUp() override {
    EditorTest::SetUp();
    NominalValues_ResetForTests();
    NominalValues_RegisterCallbacks();
    Property_SetCorvanTypeForSettings(4);
  }
  void TearDown() override {
    // Type and panel directory are restored here because single tests change them, and an ASSERT
    // may leave such a test before its last line.
    Property_SetCorvanTypeForSettings(4);
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    EditorTest::TearDown();
  }
  // Tabs are counted from 1 to 5, like the buttons that show them.
  int tab(int n) { return NominalValues_TabPanel(n); }
  // The definition must be loaded before this call, because the panel takes its values while
  // opening. A failed ASSERT leaves the helper and not the test.
  void open() {
    ASSERT_EQ(NominalValues_LoadPanel(), 0);
    ASSERT_GT(NominalValues_MainPanel(), 0);
  }
  void ok() { commit(NominalValues_OK, NominalValues_MainPanel(), kNomOK); }
  // A field typed into: the new value and its value-changed event.
  static void type(int panel, int control, double value, int (*callback)(int, int, int, void *, int, int) = nullptr) {
    // SetCtrlVal raises no event, so a callback that has to react is called by hand, first with
    // the change and then with the commit. Without a callback the value just stands in the field
    // until OK reads it.
    SetCtrlVal(panel, control, value);
    if (callback) {
      callback(panel, control, EVENT_VAL_CHANGED, nullptr, 0, 0);
      callback(panel, control, EVENT_COMMIT, nullptr, 0, 0);
    }
  }
  static int mode(int panel, int control) { return attribute(panel, control, ATTR_CTRL_MODE); }
  // The message texts as the fixture has them (each its number, or the
  // shipped text), with some replaced.
  void useMessagesWith(const std::vector<std::pair<std::string, std::string>> &replaced, bool shipped = false) {
    std::vector<std::string> lines;
    std::istringstream source(readFile(std::string(VELMORA_SOURCE_DIR) + "/message/msg_usa.txt"));
    std::string line;
    while (std::getline(source, line)) {
      size_t tab = line.find('\t');
      // Empty lines, lines starting with # and lines without a tab carry no message and are
      // skipped.
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      // With shipped the text after the tab is kept; otherwise the message reads as its own
      // number, so that a check on a caption tells which message was used.
      std::string number = line.substr(0, tab), text = shipped ? line.substr(tab + 1) : number;
      // A replacement takes effect only for a number that the source file contains; one that is
      // not there adds no line.
      for (const auto &r : replaced)
        if (r.first == number) text = r.second;
      lines.push_back(number + "\t" + text);
    }
    useMessages(lines);
    Messages_ResetForTests();
  }
};

TEST_F(NominalLimitsTest, NominalVoltageShowsBothFormsAndStoresTheOneItHolds) {
  // FLICKER_HARM_VERKETTET chooses the form that nominalVoltage holds: 1 means phase-phase, 0
  // phase-neutral. The held form can be edited, the other is computed with the square root of 3
  // and is only an indicator.
  load("FLICKER_HARM_VERKETTET\r\n1\r\nnominalVoltage\r\n400.000000\r\n");
  open();
  EXPECT_NEAR(doubleValue(tab(1), kNom1VoltagePhPh), 400.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(1), kNom1VoltagePhN), 400.0 / std::sqrt(3.0), 1e-3);  // 230.94
  EXPECT_EQ(mode(tab(1), kNom1VoltagePhN), VAL_INDICATOR);
  EXPECT_NE(mode(tab(1), kNom1VoltagePhPh), VAL_INDICATOR);
  // The panel is closed before the next definition is loaded, since LoadPanel refuses to open a
  // second one and the old values would stay on show.
  commit(NominalValues_Cancel, NominalValues_MainPanel(), kNomCancel);

  load("FLICKER_HARM_VERKETTET\r\n0\r\nnominalVoltage\r\n230.000000\r\n");
  open();
  EXPECT_NEAR(doubleValue(tab(1), kNom1VoltagePhN), 230.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(1), kNom1VoltagePhPh), 398.37, 0.005);
  EXPECT_EQ(mode(tab(1), kNom1VoltagePhPh), VAL_INDICATOR);
  // Typing one form computes the other.
  type(tab(1), kNom1VoltagePhN, 100.0);
  commit(TabPanel1_NominalVoltage, tab(1), kNom1VoltagePhN);
  EXPECT_NEAR(doubleValue(tab(1), kNom1VoltagePhPh), 173.205, 1e-3);
  // This time no callback runs, so the phase-phase field still shows 173.205. OK stores 230 all
  // the same, because it takes the form the definition holds and does not compute it back from the
  // other.
  type(tab(1), kNom1VoltagePhN, 230.0);
  ok();
  EXPECT_EQ(stored("nominalVoltage"), "230.000000");
  // OK also closes the panel and takes it out of the panel collection.
  EXPECT_EQ(NominalValues_MainPanel(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("NOMINAL"), 0);
}

// The fields show percent of the nominal frequency, the keys hold the distance from 100. An upper
// limit of 104 is stored as 4 and a lower one of 94 as 6. A limit at 100 or on its wrong side,
// such as an upper 99, is stored as 0.001, so a stored deviation is never zero or negative.
TEST_F(NominalLimitsTest, FrequencyLimitsAreStoredAsDeviationsWithAFloor) {
  struct Case {
    int control;
    const char *key;
    double typed;
    const char *stored;
  };
  const Case cases[] = {
      {kNom3Freq95Plus, "Freqlim95plus", 101, "1.000000"},   {kNom3Freq95Plus, "Freqlim95plus", 100, "0.001000"},
      {kNom3Freq95Plus, "Freqlim95plus", 99, "0.001000"},    {kNom3FreqPlus, "Freqlimplus", 104, "4.000000"},
      {kNom3Freq95Minus, "Freqlim95minus", 99, "1.000000"},  {kNom3Freq95Minus, "Freqlim95minus", 100, "0.001000"},
      {kNom3Freq95Minus, "Freqlim95minus", 101, "0.001000"}, {kNom3FreqMinus, "Freqlimminus", 94, "6.000000"},
  };
  for (const Case &c : cases) {
    // OK closes the panel, so each case starts from a fresh definition and opening, and no earlier
    // entry can reach it.
    load("");
    open();
    type(tab(3), c.control, c.typed);
    ok();
    EXPECT_EQ(stored(c.key), c.stored) << c.key << " " << c.typed;
  }
}

// The way back of the previous test: the lower limit shows 100 - 6 = 94, the upper one 100 + 0.5 =
// 100.5.
TEST_F(NominalLimitsTest, FrequencyDeviationsShowAsPercentOfTheNominal) {
  load("Freqlimminus\r\n6.000000\r\nFreqlim95plus\r\n0.500000\r\n");
  open();
  EXPECT_NEAR(doubleValue(tab(3), kNom3FreqMinus), 94.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(3), kNom3Freq95Plus), 100.5, 1e-4);
}

TEST_F(NominalLimitsTest, TheShareOfTimeOptionNamesItsHeadingAndIsStored) {
  // The part between the # signs is a placeholder: the heading gets 95 or 99.5 in its place,
  // according to the chosen option. The key holds 0 for 95 % and 1 for 99.5 %.
  useMessagesWith({{"71.053", "Mains frequency, #95# % of the time"}});
  load("FreqOption95\r\n0\r\nFreqlim95plus\r\n1.000000\r\n");
  open();
  EXPECT_EQ(textValue(tab(3), kNom3Heading95), "Mains frequency, 95 % of the time");
  EXPECT_EQ(intValue(tab(3), kNom3Option95), 1);
  // Setting the second option does not clear the first by itself; its commit callback does that
  // and rewrites the heading.
  SetCtrlVal(tab(3), kNom3Option995, 1);
  commit(TabPanel3_Option995Percent, tab(3), kNom3Option995);
  EXPECT_EQ(textValue(tab(3), kNom3Heading95), "Mains frequency, 99.5 % of the time");
  EXPECT_EQ(intValue(tab(3), kNom3Option95), 0);
  // The options stand in one row, the second 20 pixels after the first's
  // label, so that each reads as its own.
  int optionLabelEnd = attribute(tab(3), kNom3Option95, ATTR_LABEL_LEFT) + attribute(tab(3), kNom3Option95, ATTR_LABEL_WIDTH);
  EXPECT_EQ(attribute(tab(3), kNom3Option995, ATTR_LEFT), optionLabelEnd + 20);
  // The Plt value stands in the column of the 95 % values, the sliding-Plt
  // box after it: the value is not read as the box's.
  EXPECT_EQ(attribute(tab(3), kNom3Plt, ATTR_LEFT), attribute(tab(3), kNom3Over95, ATTR_LEFT));
  EXPECT_EQ(attribute(tab(3), kNom3PltSliding, ATTR_LEFT),
            attribute(tab(3), kNom3Plt, ATTR_LEFT) + attribute(tab(3), kNom3Plt, ATTR_WIDTH) + 20);
  ok();
  EXPECT_EQ(stored("FreqOption95"), "1");
  // Changing the share of time leaves the limit itself as it was.
  EXPECT_EQ(stored("Freqlim95plus"), "1.000000");
}

TEST_F(NominalLimitsTest, FirstGenerationTakesDipAndSwellFromThe95PercentLimits) {
  Property_SetCorvanTypeForSettings(1);
  // The stored thresholds 50 and 150 are chosen far from the limits 90 and 110, so the fields show
  // which source was used. The three options are loaded as 1 to prove that they are overruled.
  load("Overvoltage\r\n110.000000\r\nVFall\r\n90.000000\r\nDipThreshold\r\n50.000000\r\nSwellThreshold\r\n"
       "150.000000\r\nApplyFlagging\r\n1\r\nSlidingRef\r\n1\r\nFullCycle\r\n1\r\n");
  open();
  EXPECT_NEAR(doubleValue(tab(2), kNom2Dip), 90.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(2), kNom2Swell), 110.0, 1e-4);
  // Dip and swell are derived for this generation, so they cannot be typed on their own tab.
  EXPECT_EQ(mode(tab(2), kNom2Dip), VAL_INDICATOR);
  // The stored FullCycle of 1 is passed over, and half cycles are shown as chosen.
  EXPECT_EQ(intValue(tab(2), kNom2FullCycle), 0);
  EXPECT_EQ(intValue(tab(2), kNom2HalfCycle), 1);
  EXPECT_EQ(attribute(tab(1), kNom1Frequency, ATTR_VISIBLE), 1);
  EXPECT_EQ(attribute(tab(1), kNom1FrequencyCv2, ATTR_VISIBLE), 0);
  // A limit typed on tab 3 reaches the thresholds on tab 2 through its callback, without OK in
  // between.
  type(tab(3), kNom3Over95, 112.0, TabPanel3_SlowVoltVar95posLim);
  type(tab(3), kNom3Fall95, 88.0, TabPanel3_SlowVoltVar95negLim);
  EXPECT_NEAR(doubleValue(tab(2), kNom2Swell), 112.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(2), kNom2Dip), 88.0, 1e-4);
  ok();
  // OK writes the derived thresholds over the stored ones and clears flagging, sliding reference
  // and full cycle, although the definition had them set.
  EXPECT_EQ(stored("SwellThreshold"), "112.000000");
  EXPECT_EQ(stored("DipThreshold"), "88.000000");
  EXPECT_EQ(stored("Overvoltage"), "112.000000");
  EXPECT_EQ(stored("ApplyFlagging"), "0");
  EXPECT_EQ(stored("SlidingRef"), "0");
  EXPECT_EQ(stored("FullCycle"), "0");
}

TEST_F(NominalLimitsTest, SecondGenerationKeepsItsOwnThresholdsAndCycleChoice) {
  // The dip threshold of 85 differs from the lower limit of 90, so a value taken from the wrong
  // key would show. FullCycle is absent from the template as well, otherwise reading the
  // definition would supply it.
  load("DipThreshold\r\n85.000000\r\nVFall\r\n90.000000\r\nApplyFlagging\r\n1\r\n", templateWithout({"FullCycle"}));
  open();
  EXPECT_NEAR(doubleValue(tab(2), kNom2Dip), 85.0, 1e-4);
  EXPECT_NE(mode(tab(2), kNom2Dip), VAL_INDICATOR);
  EXPECT_EQ(intValue(tab(2), kNom2Flagging), 1);
  EXPECT_EQ(intValue(tab(2), kNom2FullCycle), 1);  // a missing key means full cycles
  EXPECT_EQ(intValue(tab(2), kNom2HalfCycle), 0);
  EXPECT_EQ(attribute(tab(1), kNom1Frequency, ATTR_VISIBLE), 0);
  EXPECT_EQ(attribute(tab(1), kNom1FrequencyCv2, ATTR_VISIBLE), 1);
  // The same callback that moves the dip threshold in the first generation must leave it alone
  // here: the limit goes to 80 and the dip stays at 85.
  type(tab(3), kNom3Fall95, 80.0, TabPanel3_SlowVoltVar95negLim);
  EXPECT_NEAR(doubleValue(tab(2), kNom2Dip), 85.0, 1e-4);
  // Full and half cycle exclude each other; the commit of the one clears the other.
  SetCtrlVal(tab(2), kNom2HalfCycle, 1);
  commit(TabPanel2_HalfCycle, tab(2), kNom2HalfCycle);
  EXPECT_EQ(intValue(tab(2), kNom2FullCycle), 0);
  ok();
  EXPECT_EQ(stored("DipThreshold"), "85.000000");
  EXPECT_FALSE(present("FullCycle"));  // a put never adds a key
  EXPECT_EQ(stored("ApplyFlagging"), "1");
}

TEST_F(NominalLimitsTest, HarmonicLimitsFollowTheSelectorAndTheGraphCursor) {
  std::string limits;
  // The list starts at order 2 and has 49 values, so order n stands at index n - 2. With n.5 as
  // its value a limit names the order it belongs to.
  for (int order = 2; order <= 50; order++) limits += std::to_string(order) + ".500000\r\n";
  load("harmlim\r\n" + limits);
  open();
  int t4 = tab(4);
  SetCtrlVal(t4, kNom4Order, 5);
  TabPanel4_HarmNoSelected(t4, kNom4Order, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_NEAR(doubleValue(t4, kNom4Limit), 5.5, 1e-5);
  // The typed limit goes into the panel's working copy at once; HarmonicLimit returns it before OK
  // has stored anything.
  type(t4, kNom4Limit, 6.0, TabPanel4_HarmLimitValue);
  EXPECT_FLOAT_EQ(NominalValues_HarmonicLimit(5), 6.0f);
  // The cursor released on order 7 selects it; on order 0 it selects order 2.
  int plot = 0, index = 0;
  // The coupling works in both directions: choosing order 5 has moved the graph cursor, whose
  // index is the order itself and not the place in the list.
  GetGraphCursorIndex(t4, kNom4Graph, 1, &plot, &index);
  EXPECT_EQ(index, 5);
  SetGraphCursorIndex(t4, kNom4Graph, 1, plot, 7);
  commit(TabPanel4_HarmGraph, t4, kNom4Graph);
  EXPECT_EQ(intValue(t4, kNom4Order), 7);
  EXPECT_NEAR(doubleValue(t4, kNom4Limit), 7.5, 1e-5);
  // Orders 0 and 1 have no entry in the list, so the cursor set on 0 falls back to the lowest
  // order that has one.
  SetGraphCursorIndex(t4, kNom4Graph, 1, plot, 0);
  commit(TabPanel4_HarmGraph, t4, kNom4Graph);
  EXPECT_EQ(intValue(t4, kNom4Order), 2);
  EXPECT_NEAR(doubleValue(t4, kNom4Limit), 2.5, 1e-5);
  ok();
  // Index 3 is order 5 with the typed 6.0. Its neighbour at index 2, order 4, still has 4.5, and
  // index 48 is order 50, so neither an offset nor a lost end goes unseen.
  float stored49[49] = {};
  ASSERT_EQ(get_float("harmlim", 49, stored49), 0);
  EXPECT_FLOAT_EQ(stored49[3], 6.0f);  // orders 2, 3, 4, 5
  EXPECT_FLOAT_EQ(stored49[2], 4.5f);
  EXPECT_FLOAT_EQ(stored49[48], 50.5f);
}

// The harmonic limit graph's order axis ticks whole orders, each label at
// its own order: never 1.25 or a rounded text beside a fractional place.
TEST_F(NominalLimitsTest, TheOrderAxisTicksWholeOrders) {
  std::string limits;
  // The remainder by 7 keeps the limits between 0 and 6, which makes 6 the highest value the axis
  // has to hold.
  for (int order = 2; order <= 50; order++) limits += std::to_string(order % 7) + ".000000\r\n";
  load("harmlim\r\n" + limits);
  open();
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  ASSERT_GE(cvi::lookup_graph(tab(4), kNom4Graph, &c, &g), 0);
  // The labels are taken from the graph model, where place and text can be compared; a label
  // rounded from 1.25 to "1" would show the right text at a wrong place.
  std::vector<cvi::AxisLabel> labels = cvi::axis_labels(*c, VAL_XAXIS);
  // At least five labels are required, so the loop below cannot pass by having nothing to check.
  ASSERT_GE(labels.size(), 5u);
  for (const cvi::AxisLabel &l : labels) {
    EXPECT_EQ(l.value, std::round(l.value)) << l.text;
    EXPECT_EQ(l.text, std::to_string(static_cast<int>(std::lround(l.value))));
  }
  EXPECT_LE(labels.front().value, 2.0) << "the axis begins at the lowest order";
  EXPECT_GT(labels.back().value, 50.0) << "and reaches past the fiftieth, whose bar stands whole";
  // Every limit lies within the value axis: the highest, 6 %, included.
  double low = 0, high = 0;
  int mode = 0;
  // The scaling is read back from the graph, so an axis that cuts off the highest bar fails even
  // though its tick labels are right.
  GetAxisScalingMode(tab(4), kNom4Graph, VAL_LEFT_YAXIS, &mode, &low, &high);
  EXPECT_LE(low, 0.0);
  EXPECT_GE(high, 6.0);
}

TEST_F(NominalLimitsTest, ShortHarmonicListCountsTheRestAsZero) {
  // Installed as it stands: the template's reader would fill up the list.
  install(0, {{"harmlim", {"1.000000", "2.000000"}}});
  open();
  // The two given values belong to orders 2 and 3. Order 4 lies behind the end of the list and
  // order 1 before its start; both count as zero.
  EXPECT_FLOAT_EQ(NominalValues_HarmonicLimit(3), 2.0f);
  EXPECT_FLOAT_EQ(NominalValues_HarmonicLimit(4), 0.0f);
  EXPECT_FLOAT_EQ(NominalValues_HarmonicLimit(1), 0.0f);
}

TEST_F(NominalLimitsTest, DefaultRefillsOneTabAndCancelLeavesTheDefinitionAlone) {
  useTemplateText(editorsTemplate());
  // The defaults differ from the loaded values in all three keys, so a field tells whether it was
  // refilled: Plt goes from 1.0 to 0.8.
  writeFile(file("default.def"), "Plt\r\n0.800000\r\nVsymlim\r\n3.000000\r\nTHDlimit\r\n9.000000\r\n");
  ASSERT_EQ(read_def(file("default.def").c_str(), 0, 0, 1), 0);
  load("Plt\r\n1.000000\r\nVsymlim\r\n2.000000\r\nTHDlimit\r\n8.000000\r\n");
  std::string before = written();
  open();
  type(tab(4), kNom4THD, 7.0);
  // The Default button is pressed through the input queue and not by a direct call, so its
  // callback has to be reached from the panel itself.
  cvi_input_commit(tab(3), kNom3Default);
  cvi_test_run_until_idle();
  EXPECT_NEAR(doubleValue(tab(3), kNom3Plt), 0.8, 1e-5);
  EXPECT_NEAR(doubleValue(tab(3), kNom3Vsymlim), 3.0, 1e-5);
  // 7.0 is neither the loaded 8.0 nor the default 9.0: the button on tab 3 touched nothing on tab
  // 4.
  EXPECT_NEAR(doubleValue(tab(4), kNom4THD), 7.0, 1e-5);  // another tab keeps its edit
  // Taking the defaults must leave buffer 0 current, since the checks and a later OK work on the
  // loaded definition.
  EXPECT_EQ(DefData_CurrentBuffer(), 0);
  commit(NominalValues_Cancel, NominalValues_MainPanel(), kNomCancel);
  EXPECT_EQ(written(), before);
}

TEST_F(NominalLimitsTest, MissingKeysShowTheirFallbacksAndStayMissing) {
  // Each missing key has its own fallback: the number of events shows 100, the 100 % upper limit
  // takes the Overvoltage of 110, and the unbalance limit shows 0. None of them is written by OK.
  load("Overvoltage\r\n110.000000\r\nPltOptionSliding\r\n1\r\n",
       templateWithout({"Eventlim", "Overvoltage100", "Vsymlim"}));
  open();
  EXPECT_EQ(intValue(tab(3), kNom3Eventlim), 100);
  EXPECT_NEAR(doubleValue(tab(3), kNom3Over100), 110.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(3), kNom3Vsymlim), 0.0, 1e-9);
  // The key has the opposite sense of the box: with the box set, PltOptionSliding goes from 1 to
  // 0.
  SetCtrlVal(tab(3), kNom3PltSliding, 1);
  ok();
  EXPECT_FALSE(present("Eventlim"));
  EXPECT_FALSE(present("Overvoltage100"));
  EXPECT_FALSE(present("Vsymlim"));
  EXPECT_EQ(stored("PltOptionSliding"), "0");
}

TEST_F(NominalLimitsTest, TabsAreRememberedAndASecondOpeningOnlyActivates) {
  load("");
  open();
  int main = NominalValues_MainPanel();
  // The button of the shown tab reads 0 and the others read 1.
  EXPECT_EQ(intValue(main, kNomTabButton1), 0);
  // The second opening reports -1 and leaves the handle as it was, so an open panel with unsaved
  // entries is not replaced.
  EXPECT_EQ(NominalValues_LoadPanel(), -1);
  EXPECT_EQ(NominalValues_MainPanel(), main);
  // A click on the fourth button shows tab 4 below the buttons, framed.
  cvi_input_post(main, kNomTabButton1 + 3, EVENT_LEFT_CLICK, 0, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(intValue(main, kNomTabButton1 + 3), 0);
  EXPECT_EQ(intValue(main, kNomTabButton1), 1);
  int visible = 0;
  GetPanelAttribute(tab(4), ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  GetPanelAttribute(tab(1), ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  int top = 0, left = 0, width = 0;
  GetPanelAttribute(tab(4), ATTR_TOP, &top);
  GetPanelAttribute(tab(4), ATTR_LEFT, &left);
  GetPanelAttribute(tab(4), ATTR_WIDTH, &width);
  // The tab starts directly below the row of buttons and is as wide as the five buttons together.
  // The frame extends 2 pixels beyond it on both sides, hence left - 2 and width + 4.
  EXPECT_EQ(top, attribute(main, kNomTabButton1, ATTR_TOP) + attribute(main, kNomTabButton1, ATTR_HEIGHT));
  EXPECT_EQ(width, 5 * attribute(main, kNomTabButton1, ATTR_WIDTH));
  EXPECT_EQ(attribute(main, kNomFrame, ATTR_LEFT), left - 2);
  EXPECT_EQ(attribute(main, kNomFrame, ATTR_WIDTH), width + 4);
  // Cancel drops the values but not the choice of the tab: the next opening shows tab 4 again.
  commit(NominalValues_Cancel, main, kNomCancel);
  open();
  GetPanelAttribute(tab(4), ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
}

TEST_F(NominalLimitsTest, CaptionsComeFromSection71) {
  load("");
  open();
  // The attribute calls copy the text into this buffer without knowing its length, so it must have
  // room for the longest caption read here.
  char text[100] = "";
  GetPanelAttribute(NominalValues_MainPanel(), ATTR_TITLE, text);
  EXPECT_STREQ(text, "71.001");
  // The captions of tab 5 have consecutive control numbers from kNom5Caption on, so this is the
  // tenth of them.
  EXPECT_EQ(textValue(tab(5), kNom5Caption + 9), "71.103");
  GetCtrlAttribute(tab(4), kNom4Order, ATTR_LABEL_TEXT, text);
  EXPECT_STREQ(text, "71.086");
  GetCtrlAttribute(tab(2), kNom2HalfCycle, ATTR_LABEL_TEXT, text);
  EXPECT_STREQ(text, "71.035");
  // Locked read-only fields hide their values.
  EXPECT_EQ(mode(tab(5), kNom5SteadyVoltage), VAL_INDICATOR);
  EXPECT_EQ(mode(tab(1), kNom1LoadCurrent), VAL_INDICATOR);
  EXPECT_NE(mode(tab(5), kNom5FastVtrans), VAL_INDICATOR);
}

// A text on a tab as a person reads it: a text message's text or a
// control's own label, with the box the run-time's metrics give it.
struct ShownText {
  std::string text;
  // Pixel positions within the tab. Height and width are the measured size of the text and not the
  // size of the control, which may be larger.
  int top, left, height, width;
  bool option;  // the label of a check box or radio button: it names its box
};

// Reads an attribute from the control in the model, so the helpers can walk over a panel's
// controls without a list of their numbers.
int ctrl_attribute(const cvi::Ctrl &c, int attribute) {
  cvi::Value v;
  cvi::attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

std::string ctrl_text(const cvi::Ctrl &c, int attribute) {
  cvi::Value v;
  cvi::attr_get(c, attribute, &v);
  return v.asText();
}

void text_size(const std::string &text, int pointSize, int bold, int *height, int *width) {
  // Size and weight are part of the font's name, so texts of different looks never share one
  // definition and are measured as they are drawn.
  std::string font = "nominal_tabs_" + std::to_string(pointSize) + (bold ? "b" : "");
  CreateMetaFont(font.c_str(), VAL_DIALOG_META_FONT, pointSize, bold, 0, 0, 0);
  GetTextDisplaySize(text.c_str(), font.c_str(), height, width);
}

// The texts of a tab in reading order (top to bottom, then left to right).
std::vector<ShownText> shown_texts(int panel) {
  std::vector<ShownText> out;
  const cvi::Panel *p = cvi::find_panel(panel);
  // An unknown panel gives an empty list.
  if (!p) return out;
  for (const auto &kv : p->ctrls) {
    const cvi::Ctrl &c = *kv.second;
    // Hidden controls are left out, since nobody can read them beside a field.
    if (!ctrl_attribute(c, ATTR_VISIBLE)) continue;
    ShownText t{};
    // A text message carries its text as its value, the other controls carry it as a label with a
    // position and font of its own. Command and toggle buttons are left out.
    if (c.style == CTRL_TEXT_MSG) {
      t.text = c.value.asText();
      t.top = ctrl_attribute(c, ATTR_TOP);
      t.left = ctrl_attribute(c, ATTR_LEFT);
      text_size(t.text, ctrl_attribute(c, ATTR_TEXT_POINT_SIZE), ctrl_attribute(c, ATTR_TEXT_BOLD), &t.height, &t.width);
    } else if (c.style != CTRL_COMMAND_BUTTON && c.style != CTRL_TOGGLE_BUTTON && ctrl_attribute(c, ATTR_LABEL_VISIBLE)) {
      t.text = ctrl_text(c, ATTR_LABEL_TEXT);
      t.option = c.style == CTRL_CHECK_BOX;
      t.top = ctrl_attribute(c, ATTR_LABEL_TOP);
      t.left = ctrl_attribute(c, ATTR_LABEL_LEFT);
      text_size(t.text, ctrl_attribute(c, ATTR_LABEL_POINT_SIZE), ctrl_attribute(c, ATTR_LABEL_BOLD), &t.height, &t.width);
    }
    // A control without text would only add an empty box to the comparisons.
    if (!t.text.empty()) out.push_back(t);
  }
  // The occurrence numbers in the expected table count in this order. Tops are compared to the
  // pixel, so of two texts in one row the one placed a pixel higher comes first.
  std::sort(out.begin(), out.end(), [](const ShownText &a, const ShownText &b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  return out;
}

// The entry field a person takes for the one a text labels: the nearest
// visible numeric field right of the text in its row (the text's middle
// inside the field's height), with no other text between them but a box's
// own label. 0 when there is none, and for a box's own label.
int field_beside(int panel, const ShownText &t, const std::vector<ShownText> &texts) {
  const cvi::Panel *p = cvi::find_panel(panel);
  if (t.option) return 0;
  // The row is judged by the middle of the text, so a label need not have the same top as its
  // field. A text at left 20 that is 80 wide ends at 100, and only fields from 100 on count.
  const int middle = t.top + t.height / 2, end = t.left + t.width;
  auto in_row = [middle](int top, int height) { return middle >= top && middle <= top + height; };
  int best = 0, bestLeft = 0;
  for (const auto &kv : p->ctrls) {
    const cvi::Ctrl &c = *kv.second;
    if (c.style != CTRL_NUMERIC || !ctrl_attribute(c, ATTR_VISIBLE)) continue;
    const int left = ctrl_attribute(c, ATTR_LEFT);
    if (left < end || !in_row(ctrl_attribute(c, ATTR_TOP), ctrl_attribute(c, ATTR_HEIGHT))) continue;
    // Of several fields in the row the leftmost wins: with fields at 150 and 300 the text ending
    // at 100 gets the one at 150.
    if (best == 0 || left < bestLeft) {
      best = c.id;
      bestLeft = left;
    }
  }
  // Another text that starts between the end of this one and the field takes the field away, as at
  // 120 in the example with 100 and 150. An option's label does not, because it belongs to its
  // box.
  for (const ShownText &other : texts)
    if (&other != &t && !other.option && other.left >= end && other.left < bestLeft && in_row(other.top, other.height))
      return 0;
  return best;
}

// Every key of the panel with a value of its own: each tab's fields, read
// beside their labels, show the value of the key the label names. A label
// beside a field that no key fills, a field under the wrong label, a label
// whose field stands elsewhere, or texts drawn over one another fail. Each
// tab's picture stays in the display tests' folder.
TEST_F(NominalLimitsTest, EveryLabelStandsBesideTheFieldOfItsKey) {
  // The shipped texts are used here because the labels are looked up by the words a user reads.
  useMessagesWith({}, true);
  std::string limits;
  for (int order = 2; order <= 50; order++) limits += std::to_string(order) + ".250000\r\n";
  // Within a tab the expected values all differ, so a field standing beside the wrong label cannot
  // show the right number by chance.
  load("nominalVoltage\r\n231.000000\r\nFLICKER_HARM_VERKETTET\r\n0\r\nPeakDemandLoadCurr\r\n12.500000\r\n"
       "nominalFreq\r\n50.500000\r\nDipThreshold\r\n87.000000\r\nSwellThreshold\r\n111.000000\r\n"
       "VInterruption\r\n3.000000\r\nHysteresis\r\n2.500000\r\nShortVintrlim\r\n170.000000\r\n"
       "Overvoltage\r\n108.000000\r\nVFall\r\n92.000000\r\nOvervoltage100\r\n112.000000\r\n"
       "VFall100\r\n88.000000\r\nFreqlim95plus\r\n0.600000\r\nFreqlim95minus\r\n0.700000\r\n"
       "Freqlimplus\r\n3.000000\r\nFreqlimminus\r\n5.000000\r\nPlt\r\n1.100000\r\nEventlim\r\n77\r\n"
       "Vsymlim\r\n2.200000\r\nTHDlimit\r\n7.500000\r\nFastVtranslim\r\n4.500000\r\nSteadyVoltage\r\n0.400000\r\n"
       "MinSteadyTime\r\n1.300000\r\nMinVoltDifference\r\n1.700000\r\nharmlim\r\n" + limits);
  open();
  struct Expected {
    int tab;
    const char *label;
    // "Upper limit" stands three times on tab 3, so its number picks the one meant. "Upper limit
    // 100 %" is a different text and starts again at 0.
    int occurrence;  // among the tab's texts that read the same, in reading order
    double value;
  };
  // Two groups are not the stored numbers: the frequency limits are shown around 100, such as 100
  // + 0.6 and 100 - 0.7, and the phase-phase voltage is the stored 231 times the square root of 3.
  const Expected expected[] = {
      {1, "Nominal voltage phase-neutral", 0, 231.0},
      {1, "Nominal voltage phase-phase", 0, 231.0 * std::sqrt(3.0)},
      {1, "Peak demand load current", 0, 12.5},
      {1, "Nominal frequency", 0, 50.5},
      {2, "Dip threshold", 0, 87.0},
      {2, "Swell threshold", 0, 111.0},
      {2, "Interruption threshold", 0, 3.0},
      {2, "Hysteresis", 0, 2.5},
      {2, "Short/long interruption boundary", 0, 170.0},
      {3, "Upper limit", 0, 108.0},
      {3, "Upper limit", 1, 112.0},
      {3, "Lower limit", 0, 92.0},
      {3, "Lower limit", 1, 88.0},
      {3, "Upper limit", 2, 100.6},
      {3, "Upper limit 100 %", 0, 103.0},
      {3, "Lower limit", 2, 99.3},
      {3, "Lower limit 100 %", 0, 95.0},
      {3, "Maximum number of events", 0, 77.0},
      {3, "Unbalance limit", 0, 2.2},
      {3, "Long-term flicker Plt", 0, 1.1},
      {4, "THD limit", 0, 7.5},
      {4, "Order", 0, 5.0},  // the order the panel file preselects
      {4, "Limit", 0, 5.25},
      {5, "Minimum rate of change", 0, 4.5},
      {5, "Steady voltage", 0, 0.4},
      {5, "Minimum steady time", 0, 1.3},
      {5, "Minimum voltage difference", 0, 1.7},
  };
  for (int t = 1; t <= 5; t++) {
    // The tab is brought up by its button, so it is examined in the state in which a user sees it.
    cvi_input_post(NominalValues_MainPanel(), kNomTabButton1 + t - 1, EVENT_LEFT_CLICK, 0, 0);
    cvi_test_run_until_idle();
    std::vector<ShownText> texts = shown_texts(tab(t));
    // All texts with their places go into the failure message, so a missing or misplaced label can
    // be found without opening the picture.
    std::string listed;
    for (const ShownText &x : texts)
      listed += "\n  \"" + x.text + "\" at " + std::to_string(x.top) + ", " + std::to_string(x.left) + " (" +
                std::to_string(x.width) + " wide)";
    // Marks the texts that the table accounts for; the last loop asks the rest whether they stand
    // beside a field.
    std::vector<bool> claimed(texts.size(), false);
    for (const Expected &e : expected) {
      if (e.tab != t) continue;
      int seen = 0;
      size_t at = texts.size();
      // seen grows only on a matching text, because the right side of the && is not evaluated
      // otherwise. at keeps the list's size as the sign for not found.
      for (size_t k = 0; k < texts.size() && at == texts.size(); k++)
        if (texts[k].text == e.label && seen++ == e.occurrence) at = k;
      // This must be an ASSERT: the next lines use at as an index, and with nothing found it lies
      // behind the end.
      ASSERT_LT(at, texts.size()) << "tab " << t << " shows no \"" << e.label << "\" #" << e.occurrence << listed;
      claimed[at] = true;
      int field = field_beside(tab(t), texts[at], texts);
      ASSERT_NE(field, 0) << "tab " << t << ": no field beside \"" << e.label << "\" #" << e.occurrence << listed;
      EXPECT_NEAR(doubleValue(tab(t), field), e.value, 1e-4)
          << "tab " << t << ": the field beside \"" << e.label << "\" #" << e.occurrence;
    }
    // As drawn (kept beside the display tests' pictures): each label's box
    // holds its text's pixels, and no two texts share pixels.
    std::string picture = std::string(DISPLAY_SHOTS_DIR) + "/nominal-values-tab-" + std::to_string(t) + ".png";
    std::filesystem::create_directories(DISPLAY_SHOTS_DIR);
    EXPECT_EQ(cvi_render_panel_png(tab(t), picture.c_str()), 0) << picture;
    int bitmap = 0, width = 0, height = 0;
    ASSERT_GE(GetPanelDisplayBitmap(tab(t), VAL_ENTIRE_OBJECT, MakeRect(0, 0, 0, 0), &bitmap), 0);
    GetBitmapInfo(bitmap, &width, &height);
    // One unsigned per pixel, stored row by row, so the pixel in row y and column col is at y *
    // width + col. The pixels are copied out before the bitmap is discarded.
    std::vector<unsigned> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    GetBitmapPixels(bitmap, pixels.data(), static_cast<int>(pixels.size()));
    DiscardBitmap(bitmap);
    int background = 0;
    GetPanelAttribute(tab(t), ATTR_BACKCOLOR, &background);
    // Pixels of a text: whatever differs from the panel's face (a locked
    // field's captions are drawn darkened, not black).
    auto drawn = [&](const ShownText &x) {
      int n = 0;
      // The box is cut to the bitmap, since a text that reaches over the edge of the tab would
      // otherwise index outside the pixels. Only the low 24 bits, the colour, are compared.
      for (int y = std::max(x.top, 0); y < std::min(x.top + x.height, height); y++)
        for (int col = std::max(x.left, 0); col < std::min(x.left + x.width, width); col++) {
          unsigned p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(col)];
          if ((p & 0xFFFFFF) != (static_cast<unsigned>(background) & 0xFFFFFF)) n++;
        }
      return n;
    };
    for (size_t k = 0; k < texts.size(); k++) {
      // More than ten pixels have to differ from the background, so a few stray ones do not pass
      // for a text. Only labels from the table are checked for this.
      if (claimed[k]) { EXPECT_GT(drawn(texts[k]), 10) << "tab " << t << ": \"" << texts[k].text << "\" is not drawn"; }
      for (size_t j = k + 1; j < texts.size(); j++) {
        const ShownText &a = texts[k], &b = texts[j];
        // Two boxes overlap when they cross in both directions. Touching is allowed: a text from
        // 10 with height 15 ends at 25, and one starting at 25 does not count as overlapping.
        // Starting j at k + 1 tests each pair once.
        EXPECT_FALSE(a.top < b.top + b.height && b.top < a.top + a.height && a.left < b.left + b.width &&
                     b.left < a.left + a.width)
            << "tab " << t << ": \"" << a.text << "\" and \"" << b.text << "\" overlap";
      }
    }
    for (size_t k = 0; k < texts.size(); k++)
      if (!claimed[k]) {
        // The opposite direction of the table: a text that no entry claims must not stand beside a
        // numeric field, so a new field with a label needs an entry above.
        EXPECT_EQ(field_beside(tab(t), texts[k], texts), 0)
            << "tab " << t << ": \"" << texts[k].text << "\" labels a field that no key of this test fills";
      }
  }
}

TEST_F(NominalLimitsTest, APanelFileThatCannotBeLoadedOpensNothing) {
  load("");
  // An existing but empty directory makes the loading itself fail. The result must be negative,
  // with no main panel and no entry in the collection left behind; TearDown puts the directory
  // back.
  std::filesystem::create_directories(file("nouir"));
  cvi_set_panel_file_dir(file("nouir").c_str());
  int result = NominalValues_LoadPanel();
  EXPECT_LT(result, 0);
  EXPECT_EQ(NominalValues_MainPanel(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("NOMINAL"), 0);
}

}  // namespace
