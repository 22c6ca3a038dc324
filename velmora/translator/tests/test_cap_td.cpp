// The day collection's builder: its rows against the stored file's table,
// the statistics and the sources they read, read back from the rendered
// document; float patterns against Python's struct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection_fixture.h"
#include "translator/def_collections.h"
#include "translator/def_entity_tables.h"
#include "translator_fixture.h"

namespace {

const char kTd[] = "/list/command[@type='request_capability'][description='TD(day average) file capabilities']";
// Finds a capability by the entity number under its database, not by its id, which shifts when
// entities are left out.
std::string td_entity(int number) {
  return std::string(kTd) + "/capability[database/entity='" + std::to_string(number) + "']";
}
std::string td_id(const std::string &id) { return std::string(kTd) + "/capability[@id='" + id + "']"; }
// The source a statistic of that entity reads.
std::string td_source(const std::string &doc, int number) { return td_id(text(doc, td_entity(number) + "/channel")); }
std::string count(const std::string &doc, const std::string &expression) {
  return text(doc, "count(" + expression + ")");
}

TEST_F(CollectionTest, TdLogsItsStaticTableOnBothSystems) {
  // The ids are stored capabilities plus sources: 133 + 77 = 210 and 145 + 89 = 234. Of the
  // table's 189 rows 32 are sync rows, which leaves 157; system 1 drops the 24 power entities and
  // system 0 the 12 second-system ones listed in the next test, giving 133 and 145.
  struct Case {
    int system, ids, stored, sources;
  } cases[] = {{1, 210, 133, 77}, {0, 234, 145, 89}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.system);
    // Both builds append to the same rows, and expect_rows_equal wants the rows of one build only.
    g_rows.clear();
    std::string doc = build(cv1_def_add_cap_TD, c.system);
    ASSERT_EQ(result_, 0);
    expect_rows_equal(entities_TD, entities_TD_count);
    expect_dense(doc, kTd, c.ids);
    EXPECT_EQ(count(doc, std::string(kTd) + "/capability[database/collection='TD']"), std::to_string(c.stored));
    EXPECT_EQ(count(doc, std::string(kTd) + "/capability[database/@store='no']"), std::to_string(c.sources));
  }
  struct Name {
    int number;
    const char *name;
  } names[] = {{1, "System 1, U1[2] THDS DAY"},
               {26, "System 2, U4[5]/I1 HARM_00..50 RMS MAX FUNDAMENTAL TRACKING DAY"},
               {20, "System P1 HARM_00..50 POWER DAY"},
               {93, "System P1 DAY"},
               {96, "System 2, U45 RMS DAY"},
               {98, "System 1, U1 RMS STATS DAY"},
               {158, "System 2, U64 RMS MIN DAY"},
               {174, "Reference FREQUENCY STATS DAY"},
               {179, "System 2, UNBALANCE POS (144x 10MIN)"},
               {183, "System 1, Un HARM_00..50 RMS DAY"}};
  // The rows left are those of system 0, yet system-2 names such as entity 96 are there: a
  // left-out entity still logs its row. Each TD row takes one number, so entity n is row n - 1.
  for (const Name &n : names) EXPECT_EQ(g_rows[n.number - 1].name, n.name) << n.number;
}

TEST_F(CollectionTest, TdLeavesOutTheEntitiesOfTheAbsentConfiguration) {
  std::string doc0 = build(cv1_def_add_cap_TD, 0);
  std::string doc1 = build(cv1_def_add_cap_TD, 1);
  const int system2_only[] = {83, 86, 89, 96, 105, 112, 119, 128, 135, 142, 151, 158};
  // Pairs that repeat with the phase: 20 and 21 return 27 numbers later as 47 and 48, and 93 and
  // 94 return 23 later as 116 and 117.
  const int powers[] = {20,  21,  47,  48,  74,  75,  93,  94,  102, 103, 109, 110,
                        116, 117, 125, 126, 132, 133, 139, 140, 148, 149, 155, 156};
  for (int n : system2_only) {
    EXPECT_EQ(count(doc0, td_entity(n)), "0") << n;
    EXPECT_EQ(count(doc1, td_entity(n)), "1") << n;
  }
  for (int n : powers) {
    EXPECT_EQ(count(doc1, td_entity(n)), "0") << n;
    EXPECT_EQ(count(doc0, td_entity(n)), "1") << n;
  }
  // The system-2 flicker stands on the second system's channels.
  EXPECT_EQ(texts(doc1, td_entity(83) + "/channel"), std::vector<std::string>{"7"});
  // 83 is phase 1 and 89 phase 3, so channels 7 and 9 are the ends of the second system's three.
  EXPECT_EQ(texts(doc1, td_entity(89) + "/channel"), std::vector<std::string>{"9"});
}

TEST_F(CollectionTest, TdStatisticsReadTheirSources) {
  std::string doc = build(cv1_def_add_cap_TD, 0);
  ASSERT_EQ(result_, 0);
  const std::string caps = std::string(kTd) + "/capability";
  // Every statistic is over a day, refers to its source and carries the
  // flags of its kind; stored values carry neither.
  EXPECT_EQ(count(doc, caps + "[database/collection][free/interval='86400'][channel/@is_reference='yes']"), "136");
  // The three flag groups split the 136 statistics, 48 + 3 + 85, and the 9 stored values after
  // them bring the total to the 145 of system 0.
  EXPECT_EQ(count(doc, caps + "[database/collection][free][flags='400']"), "48");
  EXPECT_EQ(count(doc, caps + "[database/collection][free][flags='386']"), "3");
  EXPECT_EQ(count(doc, caps + "[database/collection][free][flags='384']"), "85");
  // On system 0 these are the three flicker entities 82, 85 and 88 and the six unbalance entities
  // 176 to 181.
  EXPECT_EQ(count(doc, caps + "[database/collection][not(free)][not(flags)][size/samples='12']"), "9");

  // Sums reach into a later phase: harmonic blocks repeat every 27 numbers and RMS blocks every
  // 23, so 93 + 23 is phase 2 and 95 + 46 phase 3, while 4 + 28 is entity 5 one harmonic block on.
  // Harmonic sources hold 51 orders of 300 samples, 15300 in all.
  struct Case {
    int entity;
    const char *type, *source_type, *source_channel;
    std::vector<std::string> source_sub;
    const char *source_samples;
  } cases[] = {
      {1, "132", "140", "0", {}, "300"},                   // THDS average
      {2, "132", "150", "0", {"1073741824"}, "300"},       // THDSind: Alpha 2.0
      {4 + 28, "132", "140", "8", {}, "300"},              // system 2 (currents), phase 2
      {8 + 28, "102", "140", "1", {}, "300"},              // THDS maximum, phase 2
      {18, "132", "56", "0", {"3276800"}, "15300"},        // harmonic group
      {20 + 27, "132", "115", "1", {"8", "3276800"}, "15300"},  // harmonic power, phase 2
      {21, "132", "120", "0", {"7", "3276800"}, "15300"},
      {23, "102", "56", "0", {"3276800"}, "15300"},        // group maximum
      {91, "132", "3", "0", {}, "300"},                    // RMS average
      {93 + 23, "132", "19", "1", {"8"}, "300"},           // active power, phase 2
      {94, "132", "24", "0", {"7"}, "300"},
      {95 + 46, "132", "3", "6", {}, "300"},               // U31
      {98, "103", "1", "0", {}, "12000"},                  // RMS classes
      {100, "102", "1", "0", {}, "12000"},
      {102, "102", "19", "0", {"7"}, "300"},
      {107, "101", "1", "0", {}, "12000"},
      {109, "101", "19", "0", {"7"}, "300"},
      {160, "132", "3", "3", {}, "300"},                   // neutral
      {164, "102", "1", "10", {}, "12000"},
      {169, "102", "13", "0", {}, "12"},                   // frequency
      {172, "132", "13", "0", {}, "12"},
      {174, "103", "13", "0", {}, "12"},
      {184, "132", "56", "10", {"3276800"}, "15300"},      // neutral harmonics
      {187, "102", "56", "10", {"3276800"}, "15300"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entity);
    EXPECT_EQ(text(doc, td_entity(c.entity) + "/type"), c.type);
    // A statistic's channel is the id of the capability it reads, so the measured channel is found
    // one step further, on the source.
    const std::string source = td_source(doc, c.entity);
    EXPECT_EQ(text(doc, source + "/type"), c.source_type);
    EXPECT_EQ(text(doc, source + "/channel"), c.source_channel);
    // An empty list demands that the source has no subindex value at all.
    EXPECT_EQ(texts(doc, source + "/subindex/value"), c.source_sub);
    EXPECT_EQ(text(doc, source + "/size/samples"), c.source_samples);
    EXPECT_EQ(text(doc, source + "/database/@store"), "no");
  }
  // The minima share the sources of the class statistic and the maxima; the
  // averages have their own, so the power sources are made twice.
  EXPECT_EQ(text(doc, td_entity(107) + "/channel"), text(doc, td_entity(98) + "/channel"));
  // The sharing is checked through ids: equal channel values mean one source, unequal ones two
  // sources.
  EXPECT_EQ(text(doc, td_entity(109) + "/channel"), text(doc, td_entity(102) + "/channel"));
  EXPECT_NE(text(doc, td_entity(93) + "/channel"), text(doc, td_entity(102) + "/channel"));
  EXPECT_EQ(text(doc, td_entity(23) + "/channel"), text(doc, td_entity(24) + "/channel"));
  EXPECT_NE(text(doc, td_entity(18) + "/channel"), text(doc, td_entity(23) + "/channel"));
  // The tracking maximum also reads the fundamental.
  const std::string fundamental = td_id(text(doc, td_entity(24) + "/subindex/value"));
  // Type 133 carries two references, the harmonic group's source in channel and the fundamental's
  // in subindex, where order 1 alone is selected.
  EXPECT_EQ(text(doc, td_entity(24) + "/type"), "133");
  EXPECT_EQ(text(doc, td_entity(24) + "/subindex/value/@is_reference"), "yes");
  EXPECT_EQ(texts(doc, fundamental + "/subindex/value"), std::vector<std::string>{"1"});
  EXPECT_EQ(text(doc, fundamental + "/size/samples"), "300");
  // Stored values: flicker and unbalance series.
  EXPECT_EQ(text(doc, td_entity(82) + "/type"), "17");
  EXPECT_EQ(text(doc, td_entity(82) + "/channel"), "0");
  // A symmetric component needs three channels: the first stands in channel, here 7, the other two
  // in subindex.
  EXPECT_EQ(texts(doc, td_entity(177) + "/subindex/value"), (std::vector<std::string>{"8", "9"}));
  EXPECT_EQ(text(doc, td_entity(177) + "/type"), "73");
  EXPECT_EQ(text(doc, td_entity(177) + "/channel"), "7");
  // max_samples only on the system-1 THDS of each phase.
  EXPECT_EQ(texts(doc, std::string(kTd) + "/capability/database[max_samples]/entity"),
            (std::vector<std::string>{"1", "28", "55"}));
  EXPECT_EQ(texts(doc, std::string(kTd) + "/capability/database/max_samples"), std::vector<std::string>(3, "1"));
  // FullCycle 1: the eleven half-cycle sources are type 1.
  EXPECT_EQ(count(doc, caps + "[type='1'][database/@store='no']"), "11");
}

TEST_F(CollectionTest, TdKeysClassesAndHalfCycles) {
  std::string doc = build(cv1_def_add_cap_TD, 1);
  ASSERT_EQ(result_, 0);
  // One class entity per phase, 23 numbers apart; the limits are the float patterns of 190 and
  // 270, and 32 is the class count.
  for (int n : {98, 121, 144}) {
    EXPECT_EQ(texts(doc, td_entity(n) + "/subindex/value"),
              (std::vector<std::string>{"1128136704", "1132920832"}))
        << n;
    EXPECT_EQ(text(doc, td_entity(n) + "/size/samples"), "32");
  }
  EXPECT_EQ(float_pattern(190.0), "1128136704");
  EXPECT_EQ(float_pattern(270.0), "1132920832");
  EXPECT_EQ(texts(doc, td_entity(174) + "/subindex/value"),
            (std::vector<std::string>{float_pattern(49.2), float_pattern(50.8)}));
  EXPECT_EQ(text(doc, td_entity(174) + "/size/samples"), "32");

  // The keys stand in another order than the entities that use them, and the 0 for full_cycle
  // makes the half-cycle sources type 2.
  std::string keyed = build(cv1_def_add_cap_TD, 1,
                            "FreqClassLimits\r\n47.5 52.5\r\nRmsClassLimits\r\n200\r\nAlpha\r\n1.5\r\n"
                            "FreqClassNo\r\n32\r\nRmsClassNo\r\n32\r\n",
                            0);
  ASSERT_EQ(result_, 0);
  EXPECT_EQ(texts(keyed, td_entity(174) + "/subindex/value"),
            (std::vector<std::string>{"1111359488", "1112670208"}));
  EXPECT_EQ(texts(keyed, td_entity(98) + "/subindex/value"),
            (std::vector<std::string>{float_pattern(200), float_pattern(270)}));  // one value: the lower limit
  EXPECT_EQ(float_pattern(1.5), "1069547520");
  EXPECT_EQ(count(keyed, std::string(kTd) + "/capability[type='150'][subindex/value='1069547520']"), "6");
  EXPECT_EQ(count(keyed, std::string(kTd) + "/capability[type='2'][database/@store='no']"), "14");
  EXPECT_EQ(count(keyed, std::string(kTd) + "/capability[type='1']"), "0");

  // Counts the stored file cannot rebuild, and an Alpha the recorder refuses.
  for (const char *bad : {"RmsClassNo\r\n64\r\n", "FreqClassNo\r\n20\r\n", "Alpha\r\n2.5\r\n", "Alpha\r\n0.9\r\n"}) {
    // Emptied so that the later check on rows sees this build alone.
    g_rows.clear();
    testing::internal::CaptureStderr();
    std::string failed = build(cv1_def_add_cap_TD, 1, bad);
    std::string log = testing::internal::GetCapturedStderr();
    // The refusal comes before anything is declared or logged: no row, no command, and a message
    // naming the collection. The static table's class rows have 32 values, so 64 and 20 do not
    // fit; Alpha passes at 1.5 and 2.0 but not at 0.9 or 2.5.
    EXPECT_EQ(result_, -1) << bad;
    EXPECT_NE(log.find("TD"), std::string::npos) << bad;
    EXPECT_TRUE(g_rows.empty());
    EXPECT_EQ(count(failed, kTd), "0");
  }
}

TEST_F(CollectionTest, TdLineToLineMovesTheS1AndS2Entities) {
  // With the line-to-line flag the first system's channels move from 0-2 to 4-6 and the second's
  // from 7-9 to 11-13; on system 0 channels 7-9 are currents and stay.
  struct Case {
    int system;
    const char *s2;  // the second system's first channel, or the currents'
  } cases[] = {{1, "11"}, {0, "7"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.system);
    std::string doc = build(cv1_def_add_cap_TD, c.system, "", 1, 1);
    ASSERT_EQ(result_, 0);
    EXPECT_EQ(text(doc, td_source(doc, 1) + "/channel"), "4");     // sums
    EXPECT_EQ(text(doc, td_source(doc, 5) + "/channel"), c.s2);
    // 18 + 54 is two blocks of 27 past the phase 1 group, so phase 3 and the last of channels 4 to
    // 6.
    EXPECT_EQ(text(doc, td_source(doc, 18 + 54) + "/channel"), "6");  // groups, phase 3
    // Flicker and unbalance are stored values, so their channel is read directly and not through a
    // source.
    EXPECT_EQ(text(doc, td_entity(82 + 3) + "/channel"), "5");     // flicker
    EXPECT_EQ(text(doc, td_entity(178) + "/channel"), "4");        // positive sequence
    EXPECT_EQ(text(doc, td_entity(181) + "/channel"), c.s2);       // negative sequence, system 2
    // Stay: RMS, zero sequence, the neutral.
    EXPECT_EQ(text(doc, td_source(doc, 91) + "/channel"), "0");
    EXPECT_EQ(text(doc, td_entity(176) + "/channel"), "0");
    EXPECT_EQ(text(doc, td_source(doc, 183) + "/channel"), "3");
    if (c.system == 0) {
      // The harmonic powers keep the phase-to-neutral voltage with its current.
      EXPECT_EQ(text(doc, td_source(doc, 20) + "/channel"), "0");
      // The current's channel 7 and the order range share the subindex, while the voltage's
      // channel stands in channel.
      EXPECT_EQ(texts(doc, td_source(doc, 20) + "/subindex/value"), (std::vector<std::string>{"7", "3276800"}));
      EXPECT_EQ(text(doc, td_source(doc, 93) + "/channel"), "0");
    }
  }
}

TEST_F(CollectionTest, TdWindowAndRefusedCommand) {
  std::string doc = build(cv1_def_add_cap_TD, 1);
  EXPECT_EQ(count(doc, "//begin"), "0");
  EXPECT_EQ(count(doc, "//end"), "0");
  // The half second in the end time has to come out as 500000000 nanoseconds beside the whole
  // seconds.
  std::string windowed = build(cv1_def_add_cap_TD, 1, "", 1, 0, [](ic_table *t) {
    t->meas_start = 1600000000;
    t->meas_end = 1600086400.5;
  });
  EXPECT_EQ(text(windowed, td_entity(188) + "/database/begin/seconds"), "1600000000");
  EXPECT_EQ(text(windowed, td_entity(1) + "/database/end/nanoseconds"), "500000000");
  // The window belongs to stored entities; sources are not stored and carry none.
  EXPECT_EQ(count(windowed, std::string(kTd) + "/capability/database[@store='no'][begin]"), "0");

  // The earlier builds left their rows; the call with a null parent must add none and return -1.
  g_rows.clear();
  reset_ic_table(&table_);
  EXPECT_EQ(cv1_def_add_cap_TD(nullptr, &table_, "", 1), -1);
  EXPECT_TRUE(g_rows.empty());
}

}  // namespace
