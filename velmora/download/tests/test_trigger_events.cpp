// The CUT collection against the fake recorder (its get_trigger_record_data
// reply in the recorder's own lines), read back with Python's struct by the
// published layout; the three-phase merge and the interruption length on
// event lists of their own.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "download/appendix.h"
#include "download/cv1_get_cu_records.h"
#include "download/event_records.h"
#include "download/index_files.h"
#include "download_fixture.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"
#include "evaluation/time_base_offset.h"
#include "evaluation/var_reader.h"
#include "shell/velmora_main.h"
#include "xml/tests/xml_check.h"

namespace {

// One event as a reply reports it: it begins at bs seconds and bns nanoseconds and ends at es and
// ens, and value is text because it goes into the XML unchanged. The number packs the phase from
// bit 16 upward and the kind as a character in the low byte, so 0x10055 is phase 1 of kind 'U'
// (0x55).
struct Event {
  unsigned number;
  const char *value;
  unsigned flags, bs, bns, es, ens;
};

// The id is the entity's position in the collection and is independent of the event's number. One
// test cuts the value element out by its exact text, so the tags and their contents must stay on
// one line without blanks between them.
std::string entity(int id, const Event &e) {
  return "        <entity id='" + std::to_string(id) + "'>\n          <number>" + std::to_string(e.number) +
         "</number>\n          <value>" + e.value + "</value>\n          <flags>" + std::to_string(e.flags) +
         "</flags>\n          <time>\n            <begin>\n              <seconds>" + std::to_string(e.bs) +
         "</seconds>\n              <nanoseconds>" + std::to_string(e.bns) +
         "</nanoseconds>\n            </begin>\n            <end>\n              <seconds>" + std::to_string(e.es) +
         "</seconds>\n              <nanoseconds>" + std::to_string(e.ens) +
         "</nanoseconds>\n            </end>\n          </time>\n        </entity>\n";
}

std::string trigger_reply(const std::vector<Event> &events) {
  std::string body;
  // Ids run from 0 in list order, so a test that inserts further entities continues with the next
  // free id. An empty list gives a well-formed reply whose collection has a name but no entity.
  for (size_t i = 0; i < events.size(); i++) body += entity(static_cast<int>(i), events[i]);
  return "<?xml version='1.0'?>\n<command_set_result>\n  <command type='get_trigger_record_data'>\n    <result>\n"
         "      <measurement>\n        <name>abc</name>\n        <version>1</version>\n      </measurement>\n"
         "      <collection id='0'>\n        <name>CUT</name>\n" +
         body + "      </collection>\n    </result>\n  </command>\n</command_set_result>\n";
}

// The tests share one path: build() scripts the reply, has the index and data files written under
// the short name ABC and returns a script's text listing of both, from which lines() picks the
// rows to compare. Expected offsets are written in terms of appendixLength(), so they don't depend
// on the appendix's wording.
class TriggerEventsTest : public DownloadTest {
 protected:
  // Builds the CUT files of "ABC" from the reply; the Python reading of both.
  std::string build(const std::string &reply, int expected = 1) {
    // The answer must be scripted before the call below, which is what sends the request to the
    // fake recorder.
    recorder_->script(answer({reply}));
    FILE *index = nullptr;
    // EXPECT is used because an ASSERT can't return from a function with a string result. A failed
    // build leaves index null and gives an empty listing, in which lines() finds nothing.
    EXPECT_EQ(get_cu_index_records("ABC", &index), expected);
    if (!index) return "";
    // The index is handed over open and positioned at its start, ready to be read; closing it is
    // the caller's job.
    EXPECT_EQ(std::ftell(index), 0L);
    std::fclose(index);
    return run_python("../../download/tests/event_files.py",
                      "cut " + shell_quote(path("xci")) + " " + shell_quote(path("xct")));
  }
  std::string path(const char *ext) {
    char p[512];
    get_index_file_name(p, sizeof p, "ABC", ext);
    return p;
  }
  int appendixLength() {
    // The settings are copied first, so the appendix length is filled into the local copy and not
    // into the collection's shared entry.
    ReconstructSettings s = *reconstruct_settings_of(kCollectionCUT);
    EXPECT_EQ(retrieve_appendix_settings(&s), 1);
    return s.appendix_length;
  }
  static std::vector<std::string> lines(const std::string &text, const char *prefix) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // Without a final newline end is npos; the huge count is then cut by substr to the rest of
      // the text, and the step below moves to the end so that the loop stops.
      std::string line = text.substr(at, end - at);
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
  }
};

TEST_F(TriggerEventsTest, ThreeSwellsOfOneDisturbanceBecomeOneThreePhaseEventInTheirGroup) {
  ActiveDefName.known = 0;
  // Phases 1, 2, 3 beginning 100.0, 100.2, 100.4 s, ending 101.0, 101.5, 100.9 s.
  std::string out = build(trigger_reply({{0x10055, "250", 1, 100, 0, 101, 0},
                                         {0x20055, "260", 2, 100, 200000000, 101, 500000000},
                                         {0x30055, "255", 4, 100, 400000000, 100, 900000000}}));
  const int a = appendixLength();
  // The end is the latest of the events' ends, 101.5 s, with the half second stored as 2147483647.
  // The group starts behind the 55-byte header and the appendix. Its 149 bytes are 9 for the group
  // and 35 for each of four events: 9 + 4 x 35 = 149.
  EXPECT_EQ(lines(out, "index "),
            std::vector<std::string>({"index 100 100 0 101 2147483647 " + std::to_string(55 + a) + " 149"}));
  // Three events were sent but four are stored. The added 'V' of phase 33 spans 100.0 to 101.5 s,
  // takes the largest value, 260, and joins the flags 1, 2 and 4 to 7. It stands second because it
  // shares its begin with phase 1, ahead of the later phases.
  EXPECT_EQ(lines(out, "group "), std::vector<std::string>({"group 100 64 4 100 bytes 149"}));
  // 0.2 s and 0.4 s as the old files' fractions: trunc(ns / 1e9 / 2.328306437e-10).
  EXPECT_EQ(lines(out, "event "), std::vector<std::string>({
                                      "event U 1 100 0 101 0 250.0 1 same-end 64",
                                      "event V 33 100 0 101 2147483647 260.0 7 same-end 64",
                                      "event U 2 100 858993459 101 2147483647 260.0 2 same-end 64",
                                      "event U 3 100 1717986918 100 3865470565 255.0 4 same-end 64",
                                  }));
  // The first word of the data file is the offset of the first group, the same number the index
  // gives for it.
  EXPECT_EQ(lines(out, "data-first-word"), std::vector<std::string>({"data-first-word " + std::to_string(55 + a)}));
  EXPECT_EQ(lines(out, "size"), std::vector<std::string>({"size " + std::to_string(55 + a + 149)}));
  // The appendix is the CUT section behind CR LF, at 55.
  std::string data = readAll(path("xct"));
  std::vector<char> appendix(static_cast<size_t>(a));
  ASSERT_EQ(retrieve_appendix(reconstruct_settings_of(kCollectionCUT), appendix.data(), a), 1);
  EXPECT_EQ(data.substr(55, static_cast<size_t>(a)), std::string(appendix.data(), appendix.size()));
  EXPECT_EQ(data.substr(55, 15), "\r\n[AppendixCUT]");
  // The data file is served as the kind-30 file of the same short name.
  FILE *served = nullptr;
  ASSERT_EQ(get_cu_data_records("ABC", &served), 1);
  std::fclose(served);
}

// The CUT files, copied to disk under a measurement's names, read with the
// event list's twenty-name request: the events' fields and times come back,
// the four sensor names the CUT layout lacks stay null.
TEST_F(TriggerEventsTest, TheBuiltFilesReadBackThroughTheEventRequest) {
  ActiveDefName.known = 0;
  build(trigger_reply({{0x10055, "250", 1, 100, 0, 101, 0},
                       {0x20055, "260", 2, 100, 200000000, 101, 500000000},
                       {0x30055, "255", 4, 100, 400000000, 100, 900000000}}));
  writeFile(file("meas.CUT"), readAll(path("xct")));
  writeFile(file("meas.CUI"), readAll(path("xci")));
  // Both tables are indexed by file kind. Only entry 4, the event kind used in the calls below,
  // gets a tag; the others stay empty strings.
  char dataTags[kFileTypeKinds][kFileTypeTagSize] = {};
  char indexTags[kFileTypeKinds][kFileTypeTagSize] = {};
  std::strcpy(dataTags[4], "CUT");
  std::strcpy(indexTags[4], "CUI");
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("meas.def").c_str());
  IndexDat index{};
  // The chooser is given addresses of locals here, which is why the end of the test calls it again
  // with nulls before they go out of scope.
  FileTypeChooser_SetCurrent(dataTags, &index, g_DefFileName);
  ASSERT_EQ(GetTimeInfo(&index, g_DefFileName, 0, indexTags, 4, 1), 0);
  ASSERT_NE(index.kind[4], nullptr);
  const char *names =
      "Sensor_Id Sensor_Id Sensor_Id ac_offset ac_offset ac_offset dc_offset dc_offset dc_offset gain gain gain time "
      "timelo begintime begintimelw eventid channelnr eventvalue eventstatus32";
  unsigned short channels[77];
  // The first twelve names are four sensor names asked three times each, so their channels cycle
  // 1, 2, 3. The remaining names ask for channel 1, yet events of channels 33, 2 and 3 come back
  // too: the channel doesn't filter events.
  for (int i = 0; i < 77; i++) channels[i] = static_cast<unsigned short>(i < 12 ? i % 3 + 1 : 1);
  void *results[77] = {};
  int records = 0;
  char version[kVersionTextSize];
  // The result counts the names handled, including the twelve that yield no buffer, while records
  // receives the number of events. The time range from 0 to the largest 32-bit second takes in the
  // whole list.
  ASSERT_EQ(fgetvarname(&index, names, channels, results, 0.0, 4294967295.0, 4, &records, kVarReadWindow, version), 20);
  ASSERT_EQ(records, 4);
  for (int i = 0; i < 12; i++) EXPECT_EQ(results[i], nullptr) << "sensor name " << i;
  // As the independent reading of the files lists them (event kind, phase,
  // begin, end, value, flags).
  struct Expected {
    unsigned char id, channel;
    unsigned bs, bf, es, ef;
    float value;
    unsigned status;
  } expected[] = {
      {0x55, 1, 100, 0, 101, 0, 250.0f, 1},
      {0x56, 33, 100, 0, 101, 2147483647u, 260.0f, 7},
      {0x55, 2, 100, 858993459u, 101, 2147483647u, 260.0f, 2},
      {0x55, 3, 100, 1717986918u, 100, 3865470565u, 255.0f, 4},
  };
  // The result buffers are parallel arrays in the order of the names, with one element per event
  // and an element type that depends on the name. The names time and timelo, at 12 and 13, give
  // the event's end; its begin is at 14 and 15.
  for (int r = 0; r < 4; r++) {
    SCOPED_TRACE(r);
    const Expected &e = expected[r];
    EXPECT_EQ(static_cast<unsigned *>(results[12])[r], e.es);
    EXPECT_EQ(static_cast<unsigned *>(results[13])[r], e.ef);
    EXPECT_EQ(static_cast<unsigned *>(results[14])[r], e.bs);
    EXPECT_EQ(static_cast<unsigned *>(results[15])[r], e.bf);
    EXPECT_EQ(static_cast<unsigned char *>(results[16])[r], e.id);
    EXPECT_EQ(static_cast<unsigned char *>(results[17])[r], e.channel);
    EXPECT_EQ(static_cast<float *>(results[18])[r], e.value);
    EXPECT_EQ(static_cast<unsigned *>(results[19])[r], e.status);
  }
  // A window of the last event's end second alone selects it by its time.
  for (void *&b : results) std::free(b), b = nullptr;
  // The stored fraction 3865470565 is 0.9 s, so the window is 100.9 s give or take 0.01. The other
  // ends, 101.0 and 101.5, lie outside it. The window's seconds go through UncTime_ToCalendar,
  // whereas the seconds returned above are compared unconverted.
  const double end = static_cast<double>(UncTime_ToCalendar(100)) + 3865470565u * 2.328306437e-10;
  ASSERT_EQ(fgetvarname(&index, names, channels, results, end - 0.01, end + 0.01, 4, &records, kVarReadWindow,
                        version),
            20);
  EXPECT_EQ(records, 1);
  ASSERT_NE(results[19], nullptr);
  // Flags of 4 identify the phase 3 event, the one ending at 100.9 s.
  EXPECT_EQ(static_cast<unsigned *>(results[19])[0], 4u);
  for (void *&b : results) std::free(b), b = nullptr;
  free_index_dat(&index);
  FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
  g_DefFileName[0] = '\0';
}

TEST_F(TriggerEventsTest, GroupsFollowEachOtherFromBehindTheAppendix) {
  // One event at 100 s, three at 200 s (one a dip that stays alone in its
  // system; events of other kinds pass through).
  std::string out = build(trigger_reply({{0x10058, "1", 0, 100, 0, 100, 500000000},
                                         {0x10058, "2", 0, 200, 0, 201, 0},
                                         {0x20058, "3", 0, 200, 100, 202, 0},
                                         {0x30058, "4", 0, 200, 200, 200, 900000000}}));
  const int a = appendixLength();
  // The groups have 9 + 35 = 44 and 9 + 3 x 35 = 114 bytes, and the second starts where the first
  // ends. Its end time is 202, from its second event, although its last event ends earlier, at
  // 200.9 s.
  EXPECT_EQ(lines(out, "index "),
            std::vector<std::string>({"index 100 100 0 100 2147483647 " + std::to_string(55 + a) + " 44",
                                      "index 200 200 0 202 0 " + std::to_string(55 + a + 44) + " 114"}));
  // All four events are of kind 0x58, 'X', which the merge leaves alone, so the counts 1 and 3 are
  // those sent, with no system event added.
  EXPECT_EQ(lines(out, "group "), std::vector<std::string>({"group 100 64 1 100 bytes 44", "group 200 64 3 200 bytes 114"}));
}

TEST_F(TriggerEventsTest, RepliesWithoutWholeEventsBuildNothingOrEndTheList) {
  // No entity at all: no files.
  build(trigger_reply({}), 0);
  EXPECT_FALSE(std::filesystem::exists(path("xci")));
  EXPECT_FALSE(std::filesystem::exists(path("xct")));
  // An entity without its value ends the list there: the value of the
  // entity after it is not taken for it, and the complete ones after it
  // are not read.
  std::string broken = entity(1, {0x10058, "7", 0, 200, 0, 201, 0});
  // The 16 characters are the whole value element, 7 for the opening tag, 1 for the digit and 8
  // for the closing tag; the rest of the entity stays intact.
  broken.replace(broken.find("<value>7</value>"), 16, "");
  std::string reply = trigger_reply({{0x10058, "5", 0, 100, 0, 101, 0}});
  // The insertion goes right before the collection's closing tag, giving the order complete,
  // broken, complete. The build still succeeds with the one event read before the break.
  reply.insert(reply.find("      </collection>"), broken + entity(2, {0x10058, "9", 0, 300, 0, 301, 0}));
  std::string out = build(reply);
  EXPECT_EQ(lines(out, "event "), std::vector<std::string>({"event X 1 100 0 101 0 5.0 0 same-end 64"}));
}

TEST_F(TriggerEventsTest, AnAppendixThatCannotBeHadFailsTheBuildAndLeavesNoFiles) {
  CutRecords_FailAppendixAllocationForTests(1);
  build(trigger_reply({{0x10058, "5", 0, 100, 0, 101, 0}}), 0);
  // The switch outlives the call, so it is reset at once. This line is reached even when the
  // build's checks fail, because build() uses EXPECT.
  CutRecords_FailAppendixAllocationForTests(0);
  EXPECT_FALSE(std::filesystem::exists(path("xci")));
  EXPECT_FALSE(std::filesystem::exists(path("xct")));
}

TEST_F(TriggerEventsTest, TheRequestAsksAllCutEventsOfTheMeasurementAndAlCleanRemovesTheFiles) {
  build(trigger_reply({{0x10058, "5", 0, 100, 0, 101, 0}}));
  ASSERT_TRUE(recorder_->waitForConnections(1));
  // Trailing zero bytes are stripped from the request before it is checked, since they are not
  // part of an XML document.
  std::string doc = recorder_->connections()[0].request;
  while (!doc.empty() && doc.back() == '\0') doc.pop_back();
  EXPECT_EQ(xmllint_complaints(doc), "");
  // XPath's string() of a missing node is empty, so a missing element shows up as a mismatch with
  // the expected text.
  auto x = [&](const std::string &p) { return xmllint_xpath(doc, "string(" + p + ")"); };
  EXPECT_EQ(x("/command_set/description"), "CorvanP1: GETTRIGGERRECORDDATA");
  EXPECT_EQ(x("/command_set/command/@type"), "get_trigger_record_data");
  EXPECT_EQ(x("/command_set/command/description"), "Measurement command that reads events data");
  EXPECT_EQ(x("/command_set/command/measurement/name"), "ABC");
  EXPECT_EQ(x("/command_set/command/measurement/version"), "1");
  EXPECT_EQ(x("/command_set/command/collection/@id"), "0");
  EXPECT_EQ(x("/command_set/command/collection/name"), "CUT");
  EXPECT_EQ(x("/command_set/command/collection/time/begin/seconds"), "0");
  EXPECT_EQ(x("/command_set/command/collection/time/end/nanoseconds"), "0");
  std::string line = "ALCLEAN ABC.def INDEX_TEMP_FILES";
  int count = static_cast<int>(line.size());
  ASSERT_EQ(process_second_level_protocol(&line[0], &count), 0);
  EXPECT_FALSE(std::filesystem::exists(path("xci")));
  EXPECT_FALSE(std::filesystem::exists(path("xct")));
}

// ---- the merge on lists of its own

EventRecord ev(char kind, int phase, double begin, double end, float value, unsigned flags = 0) {
  // Fractions here are exact units of 2^-32 s, so half a second is 2147483648, not the 2147483647
  // that the conversion from a reply's nanoseconds gives.
  auto split = [](double t, std::uint32_t *s, std::uint32_t *f) {
    *s = static_cast<std::uint32_t>(t);
    *f = static_cast<std::uint32_t>((t - *s) * 4294967296.0);
  };
  EventRecord r{};
  // The same packing as in the replies: 'U' on phase 1 gives 0x10055. The kind is made unsigned
  // first so that a negative char could not spread into the phase bits.
  r.number = (static_cast<unsigned>(phase) << 16) | static_cast<unsigned char>(kind);
  r.kind = static_cast<std::uint8_t>(kind);
  r.phase = static_cast<std::uint8_t>(phase);
  r.value = value;
  r.flags = flags;
  split(begin, &r.begin_seconds, &r.begin_fraction);
  split(end, &r.end_seconds, &r.end_fraction);
  return r;
}

std::string describe(const EventRecordList &list) {
  std::string s;
  for (int i = 0; i < list.count; i++) {
    const EventRecord &r = list.records[i];
    char text[96];
    // The ten digits after the point are the raw 32-bit fraction, not decimals: 100.2147483648
    // means 100.5 s. A record needs at most about 60 characters, which fits the buffer.
    std::snprintf(text, sizeof text, "%c%d@%u.%010u-%u.%010u=%g;", r.kind, r.phase, r.begin_seconds, r.begin_fraction,
                  r.end_seconds, r.end_fraction, static_cast<double>(r.value));
    s += text;
  }
  return s;
}

std::string merged(const std::vector<EventRecord> &events) {
  EventRecordList list{};
  for (const auto &e : events) {
    // The capacity check comes before the write because the list starts without storage and the
    // index to be written must already exist.
    EXPECT_EQ(check_event_record_index(&list, list.count), 1);
    list.records[list.count++] = e;
  }
  three_phase_postprocessing(&list);
  std::string s = describe(list);
  free_event_record_list(&list);
  return s;
}

// The tests change the global measurement's known flag and interruption limit, so it is saved
// whole and put back for whatever runs next.
class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ActiveDefName; }
  void TearDown() override { ActiveDefName = saved_; }
  ActiveMeasurement saved_;
};

TEST_F(MergeTest, OverlapRulesOfTheVoltageAndInterruptionMerges) {
  ActiveDefName.known = 0;
  // One unit of the stored fraction. Added to 101 it is still exact in a double, so the begin is
  // 101 s and fraction 1, the smallest step past the open event's end.
  const double tick = 1.0 / 4294967296.0;
  // The expected strings show the merge's rules. A merged event reaches from the earliest begin to
  // the latest end and follows the events that share its begin. 'U' gives 'V' with the largest
  // value, 'E' gives 'F' with the smallest. System 1 is stored as phase 33 and system 2 as 34: in
  // the phase 4 and 5 case, phases 4 and 1 give 33 with value 3, and phase 5 alone gives 34 with
  // value 2.
  struct Case {
    const char *name;
    std::vector<EventRecord> events;
    std::string expected;
  } cases[] = {
      {"a U beginning at the open event's end joins it",
       {ev('U', 1, 100, 101, 250), ev('U', 2, 101, 102, 240)},
       "U1@100.0000000000-101.0000000000=250;V33@100.0000000000-102.0000000000=250;U2@101.0000000000-102.0000000000=240;"},
      {"one beginning a fraction later opens a new V",
       {ev('U', 1, 100, 101, 250), ev('U', 2, 101 + tick, 102, 240)},
       "U1@100.0000000000-101.0000000000=250;V33@100.0000000000-101.0000000000=250;"
       "U2@101.0000000001-102.0000000000=240;V33@101.0000000001-102.0000000000=240;"},
      {"E events keep the smallest value",
       {ev('E', 1, 100, 101, 120), ev('E', 2, 100.5, 101, 110), ev('E', 3, 100.6, 101, 115)},
       "E1@100.0000000000-101.0000000000=120;F33@100.0000000000-101.0000000000=110;"
       "E2@100.2147483648-101.0000000000=110;E3@100.2576980377-101.0000000000=115;"},
      {"K and L of one system merge into one interruption with the smallest value",
       {ev('K', 1, 100, 110, 3), ev('L', 2, 105, 300, 2)},
       "K1@100.0000000000-110.0000000000=3;M33@100.0000000000-300.0000000000=2;L2@105.0000000000-300.0000000000=2;"},
      {"phases 5 to 7 form system 2, phase 4 joins system 1",
       {ev('U', 4, 100, 101, 1), ev('U', 5, 100, 101, 2), ev('U', 1, 100.5, 101, 3)},
       "U4@100.0000000000-101.0000000000=1;U5@100.0000000000-101.0000000000=2;V33@100.0000000000-101.0000000000=3;"
       "V34@100.0000000000-101.0000000000=2;U1@100.2147483648-101.0000000000=3;"},
      {"system-2 events alone are still sorted in",
       {ev('U', 6, 100, 101, 2), ev('X', 1, 100.5, 101, 9)},
       "U6@100.0000000000-101.0000000000=2;V34@100.0000000000-101.0000000000=2;X1@100.2147483648-101.0000000000=9;"},
  };
  for (const auto &c : cases) EXPECT_EQ(merged(c.events), c.expected) << c.name;
}

TEST_F(MergeTest, InterruptionsAreShortOrLongByTheMeasurementsLimit) {
  struct Case {
    int known;
    EventRecord event;
    char expected;
  } cases[] = {
      {1, ev('M', 33, 100, 280, 1), 'M'},    // exactly 180 s
      {1, ev('M', 33, 100, 280.5, 1), 'N'},  // 180.5 s
      {1, ev('L', 1, 100, 110, 1), 'K'},     // a per-phase L of 10 s
      {1, ev('K', 1, 100, 400, 1), 'L'},
      {1, ev('U', 1, 100, 400, 1), 'U'},     // not an interruption
      {0, ev('N', 33, 100, 400, 1), 'N'},    // nothing while no measurement is known
  };
  for (const auto &c : cases) {
    ActiveDefName.known = c.known;
    ActiveDefName.shortInterruptionLimit = 180;
    // The check rewrites the kind in place, so it works on a copy and the failure message can
    // still show the original kind.
    EventRecord e = c.event;
    check_interrupt_event_length(&e);
    EXPECT_EQ(static_cast<char>(e.kind), c.expected) << static_cast<char>(c.event.kind);
  }
  // The merge stores its interruption as M and then checks it; with the
  // known flag clear it stays M whatever its length.
  ActiveDefName.known = 0;
  EXPECT_NE(merged({ev('L', 1, 100, 500, 1), ev('L', 2, 101, 600, 1)}).find("M33@100.0000000000-600"),
            std::string::npos);
  ActiveDefName.known = 1;
  // The limit of 180 s set in the loop still holds. The merged interruption lasts from 100 to 600
  // s, 500 s in all, so it turns from 'M' into 'N'.
  EXPECT_NE(merged({ev('L', 1, 100, 500, 1), ev('L', 2, 101, 600, 1)}).find("N33@100.0000000000-600"),
            std::string::npos);
}

TEST(EventList, GrowsByAThousandAndEveryNewRecordStartsZeroed) {
  EventRecordList list{};
  ASSERT_EQ(check_event_record_index(&list, 0), 1);
  EXPECT_EQ(list.capacity, 1000);
  ASSERT_EQ(check_event_record_index(&list, 998), 1);
  EXPECT_EQ(list.capacity, 1000);
  std::memset(list.records, 0xAB, sizeof(EventRecord) * 1000);
  // Growth comes one index early: 999 would still fit a capacity of 1000, but asking for it
  // already adds the next thousand, whereas 998 did not.
  ASSERT_EQ(check_event_record_index(&list, 999), 1);
  EXPECT_EQ(list.capacity, 2000);
  const EventRecord zero{};
  // The old records were filled with 0xAB beforehand, so the comparison starts at 1000, the first
  // record that the growth added.
  for (int i = 1000; i < 2000; i++) ASSERT_EQ(std::memcmp(&list.records[i], &zero, sizeof zero), 0) << i;
  free_event_record_list(&list);
}

}  // namespace
