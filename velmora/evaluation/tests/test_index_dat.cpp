// Loading the time index of a measurement's local files: both index layouts,
// the records kept and their order, and times in the calendar base.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "evaluation/index_time_offset.h"
#include "evaluation/time_base_offset.h"
#include "measurement_test.h"

namespace {

// Index files with chosen records are written, loaded with GetTimeInfo into the shared index_
// table and compared with times and groups worked out by hand. spec() describes one file as JSON
// for measurement_fixture, which has to run before the load; entries() then copies a kind's
// records out of the table. Where calendar times are checked the time zone is set first, because
// the offset left in UNC_TIME_OFFS is part of the expected begin and end.
class IndexDatTest : public MeasurementTest {
 protected:
  // Groups of kind 6 (MW), up to the closing entry.
  std::vector<IndexDatEntry> entries(int kind = 6) const {
    std::vector<IndexDatEntry> out;
    const IndexDatKind *slot = index_.kind[kind];
    // A kind without a slot gives an empty vector, so a size check also covers the kind that was
    // not loaded.
    if (!slot) return out;
    for (const IndexDatEntry *e = slot->entries; e->group != -1; ++e) out.push_back(*e);
    return out;
  }
  // Only the path is quoted here; rest is pasted in as it stands and must already be valid JSON
  // members. Callers join several results with commas inside one outer array.
  std::string spec(const std::string &path, const std::string &rest) {
    return "[\"index\", {\"path\": " + json_text(path) + ", " + rest + "}]";
  }
};

TEST_F(IndexDatTest, FirstGenerationIndexNeedsTwentyBytes) {
  useZone("Europe/Berlin");
  // The 100 comes back as the + 100 in the expected begin and end below.
  install(0, {{"MeasPeriodStart", {"100"}}});
  measurement_fixture("batch", "[" + spec(kindFile("MWI"), "\"versioned\": false, \"records\": [[7, 182, 364, 0, 50]]") +
                                   ", " + spec(kindFile("TDI"), "\"versioned\": false, \"size\": 19") + "]");
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 0, 0), 0);
  EXPECT_EQ(index_.kind[1], nullptr) << "19 bytes hold no record";
  std::vector<IndexDatEntry> got = entries();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(index_.kind[6]->version[0], '\0');
  unsigned offset = python_calendar(1969, 12, 31, 23, 0, 0) - 18000u;
  EXPECT_EQ(static_cast<unsigned>(UNC_TIME_OFFS), offset);
  // 182 ticks are 9.996 s, 364 ticks 19.99 s: truncated to whole seconds.
  EXPECT_EQ(got[0].begin, 9u + 100u + offset);
  // Begin and end are cut off separately: 19.99 s gives 19, where rounding would give 20. The raw
  // ticks stay available in begin_stored and end_stored.
  EXPECT_EQ(got[0].end, 19u + 100u + offset);
  EXPECT_EQ(got[0].begin_stored, 182u);
  EXPECT_EQ(got[0].end_stored, 364u);
  EXPECT_EQ(got[0].begin_fraction, 0u);
  EXPECT_EQ(got[0].length, 50u);
  EXPECT_EQ(index_.kind[0], nullptr);
}

TEST_F(IndexDatTest, VersionedIndexKeepsValidGroupsSortedWithUnsignedTimes) {
  useZone("America/New_York");
  measurement_fixture(
      "batch",
      "[" +
          spec(kindFile("MWI"),
               "\"stored\": 1700000000, \"date_shift\": 0, \"version\": \"2.03 abc\", \"records\": ["
               "[5, 1700000000, 2147483648, 1700000600, 7, 100, 60],"
               "[0, 1, 0, 2, 0, 160, 60],"
               "[3, 2147483648, 0, 4294967295, 0, 0, 100],"
               "[9, 1, 0, 2, 0, 220, 4294967295],"
               "[11, 1, 0, 2, 0, 220, 0]]") +
          "]");
  // Of the five records those of groups 5 and 3 remain; the others carry group 0, length
  // 4294967295 and length 0. Group 3 comes first although it begins later (2147483648 against
  // 1700000000), so the order is by group and not by time.
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1), 0);
  std::vector<IndexDatEntry> got = entries();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::string(index_.kind[6]->version, 8), "2.03 abc");
  unsigned offset = python_calendar(1970, 1, 1, 0, 0, 0);
  EXPECT_EQ(static_cast<unsigned>(UNC_TIME_OFFS), offset);
  EXPECT_EQ(got[0].group, 3);
  EXPECT_EQ(got[0].begin, 2147483648u + offset);
  // The sum wraps: 4294967295 + offset is offset - 1 in 32 bits.
  EXPECT_EQ(got[0].end, 4294967295u + offset);  // modulo 2^32
  EXPECT_EQ(got[0].begin_stored, 2147483648u);
  EXPECT_EQ(got[1].group, 5);
  EXPECT_EQ(got[1].begin, 1700000000u + offset);
  EXPECT_EQ(got[1].begin_fraction, 2147483648u);
  EXPECT_EQ(got[1].end_fraction, 7u);
  EXPECT_EQ(got[1].offset, 100u);
  EXPECT_EQ(got[1].length, 60u);
  EXPECT_EQ(index_.kind[6]->entries[2].group, -1);

  // Through the remote file layer (plain files in link mode 0) the same.
  std::vector<IndexDatEntry> local = got;
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 1, indexTags_, 6, 1), 0);
  got = entries();
  ASSERT_EQ(got.size(), local.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(std::memcmp(&got[i], &local[i], sizeof got[i]), 0) << i;
}

TEST_F(IndexDatTest, HeaderLengthOutsideTheFileGivesNoRecords) {
  std::string records = "\"records\": [[1, 10, 0, 20, 0, 0, 100], [2, 30, 0, 40, 0, 100, 100]]";
  measurement_fixture("batch", "[" + spec(kindFile("MWI"), "\"stored\": 0, \"header_length\": 40, " + records) + ", " +
                                   spec(kindFile("TDI"), "\"stored\": 0, \"header_length\": -5, " + records) + ", " +
                                   spec(kindFile("TLI"), "\"stored\": 0, \"header_length\": 55, " + records) + "]");
  // A header length beyond the file: the writer's word says 4000.
  std::string tsh = readFile(kindFile("TLI"));
  // The header length stands in the first two bytes, low byte first: 0x0FA0 = 15 * 256 + 160 =
  // 4000. The rest stays a copy of the accepted file, so nothing else can be the cause of the
  // refusal.
  tsh[0] = static_cast<char>(0xA0);
  tsh[1] = 0x0F;
  writeFile(kindFile("TSI"), tsh);
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 0, 0), 0);
  EXPECT_EQ(index_.kind[6], nullptr) << "header length below 55";
  EXPECT_EQ(index_.kind[1], nullptr) << "negative header length";
  EXPECT_EQ(index_.kind[3], nullptr) << "header length beyond the file";
  EXPECT_EQ(entries(2).size(), 2u) << "the sound file";
}

TEST_F(IndexDatTest, MissingFileLeavesTheSlotAndFirstZeroEmptiesTheTable) {
  measurement_fixture("batch", "[" + spec(kindFile("MWI"), "\"stored\": 0, \"records\": [[1, 10, 0, 20, 0, 0, 100]]") +
                                   ", " + spec(kindFile("TDI"), "\"stored\": 0, \"records\": [[1, 10, 0, 20, 0, 0, 9]]") +
                                   "]");
  ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 0, 0), 0);
  ASSERT_NE(index_.kind[1], nullptr);
  IndexDatKind *mw = index_.kind[6];
  ASSERT_NE(mw, nullptr);
  std::remove(kindFile("MWI").c_str());
  // The last two arguments pick the kinds: 6, 1 reads kind 6 alone, while 0, 0 above loaded the
  // whole set.
  GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1);
  EXPECT_EQ(index_.kind[6], mw) << "a file that does not open leaves its slot";
  GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 0, 1);
  EXPECT_EQ(index_.kind[6], nullptr) << "first 0 empties the whole table";
  // The file of kind 1 is still on disk, so an empty slot shows that it was not read again.
  EXPECT_EQ(index_.kind[1], nullptr) << "... and reads kind 0 only";
  EXPECT_EQ(free_index_dat(nullptr), 0);
}

}  // namespace
