// Erasing record groups of a file type in a time span and compacting its
// files, checked against files the independent Python writer builds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/file_type_maintenance.h"
#include "evaluation/time_base_offset.h"
#include "measurement_test.h"
#include "shell/progress_text_dialog.h"

namespace {

// The record layout shared by the tests: a sync byte, time, timelo and value of four bytes each,
// and a closing sync byte. Versioned files get it through the writer's "appendix"; the
// first-generation tests put the same text into the definition file instead, so both sorts of file
// describe the same records.
const char *const kSection =
    "\r\n[AppendixMW]\r\nBLOCK\r\n-1\r\nSyncByte\r\n1\r\nBLOCK\r\n1\r\ntime\r\n4\r\ntimelo\r\n4\r\n"
    "value\r\n4\r\nSyncByte\r\n1\r\nEND\r\n0\r\n";

// The calendar's value for 1 January 1970, the amount at() adds to a stored time. It outlives the
// single test; 0 means it has not been fetched yet.
unsigned g_base = 0;

// Any failure of stat counts as a missing file, not just an absent name.
bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The tests share one path: measurement_fixture writes the files, load() reads the index into
// index_, and an erase or compaction then works on both. An erase that goes through frees
// index_.kind[6], so load() must run again before the next call that needs the index. Kind 6 goes
// with the extensions MW and MWI throughout.
class MaintenanceTest : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    // Fetched by the first test that runs and reused by the later ones, as the value does not
    // change.
    if (!g_base) g_base = python_calendar(1970, 1, 1, 0, 0, 0);
    // Short texts of the test's own, so that a popup can be recognised by its title: lastTitle()
    // is compared with "Erase failed", "Compact failed" or "Replace failed".
    useMessages({"21.017\tErase?", "21.018\tErase the span?", "21.019\tErase failed", "21.020\tNo index",
                 "21.024\tCompact failed", "21.025\tData unreadable", "21.026\tNow", "21.027\tAfter",
                 "21.028\tindex", "21.029\tdata", "21.030\tCompact?", "21.051\tReplace failed",
                 "21.052\tOld files kept", "21.039\tCompacting", "21.040\tCopied", "21.023\tStop"});
  }
  void TearDown() override {
    // Done here as well as in the test that sets a hook, because a failed ASSERT leaves the test
    // early and the failing rename would then reach the following tests.
    FileTypeMaintenance_SetRenameForTests(nullptr);
    MeasurementTest::TearDown();
  }
  // One group of the writer: key, records at the given stored times.
  static std::string group(int key, const std::vector<std::pair<unsigned, unsigned>> &times) {
    // The comma is written only once something is in the list. Times {1000, 0} and {1010, 7} give
    // [1000, 0, 1.0, "@"], [1010, 7, 1.0, "@"].
    std::string records;
    for (const auto &t : times)
      records += std::string(records.empty() ? "" : ", ") + "[" + std::to_string(t.first) + ", " +
                 std::to_string(t.second) + ", 1.0, \"@\"]";
    return "{\"group\": " + std::to_string(key) + ", \"headers\": [[\"\", \"@\"]], \"records\": [" + records + "]}";
  }
  // The kind's data and index files (versioned: with header region and
  // index header) as the writer makes them, under the given base name.
  std::string spec(const std::string &base, const std::vector<std::string> &groups, bool versioned) {
    std::string list;
    for (const std::string &g : groups) list += (list.empty() ? "" : ", ") + g;
    // The text stops inside the still open "index" object. Each return below adds its own index
    // fields and closes the open braces, so a new field must be placed with regard to which object
    // is open at that point.
    std::string s = "{\"path\": " + json_text(file(base + ".MW")) + ", \"groups\": [" + list + "], \"index\": {\"path\": " +
                    json_text(file(base + ".MWI"));
    if (versioned)
      return "[\"data\", " + s + ", \"stored\": 0}, \"header_region\": 300, \"appendix\": " + json_text(kSection) + "}]";
    return "[\"data\", " + s + ", \"versioned\": false}}]";
  }
  void load() {
    // Releases what an earlier load left before the structure is filled again; several tests load
    // more than once.
    free_index_dat(&index_);
    // A failed ASSERT in a helper ends only the helper, so the calling test still goes on with
    // whatever index_ holds.
    ASSERT_EQ(GetTimeInfo(&index_, defPath().c_str(), 0, indexTags_, 6, 1), 0);
  }
  std::vector<int> keys() const {
    std::vector<int> out;
    // No loaded index gives an empty list, which keeps the loop from following a null pointer.
    if (!index_.kind[6]) return out;
    // The entries carry no count; a group key of -1 ends them.
    for (const IndexDatEntry *e = index_.kind[6]->entries; e->group != -1; ++e) out.push_back(e->group);
    return out;
  }
  // The bounds are cut to whole seconds on the way in, so a fraction in begin or end has no
  // effect.
  int erase(double begin, double end) { return EraseFileType(static_cast<unsigned>(begin), static_cast<unsigned>(end), 6, "MW", "MWI", &index_); }
  std::string lastTitle() const {
    std::vector<CviPopupShown> shown = cvi_test_popups();
    // Without any popup the title is empty, so a comparison with an expected title fails instead
    // of reading the back of an empty vector.
    return shown.empty() ? "" : shown.back().title;
  }
  double at(double stored) const { return g_base + stored; }
};

// The steps work on the same files one after another, so each expected list includes the erasures
// before it. Group 1 survives an end of 1019 because it ends at 1020, and goes when the end is
// 1020. The second time word counts fractions of 2^32: 2147483648 is one half, hence the begin of
// 3000.5, which a span from 3000 still covers.
TEST_F(MaintenanceTest, EraseMarksRecordsWithinTheSpanAndDeletesWhenAllAreGone) {
  // Groups 1 [1000, 1020], 2 [2000, 2010], 3 [3000.5, 3010].
  measurement_fixture("batch", "[" + spec("meas", {group(1, {{1000, 0}, {1020, 0}}), group(2, {{2000, 0}, {2010, 0}}),
                                                   group(3, {{3000, 2147483648u}, {3010, 0}})},
                                          true) +
                                   "]");
  // Kept to show later that erasing touches only the index while a group is left.
  std::string data = readFile(kindFile("MW"));
  load();
  ASSERT_EQ(keys(), (std::vector<int>{1, 2, 3}));
  struct Step {
    const char *what;
    double begin, end;
    std::vector<int> left;
  } steps[] = {
      {"a span over a begin but not the end", at(1000), at(1019), {1, 2, 3}},
      {"bounds equal to a record's times", at(1000), at(1020), {2, 3}},
      {"a begin with half a second counts whole", at(3000), at(3010), {2}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_EQ(erase(s.begin, s.end), 0);
    EXPECT_EQ(index_.kind[6], nullptr) << "the kind's index is freed for the caller to reload";
    load();
    EXPECT_EQ(keys(), s.left);
  }
  // The erased records: key 0 and length 0xFFFFFFFF, the rest kept.
  std::string index = readFile(kindFile("MWI"));
  // A header of 55 bytes and 28 bytes for each group, 139 in all. The size still counts three
  // groups although two are erased by now: erased records are overwritten in place, not removed.
  ASSERT_EQ(index.size(), 55u + 3 * 28);
  // Seven words of four bytes make up one 28-byte index record.
  unsigned words[7];
  // Copied out, because offset 55 is not aligned for reading unsigned values through a pointer.
  std::memcpy(words, index.data() + 55, sizeof words);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[6], 0xFFFFFFFFu);
  // The begin time outlives the erasure; only the key and the length are overwritten.
  EXPECT_EQ(words[1], 1000u);
  EXPECT_EQ(readFile(kindFile("MW")), data) << "erasing leaves the data file";

  // Group 2 is the last one left and lies inside this span, so the erase now removes both files
  // instead of marking one more record.
  ASSERT_EQ(erase(at(0), at(5000)), 0);
  EXPECT_FALSE(exists(kindFile("MWI")));
  EXPECT_FALSE(exists(kindFile("MW")));
}

// Group 1 runs from 109.996 to 119.99, and both ends count as whole seconds. A begin of 110 is
// later than 109 and misses it; 109 to 119 takes it, although 119.99 is past 119. Group 2, at 910
// ticks or roughly 50 s after the start, stays outside both spans.
TEST_F(MaintenanceTest, EraseOfFirstGenerationTicks) {
  install(0, {{"MeasPeriodStart", {"100"}}});
  writeFile(defPath(), "MeasPeriodStart\r\n100\r\n" + std::string(kSection));
  // Ticks 182 and 364: 109.996 s and 119.99 s after the start.
  measurement_fixture("batch", "[" + spec("meas", {group(1, {{182, 0}, {364, 0}}), group(2, {{910, 0}})}, false) + "]");
  load();
  // Put to 0 between the load and the erase, so that the bounds can be given as plain seconds and
  // not through at().
  UNC_TIME_OFFS = 0;
  ASSERT_EQ(erase(110, 119), 0);
  load();
  EXPECT_EQ(keys(), (std::vector<int>{1, 2})) << "the begin counts as 109";
  UNC_TIME_OFFS = 0;
  ASSERT_EQ(erase(109, 119), 0);
  load();
  EXPECT_EQ(keys(), (std::vector<int>{2}));
}

// The return value alone does not tell these cases apart: a missing loaded index gives -1, but a
// declined question and a missing index file both give 0, as a finished erase does. The files,
// index_ and the last popup title show what happened.
TEST_F(MaintenanceTest, EraseRefusalsChangeNothing) {
  measurement_fixture("batch", "[" + spec("meas", {group(1, {{1000, 0}})}, true) + "]");
  std::string index = readFile(kindFile("MWI"));
  EXPECT_EQ(erase(at(0), at(5000)), -1) << "no loaded index";
  load();
  // The queued 0 declines the question that comes before the erase. The index file must keep its
  // bytes and the loaded index must stay in memory, unlike after a finished erase.
  cvi_test_queue_popup_answer(0, nullptr);
  EXPECT_EQ(erase(at(0), at(5000)), 0);
  EXPECT_EQ(readFile(kindFile("MWI")), index);
  EXPECT_NE(index_.kind[6], nullptr);
  // The loaded index is still there, so the erase gets past its first check and fails only at the
  // file. The data file must not be deleted on that path.
  std::remove(kindFile("MWI").c_str());
  EXPECT_EQ(erase(at(0), at(5000)), 0);
  EXPECT_EQ(lastTitle(), "Erase failed");
  EXPECT_TRUE(exists(kindFile("MW")));
  // Only kind 6 was loaded, so this is the compaction's counterpart of the first refusal.
  EXPECT_EQ(KomprimFileType(&index_, 5, "TVS", "TVI"), -1);
}

// The expected files are written from groups 5 and 9 alone, as if group 2 had not existed. Erasing
// group 2 and compacting must give the same bytes in both files, in either generation.
TEST_F(MaintenanceTest, CompactionKeepsTheListedGroupsBackToBack) {
  for (bool versioned : {true, false}) {
    SCOPED_TRACE(versioned ? "versioned" : "first generation");
    if (!versioned) writeFile(defPath(), "MeasPeriodStart\r\n0\r\n" + std::string(kSection));
    // Stored in the data file as keys 5, 2, 9; key 2 is then erased.
    std::string g5 = group(5, {{1000, 0}, {1010, 7}}), g2 = group(2, {{2000, 0}}),
                g9 = group(9, {{3000, 0}, {3010, 0}, {3020, 0}});
    measurement_fixture("batch", "[" + spec("meas", {g5, g2, g9}, versioned) + ", " +
                                     spec("expected", {g5, g9}, versioned) + "]");
    load();
    // Taken before the erase and compared after the compaction. The erase itself leaves the data
    // file at this size.
    long long before = static_cast<long long>(readFile(kindFile("MW")).size());
    // A copy, not a pointer: the erase frees the entries, and the length is needed after it. Entry
    // 0 is group 2 although it is stored second, since the loaded entries are ordered by key.
    IndexDatEntry erased = index_.kind[6]->entries[0];
    ASSERT_EQ(erased.group, 2);
    // The group's own begin and end serve as the span. Bounds equal to the record times count as
    // inside, and the other two groups lie outside.
    ASSERT_EQ(EraseFileType(erased.begin, erased.end, 6, "MW", "MWI", &index_), 0);
    load();
    ASSERT_EQ(KomprimFileType(&index_, 6, "MW", "MWI"), 0);
    std::string data = readFile(kindFile("MW"));
    // Just the bytes of the erased group may go; a lost header region would show up here.
    EXPECT_EQ(static_cast<long long>(data.size()), before - erased.length);
    // EXPECT_TRUE over == keeps a mismatch from printing the binary contents of both files.
    EXPECT_TRUE(data == readFile(file("expected.MW"))) << "data file as the writer builds it";
    EXPECT_TRUE(readFile(kindFile("MWI")) == readFile(file("expected.MWI"))) << "index as the writer builds it";
    EXPECT_FALSE(exists(file("vlmtemp.dat")));
    EXPECT_FALSE(exists(file("vlmtemp.idx")));
    // A compaction without erased groups rewrites the same files.
    load();
    // With nothing left to drop, the second run must reproduce the first one's data byte for byte.
    ASSERT_EQ(KomprimFileType(&index_, 6, "MW", "MWI"), 0);
    EXPECT_TRUE(readFile(kindFile("MW")) == data);
  }
}

// The sizes after compaction are computed here by hand: 300 bytes of header region plus two groups
// for the data, and 55 + 2 * 28 = 111 bytes for the index. One group length serves for both groups
// because each holds a single record.
TEST_F(MaintenanceTest, SummaryShowsPresentAndNewSizes) {
  measurement_fixture("batch", "[" + spec("meas", {group(1, {{1000, 0}}), group(2, {{2000, 0}})}, true) + "]");
  load();
  long long d = readFile(kindFile("MW")).size(), i = readFile(kindFile("MWI")).size();
  long long groupLength = index_.kind[6]->entries[0].length;
  // Declining keeps the compaction from running, so the question remains the last popup and its
  // message can be read.
  cvi_test_queue_popup_answer(0, nullptr);
  ASSERT_EQ(KomprimFileType(&index_, 6, "MW", "MWI"), 0);
  std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().title, "Compact?");
  std::string expected = measurement_fixture(
      "summary", "[\"Now\", \"data\", " + std::to_string(d) + ", \"Now\", \"index\", " + std::to_string(i) +
                     ", \"After\", \"data\", " + std::to_string(300 + 2 * groupLength) + ", \"After\", \"index\", " +
                     std::to_string(55 + 2 * 28) + "]");
  EXPECT_EQ(shown.back().message, expected);
}

// Each failing case returns 0 like a success, so the test judges by the files and by the last
// title. The index loaded at the top serves all the runs, as none of them may change the files it
// describes.
TEST_F(MaintenanceTest, FailuresLeaveTheOldFiles) {
  // Stored as keys 3, 1, 2: a finished compaction would reorder them.
  measurement_fixture("batch", "[" + spec("meas", {group(3, {{3000, 0}}), group(1, {{1000, 0}}), group(2, {{2000, 0}})},
                                          true) +
                                   "]");
  std::string data = readFile(kindFile("MW")), index = readFile(kindFile("MWI"));
  // Captures by reference, so that the contents assigned to data further down become the new
  // expected ones.
  auto unchanged = [&](const char *what) {
    EXPECT_TRUE(readFile(kindFile("MW")) == data) << what;
    EXPECT_TRUE(readFile(kindFile("MWI")) == index) << what;
    EXPECT_FALSE(exists(file("vlmtemp.dat"))) << what;
    EXPECT_FALSE(exists(file("vlmtemp.idx"))) << what;
  };

  // Cancel: the user presses the dialog's cancel button at its first showing.
  load();
  cvi_test_at(0, [] {
    int panel = GetActivePopup();
    void *data = nullptr;
    // Reads the dialog's data from the active popup and posts nothing if there is no popup or it
    // carries none. The cast relies on that popup being the progress dialog.
    if (panel > 0 && GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) >= 0 && data)
      cvi_input_post(panel, static_cast<ProgressTextDialogData *>(data)->cancelButton, EVENT_COMMIT, 0, 0);
  });
  ASSERT_EQ(KomprimFileType(&index_, 6, "MW", "MWI"), 0);
  unchanged("cancel");
  // A cancelled run is the user's choice and must not be reported as a failure.
  EXPECT_NE(lastTitle(), "Compact failed");

  // The old index cannot be renamed away.
  FileTypeMaintenance_SetRenameForTests([](const char *from, const char *to) {
    // Fails only when the current index is moved aside. A source name containing "vlmold" still
    // goes through, so files already moved aside can be moved back.
    return std::strstr(from, ".MWI") && !std::strstr(from, "vlmold") ? -1 : std::rename(from, to);
  });
  ASSERT_EQ(KomprimFileType(&index_, 6, "MW", "MWI"), 0);
  unchanged("failing rename of the index");
  EXPECT_EQ(lastTitle(), "Replace failed");
  // ... nor the new index put in its place.
  FileTypeMaintenance_SetRenameForTests([](const char *from, const char *to) {
    // This fails one step later, when the old files have already been moved aside. Leaving both
    // old files in place therefore takes an undo of the earlier renames.
    return std::strstr(from, "vlmtemp.idx") ? -1 : std::rename(from, to);
  });
  ASSERT_EQ(KomprimFileType(&index_, 6, "MW", "MWI"), 0);
  unchanged("failing rename of the new index");
  // A leftover here would mean that the old data file was copied or abandoned rather than moved
  // back.
  EXPECT_FALSE(exists(kindFile("MW") + ".vlmold"));
  FileTypeMaintenance_SetRenameForTests(nullptr);

  // A group cut short by the end of the data file.
  std::string shorter = data.substr(0, data.size() - 3);
  writeFile(kindFile("MW"), shorter);
  // From here on the shortened file is what the failed compaction has to leave alone.
  data = shorter;
  ASSERT_EQ(KomprimFileType(&index_, 6, "MW", "MWI"), 0);
  unchanged("a group cut short");
  EXPECT_EQ(lastTitle(), "Compact failed");
}

}  // namespace
