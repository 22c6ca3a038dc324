// The remote-control mailbox, switched on, as a table of command files and
// the exact bytes of their reply files, over plain files; switched off it
// leaves a command file alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "link/remote_control.h"
#include "link/remote_files.h"
#include "link_fixture.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

// Each command goes through a file exchange: the fixture writes do.txt into a mailbox folder, runs
// the interpreter directly or through a timer tick, and compares the bytes of done.txt. The
// recorder is a plain folder, reached as \\rec through the program ini. For DIRECT commands a poll
// hook plays the recorder, answering in the share's komm folder while the interpreter waits. Ini
// entries and the hook outlive a single call, so SetUp writes the switch before a test runs and
// TearDown removes the hook.
class RemoteControlTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    setkomm(0);
    RemoteControl_ResetForTests();
    ASSERT_EQ(setrootpath(), 0);
    remote_ = file("remote");
    share_ = file("rec");
    mkdir(share_.c_str(), 0755);
    mkdir((share_ + "/komm").c_str(), 0755);
    // With mode 0 set above, this entry turns \\rec\data.bin into data.bin inside share_, so no
    // network is involved.
    WriteAppIniFile("Shares", "rec", share_.c_str(), 0);
    WriteAppIniFile_Integer("PROGRAM", "RemoteControl", 1);
  }
  void TearDown() override {
    Mailbox_SetPollHook(nullptr);
    RemoteControl_ResetForTests();
    LinkTest::TearDown();
  }
  // Runs one command file; the reply file's bytes ("<none>" without one).
  std::string command(const std::string &text) {
    writeFile(remote_ + "/do.txt", text);
    // A reply left by the previous command must go first, or a command that writes none would
    // appear to have answered.
    std::remove((remote_ + "/done.txt").c_str());
    interpvlmcomm();
    return exists(remote_ + "/done.txt") ? readFile(remote_ + "/done.txt") : "<none>";
  }
  bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
  }
  // remote_ is the mailbox side, where relative names in commands land; share_ stands for the
  // recorder's disk.
  std::string remote_, share_;
};

TEST_F(RemoteControlTest, CommandFilesAndTheirReplies) {
  std::string data;
  // The repeating alphabet makes a wrong offset visible: byte 100 is 'W' (100 mod 26 = 22), so the
  // 10 bytes from there read WXYZABCDEF.
  for (int i = 0; i < 200; i++) data += static_cast<char>('A' + i % 26);
  writeFile(share_ + "/data.bin", data);
  writeFile(share_ + "/a b.txt", "blank");
  writeFile(remote_ + "/up.bin", "uploaded");
  writeFile(file("outside.txt"), "keep");
  // The rows run in order and build on each other: PUT creates up.bin on the share, RENAME turns
  // it into moved.bin, the first DELETE removes it and the second therefore answers NOK.
  const struct {
    std::string command, reply;
  } cases[] = {
      {"GET \\\\rec\\data.bin\r\n", "OK \r\n"},
      {"GET \\\\rec\\data.bin part.bin 100 10\r\n", "OK \r\n"},
      {"get \"\\\\rec\\a b.txt\" blank.txt\r\n", "OK \r\n"},
      {"GET \"\\\\rec\\a b.txt\r\n", "NOK \r\n"},      // unterminated quote
      {"GET \\\\rec\\data.bin ../x\r\n", "NOK \r\n"},   // outside the mailbox folder
      {"GET \\\\rec\\data.bin " + file("abs.bin") + "\r\n", "NOK \r\n"},
      {"GET \\\\rec\\missing.bin miss.bin\r\n", "NOK \r\n"},
      {"GET\r\n", "NOK \r\n"},
      {"PUT up.bin \\\\rec\\up.bin\r\n", "OK \r\n"},
      {"PUT ../outside.txt \\\\rec\\stolen.txt\r\n", "NOK \r\n"},
      {"RENAME \\\\rec\\up.bin \\\\rec\\moved.bin\r\n", "OK \r\n"},
      {"DELETE \\\\rec\\moved.bin\r\n", "OK \r\n"},
      {"DELETE \\\\rec\\moved.bin\r\n", "NOK \r\n"},
      {"FORMAT C:\r\n", "NOK UNKNOWN COMMAND\r\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(command(c.command), c.reply) << c.command;
  // A GET without a target name stores its data as getanswer.bin in the mailbox folder.
  EXPECT_EQ(readFile(remote_ + "/getanswer.bin"), data);
  EXPECT_EQ(readFile(remote_ + "/part.bin"), data.substr(100, 10));
  EXPECT_EQ(readFile(remote_ + "/blank.txt"), "blank");
  // "../x" would have landed beside the mailbox folder, so a NOK alone is not enough: the file
  // must not exist either.
  EXPECT_FALSE(exists(file("x")));
  EXPECT_FALSE(exists(file("abs.bin")));
  EXPECT_FALSE(exists(share_ + "/stolen.txt"));
  EXPECT_FALSE(exists(share_ + "/moved.bin"));
  EXPECT_FALSE(exists(remote_ + "/do.txt"));
}

TEST_F(RemoteControlTest, DirectPassesOnlyTheListedWords) {
  WriteAppIniFile("PROGRAM", "RemoteDirectCommands", "GETTIME, GETSTATUS", 0);
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(1, "\\\\rec\\komm", "S1", "", 1, "");
  // The recorder's side: a reply waiting as soon as the command is handed over.
  static std::string komm;
  // The hook is a lambda without captures, so it reaches the folder through a static, refreshed
  // here for the current test.
  komm = share_ + "/komm";
  Mailbox_SetPollHook([] {
    std::remove((komm + "/do.txt").c_str());
    FILE *f = std::fopen((komm + "/done.txt").c_str(), "wb");
    std::fputs("OK 08:15:00", f);
    std::fclose(f);
  });
  EXPECT_EQ(command("DIRECT GETTIME\r\n"), "OK 08:15:00 \r\n");
  // Quotes are stripped and case is ignored when the word is compared with the list; the
  // recorder's answer comes back with a space and CR LF added.
  EXPECT_EQ(command("DIRECT \"getstatus\"\r\n"), "OK 08:15:00 \r\n");
  EXPECT_EQ(command("DIRECT RESETDATABASE\r\n"), "NOK \r\n");
  EXPECT_EQ(command("DIRECT \"ADMINISTER x\"\r\n"), "NOK \r\n");
}

TEST_F(RemoteControlTest, TheTimerTakesOneCommandAtATimeAndThenTicksFaster) {
  int panel = NewPanel(0, "timer", 0, 0, 100, 100);
  int timer = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
  SetCtrlAttribute(panel, timer, ATTR_INTERVAL, 1.0);
  double interval = 0;
  remotetimer(panel, timer, EVENT_TIMER_TICK, nullptr, 0, 0);  // nothing waiting
  GetCtrlAttribute(panel, timer, ATTR_INTERVAL, &interval);
  EXPECT_EQ(interval, 1.0);

  // A tick that arrives while a command runs starts nothing.
  WriteAppIniFile("PROGRAM", "RemoteDirectCommands", "GETTIME", 0);
  static int s_panel, s_timer;
  static bool s_replyEarly;
  s_panel = panel;
  s_timer = timer;
  s_replyEarly = false;
  static std::string s_remote, s_komm;
  s_remote = remote_;
  s_komm = share_ + "/komm";
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(1, "\\\\rec\\komm", "S1", "", 1, "");
  Mailbox_SetPollHook([] {
    // The nested tick comes before the recorder's answer is written, while the outer command is
    // still waiting for it.
    remotetimer(s_panel, s_timer, EVENT_TIMER_TICK, nullptr, 0, 0);
    struct stat st{};
    // The flag latches, so a reply file seen at one poll still fails the test if later polls find
    // none.
    s_replyEarly = s_replyEarly || stat((s_remote + "/done.txt").c_str(), &st) == 0;
    std::remove((s_komm + "/do.txt").c_str());
    FILE *f = std::fopen((s_komm + "/done.txt").c_str(), "wb");
    std::fputs("OK 1", f);
    std::fclose(f);
  });
  writeFile(remote_ + "/do.txt", "DIRECT GETTIME\r\n");
  remotetimer(panel, timer, EVENT_TIMER_TICK, nullptr, 0, 0);
  EXPECT_FALSE(s_replyEarly);
  EXPECT_EQ(readFile(remote_ + "/done.txt"), "OK 1 \r\n");
  GetCtrlAttribute(panel, timer, ATTR_INTERVAL, &interval);
  // The handled command shortened the interval from 1.0 to 0.3 s; the idle tick above left it
  // alone.
  EXPECT_DOUBLE_EQ(interval, 0.3);
  DiscardPanel(panel);
}

TEST_F(RemoteControlTest, SwitchedOffACommandFileStaysUntouched) {
  WriteAppIniFile_Integer("PROGRAM", "RemoteControl", 0);
  // The source file exists, so the GET has nothing to fail on except the switch.
  writeFile(share_ + "/data.bin", "x");
  EXPECT_EQ(command("GET \\\\rec\\data.bin\r\n"), "<none>");
  EXPECT_EQ(readFile(remote_ + "/do.txt"), "GET \\\\rec\\data.bin\r\n");
  EXPECT_FALSE(exists(remote_ + "/getanswer.bin"));
}

}  // namespace
