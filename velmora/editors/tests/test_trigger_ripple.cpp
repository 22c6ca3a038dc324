// The ripple-control page on a stand-in of the trigger panel's page: the
// layout by generation and the band-pass filter's magnitude curve.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "cvi_graph_model.h"
#include "cvi_userint.h"
#include "editors/trigger_ripple.h"
#include "editors_fixture.h"

namespace {

// The hooks installed in SetUp capture nothing, so they share their state with the tests through
// these two globals. Both outlive a single test, which is why SetUp refills one and clears the
// other.
std::set<int> g_withRecord;
std::map<int, float> g_records;

class TriggerRippleTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    TriggerRipple_RegisterCallbacks();
    page = LoadPanel(0, (std::string(EDITORS_TEST_DIR) + "/data/ripple_page.uir").c_str(), 1);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an invalid page
    // handle.
    ASSERT_GT(page, 0);
    TriggerRipplePage_t &p = g_triggerRipplePage;
    p.panel = page, p.frame = 2, p.levelColumnCaption = 3;
    // Captions start at id 4, fields at 8 and units at 12, so these bands hold four levels at most
    // before they overlap.
    for (int k = 0; k < kRippleLevels; k++) p.levelCaption[k] = 4 + k, p.levelField[k] = 8 + k, p.levelUnit[k] = 12 + k;
    p.frequencyField = 16, p.frequencyUnit = 17, p.frequencyCaption = 18;
    p.bandwidthField = 19, p.bandwidthUnit = 20, p.bandwidthCaption = 21, p.graph = 22;
    p.hasRecord = [](int, int control) { return g_withRecord.count(control) ? 1 : 0; };
    p.setFieldRecord = [](int, int control, float value) { g_records[control] = value; };
    g_withRecord = {16, 19};
    g_records.clear();
  }
  void TearDown() override {
    // The page description is global too; resetting it drops this test's panel handle and hooks
    // before the next test.
    g_triggerRipplePage = TriggerRipplePage_t{};
    EditorTest::TearDown();
  }
  void change(int control, double value) {
    SetCtrlVal(page, control, value);
    // SetCtrlVal raises no event, so the callback is called by hand with the event a user's edit
    // would bring.
    update_betrag_graph(page, control, EVENT_VAL_CHANGED, nullptr, 0, 0);
  }
  // Exactly one plot is demanded, so a redraw that left the previous curve in place gives nullptr
  // as well. The pointer refers into the graph's own list and holds until the plots change.
  const cvi::Plot *curve() {
    cvi::Ctrl *c = nullptr;
    cvi::GraphState *g = nullptr;
    if (cvi::lookup_graph(page, 22, &c, &g) < 0 || g->plots.size() != 1) return nullptr;
    return &g->plots.front();
  }
  // Nothing is interpolated: a plotted point must lie within 1e-4 of x, and its y within the
  // tolerance.
  static bool contains(const cvi::Plot &p, double x, double y, double tolerance) {
    for (size_t k = 0; k < p.x.size(); k++)
      if (std::fabs(p.x[k] - x) < 1e-4 && std::fabs(p.y[k] - y) <= tolerance) return true;
    return false;
  }
  int page = 0;
};

TEST_F(TriggerRippleTest, AFrequencyChangeSetsTheBandwidthAndDrawsTheFilter) {
  change(16, 175.0);
  // The bandwidth was not entered by the test: 3.5 is 2 % of 175, and it must reach both the field
  // and its record.
  EXPECT_NEAR(doubleValue(page, 19), 3.5, 1e-5);
  EXPECT_FLOAT_EQ(g_records[16], 175.0f);
  EXPECT_FLOAT_EQ(g_records[19], 3.5f);
  const cvi::Plot *p = curve();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->x.size(), 1000u);
  EXPECT_EQ(p->color, 0x0000FF);
  EXPECT_TRUE(contains(*p, 175.0, 100.0, 0.01));
  // theta = pi*3.5/6400, omega = 2*pi*175/6400, K = 1/tan(theta), q = cos(omega)/cos(theta),
  // a = (K-1)/(K+1): 0.5*|(1-a)(1 - z^-2)| / |1 - 2qK/(K+1) z^-1 + a z^-2| at 50 Hz, computed apart.
  EXPECT_TRUE(contains(*p, 50.0, 0.6236855, 0.0005));
  EXPECT_EQ(p->x[0], 0.0);
  // The last point lies at 999 * 3.2 = 3196.8, just short of the axis end at 3200.
  EXPECT_NEAR(p->x[999], 999 * 3.2, 1e-3);
  double low = 0, high = 0;
  int mode = -1;
  GetAxisScalingMode(page, 22, VAL_XAXIS, &mode, &low, &high);
  EXPECT_EQ(mode, VAL_MANUAL);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 3200.0);
  GetAxisScalingMode(page, 22, VAL_LEFT_YAXIS, &mode, &low, &high);
  EXPECT_EQ(high, 100.0);
  EXPECT_EQ(attribute(page, 22, ATTR_DIMMED), 0);
}

TEST_F(TriggerRippleTest, ABandwidthChangeKeepsTheFrequency) {
  // Set without the callback, so no bandwidth is derived from 400 and the following change is the
  // first event the page sees.
  SetCtrlVal(page, 16, 400.0);
  change(19, 40.0);
  EXPECT_NEAR(doubleValue(page, 16), 400.0, 1e-9);
  EXPECT_FLOAT_EQ(g_records[19], 40.0f);
  // Near 1 at the centre and about -3 dB at centre +- bandwidth/2 (the design's own approximation).
  const cvi::Plot *p = curve();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(contains(*p, 400.0, 100.0, 0.05));
  // The upper band edge is 400 + 40/2 = 420, so 419.2 lies just inside it; 70.7 is 100/sqrt(2),
  // the -3 dB level.
  EXPECT_TRUE(contains(*p, 419.2, 70.7, 3.0));
}

TEST_F(TriggerRippleTest, AFieldWithoutRecordDimsTheGraph) {
  // Control 19 loses its record while 16 keeps one: a single missing record is enough to stop the
  // drawing and the writing of both values.
  g_withRecord = {16};
  change(19, 3.5);
  EXPECT_EQ(attribute(page, 22, ATTR_DIMMED), 1);
  EXPECT_EQ(curve(), nullptr);
  EXPECT_TRUE(g_records.empty());
}

TEST_F(TriggerRippleTest, LayoutByGeneration) {
  RundsteuerPanel_Layout(page, 4);
  EXPECT_EQ(attribute(page, 3, ATTR_LEFT), 10 + 20);
  int widest = 60 + 30;  // captions are 60, 70, 80, 90 wide
  EXPECT_EQ(attribute(page, 4, ATTR_LEFT), 30 + 80 + 10);
  // The fields line up behind the widest caption, 90, not behind their own: 120 + 90 + 10 = 220.
  EXPECT_EQ(attribute(page, 8, ATTR_LEFT), 30 + 80 + 10 + widest + 10);
  EXPECT_EQ(attribute(page, 12, ATTR_LEFT), attribute(page, 8, ATTR_LEFT) + 70 + 5);
  for (int control : {9, 10, 11, 5}) EXPECT_EQ(attribute(page, control, ATTR_VISIBLE), 1) << control;
  for (int control : {19, 20, 21, 22}) EXPECT_EQ(attribute(page, control, ATTR_VISIBLE), 0) << control;
  // The right-hand group is placed from the frame's right edge inwards: unit at 565, field at 480,
  // caption at 380.
  EXPECT_EQ(attribute(page, 17, ATTR_LEFT), 10 + 600 - 20 - 25);
  EXPECT_EQ(attribute(page, 16, ATTR_LEFT), 10 + 600 - 20 - 25 - 5 - 80);
  EXPECT_EQ(attribute(page, 18, ATTR_LEFT), 10 + 600 - 20 - 25 - 5 - 80 - 10 - 90);
  EXPECT_EQ(attribute(page, 2, ATTR_HEIGHT), 146);

  // The same page is laid out again without reloading, so this call must also show what generation
  // 4 has hidden.
  RundsteuerPanel_Layout(page, 1);
  // With the level captions hidden, the first field moves up to 120, where the captions stood
  // before.
  EXPECT_EQ(attribute(page, 8, ATTR_LEFT), 30 + 80 + 10);
  for (int control : {9, 10, 11, 4, 5}) EXPECT_EQ(attribute(page, control, ATTR_VISIBLE), 0) << control;
  for (int control : {8, 19, 20, 21, 22}) EXPECT_EQ(attribute(page, control, ATTR_VISIBLE), 1) << control;
  EXPECT_EQ(attribute(page, 19, ATTR_LEFT), 10 + 600 - 20 - 25 - 5 - 80);
  EXPECT_EQ(attribute(page, 2, ATTR_HEIGHT), 280);
}

}  // namespace
