// The recording-mode panel driven as the user does: what it opens with on
// each generation, the field rules as they reach the stored keys, the display
// options, the recording picture, Default, OK and Cancel. Definitions are
// read through tests/data/recording_template.def or a shipped template;
// message texts are their own numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "editors/hardware_panel.h"
#include "editors/instrument_type.h"
#include "editors/recording_fields.h"
#include "editors/recording_panel.h"
#include "editors/recording_resources.h"
#include "editors/settings_editor_entry.h"
#include "editors/settings_launchers.h"
#include "editors_fixture.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"

namespace {

// A control id is a group's base plus a field offset, so kRms + kRecInterval and kRnd +
// kRecInterval name the same field in two groups, and one helper or table can run over several
// groups.
constexpr int kRms = kRecRmsBase, kHarm = kRecHarmBase, kRnd = kRecRndBase, kOsz = kRecOszBase, kTrn = kRecTrnBase;

// A test loads a definition with loadRec, which also sets the instrument type, then opens the
// panel, works its controls through type, pick and press, and reads the keys back with stored
// after pressing OK. The type has to be set before open, because fields, lists and the keys
// written differ between the generations. OK and Cancel both close the panel, so a test can load
// and open again.
class RecordingPanelTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Hold-off times outlive a closed panel, so without this reset a value typed in one test could
    // show up in the next one.
    RecModesPanel_ResetForTests();
    RecModesPanel_RegisterCallbacks();
    SettingsLaunchers_RegisterCallbacks();
    HardwarePanel_ResetForTests();
    HardwarePanel_RegisterCallbacks();
  }
  void TearDown() override {
    RecModesPanel_ResetForTests();
    HardwarePanel_ResetForTests();
    // The type set by loadRec stays in force after the test, and many tests leave it on the second
    // generation; it goes back to the first here.
    Property_SetCorvanTypeForSettings(kInstrumentFirstGeneration);
    EditorTest::TearDown();
  }
  std::string recordingTemplate() const { return readFile(std::string(EDITORS_TEST_DIR) + "/data/recording_template.def"); }
  std::string shipped(const char *name) const { return readFile(std::string(VELMORA_SOURCE_DIR) + "/config/" + name); }
  // The template without the entries of these keys.
  static std::string without(const std::string &text, const std::vector<std::string> &keys) {
    std::istringstream in(text);
    std::string line, out;
    // Keys and values alternate line by line. valueNext marks the line after a key as its value,
    // so a value that happens to read like one of the keys is not taken for an entry to drop.
    bool skipping = false, valueNext = false;
    while (std::getline(in, line)) {
      std::string bare = line;
      // Only the copy used for comparing loses its carriage return; the line written to the output
      // keeps the ending it had.
      if (!bare.empty() && bare.back() == '\r') bare.pop_back();
      bool isKey = !bare.empty() && !valueNext && bare[0] != '[';
      // A blank line or a section line starting with '[' ends an entry and is kept, even right
      // after a key that was dropped.
      if (bare.empty() || bare[0] == '[') skipping = false;
      if (isKey) {
        // Each key decides afresh, and its value line inherits the decision because isKey is false
        // there. Dropping "Abtastfreq" thus removes two lines, the name and its value.
        skipping = false;
        for (const auto &k : keys) skipping = skipping || bare == k;
      }
      valueNext = isKey;
      if (!skipping) out += line + "\n";
    }
    return out;
  }
  // A definition of key and value lines through the recording template.
  void loadRec(const std::string &definition, int type, const std::vector<std::string> &missing = {}) {
    std::string crlf;
    // The test texts use a bare \n, which becomes \r\n here. A text that already had \r\n would
    // come out as \r\r\n, so callers must pass \n only.
    for (char c : definition) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    load(crlf, without(recordingTemplate(), missing));
    Property_SetCorvanTypeForSettings(type);
  }
  // Returns the handle of a newly opened panel. An earlier one must be closed first, since
  // Aufz_Panel_Proc gives -1 while a panel is open. The checks are EXPECT because ASSERT cannot be
  // used in a function that returns a value, so a failed opening still returns to the test.
  int open() {
    EXPECT_EQ(Aufz_Panel_Proc(0), 0);
    int panel = RecModesPanel_Handle();
    EXPECT_GT(panel, 0);
    return panel;
  }
  // The user types a value into a field (value changed, commit).
  void type(int panel, int control, double value) {
    // A failed ASSERT in a helper leaves only the helper, and the test goes on. The idle run in
    // each of these helpers lets the callbacks finish before the test looks at other fields.
    ASSERT_EQ(cvi_input_set_and_commit(panel, control, value), 0);
    cvi_test_run_until_idle();
  }
  // The literal chooses the overload: whole-number fields and check boxes get an int such as 1,
  // times get a double such as 30.0.
  void type(int panel, int control, int value) {
    ASSERT_EQ(cvi_input_set_and_commit(panel, control, value), 0);
    cvi_test_run_until_idle();
  }
  void pick(int panel, int list, int index) {
    ASSERT_EQ(cvi_input_select_index(panel, list, index), 0);
    cvi_test_run_until_idle();
  }
  void press(int panel, int control) {
    ASSERT_EQ(cvi_input_commit(panel, control), 0);
    cvi_test_run_until_idle();
  }
  static std::vector<double> listValues(int panel, int list) {
    int count = 0;
    GetNumListItems(panel, list, &count);
    std::vector<double> values;
    for (int k = 0; k < count; k++) {
      double v = 0;
      GetValueFromIndex(panel, list, k, &v);
      values.push_back(v);
    }
    return values;
  }
  static int visible(int panel, int control) { return attribute(panel, control, ATTR_VISIBLE); }
  static double minimum(int panel, int control) {
    double v = 0;
    GetCtrlAttribute(panel, control, ATTR_MIN_VALUE, &v);
    return v;
  }
  // Gives the picture's offset from kRecPictureDelay, -1 when none is visible and 99 when two or
  // more are. The 99 matches no picture, so a picture left showing beneath another makes the
  // comparison fail.
  static int shownPicture(int panel) {
    int shown = -1;
    for (int k = 0; k < 4; k++)
      if (visible(panel, kRecPictureDelay + k)) shown = shown < 0 ? k : 99;
    return shown;
  }
};

// ---- Opening and closing.

TEST_F(RecordingPanelTest, OpensOnceAndAFailedLoadOpensNothing) {
  loadRec("", kInstrumentFirstGeneration);
  int panel = open();
  EXPECT_EQ(Aufz_Panel_Proc(0), -1) << "a second opening only brings it to the front";
  EXPECT_EQ(RecModesPanel_Handle(), panel);
  EXPECT_EQ(PanelCollection_ExistPanel("RECMODES"), panel);
  press(panel, kRecCancel);
  EXPECT_EQ(RecModesPanel_Handle(), 0);
  EXPECT_EQ(PanelCollection_ExistPanel("RECMODES"), 0);

  cvi_set_panel_file_dir(dir_.c_str());  // no "aufzeich.uir" there
  // The result is kept in a variable so that the panel directory is put back before any check;
  // later openings need it. A negative result alone could also mean that a panel is already open,
  // hence the check of the handle as well.
  int result = Aufz_Panel_Proc(0);
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  EXPECT_LT(result, 0);
  EXPECT_EQ(RecModesPanel_Handle(), 0) << "the handle keeps no load error";
  EXPECT_EQ(PanelCollection_ExistPanel("RECMODES"), 0);
  // Closing with no panel open is allowed and returns 0.
  EXPECT_EQ(Aufz_Panel_Close_Proc(), 0);
}

TEST_F(RecordingPanelTest, WithoutSampleFrequencyTheFieldShows1000KHzReadOnly) {
  loadRec("", kInstrumentFirstGeneration, {"Abtastfreq"});
  int panel = open();
  EXPECT_EQ(intValue(panel, kRecTrnSampleFreq), 1000);
  EXPECT_EQ(attribute(panel, kRecTrnSampleFreq, ATTR_CTRL_MODE), VAL_INDICATOR);
  // OK does not add a key that the template lacks, so the 1000 kHz shown in the field never
  // reaches the definition.
  press(panel, kRecOK);
  EXPECT_FALSE(present("Abtastfreq"));

  // With the key the rate is editable and stored in Hz; 0 kHz is held at 1.
  loadRec("Abtastfreq\n500000\n", kInstrumentFirstGeneration);
  panel = open();
  EXPECT_EQ(intValue(panel, kRecTrnSampleFreq), 500);
  EXPECT_EQ(attribute(panel, kRecTrnSampleFreq, ATTR_CTRL_MODE), VAL_HOT);
  // The recording time is samples divided by this rate, so a rate of 0 would make it infinite. The
  // finite check below covers that division.
  type(panel, kRecTrnSampleFreq, 0);
  EXPECT_EQ(intValue(panel, kRecTrnSampleFreq), 1);
  EXPECT_TRUE(std::isfinite(doubleValue(panel, kTrn + kRecRecTime)));
  type(panel, kRecTrnSampleFreq, 250);
  press(panel, kRecOK);
  EXPECT_EQ(stored("Abtastfreq"), "250000");
}

TEST_F(RecordingPanelTest, FreeIntervalOpensInWholeStepsAndIsStoredAsFloat) {
  // Opening and confirming is enough to change the stored interval. On the first generation the
  // seconds are hidden and one minute is the least, so 30 s turns into 60 s; on the second the
  // least is 10 s, so 5 s turns into 10 s.
  loadRec("TLinterval\n30\n", kInstrumentFirstGeneration);
  int panel = open();
  EXPECT_EQ(intValue(panel, kRecFreeMinutes), 1);
  EXPECT_EQ(visible(panel, kRecFreeSeconds), 0);
  press(panel, kRecOK);
  EXPECT_EQ(stored("TLinterval"), "60.000000");

  loadRec("TLinterval\n5\n", kInstrumentSecondGeneration);
  panel = open();
  EXPECT_EQ(intValue(panel, kRecFreeMinutes), 0);
  EXPECT_EQ(intValue(panel, kRecFreeSeconds), 10);
  EXPECT_EQ(intValue(panel, kRecFreePoints), 102400);  // 10 s at 10240 samples/s
  press(panel, kRecOK);
  EXPECT_EQ(stored("TLinterval"), "10.000000");
}

TEST_F(RecordingPanelTest, FreeMinutesAndSecondsStepAsTheUserGoes) {
  loadRec("TLinterval\n60\n", kInstrumentSecondGeneration);
  int panel = open();
  // The text is not padded with zeros: one full minute reads "1:0", not "1:00".
  auto shown = [&] { return std::to_string(intValue(panel, kRecFreeMinutes)) + ":" +
                            std::to_string(intValue(panel, kRecFreeSeconds)); };
  EXPECT_EQ(shown(), "1:0");
  // Stepping the minutes down: 0:30, 0:20, 0:10, which stays.
  const char *down[] = {"0:30", "0:20", "0:10", "0:10"};
  // From 1:00, a minutes entry of 0 goes to 0:30 and not to 0:00, because the seconds take over
  // below one minute.
  type(panel, kRecFreeMinutes, 0);
  EXPECT_EQ(shown(), down[0]);
  for (int k = 1; k < 4; k++) {
    // Typing -1 stands for one more step down from 0 minutes. Each takes 10 s off until 0:10,
    // where the last round checks that nothing changes.
    type(panel, kRecFreeMinutes, -1);
    EXPECT_EQ(shown(), down[k]) << k;
  }
  // Seconds stepped up from 0:30 give 1:00.
  type(panel, kRecFreeSeconds, 20);
  type(panel, kRecFreeSeconds, 30);
  EXPECT_EQ(shown(), "0:30");
  // Above 30 the seconds carry into a full minute, so 40 gives 1:00 and not 0:40. The points
  // follow the interval: 60 s at 10240 samples/s.
  type(panel, kRecFreeSeconds, 40);
  EXPECT_EQ(shown(), "1:0");
  EXPECT_EQ(intValue(panel, kRecFreePoints), 60 * 10240);
  press(panel, kRecOK);
  EXPECT_EQ(stored("TLinterval"), "60.000000");
}

TEST_F(RecordingPanelTest, ContinuousRmsClearsItsFourTriggerSwitches) {
  const char *rms[] = {"RmsTrigRmsOrNot", "XtTrigRmsOrNot", "TransTrigMwOrNot", "TimeTrigMwOrNot"};
  const char *harm[] = {"HarmTrigTvsOrNot", "TimeTrigTvsOrNot"};
  std::string on;
  // All six switches start at 1, so a 0 read back afterwards was written by the panel. The two
  // harmonics switches show that continuous RMS clears only its own group.
  for (const char *k : rms) on += std::string(k) + "\n1\n";
  for (const char *k : harm) on += std::string(k) + "\n1\n";
  loadRec(on, kInstrumentSecondGeneration);
  int panel = open();
  type(panel, kRecContinuousRms, 1);
  press(panel, kRecOK);
  EXPECT_EQ(stored("RecRmsCont"), "1");
  EXPECT_EQ(stored("RecHarmCont"), "0");
  for (const char *k : rms) EXPECT_EQ(stored(k), "0") << k;
  for (const char *k : harm) EXPECT_EQ(stored(k), "1") << k << " stays without continuous harmonics";

  // The first generation has no continuous recording: the boxes are hidden
  // and the keys written 0.
  loadRec("RecRmsCont\n1\nRecHarmCont\n1\n", kInstrumentFirstGeneration);
  panel = open();
  EXPECT_EQ(visible(panel, kRecContinuousRms), 0);
  // The box reads 0 although the definition holds 1, and OK then writes that 0 back.
  EXPECT_EQ(intValue(panel, kRecContinuousRms), 0);
  press(panel, kRecOK);
  EXPECT_EQ(stored("RecRmsCont"), "0");
  EXPECT_EQ(stored("RecHarmCont"), "0");
}

// Each generation writes its own counts and leaves the other's as they were.
TEST_F(RecordingPanelTest, EachGenerationWritesItsOwnKeys) {
  // The counts are all 7, and the intervals differ from those chosen below, so a key that was
  // rewritten can be told from one that was left alone.
  const std::string stale =
      "HarmInterval2k\n0.200000\nNrOfHarm2k\n7\nHarmPostTrig2k\n7\nRundInterval2k\n3.000000\nNrofRund2k\n7\n"
      "RundPTrig2k\n7\nNrOfTvs\n7\nHarmPostTrig\n7\nRundInterval\n4096\nNrofRund\n7\nRundPTrig\n7\n";
  const char *second[] = {"HarmInterval2k", "NrOfHarm2k", "HarmPostTrig2k", "RundInterval2k", "NrofRund2k", "RundPTrig2k"};
  const char *first[] = {"NrOfTvs", "HarmPostTrig", "RundInterval", "NrofRund", "RundPTrig"};

  loadRec(stale, kInstrumentSecondGeneration);
  int panel = open();
  // The intervals are chosen first because the counts are times divided by them: 30 s / 3 s = 10
  // harmonics intervals and -9 s gives 3 before the trigger; 1 s / 0.2 s = 5 and -0.4 s gives 2.
  // The pretrigger is negative in the field and positive in its key.
  pick(panel, kHarm + kRecList, 1);  // 3000 ms
  pick(panel, kRnd + kRecList, 0);   // 200 ms
  type(panel, kHarm + kRecRecTime, 30.0);
  type(panel, kHarm + kRecPretrigger, -9.0);
  type(panel, kRnd + kRecRecTime, 1.0);
  type(panel, kRnd + kRecPretrigger, -0.4);
  press(panel, kRecOK);
  const char *expected2k[] = {"3.000000", "10", "3", "0.200000", "5", "2"};
  for (int k = 0; k < 6; k++) EXPECT_EQ(stored(second[k]), expected2k[k]) << second[k];
  const char *keptFirst[] = {"7", "7", "4096", "7", "7"};
  for (int k = 0; k < 5; k++) EXPECT_EQ(stored(first[k]), keptFirst[k]) << first[k];
  // The key is spelled NrofRund2k. Writing it with a capital O would add a second key beside the
  // real one.
  EXPECT_FALSE(present("NrOfRund2k"));

  loadRec(stale, kInstrumentFirstGeneration);
  panel = open();
  // The same harmonics entries now go to NrOfTvs and HarmPostTrig. No RND pretrigger is typed this
  // time, so RundPTrig keeps its 7.
  type(panel, kHarm + kRecRecTime, 30.0);
  type(panel, kHarm + kRecPretrigger, -9.0);
  type(panel, kRnd + kRecRecTime, 1.0);
  press(panel, kRecOK);
  // 2048 periods of 187.3 Hz are 10.934 s; 1 s is raised to one interval.
  const char *expectedFirst[] = {"10", "3", "4096", "1", "7"};
  for (int k = 0; k < 5; k++) EXPECT_EQ(stored(first[k]), expectedFirst[k]) << first[k];
  const char *kept2k[] = {"0.200000", "7", "7", "3.000000", "7", "7"};
  for (int k = 0; k < 6; k++) EXPECT_EQ(stored(second[k]), kept2k[k]) << second[k];
}

// A shipped template opened and confirmed on either generation keeps its
// pretriggers: the counts of the template are whole steps of both.
TEST_F(RecordingPanelTest, AShippedTemplateKeepsItsPretriggers) {
  struct Case {
    const char *file;
    int type;
  } cases[] = {{"ini7100.def", kInstrumentSecondGeneration}, {"ini7140.def", kInstrumentFirstGeneration},
               {"ini7140.def", kInstrumentVariant1D}, {"ini7100.def", kInstrumentFirstGeneration}};
  const char *keys[] = {"RmsPostTrig", "HarmPostTrig", "HarmPostTrig2k", "RundPTrig",
                        "RundPTrig2k", "XtPostTrig",   "TransPTrig"};
  for (const Case &c : cases) {
    std::string text = shipped(c.file);
    // The shipped text serves both as the definition and as its template, as for a file opened
    // with its own defaults.
    load(text, text);
    Property_SetCorvanTypeForSettings(c.type);
    std::vector<std::string> before;
    // The values read before opening are the reference, so new numbers in a shipped template need
    // no change here as long as they are whole steps.
    for (const char *k : keys) before.push_back(stored(k));
    int panel = open();
    press(panel, kRecOK);
    for (size_t k = 0; k < before.size(); k++) EXPECT_EQ(stored(keys[k]), before[k]) << c.file << " " << c.type << " " << keys[k];
  }
}

TEST_F(RecordingPanelTest, DefaultShowsTheDefaultDefinitionAndCancelKeepsTheOpenedOne) {
  // The template must be in place before read_def, since the default definition is read through
  // it. The opened definition is loaded after that and is the one that OK would write.
  useTemplateText(recordingTemplate());
  writeFile(file("default.def"), "NrOfMeans\r\n20\r\nMeanInterval\r\n1280\r\nXtHoldOff\r\n7.000000\r\n");
  ASSERT_EQ(read_def(file("default.def").c_str(), 0, 0, 1), 0);
  loadRec("NrOfMeans\n5\nMeanInterval\n640\nXtHoldOff\n3.000000\n", kInstrumentFirstGeneration);
  std::string before = written();
  int panel = open();
  EXPECT_NEAR(doubleValue(panel, kRms + kRecRecTime), 0.5, 1e-9);  // 5 x 100 ms
  type(panel, kRms + kRecRecTime, 2.0);
  press(panel, kRecDefault);
  // Default shows values from the other definition but has to leave buffer 0 current, the one
  // holding the opened definition.
  EXPECT_EQ(DefData_CurrentBuffer(), 0);
  // At 6400 samples/s the default's 1280 samples are 200 ms, against 100 ms for the opened 640.
  // The 2.0 s typed before is replaced too.
  EXPECT_NEAR(doubleValue(panel, kRms + kRecInterval), 200.0, 1e-9);
  EXPECT_NEAR(doubleValue(panel, kRms + kRecRecTime), 4.0, 1e-9);  // 20 x 200 ms
  EXPECT_EQ(intValue(panel, kRms + kRecCount), 20);
  EXPECT_NEAR(doubleValue(panel, kOsz + kRecHoldOff), 7.0, 1e-6);
  press(panel, kRecCancel);
  EXPECT_EQ(written(), before);
  // The reload took the default's hold-off although the user cancelled.
  EXPECT_FLOAT_EQ(RecModesPanel_HoldOffs().osz, 7.0f);
}

TEST_F(RecordingPanelTest, HoldOffTimesAreKeptBetweenOpenings) {
  // Both hold-off keys are taken out of the template, so the fields can only show what the panel
  // remembers or its fallback.
  loadRec("", kInstrumentFirstGeneration, {"XtHoldOff", "RundHoldOff"});
  int panel = open();
  EXPECT_NEAR(doubleValue(panel, kOsz + kRecHoldOff), 0.0, 1e-9) << "nothing held yet";
  EXPECT_NEAR(doubleValue(panel, kRnd + kRecHoldOff), 10.0, 1e-9) << "a missing RND hold-off is 10 s";
  type(panel, kOsz + kRecHoldOff, 7.5);
  type(panel, kRnd + kRecHoldOff, 12.0);
  press(panel, kRecOK);
  EXPECT_FALSE(present("XtHoldOff"));
  // Opened again on the same definition, which still has no hold-off keys. The waveform time of
  // 7.5 s comes back from memory, while the RND field starts again at 10 s although 12 s was
  // typed.
  panel = open();
  EXPECT_NEAR(doubleValue(panel, kOsz + kRecHoldOff), 7.5, 1e-6);
  EXPECT_NEAR(doubleValue(panel, kRnd + kRecHoldOff), 10.0, 1e-9);
  press(panel, kRecCancel);
  // A definition with the key shows its own.
  loadRec("XtHoldOff\n4.000000\n", kInstrumentFirstGeneration);
  // A stored key wins over the remembered time: 4 s is shown, not 7.5 s.
  panel = open();
  EXPECT_NEAR(doubleValue(panel, kOsz + kRecHoldOff), 4.0, 1e-6);
}

// ---- Field rules as they reach the stored keys.

TEST_F(RecordingPanelTest, IntervalGroupsSnapToWholeIntervalsAtFiftyHertz) {
  loadRec("nominalFreq\n50.000000\n", kInstrumentFirstGeneration);
  int panel = open();
  EXPECT_NEAR(doubleValue(panel, kRecOszSampleFreq), 6.4, 1e-9);
  // At 50 Hz the step is 64 samples at 6400/s, or 10 ms. An entry goes to the nearest step and to
  // at least one: 257 ms gives 26 steps, 1664 samples; 253 ms gives 25 steps, 1600 samples; 3 ms
  // gives one.
  struct Case {
    double typed, shownMs;
    int points;
  } averaging[] = {{3, 10, 64}, {257, 260, 1664}, {253, 250, 1600}, {250, 250, 1600}};
  for (const Case &c : averaging) {
    // The order of the rows matters: the last one leaves the interval at 250 ms, on which the RMS
    // checks further down depend, where 7.4 s / 0.25 s = 29.6 becomes 30 intervals.
    type(panel, kRms + kRecInterval, c.typed);
    EXPECT_NEAR(doubleValue(panel, kRms + kRecInterval), c.shownMs, 1e-9) << c.typed;
    EXPECT_EQ(intValue(panel, kRms + kRecIntervalPoints), c.points) << c.typed;
  }
  // Harmonics every 3 s: -7 s pretrigger is -6 s, two intervals.
  type(panel, kHarm + kRecPretrigger, -7.0);
  EXPECT_NEAR(doubleValue(panel, kHarm + kRecPretrigger), -6.0, 1e-9);
  EXPECT_EQ(intValue(panel, kHarm + kRecPretriggerPoints), -2);
  // A recording time below one interval is raised to one.
  type(panel, kHarm + kRecRecTime, 1.0);
  EXPECT_NEAR(doubleValue(panel, kHarm + kRecRecTime), 3.0, 1e-9);
  EXPECT_EQ(intValue(panel, kHarm + kRecCount), 1);
  // 30 RMS intervals of 250 ms: hold-off at least 0.2 x 7.5 s.
  type(panel, kRms + kRecRecTime, 7.4);
  EXPECT_NEAR(doubleValue(panel, kRms + kRecRecTime), 7.5, 1e-9);
  EXPECT_EQ(intValue(panel, kRms + kRecCount), 30);
  EXPECT_NEAR(minimum(panel, kRms + kRecHoldOff), 1.5, 1e-9);
  EXPECT_NEAR(doubleValue(panel, kRms + kRecHoldOff), 1.5, 1e-9) << "the hold-off is held at its minimum";
  press(panel, kRecOK);
  // The field shows -2 intervals while the key holds 2: for the interval groups a positive stored
  // count means before the trigger.
  EXPECT_EQ(stored("HarmPostTrig"), "2");
  EXPECT_EQ(stored("NrOfTvs"), "1");
  EXPECT_EQ(stored("MeanInterval"), "1600");
  EXPECT_EQ(stored("NrOfMeans"), "30");
  EXPECT_EQ(stored("RmsHoldOff"), "1.500000");
}

// Corrupt frequencies count as their defaults: nothing is divided by 0.
TEST_F(RecordingPanelTest, CorruptFrequenciesCountAsTheirDefaults) {
  // Zero, a negative value and an absurdly large one are all read as 50 Hz, which gives 6400
  // samples/s. The 640 samples are then 100 ms and three of them 0.3 s, and OK writes both counts
  // back unchanged.
  for (const char *hz : {"0.000000", "-60.000000", "1e30"}) {
    loadRec(std::string("nominalFreq\n") + hz + "\nMeanInterval\n640\nNrOfMeans\n3\n", kInstrumentFirstGeneration);
    int panel = open();
    EXPECT_NEAR(doubleValue(panel, kRecOszSampleFreq), 6.4, 1e-9) << hz;
    EXPECT_NEAR(doubleValue(panel, kRms + kRecInterval), 100.0, 1e-6) << hz;
    EXPECT_NEAR(doubleValue(panel, kRms + kRecRecTime), 0.3, 1e-6) << hz;
    press(panel, kRecOK);
    EXPECT_EQ(stored("MeanInterval"), "640") << hz;
    EXPECT_EQ(stored("NrOfMeans"), "3") << hz;
  }
  // So does a ripple-control frequency of 0 Hz count as 187.3 Hz.
  loadRec("RuMittfreq\n0.000000\n", kInstrumentFirstGeneration);
  int panel = open();
  EXPECT_NEAR(doubleValue(panel, kRnd + kRecInterval), 2048 / 187.3 * 1000.0, 1e-2);
  EXPECT_EQ(intValue(panel, kRnd + kRecIntervalPoints), 2048);
}

TEST_F(RecordingPanelTest, WaveformLengthsArePowersOfTwoSamples) {
  // The typed time times the rate fsn gives the raw length: 0.45 s is 2880 samples and goes down
  // to 2048, 0.5 s is 3200 and goes up to 4096. On the second generation 0.05 s is 512 samples,
  // which is raised to 1024.
  struct Case {
    int type;
    double typedS;
    int samples, fsn;
  } cases[] = {{kInstrumentFirstGeneration, 0.45, 2048, 6400},
               {kInstrumentFirstGeneration, 0.5, 4096, 6400},
               {kInstrumentSecondGeneration, 0.05, 1024, 10240}};
  for (const Case &c : cases) {
    loadRec("", c.type);
    int panel = open();
    type(panel, kOsz + kRecRecTime, c.typedS);
    EXPECT_EQ(intValue(panel, kOsz + kRecCount), c.samples) << c.typedS;
    EXPECT_NEAR(doubleValue(panel, kOsz + kRecRecTime), static_cast<double>(c.samples) / c.fsn, 1e-12);
    // The least hold-off is 3 s in every row, though the records last from 0.1 s to 0.64 s.
    EXPECT_NEAR(minimum(panel, kOsz + kRecHoldOff), 3.0, 1e-12);
    // One step of the increment reaches the next power of two.
    double step = 0;
    GetCtrlAttribute(panel, kOsz + kRecRecTime, ATTR_INCR_VALUE, &step);
    type(panel, kOsz + kRecRecTime, doubleValue(panel, kOsz + kRecRecTime) + step);
    EXPECT_EQ(intValue(panel, kOsz + kRecCount), 2 * c.samples);
    press(panel, kRecOK);
    EXPECT_EQ(stored("pointstodisc"), std::to_string(2 * c.samples));
  }
}

TEST_F(RecordingPanelTest, TransientRecordsAt1000KHz) {
  loadRec("", kInstrumentFirstGeneration);
  int panel = open();
  // Transient times are in milliseconds, so 100.0 at 1000 kHz is 100000 samples. The first
  // generation takes 65536 for it, the second, below, 131072.
  type(panel, kTrn + kRecRecTime, 100.0);
  EXPECT_EQ(intValue(panel, kTrn + kRecCount), 65536);
  EXPECT_NEAR(doubleValue(panel, kTrn + kRecRecTime), 65.536, 1e-9);
  press(panel, kRecCancel);

  loadRec("", kInstrumentSecondGeneration);
  panel = open();
  type(panel, kTrn + kRecRecTime, 100.0);
  EXPECT_EQ(intValue(panel, kTrn + kRecCount), 131072);
  EXPECT_NEAR(minimum(panel, kTrn + kRecHoldOff), 16.0, 1e-12);  // 131072 / 8000 rounded
  EXPECT_NEAR(doubleValue(panel, kTrn + kRecHoldOff), 16.0, 1e-12);
  // The pretrigger stays where the recorder still starts: 262112 samples.
  type(panel, kTrn + kRecPretrigger, 300.0);
  EXPECT_NEAR(doubleValue(panel, kTrn + kRecPretrigger), 262.112, 1e-9);
  EXPECT_EQ(intValue(panel, kTrn + kRecPretriggerPoints), 262112);
  type(panel, kTrn + kRecPretrigger, 0.05);  // 50 samples -> 64
  EXPECT_EQ(intValue(panel, kTrn + kRecPretriggerPoints), 64);
  // The limit is entered again, as the 64 samples just tested would otherwise be what is stored.
  type(panel, kTrn + kRecPretrigger, 300.0);
  press(panel, kRecOK);
  // Signs run the other way here than in the other groups: a transient pretrigger is positive in
  // the field and negative in its key.
  EXPECT_EQ(stored("TransPTrig"), "-262112");
  EXPECT_EQ(stored("NrofTrans"), "131072");
  EXPECT_EQ(stored("TransHoldOff"), "16.000000");
}

TEST_F(RecordingPanelTest, SecondGenerationIntervalLists) {
  loadRec("nominalFreq\n60.000000\n", kInstrumentSecondGeneration);
  int panel = open();
  EXPECT_EQ(visible(panel, kRms + kRecList), 1);
  EXPECT_EQ(visible(panel, kRms + kRecInterval), 0);
  EXPECT_EQ(listValues(panel, kRms + kRecList).size(), 2u);
  EXPECT_NEAR(listValues(panel, kRms + kRecList)[1], 16.666667, 1e-9);
  pick(panel, kRms + kRecList, 1);
  EXPECT_EQ(intValue(panel, kRms + kRecIntervalPoints), 171);  // 16.666667 ms x 10240/s + 0.5
  // Continuous RMS cannot average over cycles: the list holds 200 ms and 3 s,
  // and a selected 16.66 ms moves to 200 ms.
  type(panel, kRecContinuousRms, 1);
  EXPECT_EQ(listValues(panel, kRms + kRecList), (std::vector<double>{200, 3000}));
  EXPECT_NEAR(doubleValue(panel, kRms + kRecList), 200.0, 1e-12);
  // The interval field is hidden on this generation but still carries the value of the list, and
  // the points are worked out with it: 0.2 s x 10240/s = 2048.
  EXPECT_NEAR(doubleValue(panel, kRms + kRecInterval), 200.0, 1e-12);
  EXPECT_EQ(intValue(panel, kRms + kRecIntervalPoints), 2048);
  // Continuous RMS has no use for a trigger, so its pretrigger and hold-off disappear; the
  // harmonics group keeps its own.
  EXPECT_EQ(visible(panel, kRms + kRecPretrigger), 0);
  EXPECT_EQ(visible(panel, kRms + kRecHoldOff), 0);
  EXPECT_EQ(visible(panel, kHarm + kRecHoldOff), 1);
  press(panel, kRecOK);
  EXPECT_EQ(stored("MeanInterval"), "2048");
  EXPECT_EQ(stored("RecRmsCont"), "1");

  // At 55 Hz there are no averaging times: the stored one stays.
  loadRec("nominalFreq\n55.000000\nMeanInterval\n123\n", kInstrumentSecondGeneration);
  panel = open();
  // With an empty list there is no selection to store, so OK must leave MeanInterval at 123. The
  // harmonics list does not depend on the mains frequency and stays filled.
  EXPECT_TRUE(listValues(panel, kRms + kRecList).empty());
  EXPECT_EQ(listValues(panel, kHarm + kRecList), (std::vector<double>{200, 3000}));
  press(panel, kRecOK);
  EXPECT_EQ(stored("MeanInterval"), "123");
}

TEST_F(RecordingPanelTest, RippleControlIntervalsAreWholePeriods) {
  loadRec("RuMittfreq\n200.000000\n", kInstrumentFirstGeneration);
  int panel = open();
  EXPECT_NEAR(doubleValue(panel, kRnd + kRecInterval), 10240.0, 1e-6);  // 2048 periods of 5 ms
  // 1002.6 ms is 200.52 periods: 201 periods, 1005 ms.
  type(panel, kRnd + kRecInterval, 1002.6);
  EXPECT_NEAR(doubleValue(panel, kRnd + kRecInterval), 1005.0, 1e-6);
  EXPECT_EQ(intValue(panel, kRnd + kRecIntervalPoints), 201);
  type(panel, kRnd + kRecRecTime, 7.0);  // 6.965 intervals
  EXPECT_NEAR(doubleValue(panel, kRnd + kRecRecTime), 7.035, 1e-6);
  EXPECT_EQ(intValue(panel, kRnd + kRecCount), 7);
  press(panel, kRecOK);
  // The first generation stores the interval as a number of periods, 201, whereas RundInterval2k
  // holds seconds.
  EXPECT_EQ(stored("RundInterval"), "201");
  EXPECT_EQ(stored("NrofRund"), "7");
}

// 67109 intervals of 10 s pass 2^32 samples at 6400/s; the length is still
// what the definition says, held at the 12000 intervals the field allows.
TEST_F(RecordingPanelTest, LongRecordsOfLongIntervalsKeepTheirLength) {
  // 67109 x 64000 is 4294976000, which is 8704 above 2^32. A product kept in 32 bits would wrap to
  // those 8704 samples and show about 1.4 s instead of the limit of 12000 x 10 s.
  loadRec("MeanInterval\n64000\nNrOfMeans\n67109\n", kInstrumentFirstGeneration);
  int panel = open();
  EXPECT_NEAR(doubleValue(panel, kRms + kRecRecTime), 120000.0, 1e-6);
  EXPECT_EQ(intValue(panel, kRms + kRecCount), 12000);
}

// A shorter interval holds the recording time within its range first, so the
// count stored and the time shown agree.
TEST_F(RecordingPanelTest, AShorterIntervalKeepsCountAndTimeTogether) {
  loadRec("", kInstrumentFirstGeneration);
  int panel = open();
  type(panel, kRms + kRecRecTime, 1000.0);  // 10000 intervals of 100 ms
  EXPECT_EQ(intValue(panel, kRms + kRecCount), 10000);
  type(panel, kRms + kRecPretrigger, -1000.0);
  // Neither time is typed again: the new interval alone puts both out of range, as 1000 s would be
  // 100000 intervals of 10 ms. Each is cut to 12000 intervals, and the least hold-off follows as
  // 0.2 x 120 s.
  type(panel, kRms + kRecInterval, 10.0);  // at most 12000 intervals: 120 s
  EXPECT_NEAR(doubleValue(panel, kRms + kRecRecTime), 120.0, 1e-6);
  EXPECT_EQ(intValue(panel, kRms + kRecCount), 12000);
  EXPECT_NEAR(doubleValue(panel, kRms + kRecPretrigger), -120.0, 1e-6);
  EXPECT_EQ(intValue(panel, kRms + kRecPretriggerPoints), -12000);
  EXPECT_NEAR(minimum(panel, kRms + kRecHoldOff), 24.0, 1e-6);
}

TEST_F(RecordingPanelTest, IncrementsAndRangesFollowTheIntervals) {
  loadRec("RuMittfreq\n200.000000\nAbtastfreq\n500000\nNrofTrans\n4096\n", kInstrumentFirstGeneration);
  int panel = open();
  // With 200 ms set here, the RMS rows below are multiples of 0.2 s, up to 12000 x 0.2 s = 2400 s.
  type(panel, kRms + kRecInterval, 200.0);
  // One row per field. Transient rows are in milliseconds at 500 samples per millisecond: 262112
  // samples are 524.224, the increment of 2049 samples is 4.098, and the least recording time of
  // 0.002 is a single sample.
  struct Range {
    int control;
    double increment, minimum, maximum;  // NAN: not set by the rule
  } ranges[] = {
      {kRms + kRecInterval, 10.0, NAN, NAN},                 // 64 samples at 6400/s
      {kRms + kRecRecTime, 0.2, 0.2, 2400.0},                // 1 to 12000 intervals
      {kRms + kRecPretrigger, 0.2, -2400.0, 2400.0},
      {kHarm + kRecRecTime, 3.0, 3.0, 36000.0},
      {kHarm + kRecPretrigger, 3.0, -36000.0, 36000.0},
      {kRnd + kRecInterval, 5.0, NAN, NAN},                  // one period of 200 Hz
      {kRnd + kRecRecTime, 10.24, 10.24, 12288.0},           // 1 to 1200 intervals
      {kRnd + kRecPretrigger, 10.24, -12288.0, 12288.0},
      {kOsz + kRecPretrigger, 0.005, NAN, NAN},              // 32 samples
      {kTrn + kRecPretrigger, 0.064, 0.0, 524.224},          // 32 of 500000/s; 262112 samples
      {kTrn + kRecRecTime, 4.098, 0.002, 524.288},           // 4096 / 2 + 1 samples
      {kRecFreeMinutes, 1.0, 1.0, NAN},
  };
  for (const Range &r : ranges) {
    double v = 0;
    GetCtrlAttribute(panel, r.control, ATTR_INCR_VALUE, &v);
    // Times read from the definition are single precision.
    EXPECT_NEAR(v, r.increment, 1e-6) << r.control;
    // NAN marks a limit that is not checked; it has to be tested with isnan, because it compares
    // unequal even to itself.
    if (!std::isnan(r.minimum)) {
      EXPECT_NEAR(minimum(panel, r.control), r.minimum, 1e-6) << r.control;
    }
    if (!std::isnan(r.maximum)) {
      GetCtrlAttribute(panel, r.control, ATTR_MAX_VALUE, &v);
      EXPECT_NEAR(v, r.maximum, 1e-6) << r.control;
    }
  }
  // Entries beyond a range are held at its limit.
  type(panel, kRnd + kRecRecTime, 1e6);
  EXPECT_EQ(intValue(panel, kRnd + kRecCount), 1200);
  // The first generation's transient pretrigger has a lower limit of 0, so a negative entry ends
  // at 0 samples.
  type(panel, kTrn + kRecPretrigger, -5.0);
  EXPECT_EQ(intValue(panel, kTrn + kRecPretriggerPoints), 0);
}

// Enter moves on like Tab in every rule field but the lists, the two sample
// frequencies and the seconds.
TEST_F(RecordingPanelTest, EnterActsAsTabInTheRuleFields) {
  // The second generation is used because the interval lists and the seconds field are shown
  // there.
  loadRec("", kInstrumentSecondGeneration);
  int panel = open();
  struct Case {
    int control;
    bool movesOn;
  } cases[] = {
      {kRms + kRecPretrigger, true}, {kRms + kRecRecTime, true},  {kRms + kRecHoldOff, true},
      {kHarm + kRecRecTime, true},   {kRnd + kRecPretrigger, true}, {kRnd + kRecHoldOff, true},
      {kOsz + kRecPretrigger, true}, {kOsz + kRecRecTime, true},  {kOsz + kRecHoldOff, true},
      {kTrn + kRecPretrigger, true}, {kTrn + kRecRecTime, true},  {kTrn + kRecHoldOff, true},
      {kRecFreeMinutes, true},       {kRecFreeSeconds, false},    {kRecTrnSampleFreq, false},
      {kRms + kRecList, false},      {kHarm + kRecList, false},   {kRnd + kRecList, false},
  };
  for (const Case &c : cases) {
    // Each round sets the focus itself, so the outcome does not depend on where the last Enter
    // went.
    ASSERT_EQ(SetActiveCtrl(panel, c.control), 0) << c.control;
    ASSERT_EQ(cvi_input_key(panel, VAL_ENTER_VKEY), 0);
    cvi_test_run_until_idle();
    EXPECT_EQ(GetActiveCtrl(panel) != c.control, c.movesOn) << c.control;
  }
}

// ---- Display, picture, texts, keys.

TEST_F(RecordingPanelTest, PointsDisplayShowsTheStoredCounts) {
  loadRec("NrOfMeans\n10\nRmsPostTrig\n3\nXtPostTrig\n64\n", kInstrumentFirstGeneration);
  int panel = open();
  EXPECT_EQ(intValue(panel, kRecOptionTime), 1);
  EXPECT_EQ(visible(panel, kRms + kRecRecTime), 1);
  EXPECT_EQ(visible(panel, kRms + kRecCount), 0);
  EXPECT_EQ(textValue(panel, kRecUnitRmsRecTime), "15.014");
  EXPECT_EQ(textValue(panel, kRecUnitTrnRecTime), "15.018");
  press(panel, kRecOptionPoints);
  EXPECT_EQ(intValue(panel, kRecOptionTime), 0);
  EXPECT_EQ(intValue(panel, kRecOptionPoints), 1);
  EXPECT_EQ(visible(panel, kRms + kRecRecTime), 0);
  EXPECT_EQ(visible(panel, kRms + kRecCount), 1);
  // The hold-off has no points form. It stays visible with its time unit while the fields around
  // it change to counts.
  EXPECT_EQ(visible(panel, kRms + kRecHoldOff), 1);
  EXPECT_EQ(intValue(panel, kRms + kRecCount), 10);
  // The keys hold 3 and 64 as positive counts, and both fields show them negative, meaning before
  // the trigger.
  EXPECT_EQ(intValue(panel, kRms + kRecPretriggerPoints), -3);
  EXPECT_EQ(intValue(panel, kOsz + kRecPretriggerPoints), -64);
  EXPECT_EQ(textValue(panel, kRecUnitRmsRecTime), "15.019");
  EXPECT_EQ(textValue(panel, kRecUnitRmsHoldOff), "15.014");
  EXPECT_EQ(textValue(panel, kRecUnitTrnRecTime), "15.026");
  EXPECT_EQ(textValue(panel, kRecUnitMinutes), "15.026");
  // The unit text moves with the field on show: it stands 3 pixels to the right of the count
  // field's edge.
  int left = attribute(panel, kTrn + kRecCount, ATTR_LEFT) + attribute(panel, kTrn + kRecCount, ATTR_WIDTH) + 3;
  EXPECT_EQ(attribute(panel, kRecUnitTrnRecTime, ATTR_LEFT), left);
  press(panel, kRecOptionTime);
  EXPECT_EQ(visible(panel, kRms + kRecRecTime), 1);
  EXPECT_EQ(textValue(panel, kRecUnitMinutes), "15.016");
}

TEST_F(RecordingPanelTest, RecordingPictureFollowsTheFocusedGroup) {
  // XtPostTrig is negative here, so the waveform starts 2048 samples, 0.2 s, after the trigger,
  // and lasts 1024 samples, 0.1 s. For TransPTrig a negative value means the opposite, 64 samples
  // before the trigger.
  loadRec("NrOfMeans\n10\nRmsPostTrig\n3\npointstodisc\n1024\nXtPostTrig\n-2048\nTransPTrig\n-64\nNrofTrans\n1024\n",
          kInstrumentSecondGeneration);
  int panel = open();
  struct Case {
    int control, picture;
    const char *caption;
  } cases[] = {
      {kRms + kRecPretrigger, kRecPicPretrigger, "15.042"},   // 3 intervals before the trigger
      {kOsz + kRecRecTime, kRecPicLongDelay, "15.042"},       // starts 0.2 s after, lasts 0.1 s
      {kTrn + kRecPretrigger, kRecPicPretrigger, "15.042"},   // 64 samples before the trigger
      {kRecFreeMinutes, kRecPicContinuous, "15.050"},
  };
  for (const Case &c : cases) {
    // The focus event is posted straight to the control, since it is this event that chooses the
    // picture.
    cvi_input_post(panel, c.control, EVENT_GOT_FOCUS, 0, 0);
    cvi_test_run_until_idle();
    EXPECT_EQ(shownPicture(panel), c.picture) << c.control;
    EXPECT_EQ(textValue(panel, kRecPictureCaption), c.caption) << c.control;
  }
  AufzPanel_SetRecPic(panel, kRecOK);  // no group: no picture
  EXPECT_EQ(shownPicture(panel), kRecPicNone);
  EXPECT_EQ(textValue(panel, kRecPictureCaption), "15.042");
  // Ticking a box also brings up the picture of its group, without any focus event being posted.
  type(panel, kRecContinuousHarm, 1);
  EXPECT_EQ(shownPicture(panel), kRecPicContinuous);
  EXPECT_EQ(visible(panel, kHarm + kRecRecTime), 0);
  // The picture goes over to the RMS group, which is not continuous. With a pretrigger of 0 the
  // record starts at the trigger, and this counts as a plain delay, not as a pretrigger.
  type(panel, kRms + kRecPretrigger, 0.0);
  EXPECT_EQ(shownPicture(panel), kRecPicDelay);
}

TEST_F(RecordingPanelTest, MemoryTextsCountWhatFits) {
  // One-letter time units; every other text its own number.
  std::vector<std::string> lines = {"2.072\tw", "2.073\td", "2.074\th", "2.075\tm", "2.076\ts"};
  std::istringstream source(readFile(std::string(VELMORA_SOURCE_DIR) + "/message/msg_usa.txt"));
  std::string line;
  while (std::getline(source, line)) {
    std::string number = line.substr(0, line.find('\t'));
    // The prefix test leaves out every number that starts with 2.07, so the five unit letters set
    // above are not followed by a second text for the same number.
    if (!line.empty() && line[0] != '#' && number.rfind("2.07", 0) != 0) lines.push_back(number + "\t" + number);
  }
  useMessages(lines);
  Messages_ResetForTests();
  loadRec("mwMemory\n10485760\nNrOfMeans\n10\ntransMemory\n10485760\nNrofTrans\n1024\ntlMemory\n1048576\n"
          "TLinterval\n3600\n",
          kInstrumentFirstGeneration, {"rundMemory"});
  int panel = open();
  // 10 MiB of 76-byte values, 10 per record; 8 bytes per transient sample;
  // 6791 bytes per free interval of 3600 s: 555866 s.
  EXPECT_EQ(textValue(panel, kRms + kRecMemoryText), "13797 ");  // 10485760 / 760 = 13797.05
  EXPECT_EQ(textValue(panel, kTrn + kRecMemoryText), "1280 ");    // 10485760 / 8192
  // 1048576 / 6791 is about 154.4 intervals of one hour, which makes 6 days and 10 hours.
  EXPECT_EQ(textValue(panel, kRecFreeMemoryText), "6d 10h");
  EXPECT_EQ(textValue(panel, kRnd + kRecMemoryText), "") << "no memory, no estimate";
  // The estimate follows an entry at once: 20 values of 76 bytes are 1520 bytes per record. The
  // 6898.53 records appear as 6899, so the figure is rounded to the nearest and not cut down.
  type(panel, kRms + kRecRecTime, 2.0);  // 20 intervals of 100 ms
  EXPECT_EQ(textValue(panel, kRms + kRecMemoryText), "6899 ");  // 10485760 / 1520 = 6898.53
}

TEST_F(RecordingPanelTest, EnterMovesOnAndRunsTheRule) {
  loadRec("", kInstrumentFirstGeneration);
  int panel = open();
  SetActiveCtrl(panel, kHarm + kRecPretrigger);
  // The characters are typed without a commit, unlike in the type helper. Enter has to commit the
  // entry, run the rule that turns -7 s into -6 s, and move the focus.
  ASSERT_EQ(cvi_input_type(panel, "-7"), 0);
  ASSERT_EQ(cvi_input_key(panel, VAL_ENTER_VKEY), 0);
  cvi_test_run_until_idle();
  EXPECT_NEAR(doubleValue(panel, kHarm + kRecPretrigger), -6.0, 1e-9);
  EXPECT_EQ(intValue(panel, kHarm + kRecPretriggerPoints), -2);
  EXPECT_NE(GetActiveCtrl(panel), kHarm + kRecPretrigger) << "Enter went on like Tab";
}

// ---- The editor's buttons.

TEST_F(RecordingPanelTest, EditorButtonsOpenTheRecordingAndHardwarePanels) {
  loadRec("", kInstrumentFirstGeneration);
  // The callback is called directly with events other than a commit; none of them may open the
  // panel.
  for (int event : {EVENT_VAL_CHANGED, EVENT_GOT_FOCUS, EVENT_LEFT_CLICK})
    Setting_RecModePanel_Start(0, kEditorRecModePanel, event, nullptr, 0, 0);
  EXPECT_EQ(PanelCollection_ExistPanel("RECMODES"), 0);
  int editor = LoadPanel(0, "vlm695.uir", 14);
  ASSERT_GT(editor, 0);
  // The editor panel is loaded on its own here, so it has to be bound before its buttons are
  // pressed.
  SettingsEditorEntry_BindEditor(editor);
  press(editor, kEditorRecModePanel);
  int first = PanelCollection_ExistPanel("RECMODES");
  ASSERT_GT(first, 0);
  type(first, kRms + kRecRecTime, 5.0);
  // Pressed again: the panel opens afresh from the definition.
  press(editor, kEditorRecModePanel);
  int second = PanelCollection_ExistPanel("RECMODES");
  ASSERT_GT(second, 0);
  // 0.1 s is what the definition gives, so the 5 s typed into the first panel went with it.
  EXPECT_NEAR(doubleValue(second, kRms + kRecRecTime), 0.1, 1e-6);
  // The hardware button discards it unstored.
  ASSERT_EQ(cvi_input_commit(editor, kEditorHardwarePanel), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(PanelCollection_ExistPanel("RECMODES"), 0);
  EXPECT_GT(PanelCollection_ExistPanel("HWSETTING"), 0);
  // The stored count is still 0, although the panel showed it as one interval of 100 ms. Only OK
  // writes the adjusted count, and neither panel was confirmed.
  EXPECT_EQ(stored("NrOfMeans"), "0");
}

}  // namespace
