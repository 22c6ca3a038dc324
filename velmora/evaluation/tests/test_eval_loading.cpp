// Loading an entry of the info buffer into float curves: name lookups, the
// info text's fields, value positions by evaluation type, roots, scale
// factors, status words, the record-time axis, refusals; and the choice of
// the derived quantity by the result's name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "definition/tests/definition_fixture.h"
#include "eval_buffer.h"
#include "evaluation/eval_loading.h"
#include "evaluation/graph_reference.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/header_scale.h"
#include "shell/shell_services.h"

using namespace evalfix;

namespace {

// Gives each test a fresh info buffer and record. The graph reference and the selected harmonic
// are reached through free functions and outlive a test, so both are put back before and after it;
// otherwise one test's time reference or harmonic would shift the next one's results.
class LoadingTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    GraphReference_Set(-1.0);
    HarmonicList_SetSelectedValue(1);
    // This definition carries no DeviceType. Tests that depend on the recorder's generation
    // install their own.
    install(0, {{"description", {"x"}}});
    buffer_ = new_buffer();
    record_ = new_record();
  }
  void TearDown() override {
    GraphReference_Set(-1.0);
    HarmonicList_SetSelectedValue(1);
    record_.reset();
    buffer_.reset();
    DefinitionTest::TearDown();
  }
  // Names entry e and sets how its records are read, leaving the slots to the caller. The returned
  // reference points into buffer_, so it must not be used once buffer_ is replaced.
  InfoBufferEntry &variable(int e, const char *name, int evalType, int dataType, int valuesPerRecord = 1) {
    InfoBufferEntry &entry = name_entry(buffer_.get(), e, name);
    entry.eval_type = static_cast<int16_t>(evalType);
    entry.data_type = static_cast<int16_t>(dataType);
    entry.values_per_record = static_cast<uint16_t>(valuesPerRecord);
    return entry;
  }
  // Curves are numbered from 1 here: slot 0 of an entry arrives as curve 1. A curve without values
  // gives an empty vector, so a comparison with expected values fails instead of reading through
  // null. The result is a copy and outlasts a replaced record.
  std::vector<float> curve(int s) const {
    const float *y = static_cast<const float *>(record_->values[s]);
    return y ? std::vector<float>(y, y + record_->count[s]) : std::vector<float>{};
  }
  std::vector<double> times(int s) const {
    const double *x = record_->times[s];
    return x ? std::vector<double>(x, x + record_->count[s]) : std::vector<double>{};
  }
  // Times "Time " (whole seconds) and "timelo " (fractions) at entries 0, 1.
  void time_entries(const std::vector<uint32_t> &seconds, const std::vector<uint32_t> &fractions) {
    // Fractions count in units of 2^-32 second: 1000 with 2147483648 (2^31) gives 1000.5.
    name_entry(buffer_.get(), 0, "Time");
    set_slot(buffer_.get(), 0, 0, seconds);
    name_entry(buffer_.get(), 1, "timelo");
    set_slot(buffer_.get(), 1, 0, fractions);
  }
  BufferPtr buffer_;
  RecordPtr record_;
};

// The whole first word must match, case included: "timelo" and "TimeX" come first in the buffer,
// yet "Time" finds entry 2. Words after the first blank of the wanted name are ignored, and an
// empty name or a mere prefix such as "Tim" gives -1.
TEST_F(LoadingTest, EntriesAreFoundByTheirFirstWordFollowedByABlank) {
  name_entry(buffer_.get(), 0, "timelo");
  name_entry(buffer_.get(), 1, "TimeX");
  name_entry(buffer_.get(), 2, "Time");
  EXPECT_EQ(GetInfoBufferFromEvaluationName(buffer_.get(), "Time"), 2);
  EXPECT_EQ(GetInfoBufferFromEvaluationName(buffer_.get(), "Time other words"), 2);
  EXPECT_EQ(GetInfoBufferFromEvaluationName(buffer_.get(), ""), -1);
  EXPECT_EQ(GetInfoBufferFromEvaluationName(buffer_.get(), "Tim"), -1);
  // The shell's menu asks the same lookup through its services.
  EXPECT_EQ(services::GetInfoBufferFromEvaluationName(buffer_.get(), "Time"), 2);
  EXPECT_EQ(services::GetInfoBufferFromEvaluationName(nullptr, "Time"), -1);
  // A status name longer than its 51-character text is cut there.
  const std::string longName(60, 'A');
  // "Status_" takes 7 characters, so 44 letters fill the 51. The entry holds exactly what the cut
  // leaves of the long name, and even so it is not taken as a match.
  name_entry(buffer_.get(), 3, ("Status_" + longName.substr(0, 44)).c_str());
  EXPECT_EQ(GetInfoBufferStatusFromEvaluationName(buffer_.get(), longName.c_str()), -1);
}

TEST_F(LoadingTest, StatusEntryAtIndexZeroIsNoStatusEntry) {
  name_entry(buffer_.get(), 0, "Status_U");
  set_slot<uint32_t>(buffer_.get(), 0, 0, {0x10000});
  variable(1, "U", 10, 3);
  set_slot<float>(buffer_.get(), 1, 0, {7.0f});
  name_entry(buffer_.get(), 2, "Status_I");
  set_slot<uint32_t>(buffer_.get(), 2, 0, {0x5});
  variable(3, "I", 10, 3);
  set_slot<float>(buffer_.get(), 3, 0, {8.0f});
  ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 1, nullptr, 1, -1, 0), 0);
  EXPECT_EQ(record_->status[1], nullptr);
  // A new record, so that the status found below can only come from the second load.
  record_ = new_record();
  ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 3, nullptr, 1, -1, 0), 0);
  ASSERT_NE(record_->status[1], nullptr);
  EXPECT_EQ(record_->status[1][0], 0x5u);
}

// Fields are split as strtok would do it: a run of hashes counts as one separator and a leading
// hash opens no empty field. So "#[V]#1#" has "[V]" as its leading text and "1" as its unit, with
// nothing left for the membership.
TEST(InfoTextFields, SplitAtHashes) {
  struct Case {
    const char *text;
    const char *unit, *membership;
  } cases[] = {
      {"1234 50.0#[V]#1#", "[V]", "1"},
      {"#[V]#1#", "1", nullptr},
      {"1234##[A]##2", "[A]", "2"},
      {"only", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    char text[64];
    // The split writes into the text, so each case works on its own writable copy.
    std::strcpy(text, c.text);
    // Preset to a non-null value, so that the null expected for an absent field has to be written
    // by the call.
    char *unit = reinterpret_cast<char *>(1), *membership = reinterpret_cast<char *>(1);
    EXPECT_EQ(y_einheit(text, &unit, &membership), 0);
    EXPECT_STREQ(unit, c.unit) << c.text;
    EXPECT_STREQ(membership, c.membership) << c.text;
  }
  char text[] = "1234 50.0#[V]#1#";
  char *unit = nullptr;
  // The membership pointer may be null when only the unit is wanted. The text itself then ends at
  // the first hash.
  y_einheit(text, &unit, nullptr);
  EXPECT_STREQ(text, "1234 50.0");
  EXPECT_STREQ(unit, "[V]");
}

std::vector<uint8_t> bytes_of_floats(const std::vector<float> &v) {
  std::vector<uint8_t> b(v.size() * 4);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// A pair is 8 bytes, a 4-byte time word followed by a 4-byte float, copied in the machine's own
// byte order.
std::vector<uint8_t> bytes_of_pairs(const std::vector<Pair> &v) {
  std::vector<uint8_t> b(v.size() * 8);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// Records of `width` values; value j of record r is (j + 1 + 100 r) squared.
std::vector<float> harmonic_rows(int records, int width) {
  // Squares make the expected roots whole numbers: column 3 of record 1 is 104 * 104 = 10816,
  // which loads as 104. For the two records used here all products stay far below 2^24, so floats
  // hold them exactly and the curves can be compared with ==.
  std::vector<float> v;
  for (int r = 0; r < records; r++)
    for (int j = 0; j < width; j++) v.push_back(static_cast<float>((j + 1 + 100 * r) * (j + 1 + 100 * r)));
  return v;
}

std::vector<Pair> harmonic_pairs(int records, int width) {
  // Unlike harmonic_rows the values are not squared: column 8 of record 1 is 109. All pairs of one
  // record share the time word 5000 + r.
  std::vector<Pair> v;
  for (int r = 0; r < records; r++)
    for (int j = 0; j < width; j++) v.push_back({static_cast<uint32_t>(5000 + r), static_cast<float>(j + 1 + 100 * r)});
  return v;
}

// Types 1, 2, 3, 4 and 5 hold squares and are rooted on loading, while 10, 11, 15 and 22 are taken
// as they are. A root keeps its value's sign, so -4 becomes -2. Groups are rooted before
// averaging: 4 and 16 give (2 + 4) / 2 = 3, not the root of their mean, which is about 3.16.
TEST_F(LoadingTest, ValuesByEvaluationType) {
  const std::vector<int16_t> shorts = {-300, 12};
  std::vector<uint8_t> shortBytes(4);
  std::memcpy(shortBytes.data(), shorts.data(), 4);
  struct Case {
    const char *what;
    int evalType, dataType, width;
    std::vector<uint8_t> raw;
    int records;
    // The harmonic is a column counted from 0, or -1 for the list box's choice. With interharmonic
    // set, rows are 51 values wide instead of 49. A non-zero keep leaves squares unrooted.
    int harmonic, interharmonic, keep;
    std::vector<float> expected;
    int elementSize = 4;  // a pair's element is its time word and its value
  } cases[] = {
      {"mean squares, roots with their signs", 1, 3, 1, bytes_of_floats({-4.0f, 4.0f}), 2, -1, 0, 0, {-2.0f, 2.0f}},
      {"mean squares kept", 1, 3, 1, bytes_of_floats({-4.0f, 4.0f}), 2, -1, 0, 1, {-4.0f, 4.0f}},
      {"groups of two, mean of the roots", 3, 3, 2, bytes_of_floats({4, 16, 9, 25}), 2, -1, 0, 0, {3.0f, 4.0f}},
      {"16-bit integers", 10, 2, 1, shortBytes, 2, -1, 0, 0, {-300.0f, 12.0f}},
      {"pairs of time and square", 2, 3, 1, bytes_of_pairs({{1000, 9.0f}, {1003, 16.0f}}), 2, -1, 0, 0, {3.0f, 4.0f}, 8},
      {"pairs of time and value", 11, 3, 1, bytes_of_pairs({{1000, 9.0f}, {1003, -16.0f}}), 2, -1, 0, 0,
       {9.0f, -16.0f}, 8},
      {"harmonic column 3 of 49", 4, 3, 49, bytes_of_floats(harmonic_rows(2, 49)), 2, 3, 0, 0, {4.0f, 104.0f}},
      {"interharmonic column 3 of 51", 4, 3, 51, bytes_of_floats(harmonic_rows(2, 51)), 2, 3, 1, 0, {4.0f, 104.0f}},
      {"values per harmonic", 15, 3, 49, bytes_of_floats(harmonic_rows(2, 49)), 2, 48, 0, 0, {2401.0f, 22201.0f}},
      {"pairs per harmonic, squares", 5, 3, 49, bytes_of_pairs(harmonic_pairs(2, 49)), 2, 8, 0, 0,
       {std::sqrt(9.0f), std::sqrt(109.0f)}, 8},
      {"pairs per harmonic", 22, 3, 51, bytes_of_pairs(harmonic_pairs(2, 51)), 2, 50, 1, 0, {51.0f, 151.0f}, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    buffer_ = new_buffer();
    record_ = new_record();
    // An explicit harmonic leaves the row width to the record's own flag, so the flag has to be
    // set before loading.
    record_->interharmonic = c.interharmonic;
    variable(0, "V", c.evalType, c.dataType, c.width);
    set_slot(buffer_.get(), 0, 0, c.raw, c.records, c.elementSize);
    ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 0, nullptr, 1, c.harmonic, c.keep), 0);
    EXPECT_EQ(curve(1), c.expected);
    // Loaded curves are floats whatever the source was, 16-bit integers and 8-byte pairs included.
    EXPECT_EQ(record_->element_size[1], 4);
    // The record gets a time axis even though this buffer has no "Time" entry.
    EXPECT_NE(record_->times[1], nullptr);
  }
}

// A slot whose records are narrower than the type's walk (a pair of 4
// bytes, a float of 2, a group of 16-bit values) is refused with nothing
// allocated: the walk would read past the slot's bytes.
TEST_F(LoadingTest, SlotsNarrowerThanTheWalkAreRefused) {
  struct Case {
    const char *what;
    // elementSize is the number of bytes per value as the slot states it, so a record takes width
    // * elementSize bytes. Six bytes would hold a time word and a 16-bit value, but such pairs are
    // refused as well.
    int evalType, dataType, width, elementSize;
  } cases[] = {
      {"pairs in 4-byte records", 11, 3, 1, 4},
      {"pairs of 16-bit values in 6-byte records", 2, 2, 1, 6},
      {"floats in 2-byte records", 10, 3, 1, 2},
      {"groups of two floats in 2-byte values", 3, 3, 2, 2},
      {"pairs per harmonic in 4-byte values", 22, 3, 51, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    buffer_ = new_buffer();
    record_ = new_record();
    // Matches the 51-wide case, which would otherwise be refused for its row width and not for its
    // narrow values.
    record_->interharmonic = 1;
    variable(0, "V", c.evalType, c.dataType, c.width);
    // Four records as wide as the slot says, and not a byte more.
    set_slot(buffer_.get(), 0, 0, std::vector<uint8_t>(4 * c.width * c.elementSize, 1), 4, c.elementSize);
    EXPECT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 0, nullptr, 1, 0, 0), -1);
    EXPECT_EQ(record_->values[1], nullptr);
    EXPECT_EQ(record_->times[1], nullptr);
    // Stops the test here if nothing was logged, because back() on an empty log is undefined. The
    // message counts slots from 1, like the curves.
    ASSERT_FALSE(cvi::state().log.empty());
    EXPECT_NE(cvi::state().log.back().find("slot 1 of \"V"), std::string::npos) << cvi::state().log.back();
  }
}

TEST_F(LoadingTest, HarmonicFromTheListBoxSetsTheRecordsChoice) {
  variable(0, "UH", 4, 3, 51);
  set_slot(buffer_.get(), 0, 0, harmonic_rows(2, 51), 2, 4);
  // List box values above 100 mean interharmonics: 105 is number 5. Column 5 holds 6 squared and
  // 106 squared, hence the curve 6, 106. The -1 passed as harmonic below is what makes the load
  // ask the list box and write the choice into the record.
  HarmonicList_SetSelectedValue(105);  // interharmonic 5
  ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 0, nullptr, 1, -1, 0), 0);
  EXPECT_EQ(curve(1), (std::vector<float>{6.0f, 106.0f}));
  EXPECT_EQ(record_->harmonic_number, 5);
  EXPECT_EQ(record_->interharmonic, 1);
}

TEST_F(LoadingTest, HeaderFactorsScaleEachSlot) {
  // Power factors 4, 9 and 16: voltage and current factors 2, 3, 4 each.
  auto header = [&](int e, const char *name, const char *gainName) {
    // The gain entry takes the index right after its header, so the two headers occupy entries 0
    // to 3 and P follows at 4.
    name_entry(buffer_.get(), e, name);
    name_entry(buffer_.get(), e + 1, gainName);
    for (int s = 0; s < 3; s++) {
      // A header line is blank-padded to its full size. The zero bytes behind it end the text but
      // lie outside the stated record size.
      std::vector<char> line(kHeaderLineSize + 16, '\0');
      std::memset(line.data(), ' ', kHeaderLineSize);
      // The fourth word is the factor, s + 2: slot 0 reads "L1 A B 2". With a gain of 1 it is used
      // unchanged.
      std::string text = "L" + std::to_string(s + 1) + " A B " + std::to_string(s + 2);
      std::memcpy(line.data(), text.data(), text.size());
      set_slot(buffer_.get(), e, s, line, 1, kHeaderLineSize);
      set_slot<float>(buffer_.get(), e + 1, s, {1.0f});
    }
  };
  header(0, "HeaderUL", "Header_gainUL");
  header(2, "HeaderIL", "Header_gainIL");
  InfoBufferEntry &p = variable(4, "P", 10, 3);
  // The fourth slot has no header line and therefore keeps factor 1 for every kind. The first
  // value, 1.0, shows the factor itself and the second that the whole curve is scaled.
  for (int s = 0; s < 4; s++) set_slot<float>(buffer_.get(), 4, s, {1.0f, 0.5f});
  struct Case {
    int kind;
    std::vector<float> factors;
  } cases[] = {{4, {2.0f, 3.0f, 4.0f, 1.0f}}, {3, {4.0f, 9.0f, 16.0f, 1.0f}}, {0, {1.0f, 1.0f, 1.0f, 1.0f}}};
  for (const Case &c : cases) {
    // Only the record is renewed between cases, so p stays valid and the same source slots are
    // read again. Scaling must therefore act on the loaded copy: were the slots changed, kind 3
    // would give 8 for the first slot after kind 4's 2, not 4.
    p.header_kind = static_cast<int16_t>(c.kind);
    record_ = new_record();
    ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 4, nullptr, -1, -1, 0), 0);
    for (int s = 1; s <= 4; s++)
      EXPECT_EQ(curve(s), (std::vector<float>{c.factors[s - 1], 0.5f * c.factors[s - 1]}))
          << "kind " << c.kind << " slot " << s;
  }
}

TEST_F(LoadingTest, FactorOfExactlyOneLeavesValuesBitIdentical) {
  // No "Header" entries: every factor is 1.0.
  InfoBufferEntry &v = variable(0, "V", 10, 3);
  // Asks for a header factor although the buffer has no header to take it from.
  v.header_kind = 1;
  const float odd = std::nextafter(1.0f / 3.0f, 1.0f);
  // Too small for a normal float, so it would become zero in arithmetic that flushes subnormals.
  const float tiny = 1e-42f;  // subnormal
  set_slot<float>(buffer_.get(), 0, 0, {odd, tiny, -0.0f});
  ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 0, nullptr, 1, -1, 0), 0);
  const std::vector<float> y = curve(1);
  ASSERT_EQ(y.size(), 3u);
  // Compares bytes, since == would accept 0.0 in place of -0.0.
  EXPECT_EQ(std::memcmp(y.data(), std::vector<float>{odd, tiny, -0.0f}.data(), 12), 0);
}

TEST_F(LoadingTest, SlotRangesAndOutputArrays) {
  variable(0, "V", 10, 3);
  // Six slots hold data, more than there are curves, so a load running too far would have
  // something to pick up.
  for (int s = 0; s < 6; s++) set_slot<float>(buffer_.get(), 0, s, {static_cast<float>(s + 1)});
  // The count is an exclusive upper bound for slot -1, which loads all slots: with 3, curves 1 and
  // 2 are loaded and 3 is not.
  record_->curve_count = 3;
  ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 0, nullptr, -1, -1, 0), 0);
  EXPECT_EQ(curve(1), std::vector<float>{1.0f});
  EXPECT_EQ(curve(2), std::vector<float>{2.0f});
  EXPECT_EQ(record_->values[3], nullptr);
  // A range past the five curves stops at slot 4.
  record_ = new_record(9);
  ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 0, nullptr, -1, -1, 0), 0);
  EXPECT_EQ(curve(4), std::vector<float>{4.0f});
  // With an output array the record keeps no values and no times.
  record_ = new_record();
  // Indexed by curve number like the record's own arrays. The load allocates the values and the
  // caller has to release them with free, while the count still goes into the record.
  float *output[kPrepCurves] = {};
  ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 0, output, 2, -1, 0), 0);
  ASSERT_NE(output[2], nullptr);
  EXPECT_EQ(output[2][0], 2.0f);
  EXPECT_EQ(record_->values[2], nullptr);
  EXPECT_EQ(record_->times[2], nullptr);
  EXPECT_EQ(record_->count[2], 1);
  std::free(output[2]);
}

TEST_F(LoadingTest, RefusalsLoadNothing) {
  struct Case {
    const char *what;
    int evalType, dataType, width, slot, harmonic, interharmonic;
    // Compared word for word and in order, spelling included. A type without a name shows two:
    // first the failed name lookup, then the refusal with "--?--" as the name. Slots outside 1 to
    // 4, unfit rows or columns and empty groups are refused without a popup.
    std::vector<std::string> popups;  // title: message
  } cases[] = {
      {"type without a name", 7, 3, 1, 1, -1, 0,
       {"Function [GetEvalTypNameFromEvalTyp]: EvalTyp not found!",
        "Function [LoadDataForEvaluation]: Unknown Eavluaten Typ: --?--"}},
      {"refused type with a name", 6, 3, 1, 1, -1, 0,
       {"Function [LoadDataForEvaluation]: Unknown Eavluaten Typ: DENSITY_MATRIX"}},
      {"data type 4", 10, 4, 1, 1, -1, 0, {"Function [LoadDataForEvaluation]: Unknown Datatyp!"}},
      {"slot 5", 10, 3, 1, 5, -1, 0, {}},
      {"slot 0", 10, 3, 1, 0, -1, 0, {}},
      {"rows of 51 over records of 49", 4, 3, 49, 1, 3, 1, {}},
      {"column 49 of rows of 49", 4, 3, 49, 1, 49, 0, {}},
      {"groups of 0", 3, 3, 0, 1, -1, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cvi_test_clear_popups();
    buffer_ = new_buffer();
    record_ = new_record();
    record_->interharmonic = c.interharmonic;
    variable(0, "V", c.evalType, c.dataType, c.width);
    // Slots 0 to 4 are all filled, so no case can fail merely because its slot is empty.
    for (int s = 0; s < 5; s++) set_slot(buffer_.get(), 0, s, harmonic_rows(2, 51), 2, 4);
    // The beep counter is not cleared with the popups, so only its increase is compared: one beep
    // for each popup.
    const int beeps = cvi_test_beeps();
    EXPECT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 0, nullptr, c.slot, c.harmonic, 0), -1);
    for (int s = 0; s < kPrepCurves; s++) {
      EXPECT_EQ(record_->values[s], nullptr);
      EXPECT_EQ(record_->times[s], nullptr);
      EXPECT_EQ(record_->count[s], 0);
    }
    std::vector<std::string> shown;
    for (const CviPopupShown &p : cvi_test_popups()) shown.push_back(p.title + ": " + p.message);
    EXPECT_EQ(shown, c.popups);
    EXPECT_EQ(cvi_test_beeps() - beeps, static_cast<int>(c.popups.size()));
  }
}

TEST_F(LoadingTest, PairsTakeTheirRecordTimesOnRecordersThatStoreThem) {
  time_entries({1000, 1001}, {2147483648u, 0});
  variable(2, "V", 2, 3);
  set_slot(buffer_.get(), 2, 0, std::vector<Pair>{{1000, 9.0f}, {1003, 16.0f}}, 2, 8);
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::vector<std::string>>> definition;
    int kind;
    uint32_t firstWord;
    std::vector<double> x;
  } cases[] = {
      // Time axis of the "Time " entry: 1000.5 and 1001 against 1000.5.
      {"second generation", {{"DeviceType", {"3"}}}, 6, 1000, {-0.5, 2.5}},
      {"device type 4", {{"DeviceType", {"4"}}}, 6, 1000, {-0.5, 2.5}},
      {"first generation, TSH", {{"DeviceType", {"1"}}}, 3, 1000, {-0.5, 2.5}},
      {"first generation, MW", {{"DeviceType", {"1"}}}, 6, 1000, {0.0, 0.5}},
      {"first time word 0", {{"DeviceType", {"3"}}}, 6, 0, {0.0, 0.5}},
      {"no device type", {{"description", {"x"}}}, 6, 1000, {0.0, 0.5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    install(0, c.definition);
    // The previous case left 1000.5 behind. Clearing it makes every case derive the reference
    // anew, as the check below expects.
    GraphReference_Set(-1.0);
    // The buffer is shared by all cases, so the word is written each time; the 0 of one case would
    // otherwise carry over into the next.
    static_cast<Pair *>(buffer_->entries[2].slots[0].data)[0].time = c.firstWord;
    record_ = new_record();
    record_->file_type_kind = static_cast<uint16_t>(c.kind);
    ASSERT_EQ(LoadDataForEvaluation(buffer_.get(), record_.get(), 2, nullptr, 1, -1, 0), 0);
    const std::vector<double> x = times(1);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_NEAR(x[0], c.x[0], 1e-9);
    EXPECT_NEAR(x[1], c.x[1], 1e-9);
    EXPECT_NEAR(GraphReference_Get(), 1000.5, 1e-9);
    EXPECT_EQ(curve(1), (std::vector<float>{3.0f, 4.0f}));
  }
}

// Derived quantities: one small buffer per rule of the name table.
struct Source {
  const char *name;
  int evalType, width;
  std::vector<float> values;  // slot 0
};

TEST_F(LoadingTest, DerivedQuantitiesByTheResultsName) {
  std::vector<float> pairs;  // (t, 529) for 49 orders
  for (int j = 0; j < 49; j++) {
    float t;
    uint32_t word = 7000;
    // Source values are floats, so the time word's bits are copied unchanged; a cast would store
    // the number 7000 in another bit pattern.
    std::memcpy(&t, &word, 4);
    pairs.push_back(t);
    pairs.push_back(529.0f);
  }
  const std::vector<float> reference51(51, 52900.0f);
  const std::vector<float> h49(49, 23.0f), square49(49, 529.0f);
  struct Case {
    const char *result;
    std::vector<Source> sources;
    // Results made from pairs are pairs again, so the value of order j sits at 2 * j + 1: index 1
    // is the first order's and 97 the last one's.
    size_t at;  // value of the result's slot 0 checked
    float expected;
  } cases[] = {
      {"QRms_x", {{"QRms", 15, 49, h49}, {"IRmsFUND", 10, 1, {100.0f}}, {"URmsFUND", 10, 1, {52900.0f}}}, 0, 1.0f},
      {"URmsD", {{"URmsD_REL", 10, 1, {16.0f}}, {"URmsFUND", 10, 1, {52900.0f}}}, 0, 9.2f},
      {"IRmsD", {{"IRmsD_REL", 10, 1, {16.0f}}, {"IRmsFUND", 10, 1, {100.0f}}}, 0, 0.4f},
      {"UMax_x", {{"UMax", 5, 49, pairs}, {"UMax1Values", 4, 51, reference51}}, 1, 100.0f},
      {"IMax_x", {{"IMax", 5, 49, pairs}, {"IMax1Values", 4, 51, reference51}}, 97, 100.0f},
      {"CosPhiDCCOMP", {{"PRmsDCCOMP", 10, 1, {3.0f}}, {"QRmsDCCOMP", 10, 1, {4.0f}}}, 0, 0.6f},
      {"CosPhiFUND", {{"PRmsFUND", 10, 1, {3.0f}}, {"QRmsFUND", 10, 1, {-4.0f}}}, 0, -0.6f},
      {"CosPhiX", {{"PRmsValues", 15, 49, std::vector<float>(49, -3.0f)}, {"QRmsValues", 15, 49,
                                                                             std::vector<float>(49, 4.0f)}},
       48, 0.6f},
      {"URms_REL", {{"URms", 4, 49, square49}, {"URmsFUND", 10, 1, {52900.0f}}}, 10, 100.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.result);
    buffer_ = new_buffer();
    int e = 0;
    for (const Source &s : c.sources) {
      InfoBufferEntry &entry = variable(e, s.name, s.evalType, 3, s.width);
      // A pair takes two floats, so 98 floats in pairs of width 49 make one record. Every source
      // here comes to exactly one.
      set_slot(buffer_.get(), e, 0, s.values, static_cast<int>(s.values.size() / (s.evalType == 5 ? 2 * s.width : s.width)));
      (void)entry;
      e++;
    }
    // The result's entry follows its sources and starts without data, which is what makes the call
    // compute it.
    variable(e, c.result, 10, 3);
    ASSERT_EQ(CalculationOfRelAndAbsValues(buffer_.get(), e), 0);
    const InfoBufferSlot &slot = buffer_->entries[e].slots[0];
    ASSERT_NE(slot.data, nullptr);
    EXPECT_EQ(slot.count, 1);
    EXPECT_NEAR(static_cast<const float *>(slot.data)[c.at], c.expected, 1e-5);
    // Computed once: a second call leaves it as it is.
    void *first = slot.data;
    EXPECT_EQ(CalculationOfRelAndAbsValues(buffer_.get(), e), 0);
    EXPECT_EQ(buffer_->entries[e].slots[0].data, first);
    // Without its first source the quantity is not computed.
    buffer_->entries[0].text[0] = '-';
    std::free(buffer_->entries[e].slots[0].data);
    // The slot must be empty again before the next call: a pointer left here would dangle and
    // still pass as an already computed result.
    buffer_->entries[e].slots[0].data = nullptr;
    EXPECT_EQ(CalculationOfRelAndAbsValues(buffer_.get(), e), -1);
    EXPECT_EQ(buffer_->entries[e].slots[0].data, nullptr);
  }
  // An index that is no entry of the buffer.
  EXPECT_EQ(CalculationOfRelAndAbsValues(buffer_.get(), 70000), -1);
}

}  // namespace
