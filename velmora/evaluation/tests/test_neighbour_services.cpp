// Services of the evaluation sets and the event evaluation that the
// evaluation records and the graph display ask: recording intervals, the
// harmonics list, event captions and names, the chooser's holders and the
// recording stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "definition/tests/definition_fixture.h"
#include "editors/recording_rules.h"
#include "evaluation/event_units.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/interval_length.h"
#include "online/online_feeders.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "translator/def_scan.h"
#include "trigger/trigaus.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;

class NeighbourTest : public DefinitionTest {
 protected:
  void TearDown() override {
    // The measuring system and the recorded calls are global, so they go back to their start
    // values before the next test.
    messystemflag = 0;
    Standins_Reset();
    DefinitionTest::TearDown();
  }
};

TEST_F(NeighbourTest, IntervalLengthByFileType) {
  // The sample rates show in the numbers. Second generation MW: 205 / 10240 = 0.02 s. First
  // generation: 128 samples per cycle, so 3200 at 50 Hz and 3840 at 60 Hz are both 0.5 s. M4: 32
  // per cycle, so 960000 is 600 s at 50 Hz but 500 s at 60 Hz.
  struct Case {
    const char *what;
    Entries definition;
    int kind;
    float seconds;
  } cases[] = {
      {"TD", {}, 1, 86400.0f},
      {"TL", {{"TLinterval", {"900"}}}, 2, 900.0f},
      {"TL without key", {}, 2, 0.0f},
      {"TSH", {}, 3, 600.0f},
      {"TVS without key", {}, 5, 3.0f},
      {"TVS", {{"HarmInterval2k", {"0.2"}}}, 5, 0.2f},
      {"MW second generation, 1.875 s", {{"DeviceType", {"4"}}, {"MeanInterval", {"19200"}}}, 6, 3.0f},
      {"MW second generation, one cycle", {{"DeviceType", {"4"}}, {"MeanInterval", {"205"}}}, 6, 0.02f},
      {"MW first generation, 50 Hz", {{"DeviceType", {"1"}}, {"MeanInterval", {"3200"}}}, 6, 0.5f},
      {"MW first generation, 60 Hz", {{"DeviceType", {"1"}}, {"MeanInterval", {"3840"}}, {"nominalFreq", {"60"}}}, 6,
       0.5f},
      {"RND defaults", {}, 9, 2048.0f / 187.3f},
      {"RND second generation", {{"DeviceType", {"4"}}, {"RundInterval2k", {"3"}}}, 9, 3.0f},
      {"M4 at 50 Hz", {{"MeanInterval", {"960000"}}}, 11, 600.0f},
      {"M4 at 60 Hz", {{"MeanInterval", {"960000"}}, {"nominalFreq", {"60"}}}, 11, 500.0f},
      {"EN", {}, 0, 0.0f},
      {"TRG", {}, 7, 0.0f},
  };
  for (const Case &c : cases) {
    // A case without keys still installs a definition with an unrelated entry, which tests the
    // missing key and not a missing definition.
    install(0, c.definition.empty() ? Entries{{"description", {"x"}}} : c.definition);
    EXPECT_FLOAT_EQ(GetIntervalLength(c.kind), c.seconds) << c.what;
  }
}

// The mean-value interval the recorder records is the one the translator
// sends; for every interval the recording editor offers, the evaluation's
// time axis must use the same one.
TEST_F(NeighbourTest, MeanIntervalsAgreeWithTheTranslatorForEveryEditorChoice) {
  const int fsn = 10240;  // the second generation's sample rate
  std::vector<IntervalItem_t> choices;
  for (long hz : {50L, 60L})
    for (bool continuous : {false, true})
      for (const IntervalItem_t &item : RecList_RmsIntervals(hz, continuous)) choices.push_back(item);
  // Guards against an empty list, with which the loop below would pass without comparing anything.
  ASSERT_GE(choices.size(), 4u);
  for (const IntervalItem_t &item : choices) {
    // What the editor stores: the interval in samples.
    const int points = static_cast<int>(fsn * item.valueMs / 1000.0 + 0.5);
    // Both sides get the same rounded sample count. An interval of 20 ms, for example, is 204.8
    // samples and would be stored as 205, so the comparison includes the rounding.
    install(0, {{"DeviceType", {"4"}}, {"MeanInterval", {std::to_string(points)}}});
    const std::string text = "DeviceType\r\n4\r\nMeanInterval\r\n" + std::to_string(points) + "\r\n";
    double sent = 0;
    ASSERT_EQ(scan_def_mwint(text.c_str(), &sent), 1);
    EXPECT_NEAR(GetIntervalLength(6), sent, 1e-6) << item.label << " ms, " << points << " samples";
  }
}

TEST(HarmonicList, SelectedValuesDecode) {
  // From 100 on the flag is 1 and the rest is the harmonic: 103 gives 3. The values 5 and 2 keep
  // themselves as harmonic with flag 0 and return two less, 3 and 0. The values 1 and -4 are
  // returned unchanged, with -1 in both outputs.
  struct Case {
    int value, result, harmonic, flag;
  } cases[] = {{103, 3, 3, 1}, {100, 0, 0, 1}, {1, 1, -1, -1}, {-4, -4, -1, -1}, {5, 3, 5, 0}, {2, 0, 2, 0}};
  for (const Case &c : cases) {
    HarmonicList_SetSelectedValue(c.value);
    // 99 is in none of the expected results, so an output that is not written fails the check.
    int harmonic = 99, flag = 99;
    EXPECT_EQ(GetNoOfHarmonicFromListBox(&harmonic, &flag), c.result) << c.value;
    EXPECT_EQ(harmonic, c.harmonic) << c.value;
    EXPECT_EQ(flag, c.flag) << c.value;
  }
  // The selection is shared by the whole program, so a plain value is left behind for later tests.
  HarmonicList_SetSelectedValue(1);
}

TEST_F(NeighbourTest, CutUnitsByMeasuringSystem) {
  useMessages({"26.053\tU", "26.054\tI", "26.055\tP", "26.056\tL-L", "26.057\tL-N"});
  struct Case {
    int system;
    std::vector<std::string> captions;
  } cases[] = {
      {1, {"U", "U", "-", " L-L", " L-N", "-"}},
      {3, {"U", "U", "-", " L-L", " L-N", "-"}},
      {0, {"U", "I", "P", "-", "-", "-"}},
      {2, {"U", "I", "P", "-", "-", "-"}},
  };
  for (const Case &c : cases) {
    messystemflag = c.system;
    char b[6][kCutUnitSize];
    // The dash marks a buffer that cut_units leaves alone: the third and sixth for systems 1 and
    // 3, the last three for systems 0 and 2.
    for (auto &buffer : b) std::strcpy(buffer, "-");
    EXPECT_EQ(cut_units(17, b[0], b[1], b[2], b[3], b[4], b[5]), 0);
    for (int k = 0; k < 6; k++) EXPECT_EQ(b[k], c.captions[k]) << "system " << c.system << " buffer " << k + 1;
  }
}

TEST_F(NeighbourTest, CutUnitsNeverPassesItsBuffers) {
  useMessages({"26.053\tVoltage of the phase", "26.054\tI", "26.055\tP", "26.056\tLine to line", "26.057\tx"});
  messystemflag = 1;
  // The extra byte behind each buffer is a guard that must still be '#' after the call.
  char b[6][kCutUnitSize + 1];
  for (auto &buffer : b) std::memset(buffer, '#', sizeof buffer);
  cut_units(17, b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_STREQ(b[0], "Voltage");
  // The leading blank counts towards the limit, so only six characters of the message fit, against
  // seven for "Voltage".
  EXPECT_STREQ(b[3], " Line t");
  // System 1 fills just these four buffers, so only their guards are checked.
  for (int k : {0, 1, 3, 4}) EXPECT_EQ(b[k][kCutUnitSize], '#');
}

TEST(EventVariableHeader, NameUnitsAndKind) {
  const char *units[6] = {"V", "", "", "V", "V", ""};
  char line[kEventHeaderSize];
  event_variable_header(line, sizeof line, "dip", 0, 27003, units, 1);
  EXPECT_STREQ(line, "event_ID_dip             27003#[V]1[]2[]3[V]4[V]5[]6#1#");
  // A number other than 0 appears twice, after the name and after 27010. The 0 in the first call
  // leaves out both.
  event_variable_header(line, sizeof line, "ober", 5, 27010, units, 0);
  EXPECT_STREQ(line, "event_ID_ober 5          27010 5#[V]1[]2[]3[V]4[V]5[]6#0#");
  EXPECT_LE(std::strlen(line), 88u);
  // Twenty bytes hold 19 characters and the terminator, so the header is cut within its padding
  // and still ends properly.
  char small[20];
  event_variable_header(small, sizeof small, "dip", 0, 27003, units, 1);
  EXPECT_STREQ(small, "event_ID_dip       ");
}

TEST(FileTypeChooser, TheCurrentChoosersHolders) {
  static char tags[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL"};
  // Only the address is compared in this test. The tag table is never read as an IndexDat, so any
  // distinct pointer will do.
  IndexDat *index = reinterpret_cast<IndexDat *>(&tags);
  FileTypeChooser_SetCurrent(tags, index, "/m/project.def");
  EXPECT_STREQ(Filetype_name[2], "TL");
  EXPECT_EQ(get_src_index_struct(), index);
  char name[kDefFileNameSize];
  EXPECT_EQ(get_active_deffilename(name), 0);
  EXPECT_STREQ(name, "/m/project.def");
  // Clears the holders, so that no later test finds the table of this one.
  FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
  EXPECT_EQ(Filetype_name, nullptr);
}

TEST_F(NeighbourTest, AFileTypeButtonGivesItsKind) {
  int panel = NewPanel(0, "FileTypes", 0, 0, 100, 100);
  int button = NewCtrl(panel, CTRL_COMMAND_BUTTON, "TD", 10, 10);
  // Without callback data the button has no file type, and the answer is -1.
  EXPECT_EQ(GetInt_FileTye(panel, button), -1);
  static FileType td{};
  td.kind = 1;
  SetCtrlAttribute(panel, button, ATTR_CALLBACK_DATA, static_cast<void *>(&td));
  EXPECT_EQ(GetInt_FileTye(panel, button), 1);
  DiscardPanel(panel);
}

TEST_F(NeighbourTest, TheStandInsRecordTheirCallsAndGiveTheTestsAnswers) {
  Standins_Reset();
  Standins_SetFeederName(2, "Pump");
  Standins_SetDigitalInputName(1, "Door");
  ONLINE_UNC_TIME_OFFS[0] = 3600;
  // The online display's feeder state answers in place of the stand-in.
  OnlineFeeders_Reset();
  // The name differs from the "Pump" set above, so the result shows which of the two sources
  // answered.
  std::strcpy(m4_abgang_name[2], "Trafo     ");
  *get_m4_aktiv(5) = 1;
  EXPECT_EQ(m4_aktiv[5], 1);
  char name[64];
  m4_get_abgang_name(2, name);
  EXPECT_STREQ(name, "Trafo     ");
  OnlineFeeders_Reset();
  // The program's digital-input choice answers in place of the stand-in.
  EXPECT_EQ(get_digital_online_kanal_name(1), TrigAus_OnlineInputName(1));
  Standins_link_from_event_to_xt_graph(9, 0, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(Standins_process_to_link_from_event(10.0, 0.5, "Udip", 2, 0), 0);
  // The refused link is recorded like the accepted one, so both lines stand in the expected list.
  EXPECT_EQ(Standins_process_to_link_from_event(10.0, 0.5, "Xdip", 2, 0), -1);
  Standins_add_to_protocol_ini(nullptr, nullptr, nullptr, 2, 0, "URms", "", "", 4, 0, 0);
  const std::vector<std::string> expected = {
      "link_from_event_to_xt_graph 9 0 " + std::to_string(EVENT_COMMIT),
      "process_to_link_from_event 10.000 0.500 [Udip] 2 0",
      "process_to_link_from_event 10.000 0.500 [Xdip] 2 0",
      "add_to_protocol_ini 2 0 [URms] 4 0 0",
  };
  EXPECT_EQ(Standins_EvaluationCalls(), expected);
  EXPECT_EQ(ONLINE_UNC_TIME_OFFS[0], 3600);
  Standins_Reset();
  EXPECT_EQ(ONLINE_UNC_TIME_OFFS[0], 0);
  EXPECT_TRUE(Standins_EvaluationCalls().empty());
}

TEST_F(NeighbourTest, ArrangeWindowsIsDimmedWhileNoEventPanelIsOpen) {
  int bar = NewMenuBar(0);
  int menu = NewMenu(bar, "Window", -1);
  std::vector<int> items;
  // Twenty items are made so that the numbers 14 and 18 occur among them. The two assertions below
  // confirm it, as the loop would otherwise miss the dimmed items.
  for (int k = 0; k < 20; k++) items.push_back(NewMenuItem(bar, menu, ("Item" + std::to_string(k)).c_str(), -1, 0, nullptr, nullptr));
  ASSERT_NE(std::find(items.begin(), items.end(), 14), items.end());
  ASSERT_NE(std::find(items.begin(), items.end(), 18), items.end());
  services::EventPanelList_EnableMenuArrangeWindows(bar, 0);
  for (int item : items) {
    int dimmed = 0;
    GetMenuBarAttribute(bar, item, ATTR_DIMMED, &dimmed);
    // The other items are checked too, so that dimming the whole menu would fail.
    EXPECT_EQ(dimmed, item == 14 || item == 18 ? 1 : 0) << item;
  }
  DiscardMenuBar(bar);
}

}  // namespace
