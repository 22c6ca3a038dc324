// The collection builders: the entity rows they log (captured), checked
// against an expansion of the stored files' row codes written here, and
// the capabilities they declare, read back from the rendered document with
// xmllint; float patterns against Python's struct.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "collection_fixture.h"
#include "translator/def_collection.h"
#include "translator/def_collections.h"
#include "translator/def_entity_tables.h"
#include "translator_fixture.h"
#include "xml/tests/xml_check.h"

namespace {

// An entity table expanded from its row codes: code → count, type, flags, value.
struct Code {
  int count, type, flags;
  double value;
};
// Flag 0x01 lets a row take as many numbers as it has values, so G uses up 20 and Z 40. In type, 0
// is logged as ENT_BYTE, 3 as ENT_USHORT, 5 as ENT_ULONG and 6 as ENT_FLOAT.
const std::map<char, Code> kCodes = {
    {'M', {1, 0, 0x01, 64}}, {'V', {1, 6, 0x40, 0}},  {'T', {1, 6, 0x42, 0}},  {'A', {51, 6, 0x40, 0}},
    {'B', {51, 6, 0x42, 0}}, {'P', {1, 6, 0, 0}},     {'D', {12, 6, 0, 0}},    {'E', {144, 6, 0, 0}},
    {'W', {39, 6, 0x40, 0}}, {'H', {64, 3, 0x58, 0}}, {'K', {32, 5, 0x58, 0}}, {'L', {32, 3, 0x58, 0}},
    {'Q', {3, 5, 0x78, 0}},  {'R', {3, 3, 0x78, 0}},  {'S', {3, 3, 0x68, 0}},  {'F', {1, 3, 0x01, 100}},
    {'G', {20, 3, 0x01, 0}}, {'Z', {40, 6, 0x01, 0}},
};
// The harmonic block of one phase, 8 + 8 + 1 + 4 + 1 + 4 + 1 = 27 rows. It stands three times at
// the start of TVS, TSH, TL and TD, which is why phase 2 begins at 28 and phase 3 at 55.
const char kX[] = "8V 8T M 4A M B A B A M";

// Turns words such as 8V into rows: a number before the letter repeats the row, a bare letter
// gives one. Ids run on from 1.
std::vector<DefEntity> expand(std::string codes) {
  // kX holds no X itself, so the replacing ends.
  for (size_t at; (at = codes.find('X')) != std::string::npos;) codes.replace(at, 1, kX);
  std::vector<DefEntity> rows;
  uint32_t id = 1;
  std::istringstream in(codes);
  for (std::string word; in >> word;) {
    int times = word.size() > 1 ? std::stoi(word.substr(0, word.size() - 1)) : 1;
    // A letter that the map lacks makes at throw, so a mistyped code cannot pass unnoticed.
    const Code &c = kCodes.at(word.back());
    for (int i = 0; i < times; i++) {
      rows.push_back({id, c.count, static_cast<uint32_t>(c.type), c.value, static_cast<uint32_t>(c.flags)});
      // A block 2V 2W M F G Z M of EN uses 2 + 2 + 1 + 1 + 20 + 40 + 1 = 67 numbers for 9 rows, so
      // phase 2 begins at 68 and phase 3 at 135.
      id += (c.flags & 1) ? c.count : 1;
    }
  }
  return rows;
}

// Size of one stored record, as a second check on the codes: 8 bytes at the start, then per row
// its values times the width, plus 4 when 0x40 is set. TN has four floats without flags: 8 + 4 * 4
// = 24.
int record_bytes(const std::vector<DefEntity> &rows) {
  static const int kWidth[] = {1, 1, 2, 2, 4, 4, 4, 8};
  int bytes = 8;
  for (const DefEntity &r : rows) {
    // 0x20 reduces the row to one value before 0x10 adds another, so the order counts: Q has 3
    // values and flags 0x78, giving 2 values of 4 bytes, and with the 4 for 0x40 it takes 12.
    int values = (r.flags & 0x20) ? 1 : r.value_count;
    if (r.flags & 0x10) values++;
    // 0x02 widens each value by 4 bytes and 0x04 by 8; T, a float with flags 0x42, needs 4 + 4 + 4
    // = 12.
    int width = kWidth[r.type_code] + ((r.flags & 2) ? 4 : 0) + ((r.flags & 4) ? 8 : 0);
    bytes += values * width + ((r.flags & 0x40) ? 4 : 0);
  }
  return bytes;
}

struct Table {
  const char *tag;
  const DefEntity *rows;
  int count;
  const char *codes;
  int rows_expected, last_id, bytes;
};
// Row count and last number differ in EN alone: each of its three harmonic blocks takes 58 more
// numbers than rows, and 78 + 174 = 252.
const Table kTables[] = {
    {"TVS", entities_TVS, entities_TVS_count, "X X X 2A M 2A M 2A M 6V M 2A B A B A M", 104, 104, 9670},
    {"TSH", entities_TSH, entities_TSH_count,
     "X X X H 2V M H 2V M H 2V M 6V M K M 6T M 6T M 6V M K M 6T M 6T M 6V M K M 6T M 6T M 2V M 2T M 2T M 2T M V M "
     "L M 6V M 2A M 2A M 2A M 8V M 8V M 8V M 2A B A B A M",
     228, 228, 11486},
    {"TL", entities_TL, entities_TL_count,
     "X X X 6V M 6T M 6T M 6V M 6T M 6T M 6V M 6T M 6T M 2V M 2T M 2T M 2T M V M 6V M 2A M 2A M 2A M 8V M 8V M "
     "8V M 2A B A B A M",
     208, 208, 10551},
    {"TD", entities_TD, entities_TD_count,
     "X X X 2D M 2D M 2D M 6V M K M 6T M 6T M 6V M K M 6T M 6T M 6V M K M 6T M 6T M 2V M 2T M 2T M 2T M V M K M "
     "6E M 2A B A B A M",
     189, 189, 13352},
    {"MW", entities_MW, entities_MW_count, "6V M 6V M 6V M 3V M 8V M 8V M 8V M 2V M 2V M 2V M", 61, 61, 426},
    {"RND", entities_RND, entities_RND_count, "3V M 3V M 3V M 2V M", 15, 15, 100},
    {"TRG", entities_TRG, entities_TRG_count, "8P", 8, 8, 40},
    {"TN", entities_TN, entities_TN_count, "4P", 4, 4, 24},
    {"EN", entities_EN, entities_EN_count,
     "2V 2W M F G Z M 2V 2W M F G Z M 2V 2W M F G Z M 2V M 2V M 2V M 2V M 2Q 4T M 2V M 2Q 4T M 2V M 2Q 4T M R S 2T "
     "M 6V M",
     78, 252, 2037},
};

// The expansion is checked first, by row count, last number and size, and only then serves as the
// measure for the static table.
TEST(DefEntityTables, EqualTheExpansionOfTheStoredFilesRowCodes) {
  for (const Table &t : kTables) {
    SCOPED_TRACE(t.tag);
    std::vector<DefEntity> want = expand(t.codes);
    ASSERT_EQ(static_cast<int>(want.size()), t.rows_expected);
    EXPECT_EQ(want.back().entity_id, static_cast<uint32_t>(t.last_id));
    EXPECT_EQ(record_bytes(want), t.bytes);
    ASSERT_EQ(t.count, t.rows_expected);
    for (int i = 0; i < t.count; i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(t.rows[i].entity_id, want[i].entity_id);
      EXPECT_EQ(t.rows[i].value_count, want[i].value_count);
      EXPECT_EQ(t.rows[i].type_code, want[i].type_code);
      EXPECT_EQ(t.rows[i].fixed_value, want[i].fixed_value);
      EXPECT_EQ(t.rows[i].flags, want[i].flags);
    }
  }
}

const char kEn[] = "/list/command[@type='request_capability'][description='EN50160 file capabilities']";
std::string en_entity(int number) {
  return std::string(kEn) + "/capability[database/entity='" + std::to_string(number) + "']";
}

TEST_F(CollectionTest, EnLogsItsStaticTableAndNumbersAlikeOnBothSystems) {
  std::string doc1 = build(cv1_def_add_cap_EN, 1);
  ASSERT_EQ(result_, 0);
  expect_rows_equal(entities_EN, entities_EN_count);
  expect_dense(doc1, kEn, 59);
  std::vector<LoggedRow> system1 = g_rows;

  g_rows.clear();
  std::string doc0 = build(cv1_def_add_cap_EN, 0);
  ASSERT_EQ(result_, 0);
  expect_rows_equal(entities_EN, entities_EN_count);
  expect_dense(doc0, kEn, 32);
  // Names do not depend on the system either, so a row is logged even where its capability is left
  // out.
  for (size_t i = 0; i < g_rows.size(); i++) EXPECT_EQ(g_rows[i].name, system1[i].name);
  // Left-out system-2 entities keep their numbers: THDS of phase 1 is 2 on system 1 only.
  EXPECT_EQ(text(doc1, "count(" + en_entity(2) + ")"), "1");
  EXPECT_EQ(text(doc0, "count(" + en_entity(2) + ")"), "0");
  EXPECT_EQ(text(doc0, en_entity(246) + "/type"), "73");
  EXPECT_EQ(text(doc0, "count(" + en_entity(247) + ")"), "0");
  // Indexes are rows, not numbers: at the start both run together, but index 66 is entity 241,
  // because the three harmonic blocks before it take 174 more numbers than rows.
  EXPECT_EQ(g_rows[1].name, "System 2, U4[5]/I1 THDS 10MIN");
  EXPECT_EQ(g_rows[2].name, "System 1, U1[2] HARM_02..40 10MIN");
  EXPECT_EQ(g_rows[66].name, "Reference FREQUENCY STATS (95/99.5%) 10MIN");
}

TEST_F(CollectionTest, EnCapabilitiesAndTheirSources) {
  std::string doc = build(cv1_def_add_cap_EN, 1);
  ASSERT_EQ(result_, 0);
  // Harmonics 2..40 of phase 2 on system 2 (P2 = 7).
  EXPECT_EQ(text(doc, en_entity(68 + 3) + "/type"), "162");
  EXPECT_EQ(text(doc, en_entity(68 + 3) + "/channel"), "8");
  // 2621442 is 40 * 65536 + 2, the highest order in the upper half and the lowest in the lower
  // half.
  EXPECT_EQ(texts(doc, en_entity(68 + 3) + "/subindex/value"), std::vector<std::string>{"2621442"});
  // 39 orders, 2 to 40, of 12 samples each.
  EXPECT_EQ(text(doc, en_entity(68 + 3) + "/size/samples"), "468");
  // The rapid-voltage-change statistics of phase 2, system 2, read their own half-cycle source.
  const std::string cls = en_entity(225);
  // The channel of a statistic is the id of its source, so the real channel 8 is read from the
  // capability with that id.
  const std::string source = text(doc, cls + "/channel");
  EXPECT_EQ(text(doc, cls + "/channel/@is_reference"), "yes");
  const std::string src = std::string(kEn) + "/capability[@id='" + source + "']";
  EXPECT_EQ(text(doc, src + "/type"), "1");
  EXPECT_EQ(text(doc, src + "/channel"), "8");
  EXPECT_EQ(text(doc, src + "/size/samples"), "12000");
  EXPECT_EQ(text(doc, src + "/database/@store"), "no");
  EXPECT_EQ(text(doc, en_entity(227) + "/channel"), source);  // its maximum
  EXPECT_EQ(text(doc, en_entity(227) + "/type"), "102");
  EXPECT_EQ(text(doc, en_entity(229) + "/type"), "101");
  EXPECT_EQ(text(doc, en_entity(229) + "/free/interval"), "600");
  // The frequency statistics all read the 10 s frequency on channel 0.
  const std::string f = text(doc, en_entity(241) + "/channel");
  // Equal ids prove one shared source for both class rows and both extremes of the frequency.
  for (int n : {242, 243, 244}) EXPECT_EQ(text(doc, en_entity(n) + "/channel"), f);
  EXPECT_EQ(text(doc, std::string(kEn) + "/capability[@id='" + f + "']/type"), "13");
  // Unbalance takes the three channels.
  EXPECT_EQ(texts(doc, en_entity(249) + "/subindex/value"), (std::vector<std::string>{"8", "9"}));
  // FullCycle 0: the half-cycle sources are type 2.
  std::string half = build(cv1_def_add_cap_EN, 1, "", 0);
  // Three phases on two systems make six half-cycle sources, and none may keep type 1.
  EXPECT_EQ(text(half, "count(" + std::string(kEn) + "/capability[type='2'][database/@store='no'])"), "6");
  EXPECT_EQ(text(half, "count(" + std::string(kEn) + "/capability[type='1'])"), "0");
}

TEST_F(CollectionTest, EnLimitsAreSingleFloatPatterns) {
  std::string doc = build(cv1_def_add_cap_EN, 1);
  ASSERT_EQ(result_, 0);
  // Each pair spans three classes of equal width around the allowed band: 48.5 to 51.5 is 49.5 to
  // 50.5 in the middle with one width of 1 on each side, and 42 to 57 is 47 to 52 with a width of
  // 5.
  struct Case {
    int entity;
    double lower, upper;
  } cases[] = {{214, -34.5, 34.5}, {241, 48.5, 51.5}, {242, 42.0, 57.0}};
  for (const Case &c : cases) {
    EXPECT_EQ(texts(doc, en_entity(c.entity) + "/subindex/value"),
              (std::vector<std::string>{float_pattern(c.lower), float_pattern(c.upper)}))
        << c.entity;
  }
  EXPECT_EQ(float_pattern(-34.5), "-1039532032");
  EXPECT_EQ(float_pattern(48.5), "1111621632");
  EXPECT_EQ(text(doc, en_entity(214) + "/size/samples"), "3");
  EXPECT_EQ(text(doc, en_entity(214) + "/flags"), "34");
  // Keys move the bands; FastVtranslim 2 on the line-to-line voltage 400: V = 8.
  std::string keyed = build(cv1_def_add_cap_EN, 1, "Freqlim95plus\r\n2\r\nFreqlimminus\r\n10\r\nFastVtranslim\r\n2\r\n", 1,
                            1, [](ic_table *t) { t->nominal_voltage_ll = 400; });
  ASSERT_EQ(result_, 0);
  // V is 2 percent of 400; three classes of width 16 reach from -24 to 24, the middle one from -8
  // to 8. Without keys the same rule gives 34.5 = 3 * 11.5, where 11.5 is 5 percent of 230.
  EXPECT_EQ(texts(keyed, en_entity(214) + "/subindex/value"),
            (std::vector<std::string>{float_pattern(-24), float_pattern(24)}));
  // Freqlim95plus 2 lifts the upper edge to 51, 2 percent above 50, and leaves the lower at 49.5;
  // one width is added on each side, 49.5 - 1.5 and 51 + 1.5.
  EXPECT_EQ(texts(keyed, en_entity(241) + "/subindex/value"),
            (std::vector<std::string>{float_pattern(48), float_pattern(52.5)}));  // 49.5..51: width 1.5
  // Freqlimminus 10 lowers the edge of the wide band to 45 while 52 stays: 45 - 7 and 52 + 7.
  EXPECT_EQ(texts(keyed, en_entity(242) + "/subindex/value"),
            (std::vector<std::string>{float_pattern(38), float_pattern(59)}));  // 45..52: width 7
}

TEST_F(CollectionTest, EnLineToLineMovesTheS1AndS2Entities) {
  struct Case {
    int system, phase2_base;
  } cases[] = {{1, 11}, {0, 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.system);
    std::string doc = build(cv1_def_add_cap_EN, c.system, "", 1, 1);
    ASSERT_EQ(result_, 0);
    EXPECT_EQ(text(doc, en_entity(1) + "/channel"), "4");
    EXPECT_EQ(text(doc, en_entity(135 + 2) + "/channel"), "6");
    EXPECT_EQ(text(doc, en_entity(205) + "/channel"), "5");   // flicker phase 2
    EXPECT_EQ(text(doc, en_entity(211) + "/channel"), "4");   // RMS
    EXPECT_EQ(text(doc, en_entity(246) + "/channel"), "0");   // zero sequence stays
    EXPECT_EQ(text(doc, en_entity(248) + "/channel"), "4");   // positive sequence moves
    const std::string src = std::string(kEn) + "/capability[@id='" + text(doc, en_entity(214) + "/channel") + "']";
    // The half-cycle source moves too; the statistic itself shows only the source's id.
    EXPECT_EQ(text(doc, src + "/channel"), "4");
    // Entities 2 and 247 do not exist on system 0, so the second system's channels are checked on
    // system 1 alone.
    if (c.system == 1) {
      EXPECT_EQ(text(doc, en_entity(2) + "/channel"), std::to_string(c.phase2_base));
      EXPECT_EQ(text(doc, en_entity(249) + "/channel"), std::to_string(c.phase2_base));
      EXPECT_EQ(text(doc, en_entity(247) + "/channel"), "7");
    }
  }
}

TEST_F(CollectionTest, EnMaxSamplesWindowAndFailure) {
  std::string doc = build(cv1_def_add_cap_EN, 1);
  // The first entity of each phase block, 67 numbers apart.
  EXPECT_EQ(texts(doc, std::string(kEn) + "/capability/database[max_samples]/entity"),
            (std::vector<std::string>{"1", "68", "135"}));
  EXPECT_EQ(texts(doc, std::string(kEn) + "/capability/database/max_samples"), std::vector<std::string>(3, "6"));
  EXPECT_EQ(text(doc, "count(//begin)"), "0");
  EXPECT_EQ(text(doc, "count(//end)"), "0");

  std::string windowed = build(cv1_def_add_cap_EN, 1, "", 1, 0, [](ic_table *t) {
    t->meas_start = 1600000000;
    t->meas_end = 1600086400.5;
  });
  // 252 is the closing sync row, which has no capability, so 251 is the last entity that can carry
  // a window.
  EXPECT_EQ(text(windowed, en_entity(252 - 1) + "/database/begin/seconds"), "1600000000");
  EXPECT_EQ(text(windowed, en_entity(251) + "/database/end/nanoseconds"), "500000000");

  g_rows.clear();
  // Resets the table that the last build filled before the direct call, which must fail on a null
  // parent without logging.
  reset_ic_table(&table_);
  EXPECT_EQ(cv1_def_add_cap_EN(nullptr, &table_, "", 1), -1);
  EXPECT_TRUE(g_rows.empty());
}

}  // namespace

namespace {

const char kTsh[] = "/list/command[@type='request_capability'][description='TSH(10MIN) file capabilities']";
std::string tsh_entity(int number) {
  return std::string(kTsh) + "/capability[database/entity='" + std::to_string(number) + "']";
}
std::string tsh_id(const std::string &id) { return std::string(kTsh) + "/capability[@id='" + id + "']"; }

TEST_F(CollectionTest, TshLogsItsStaticTableOnBothSystems) {
  for (int system : {1, 0}) {
    SCOPED_TRACE(system);
    g_rows.clear();
    std::string doc = build(cv1_def_add_cap_TSH, system);
    ASSERT_EQ(result_, 0);
    expect_rows_equal(entities_TSH, entities_TSH_count);
    // 166 capabilities are stored on either system: 228 rows less 38 sync rows are 190, and each
    // system drops 24 of them. Only the sources differ, 58 on system 1 and 61 on system 0.
    expect_dense(doc, kTsh, system == 1 ? 224 : 227);
    EXPECT_EQ(text(doc, "count(" + std::string(kTsh) + "/capability/database[collection='TSH'])"), "166");
  }
  EXPECT_EQ(g_rows[19].name, "System P1 HARM_00..50 POWER 10MIN");
  EXPECT_EQ(g_rows[23].name, "System 1, U1[2] HARM_00..50 RMS MAX FUNDAMENTAL TRACKING 10MIN");
  EXPECT_EQ(g_rows[93].name, "System 1, U1 RMS 10MIN");
  EXPECT_EQ(g_rows[94].name, "System 2, U4/I1 RMS 10MIN");
  EXPECT_EQ(g_rows[97].name, "System 1, U12 RMS 10MIN");
  EXPECT_EQ(g_rows[98].name, "System 2, U45 RMS 10MIN");
  EXPECT_EQ(g_rows[219].name, "System 2, U64 UNDER 10MIN");
  EXPECT_EQ(g_rows[221].name, "System 1, Un HARM_00..50 RMS 10MIN");
  EXPECT_EQ(g_rows[226].name, "System 2, Un/In HARM_00..50 RMS MAX FUNDAMENTAL TRACKING 10MIN");
}

TEST_F(CollectionTest, TshLeavesOutTheEntitiesOfTheAbsentConfiguration) {
  std::string doc0 = build(cv1_def_add_cap_TSH, 0);
  // This list and the one of the powers are equally long, 24 each, which keeps the stored count at
  // 166 on both systems.
  const int system2_only[] = {84,  88,  92,  99,  108, 115, 122, 131, 138, 145, 154, 161,
                              196, 198, 200, 202, 205, 207, 209, 211, 214, 216, 218, 220};
  for (int n : system2_only) EXPECT_EQ(text(doc0, "count(" + tsh_entity(n) + ")"), "0") << n;
  std::string doc1 = build(cv1_def_add_cap_TSH, 1, "", 1, 1);
  const int powers[] = {20,  21,  47,  48,  74,  75,  96,  97,  105, 106, 112, 113,
                        119, 120, 128, 129, 135, 136, 142, 143, 151, 152, 158, 159};
  for (int n : powers) {
    EXPECT_EQ(text(doc1, "count(" + tsh_entity(n) + ")"), "0") << n;
    EXPECT_EQ(text(doc0, "count(" + tsh_entity(n) + ")"), "1") << n;
  }
  for (int n : system2_only) EXPECT_EQ(text(doc1, "count(" + tsh_entity(n) + ")"), "1") << n;
  // The power pair's rows come before their sources: the numbers still follow the table.
  EXPECT_EQ(text(doc0, tsh_entity(105) + "/channel"),
            text(doc0, tsh_id(text(doc0, tsh_entity(105) + "/channel")) + "/@id"));
  EXPECT_EQ(text(doc0, tsh_id(text(doc0, tsh_entity(105) + "/channel")) + "/type"), "19");
  EXPECT_EQ(text(doc0, tsh_id(text(doc0, tsh_entity(106) + "/channel")) + "/type"), "24");
  EXPECT_EQ(texts(doc0, tsh_id(text(doc0, tsh_entity(106) + "/channel")) + "/subindex/value"),
            std::vector<std::string>{"7"});
}

TEST_F(CollectionTest, TshChannels) {
  // System 0, flag clear: currents on 7-9 stand in for system 2.
  std::string doc = build(cv1_def_add_cap_TSH, 0);
  // Stored values carry their channel directly; sub lists the further channels, the order range or
  // the float limit, and an empty list demands none.
  struct Case {
    int entity;
    const char *channel;
    std::vector<std::string> sub;
  } cases[] = {
      {1, "0", {}},          {5, "7", {}},           {20, "0", {"7", "3276800"}}, {96, "0", {"7"}},
      {163, "3", {}},        {164, "10", {}},        {179, "0", {"1", "2"}},      {180, "7", {"8", "9"}},
      {186 + 3, "1", {"3276800"}}, {222, "3", {"3276800"}}, {223, "10", {"3276800"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(text(doc, tsh_entity(c.entity) + "/channel"), c.channel) << c.entity;
    EXPECT_EQ(texts(doc, tsh_entity(c.entity) + "/subindex/value"), c.sub) << c.entity;
  }
  // System 1 with the line-to-line flag: S1 on 4-6, S2 on 11-13; P-based stay.
  std::string ll = build(cv1_def_add_cap_TSH, 1, "", 1, 1);
  // The move adds 4 to both systems: 0-2 become 4-6 and 7-9 become 11-13. RMS 94, the neutral 163,
  // the zero sequences 179 and 180 and entity 195 keep their phase channels.
  Case moved[] = {{1, "4", {}},  {5, "11", {}}, {28 + 2, "5", {}}, {84, "11", {}},      {94, "0", {}},
                  {179, "0", {"1", "2"}}, {180, "7", {"8", "9"}}, {181, "4", {"5", "6"}}, {182, "11", {"12", "13"}},
                  {195, "0", {"1130758144"}}, {199, "4", {"1137127315"}}, {163, "3", {}}};
  for (const Case &c : moved) {
    EXPECT_EQ(text(ll, tsh_entity(c.entity) + "/channel"), c.channel) << c.entity;
    EXPECT_EQ(texts(ll, tsh_entity(c.entity) + "/subindex/value"), c.sub) << c.entity;
  }
  // Entity 195 on a phase channel takes 230 as its limit, entity 199 on a line-to-line channel 230
  // * sqrt(3), about 398.37.
  EXPECT_EQ(float_pattern(230.0), "1130758144");
  EXPECT_EQ(float_pattern(230.0 * std::sqrt(3.0)), "1137127315");
  // The tracking maximum links the group source to the fundamental source.
  const std::string track = tsh_entity(24);
  // A tracking maximum holds two ids, so both are followed: channel to the source with orders 0 to
  // 50, subindex to the one with order 1.
  EXPECT_EQ(text(ll, track + "/type"), "133");
  EXPECT_EQ(text(ll, tsh_id(text(ll, track + "/channel")) + "/subindex/value"), "3276800");
  EXPECT_EQ(text(ll, tsh_id(text(ll, track + "/subindex/value")) + "/subindex/value"), "1");
  EXPECT_EQ(text(ll, tsh_id(text(ll, track + "/subindex/value")) + "/channel"), "4");
}

TEST_F(CollectionTest, TshKeysAndTheirChecks) {
  std::string doc = build(cv1_def_add_cap_TSH, 1);
  ASSERT_EQ(result_, 0);
  // Alpha shows up twice: directly on the stored value 2, and on the source behind the extreme 10.
  EXPECT_EQ(texts(doc, tsh_entity(2) + "/subindex/value"), std::vector<std::string>{"1073741824"});
  EXPECT_EQ(text(doc, tsh_id(text(doc, tsh_entity(10) + "/channel")) + "/subindex/value"), "1073741824");
  EXPECT_EQ(texts(doc, tsh_entity(177) + "/subindex/value"),
            (std::vector<std::string>{float_pattern(49.2), float_pattern(50.8)}));
  EXPECT_EQ(text(doc, tsh_entity(177) + "/size/samples"), "32");
  // The samples of a class entity are its number of classes: 64 for flicker, 32 for RMS and
  // frequency, as the codes H, K and L have them.
  EXPECT_EQ(text(doc, tsh_entity(82) + "/size/samples"), "64");
  EXPECT_EQ(text(doc, tsh_entity(94 + 7) + "/size/samples"), "32");
  EXPECT_EQ(text(doc, tsh_entity(94 + 7) + "/flags"), "2");
  EXPECT_EQ(texts(doc, std::string(kTsh) + "/capability/database[max_samples]/entity"),
            (std::vector<std::string>{"1", "28", "55"}));
  // With full_cycle 1 by default the 14 half-cycle sources are type 1; the keyed build passes 0
  // and turns the same 14 into type 2.
  EXPECT_EQ(text(doc, "count(" + std::string(kTsh) + "/capability[type='1'][database/@store='no'])"), "14");

  std::string keyed = build(cv1_def_add_cap_TSH, 1, "FreqClassLimits\r\n47.5 52.5\r\nAlpha\r\n1.5\r\n", 0);
  ASSERT_EQ(result_, 0);
  EXPECT_EQ(texts(keyed, tsh_entity(177) + "/subindex/value"),
            (std::vector<std::string>{"1111359488", "1112670208"}));
  EXPECT_EQ(float_pattern(47.5), "1111359488");
  EXPECT_EQ(texts(keyed, tsh_entity(2) + "/subindex/value"), std::vector<std::string>{"1069547520"});
  EXPECT_EQ(text(keyed, "count(" + std::string(kTsh) + "/capability[type='2'][database/@store='no'])"), "14");
  EXPECT_EQ(text(keyed, "count(" + std::string(kTsh) + "/capability[type='1'])"), "0");

  // Counts the stored file cannot rebuild, and an Alpha the recorder refuses.
  for (const char *bad : {"FreqClassNo\r\n20\r\n", "FlickerClassNo\r\n32\r\n", "RmsClassNo\r\n64\r\n",
                          "Alpha\r\n2.5\r\n", "Alpha\r\n0.5\r\n"}) {
    // A refused key must leave neither rows nor a command; rows of the build before would spoil
    // that check, hence the clearing.
    g_rows.clear();
    testing::internal::CaptureStderr();
    std::string failed = build(cv1_def_add_cap_TSH, 1, bad);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result_, -1) << bad;
    EXPECT_NE(log.find("TSH"), std::string::npos) << bad;
    EXPECT_TRUE(g_rows.empty());
    EXPECT_EQ(text(failed, "count(" + std::string(kTsh) + ")"), "0");
  }
}

}  // namespace

namespace {

const char kTl[] = "/list/command[@type='request_capability'][description='TL(free interval) file capabilities']";
std::string tl_entity(int number) {
  return std::string(kTl) + "/capability[database/entity='" + std::to_string(number) + "']";
}

TEST_F(CollectionTest, TlLogsItsStaticTableOnBothSystems) {
  for (int system : {1, 0}) {
    SCOPED_TRACE(system);
    g_rows.clear();
    std::string doc = build(cv1_def_add_cap_TL, system);
    ASSERT_EQ(result_, 0);
    expect_rows_equal(entities_TL, entities_TL_count);
    // 208 rows less 31 sync rows leave 177; system 1 drops the 24 power entities, which makes 153
    // stored, and system 0 drops 21, which makes 156.
    expect_dense(doc, kTl, system == 1 ? 208 : 214);
    EXPECT_EQ(text(doc, "count(" + std::string(kTl) + "/capability/database[collection='TL'])"),
              system == 1 ? "153" : "156");
    EXPECT_EQ(texts(doc, std::string(kTl) + "/capability/database[max_samples]/entity"),
              (std::vector<std::string>{"1", "28", "55"}));
  }
  EXPECT_EQ(g_rows[81].name, "System 1, U1 RMS FREE");
  EXPECT_EQ(g_rows[153].name, "Reference FREQUENCY MAX FREE");
  EXPECT_EQ(g_rows[174].name, "System 1, U1 OVER FREE");
}

TEST_F(CollectionTest, TlFreeIntervalAndChannels) {
  // The interval is rounded up to whole tens with 10 as the least, so 905 gives 910 and 0 or -60
  // give 10. The 0.005 above 900 is ignored instead of leading to 910, and 1000000 is written in
  // the short form 1e+06.
  struct Case {
    const char *key;
    const char *interval;
  } cases[] = {{"", "900"},
               {"TLinterval\r\n905\r\n", "910"},
               {"TLinterval\r\n900.005\r\n", "900"},
               {"TLinterval\r\n3\r\n", "10"},
               {"TLinterval\r\n0\r\n", "10"},
               {"TLinterval\r\n-60\r\n", "10"},
               {"TLinterval\r\n1000000\r\n", "1e+06"}};
  for (const Case &c : cases) {
    std::string doc = build(cv1_def_add_cap_TL, 0, c.key);
    ASSERT_EQ(result_, 0) << c.key;
    // Every stored capability, value or extreme, and no source.
    EXPECT_EQ(text(doc, "count(" + std::string(kTl) + "/capability[database/collection][free/interval='" +
                            c.interval + "'])"),
              "156")
        << c.key;
    EXPECT_EQ(text(doc, "count(" + std::string(kTl) + "/capability[free][database/@store='no'])"), "0");
  }
  std::string doc = build(cv1_def_add_cap_TL, 0);
  EXPECT_EQ(text(doc, tl_entity(1) + "/free/start"), "0");
  EXPECT_EQ(texts(doc, tl_entity(2) + "/subindex/value"), std::vector<std::string>{"1073741824"});
  // Here the powers are stored values with types 23 and 28 of their own, not statistics over a
  // source.
  EXPECT_EQ(text(doc, tl_entity(84) + "/type"), "23");  // active and reactive power of phase 1
  EXPECT_EQ(text(doc, tl_entity(85) + "/type"), "28");
  EXPECT_EQ(texts(doc, tl_entity(85) + "/subindex/value"), std::vector<std::string>{"7"});
  EXPECT_EQ(text(doc, "count(" + tl_entity(87) + ")"), "0");  // system-2 line-to-line RMS
  std::string ll = build(cv1_def_add_cap_TL, 1, "", 0, 1);
  EXPECT_EQ(text(ll, tl_entity(1) + "/channel"), "4");
  EXPECT_EQ(text(ll, tl_entity(5) + "/channel"), "11");
  EXPECT_EQ(text(ll, tl_entity(82) + "/channel"), "0");
  // The zero sequence 159 stays, while 162, the second system's positive sequence, moves from 7 to
  // 11.
  EXPECT_EQ(text(ll, tl_entity(159) + "/channel"), "0");
  EXPECT_EQ(text(ll, tl_entity(162) + "/channel"), "11");
  EXPECT_EQ(text(ll, "count(" + std::string(kTl) + "/capability[type='1'])"), "0");
  EXPECT_EQ(text(ll, "count(" + std::string(kTl) + "/capability[type='2'][database/@store='no'])"), "14");
  EXPECT_EQ(text(ll, tl_entity(176) + "/type"), "176");
  EXPECT_EQ(texts(ll, tl_entity(176) + "/subindex/value"), std::vector<std::string>{"1130758144"});
  testing::internal::CaptureStderr();
  build(cv1_def_add_cap_TL, 1, "Alpha\r\n2.5\r\n");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Alpha"), std::string::npos);
  EXPECT_EQ(result_, -1);
}

}  // namespace
