// Time axes of a graph whose x values are seconds since 1900 (the transfer
// panel and the evaluation window): the label texts read back from the
// model are clock times on whole minutes or hours, or dates, as the span
// asks, with the date where the span passes midnight. Universal time keeps
// the expectations independent of the machine's zone.
#include <ctime>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_test_fixture.h"
#include "cvi_timebase.h"

namespace {

// Seconds since 1900 of a universal time "YYYY-MM-DD HH:MM:SS".
double utc(const char *text) {
  struct tm t {};
  strptime(text, "%Y-%m-%d %H:%M:%S", &t);
  return static_cast<double>(timegm(&t)) + CVI_UNIX_EPOCH_OFFSET;
}

class TimeAxisTest : public UiTest {
 protected:
  int panel = 0, graph = 0;
  void SetUp() override {
    UiTest::SetUp();
    panel = NewPanel(0, "time axis", 0, 0, 400, 900);
    graph = NewCtrl(panel, CTRL_GRAPH, "", 20, 20);
    ASSERT_GT(graph, 0);
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, 800);
    SetCtrlAttribute(panel, graph, ATTR_HEIGHT, 200);
    SetCtrlAttribute(panel, graph, ATTR_XDIVISIONS, 10);
    ASSERT_EQ(SetCtrlAttribute(panel, graph, ATTR_XFORMAT, VAL_UTC_TIME_FORMAT), 0);
  }
  // The texts of the x labels over the span, and their values as offsets
  // from its start.
  std::vector<std::string> texts(const char *from, double seconds, std::vector<double> *at = nullptr) {
    const double start = utc(from);
    SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, start, start + seconds);
    cvi::Ctrl *c = nullptr;
    cvi::GraphState *g = nullptr;
    std::vector<std::string> out;
    if (cvi::lookup_graph(panel, graph, &c, &g) < 0) return out;
    for (const cvi::AxisLabel &l : cvi::axis_labels(*c, VAL_XAXIS)) {
      out.push_back(l.text);
      if (at) at->push_back(l.value - start);
    }
    return out;
  }
};

TEST_F(TimeAxisTest, TenMinutesAcrossMidnightTickEveryMinuteWithTheDateAtMidnight) {
  std::vector<double> at;
  std::vector<std::string> expected = {"23:55", "23:56", "23:57", "23:58", "23:59", "05.01",
                                       "00:01", "00:02", "00:03", "00:04", "00:05"};
  EXPECT_EQ(texts("2026-01-04 23:55:00", 600, &at), expected);
  ASSERT_EQ(at.size(), expected.size());
  for (size_t k = 0; k < at.size(); k++) EXPECT_DOUBLE_EQ(at[k], 60.0 * k) << expected[k];

  // Starting between minutes, the first tick is the next whole minute.
  std::vector<double> late;
  std::vector<std::string> t = texts("2026-01-04 10:00:20", 600, &late);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front(), "10:01");
  EXPECT_DOUBLE_EQ(late.front(), 40.0);
  EXPECT_EQ(t.back(), "10:10");
}

TEST_F(TimeAxisTest, ADayTicksOnWholeHoursAndShowsTheNewDate) {
  // 86400 s in 10 divisions: every three hours, from 06:00 to 06:00.
  std::vector<std::string> expected = {"06:00", "09:00", "12:00", "15:00", "18:00",
                                       "21:00", "17.12", "03:00", "06:00"};
  EXPECT_EQ(texts("2026-12-16 06:00:00", 86400), expected);
}

TEST_F(TimeAxisTest, AWeekShowsOneDatePerDayAtMidnight) {
  std::vector<double> at;
  std::vector<std::string> expected = {"17.12", "18.12", "19.12", "20.12", "21.12", "22.12", "23.12"};
  EXPECT_EQ(texts("2026-12-16 06:00:00", 7 * 86400, &at), expected);
  ASSERT_FALSE(at.empty());
  EXPECT_DOUBLE_EQ(at.front(), 18 * 3600.0) << "the first midnight after the start";
}

TEST_F(TimeAxisTest, NoLabelShowsRawSeconds) {
  for (double span : {30.0, 600.0, 3600.0, 86400.0, 30 * 86400.0})
    for (const std::string &text : texts("2026-03-01 12:34:56", span)) {
      EXPECT_LE(text.size(), 8u) << text;
      EXPECT_EQ(text.find('e'), std::string::npos) << text;
    }
}

}  // namespace
