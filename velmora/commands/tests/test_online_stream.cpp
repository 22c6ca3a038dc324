// The online streams against the scripted fake recorder: DATAON's channels,
// inputs and answer, the registrations of TRIGNOW and TNTRIGNOW, the
// releases, and the standard reply reading. Every answer text is one the
// online display reads.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "commands/online_stream.h"
#include "device_fixture.h"
#include "shell/tests/service_doubles.h"

namespace {

// Numbers are written without leading zeros, so the padding in an answer such as 03 05 has to come
// from the command's own formatting.
std::string dateTime(int year, int month, int day, int hours, int minutes, int seconds) {
  return "<date><year>" + std::to_string(year) + "</year><month>" + std::to_string(month) + "</month><day>" +
         std::to_string(day) + "</day></date><time><hours>" + std::to_string(hours) + "</hours><minutes>" +
         std::to_string(minutes) + "</minutes><seconds>" + std::to_string(seconds) + "</seconds></time>";
}

// 5 March 2007, 14:07:09 local, 13:07:09 UTC.
const std::string kGetTime = "<success/><local>" + dateTime(2007, 3, 5, 14, 7, 9) + "</local><utc>" +
                             dateTime(2007, 3, 5, 13, 7, 9) + "<seconds>1173100029</seconds></utc>";

// The lookups below are plain functions and cannot carry state, so a test steers them through
// these globals. SetUp restores them before each test.
std::map<std::string, std::string> g_strings;
int g_system = 0;
bool g_hasSystem = true;

// The returned pointer belongs to the map entry and is valid only until that entry is changed or
// erased. A key that is not in the map gives null, which is how a test makes a setting unreadable.
const char *definition_string(const char *key) {
  auto it = g_strings.find(key ? key : "");
  return it == g_strings.end() ? nullptr : it->second.c_str();
}

// A nonzero result means not readable and leaves the output unwritten. Only the measuring system
// key with room for exactly one value succeeds.
int definition_int(const char *key, int count, int *values) {
  if (std::strcmp(key, "Messystem") != 0 || !g_hasSystem || count != 1) return 2;
  values[0] = g_system;
  return 0;
}

// The streams and the active measurement are globals of the program, so each test begins and ends
// with them zeroed. A handle left behind would make the next test's command send a release that
// nobody scripted.
class OnlineStreamTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    emul_rt = OnlineStream{};
    emul_rtn = OnlineStream{};
    ActiveDefName = ActiveMeasurement{};
    ActiveDefName.active = 1;
    g_strings.clear();
    // The first type carries a second word, while the expected answer lists plain U1000 for it:
    // only the part before the blank is reported.
    const char *types[] = {"U1000 probe", "U1000", "U1000", "U1000", "I10", "I10", "I10", "I100"};
    // Channel numbers in the keys start at 1 and the array starts at 0, hence the n - 1.
    for (int n = 1; n <= 8; n++) g_strings["CHSensortype" + std::to_string(n)] = types[n - 1];
    g_system = 0;
    g_hasSystem = true;
    Standins_SetDefinitionStrings(definition_string);
    Standins_SetDefinitionLookup(definition_int);
  }
  void TearDown() override {
    emul_rt = OnlineStream{};
    emul_rtn = OnlineStream{};
    ActiveDefName = ActiveMeasurement{};
    DeviceTest::TearDown();
  }
  // The id given here is the position of the capability within the request, not the channel slot.
  // With slots 0 and 2 in use, ids 0 and 1 are the ones to script.
  static std::string capabilities(const std::vector<std::pair<int, std::string>> &caps) {
    std::string inner = "<success/>";
    for (const auto &c : caps)
      inner += "<capability id='" + std::to_string(c.first) + "'>" + c.second + "</capability>";
    return inner;
  }
  static std::string handle(unsigned h) { return "<success/><handle>" + std::to_string(h) + "</handle>"; }
  // The anonymous status report; the transient unit present or not.
  void scriptStatus(bool transient) {
    // The four requests are queued in the order the status report sends them. A command that needs
    // the report uses up these replies before it makes requests of its own.
    expectReply("get_time", kGetTime);
    expectReply("get_instrument_probe_data", "<module handle='0'></module>");
    expectReply("read_sensor_id", "<module handle='0'></module>");
    expectReply("get_status", std::string("<success/><cv2_application><gps><status>x</status></gps>") +
                                  "</cv2_application><transient><present>" + (transient ? "yes" : "no") +
                                  "</present></transient>");
  }
  // Only label and input are set for the named slots, and the other slots stay as they are.
  // Handles are not touched, so a test can add them before or after this call.
  void labels(OnlineStream *stream, const std::vector<int> &slots, int firstInput = 0) {
    for (int s : slots) {
      std::snprintf(stream->channels[s].label, sizeof stream->channels[s].label, "L%d", s);
      stream->channels[s].input = firstInput + s;
    }
    stream->pointstodisc = 512;
  }
  // The result has one entry per slot, with 0 where no handle is held, so a comparison also
  // catches a handle stored in the wrong slot.
  std::vector<unsigned> handles(const OnlineStream &stream) {
    std::vector<unsigned> h;
    for (const auto &c : stream.channels) h.push_back(c.handle);
    return h;
  }
};

const std::string kTypes8 = "analogchanneltype U1000 U1000 U1000 U1000 I10 I10 I10 I100";

// ---- RTDATAON

TEST_F(OnlineStreamTest, RtDataOnStoresChannelsMapsInputsAndAnswersTimeAndTypes) {
  expectReply("get_time", kGetTime);
  EXPECT_EQ(run("RTDATAON CHSensortype1 \"U1\" pointstodisc 1000 decimfactor 2"), 0);
  // 5 March is day 31 + 28 + 5 = 64 of 2007.
  EXPECT_EQ(answer(), "OK 1173100029 2007 03 05 064 14 07 09  \r\n" + kTypes8);
  // The size includes the terminating null character, one more than the visible text.
  EXPECT_EQ(reply_size, static_cast<int>(answer().size()) + 1);
  EXPECT_STREQ(emul_rt.channels[0].label, "U1");
  EXPECT_EQ(emul_rt.pointstodisc, 1000);
  // Measuring system 0 leaves a gap: slots 0 to 3 use inputs 0 to 3, and slots 4 to 7 start at
  // input 7 instead of 4.
  const int inputs[] = {0, 1, 2, 3, 7, 8, 9, 10};
  for (int i = 0; i < 8; i++) EXPECT_EQ(emul_rt.channels[i].input, inputs[i]) << i;
  for (int i = 1; i < 8; i++) EXPECT_STREQ(emul_rt.channels[i].label, "") << i;
  // A single connection for the time is enough; the channel types come from the measurement
  // definition and not from the recorder.
  EXPECT_EQ(recorder_->connectionCount(), 1);
  EXPECT_EQ(commandType(0), "get_time");
}

TEST_F(OnlineStreamTest, TheInputsFollowTheMeasuringSystem) {
  struct Case {
    bool known;
    int system;
    int inputs[8];
  } cases[] = {
      {true, 1, {0, 1, 2, 3, 7, 8, 9, 10}},   // second voltage system from input 7
      {true, 4, {0, 1, 2, 3, 7, 8, 9, 10}},   // currents from input 7
      {true, 9, {0, 1, 2, 3, 4, 5, 6, 7}},    // no such system: one input per channel
      {false, 0, {0, 1, 2, 3, 4, 5, 6, 7}},   // not readable: the same
  };
  // The command line is the same in each round, so any difference in the inputs comes from the
  // measuring system alone. An unknown or unreadable system is not an error: the answer is still
  // OK and the inputs simply run from 0 to 7.
  for (const Case &c : cases) {
    g_hasSystem = c.known;
    g_system = c.system;
    expectReply("get_time", kGetTime);
    EXPECT_EQ(run("RTDATAON CHSensortype8 \"I4\" pointstodisc 10"), 0);
    EXPECT_EQ(answer().substr(0, 3), "OK ");
    for (int i = 0; i < 8; i++) EXPECT_EQ(emul_rt.channels[i].input, c.inputs[i]) << c.system << " slot " << i;
  }
}

TEST_F(OnlineStreamTest, DataOnWithoutChannelsOrPointsAnswersNoChannels) {
  const char *lines[] = {
      "RTDATAON CHSensortype1 \"U1\" decimfactor 2",     // no point count
      "RTDATAON pointstodisc 1000",                      // no label
      "RTDATAON CHSensortype1 U pointstodisc 1000",      // a one-character label is empty
      "RTDATAON CHSensortype9 \"U9\" pointstodisc 1000", // channel 9 does not exist
      "RTDATAON CHSensortypeX \"U\" pointstodisc 1000",  // no channel number
      "RTDATAON CHSensortype1 \"U1\" pointstodisc 0",
      "RTDATAON",
  };
  for (const char *line : lines) {
    // The result 1 goes with this answer. Other refusals, such as a missing active measurement,
    // return 0 and show only in the answer text.
    EXPECT_EQ(run(line), 1) << line;
    EXPECT_EQ(answer(), "NOK NO CHANNELS") << line;
  }
  // None of the seven lines reaches the recorder, so the channels are checked before the time is
  // asked for.
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

TEST_F(OnlineStreamTest, PairsBeyondTheFieldsAreIgnoredAndLabelsCut) {
  OnlineStream s{};
  const std::string longKey = "CHSensortype2" + std::string(19, '0');  // 32 characters
  const std::string longValue = "\"" + std::string(98, 'v') + "\"";  // 100 characters
  // Pairs that must be ignored stand between good ones, so the reader has to skip an oversized key
  // or value whole. If it lost its place, keys and values would swap roles for the rest of the
  // line.
  std::string line = "RTDATAON " + longKey + " \"A\" CHSensortype3 " + longValue +
                     " CHSensortype4 \"ABCDEFGHIJKLMNOP\" pointstodisc 77 CHSensortype5 \"five\" CHSensortype6";
  // Only channels 4 and 5 get a usable label, which makes 2. The point count is read from the same
  // line but is not included in the result.
  EXPECT_EQ(online_read_channel_pairs(line.c_str(), &s, 8), 2);
  EXPECT_STREQ(s.channels[1].label, "");
  EXPECT_STREQ(s.channels[2].label, "");
  // An overlong label is cut to 11 characters and the channel still counts, while the
  // 100-character value above made its pair drop out altogether.
  EXPECT_STREQ(s.channels[3].label, "ABCDEFGHIJK");
  EXPECT_STREQ(s.channels[4].label, "five");
  EXPECT_STREQ(s.channels[5].label, "");  // a key without its value
  EXPECT_EQ(s.pointstodisc, 77);
  // The transient stream has four channels; a 31-character key still counts.
  OnlineStream t{};
  // The last argument limits the slots that may be filled. With 4, channel 5 is passed over and
  // channel 4 lands in slot 3.
  EXPECT_EQ(online_read_channel_pairs(("TNDATAON CHSensortype5 \"x5\" CHSensortype4 \"x4\" " + longKey.substr(0, 31) +
                                       " \"y\" pointstodisc 3")
                                          .c_str(),
                                      &t, 4),
            1);
  EXPECT_STREQ(t.channels[3].label, "x4");
  EXPECT_STREQ(t.channels[1].label, "");  // "y" is one character
}

TEST_F(OnlineStreamTest, RtDataOnFailuresAnswerTheirTexts) {
  // No active measurement: the channels are still stored.
  ActiveDefName.active = 0;
  // The pairs are stored before the active measurement is checked, and the recorder is contacted
  // only after that check. The label is therefore there although the command is refused.
  EXPECT_EQ(run("RTDATAON CHSensortype2 \"I1\" pointstodisc 64"), 0);
  EXPECT_EQ(answer(), "NOK No active measurement");
  EXPECT_STREQ(emul_rt.channels[1].label, "I1");
  EXPECT_EQ(recorder_->connectionCount(), 0);
  ActiveDefName.active = 1;

  expectReply("get_time", "<failure>busy</failure>");
  EXPECT_EQ(run("RTDATAON CHSensortype2 \"I1\" pointstodisc 64"), 0);
  // The recorder's own failure text, busy, does not appear in the answer.
  EXPECT_EQ(answer(), "NOK No reply");

  // A single missing type spoils the whole answer, even though the command names only channel 2,
  // because all eight types are listed. The time has been fetched by then, so that reply must
  // still be scripted.
  g_strings.erase("CHSensortype7");
  expectReply("get_time", kGetTime);
  EXPECT_EQ(run("RTDATAON CHSensortype2 \"I1\" pointstodisc 64"), 0);
  EXPECT_EQ(answer(), "NOK Unable to read settings");
}

TEST_F(OnlineStreamTest, WithoutTheRecorderSecondsTheAnswerCarriesThePcTime) {
  expectReply("get_time", "<success/><local>" + dateTime(2007, 3, 5, 14, 7, 9) + "</local>");
  // The clock is read before and after the command, and the reported seconds must lie between the
  // two readings. An exact comparison would fail whenever a second ticks over during the run.
  long before = static_cast<long>(std::time(nullptr));
  EXPECT_EQ(run("RTDATAON CHSensortype1 \"U1\" pointstodisc 10"), 0);
  long after = static_cast<long>(std::time(nullptr));
  unsigned seconds = 0;
  int year = 0, month = 0, day = 0, yday = 0;
  // The day of the year is padded, as in 064, and %d reads it as decimal; %i would take the
  // leading zero as a sign of octal.
  ASSERT_EQ(std::sscanf(reply, "OK %u %d %d %d %d", &seconds, &year, &month, &day, &yday), 5) << answer();
  EXPECT_GE(static_cast<long>(seconds), before);
  EXPECT_LE(static_cast<long>(seconds), after);
  // The reply does hold a local date in 2007, so a later year shows that the date was taken from
  // the PC as well and the two sources were not mixed.
  EXPECT_GE(year, 2024);
  EXPECT_NE(answer().find("  \r\n" + kTypes8), std::string::npos);
}

TEST_F(OnlineStreamTest, DataOnGivesBackTheHandlesItWouldDrop) {
  labels(&emul_rt, {0, 5});
  emul_rt.channels[0].handle = 41;
  emul_rt.channels[5].handle = 42;
  // The release is queued first because the old handles must go back before the stream is
  // overwritten. Afterwards their numbers would be lost, and the recorder could no longer be told
  // to free them.
  expectReply("release_resource", "<success/>");
  expectReply("get_time", kGetTime);
  EXPECT_EQ(run("RTDATAON CHSensortype1 \"U1\" pointstodisc 1000"), 0);
  EXPECT_EQ(answer().substr(0, 3), "OK ");
  EXPECT_EQ(commandType(0), "release_resource");
  EXPECT_EQ(value(0, "/command_set/command/resource[@id='0']"), "41");
  // The resources are numbered without gaps, so the handle from slot 5 is sent with id 1.
  EXPECT_EQ(value(0, "/command_set/command/resource[@id='1']"), "42");
  EXPECT_EQ(handles(emul_rt), std::vector<unsigned>(8, 0));
  // The new line names only channel 1, and the label of slot 5 is gone: the command replaces the
  // stream and does not merge into it.
  EXPECT_STREQ(emul_rt.channels[5].label, "");
}

// ---- TNDATAON

TEST_F(OnlineStreamTest, TnDataOnWithATransientUnitAnswersFourTypes) {
  scriptStatus(true);
  expectReply("get_time", kGetTime);
  // Channel 5 is beyond the four transient channels and is ignored without an error.
  EXPECT_EQ(run("TNDATAON CHSensortype1 \"T1\" CHSensortype5 \"T5\" pointstodisc 2000"), 0);
  EXPECT_EQ(answer(), "OK 1173100029 2007 03 05 064 14 07 09  \r\nanalogchanneltype U1000 U1000 U1000 U1000");
  EXPECT_STREQ(emul_rtn.channels[0].label, "T1");
  EXPECT_EQ(emul_rtn.pointstodisc, 2000);
  // Four connections belong to the status report, and the fifth fetches the time for the answer.
  EXPECT_EQ(recorder_->connectionCount(), 5);
}

TEST_F(OnlineStreamTest, TnDataOnWithoutATransientUnitKeepsTheStream) {
  labels(&emul_rtn, {1});
  emul_rtn.channels[1].handle = 9;
  // The copy is compared byte for byte later, so a change to any label, input, handle or point
  // count would show. Handle 9 must also survive, since a refused command releases nothing.
  const OnlineStream kept = emul_rtn;
  // The report says no unit; then its status part fails and the marker stays.
  scriptStatus(false);
  EXPECT_EQ(run("TNDATAON CHSensortype1 \"T1\" pointstodisc 2000"), 0);
  EXPECT_EQ(answer(), "NOK No transient card");
  expectReply("get_time", kGetTime);
  expectReply("get_instrument_probe_data", "<module handle='0'></module>");
  expectReply("read_sensor_id", "<module handle='0'></module>");
  expectReply("get_status", "<failure>down</failure>");
  EXPECT_EQ(run("TNDATAON CHSensortype1 \"T1\" pointstodisc 2000"), 0);
  EXPECT_EQ(answer(), "NOK No transient card");
  EXPECT_EQ(std::memcmp(&kept, &emul_rtn, sizeof kept), 0);
  // A status report that failed as a whole stays the answer.
  expectReply("get_time", "<failure>busy</failure>");
  // Here the very first request of the report fails. Its error text is passed on and not replaced
  // by the one about the missing card.
  EXPECT_EQ(run("TNDATAON CHSensortype1 \"T1\" pointstodisc 2000"), 0);
  EXPECT_EQ(answer(), "NOK No reply");
  EXPECT_EQ(std::memcmp(&kept, &emul_rtn, sizeof kept), 0);
}

// ---- TRIGNOW

TEST_F(OnlineStreamTest, TrigNowRegistersOneScaledCapabilityPerLabelledSlot) {
  // Slots 0 and 2 get inputs 3 and 5, which keeps three numberings apart: the slot holds the
  // handle, the input is sent as the channel, and the id just counts 0 and 1.
  labels(&emul_rt, {0, 2}, 3);
  emul_rt.start_seconds = 99;
  expectReply("request_capability", capabilities({{0, handle(11)}, {1, handle(22)}}));
  EXPECT_EQ(run("TRIGNOW 1"), 0);
  EXPECT_EQ(answer(), "OK");
  // The handle for id 1 ends up in slot 2, so replies are matched to labelled slots in order and
  // unlabelled slots are passed over.
  EXPECT_EQ(handles(emul_rt), (std::vector<unsigned>{11, 0, 22, 0, 0, 0, 0, 0}));
  // The start time from an earlier run, 99 here, must not survive a new registration.
  EXPECT_EQ(emul_rt.start_seconds, 0u);
  const std::string doc = sent(0);
  EXPECT_EQ(value(0, "/command_set/description"), "CorvanP1: Online Oszillocope");
  EXPECT_EQ(value(0, "/command_set/command/@type"), "request_capability");
  EXPECT_EQ(value(0, "/command_set/command/description"), "Request Capability");
  EXPECT_EQ(xmllint_xpath(doc, "count(/command_set/user)"), "0");
  EXPECT_EQ(xmllint_xpath(doc, "count(//capability)"), "2");
  for (int id = 0; id < 2; id++) {
    std::string cap = "/command_set/command/capability[@id='" + std::to_string(id) + "']";
    EXPECT_EQ(value(0, cap + "/type"), "0");
    EXPECT_EQ(value(0, cap + "/channel"), id == 0 ? "3" : "5");
    // The length is given in seconds, and no sample count is sent although the stream holds a
    // point count of 512.
    EXPECT_EQ(value(0, cap + "/size/seconds"), "30");
    EXPECT_EQ(xmllint_xpath(doc, "count(" + cap + "/flags|" + cap + "/subindex|" + cap + "/size/samples)"), "0");
  }
}

TEST_F(OnlineStreamTest, AnIncompleteTriggerIsReleasedAndReported) {
  // The request always asks for two capabilities, and anything short of two usable handles counts
  // as a failure. A handle of 0 is no handle, and one without a success element is not taken over
  // either, so 5 is not among those released.
  struct Case {
    const char *what;
    std::string reply;
    std::string released;  // the handle given back, empty for none
  } cases[] = {
      {"failure", "<failure>no memory</failure>", ""},
      {"one of two", capabilities({{0, handle(11)}, {1, "<failure>busy</failure>"}}), "11"},
      {"handle 0", capabilities({{0, handle(0)}, {1, handle(22)}}), "22"},
      {"no success", capabilities({{0, "<handle>5</handle>"}, {1, handle(23)}}), "23"},
  };
  for (const Case &c : cases) {
    emul_rt = OnlineStream{};
    labels(&emul_rt, {0, 2});
    int before = recorder_->connectionCount();
    expectReply("request_capability", c.reply);
    // A release is sent even when no handle was obtained. In the first case it has no resource,
    // which the lookup further down reads as an empty text.
    expectReply("release_resource", "<success/>");
    EXPECT_EQ(run("TRIGNOW 1"), 0);
    EXPECT_EQ(answer(), "NOK RtTrig Error") << c.what;
    EXPECT_EQ(handles(emul_rt), std::vector<unsigned>(8, 0)) << c.what;
    // The checks that follow index the second connection of this round, so the test stops here if
    // it does not arrive.
    ASSERT_TRUE(recorder_->waitForConnections(before + 2));
    EXPECT_EQ(commandType(before + 1), "release_resource") << c.what;
    EXPECT_EQ(value(before + 1, "/command_set/command/resource"), c.released) << c.what;
  }
}

TEST_F(OnlineStreamTest, ASecondTrigNowFirstReleasesTheHeldHandles) {
  labels(&emul_rt, {0, 2});
  expectReply("request_capability", capabilities({{0, handle(11)}, {1, handle(22)}}));
  EXPECT_EQ(run("TRIGNOW 1"), 0);
  // The held handles are released before new ones are requested. If they were overwritten first,
  // 11 and 22 would remain occupied on the recorder.
  expectReply("release_resource", "<success/>");
  expectReply("request_capability", capabilities({{0, handle(31)}, {1, handle(32)}}));
  EXPECT_EQ(run("TRIGNOW 0"), 0);
  EXPECT_EQ(answer(), "OK");
  EXPECT_EQ(commandType(1), "release_resource");
  EXPECT_EQ(value(1, "/command_set/command/resource[@id='0']"), "11");
  EXPECT_EQ(value(1, "/command_set/command/resource[@id='1']"), "22");
  EXPECT_EQ(handles(emul_rt), (std::vector<unsigned>{31, 0, 32, 0, 0, 0, 0, 0}));
}

TEST_F(OnlineStreamTest, TrigNowWithoutTheRecorderAnswersRtTrigError) {
  labels(&emul_rt, {1});
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  // Without a connection the command itself still returns 0, and the failure shows only in the
  // answer. No handle may be stored either, or a later release would name one that was never
  // granted.
  EXPECT_EQ(run("TRIGNOW 1"), 0);
  EXPECT_EQ(answer(), "NOK RtTrig Error");
  EXPECT_EQ(handles(emul_rt), std::vector<unsigned>(8, 0));
}

// ---- TNTRIGNOW

TEST_F(OnlineStreamTest, TnTrigNowRegistersAndFiresTheManualTriggerAsTheUser) {
  // The login matters only for the second request: the registration goes out without a user, while
  // the manual trigger names the user who is logged in.
  logIn();
  labels(&emul_rtn, {0, 3});
  // This has to follow labels, which sets the point count to 512. Transient capabilities are sized
  // in samples, so 2048 is expected in the request, where the other stream sends seconds.
  emul_rtn.pointstodisc = 2048;
  emul_rtn.start_seconds = 5;
  expectReply("request_capability", capabilities({{0, handle(7)}, {1, handle(8)}}));
  expectReply("manual_trigger", "<success/>");
  EXPECT_EQ(run("TNTRIGNOW 1"), 0);
  EXPECT_EQ(answer(), "OK");
  EXPECT_EQ(reply_size, 3);
  // Both handles are kept after a successful trigger, each in the slot of its channel.
  EXPECT_EQ(handles(emul_rtn), (std::vector<unsigned>{7, 0, 0, 8, 0, 0, 0, 0}));
  EXPECT_EQ(emul_rtn.start_seconds, 0u);
  EXPECT_EQ(value(0, "/command_set/description"), "CorvanP1: Online Transients");
  EXPECT_EQ(xmllint_xpath(sent(0), "count(/command_set/user)"), "0");
  for (int id = 0; id < 2; id++) {
    std::string cap = "/command_set/command/capability[@id='" + std::to_string(id) + "']";
    EXPECT_EQ(value(0, cap + "/type"), "50");
    EXPECT_EQ(value(0, cap + "/channel"), id == 0 ? "0" : "3");
    EXPECT_EQ(value(0, cap + "/size/samples"), "2048");
    EXPECT_EQ(xmllint_xpath(sent(0), "count(" + cap + "/size/seconds)"), "0");
  }
  EXPECT_EQ(value(1, "/command_set/description"), "CorvanP1: Transient online trigger");
  EXPECT_EQ(value(1, "/command_set/user/name"), "admin");
  EXPECT_EQ(value(1, "/command_set/command/@type"), "manual_trigger");
  EXPECT_EQ(value(1, "/command_set/command/description"), "Manual trigger");
  EXPECT_EQ(value(1, "/command_set/command/collection"), "CUT");
  EXPECT_EQ(value(1, "/command_set/command/entity"), "65686");
}

TEST_F(OnlineStreamTest, TnTrigNowAnswersEachFailure) {
  // The cases differ in how far the command gets. With a handle missing, the trigger is not sent
  // at all. With both handles, the answer depends on the trigger's reply, and only a missing reply
  // leads to a release.
  struct Case {
    const char *what;
    std::vector<std::string> replies;  // after the registration
    bool complete;
    std::string expected;
    bool released;
  } cases[] = {
      {"some handles", {}, false, "NOK Transient card busy", true},
      {"no success", {"<nothing/>"}, true, "NOK SYNTAX", false},
      {"failure", {"<failure>not measuring</failure>"}, true, "NOK 'not measuring' Unknown error", false},
      {"no reply", {}, true, "NOK Communication error", true},
  };
  for (const Case &c : cases) {
    emul_rtn = OnlineStream{};
    labels(&emul_rtn, {0, 1});
    int before = recorder_->connectionCount();
    expectReply("request_capability",
                capabilities({{0, handle(7)}, {1, c.complete ? handle(8) : "<failure>busy</failure>"}}));
    for (const auto &r : c.replies) expectReply("manual_trigger", r);
    // Without a trigger reply scripted its connection closes unanswered, and
    // so does the release after it.
    if (!c.complete) expectReply("release_resource", "<success/>");
    EXPECT_EQ(run("TNTRIGNOW 1"), 0) << c.what;
    EXPECT_EQ(answer(), c.expected) << c.what;
    EXPECT_EQ(reply_size, static_cast<int>(c.expected.size()) + 1) << c.what;
    // The connection count grows over the cases, so the last index identifies the request that
    // ended this round: either the release or the trigger.
    int last = recorder_->connectionCount() - 1;
    if (c.released) {
      EXPECT_EQ(commandType(last), "release_resource") << c.what;
      EXPECT_EQ(value(last, "/command_set/command/resource[@id='0']"), "7") << c.what;
      EXPECT_EQ(handles(emul_rtn), std::vector<unsigned>(8, 0)) << c.what;
    } else {
      // After a trigger reply the capabilities stay until the file closes.
      EXPECT_EQ(commandType(last), "manual_trigger") << c.what;
      EXPECT_EQ(emul_rtn.channels[1].handle, 8u) << c.what;
    }
    // At least two connections must have been made, so the last request cannot be the registration
    // itself.
    EXPECT_GT(last, before);
  }
}

TEST_F(OnlineStreamTest, TnTrigNowWithoutADocumentBufferAnswersMemoryError) {
  labels(&emul_rtn, {2});
  expectReply("request_capability", capabilities({{0, handle(7)}}));
  expectReply("release_resource", "<success/>");
  // The registration takes the first buffer and gets its handle; the failure hits the second one.
  // The command must then give handle 7 back, and it returns 1, unlike a trigger the recorder
  // turns down, which returns 0.
  Cv1Frame_FailDocumentBufferForTests(2);  // the trigger's buffer
  EXPECT_EQ(run("TNTRIGNOW 1"), 1);
  EXPECT_EQ(answer(), "NOK TnTrig Memory Error");
  EXPECT_EQ(commandType(1), "release_resource");
  EXPECT_EQ(value(1, "/command_set/command/resource"), "7");
}

TEST_F(OnlineStreamTest, ASecondTnTrigNowFirstReleasesTheHeldHandles) {
  labels(&emul_rtn, {0});
  // The handle is set directly, as if an earlier trigger had left it. It has to be released before
  // the registration, whose new handle 71 goes into the same slot.
  emul_rtn.channels[0].handle = 70;
  expectReply("release_resource", "<success/>");
  expectReply("request_capability", capabilities({{0, handle(71)}}));
  expectReply("manual_trigger", "<success/>");
  EXPECT_EQ(run("TNTRIGNOW 1"), 0);
  EXPECT_EQ(answer(), "OK");
  EXPECT_EQ(commandType(0), "release_resource");
  EXPECT_EQ(value(0, "/command_set/command/resource"), "70");
  EXPECT_EQ(emul_rtn.channels[0].handle, 71u);
}

// ---- releases and the standard reply

TEST_F(OnlineStreamTest, AReleaseClosesTheFileGivesBackEveryHandleAndKeepsTheLabels) {
  labels(&emul_rt, {0, 1, 6});
  emul_rt.channels[1].handle = 5;
  // This handle is larger than a signed 32-bit integer can hold, so it must be stored and printed
  // as unsigned; otherwise the release would name a negative number.
  emul_rt.channels[6].handle = 4000000000u;
  emul_rt.pointstodisc = 300;
  FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  expectReply("release_resource", "<success/>");
  // The function takes the address of the file pointer so that it can set it to null after
  // closing, which keeps the caller from using or closing the file again.
  EXPECT_EQ(cv1_close_rto_file(&file), 0);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(value(0, "/command_set/command/@type"), "release_resource");
  EXPECT_EQ(value(0, "/command_set/command/description"), "Release online caps");
  EXPECT_EQ(xmllint_xpath(sent(0), "count(/command_set/description|/command_set/user)"), "0");
  // Slot 0 has a label but no handle and is skipped, so slot 1 is sent as id 0 and slot 6 as id 1.
  EXPECT_EQ(value(0, "/command_set/command/resource[@id='0']"), "5");
  EXPECT_EQ(value(0, "/command_set/command/resource[@id='1']"), "4000000000");
  EXPECT_EQ(handles(emul_rt), std::vector<unsigned>(8, 0));
  // Labels, inputs and the point count outlive the release, so the same channels can be triggered
  // again without another DATAON.
  EXPECT_STREQ(emul_rt.channels[6].label, "L6");
  EXPECT_EQ(emul_rt.channels[6].input, 6);
  EXPECT_EQ(emul_rt.pointstodisc, 300);

  // Without handles the release still goes out, empty.
  expectReply("release_resource", "<success/>");
  // A null pointer means there is no file to close, and the release is carried out regardless.
  EXPECT_EQ(cv1_close_rtn_file(nullptr), 0);
  EXPECT_EQ(value(1, "/command_set/command/description"), "Release online transient caps");
  EXPECT_EQ(xmllint_xpath(sent(1), "count(/command_set/command/resource)"), "0");

  // Without the recorder the handles are cleared all the same.
  emul_rtn.channels[3].handle = 12;
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  // The result 1 reports that the release did not reach the recorder. The handle is dropped even
  // so, which means it will not be sent again with a later release.
  EXPECT_EQ(cv1_close_rtn_file(nullptr), 1);
  EXPECT_EQ(emul_rtn.channels[3].handle, 0u);
}

TEST_F(OnlineStreamTest, TheStandardReplyIsOkOnlyWithSuccess) {
  struct Case {
    std::string reply, expected;
  } cases[] = {
      {replyOf("x", "<success/>"), "OK"},
      {replyOf("x", "<failure>full</failure>"), "NOK 'full' Unknown error"},
      {replyOf("x", "<failure/>"), "NOK '' Unknown error"},
      {replyOf("x", ""), "NOK SYNTAX"},
      {"not xml <", "NOK SYNTAX"},
      {"", "NOK SYNTAX"},
  };
  for (const Case &c : cases) {
    // Emptying the buffer first makes sure the answer comes from this case and is not left over
    // from the one before, since several cases expect the same text.
    reply[0] = '\0';
    // The length is passed separately, so the last case hands over an empty text of size 0, which
    // is answered like any other reply that cannot be parsed.
    parse_std_reply(c.reply.c_str(), static_cast<int>(c.reply.size()));
    EXPECT_EQ(answer(), c.expected) << c.reply;
  }
}

}  // namespace
