// Caption ids of trigger channel keys and the digital-word expansion.
#include <gtest/gtest.h>

#include "evaluation/trigger_captions.h"

// Keys must match exactly: a trailing blank or an all-lowercase "ump" falls to 1499, although
// "Ump" and "UMP" share 69030. A null key gives 1499 too.
TEST(TriggerCaptions, RecordedKeysGiveTheirLanguageTextsAndUnknownOnes1499) {
  struct Case {
    const char *key;
    int id;
  };
  const Case cases[] = {{"UL1", 69027}, {"Ump", 69030}, {"UMP", 69030}, {"ump", 1499}, {"UL1_1", 69035},
                        {"UL4_2", 69042}, {"Imp", 69034}, {"off", 69025},  {"on", 69026},   {"UL1 ", 1499},
                        {"", 1499}};
  for (const auto &c : cases) EXPECT_EQ(beschriftungen(c.key), c.id) << c.key;
  EXPECT_EQ(beschriftungen(nullptr), 1499);
}

// Systems 0 and 2 share the caption of UL1, 1 and 3 share the next one and 4 has its own; 5 and -1
// give 1499. "off" and "on" ignore the system, as 7 and -3 show.
TEST(TriggerCaptions, OnlineKeysDependOnTheMeasuringSystem) {
  struct Case {
    const char *key;
    int system;
    int id;
  };
  const Case cases[] = {{"UL1", 0, 69045},   {"UL1", 1, 69046}, {"UL1", 2, 69045}, {"UL1", 3, 69046},
                        {"UL1", 4, 69047},   {"UL1", 5, 1499},  {"UL1", -1, 1499}, {"off", 7, 69043},
                        {"on", -3, 69044},   {"Imp", 4, 69068}, {"IL2", 1, 69061}, {"UL1_1", 0, 1499},
                        {"UMP", 2, 69054}};
  for (const auto &c : cases) EXPECT_EQ(beschriftungen_online(c.key, c.system), c.id) << c.key << " " << c.system;
}

// 0x0805 has bits 0, 2 and 11 set, which puts 1, 3 and 12 in slots 0, 2 and 11.
TEST(TriggerCaptions, ADigitalWordExpandsToItsInputNumbersIgnoringTheHighBits) {
  const int16_t expected[12] = {1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 12};
  for (unsigned word : {0x0805u, 0xF805u}) {
    int16_t table[3][kDigitalInputsPerWord];
    // The -7 tells a zero that was written from a slot that was never touched.
    for (auto &row : table)
      for (auto &v : row) v = -7;
    EXPECT_EQ(find_aktiv_channels(word, table, 1), 0);
    for (int i = 0; i < 12; i++) {
      EXPECT_EQ(table[1][i], expected[i]) << word << " " << i;
      EXPECT_EQ(table[0][i], -7);  // other rows untouched
      EXPECT_EQ(table[2][i], -7);
    }
  }
}
