// Graph data preparations over an entry's records: the steps every
// preparation shares (info-text fields, units, curve count, wait cursor, the
// derived variable), the time series, the probability curve and the harmonic
// RMS and maximum bars. Expected values are closed forms stated beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "evaluation/data_prep_bars.h"
#include "evaluation/data_prep_common.h"
#include "evaluation/data_prep_series.h"
#include "prep_fixture.h"

using namespace evalfix;

namespace {

std::vector<float> ramp(int n, float first = 0.0f) {
  std::vector<float> v(n);
  for (int i = 0; i < n; i++) v[i] = first + static_cast<float>(i);
  return v;
}

TEST_F(PrepTest, InfoTextGivesLabelFrequencyUnitAndMembership) {
  struct Case {
    const char *info;
    int textId;
    float frequency;
    const char *unit, *membership;
  } cases[] = {
      {"1234 50.0#[V]#1#", 1234, 50.0f, "[V]", "1"},
      {"77#[A]#", 77, 12.5f, "[A]", "pre"},         // no frequency, no membership: kept
      {"#[V]#1#", -5, 12.5f, "1", "pre"},           // empty first field: the numbers stay
      {"abc 3.0#[Hz]#2#", -5, 12.5f, "[Hz]", "2"},  // first field not a number
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.info);
    variable(0, "URms", 10, 1, c.info);
    set_slot<float>(buffer_.get(), 0, 0, {1.0f});
    fresh_record();
    record_->text_id = -5;
    record_->frequency = 12.5f;
    std::strcpy(record_->y_kind_text, "pre");
    const uint16_t selection[] = {0};
    ASSERT_EQ(data_prepXT(buffer_.get(), selection, record_.get()), 0);
    EXPECT_EQ(record_->text_id, c.textId);
    EXPECT_FLOAT_EQ(record_->frequency, c.frequency);
    EXPECT_STREQ(record_->unit, c.unit);
    EXPECT_STREQ(record_->y_kind_text, c.membership);
  }
}

TEST_F(PrepTest, InfoTextEndsAfterSixtyFiveCharacters) {
  // 65 characters: "9 1.5#" (6), then 59 of the unit; the 66th ('X') is cut.
  const std::string info = "9 1.5#" + std::string(59, 'u') + "X#m#";
  variable(0, "URms", 10, 1, info.c_str());
  PrepInfoText text;
  DataPrep_InfoText(buffer_.get(), 0, record_.get(), &text);
  ASSERT_NE(text.unit, nullptr);
  EXPECT_EQ(std::string(text.unit), std::string(59, 'u'));
  EXPECT_EQ(text.membership, nullptr);
  EXPECT_EQ(record_->text_id, 9);
  EXPECT_FLOAT_EQ(record_->frequency, 1.5f);
  // The record's unit holds 31 characters.
  EXPECT_EQ(DataPrep_Finish(record_.get(), &text), 0);
  EXPECT_EQ(std::string(record_->unit), std::string(31, 'u'));
}

TEST_F(PrepTest, TimeSeriesLoadsAtMostFourSlotsAndEndsTheWaitCursor) {
  buffer_->file_type_kind = 6;
  variable(0, "URms", 10);
  for (int s = 0; s < 5; s++) set_slot<float>(buffer_.get(), 0, s, {10.0f * (s + 1), 10.0f * (s + 1) + 1});
  const uint16_t selection[] = {0};
  ASSERT_EQ(data_prepXT(buffer_.get(), selection, record_.get()), 0);
  EXPECT_EQ(record_->file_type_kind, 6);
  // Five slots do not fit the record's four curves after the x axis.
  EXPECT_EQ(record_->curve_count, 5);
  for (int s = 1; s <= 4; s++) EXPECT_EQ(curve(s), (std::vector<float>{10.0f * s, 10.0f * s + 1})) << s;
  EXPECT_EQ(GetWaitCursor(), 0);

  // Three slots: curve_count 4.
  variable(1, "IRms", 10);
  for (int s = 0; s < 3; s++) set_slot<float>(buffer_.get(), 1, s, {1.0f});
  fresh_record();
  const uint16_t second[] = {1};
  ASSERT_EQ(data_prepXT(buffer_.get(), second, record_.get()), 0);
  EXPECT_EQ(record_->curve_count, 4);
}

TEST_F(PrepTest, SelectionOutsideTheBufferIsRefusedUntouched) {
  variable(0, "URms", 10);
  set_slot<float>(buffer_.get(), 0, 0, {1.0f});
  const uint16_t outside[] = {1};
  using Prep = int (*)(InfoBuffer *, const uint16_t *, gr_prep_data *);
  for (Prep prep : {data_prepXT, data_prepP, data_prepRmsBar, data_prepMaxBar}) {
    fresh_record();
    EXPECT_EQ(prep(buffer_.get(), outside, record_.get()), -1);
    EXPECT_EQ(prep(buffer_.get(), nullptr, record_.get()), -1);
    EXPECT_EQ(record_->file_type_kind, 0xFFFF);
    EXPECT_EQ(record_->values[0], nullptr);
    EXPECT_EQ(GetWaitCursor(), 0);
  }
}

TEST_F(PrepTest, DerivedVariableIsComputedBeforeItIsRead) {
  // cos(atan(Q / P)) of P = 3, Q = 4 is 0.6.
  variable(0, "PRmsValues", 10);
  variable(1, "QRmsValues", 10);
  variable(2, "CosPhi", 10);
  for (int s = 0; s < 3; s++) {
    set_slot<float>(buffer_.get(), 0, s, {3.0f, 3.0f});
    set_slot<float>(buffer_.get(), 1, s, {4.0f, -4.0f});
  }
  buffer_->entries[2].slot_count = 3;
  const uint16_t selection[] = {2};
  ASSERT_EQ(data_prepXT(buffer_.get(), selection, record_.get()), 0);
  const std::vector<float> y = curve(1);
  ASSERT_EQ(y.size(), 2u);
  EXPECT_NEAR(y[0], 0.6f, 1e-6);
  EXPECT_NEAR(y[1], -0.6f, 1e-6);  // reactive sign: angle past pi
}

// Probability curve of 100 classes over the common range. With values
// 0 … 99 the classes are one unit wide, class k holds the value k, and the
// share of values above class k of a slot of n values 0 … n − 1 is
// 100 (1 − (k + 1) / n), never below 0; element k + 1 holds it.
TEST_F(PrepTest, ProbabilityCurveOfEachSlotOverTheCommonRange) {
  variable(0, "URms", 10);
  set_slot(buffer_.get(), 0, 0, ramp(100));
  buffer_->entries[0].slot_count = 3;  // slot 2 empty
  set_slot(buffer_.get(), 0, 2, ramp(50));
  const uint16_t selection[] = {0};
  ASSERT_EQ(data_prepP(buffer_.get(), selection, record_.get()), 0);

  ASSERT_EQ(record_->count[0], 101);
  EXPECT_EQ(record_->x_axis_kind, 5);
  const float *x = static_cast<const float *>(record_->values[0]);
  for (int i = 0; i <= 100; i++) EXPECT_NEAR(x[i], 0.99 * i, 1e-4) << i;

  const std::vector<float> full = curve(1), empty = curve(2), half = curve(3);
  ASSERT_EQ(full.size(), 101u);
  ASSERT_EQ(empty.size(), 101u);
  ASSERT_EQ(half.size(), 101u);
  EXPECT_FLOAT_EQ(full[0], 100.0f);
  EXPECT_FLOAT_EQ(empty[0], 100.0f);
  EXPECT_FLOAT_EQ(half[0], 100.0f);
  for (int k = 1; k <= 100; k++) {
    EXPECT_NEAR(full[k], 100.0 - k, 1e-3) << k;
    EXPECT_EQ(empty[k], 0.0f) << k;
    EXPECT_NEAR(half[k], std::max(0.0, 100.0 - 2.0 * k), 1e-3) << k;
  }
  EXPECT_EQ(record_->element_size[3], 4);
  EXPECT_STREQ(record_->unit, "[V]");
  EXPECT_EQ(GetWaitCursor(), 0);
}

TEST_F(PrepTest, ProbabilityCurveWithoutValuesIsRefused) {
  variable(0, "URms", 10);
  buffer_->entries[0].slot_count = 2;  // slots without data
  buffer_->entries[0].slots[0].count = 7;
  const uint16_t selection[] = {0};
  EXPECT_EQ(data_prepP(buffer_.get(), selection, record_.get()), -1);
  for (int s = 0; s < kPrepCurves; s++) {
    EXPECT_EQ(record_->count[s], 0) << s;
    EXPECT_EQ(record_->values[s], nullptr) << s;
  }
  EXPECT_EQ(GetWaitCursor(), 0);
  // A type the loader refuses gives the same.
  variable(1, "Odd", 99);
  set_slot<float>(buffer_.get(), 1, 0, {1.0f});
  fresh_record();
  const uint16_t refused[] = {1};
  EXPECT_EQ(data_prepP(buffer_.get(), refused, record_.get()), -1);
  EXPECT_EQ(record_->values[1], nullptr);
  cvi_test_clear_popups();
}

// Per-harmonic rows of `width` values; record r of slot s holds value(r, j)
// at column j. Pairs (time word, value) for the pair types.
std::vector<float> rows(int records, int width, float (*value)(int r, int j)) {
  std::vector<float> out;
  for (int r = 0; r < records; r++)
    for (int j = 0; j < width; j++) out.push_back(value(r, j));
  return out;
}
std::vector<Pair> pair_rows(int records, int width, float (*value)(int r, int j)) {
  std::vector<Pair> out;
  for (int r = 0; r < records; r++)
    for (int j = 0; j < width; j++) out.push_back({1000u + r, value(r, j)});
  return out;
}
// Squares 9 (j+1)^2 and 16 (j+1)^2: RMS (j+1) sqrt(12.5), maximum 4 (j+1).
float squares(int r, int j) { return (r == 0 ? 9.0f : 16.0f) * (j + 1) * (j + 1); }
// Plain values 3 + j and 4 + j: mean 3.5 + j.
float plain(int r, int j) { return static_cast<float>((r == 0 ? 3 : 4) + j); }
// All negative: -(j+1) - r; the largest is -(j+1).
float negative(int r, int j) { return -static_cast<float>(j + 1 + r); }

TEST_F(PrepTest, HarmonicBarsByEvaluationType) {
  struct Case {
    const char *what;
    int evalType;
    bool pairs, maximum;
    float (*value)(int, int);
    double (*expected)(int j);
  } cases[] = {
      {"RMS of squares", 4, false, false, squares, [](int j) { return (j + 1) * std::sqrt(12.5); }},
      {"RMS of values", 15, false, false, plain, [](int j) { return 3.5 + j; }},
      {"RMS of square pairs", 5, true, false, squares, [](int j) { return (j + 1) * std::sqrt(12.5); }},
      {"RMS of value pairs", 22, true, false, plain, [](int j) { return 3.5 + j; }},
      {"maximum of square pairs", 5, true, true, squares, [](int j) { return 4.0 * (j + 1); }},
      {"maximum of negative pairs", 22, true, true, negative, [](int j) { return -(j + 1.0); }},
      {"maximum of squares", 4, false, true, squares, [](int j) { return 4.0 * (j + 1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    variable(0, "UH", c.evalType, 49);
    if (c.pairs)
      set_slot(buffer_.get(), 0, 0, pair_rows(2, 49, c.value), 2);
    else
      set_slot(buffer_.get(), 0, 0, rows(3, 49, c.value), 2);  // the third record lies past the count
    fresh_record();
    const uint16_t selection[] = {0};
    ASSERT_EQ((c.maximum ? data_prepMaxBar : data_prepRmsBar)(buffer_.get(), selection, record_.get()), 0);
    const std::vector<float> bars = curve(1);
    ASSERT_EQ(bars.size(), 49u);
    for (int j = 0; j < 49; j++) EXPECT_NEAR(bars[j], c.expected(j), 1e-4 * std::fabs(c.expected(j))) << j;
    EXPECT_EQ(record_->element_size[1], 4);
  }
}

TEST_F(PrepTest, BarAxisFollowsTheInterharmonicSwitch) {
  struct Case {
    int switchValue, orders, first;
  } cases[] = {{0, 49, 2}, {1, 51, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.orders);
    SetCtrlVal(panel_, 25, c.switchValue);
    variable(0, "UH", 15, 51);
    set_slot(buffer_.get(), 0, 0, rows(1, 51, [](int, int j) { return static_cast<float>(j); }), 1);
    fresh_record();
    const uint16_t selection[] = {0};
    ASSERT_EQ(data_prepRmsBar(buffer_.get(), selection, record_.get()), 0);
    EXPECT_EQ(record_->interharmonic, c.switchValue);
    ASSERT_EQ(record_->count[0], c.orders);
    EXPECT_EQ(record_->x_axis_kind, 6);
    const uint32_t *x = static_cast<const uint32_t *>(record_->values[0]);
    for (int i = 0; i < c.orders; i++) EXPECT_EQ(x[i], static_cast<uint32_t>(c.first + i));
    // Bar j is column j of the rows, whichever row length.
    const std::vector<float> bars = curve(1);
    ASSERT_EQ(bars.size(), static_cast<size_t>(c.orders));
    for (int j = 0; j < c.orders; j++) EXPECT_FLOAT_EQ(bars[j], static_cast<float>(j));
  }
}

TEST_F(PrepTest, RmsBarsShowThreeSlotsMaximumBarsFour) {
  struct Case {
    int slots;
    bool maximum;
    int curves;
  } cases[] = {{4, false, 4}, {4, true, 5}, {5, true, 5}, {2, false, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << (c.maximum ? " maximum" : " rms"));
    buffer_ = new_buffer();
    buffer_->eval_panel = panel_;
    variable(0, "UH", 15, 49);
    // Slot s holds s at every column, so a bar shows which slot it came from.
    for (int s = 0; s < c.slots; s++) set_slot(buffer_.get(), 0, s, std::vector<float>(49, s + 1.0f), 1);
    fresh_record();
    const uint16_t selection[] = {0};
    ASSERT_EQ((c.maximum ? data_prepMaxBar : data_prepRmsBar)(buffer_.get(), selection, record_.get()), 0);
    EXPECT_EQ(record_->curve_count, c.curves);
    for (int s = 1; s < c.curves; s++) EXPECT_EQ(curve(s), std::vector<float>(49, static_cast<float>(s))) << s;
    for (int s = c.curves; s < kPrepCurves; s++) EXPECT_EQ(record_->values[s], nullptr) << s;
  }
}

TEST_F(PrepTest, BarsOfEmptySlotsAreZeroAndRefusedTypesHaveNoBars) {
  // An empty first slot would make the entry a derived variable; slot 2 is.
  variable(0, "UH", 4, 49);
  set_slot(buffer_.get(), 0, 0, rows(2, 49, squares), 2);
  buffer_->entries[0].slot_count = 2;
  const uint16_t selection[] = {0};
  ASSERT_EQ(data_prepRmsBar(buffer_.get(), selection, record_.get()), 0);
  EXPECT_NEAR(curve(1)[0], std::sqrt(12.5), 1e-5);
  EXPECT_EQ(curve(2), std::vector<float>(49, 0.0f));

  // A type the loader refuses: one refusal, no bar arrays, -1.
  cvi_test_clear_popups();
  variable(1, "Odd", 99, 49);
  set_slot(buffer_.get(), 1, 0, rows(1, 49, plain), 1);
  fresh_record();
  const uint16_t refused[] = {1};
  EXPECT_EQ(data_prepMaxBar(buffer_.get(), refused, record_.get()), -1);
  EXPECT_EQ(record_->values[1], nullptr);
  EXPECT_EQ(record_->count[1], 0);
  int loaderBoxes = 0;
  for (const CviPopupShown &p : cvi_test_popups()) loaderBoxes += p.title == "Function [LoadDataForEvaluation]";
  EXPECT_EQ(loaderBoxes, 1);
  EXPECT_EQ(GetWaitCursor(), 0);
  cvi_test_clear_popups();
}

}  // namespace
