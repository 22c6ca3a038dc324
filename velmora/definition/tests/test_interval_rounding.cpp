// Interval rounding: closed forms of the snapping and the sample counts.
#include <gtest/gtest.h>

#include "definition/def_registry.h"
#include "definition/interval_rounding.h"
#include "definition_fixture.h"

TEST(IntervalRounding, FindIntegerMultiple) {
  struct Case {
    double value, step;
    int direction;
    double expected;
  };
  // Direction 1 rounds up, -1 down and 0 to the nearest multiple. Ties go towards plus infinity:
  // 8.75 is 3.5 steps and becomes 10, while -8.75 becomes -7.5.
  const Case cases[] = {
      {7.5, 2.5, 1, 7.5}, {7.6, 2.5, 1, 10}, {7.6, 2.5, -1, 7.5}, {8.75, 2.5, 0, 10},
      {8.7, 2.5, 0, 7.5}, {-8.75, 2.5, 0, -7.5}, {7201, 7200, 1, 14400}, {7201, 7200, -1, 7200},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(FindIntegerMultiple(c.value, c.step, c.direction), c.expected) << c.value << " " << c.direction;
}

TEST(IntervalRounding, ConvertToPoints) {
  EXPECT_EQ(convert_to_points(1, 0.25f, 6400, 0), 1600);
  EXPECT_EQ(convert_to_points(1, 600, 3, 1), 200);
  // 600 * 6400 / 19200 = 200.
  EXPECT_EQ(convert_to_points(3 * 6400, 600, 6400, 0), 200);
}

TEST_F(DefinitionTest, GetConvertInt) {
  install(0, {{"MeanInterval", {"600"}}, {"Bad", {"abc"}}});
  int value = 5;
  float seconds = 0;
  // The key is absent, so the default 2048 is stored, and the seconds follow from it: 2048 / 187.3
  // is about 10.93.
  EXPECT_EQ(get_convert_int("RundInterval", 1, &value, &seconds, 187.3f, 2048, 1), 2);
  EXPECT_EQ(value, 2048);
  EXPECT_NEAR(seconds, 2048 / 187.3, 1e-4);
  value = 77;
  EXPECT_EQ(get_convert_int("Bad", 1, &value, &seconds, 1.0f, 2048, 1), 1);
  // A value that is no number leaves the caller's 77 alone; the default applies only to a missing
  // key.
  EXPECT_EQ(value, 77);
  // The last argument multiplies only the seconds, 600 * 2 / 6400 = 0.1875; the value stays 600.
  EXPECT_EQ(get_convert_int("MeanInterval", 1, &value, &seconds, 6400.0f, 0, 2), 0);
  EXPECT_EQ(value, 600);
  EXPECT_FLOAT_EQ(seconds, 1200 / 6400.0f);
}
