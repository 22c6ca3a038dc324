// The serial and modem connection popups on a pseudo-terminal: the link
// opens in mode 1 (or dials in mode 2), the recorder names itself, and its type, clock and login commands travel
// through the mailbox files over the serial line (checked lines, FWRITE and
// FREADS), answered by a first-generation recorder of the test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "connect/connection_dialogs.h"
#include "connect_fixture.h"
#include "cvi_clock.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/serial_link.h"
#include "link/tests/fake_serial_recorder.h"
#include "shell/messages.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

// Serves the recorder's file commands and mailbox until the line stays quiet
// for the seconds.
void serve_mailbox(FakeSerialRecorder &f, const std::string &name, std::vector<std::string> *commands,
                   double quietSeconds = 3.0) {
  std::string written, reply;
  bool replyWaiting = false;
  for (std::string l; !(l = f.line(quietSeconds)).empty();) {
    std::string text = l == "dummy\r\n" ? "dummy" : l.substr(0, l.size() >= 5 ? l.size() - 5 : 0);
    std::istringstream in(text);
    std::string word, path, mode;
    in >> word;
    if (word == "dummy") {
      f.send("NOK\r\n");
    } else if (word == "getvlmname") {
      f.send(FakeSerialRecorder::checked(name + " CORVAN1 V3.10"));
    } else if (word == "fopen") {
      in >> path >> mode;
      bool reading = mode[0] == 'r';
      f.send(FakeSerialRecorder::checked(!reading ? "3" : replyWaiting ? "4" : "0"));
    } else if (word == "FWRITE") {
      f.send(" ");
      std::string length = f.bytes(2);
      size_t L = static_cast<unsigned char>(length[0]) | (static_cast<unsigned char>(length[1]) << 8);
      written = f.bytes(L + 2).substr(0, L);
      f.send(" ");
    } else if (word == "rename") {
      commands->push_back(written);
      if (written.rfind("GETVLMTYPE", 0) == 0) reply = "OK 4711 CORVAN1";
      else reply = "OK";
      replyWaiting = true;
      f.send(FakeSerialRecorder::checked("0"));
    } else if (word == "FREADS") {
      f.send(FakeSerialRecorder::freads_block(reply, 0));
      f.byte();
      f.send(std::string("\x00\x00\xFF\xFF", 4));
      replyWaiting = false;
    } else {
      f.send(FakeSerialRecorder::checked("0"));  // fclose, remove
    }
  }
}

class SerialConnectionTest : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    fake_ = std::make_unique<FakeSerialRecorder>();  // maps port 1 to its terminal
    ASSERT_TRUE(fake_->ok());
    ASSERT_EQ(InitStations(), 0);
  }
  void TearDown() override {
    fake_.reset();
    setkomm(0);
    ConnectTest::TearDown();
  }
  int pressOk() {
    int panel = ConnectCorvanSerial(kCodeFirstGeneration);
    EXPECT_GT(panel, 0);
    SetCtrlIndex(panel, kSerialPort, 0);  // COM1
    return Serial_OK(panel, kSerialOk, EVENT_COMMIT, reinterpret_cast<void *>(static_cast<intptr_t>(kCodeFirstGeneration)), 0, 0);
  }
  std::unique_ptr<FakeSerialRecorder> fake_;
};

class ModemConnectionTest : public SerialConnectionTest {
 protected:
  void pressOk() {
    int panel = TransferModemPopupPanel(kCodeFirstGeneration);
    ASSERT_GT(panel, 0);
    SetCtrlIndex(panel, kModemPort, 0);  // COM1
    SetCtrlIndex(panel, kModemDialling, 0);  // tone
    SetCtrlVal(panel, kModemNumber, "0301234");
    Modem_OK(panel, kModemOk, EVENT_COMMIT, reinterpret_cast<void *>(static_cast<intptr_t>(kCodeFirstGeneration)), 0, 0);
  }
};

}  // namespace

TEST_F(SerialConnectionTest, SerialOkConnectsTheNamedRecorderWithLink2) {
  cvi_clock_set_virtual(0);
  std::vector<std::string> commands;
  fake_->run([&](FakeSerialRecorder &f) { serve_mailbox(f, "K618_02", &commands); });
  pressOk();
  int kind = 0, link = 0;
  char address[64] = "";
  get_device(0, &kind, address, &link);
  EXPECT_EQ(kommline, 1);
  EXPECT_EQ(currentcom, 1);
  EXPECT_STREQ(vlmname, "K618_02");
  EXPECT_EQ(kind, 1);
  EXPECT_STREQ(address, "\\\\K618_02\\komm");
  EXPECT_EQ(link, 2);
  setkomm(0);  // the recorder's thread ends once the line is quiet
  fake_->join();
  EXPECT_EQ(commands, (std::vector<std::string>{"GETVLMTYPE", "GETTIME ", "SETPWD 0"}));
  EXPECT_FALSE(shownText(LRST(47.070f)));
}

TEST_F(SerialConnectionTest, NoAnswerShowsTheSerialMessage) {
  pressOk();  // the recorder stays silent; the tries' spacing runs on the virtual clock
  int kind = 0;
  get_device(0, &kind, nullptr, nullptr);
  EXPECT_EQ(kind, 0);
  const std::string title = LRST(47.069f), text = LRST(47.070f);
  EXPECT_TRUE(shownText(title)) << title;
  EXPECT_TRUE(shownText(text)) << text;
  EXPECT_EQ(currentcom, 1);  // open until the next link mode is set
}

TEST_F(ModemConnectionTest, ModemOkDialsAndConnectsTheNamedRecorderWithLink3) {
  cvi_clock_set_virtual(0);  // the modem's answers come while the PC waits its seconds
  writeFile(file("modem.dat"), "CRLF\nATZ\n");
  std::vector<std::string> commands;
  std::string setup, dial, blanks;
  fake_->run([&](FakeSerialRecorder &f) {
    setup = f.line();
    f.send("OK\r\n");
    dial = f.line();
    f.send("CONNECT 9600\r\n");
    blanks = f.bytes(8);
    // Half a second passes before the name request, none between the commands.
    serve_mailbox(f, "K618_02", &commands, 1.5);
  });
  pressOk();
  int kind = 0, link = 0;
  char address[64] = "";
  get_device(0, &kind, address, &link);
  EXPECT_EQ(kommline, 2);
  EXPECT_EQ(currentcom, 1);
  EXPECT_STREQ(vlmname, "K618_02");
  EXPECT_EQ(kind, 1);
  EXPECT_STREQ(address, "\\\\K618_02\\komm");
  EXPECT_EQ(link, 3);
  setkomm(0);
  fake_->join();
  EXPECT_EQ(setup, "ATZ\r\n");
  EXPECT_EQ(dial, "ATDT0301234\r\n");
  EXPECT_EQ(blanks, "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(commands, (std::vector<std::string>{"GETVLMTYPE", "GETTIME ", "SETPWD 0"}));
  EXPECT_FALSE(shownText(LRST(47.072f)));
  // The popup's fields were kept for the next call.
  int again = TransferModemPopupPanel(kCodeFirstGeneration);
  char number[64] = "";
  GetCtrlVal(again, kModemNumber, number);
  EXPECT_STREQ(number, "0301234");
}

// A modem that never connects: one that leaves its set-up command
// unanswered, and one whose call fails ("NO CARRIER") until the user hangs
// up. Neither gives a station; both show the modem message.
TEST_F(ModemConnectionTest, ModemThatNeverConnectsShowsTheModemMessage) {
  struct Case {
    const char *what;
    const char *modemFile;
    bool calls;
  };
  const Case cases[] = {
      {"silent at the set-up", "CRLF\nATZ\n", false},
      {"no carrier, hung up", "CRLF\n", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cvi_test_clear_popups();
    writeFile(file("modem.dat"), c.modemFile);
    std::string first, plus, ath;
    fake_->run([&](FakeSerialRecorder &f) {
      first = f.line();
      if (!c.calls) return;
      f.send("NO CARRIER\r\n");
      plus = f.bytes(3);
      ath = f.bytes(6);
      f.send("ATH0\r\n\r\nOK\r\n");  // echoed, then the answer
    });
    // The user hangs up once the failed call shows; a "C" makes the dialling
    // wait a second, so the clock moves only after the answer arrived.
    std::function<void()> hangUpOnceShown = [&hangUpOnceShown] {
      int modem = cvi_test_find_panel("MODEMDIAL");
      char shown[300] = "";
      if (modem > 0) GetCtrlVal(modem, kModemDialAnswers, shown);
      if (std::string(shown).find("NO C") != std::string::npos)
        cvi_input_commit(modem, kModemDialHangup);
      else
        cvi_test_at(0.5, hangUpOnceShown);
    };
    if (c.calls) cvi_test_at(0.0, hangUpOnceShown);
    pressOk();
    fake_->join();
    int kind = 0;
    get_device(0, &kind, nullptr, nullptr);
    EXPECT_EQ(kind, 0);
    EXPECT_TRUE(shownText(LRST(47.071f)));
    EXPECT_TRUE(shownText(LRST(47.072f)));
    EXPECT_FALSE(shownText(LRST(47.070f)));
    if (c.calls) {
      EXPECT_EQ(first, "ATDT0301234\r\n");
      EXPECT_EQ(plus, "+++");
      EXPECT_EQ(ath, "ATH0\r\n");
      EXPECT_EQ(currentcom, 0);
      EXPECT_EQ(cvi_test_find_panel("MODEMDIAL"), 0);
    } else {
      EXPECT_EQ(first, "ATZ\r\n");
    }
    setkomm(0);
  }
}
