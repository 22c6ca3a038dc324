// The nominal and limit values panel over definitions read through the
// template: what each tab shows, what OK stores, the Default buttons, the
// harmonic limit graph and the first generation's dip and swell.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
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
  void SetUp() override {
    EditorTest::SetUp();
    NominalValues_ResetForTests();
    NominalValues_RegisterCallbacks();
    Property_SetCorvanTypeForSettings(4);
  }
  void TearDown() override {
    Property_SetCorvanTypeForSettings(4);
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    EditorTest::TearDown();
  }
  int tab(int n) { return NominalValues_TabPanel(n); }
  void open() {
    ASSERT_EQ(NominalValues_LoadPanel(), 0);
    ASSERT_GT(NominalValues_MainPanel(), 0);
  }
  void ok() { commit(NominalValues_OK, NominalValues_MainPanel(), kNomOK); }
  // A field typed into: the new value and its value-changed event.
  static void type(int panel, int control, double value, int (*callback)(int, int, int, void *, int, int) = nullptr) {
    SetCtrlVal(panel, control, value);
    if (callback) {
      callback(panel, control, EVENT_VAL_CHANGED, nullptr, 0, 0);
      callback(panel, control, EVENT_COMMIT, nullptr, 0, 0);
    }
  }
  static int mode(int panel, int control) { return attribute(panel, control, ATTR_CTRL_MODE); }
  // The message texts as the fixture has them, with some replaced.
  void useMessagesWith(const std::vector<std::pair<std::string, std::string>> &replaced) {
    std::vector<std::string> lines;
    std::istringstream source(readFile(std::string(VELMORA_SOURCE_DIR) + "/message/msg_usa.txt"));
    std::string line;
    while (std::getline(source, line)) {
      size_t tab = line.find('\t');
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      std::string number = line.substr(0, tab), text = number;
      for (const auto &r : replaced)
        if (r.first == number) text = r.second;
      lines.push_back(number + "\t" + text);
    }
    useMessages(lines);
    Messages_ResetForTests();
  }
};

TEST_F(NominalLimitsTest, NominalVoltageShowsBothFormsAndStoresTheOneItHolds) {
  load("FLICKER_HARM_VERKETTET\r\n1\r\nnominalVoltage\r\n400.000000\r\n");
  open();
  EXPECT_NEAR(doubleValue(tab(1), kNom1VoltagePhPh), 400.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(1), kNom1VoltagePhN), 400.0 / std::sqrt(3.0), 1e-3);  // 230.94
  EXPECT_EQ(mode(tab(1), kNom1VoltagePhN), VAL_INDICATOR);
  EXPECT_NE(mode(tab(1), kNom1VoltagePhPh), VAL_INDICATOR);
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
  type(tab(1), kNom1VoltagePhN, 230.0);
  ok();
  EXPECT_EQ(stored("nominalVoltage"), "230.000000");
  EXPECT_EQ(NominalValues_MainPanel(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("NOMINAL"), 0);
}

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
    load("");
    open();
    type(tab(3), c.control, c.typed);
    ok();
    EXPECT_EQ(stored(c.key), c.stored) << c.key << " " << c.typed;
  }
}

TEST_F(NominalLimitsTest, FrequencyDeviationsShowAsPercentOfTheNominal) {
  load("Freqlimminus\r\n6.000000\r\nFreqlim95plus\r\n0.500000\r\n");
  open();
  EXPECT_NEAR(doubleValue(tab(3), kNom3FreqMinus), 94.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(3), kNom3Freq95Plus), 100.5, 1e-4);
}

TEST_F(NominalLimitsTest, TheShareOfTimeOptionNamesItsHeadingAndIsStored) {
  useMessagesWith({{"71.053", "Mains frequency, #95# % of the time"}});
  load("FreqOption95\r\n0\r\nFreqlim95plus\r\n1.000000\r\n");
  open();
  EXPECT_EQ(textValue(tab(3), kNom3Heading95), "Mains frequency, 95 % of the time");
  EXPECT_EQ(intValue(tab(3), kNom3Option95), 1);
  SetCtrlVal(tab(3), kNom3Option995, 1);
  commit(TabPanel3_Option995Percent, tab(3), kNom3Option995);
  EXPECT_EQ(textValue(tab(3), kNom3Heading95), "Mains frequency, 99.5 % of the time");
  EXPECT_EQ(intValue(tab(3), kNom3Option95), 0);
  // The options stand in one row: each 5 pixels after the label before it.
  int optionLabelEnd = attribute(tab(3), kNom3Option95, ATTR_LABEL_LEFT) + attribute(tab(3), kNom3Option95, ATTR_LABEL_WIDTH);
  EXPECT_EQ(attribute(tab(3), kNom3Option995, ATTR_LEFT), optionLabelEnd + 5);
  ok();
  EXPECT_EQ(stored("FreqOption95"), "1");
  EXPECT_EQ(stored("Freqlim95plus"), "1.000000");
}

TEST_F(NominalLimitsTest, FirstGenerationTakesDipAndSwellFromThe95PercentLimits) {
  Property_SetCorvanTypeForSettings(1);
  load("Overvoltage\r\n110.000000\r\nVFall\r\n90.000000\r\nDipThreshold\r\n50.000000\r\nSwellThreshold\r\n"
       "150.000000\r\nApplyFlagging\r\n1\r\nSlidingRef\r\n1\r\nFullCycle\r\n1\r\n");
  open();
  EXPECT_NEAR(doubleValue(tab(2), kNom2Dip), 90.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(2), kNom2Swell), 110.0, 1e-4);
  EXPECT_EQ(mode(tab(2), kNom2Dip), VAL_INDICATOR);
  EXPECT_EQ(intValue(tab(2), kNom2FullCycle), 0);
  EXPECT_EQ(intValue(tab(2), kNom2HalfCycle), 1);
  EXPECT_EQ(attribute(tab(1), kNom1Frequency, ATTR_VISIBLE), 1);
  EXPECT_EQ(attribute(tab(1), kNom1FrequencyCv2, ATTR_VISIBLE), 0);
  type(tab(3), kNom3Over95, 112.0, TabPanel3_SlowVoltVar95posLim);
  type(tab(3), kNom3Fall95, 88.0, TabPanel3_SlowVoltVar95negLim);
  EXPECT_NEAR(doubleValue(tab(2), kNom2Swell), 112.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(2), kNom2Dip), 88.0, 1e-4);
  ok();
  EXPECT_EQ(stored("SwellThreshold"), "112.000000");
  EXPECT_EQ(stored("DipThreshold"), "88.000000");
  EXPECT_EQ(stored("Overvoltage"), "112.000000");
  EXPECT_EQ(stored("ApplyFlagging"), "0");
  EXPECT_EQ(stored("SlidingRef"), "0");
  EXPECT_EQ(stored("FullCycle"), "0");
}

TEST_F(NominalLimitsTest, SecondGenerationKeepsItsOwnThresholdsAndCycleChoice) {
  load("DipThreshold\r\n85.000000\r\nVFall\r\n90.000000\r\nApplyFlagging\r\n1\r\n", templateWithout({"FullCycle"}));
  open();
  EXPECT_NEAR(doubleValue(tab(2), kNom2Dip), 85.0, 1e-4);
  EXPECT_NE(mode(tab(2), kNom2Dip), VAL_INDICATOR);
  EXPECT_EQ(intValue(tab(2), kNom2Flagging), 1);
  EXPECT_EQ(intValue(tab(2), kNom2FullCycle), 1);  // a missing key means full cycles
  EXPECT_EQ(intValue(tab(2), kNom2HalfCycle), 0);
  EXPECT_EQ(attribute(tab(1), kNom1Frequency, ATTR_VISIBLE), 0);
  EXPECT_EQ(attribute(tab(1), kNom1FrequencyCv2, ATTR_VISIBLE), 1);
  type(tab(3), kNom3Fall95, 80.0, TabPanel3_SlowVoltVar95negLim);
  EXPECT_NEAR(doubleValue(tab(2), kNom2Dip), 85.0, 1e-4);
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
  for (int order = 2; order <= 50; order++) limits += std::to_string(order) + ".500000\r\n";
  load("harmlim\r\n" + limits);
  open();
  int t4 = tab(4);
  SetCtrlVal(t4, kNom4Order, 5);
  TabPanel4_HarmNoSelected(t4, kNom4Order, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_NEAR(doubleValue(t4, kNom4Limit), 5.5, 1e-5);
  type(t4, kNom4Limit, 6.0, TabPanel4_HarmLimitValue);
  EXPECT_FLOAT_EQ(NominalValues_HarmonicLimit(5), 6.0f);
  // The cursor released on order 7 selects it; on order 0 it selects order 2.
  int plot = 0, index = 0;
  GetGraphCursorIndex(t4, kNom4Graph, 1, &plot, &index);
  EXPECT_EQ(index, 5);
  SetGraphCursorIndex(t4, kNom4Graph, 1, plot, 7);
  commit(TabPanel4_HarmGraph, t4, kNom4Graph);
  EXPECT_EQ(intValue(t4, kNom4Order), 7);
  EXPECT_NEAR(doubleValue(t4, kNom4Limit), 7.5, 1e-5);
  SetGraphCursorIndex(t4, kNom4Graph, 1, plot, 0);
  commit(TabPanel4_HarmGraph, t4, kNom4Graph);
  EXPECT_EQ(intValue(t4, kNom4Order), 2);
  EXPECT_NEAR(doubleValue(t4, kNom4Limit), 2.5, 1e-5);
  ok();
  float stored49[49] = {};
  ASSERT_EQ(get_float("harmlim", 49, stored49), 0);
  EXPECT_FLOAT_EQ(stored49[3], 6.0f);  // orders 2, 3, 4, 5
  EXPECT_FLOAT_EQ(stored49[2], 4.5f);
  EXPECT_FLOAT_EQ(stored49[48], 50.5f);
}

TEST_F(NominalLimitsTest, ShortHarmonicListCountsTheRestAsZero) {
  // Installed as it stands: the template's reader would fill up the list.
  install(0, {{"harmlim", {"1.000000", "2.000000"}}});
  open();
  EXPECT_FLOAT_EQ(NominalValues_HarmonicLimit(3), 2.0f);
  EXPECT_FLOAT_EQ(NominalValues_HarmonicLimit(4), 0.0f);
  EXPECT_FLOAT_EQ(NominalValues_HarmonicLimit(1), 0.0f);
}

TEST_F(NominalLimitsTest, DefaultRefillsOneTabAndCancelLeavesTheDefinitionAlone) {
  useTemplateText(editorsTemplate());
  writeFile(file("default.def"), "Plt\r\n0.800000\r\nVsymlim\r\n3.000000\r\nTHDlimit\r\n9.000000\r\n");
  ASSERT_EQ(read_def(file("default.def").c_str(), 0, 0, 1), 0);
  load("Plt\r\n1.000000\r\nVsymlim\r\n2.000000\r\nTHDlimit\r\n8.000000\r\n");
  std::string before = written();
  open();
  type(tab(4), kNom4THD, 7.0);
  cvi_test_commit(tab(3), kNom3Default);
  cvi_test_run_until_idle();
  EXPECT_NEAR(doubleValue(tab(3), kNom3Plt), 0.8, 1e-5);
  EXPECT_NEAR(doubleValue(tab(3), kNom3Vsymlim), 3.0, 1e-5);
  EXPECT_NEAR(doubleValue(tab(4), kNom4THD), 7.0, 1e-5);  // another tab keeps its edit
  EXPECT_EQ(DefData_CurrentBuffer(), 0);
  commit(NominalValues_Cancel, NominalValues_MainPanel(), kNomCancel);
  EXPECT_EQ(written(), before);
}

TEST_F(NominalLimitsTest, MissingKeysShowTheirFallbacksAndStayMissing) {
  load("Overvoltage\r\n110.000000\r\nPltOptionSliding\r\n1\r\n",
       templateWithout({"Eventlim", "Overvoltage100", "Vsymlim"}));
  open();
  EXPECT_EQ(intValue(tab(3), kNom3Eventlim), 100);
  EXPECT_NEAR(doubleValue(tab(3), kNom3Over100), 110.0, 1e-4);
  EXPECT_NEAR(doubleValue(tab(3), kNom3Vsymlim), 0.0, 1e-9);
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
  EXPECT_EQ(intValue(main, kNomTabButton1), 0);
  EXPECT_EQ(NominalValues_LoadPanel(), -1);
  EXPECT_EQ(NominalValues_MainPanel(), main);
  // A click on the fourth button shows tab 4 below the buttons, framed.
  cvi_test_post(main, kNomTabButton1 + 3, EVENT_LEFT_CLICK, 0, 0);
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
  EXPECT_EQ(top, attribute(main, kNomTabButton1, ATTR_TOP) + attribute(main, kNomTabButton1, ATTR_HEIGHT));
  EXPECT_EQ(width, 5 * attribute(main, kNomTabButton1, ATTR_WIDTH));
  EXPECT_EQ(attribute(main, kNomFrame, ATTR_LEFT), left - 2);
  EXPECT_EQ(attribute(main, kNomFrame, ATTR_WIDTH), width + 4);
  commit(NominalValues_Cancel, main, kNomCancel);
  open();
  GetPanelAttribute(tab(4), ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
}

TEST_F(NominalLimitsTest, CaptionsComeFromSection71) {
  load("");
  open();
  char text[100] = "";
  GetPanelAttribute(NominalValues_MainPanel(), ATTR_TITLE, text);
  EXPECT_STREQ(text, "71.001");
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

TEST_F(NominalLimitsTest, APanelFileThatCannotBeLoadedOpensNothing) {
  load("");
  std::filesystem::create_directories(file("nouir"));
  cvi_set_panel_file_dir(file("nouir").c_str());
  int result = NominalValues_LoadPanel();
  EXPECT_LT(result, 0);
  EXPECT_EQ(NominalValues_MainPanel(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("NOMINAL"), 0);
}

}  // namespace
