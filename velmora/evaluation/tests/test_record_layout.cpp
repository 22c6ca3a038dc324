// Record layouts from appendix sections, the time offset of an index header
// and the sensor-to-channel mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "definition/def_registry.h"
#include "evaluation/index_time_offset.h"
#include "evaluation/record_layout.h"
#include "evaluation/time_base_offset.h"
#include "measurement_test.h"

namespace {

// Lines of a section joined with CR LF, as the files hold them.
std::string section(const std::string &name, const std::vector<std::string> &lines) {
  std::string text = "[" + name + "]\r\n";
  for (const std::string &line : lines) text += line + "\r\n";
  return text;
}

// An expected layout entry. A repeated block yields the same name once for each repetition,
// counted from 0, so name and repetition together identify it.
struct Entry {
  const char *name;
  int repetition;
  // Counted from 0 within its own part: from the start of the group header for block 0, otherwise
  // from the start of the record.
  int offset;
  // Entries of header blocks carry 0, also those of a second header block. The first record block
  // is 1 after one header block or none, and 2 after two header blocks.
  int block;
};

class RecordLayoutTest : public MeasurementTest {
 protected:
  // Builds kind 6 (MW) from a definition file holding the section.
  int build(const std::vector<std::string> &lines, const char *name = "AppendixMW") {
    // Puts a key before the section and another section behind it, so the reader has to find the
    // beginning and stop at END. The last argument 0 selects the definition file; 1 selects a data
    // file.
    writeFile(defPath(), "MeasPeriodStart\r\n100\r\n" + section(name, lines) + "[Other]\r\nx\r\n");
    return defdat_vect_init(6, &defdat_vect[6], &sync_record_offsets[6], &sync_header_offsets[6], 0);
  }
  static std::vector<int> list(const SyncOffsetList &l) { return {l.position, l.position + l.count}; }
  // Compares the repetition too, because a repeated block holds its names several times, and skips
  // entries whose name is null.
  static int find(const char *name, int repetition) {
    const DefdatVect &v = defdat_vect[6];
    for (int i = 0; i < v.count; ++i)
      if (v.names[i] && std::strcmp(v.names[i], name) == 0 && v.repetition[i] == repetition) return i;
    return -1;
  }
};

TEST_F(RecordLayoutTest, BlocksGiveOffsetsSizesAndCheckPositions) {
  // The lines come in pairs of name and number. After BLOCK the number is the repetition, negative
  // for a header block and positive for a record block; after a variable it is its size in bytes.
  // So -3 with 9 + 1 bytes gives a header of 30. Check positions count from 1 and offsets from 0:
  // the last SyncByte there is at position 30 and offset 29.
  struct Case {
    const char *what;
    std::vector<std::string> lines;
    int header, record;
    std::vector<int> headerChecks, recordChecks;
    std::vector<Entry> entries;
    const char *timelo;  // name of the timelo entry, null for none
  } cases[] = {
      {"a header block three times, 10 bytes",
       {"BLOCK", "-3", "gain", "9", "SyncByte", "1", "BLOCK", "1", "time", "4", "END", "0"},
       30, 4, {10, 20, 30}, {},
       {{"gain", 0, 0, 0}, {"gain", 1, 10, 0}, {"gain", 2, 20, 0}, {"SyncByte", 2, 29, 0}, {"time", 0, 0, 1}},
       nullptr},
      {"a record block three times of a value and a check byte",
       {"BLOCK", "-1", "SyncByte", "1", "BLOCK", "3", "Urms", "4", "SyncByte", "1", "END", "0"},
       1, 15, {1}, {5, 10, 15},
       {{"Urms", 0, 0, 1}, {"Urms", 1, 5, 1}, {"Urms", 2, 10, 1}, {"SyncByte", 1, 9, 1}},
       nullptr},
      {"two record blocks of 8 bytes once and 6 bytes three times",
       {"BLOCK", "-1", "SyncByte", "1", "BLOCK", "1", "time", "4", "timelo", "4", "BLOCK", "3", "Irms", "6", "END",
        "0"},
       1, 26, {1}, {},
       {{"time", 0, 0, 1}, {"timelo", 0, 4, 1}, {"Irms", 0, 8, 2}, {"Irms", 1, 14, 2}, {"Irms", 2, 20, 2}},
       "timelo"},
      {"a second header block follows the first in the group header (a trigger record's start and rows)",
       {"BLOCK", "-2", "Sensor_Id", "3", "SyncByte", "1", "BLOCK", "-1", "basetime", "4", "points", "4", "SyncByte",
        "1", "BLOCK", "1", "trigdata", "40", "END", "0"},
       17, 40, {4, 8, 17}, {},
       {{"Sensor_Id", 1, 4, 0}, {"basetime", 0, 8, 0}, {"points", 0, 12, 0}, {"trigdata", 0, 0, 2}},
       nullptr},
      {"a record block first: no group header, no entry read as one",
       {"BLOCK", "2", "Sensor_Id", "128", "SyncByte", "1", "END", "0"},
       0, 258, {}, {129, 258},
       {{"Sensor_Id", 0, 0, 1}, {"Sensor_Id", 1, 129, 1}, {"SyncByte", 1, 257, 1}},
       nullptr},
      {"the example of a one-byte header and an eight-byte record",
       {"BLOCK", "-1", "SyncByte", "1", "BLOCK", "1", "time", "4", "timelo", "4", "END", "0"},
       1, 8, {1}, {},
       {{"SyncByte", 0, 0, 0}, {"time", 0, 0, 1}, {"timelo", 0, 4, 1}},
       "timelo"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases build into the same global layout one after another, so each also shows that
    // nothing of the previous one remains.
    ASSERT_EQ(build(c.lines), 0);
    const DefdatVect &v = defdat_vect[6];
    EXPECT_EQ(v.header_size, c.header);
    EXPECT_EQ(v.record_size, c.record);
    EXPECT_EQ(list(sync_header_offsets[6]), c.headerChecks);
    EXPECT_EQ(list(sync_record_offsets[6]), c.recordChecks);
    for (const Entry &e : c.entries) {
      int i = find(e.name, e.repetition);
      ASSERT_GE(i, 0) << e.name << " " << e.repetition;
      EXPECT_EQ(v.offset[i], e.offset) << e.name << " " << e.repetition;
      EXPECT_EQ(v.block[i], e.block) << e.name;
    }
    if (c.timelo) {
      ASSERT_GE(v.timelo_entry, 0);
      EXPECT_STREQ(v.names[v.timelo_entry], c.timelo);
    } else {
      // -1 marks a layout without "timelo"; the value has to be tested before it is used as an
      // index.
      EXPECT_EQ(v.timelo_entry, -1);
    }
  }
}

TEST_F(RecordLayoutTest, BrokenSectionsAreNotFound) {
  // One header entry and 701 repetitions of "v" make 702 entries, just above the limit of 700.
  std::vector<std::string> many = {"BLOCK", "-1", "SyncByte", "1", "BLOCK", "701", "v", "4", "END", "0"};
  struct Case {
    const char *what;
    std::vector<std::string> lines;
    const char *name;
  } cases[] = {
      {"no END line", {"BLOCK", "-1", "SyncByte", "1", "BLOCK", "1", "time", "4"}, "AppendixMW"},
      {"another kind's section only", {"BLOCK", "-1", "SyncByte", "1", "END", "0"}, "AppendixTD"},
      {"more than 700 entries", many, "AppendixMW"},
      {"a negative size", {"BLOCK", "-1", "SyncByte", "1", "BLOCK", "1", "time", "-4", "END", "0"}, "AppendixMW"},
      {"a size that is no number", {"BLOCK", "-1", "SyncByte", "x", "END", "0"}, "AppendixMW"},
      {"a variable before any block", {"time", "4", "END", "0"}, "AppendixMW"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The reader looks for the section of its own kind, so a well-formed [AppendixTD] counts as
    // not found for kind 6.
    EXPECT_EQ(build(c.lines, c.name), -1);
    // Several cases break off after good blocks have been read. A failure must still leave an
    // empty layout, or a caller could use half a record.
    EXPECT_EQ(defdat_vect[6].count, 0);
    EXPECT_EQ(defdat_vect[6].names[0], nullptr);
  }
  // Reads from the data file this time, which this test does not create; opening it has to fail
  // with the same -1.
  EXPECT_EQ(defdat_vect_init(6, &defdat_vect[6], &sync_record_offsets[6], &sync_header_offsets[6], 1), -1)
      << "a data file that is not there";
}

TEST_F(RecordLayoutTest, LayoutOfTheShippedMwSectionFromADataFile) {
  // The download writes the section after the header-length word of the data file.
  std::string shipped = readFile(std::string(VELMORA_SOURCE_DIR) + "/config/format2k.dat");
  size_t at = shipped.find("[AppendixMW]");
  ASSERT_NE(at, std::string::npos);
  // The 8 is the length of the end mark "END\r\n0\r\n", so the copy includes it. The line break in
  // front puts the section name at the start of a line.
  std::string text = "\r\n" + shipped.substr(at, shipped.find("END\r\n0\r\n", at) + 8 - at);
  measurement_fixture("raw", "{\"path\": " + json_text(kindFile("MW")) + ", \"header_region\": 4000, \"appendix\": " +
                                 json_text(text) + ", \"groups\": []}");
  ASSERT_EQ(defdat_vect_init(6, &defdat_vect[6], &sync_record_offsets[6], &sync_header_offsets[6], 1), 0);
  const DefdatVect &v = defdat_vect[6];
  // Header: eight sensors of 128 + 4 + 2 + 4 + 1 bytes, each checked at its last byte.
  EXPECT_EQ(v.header_size, 8 * 139);
  ASSERT_EQ(sync_header_offsets[6].count, 8);
  // The check position counts from 1, so the last byte of the eighth sensor is 8 * 139 = 1112,
  // equal to the header size.
  EXPECT_EQ(sync_header_offsets[6].position[7], 8 * 139);
  int sensor3 = find("Sensor_Id", 3);
  ASSERT_GE(sensor3, 0);
  EXPECT_EQ(v.offset[sensor3], 3 * 139);
  // Record: time and timelo, then three channels of 12 words and a check byte.
  EXPECT_EQ(v.offset[find("timelo", 0)], 4);
  // A channel takes 12 * 4 + 1 = 49 bytes after the 8 bytes of time. Channel 2 therefore starts at
  // 106, the first check byte is at position 57, and "Freq" follows the three channels at 155.
  EXPECT_EQ(v.offset[find("Urms", 2)], 8 + 2 * 49);
  EXPECT_EQ(sync_record_offsets[6].position[0], 8 + 49);
  EXPECT_EQ(v.offset[find("Freq", 0)], 8 + 3 * 49);
  EXPECT_EQ(std::strcmp(v.names[v.timelo_entry], "timelo"), 0);
}

TEST_F(RecordLayoutTest, FirstWordOfALine) {
  // Covers leading blanks, further words behind the first, both kinds of line break and an empty
  // line before the end of the file.
  writeFile(file("lines.txt"), "  Urms  4 extra\r\nsingle\n\n");
  FILE *f = std::fopen(file("lines.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buffer[kLayoutLineSize];
  EXPECT_STREQ(fgetsmy(buffer, sizeof buffer, f), "Urms");
  EXPECT_STREQ(fgetsmy(buffer, sizeof buffer, f), "single");
  EXPECT_STREQ(fgetsmy(buffer, sizeof buffer, f), "\n");  // an empty line keeps its line break
  // The result is never null here, so a reading loop has to ask feof to notice the end.
  EXPECT_EQ(fgetsmy(buffer, sizeof buffer, f), buffer);  // end of the file: the buffer still
  EXPECT_TRUE(std::feof(f));
  std::fclose(f);
}

// Runs each case in two time zones, one east and one west of UTC, so that a dependence on local
// time shows.
class TimeOffsetTest : public MeasurementTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(TimeOffsetTest, IndexHeaderGivesTheTextAsUtcMinusTheStoredWord) {
  useZone(GetParam());
  unsigned epoch1970 = python_calendar(1970, 1, 1, 0, 0, 0);
  // Checks the helper first: its calendar counts seconds from 1900, and 1970 lies 2208988800 s
  // after that.
  ASSERT_EQ(epoch1970, 2208988800u);
  // The offset is the header's text as a time since 1900 less the stored word. With both naming
  // the same instant the stored word cancels out and the 1970 value remains; a shifted text adds
  // its shift, such as 3600. The word 3000000000 would turn negative if read as signed.
  struct Case {
    const char *what;
    unsigned stored;
    int shift;
    unsigned expected;
  } cases[] = {
      {"winter, the text the stored time", 1700000000u, 0, epoch1970},
      {"summer, the text the stored time", 1720000000u, 0, epoch1970},
      {"the text one hour later", 1700000000u, 3600, epoch1970 + 3600},
      {"a stored word past 2^31", 3000000000u, 0, epoch1970},
      {"the text two hours earlier", 1700000000u, -7200, epoch1970 - 7200},
  };
  // Collects all index files into one request, so the fixture tool writes h0.idx to h4.idx in a
  // single run.
  std::string batch = "[";
  for (size_t i = 0; i < std::size(cases); ++i)
    batch += std::string(i ? ", " : "") + "[\"index\", {\"path\": " + json_text(file("h" + std::to_string(i) + ".idx")) +
             ", \"stored\": " + std::to_string(cases[i].stored) + ", \"date_shift\": " +
             std::to_string(cases[i].shift) + ", \"header_length\": 60}]";
  measurement_fixture("batch", batch + "]");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.what);
    FILE *f = std::fopen(file("h" + std::to_string(i) + ".idx").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::int32_t length = 0;
    // The result is compared as unsigned because 2208988800 exceeds the range of a signed 32-bit
    // number. The call also stores it in the global UNC_TIME_OFFS, checked next.
    EXPECT_EQ(static_cast<unsigned>(get_UNC_TIME_OFFS(f, 0, &length)), c.expected);
    EXPECT_EQ(static_cast<unsigned>(UNC_TIME_OFFS), c.expected);
    EXPECT_EQ(length, 60);
    // The stream is left directly behind the 60-byte header, so the caller can go on reading the
    // index records.
    EXPECT_EQ(std::ftell(f), 60);
    std::fclose(f);
  }
}

TEST_P(TimeOffsetTest, FirstGenerationOffsetIsLocal1970Less18000) {
  useZone(GetParam());
  // 1970-01-01 00:00 local: one hour before UTC midnight in Berlin, five after in New York.
  unsigned local1970 = std::string(GetParam()) == "Europe/Berlin" ? python_calendar(1969, 12, 31, 23, 0, 0)
                                                                  : python_calendar(1970, 1, 1, 5, 0, 0);
  // 18000 s are five hours. In New York they cancel the zone and give 2208988800 again; in Berlin
  // the result is 2208988800 - 3600 - 18000 = 2208967200.
  EXPECT_EQ(FirstGenerationTimeOffset(), local1970 - 18000u);
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeOffsetTest, ::testing::Values("Europe/Berlin", "America/New_York"));

TEST_F(RecordLayoutTest, SensorKindToChannel) {
  // Only the first word of a sensor type counts, and its case does not matter, as "UL1 extra" and
  // "ul2" show. The unknown "xyz" ends the search, so channel 4 is not reached.
  install(0, {{"CHSensortype1", {"UL1 extra"}}, {"CHSensortype2", {"ul2"}}, {"CHSensortype3", {"xyz"}},
              {"CHSensortype4", {"IL1"}}});
  // Channel 0 is both the answer for a match on the first channel and the answer when nothing
  // matches, so a caller cannot tell the two apart. Sensor 1 is used for the kinds without a
  // mapping because a mapped kind would give 1 for it.
  struct Case {
    int kind, sensor, channel;
  } cases[] = {
      {6, 0, 0},   // UL1 on channel 1
      {6, 1, 1},   // ul2 on channel 2
      {6, 2, 0},   // UL3 not before "xyz", which ends the search
      {6, 4, 0},   // IL1 stands after "xyz"
      {1, 1, 1},   {14, 1, 1},
      {7, 5, 5},   {8, 3, 3},  // trigger kinds keep the sensor
      {12, 1, 0},  {10, 1, 0}, {13, 1, 0}, {15, 1, 0}, {16, 1, 0}, {17, 1, 0}, {18, 1, 0}, {-1, 1, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(find_channel_mapping(c.kind, c.sensor), c.channel) << "kind " << c.kind << " sensor " << c.sensor;
}

}  // namespace
