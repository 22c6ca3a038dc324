// Event-table preparation from event entries built here: labels with the
// direction marks, units by measuring system, kind names and texts from the
// program's message file, digital inputs, values by value kind and phase
// factor, growth of a short record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "definition/def_registry.h"
#include "evaluation/eig_prep.h"
#include "graph/tab_prep.h"
#include "shell/shell_standins.h"
#include "table_fixture.h"

namespace {

// Each test builds event entries, stores them in an info buffer and lets table_prep_ereign turn
// them into rows of a table record, whose arrays are then read back. The fixture owns one record
// and one buffer, and prep() links them by adding an entry and passing on its index. Rows append
// after td_->count, so a test that loops over cases sets the count back to 0 to write from row 0
// again. Labels and units also depend on global state, the loaded definition and messystemflag,
// which have to be set before prep() runs.
constexpr const char *kUnits = "[V]1[A]2[W]3[V]4[V]5[]6";

class TablePrepTest : public TableTest {
 protected:
  // The base fixture comes up first and goes down last, so the record and the buffer live within
  // it.
  void SetUp() override {
    TableTest::SetUp();
    td_ = constructor_table_datastruct(3);
    buffer_ = newBuffer(3, "V2");
  }
  // Frees whatever buffer_ points to at that moment, so a test that swaps the buffer must free the
  // old one and leave a live one here.
  void TearDown() override {
    free_table_datastruct(&td_);
    freeBuffer(buffer_);
    TableTest::TearDown();
  }
  // An entry of analogue events of these codes, value kind 18, values 1..n.
  EventEntry events(const char *name, const std::vector<uint8_t> &codes, const std::string &info = std::string("64025#") + kUnits + "#1#") {
    EventEntry e;
    e.name = name;
    e.info = info;
    e.codes = codes;
    // Neighbouring slots differ, so a row that took another row's data shows up: three codes give
    // values 1, 2, 3, durations 0.5, 1.0, 1.5, begins 100, 101, 102 and flags 0, 0x10, 0.
    for (size_t i = 0; i < codes.size(); i++) {
      e.values.push_back(static_cast<float>(i + 1));
      e.durations.push_back(0.5 * (i + 1));
      e.begins.push_back(100.0 + i);
      e.flags.push_back(i % 2 ? 0x10u : 0u);
    }
    return e;
  }
  // Earlier entries stay in the buffer, but only the new index is handed over, so two calls with 2
  // and 3 codes leave 5 rows and not 7.
  int prep(const EventEntry &e) {
    int16_t index = addEntry(buffer_, e);
    return table_prep_ereign(td_, 0, buffer_, &index);
  }
  std::string label(int row) { return table_label(td_, row); }
  std::string unit(int row) { return table_unit(td_, row); }
  std::string kindText(int row) { return table_kind_text(td_, row); }

  table_datastruct *td_ = nullptr;
  InfoBuffer *buffer_ = nullptr;
};

TEST_F(TablePrepTest, CodeBytesGiveKindsAndDirectionMarks) {
  // The low six bits are the kind, the top two the direction: 0x41 is kind 1 with 0x40 for ">",
  // 0xC2 is kind 2 with 0xC0 for "<", 0x83 is kind 3 with 0x80, and 0x28 is plain kind 40.
  ASSERT_EQ(prep(events("event_ID_U", {0x41, 0xC2, 0x83, 0x28})), 0);
  ASSERT_EQ(td_->count, 4);
  EXPECT_EQ(label(0), "U L1 >");
  EXPECT_EQ(label(1), "U L2 <");
  EXPECT_EQ(label(2), "U L3 ") << "0x80 carries no mark";
  EXPECT_EQ(td_->channel[0], 1);
  EXPECT_EQ(td_->channel[1], 2);
  EXPECT_EQ(td_->channel[2], 3);
  // Six bits reach kinds no table names.
  EXPECT_EQ(label(3), "NONE");
  EXPECT_EQ(unit(3), "[?]");
  EXPECT_EQ(td_->channel[3], 40);
  // The kind id is padded with blanks to 25 characters, so a comparison needs the padding or has
  // to cut it off.
  EXPECT_EQ(std::string(table_kind_id(td_, 0)), "event_ID_U               ");
  EXPECT_EQ(kindText(0), "L1") << "message 64025 is 63.025";
  EXPECT_STREQ(td_->version, "V2");
  for (int r = 0; r < 4; r++) {
    EXPECT_EQ(td_->order[r], r);
    EXPECT_EQ(td_->duration[r], 0.5 * (r + 1));
    EXPECT_EQ(td_->begin[r], 100.0 + r);
    EXPECT_EQ(td_->flags[r], r % 2 ? 0x10 : 0);
    EXPECT_EQ(td_->value[r], r + 1.0f) << "value kind 18 keeps the value";
  }
}

TEST_F(TablePrepTest, UnitsFollowTheMeasuringSystem) {
  const std::vector<uint8_t> codes = {1, 4, 27, 34, 5, 8, 9, 12, 20};
  struct Case {
    int system;
    std::vector<std::string> units;
  };
  // Kinds 5 and 8 change from current to voltage in systems 1 and 3, which agrees with the label
  // "U L1 B " that kind 5 gets in system 1. Kind 20 has no unit in any of the four.
  const Case cases[] = {
      {0, {"[V]", "[V]", "[V]", "[V]", "[A]", "[A]", "[W]", "[W]", "[?]"}},
      {2, {"[V]", "[V]", "[V]", "[V]", "[A]", "[A]", "[W]", "[W]", "[?]"}},
      {1, {"[V]", "[V]", "[V]", "[V]", "[V]", "[V]", "[]", "[]", "[?]"}},
      {3, {"[V]", "[V]", "[V]", "[V]", "[V]", "[V]", "[]", "[]", "[?]"}},
  };
  for (const auto &c : cases) {
    messystemflag = c.system;
    td_->count = 0;
    ASSERT_EQ(prep(events("event_ID_U", codes)), 0);
    for (size_t i = 0; i < codes.size(); i++) EXPECT_EQ(unit(static_cast<int>(i)), c.units[i]) << c.system << " kind " << int(codes[i]);
  }
  // Without a unit list every kind shows "[?]".
  messystemflag = 0;
  td_->count = 0;
  // The info text ends after the message number, so there is no "#" and no unit list to look in.
  ASSERT_EQ(prep(events("event_ID_U", {1, 5}, "64025")), 0);
  EXPECT_EQ(unit(0), "[?]");
  EXPECT_EQ(unit(1), "[?]");
}

TEST_F(TablePrepTest, LineToLineNamesOnlyForVoltageEntriesOfSystemZero) {
  struct Case {
    const char *name;
    const char *setting;  // null: key missing
    int system;
    const char *first;
  };
  // The line-to-line name needs all three conditions at once: entry name event_ID_U or event_ID_K,
  // setting exactly "1", and system 0. Each later row breaks one of them and falls back to "U L1
  // ".
  static const Case cases[] = {
      {"event_ID_U", "1", 0, "U L12 "},    {"event_ID_K", "1", 0, "U L12 "},
      {"event_ID_U", "0", 0, "U L1 "},     {"event_ID_trans", "1", 0, "U L1 "},
      {"event_ID_U", nullptr, 0, "U L1 "}, {"event_ID_U", "2", 0, "U L1 "},
      {"event_ID_U", "1", 2, "U L1 "},
  };
  for (const auto &c : cases) {
    // For a null setting another definition is loaded, so a definition exists and just this key is
    // absent.
    if (c.setting) useDefinition({{"FLICKER_HARM_VERKETTET", {c.setting}}});
    else useDefinition({{"DeviceType", {"1"}}});
    messystemflag = c.system;
    td_->count = 0;
    ASSERT_EQ(prep(events(c.name, {1, 2, 3})), 0);
    EXPECT_EQ(label(0), c.first) << c.name << " " << (c.setting ? c.setting : "-") << " " << c.system;
  }
  // The last case left system 2, in which the names below would not turn line-to-line.
  messystemflag = 0;
  useDefinition({{"FLICKER_HARM_VERKETTET", {"1"}}});
  td_->count = 0;
  ASSERT_EQ(prep(events("event_ID_U", {2, 3})), 0);
  EXPECT_EQ(label(0), "U L23 ");
  EXPECT_EQ(label(1), "U L31 ");
}

TEST_F(TablePrepTest, KindNamesOfTheOtherKinds) {
  struct Case {
    int system;
    const char *setting;
    uint8_t kind;
    const char *label;
  };
  // For kind 33, "L-L" appears with setting "1" or in systems 2 and 3, and systems 1 and 3 add the
  // "A". Kind 34 has a name in systems 1 and 3 but is "NONE" in system 0, although its unit there
  // is still "[V]".
  static const Case cases[] = {
      {0, "0", 4, "U N "},         {0, "0", 5, "I L1 "},   {0, "0", 8, "I N "},
      {0, "0", 9, "P L1 "},        {0, "0", 12, "P Total "}, {0, "0", 27, "U12"},
      {4, "0", 27, "U12"},         {4, "0", 28, "U31"},    {1, "0", 27, "U12 A"},
      // Kinds 33 and 34 are the three-phase events the download merges
      // from the phases' events (of the first and the second voltage system).
      {0, "0", 33, "U 3ph"},       {0, "1", 33, "U 3ph L-L"}, {1, "0", 33, "U 3ph A"},
      {1, "1", 33, "U 3ph L-L A"}, {2, "0", 33, "U 3ph L-L"}, {3, "0", 33, "U 3ph L-L A"},
      {1, "0", 34, "U 3ph B"},     {1, "1", 34, "U 3ph L-L B"}, {3, "0", 34, "U 3ph L-L B"},
      {0, "0", 34, "NONE"},        {0, "0", 0, "NONE"},    {0, "0", 20, "NONE"},
      {1, "0", 1, "U L1 A "},      {1, "0", 5, "U L1 B "},
  };
  for (const auto &c : cases) {
    useDefinition({{"FLICKER_HARM_VERKETTET", {c.setting}}});
    messystemflag = c.system;
    td_->count = 0;
    // event_ID_X is not one of the names that switch L1 to L12, yet kind 33 still follows the
    // setting.
    ASSERT_EQ(prep(events("event_ID_X", {c.kind})), 0);
    EXPECT_EQ(label(0), c.label) << c.system << " " << c.setting << " kind " << int(c.kind);
  }
}

TEST_F(TablePrepTest, KindTextsWithHarmonicOrders) {
  struct Case {
    const char *info;
    const char *text;
  };
  // A number after the message number is the harmonic order. Orders 5, 13 and 50 give a two-digit
  // "h" prefix, while 1 and 51 give none.
  static const Case cases[] = {
      {"64001 5#[V]1#1#", "h05 U12"}, {"64001 13#[V]1#1#", "h13 U12"}, {"64001 1#[V]1#1#", "U12"},
      {"64001 51#[V]1#1#", "U12"},    {"64001 50#[V]1#1#", "h50 U12"}, {"64005#[V]1#1#", "U23 2"},
      {"64039#[V]1#1#", "Total"},
  };
  for (const auto &c : cases) {
    td_->count = 0;
    ASSERT_EQ(prep(events("event_ID_H", {1, 2}, c.info)), 0);
    EXPECT_EQ(kindText(0), c.text) << c.info;
    EXPECT_EQ(kindText(1), c.text) << "one text for all rows of the entry";
  }
}

TEST_F(TablePrepTest, DigitalInputsGetGroupLabelsAndCounts) {
  EventEntry e;
  e.name = "event_ID_DIG";
  e.info = "64001#[]1#1#";
  e.evalType = 25;
  // Inputs are grouped in twelves, counted from 1: kind 30 is 30 / 12 + 1 = 3 and 30 % 12 + 1 = 7,
  // so "3-7". Kind 11 also carries the 0x40 mark, which follows the label without a blank.
  e.codes = {0, 11 | 0x40, 12, 30};
  // Counts are cut, not rounded: 2.9 becomes 2 and 7.99 becomes 7.
  e.values = {2.9f, 1.0f, 0.5f, 7.99f};
  // ereig_DINames is global, so the reset stands both before the names are set and after the
  // checks.
  EigPrep_ResetForTests();
  std::snprintf(ereig_DINames[0], sizeof ereig_DINames[0], "%s", "Door open");
  std::snprintf(ereig_DINames[11], sizeof ereig_DINames[11], "%s", "Breaker");
  ASSERT_EQ(prep(e), 0);
  const char *labels[] = {"1-1", "1-12>", "2-1", "3-7"};
  const float values[] = {2.0f, 1.0f, 0.0f, 7.0f};
  for (int r = 0; r < 4; r++) {
    EXPECT_EQ(label(r), labels[r]);
    EXPECT_EQ(unit(r), "N");
    EXPECT_EQ(td_->value[r], values[r]);
    EXPECT_EQ(td_->channel[r], 0) << "digital rows leave the channel";
  }
  EXPECT_EQ(kindText(0), "Door open");
  EXPECT_EQ(kindText(1), "Breaker");
  EigPrep_ResetForTests();
}

TEST_F(TablePrepTest, DigitalInputsOfFileTypeFourNameFromTheDefinition) {
  freeBuffer(buffer_);
  // The record is still constructed with type 3, so type 4 comes from the buffer alone.
  buffer_ = newBuffer(4, "V2");
  // Keys count from 1 and codes from 0, so code 1 reads DIName2. Code 0 finds no DIName1 and falls
  // back to "Kanal 1".
  useDefinition({{"DIName2", {"Pump"}}});
  EventEntry e;
  e.name = "event_ID_DIG";
  e.info = "64001#[]1#1#";
  e.evalType = 25;
  e.codes = {0, 1};
  e.intValues = {3, 12};
  ASSERT_EQ(prep(e), 0);
  EXPECT_EQ(kindText(0), "Kanal 1");
  EXPECT_EQ(kindText(1), "Pump");
  EXPECT_EQ(td_->value[0], 3.0f);
  EXPECT_EQ(td_->value[1], 12.0f);
}

TEST_F(TablePrepTest, ValuesByValueKindAndPhaseFactor) {
  struct Case {
    int evalType;
    uint8_t kind;
    bool header;
    float slot, value;
  };
  // The header factors 1, 3, 5 belong to kinds 1, 2, 3. Value kind 17 takes the root first: slot 4
  // with kind 2 gives 2 * 3 = 6. Value kind 18 only scales, 4 * 3 = 12, and 20 keeps the slot.
  // Value kind 19 gives 6 for kind 2 but leaves 4 for kinds 9 and 26.
  static const Case cases[] = {
      {17, 1, false, 4.0f, 2.0f},  {17, 2, true, 4.0f, 6.0f},  {17, 7, true, 4.0f, 2.0f},
      {17, 3, true, 4.0f, 10.0f},  {20, 2, true, 9.0f, 9.0f},  {18, 2, true, 4.0f, 12.0f},
      {18, 2, false, 4.0f, 4.0f},  {19, 9, false, 4.0f, 4.0f}, {19, 26, true, 4.0f, 4.0f},
      {19, 2, true, 4.0f, 6.0f},   {21, 1, false, 4.0f, 0.0f}, {24, 1, false, 4.0f, 0.0f},
  };
  for (const auto &c : cases) {
    freeBuffer(buffer_);
    // A new buffer per case keeps the factors of one case out of a following case without a
    // header.
    buffer_ = newBuffer(3, "V2");
    if (c.header) addHeader(buffer_, {1.0f, 3.0f, 5.0f});
    EventEntry e = events("event_ID_U", {c.kind});
    e.evalType = c.evalType;
    e.values = {c.slot};
    td_->count = 0;
    // Cleared so that the 0 expected for value kinds 21 and 24 cannot be hidden by the result of
    // an earlier case.
    td_->value[0] = 0.0f;
    ASSERT_EQ(prep(e), 0);
    EXPECT_FLOAT_EQ(td_->value[0], c.value) << c.evalType << " kind " << int(c.kind) << (c.header ? " scaled" : "");
  }
}

TEST_F(TablePrepTest, MissingSlotsReadAsZeroAndEmptyEntriesChangeNothing) {
  EventEntry empty = events("event_ID_U", {});
  ASSERT_EQ(prep(empty), 0);
  EXPECT_EQ(td_->count, 0);
  EXPECT_EQ(td_->version[0], '\0') << "an entry without events leaves the record";

  EventEntry partial = events("event_ID_U", {1, 2, 3});
  // A short array is dropped as a whole: rows 0 and 1 read 0 too, although their durations are
  // present.
  partial.durations.resize(2);  // fewer than the events
  partial.values.clear();
  partial.flags.clear();
  ASSERT_EQ(prep(partial), 0);
  ASSERT_EQ(td_->count, 3);
  for (int r = 0; r < 3; r++) {
    EXPECT_EQ(td_->duration[r], 0.0);
    EXPECT_EQ(td_->value[r], 0.0f);
    EXPECT_EQ(td_->flags[r], 0);
    EXPECT_EQ(td_->begin[r], 100.0 + r);
  }
  // The first index past the last entry, which must be refused without touching the rows.
  int16_t outside = kInfoBufferEntries;
  EXPECT_EQ(table_prep_ereign(td_, 0, buffer_, &outside), -1);
  EXPECT_EQ(td_->count, 3);
}

TEST_F(TablePrepTest, EntriesAppendInTurnAndAShortRecordGrows) {
  ASSERT_EQ(prep(events("event_ID_U", {1, 2})), 0);
  ASSERT_EQ(prep(events("event_ID_I", {5, 6, 7})), 0);
  ASSERT_EQ(td_->count, 5);
  for (int r = 0; r < 5; r++) EXPECT_EQ(td_->order[r], r);
  EXPECT_EQ(label(2), "I L1 ");
  EXPECT_EQ(std::string(table_kind_id(td_, 4)).substr(0, 10), "event_ID_I");

  // Resizing does not set the row count, so it is lowered by hand. The next five rows then need 3
  // + 5 = 8 places where only 3 exist, which forces the preparation to grow the record.
  ASSERT_EQ(realloc_table_datastruct(td_, 3), 0);
  td_->count = 3;
  ASSERT_EQ(prep(events("event_ID_U", {1, 2, 3, 1, 2})), 0);
  EXPECT_EQ(td_->count, 8);
  EXPECT_GE(td_->capacity, 8);
  EXPECT_EQ(td_->order[7], 7);
  EXPECT_EQ(label(7), "U L2 ");

  // Capacity now equals the count, so even one more row needs an allocation.
  ASSERT_EQ(realloc_table_datastruct(td_, 8), 0);
  TableRecords_FailAllocation(4);
  EXPECT_EQ(prep(events("event_ID_U", {1})), -1) << "no room and none to be had";
  TableRecords_FailAllocation(0);
  EXPECT_EQ(td_->count, 8);
}

}  // namespace
