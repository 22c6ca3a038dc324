// Value and bar x axes (probability class limits, bar positions, the
// currents of a voltage-current diagram) and the diagram's voltage curve.
// Expected values are closed forms stated beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "evaluation/data_prep_ui.h"
#include "evaluation/header_scale.h"
#include "evaluation/value_axes.h"
#include "prep_fixture.h"
#include "shell/custom_memory.h"

using namespace evalfix;

namespace {

// One hundred classes have 101 limits because both ends are stored. Limit i is lower bound plus i
// class widths, here i * 0.1, and the last one must land on the upper bound.
TEST(ValueAxes, ProbabilityClassLimits) {
  RecordPtr r = new_record(1);
  ASSERT_EQ(xaxisP(r.get(), 0.0f, 10.0f, 100), 0);
  ASSERT_EQ(r->count[0], 101);
  EXPECT_EQ(r->element_size[0], 4);
  EXPECT_EQ(r->x_axis_kind, 5);
  const float *x = static_cast<const float *>(r->values[0]);
  for (int i = 0; i <= 100; i++) EXPECT_NEAR(x[i], i * 0.1, 1e-6) << i;
  EXPECT_FLOAT_EQ(x[100], 10.0f);

  // Square-root scale: sqrt(i) over 0 … 100 in 100 classes.
  ASSERT_EQ(xaxisPsqrt(r.get(), 0.0f, 100.0f, 100), 0);
  ASSERT_EQ(r->count[0], 101);
  // The pointer is fetched again because the second build puts its own axis into values[0], and a
  // build releases an axis the record already owns.
  x = static_cast<const float *>(r->values[0]);
  for (int i = 0; i <= 100; i++) EXPECT_NEAR(x[i], std::sqrt(i), 1e-5) << i;
  // Fewer classes still fit the room of 101.
  ASSERT_EQ(xaxisPsqrt(r.get(), 0.0f, 4.0f, 4), 0);
  // Four classes give limits 0 to 4. The root is taken of each limit, so the last one is sqrt(4) =
  // 2, not 4.
  EXPECT_EQ(r->count[0], 5);
  EXPECT_FLOAT_EQ(static_cast<const float *>(r->values[0])[4], 2.0f);
}

// A count outside the builder's range must also remove the axis the record had before. Otherwise a
// later step would plot new data over old positions.
TEST(ValueAxes, RefusedCountsLeaveNoAxis) {
  struct Case {
    const char *what;
    // Lambdas without captures convert to plain function pointers, so builders with different
    // parameters fit in one table.
    int (*build)(gr_prep_data *);
  } cases[] = {
      {"P of 0 classes", [](gr_prep_data *r) { return xaxisP(r, 0.0f, 1.0f, 0); }},
      {"P of -3 classes", [](gr_prep_data *r) { return xaxisP(r, 0.0f, 1.0f, -3); }},
      {"P of INT_MAX classes", [](gr_prep_data *r) { return xaxisP(r, 0.0f, 1.0f, 2147483647); }},
      {"Psqrt of 101 classes", [](gr_prep_data *r) { return xaxisPsqrt(r, 0.0f, 1.0f, 101); }},
      {"Psqrt of 0 classes", [](gr_prep_data *r) { return xaxisPsqrt(r, 0.0f, 1.0f, 0); }},
      {"bars of 0", [](gr_prep_data *r) { return xaxisBar(r, 0, 2, 1.0f, 1); }},
      {"bars of -1", [](gr_prep_data *r) { return xaxisBar(r, -1, 2, 1.0f, 0); }},
  };
  for (const Case &c : cases) {
    RecordPtr r = new_record(1);
    x_axis(r.get(), 3);  // an earlier axis, owned by the record, is released
    // Zero is returned for a refused count just as for a built axis, so a caller can tell them
    // apart only by the null array and the count of zero.
    EXPECT_EQ(c.build(r.get()), 0) << c.what;
    EXPECT_EQ(r->values[0], nullptr) << c.what;
    EXPECT_EQ(r->count[0], 0) << c.what;
  }
}

// Position i is first + i * step, stored either as 32-bit unsigned integers or as floats. With
// first 2 and step 0.5 the positions 2, 2.5, 3, 3.5 become the integers 2, 2, 3, 3.
TEST(ValueAxes, BarPositions) {
  struct Case {
    int count, first;
    float step;
    // Nonzero asks for unsigned integers, zero for floats.
    int integers;
    std::vector<double> expected;  // the first values
  } cases[] = {
      {49, 2, 1.0f, 1, {2, 3, 4}},
      {51, 0, 1.0f, 1, {0, 1, 2}},
      {6, 2, 0.5f, 1, {2, 2, 3, 3, 4, 4}},                               // truncated, not rounded
      {3, 2147483600, 100.0f, 1, {2147483600.0, 2147483700.0, 2147483800.0}},  // past 2^31
      {3, 0, 6.25f, 0, {0.0, 6.25, 12.5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " from " << c.first << " step " << c.step);
    RecordPtr r = new_record(1);
    x_axis(r.get(), 3);
    ASSERT_EQ(xaxisBar(r.get(), c.count, c.first, c.step, c.integers), 0);
    ASSERT_EQ(r->count[0], c.count);
    // Both storage forms have four-byte elements and the same axis kind, so a reader of the axis
    // cannot tell integers from floats by these two fields.
    EXPECT_EQ(r->element_size[0], 4);
    EXPECT_EQ(r->x_axis_kind, 6);
    for (size_t i = 0; i < c.expected.size(); i++) {
      if (c.integers) {
        // The comparison is unsigned because 2147483700 no longer fits a signed 32-bit integer but
        // does fit an unsigned one.
        EXPECT_EQ(static_cast<const uint32_t *>(r->values[0])[i], static_cast<uint32_t>(c.expected[i])) << i;
      } else {
        EXPECT_FLOAT_EQ(static_cast<const float *>(r->values[0])[i], static_cast<float>(c.expected[i])) << i;
      }
    }
    // With step 1 the far end is checked as well: 49 bars from 2 and 51 bars from 0 both end at
    // 50.
    if (c.integers && c.step == 1.0f) {
      EXPECT_EQ(static_cast<const uint32_t *>(r->values[0])[c.count - 1], static_cast<uint32_t>(c.first + c.count - 1));
    }
  }
}

// Rows of `width` values; record r holds (r + 1)^2 (j + 1)^2 at column j,
// whose root is (r + 1)(j + 1).
std::vector<float> square_rows(int records, int width) {
  // Values are stored record after record, so column j of record r is element r * width + j. For r
  // = 1 and j = 2 the value is 4 * 9 = 36, and its root is 6.
  std::vector<float> out;
  for (int r = 0; r < records; r++)
    for (int j = 0; j < width; j++) out.push_back(static_cast<float>((r + 1) * (r + 1) * (j + 1) * (j + 1)));
  return out;
}

// Supplies the entries, the x array and the header lines these tests feed to xaxisUI and
// data_prepUI. A test fills the buffer and sets the harmonic list first, then calls fresh_record,
// and only then caller_axis, because caller_axis stores its array in the current record.
class UiTest : public PrepTest {
 protected:
  // Entry 0: the y entry of the given type; entry 1: the current entry of
  // three slots of rows of `width` values.
  void entries(int yType, int width, int records = 3) {
    variable(0, "URms", yType, width);
    variable(1, "IRms", yType, width, "2000 50.0#[A]#2#");
    for (int s = 0; s < 3; s++) {
      set_slot(buffer_.get(), 0, s, square_rows(records, width), records);
      set_slot(buffer_.get(), 1, s, square_rows(records, width), records);
    }
  }
  // The caller's zero-filled x array: room for records × width floats.
  float *caller_axis(int records, int width) {
    // xaxisUI writes into this array instead of allocating one, so the returned pointer stays
    // valid for checking the results. Room is for whole rows, although the record's count is the
    // number of records.
    record_->values[0] = callocmy(static_cast<unsigned>(records * width), sizeof(float));
    record_->count[0] = records;
    record_->element_size[0] = 4;
    return static_cast<float *>(record_->values[0]);
  }
  // Header lines "L<s> A B <factor>" and gains 1.0 for the three channels.
  void header_factors(int e, const float (&factors)[3]) {
    // Entry e carries the header lines and entry e + 1 the gains, so a caller must leave both
    // indexes free.
    name_entry(buffer_.get(), e, "Header");
    name_entry(buffer_.get(), e + 1, "Header_gain");
    for (int s = 0; s < 3; s++) {
      // A header line is a fixed-width field: blanks throughout, with the text copied over its
      // start without a terminator. The 16 extra bytes stay zero.
      std::vector<char> line(kHeaderLineSize + 16, '\0');
      std::memset(line.data(), ' ', kHeaderLineSize);
      const std::string text = "L" + std::to_string(s + 1) + " A B " + std::to_string(factors[s]);
      std::memcpy(line.data(), text.data(), text.size());
      set_slot(buffer_.get(), e, s, line, 1, kHeaderLineSize);
      // With a gain of 1.0 the scaling depends only on the factor in the header line.
      set_slot<float>(buffer_.get(), e + 1, s, {1.0f});
    }
  }
};

TEST_F(UiTest, CurrentsOfOneOrderPerRecord) {
  struct Case {
    // The column is the zero-based place of the order in its row. Rows of 49 begin at order 2, so
    // harmonic 5 is in column 5 - 2 = 3. Rows of 51 begin at 0, so list value 103, interharmonic
    // 3, is in column 3 too.
    int listValue, width, column, harmonic, flag;
  } cases[] = {
      {103, 51, 3, 3, 1},   // interharmonic 3: the fourth of 51
      {1, 51, 1, -1, -1},   // nothing chosen: the list value, rows of 51
      {5, 49, 3, 5, 0},     // harmonic 5: the fourth of 49
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.listValue);
    entries(4, c.width);
    HarmonicList_SetSelectedValue(c.listValue);
    fresh_record();
    float *x = caller_axis(3, c.width);
    // A selection names the y entry, the x entry and the slot. Slots count from 1 here but from 0
    // in set_slot, so 2 means the slot written with index 1.
    const EvalSelection selection[] = {0, 1, 2};
    ASSERT_EQ(xaxisUI(record_.get(), buffer_.get(), selection), 0);
    EXPECT_EQ(record_->harmonic_number, c.harmonic);
    EXPECT_EQ(record_->interharmonic, c.flag);
    EXPECT_EQ(record_->count[0], 3);
    EXPECT_EQ(record_->element_size[0], 4);
    // For column 3 the roots are 4, 8 and 12, one for each record.
    for (int r = 0; r < 3; r++) EXPECT_FLOAT_EQ(x[r], static_cast<float>((r + 1) * (c.column + 1))) << r;
    // There is room for whole rows, but only one value per record may be written. The fourth float
    // would change if a full row were copied.
    EXPECT_EQ(x[3], 0.0f);
  }
}

TEST_F(UiTest, CurrentsOfScalarsAndOtherTypes) {
  entries(1, 1, 2);
  // These squares replace slot 2 of the current entry only. The y entry's slot still holds 1 and
  // 4, so reading the wrong entry would give 1 and 2 instead of 2 and 3.
  set_slot<float>(buffer_.get(), 1, 1, {4.0f, 9.0f});
  float *x = caller_axis(4, 1);  // two more than the slot holds
  const EvalSelection selection[] = {0, 1, 2};
  ASSERT_EQ(xaxisUI(record_.get(), buffer_.get(), selection), 0);
  EXPECT_EQ(std::vector<float>(x, x + 4), (std::vector<float>{2.0f, 3.0f, 0.0f, 0.0f}));

  // Type 10: the caller's zeros stay.
  entries(10, 1, 2);
  // A new record and array are needed here, as the old array already holds the roots 2 and 3.
  fresh_record();
  x = caller_axis(2, 1);
  ASSERT_EQ(xaxisUI(record_.get(), buffer_.get(), selection), 0);
  EXPECT_EQ(std::vector<float>(x, x + 2), (std::vector<float>{0.0f, 0.0f}));
}

// A refused request returns -1 and leaves the caller's array as it was. The bounds apply to the
// slot, to both entry indexes, and to the row width and column that the chosen order needs.
TEST_F(UiTest, SelectionsAndRowsOutsideTheSourcesAreRefused) {
  struct Case {
    const char *what;
    EvalSelection selection[3];
    int listValue, width;
    bool yRefused;  // the voltage curve reads only the y entry
  } cases[] = {
      {"slot 0", {0, 1, 0}, 5, 49, true},
      {"slot past the entry's three", {0, 1, 4}, 5, 49, true},
      {"slot 9", {0, 1, 9}, 5, 49, true},
      {"x entry outside", {0, 7, 1}, 5, 49, false},
      {"y entry outside", {7, 1, 1}, 5, 49, true},
      {"rows of 51 in records of 49", {0, 1, 1}, 103, 49, true},
      {"order past the row", {0, 1, 1}, 99, 49, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    entries(4, c.width);
    HarmonicList_SetSelectedValue(c.listValue);
    fresh_record();
    float *x = caller_axis(3, c.width);
    EXPECT_EQ(xaxisUI(record_.get(), buffer_.get(), c.selection), -1);
    // With three records the first three floats are where results would go, so these must still be
    // zero.
    EXPECT_EQ(std::vector<float>(x, x + 3), std::vector<float>(3, 0.0f));
    if (!c.yRefused) continue;
    fresh_record();
    EXPECT_EQ(data_prepUI(buffer_.get(), c.selection, record_.get()), -1);
    EXPECT_EQ(record_->values[1], nullptr);
    EXPECT_STREQ(record_->unit, "");
    // The wait cursor has to be off again on the refusal path too, or the user would be left with
    // a busy pointer.
    EXPECT_EQ(GetWaitCursor(), 0);
  }
}

// Each curve value is the root of the stored square times a factor picked by the header kind:
// sqrt(4) * 10 = 20 for kinds 1 and 2, and plain 2 for kind 0.
TEST_F(UiTest, VoltagesScaledByTheHeaderKind) {
  // Squares 4 and 9 in slot 2; channel 2's header factor is 10.
  struct Case {
    int evalType, headerKind, listValue;
    int result;
    std::vector<float> expected;
  } cases[] = {
      {1, 0, 1, 0, {2.0f, 3.0f}},
      {1, 1, 1, 0, {20.0f, 30.0f}},
      {1, 2, 1, 0, {20.0f, 30.0f}},  // unit group "   ": the same header entries
      {1, 4, 1, -1, {}},             // power-scaled roots: no curve
      {4, 1, 5, 0, {20.0f, 30.0f}},
      {4, 4, 5, -1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.evalType << " kind " << c.headerKind);
    // Every case starts from a new buffer so that no entry or header line of the previous case is
    // found. The panel and file kind have to be set again for it.
    buffer_ = new_buffer();
    buffer_->eval_panel = panel_;
    buffer_->file_type_kind = 6;
    InfoBufferEntry &u = variable(0, "URms", c.evalType, c.evalType == 4 ? 49 : 1);
    u.header_kind = static_cast<int16_t>(c.headerKind);
    // Four bytes are copied: three blanks and the terminator.
    std::memcpy(u.unit_group, "   ", 4);
    // Two rows of 49 make 98 floats. Order 5 is column 3, so its squares go to elements 3 and 49 +
    // 3 = 52. The rest stay zero and expose a read from a wrong column.
    std::vector<float> slot(c.evalType == 4 ? 98 : 2, 0.0f);
    const int column = c.evalType == 4 ? 3 : 0, width = c.evalType == 4 ? 49 : 1;
    slot[column] = 4.0f;
    slot[width + column] = 9.0f;
    // Slot 1 holds different values, so taking the wrong slot would give 1 and 1.
    set_slot<float>(buffer_.get(), 0, 0, {1.0f, 1.0f});
    set_slot(buffer_.get(), 0, 1, slot, 2);
    header_factors(1, {1.0f, 10.0f, 1.0f});
    HarmonicList_SetSelectedValue(c.listValue);
    fresh_record();
    const EvalSelection selection[] = {0, 0, 2};
    ASSERT_EQ(data_prepUI(buffer_.get(), selection, record_.get()), c.result);
    EXPECT_EQ(curve(1), c.expected);
    // File kind, text id and curve count are expected in the refused cases too. Only the result,
    // the values and the unit show that there is no curve.
    EXPECT_EQ(record_->file_type_kind, 6);
    EXPECT_EQ(record_->text_id, 1234);
    EXPECT_EQ(record_->curve_count, 3);
    EXPECT_STREQ(record_->unit, c.result == 0 ? "[V]" : "");
    EXPECT_EQ(GetWaitCursor(), 0);
  }
}

TEST_F(UiTest, PowerScaledVoltagesTakeTheChannelsPowerFactor) {
  // Kind 3: voltage factor times current factor of the channel (2 × 3 for
  // channel 2), in both evaluation types.
  for (int type : {1, 4}) {
    SCOPED_TRACE(type);
    buffer_ = new_buffer();
    InfoBufferEntry &u = variable(0, "PRms", type, type == 4 ? 49 : 1);
    u.header_kind = 3;
    std::vector<float> slot(type == 4 ? 49 : 1, 0.0f);
    slot[type == 4 ? 3 : 0] = 16.0f;
    set_slot<float>(buffer_.get(), 0, 0, {1.0f});
    set_slot(buffer_.get(), 0, 1, slot, 1);
    int e = 1;
    // Entries 1 to 4 become the voltage headers, voltage gains, current headers and current gains,
    // each with three channels.
    for (const char *side : {"UL", "IL"}) {
      name_entry(buffer_.get(), e, (std::string("Header") + side).c_str());
      name_entry(buffer_.get(), e + 1, (std::string("Header_gain") + side).c_str());
      for (int s = 0; s < 3; s++) {
        std::vector<char> line(kHeaderLineSize + 16, '\0');
        std::memset(line.data(), ' ', kHeaderLineSize);
        // Only channel 2 differs from 1, with 2 for the voltage and 3 for the current. Using one
        // factor alone would give 8 or 12 instead of 24, and another channel would give 4.
        const std::string text = "L A B " + std::string(s == 1 ? (side[0] == 'U' ? "2" : "3") : "1");
        std::memcpy(line.data(), text.data(), text.size());
        set_slot(buffer_.get(), e, s, line, 1, kHeaderLineSize);
        set_slot<float>(buffer_.get(), e + 1, s, {1.0f});
      }
      e += 2;
    }
    // The chosen order matters for type 4 only, where 5 selects column 3, the one holding 16.
    HarmonicList_SetSelectedValue(5);
    fresh_record();
    const EvalSelection selection[] = {0, 0, 2};
    ASSERT_EQ(data_prepUI(buffer_.get(), selection, record_.get()), 0);
    EXPECT_EQ(curve(1), std::vector<float>{24.0f});  // sqrt(16) × 6
  }
}

// An evaluation type without a voltage curve is no error: the result is 0, so a caller must check
// values[1] before using it. The curve count is then 2 instead of 3.
TEST_F(UiTest, OtherTypesGiveNoCurve) {
  variable(0, "URms", 10);
  set_slot<float>(buffer_.get(), 0, 0, {4.0f});
  const EvalSelection selection[] = {0, 0, 1};
  EXPECT_EQ(data_prepUI(buffer_.get(), selection, record_.get()), 0);
  EXPECT_EQ(record_->values[1], nullptr);
  EXPECT_EQ(record_->curve_count, 2);
  EXPECT_STREQ(record_->unit, "");
  EXPECT_EQ(GetWaitCursor(), 0);
}

}  // namespace
