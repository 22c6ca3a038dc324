// The preparation frame and its common step: which rows of a variable list
// become entries, in which order and with which slots and header texts,
// over a stand-in loader; the recording interval of each file type and the
// time-stamp move of first-generation recorders.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "evaluation/interval_length.h"
#include "prep_list_fixture.h"

using prepfix::Row;
using prepfix::put;

namespace {

// Sets only pass, variable and header name; everything else stays at the defaults of Row, so a
// test states just the fields its rule depends on.
Row named(int pass, const std::string &var, const std::string &name) {
  Row r;
  r.pass = pass;
  r.var = var;
  r.name = name;
  return r;
}

// The list gives the passes as 2, 3, 1, and the entries must come out as 1, 2, 3. The pass number
// alone therefore fixes the entry index, which is what lets a row rely on the entries of an
// earlier pass.
TEST_F(PrepListTest, PassesOrderTheEntriesWhateverTheListOrder) {
  list("VarList_T.csv", {named(2, "b", "Second"), named(3, "c", "Third"), named(1, "a", "First")});
  for (const char *v : {"a", "b", "c"}) put<float>(v, 1, {1, 2});
  prepfix::loader().records = 2;
  ASSERT_EQ(0, frame());
  ASSERT_EQ(3, buffer_->entry_count);
  EXPECT_EQ(0, find("First"));
  EXPECT_EQ(1, find("Second"));
  EXPECT_EQ(2, find("Third"));
  // The expected lastMode depends on the first argument of frame: -1 after mode 0 here, 0 after
  // mode 1 in NothingReadOrNoRecordsFails.
  EXPECT_EQ(-1, prepfix::loader().lastMode) << "mode 0 reads the span's records";
}

TEST_F(PrepListTest, MeasuringSystemMaskSelectsTheRows) {
  Row withoutBit2 = named(1, "a", "NotOnTwo");
  // 31 has bits 0 to 4 set, one for each measuring system; clearing 4 leaves 27, so systems 0, 1,
  // 3 and 4 keep this row and system 2 drops it.
  withoutBit2.systems = 31 & ~4;
  Row everywhere = named(1, "b", "Everywhere");
  list("VarList_T.csv", {withoutBit2, everywhere});
  put<float>("a", 1, {1});
  put<float>("b", 1, {1});
  prepfix::loader().records = 1;
  // Systems 5 and -1 have no bit in the mask, so neither row is taken. An empty selection is still
  // no failure: frame returns 0 with an entry count of 0.
  struct Case {
    int system;
    int entries;
    bool first;
  } cases[] = {{0, 2, true}, {2, 1, false}, {5, 0, false}, {-1, 0, false}};
  for (const Case &c : cases) {
    messystemflag = c.system;
    EXPECT_EQ(0, frame()) << c.system;
    EXPECT_EQ(c.entries, buffer_->entry_count) << c.system;
    EXPECT_EQ(c.first, find("NotOnTwo") >= 0) << c.system;
  }
}

// The absent row still counts in entry_count and keeps its index. Only its text is blanked, to 35
// spaces, and its slot pointer stays null, so a search by name cannot reach an entry without data.
TEST_F(PrepListTest, AbsentVariableLeavesAHiddenEntry) {
  list("VarList_T.csv", {named(1, "present", "Here"), named(1, "absent", "Gone")});
  put<float>("present", 1, {1, 2, 3});
  prepfix::loader().records = 3;
  ASSERT_EQ(0, frame());
  ASSERT_EQ(2, buffer_->entry_count);
  EXPECT_EQ(std::string(35, ' '), text(1));
  EXPECT_EQ(-1, find("Gone"));
  EXPECT_EQ(nullptr, buffer_->entries[1].slots[0].data);
  EXPECT_EQ(0, find("Here"));
}

// A file whose layout gives a variable fewer bytes a record than its row's
// values fill (element size times values per record) would be read past by
// every consumer of the entry: the buffer is refused and its entry hidden,
// the user learns the variable, and the other rows keep their entries. A
// header value holds one value whatever the records: its slot counts no
// more values than the value's bytes make.
TEST_F(PrepListTest, ABufferNarrowerThanItsRowIsRefusedWithItsVariableNamed) {
  // The width needed is size times vector: 4 * 49 = 196 bytes for the order list, so 100 bytes a
  // record are refused. An accepted variable counts the 3 records. An accepted header value counts
  // its own values instead: 4 bytes give 1 and 8 bytes give 2.
  struct Case {
    const char *what;
    int size, vector;  // the row's element size and values per record
    int bytes;         // what the file gives: bytes a record, or a header value's bytes
    bool header;
    int count;  // the slot's count, 0: refused
    const char *told;
  } cases[] = {
      {"as wide as the row", 4, 1, 4, false, 3, nullptr},
      {"wider than the row", 4, 1, 8, false, 3, nullptr},
      {"a half value", 4, 1, 2, false, 0, "\"narrow\" (channel 1) holds 2 bytes a record, its evaluation reads 4"},
      {"an order list shortened", 4, 49, 100, false, 0,
       "\"narrow\" (channel 1) holds 100 bytes a record, its evaluation reads 196"},
      {"a header value", 4, 1, 4, true, 1, nullptr},
      {"a header value of two values", 4, 1, 8, true, 2, nullptr},
      {"a header value narrower than a value", 4, 1, 2, true, 0,
       "\"narrow\" (channel 1) is one header value of 2 bytes, its evaluation reads 4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Row narrow = named(1, "narrow", "Narrow");
    narrow.size = c.size;
    narrow.vector = c.vector;
    list("VarList_T.csv", {narrow, named(1, "other", "Other")});
    prepfix::Loader &loader = prepfix::loader();
    // The cases share one loader, so the variables and header marks of the previous case go first;
    // a leftover mark would turn the next "narrow" into a header value.
    loader.variables.clear();
    loader.headerValues.clear();
    loader.records = 3;
    // A header value is stored once with its plain byte count, a recorded variable once for each
    // of the three records.
    loader.variables[{"narrow", 1}] = std::string(static_cast<size_t>(c.header ? c.bytes : 3 * c.bytes), '\1');
    if (c.header) loader.headerValues.insert("narrow");
    put<float>("other", 1, {1, 2, 3});
    cvi_test_clear_popups();
    ASSERT_EQ(0, frame());
    // A refused entry is hidden, so the search gives -1 for it; the slot is looked at only when
    // the entry was found.
    const int e = find("Narrow");
    EXPECT_EQ(c.count > 0, e >= 0);
    if (e >= 0) {
      EXPECT_NE(nullptr, buffer_->entries[e].slots[0].data);
      EXPECT_EQ(c.count, buffer_->entries[e].slots[0].count);
    }
    // The neighbouring row must survive each case, refused or not: the refusal concerns one
    // variable and leaves the preparation successful.
    ASSERT_GE(find("Other"), 0);
    EXPECT_NE(nullptr, buffer_->entries[find("Other")].slots[0].data);
    const std::vector<CviPopupShown> popups = cvi_test_popups();
    if (!c.told) {
      // The message is streamed only when the expectation fails, so front() is not reached on an
      // empty list.
      EXPECT_TRUE(popups.empty()) << popups.front().message;
      continue;
    }
    ASSERT_EQ(1u, popups.size());
    EXPECT_NE(std::string::npos, popups[0].message.find(c.told)) << popups[0].message;
  }
}

// The same empty recording gives two results. Mode 0 needs records and returns -1 with no entries
// and buffers_freed set to 1. Mode 1 only asks which rows are available, so it returns 0, keeps
// the entry and leaves buffers_freed at 0.
TEST_F(PrepListTest, NothingReadOrNoRecordsFails) {
  list("VarList_T.csv", {named(1, "a", "A")});
  prepfix::loader().records = 0;
  put<float>("a", 1, {});
  EXPECT_EQ(-1, frame(0));
  EXPECT_EQ(0, buffer_->entry_count);
  EXPECT_EQ(1, buffer_->buffers_freed);
  // Availability: the entries without any record.
  EXPECT_EQ(0, frame(1));
  EXPECT_EQ(1, buffer_->entry_count);
  EXPECT_EQ(0, prepfix::loader().lastMode);
  EXPECT_EQ(0, buffer_->buffers_freed);
  // A missing list.
  PrepFrameOptions options = {"VarList_None.csv", 1, 0, 0, 0, 0, 0, 0};
  // PrepFrame_Begin is called directly with a list name that was not written, so the failure has
  // to come from opening the list.
  PrepFrame f;
  EXPECT_EQ(-1, PrepFrame_Begin(&f, buffer_.get(), &options, 3, 0, 1, 0));
}

// The fourth slot is dropped only when both conditions hold: a version date before 20040101 and
// system 2 or 4. The last day of 2003 and the first of 2004 pin the boundary, and systems 0 and 3
// keep four slots even with the old date.
TEST_F(PrepListTest, FourthPhaseOfOldFilesIsDroppedUnderSystemsTwoAndFour) {
  Row four = named(1, "P", "P");
  four.subValues = 4;
  // 8 is bit 3 of the mask and marks the fourth slot as computed, which is why values are supplied
  // for channels 1 to 3 only.
  four.computed = 8;
  list("VarList_T.csv", {four});
  for (int k = 1; k <= 3; k++) put<float>("P", k, {1.0f * k});
  prepfix::loader().records = 1;
  struct Case {
    const char *date;
    int system;
    int slots;
  } cases[] = {{"20031231", 4, 3}, {"20031231", 2, 3}, {"20031231", 3, 4}, {"20040101", 4, 4}, {"20031231", 0, 4}};
  for (const Case &c : cases) {
    // Each case brings another version date, so what was kept of the previous one is reset before
    // the frame reads it.
    VersionInfo_ResetForTests();
    prepfix::loader().version = c.date;
    messystemflag = c.system;
    ASSERT_EQ(0, frame()) << c.date << " " << c.system;
    EXPECT_EQ(c.slots, buffer_->entries[0].slot_count) << c.date << " " << c.system;
    EXPECT_STREQ(c.date, buffer_->file_version);
  }
}

// A computed slot has no variable to load, so its size follows from the record count of the
// others: 4 records give 4 zeros, and a vector of 144 gives 144 * 4 = 576.
TEST_F(PrepListTest, ComputedSlotsAreZeroFilledBuffersOfTheRecordCount) {
  Row computed;
  computed.name = "Derived";
  computed.computed = 1;
  Row vector;
  vector.name = "Spectrum";
  vector.computed = 1;
  vector.vector = 144;
  vector.evalType = "WEKTOR_MIT_XAXISEXPAND";
  Row nothing;
  nothing.name = "NoData";
  nothing.var = "n";
  // The variable "n" does exist with four values, so the null slot expected below comes from the
  // negative mask and not from absent data.
  nothing.computed = -1;
  list("VarList_T.csv", {computed, vector, nothing, named(1, "a", "A")});
  put<float>("a", 1, {1, 2, 3, 4});
  put<float>("n", 1, {1, 2, 3, 4});
  prepfix::loader().records = 4;
  ASSERT_EQ(0, frame());
  const InfoBufferSlot &slot = buffer_->entries[0].slots[0];
  EXPECT_EQ(4, slot.count);
  EXPECT_EQ(std::vector<float>(4, 0.0f), evalfix::slot_values<float>(buffer_.get(), 0, 0, 4));
  EXPECT_EQ(144 * 4, buffer_->entries[1].slots[0].count);
  EXPECT_EQ(std::vector<float>(576, 0.0f), evalfix::slot_values<float>(buffer_.get(), 1, 0, 576));
  EXPECT_EQ(9, buffer_->entries[1].eval_type);
  EXPECT_EQ(nullptr, buffer_->entries[2].slots[0].data) << "a negative mask keeps no data";
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), evalfix::slot_values<float>(buffer_.get(), 3, 0, 4));
}

// Where a field lists two alternatives, systems 0, 2 and 4 take the first and systems 1 and 3 the
// second. The single unit "V" serves them all.
TEST_F(PrepListTest, HeaderTextChoosesTheAlternativeOfTheMeasuringSystem) {
  Row urms = named(1, "U", "Urms");
  urms.ids = "5.001,5.002";
  urms.units = "V";
  urms.yUnit = "VOLTAGE,CURRENT";
  Row longName = named(1, "L", "ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
  list("VarList_T.csv", {urms, longName});
  put<float>("U", 1, {1});
  put<float>("L", 1, {1});
  prepfix::loader().records = 1;
  struct Case {
    int system;
    const char *id;
    int yUnit;
  } cases[] = {{0, "6001", 100}, {1, "6002", 200}, {2, "6001", 100}, {3, "6002", 200}, {4, "6001", 100}};
  for (const Case &c : cases) {
    messystemflag = c.system;
    ASSERT_EQ(0, frame());
    // The name is padded to 25 columns, here 4 characters and 21 blanks, and the number follows
    // without a gap. Searches by name rely on this fixed width.
    EXPECT_EQ("Urms" + std::string(21, ' ') + c.id + "#[V]#1#", text(0)) << c.system;
    EXPECT_EQ(c.yUnit, buffer_->entries[0].y_unit) << c.system;
    // A name that fills all 25 columns is not found, although its row is in the list and its
    // variable is loaded; header names have to stay shorter.
    EXPECT_EQ(-1, find("ABCDEFGHIJKLMNOPQRSTUVWXY"));
  }
}

// Name column 25, number 4, "#[" 2, unit 49 and "]#" 2 already make 82 characters; the nine digits
// of info push the text past 88. The cut falls at the end, so the name in front is still found.
TEST_F(PrepListTest, HeaderTextIsCutAt88Characters) {
  Row wide = named(1, "W", "Wide");
  wide.units = std::string(49, 'u');
  wide.info = 123456789;
  list("VarList_T.csv", {wide});
  put<float>("W", 1, {1});
  prepfix::loader().records = 1;
  ASSERT_EQ(0, frame());
  EXPECT_EQ(88u, text(0).size());
  EXPECT_EQ(0, find("Wide"));
}

// The value of the pass 1 row, 187.5, is written into the header texts of passes 2 and 3. The
// first entry is built before the value is known and keeps only the blank after its number. The
// list is reversed to show that pass order, not list order, makes this work.
TEST_F(PrepListTest, RippleHeaderCarriesTheFrequencyAfterTheFirstPass) {
  Row centre = named(1, "M", "tmp_RuMittfreq");
  Row urms = named(2, "U", "Urms");
  Row irms = named(3, "I", "Irms");
  list("VarList_T.csv", {irms, urms, centre});
  put<float>("M", 1, {187.5f});
  put<float>("U", 1, {1});
  put<float>("I", 1, {1});
  prepfix::loader().records = 1;
  ASSERT_EQ(0, frame(0, 1));
  EXPECT_EQ("tmp_RuMittfreq" + std::string(11, ' ') + "6001 #[V]#1#", text(0));
  EXPECT_EQ("Urms" + std::string(21, ' ') + "6001 187.5#[V]#1#", text(1));
  EXPECT_EQ("Irms" + std::string(21, ' ') + "6001 187.5#[V]#1#", text(2));
}

TEST_F(PrepListTest, IntervalLengthOfEachFileType) {
  using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // Second-generation MW counts divide by 10240 a second: 2048 gives 0.2 and 30720 gives 3. First
  // generation at 50 Hz divides by 6400, so 1280 gives 0.2 as well. M4 divides by 32 times the
  // nominal frequency: 96000 / 1600 = 60 and 96000 / 1920 = 50.
  struct Case {
    const char *what;
    Entries definition;
    int kind;
    float seconds;
  } cases[] = {
      {"TD", {}, 1, 86400.0f},
      {"TSH", {}, 3, 600.0f},
      {"TVS without key", {}, 5, 3.0f},
      {"MW 2048 second generation", {{"DeviceType", {"4"}}, {"MeanInterval", {"2048"}}}, 6, 0.2f},
      {"MW 30720 second generation", {{"DeviceType", {"4"}}, {"MeanInterval", {"30720"}}}, 6, 3.0f},
      {"MW 100 second generation", {{"DeviceType", {"4"}}, {"MeanInterval", {"100"}}}, 6, 0.01f},
      {"MW 1280 first generation 50 Hz", {{"DeviceType", {"1"}}, {"MeanInterval", {"1280"}}}, 6, 0.2f},
      {"RND default", {}, 9, 2048.0f / 187.3f},
      {"RND second generation", {{"DeviceType", {"4"}}, {"RundInterval2k", {"3"}}}, 9, 3.0f},
      {"M4 50 Hz", {{"MeanInterval", {"96000"}}, {"nominalFreq", {"50"}}}, 11, 60.0f},
      {"M4 60 Hz", {{"MeanInterval", {"96000"}}, {"nominalFreq", {"60"}}}, 11, 50.0f},
      {"EN", {}, 0, 0.0f},
  };
  for (const Case &c : cases) {
    definition(c.definition);
    // The tolerance scales with the expected value. For 100 / 10240 = 0.00977 it is narrow enough
    // to demand the rounded 0.01, and for EN it is zero, so the result must be exactly 0.
    EXPECT_NEAR(c.seconds, GetIntervalLength(c.kind), c.seconds * 1e-4) << c.what;
  }
  // The last case left an empty definition, so kind 9 falls back to its default of 2048 / 187.3 =
  // 10.934 s.
  EXPECT_NEAR(10.934f, GetIntervalLength(9), 5e-4);
}

// Kind 3 has an interval of 600 s. Device types 1 and 3 move each stamp by it: 1000 becomes 1600,
// and 2^32 - 296 wraps to 304. Device type 4 keeps its stamps.
TEST_F(PrepListTest, FirstGenerationStampsMoveByTheIntervalModulo2To32) {
  list("VarList_T.csv", {named(1, "t", "Time")});
  const uint32_t nearLimit = 0xFFFFFFFFu - 295u;  // 296 s below 2^32
  struct Case {
    const char *device;
    std::vector<uint32_t> expected;
  } cases[] = {{"1", {1600u, 304u}}, {"3", {1600u, 304u}}, {"4", {1000u, nearLimit}}};
  for (const Case &c : cases) {
    definition({{"DeviceType", {c.device}}});
    // The stamps are put again for each device type, so every case starts from unmoved values.
    put<uint32_t>("t", 1, {1000u, nearLimit});
    prepfix::loader().records = 2;
    ASSERT_EQ(0, frame(0, 0, 1, 3));
    EXPECT_EQ(c.expected, evalfix::slot_values<uint32_t>(buffer_.get(), 0, 0, 2)) << c.device;
  }
}

}  // namespace
