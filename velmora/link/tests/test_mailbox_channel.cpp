// The mailbox command channel over plain files, against a simulated
// first-generation recorder that serves its "komm" folder on the virtual
// clock, and in process against the legacy dispatcher.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_channel.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "link/remote_files.h"
#include "link_fixture.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

// A first-generation recorder watching its komm folder: it takes a waiting
// do.txt and leaves the scripted reply in a new done.txt once the script's
// delay after the command has passed on the virtual clock.
class MailboxRecorder {
 public:
  struct Step {
    std::string reply;
    double delaySeconds;
  };
  MailboxRecorder(std::string folder, std::vector<Step> script) : folder_(std::move(folder)), script_(std::move(script)) {
    current_ = this;
    Mailbox_SetPollHook(&MailboxRecorder::poll);
  }
  ~MailboxRecorder() {
    Mailbox_SetPollHook(nullptr);
    current_ = nullptr;
  }
  std::vector<std::string> commands;

 private:
  static void poll() {
    if (current_) current_->step();
  }
  void step() {
    std::string doPath = folder_ + "/do.txt";
    FILE *command = std::fopen(doPath.c_str(), "rb");
    if (!command) return;
    if (seenAt_ < 0) seenAt_ = Timer() - 0.1;  // the first poll follows the rename by one wait
    if (next_ >= script_.size() || Timer() < seenAt_ + script_[next_].delaySeconds) {
      std::fclose(command);
      return;
    }
    char text[4096] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, command);
    std::fclose(command);
    commands.push_back(std::string(text, n));
    std::remove(doPath.c_str());
    FILE *reply = std::fopen((folder_ + "/done.txt").c_str(), "wb");
    std::fwrite(script_[next_].reply.data(), 1, script_[next_].reply.size(), reply);
    std::fclose(reply);
    next_++;
    seenAt_ = -1;
  }
  static MailboxRecorder *current_;
  std::string folder_;
  std::vector<Step> script_;
  size_t next_ = 0;
  double seenAt_ = -1;
};
MailboxRecorder *MailboxRecorder::current_ = nullptr;

class MailboxTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    setkomm(0);
    share_ = file("k618");
    mkdir(share_.c_str(), 0755);
    mkdir((share_ + "/komm").c_str(), 0755);
    WriteAppIniFile("Shares", "k618_02", share_.c_str(), 0);
    WriteAppIniFile("Shares", "E:", share_.c_str(), 0);
    komm_ = share_ + "/komm";
  }
  void TearDown() override {
    setkomm(0);
    g_Interface_tcp = 0;
    reply_size = 0;
    LegacyDispatch_Bind("GETSTATUS", nullptr);
    LinkTest::TearDown();
  }
  bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
  }
  // Panels alive now (the progress dialog must not outlive a call).
  static int livePanels() {
    int n = 0, visible = 0;
    for (int handle = 1; handle < 500; handle++) n += GetPanelAttribute(handle, ATTR_VISIBLE, &visible) >= 0 ? 1 : 0;
    return n;
  }
  std::string share_, komm_;
};

TEST_F(MailboxTest, TheCommandGoesWithoutItsFlagAndTheReplyComesBack) {
  MailboxRecorder recorder(komm_, {{"OK 12:00:00", 2.0}, {std::string(3000, 's'), 0}, {std::string(3000, 'l'), 0}});
  int panels = livePanels();
  char *reply = vlmtalk("k618_02", "GETTIME ");
  EXPECT_STREQ(reply, "OK 12:00:00");
  // The folder given directly reaches the same files; "@" lifts the limit.
  char *second = vlmtalk("\\\\k618_02\\komm", "GETSTATUS");
  EXPECT_EQ(second, reply);  // the same buffer, overwritten
  EXPECT_EQ(std::strlen(second), 1024u);
  EXPECT_EQ(std::strlen(vlmtalk("\\\\k618_02\\komm", "@GETSTATUS")), 3000u);
  EXPECT_EQ(recorder.commands, (std::vector<std::string>{"GETTIME ", "GETSTATUS", "GETSTATUS"}));
  EXPECT_FALSE(exists(komm_ + "/do.txt"));
  // The progress dialog is gone, on the failure paths too.
  EXPECT_EQ(livePanels(), panels);
  vlmtalk("unknown", "GETTIME ");
  EXPECT_EQ(livePanels(), panels);
}

TEST_F(MailboxTest, RepliesAreAwaitedForTwentySeconds) {
  {
    MailboxRecorder recorder(komm_, {{"OK late", 19.0}});
    double start = Timer();
    EXPECT_STREQ(vlmtalk("k618_02", "GETSTATUS"), "OK late");
    EXPECT_NEAR(Timer() - start, 19.1, 0.05);
  }
  {
    MailboxRecorder recorder(komm_, {{"OK too late", 21.0}});
    EXPECT_STREQ(vlmtalk("k618_02", "GETSTATUS"), "NOK RECEIVER TIMEOUT");
    EXPECT_TRUE(recorder.commands.empty());
  }
  // The command of the timed-out call still waits: the next call cannot hand
  // its own over, at once.
  double start = Timer();
  EXPECT_STREQ(vlmtalk("k618_02", "GETTIME "), "NOK COMMAND IN PROCESS");
  EXPECT_EQ(Timer() - start, 0.0);
}

TEST_F(MailboxTest, FailuresHaveTheirOwnReplies) {
  EXPECT_STREQ(vlmtalk("unknown", "GETTIME "), "NOK DEVICE NOT AVAILABLE");
  EXPECT_STREQ(vlmtalk(("\\\\k618_02\\" + std::string(260, 'x')).c_str(), "GETTIME "), "NOK DEVICE NOT AVAILABLE");
  {
    // A drive path reaches the folder mapped for the drive.
    MailboxRecorder recorder(share_ + "/k618_02/komm", {{"", 1.0}});
    mkdir((share_ + "/k618_02").c_str(), 0755);
    mkdir((share_ + "/k618_02/komm").c_str(), 0755);
    // An empty reply file is no answer.
    EXPECT_STREQ(vlmtalk("E:\\k618_02\\komm", "GETTIME "), "NOK READ ERROR");
    EXPECT_EQ(recorder.commands, (std::vector<std::string>{"GETTIME "}));
  }
}

// First-level requests as the in-process road hands them over: the command
// line, and for FWRITE the data behind offset 50.
std::vector<std::string> g_sequence;
#define RECORD_FIRST_LEVEL(name, handler)                                              \
  int name(char *buffer, int *length) {                                                \
    std::string line(buffer, std::strcspn(buffer, "\r"));                              \
    if (line.rfind("FWRITE", 0) == 0) line += " |" + std::string(buffer + 50, static_cast<size_t>(*length - 50)); \
    int result = handler(buffer, length);                                              \
    g_sequence.push_back(line + " -> " + std::string(buffer, buffer[0] == 'O' && *length >= 1 ? 2 : 1)); \
    return result;                                                                     \
  }
RECORD_FIRST_LEVEL(seq_open, cv1_f_open)
RECORD_FIRST_LEVEL(seq_close, cv1_f_close)
RECORD_FIRST_LEVEL(seq_read, cv1_f_read)
RECORD_FIRST_LEVEL(seq_write, cv1_f_write)
RECORD_FIRST_LEVEL(seq_rename, cv1_rename)

int stored_reply(char *, int *) {
  std::memset(reply, 'x', 5000);
  std::memcpy(reply, "OK ", 3);
  reply_size = 5000;
  return 0;
}
int no_reply(char *, int *) { return 0; }

TEST_F(MailboxTest, InProcessBothStationFormsRunTheSameFirstLevelSequence) {
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(4, "\\\\127.0.0.1\\komm", "K2", "127.0.0.1", 1, "V1");
  setkomm(3);
  g_Interface_tcp = 1;
  std::memset(emul_tab, 0, sizeof emul_tab);
  LegacyDispatch_Bind("GETSTATUS", stored_reply);
  LegacyDispatch_Bind("FOPEN", seq_open);
  LegacyDispatch_Bind("FCLOSE", seq_close);
  LegacyDispatch_Bind("FREAD", seq_read);
  LegacyDispatch_Bind("FWRITE", seq_write);
  LegacyDispatch_Bind("RENAME", seq_rename);
  std::vector<std::vector<std::string>> runs;
  for (const char *station : {"127.0.0.1", "\\\\127.0.0.1\\komm"}) {
    g_sequence.clear();
    vlmtalk(station, "GETSTATUS");
    runs.push_back(g_sequence);
  }
  LegacyDispatch_Bind("FOPEN", cv1_f_open);
  LegacyDispatch_Bind("FCLOSE", cv1_f_close);
  LegacyDispatch_Bind("FREAD", cv1_f_read);
  LegacyDispatch_Bind("FWRITE", cv1_f_write);
  LegacyDispatch_Bind("RENAME", cv1_rename);
  const std::vector<std::string> expected = {
      "fopen \\\\127.0.0.1\\komm\\done.txt wb -> O1",
      "FWRITE 9 1 50 |GETSTATUS -> O\t",
      "fclose 1 -> O0",
      "rename \\\\127.0.0.1\\komm\\done.txt \\\\127.0.0.1\\komm\\do.txt -> O0",
      "fopen \\\\127.0.0.1\\komm\\done.txt rb -> O2",
      "FREAD 1024 2 -> OO",
      "fclose 2 -> O0",
  };
  EXPECT_EQ(runs[0], expected);
  EXPECT_EQ(runs[1], expected);
  EXPECT_STREQ(emul_tab[1].host, "127.0.0.1");
}

TEST_F(MailboxTest, InProcessTheCommandRunsInsideTheWrite) {
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(4, "\\\\127.0.0.1\\komm", "K2", "127.0.0.1", 1, "V1");
  setkomm(3);
  g_Interface_tcp = 1;
  std::memset(emul_tab, 0, sizeof emul_tab);
  LegacyDispatch_Bind("GETSTATUS", stored_reply);
  double start = Timer();
  EXPECT_EQ(std::strlen(vlmtalk("127.0.0.1", "@GETSTATUS")), 5000u);
  EXPECT_NEAR(Timer() - start, 0.1, 1e-9);  // the reply is there at the first poll
  EXPECT_STREQ(emul_tab[1].host, "127.0.0.1");
  EXPECT_EQ(std::strlen(vlmtalk("\\\\127.0.0.1\\komm", "GETSTATUS")), 1024u);
  EXPECT_STREQ(vlmtalk("127.0.0.1", "FOO"), "NOK Unknown command");
  LegacyDispatch_Bind("GETSTATUS", no_reply);
  EXPECT_STREQ(vlmtalk("127.0.0.1", "GETSTATUS"), "NOK READ ERROR");
}

}  // namespace
