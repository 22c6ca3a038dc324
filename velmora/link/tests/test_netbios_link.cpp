// The NetBIOS wrapper and client against a simulated first-generation
// recorder over the platform's NetBIOS layer: set-up, names, the remote file
// layer in mode 3 and the mailbox channel over the session, reconnection and
// the wrapper's own codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "link/netbios_client.h"
#include "link/netbios_wrapper.h"
#include "link/remote_files.h"
#include "link_fixture.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "shell/vlm695.h"
#include "simulated_recorder.h"
#include "win_netbios.h"

namespace {

class NetbiosLinkTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    folder_ = file("recorder1");
    mkdir(folder_.c_str(), 0755);
    mkdir((folder_ + "/komm").c_str(), 0755);
    port_ = free_tcp_port();
    settings("[NetBIOS]\nrecorder1 = 127.0.0.1:" + std::to_string(port_) + "\n");
    g_Interface_tcp = 0;
  }
  void TearDown() override {
    recorder_.reset();
    setkomm(0);
    win::netbios_test_reset_all();
    win::netbios_test_use_environment(0);
    cvi_settings_reload();
    LinkTest::TearDown();
  }
  static void settings(const std::string &names) {
    cvi_settings_use_text(("[Timeouts]\nFactor = 0.2\nConnect = 2\n" + names).c_str());
  }
  int connect() {
    recorder_ = std::make_unique<SimulatedRecorder>(port_, folder_);
    EXPECT_TRUE(recorder_->ready());
    char station[] = "RECORDER1";
    int result = init_netbios_communication(station, 10);
    EXPECT_STREQ(station, "recorder1");  // called in lower case, in the caller's text
    return result;
  }
  std::string folder_;
  int port_ = 0;
  std::unique_ptr<SimulatedRecorder> recorder_;
};

TEST_F(NetbiosLinkTest, FilesAndTheMailboxOverTheSession) {
  ASSERT_EQ(connect(), 2);
  EXPECT_EQ(get_start_noofbytes(), 3000);
  setkomm(3);
  writeFile(folder_ + "/data.bin", std::string(10000, 'd'));
  int handle = gfopen("\\\\recorder1\\data.bin", "rb");
  ASSERT_GT(handle, 0);
  std::string buffer(20000, '\0');
  // 3000 bytes in 0.01 s would move 600000 in 2 s: the next block is the
  // read maximum, and it is remembered.
  recorder_->setSecondsPerExchange(0.01);
  EXPECT_EQ(gfread(&buffer[0], 1, 20000, handle, 0), 10000);
  recorder_->setSecondsPerExchange(0);
  EXPECT_EQ(get_start_noofbytes(), 12288);
  EXPECT_EQ(buffer.substr(0, 10000), std::string(10000, 'd'));
  EXPECT_EQ(gfseek(handle, 0, 2), 0);
  EXPECT_EQ(gftell(handle), 10000);
  EXPECT_EQ(gfclose(handle), 0);
  auto requests = recorder_->requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[1], "FREAD 3000 " + std::to_string(handle) + "\r\n");
  EXPECT_EQ(requests[2], "FREAD 12288 " + std::to_string(handle) + "\r\n");  // 7000 come: the end
  EXPECT_EQ(requests[requests.size() - 3], "fseek " + std::to_string(handle) + " 0 SEEK_END\r\n");

  handle = gfopen("\\\\recorder1\\out.bin", "wb");
  ASSERT_GT(handle, 0);
  EXPECT_EQ(gfwrite("0123456789", 1, 10, handle, 0), 10);
  EXPECT_EQ(gfclose(handle), 0);
  EXPECT_EQ(readFile(folder_ + "/out.bin"), "0123456789");
  EXPECT_EQ(gfopen("\\\\recorder1\\a b.bin", "wb"), 0);  // not sent

  recorder_->addMailboxReply("OK 10:11:12");
  EXPECT_STREQ(vlmtalk("recorder1", "@GETTIME "), "OK 10:11:12");
  EXPECT_EQ(recorder_->mailbox(), (std::vector<std::string>{"GETTIME "}));
  // A command the link took only in part is not handed over.
  recorder_->shortenWrites(true);
  EXPECT_STREQ(vlmtalk("recorder1", "BOOT"), "NOK DEVICE NOT AVAILABLE");
  EXPECT_EQ(recorder_->mailbox().size(), 1u);
  struct stat st{};
  EXPECT_NE(stat((folder_ + "/komm/do.txt").c_str(), &st), 0);
  EXPECT_NE(stat((folder_ + "/komm/done.txt").c_str(), &st), 0);
  recorder_->shortenWrites(false);
  EXPECT_EQ(gremove("\\\\recorder1\\out.bin"), 0);
  EXPECT_EQ(gremove("\\\\recorder1\\out.bin"), -1);
}

TEST_F(NetbiosLinkTest, ASessionTheRecorderDroppedIsOpenedAgainOnTheNextSend) {
  ASSERT_EQ(connect(), 2);
  setkomm(3);
  recorder_.reset();  // the recorder goes away and comes back
  recorder_ = std::make_unique<SimulatedRecorder>(port_, folder_);
  ASSERT_TRUE(recorder_->ready());
  writeFile(folder_ + "/x.txt", "abc");
  auto panels = [] {
    int n = 0, visible = 0;
    for (int handle = 1; handle < 500; handle++) n += GetPanelAttribute(handle, ATTR_VISIBLE, &visible) >= 0 ? 1 : 0;
    return n;
  };
  int before = panels();
  cvi_test_clear_popups();
  int handle = gfopen("\\\\recorder1\\x.txt", "rb");
  EXPECT_GT(handle, 0);
  EXPECT_EQ(panels(), before);  // reconnected at once, without a dialog
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(NetbiosLinkTest, ABusyRecorderIsRetriedInADialogUntilCancelled) {
  // Busy with another partner: the set-up counts it as reached, without a
  // session, and the first send starts the reconnection.
  recorder_ = std::make_unique<SimulatedRecorder>(port_, folder_);
  ASSERT_TRUE(recorder_->ready());
  recorder_->refuseCalls(18);
  char station[] = "recorder1";
  ASSERT_EQ(init_netbios_communication(station, 10), 2);
  setkomm(3);
  // Without the main window the dialog is a popup of its own, found as the active one.
  MainWindow_ResetForTests();
  struct Seen {
    std::string title, text;
  };
  static Seen seen;
  seen = Seen{};
  cvi_test_at(5.0, [] {
    int panel = GetActivePopup();
    void *data = nullptr;
    if (panel <= 0 || GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0 || !data) return;
    auto *dialog = static_cast<ProgressTextDialogData *>(data);
    char text[512] = "", title[256] = "";
    GetCtrlVal(panel, dialog->textControl, text);
    GetPanelAttribute(panel, ATTR_TITLE, title);
    seen = {title, text};
    cvi_input_commit(panel, dialog->cancelButton);
  });
  double start = Timer();
  EXPECT_EQ(gfopen("\\\\recorder1\\x.txt", "rb"), 0);  // the exchange failed
  EXPECT_GE(Timer() - start, 4.9);  // until the cancel
  // The text follows the code of the first failed reconnection (18 here,
  // unless the layer ran short of commands first).
  EXPECT_TRUE(seen.text == NetbiosClient_ReconnectText(18) || seen.text == NetbiosClient_ReconnectText(9)) << seen.text;
  EXPECT_EQ(seen.title, LRST(19.001f));
  EXPECT_EQ(GetActivePopup(), 0);  // the dialog is gone
}

TEST_F(NetbiosLinkTest, WhenNoAdapterReachesTheRecorderOnlyItsShareIsTried) {
  settings("[NetBIOS]\nsomeone = 127.0.0.1:1\n");  // an adapter, but the recorder's name is not reachable
  WriteAppIniFile("Shares", "recorder9", folder_.c_str(), 0);
  char mapped[] = "Recorder9";
  EXPECT_EQ(init_netbios_communication(mapped, 1), 1);
  EXPECT_EQ(readFile(folder_ + "/komm/done.txt"), "");  // the share test's file
  char unmapped[] = "elsewhere";
  EXPECT_EQ(init_netbios_communication(unmapped, 1), 0);
  // In process, without a ping, nothing is asked of the network.
  g_Interface_tcp = 1;
  DisablePing = 1;
  EXPECT_EQ(init_netbios_communication(unmapped, 1), 2);
  DisablePing = 0;
  g_Interface_tcp = 0;
}

TEST_F(NetbiosLinkTest, OnlyABusyRecorderIsNamedBusyInTheReconnectionDialog) {
  auto text = [](float number) {
    char expected[512];
    std::snprintf(expected, sizeof expected, "\n\n%s", LRST(number));
    Convert_String(expected, 0);
    return std::string(expected);
  };
  EXPECT_EQ(NetbiosClient_ReconnectText(18), text(19.003f));
  for (int code : {0, 5, 9, 10, 20, 24}) EXPECT_EQ(NetbiosClient_ReconnectText(code), text(19.004f)) << code;
  EXPECT_NE(text(19.003f), text(19.004f));
}

TEST(NetbiosNames, TheLocalNameCarriesTheTimeFromPosition14) {
  const struct {
    const char *computer;
    unsigned seconds;
    const char *name;
  } cases[] = {
      {"ABCDEFGHIJKLMNO", 130, "ABCDEFGHIJKLMN2 "},  // 15 characters: 130 mod 64 = 2 written at 14
      {"ABCDEFGHIJKLMNO", 63, "ABCDEFGHIJKLMN63"},
      {"PC-LAB12", 100, "PC-LAB1236      "},        // 8 characters: appended
      {"ABCDEFGHIJKLMNOPQRS", 5, "ABCDEFGHIJKLMN5 "},  // longer names are cut to 16 first
  };
  for (const auto &c : cases) {
    char name[17] = {};
    NetbiosClient_LocalName(c.computer, c.seconds, name);
    EXPECT_STREQ(name, c.name) << c.computer;
  }
}

TEST(NetbiosWrapper, ErrorTexts) {
  const struct {
    int code;
    const char *text;
  } cases[] = {
      {4, "NBWrap: Memory request failed."},
      {26, "NBWrap: NetBios driver not installed at all."},
      {27, "NBWrap: Adapter number too big (change MAX_ADAPTERS compile cons)."},
      {28, "NBWrap: Integrity error."},
      {29, "NBWrap: Less sessions assigned."},
      {30, "NBWrap: Less commands (NCBs) assigned."},
      {31, "NBWrap: Less names assigned."},
      {0, "Good return."},
      {18, "Remote session table full (session open rejected)."},
      {255, "Asynchronous command is not yet finished."},
      {100, "Error message is not known for the error code!!!"},
  };
  for (const auto &c : cases) EXPECT_STREQ(NBGetErrText(c.code), c.text) << c.code;
}

TEST(NetbiosWrapper, AResetThatGrantsLessSaysWhatWasCut) {
  cvi_settings_use_text("[NetBIOS]\nsomeone = 127.0.0.1:1\n");  // one adapter
  win::netbios_test_use_environment(0);
  EXPECT_EQ(NBReset(0, 1, 1, 1), 0);
  EXPECT_EQ(NBReset(0, win::kNbMaxSessions + 1, 1, 1), kNbFewerSessions);
  EXPECT_EQ(NBReset(0, 1, win::kNbMaxCommands + 1, 1), kNbFewerCommands);
  EXPECT_EQ(NBReset(0, 1, 1, win::kNbMaxNames + 1), kNbFewerNames);
  EXPECT_EQ(NBReset(kNbMaxAdapters, 1, 1, 1), kNbAdapterTooBig);
  unsigned char lanas[255];
  int count = -1;
  EXPECT_EQ(NBEnum(lanas, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(NBFree(0), 0);
  win::netbios_test_reset_all();
  cvi_settings_reload();
}

}  // namespace
