// Field rules of the recording modes: snapped times and the counts stored for
// them, worked by hand at 50 Hz (6400 samples/s), 10240 samples/s and
// 1000 kHz; the transient pretrigger stays below what the recorder refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "definition/def_registry.h"
#include "definition/interval_rounding.h"
#include "editors/instrument_type.h"
#include "editors/recording_rules.h"
#include "editors_fixture.h"

namespace {

// Holds the recording settings steady around tests of rules that take times and rates as arguments
// but read the instrument generation from a global. The tests start on the first generation and
// call generation() before a rule whose limits depend on the type; most rules then answer with a
// snapped time, its count and a smallest hold-off. TearDown puts the saved settings back, so a
// type changed in one test does not reach the next.
class RecordingRulesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    saved_ = g_recordingSettings;
    generation(kInstrumentFirstGeneration);
  }
  void TearDown() override {
    g_recordingSettings = saved_;
    EditorTest::TearDown();
  }
  void generation(int type) { g_recordingSettings.deviceType = type; }
  RecordingSettings_t saved_{};
};

TEST_F(RecordingRulesTest, NominalSampleFrequencyByGeneration) {
  load("nominalFreq\r\n50\r\n");
  // Type 1 takes 128 samples per mains cycle, 50 x 128 = 6400, and type 2 does the same at 60 Hz
  // with 7680. Type 4 gives 10240 at 50 Hz.
  EXPECT_EQ(getNominalSampleFreq(1), 6400);
  EXPECT_EQ(getNominalSampleFreq(4), 10240);
  load("nominalFreq\r\n60\r\n");
  EXPECT_EQ(getNominalSampleFreq(2), 7680);
  load("nominalFreq\r\n16.7\r\n");
  EXPECT_EQ(getNominalSampleFreq(1), 2137);  // 2137.6 truncated
}

TEST_F(RecordingRulesTest, IntervalAveragingSnapsToHalfCycles) {
  const double step = 1000.0 * 64 / 6400;  // 10 ms
  // 253 ms is 25.3 steps and goes to 25, 257 goes to 26. 3 ms would round to no step and is raised
  // to one; the sign of -30 is dropped.
  struct Case { double ms, expectedS; } cases[] = {{253, 0.25}, {257, 0.26}, {250, 0.25}, {3, 0.01}, {-30, 0.03}};
  for (const Case &c : cases) EXPECT_NEAR(RecRule_Interval(c.ms, step), c.expectedS, 1e-12) << c.ms;
  EXPECT_EQ(convert_to_points(1, 0.25f, 6400, 0), 1600);
}

TEST_F(RecordingRulesTest, PretriggerAndRecordingTimeInWholeIntervals) {
  // -7.0 / 3.0 = -2.33 goes to -2 intervals, 7.6 / 3.0 = 2.53 to 3. A pretrigger keeps its sign,
  // unlike the recording time below.
  RecRuleResult_t pre = RecRule_Pretrigger(-7.0, 3.0);
  EXPECT_DOUBLE_EQ(pre.time, -6.0);
  EXPECT_EQ(pre.points, -2);  // stored negated: HarmPostTrig 2
  pre = RecRule_Pretrigger(7.6, 3.0);
  EXPECT_DOUBLE_EQ(pre.time, 9.0);
  EXPECT_EQ(pre.points, 3);

  RecRuleResult_t rec = RecRule_RecTime(1.0, 3.0);  // below one interval
  EXPECT_DOUBLE_EQ(rec.time, 3.0);
  EXPECT_EQ(rec.points, 1);
  EXPECT_DOUBLE_EQ(rec.holdOffMin, 1.0);
  // 31 / 3 = 10.33 goes to 10 intervals. The hold-off is a fifth of the snapped time, 6.0; for the
  // single interval above that would be 0.6, so the floor of 1.0 holds.
  rec = RecRule_RecTime(-31.0, 3.0);
  EXPECT_DOUBLE_EQ(rec.time, 30.0);
  EXPECT_EQ(rec.points, 10);
  EXPECT_DOUBLE_EQ(rec.holdOffMin, 6.0);
}

TEST_F(RecordingRulesTest, RoundToPowerOfTwo) {
  struct Case { int type; double value; int maxExp; double expected; } cases[] = {
      {1, 3000, 16, 2048}, {1, 3100, 16, 4096}, {1, 3072, 16, 2048}, {1, 5, 16, 32},
      {4, 5, 16, 1024},    {1, 1e9, 16, 65536}, {4, 1e9, 18, 262144},
  };
  // The switch lies at the middle of two powers, 3072 between 2048 and 4096, and the middle itself
  // goes down. Small values stop at 32 on type 1 and 1024 on type 4, large ones at 2 to the power
  // maxExp.
  for (const Case &c : cases) {
    generation(c.type);
    EXPECT_DOUBLE_EQ(RoundToPowerOfTwo(c.value, c.maxExp), c.expected) << c.type << " " << c.value;
  }
}

TEST_F(RecordingRulesTest, WaveformLengthsArePowersOfTwo) {
  struct Case { int type, fsn; double s; int samples; double holdOff; } cases[] = {
      {1, 6400, 0.45, 2048, 3.0}, {1, 6400, 0.5, 4096, 3.0}, {4, 10240, 0.05, 1024, 3.0}, {1, 2137, 100, 65536, 0.2 * 65536 / 2137},
  };
  // 0.45 s is 2880 samples, below 3072, and goes to 2048; 0.5 s is 3200 and goes to 4096. 512
  // samples are raised to 1024 on type 4, and 213700 are cut to 65536.
  for (const Case &c : cases) {
    generation(c.type);
    RecRuleResult_t r = RecRule_OszRecTime(c.s, c.fsn);
    EXPECT_EQ(r.points, c.samples) << c.s;
    EXPECT_DOUBLE_EQ(r.time, static_cast<double>(c.samples) / c.fsn);
    EXPECT_NEAR(r.holdOffMin, c.holdOff, 1e-9);
  }
  RecRuleResult_t pre = RecRule_OszPretrigger(-0.011, 6400);  // 70.4 samples -> 64
  EXPECT_EQ(pre.points, -64);
  EXPECT_DOUBLE_EQ(pre.time, -0.01);
}

TEST_F(RecordingRulesTest, TransientLengthsAndHoldOff) {
  // 100 ms at 1000 kHz are 100000 samples, nearer to 131072 than to 65536, but the first
  // generation ends at 65536. The second generation below takes the larger length, and its
  // hold-off doubles with it.
  RecRuleResult_t r = RecRule_TrnRecTime(100.0, 1000);
  EXPECT_EQ(r.points, 65536);
  EXPECT_NEAR(r.time, 65.536, 1e-9);
  EXPECT_DOUBLE_EQ(r.holdOffMin, 8.0);
  generation(kInstrumentSecondGeneration);
  r = RecRule_TrnRecTime(100.0, 1000);
  EXPECT_EQ(r.points, 131072);
  EXPECT_DOUBLE_EQ(r.holdOffMin, 16.0);
  r = RecRule_TrnRecTime(0.001, 1000);
  EXPECT_EQ(r.points, 1024);
  EXPECT_DOUBLE_EQ(r.holdOffMin, 3.0);
}

TEST_F(RecordingRulesTest, TransientPretriggerStaysWhereTheRecorderStarts) {
  // The recorder groups the pretrigger in fours and needs
  // pre / 4 + 0.5 < 65536; check every result against that directly.
  struct Case { double ms; int kHz; int samples; } cases[] = {
      {300, 1000, 262112}, {262.14, 1000, 262112}, {262.2, 1000, 262112}, {0.05, 1000, 64}, {-3, 1000, 0},
      {1e9, 1, 262112},
  };
  // Counts are multiples of 32, and 262112 = 8191 x 32 is the last that fits: 262112 / 4 + 0.5 =
  // 65528.5, while 262144 would give 65536.5. So 262140 samples come down to 262112 instead of
  // rounding up. 50 samples go to 64, and a negative time gives 0.
  for (const Case &c : cases) {
    RecRuleResult_t r = RecRule_TrnPretrigger(c.ms, c.kHz);
    EXPECT_EQ(r.points, c.samples) << c.ms;
    EXPECT_EQ(r.points % 32, 0);
    EXPECT_LT(r.points / 4.0 + 0.5, 65536.0);
    EXPECT_NEAR(r.time, 1000.0 * c.samples / (c.kHz * 1000.0), 1e-9);
  }
  EXPECT_NEAR(RecRule_TrnPretrigger(300, 1000).time, 262.112, 1e-9);
  FieldRange_t range = RecRange_TrnPretrigger(1000);
  EXPECT_NEAR(range.maximum, 262.112, 1e-9);
  EXPECT_NEAR(range.increment, 0.032, 1e-12);
  // A sample frequency of 0 kHz counts as the 1 kHz minimum: no division by 0.
  EXPECT_TRUE(std::isfinite(RecRule_TrnRecTime(10, 0).time));
  EXPECT_NEAR(RecRange_TrnPretrigger(0).maximum, 262112.0, 1e-6);
}

TEST_F(RecordingRulesTest, FreeIntervalMinutesAndSeconds) {
  // Minutes stepped down from 1: 0:30, 0:20, 0:10, which stays.
  FreeInterval_t f = RecRule_FreeMinutes(0, 0, 6400);
  // Packing both fields into one number checks them together: 0:30 reads 30, while a full minute
  // would read 100.
  EXPECT_EQ(f.minutes * 100 + f.seconds, 30);
  f = RecRule_FreeMinutes(-1, f.seconds, 6400);
  EXPECT_EQ(f.minutes * 100 + f.seconds, 20);
  f = RecRule_FreeMinutes(-1, f.seconds, 6400);
  EXPECT_EQ(f.minutes * 100 + f.seconds, 10);
  f = RecRule_FreeMinutes(-1, f.seconds, 6400);
  EXPECT_EQ(f.minutes * 100 + f.seconds, 10);
  EXPECT_EQ(f.points, 64000);

  struct Case { int m, s, em, es; } seconds[] = {
      {0, 40, 1, 0},  // up from 0:30
      {1, -10, 0, 30}, {3, -10, 2, 0}, {2, 10, 3, 0}, {0, 0, 0, 10}, {0, 24, 0, 20},
  };
  // Seconds exist only below one minute, as 10, 20 or 30. A step up from 0:30 lands on 1:00, a
  // step down from 1:00 on 0:30, and from 2:00 upwards a seconds step moves a whole minute.
  for (const Case &c : seconds) {
    FreeInterval_t r = RecRule_FreeSeconds(c.m, c.s, 6400);
    EXPECT_EQ(r.minutes, c.em) << c.m << ":" << c.s;
    EXPECT_EQ(r.seconds, c.es) << c.m << ":" << c.s;
    EXPECT_EQ(r.points, (60 * c.em + c.es) * 6400);
  }
}

TEST_F(RecordingRulesTest, IntervalListsOfTheSecondGeneration) {
  auto values = [](const std::vector<IntervalItem_t> &items) {
    std::vector<double> v;
    for (const IntervalItem_t &i : items) v.push_back(i.valueMs);
    return v;
  };
  EXPECT_EQ(values(RecList_RmsIntervals(50, false)), (std::vector<double>{10, 20}));
  EXPECT_EQ(values(RecList_RmsIntervals(60, true)), (std::vector<double>{200, 3000}));
  EXPECT_TRUE(RecList_RmsIntervals(55, false).empty());
  // An empty list has no nearest entry, so the result must be checked before it is used as an
  // index.
  EXPECT_EQ(RecList_Nearest({}, 16.66), -1);
  // Switching continuous RMS on moves a selected 16.66 ms to 200 ms.
  std::vector<IntervalItem_t> list = RecList_RmsIntervals(60, true);
  EXPECT_EQ(list[RecList_Nearest(list, 16.666667)].label, "200.00");
  list = RecList_RmsIntervals(60, false);
  // The label is cut, not rounded: a 60 Hz cycle of 16.667 ms reads 16.66.
  EXPECT_EQ(list[RecList_Nearest(list, 16.0)].label, "16.66");
  EXPECT_EQ(values(RecList_FixedIntervals()), (std::vector<double>{200, 3000}));
}

TEST_F(RecordingRulesTest, GroupRangesCoerce) {
  FieldRange_t rec = RecRange_GroupRecTime(3.0, 12000);
  EXPECT_DOUBLE_EQ(RecRange_Coerce(rec, 1.0), 3.0);
  EXPECT_DOUBLE_EQ(RecRange_Coerce(rec, 1e9), 36000.0);
  FieldRange_t pre = RecRange_GroupPretrigger(0.2, 1200);
  EXPECT_DOUBLE_EQ(RecRange_Coerce(pre, -1e9), -240.0);
  FieldRange_t osz = RecRange_OszRecTime(0.32, 6400);  // 2048 samples
  // The step is half of 2048 plus one sample. 2048 + 1024 = 3072 would round back to 2048, but
  // 3073 reaches 4096, and 2048 - 1025 = 1023 goes to 1024.
  EXPECT_NEAR(osz.increment, 1025.0 / 6400, 1e-12);
}

}  // namespace

namespace {

// The shipped pretriggers count before the trigger (the transient one stored
// negated) and the signalling record count has the one spelling the
// recorder's translation reads.
TEST_F(RecordingRulesTest, ShippedTemplatesHoldTheRecordingKeys) {
  struct Key { const char *key, *value; } keys[] = {
      {"HarmPostTrig", "50"}, {"HarmPostTrig2k", "50"}, {"RmsPostTrig", "50"}, {"RundPTrig", "10"},
      {"RundPTrig2k", "10"},  {"XtPostTrig", "205"},    {"TransPTrig", "-128"}, {"NrofRund2k", "0"},
      {"RundHoldOff", "10.000000"}, {"TransHoldOff", "10.000000"},
  };
  for (const char *name : {"ini7100.def", "ini7140.def"}) {
    std::string shipped = readFile(std::string(VELMORA_SOURCE_DIR) + "/config/" + name);
    load(shipped, shipped);
    for (const Key &k : keys) EXPECT_EQ(stored(k.key), k.value) << name << " " << k.key;
    // Key names are compared with their case, so this spelling counts as a different key from
    // NrofRund2k.
    EXPECT_FALSE(present("NrOfRund2k")) << name;
    float ripple = 0;
    ASSERT_EQ(get_float("RuMittfreq", 1, &ripple), 0);
    EXPECT_FLOAT_EQ(ripple, 187.3f);
  }
}

}  // namespace
