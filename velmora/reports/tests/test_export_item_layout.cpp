// Layout of prepared export items: names of the day profiles, column names
// by phase label (offset of the harmonic power kinds, none for trigger
// files), the time series' x-axis text and the refusal of an index beyond
// the record. Records are built in the test; texts come from the built
// message file, so expected texts are assembled from its wording here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluation/file_type_choice.h"
#include "evaluation/tests/eval_buffer.h"
#include "evaluation/time_base_offset.h"
#include "export_fixture.h"
#include "reports/export_item_layout.h"
#include "reports/export_protocol_object.h"
#include "shell/custom_naming.h"
#include "shell/messages.h"

namespace {

// Builds small measurement records in memory, runs them through the preparation calls and inspects
// the item each call appends to the shared protocol object. The fixture creates that object first,
// so the preparation finds the same instance and its items pile up there until teardown. A test
// fills the record, prepares it by entry index and then looks at the newest item. The record times
// count from this constant, midnight UTC on 1 January 2024.
const uint32_t kMonday2024 = 1704067200u;

// Holds the record and the object for one test. The object exists before the first preparation,
// and a test must call records() before prepare(), since the buffer is empty until then.
class LayoutTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // The offset is a program-wide variable, so its old value is kept for TearDown; otherwise
    // later tests would compute times with this one.
    savedOffset_ = UNC_TIME_OFFS;
    // 2208988800 is the number of seconds from 1900 to 1970. It exceeds the range of a 32-bit int,
    // so the cast stores the same bits as a negative number.
    UNC_TIME_OFFS = static_cast<int>(2208988800u);
    install(0, {{"MeasureVersion", {"1"}}});
    object_ = NewProtocolObject();
    ASSERT_NE(object_, nullptr);
  }
  void TearDown() override {
    DelProtocolObject(object_);
    buffer_.reset();
    UNC_TIME_OFFS = savedOffset_;
    ExportTest::TearDown();
  }
  // Entry 0 the record times (TSH-like, every 600 s), entries 1.. the quantities.
  void records(int fileType, const std::vector<std::string> &quantities, int slots = 1, int n = 8) {
    // Each call replaces the previous record. Times begin ten minutes after midnight, so the
    // default eight records end at 01:20.
    buffer_ = evalfix::new_buffer();
    buffer_->file_type_kind = static_cast<int16_t>(fileType);
    std::vector<uint32_t> times;
    for (int r = 0; r < n; r++) times.push_back(kMonday2024 + 600u * (r + 1));
    evalfix::name_entry(buffer_.get(), 0, "Time");
    evalfix::set_slot(buffer_.get(), 0, 0, times);
    for (size_t q = 0; q < quantities.size(); q++) {
      const int e = static_cast<int>(q) + 1;
      InfoBufferEntry &entry = evalfix::name_entry(buffer_.get(), e, quantities[q].c_str(), "1234 50.0#[V]#1#");
      entry.eval_type = 10;
      entry.data_type = 3;
      entry.values_per_record = 1;
      for (int s = 0; s < slots; s++) {
        std::vector<float> values;
        // Row 0 of slot s holds 230 + s, which lets a test tell the columns apart by their first
        // value. Later rows stay between 230 and 234; row 1 of slot 0, for example, is 230 + 7 % 5
        // = 232.
        for (int r = 0; r < n; r++) values.push_back(230.0f + static_cast<float>((r * 7 + s) % 5));
        evalfix::set_slot(buffer_.get(), e, s, values);
      }
    }
  }
  // Needs at least one item: with a count of zero the index would be -1.
  const prot_datastruct &last() const { return *object_->items[object_->item_count - 1]; }
  int prepare(int prep, std::vector<uint16_t> indexes, int selector = -1) {
    // The preparation is handed an array of three indexes, so missing ones are filled with 0.
    indexes.resize(3, 0);
    const int16_t days[7] = {1, 1, 1, 1, 1, 1, 1};
    ProtocolObject *out = nullptr;
    const int result = PROTOCOL_Prepare(prep, buffer_.get(), indexes.data(), days, selector, &out);
    // The object is compared only on success, because a refused preparation leaves the output
    // pointer null.
    if (result == 0) {
      EXPECT_EQ(out, object_);
    }
    return result;
  }
  evalfix::BufferPtr buffer_;
  ProtocolObject *object_ = nullptr;
  int savedOffset_ = 0;
};

TEST_F(LayoutTest, DayProfileNamesCarryTheSelectorPrefix) {
  records(3, {"U1"});
  struct Case {
    int selector;
    const char *name;
  } cases[] = {{kExportDayMinimum, "1U1"}, {kExportDayMaximum, "2U1"}, {kExportDayMean, "U1"}};
  for (const Case &c : cases) {
    // The same entry is prepared three times, and the selector alone decides between the prefix
    // "1", the prefix "2" and none.
    ASSERT_EQ(prepare(17, {1}, c.selector), 0) << c.selector;
    EXPECT_STREQ(last().name, c.name);
    EXPECT_EQ(last().kind, 17);
    EXPECT_EQ(last().buffers[0].element_kind, kProtElementTime);
  }
  EXPECT_EQ(object_->item_count, 3);
}

TEST_F(LayoutTest, TimeSeriesHasTimeColumnAxisTextAndPhaseNames) {
  // Three slots give three value columns, which with the time column in front makes the four
  // expected below.
  records(1, {"U1"}, 3);
  ASSERT_EQ(prepare(0, {1}), 0);
  const prot_datastruct &item = last();
  EXPECT_STREQ(item.name, "U1");
  // "%s %11s]": the time word, the unit label "[s" right-aligned in 11.
  const std::string expected = std::string("Time ") + std::string(9, ' ') + "[s]";
  EXPECT_EQ(std::string(item.x_axis_text), expected);
  ASSERT_EQ(item.buffer_count, 4);
  EXPECT_EQ(item.buffers[0].element_kind, kProtElementTime);
  EXPECT_STREQ(item.buffers[0].name, "");
  const char *phases[] = {"L1", "L2", "L3"};
  for (int i = 1; i < 4; i++) {
    EXPECT_EQ(item.buffers[i].element_kind, kProtElementFloat);
    EXPECT_STREQ(item.buffers[i].name, phases[i - 1]) << i;
    ASSERT_EQ(item.buffers[i].count, 8);
    // The first row identifies the slot: column 1 must start with 230, column 2 with 231 and
    // column 3 with 232, so swapped columns would show.
    EXPECT_FLOAT_EQ(static_cast<const float *>(item.buffers[i].values)[0], 230.0f + static_cast<float>(i - 1));
  }
  EXPECT_GT(item.end_time, item.begin_time);
}

// The preparation record is gone before the export file is written: the
// item keeps each column's status words, a flagged value's among them.
TEST_F(LayoutTest, EachColumnKeepsItsStatusWordsAfterThePreparation) {
  records(1, {"U1"}, 3);
  // The status words sit in their own entry behind the quantity. The test passes just index 1 to
  // the preparation, so the preparation has to find this entry by itself.
  InfoBufferEntry &words = evalfix::name_entry(buffer_.get(), 2, "Status_U1");
  words.values_per_record = 1;
  for (int s = 0; s < 3; s++) {
    std::vector<uint32_t> status(8, 0u);
    status[5] = s == 1 ? 0x10000u : 0u;  // L2's sixth value flagged
    evalfix::set_slot(buffer_.get(), 2, s, status);
  }
  ASSERT_EQ(prepare(0, {1}), 0);
  const prot_datastruct &item = last();
  ASSERT_EQ(item.buffer_count, 4);
  for (int i = 1; i < 4; i++) {
    ASSERT_NE(item.buffers[i].aux2, nullptr) << "column " << i;
    // Only bit 0x10000 is compared in the loop, so other bits in the status words do not affect
    // the result.
    const auto *status = static_cast<const uint32_t *>(item.buffers[i].aux2);
    for (int r = 0; r < 8; r++)
      EXPECT_EQ(status[r] & 0x10000u, i == 2 && r == 5 ? 0x10000u : 0u) << "column " << i << " row " << r;
  }
}

TEST_F(LayoutTest, TriggerFileColumnsStayUnnamed) {
  // File type 7 is "TRG". With two slots, a time column and two value columns are expected, and
  // even the value columns carry no phase name.
  records(7, {"U1"}, 2);
  ASSERT_EQ(prepare(0, {1}), 0);
  ASSERT_EQ(last().buffer_count, 3);
  for (int i = 0; i < 3; i++) EXPECT_STREQ(last().buffers[i].name, "") << i;
}

TEST_F(LayoutTest, HarmonicPowerKindShiftsTheColumnLabels) {
  // The tenth character of the evaluation name: '2' gives the offset 1.
  records(1, {"SppowL12_2", "Kanal5"}, 2, 16);
  // Two entries are passed here: index 1 is the power quantity whose name sets the offset, index 2
  // the second quantity.
  ASSERT_EQ(prepare(9, {1, 2}), 0);
  const prot_datastruct &item = last();
  EXPECT_STREQ(item.name, "fft_power_real           ");
  int labels[4] = {};
  get_phase_label(get_evaluation_set_actual(), "SppowL12_2", "SppowL12_2", labels);
  ASSERT_EQ(item.buffer_count, 3);
  // With the offset 1, the first value column takes labels[1] and the second labels[2]; without it
  // they would take labels[0] and labels[1].
  EXPECT_EQ(std::string(item.buffers[1].name), std::string(LRST(static_cast<float>(labels[1]))));
  EXPECT_EQ(std::string(item.buffers[2].name), std::string(LRST(static_cast<float>(labels[2]))));
  EXPECT_EQ(std::string(item.y_axis_text), std::string("P ") + LRST(55.023f) + " [W]");
}

TEST_F(LayoutTest, IndexBeyondTheRecordAddsNothing) {
  records(1, {"U1"});
  // The record has entry 0 for the times and entry 1 for U1, so index 2 is the first one past its
  // end.
  const uint16_t beyond[3] = {2, 0, 0};
  const int16_t days[7] = {};
  ProtocolObject *out = nullptr;
  EXPECT_EQ(PROTOCOL_Prepare(0, buffer_.get(), beyond, days, -1, &out), -1);
  // These three calls return 0 even though they add nothing, so a caller has to look at the output
  // pointer or the item count, not at the result.
  EXPECT_EQ(PROTOCOL_prepPhasor(buffer_.get(), beyond, &out), 0);
  EXPECT_EQ(PROTOCOL_prepDayBar(buffer_.get(), beyond, &out), 0);
  EXPECT_EQ(PROTOCOL_prepAbgangBar(buffer_.get(), beyond, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object_->item_count, 0);
  // A preparation code without layout adds nothing either.
  EXPECT_EQ(prepare(18, {1}), -1);
  EXPECT_EQ(object_->item_count, 0);
}

TEST_F(LayoutTest, DayAndFeederBarsUseTheirOwnAxisWords) {
  records(2, {"U1"});
  ProtocolObject *out = nullptr;
  const uint16_t first[3] = {1, 0, 0};
  PROTOCOL_prepDayBar(buffer_.get(), first, &out);
  PROTOCOL_prepAbgangBar(buffer_.get(), first, &out);
  // The results of both calls are not checked, so the count must be asserted before the items are
  // dereferenced.
  ASSERT_EQ(object_->item_count, 2);
  // A match at position 0 means the axis text starts with the message wording; whatever follows it
  // is left open.
  EXPECT_EQ(std::string(object_->items[0]->x_axis_text).rfind(LRST(55.054f), 0), 0u);
  EXPECT_EQ(std::string(object_->items[1]->x_axis_text).rfind(LRST(55.069f), 0), 0u);
  for (int i = 0; i < 2; i++)
    for (int c = 0; c < object_->items[i]->buffer_count; c++) EXPECT_STREQ(object_->items[i]->buffers[c].name, "");
}

}  // namespace
