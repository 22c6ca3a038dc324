// The event list emulation against the fake recorder: GETEVENTS with the
// recorder's clock and the active measurement's settings, the online event
// file of get_event_list read back with Python's struct, and GETEVENTMSG.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "download/cv1_get_events.h"
#include "download_fixture.h"
#include "link/base64_codec.h"
#include "shell/vlm695.h"

namespace {

// Wraps the inner text as the reply to one command, with double-quoted attributes. The event list
// replies further down use single quotes and line breaks instead, so both forms reach the reader.
std::string result(const std::string &type, const std::string &inner) {
  return "<?xml version=\"1.0\"?><command_set_result><command type=\"" + type + "\"><result>" + inner +
         "</result></command></command_set_result>";
}

// The numbers go in without leading zeros, so the padding in the GETEVENTS answer (02, 045, 00)
// has to come from the code under test.
std::string clockDateTime(int year, int month, int day, int hours, int minutes, int seconds) {
  return "<date><year>" + std::to_string(year) + "</year><month>" + std::to_string(month) + "</month><day>" +
         std::to_string(day) + "</day></date><time><hours>" + std::to_string(hours) + "</hours><minutes>" +
         std::to_string(minutes) + "</minutes><seconds>" + std::to_string(seconds) + "</seconds></time>";
}

// Begin and duration as seconds and nanoseconds, all kept as text so that a field can be empty.
// The tests fill it by position: flags comes last here, though event() writes it right after the
// entity.
struct ListedEvent {
  std::string entity, bs, bns, ds, dns, value, flags;
};

// One event of get_event_list in the recorder's lines; an empty field is
// left out.
std::string event(int id, const ListedEvent &e) {
  auto field = [](const std::string &name, const std::string &v, const char *indent) {
    return v.empty() ? std::string() : std::string(indent) + "<" + name + ">" + v + "</" + name + ">\n";
  };
  // Begin and duration hold the same two tag names, so only the enclosing element tells a start
  // time from a length.
  return "          <event id='" + std::to_string(id) + "'>\n" + field("entity", e.entity, "            ") +
         field("flags", e.flags, "            ") + "            <time>\n              <begin>\n" +
         field("seconds", e.bs, "                ") + field("nanoseconds", e.bns, "                ") +
         "              </begin>\n              <duration>\n" + field("seconds", e.ds, "                ") +
         field("nanoseconds", e.dns, "                ") + "              </duration>\n            </time>\n" +
         field("value", e.value, "            ") + "          </event>\n";
}

// With success false only the success mark is dropped and the events stay in the reply, so an
// empty result can't be put down to a list without events.
std::string event_list(const std::string &events, bool success = true) {
  return "<?xml version='1.0'?>\n<command_set_result>\n  <command type='get_event_list'>\n    <result>\n" +
         std::string(success ? "      <success/>\n" : "") + "        <collection id='0'>\n          <name>CUT</name>\n" +
         events + "        </collection>\n    </result>\n  </command>\n</command_set_result>\n";
}

class EventListTest : public DownloadTest {
 protected:
  // Sends one command line through the second level protocol. The answer comes back in the global
  // reply, not in the text passed in, and reply_size counts its closing zero byte.
  std::string run(const std::string &line) {
    std::string text = line;
    int count = static_cast<int>(text.size());
    EXPECT_EQ(process_second_level_protocol(&text[0], &count), 0);
    EXPECT_EQ(reply_size, static_cast<int>(std::strlen(reply)) + 1);
    return reply;
  }
  // Queues two replies, the measurement list and then the definition. Replies are handed out in
  // the order they were scripted, so a test must add the clock's reply after this call.
  void expectMeasurement(bool running) {
    recorder_->script(answer({result(
        "get_measurement_list",
        running ? "<success/><measurement id='0'><name>rec</name><versions>1</versions></measurement>"
                  "<active><measurement><name>rec</name><version>1</version></measurement></active>"
                : "<success/><measurement id='0'><name>rec</name><versions>1</versions></measurement>")}));
    // Each name is followed by its value on the next line. The 3 and the 0.05 are the two settings
    // that end the GETEVENTS answer.
    const std::string definition = "[Hardware]\r\nMessystem\r\n3\r\nShortVintrlim\r\n0.05\r\n";
    char *encoded = nullptr;
    int n = 0;
    ASSERT_TRUE(base64_encode(definition.data(), static_cast<int>(definition.size()), &encoded, &n));
    std::string data = "\n<![CDATA[\n<x/>\n<original_def_file>\n" + std::string(encoded, static_cast<size_t>(n)) +
                       "\n</original_def_file>\n\n]]>\n";
    // base64_encode allocates the text and the caller frees it; data already holds its own copy.
    std::free(encoded);
    recorder_->script(answer({result("get_measurement", "<success/><measurement><data>" + data + "</data></measurement>")}));
  }
  // The online event file of the reply, read with Python.
  std::string eventFile(const std::string &reply) {
    // The reply must be scripted before the open, because opening the file is what asks the
    // recorder. The parameter hides the global reply that run() returns.
    recorder_->script(answer({reply}));
    FILE *file = nullptr;
    EXPECT_EQ(cv1_open_online_events_file(&file, "rb"), 1);
    // ASSERT macros can't be used in a function that returns a value, so a failed open is caught
    // here before fread gets a null file.
    if (!file) return "";
    std::string bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    std::fclose(file);
    writeFile(file_("onl.bin"), bytes);
    return run_python("../../download/tests/event_files.py", "onl " + shell_quote(file_("onl.bin")));
  }
  // A second name for the fixture's file(), needed in eventFile, where the local FILE pointer
  // called file hides it.
  std::string file_(const std::string &name) { return file(name); }
};

TEST_F(EventListTest, GetEventsAnswersTheRecordersTimeWithTheTrueDayOfTheYearInAnyZone) {
  for (const char *zone : {"Europe/Berlin", "America/New_York"}) {
    setenv("TZ", zone, 1);
    tzset();
    expectMeasurement(true);
    // The same instant falls on 14 February in local time and on the 13th in UTC. With TZ set to
    // New York it would be the evening of the 13th, so the expected date can only come from the
    // recorder's local block.
    recorder_->script(answer(
        {result("get_time", "<success/><local>" + clockDateTime(2009, 2, 14, 0, 31, 30) + "</local><utc>" +
                                clockDateTime(2009, 2, 13, 23, 31, 30) + "<seconds>1234567890</seconds></utc>")}));
    std::string answer = run("GETEVENTS");
    // Day of the year: 31 days of January plus 14 gives 045. The two blanks before the 3 put that
    // digit at offset 39, which is checked again on its own below.
    EXPECT_EQ(answer, "OK 1234567890 2009 02 14 045 00 31 30  3 0.050000") << zone;
    ASSERT_GT(answer.size(), 39u);
    EXPECT_EQ(answer[39], '3') << zone;
  }
  unsetenv("TZ");
  tzset();
}

// A list without an active entry has its own message, while a failed clock and a failed list both
// answer "No reply".
TEST_F(EventListTest, GetEventsRefusesWithoutRunningMeasurementOrClock) {
  expectMeasurement(false);
  EXPECT_EQ(run("GETEVENTS"), "NOK No active measurement");
  expectMeasurement(true);
  recorder_->script(answer({result("get_time", "<failure>no clock</failure>")}));
  EXPECT_EQ(run("GETEVENTS"), "NOK No reply");
  recorder_->script(answer({result("get_measurement_list", "<failure>x</failure>")}));
  EXPECT_EQ(run("GETEVENTS"), "NOK No reply");
}

TEST_F(EventListTest, TheOnlineEventFileHoldsTheWholeEventsOnly) {
  ActiveDefName.known = 0;
  std::string five;
  // Numbers 0x10041 to 0x50041: the low byte stays 0x41, the letter A, and the upper half counts
  // the phase from 1 to 5.
  for (int i = 0; i < 5; i++)
    five += event(i, {std::to_string(0x10041 + (i << 16)), std::to_string(1000 + 10 * i), "0", "1", "0", "2.5", "8"});
  std::string out = eventFile(event_list(five));
  // An event takes 28 bytes in the file, so five make 140.
  EXPECT_EQ(out.substr(0, out.find('\n')), "size 140");

  // 999999999 ns and 2 ns: the end is 101 s and 1 ns, the fraction 4; a
  // number of low byte U and phase 3 is a U of phase 3 (with its V); an
  // event without value, one of entity 0 and one ending past the last 32-bit
  // second (it would end before it began) are left out.
  std::string events = event(0, {std::to_string(0x30055), "100", "999999999", "0", "2", "230.5", "1"}) +
                       event(1, {"65601", "200", "0", "1", "0", "", "0"}) +
                       event(2, {"0", "300", "0", "1", "0", "1", "0"}) +
                       event(3, {"65601", "400", "500000000", "0", "0", "5", "0"}) +
                       event(4, {"65601", "4294967295", "500000000", "0", "500000000", "5", "0"});
  // Three records of 28 bytes: the U, its V, and the A of zero length, which is kept. Fractions
  // count 4294967295 to the second, rounded down, so 500000000 ns gives 2147483647. The last event
  // would end at second 4294967296, which is 0 in 32 bits.
  EXPECT_EQ(eventFile(event_list(events)),
            "size 84\n"
            "event U 3 100 4294967290 101 4 1 230.5\n"
            "event V 33 100 4294967290 101 4 1 230.5\n"
            "event A 1 400 2147483647 400 2147483647 0 5.0\n");
  // Without success: an empty file.
  EXPECT_EQ(eventFile(event_list(five, false)), "size 0\n");
}

TEST_F(EventListTest, AThousandAndFiveEventsLeaveNoByteUnset) {
  ActiveDefName.known = 0;
  std::string events;
  for (int i = 0; i < 1005; i++) {
    // Phases 1 to 7 in turn, with the letter A in the low byte.
    unsigned number = (static_cast<unsigned>(i % 7 + 1) << 16) | 'A';
    char value[32];
    // Quarters up to 251 fit in the six digits of %g and are exact in binary, so the value loses
    // nothing on its way through the text.
    std::snprintf(value, sizeof value, "%g", i / 4.0);
    // The duration of 1.999999999 s makes the nanoseconds carry for every event but the first:
    // event 1 begins at 1001 s and 7919 ns and ends at 1003 s and 7918 ns.
    events += event(i, {std::to_string(number), std::to_string(1000 + i), std::to_string((i * 7919LL) % 1000000000),
                        "1", "999999999", value, std::to_string(i)});
  }
  recorder_->script(answer({event_list(events)}));
  FILE *events_file = nullptr;
  ASSERT_EQ(cv1_open_online_events_file(&events_file, "rb"), 1);
  std::string bytes;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, events_file)) > 0) bytes.append(chunk, n);
  std::fclose(events_file);
  // The script gets only the count and the output path, so it builds the events by the same
  // formulas as the loop above; a change to one needs the same change in the other.
  run_python("../../download/tests/event_files.py", "events 1005 " + shell_quote(file("expected.bin")));
  EXPECT_EQ(bytes.size(), 1005u * 28u);
  EXPECT_TRUE(bytes == readAll(file("expected.bin")));
}

TEST_F(EventListTest, GetEventMsgNeedsItsHostAndAnswersTheFixedMessage) {
  std::filesystem::create_directories(file("tcpip/xml"));
  writeFile(file("tcpip/xml/read_data.xml"), "<command_set/>");
  std::string text = "GETEVENTMSG";
  int length = static_cast<int>(text.size());
  // The handler writes its answer over the command in this buffer and sets length to the answer's
  // size, so both are filled again before the second call.
  std::vector<char> buffer(kLegacyExchangeSize);
  std::memcpy(buffer.data(), text.data(), text.size());
  WriteAppIniFile("PROGRAM", "EventMsgHost", "", 1);
  EXPECT_EQ(process_first_level_protocol(buffer.data(), &length), 0);
  EXPECT_EQ(std::string(buffer.data(), 1), "N");
  // Without a host the command is refused before the recorder is contacted.
  EXPECT_EQ(recorder_->connectionCount(), 0);

  WriteAppIniFile("PROGRAM", "EventMsgHost", "127.0.0.1", 1);
  // Samples of 100.5, 101.5 and 102.5; the message below carries them doubled, as 201, 203 and
  // 205.
  std::string samples;
  for (int k = 0; k < 3; k++)
    samples += "<data id='" + std::to_string(k) + "'><samples><sample id='0'><timestamp><seconds>1000</seconds>"
               "</timestamp><value>" + std::to_string(100 + k) + ".5</value></sample></samples></data>";
  recorder_->script(answer({result("get_data", "<success/>" + samples)}));
  std::memcpy(buffer.data(), text.data(), text.size());
  length = static_cast<int>(text.size());
  EXPECT_EQ(process_first_level_protocol(buffer.data(), &length), 0);
  // One byte for the O and 76 for the message.
  ASSERT_EQ(length, 77);
  EXPECT_EQ(buffer[0], 'O');
  writeFile(file("msg.bin"), std::string(buffer.data() + 1, 76));
  EXPECT_EQ(run_python("../../download/tests/event_files.py", "msg " + shell_quote(file("msg.bin"))),
            "1 0 8200 201.0 203.0 205.0 0.0 0.0 0.0 0.0 0.0 " + std::string(40, '0') + " 0 0 50.0\n");
  ASSERT_TRUE(recorder_->waitForConnections(1));
  // The request sent is the content of read_data.xml written at the start of this test.
  EXPECT_NE(recorder_->connections()[0].request.find("<command_set/>"), std::string::npos);
  WriteAppIniFile("PROGRAM", "EventMsgHost", "", 1);
}

}  // namespace
