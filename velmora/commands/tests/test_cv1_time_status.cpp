// SETTIME, GETTIME and the GETSTATUS report against the scripted fake
// recorder; every byte of the answers is the dialogs' to read.
#include <cstdio>
#include <string>

#include "commands/cv1_device_commands.h"
#include "device_fixture.h"

namespace {

// The numbers go out without leading zeros, so March is "3" here. The padding in an expected
// answer such as 05.03.2007 therefore has to come from the command under test.
std::string dateTime(int year, int month, int day, int hours, int minutes, int seconds) {
  return "<date><year>" + std::to_string(year) + "</year><month>" + std::to_string(month) + "</month><day>" +
         std::to_string(day) + "</day></date><time><hours>" + std::to_string(hours) + "</hours><minutes>" +
         std::to_string(minutes) + "</minutes><seconds>" + std::to_string(seconds) + "</seconds></time>";
}

// Local time is one hour ahead of UTC, so swapped blocks would show. The utc block holds two
// elements named seconds: the 9 inside its time and the 1173100029 beside it. A lookup by name
// alone could take the wrong one.
const std::string kGetTime = "<success/><local>" + dateTime(2007, 3, 5, 14, 7, 9) + "</local><utc>" +
                             dateTime(2007, 3, 5, 13, 7, 9) + "<seconds>1173100029</seconds></utc>";

// Each accepted command uses up one scripted reply and makes one connection, and the index passed
// to sent() and value() counts those connections from 0. A new case placed in between shifts the
// later indexes.
TEST_F(DeviceTest, SetTimeSendsTheDateAsUtcOrAServerWord) {
  expectReply("set_time", "<success/>");
  EXPECT_EQ(run("SETTIME 05.03.2007 14:07:09"), 0);
  EXPECT_EQ(answer(), "OK");
  EXPECT_EQ(xmllint_complaints(sent(0)), "");
  EXPECT_EQ(value(0, "/command_set/description"), "CorvanP1: SETTIME");
  EXPECT_EQ(value(0, "/command_set/user/name"), "anonymous");
  EXPECT_EQ(commandType(0), "set_time");
  // The typed digits are sent unchanged although the type is utc: 14:07:09 leaves as 14, 7 and 9,
  // with no shift by a time zone.
  const std::pair<const char *, const char *> fields[] = {
      {"mode", "direct"}, {"type", "utc"},  {"date/year", "2007"}, {"date/month", "3"},
      {"date/day", "5"},  {"time/hours", "14"}, {"time/minutes", "7"}, {"time/seconds", "9"}};
  for (const auto &f : fields) EXPECT_EQ(value(0, std::string("/command_set/command/") + f.first), f.second);

  expectReply("set_time", "<success/>");
  EXPECT_EQ(run("SETTIME 31.02.2010 10:00:00"), 0);  // the day is only checked against 31
  EXPECT_EQ(value(1, "/command_set/command/date/day"), "31");
  EXPECT_EQ(value(1, "/command_set/command/date/month"), "2");

  // An argument that is not a date goes out as a server name. The line end typed after it must not
  // reach the server element, and no date element may go with it.
  expectReply("set_time", "<success/>");
  EXPECT_EQ(run("SETTIME ntp.example.org\r\n"), 0);
  EXPECT_EQ(value(2, "/command_set/command/mode"), "server");
  EXPECT_EQ(value(2, "/command_set/command/server"), "ntp.example.org");
  EXPECT_EQ(value(2, "count(/command_set/command/date)"), "0");

  // Nothing is scripted for these lines because they must be refused before a connection is made.
  // They cover a year, an hour and a month out of range, an address with a port, no argument at
  // all, and a name of 100 characters. The 99 characters used further down are still accepted,
  // which fixes the limit from both sides.
  for (const std::string &line : std::vector<std::string>{"SETTIME 01.01.1999 10:00:00", "SETTIME 01.01.2010 24:00:00",
                                 "SETTIME 01.13.2010 10:00:00", "SETTIME 10.0.0.1:123", "SETTIME",
                                 "SETTIME " + std::string(100, 'n')}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(answer(), "NOK Syntax") << line;
  }
  EXPECT_EQ(recorder_->connectionCount(), 3) << "a refused line made a connection";

  // The recorder's 120 characters are cut to 95. With "NOK " in front the answer is 99 characters
  // long.
  expectReply("set_time", "<failure>" + std::string(120, 'f') + "</failure>");
  EXPECT_EQ(run("SETTIME " + std::string(99, 'n')), 0);
  EXPECT_EQ(answer(), "NOK " + std::string(95, 'f'));
  // A reply with neither success nor failure still gets an answer, and the command still returns
  // 0. Callers must read the text to learn of an error.
  expectReply("set_time", "");
  EXPECT_EQ(run("SETTIME pool"), 0);
  EXPECT_EQ(answer(), "NOK Unknown error");
}

TEST_F(DeviceTest, GetTimeAnswersLocalUtcAndSeconds) {
  expectReply("get_time", kGetTime);
  EXPECT_EQ(run("GETTIME"), 0);
  EXPECT_EQ(answer(), "OK 05.03.2007 14:07:09,0\r\n05.03.2007 13:07:09,0\r\n1173100029");
  // The size includes the terminating zero, hence the one added to the text's length.
  EXPECT_EQ(reply_size, static_cast<int>(answer().size()) + 1);
  // The seconds name the UTC line's moment.
  EXPECT_EQ(::run("date -u -d @1173100029 '+%d.%m.%Y %H:%M:%S,0'"), "05.03.2007 13:07:09,0\n");
  EXPECT_EQ(commandType(0), "get_time");
  EXPECT_EQ(value(0, "/command_set/description"), "CorvanP1: GETTIME");

  // Without a utc block the second line is filled with zeros, and the third line is left out
  // together with the line break before it.
  expectReply("get_time", "<success/><local>" + dateTime(2007, 3, 5, 14, 7, 9) + "</local>");
  EXPECT_EQ(run("GETTIME"), 0);
  EXPECT_EQ(answer(), "OK 05.03.2007 14:07:09,0\r\n00.00.0000 00:00:00,0");
  expectReply("get_time", "<failure>busy</failure>");
  EXPECT_EQ(run("GETTIME"), 0);
  EXPECT_EQ(answer(), "NOK busy");
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  EXPECT_EQ(run("GETTIME"), 0);
  EXPECT_EQ(answer(), "NOK Communication error");
}

// The length is compared first because the subtraction is unsigned: with a text shorter than the
// ending it would wrap round, and compare would throw.
bool endsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Tests either script a whole run in the order of its exchanges or call the status exchange alone
// through statusData. The fake hands out replies in the order they were scripted, so a query added
// to the command needs its reply at the same place here.
class StatusTest : public DeviceTest {
 protected:
  static int statusData() {
    char line[] = "GETSTATUS";
    int count = 9;
    // Emptied first, so that text left by an earlier call cannot pass for this call's answer.
    reply[0] = '\0';
    return cv1_get_cv2_status_data(line, &count);
  }
  // The replies of a complete run, the status exchange's last.
  void scriptAll(const std::string &statusReply) {
    // The order is the clock, six administer actions, two probe queries, the battery and the
    // status, which makes eleven.
    expectReply("get_time", kGetTime);
    expectAction("0", "Europe/Berlin\n");
    expectAction("0", "pqbox\n");
    expectAction("0", "HTS541040G9AT00\n");
    expectAction("0", "7815024\n");
    // The fourth column, 2.4G, becomes the second number of the K line: 2.4 * 1024 = 2457.6, cut
    // to 2457.
    expectAction("0", "/dev/hda3 9.2G 6.4G 2.4G 73% /data\n");
    expectAction("0", "eth0 Link encap:Ethernet HWaddr 00:11:22:33:44:55\n");
    scriptProbes();
    expectAction("0", "Battery Voltage: 12345 mV\nBattery Current: -250 mA\nRelativeStateOfCharge: 87 %\n"
                      "Temperature: 29.5 C\n");
    expectRaw(statusReply);
  }
  // The reply counts channels from 0 and the report from 1, so channel 0 with scale 1 becomes "V 1
  // 1". Only channel 0 has a sensor text; the other seven must show the text for a missing sensor.
  void scriptProbes() {
    std::string probes;
    for (int c = 0; c < 8; c++)
      probes += "<instrument_probe channel='" + std::to_string(c) + "'><scale><success/><value>" +
                std::to_string(c + 1) + "</value></scale></instrument_probe>";
    expectReply("get_instrument_probe_data", "<module handle='0'>" + probes + "</module>");
    expectReply("read_sensor_id", "<module handle='0'><sensor channel='0'><success/><text>probe A</text></sensor>"
                                  "</module>");
  }
  static std::string statusReply(const std::string &transient) {
    std::string inner = "<success/><iec_daemon><version>2.1</version><triggers>3</triggers><events>4</events>"
                        "<capabilities>5</capabilities></iec_daemon><cv2_application><version>1.7</version>"
                        "<gps><status>locked</status></gps></cv2_application>" + transient;
    return replyOf("get_status", inner);
  }
  // The lines every complete run holds before its status part.
  static std::string probeLines() {
    std::string lines;
    for (int c = 1; c <= 8; c++) lines += "V " + std::to_string(c) + " " + std::to_string(c) + "\r\n";
    lines += "L\r\n";
    lines += "S 1 " + padded("probe A") + "\r\n";
    for (int c = 2; c <= 8; c++)
      lines += "S " + std::to_string(c) + " " + padded("*** NO SENSOR ATTACHED ***") + "\r\n";
    return lines + "L\r\n";
  }
};

TEST_F(StatusTest, ACompleteRunJoinsElevenExchanges) {
  logIn();
  scriptAll(statusReply("<transient><present>yes</present><comment>ready</comment></transient>"));
  // Called directly here so that the count can be checked: it goes in as the line's length, 9, and
  // comes back as 255.
  std::string line = "GETSTATUS";
  int count = static_cast<int>(line.size());
  EXPECT_EQ(process_second_level_protocol(&line[0], &count), 0);
  EXPECT_EQ(count, 255);
  // The line ends are part of the expected text: the Z and H lines end in a bare newline, the
  // others in CR LF. Battery values change unit on the way, 12345 mV to 12.345 and -250 mA to
  // -0.2500.
  const std::string expected = "OK Z 05.03.2007 14:07:09\nN Europe/Berlin\r\nG pqbox\r\nL\r\nH HTS541040G9AT00\n"
                               "K 4001 2457\r\nL\r\nM 00:11:22:33:44:55\r\nL\r\nB 1 1 3 1\r\nL\r\n" +
                               probeLines() + "U 12.345\r\nI -0.2500\r\nC 87.000\r\nT 29.500\r\nL\r\n" +
                               "P locked\r\nL\r\nQ yes ready\r\nL\r\n";
  EXPECT_EQ(answer(), expected);
  const std::vector<std::string> types = {"get_time",   "administer", "administer",
                                          "administer", "administer", "administer",
                                          "administer", "get_instrument_probe_data", "read_sensor_id",
                                          "administer", "get_status"};
  ASSERT_TRUE(recorder_->waitForConnections(11));
  for (size_t i = 0; i < types.size(); i++) EXPECT_EQ(commandType(static_cast<int>(i)), types[i]) << i;
  EXPECT_EQ(value(2, "/command_set/command/actions/action/name"), "show");
  EXPECT_EQ(xmllint_xpath(sent(2), "count(/command_set/command/actions/action/parameter)"), "5");
  EXPECT_EQ(value(2, "/command_set/command/actions/action/parameter[5]"), "'#'");
  EXPECT_EQ(value(9, "/command_set/command/actions/action/name"), "battery");
  EXPECT_EQ(value(10, "/command_set/description"), "CorvanP1: GETSTATUS");
  int transient = -1;
  // Suppressed fields do not count in sscanf's result, so 1 means that the third number was read.
  // The 3 stands for a transient unit that is present.
  EXPECT_EQ(std::sscanf(("\n" + answer().substr(answer().find("B "))).c_str(), "\nB %*d %*d %d %*d", &transient), 1);
  EXPECT_EQ(transient, 3);
}

TEST_F(StatusTest, WithoutATransientUnitTheBLineReadsZero) {
  logIn();
  scriptAll(statusReply("<transient><present>no</present></transient>"));
  EXPECT_EQ(run("GETSTATUS"), 0);
  EXPECT_NE(answer().find("\r\nB 1 1 0 1\r\n"), std::string::npos) << answer();
  // With no unit present the Q line carries neither the "no" nor a line end of its own, so the
  // closing L follows on the same line.
  EXPECT_TRUE(endsWith(answer(), "\r\nP locked\r\nL\r\nQ L\r\n")) << answer();
}

TEST_F(StatusTest, AFailingStatusExchangeEndsAfterTheBatteryWithTheMarkerKept) {
  logIn();
  scriptAll(replyOf("get_status", "<failure>denied</failure>"));
  EXPECT_EQ(run("GETSTATUS"), 0);
  const std::string text = answer();
  EXPECT_TRUE(endsWith(text, "\r\nT 29.500\r\nL\r\n")) << text;
  EXPECT_EQ(text.find("\nP "), std::string::npos);
  EXPECT_EQ(text.find("Q "), std::string::npos);
  size_t b = text.find("\nB ");
  ASSERT_NE(b, std::string::npos);
  int transient = -1;
  // The B line is there, but its third place holds no number. The status exchange would have
  // filled it in, so a reader must allow for this scan to fail.
  EXPECT_LT(std::sscanf(text.c_str() + b, "\nB %*d %*d %d %*d", &transient), 1) << "the third number could be read";
}

// A failing clock ends the run before any other query is sent. The recorder's "busy" is not passed
// on, unlike in GETTIME.
TEST_F(StatusTest, AFailingClockAnswersNoReplyAfterOneExchange) {
  logIn();
  expectReply("get_time", "<failure>busy</failure>");
  EXPECT_EQ(run("GETSTATUS"), 0);
  EXPECT_EQ(answer(), "NOK No reply");
  EXPECT_EQ(recorder_->connectionCount(), 1);
}

TEST_F(StatusTest, APartWithoutAnAnswerTakesItsFallback) {
  logIn();
  expectReply("get_time", kGetTime);
  expectAction("0", "Europe/Berlin\n");
  expectAction("0", "pqbox\n");
  expectAction("0", "HTS541040G9AT00\n");
  expectAction("0", "7815024\n");
  expectAction("0", "/dev/hda3 9.2G 6.4G 512M 73% /data\n");
  expectAction("0", "eth0 HWaddr 00:11:22:33:44:55\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\n");
  // GETGAIN's document buffer cannot be had: it answers nothing, and the
  // address query's answer before it must not stand in for its lines.
  expectReply("read_sensor_id", "<module handle='0'><sensor channel='0'><success/><text>probe A</text></sensor>"
                                "</module>");
  expectAction("0", "Battery Voltage: 12345 mV\n");
  expectRaw(replyOf("get_status", "<success/>"));
  // The probe query is the eighth exchange, after the clock and six actions. It fails before
  // connecting, so ten connections remain and the V lines vanish together with their closing L.
  Cv1Frame_FailDocumentBufferForTests(8);
  EXPECT_EQ(run("GETSTATUS"), 0);
  const std::string text = answer();
  EXPECT_EQ(text.find("\nV "), std::string::npos) << text;
  // A size in M is taken as it stands, 512, while one in G is multiplied by 1024.
  EXPECT_NE(text.find("K 4001 512\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("B 1 1 0 1\r\nL\r\nS 1 "), std::string::npos) << text;
  EXPECT_EQ(recorder_->connectionCount(), 10);
}

// Without logIn the administer actions are not sent. G, H and K show fallback texts, while the N,
// M and battery lines are missing altogether.
TEST_F(StatusTest, AnonymousRunsOnlyTheQueriesWithoutAdministration) {
  expectReply("get_time", kGetTime);
  scriptProbes();
  expectRaw(statusReply(""));
  EXPECT_EQ(run("GETSTATUS"), 0);
  EXPECT_EQ(answer(), "OK Z 05.03.2007 14:07:09\nG n.a.\r\nL\r\nH unknown\r\nK 0 -1\r\nL\r\nB 1 1 0 1\r\nL\r\n" +
                          probeLines() + "P locked\r\nL\r\nQ L\r\n");
  ASSERT_EQ(recorder_->connectionCount(), 4);
  const char *types[] = {"get_time", "get_instrument_probe_data", "read_sensor_id", "get_status"};
  for (int i = 0; i < 4; i++) EXPECT_EQ(commandType(i), types[i]);
}

TEST_F(StatusTest, AReportTooLongForItsFieldEndsAtAWholeLine) {
  logIn();
  expectReply("get_time", kGetTime);
  expectAction("0", "Europe/Berlin\n");
  expectAction("0", "pqbox\n");
  expectAction("0", std::string(8500, 'm') + "\n");  // a disk model text past the report's room
  for (int i = 0; i < 3; i++) expectAction("1", "");
  scriptProbes();
  expectAction("1", "");
  expectRaw(statusReply(""));
  EXPECT_EQ(run("GETSTATUS"), 0);
  // The H line does not fit and is dropped whole. Later parts are not added either, though short
  // ones such as the P line would have fitted.
  EXPECT_EQ(answer(), "OK Z 05.03.2007 14:07:09\nN Europe/Berlin\r\nG pqbox\r\nL\r\n");
}

TEST_F(StatusTest, TheStatusExchangeWritesItsEighteenLines) {
  expectRaw(statusReply("<transient><present>yes</present><comment>ready</comment></transient>"));
  EXPECT_EQ(statusData(), 0);
  // Lines a to e and q to r carry values. The eleven between them, f to p, are empty but keep
  // their line ends, so a reader can find each line by its position.
  EXPECT_EQ(answer(), "OK\na 2.1\nb 3\nc 4\nd 5\ne 1.7\n\n\n\n\n\n\n\n\n\n\n\nq locked\nr yes ready\n");
  expectRaw(replyOf("get_status", "<failure>denied</failure>"));
  EXPECT_EQ(statusData(), 0);
  EXPECT_EQ(answer(), "NOK 'denied' Unknown error");
  // A reply with neither success nor failure counts as a syntax error, again with a return value
  // of 0.
  expectRaw(replyOf("get_status", "<gps/>"));
  EXPECT_EQ(statusData(), 0);
  EXPECT_EQ(answer(), "NOK SYNTAX");
}

}  // namespace
