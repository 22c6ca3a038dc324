// The column-file reader: sample selection by the shared time array, single
// values, the entry table's limits, and its hand-over from fgetvarname.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "evaluation/column_file.h"
#include "evaluation/var_reader.h"
#include "measurement_test.h"
#include "shell/vlm695.h"

namespace {

// Kept across tests because fetching it starts a Python process. 0 means not fetched yet, and as a
// failed run also gives 0, the next test then tries again.
unsigned g_base = 0;

// The fixture owns the buffers a read puts into results_: they are released before the next read()
// and in TearDown, so pointers taken from them do not survive another read.
class ColumnFileTest : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    VarReader_ResetForTests();
    if (!g_base) g_base = python_calendar(1970, 1, 1, 0, 0, 0);
  }
  void TearDown() override {
    freeAll();
    VarReader_ResetForTests();
    MeasurementTest::TearDown();
  }
  std::string nfs() const { return kindFile("TSH") + ".NFS"; }
  // TSH (interval 600 s): a run of four samples 600 s apart, then a step of
  // 2000 s and two more; the index of the kind as well.
  void writeColumns(const std::string &extraEntries = "", const std::string &tableOptions = "") {
    // time_0 holds whole seconds and timelo_0 the fraction in units of 1/2^32, so 2147483648
    // places the fifth sample at 4800.5. A fourth value in an entry replaces its element count
    // (Empty_0 has 0), and a fifth its data position, which for Past_0 lies beyond the file.
    // extraEntries is appended directly and must begin with a comma.
    std::string entries =
        "[\"time_0\", \"u32\", [1000, 1600, 2200, 2800, 4800, 5400]],"
        "[\"timelo_0\", \"u32\", [0, 0, 0, 0, 2147483648, 0]],"
        "[\"Urms_0\", \"f32\", [1, 2, 3, 4, 5, 6]],"
        "[\"time_1\", \"u32\", [7, 8, 9, 10, 11, 12]],"
        "[\"Single_0\", \"bytes\", \"abcd\"],"
        "[\"Sensor_Id_0\", \"bytes\", \"S1\"],"
        "[\"Empty_0\", \"f32\", [1, 2], 0],"
        "[\"Past_0\", \"f32\", [1, 2, 3, 4, 5, 6], 6, 100000]" +
        extraEntries;
    // One batch command writes the column file and the index in a single Python run. The index
    // record spans 1000 to 5400, the whole range of time_0.
    measurement_fixture("batch", "[[\"nfs\", {\"path\": " + json_text(nfs()) + tableOptions + ", \"entries\": [" +
                                     entries + "]}], [\"index\", {\"path\": " + json_text(kindFile("TSI")) +
                                     ", \"stored\": 0, \"records\": [[1, 1000, 0, 5400, 0, 0, 100]]}]]");
    // 3 is the position of "TSI" in indexTags_ and of "TSH" in dataTags_; read() asks for the same
    // kind.
    ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 3, 1), 0);
  }
  // Each space-separated name needs its own element in channels, since results_ is sized from the
  // channels and not from the names.
  int read(const char *names, std::vector<unsigned short> channels, double t0, double t1, int mode) {
    freeAll();
    results_.assign(channels.size(), nullptr);
    // A reader never reports -7 records, so a count it forgot to write shows up in the comparison.
    records_ = -7;
    return ReadDataFromFile(&index_, names, channels.data(), results_.data(), t0, t1, 3, &records_, mode, version_);
  }
  // The buffer carries no length, so n must not exceed the number of floats the reader delivered.
  std::vector<float> floats(size_t i, int n) const {
    const float *f = static_cast<const float *>(results_[i]);
    return f ? std::vector<float>(f, f + n) : std::vector<float>();
  }
  void freeAll() {
    // Each slot is set to null after the free, which lets read() and TearDown both call this
    // without freeing twice.
    for (void *&r : results_) std::free(r), r = nullptr;
  }
  // Turns a second as stored in the file into the time scale of the requests: 1600 becomes
  // 2208988800 + 1600 = 2208990400.
  double at(double stored) const { return g_base + stored; }

  std::vector<void *> results_;
  int records_ = 0;
  char version_[kVersionTextSize] = "";
};

// The samples up to 2800 are 600 s apart and form one run; the step of 2000 s to 4800 starts the
// next. Whole-group mode therefore widens the window 1600 to 2200 to all four samples from 1000 to
// 2800. The window 4800.4 to 4800.6 finds its sample only if the fraction is added to the whole
// second.
TEST_F(ColumnFileTest, WindowsSelectSamples) {
  writeColumns();
  struct Case {
    const char *what;
    double t0, t1;
    int mode;
    int records;
    std::vector<float> values;
  } cases[] = {
      {"by time", at(1600), at(2800), kVarReadWindow, 3, {2, 3, 4}},
      {"whole run around a window, up to the step above 1140 s", at(1600), at(2200), kVarReadWholeGroups, 4,
       {1, 2, 3, 4}},
      {"the later run, whole", at(5000), at(5400), kVarReadWholeGroups, 2, {5, 6}},
      {"a half-second fraction counts", at(4800.4), at(4800.6), kVarReadWindow, 1, {5}},
      {"modes 0 and 1 read like -1", at(1600), at(2200), kVarReadOneGroup, 2, {2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The return value counts the names asked for, so "nosuch" is included in the 2 although its
    // slot stays null.
    ASSERT_EQ(read("Urms nosuch", {1, 1}, c.t0, c.t1, c.mode), 2);
    EXPECT_EQ(records_, c.records);
    EXPECT_EQ(floats(0, c.records), c.values);
    EXPECT_EQ(results_[1], nullptr);
    EXPECT_EQ(std::string(version_), "1.00    ");
  }
}

// An empty selection reports 0 records in two ways: a start time of 0 still fills the slots, while
// a window that misses the samples leaves them null.
TEST_F(ColumnFileTest, EmptySelectionsReadSingleValuesOnly) {
  writeColumns();
  struct Case {
    const char *what;
    double t0, t1;
    bool filled;  // the slots get buffers
  } cases[] = {
      {"t0 = 0", 0, at(2000), true},
      {"between two samples", at(1700), at(1800), false},
      {"before the first sample", at(10), at(20), false},
      {"after the last sample", at(6000), at(7000), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read("Single Urms", {1, 1}, c.t0, c.t1, kVarReadWindow), 2);
    EXPECT_EQ(records_, 0);
    if (!c.filled) {
      EXPECT_EQ(results_[0], nullptr);
      EXPECT_EQ(results_[1], nullptr);
      continue;
    }
    ASSERT_NE(results_[0], nullptr);
    // The four bytes are compared with an explicit length because the column stores no terminating
    // zero.
    EXPECT_EQ(std::string(static_cast<char *>(results_[0]), 4), "abcd");
    ASSERT_NE(results_[1], nullptr);
    EXPECT_EQ(*static_cast<unsigned *>(results_[1]), 0u) << "four zero bytes for an empty selection";
  }
}

TEST_F(ColumnFileTest, ChannelsNamesAndDamagedEntries) {
  // Two sensor kinds with different names are defined, so the text beside the sensor id shows
  // which one the reader looked up.
  install(0, {{"CHSensortype1", {"UL1"}}, {"CHSensortype2", {"UL2"}}});
  writeColumns();
  // A channel counts from 1 and the entry suffix from 0, so the two "time" requests read time_0
  // and time_1. Samples are still chosen by time_0: 1000 to 2200 covers rows 0 to 2 of both
  // columns.
  ASSERT_EQ(read("time time Sensor_Id Empty Past", {1, 2, 1, 1, 1}, at(1000), at(2200), kVarReadWindow), 5);
  EXPECT_EQ(records_, 3);
  const unsigned *t0 = static_cast<const unsigned *>(results_[0]);
  const unsigned *t1 = static_cast<const unsigned *>(results_[1]);
  ASSERT_TRUE(t0 && t1);
  EXPECT_EQ(std::vector<unsigned>(t0, t0 + 3), (std::vector<unsigned>{1000, 1600, 2200}));
  EXPECT_EQ(std::vector<unsigned>(t1, t1 + 3), (std::vector<unsigned>{7, 8, 9})) << "channel 2 reads \"time_1\"";
  const char *sensor = static_cast<const char *>(results_[2]);
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(std::string(sensor, 2), "S1");
  // The request's channel 1 names sensor kind 1 (UL2), on channel index 1.
  EXPECT_EQ(std::string(sensor + 128, 2), " 1");
  // An unusable entry costs only its own slot; the request still returns 5 and the other columns
  // are filled.
  EXPECT_EQ(results_[3], nullptr) << "element count 0";
  EXPECT_EQ(results_[4], nullptr) << "data past the end of the file";
}

// The file announces 600 entries but holds 501 (8 + 491 + 2), so both the announced count and the
// real one exceed the table of 500.
TEST_F(ColumnFileTest, TableLimitsAndMissingTime) {
  std::string fillers;
  for (int i = 0; i < 491; ++i) fillers += ",[\"F" + std::to_string(i) + "_0\", \"bytes\", \"x\"]";
  // Entries 0-7 above, then 491 fillers: "Edge_0" (index 499) is the last
  // one read, "Late_0" lies beyond the 500.
  writeColumns(fillers + ",[\"Edge_0\", \"bytes\", \"e\"],[\"Late_0\", \"bytes\", \"l\"]", ", \"announced\": 600");
  ASSERT_EQ(read("Edge Late", {1, 1}, at(1000), at(2000), kVarReadWindow), 2);
  EXPECT_NE(results_[0], nullptr);
  EXPECT_EQ(results_[1], nullptr) << "no entry beyond the 500 of the table";

  // Overwrites the column file but leaves the index loaded, so the request still gets as far as
  // the missing time column.
  measurement_fixture("nfs", "{\"path\": " + json_text(nfs()) + ", \"entries\": [[\"Urms_0\", \"f32\", [1, 2, 3]]]}");
  ASSERT_EQ(read("Urms", {1}, at(1000), at(2000), kVarReadWindow), 1);
  EXPECT_EQ(records_, 0) << "without \"time_0\" no sample is selected";
  ASSERT_NE(results_[0], nullptr);
  EXPECT_EQ(*static_cast<unsigned *>(results_[0]), 0u);

  // Six eight-byte "times" whose first words read as the times above: taken
  // as 32-bit words they selected samples, and a column of two-byte elements
  // was read past its buffer (the fuzzer's seed "time_column_of_two_byte_elements").
  measurement_fixture("nfs", "{\"path\": " + json_text(nfs()) +
                                 ", \"entries\": [[\"time_0\", \"u32\", [1000, 1600, 2200, 2800, 4800, 5400, 0, 0, 0, 0, 0, 0], "
                                 "6, null, 8], [\"Urms_0\", \"f32\", [1, 2, 3, 4, 5, 6]]]}");
  ASSERT_EQ(read("Urms", {1}, at(1000), at(2200), kVarReadWindow), 1);
  EXPECT_EQ(records_, 0) << "a time column of eight-byte elements is no time column";
}

TEST_F(ColumnFileTest, EntryReadsAndLookups) {
  writeColumns();
  void *data = nullptr;
  int count = -1;
  // Elements 1 to 3, counted from 0, are 2, 3 and 4. The return value is 1 for data, -1 when the
  // file has no such entry (channel 2 would be Urms_1), and 0 for an empty path, a missing file or
  // a range outside the column.
  EXPECT_EQ(get_collection_data_from_local_disk(nfs().c_str(), 1, 3, "Urms", 1, &data, &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::vector<float>(static_cast<float *>(data), static_cast<float *>(data) + 3),
            (std::vector<float>{2, 3, 4}));
  std::free(data);
  // Cleared after the free so that the last check on data shows that none of the failing calls
  // stored a pointer.
  data = nullptr;
  EXPECT_EQ(get_collection_data_from_local_disk(nfs().c_str(), 0, -1, "Urms", 2, &data, &count), -1);
  EXPECT_EQ(get_collection_data_from_local_disk("", 0, -1, "Urms", 1, &data, &count), 0);
  EXPECT_EQ(get_collection_data_from_local_disk(file("none.NFS").c_str(), 0, -1, "Urms", 1, &data, &count), 0);
  EXPECT_EQ(get_collection_data_from_local_disk(nfs().c_str(), 4, 9, "Urms", 1, &data, &count), 0)
      << "a selection past the elements";
  EXPECT_EQ(data, nullptr);

  // "time_10" comes first to show that a name must match as a whole, and the repeated "time_1"
  // that the first match wins. With a count of 1 only "time_10" is searched, hence -1.
  ColumnEntry table[3] = {{"time_10", 0, 0, 0}, {"time_1", 0, 0, 0}, {"time_1", 0, 0, 0}};
  EXPECT_EQ(FindIndexFromBuffer(3, table, "time_1"), 1);
  EXPECT_EQ(FindIndexFromBuffer(3, table, "time"), -1);
  EXPECT_EQ(FindIndexFromBuffer(1, table, "time_1"), -1);
}

TEST_F(ColumnFileTest, RequestsThroughTheVariableReader) {
  writeColumns();
  // With this setting on, fgetvarname takes its data from the column file, so the same window must
  // give the same two samples as a direct read.
  WriteAppIniFile_Integer("PROGRAM", "NewFileSystem", 1);
  std::vector<unsigned short> channels = {1};
  results_.assign(1, nullptr);
  EXPECT_EQ(fgetvarname(&index_, "Urms", channels.data(), results_.data(), at(1600), at(2200), 3, &records_,
                        kVarReadWindow, version_),
            1);
  EXPECT_EQ(records_, 2);
  EXPECT_EQ(floats(0, 2), (std::vector<float>{2, 3}));
  // The column file is still there, so the -2 comes from the released index alone. The count must
  // also change from the preset -7 to 0.
  free_index_dat(&index_);
  EXPECT_EQ(read("Urms", {1}, at(1600), at(2200), kVarReadWindow), -2) << "a kind without index";
  EXPECT_EQ(records_, 0);
}

}  // namespace
