// Derived quantities: relative harmonics and maxima, absolute distortion,
// harmonic powers relative to the apparent power, the displacement factor,
// status words, and the RMS and power spectra against a direct DFT computed
// by spectrum_fixtures.py (its output kept as spectrum_cases.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "definition/tests/definition_fixture.h"
#include "eval_buffer.h"
#include "evaluation/derived_values.h"
#include "evaluation/header_scale.h"
#include "shell/custom_dsp.h"
#include "shell/tests/shell_fixture.h"
#include "shell/version_info.h"

using namespace evalfix;

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Tests lay out numbered entries with entry() and set_slot(), call one calculation with their
// indices, and read the result entry with values() or data(). Unless stated otherwise the values
// are squares: 529 is 23 squared, and 52900 is the square of the nominal 230 V.
class DerivedTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    install(0, {{"nominalVoltage", {"230"}}});
    messystemflag = 0;
    VersionInfo_ResetForTests();
    buffer_ = new_buffer();
    // The evaluation-set panel with its quantity mode and interharmonic switch.
    panel_ = NewPanel(0, "eval", 0, 0, 300, 300);
    // Controls are created until the number of the interharmonic switch exists. Tests set it and
    // the quantity mode through panel_, and the calculations find them through eval_panel of the
    // buffer.
    for (int c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0); c < kEvalPanelInterharmonics;)
      c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
    buffer_->eval_panel = panel_;
  }
  // The buffer is released before its panel is discarded, and the global system flag and file
  // version are cleared so that the next test starts without them.
  void TearDown() override {
    messystemflag = 0;
    VersionInfo_ResetForTests();
    buffer_.reset();
    DiscardPanel(panel_);
    DefinitionTest::TearDown();
  }
  // The index is chosen by the caller, unlike an appended entry, because the calculations are
  // given the positions of source and result. width is the number of values in one record; a
  // result entry gets no slots here, so a non-null slot later means that the calculation made it.
  InfoBufferEntry &entry(int e, const char *name, int evalType, int width, const char *info = "1234#[%]#4#") {
    InfoBufferEntry &x = name_entry(buffer_.get(), e, name, info);
    x.eval_type = static_cast<int16_t>(evalType);
    x.data_type = 3;
    x.values_per_record = static_cast<uint16_t>(width);
    return x;
  }
  // The first n values of a result slot.
  std::vector<float> values(int e, int s, size_t n) const {
    const float *v = static_cast<const float *>(buffer_->entries[e].slots[s].data);
    return v ? std::vector<float>(v, v + n) : std::vector<float>{};
  }
  const float *data(int e, int s) const { return static_cast<const float *>(buffer_->entries[e].slots[s].data); }
  // The boxes are joined, one line each, so a single comparison checks both their text and that no
  // other box appeared.
  std::string shown() const {
    std::string out;
    for (const CviPopupShown &p : cvi_test_popups()) out += p.title + ": " + p.message + "\n";
    return out;
  }
  BufferPtr buffer_;
  int panel_ = 0;
};

// 529 / 52900 is 0.01, and times 10000 gives 100, the square of 10 %. The results stay squared,
// like their sources. The number in the caption becomes 17005 for systems 0 and 2 and 17006 for
// systems 1 and 3.
TEST_F(DerivedTest, HarmonicsRelativeToTheNominalVoltage) {
  SetCtrlVal(panel_, kEvalPanelQuantityMode, kQuantityModeNominal);
  struct Case {
    int system;
    const char *text;
  } cases[] = {{0, "URms_REL                 17005#[%]#4#"}, {2, "URms_REL                 17005#[%]#4#"},
               {1, "URms_REL                 17006#[%]#4#"}, {3, "URms_REL                 17006#[%]#4#"}};
  for (const Case &c : cases) {
    messystemflag = c.system;
    buffer_ = new_buffer();
    // A new buffer has no panel yet. Without it the quantity mode set above would not reach the
    // calculation.
    buffer_->eval_panel = panel_;
    entry(0, "URms", 4, 49);
    set_slot(buffer_.get(), 0, 0, std::vector<float>(49, 529.0f), 1);
    entry(1, "URmsFUND", 10, 1);
    set_slot<float>(buffer_.get(), 1, 0, {0.0f});  // unused in this mode
    entry(2, "URms_REL", 4, 49, "1234#[%]#4#");
    ASSERT_EQ(calculate_ober_relative(buffer_.get(), 0, 2), 0);
    EXPECT_STREQ(buffer_->entries[2].text, c.text);
    EXPECT_EQ(values(2, 0, 49), std::vector<float>(49, 100.0f)) << "100 % squared is 10 %";
  }
}

TEST_F(DerivedTest, HarmonicsRelativeToTheFundamental) {
  entry(0, "IRms", 4, 49);
  // Two records; the fundamental has one: the second has no reference.
  set_slot(buffer_.get(), 0, 0, std::vector<float>(98, 25.0f), 2);
  // Slot 1 tests the other way of lacking a reference: the record exists but its fundamental is
  // zero. The result is 0 there too, not a division by zero.
  set_slot(buffer_.get(), 0, 1, std::vector<float>(49, 25.0f), 1);
  entry(1, "IRmsFUND", 10, 1);
  set_slot<float>(buffer_.get(), 1, 0, {100.0f});
  set_slot<float>(buffer_.get(), 1, 1, {0.0f});
  entry(2, "IRms_REL", 4, 49);
  ASSERT_EQ(calculate_ober_relative(buffer_.get(), 0, 2), 0);
  // 25 / 100 * 10000 = 2500. The second record keeps its place and is filled with zeros, so source
  // and result have the same record count.
  std::vector<float> expected(49, 2500.0f);  // 50 % squared
  expected.resize(98, 0.0f);
  EXPECT_EQ(buffer_->entries[2].slots[0].count, 2);
  EXPECT_EQ(values(2, 0, 98), expected);
  EXPECT_EQ(values(2, 1, 49), std::vector<float>(49, 0.0f));
  EXPECT_EQ(buffer_->entries[2].slots[2].data, nullptr);
  EXPECT_STREQ(buffer_->entries[2].text, "IRms_REL                 1234#[%]#4#");
  // Without the fundamental: -1, nothing changed.
  entry(3, "IRms_X", 4, 49);
  // The fundamental is found by its name, so changing the first letter is enough to hide it. The
  // refusal comes before the result gets an array.
  buffer_->entries[1].text[0] = '-';
  EXPECT_EQ(calculate_ober_relative(buffer_.get(), 0, 3), -1);
  EXPECT_EQ(buffer_->entries[3].slots[0].data, nullptr);
}

// With the switch on, a record must hold 51 values. A source with 49 is refused as a whole, since
// reading 51 from it would run into the next record or past the end; once its width and data are
// 51, the two extra values are scaled like the others.
TEST_F(DerivedTest, InterharmonicRowsNeedRecordsThatHoldThem) {
  SetCtrlVal(panel_, kEvalPanelInterharmonics, 1);
  entry(0, "URms", 4, 49);
  set_slot(buffer_.get(), 0, 0, std::vector<float>(49, 529.0f), 1);
  entry(1, "URmsFUND", 10, 1);
  set_slot<float>(buffer_.get(), 1, 0, {52900.0f});
  entry(2, "URms_REL", 4, 51);
  EXPECT_EQ(calculate_ober_relative(buffer_.get(), 0, 2), -1);
  EXPECT_EQ(buffer_->entries[2].slots[0].data, nullptr);
  buffer_->entries[0].values_per_record = 51;
  set_slot(buffer_.get(), 0, 0, std::vector<float>(51, 529.0f), 1);
  ASSERT_EQ(calculate_ober_relative(buffer_.get(), 0, 2), 0);
  EXPECT_EQ(values(2, 0, 51), std::vector<float>(51, 100.0f));
}

TEST_F(DerivedTest, RewrittenCaptionStaysInItsField) {
  SetCtrlVal(panel_, kEvalPanelQuantityMode, kQuantityModeNominal);
  entry(0, "URms", 4, 49);
  set_slot(buffer_.get(), 0, 0, std::vector<float>(49, 529.0f), 1);
  entry(1, "URmsFUND", 10, 1);
  // The text after the name starts at column 25, so this caption has 25 + 1 + 73 = 99 characters
  // and fills its field. Replacing the one digit by 17005 would make 103; the last four characters
  // must be dropped instead of written past the field.
  const std::string tail = "#" + std::string(72, 'x');
  entry(2, "URms_REL", 4, 49, ("1" + tail).c_str());
  ASSERT_EQ(std::strlen(buffer_->entries[2].text), 99u);
  ASSERT_EQ(calculate_ober_relative(buffer_.get(), 0, 2), 0);
  EXPECT_EQ(std::string(buffer_->entries[2].text), ("URms_REL                 17005" + tail).substr(0, 99));
}

// An unexpected type is reported to the user by a box and a beep, but the function still returns
// 0. A caller cannot tell from the return value that there is no result.
TEST_F(DerivedTest, UnexpectedSourceTypesShowTheirBox) {
  entry(0, "URms", 10, 1);
  set_slot<float>(buffer_.get(), 0, 0, {529.0f});
  entry(1, "URmsFUND", 10, 1);
  set_slot<float>(buffer_.get(), 1, 0, {52900.0f});
  entry(2, "Result", 10, 1);
  entry(3, "IRmsFUND", 10, 1);
  set_slot<float>(buffer_.get(), 3, 0, {100.0f});
  // The last call sets the type of entry 0 to 4, because type 10 is valid for calculate_phi. It
  // must stay last, as type 4 is what calculate_ober_relative accepts.
  struct Case {
    const char *function;
    std::function<int()> call;
  } cases[] = {
      {"calculate_ober_relative", [&] { return calculate_ober_relative(buffer_.get(), 0, 2); }},
      {"calculate_ober_relative_max", [&] { return calculate_ober_relative_max(buffer_.get(), 0, 2, 1); }},
      {"calculate_ober_relative_to_s", [&] { return calculate_ober_relative_to_s(buffer_.get(), 0, 3, 1, 2); }},
      {"calculate_phi", [&] { buffer_->entries[0].eval_type = 4; return calculate_phi(buffer_.get(), 0, 1, 2); }},
  };
  for (const Case &c : cases) {
    cvi_test_clear_popups();
    // The beep counter runs on across calls, so the difference is checked.
    const int beeps = cvi_test_beeps();
    EXPECT_EQ(c.call(), 0) << c.function;
    EXPECT_EQ(shown(), std::string("Function [") + c.function + "]: Unknown EvalType !\n");
    EXPECT_EQ(cvi_test_beeps(), beeps + 1);
    for (int s = 0; s < 4; s++) EXPECT_EQ(buffer_->entries[2].slots[s].data, nullptr) << c.function;
  }
}

TEST_F(DerivedTest, RelativeMaximaAgainstTheirOrderInTheReference) {
  // An element is 8 bytes: a word that is passed through unchanged, and the bits of a float.
  // memcpy keeps those bits where an assignment would convert the value to an integer.
  std::vector<uint32_t> pairs;
  for (int j = 0; j < 49; j++) {
    float v = 529.0f;
    uint32_t word;
    std::memcpy(&word, &v, 4);
    pairs.push_back(7000 + j);
    pairs.push_back(word);
  }
  entry(0, "UMax", 5, 49);
  set_slot(buffer_.get(), 0, 0, pairs, 1, 8);
  set_slot(buffer_.get(), 0, 1, pairs, 1, 8);
  entry(1, "UMax1Values", 4, 51);
  // The source starts at order 2 and the reference at order 0, so value j belongs to reference j +
  // 2. A missing offset would divide the first value by 1 and give 5290000 instead of 100.
  std::vector<float> reference(51, 52900.0f);
  reference[0] = reference[1] = 1.0f;  // orders 0 and 1 are not the harmonics' references
  set_slot(buffer_.get(), 1, 0, reference, 1);
  set_slot(buffer_.get(), 1, 1, std::vector<float>(51, 0.0f), 1);
  // Slot 2's reference holds no record: no reference for the source's one.
  set_slot(buffer_.get(), 0, 2, pairs, 1, 8);
  set_slot(buffer_.get(), 1, 2, reference, 0);
  entry(2, "UMax_REL", 5, 49);
  ASSERT_EQ(calculate_ober_relative_max(buffer_.get(), 0, 2, 1), 0);
  for (int s = 0; s < 3; s++) {
    const uint32_t *out = static_cast<const uint32_t *>(buffer_->entries[2].slots[s].data);
    ASSERT_NE(out, nullptr);
    for (int j = 0; j < 49; j++) {
      EXPECT_EQ(out[2 * j], 7000u + j);
      float v;
      std::memcpy(&v, &out[2 * j + 1], 4);
      // Slot 0 gives 529 / 52900 * 10000 = 100. Slot 1 has a zero reference and slot 2 one without
      // a record; both yield 0 while the first word of each pair is still copied.
      EXPECT_EQ(v, s == 0 ? 100.0f : 0.0f) << "slot " << s << " order " << j + 2;
    }
  }
  // Scaled sources are refused once the first slot has its array.
  buffer_->entries[0].header_kind = 1;
  entry(3, "UMax_X", 5, 49);
  // So a return of -1 does not mean that the result entry is empty: slot 0 was already allocated
  // and belongs to the buffer.
  EXPECT_EQ(calculate_ober_relative_max(buffer_.get(), 0, 3, 1), -1);
  EXPECT_NE(buffer_->entries[3].slots[0].data, nullptr);
  EXPECT_EQ(buffer_->entries[3].slots[1].data, nullptr);
}

// The relative distortion is a squared percentage: 16 is 4 %, and 4 % of 230 V is 9.2 V. The
// result is a plain value, not a square. A zero fundamental gives 0.
TEST_F(DerivedTest, AbsoluteDistortion) {
  entry(0, "URmsD_REL", 10, 1);
  set_slot<float>(buffer_.get(), 0, 0, {16.0f, 16.0f});
  entry(1, "URmsFUND", 10, 1);
  set_slot<float>(buffer_.get(), 1, 0, {52900.0f, 0.0f});
  entry(2, "URmsD", 10, 1);
  ASSERT_EQ(calculate_thd_absolt(buffer_.get(), 0, 1, 2), 0);
  EXPECT_NEAR(data(2, 0)[0], 9.2f, 1e-5);
  EXPECT_EQ(data(2, 0)[1], 0.0f);
}

// Harmonic powers: one record of 49 values per phase slot (and the sum
// channel in slot 3).
void power_buffer(InfoBuffer *b, int slots, float power) {
  InfoBufferEntry &p = name_entry(b, 0, "PRms");
  p.eval_type = 15;
  p.values_per_record = 49;
  name_entry(b, 1, "IRmsFUND");
  name_entry(b, 2, "URmsFUND");
  name_entry(b, 3, "PRms_S");
  for (int s = 0; s < slots; s++) {
    set_slot(b, 0, s, std::vector<float>(49, power), 1);
    set_slot<float>(b, 1, s, {100.0f});
    set_slot<float>(b, 2, s, {52900.0f});
  }
}

TEST_F(DerivedTest, HarmonicPowerRelativeToTheApparentPower) {
  struct Case {
    const char *what;
    Entries definition;
    const char *fileDate;
    int system;
    // The total is the sum of the phase powers over the sum of the apparent powers, so equal
    // phases give the same 1 % in the slot of the total. A -1 requires that the slot stays without
    // an array.
    std::vector<float> expected;  // first value of each result slot, -1 none
  } cases[] = {
      {"three phases and the total", {{"description", {"x"}}}, "", 0, {1.0f, 1.0f, 1.0f, 1.0f}},
      {"line-to-line: no total", {{"FLICKER_HARM_VERKETTET", {"1"}}}, "", 0, {1.0f, 1.0f, 1.0f, -1.0f}},
      {"line-to-line ignored on the second generation",
       {{"FLICKER_HARM_VERKETTET", {"1"}}, {"DeviceType", {"4"}}}, "", 0, {1.0f, 1.0f, 1.0f, 1.0f}},
      {"two systems: the total in slot 2", {{"description", {"x"}}}, "20031231", 2, {1.0f, 1.0f, 1.0f, -1.0f}},
      {"two systems only before 2004", {{"description", {"x"}}}, "20040101", 2, {1.0f, 1.0f, 1.0f, 1.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    install(0, c.definition);
    DataFile_SaveVersion(c.fileDate);
    messystemflag = c.system;
    buffer_ = new_buffer();
    // Four slots are filled in each case, so a result missing in slot 3 follows from the
    // definition and the file version and not from a missing source.
    power_buffer(buffer_.get(), 4, 23.0f);
    ASSERT_EQ(calculate_ober_relative_to_s(buffer_.get(), 0, 1, 2, 3), 0);
    for (int s = 0; s < 4; s++) {
      if (c.expected[s] < 0) {
        EXPECT_EQ(data(3, s), nullptr) << s;
        continue;
      }
      ASSERT_NE(data(3, s), nullptr) << s;
      // The last of the 49 harmonics is read, which shows that the whole record was calculated.
      EXPECT_NEAR(data(3, s)[48], c.expected[s], 1e-6) << s;
    }
  }
  // Two systems: slot 2 is the total of slots 0 and 1 alone.
  DataFile_SaveVersion("20031231");
  messystemflag = 4;
  buffer_ = new_buffer();
  power_buffer(buffer_.get(), 3, 23.0f);
  set_slot(buffer_.get(), 0, 1, std::vector<float>(49, 46.0f), 1);
  // A value far from the others: if slot 2 were treated as a phase, it would give 999 / 2300,
  // about 43 %, instead of 1.5 %.
  set_slot(buffer_.get(), 0, 2, std::vector<float>(49, 999.0f), 1);
  ASSERT_EQ(calculate_ober_relative_to_s(buffer_.get(), 0, 1, 2, 3), 0);
  EXPECT_NEAR(data(3, 1)[0], 2.0f, 1e-6);
  EXPECT_NEAR(data(3, 2)[0], 1.5f, 1e-6);  // (23 + 46) / (2 x 2300)
}

TEST_F(DerivedTest, DisplacementFactor) {
  struct Case {
    // The factor is |p| / sqrt(p * p + q * q) with the sign of q: 3 / 5 = 0.6, negative for q =
    // -4, while a negative p leaves it positive. A p of 0 gives 0 and a q of 0 gives 1.
    float p, q, expected;
  } cases[] = {{3, 4, 0.6f}, {3, -4, -0.6f}, {-3, 4, 0.6f}, {0, 4, 0.0f}, {5, 0, 1.0f}};
  install(0, {{"FLICKER_HARM_VERKETTET", {"1"}}});  // three phase slots
  for (const Case &c : cases) {
    buffer_ = new_buffer();
    InfoBufferEntry &p = name_entry(buffer_.get(), 0, "PRmsFUND");
    p.eval_type = 10;
    name_entry(buffer_.get(), 1, "QRmsFUND");
    name_entry(buffer_.get(), 2, "CosPhiFUND");
    for (int s = 0; s < 3; s++) {
      set_slot<float>(buffer_.get(), 0, s, {c.p, 1.0f});
      set_slot<float>(buffer_.get(), 1, s, {c.q, 0.0f});
    }
    ASSERT_EQ(calculate_phi(buffer_.get(), 0, 1, 2), 0);
    for (int s = 0; s < 3; s++) {
      EXPECT_NEAR(data(2, s)[0], c.expected, 1e-6) << c.p << " " << c.q;
      EXPECT_EQ(buffer_->entries[2].slots[s].count, 2);
    }
    // With the line-to-line setting there are three phase slots and no total.
    EXPECT_EQ(data(2, 3), nullptr);
  }
  // The total: the factor of the phases' sums.
  install(0, {{"description", {"x"}}});
  buffer_ = new_buffer();
  InfoBufferEntry &p = name_entry(buffer_.get(), 0, "PRmsValues");
  p.eval_type = 15;
  name_entry(buffer_.get(), 1, "QRmsValues");
  name_entry(buffer_.get(), 2, "CosPhi");
  // The sums are p = 3 and q = 4, so the total is 3 / 5 = 0.6. Averaging the three factors would
  // give about 0.75, so this set tells the two methods apart.
  const float ps[3] = {1, 1, 1}, qs[3] = {4, 0, 0};
  for (int s = 0; s < 4; s++) {
    // Slot 3 of the sources holds zeros, so the total can only come from the slots of the phases.
    set_slot(buffer_.get(), 0, s, std::vector<float>(49, s < 3 ? ps[s] : 0.0f), 1);
    set_slot(buffer_.get(), 1, s, std::vector<float>(49, s < 3 ? qs[s] : 0.0f), 1);
  }
  ASSERT_EQ(calculate_phi(buffer_.get(), 0, 1, 2), 0);
  EXPECT_NEAR(data(2, 3)[48], 0.6f, 1e-6);  // p 3, q 4
  EXPECT_NEAR(data(2, 1)[48], 1.0f, 1e-6);
}

// A result takes the status bits of both sources combined: 0x1 or 0x4 is 0x5, and the 0x100 that
// was there before is replaced. The status entry is found by the name of its quantity behind
// "Status_".
TEST_F(DerivedTest, StatusWordsOfTheSources) {
  entry(0, "URmsD_REL", 10, 1);
  set_slot<float>(buffer_.get(), 0, 0, {16.0f});
  entry(1, "URmsFUND", 10, 1);
  set_slot<float>(buffer_.get(), 1, 0, {52900.0f});
  entry(2, "URmsD", 10, 1);
  entry(3, "Status_URmsD_REL", 10, 1);
  set_slot<uint32_t>(buffer_.get(), 3, 0, {0x1});
  entry(4, "Status_URmsFUND", 10, 1);
  set_slot<uint32_t>(buffer_.get(), 4, 0, {0x4});
  entry(5, "Status_URmsD", 10, 1);
  set_slot<uint32_t>(buffer_.get(), 5, 0, {0x100});
  ASSERT_EQ(calculate_thd_absolt(buffer_.get(), 0, 1, 2), 0);
  EXPECT_EQ(static_cast<const uint32_t *>(buffer_->entries[5].slots[0].data)[0], 0x5u);
  // A source without a status entry: the result's words stay.
  set_slot<uint32_t>(buffer_.get(), 5, 0, {0x100});
  buffer_->entries[4].text[0] = '-';
  // The first result is released and its pointer cleared, so the 9.2 below can only come from the
  // second run. It shows that a missing status entry keeps the old words but does not stop the
  // calculation.
  std::free(buffer_->entries[2].slots[0].data);
  buffer_->entries[2].slots[0].data = nullptr;
  ASSERT_EQ(calculate_thd_absolt(buffer_.get(), 0, 1, 2), 0);
  EXPECT_EQ(static_cast<const uint32_t *>(buffer_->entries[5].slots[0].data)[0], 0x100u);
  EXPECT_NEAR(data(2, 0)[0], 9.2f, 1e-5);
}

// The cases of spectrum_fixtures.py.
struct SpectrumCase {
  std::string kind, name;
  std::vector<float> u, i;
  // Line number to real and imaginary part. Only the lines listed in the file are compared.
  std::map<int, std::pair<double, double>> lines;
};

// The file is parsed on the first call and kept for the following ones. A case is stored when its
// "end" line is read, so an incomplete last case is dropped, and a repeated name replaces the
// earlier case.
const std::map<std::string, SpectrumCase> &spectrum_cases() {
  static std::map<std::string, SpectrumCase> cases;
  if (!cases.empty()) return cases;
  // Written by "python3 spectrum_fixtures.py > spectrum_cases.txt".
  std::ifstream file(std::string(EVALUATION_TEST_DIR) + "/spectrum_cases.txt");
  EXPECT_TRUE(file.good()) << "spectrum_cases.txt";
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream in(text);
  std::string line;
  SpectrumCase c;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "spectrum" || tag == "power") {
      // The same object collects one case after another, so it is cleared here; otherwise the
      // samples and lines of the previous case would carry over.
      c = SpectrumCase{};
      c.kind = tag;
      words >> c.name;
    } else if (tag == "u" || tag == "i") {
      double v;
      while (words >> v) (tag == "u" ? c.u : c.i).push_back(static_cast<float>(v));
    } else if (tag == "expect") {
      int k;
      double re, im;
      words >> k >> re >> im;
      c.lines[k] = {re, im};
    } else if (tag == "end") {
      cases[c.name] = c;
    }
  }
  return cases;
}

class SpectrumTest : public DerivedTest {
 protected:
  // Entry 0 the record's time entry (N samples), entries 1 and 2 channels,
  // entry 3 the result.
  void channels(int n, const std::vector<float> &u, const std::vector<float> &i = {}) {
    buffer_ = new_buffer();
    name_entry(buffer_.get(), 0, "Time");
    set_slot(buffer_.get(), 0, 0, std::vector<uint32_t>(static_cast<size_t>(n), 0u));
    name_entry(buffer_.get(), 1, "Kanal1");
    set_slot(buffer_.get(), 1, 0, u);
    name_entry(buffer_.get(), 2, "Kanal5");
    set_slot(buffer_.get(), 2, 0, i);
    name_entry(buffer_.get(), 3, "Spect1");
  }
  std::vector<std::pair<float, float>> lines() const {
    const InfoBufferSlot &slot = buffer_->entries[3].slots[0];
    // The size is checked before the cast: a line is a ComplexValue of two floats. Without data
    // the list is empty, so callers compare its size or accept the failure.
    EXPECT_EQ(slot.element_size, 8);
    const ComplexValue *v = static_cast<const ComplexValue *>(slot.data);
    std::vector<std::pair<float, float>> out;
    for (int k = 0; v && k < slot.count; k++) out.push_back({v[k].realPart, v[k].imagPart});
    return out;
  }
  static double magnitude(const std::pair<float, float> &v) { return std::hypot(v.first, v.second); }
};

TEST_F(SpectrumTest, RmsSpectraAgreeWithADirectTransform) {
  const uint16_t channel = 1;
  for (const auto &named : spectrum_cases()) {
    const SpectrumCase &c = named.second;
    if (c.kind != "spectrum") continue;
    SCOPED_TRACE(c.name);
    channels(static_cast<int>(c.u.size()), c.u);
    ASSERT_EQ(calculate_spectrum(buffer_.get(), &channel, 3), 0);
    const auto got = lines();
    // The long signals reach 230, where a float resolves only about 1.5e-5 and the transform adds
    // up rounding errors. The short ones are of the order of 1 and get the tight limit.
    const double tolerance = c.u.size() > 100 ? 2e-3 : 1e-6;
    for (const auto &line : c.lines) {
      // Stops the test before a spectrum that is too short is read past its end.
      ASSERT_LT(line.first, static_cast<int>(got.size()));
      EXPECT_NEAR(got[line.first].first, line.second.first, tolerance) << "line " << line.first;
      EXPECT_NEAR(got[line.first].second, line.second.second, tolerance) << "line " << line.first;
    }
  }
}

TEST_F(SpectrumTest, RmsLinesOfKnownSignals) {
  const uint16_t channel = 1;
  const auto &cases = spectrum_cases();
  channels(8, cases.at("cosine8").u);
  ASSERT_EQ(calculate_spectrum(buffer_.get(), &channel, 3), 0);
  auto got = lines();
  EXPECT_NEAR(magnitude(got[1]), 1.0, 1e-6);
  EXPECT_NEAR(magnitude(got[7]), 1.0, 1e-6);
  EXPECT_NEAR(magnitude(got[0]), 0.0, 1e-6);
  channels(8, cases.at("ones8").u);
  ASSERT_EQ(calculate_spectrum(buffer_.get(), &channel, 3), 0);
  EXPECT_EQ(lines()[0], std::make_pair(1.0f, 0.0f));
  channels(1024, cases.at("mains1024").u);
  ASSERT_EQ(calculate_spectrum(buffer_.get(), &channel, 3), 0);
  got = lines();
  ASSERT_EQ(got.size(), 1024u);
  EXPECT_NEAR(magnitude(got[8]), 230.0, 0.01);
  // The fifth harmonic, 5 * 8 lines, with a tenth of the fundamental.
  EXPECT_NEAR(magnitude(got[40]), 23.0, 0.01);
  // 12 samples: the first 8 are transformed, scaled by 8.
  channels(12, cases.at("cosine12").u);
  ASSERT_EQ(calculate_spectrum(buffer_.get(), &channel, 3), 0);
  got = lines();
  ASSERT_EQ(got.size(), 8u);
  EXPECT_NEAR(magnitude(got[1]), 1.0, 1e-6);
}

TEST_F(SpectrumTest, ChannelScaleByHeaderKind) {
  const uint16_t channel = 1;
  channels(8, spectrum_cases().at("ones8").u);
  // The digit of the channel name selects the header entries, so channel 1 is renamed to match the
  // Header3 and Header_gain3 added below.
  buffer_->entries[1].text[5] = '3';  // "Kanal3"
  buffer_->entries[1].header_kind = 2;
  // "Header3  " looked up by its first word: factor 2 from its fourth field.
  name_entry(buffer_.get(), 4, "Header3");
  std::vector<char> line(kHeaderLineSize + 16, '\0');
  std::memset(line.data(), ' ', kHeaderLineSize);
  // Copied without the terminating zero, so that the fields are followed by blanks as in a line of
  // fixed width.
  std::memcpy(line.data(), "U3 A B 2", 8);
  set_slot(buffer_.get(), 4, 0, line, 1, kHeaderLineSize);
  name_entry(buffer_.get(), 5, "Header_gain3");
  set_slot<float>(buffer_.get(), 5, 0, {1.0f});
  ASSERT_EQ(calculate_spectrum(buffer_.get(), &channel, 3), 0);
  EXPECT_EQ(lines()[0], std::make_pair(2.0f, 0.0f));
  // Header kind 3 has no channel factor here.
  std::free(buffer_->entries[3].slots[0].data);
  buffer_->entries[3].slots[0].data = nullptr;
  buffer_->entries[1].header_kind = 3;
  EXPECT_EQ(calculate_spectrum(buffer_.get(), &channel, 3), -1);
  EXPECT_EQ(buffer_->entries[3].slots[0].data, nullptr);
}

TEST_F(SpectrumTest, TooFewSamplesAreRefused) {
  const uint16_t channel = 1;
  struct Case {
    const char *what;
    int n;
    std::vector<float> samples;
  } cases[] = {
      {"no samples in the record", 0, {1, 1, 1, 1}},
      {"one sample", 1, {1}},
      {"a channel shorter than the record", 8, {1, 1, 1, 1}},
  };
  for (const Case &c : cases) {
    // Both channels get the same samples, so the power calculation cannot refuse because of
    // different lengths and has to notice the short record itself. Four samples in a record of 8
    // are refused, not padded.
    channels(c.n, c.samples, c.samples);
    EXPECT_EQ(calculate_spectrum(buffer_.get(), &channel, 3), -1) << c.what;
    const uint16_t pair[2] = {1, 2};
    EXPECT_EQ(calculate_power(buffer_.get(), pair, 3), -1) << c.what;
    EXPECT_EQ(buffer_->entries[3].slots[0].data, nullptr) << c.what;
  }
}

TEST_F(SpectrumTest, PowerSpectraAgreeWithADirectTransform) {
  const uint16_t pair[2] = {1, 2};
  // These values are written down by hand as a check on the file. They show the layout: with both
  // waves in phase the power is in the imaginary part, and a quarter turn apart it is in the real
  // part.
  const std::map<std::string, std::pair<int, std::pair<float, float>>> known = {
      {"cos_cos", {1, {0.0f, 1.0f}}}, {"cos_sin", {1, {1.0f, 0.0f}}}, {"ones", {0, {0.0f, 2.0f}}}};
  for (const auto &named : spectrum_cases()) {
    const SpectrumCase &c = named.second;
    if (c.kind != "power") continue;
    SCOPED_TRACE(c.name);
    channels(static_cast<int>(c.u.size()), c.u, c.i);
    ASSERT_EQ(calculate_power(buffer_.get(), pair, 3), 0);
    const auto got = lines();
    for (const auto &line : c.lines) {
      EXPECT_NEAR(got[line.first].first, line.second.first, 1e-6) << "line " << line.first;
      EXPECT_NEAR(got[line.first].second, line.second.second, 1e-6) << "line " << line.first;
    }
    // at() throws for a name that is not in the table, so a new power case in the file also needs
    // an entry above.
    const auto &k = known.at(c.name);
    EXPECT_NEAR(got[k.first].first, k.second.first, 1e-6);
    EXPECT_NEAR(got[k.first].second, k.second.second, 1e-6);
  }
}

// Different lengths are reported in a box, unlike the short records above, and no result is
// allocated. The record count of 1024 matches the voltage, so only the current is at odds.
TEST_F(SpectrumTest, PowerOfChannelsOfDifferentLengthsIsRefused) {
  channels(1024, std::vector<float>(1024, 1.0f), std::vector<float>(512, 1.0f));
  const uint16_t pair[2] = {1, 2};
  EXPECT_EQ(calculate_power(buffer_.get(), pair, 3), -1);
  EXPECT_EQ(shown(), "Power spectrum: The voltage and the current channel hold different numbers of samples.\n");
  EXPECT_EQ(buffer_->entries[3].slots[0].data, nullptr);
}

}  // namespace
