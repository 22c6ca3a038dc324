// GPS settings, probe scales, sensor identifiers and the device information
// against the scripted fake recorder.
#include <string>

#include "commands/cv1_device_commands.h"
#include "cvi_clock.h"
#include "device_fixture.h"
#include "link/netbios_client.h"
#include "link/remote_files.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

// Module "0" with one probe element per channel, holding what is given.
std::string probes(const std::vector<std::string> &channels) {
  // The channel number is the position in the list. An empty entry still yields its element, with
  // neither success nor failure in it, which the tests use for a scale without a result.
  std::string module = "<module handle='0'>";
  for (size_t c = 0; c < channels.size(); c++)
    module += "<instrument_probe channel='" + std::to_string(c) + "'>" + channels[c] + "</instrument_probe>";
  return module + "</module>";
}

std::vector<std::string> scales(std::vector<std::string> values) {
  for (auto &v : values) v = "<scale><success/><value>" + v + "</value></scale>";
  return values;
}

TEST_F(DeviceTest, SetGpsSendsTheSixItems) {
  struct Case {
    const char *slopeWord, *slope;
  };
  // The first character decides: 0 and 01 begin with 0 and give falling, x and 1 give rising.
  // Converted with atoi, 01 would be rising and x falling.
  const Case cases[] = {{"0", "falling"}, {"01", "falling"}, {"x", "rising"}, {"1", "rising"}};
  int i = 0;
  for (const auto &c : cases) {
    expectReply("set_gps", "<success/>");
    EXPECT_EQ(run(std::string("SETGPS NMEA0183 ") + c.slopeWord + " 1.0 1 19200\r\n"), 0);
    EXPECT_EQ(answer(), "OK");
    EXPECT_EQ(value(i, "/command_set/command/pulse_slope"), c.slope) << c.slopeWord;
    i++;
  }
  EXPECT_EQ(commandType(0), "set_gps");
  const std::pair<const char *, const char *> fields[] = {
      {"receiver_type", "NMEA0183"}, {"pulse_time", "1.0"}, {"tz_offset", "1"}, {"baud_rate", "19200"}};
  for (const auto &f : fields) EXPECT_EQ(value(0, std::string("/command_set/command/") + f.first), f.second);
  // The order of the elements matters too. Position 1 is the description, so the values run from
  // 2, the receiver type, to 6, the baud rate.
  EXPECT_EQ(xmllint_xpath(sent(0), "name(/command_set/command/*[2])"), "receiver_type");
  EXPECT_EQ(xmllint_xpath(sent(0), "name(/command_set/command/*[6])"), "baud_rate");

  EXPECT_EQ(run("SETGPS NMEA0183 0 1.0 1"), 1);  // no baud rate: no answer of its own
  // A receiver type of 256 characters is refused with an answer, unlike the missing baud rate
  // above. Neither line reaches the recorder, so the count stays at the four connections of the
  // loop.
  EXPECT_EQ(run("SETGPS " + std::string(256, 'r') + " 0 1.0 1 19200"), 0);
  EXPECT_EQ(answer(), "NOK SYNTAX");
  EXPECT_EQ(recorder_->connectionCount(), 4);

  expectReply("set_gps", "<failure>no receiver</failure>");
  EXPECT_EQ(run("SETGPS HOPF 1 1.0 0 9600"), 0);
  EXPECT_EQ(answer(), "NOK 'no receiver'");
  expectReply("set_gps", "");
  EXPECT_EQ(run("SETGPS HOPF 1 1.0 0 9600"), 0);
  EXPECT_EQ(answer(), "NOK SYNTAX");
}

TEST_F(DeviceTest, GetGpsFillsDefaultsAndReadsTheSlopeDigit) {
  struct Case {
    std::string inner, answer;
  };
  // Values not delivered are filled in as NON, 1, 1.0, 0 and 19200. The slope digit is 0 for the
  // exact text falling; Falling with a capital, like no slope at all, gives 1.
  const Case cases[] = {
      {"<success/>", "OK NON 1 1.0 0 19200"},
      {"<success/><pulse_slope>Falling</pulse_slope>", "OK NON 1 1.0 0 19200"},
      {"<success/><receiver_type>HOPF</receiver_type><pulse_slope>falling</pulse_slope><pulse_time>1.5</pulse_time>"
       "<tz_offset>2</tz_offset><baud_rate>9600</baud_rate>",
       "OK HOPF 0 1.5 2 9600"},
      {"<failure>denied</failure>", "NOK 'denied' Unknown error"},
      {"", "NOK SYNTAX"},
  };
  for (const auto &c : cases) {
    expectReply("get_gps", c.inner);
    EXPECT_EQ(run("GETGPS ignored words"), 0);
    EXPECT_EQ(answer(), c.answer) << c.inner;
  }
  EXPECT_EQ(commandType(0), "get_gps");
  EXPECT_EQ(xmllint_xpath(sent(0), "count(/command_set/command/*)"), "1");  // its description alone
}

TEST_F(DeviceTest, SetGainAnswersOkOnlyWhenEveryScaleIsStored) {
  const std::string stored = "<scale><success/></scale>";
  std::vector<std::string> all(8, stored);
  std::vector<std::string> fifthRefused = all;
  // Channels count from 0, so index 5 is the sixth scale, and the answer names it as Scale 5.
  fifthRefused[5] = "<scale><failure></failure></scale>";
  std::vector<std::string> thirdMissing = all;
  thirdMissing[3] = "";
  struct Case {
    std::string reply, answer;
  };
  const Case cases[] = {
      {replyOf("set_instrument_probe_data", probes(all)), "OK"},
      {replyOf("set_instrument_probe_data", probes(fifthRefused)), "NOK Scale 5 not stored"},
      {replyOf("set_instrument_probe_data", probes(thirdMissing)), "NOK SYNTAX"},
      {"this is no XML", "NOK SYNTAX"},
      {replyOf("set_instrument_probe_data", "<failure>User bob has no right</failure>"),
       "NOK 'User bob has no right' Unknown error"},
  };
  int i = 0;
  for (const auto &c : cases) {
    expectRaw(c.reply);
    EXPECT_EQ(run("SETGAIN 0.1 1.23456789 3 4 5 6 7 8\r\n"), 0);
    EXPECT_EQ(answer(), c.answer) << c.reply;
    i++;
  }
  EXPECT_EQ(commandType(0), "set_instrument_probe_data");
  EXPECT_EQ(value(0, "/command_set/command/module/@handle"), "0");
  // The scale goes out as the text that was typed; a conversion to float and back would lose
  // digits of 1.23456789.
  EXPECT_EQ(value(0, "/command_set/command/module/instrument_probe[@channel='1']/scale"), "1.23456789");
  EXPECT_EQ(value(0, "/command_set/command/module/instrument_probe[@channel='7']/scale"), "8");
  EXPECT_EQ(xmllint_xpath(sent(0), "count(/command_set/command/module/instrument_probe/scale)"), "8");

  // Seven values, or an eighth of 128 characters, are refused before an exchange, which the
  // unchanged connection count confirms.
  for (const std::string &line :
       std::vector<std::string>{"SETGAIN 1 2 3 4 5 6 7", "SETGAIN 1 2 3 4 5 6 7 " + std::string(128, '9')}) {
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(answer(), "NOK SYNTAX");
  }
  EXPECT_EQ(recorder_->connectionCount(), i);
}

TEST_F(DeviceTest, EeGainJoinsSensorLinesAndScaleLines) {
  std::vector<std::string> values = scales({"1", "0.1", "1.23457", std::string(25, '7'), "5", "6", "7", "8"});
  // A scale that failed puts its failure text in the value's place, cut to 20 characters like the
  // 25 sevens of channel 3: "Unable to retrieve r".
  values[6] = "<scale><failure>Unable to retrieve requested data</failure></scale>";
  // Scales are requested first and sensor identifiers second, so the replies are scripted in that
  // order, though the answer prints the sensor lines first.
  expectReply("get_instrument_probe_data", probes(values));
  expectReply("read_sensor_id", "<module handle='0'><sensor channel='0'><success/><text>probe A</text></sensor>"
                                "<sensor channel='1'><failure>no eeprom</failure></sensor></module>");
  EXPECT_EQ(run("GETEEGAIN"), 0);
  std::string expected = "OK\r\n" + padded("probe A") + "\r\n" + padded("no eeprom") + "\r\n";
  for (int c = 2; c < 8; c++) expected += padded("*** NO SENSOR ATTACHED ***") + "\r\n";
  expected += "\n1\r\n0.1\r\n1.23457\r\n" + std::string(20, '7') + "\r\n5\r\n6\r\nUnable to retrieve r\r\n8\r\n";
  EXPECT_EQ(answer(), expected);
  EXPECT_EQ(value(0, "/command_set/description"), "CorvanP1: get_instrument_probe_data (GetEEGain)");
  EXPECT_EQ(xmllint_xpath(sent(0), "count(/command_set/command/module[@handle='0']/instrument_probe)"), "8");
  EXPECT_EQ(value(1, "/command_set/command/module/@handle"), "0");
  EXPECT_EQ(xmllint_xpath(sent(1), "count(/command_set/command/module/sensor)"), "8");

  values = scales({"1", "2", "3", "4", "5", "6", "7", "8"});
  // One empty scale ends the command with NOK SYNTAX before the identifiers are requested. Two
  // connections from the first run and one from this make 3; the run against the closed port adds
  // none.
  values[3] = "";
  expectReply("get_instrument_probe_data", probes(values));
  EXPECT_EQ(run("GETEEGAIN"), 0);
  EXPECT_EQ(answer(), "NOK SYNTAX");
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  EXPECT_EQ(run("GETEEGAIN"), 0);
  EXPECT_EQ(answer(), "NOK Communication error");
  EXPECT_EQ(recorder_->connectionCount(), 3) << "a read_sensor_id followed a failed GETGAIN";
}

TEST_F(DeviceTest, ReadSensIdTakesTheHandleAndFillsMissingChannels) {
  expectReply("read_sensor_id", "<module handle='2'><sensor channel='0'><success/><text>abc</text></sensor></module>");
  EXPECT_EQ(run("READSENSID 2"), 0);
  std::string expected = "OK\r\n" + padded("abc") + "\r\n";
  for (int c = 1; c < 8; c++) expected += padded("*** NO SENSOR ATTACHED ***") + "\r\n";
  EXPECT_EQ(answer(), expected);
  // Four characters for OK and its line end, then eight lines of 128 characters plus CR LF: 4 + 8
  // * 130 = 1044.
  EXPECT_EQ(answer().size(), 4u + 8 * 130);
  EXPECT_EQ(value(0, "/command_set/command/module/@handle"), "2");
  // A success without a module element is not taken as eight empty channels.
  expectReply("read_sensor_id", "<success/>");
  EXPECT_EQ(run("READSENSID 0"), 0);
  EXPECT_EQ(answer(), "NOK SYNTAX");
  // A handle of twelve digits and a missing one are both refused before the recorder is contacted.
  for (const char *line : {"READSENSID 123456789012", "READSENSID"}) {
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(answer(), "NOK SYNTAX");
  }
  EXPECT_EQ(recorder_->connectionCount(), 2);
}

TEST_F(DeviceTest, WriteSensIdSendsExactly128Characters) {
  struct Case {
    std::string line, handle, channel, text;
  };
  const std::string longText(200, 'x');
  // WRITESENSIDX takes the channel from 1 to 8 and then the module handle, so 8 3 addresses
  // channel 7 of module 3. WRITESENSID takes the channel alone and uses module 0. The text is the
  // rest of the line without its line end, blank-padded to 128 characters or cut there; no text
  // writes 128 blanks.
  const Case cases[] = {
      {"WRITESENSIDX 1 0 abc\r\n", "0", "0", padded("abc")},
      {"WRITESENSIDX 8 3 a&b<c with blanks", "3", "7", padded("a&b<c with blanks")},
      {"WRITESENSIDX 2 0 " + longText, "0", "1", longText.substr(0, 128)},
      {"WRITESENSIDX 1 0", "0", "0", std::string(128, ' ')},
      {"WRITESENSID 2 hello\n", "0", "1", padded("hello")},
  };
  int i = 0;
  for (const auto &c : cases) {
    expectReply("write_sensor_id", "<module handle='" + c.handle + "'><sensor channel='" + c.channel +
                                       "'><success/></sensor></module>");
    EXPECT_EQ(run(c.line), 0) << c.line;
    EXPECT_EQ(answer(), "OK") << c.line;
    EXPECT_EQ(commandType(i), "write_sensor_id");
    EXPECT_EQ(value(i, "/command_set/command/module/@handle"), c.handle) << c.line;
    EXPECT_EQ(value(i, "/command_set/command/module/sensor/@channel"), c.channel) << c.line;
    EXPECT_EQ(value(i, "/command_set/command/module/sensor/text"), c.text) << c.line;
    i++;
  }
  // Channels 0, 9, x and 12 lie outside 1 to 8, and a handle of 128 characters is too long. These
  // lines are answered without an exchange.
  for (const std::string &line : std::vector<std::string>{"WRITESENSIDX 0 0 abc", "WRITESENSIDX 9 0 abc",
                                                          "WRITESENSIDX x 0 abc",
                                 "WRITESENSIDX 1 " + std::string(128, 'h') + " abc", "WRITESENSID 12 abc"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(answer(), "NOK SYNTAX") << line;
  }
  EXPECT_EQ(recorder_->connectionCount(), i);

  expectReply("write_sensor_id", "<module handle='0'><sensor channel='0'><failure>write protected</failure></sensor>"
                                 "</module>");
  EXPECT_EQ(run("WRITESENSIDX 1 0 abc"), 0);
  EXPECT_EQ(answer(), "NOK 'write protected' Unknown error");
  // Channel 0 was written but the reply reports on channel 1, so no result is found for the sensor
  // asked about.
  expectReply("write_sensor_id", "<module handle='0'><sensor channel='1'><success/></sensor></module>");
  EXPECT_EQ(run("WRITESENSIDX 1 0 abc"), 0);
  EXPECT_EQ(answer(), "NOK SYNTAX");
}

TEST_F(DeviceTest, VlmTypeHoldsItsPartsAtTheirLimits) {
  struct Case {
    std::string inner, answer;
  };
  // Name, type and serial are cut at 45, 24 and 15 characters, a failure text at 45. A missing
  // name or type becomes nine question marks. A missing or empty serial leaves nothing, so the
  // blank before it ends the answer.
  const Case cases[] = {
      {"<success/><name>PQBox</name><type>CV2</type>", "OK PQBox CV2 "},
      {"<success/><name>PQBox</name><type>CV2</type><serial></serial>", "OK PQBox CV2 "},
      {"<success/><serial>4711</serial>", "OK ????????? ????????? 4711"},
      {"<success/><name>" + std::string(60, 'n') + "</name><type>" + std::string(30, 't') + "</type><serial>" +
           std::string(20, 's') + "</serial>",
       "OK " + std::string(45, 'n') + " " + std::string(24, 't') + " " + std::string(15, 's')},
      {"<failure>" + std::string(60, 'f') + "</failure>", "NOK " + std::string(45, 'f')},
      {"", "NOK Unknown error"},
  };
  for (const auto &c : cases) {
    expectReply("get_device_info", c.inner);
    EXPECT_EQ(run("GETVLMTYPE"), 0);
    EXPECT_EQ(answer(), c.answer);
  }
  EXPECT_EQ(commandType(0), "get_device_info");
  EXPECT_EQ(value(0, "/command_set/description"), "CorvanP1: GETVLMTYPE");
  EXPECT_EQ(xmllint_xpath(sent(0), "count(/command_set/user)"), "0");
}

class VersionTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Each test's virtual clock starts past every version text an earlier
    // test of this run cached (the cache lives as long as the program).
    static double start = 0;
    start += 1000;
    cvi_clock_set_virtual(1);
    cvi_clock_advance(start);
    // The version request takes its host from entry 6 of emul_tab, the number that opening a
    // version file also returns as its handle.
    std::strcpy(emul_tab[6].host, "127.0.0.1");
  }
  void TearDown() override {
    emul_tab[6].host[0] = '\0';
    DeviceTest::TearDown();
  }
  std::string version(int *length) {
    char buffer[1200] = "GETVERSIONCINFO";
    EXPECT_EQ(cv1_get_versionc_info(buffer, length), 0);
    return buffer;
  }
  void expectFirmware(const std::string &inner) { expectReply("get_device_info", "<success/>" + inner); }
};

TEST_F(VersionTest, TheVersionTextIsReusedTenSecondsPerRecorder) {
  expectFirmware("<firmware><version>1.2</version><date><year>2007</year><month>3</month><day>5</day></date>"
                 "</firmware>");
  int length = 0;
  EXPECT_EQ(version(&length), "O20070305 1.2");
  // Thirteen characters and the terminator; the refusal N further down counts 1, without a
  // terminator.
  EXPECT_EQ(length, 14);
  EXPECT_EQ(value(0, "/command_set/description"), "CorvanP1: VersionC.inf");
  EXPECT_EQ(xmllint_xpath(sent(0), "count(/command_set/user)"), "0");
  // At exactly 10 seconds the kept text still serves; a millisecond more leads to a new request.
  cvi_clock_advance(10.0);
  EXPECT_EQ(version(&length), "O20070305 1.2");
  EXPECT_EQ(recorder_->connectionCount(), 1);
  cvi_clock_advance(0.001);
  expectFirmware("");
  EXPECT_EQ(version(&length), "O00000000 ???");
  EXPECT_EQ(recorder_->connectionCount(), 2);
  // The text is kept under the address as written, so this spelling asks again although no time
  // has passed.
  std::strcpy(emul_tab[6].host, "127.1");  // the same recorder under another address text
  expectReply("get_device_info", "<failure>denied</failure>");
  EXPECT_EQ(version(&length), "N");
  EXPECT_EQ(length, 1);
  EXPECT_EQ(recorder_->connectionCount(), 3);
  // A refusal is not kept: the next request asks again.
  expectFirmware("");
  EXPECT_EQ(version(&length), "O00000000 ???");
  EXPECT_EQ(recorder_->connectionCount(), 4);
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  std::strcpy(emul_tab[6].host, "127.0.0.1");
  // Back at the first address text, the clock must pass the ten seconds again, or a text kept for
  // it could hide the failed connection.
  cvi_clock_advance(11);
  EXPECT_EQ(version(&length), "N");
}

// A request of the remote file layer to the in-process handlers.
std::string fileRequest(int (*handler)(char *, int *), const std::string &request, int *result = nullptr) {
  // The handlers write their answer over the request, so the buffer is enlarged to the exchange
  // size while length still counts the request alone. The answer is cut by length, not at a zero,
  // because file data may contain zeros.
  std::string buffer = request;
  buffer.resize(kLegacyExchangeSize, '\0');
  int length = static_cast<int>(request.size());
  int r = handler(&buffer[0], &length);
  if (result) *result = r;
  return buffer.substr(0, static_cast<size_t>(length > 0 ? length : 0));
}

TEST_F(VersionTest, OnlyTheVersionFilesReadAsWholeOpenAsTheVersionKind) {
  // The file name is compared without case, and the mode has to be rb: rb+ and wb are refused with
  // N. O6 is the positive answer with handle 6.
  const std::pair<const char *, const char *> opens[] = {
      {"fopen \\\\127.0.0.1\\komm\\VersionC.inf rb\r\n", "O6"},
      {"fopen \\\\127.0.0.1\\komm\\VERSION.INF rb\r\n", "O6"},
      {"fopen \\\\127.0.0.1\\komm\\versionc.inf rb+\r\n", "N"},
      {"fopen \\\\127.0.0.1\\komm\\versionc.inf wb\r\n", "N"},
  };
  for (const auto &o : opens) {
    EXPECT_EQ(fileRequest(cv1_f_open, o.first), o.second) << o.first;
    // Closing leaves handle 6 unused, which the FREAD after the loop needs in order to be refused.
    // Opening and closing do not contact the recorder; the text is fetched by the read.
    if (std::string(o.second) == "O6") fileRequest(cv1_f_close, "fclose 6\r\n");
  }
  EXPECT_EQ(fileRequest(cv1_f_read, "FREAD 8 6\r\n"), "N");  // not open
  EXPECT_EQ(recorder_->connectionCount(), 0);

  EXPECT_EQ(fileRequest(cv1_f_open, "fopen \\\\127.0.0.1\\komm\\versionc.inf rb\r\n"), "O6");
  expectFirmware("<firmware><version>1.2</version><date><year>2007</year><month>3</month><day>5</day></date>"
                 "</firmware>");
  // A read past the end returns what there is: the O, twelve characters and the terminator, 14
  // bytes. The next read yields 2007, so it starts at the beginning again and not where this one
  // stopped.
  EXPECT_EQ(fileRequest(cv1_f_read, "FREAD 200 6\r\n"), std::string("O20070305 1.2\0", 14));
  EXPECT_EQ(fileRequest(cv1_f_read, "FREAD 4 6\r\n"), "O2007");
  EXPECT_EQ(fileRequest(cv1_f_seek, "fseek 6 5 SEEK_SET\r\n"), "O5");
  EXPECT_EQ(fileRequest(cv1_f_tell, "ftell 6\r\n"), "O5");
  // A version request that cannot be built fails the read at once.
  cvi_clock_advance(11);
  // The kept text has to expire first, otherwise the read would be served without building a
  // document. The handler returns 1 and the count stays at one connection.
  Cv1Frame_FailDocumentBufferForTests(1);
  int result = 0;
  fileRequest(cv1_f_read, "FREAD 8 6\r\n", &result);
  EXPECT_EQ(result, 1);
  fileRequest(cv1_f_close, "fclose 6\r\n");
  EXPECT_EQ(recorder_->connectionCount(), 1);
}

// The version file read through the remote file layer in process, as the
// version check of a connection reads it.
TEST_F(VersionTest, TheVersionFileReadsTheFirmwareDate) {
  g_Interface_tcp = 1;
  DisablePing = 1;
  setkomm(3);
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(4, "\\\\127.0.0.1\\komm", "K2-0001", "127.0.0.1", 1, "V1");
  std::string station = "127.0.0.1";
  EXPECT_EQ(init_netbios_communication(&station[0], 10), 2);
  // Cleared so that the check after gfopen shows the open itself entering the host.
  emul_tab[6].host[0] = '\0';
  expectFirmware("<firmware><version>1.2</version><date><year>2007</year><month>3</month><day>5</day></date>"
                 "</firmware>");
  int handle = gfopen("\\\\127.0.0.1\\komm\\VersionC.inf", "rb");
  EXPECT_EQ(handle, 6);
  EXPECT_STREQ(emul_tab[6].host, "127.0.0.1");
  // Zero-filled, so the eight bytes read form a terminated string. The leading O of the handler's
  // answer does not reach the caller of gfread.
  char date[16] = {};
  EXPECT_EQ(gfread(date, 1, 8, handle, 0), 8);
  EXPECT_STREQ(date, "20070305");
  EXPECT_EQ(gfclose(handle), 0);
  EXPECT_EQ(recorder_->connectionCount(), 1);
  setkomm(0);
  g_Interface_tcp = 0;
  DisablePing = 0;
}

}  // namespace
