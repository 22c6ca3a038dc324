// The borrowed callbacks of the trigger panel: sample counts rounded to
// powers of two, and the channel captions by measuring system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/trigger_pages.h"
#include "editors_fixture.h"
#include "shell/shell_services.h"

namespace {

// What the online display was told: one entry per change, 1 for transients.
std::vector<int> g_countChanges;

class TriggerPagesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    g_countChanges.clear();
    ShellServices services = ShellServices_Get();
    services.OnlineSampleCountChanged = [](int transient) { g_countChanges.push_back(transient); };
    ShellServices_Register(services);
    panel_ = NewPanel(0, "online", 0, 0, 200, 200);
    for (int control : {kOnlineTransientPoints, kOnlineOscilloscopePoints}) {
      int made = 0;
      // Fill the ids up to the points controls with plain numerics.
      while (made < control) made = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
      SetCtrlAttribute(panel_, control, ATTR_DATA_TYPE, VAL_INTEGER);
    }
  }
  void TearDown() override {
    messystemflag = 0;
    EditorTest::TearDown();
  }
  int typed(int control, int value) {
    SetCtrlVal(panel_, control, value);
    online_powof2(panel_, control, EVENT_VAL_CHANGED, nullptr, 0, 0);
    return intValue(panel_, control);
  }
  int panel_ = 0;
};

TEST_F(TriggerPagesTest, SampleCountsBecomePowersOfTwo) {
  // Halfway between two powers (1.5 times the lower) goes down.
  struct Case {
    int typed, shown;
  } cases[] = {{1, 32},     {48, 32},     {49, 64},      {96, 64},       {97, 128},     {768, 512},
               {769, 1024}, {1536, 1024}, {49152, 32768}, {49153, 65536}, {70000, 65536}, {300000, 65536}};
  for (const Case &c : cases) EXPECT_EQ(typed(kOnlineOscilloscopePoints, c.typed), c.shown) << c.typed;
  // Every change reconfigures the oscilloscope and stops the refresh.
  EXPECT_EQ(g_countChanges, std::vector<int>(sizeof cases / sizeof cases[0], 0));
}

TEST_F(TriggerPagesTest, LongTransientsOnlyWithASecondGenerationRecorder) {
  EXPECT_EQ(typed(kOnlineTransientPoints, 100000), 65536);
  EXPECT_EQ(g_countChanges, std::vector<int>{1});  // the transients only
  connectAs(4);
  EXPECT_EQ(typed(kOnlineTransientPoints, 98304), 65536);
  EXPECT_EQ(typed(kOnlineTransientPoints, 100000), 131072);
  EXPECT_EQ(typed(kOnlineTransientPoints, 196608), 131072);
  EXPECT_EQ(typed(kOnlineTransientPoints, 300000), 262144);
  EXPECT_EQ(typed(kOnlineOscilloscopePoints, 100000), 65536);
  connectAs(1);
  EXPECT_EQ(typed(kOnlineTransientPoints, 300000), 65536);
}

TEST_F(TriggerPagesTest, ChannelCaptionsBySystem) {
  struct Case {
    int system, channel;
    const char *key, *caption;
  } cases[] = {{0, 1, "UL1_1", "69.146"}, {2, 1, "UL1_1", "69.146"}, {4, 1, "UL1_1", "69.146"},
               {1, 1, "UL1_1", "69.147"}, {3, 1, "UL1_1", "69.147"}, {0, 8, "UL4_2", "69.160"},
               {1, 8, "UL4_2", "69.161"}, {0, 5, "UL1_2", "69.154"}, {3, 4, "UL4_1", "69.153"}};
  for (const Case &c : cases) {
    messystemflag = c.system;
    char buffer[16] = "";
    const char *caption = findsystem(c.channel, buffer);
    ASSERT_NE(caption, nullptr) << c.system << " " << c.channel;
    EXPECT_STREQ(caption, c.caption);
    EXPECT_STREQ(buffer, c.key);
  }
  messystemflag = 5;
  char buffer[16] = "";
  EXPECT_EQ(findsystem(1, buffer), nullptr);
  messystemflag = 0;
  std::strcpy(buffer, "keep");
  EXPECT_EQ(findsystem(9, buffer), nullptr);
  EXPECT_EQ(findsystem(0, buffer), nullptr);
  EXPECT_STREQ(buffer, "keep");
}

}  // namespace
