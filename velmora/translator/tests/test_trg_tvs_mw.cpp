// The harmonics and RMS event collections' builders, recorded continuously
// (an own command) or around a trigger (into its action element): rows
// against the stored files' tables, the interval's types, the ring and the
// capture window read back from the rendered document.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "collection_fixture.h"
#include "translator/def_collections.h"
#include "translator/def_entity_tables.h"
#include "translator_fixture.h"

namespace {

// Builds the TVS and MW collections for chosen systems, settings and recording modes and checks
// the rendered capabilities against expected numbers. tvs and mw wrap the two builders for the
// fixture's build_with; afterwards result_ holds the return value, the returned text the document,
// and g_rows the rows logged on the way. Stored capabilities are found by entity number, their
// sources by the capability id that a maximum refers to. g_rows is shared, so a test that has
// already built something clears it before the build whose rows it compares.
const char kAction[] = "/list/action";
// An XPath comparison with a node set holds when one of the nodes matches, so this finds the
// command although its first description is empty and the second carries the text.
const char kTvsCommand[] =
    "/list/command[@type='request_capability'][description='TVS (harmonic) capabilities']";
const char kMwCommand[] = "/list/command[@type='request_capability'][description='MW (rms) capabilities']";

// The entity number is fixed by the static table, while the id is handed out at build time and
// shifts with the system and the interval. Looking up by entity keeps the expectations independent
// of ids.
std::string entity(const char *parent, int number) {
  return std::string(parent) + "/capability[database/entity='" + std::to_string(number) + "']";
}
std::string by_id(const char *parent, const std::string &id) {
  return std::string(parent) + "/capability[@id='" + id + "']";
}
std::string count(const std::string &doc, const std::string &expression) {
  return text(doc, "count(" + expression + ")");
}

class EventCollectionTest : public CollectionTest {
 protected:
  // keys is a settings text in which each name and each value ends with a carriage return and line
  // feed; an empty text leaves the defaults. The last argument of build_with is true for the
  // triggered mode, whose capabilities end up below kAction.
  std::string tvs(int system, const std::string &keys, bool continuous, int line_to_line = 0) {
    return build_with(
        [&](kxp_form_node *node, const ic_table *table) {
          return cv1_def_add_trg_TVS(node, table, keys.c_str(), continuous);
        },
        system, line_to_line, !continuous);
  }
  std::string mw(int system, const std::string &keys, bool continuous, int full_cycle = 1, int line_to_line = 0) {
    return build_with(
        [&](kxp_form_node *node, const ic_table *table) {
          return cv1_def_add_trg_MW(node, table, keys.c_str(), full_cycle, continuous);
        },
        system, line_to_line, !continuous);
  }
  // The logged rows' numbers.
  static std::vector<int> numbers() {
    std::vector<int> out;
    for (const LoggedRow &r : g_rows) out.push_back(r.number);
    return out;
  }
};

const char kTvs200ms[] = "HarmInterval2k\r\n0.2\r\n";

TEST_F(EventCollectionTest, TvsLogsItsStaticTableAndDeclaresDenseIds) {
  for (bool continuous : {true, false}) {
    SCOPED_TRACE(continuous);
    g_rows.clear();
    std::string doc = tvs(1, "", continuous);
    ASSERT_EQ(result_, 0);
    expect_rows_equal(entities_TVS, entities_TVS_count);
  }
  EXPECT_EQ(g_rows[4].name, "System 2, U4[5]/I1 THDS HARM");
  EXPECT_EQ(g_rows[19].name, "System P1 HARM_00..50 POWER HARM");
  EXPECT_EQ(g_rows[102].name, "System 2, Un/In HARM_00..50 RMS MAX FUNDAMENTAL TRACKING HARM");

  struct Case {
    int system;
    const char *keys;
    int ids;
  } cases[] = {{0, "", 130}, {1, "", 124}, {0, kTvs200ms, 50}, {1, kTvs200ms, 44}};
  // The 130 ids of system 0 are the 50 that are left at 200 ms, 40 maxima and 40 sources that feed
  // them. System 1 has six fewer, the entities 20, 21, 47, 48, 74 and 75 that a later test finds
  // absent.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.system) + " " + c.keys);
    std::string doc = tvs(c.system, c.keys, true);
    ASSERT_EQ(result_, 0);
    expect_dense(doc, kTvsCommand, c.ids);
    // The command's own description is empty; the collection's follows it;
    // the id count closes the command.
    EXPECT_EQ(count(doc, std::string(kTvsCommand) + "/description[1][.='']"), "1");
    EXPECT_EQ(text(doc, std::string(kTvsCommand) + "/description[2]"), "TVS (harmonic) capabilities");
    EXPECT_EQ(text(doc, "name(" + std::string(kTvsCommand) + "/*[last()])"), "total_ids");
    EXPECT_EQ(count(doc, "//pretrigger | //posttrigger"), "0");

    std::string triggered = tvs(c.system, c.keys, false);
    ASSERT_EQ(result_, 0);
    EXPECT_EQ(count(triggered, std::string(kAction) + "/capability"), std::to_string(c.ids));
    EXPECT_EQ(count(triggered, std::string(kAction) + "/capability[@id='0' or @id='" + std::to_string(c.ids - 1) +
                                   "']"),
              "2");
    EXPECT_EQ(count(triggered, "//total_ids | /list/command"), "0");
    EXPECT_EQ(texts(triggered, std::string(kAction) + "/description"),
              std::vector<std::string>{"TVS (harmonic) capabilities"});
  }
}

TEST_F(EventCollectionTest, TvsAtTwoHundredMillisecondsLeavesTheMaximaOut) {
  std::set<int> skipped;
  const std::pair<int, int> ranges[] = {{9, 16}, {23, 26}, {36, 43}, {50, 53}, {63, 70}, {77, 80}, {100, 103}};
  for (auto range : ranges)
    for (int n = range.first; n <= range.second; n++) skipped.insert(n);
  std::vector<int> kept;
  for (int i = 0; i < entities_TVS_count; i++)
    if (!skipped.count(static_cast<int>(entities_TVS[i].entity_id))) kept.push_back(entities_TVS[i].entity_id);

  std::string doc = tvs(0, kTvs200ms, false);
  ASSERT_EQ(result_, 0);
  // The remaining rows keep their numbers and their order; the gaps left by the maxima are not
  // closed.
  EXPECT_EQ(numbers(), kept);
  for (int n : skipped) EXPECT_EQ(count(doc, entity(kAction, n)), "0") << n;
  EXPECT_EQ(count(doc, std::string(kAction) + "/capability[database/@store='no']"), "0");
  // In each row the 200 ms type is one below the 3 s type, as 140 against 141 for entity 1; the
  // entity number stays the same at both intervals.
  struct Case {
    int entity;
    const char *at3s, *at200ms;
  } cases[] = {{1, "141", "140"},  {2, "151", "150"},  {3, "156", "155"},  {4, "146", "145"},
               {18, "57", "56"},   {20, "116", "115"}, {21, "121", "120"}, {82, "45", "44"},
               {91, "72", "71"},   {93, "35", "34"},   {95, "67", "66"},   {98, "57", "56"}};
  std::string at3s = tvs(0, "", false);
  for (const Case &c : cases) {
    EXPECT_EQ(text(at3s, entity(kAction, c.entity) + "/type"), c.at3s) << c.entity;
    EXPECT_EQ(text(doc, entity(kAction, c.entity) + "/type"), c.at200ms) << c.entity;
  }
}

TEST_F(EventCollectionTest, TvsTriggeredRingSizeAndWindow) {
  // The expected numbers fit these rules, with N the requested count, 500 by default. The ring is
  // 1.125 · N cut to a whole number, 562 for 500 and 90 for 80, but at least 30 s of intervals: 10
  // at 3 s, 150 at 200 ms. The size is 1.25 · N, 625 for 500 and 11 for 9, at least 10 and, at 3
  // s, at most 1200. NrOfHarm2k overrides NrOfTvs, and HarmPostTrig2k overrides HarmPostTrig.
  struct Case {
    const char *keys;
    int ring, size;
    // The pretrigger is one interval longer than the configured value: (50 + 1) · 3 = 153 s. The
    // rest of N follows the trigger: (500 − 50) · 3 = 1350 s.
    const char *pretrigger, *posttrigger;  // seconds; null: not checked
  } cases[] = {
      {"", 562, 625, "153", "1350"},
      {"HarmPostTrig2k\r\n50\r\n", 562, 625, "153", "1350"},  // 150 s before the trigger in the editor
      {"HarmPostTrig\r\n0\r\n", 562, 625, "3", "1500"},
      {"HarmPostTrig\r\n10\r\nHarmPostTrig2k\r\n0\r\n", 562, 625, "3", "1500"},
      {"NrOfTvs\r\n8\r\n", 10, 10, "153", nullptr},
      {"NrOfTvs\r\n9\r\n", 10, 11, nullptr, nullptr},
      {"NrOfTvs\r\n100\r\nNrOfHarm2k\r\n80\r\n", 90, 100, "153", "90"},
      {"HarmInterval2k\r\n0.2\r\nNrOfTvs\r\n100\r\n", 150, 125, nullptr, "10"},
      {"NrOfTvs\r\n2000\r\n", 2250, 1200, "153", "5850"},
      {"NrOfTvs\r\n4\r\n", 10, 10, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    std::string doc = tvs(1, c.keys, false);
    ASSERT_EQ(result_, 0);
    // A harmonic group stores 51 values per interval, 00 to 50, so its ring is 51 times longer:
    // 562 · 51 = 28662.
    const std::string ring = std::to_string(c.ring), groups = std::to_string(c.ring * 51);
    EXPECT_EQ(text(doc, entity(kAction, 1) + "/size/samples"), ring);
    EXPECT_EQ(text(doc, entity(kAction, 18) + "/size/samples"), groups);
    EXPECT_EQ(text(doc, entity(kAction, 91) + "/size/samples"), ring);
    if (std::string(c.keys).find("0.2") == std::string::npos) {
      EXPECT_EQ(text(doc, entity(kAction, 9) + "/size/samples"), ring);
      EXPECT_EQ(text(doc, entity(kAction, 24) + "/size/samples"), groups);
    }
    // texts keeps duplicates, so a one-element result means that a single capability carries
    // max_samples; the next check shows that it is entity 1.
    EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/database/max_samples"),
              std::vector<std::string>{std::to_string(c.size)});
    EXPECT_EQ(text(doc, entity(kAction, 1) + "/database/max_samples"), std::to_string(c.size));
    if (c.pretrigger) {
      EXPECT_EQ(text(doc, entity(kAction, 95) + "/database/pretrigger/seconds"), c.pretrigger);
    }
    if (c.posttrigger) {
      EXPECT_EQ(text(doc, entity(kAction, 95) + "/database/posttrigger/seconds"), c.posttrigger);
    }
  }
  // The window is on every stored entity and on no source.
  std::string doc = tvs(0, "", false);
  // The nested not() also accepts a pretrigger without a nanoseconds element, since it rejects
  // just a value other than 0. The other 40 of the 130 capabilities are sources and carry no
  // window.
  EXPECT_EQ(count(doc, std::string(kAction) + "/capability/database[pretrigger/seconds='153']"
                                             "[not(pretrigger/nanoseconds!='0')][posttrigger/seconds='1350']"),
            "90");
  EXPECT_EQ(count(doc, std::string(kAction) + "/capability/database[@store='no'][pretrigger]"), "0");
  // 200 ms: 51 intervals before, 450 after.
  std::string fast = tvs(0, kTvs200ms, false);
  // 51 · 0.2 s = 10.2 s, split into 10 s and 200000000 ns.
  EXPECT_EQ(text(fast, entity(kAction, 1) + "/database/pretrigger/seconds"), "10");
  EXPECT_EQ(text(fast, entity(kAction, 1) + "/database/pretrigger/nanoseconds"), "200000000");
  EXPECT_EQ(text(fast, entity(kAction, 1) + "/database/posttrigger/seconds"), "90");
  // Continuously: the fixed ring of the interval.
  std::string continuous = tvs(0, "NrOfTvs\r\n8\r\nHarmPostTrig\r\n3\r\n", true);
  EXPECT_EQ(text(continuous, entity(kTvsCommand, 1) + "/size/samples"), "40");
  EXPECT_EQ(text(continuous, entity(kTvsCommand, 1) + "/database/max_samples"), "40");
  continuous = tvs(0, kTvs200ms, true);
  EXPECT_EQ(text(continuous, entity(kTvsCommand, 18) + "/size/samples"), "15300");
  EXPECT_EQ(text(continuous, entity(kTvsCommand, 1) + "/database/max_samples"), "75");
}

TEST_F(EventCollectionTest, TvsChannelsSourcesAndLineToLine) {
  struct Case {
    int entity;
    const char *channel;
    std::vector<std::string> sub;
  };
  std::string doc = tvs(0, "", false);
  const Case plain[] = {{1, "0", {}},          {2, "0", {"1073741824"}}, {5, "7", {}},
                        {6, "7", {"1073741824"}}, {18, "0", {"3276800"}}, {19, "7", {"3276800"}},
                        {20, "0", {"7", "3276800"}}, {48, "1", {"8", "3276800"}}, {82, "0", {"3276800"}},
                        {91, "0", {"1", "2"}}, {92, "7", {"8", "9"}},   {96, "7", {"8", "9"}},
                        {98, "3", {"3276800"}}, {99, "10", {"3276800"}}};
  for (const Case &c : plain) {
    EXPECT_EQ(text(doc, entity(kAction, c.entity) + "/channel"), c.channel) << c.entity;
    EXPECT_EQ(texts(doc, entity(kAction, c.entity) + "/subindex/value"), c.sub) << c.entity;
  }
  // The maxima read their 200-ms sources by id; THDSind's carries Alpha.
  const std::string source = by_id(kAction, text(doc, entity(kAction, 10) + "/channel"));
  // In a maximum the channel element holds the id of another capability, not a measuring channel.
  // Entity 10 leads to a source of type 150, the type that entity 2 has at 200 ms, while
  // free/interval holds the 3 s of the collection.
  EXPECT_EQ(text(doc, entity(kAction, 10) + "/type"), "102");
  EXPECT_EQ(text(doc, entity(kAction, 10) + "/flags"), "144");
  EXPECT_EQ(text(doc, entity(kAction, 10) + "/free/interval"), "3");
  EXPECT_EQ(text(doc, source + "/type"), "150");
  EXPECT_EQ(texts(doc, source + "/subindex/value"), std::vector<std::string>{"1073741824"});
  EXPECT_EQ(text(doc, source + "/size/samples"), "300");
  const std::string track = entity(kAction, 26);  // system 2's tracking maximum, phase 1
  EXPECT_EQ(text(doc, track + "/type"), "133");
  EXPECT_EQ(text(doc, track + "/flags"), "128");
  EXPECT_EQ(text(doc, by_id(kAction, text(doc, track + "/channel")) + "/size/samples"), "15300");
  // A tracking maximum refers to two sources, the first through its channel and the second through
  // its subindex value. Both are capability ids, so the lookup goes on to the second source's own
  // subindex and channel.
  EXPECT_EQ(text(doc, by_id(kAction, text(doc, track + "/subindex/value")) + "/subindex/value"), "1");
  EXPECT_EQ(text(doc, by_id(kAction, text(doc, track + "/subindex/value")) + "/channel"), "7");
  EXPECT_EQ(text(doc, by_id(kAction, text(doc, entity(kAction, 103) + "/channel")) + "/channel"), "10");

  // The line-to-line flag moves what follows S1 and S2 only.
  std::string ll0 = tvs(0, "", false, 1);
  // Compared with the plain table, entity 1 moves from channel 0 to 4, and entity 93 sits on 4
  // with 5 and 6. Entity 5 stays on 7, which is a current channel in system 0.
  const Case moved0[] = {{1, "4", {}}, {5, "7", {}}, {18, "4", {"3276800"}}, {20, "0", {"7", "3276800"}},
                         {91, "0", {"1", "2"}}, {93, "4", {"5", "6"}}, {94, "7", {"8", "9"}}, {98, "3", {"3276800"}}};
  for (const Case &c : moved0) {
    EXPECT_EQ(text(ll0, entity(kAction, c.entity) + "/channel"), c.channel) << c.entity;
    EXPECT_EQ(texts(ll0, entity(kAction, c.entity) + "/subindex/value"), c.sub) << c.entity;
  }
  EXPECT_EQ(text(ll0, by_id(kAction, text(ll0, entity(kAction, 9) + "/channel")) + "/channel"), "4");
  g_rows.clear();
  std::string ll1 = tvs(1, "", false, 1);
  // In system 1 entity 5 does move, to channel 11: there it belongs to the second voltage system,
  // which is why its row name reads U4[5]/I1.
  const Case moved1[] = {{1, "4", {}}, {5, "11", {}}, {59, "13", {}}, {94, "11", {"12", "13"}},
                         {92, "7", {"8", "9"}}, {99, "10", {"3276800"}}};
  for (const Case &c : moved1) {
    EXPECT_EQ(text(ll1, entity(kAction, c.entity) + "/channel"), c.channel) << c.entity;
    EXPECT_EQ(texts(ll1, entity(kAction, c.entity) + "/subindex/value"), c.sub) << c.entity;
  }
  for (int n : {20, 21, 47, 48, 74, 75}) EXPECT_EQ(count(ll1, entity(kAction, n)), "0") << n;
  // The six entities missing above still have their rows: at 3 s the log follows the full static
  // table, whatever the system declares.
  expect_rows_equal(entities_TVS, entities_TVS_count);
  EXPECT_EQ(g_rows[4].name, "System 2, U4[5]/I1 THDS HARM");

  // An Alpha the recorder refuses fails the collection; a missing action too.
  testing::internal::CaptureStderr();
  tvs(0, "Alpha\r\n2.5\r\n", true);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Alpha"), std::string::npos);
  EXPECT_EQ(result_, -1);
  g_rows.clear();
  // A missing parent must be refused before logging starts, so that no row stands for a capability
  // that was never declared.
  EXPECT_EQ(cv1_def_add_trg_TVS(nullptr, &table_, "", 0), -1);
  EXPECT_TRUE(g_rows.empty());
}

const char kMw3s[] = "MeanInterval\r\n19200\r\n";    // 3 s at 6400 samples a second
const char kMw20ms[] = "MeanInterval\r\n128\r\n";    // 20 ms
const char kMw10ms[] = "MeanInterval\r\n64\r\n";     // 10 ms

TEST_F(EventCollectionTest, MwLogsItsStaticTableAndDeclaresDenseIds) {
  std::string doc = mw(1, "", false);
  ASSERT_EQ(result_, 0);
  expect_rows_equal(entities_MW, entities_MW_count);
  EXPECT_EQ(g_rows[5].name, "System 2, U45 RMS SHORT");
  EXPECT_EQ(g_rows[26].name, "System 2, U4 OVER RMS SHORT");
  EXPECT_EQ(g_rows[32].name, "System 2, U45 UNDER RMS SHORT");
  EXPECT_EQ(g_rows[53].name, "System 2, U4[5]/I1 FLICKER INST(MAX)");
  // The deviations make the difference: 33 − 21 = 12 ids in system 0 and 45 − 21 = 24 in system 1.
  // At 20 and 10 ms they fall away, and both systems come to 21.
  struct Case {
    int system;
    const char *keys;
    int ids;
  } cases[] = {{0, kMw3s, 33}, {1, kMw3s, 45}, {0, "", 33}, {1, "", 45},
               {0, kMw20ms, 21}, {1, kMw20ms, 21}, {0, kMw10ms, 21}, {1, kMw10ms, 21}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.system) + " " + c.keys);
    std::string continuous = mw(c.system, c.keys, true);
    ASSERT_EQ(result_, 0);
    expect_dense(continuous, kMwCommand, c.ids);
    EXPECT_EQ(count(continuous, std::string(kMwCommand) + "/description[1][.='']"), "1");
    EXPECT_EQ(text(continuous, "name(" + std::string(kMwCommand) + "/*[last()])"), "total_ids");
    std::string triggered = mw(c.system, c.keys, false);
    ASSERT_EQ(result_, 0);
    EXPECT_EQ(count(triggered, std::string(kAction) + "/capability"), std::to_string(c.ids));
    EXPECT_EQ(count(triggered, "//total_ids"), "0");
  }
}

TEST_F(EventCollectionTest, MwIntervalRows) {
  // Without MeanInterval the interval is 200 ms. In this table full_cycle makes a difference at 10
  // ms, for example RMS type 1 against 2, while the two 20 ms rows are equal. A null over marks
  // intervals without deviations, and empty flags mean that no flag text is expected.
  struct Case {
    const char *keys;
    int full_cycle;
    const char *rms, *active, *reactive, *frequency, *flicker, *flags, *over, *under;
    const char *ring, *size;  // continuously
  } cases[] = {
      {kMw3s, 1, "4", "20", "25", "128", "180", "", "173", "168", "40", "40"},
      {"", 1, "3", "19", "24", "127", "179", "", "172", "167", "300", "75"},
      {kMw20ms, 1, "1", "105", "137", "126", "178", "8", nullptr, nullptr, "12000", "750"},
      {kMw20ms, 0, "1", "105", "137", "126", "178", "8", nullptr, nullptr, "12000", "750"},
      {kMw10ms, 1, "1", "105", "137", "126", "177", "", nullptr, nullptr, "12000", "1500"},
      {kMw10ms, 0, "2", "104", "136", "125", "177", "", nullptr, nullptr, "12000", "1500"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " " + std::to_string(c.full_cycle));
    g_rows.clear();
    std::string doc = mw(0, c.keys, true, c.full_cycle);
    ASSERT_EQ(result_, 0);
    const char *p = kMwCommand;
    EXPECT_EQ(text(doc, entity(p, 1) + "/type"), c.rms);
    EXPECT_EQ(text(doc, entity(p, 23) + "/type"), c.rms);
    EXPECT_EQ(text(doc, entity(p, 3) + "/type"), c.active);
    EXPECT_EQ(text(doc, entity(p, 4) + "/type"), c.reactive);
    EXPECT_EQ(text(doc, entity(p, 24) + "/type"), c.frequency);
    EXPECT_EQ(text(doc, entity(p, 53) + "/type"), c.flicker);
    for (int n : {1, 3, 24}) EXPECT_EQ(text(doc, entity(p, n) + "/flags"), c.flags) << n;
    EXPECT_EQ(count(doc, entity(p, 53) + "/flags"), "0");
    EXPECT_EQ(text(doc, entity(p, 1) + "/size/samples"), c.ring);
    EXPECT_EQ(text(doc, entity(p, 53) + "/size/samples"), c.ring);
    EXPECT_EQ(texts(doc, std::string(p) + "/capability/database/max_samples"), std::vector<std::string>{c.size});
    EXPECT_EQ(text(doc, entity(p, 1) + "/database/max_samples"), c.size);
    if (c.over) {
      EXPECT_EQ(text(doc, entity(p, 26) + "/type"), c.over);
      EXPECT_EQ(text(doc, entity(p, 28) + "/type"), c.under);
      EXPECT_EQ(text(doc, entity(p, 26) + "/flags"), "18");
      EXPECT_EQ(g_rows.size(), 61u);
    } else {
      // No deviations: their numbers 26 to 52 stay free, without rows.
      EXPECT_EQ(count(doc, std::string(p) + "/capability[database/entity>=26][database/entity<=52]"), "0");
      // 61 rows less the 27 deviation numbers 26 to 52 leave 34. The size is asserted because the
      // lines below index the log.
      ASSERT_EQ(g_rows.size(), 34u);
      EXPECT_EQ(g_rows[24].number, 25);
      EXPECT_EQ(g_rows[25].number, 53);
      EXPECT_EQ(g_rows.back().number, 61);
    }
  }
}

TEST_F(EventCollectionTest, MwTriggeredRingSizeAndWindow) {
  // The rules of the TVS table fit here too: the ring is 1.125 · N, 5625 for 5000, but at least 30
  // s, which is 1500 intervals at 20 ms and 3000 at 10 ms. The size stops at 1200 at 3 s, 1500 at
  // 200 ms and 3000 at 10 ms. For the largest N the ring would pass 32 bits and is held at
  // 2147483647, while (2147483647 − 50) · 0.2 gives 429496719 whole seconds.
  struct Case {
    const char *keys;
    int ring, size;
    // With RmsPostTrig 10 the window starts (10 + 1) · 0.2 = 2.2 s before the trigger and ends 490
    // · 0.2 = 98 s after it. With -1 the same sum gives 0 intervals before the trigger, so no
    // pretrigger element is written.
    const char *pre_s, *pre_ns, *post_s;  // null: not checked
  } cases[] = {
      {"", 562, 625, "10", "200000000", "90"},
      {"RmsPostTrig\r\n10\r\n", 562, 625, "2", "200000000", "98"},  // 2 s before the trigger in the editor
      {"RmsPostTrig\r\n-1\r\n", 562, 625, nullptr, nullptr, "100"},  // starts at the trigger: no pretrigger
      {"NrOfMeans\r\n4\r\n", 150, 10, "10", "200000000", nullptr},
      {"MeanInterval\r\n19200\r\nNrOfMeans\r\n5000\r\n", 5625, 1200, "153", "0", "14850"},
      {"MeanInterval\r\n128\r\n", 1500, 625, nullptr, nullptr, "9"},
      {"MeanInterval\r\n64\r\n", 3000, 625, nullptr, nullptr, nullptr},
      {"MeanInterval\r\n64\r\nNrOfMeans\r\n5000\r\n", 5625, 3000, nullptr, nullptr, nullptr},
      {"NrOfMeans\r\n2147483647\r\n", 2147483647, 1500, "10", "200000000", "429496719"},  // a ring held in 32 bits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    std::string doc = mw(1, c.keys, false);
    ASSERT_EQ(result_, 0);
    const std::string stored = std::string(kAction) + "/capability";
    EXPECT_EQ(count(doc, stored + "[size/samples!='" + std::to_string(c.ring) + "']"), "0");
    EXPECT_EQ(texts(doc, stored + "/database/max_samples"), std::vector<std::string>{std::to_string(c.size)});
    EXPECT_EQ(text(doc, entity(kAction, 1) + "/database/max_samples"), std::to_string(c.size));
    const std::string db = entity(kAction, 24) + "/database";
    if (c.pre_s) {
      EXPECT_EQ(text(doc, db + "/pretrigger/seconds"), c.pre_s);
    }
    if (c.pre_ns) {
      EXPECT_EQ(text(doc, db + "/pretrigger/nanoseconds"), c.pre_ns);
    }
    if (c.post_s) {
      EXPECT_EQ(text(doc, db + "/posttrigger/seconds"), c.post_s);
    }
    if (std::string(c.keys).find("-1") != std::string::npos) {
      EXPECT_EQ(count(doc, "//pretrigger"), "0");
    }
  }
  // A window beyond 32-bit seconds fails the collection with a logged line.
  for (const char *keys : {"MeanInterval\r\n19200\r\nRmsPostTrig\r\n2147483647\r\n",
                           "MeanInterval\r\n19200\r\nNrOfMeans\r\n2147483647\r\n"}) {
    // 2147483647 intervals of 3 s are about 6.4 · 10⁹ s, beyond 32 bits, whereas the same count at
    // 200 ms in the table above still fits. The first text overflows the time before the trigger,
    // the second the time after it.
    testing::internal::CaptureStderr();
    mw(1, keys, false);
    EXPECT_EQ(result_, -1) << keys;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MW window"), std::string::npos) << keys;
  }
  testing::internal::CaptureStderr();
  g_rows.clear();
  // The TVS window is checked before any row is logged, so this failed build leaves the log empty.
  tvs(1, "NrOfHarm2k\r\n2147483647\r\n", false);
  EXPECT_EQ(result_, -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("TVS window"), std::string::npos);
  EXPECT_TRUE(g_rows.empty());
}

TEST_F(EventCollectionTest, MwChannelsAndLineToLine) {
  struct Case {
    int entity;
    const char *channel;
    std::vector<std::string> sub;
  };
  std::string doc = mw(0, "", false);
  // Entities 26 and 28 carry the nominal voltage as their subindex: 1130758144 is the bit pattern
  // of 230 as a 32-bit float, checked below with float_pattern.
  const Case plain[] = {{1, "0", {}},  {2, "7", {}},  {3, "0", {"7"}}, {4, "0", {"7"}}, {5, "4", {}},
                        {10, "1", {"8"}}, {22, "3", {}}, {23, "10", {}}, {24, "0", {}},
                        {26, "0", {"1130758144"}}, {28, "0", {"1130758144"}}, {30, "4", {"1137127315"}},
                        {32, "4", {"1137127315"}}, {35 + 4, "5", {"1137127315"}}, {53, "0", {}}, {59, "2", {}}};
  for (const Case &c : plain) {
    EXPECT_EQ(text(doc, entity(kAction, c.entity) + "/channel"), c.channel) << c.entity;
    EXPECT_EQ(texts(doc, entity(kAction, c.entity) + "/subindex/value"), c.sub) << c.entity;
  }
  for (int n : {6, 27, 29, 31, 33, 54}) EXPECT_EQ(count(doc, entity(kAction, n)), "0") << n;
  EXPECT_EQ(float_pattern(230.0), "1130758144");

  std::string ll0 = mw(0, "", false, 1, 1);
  // The flag moves the flicker entities to the line channels, 53 from 0 to 4. RMS and deviation
  // entities stay where they are, since the table has separate ones for the line voltages, such as
  // 5 on channel 4.
  const Case moved0[] = {{53, "4", {}}, {56, "5", {}}, {1, "0", {}}, {26, "0", {"1130758144"}}, {5, "4", {}}};
  for (const Case &c : moved0) EXPECT_EQ(text(ll0, entity(kAction, c.entity) + "/channel"), c.channel) << c.entity;
  std::string ll1 = mw(1, "", false, 1, 1);
  const Case moved1[] = {{53, "4", {}}, {54, "11", {}}, {60, "13", {}}, {2, "7", {}}, {6, "11", {}}, {27, "7", {}}};
  for (const Case &c : moved1) EXPECT_EQ(text(ll1, entity(kAction, c.entity) + "/channel"), c.channel) << c.entity;
  // In system 0 entities 3 and 4 pair channel 0 with channel 7 as active and reactive power.
  // System 1 has its second voltage system on channel 7, so the power entities are absent.
  for (int n : {3, 4, 10, 11}) EXPECT_EQ(count(ll1, entity(kAction, n)), "0") << n;

  g_rows.clear();
  EXPECT_EQ(cv1_def_add_trg_MW(nullptr, &table_, "", 1, 0), -1);
  EXPECT_TRUE(g_rows.empty());
}

}  // namespace
