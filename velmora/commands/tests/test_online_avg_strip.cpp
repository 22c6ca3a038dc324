// The developers' strip chart through the user-interface test driver: the
// popup answered from the queue, the registration, the reads against the
// scripted fake recorder (the units on a second fake's port), the chart's
// settings and the end of the loop.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/online_avg_strip.h"
#include "commands/online_stream.h"
#include "cvi_clock.h"
#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "device_fixture.h"

namespace {

std::string strip_be32(uint32_t v) {
  std::string s(4, '\0');
  for (int b = 0; b < 4; b++) s[b] = static_cast<char>((v >> (24 - 8 * b)) & 0xff);
  return s;
}

std::string strip_be_double(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return strip_be32(static_cast<uint32_t>(bits >> 32)) + strip_be32(static_cast<uint32_t>(bits));
}

// A unit of n samples: value(k) at start + k * spacing seconds.
template <typename Value>
std::string unit(int n, double start, double spacing, Value value) {
  std::string s = strip_be32(0) + strip_be32(0) + strip_be32(static_cast<uint32_t>(n)) + strip_be32(0) + strip_be32(0) +
                  strip_be32(0);
  for (int k = 0; k < n; k++) {
    double t = start + k * spacing;
    double whole = std::floor(t);
    auto ns = static_cast<uint32_t>(std::llround((t - whole) * 1e9));
    s += strip_be_double(value(k)) + strip_be32(static_cast<uint32_t>(whole)) + strip_be32(ns) + strip_be32(0);
  }
  return s;
}

class StripTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    emul_rt = OnlineStream{};
    data_ = std::make_unique<FakeRecorder>();
    ASSERT_GT(data_->port(), 0);
  }
  void TearDown() override {
    emul_rt = OnlineStream{};
    data_.reset();
    DeviceTest::TearDown();
  }
  void registered(unsigned handle) {
    expectReply("request_capability",
                "<success/><capability id='0'><success/><handle>" + std::to_string(handle) + "</handle></capability>");
  }
  // One read: the port, then the stream. tick: the user-interface clock
  // moves on by a second while the program waits for the stream, so that
  // what the user does a second later happens in the pump after this read.
  void read(const std::string &stream, bool tick = false) {
    expectReply("get_binary_data", "<success/><port>" + std::to_string(data_->port()) + "</port>");
    FakeAnswer a;
    a.pieces = {stream};
    a.readRequest = false;
    if (tick) a.before = [] { cvi_clock_advance(1); };
    data_->script(a);
  }
  int start(const char *typed) {
    cvi_test_queue_popup_answer(1, typed);
    return cv2_avg_online();
  }
  std::vector<std::string> requestsOfType(const std::string &type) {
    std::vector<std::string> found;
    for (int i = 0; i < recorder_->connectionCount(); i++)
      if (commandType(i) == type) found.push_back(sent(i));
    return found;
  }
  std::unique_ptr<FakeRecorder> data_;  // serves the units on the port a read's reply names
};

struct ChartSeen {
  double yGain = 0, yOffset = 0, xOffset = 0, yMin = 0, yMax = 0;
  int points = 0, yMode = -1, plotted = 0;
  double lastPlotted = 0;
};

// Reads the chart in the first pump once the clock has moved by delay.
void watch_chart(ChartSeen *seen, double delay = 0) {
  cvi_test_at(delay, [seen]() {
    int panel = cvi_test_find_panel("STRIP");
    if (panel <= 0) return;
    GetCtrlAttribute(panel, STRIP_CHART, ATTR_YAXIS_GAIN, &seen->yGain);
    GetCtrlAttribute(panel, STRIP_CHART, ATTR_YAXIS_OFFSET, &seen->yOffset);
    GetCtrlAttribute(panel, STRIP_CHART, ATTR_XAXIS_OFFSET, &seen->xOffset);
    GetCtrlAttribute(panel, STRIP_CHART, ATTR_POINTS_PER_SCREEN, &seen->points);
    GetAxisScalingMode(panel, STRIP_CHART, VAL_LEFT_YAXIS, &seen->yMode, &seen->yMin, &seen->yMax);
    std::vector<double> values(8192);
    GetStripChartValues(panel, STRIP_CHART, 1, values.data(), static_cast<int>(values.size()), &seen->plotted);
    if (seen->plotted > 0) seen->lastPlotted = values[static_cast<size_t>(seen->plotted - 1)];
  });
}

TEST_F(StripTest, TheCapabilityTypeChoosesTheDisplaySettings) {
  struct Case {
    const char *typed;
    std::string type, channel, flags;  // flags "" when none is sent
    int samplesPerRead, points;
    double gain, offset;
  } cases[] = {
      {"14 2", "14", "2", "", 128, 1281, 10, 10},
      {"3 0 1", "3", "0", "34", 3, 51, 2, 0},
      {"140 5", "140", "5", "18", 3, 51, 0.4, 4},
      {"999 1", "999", "1", "", 1, 251, 1, 0},
  };
  for (const Case &c : cases) {
    emul_rt = OnlineStream{};
    int before = recorder_->connectionCount();
    registered(9);
    read(unit(c.samplesPerRead, 1000, 0.2, [](int) { return 230.0; }));
    ChartSeen seen;
    watch_chart(&seen);
    EXPECT_EQ(start(c.typed), 0) << c.typed;
    ASSERT_TRUE(recorder_->waitForConnections(before + 2));
    std::string cap = "/command_set/command/capability[@id='0']";
    EXPECT_EQ(value(before, cap + "/type"), c.type) << c.typed;
    EXPECT_EQ(value(before, cap + "/channel"), c.channel) << c.typed;
    EXPECT_EQ(value(before, cap + "/flags"), c.flags) << c.typed;
    EXPECT_EQ(value(before, cap + "/size/seconds"), "30") << c.typed;
    EXPECT_EQ(value(before + 1, "/command_set/command/@type"), "get_binary_data") << c.typed;
    EXPECT_EQ(value(before + 1, "//samples_count"), std::to_string(c.samplesPerRead)) << c.typed;
    EXPECT_EQ(value(before + 1, "//capability_handle"), "9") << c.typed;
    EXPECT_EQ(seen.points, c.points) << c.typed;
    EXPECT_DOUBLE_EQ(seen.yGain, c.gain) << c.typed;
    EXPECT_DOUBLE_EQ(seen.yOffset, c.offset) << c.typed;
    // The capability goes back when the reads end; the stream keeps slot 0.
    EXPECT_EQ(commandType(recorder_->connectionCount() - 1), "release_resource") << c.typed;
    EXPECT_EQ(value(recorder_->connectionCount() - 1, "/command_set/command/resource"), "9") << c.typed;
    EXPECT_STREQ(emul_rt.channels[0].label, "Avg1");
    EXPECT_EQ(emul_rt.channels[0].handle, 0u);
    for (int i = 1; i < kOnlineRtSlots; i++) EXPECT_STREQ(emul_rt.channels[i].label, "");
  }
}

TEST_F(StripTest, TheYRangeFollowsTheRunningAverage) {
  // Three readings of 230 V on the RMS scale (offset 220, gain 2): the
  // average climbs from 220 by 10 * (1 - 0.9^3) = 2.71 V, one scaled unit
  // below is 0.355, 1.355 above the edge at -1: the edge moves by 1.5.
  // With diff the offset is 0: 62.33 V, y = 30.17, the edge moves by 31.
  struct Case {
    const char *typed;
    double low;
  } cases[] = {{"3 0", 0.5}, {"3 0 1", 30.0}};
  for (const Case &c : cases) {
    registered(4);
    read(unit(3, 1000, 0.2, [](int) { return 230.0; }));
    ChartSeen seen;
    watch_chart(&seen);
    EXPECT_EQ(start(c.typed), 0);
    EXPECT_EQ(seen.yMode, VAL_MANUAL) << c.typed;
    EXPECT_DOUBLE_EQ(seen.yMin, c.low) << c.typed;
    EXPECT_DOUBLE_EQ(seen.yMax, c.low + 2) << c.typed;
    // Spacing 0.2 s: each value plotted alone, scaled.
    EXPECT_EQ(seen.plotted, 3) << c.typed;
  }
}

TEST_F(StripTest, AnswersThatNameNoCapabilityRunNothing) {
  for (const char *typed : {"5", "-1 0", "3 -2", "", "x y"}) EXPECT_EQ(start(typed), 1) << typed;
  cvi_test_queue_popup_answer(2, "14 2");  // Cancel
  EXPECT_EQ(cv2_avg_online(), 1);
  EXPECT_EQ(recorder_->connectionCount(), 0);
  EXPECT_EQ(cvi_test_find_panel("STRIP"), 0);
  auto popups = cvi_test_popups();
  ASSERT_FALSE(popups.empty());
  EXPECT_EQ(popups.back().title, "Online avg config");
  EXPECT_EQ(popups.back().message, "Enter: captype swch [diff [idx0 [idx1]]]");
  EXPECT_EQ(popups.back().buttons, (std::vector<std::string>{"OK", "Cancel"}));
  // Without a recorder address the popup is not even shown.
  emul_tab[1].host[0] = '\0';
  cvi_test_clear_popups();
  EXPECT_EQ(start("14 2"), 1);
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(StripTest, AFailedRegistrationIsReleasedAndRunsNothing) {
  expectReply("request_capability", "<failure>unknown capability</failure>");
  EXPECT_EQ(start("250 1"), 1);
  ASSERT_TRUE(recorder_->waitForConnections(2));
  EXPECT_EQ(commandType(1), "release_resource");
  EXPECT_EQ(recorder_->connectionCount(), 2);
  EXPECT_EQ(cvi_test_find_panel("STRIP"), 0);
}

TEST_F(StripTest, WaveformSamplesAreReadByTimeInHalfSecondSteps) {
  const double rate = 10240;
  registered(3);
  read(unit(1024, 1000, 1 / rate, [](int k) { return 100.0 * k; }));
  read(unit(1024, 1000.5, 1 / rate, [](int k) { return -4.0 * k; }), true);
  ChartSeen seen;
  watch_chart(&seen, 1);  // after the second read
  EXPECT_EQ(start("0 0"), 0);
  auto reads = requestsOfType("get_binary_data");
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(xmllint_xpath(reads[0], "string(//access_method)"), "3");
  EXPECT_EQ(xmllint_xpath(reads[0], "string(//samples_count)"), "1024");
  EXPECT_EQ(xmllint_xpath(reads[1], "string(//access_method)"), "0");
  EXPECT_EQ(xmllint_xpath(reads[1], "string(//timestamp/seconds)"), "1000");
  EXPECT_EQ(xmllint_xpath(reads[1], "string(//timestamp/nanoseconds)"), "500000000");
  // The block spans 1023 / 10240 s; the half second after its start is a gap.
  EXPECT_NEAR(seen.xOffset, 0.5 - 1023 / rate, 1e-9);
  EXPECT_EQ(seen.points, 1025);
  // The second block plotted whole: its last value, -4 * 1023 V, at gain 400.
  EXPECT_DOUBLE_EQ(seen.lastPlotted, -4.0 * 1023 / 400);
  EXPECT_EQ(seen.plotted, 1025);
}

TEST_F(StripTest, TheStopControlAndTheCloseBoxEndTheLoop) {
  for (int closeBox = 0; closeBox <= 1; closeBox++) {
    emul_rt = OnlineStream{};
    int before = recorder_->connectionCount();
    registered(6);
    for (int i = 0; i < 4; i++) read(unit(2, 1000 + i, 0.2, [](int) { return 1.0; }));
    cvi_test_at(0, [closeBox]() {
      int panel = cvi_test_find_panel("STRIP");
      if (closeBox)
        cvi_input_close(panel);
      else
        cvi_input_commit(panel, STRIP_STOP);
    });
    EXPECT_EQ(start("13 1"), 0);
    int reads = 0;
    for (int i = before; i < recorder_->connectionCount(); i++) reads += commandType(i) == "get_binary_data";
    EXPECT_GE(reads, 1);
    EXPECT_LE(reads, 2) << "the loop went on after the user stopped it";
    EXPECT_EQ(commandType(recorder_->connectionCount() - 1), "release_resource");
    EXPECT_EQ(value(recorder_->connectionCount() - 1, "/command_set/command/resource"), "6");
    EXPECT_EQ(emul_rt.channels[0].handle, 0u);
    EXPECT_EQ(cvi_test_find_panel("STRIP"), 0);
    // The reads the loop did not take are dropped for the next round.
    recorder_ = std::make_unique<FakeRecorder>();
    data_ = std::make_unique<FakeRecorder>();
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", recorder_->port());
  }
}

}  // namespace
