// Reading named variables from record-group data files over a time window,
// with files written by the independent Python writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "evaluation/record_layout.h"
#include "evaluation/var_reader.h"
#include "measurement_test.h"
#include "shell/vlm695.h"

namespace {

// Two sensor headers, then records of time, timelo, a float and a check byte.
const char *const kSection =
    "\r\n[AppendixMW]\r\nBLOCK\r\n-2\r\nSensor_Id\r\n128\r\nSyncByte\r\n1\r\nBLOCK\r\n1\r\ntime\r\n4\r\ntimelo\r\n4\r\n"
    "value\r\n4\r\nSyncByte\r\n1\r\nEND\r\n0\r\n";

// Zero means not yet known. The first SetUp asks Python for the value, and later tests reuse it.
unsigned g_base1970 = 0;  // 1970-01-01 in the calendar base, by Python

// A test writes a data file and its index, loads the index into index_ with GetTimeInfo, and then
// calls read. The fixture owns the buffers that fgetvarname allocates and frees them before the
// next read and at the end.
class VarReaderTest : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    // The reader remembers its choice of file system between calls, so each test has to clear it.
    VarReader_ResetForTests();
    if (!g_base1970) g_base1970 = python_calendar(1970, 1, 1, 0, 0, 0);
  }
  void TearDown() override {
    freeAll();
    MeasurementTest::TearDown();
  }
  // Group 1: times 1000, 1010, 1020; group 2: 2000, 2010 (stored seconds);
  // check characters of headers and records as given.
  void writeMw(const std::string &header2Check = "@", const std::string &record2Check = "@") {
    // Both '@' and 'd' are accepted as check characters, so the default files contain each of
    // them. A test passes another character to damage a header or record.
    std::string headers = "[[\"sensorA\", \"@\"], [\"sensorB\", \"d\"]]";
    std::string headers2 = "[[\"sensorC\", \"@\"], [\"sensorD\", \"" + header2Check + "\"]]";
    // The record at 1010 has 2147483648 in timelo, half of 2^32, so its time is 1010.5. That is
    // what allows a window of less than a second to be tested.
    measurement_fixture(
        "data", "{\"path\": " + json_text(kindFile("MW")) + ", \"header_region\": 600, \"appendix\": " +
                    json_text(kSection) + ", \"groups\": [" +
                    "{\"group\": 1, \"headers\": " + headers +
                    ", \"records\": [[1000, 0, 1.5, \"@\"], [1010, 2147483648, 2.5, \"" + record2Check +
                    "\"], [1020, 0, 3.5, \"d\"]]}, " +
                    "{\"group\": 2, \"headers\": " + headers2 +
                    ", \"records\": [[2000, 0, 10.0, \"@\"], [2010, 0, 20.0, \"@\"]]}], " +
                    "\"index\": {\"path\": " + json_text(kindFile("MWI")) + ", \"stored\": 1700000000}}");
    // The index can be loaded only after both files are written. Kind 6 is then the slot used by
    // read's default argument.
    ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1), 0);
    ASSERT_NE(index_.kind[6], nullptr);
  }
  int read(const char *names, std::vector<unsigned short> channels, double t0, double t1, int mode, int kind = 6) {
    freeAll();
    // The slots start as null, and a slot still null after the call means that its name gave no
    // data.
    results_.assign(channels.size(), nullptr);
    // A count no call would return, so a reader that leaves it unset is noticed.
    records_ = -7;
    return fgetvarname(&index_, names, channels.data(), results_.data(), t0, t1, kind, &records_, mode, version_);
  }
  std::vector<float> floats(size_t i) const {
    const float *f = static_cast<const float *>(results_[i]);
    return f ? std::vector<float>(f, f + records_) : std::vector<float>();
  }
  std::vector<unsigned> words(size_t i) const {
    const unsigned *w = static_cast<const unsigned *>(results_[i]);
    return w ? std::vector<unsigned>(w, w + records_) : std::vector<unsigned>();
  }
  void freeAll() {
    // Each pointer is cleared once freed, so calling this from both read and TearDown does not
    // free a buffer twice.
    for (void *&r : results_) std::free(r), r = nullptr;
  }
  // Files store seconds since 1970 while fgetvarname takes times in the calendar base, so the base
  // is added to each window bound.
  double at(double stored) const { return g_base1970 + stored; }

  std::vector<void *> results_;
  int records_ = 0;
  char version_[kVersionTextSize] = "";
};

// Window mode keeps the records whose times lie between the bounds, both included: 1020 to 1500
// still yields the record at 1020. Whole-group mode only asks whether a group overlaps the window
// and then returns all its records, so 1005 to 1006 yields 1000, 1010 and 1020.
TEST_F(VarReaderTest, WindowsAndModesSelectGroupsAndRecords) {
  writeMw();
  struct Case {
    const char *what;
    double t0, t1;
    int mode;
    std::vector<unsigned> times;
    std::vector<float> values;
  } cases[] = {
      {"the whole span, by time", at(1000), at(2010), kVarReadWindow, {1000, 1010, 1020, 2000, 2010},
       {1.5f, 2.5f, 3.5f, 10.0f, 20.0f}},
      {"a window touching group 1 at its end second", at(1020), at(1500), kVarReadWindow, {1020}, {3.5f}},
      {"the half second of a fraction counts", at(1010.4), at(1010.6), kVarReadWindow, {1010}, {2.5f}},
      {"inside group 1, whole groups", at(1005), at(1006), kVarReadWholeGroups, {1000, 1010, 1020},
       {1.5f, 2.5f, 3.5f}},
      {"over both groups, whole groups", at(1015), at(2001), kVarReadWholeGroups, {1000, 1010, 1020, 2000, 2010},
       {1.5f, 2.5f, 3.5f, 10.0f, 20.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The result is the number of names asked for, not of names found: it is 3 although "nosuch"
    // leaves its slot null.
    ASSERT_EQ(read("time value nosuch", {1, 1, 1}, c.t0, c.t1, c.mode), 3);
    EXPECT_EQ(records_, static_cast<int>(c.times.size()));
    EXPECT_EQ(words(0), c.times);
    EXPECT_EQ(floats(1), c.values);
    EXPECT_EQ(results_[2], nullptr) << "a name not in the layout";
    // The version text is padded with blanks to eight characters, so a comparison has to include
    // them.
    EXPECT_EQ(std::string(version_), "1.00    ");
  }
}

// Three outcomes without records must be kept apart: -2 for a request that cannot be served, 0
// when no group overlaps the window, and the number of names when a group overlaps but none of its
// records lies inside.
TEST_F(VarReaderTest, RefusalsAndEmptyAnswers) {
  writeMw();
  struct Case {
    const char *what;
    double t0, t1;
    int mode, kind, result, records;
  } cases[] = {
      {"t1 before t0", at(1020), at(1000), kVarReadWindow, 6, -2, 0},
      {"a kind without index", at(1000), at(2000), kVarReadWindow, 1, -2, 0},
      {"no group overlaps", at(3000), at(4000), kVarReadWindow, 6, 0, 0},
      {"between two groups", at(1500), at(1600), kVarReadWholeGroups, 6, 0, 0},
      {"inside a group but between records", at(1001), at(1009), kVarReadWindow, 6, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read("time value", {1, 1}, c.t0, c.t1, c.mode, c.kind), c.result);
    EXPECT_EQ(records_, c.records);
  }
  // The data file gone: the user is told, nothing is returned.
  std::remove(kindFile("MW").c_str());
  // The popup's answer is queued before the call, since no user is there to close it.
  cvi_test_queue_popup_answer(1, nullptr);
  EXPECT_EQ(read("time value", {1, 1}, at(1000), at(2000), kVarReadWindow), 0);
  EXPECT_EQ(results_[0], nullptr);
}

TEST_F(VarReaderTest, NamesOnlyAllocatesWithoutReading) {
  writeMw();
  // The window is deliberately reversed. Window mode would refuse it with -2, while this mode
  // ignores the times and still returns the number of names.
  ASSERT_EQ(read("Sensor_Id value nosuch", {1, 1, 1}, at(2000), at(1000), kVarReadNamesOnly), 3);
  EXPECT_EQ(records_, 0);
  ASSERT_NE(results_[0], nullptr);
  ASSERT_NE(results_[1], nullptr);
  EXPECT_EQ(results_[2], nullptr);
  // The buffers come back zeroed, so a caller can use them as empty values. An unknown name still
  // gets none.
  EXPECT_EQ(static_cast<char *>(results_[0])[0], '\0');
  EXPECT_EQ(*static_cast<unsigned *>(results_[1]), 0u);
}

TEST_F(VarReaderTest, SensorHeadersCarryTheirChannels) {
  install(0, {{"CHSensortype1", {"UL1"}}, {"CHSensortype2", {"UL2"}}});
  writeMw();
  // The same name may be asked for twice: channel 1 takes the first sensor header and channel 2
  // the second, each into its own buffer.
  ASSERT_EQ(read("Sensor_Id Sensor_Id value", {1, 2, 1}, at(1000), at(1020), kVarReadWindow), 3);
  EXPECT_EQ(records_, 3);
  const char *first = static_cast<const char *>(results_[0]);
  const char *second = static_cast<const char *>(results_[1]);
  EXPECT_STREQ(first, "sensorA");
  EXPECT_STREQ(second, "sensorB");
  // The channel number is written as two characters right behind the 128-byte sensor field, so UL1
  // becomes " 1" at offset 128.
  EXPECT_EQ(std::string(first + 128, 2), " 1");
  EXPECT_EQ(std::string(second + 128, 2), " 2");
}

// Reading ends at the first bad check byte, but what was read before it is kept and the result is
// still the number of names. A bad header in group 2 leaves the three records of group 1, and a
// bad second record leaves one.
TEST_F(VarReaderTest, BadCheckBytesEndTheReadingWithAPopup) {
  struct Case {
    const char *what;
    const char *headerCheck, *recordCheck;
    const char *title;
    std::vector<unsigned> times;
  } cases[] = {
      {"a header check byte of group 2", "x", "@", "21.013", {1000, 1010, 1020}},
      {"the check byte of group 1's second record", "@", "x", "21.016", {1000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Known texts are installed for both message numbers so that the popup title tells which check
    // failed.
    useMessages({"21.013\tHeader damaged", "21.016\tRecord damaged"});
    writeMw(c.headerCheck, c.recordCheck);
    cvi_test_queue_popup_answer(1, nullptr);
    ASSERT_EQ(read("time", {1}, at(1000), at(2010), kVarReadWindow), 1);
    EXPECT_EQ(words(0), c.times);
    std::vector<std::string> titles = popupTitles();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), std::string(c.title) == "21.013" ? "Header damaged" : "Record damaged");
  }
}

TEST_F(VarReaderTest, OneGroupModeReadsTheRestOfTheGroupAsOneRecord) {
  // A trigger layout: a one-byte header and a record whose data field is
  // larger than any group.
  const char *section =
      "\r\n[AppendixTRG]\r\nBLOCK\r\n-1\r\nSyncByte\r\n1\r\nBLOCK\r\n1\r\ntime\r\n4\r\ntimelo\r\n4\r\n"
      "trigdata\r\n100000\r\nEND\r\n0\r\n";
  // Group 4 is the byte 40 for '@', then e8030000, which is 1000 in little-endian order, four zero
  // bytes of timelo, and the 20 data bytes 01 to 14 in hexadecimal. Group 5 starts at 2000 in the
  // same way.
  measurement_fixture(
      "raw", "{\"path\": " + json_text(kindFile("TRG")) + ", \"header_region\": 300, \"appendix\": " +
                 json_text(section) +
                 ", \"groups\": [[4, \"40e8030000000000000102030405060708090a0b0c0d0e0f1011121314\", 1000, 1000],"
                 " [5, \"40d007000000000000000a0b0c\", 2000, 2000]], \"index\": {\"path\": " +
                 json_text(kindFile("TRI")) + ", \"stored\": 0}}");
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 7, 1), 0);
  // The window covers both groups, yet only the first is returned, which is why there is one
  // record with time 1000.
  ASSERT_EQ(read("time trigdata", {1, 1}, at(900), at(2100), kVarReadOneGroup, 7), 2);
  EXPECT_EQ(records_, 1);
  EXPECT_EQ(words(0), std::vector<unsigned>{1000});
  const unsigned char *data = static_cast<const unsigned char *>(results_[1]);
  ASSERT_NE(data, nullptr);
  // The layout declares 100000 bytes but the group has only 20 left after the times. Those must
  // arrive complete and in order.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(data[i], i + 1) << i;
}

TEST_F(VarReaderTest, FirstGenerationRecordsByTicks) {
  useZone("Europe/Berlin");
  install(0, {{"MeasPeriodStart", {"100"}}});
  // The layout of first-generation data comes from the definition file.
  writeFile(defPath(), "MeasPeriodStart\r\n100\r\n" + std::string(kSection) + "[Other]\r\n");
  // Ticks 182 (109 s), 364 (119 s), 546 (129 s) after the start.
  measurement_fixture("data", "{\"path\": " + json_text(kindFile("MW")) + ", \"groups\": [{\"group\": 3, \"headers\": "
                              "[[\"a\", \"@\"], [\"b\", \"@\"]], \"records\": [[182, 0, 1.0, \"@\"], [364, 0, 2.0, "
                              "\"@\"], [546, 0, 3.0, \"@\"]]}], \"index\": {\"path\": " +
                              json_text(kindFile("MWI")) + ", \"versioned\": false}}");
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1), 0);
  // Midnight of 1970-01-01 in Berlin is 23:00 UTC on the day before. A further 18000 seconds, five
  // hours, are taken off to get the offset that stored seconds are added to.
  double offset = python_calendar(1969, 12, 31, 23, 0, 0) - 18000.0;
  // The window begins at 110, just after the first record at 109 seconds, so only the records at
  // 119 and 129 remain.
  ASSERT_EQ(read("value", {1}, offset + 110, offset + 130, kVarReadWindow), 1);
  EXPECT_EQ(floats(0), (std::vector<float>{2.0f, 3.0f}));
}

TEST_F(VarReaderTest, DamagedLayoutsAndGroupsAreRefusedOrSkipped) {
  // A layout without a record: nothing is read (and nothing divides by it).
  const char *headerOnly = "\r\n[AppendixMW]\r\nBLOCK\r\n-1\r\nSensor_Id\r\n4\r\nSyncByte\r\n1\r\nEND\r\n0\r\n";
  measurement_fixture("raw", "{\"path\": " + json_text(kindFile("MW")) + ", \"header_region\": 200, \"appendix\": " +
                                 json_text(headerOnly) + ", \"groups\": [[1, \"0000000040\", 1000, 1000]], " +
                                 "\"index\": {\"path\": " + json_text(kindFile("MWI")) + ", \"stored\": 0}}");
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1), 0);
  ini_defdat_flag = 2;
  EXPECT_EQ(read("Sensor_Id", {1}, at(900), at(1100), kVarReadWindow), 0);

  // A four-byte "Sensor_Id" still gets 130 bytes for its channel text, and
  // a group of 8 bytes (shorter than its group-number words and header) is
  // skipped.
  const char *small =
      "\r\n[AppendixMW]\r\nBLOCK\r\n-1\r\nSensor_Id\r\n4\r\nSyncByte\r\n1\r\nBLOCK\r\n1\r\ntime\r\n4\r\ntimelo\r\n4\r\n"
      "END\r\n0\r\n";
  // Group 2 is "sd" with two zero bytes, the check byte 40, the time e8030000 for 1000, and four
  // zero bytes of timelo. Group 1 is empty but its time 990 is inside the window, so it is skipped
  // and not just left out by time.
  measurement_fixture("raw", "{\"path\": " + json_text(kindFile("MW")) + ", \"header_region\": 200, \"appendix\": " +
                                 json_text(small) + ", \"groups\": [[1, \"\", 990, 990], [2, \"7364000040e803000000000000\", 1000, 1000]], " +
                                 "\"index\": {\"path\": " + json_text(kindFile("MWI")) + ", \"stored\": 0}}");
  install(0, {{"CHSensortype1", {"UL1"}}});
  GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1);
  ini_defdat_flag = 2;
  ASSERT_EQ(read("Sensor_Id time", {1, 1}, at(900), at(1100), kVarReadWindow), 2);
  EXPECT_EQ(records_, 1);
  EXPECT_EQ(std::string(static_cast<char *>(results_[0]), 2), "sd");
  // The channel text is at offset 128 even though the sensor field has only four bytes, so a
  // caller finds it in the same place for every field length.
  EXPECT_EQ(std::string(static_cast<char *>(results_[0]) + 128, 2), " 1");
  EXPECT_EQ(words(1), std::vector<unsigned>{1000});
}

TEST_F(VarReaderTest, IndexLengthsBeyondTheDataFileAreNotTrusted) {
  // Group 2's index length promises almost 4 GiB: the buffers are sized by
  // the data file, and its missing end word ends the reading after group 1.
  measurement_fixture(
      "data", "{\"path\": " + json_text(kindFile("MW")) + ", \"header_region\": 600, \"appendix\": " +
                  json_text(kSection) + ", \"groups\": [" +
                  "{\"group\": 1, \"headers\": [[\"a\", \"@\"], [\"b\", \"@\"]], \"records\": [[1000, 0, 1.5, \"@\"]]}, " +
                  "{\"group\": 2, \"length\": 4000000000, \"headers\": [[\"c\", \"@\"], [\"d\", \"@\"]], "
                  "\"records\": [[2000, 0, 2.5, \"@\"]]}], \"index\": {\"path\": " +
                  json_text(kindFile("MWI")) + ", \"stored\": 1700000000}}");
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1), 0);
  // The value is asked for three times, so sizing buffers by the index length would request
  // several of almost 4 GiB. The window includes group 2's record at 2000, so its absence comes
  // from the failed end check.
  ASSERT_EQ(read("time value value value", {1, 1, 1, 1}, at(0), at(5000), kVarReadWindow), 4);
  EXPECT_EQ(records_, 1);
  EXPECT_EQ(floats(1), std::vector<float>{1.5f});
}

TEST_F(VarReaderTest, FewerBytesThanOneRecordReadNothing) {
  // The index gives the group 15 bytes: 7 past its group-number words, less
  // than one 13-byte record and than the 128-byte sensor field.
  measurement_fixture(
      "data", "{\"path\": " + json_text(kindFile("MW")) + ", \"header_region\": 600, \"appendix\": " +
                  json_text(kSection) + ", \"groups\": [{\"group\": 1, \"length\": 15, \"headers\": [[\"a\", \"@\"], "
                  "[\"b\", \"@\"]], \"records\": [[1000, 0, 1.5, \"@\"]]}], \"index\": {\"path\": " +
                  json_text(kindFile("MWI")) + ", \"stored\": 1700000000}}");
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1), 0);
  // The group lies in the window, so the result is the number of names, but without one complete
  // record the count is 0.
  ASSERT_EQ(read("Sensor_Id value", {1, 1}, at(0), at(5000), kVarReadWindow), 2);
  EXPECT_EQ(records_, 0);
}

TEST_F(VarReaderTest, CheckCountsNamesWithData) {
  writeMw();
  // Here the result counts only the names that have data: "nosuch" is left out and 2 is returned,
  // where fgetvarname would return 3 for the same list.
  EXPECT_EQ(fcheckvarname(3, "time value nosuch", at(1000), at(1020), 6), 2);
  EXPECT_EQ(fcheckvarname(2, "time value", at(3000), at(4000), 6), 0) << "a window without data";
}

TEST_F(VarReaderTest, NewFileSystemSendsColumnKindsToTheColumnReader) {
  writeMw();
  WriteAppIniFile_Integer("PROGRAM", "NewFileSystem", 1);
  // Without this reset the reader could keep a choice made earlier and not notice the new setting.
  VarReader_ResetForTests();
  // MW is a column kind: without its ".NFS" file the request finds nothing.
  cvi_test_queue_popup_answer(1, nullptr);
  EXPECT_EQ(read("time value", {1, 1}, at(1000), at(2010), kVarReadWindow), 0);
  EXPECT_EQ(results_[0], nullptr);
  // The choice is read once per run.
  WriteAppIniFile_Integer("PROGRAM", "NewFileSystem", 0);
  cvi_test_queue_popup_answer(1, nullptr);
  // The setting is now 0, but the remembered choice still sends the request to the column reader,
  // so it finds nothing.
  EXPECT_EQ(read("time value", {1, 1}, at(1000), at(2010), kVarReadWindow), 0);
  VarReader_ResetForTests();
  // Only after the reset is the setting read again, and the ordinary reader then returns all five
  // records.
  EXPECT_EQ(read("time value", {1, 1}, at(1000), at(2010), kVarReadWindow), 2);
  EXPECT_EQ(records_, 5);
}

}  // namespace
