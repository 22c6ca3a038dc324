// ADMINISTER, CLRBOOT, BOOT, GETBAUD and the unsupported service commands
// against the scripted fake recorder (and a second fake as the data port).
#include <cstring>
#include <string>

#include "commands/cv1_device_commands.h"
#include "cvi_testdriver.h"
#include "device_fixture.h"
#include "shell/vlm695.h"

namespace {

// Adds a second fake recorder to the device fixture: recorder_ takes the command documents and
// data_ takes the uploaded file bytes, so a test can check the two connections separately.
class AdministrationTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    data_ = std::make_unique<FakeRecorder>();
    // The port is only known once the fake exists, so the ini entry is written after it is built.
    // CLRBOOT then uploads to data_.
    WriteAppIniFile_Integer("PROGRAM", "RecorderUploadPort", data_->port());
  }
  void TearDown() override {
    data_.reset();
    DeviceTest::TearDown();
  }
  // The firmware file's bytes (every byte value) in the program folder.
  std::string firmware(const std::string &name) {
    std::string bytes;
    // 13 is odd, so each full run of 256 bytes holds every value once, and i / 256 shifts the next
    // run by one: byte 0 is 0, while byte 256 is (3328 + 1) & 0xFF = 1. A lost or swapped block
    // therefore shows up in the comparison.
    for (int i = 0; i < 3000; i++) bytes.push_back(static_cast<char>((i * 13 + i / 256) & 0xFF));
    writeFile(file(name), bytes);
    return bytes;
  }
  // The reply of the update, given after the upload has arrived.
  void expectUpdate(const std::string &inner) {
    FakeAnswer a;
    a.pieces = {replyOf("administer", inner)};
    FakeRecorder *data = data_.get();
    // recorder_ holds its reply back until data_ has seen a connection. The lambda keeps a plain
    // pointer, so data_ must stay alive until the scripted answer has been used.
    a.before = [data] { data->waitForConnections(1); };
    data_->script(FakeAnswer{});
    recorder_->script(a);
  }
  std::vector<std::string> popupTexts() const {
    std::vector<std::string> texts;
    for (const auto &p : cvi_test_popups()) texts.push_back(p.title + ": " + p.message);
    return texts;
  }
  std::unique_ptr<FakeRecorder> data_;
};

TEST_F(AdministrationTest, AdministerSendsTheActionWordByWord) {
  logIn();
  expectAction("0", "pqbox\n");
  // The line is cut at the blanks: "show" becomes the action name and the other five words become
  // parameters. The pipe and the quotes travel as ordinary characters.
  EXPECT_EQ(run("ADMINISTER show /etc/hostname | grep -v '#'"), 0);
  EXPECT_EQ(answer(), "OK\r\npqbox\n");
  const std::string doc = sent(0);
  EXPECT_EQ(xmllint_complaints(doc), "");
  // The title is bare text inside command_set here, not a description element as with BOOT, which
  // is why the next check counts zero descriptions.
  EXPECT_EQ(xmllint_xpath(doc, "normalize-space(/command_set/text()[1])"), "CorvanP2: ADMINISTER");
  EXPECT_EQ(xmllint_xpath(doc, "count(/command_set/description)"), "0");
  EXPECT_EQ(value(0, "/command_set/user/name"), "admin");
  EXPECT_EQ(value(0, "/command_set/user/secret"), "s3cret");
  EXPECT_EQ(commandType(0), "administer");
  EXPECT_EQ(value(0, "/command_set/command/description"), "Maintainance");
  EXPECT_EQ(value(0, "/command_set/command/actions/action/name"), "show");
  const char *parameters[] = {"/etc/hostname", "|", "grep", "-v", "'#'"};
  EXPECT_EQ(xmllint_xpath(doc, "count(/command_set/command/actions/action/parameter)"), "5");
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(value(0, "/command_set/command/actions/action/parameter[" + std::to_string(i + 1) + "]"), parameters[i]);
  // An action without further words must send no parameter element at all, not an empty one. This
  // is the second document, hence sent(1).
  expectAction("0", "");
  EXPECT_EQ(run("ADMINISTER battery"), 0);
  EXPECT_EQ(xmllint_xpath(sent(1), "count(/command_set/command/actions/action/parameter)"), "0");
}

TEST_F(AdministrationTest, AdministerAnswersEveryOutcomeOfTheAction) {
  logIn();
  struct Case {
    std::string reply, answer;
  };
  // The rows go through the reply's levels: exit code 0, missing or not 0, a failure inside the
  // action, a failure of the whole command, an action with neither success nor failure, and text
  // that is not well-formed XML. A response is still passed on after a NOK about the exit code.
  const Case cases[] = {
      {replyOf("administer", "<success/><action><success/><code>0</code><response>one\ntwo\n</response></action>"),
       "OK\r\none\ntwo\n"},
      {replyOf("administer", "<success/><action><success/><response>one\n</response></action>"),
       "NOK No script exit code found\r\none\n"},
      {replyOf("administer", "<success/><action><success/><code>3</code><response>bad</response></action>"),
       "NOK Script error: 3\r\nbad"},
      {replyOf("administer", "<success/><action><success/><failure>no such action</failure></action>"),
       "NOK 'no such action' Unknown error"},
      {replyOf("administer", "<failure>User admin has no right</failure>"),
       "NOK 'User admin has no right' Unknown error"},
      {replyOf("administer", "<success/><action><code>0</code></action>"), "NOK XML SYNTAX"},
      {"<command_set_result><unclosed>", "NOK XML parser error"},
  };
  for (const auto &c : cases) {
    expectRaw(c.reply);
    // The return value stays 0 for a NOK outcome too; only the answer text tells success from
    // failure.
    EXPECT_EQ(run("ADMINISTER show /etc/timezone"), 0);
    EXPECT_EQ(answer(), c.answer) << c.reply;
  }
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  // Popups are cleared after the scripted cases so that the one found below comes from the failed
  // connection.
  cvi_test_clear_popups();
  EXPECT_EQ(run("ADMINISTER show /etc/timezone"), 0);
  EXPECT_EQ(answer(), "NOK Communication error");
  ASSERT_FALSE(popupTexts().empty());
  EXPECT_EQ(popupTexts().back(), "Firmware update: Communication error");
}

TEST_F(AdministrationTest, AdministerRunsOnlyTheProgramsOwnLinesForALoggedInUser) {
  EXPECT_EQ(run("ADMINISTER show /etc/timezone"), 0);
  EXPECT_EQ(answer(), "NOK Login required");
  logIn();
  // The last of these lines begins with a line that is accepted elsewhere in this file, so a
  // comparison of the beginning alone would let it through.
  for (const char *line : {"ADMINISTER show /etc/shadow", "ADMINISTER reboot", "ADMINISTER cv2firmwareupdate x.pkg",
                           "ADMINISTER show /etc/timezone; rm -rf /data"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(answer(), "NOK Unknown action") << line;
  }
  EXPECT_EQ(run("ADMINISTER"), 1);
  EXPECT_EQ(answer(), "NOK Parameter missing");
  // These two contain a semicolon and a pipe and are still sent, so the decision rests on the
  // whole line and not on single characters.
  for (const char *line :
       {"ADMINISTER show /dev/null; readled", "ADMINISTER show /dev/null; cat /proc/stat|grep cpu0"}) {
    expectAction("0", "");
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(answer(), "OK\r\n") << line;
  }
  // Only the two accepted lines reached the recorder. The refused lines and logIn() itself opened
  // no connection to it.
  EXPECT_EQ(recorder_->connectionCount(), 2);
}

TEST_F(AdministrationTest, ClrBootUploadsTheFileAsTheLoggedInUser) {
  logIn();
  const std::string bytes = firmware("cv2fw-1.3.pkg");
  expectUpdate("<success/><action><success/><code>0</code><response>installed</response></action>");
  // The command gets the full path, but the parameter checked below is the bare file name. Unlike
  // ADMINISTER, the answer is a plain "OK" without the script's response.
  EXPECT_EQ(run("CLRBOOT " + file("cv2fw-1.3.pkg")), 0);
  EXPECT_EQ(answer(), "OK");
  const std::string doc = sent(0);
  EXPECT_EQ(xmllint_xpath(doc, "normalize-space(/command_set/text()[1])"), "CorvanP2: FIRMWAREUPDATE");
  EXPECT_EQ(value(0, "/command_set/user/name"), "admin");
  EXPECT_EQ(value(0, "/command_set/user/secret"), "s3cret");
  EXPECT_EQ(value(0, "/command_set/command/description"), "Firmwaredownload");
  EXPECT_EQ(value(0, "/command_set/command/actions/action/name"), "cv2firmwareupdate");
  EXPECT_EQ(xmllint_xpath(doc, "count(/command_set/command/actions/action/parameter)"), "1");
  EXPECT_EQ(value(0, "/command_set/command/actions/action/parameter"), "cv2fw-1.3.pkg");
  ASSERT_TRUE(data_->waitForConnections(1));
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message instead of 3000 binary
  // bytes.
  EXPECT_TRUE(data_->connections()[0].request == bytes) << "the upload differs from the file";
  EXPECT_TRUE(popupTexts().empty() || popupTexts().back().find("Update script failed") == std::string::npos);
}

TEST_F(AdministrationTest, ClrBootShowsAFailedScriptsResponseWithoutCdataMarkers) {
  logIn();
  firmware("fw.pkg");
  // The markers are escaped here, so they reach the program as ordinary text after XML parsing and
  // have to be cut off before the popup is shown.
  expectUpdate("<success/><action><success/><code>2</code><response>&lt;![CDATA[bad signature]]&gt;</response>"
               "</action>");
  cvi_test_clear_popups();
  EXPECT_EQ(run("CLRBOOT " + file("fw.pkg")), 0);
  EXPECT_EQ(answer(), "NOK Script error: 2");
  EXPECT_EQ(popupTexts(), std::vector<std::string>{"Update script failed: bad signature"});

  // In the debugging mode "-dv" comes first and the response is always shown.
  const char *argv[] = {"velmora.exe", "/debugcx2"};
  // The stored command line outlives a single run, so it is emptied again at the end of the test;
  // otherwise later tests in the same process would run in the debugging mode.
  StoreCommandLineParameters(2, argv);
  // This time it is a real CDATA section, which the XML parser resolves itself. The popup must
  // show the same bare text as for escaped markers.
  expectUpdate("<success/><action><success/><code>0</code><response><![CDATA[done]]></response></action>");
  cvi_test_clear_popups();
  EXPECT_EQ(run("CLRBOOT " + file("fw.pkg")), 0);
  EXPECT_EQ(answer(), "OK");
  EXPECT_EQ(value(1, "/command_set/command/actions/action/parameter[1]"), "-dv");
  EXPECT_EQ(value(1, "/command_set/command/actions/action/parameter[2]"), "fw.pkg");
  EXPECT_EQ(popupTexts(), std::vector<std::string>{"Script response[4]: done"});
  StoreCommandLineParameters(0, nullptr);
}

// The refusals also show the order of the checks. No firmware file is written in this test, yet
// the first run complains about the login and "a;b" about its name, so both checks come before the
// search for the file.
TEST_F(AdministrationTest, ClrBootRefusesBeforeAnyConnection) {
  EXPECT_EQ(run("CLRBOOT " + file("fw.pkg")), 0);
  EXPECT_EQ(answer(), "NOK Login required");
  logIn();
  EXPECT_EQ(run("CLRBOOT"), 0);
  EXPECT_EQ(answer(), "NOK File not found");
  EXPECT_EQ(run("CLRBOOT " + file("a;b")), 0);
  EXPECT_EQ(answer(), "NOK Invalid file name");
  EXPECT_EQ(run("CLRBOOT /tmp/" + std::string(260, 'a')), 0);
  EXPECT_EQ(answer(), "NOK Invalid file name");
  // Answer 2 stands for the second button, "Cancel" in the list checked below; the next test uses
  // 1 for "Send".
  cvi_test_queue_popup_answer(2, "");
  EXPECT_EQ(run("CLRBOOT C:\\firmware\\?"), 0);
  EXPECT_EQ(answer(), "NOK Cancelled");
  ASSERT_FALSE(cvi_test_popups().empty());
  const CviPopupShown asked = cvi_test_popups().back();
  EXPECT_EQ(asked.title, "Firmware download");
  EXPECT_EQ(asked.message, "Enter file name");
  EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Send", "Cancel"}));
  EXPECT_EQ(recorder_->connectionCount(), 0);
  EXPECT_EQ(data_->connectionCount(), 0);
}

TEST_F(AdministrationTest, ClrBootAsksForTheFileBehindAQuestionMark) {
  logIn();
  const std::string bytes = firmware("asked.pkg");
  // The typed text replaces the whole argument, folder included, and the bare name is again what
  // goes into the parameter. The reply has no response element, which is still an "OK".
  cvi_test_queue_popup_answer(1, file("asked.pkg").c_str());
  expectUpdate("<success/><action><success/><code>0</code></action>");
  EXPECT_EQ(run("CLRBOOT C:\\firmware\\?"), 0);
  EXPECT_EQ(answer(), "OK");
  EXPECT_EQ(value(0, "/command_set/command/actions/action/parameter"), "asked.pkg");
  ASSERT_TRUE(data_->waitForConnections(1));
  EXPECT_TRUE(data_->connections()[0].request == bytes);
}

TEST_F(AdministrationTest, BootIsRefusedAndBaudNeverSent) {
  expectReply("boot", "<failure>Unknown command type boot</failure>");
  EXPECT_EQ(run("BOOT"), 0);
  EXPECT_EQ(answer(), "NOK 'Unknown command type boot' Unknown error");
  EXPECT_EQ(commandType(0), "boot");
  EXPECT_EQ(value(0, "/command_set/description"), "CorvanP1: BOOT");
  // With the command port closed, an attempt to ask the recorder would fail, so the baud rate must
  // come from the program itself.
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  EXPECT_EQ(run("GETBAUD"), 0);
  EXPECT_EQ(answer(), "9600\r\nOK");
  // The text has 4 + 2 + 2 = 8 characters; the ninth byte is the terminating zero.
  EXPECT_EQ(reply_size, 9);
  EXPECT_EQ(recorder_->connectionCount(), 1);
}

// The mailbox write of a line: its result and what the mailbox answers.
int mailboxWrite(const std::string &line) {
  // The header fills a fixed block of 50 bytes, padded with zeros, and the line follows at offset
  // 50. For "WIN311START" the header names 11 bytes, length becomes 61 and the buffer 125, because
  // the 64 spare zero bytes are not counted in length.
  std::string buffer(50, '\0');
  std::snprintf(&buffer[0], 50, "FWRITE %d 1 50\r\n", static_cast<int>(line.size()));
  buffer += line;
  buffer.resize(buffer.size() + 64, '\0');
  int length = 50 + static_cast<int>(line.size());
  return cv1_f_write(&buffer[0], &length);
}

TEST_F(AdministrationTest, UnsupportedCommandsFailWithTheirText) {
  const std::pair<const char *, const char *> words[] = {
      {"WIN311START", "cv1_win_31_start"}, {"WIN311STOP", "cv1_win_31_stop"}, {"SYNTSIGNAL", "cv1_synt_signal"},
      {"SETDOAO 1 2", "cv1_set_do_ao"},     {"SETBAUD 9600", "cv1_set_baud"},  {"SETADCLR", "cv1_set_ad_clr"},
      {"FLIKTEST", "cv1_flik_test"}};
  for (const auto &w : words) {
    // Only run() is captured. The text is compared as a whole, so a second message or a missing
    // line end would fail as well.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(w.first), 1) << w.first;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(w.second) + " not implemented yet.\n");
    EXPECT_EQ(mailboxWrite(w.first), 1);
    EXPECT_STREQ(reply, "NOK Unknown command");
  }
  // This command is handed to the first-level protocol directly instead of through run(), with its
  // 10 characters as the length.
  std::string request = "GETVLMNAME";
  int length = static_cast<int>(request.size());
  testing::internal::CaptureStderr();
  EXPECT_EQ(process_first_level_protocol(&request[0], &length), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cv1_get_vlm_name not implemented yet.\n");
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

}  // namespace
