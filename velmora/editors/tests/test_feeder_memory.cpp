// The memory panel of the feeder measurement: conversions of the interval,
// the memory sizes and the period start, each field to its own key.
#include <gtest/gtest.h>

#include <cmath>

#include "cvi_userint.h"
#include "editors/feeder_memory.h"
#include "editors_fixture.h"

namespace {

// The panel handle is the global mempanelm4, which the OK and Cancel callbacks take as their
// panel. A test has to close the panel before it opens the next one.
class FeederMemoryTest : public EditorTest {
 protected:
  int open() {
    EXPECT_EQ(Memory_Panel_Proc_M4(), 0);
    EXPECT_GT(mempanelm4, 0);
    return mempanelm4;
  }
  void ok(int panel) { commit(MemPanClose_M4, panel, kMemM4OK); }
  // The user types seconds into the interval field.
  void typeInterval(int panel, double seconds) {
    // Setting a control from code raises no event, so the value-changed callback is called by
    // hand.
    SetCtrlVal(panel, kMemM4Interval, seconds);
    rundmeanintervm4(panel, kMemM4Interval, EVENT_VAL_CHANGED, nullptr, 0, 0);
  }
};

// The stored interval counts 32 units per mains period, so seconds are interval / (frequency *
// 32): 1600 / (50 * 32) is 1 and 480 / (60 * 32) is 0.25.
TEST_F(FeederMemoryTest, IntervalShownInSecondsOfTheStoredFrequency) {
  struct Case {
    const char *frequency, *interval;
    double seconds;
  } cases[] = {{"50", "1600", 1.0}, {"60", "1920", 1.0}, {"50", "320", 0.2}, {"60", "480", 0.25}};
  for (const Case &c : cases) {
    load(std::string("nominalFreq\r\n") + c.frequency + "\r\nMeanInterval\r\n" + c.interval + "\r\n");
    int panel = open();
    EXPECT_NEAR(doubleValue(panel, kMemM4Interval), c.seconds, 1e-9) << c.frequency << " " << c.interval;
    commit(MemPanCancel_M4, panel, kMemM4Cancel);
  }
}

// Typed values are rounded to two decimals and held at 0.01 or more, so zero and negative input
// both end as 0.01, while 1.234 becomes 1.23 and 1.236 becomes 1.24.
TEST_F(FeederMemoryTest, TypedIntervalsAreRoundedToHundredths) {
  load("");
  int panel = open();
  struct Case {
    double typed, shown;
  } cases[] = {{0.005, 0.01}, {0.0, 0.01}, {-1.0, 0.01}, {0.2, 0.2}, {1.234, 1.23}, {1.236, 1.24}};
  for (const Case &c : cases) {
    typeInterval(panel, c.typed);
    EXPECT_NEAR(doubleValue(panel, kMemM4Interval), c.shown, 1e-9) << c.typed;
  }
  typeInterval(panel, 0.2);
  ok(panel);
  // 0.2 s times 50 Hz times 32 gives 320.
  EXPECT_EQ(stored("MeanInterval"), "320");
}

// The seconds on the panel are what is kept: 1600 at 50 Hz is 1 s, and 1 s at the newly entered 60
// Hz is 1 * 60 * 32 = 1920.
TEST_F(FeederMemoryTest, IntervalStoredWithTheFrequencyEnteredHere) {
  load("nominalFreq\r\n50\r\nMeanInterval\r\n1600\r\n");
  int panel = open();
  SetCtrlVal(panel, kMemM4Frequency, 60);
  ok(panel);
  EXPECT_EQ(stored("nominalFreq"), "60");
  EXPECT_EQ(stored("MeanInterval"), "1920");
}

// Bytes are divided by 1048576 and the remainder is dropped, so 10485761 shows as 10 and is stored
// back as 10485760. The largest signed 32-bit number is one byte short of 2048 MiB and shows as
// 2047.
TEST_F(FeederMemoryTest, MemorySizesInMebibytes) {
  load("mwMemory\r\n10485761\r\ncutMemory\r\n2147483647\r\n");
  int panel = open();
  EXPECT_EQ(intValue(panel, kMemM4MwMemory), 10);
  EXPECT_EQ(intValue(panel, kMemM4CutMemory), 2047);
  ok(panel);
  EXPECT_EQ(stored("mwMemory"), "10485760");
  EXPECT_EQ(stored("cutMemory"), std::to_string(2047LL * 1048576));
}

// 2048 MiB would be 2147483648 bytes, one more than a signed 32-bit number holds, so 3000 is cut
// to 2047; a negative size becomes 0.
TEST_F(FeederMemoryTest, TypedSizeIsHeldBelow2048MiB) {
  load("");
  int panel = open();
  SetCtrlVal(panel, kMemM4MwMemory, 3000);
  SetCtrlVal(panel, kMemM4CutMemory, -5);
  ok(panel);
  EXPECT_EQ(stored("mwMemory"), std::to_string(2047LL * 1048576));
  EXPECT_EQ(stored("cutMemory"), "0");
}

TEST_F(FeederMemoryTest, EveryFieldWritesItsOwnKeyAndComesBack) {
  load("");
  int panel = open();
  struct Field {
    int control;
    double value;
    const char *key, *expected;
  } fields[] = {
      {kMemM4Voltage, 400.0, "nominalVoltage", "400.000000"},
      {kMemM4Overvoltage, 111.5, "Overvoltage", "111.500000"},
      {kMemM4Interruption, 2.25, "VInterruption", "2.250000"},
      {kMemM4Dip, 85.0, "VFall", "85.000000"},
      {kMemM4ShortInterruption, 170.0, "ShortVintrlim", "170.000000"},
  };
  // The values differ from field to field, so two keys swapped on storing or loading would show up
  // in the checks.
  for (const Field &f : fields) SetCtrlVal(panel, f.control, f.value);
  SetCtrlVal(panel, kMemM4MwManagement, 1);
  SetCtrlVal(panel, kMemM4CutManagement, 0);
  SetCtrlVal(panel, kMemM4MwMemory, 7);
  SetCtrlVal(panel, kMemM4CutMemory, 9);
  ok(panel);
  for (const Field &f : fields) EXPECT_EQ(stored(f.key), f.expected) << f.key;
  EXPECT_EQ(stored("mwMemoryManagement"), "1");
  EXPECT_EQ(stored("cutMemoryManagement"), "0");
  EXPECT_EQ(stored("mwMemory"), std::to_string(7 * 1048576));
  EXPECT_EQ(stored("cutMemory"), std::to_string(9 * 1048576));
  // The second opening reads the definition just written, which checks loading against storing.
  panel = open();
  for (const Field &f : fields) EXPECT_DOUBLE_EQ(doubleValue(panel, f.control), f.value) << f.key;
  EXPECT_EQ(intValue(panel, kMemM4MwManagement), 1);
  EXPECT_EQ(intValue(panel, kMemM4MwMemory), 7);
  EXPECT_EQ(intValue(panel, kMemM4CutMemory), 9);
}

// Without their keys, the fields fall back to 50 Hz and limits of 110, 1, 90 and 180. The interval
// uses that fallback frequency too: 3200 / (50 * 32) is 2 s.
TEST_F(FeederMemoryTest, MissingThresholdsAndFrequencyShowTheUsualLimits) {
  load("MeanInterval\r\n3200\r\n",
       templateWithout({"nominalFreq", "Overvoltage", "VInterruption", "VFall", "ShortVintrlim"}));
  int panel = open();
  EXPECT_EQ(intValue(panel, kMemM4Frequency), 50);
  EXPECT_DOUBLE_EQ(doubleValue(panel, kMemM4Overvoltage), 110.0);
  EXPECT_DOUBLE_EQ(doubleValue(panel, kMemM4Interruption), 1.0);
  EXPECT_DOUBLE_EQ(doubleValue(panel, kMemM4Dip), 90.0);
  EXPECT_DOUBLE_EQ(doubleValue(panel, kMemM4ShortInterruption), 180.0);
  EXPECT_NEAR(doubleValue(panel, kMemM4Interval), 2.0, 1e-9);
  ok(panel);
  EXPECT_FALSE(present("Overvoltage"));  // storing adds no key
}

// The date controls are hidden but still hold the stored day, which OK combines with the visible
// time. Moving the hour from 8 to 9 therefore adds exactly 3600 seconds. The hour shown depends on
// the time zone that the base fixture pins.
TEST_F(FeederMemoryTest, PeriodStartCarriedThroughTheHiddenDate) {
  // 2006-03-01 08:00:00 UTC in Unix seconds, the usual offset to 1900.
  load("MeasPeriodStart\r\n1141200000\r\n");
  int panel = open();
  EXPECT_EQ(intValue(panel, kMemM4Hour), 8);
  EXPECT_EQ(intValue(panel, kMemM4Hour + 1), 0);
  EXPECT_EQ(attribute(panel, kMemM4Year, ATTR_VISIBLE), 0);
  EXPECT_EQ(attribute(panel, kMemM4Year + 2, ATTR_VISIBLE), 0);
  EXPECT_EQ(attribute(panel, kMemM4Hour, ATTR_VISIBLE), 1);
  ok(panel);
  EXPECT_EQ(stored("MeasPeriodStart"), "1141200000");
  panel = open();
  SetCtrlVal(panel, kMemM4Hour, 9);
  ok(panel);
  EXPECT_EQ(stored("MeasPeriodStart"), "1141203600");
}

TEST_F(FeederMemoryTest, CancelStoresNothing) {
  load("mwMemory\r\n10485760\r\n");
  std::string before = written();
  int panel = open();
  SetCtrlVal(panel, kMemM4MwMemory, 1);
  SetCtrlVal(panel, kMemM4Hour, 3);
  commit(MemPanCancel_M4, panel, kMemM4Cancel);
  EXPECT_EQ(written(), before);
  EXPECT_EQ(mempanelm4, 0);
}

}  // namespace
