// The LED panel: its readers and colours, and the panel against a recorder
// whose mailbox answers from a script.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/cv1_frame.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "panels_fixture.h"
#include "servicepanels/led_panel.h"
#include "servicepanels/led_patterns.h"

namespace {

const int kGrey = 0x909090, kRed = 0xFF0000, kAmber = 0xFFC000;

int onColour(int panel, int control) {
  int colour = 0;
  GetCtrlAttribute(panel, control, ATTR_ON_COLOR, &colour);
  return colour;
}

}  // namespace

// The valid cases fit channel / 16 * 8 + channel % 8: channel 31 gives 8 + 7 = 15 and channel 69
// gives 32 + 5 = 37. Channels 1 and 9 share slot 1 as its two elements. From 70 on, and below
// zero, there is no slot.
TEST(StationLedPatterns, ChannelsMapToSlotsOfThePanel) {
  struct Case {
    int channel, slot;
  } cases[] = {{0, 0}, {9, 1}, {1, 1}, {7, 7}, {16, 8}, {31, 15}, {64, 32}, {69, 37}, {70, -1}, {71, -1},
               {80, -1}, {1000, -1}, {-1, -1}, {-16, -1}};
  for (const Case &c : cases) EXPECT_EQ(Led_SlotOfChannel(c.channel), c.slot) << c.channel;
  EXPECT_EQ(kLedSlotTable[1].control, 37);
  EXPECT_EQ(kLedSlotTable[32].control, 17);
}

TEST(StationLedPatterns, ElementsAndStepsMakeTheSlotPattern) {
  // Left without initial values on purpose: the zeros expected of the other slots below show that
  // the reader clears the array itself.
  unsigned patterns[kLedSlots];
  Led_ReadPatterns("OK\r\nch= 9 pattern= ffff\r\n", patterns);
  for (int t = 0; t < kLedSteps; t++) EXPECT_EQ(Led_State(patterns[1], t), 2) << t;  // second element: red
  Led_ReadPatterns("OK\r\nch= 9 pattern= ffff\r\nch= 1 pattern= 00ff\r\nch= 70 pattern= ffff\r\nch= -1 pattern= ffff\r\n",
                   patterns);
  // The lowest bit of a pattern is step 0. Pattern 00ff of channel 1 therefore lights the first
  // element in steps 0 to 7, where both elements give state 3, and leaves state 2 from step 8 on.
  for (int t = 0; t < 8; t++) EXPECT_EQ(Led_State(patterns[1], t), 3) << t;
  for (int t = 8; t < kLedSteps; t++) EXPECT_EQ(Led_State(patterns[1], t), 2) << t;
  for (int slot = 0; slot < kLedSlots; slot++) {
    if (slot != 1) {
      EXPECT_EQ(patterns[slot], 0u) << slot;
    }
  }
  EXPECT_EQ(Led_State(patterns[1], 16), 0);  // before the first poll: grey
}

TEST(StationLedPatterns, CpuLoadComesFromTheCounterGrowth) {
  CpuCounters first{0, 0}, second{0, 0}, same{0, 0};
  ASSERT_EQ(Led_ReadCpuCounters("OK cpu0 100 0 100 800", &first), 1);
  ASSERT_EQ(Led_ReadCpuCounters("OK cpu0 150 0 150 1200", &second), 1);
  // 500 more ticks, 400 of them idle: 20 % load.
  EXPECT_EQ(Led_CpuLoad(first, second, 0), 20);
  ASSERT_EQ(Led_ReadCpuCounters("OK cpu0 150 0 150 1200", &same), 1);
  EXPECT_EQ(Led_CpuLoad(second, same, 20), 20);  // no growth: the load stays
  // The first number of the pair is all ticks and the second the idle ones, so 100 new ticks with
  // none idle make full load.
  EXPECT_EQ(Led_CpuLoad(CpuCounters{0, 0}, CpuCounters{100, 0}, 7), 100);
  // More idle ticks than ticks at all (a wrapped sum): the load stays.
  EXPECT_EQ(Led_CpuLoad(CpuCounters{100, 50}, CpuCounters{200, 180}, 7), 7);
  EXPECT_EQ(Led_ReadCpuCounters("OK cpu0 1 2", &same), 0);
}

// Up to 70 the colour is pure green. From 70 to 80 red rises by 25.5 a point, cut to whole numbers
// (71 gives 25, 75 gives 127), and from 80 to 90 green falls the same way (85 gives 255 - 127 =
// 128). Above that it stays red.
TEST(StationLedPatterns, MeterColourRunsFromGreenToRed) {
  struct Case {
    int load, red, green;
  } cases[] = {{0, 0, 255}, {70, 0, 255}, {71, 25, 255}, {75, 127, 255}, {80, 255, 255},
               {85, 255, 128}, {90, 255, 0}, {91, 255, 0}, {100, 255, 0}};
  for (const Case &c : cases) EXPECT_EQ(Led_LoadColour(c.load), (c.red << 16) | (c.green << 8)) << c.load;
}

class StationLedPanel : public PanelsTest {
 protected:
  // Filling in the user name is enough to count as logged in, so the panel opens without the login
  // in between.
  void login() { std::snprintf(_auth_user, sizeof _auth_user, "%s", "admin"); }
  // Goes through the button's callback as a click would, and returns 0 when no LED panel came up,
  // which the refusal tests rely on.
  int open() {
    ShowLEDs(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    int panel = cvi_test_find_panel("LEDS");
    // The ticks are driven one by one here: the mailbox's waits move the
    // test clock, which would let the timer run ahead.
    if (panel > 0) {
      double interval = 0;
      int enabled = 0;
      GetCtrlAttribute(panel, kLedTimer, ATTR_INTERVAL, &interval);
      GetCtrlAttribute(panel, kLedTimer, ATTR_ENABLED, &enabled);
      EXPECT_EQ(interval, 0.1);
      EXPECT_EQ(enabled, 1);
      SetCtrlAttribute(panel, kLedTimer, ATTR_ENABLED, 0);
    }
    return panel;
  }
  static void tick(int panel) { LED_Blink(panel, kLedTimer, EVENT_TIMER_TICK, nullptr, 0, 0); }
};

TEST_F(StationLedPanel, AnAnonymousSessionLogsInFirst) {
  connect(4);
  EXPECT_EQ(open(), 0);
  const int login = cvi_test_find_panel("PWD_LOGIN");
  EXPECT_GT(login, 0);
  // Nothing may reach the recorder before someone is logged in.
  EXPECT_TRUE(mailbox_->commands.empty());
  // The login it offered goes, and with it its password field's record.
  if (login > 0) DiscardPanel(login);
}

TEST_F(StationLedPanel, OnlyASecondGenerationRecorderHasThePanel) {
  connect(1);
  login();
  EXPECT_EQ(open(), 0);
  EXPECT_TRUE(mailbox_->commands.empty());
}

TEST_F(StationLedPanel, PatternsBlinkStepByStep) {
  connect(4);
  login();
  // Queues two replies because a full cycle polls twice: once in the first tick and again in the
  // last step. Channels 70 and -1 lie outside the table and must not disturb the rest.
  mailbox_->reply("OK\r\nch= 9 pattern= ffff\r\nch= 1 pattern= 00ff\r\nch= 70 pattern= ffff\r\nch= -1 pattern= 1\r\n");
  mailbox_->reply("OK\r\n");
  int panel = open();
  ASSERT_GT(panel, 0);
  int visible = 1;
  GetCtrlAttribute(panel, kLedCpuMeter, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  // The tick paints first and polls afterwards, so the patterns just fetched show from the next
  // tick on.
  tick(panel);  // all grey, then the poll
  ASSERT_EQ(mailbox_->commands, std::vector<std::string>{"ADMINISTER show /dev/null; readled"});
  EXPECT_EQ(onColour(panel, 37), kGrey);
  std::vector<int> seen;
  for (int step = 0; step < kLedSteps; step++) {
    tick(panel);
    seen.push_back(onColour(panel, 37));
    // Control 40 belongs to slot 0, which the reply does not mention, so it has to stay grey
    // through the whole cycle.
    EXPECT_EQ(onColour(panel, 40), kGrey) << step;  // slot 0: no item
  }
  for (int step = 0; step < 8; step++) EXPECT_EQ(seen[step], kAmber) << step;
  for (int step = 8; step < kLedSteps; step++) EXPECT_EQ(seen[step], kRed) << step;
  EXPECT_EQ(mailbox_->commands.size(), 2u);  // the next cycle asks again
}

TEST_F(StationLedPanel, ARefusalClosesThePanel) {
  connect(4);
  login();
  mailbox_->reply("NOK no right");
  int panel = open();
  ASSERT_GT(panel, 0);
  // The refusal arrives within this tick, and the callback itself takes the panel down. The handle
  // must not be used afterwards.
  tick(panel);
  ASSERT_FALSE(cvi_test_popups().empty());
  EXPECT_EQ(cvi_test_popups().back().title, "CORVAN Error");
  EXPECT_EQ(cvi_test_popups().back().message, "Command error");
  EXPECT_EQ(cvi_test_find_panel("LEDS"), 0);
}

TEST_F(StationLedPanel, DebugModeShowsTheCpuLoad) {
  debugMode();
  connect(4);
  login();
  // In debug mode one tick sends two commands, the LED poll and then the CPU counters, so the
  // replies have to be queued in that order.
  mailbox_->reply("OK\r\n");
  mailbox_->reply("OK cpu0 100 0 100 800\n");
  int panel = open();
  ASSERT_GT(panel, 0);
  tick(panel);
  ASSERT_EQ(mailbox_->commands.size(), 2u);
  EXPECT_EQ(mailbox_->commands[1], "ADMINISTER show /dev/null; cat /proc/stat|grep cpu0");
  double load = -1;
  GetCtrlVal(panel, kLedCpuMeter, &load);
  EXPECT_EQ(load, 20.0);  // from zero: 200 busy of 1000 ticks
  int visible = 0;
  GetCtrlAttribute(panel, kLedCpuMeter, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  LED_Close_Click(panel, kLedClose, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(cvi_test_find_panel("LEDS"), 0);
}
