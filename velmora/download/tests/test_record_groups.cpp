// The building of one record group without a recorder: the value encoding,
// the default record, the group headers, the record time stamps, the
// placement of a reply's samples by time and entity kind, the MW gap filling
// and the validation report. Replies are written here record by record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "download/reconstruct_trace.h"
#include "download/record_data_download.h"
#include "download/record_group_build.h"
#include "download/sample_placement.h"

namespace {

// The reply's XML part, then the binary records.
struct Reply {
  std::string bytes = "<?xml version='1.0'?><command_set_result><command/></command_set_result>";
  Reply &add(int entity, double value, std::uint32_t s, std::uint32_t ns = 0, std::uint32_t status = 0) {
    char r[24];
    std::memcpy(r, &entity, 4);
    std::memcpy(r + 4, &value, 8);
    std::memcpy(r + 12, &s, 4);
    std::memcpy(r + 16, &ns, 4);
    std::memcpy(r + 20, &status, 4);
    bytes.append(r, 24);
    return *this;
  }
  Reply &end() {
    bytes.append(24, '\0');
    return *this;
  }
};

// Rows of every kind; their slots by hand: value float + status (8 bytes)
// at 0, time-stamped double (12) at 8, class with sum (4 doubles) at 20,
// class with sum and single (2 doubles) at 52, 144 floats at 68, a fixed
// sync byte at 644, an unsigned 32-bit value at 645.
const EntityTableRow kRows[] = {
    {1, 1, 6, 0, ENT_STATUS},
    {2, 1, 7, -1, ENT_TIMESTAMP},
    {3, 3, 7, 0.5, ENT_CLASSIFIER | ENT_CLASS_SUM},
    {4, 3, 7, 0.5, ENT_CLASSIFIER | ENT_CLASS_SUM | ENT_CLASS_SINGLE},
    {5, 144, 6, 9, 0},
    {6, 1, 1, 64, ENT_FIXED},
    {7, 1, 5, 0, 0},
};
const int kOffsets[] = {0, 8, 20, 52, 68, 644, 645};
const int kH = 9, kR = 8 + 649;

class RecordGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.assign(kFrameDataSize, '\x5a');
    frame_ = ReconstructionFrame{};
    frame_.data = data_.data();
    settings_ = ReconstructSettings{};
    settings_.collection = "RND";
    settings_.header_length = 55;
    settings_.group_header_length = kH;
    settings_.record_length = kR;
    settings_.group_footer_length = 4;
    settings_.record_time_length = 8;
    settings_.entity_table = kRows;
    settings_.entity_count = 7;
    settings_.offset_table = &offsets_;
    settings_.time_line_entity = 1;
    reset_record_index_hint();
    reconstruct_log_init();
  }
  void TearDown() override { delete[] offsets_.offsets; }

  // A frame of the given record times (seconds), its default records, and
  // the counters.
  void frame(const std::vector<std::uint32_t> &seconds) {
    ASSERT_EQ(create_offset_table(&settings_), 1);
    frame_.record_count = static_cast<int>(seconds.size());
    times_.clear();
    for (std::uint32_t s : seconds) times_.push_back({s, 0});
    frame_.time_line = times_.data();
    counters_.assign(seconds.size() * settings_.entity_count, 0);
    frame_.counters = counters_.data();
    ASSERT_EQ(create_reconstruction_frame_record_group(&frame_, &settings_), 1);
  }
  // The second pass over the reply; its result.
  int place(const Reply &reply) {
    reply_ = reply.bytes;
    state_ = ReplyParseState{};
    state_.buffer = &reply_[0];
    state_.length = static_cast<int>(reply_.size());
    state_.capacity = state_.length;
    EXPECT_EQ(parsing_init(&state_), 1);
    parsing_get_start(&state_);
    return capability_parse_collection_data(&state_, &frame_, &settings_);
  }
  const char *slot(int record, int row) const { return data_.data() + kH + 8 + record * kR + kOffsets[row]; }
  template <class T> T at(int record, int row, int index = 0) const {
    T v;
    std::memcpy(&v, slot(record, row) + index * sizeof(T), sizeof v);
    return v;
  }
  int counter(int record, int row) const { return counters_[record * settings_.entity_count + row]; }

  std::vector<char> data_;
  std::string reply_;
  ReconstructionFrame frame_;
  ReconstructSettings settings_;
  EntityOffsetTable offsets_{0, nullptr};
  std::vector<TimeLineEntry> times_;
  std::vector<std::int8_t> counters_;
  ReplyParseState state_;
};

// A value under each type code and the bytes it is stored as.
const struct EncodingCase {
  std::uint32_t code;
  double value;
  std::vector<unsigned char> bytes;
} kEncodingCases[] = {
    {0, -1.7, {0xff}},
    {1, 255.9, {0xff}},
    {1, 300.0, {0x2c}},  // low byte of 300
    {2, -2.5, {0xfe, 0xff}},
    {3, 65535.0, {0xff, 0xff}},
    {4, -3.9, {0xfd, 0xff, 0xff, 0xff}},
    {5, 3000000000.0, {0x00, 0x5e, 0xd0, 0xb2}},
    {6, 0.5, {0x00, 0x00, 0x00, 0x3f}},
    {7, 2.0, {0, 0, 0, 0, 0, 0, 0, 0x40}},
};

TEST(RecordGroupEncoding, ValuesAreStoredByTypeCode) {
  for (const auto &c : kEncodingCases) {
    char area[16] = {};
    int position = 0;
    ASSERT_EQ(capability_store_reconstructed_double_value(area, &position, c.code, c.value), 1) << c.code;
    ASSERT_EQ(position, static_cast<int>(c.bytes.size())) << c.code;
    EXPECT_EQ(std::vector<unsigned char>(area, area + position), c.bytes) << "code " << c.code << " value " << c.value;
  }
  char area[16] = {};
  int position = 0;
  EXPECT_EQ(capability_store_reconstructed_double_value(area, &position, 8, 1.0), 0);
  EXPECT_EQ(position, 0);
  // A status word under the float code is taken as unsigned.
  ASSERT_EQ(capability_store_reconstructed_dword_value(area, &position, 6, 0x80000000u), 1);
  float f;
  std::memcpy(&f, area, 4);
  EXPECT_EQ(f, 2147483648.0f);
}

// A run of reply records, a repeated value and stamped values are encoded
// as the same values stored one at a time: each slot holds the case's bytes.
TEST(RecordGroupEncoding, RunsAreStoredValueByValue) {
  const int kRun = 3;
  // Seconds 0x01020304 and half a second: 0.5 / 2.328306437e-10, truncated.
  const std::vector<unsigned char> seconds = {0x04, 0x03, 0x02, 0x01}, fraction = {0xff, 0xff, 0xff, 0x7f};
  for (const auto &c : kEncodingCases) {
    Reply reply;
    for (int k = 0; k < kRun; k++) reply.add(9, c.value, 0x01020304u, 500000000u);
    const char *records = reply.bytes.data() + reply.bytes.size() - kRun * kBinaryRecordSize;
    std::vector<unsigned char> runOf, repeated, stamped, stampedWithFraction;
    for (int k = 0; k < kRun; k++) {
      runOf.insert(runOf.end(), c.bytes.begin(), c.bytes.end());
      stamped.insert(stamped.end(), seconds.begin(), seconds.end());
      stamped.insert(stamped.end(), c.bytes.begin(), c.bytes.end());
      stampedWithFraction.insert(stampedWithFraction.end(), seconds.begin(), seconds.end());
      stampedWithFraction.insert(stampedWithFraction.end(), fraction.begin(), fraction.end());
      stampedWithFraction.insert(stampedWithFraction.end(), c.bytes.begin(), c.bytes.end());
    }
    repeated = runOf;
    char area[64] = {};
    int position = 0;
    ASSERT_EQ(capability_store_reconstructed_reply_values(area, &position, c.code, records, kRun), 1) << c.code;
    EXPECT_EQ(std::vector<unsigned char>(area, area + position), runOf) << "run, code " << c.code;
    position = 0;
    ASSERT_EQ(capability_store_reconstructed_repeated_value(area, &position, c.code, c.value, kRun), 1) << c.code;
    EXPECT_EQ(std::vector<unsigned char>(area, area + position), repeated) << "repeated, code " << c.code;
    position = 0;
    ASSERT_EQ(capability_store_reconstructed_reply_stamped_values(area, &position, c.code, 0, records, kRun), 1);
    EXPECT_EQ(std::vector<unsigned char>(area, area + position), stamped) << "stamped, code " << c.code;
    position = 0;
    ASSERT_EQ(capability_store_reconstructed_reply_stamped_values(area, &position, c.code, 1, records, kRun), 1);
    EXPECT_EQ(std::vector<unsigned char>(area, area + position), stampedWithFraction)
        << "stamped with fraction, code " << c.code;
  }
  char area[16] = {};
  int position = 0;
  Reply reply;
  reply.add(9, 1.0, 1);
  EXPECT_EQ(capability_store_reconstructed_reply_values(area, &position, 8, reply.bytes.data(), 1), 0);
  EXPECT_EQ(capability_store_reconstructed_repeated_value(area, &position, 8, 1.0, 2), 0);
  EXPECT_EQ(position, 0) << "a code without a width writes nothing";
}

// A run of the current sample's entity is taken where it lies: it ends at a
// sample of another entity, at entity 0, at the limit or with the received
// bytes, and the cursor and current sample are left as single steps leave
// them (the record looked at last is the current one).
TEST(ReplyRuns, ARunEndsWhereTheStepsWouldStop) {
  const struct {
    const char *name;
    std::vector<int> entities;  // after the current sample's record
    int limit;
    bool closed;  // ends with a record of entity 0
    int taken, current;
  } cases[] = {
      {"another entity", {5, 5, 6, 5}, 10, true, 2, 6},
      {"entity 0", {5, 5}, 10, true, 2, 0},
      {"the limit", {5, 5, 5, 6}, 2, true, 2, 5},
      {"the received bytes", {5, 5, 5}, 10, false, 3, 5},
      {"nothing to take", {7}, 10, true, 0, 7},
      {"no limit", {5, 5}, 0, true, 0, 5},
  };
  for (const auto &c : cases) {
    Reply reply;
    reply.add(5, -1, 1);
    for (size_t k = 0; k < c.entities.size(); k++) reply.add(c.entities[k], static_cast<double>(k), 2);
    if (c.closed) reply.end();
    ReplyParseState state{&reply.bytes[0], static_cast<std::int32_t>(reply.bytes.size()),
                          static_cast<std::int32_t>(reply.bytes.size()), 0, 0};
    ASSERT_EQ(parsing_init(&state), 1) << c.name;
    SampleBuffer sample{};
    ASSERT_EQ(parsing_get_next_record(nullptr, &state, &sample), 1) << c.name;
    const std::int32_t after = state.cursor;
    std::int32_t first = -1;
    EXPECT_EQ(parsing_array_run(&state, &sample, c.limit, &first), c.taken) << c.name;
    EXPECT_EQ(first, after) << c.name;
    EXPECT_EQ(state.cursor, after + c.taken * kBinaryRecordSize) << c.name;
    EXPECT_EQ(sample.current.entity, c.current) << c.name;
    for (int k = 0; k < c.taken; k++) {
      double v;
      std::memcpy(&v, state.buffer + first + k * kBinaryRecordSize + 4, 8);
      EXPECT_EQ(v, static_cast<double>(k)) << c.name << " record " << k;
    }
  }
}

TEST_F(RecordGroupTest, TheDefaultRecordHoldsFixedValuesSumsAndStatusOne) {
  frame({100, 200});
  ASSERT_EQ(offsets_.built, 1);
  for (int row = 0; row < 7; row++) EXPECT_EQ(offsets_.offsets[row], kOffsets[row]) << row;
  for (int r = 0; r < 2; r++) {
    EXPECT_EQ(at<std::uint64_t>(r, 0) >> 32, 1u) << "status word 1 after the float";
    EXPECT_EQ(at<std::uint32_t>(r, 1), 0u);
    EXPECT_EQ(at<double>(r, 2), 1.5) << "the sum slot holds fixed x count";
    EXPECT_EQ(at<double>(r, 2, 1), 0.5);
    EXPECT_EQ(at<double>(r, 3), 1.5);
    EXPECT_EQ(at<double>(r, 3, 1), 0.5);
    EXPECT_EQ(at<float>(r, 4, 143), 9.0f);
    EXPECT_EQ(static_cast<unsigned char>(*slot(r, 5)), 0x40u);
  }
}

TEST_F(RecordGroupTest, RecordTimesAreSecondsAndBinaryFractions) {
  frame({100, 200});
  times_[0].nanoseconds = 500000000;
  ASSERT_EQ(capability_store_record_pre_entity_table_data(&frame_, &settings_), 1);
  std::uint32_t words[2];
  std::memcpy(words, data_.data() + kH, 8);
  EXPECT_EQ(words[0], 100u);
  EXPECT_EQ(words[1], 2147483647u) << "0.5 s in units of 2.328306437e-10 s, not 2^31";
  std::memcpy(words, data_.data() + kH + kR, 8);
  EXPECT_EQ(words[0], 200u);
  EXPECT_EQ(words[1], 0u);
  // A reply's nanoseconds past the second stay within it.
  times_[1].nanoseconds = 1500000000u;
  ASSERT_EQ(capability_store_record_pre_entity_table_data(&frame_, &settings_), 1);
  std::memcpy(words, data_.data() + kH + kR, 8);
  EXPECT_EQ(words[1], 0xffffffffu);
}

TEST_F(RecordGroupTest, GroupHeadersByCollection) {
  frame({1000, 1003, 1006});
  times_[0].nanoseconds = 250000000;
  IndexRecord index{77, 0, 0, 0, 0, 0, static_cast<std::uint32_t>(kH + 3 * kR + 4)};
  ActiveDefName.rippleMeanFrequency = 183.3f;
  ASSERT_EQ(create_reconstruction_frame_header_footer(&index, &frame_, &settings_), 1);
  std::uint32_t word;
  float ripple;
  std::memcpy(&word, data_.data(), 4);
  std::memcpy(&ripple, data_.data() + 4, 4);
  EXPECT_EQ(word, 77u);
  EXPECT_EQ(ripple, 183.3f);
  EXPECT_EQ(data_[8], 0x40);
  std::memcpy(&word, data_.data() + kH + 3 * kR, 4);
  EXPECT_EQ(word, 77u) << "the footer repeats the reserved word";

  // TN: four channels of 133 bytes, then record 0's time, n, 3 and 0x40.
  settings_.collection = "TN";
  settings_.group_header_length = 553;
  ASSERT_EQ(capability_reconstruct_data_record_group_header(&index, &frame_, &settings_), 1);
  EXPECT_EQ(std::string(data_.data() + 4, 22), "no sensor detected 1.0");
  EXPECT_EQ(data_[4 + 127], ' ');
  EXPECT_EQ(data_[4 + 132], 0x40);
  std::uint32_t tail[4];
  std::memcpy(tail, data_.data() + 4 + 4 * 133, 16);
  EXPECT_EQ(tail[0], 1000u);
  EXPECT_EQ(tail[1], 1073741823u);  // 0.25 s
  EXPECT_EQ(tail[2], 3u);
  EXPECT_EQ(tail[3], 3u);
  EXPECT_EQ(data_[552], 0x40);
}

TEST_F(RecordGroupTest, SamplesFindTheirRecordsByTime) {
  frame({10, 20, 30});
  // Time-stamped, count 1: 10 s and 15 s, then 20 s replacing 15 s in
  // record 1, 30 s in record 2, 31 s beyond the last record.
  ASSERT_EQ(place(Reply().add(2, 1, 10).add(2, 2, 15).add(2, 3, 20).add(2, 4, 30).add(2, 5, 31).end()), 1);
  const struct {
    int record;
    std::uint32_t seconds;
    double value;
    int count;
  } expected[] = {{0, 10, 1, 1}, {1, 20, 3, 2}, {2, 30, 4, 1}};
  for (const auto &e : expected) {
    EXPECT_EQ(at<std::uint32_t>(e.record, 1), e.seconds) << e.record;
    double v;
    std::memcpy(&v, slot(e.record, 1) + 4, 8);
    EXPECT_EQ(v, e.value) << e.record;
    EXPECT_EQ(counter(e.record, 1), e.count) << e.record;
  }
  bool traced = false;
  for (const auto &t : reconstruct_trace_texts()) traced = traced || t.find("Timestamp beyond boundaries") == 0;
  EXPECT_TRUE(traced);
}

// A time-stamped entity of count 1 whose two samples carry the very same
// time: both go to one record, the second overwrites the first and the cell
// counts two; the entity's next, later sample goes to the record after. At
// record 0, at record 1 (where the hint, the record after the last one found,
// must not take the second of the pair one record on) and between two record
// times, equal to the nanosecond.
TEST_F(RecordGroupTest, ASecondSampleOfTheSameTimeReplacesTheFirst) {
  struct Cell {
    std::uint32_t seconds;
    double value;
    int count;
  };
  const Cell none{0, -1, 0};  // the default record: no stamp, the fixed value
  const struct {
    const char *name;
    std::vector<std::vector<std::uint32_t>> samples;  // seconds, nanoseconds, value
    Cell records[4];
  } cases[] = {
      {"at record 0", {{10, 0, 1}, {10, 0, 2}, {20, 0, 3}}, {{10, 2, 2}, {20, 3, 1}, none, none}},
      {"at record 1", {{10, 0, 1}, {20, 0, 2}, {20, 0, 3}, {30, 0, 4}}, {{10, 1, 1}, {20, 3, 2}, {30, 4, 1}, none}},
      {"between records", {{25, 500, 1}, {25, 500, 2}, {30, 1, 3}}, {none, none, {25, 2, 2}, {30, 3, 1}}},
  };
  for (const auto &c : cases) {
    frame({10, 20, 30, 40});
    Reply reply;
    for (const auto &s : c.samples) reply.add(2, s[2], s[0], s[1]);
    ASSERT_EQ(place(reply.end()), 1) << c.name;
    for (int r = 0; r < 4; r++) {
      double v;
      std::memcpy(&v, slot(r, 1) + 4, 8);
      EXPECT_EQ(at<std::uint32_t>(r, 1), c.records[r].seconds) << c.name << " record " << r;
      EXPECT_EQ(v, c.records[r].value) << c.name << " record " << r;
      EXPECT_EQ(counter(r, 1), c.records[r].count) << c.name << " record " << r;
    }
  }
}

// Every record found whatever order the samples come in: above 15 records
// the second pass searches the time line by halves when the hint (the record
// after the last one found) does not fit. Each record gets a value sample 1 ns
// after the record before (record 0 one at time 0) and a time-stamped one at
// its own time; a sample 1 ns after the last record is dropped.
TEST_F(RecordGroupTest, EverySampleFindsItsRecordInLargeGroups) {
  const struct {
    int n;
    int stride;  // records visited as k x stride modulo n; -1 descending
  } cases[] = {{15, -1}, {16, -1}, {16, 1}, {17, 7}, {40, 7}, {40, -1}, {40, 1}, {100, 37}};
  for (const auto &c : cases) {
    std::vector<std::uint32_t> seconds;
    for (int r = 0; r < c.n; r++) seconds.push_back(1000 + 10 * r);
    frame(seconds);
    Reply reply;
    reply.add(2, -1, seconds.back(), 1);
    for (int k = 0; k < c.n; k++) {
      const int r = c.stride < 0 ? c.n - 1 - k : k * c.stride % c.n;
      reply.add(1, 100 + r, r == 0 ? 0 : seconds[r - 1], r == 0 ? 0 : 1, 0x100 + r);
      reply.add(2, 200 + r, seconds[r]);
    }
    ASSERT_EQ(place(reply.add(1, -1, seconds.back(), 1).end()), 1);
    const std::string name = std::to_string(c.n) + " records, stride " + std::to_string(c.stride);
    for (int r = 0; r < c.n; r++) {
      EXPECT_EQ(at<float>(r, 0), static_cast<float>(100 + r)) << name << " record " << r;
      EXPECT_EQ(at<std::uint32_t>(r, 0, 1), static_cast<std::uint32_t>(0x100 + r)) << name << " record " << r;
      EXPECT_EQ(at<std::uint32_t>(r, 1), seconds[r]) << name << " record " << r;
      double v;
      std::memcpy(&v, slot(r, 1) + 4, 8);
      EXPECT_EQ(v, 200.0 + r) << name << " record " << r;
      EXPECT_EQ(counter(r, 0), 1) << name << " record " << r;
      EXPECT_EQ(counter(r, 1), 1) << name << " record " << r;
    }
  }
}

TEST_F(RecordGroupTest, ShiftedSecondsAreStoredButDoNotChooseTheRecord) {
  frame({10, 20, 30});
  ASSERT_EQ(place(Reply().add(2, 7, 20, 0, 0x04000000u).end()), 1);
  EXPECT_EQ(at<std::uint32_t>(1, 1), 21u);
  EXPECT_EQ(counter(1, 1), 1);
  EXPECT_EQ(counter(2, 1), 0);
}

TEST_F(RecordGroupTest, ValueEntitiesKeepTheLatestSamplesOfTheirInterval) {
  frame({10, 20});
  Reply many, few;
  for (int k = 0; k < 150; k++) many.add(5, k, 11 + k / 100, k % 100);
  for (int k = 0; k < 100; k++) few.add(5, 1000 + k, 1, k);
  ASSERT_EQ(place(many.add(7, 123, 12).add(7, 456, 19).end()), 1);
  EXPECT_EQ(at<float>(1, 4, 0), 6.0f) << "the last 144 of 150";
  EXPECT_EQ(at<float>(1, 4, 143), 149.0f);
  EXPECT_EQ(counter(1, 4), 1);
  EXPECT_EQ(at<std::uint32_t>(1, 6), 456u) << "the later of two in the interval";
  EXPECT_EQ(counter(1, 6), 1);
  EXPECT_EQ(at<float>(0, 4, 0), 9.0f);

  ASSERT_EQ(place(few.end()), 1);
  EXPECT_EQ(at<float>(0, 4, 0), 1000.0f);
  EXPECT_EQ(at<float>(0, 4, 99), 1099.0f);
  EXPECT_EQ(at<float>(0, 4, 100), 9.0f) << "44 fixed values after the 100";
  EXPECT_EQ(at<float>(0, 4, 143), 9.0f);
}

// More samples of one value entity in one record than the backup's 4096:
// the record keeps the last min(j, c) of all j, with the last one's status,
// and the entity's next sample still goes to the next record.
TEST_F(RecordGroupTest, ValueEntitiesKeepTheirLatestSamplesBeyondTheBackup) {
  const int c = 144;
  for (int j : {4096, 4097, 4100, 4096 + c - 1, 4096 + c, 4096 + 200, 2 * 4096 + 10}) {
    frame({10, 20});
    Reply reply;
    for (int k = 0; k < j; k++) reply.add(5, k, 1 + k / 1000, k % 1000);
    for (int k = 0; k < j; k++) reply.add(1, 0.5 * k, 1 + k / 1000, k % 1000, 0x100 + k);
    ASSERT_EQ(place(reply.add(5, 7777, 15).end()), 1) << j;
    for (int i = 0; i < c; i++) ASSERT_EQ(at<float>(0, 4, i), static_cast<float>(j - c + i)) << j << " slot " << i;
    EXPECT_EQ(counter(0, 4), 1) << j;
    EXPECT_EQ(at<float>(0, 0), static_cast<float>(0.5 * (j - 1))) << j;
    EXPECT_EQ(at<std::uint32_t>(0, 0, 1), static_cast<std::uint32_t>(0x100 + j - 1)) << j << ": the last one's status";
    EXPECT_EQ(counter(0, 0), 1) << j;
    EXPECT_EQ(at<float>(1, 4, 0), 7777.0f) << j;
    EXPECT_EQ(at<float>(1, 4, 1), 9.0f) << j;
  }
}

TEST_F(RecordGroupTest, ClassEntitiesStoreTheirSumAndValues) {
  frame({10});
  ASSERT_EQ(place(Reply().add(3, 2, 10).add(3, 5, 10).add(3, 7, 10).add(4, 2, 10).add(4, 5, 10).add(4, 7, 10).end()),
            1);
  EXPECT_EQ(at<double>(0, 2, 0), 14.0);
  EXPECT_EQ(at<double>(0, 2, 1), 2.0);
  EXPECT_EQ(at<double>(0, 2, 2), 5.0);
  EXPECT_EQ(at<double>(0, 2, 3), 7.0);
  EXPECT_EQ(at<double>(0, 3, 0), 14.0);
  EXPECT_EQ(at<double>(0, 3, 1), 5.0) << "single: the second class";

  frame({10});
  ASSERT_EQ(place(Reply().add(4, 2, 10).end()), 1);
  EXPECT_EQ(at<double>(0, 3, 0), 3.0) << "2 + 2 x fixed 0.5";
  EXPECT_EQ(at<double>(0, 3, 1), 0.5);
}

TEST_F(RecordGroupTest, TheTimeLineComesFromItsEntityWhereverItStands) {
  frame({0, 0, 0});
  frame_.window.listed_seconds = 100;
  auto line = [&](const Reply &reply) {
    reply_ = reply.bytes;
    state_ = ReplyParseState{&reply_[0], static_cast<int>(reply_.size()), static_cast<int>(reply_.size()), 0, 0};
    EXPECT_EQ(parsing_init(&state_), 1);
    for (auto &t : times_) t = {0, 0};
    return retrieve_time_line(&state_, &frame_, &settings_);
  };
  // Entry 0 is the last one not after the listed begin.
  EXPECT_EQ(line(Reply().add(1, 0, 97).add(1, 0, 100).add(1, 0, 103).add(1, 0, 106).end()), 1);
  EXPECT_EQ(times_[0].seconds, 100u);
  EXPECT_EQ(times_[1].seconds, 103u);
  EXPECT_EQ(times_[2].seconds, 106u);
  // Only later ones: the first becomes entry 0.
  EXPECT_EQ(line(Reply().add(1, 0, 101).add(1, 0, 104).add(1, 0, 107).end()), 1);
  EXPECT_EQ(times_[0].seconds, 101u);
  // Other entities first, and between.
  EXPECT_EQ(line(Reply().add(5, 1, 100).add(7, 2, 100).add(1, 0, 100).add(5, 1, 103).add(1, 0, 103).add(1, 0, 106).end()),
            1);
  EXPECT_EQ(times_[2].seconds, 106u);
  // Fewer than the records.
  EXPECT_EQ(line(Reply().add(1, 0, 100).add(1, 0, 103).end()), 0);
}

TEST_F(RecordGroupTest, DroppedSamplesAtTheEndDoNotFailTheGroup) {
  const struct {
    const char *name;
    int entity;
  } lasts[] = {{"fixed entity", 6}, {"unknown entity", 99}};
  for (const auto &last : lasts) {
    frame({10, 20});
    EXPECT_EQ(place(Reply().add(1, 230, 10).add(1, 231, 20).add(last.entity, 1, 20).end()), 1) << last.name;
    EXPECT_EQ(at<float>(1, 0), 231.0f) << last.name;
    EXPECT_EQ(static_cast<unsigned char>(*slot(1, 5)), 0x40u) << last.name;
  }
  frame({10, 20});
  EXPECT_EQ(place(Reply().add(6, 1, 10).end()), 0) << "no sample placed";
}

TEST_F(RecordGroupTest, TheCursorStopsAtTheEndOfTheReceivedBytes) {
  const std::string head = "<r></command_set_result>";
  std::string one(24, '\0');
  const int entity = 1;
  const double value = 5;
  std::memcpy(&one[0], &entity, 4);
  std::memcpy(&one[4], &value, 8);
  const struct {
    const char *name;
    std::string bytes;
    int samples;
  } cases[] = {
      {"24 zero bytes", head + std::string(24, '\0'), 0},
      {"no records at all", head, 0},
      {"a record without the closing one", head + one, 1},
      {"cut 10 bytes into the second record", head + one + one.substr(0, 10), 1},
      {"an entity 0 record before more bytes", head + std::string(24, '\0') + one, 0},
  };
  for (const auto &c : cases) {
    // Exactly the reply's bytes: a read past them is caught by the sanitizer.
    std::vector<char> exact(c.bytes.begin(), c.bytes.end());
    ReplyParseState state{exact.data(), static_cast<int>(exact.size()), static_cast<int>(exact.size()), 0, 0};
    ASSERT_EQ(parsing_init(&state), 1) << c.name;
    SampleBuffer sample{};
    int n = 0;
    while (parsing_get_next_record(nullptr, &state, &sample) && n < 10) n++;
    EXPECT_EQ(n, c.samples) << c.name;
  }
  ReplyParseState none{nullptr, 0, 0, 0, 0};
  EXPECT_EQ(parsing_init(&none), 0);
  std::string noTag = "<r>" + one;
  ReplyParseState untagged{&noTag[0], static_cast<int>(noTag.size()), 0, 0, 0};
  EXPECT_EQ(parsing_init(&untagged), 0);
}

// MW: values between two received records follow the straight line, before
// the first the first, after the last the last.
TEST_F(RecordGroupTest, MwGapsAreFilledBetweenReceivedRecords) {
  static const EntityTableRow mw[] = {{1, 1, 6, 0, ENT_STATUS}, {2, 1, 6, 0, 0}, {3, 1, 1, 64, ENT_FIXED},
                                      {4, 1, 6, 7.5, 0}};
  settings_.collection = "MW";
  settings_.entity_table = mw;
  settings_.entity_count = 4;
  settings_.record_length = 8 + 8 + 4 + 1 + 4;
  frame({10, 20, 30, 40, 50, 60, 70, 80});
  Reply reply;
  for (std::uint32_t s = 10; s <= 80; s += 10) reply.add(1, 1, s);
  ASSERT_EQ(place(reply.add(2, 1.0, 30).add(2, 4.0, 60).end()), 1);
  ASSERT_EQ(capability_reconstruct_postprocessing(&frame_, &settings_), 1);
  const float expected[] = {1, 1, 1, 2, 3, 4, 4, 4};
  for (int r = 0; r < 8; r++) {
    float v, fixed;
    std::memcpy(&v, data_.data() + kH + 8 + r * settings_.record_length + 8, 4);
    std::memcpy(&fixed, data_.data() + kH + 8 + r * settings_.record_length + 13, 4);
    EXPECT_EQ(v, expected[r]) << r;
    EXPECT_EQ(fixed, 7.5f) << "an entity without samples keeps its fixed value";
  }
}

TEST_F(RecordGroupTest, TheReportFindsNothingInACompleteGroup) {
  static const EntityTableRow rows[] = {{1, 1, 6, 0, ENT_STATUS}, {2, 1, 6, 0, 0}, {3, 1, 1, 64, ENT_FIXED}};
  settings_.entity_table = rows;
  settings_.entity_count = 3;
  settings_.record_length = 8 + 8 + 4 + 1;
  frame({10, 20});
  ASSERT_EQ(place(Reply().add(1, 1, 10).add(2, 1, 10).add(1, 1, 20).add(2, 1, 20).end()), 1);
  reconstruct_log_init();
  check_reconstruction_process(&frame_, &settings_);
  const auto &texts = reconstruct_trace_texts();
  int clean = 0;
  for (const auto &t : texts) clean += t == "No issues found.";
  EXPECT_EQ(clean, 3);

  // Record 1 without entity 2: step 2 names the record and the row.
  frame({10, 20});
  ASSERT_EQ(place(Reply().add(1, 1, 10).add(2, 1, 10).add(1, 1, 20).end()), 1);
  reconstruct_log_init();
  check_reconstruction_process(&frame_, &settings_);
  std::string all;
  for (const auto &t : reconstruct_trace_texts()) all += t + "|";
  EXPECT_NE(all.find("Step 2: no samples received for the following entities.|\nrecord 1 of 2|entity 2 "),
            std::string::npos)
      << all;
}

}  // namespace
