// The measurement translators through the dispatcher against the scripted
// fake recorder: the command sets sent and the answers made of the replies.
#include <cstring>
#include <fstream>
#include <string>

#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "commands/cv1_measurement_commands.h"
#include "link/base64_codec.h"
#include "link/definition_block.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_channel.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "link/online_frequency.h"
#include "link/tests/cv2_fixture.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

// Fixture that sends mailbox lines through process_second_level_protocol to the bound translators.
// A test scripts the recorder's replies first, runs the line, then checks the return value, the
// global reply and the request of the matching connection. A return of 0 means the line was
// answered in reply, 1 that it counts as unknown.
class MeasurementTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    std::strcpy(emul_tab[1].host, "127.0.0.1");
  }
  void TearDown() override {
    // Link mode, interface flag, translator and frequency getter are process-wide, so they are put
    // back here, which also happens after a test that stopped at a failed ASSERT.
    setkomm(0);
    g_Interface_tcp = 0;
    emul_tab[1].host[0] = '\0';
    DefinitionBlock_BindTranslator(nullptr);
    Link_SetOnlineNominalFrequencyGetter(nullptr);
    Cv2Test::TearDown();
  }
  // Runs a mailbox line through the dispatcher; its result.
  int run(const std::string &line) {
    // The dispatcher takes a writable buffer and a length by pointer, so it works on a copy.
    // Clearing reply keeps an earlier answer from satisfying the next check.
    std::string text = line;
    int count = static_cast<int>(text.size());
    reply[0] = '\0';
    return process_second_level_protocol(&text[0], &count);
  }
  void expectReply(const std::string &r) { recorder_->script(answer({r})); }
  std::string sent(int i) {
    // Connections count from 0, so request i needs i + 1 of them. A failed EXPECT does not end the
    // test, so a missing connection gives an empty string rather than an index out of range.
    EXPECT_TRUE(recorder_->waitForConnections(i + 1));
    auto c = recorder_->connections();
    return i < static_cast<int>(c.size()) ? c[static_cast<size_t>(i)].request : std::string();
  }
  static std::string result(const std::string &type, const std::string &inner) {
    return "<?xml version=\"1.0\"?><command_set_result><command type=\"" + type + "\"><result>" + inner +
           "</result></command></command_set_result>";
  }
  static bool has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(MeasurementTest, StopSendsTheWholeDocumentWithTheNameLowerCasedAndCut) {
  expectReply(result("stop_measurement", "<success/>"));
  EXPECT_EQ(run("STOPMEASUREMENT Abc.DEF 3"), 0);
  EXPECT_STREQ(reply, "OK");
  EXPECT_EQ(sent(0),
            "<?xml version=\"1.0\"?>\n"
            "<command_set>\n"
            "  <description>CorvanP1: STOPMEASUREMENT</description>\n"
            "  <user>\n"
            "    <name>anonymous</name>\n"
            "    <secret></secret>\n"
            "  </user>\n"
            "  <command type=\"stop_measurement\">\n"
            "    <description>Measurement command that stop a measurement</description>\n"
            "    <measurement>\n"
            "      <name>abc</name>\n"
            "      <version>3</version>\n"
            "    </measurement>\n"
            "  </command>\n"
            "</command_set>\n");
}

TEST_F(MeasurementTest, CommandSetsOfTheLines) {
  struct Case {
    const char *line, *type;
    std::vector<std::string> present, absent;
  };
  // A time sync word of 0 gives no and 5 gives yes. The RESETDATABASE flags stand for measurement,
  // data and security in this order; a first flag of 2 does not select the measurement, and
  // without flags no element is sent. GETMEASUREMENT keeps the extension in the name, where
  // REMOVEMEASUREMENT and STARTMEASUREMENT drop it.
  const Case cases[] = {
      {"REMOVEMEASUREMENT Meas.X 2", "remove_measurement",
       {"<name>meas</name>", "<version>2</version>", "that remove a measurement"}, {}},
      {"STARTMEASUREMENT abc 3 0", "start_measurement", {"<time_sync>no</time_sync>", "<name>abc</name>"}, {}},
      {"startmeasurement ABC.def 3 5", "start_measurement", {"<time_sync>yes</time_sync>", "<name>abc</name>"}, {}},
      {"GETMEASUREMENT Abc.def 2", "get_measurement", {"<name>abc.def</name>", "<version>2</version>"}, {}},
      {"RESETDATABASE 1 1 0", "reset_database", {"<measurement></measurement>", "<data></data>"}, {"<security>"}},
      {"RESETDATABASE", "reset_database", {}, {"<measurement>", "<data>", "<security>"}},
      {"RESETDATABASE 2 1 1", "reset_database", {"<data></data>", "<security></security>"}, {"<measurement>"}},
      {"GETMEASURELIST", "get_measurement_list", {"CorvanP1: GETMEASUREMENTLIST"}, {"<measurement>"}},
  };
  // One exchange per line, so the case number is also the connection number.
  int i = 0;
  for (const auto &c : cases) {
    expectReply(result(c.type, "<success/>"));
    EXPECT_EQ(run(c.line), 0) << c.line;
    std::string doc = sent(i++);
    EXPECT_TRUE(has(doc, std::string("<command type=\"") + c.type + "\">")) << c.line;
    for (const auto &p : c.present) EXPECT_TRUE(has(doc, p)) << c.line << ": " << p;
    for (const auto &p : c.absent) EXPECT_FALSE(has(doc, p)) << c.line << ": " << p;
  }
}

TEST_F(MeasurementTest, MissingParametersAnswerUnknownCommandWithoutAnExchange) {
  // The start line has to stay last: run clears reply before each line, so the text checked after
  // the loop is the one this last line leaves.
  for (const char *line : {"STOPMEASUREMENT abc", "REMOVEMEASUREMENT", "GETMEASUREMENT abc", "SETMEASUREMENT",
                           "STARTMEASUREMENT abc 3"}) {
    EXPECT_EQ(run(line), 1) << line;
  }
  EXPECT_EQ(recorder_->connectionCount(), 0);
  EXPECT_STREQ(reply, "NOK SYNTAX");  // written by the start before its 1
}

TEST_F(MeasurementTest, StartAnswers) {
  struct Case {
    const char *what;
    std::string inner, answer;
  };
  // Failure id 44 picks the synchronisation answer and its text is dropped. The other failure text
  // follows NOK without the quotes and "Unknown error" of the standard answer.
  const Case cases[] = {
      {"success", "<success/>", "OK"},
      {"time sync whatever its text", "<failure id=\"44\">clock</failure>", "NOK WAITING_FOR_TIME_SYNCHRONISATION"},
      {"other failure bare", "<failure id=\"3\">busy</failure>", "NOK busy"},
      {"neither", "<other/>", "NOK SYNTAX"},
  };
  for (const auto &c : cases) {
    expectReply(result("start_measurement", c.inner));
    EXPECT_EQ(run("STARTMEASUREMENT abc 3 0"), 0) << c.what;
    EXPECT_EQ(std::string(reply), c.answer) << c.what;
  }
}

TEST_F(MeasurementTest, ListNamesActivePendingStartingAndStoredByIdUpToTheFirstGap) {
  // Stored measurements are taken by id from 0 upwards until one is missing: 0 and 1 are listed, 2
  // is absent, so m3 with id 3 does not appear. The versions text is taken over whole, so m0 shows
  // 1 2.
  expectReply(result("get_measurement_list",
                     "<success/><active><measurement><name>a1</name><version>1</version></measurement></active>"
                     "<pending><measurement><name>p1</name><version>2</version></measurement></pending>"
                     "<starting><measurement><name>s1</name><version>3</version></measurement></starting>"
                     "<measurement id=\"0\"><name>m0</name><versions>1 2</versions></measurement>"
                     "<measurement id=\"1\"><name>m1</name><versions>1</versions></measurement>"
                     "<measurement id=\"3\"><name>m3</name><versions>1</versions></measurement>"));
  EXPECT_EQ(run("GETMEASURELIST"), 0);
  EXPECT_STREQ(reply, "OK\nA a1 1\nP p1 2\nS s1 3\nM m0 1 2\nM m1 1");
  EXPECT_EQ(reply_size, static_cast<int>(std::strlen(reply)) + 1);
  expectReply(result("get_measurement_list", "<failure>no right</failure>"));
  EXPECT_EQ(run("GETMEASURELIST"), 0);
  EXPECT_STREQ(reply, "NOK 'no right' Unknown error");
}

// The stand-in translator: the definition text becomes one element.
int translate(char *buffer, int size) {
  // Translates in place, so the input is measured before it is overwritten: 12 characters of
  // definition become an element holding 12, 37 characters long.
  std::string xml = "<measurement_xml>" + std::to_string(std::strlen(buffer)) + "</measurement_xml>";
  // Room is needed for the terminator too: 37 characters fit in a buffer of 38 but not of 37. Zero
  // reports failure; otherwise the returned length includes the terminator.
  if (static_cast<int>(xml.size()) >= size) return 0;
  std::strcpy(buffer, xml.c_str());
  return static_cast<int>(xml.size()) + 1;
}

class SetMeasurementTest : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    // Must follow the base SetUp, where Cv1Commands_Bind binds the program's own translator; in
    // the other order that one would replace this one.
    DefinitionBlock_BindTranslator(translate);
    std::ofstream("meas.old.def", std::ios::binary) << "[Messung]\nName=M\xE4ssung\n";
  }
  std::string listWith(const std::string &stored) {
    return result("get_measurement_list",
                  "<success/><measurement id=\"0\"><name>" + stored + "</name><versions>1</versions></measurement>");
  }
};

TEST_F(SetMeasurementTest, ExistenceDecidesSetOrChangeByTheWholeName) {
  struct Case {
    const char *stored, *type;
  };
  // abcd begins with abc but is another name, so it leads to set_measurement; the equal name leads
  // to change_measurement.
  const Case cases[] = {{"abcd", "set_measurement"}, {"abc", "change_measurement"}, {"xyz", "set_measurement"}};
  std::ofstream("abc.def", std::ios::binary) << "[Messung]\n";
  int i = 0;
  for (const auto &c : cases) {
    // Two replies per line, in the order they are used: the list that decides existence, then the
    // result of the set or change.
    expectReply(listWith(c.stored));
    expectReply(result("set_measurement",
                       "<success/><measurement><name>abc</name><version>4</version></measurement>"));
    EXPECT_EQ(run("SETMEASUREMENT ABC.DEF"), 0) << c.stored;
    EXPECT_STREQ(reply, "OK abc 4");
    // Steps over the list request, which has the even number; the request checked below has the
    // odd one, such as 1 for the first case.
    sent(i++);
    std::string doc = sent(i++);
    EXPECT_TRUE(has(doc, std::string("<command type=\"") + c.type + "\">")) << c.stored;
  }
}

TEST_F(SetMeasurementTest, TheDataCarriesTranslationAndFileAndTheNameLosesItsLastExtension) {
  expectReply(listWith("other"));
  expectReply(result("set_measurement", "<success/><measurement><name>meas.old</name><version>1</version></measurement>"));
  EXPECT_EQ(run("SETMEASUREMENT meas.old.def"), 0);
  EXPECT_STREQ(reply, "OK meas.old 1");
  // Request 0 was the list; request 1 carries the data. The translated XML and the original file
  // share one CDATA section, the layout from which GETMEASUREMENT takes the file back.
  std::string doc = sent(1);
  EXPECT_TRUE(has(doc, "<name>meas.old</name>"));
  EXPECT_TRUE(has(doc, "<data>\n<![CDATA[\n<measurement_xml>"));
  EXPECT_TRUE(has(doc, "\n<original_def_file>\n"));
  EXPECT_TRUE(has(doc, "\n]]>\n</data>"));
}

TEST_F(SetMeasurementTest, AMissingOrUntranslatableFileIsNamedInTheAnswer) {
  EXPECT_EQ(run("SETMEASUREMENT Missing.def"), 0);
  EXPECT_STREQ(reply, "NOK Error reading and translating the missing.def file");
  // The file exists this time but there is no translator, and the answer is of the same form. Both
  // lines fail before the list is requested, so the recorder sees no connection.
  DefinitionBlock_BindTranslator(nullptr);
  EXPECT_EQ(run("SETMEASUREMENT meas.old.def"), 0);
  EXPECT_STREQ(reply, "NOK Error reading and translating the meas.old.def file");
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

// The program's translator: a status that does not say whether the recorder
// has a transient board leaves the measurement unsent.
int status_left_unread(char *, int *) {
  // Serves below as the GETSTATUS handler, with the text in reply, the size including the
  // terminator in reply_size and 0 for handled.
  std::strcpy(reply, "OK Z 04.01.2026 00:00:00\r\nB 1 1@1 1\r\n");
  reply_size = static_cast<int>(std::strlen(reply)) + 1;
  return 0;
}

TEST_F(SetMeasurementTest, AnUnreadTransientBoardFailsTheTranslation) {
  ASSERT_EQ(Cv1Commands_Bind(), 0);  // binds the program's translator
  // Puts the prepared status in place of the usual handler. The binding is taken off at the end of
  // the test, because it would otherwise stay for later ones.
  ASSERT_EQ(LegacyDispatch_Bind("GETSTATUS", status_left_unread), 0);
  std::ofstream("board.def", std::ios::binary) << "[Hardware]\r\nMessystem\r\n0\r\n";
  EXPECT_EQ(run("SETMEASUREMENT board.def"), 0);
  EXPECT_STREQ(reply, "NOK Error reading and translating the board.def file");
  EXPECT_EQ(recorder_->connectionCount(), 0);
  LegacyDispatch_Bind("GETSTATUS", nullptr);
}

// The stored data as the recorder gives it back: the definition file comes
// out byte for byte, Windows-1252 included.
TEST_F(MeasurementTest, GetMeasurementGivesTheStoredFileBack) {
  // A Windows-1252 byte, markup characters and CR LF would not pass through the XML parser
  // unchanged if they stood raw in the reply. Base64 carries them through.
  const std::string file = "[Messung]\r\nName=M\xE4ssung & <x>\r\n";
  char *encoded = nullptr;
  int encodedLength = 0;
  ASSERT_TRUE(base64_encode(file.data(), static_cast<int>(file.size()), &encoded, &encodedLength));
  std::string data = "\n<![CDATA[\n<measurement_xml>1</measurement_xml>\n<original_def_file>\n" +
                     std::string(encoded, static_cast<size_t>(encodedLength)) + "\n</original_def_file>\n\n]]>\n";
  // base64_encode hands over an allocated buffer, freed here once its text has been copied into
  // data.
  std::free(encoded);
  expectReply(result("get_measurement", "<success/><measurement><name>abc</name><data>" + data +
                                            "</data></measurement>"));
  EXPECT_EQ(run("GETMEASUREMENT abc 2"), 0);
  EXPECT_EQ(std::string(reply), "OK " + file);
  struct Case {
    const char *what;
    std::string inner, answer;
  };
  // A success without data, or with data lacking the file markers, is answered like a malformed
  // reply.
  const Case cases[] = {
      {"no data", "<success/><measurement><name>abc</name></measurement>", "NOK SYNTAX"},
      {"no markers", "<success/><measurement><data>plain</data></measurement>", "NOK SYNTAX"},
      {"failure", "<failure>gone</failure>", "NOK 'gone' Unknown error"},
  };
  for (const auto &c : cases) {
    expectReply(result("get_measurement", c.inner));
    EXPECT_EQ(run("GETMEASUREMENT abc 2"), 0) << c.what;
    EXPECT_EQ(std::string(reply), c.answer) << c.what;
  }
}

TEST_F(MeasurementTest, UnsupportedCommandsAnswerNothing) {
  for (const char *line : {"SETMDSTRING x", "GETMDSTRING", "RESETALARM", "RENAME_TCP a b", "RENAME_BEUI a b"})
    EXPECT_EQ(run(line), 1) << line;
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

// The road the PC program takes: the line through the mailbox of the active
// station, a connected second-generation recorder, answered in process.
TEST_F(MeasurementTest, LinesThroughTheMailboxInProcess) {
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(4, "\\\\127.0.0.1\\komm", "K2", "127.0.0.1", 1, "V1");
  setkomm(3);
  g_Interface_tcp = 1;
  expectReply(result("stop_measurement", "<success/>"));
  EXPECT_STREQ(vlmtalk("127.0.0.1", "STOPMEASUREMENT Abc.DEF 3"), "OK");
  EXPECT_TRUE(has(sent(0), "<name>abc</name>\n      <version>3</version>"));
  // The third parameter is missing, so the translator returns 1 and the mailbox turns that into
  // this text. No exchange takes place, so no reply is scripted and the list below is connection
  // 1.
  EXPECT_STREQ(vlmtalk("127.0.0.1", "STARTMEASUREMENT abc 3"), "NOK Unknown command");
  expectReply(result("get_measurement_list",
                     "<success/><active><measurement><name>a1</name><version>1</version></measurement></active>"
                     "<measurement id=\"0\"><name>m0</name><versions>1 2</versions></measurement>"));
  EXPECT_STREQ(vlmtalk("\\\\127.0.0.1\\komm", "GETMEASURELIST"), "OK\nA a1 1\nM m0 1 2");
  expectReply(result("start_measurement", "<failure id=\"44\">clock</failure>"));
  EXPECT_STREQ(vlmtalk("127.0.0.1", "STARTMEASUREMENT abc 3 5"), "NOK WAITING_FOR_TIME_SYNCHRONISATION");
  EXPECT_TRUE(has(sent(2), "<time_sync>yes</time_sync>"));
  EXPECT_EQ(recorder_->connectionCount(), 3);
}

}  // namespace
