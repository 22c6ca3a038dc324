// What OK stores for the recording modes on each generation, read back as the
// definition file holds it.
#include <gtest/gtest.h>

#include <string>

#include "definition/def_registry.h"
#include "editors/recording_store.h"
#include "editors_fixture.h"

namespace {

// Starts from the shipped definition, given as both the definition and its template, so the keys a
// store writes to are already there and untouched ones still show their shipped values. The tests
// change a few fields of values(), pass them to RecModes_Store with an instrument type, and read
// the keys back as text. That way one test can check both what was written and what was left
// alone.
class RecordingStoreTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    std::string shipped = readFile(std::string(VELMORA_SOURCE_DIR) + "/config/ini7100.def");
    load(shipped, shipped);
  }
  // The counts differ between modes, so a value stored under another mode's key shows up.
  // Pretriggers change sign on the way into the file: -2 is stored as 2, and the positive
  // transient 262112 as -262112.
  static RecModeValues_t values() {
    RecModeValues_t v{};
    v.rmsPoints = 1600;
    v.rmsCount = 10;
    v.rmsPrePoints = -2;
    v.harmCount = 5;
    v.harmPrePoints = -3;
    v.harmIntervalMs = 3000;
    v.rndPoints = 4096;
    v.rndCount = 7;
    v.rndPrePoints = -4;
    // The two generations store this mode's interval differently: the first writes the 4096 points
    // to RundInterval, the second writes 200 ms as 0.200000 s to RundInterval2k.
    v.rndIntervalMs = 200;
    v.oszCount = 2048;
    v.oszPrePoints = -64;
    v.trnSampleFreqKHz = 1000;
    v.trnCount = 65536;
    v.trnPrePoints = 262112;
    v.freeMinutes = 0;
    v.freeSeconds = 30;
    v.rmsHoldOff = v.harmHoldOff = v.rndHoldOff = v.oszHoldOff = v.trnHoldOff = 3.0f;
    v.sampleFreqInUse = false;
    return v;
  }
};

TEST_F(RecordingStoreTest, FirstGenerationWritesItsOwnKeysOnly) {
  RecModes_Store(values(), 1);
  struct Key { const char *key, *value; } keys[] = {
      {"MeanInterval", "1600"}, {"NrOfMeans", "10"},  {"RmsPostTrig", "2"},        {"NrOfTvs", "5"},
      {"HarmPostTrig", "3"},    {"RundInterval", "4096"}, {"NrofRund", "7"},       {"RundPTrig", "4"},
      {"pointstodisc", "2048"}, {"XtPostTrig", "64"}, {"NrofTrans", "65536"},      {"TransPTrig", "-262112"},
      {"TLinterval", "60.000000"},  // 30 s raised to a minute
      // The second generation's keys keep the shipped values.
      {"NrOfHarm2k", "0"}, {"HarmPostTrig2k", "50"}, {"NrofRund2k", "0"}, {"RundPTrig2k", "10"},
      {"HarmInterval2k", "3.000000"}, {"RundInterval2k", "0.200000"},
  };
  for (const Key &k : keys) EXPECT_EQ(stored(k.key), k.value) << k.key;
  EXPECT_FALSE(present("Abtastfreq"));  // not added
}

TEST_F(RecordingStoreTest, SecondGenerationWritesTheKeysEndingIn2k) {
  RecModeValues_t v = values();
  v.freeMinutes = 0;
  // Below the shortest free interval of the second generation, so 5 s is stored as 10. The first
  // generation's minimum is a full minute.
  v.freeSeconds = 5;
  RecModes_Store(v, 4);
  struct Key { const char *key, *value; } keys[] = {
      {"HarmInterval2k", "3.000000"}, {"NrOfHarm2k", "5"}, {"HarmPostTrig2k", "3"},
      {"RundInterval2k", "0.200000"}, {"NrofRund2k", "7"}, {"RundPTrig2k", "4"},
      {"TLinterval", "10.000000"},
      // The first generation's counterparts keep the shipped values.
      {"NrOfTvs", "0"}, {"HarmPostTrig", "50"}, {"RundInterval", "2048"}, {"NrofRund", "0"}, {"RundPTrig", "10"},
  };
  for (const Key &k : keys) EXPECT_EQ(stored(k.key), k.value) << k.key;
  EXPECT_FALSE(present("NrOfRund2k"));
}

TEST_F(RecordingStoreTest, ContinuousRecordingClearsItsTriggerSwitches) {
  const char *rms[] = {"RmsTrigRmsOrNot", "XtTrigRmsOrNot", "TransTrigMwOrNot", "TimeTrigMwOrNot"};
  const char *harm[] = {"HarmTrigTvsOrNot", "TimeTrigTvsOrNot"};
  int one = 1;
  // All six switches start at 1, so a 0 read back later can only come from the store.
  for (const char *k : rms) put_int(k, 1, &one);
  for (const char *k : harm) put_int(k, 1, &one);
  RecModeValues_t v = values();
  // Continuous RMS clears its own four switches and leaves the two harmonic ones at 1; the second
  // store below, with harmonics continuous, clears those.
  v.continuousRms = 1;
  RecModes_Store(v, 4);
  EXPECT_EQ(stored("RecRmsCont"), "1");
  EXPECT_EQ(stored("RecHarmCont"), "0");
  for (const char *k : rms) EXPECT_EQ(stored(k), "0") << k;
  for (const char *k : harm) EXPECT_EQ(stored(k), "1") << k;
  v.continuousRms = 0;
  v.continuousHarm = 1;
  RecModes_Store(v, 4);
  for (const char *k : harm) EXPECT_EQ(stored(k), "0") << k;
}

TEST_F(RecordingStoreTest, SampleFrequencyWrittenWhereTheDefinitionHasIt) {
  std::string shipped = readFile(std::string(VELMORA_SOURCE_DIR) + "/config/ini7100.def");
  std::string withRate = shipped + "Abtastfreq\r\n500000\r\n";
  load("Abtastfreq\r\n500000\r\n", withRate);
  RecModeValues_t v = values();
  v.sampleFreqInUse = true;
  // The value is given in kHz and stored in Hz: 1000 becomes 1000000. The key must already be in
  // the definition, which is why it was added to both texts loaded above.
  RecModes_Store(v, 1);
  EXPECT_EQ(stored("Abtastfreq"), "1000000");
}

}  // namespace

namespace {

TEST_F(RecordingStoreTest, FreeIntervalOpensInMinutesAndSeconds) {
  struct Case { const char *stored; int type, minutes, seconds; } cases[] = {
      {"30", 1, 1, 0}, {"5", 4, 0, 10}, {"20", 4, 0, 20}, {"7200", 1, 120, 0}, {nullptr, 1, 60, 0},
  };
  std::string shipped = readFile(std::string(VELMORA_SOURCE_DIR) + "/config/ini7100.def");
  for (const Case &c : cases) {
    // For the missing key the template loses it as well, so no stored value can stand in and the
    // default of 60 minutes shows.
    load(c.stored ? std::string("TLinterval\r\n") + c.stored + "\r\n" : std::string(),
         c.stored ? shipped : templateWithout({"TLinterval"}));
    FreeIntervalOpen_t f = RecModes_LoadFreeInterval(c.type);
    EXPECT_EQ(f.minutes, c.minutes) << (c.stored ? c.stored : "missing");
    EXPECT_EQ(f.seconds, c.seconds) << (c.stored ? c.stored : "missing");
  }
  // Stored as the panel writes it, a float, and read back whole.
  load("TLinterval\r\n30\r\n", shipped);
  RecModeValues_t v = values();
  // freeSeconds is still 30 from values(), yet 60.000000 is stored: once there is a full minute,
  // the seconds are not added.
  v.freeMinutes = 1;
  RecModes_Store(v, 1);
  EXPECT_EQ(stored("TLinterval"), "60.000000");
  EXPECT_EQ(RecModes_LoadFreeInterval(1).minutes, 1);
}

}  // namespace
