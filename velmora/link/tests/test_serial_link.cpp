// Command lines with check bytes, retries, the direct link's opening and the
// modem's dialling and hang-up, against a fake recorder on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "serial_fixture.h"

namespace {

// Checks the framing of command lines on plain buffers first, then runs comtalkCRC, initserdir and
// initmodem against scripted answers of a fake recorder. The calls leave their outcome in globals
// as well as in the returned text: vlmname holds the name, currentcom the open port, and
// serial_crc_seen whether a checked reply has been met. Where a script runs, it runs beside the
// call and is joined before the results are compared.
const std::string kPanels = std::string(LINK_TEST_DIR) + "/serial_panels.uir";

// The explicit length keeps zero bytes inside the text and limits the comparison to the bytes
// expected.
std::string bytes_of(const char *s, size_t n) { return std::string(s, n); }

}  // namespace

// The check byte is the sum of the characters modulo 256, set between blanks in front of CR LF.
// For "A" the sum is 65, so the check byte is again 'A'. A text without a line end stays unchanged
// and gives 0.
TEST(SerialCheckByte, AddCrcFramesTheTextBeforeTheFirstCr) {
  struct Case {
    const char *line;
    std::string expected;
    int result;
  };
  const Case cases[] = {
      // G+E+T+T+I+M+E = 527 = 2 * 256 + 0x0F
      {"GETTIME\r\n", std::string("GETTIME \x0F \r\n", 12), 1},
      // the 10 bytes of "getvlmname" sum to 1072 = 4 * 256 + '0'
      {"getvlmname\r\n", "getvlmname 0 \r\n", 1},
      {"A\r\n", "A A \r\n", 1},
      {"no line end", "no line end", 0},
  };
  for (const Case &c : cases) {
    // addCRC changes the line in place and makes it longer, so it needs a writable buffer with
    // room to spare.
    char line[64] = {};
    std::strcpy(line, c.line);
    EXPECT_EQ(addCRC(line), c.result) << c.line;
    EXPECT_EQ(bytes_of(line, c.expected.size()), c.expected) << c.line;
    if (c.result) {
      EXPECT_EQ(line[c.expected.size()], '\0');
    }
  }
}

TEST(SerialCheckByte, PlainRepliesPassOnlyBeforeTheFirstCheckedOne) {
  // The cases depend on their order: the first checked reply sets this flag, and from then on the
  // same "OK 12" that passed at first is refused.
  serial_crc_seen = 0;
  struct Case {
    std::string reply;
    int valid;
    int seenAfter;
  };
  const Case cases[] = {
      {"OK 12\r\n", 1, 0},             // plain, none checked yet
      {"", 0, 0},                       // empty
      {"OK 12", 0, 0},                  // no CR LF
      {"OKp \n \r\n", 1, 1},            // check byte LF: 'O'+'K'+'p' = 266
      {"OKp \x0B \r\n", 0, 1},          // wrong check byte
      {"OK 12\r\n", 0, 1},              // plain after a checked reply
      {std::string("\x80\x80 \0 \r\n", 7), 1, 1},  // check byte 0
  };
  for (const Case &c : cases) {
    // The size is passed along because the last reply contains a zero byte as its check byte (0x80
    // + 0x80 = 256).
    EXPECT_EQ(checkCRC_n(c.reply.data(), static_cast<int>(c.reply.size())), c.valid) << c.reply;
    EXPECT_EQ(serial_crc_seen, c.seenAfter) << c.reply;
  }
  // Reset so that the flag does not reach later tests in the same process.
  serial_crc_seen = 0;
}

TEST_F(SerialTest, InitserdirFlushesRawThenAsksTheNameWithACheckByte) {
  fake_.run([](FakeSerialRecorder &f) {
    // The first line goes out without a check byte, and its refusal does not stop the opening.
    EXPECT_EQ(f.line(), "dummy\r\n");
    f.send("NOK\r\n");
    EXPECT_EQ(f.line(), "getvlmname 0 \r\n");
    f.send(FakeSerialRecorder::checked("K618_02 CORVAN1_2 V3.10"));
  });
  int panel = LoadPanel(0, kPanels.c_str(), 21);
  ASSERT_GT(panel, 0);
  const char *reply = initserdir(panel, 57600);
  fake_.join();
  // The caller gets the whole framed reply, while vlmname keeps only its first word.
  EXPECT_EQ(std::string(reply), FakeSerialRecorder::checked("K618_02 CORVAN1_2 V3.10"));
  EXPECT_STREQ(vlmname, "K618_02");
  EXPECT_EQ(currentcom, 1);
  EXPECT_EQ(serial_crc_seen, 1);
  // setkomm closes the port.
  setkomm(1);
  EXPECT_EQ(currentcom, 0);
  // A negative queue length is an error status, here because the port is closed.
  EXPECT_LT(GetInQLen(1), 0);
}

TEST_F(SerialTest, AReplyWhoseCheckByteIsLfIsReadWhole) {
  openPort();
  fake_.run([](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), FakeSerialRecorder::checked("GETSTATUS"));
    // 'O' + 'K' + 'p' = 266 = 256 + 10, so the check byte is itself a line feed. A reader stopping
    // at the first LF would return the reply cut short.
    f.send(std::string("OKp \n \r\n"));
  });
  char line[64] = "GETSTATUS\r\n";
  std::string reply = comtalkCRC(1, line);
  fake_.join();
  EXPECT_EQ(reply, "OKp \n \r\n");
  EXPECT_EQ(serial_retries, 0);
}

// Failed tries count across commands: five for a command, then one per
// command until a success restores five.
TEST_F(SerialTest, FiveTriesThenOneUntilASuccess) {
  openPort();
  cvi_clock_set_virtual(1);  // the 2 s between tries pass at once
  // Atomic because the script uses both while the test body reads the counter and sets the answer.
  std::atomic<int> lines{0};
  std::atomic<bool> answerWell{false};
  fake_.run([&](FakeSerialRecorder &f) {
    // An empty line means nothing came within the limit, which ends the script after the last
    // command.
    for (std::string l; !(l = f.line(1.5)).empty();) {
      // Counted before the answer is sent, so the count is up to date when comtalkCRC returns.
      lines++;
      // 'O' + 'K' is 154, so 1 is a wrong check byte and the try fails.
      f.send(answerWell ? FakeSerialRecorder::checked("OK") : std::string("OK \x01 \r\n"));
    }
  });
  auto tries_of = [&](const char *command, bool good) {
    answerWell = good;
    int before = lines;
    char line[64];
    std::strcpy(line, command);
    std::string reply = comtalkCRC(1, line);
    EXPECT_EQ(reply.empty(), !good) << command;
    return lines - before;
  };
  // A uses up the five tries, B gets one, C succeeds at once and restores the allowance, so D has
  // five again.
  EXPECT_EQ(tries_of("A\r\n", false), 5);
  EXPECT_EQ(tries_of("B\r\n", false), 1);
  EXPECT_EQ(tries_of("C\r\n", true), 1);
  EXPECT_EQ(tries_of("D\r\n", false), 5);
  fake_.join();
}

TEST_F(SerialTest, AnUnansweredNameLeavesThePortOpenAndGivesNothing) {
  cvi_clock_set_virtual(1);
  int panel = LoadPanel(0, kPanels.c_str(), 21);
  const char *reply = initserdir(panel, 57600);
  EXPECT_STREQ(reply, "");
  EXPECT_STREQ(vlmname, "");
  // No script runs here. The port could be opened and stays open although no name came; a port
  // that fails to open leaves 0.
  EXPECT_EQ(currentcom, 1);
}

TEST_F(SerialTest, APortThatCannotBeOpenedLeavesNoneOpen) {
  int panel = LoadPanel(0, kPanels.c_str(), 21);
  SetCtrlIndex(panel, 4, 5);  // COM6 is not mapped to any device here
  EXPECT_STREQ(initserdir(panel, 57600), "");
  EXPECT_EQ(currentcom, 0);
}

class ModemTest : public SerialTest {
 protected:
  // Fills in the dialling type and number that initmodem reads from the panel, so both must be set
  // before the call.
  int dialPanel() {
    int panel = LoadPanel(0, kPanels.c_str(), 22);
    SetCtrlIndex(panel, 6, 0);  // tone
    SetCtrlVal(panel, 7, "0301234");
    return panel;
  }
};

TEST_F(ModemTest, ToneDiallingConnectsOnCThenONNECT) {
  // The first line selects the line end of the commands; the lines after it are sent in order,
  // each after the modem's answer.
  writeFile(file("modem.dat"), "CRLF\nATZ\nAT&F\n");
  fake_.run([](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), "ATZ\r\n");
    f.send("OK\r\n");
    EXPECT_EQ(f.line(), "AT&F\r\n");
    f.send("OK\r\n");
    EXPECT_EQ(f.line(), "ATDT0301234\r\n");
    // The word CONNECT arrives in two parts 0.3 s apart, so the client has to recognise it without
    // getting it in one piece.
    f.send("C");
    usleep(300000);
    f.send("ONNECT 9600\r\n");
    // "\r\n\r\n" twice, then the name.
    EXPECT_EQ(f.bytes(8), "\r\n\r\n\r\n\r\n");
    EXPECT_EQ(f.line(), "getvlmname 0 \r\n");
    f.send(FakeSerialRecorder::checked("K618_07"));
  });
  std::string reply = initmodem(dialPanel(), 57600);
  fake_.join();
  EXPECT_EQ(reply, FakeSerialRecorder::checked("K618_07"));
  EXPECT_STREQ(vlmname, "K618_07");
  int modem = cvi_test_find_panel("MODEMDIAL");
  // The dialog is still there after the connection is made, since it holds the button for hanging
  // up.
  ASSERT_GT(modem, 0);
  char caption[128] = "";
  GetCtrlVal(modem, 2, caption);
  EXPECT_STREQ(caption, "Modemverbindung mit Tel. 0301234");
  char title[64] = "", hangupLabel[64] = "";
  GetPanelAttribute(modem, ATTR_TITLE, title);
  GetCtrlAttribute(modem, kModemDialHangup, ATTR_LABEL_TEXT, hangupLabel);
  EXPECT_STREQ(title, "Modem connection");
  EXPECT_STREQ(hangupLabel, "Hang up");
}

TEST_F(ModemTest, CarrierKeepsWaitingUntilTheHangUp) {
  writeFile(file("modem.dat"), "CR\nATZ\n");
  std::atomic<double> plusAt{0}, athAt{0};
  fake_.run([&](FakeSerialRecorder &f) {
    // With "CR" in the file no LF follows, so the script counts bytes: 4 here, and 12 for "ATDT",
    // seven digits and CR.
    EXPECT_EQ(f.bytes(4), "ATZ\r");
    f.send("OK\r\n");
    EXPECT_EQ(f.bytes(12), "ATDT0301234\r");
    // This answer does not end the attempt; the next bytes to come are those of the hang-up.
    f.send("NO CARRIER\r\n");
    EXPECT_EQ(f.bytes(3, 10), "+++");
    auto t0 = std::chrono::steady_clock::now();
    // The hang-up command ends in CR LF even though the file selects CR.
    EXPECT_EQ(f.bytes(6, 10), "ATH0\r\n");
    athAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.send("OK\r\n");
  });
  // Scheduled before the call because initmodem does not return until the hang-up is pressed.
  cvi_test_at(2.0, [] { cvi_input_commit(cvi_test_find_panel("MODEMDIAL"), kModemDialHangup); });
  std::string reply = initmodem(dialPanel(), 57600);
  fake_.join();
  EXPECT_EQ(reply, "");
  EXPECT_EQ(currentcom, 0);
  // The bound is below 4 s because the script measures from when it received "+++", which can lag
  // behind the sending.
  EXPECT_GE(athAt, 3.5);  // 4 s between "+++" and "ATH0"
  EXPECT_EQ(cvi_test_find_panel("MODEMDIAL"), 0);
}

TEST_F(ModemTest, AMissingModemFileGivesNothing) {
  // No modem.dat is written in this test, so there are no commands to send and the result is
  // empty.
  EXPECT_STREQ(initmodem(dialPanel(), 57600), "");
  EXPECT_EQ(currentcom, 1);  // open until the hang-up or the next setkomm
}
