// The index download against the fake recorder: which records of the list
// become index records, their times and offsets, the header, and the
// request itself.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "download/appendix.h"
#include "download/collection_adapters.h"
#include "download/index_download.h"
#include "download_fixture.h"
#include "xml/tests/xml_check.h"

namespace {

// Values for one listed record: bs and bns fill its begin, es and ens its end, in seconds and
// nanoseconds. The reserved number comes back as the group of the index record.
struct Listed {
  unsigned reserved, size, bs, bns, es, ens;
};

// One record in the recorder's own lines.
std::string record(int id, const Listed &l) {
  // BrokenRecordsAreLeftOutAndTheRestKept cuts pieces out of this text by exact match, including
  // the blanks before the reserved tag, so a change of layout here must be made there too.
  return "          <record id='" + std::to_string(id) + "'>\n            <reserved>" + std::to_string(l.reserved) +
         "</reserved>\n            <size>" + std::to_string(l.size) + "</size>\n            <time>\n" +
         "              <begin>\n                <seconds>" + std::to_string(l.bs) +
         "</seconds>\n                <nanoseconds>" + std::to_string(l.bns) +
         "</nanoseconds>\n              </begin>\n              <end>\n                <seconds>" +
         std::to_string(l.es) + "</seconds>\n                <nanoseconds>" + std::to_string(l.ens) +
         "</nanoseconds>\n              </end>\n            </time>\n          </record>\n";
}

// Wraps the records in a complete reply. An empty text gives a valid list without records, which
// the failure test uses.
std::string list_reply(const std::string &records) {
  return "<?xml version='1.0'?>\n<command_set_result>\n  <command type='get_capability_record_list'>\n    <result>\n"
         "      <success/>\n      <measurement>\n        <name>abc</name>\n        <version>1</version>\n"
         "      </measurement>\n      <collection id='0'>\n        <name>MW</name>\n"
         "        <entity id='0' number='1'>\n" +
         records + "        </entity>\n      </collection>\n    </result>\n  </command>\n</command_set_result>\n";
}

class IndexDownloadTest : public DownloadTest {
 protected:
  // Runs the MW index download of "ABC" against the reply; the index file.
  std::string download(const std::string &reply, int expected = 1) {
    // The reply has to be queued before the download asks for it.
    recorder_->script(answer({reply}));
    FILE *index = nullptr;
    EXPECT_EQ(get_mw_index_records("ABC", &index), expected);
    // Closing first brings buffered bytes to disk, because the file is then read again by its
    // name. A failed download may leave the pointer null.
    if (index) std::fclose(index);
    return readAll(indexPath("xmw"));
  }
  std::string indexPath(const char *ext) {
    char path[512];
    get_index_file_name(path, sizeof path, "ABC", ext);
    return path;
  }
  static std::vector<IndexRecord> records(const std::string &file) {
    // A 55-byte header comes before records of 28 bytes, so a file of 111 bytes holds (111 - 55) /
    // 28 = 2 of them. The copy below relies on IndexRecord being exactly 28 bytes.
    std::vector<IndexRecord> r((file.size() - 55) / 28);
    if (!r.empty()) std::memcpy(r.data(), file.data() + 55, r.size() * 28);
    return r;
  }
};

TEST_F(IndexDownloadTest, OnlyWholeRecordsOfTheListBecomeIndexRecords) {
  const Listed a{7, 2, 1000, 0, 1006, 0}, b{8, 3, 2000, 0, 2009, 0}, c{9, 1, 3000, 0, 3003, 0};
  // Record 2 is missing: record 3 is not reached.
  std::string file = download(list_reply(record(0, a) + record(1, b) + record(3, c)));
  auto r = records(file);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].group, 7u);
  EXPECT_EQ(r[1].group, 8u);
  ReconstructSettings *mw = reconstruct_settings_of(kCollectionMW);
  int h = mw->group_header_length, rl = mw->record_length;
  // The first group's data begins after the 55 header bytes and the appendix, and each further
  // group follows directly on the one before.
  EXPECT_EQ(r[0].data_offset, static_cast<unsigned>(55 + mw->appendix_length));
  // A group takes its header, one record length for each unit of the listed size, and 4 more
  // bytes. Size 2 therefore gives h + 2 * rl + 4.
  EXPECT_EQ(r[0].group_length, static_cast<unsigned>(h + 2 * rl + 4));
  EXPECT_EQ(r[1].data_offset, r[0].data_offset + r[0].group_length);
  EXPECT_EQ(r[1].group_length, static_cast<unsigned>(h + 3 * rl + 4));
}

TEST_F(IndexDownloadTest, BrokenRecordsAreLeftOutAndTheRestKept) {
  const Listed good{1, 1, 5000, 0, 5003, 0};
  // Four records follow the pattern of the good one, and the first three are damaged in different
  // ways. A damaged record still stands under its id, so the walk goes on to record 4, whereas a
  // missing id ends it.
  std::string lacksDigits = record(1, good);
  lacksDigits.replace(lacksDigits.find("<size>1"), 7, "<size>x");
  std::string reservedAfter = record(2, {2, 1, 6000, 0, 6003, 0});
  // Moves the reserved line from inside record 2 to behind its closing tag, so the value is in the
  // reply but no longer in the record.
  size_t at = reservedAfter.find("            <reserved>");
  std::string reservedLine = reservedAfter.substr(at, reservedAfter.find('\n', at) + 1 - at);
  reservedAfter.erase(at, reservedLine.size());
  reservedAfter += reservedLine;
  std::string noBeginSeconds = record(3, {3, 1, 7000, 0, 7003, 0});
  // The 23 characters are the whole seconds element of the begin. Its nanoseconds stay, so the
  // begin is present but incomplete.
  noBeginSeconds.replace(noBeginSeconds.find("<seconds>7000</seconds>"), 23, "");
  std::string next = record(4, {4, 1, 8000, 0, 8003, 0});
  auto r = records(download(list_reply(record(0, good) + lacksDigits + reservedAfter + noBeginSeconds + next)));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].group, 1u);
  EXPECT_EQ(r[1].group, 4u);
  EXPECT_EQ(r[1].begin_seconds, 7997u);  // its own begin, not the record before's
}

TEST_F(IndexDownloadTest, BeginsMoveBackOneIntervalOrToTheEndBefore) {
  // The settings are shared, so the interval is set here to keep the expected times independent of
  // what they held before.
  reconstruct_settings_of(kCollectionMW)->record_interval = 3;
  ActiveDefName.known = 0;
  std::string file = download(list_reply(record(0, {1, 1, 100, 0, 103, 500000000})));
  auto r = records(file);
  ASSERT_EQ(r.size(), 1u);
  // 100 s less the interval of 3 s is 97 s, and one nanosecond is added.
  EXPECT_EQ(r[0].begin_seconds, 97u);
  // Fractions count in steps of 1/2^32 s, so 1 ns is about 4.29 and is cut to 4. The half second
  // of the end becomes 2147483647 in the same way.
  EXPECT_EQ(r[0].begin_fraction, 4u);  // 1 ns
  EXPECT_EQ(r[0].end_fraction, 2147483647u);
  std::string window = readAll(indexPath("ymw"));
  ASSERT_EQ(window.size(), 55u + 28u);
  GroupWindowRecord w;
  std::memcpy(&w, window.data() + 55, 28);
  // The request window reaches back 1.2 intervals: 100 - 3.6 = 96.4 s, plus 1 ns. The begin as the
  // recorder listed it is kept beside it.
  EXPECT_EQ(w.request_seconds, 96u);
  EXPECT_EQ(w.request_nanoseconds, 400000001u);
  EXPECT_EQ(w.listed_seconds, 100u);
}

// The window W starts 1.2 intervals before the begin, here at 96.4 s. A previous record ending
// strictly between W and the begin sets both times to its end plus 1 ns, so 99.5 gives
// 99.500000001. An end on either border counts as outside, and the usual 97 s and 96.4 s apply,
// again plus 1 ns.
TEST(IndexTimes, PredecessorsInsideTheWindowOnly) {
  ReconstructSettings s{};
  s.record_interval = 3;
  struct Case {
    std::uint32_t es, ens;
    std::uint32_t beginS, beginNs, requestS, requestNs;
  } cases[] = {
      {99, 500000000, 99, 500000001, 99, 500000001},  // ends in the window
      {96, 400000000, 97, 1, 96, 400000001},          // exactly at W
      {100, 0, 97, 1, 96, 400000001},                 // exactly at the begin
  };
  for (const auto &c : cases) {
    // Entry 0 serves as the predecessor, and entry 1, beginning at 100 s, is the one whose times
    // are checked.
    RecordListEntry listed[2] = {{1, 90, 0, c.es, c.ens, 0, 0}, {2, 100, 0, 110, 0, 0, 0}};
    GroupWindowRecord windows[2] = {};
    adjust_index_times(listed, windows, 1, 2, &s);
    EXPECT_EQ(listed[1].begin_seconds, c.beginS);
    EXPECT_EQ(listed[1].begin_nanoseconds, c.beginNs);
    EXPECT_EQ(windows[1].request_seconds, c.requestS);
    EXPECT_EQ(windows[1].request_nanoseconds, c.requestNs);
  }
  // A trigger interval of 1/10240 s: 97656 ns back, 117187 ns for the window.
  s.record_interval = 9.765625e-05;
  RecordListEntry one[1] = {{1, 100, 500000, 101, 0, 0, 0}};
  GroupWindowRecord w[1] = {};
  adjust_index_times(one, w, 0, 1, &s);
  // Without a predecessor both distances are cut to whole nanoseconds, 97656.25 to 97656 and
  // 117187.5 to 117187. The results are 402345 and 382814.
  EXPECT_EQ(one[0].begin_nanoseconds, 500000u - 97656u + 1u);
  EXPECT_EQ(w[0].request_nanoseconds, 500000u - 117187u + 1u);
}

TEST_F(IndexDownloadTest, AListPassing2GiBStopsBeforeThatRecordWithAWarning) {
  ReconstructSettings *mw = reconstruct_settings_of(kCollectionMW);
  ASSERT_EQ(retrieve_appendix_settings(mw), 1);
  // The division rounds down, so these records alone may fall short of 2 GiB by less than one
  // record. The ten records of the first group make up for that and push the total past the limit.
  unsigned huge = static_cast<unsigned>(2147483648LL / mw->record_length);
  cvi_test_clear_popups();
  auto r = records(download(list_reply(record(0, {1, 10, 100, 0, 130, 0}) + record(1, {2, huge, 200, 0, 300, 0}) +
                                       record(2, {3, 10, 400, 0, 430, 0}))));
  // Record 2 is small but comes after the one that did not fit, and it is not taken either: the
  // list ends at the limit instead of skipping one entry.
  ASSERT_EQ(r.size(), 1u);
  auto shown = warnings();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("MW"), std::string::npos);
}

TEST_F(IndexDownloadTest, TheHeaderFallsBackToTheEarliestBeginInLocalTime) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  ActiveDefName.known = 0;
  ActiveDefName.measureVersion = 0;
  // 2026-01-04 00:00:00 UTC is 01:00 in Berlin, day 3 of the year.
  std::string file = download(list_reply(record(0, {1, 1, 1767484800, 0, 1767484803, 0})));
  // The time zone is put back before the first ASSERT, which would leave the test early and pass
  // Berlin time on to later tests.
  unsetenv("TZ");
  tzset();
  ASSERT_GE(file.size(), 55u);
  IndexFileHeader h;
  std::memcpy(&h, file.data(), 55);
  EXPECT_EQ(h.length, 55u);
  EXPECT_EQ(std::string(h.version, 16), "VERSION 20050204");
  // The active measurement's version was set to 0 above, and the header carries 1 in its place.
  EXPECT_EQ(h.measure_version, 1);
  // Year, month, day, day of the year counted from 0, then hour, minute and second in local time.
  EXPECT_STREQ(h.date_text, "2026 1 4 3 1 0 0");
  // The reference is the begin as listed, not the begin moved back by an interval that the index
  // record carries.
  EXPECT_EQ(h.reference, 1767484800u);
}

std::string replyOf(const std::string &type, const std::string &inner) {
  return "<?xml version=\"1.0\"?>\n<command_set_result><command type=\"" + type + "\"><result>" + inner +
         "</result></command></command_set_result>";
}

// Numbers are written without leading zeros, so January is "1". The eight-digit version date gets
// its padding in the download.
std::string dateTime(int year, int month, int day, int hours, int minutes, int seconds) {
  return "<date><year>" + std::to_string(year) + "</year><month>" + std::to_string(month) + "</month><day>" +
         std::to_string(day) + "</day></date><time><hours>" + std::to_string(hours) + "</hours><minutes>" +
         std::to_string(minutes) + "</minutes><seconds>" + std::to_string(seconds) + "</seconds></time>";
}

TEST_F(IndexDownloadTest, TheHeaderTakesTheRecorderVersionAndClock) {
  // The version text is kept ten seconds per address text: this test alone
  // uses "127.1", and its clock starts past what an earlier run of it kept.
  static double start = 0;
  start += 1000;
  cvi_clock_advance(start);
  std::strcpy(emul_tab[1].host, "127.1");
  ActiveDefName.known = 0;
  ActiveDefName.measureVersion = 2;
  // The recorder runs one hour east of UTC; its local date is not the PC's.
  const std::string clock = replyOf("get_time", "<success/><local>" + dateTime(2026, 1, 4, 1, 0, 0) + "</local><utc>" +
                                                    dateTime(2026, 1, 4, 0, 0, 0) +
                                                    "<seconds>1767484800</seconds></utc>");
  // A firmware date of 2024, 1, 15 becomes "VERSION 20240115". When the recorder refuses the
  // device information, the built-in version text is used.
  struct Case {
    std::string version, expected;
  } cases[] = {
      {replyOf("get_device_info", "<success/><firmware><version>2.1</version><date><year>2024</year><month>1</month>"
                                  "<day>15</day></date></firmware>"),
       "VERSION 20240115"},
      {replyOf("get_device_info", "<failure>denied</failure>"), "VERSION 20050204"},
  };
  for (const auto &c : cases) {
    // The answers are queued in the order the download asks for them: the record list, the device
    // information, then the clock.
    recorder_->script(answer({list_reply(record(0, {1, 1, 1767000000, 0, 1767000003, 0}))}));
    recorder_->script(answer({c.version}));
    recorder_->script(answer({clock}));
    FILE *index = nullptr;
    ASSERT_EQ(get_mw_index_records("ABC", &index), 1);
    IndexFileHeader h;
    // The returned file stands at its start, so the header can be read without a seek.
    ASSERT_EQ(std::fread(&h, 1, sizeof h, index), sizeof h);
    std::fclose(index);
    EXPECT_EQ(h.length, 55u);
    // The text fills all 16 bytes of the field, so it is compared by length and not as a
    // terminated string.
    EXPECT_EQ(std::string(h.version, 16), c.expected);
    EXPECT_EQ(h.blank1, ' ');
    EXPECT_EQ(h.measure_version, 2);
    EXPECT_EQ(h.blank2, ' ');
    // The recorder's local date, a 0, its time; the reference is its UTC
    // clock, not the list's earliest begin.
    EXPECT_STREQ(h.date_text, "2026 1 4 0 1 0 0");
    EXPECT_EQ(h.reference, 1767484800u);
    cvi_clock_advance(11);  // past the kept version text
  }
}

TEST_F(IndexDownloadTest, TheRequestNamesMeasurementCollectionAndTimeLine) {
  std::strcpy(_auth_user, "admin");
  std::strcpy(_auth_secret, "s3cret");
  download(list_reply(record(0, {1, 1, 100, 0, 103, 0})));
  // The login is global, so it goes back to the default before an assertion can end the test.
  std::strcpy(_auth_user, _def_user);
  _auth_secret[0] = '\0';
  // The recorded request is looked at once the fake has seen the connection.
  ASSERT_TRUE(recorder_->waitForConnections(1));
  std::string doc = recorder_->connections()[0].request;
  while (!doc.empty() && doc.back() == '\0') doc.pop_back();
  // The zero bytes stripped above are not allowed in XML and would make the check complain about
  // an otherwise good document.
  EXPECT_EQ(xmllint_complaints(doc), "");
  auto x = [&](const std::string &path) { return xmllint_xpath(doc, "string(" + path + ")"); };
  EXPECT_EQ(x("/command_set/description"), "CorvanP1: GETCAPABILITYRECORDLIST");
  EXPECT_EQ(x("/command_set/user/name"), "admin");
  EXPECT_EQ(x("/command_set/command/@type"), "get_capability_record_list");
  EXPECT_EQ(x("/command_set/command/measurement/name"), "ABC");  // no active measurement: the short name
  EXPECT_EQ(x("/command_set/command/collection/name"), "MW");
  EXPECT_EQ(x("/command_set/command/collection/entity[@id='0']"), "1");
  EXPECT_EQ(x("/command_set/command/collection/time/end/seconds"), "0");
}

TEST_F(IndexDownloadTest, NoRecordMeansFailureAndNoFiles) {
  // A list without records makes the download return 0, and neither the index file nor the window
  // file may be left behind.
  download(list_reply(""), 0);
  EXPECT_FALSE(std::filesystem::exists(indexPath("xmw")));
  EXPECT_FALSE(std::filesystem::exists(indexPath("ymw")));
}

TEST_F(IndexDownloadTest, AlCleanRemovesTheIndexAndWindowFiles) {
  download(list_reply(record(0, {1, 1, 100, 0, 103, 0})));
  // Without this check, a file that was never written would pass as removed.
  ASSERT_TRUE(std::filesystem::exists(indexPath("xmw")));
  std::string line = "ALCLEAN ABC.def INDEX_TEMP_FILES";
  int count = static_cast<int>(line.size());
  // The handler takes a writable buffer and a count it can change, hence the address of the first
  // character instead of c_str().
  ASSERT_EQ(process_second_level_protocol(&line[0], &count), 0);
  EXPECT_FALSE(std::filesystem::exists(indexPath("xmw")));
  EXPECT_FALSE(std::filesystem::exists(indexPath("ymw")));
}

}  // namespace
