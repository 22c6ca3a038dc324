// Time labels of the x axis: absolute clock times in the class of the span
// (expected times and texts from Python's calendar and strftime), relative
// times in the unit of the span.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph/axis_labels.h"
#include "graph/time_labels.h"
#include "shell/tests/service_doubles.h"

namespace {

// A definition of the recorders that keep UTC: it has "MeasureVersion".
int gmt_definition(const char *key, int, int *values) {
  if (std::string(key) != "MeasureVersion") return 2;
  values[0] = 1;
  return 0;
}

using Texts = std::vector<std::string>;

class TimeLabelsTest : public GraphAxesTest {
 protected:
  void SetUp() override {
    GraphAxesTest::SetUp();
    // A zone far from UTC: the definition's "MeasureVersion" asks for GMT,
    // so labels must not move with it.
    setenv("TZ", "XYZ-5", 1);
    tzset();
    Standins_SetDefinitionLookup(gmt_definition);
  }
  void TearDown() override {
    setenv("TZ", "UTC", 1);
    tzset();
    GraphAxesTest::TearDown();
  }
  static double time_of(const std::string &date) {
    std::vector<std::string> out = graph_python("label_times.py", "'" + date + "'");
    return out.size() == 1 ? std::strtod(out[0].c_str(), nullptr) : -1;
  }
  // Python's texts of the times start, start + step, ... (count of them).
  static Texts texts_of(const std::string &format, double start, double step, int count) {
    std::string args = "-f '" + format + "'";
    for (int k = 0; k < count; k++) args += " " + std::to_string(static_cast<long long>(start + k * step));
    return graph_python("label_times.py", args);
  }
  // The axis spans the label range, as the axis set-up leaves it before it labels.
  void labelAbsolute(double start, double low, double high) {
    SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, low, high);
    label_strings(panel, graph, diagram, record, (high - low) / 10, low, high, VAL_XAXIS, kLabelsAbsoluteTime, 1, start,
                  high - low, 0, 10);
  }
};

TEST_F(TimeLabelsTest, SixHoursOnTheHalfHours) {
  double start = time_of("2024-03-05 01:40:00");
  double cut = time_of("2024-03-05 01:00:00");
  ASSERT_GT(start, 0);
  labelAbsolute(start, 0, 21600);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.200");
  // 01:00 and 01:30 lie before the axis and 08:00 after it: inserted, not visible.
  Texts expected = texts_of("%H:%M", cut, 1800, 15);
  EXPECT_EQ(expected.front(), "01:00");
  EXPECT_EQ(expected.back(), "08:00");
  EXPECT_EQ(texts(VAL_XAXIS), expected);
  std::vector<double> at = values(VAL_XAXIS);
  ASSERT_EQ(at.size(), 15u);
  EXPECT_DOUBLE_EQ(at[2], 1200) << "02:00 is 20 minutes into the axis";
  for (size_t k = 0; k < at.size(); k++) EXPECT_DOUBLE_EQ(at[k], cut + 1800.0 * k - start);
  EXPECT_EQ(lines(record->x_grid_plots).size(), 15u);
}

TEST_F(TimeLabelsTest, OlderDefinitionsLabelInLocalTime) {
  Standins_SetDefinitionLookup(nullptr);
  double start = time_of("2024-03-05 01:40:00");
  double cut = time_of("2024-03-05 01:00:00");
  labelAbsolute(start, 0, 21600);
  // The zone is five hours ahead: 06:40 local, labels on its half hours.
  Texts expected = texts_of("%H:%M", cut + 5 * 3600, 1800, 15);
  EXPECT_EQ(expected.front(), "06:00");
  EXPECT_EQ(texts(VAL_XAXIS), expected);
  EXPECT_DOUBLE_EQ(values(VAL_XAXIS)[2], 1200);

  ClearAxisItems(panel, graph, VAL_XAXIS);
  double feb29 = time_of("2024-02-29 00:00:00");
  labelAbsolute(start, 0, 864000);
  EXPECT_EQ(texts(VAL_XAXIS)[0], "29.02") << "local midnight";
  EXPECT_DOUBLE_EQ(values(VAL_XAXIS)[0], feb29 - 5 * 3600 - start);
}

TEST_F(TimeLabelsTest, TenDaysFromTheLastDayOfTheMonthBefore) {
  double start = time_of("2024-03-05 01:40:00");
  double feb29 = time_of("2024-02-29 00:00:00");
  labelAbsolute(start, 0, 864000);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.202");
  // Daily dates from 29 February until the first midnight after the axis (16 March).
  Texts expected = texts_of("%d.%m", feb29, 86400, 17);
  EXPECT_EQ(expected.front(), "29.02");
  EXPECT_EQ(expected.back(), "16.03");
  EXPECT_EQ(texts(VAL_XAXIS), expected);
  EXPECT_DOUBLE_EQ(values(VAL_XAXIS)[0], feb29 - start);
}

// Thirty days take the table's two-day step on a plot wide enough for its
// dates; on this one (below 690 pixels) the dates would stand less than 46
// pixels apart ("  02.03" is 38 pixels wide, and a gap of 8): the table's
// next step, a week, from the last day of the month before.
TEST_F(TimeLabelsTest, ThirtyDaysEveryTwoDaysOrWeeklyOnANarrowPlot) {
  double start = time_of("2024-03-05 01:40:00");
  double feb29 = time_of("2024-02-29 00:00:00");
  double end = start + 2592000;
  EXPECT_EQ(time_label_step(2592000 / 10.0), 172800);
  ASSERT_LT(plotAreaWidth(), 690);
  labelAbsolute(start, 0, 2592000);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.202");
  int count = static_cast<int>(std::floor((end - feb29) / 604800)) + 2;
  Texts expected = texts_of("%d.%m", feb29, 604800, count);
  EXPECT_EQ(expected[1], "07.03");
  EXPECT_EQ(texts(VAL_XAXIS), expected);
  // Twice as wide, the plot shows every second day.
  SetCtrlAttribute(panel, graph, ATTR_WIDTH, 2 * 720);
  ClearAxisItems(panel, graph, VAL_XAXIS);
  labelAbsolute(start, 0, 2592000);
  expected = texts_of("%d.%m", feb29, 172800, static_cast<int>(std::floor((end - feb29) / 172800)) + 2);
  EXPECT_EQ(texts(VAL_XAXIS), expected);
}

TEST_F(TimeLabelsTest, SecondsAndMillisecondsBelowTwentySeconds) {
  double start = time_of("2024-03-05 01:40:00");
  labelAbsolute(start, 0, 12);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.198");
  Texts expected;
  for (int s = 1; s <= 12; s++) expected.push_back((s < 10 ? "0" : "") + std::to_string(s) + ":000");
  EXPECT_EQ(texts(VAL_XAXIS), expected);

  ClearAxisItems(panel, graph, VAL_XAXIS);
  labelAbsolute(start + 7.010, 0, 0.6);
  // Every 50 ms from 07.050 until the first label not before 07.610.
  expected.clear();
  for (int ms = 50; ms <= 650; ms += 50) expected.push_back("07:" + std::string(ms < 100 ? "0" : "") + std::to_string(ms));
  EXPECT_EQ(texts(VAL_XAXIS), expected);
  EXPECT_EQ(texts(VAL_XAXIS)[4], "07:250");
  EXPECT_NEAR(values(VAL_XAXIS)[0], 0.04, 1e-5);
}

// The caption names what the labels show: an hour of the evaluation window
// is labelled with clock times on whole five minutes, never minutes:seconds
// that wrap at the full hour.
TEST_F(TimeLabelsTest, AnHourAcrossTheFullHourShowsClockTimes) {
  double start = time_of("2026-01-05 00:20:00");
  labelAbsolute(start, 0, 3599);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.200");
  // From the cut at midnight (before the axis: inserted, not visible) on.
  Texts t = texts(VAL_XAXIS);
  ASSERT_EQ(t.size(), 17u);
  EXPECT_EQ(t[0], "05.01");
  EXPECT_EQ(t[4], "00:20");
  EXPECT_EQ(t[12], "01:00");
  EXPECT_EQ(t[16], "01:20");

  // Ten minutes across midnight: every minute, the date at midnight.
  ClearAxisItems(panel, graph, VAL_XAXIS);
  labelAbsolute(time_of("2026-01-04 23:55:00"), 0, 600);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.200");
  // From the hour's cut at 23:00 (not visible) to 00:05.
  Texts ten = texts(VAL_XAXIS);
  ASSERT_EQ(ten.size(), 66u);
  Texts shown(ten.begin() + 55, ten.end());
  Texts expected = {"23:55", "23:56", "23:57", "23:58", "23:59", "05.01", "00:01", "00:02", "00:03", "00:04", "00:05"};
  EXPECT_EQ(shown, expected);
}

// A day from 06:00 to 06:00 ticks every two hours and shows the date where
// it passes midnight; a week ticks twice a day with the dates at midnight.
TEST_F(TimeLabelsTest, ADayAndAWeekShowTheDateAtMidnight) {
  double start = time_of("2026-12-16 06:00:00");
  labelAbsolute(start, 0, 86400);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.200");
  Texts expected = {"16.12", "02:00", "04:00", "06:00", "08:00", "10:00", "12:00", "14:00",
                    "16:00", "18:00", "20:00", "22:00", "17.12", "02:00", "04:00", "06:00"};
  EXPECT_EQ(texts(VAL_XAXIS), expected);

  ClearAxisItems(panel, graph, VAL_XAXIS);
  labelAbsolute(start, 0, 7 * 86400);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.200");
  Texts week = texts(VAL_XAXIS);
  ASSERT_GE(week.size(), 14u);
  EXPECT_EQ(week[0], "16.12");
  EXPECT_EQ(week[1], "12:00");
  EXPECT_EQ(week[2], "17.12");
  EXPECT_EQ(week[14], "23.12");
}

TEST_F(TimeLabelsTest, ClassAndStepTables) {
  struct ClassCase {
    double span, step;
    int labelClass;
  } classes[] = {{19.9, 2, 1}, {20, 0.5, 1}, {20, 2, 2}, {600, 60, 3}, {3599, 300, 3},
                 {86400, 7200, 3}, {604800, 43200, 3}, {864000, 86400, 5}, {2592000, 172800, 5}};
  for (const ClassCase &c : classes) EXPECT_EQ(time_label_class(c.span, c.step), c.labelClass) << c.span;
  struct StepCase {
    double z, step;
  } steps[] = {{0.06, 0.05}, {1.2, 1},      {49, 50},       {50, 60},         {89, 60},     {2160, 1800},
               {3240, 3600}, {86400, 86400}, {259200, 172800}, {432000, 604800}, {1e7, 604800}};
  for (const StepCase &c : steps) EXPECT_NEAR(time_label_step(c.z), c.step, c.step * 1e-12) << c.z;
}

TEST_F(TimeLabelsTest, RelativeUnitsBySpan) {
  struct Case {
    double span;
    int index;
    double factor;
    const char *caption;
  } cases[] = {
      {90, 4, 1, "M5.204 [M5.206]"},        {150, 5, 60, "M5.204 [M5.207]"},  {2, 4, 1, "M5.204 [M5.206]"},
      {1.9, 3, 0.001, "M5.204 [M5.205]"},   {1e-6, 1, 1e-9, "M5.204 [ns]"},   {0.001, 2, 1e-6, "M5.204 [us]"},
      {7200, 6, 3600, "M5.204 [M5.208]"},   {172800, 7, 86400, "M5.204 [M5.209]"},
  };
  for (const Case &c : cases) {
    double factor = 0;
    int index = 0;
    EXPECT_EQ(time_units(panel, c.span, 0, 1, &factor, &index), 0);
    EXPECT_EQ(index, c.index) << c.span;
    EXPECT_EQ(factor, c.factor) << c.span;
    EXPECT_EQ(caption(ATTR_XNAME), c.caption) << c.span;
  }
  diagram->file_type_kind = 4;
  double factor = 0;
  int index = 0;
  time_units(panel, 90, 0, 1, &factor, &index);
  EXPECT_EQ(caption(ATTR_XNAME), "M5.203 [M5.206]") << "event diagrams take their own name";
}

TEST_F(TimeLabelsTest, RelativeLabelsInMinutes) {
  label_strings(panel, graph, diagram, record, 15, 0, 150, VAL_XAXIS, kLabelsRelativeTime, 1, 0, 150, 0, 10);
  EXPECT_EQ(diagram->x_time_unit, 5);
  EXPECT_EQ(diagram->x_time_divisor, 60);
  EXPECT_EQ(diagram->x_fraction_flag, 1);
  Texts t = texts(VAL_XAXIS);
  std::vector<double> at = values(VAL_XAXIS);
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[0], "0.0");
  for (size_t i = 0; i < t.size(); i++) EXPECT_NEAR(at[i], std::strtod(t[i].c_str(), nullptr) * 60, 1e-9) << t[i];
  // A step of 0.1, 0.2 or 0.5 minutes from 0 to at least 2.5.
  double step = diagram->x_label_step;
  EXPECT_TRUE(std::fabs(step - 0.1) < 1e-12 || std::fabs(step - 0.2) < 1e-12 || std::fabs(step - 0.5) < 1e-12);
  EXPECT_GT(at.back() + step * 60, 150) << "the next label would lie beyond the range";
}

}  // namespace
