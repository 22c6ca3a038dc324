// The remote file layer in mode 3, in process: file commands through the
// NetBIOS client's in-process set and the legacy dispatcher, block sizes
// adapted to the rate on the virtual clock, answers cut to what was asked,
// and paths the command line cannot carry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "link/remote_files.h"
#include "link_fixture.h"
#include "shell/progress_text_dialog.h"
#include "stations/station_list.h"

namespace {

// A scripted peer bound to the first-level rows: what it was asked, the
// seconds each exchange takes on the virtual clock, the data it answers.
struct Peer {
  std::vector<std::string> requests;
  double secondsPerExchange = 0;
  int dataLimit = -1;   // FREAD answers at most this many bytes (-1: as asked)
  int extraBytes = 0;   // FREAD answers this many bytes more than asked
};
Peer g_peer;

int peer_read(char *buffer, int *length) {
  g_peer.requests.push_back(std::string(buffer, static_cast<size_t>(*length)));
  int count = 0;
  std::sscanf(buffer, "%*s %d", &count);
  int n = g_peer.dataLimit >= 0 && g_peer.dataLimit < count ? g_peer.dataLimit : count + g_peer.extraBytes;
  buffer[0] = 'O';
  for (int i = 0; i < n; i++) buffer[1 + i] = static_cast<char>('a' + i % 26);
  *length = n + 1;
  cvi_clock_advance(g_peer.secondsPerExchange);
  return 0;
}

int peer_write(char *buffer, int *length) {
  g_peer.requests.push_back(std::string(buffer, static_cast<size_t>(*length)));
  int count = 0;
  std::sscanf(buffer, "%*s %d", &count);
  buffer[0] = 'O';
  for (int i = 0; i < 4; i++) buffer[1 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  *length = 5;
  cvi_clock_advance(g_peer.secondsPerExchange);
  return 0;
}

int g_opens = 0;
int counting_open(char *buffer, int *length) {
  g_opens++;
  return cv1_f_open(buffer, length);
}

class RemoteCommandsTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    g_peer = Peer{};
    g_Interface_tcp = 1;
    DisablePing = 1;
    setkomm(3);
    set_start_noofbytes(kStartBlockBytes);
    std::memset(emul_tab, 0, sizeof emul_tab);
  }
  void TearDown() override {
    LegacyDispatch_Bind("FREAD", cv1_f_read);
    LegacyDispatch_Bind("FWRITE", cv1_f_write);
    LegacyDispatch_Bind("FOPEN", cv1_f_open);
    LegacyDispatch_Bind("GETSTATUS", nullptr);
    setkomm(0);
    g_Interface_tcp = 0;
    DisablePing = 0;
    reply_size = 0;
    LinkTest::TearDown();
  }
  // The active station: a second-generation recorder connected at 127.0.0.1.
  void connectSecondGeneration() {
    writeStations("");
    ASSERT_EQ(InitStations(), 0);
    SetStationAttr(0, 0, 6, 0);
    SetDirectDevice(4, "\\\\127.0.0.1\\komm", "K2-0001", "127.0.0.1", 1, "V1");
  }
  std::vector<int> readCounts() const {
    std::vector<int> counts;
    for (const std::string &r : g_peer.requests) {
      int count = 0;
      std::sscanf(r.c_str(), "%*s %d", &count);
      counts.push_back(count);
    }
    return counts;
  }
};

int stored_reply(char *, int *) {
  std::strcpy(reply, "OK 42");
  reply_size = 6;
  return 0;
}

TEST_F(RemoteCommandsTest, TheMailboxSequenceRunsInProcess) {
  connectSecondGeneration();
  LegacyDispatch_Bind("GETSTATUS", stored_reply);
  EXPECT_EQ(init_netbios_communication(const_cast<char *>(std::string("127.0.0.1").data()), 10), 2);
  int handle = gfopen("\\\\127.0.0.1\\komm\\done.txt", "wb");
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(gfwrite("GETSTATUS", 1, 9, handle, 0), 9);
  EXPECT_EQ(gfclose(handle), 0);
  EXPECT_EQ(grename("\\\\127.0.0.1\\komm\\done.txt", "\\\\127.0.0.1\\komm\\do.txt"), 0);
  handle = gfopen("\\\\127.0.0.1\\komm\\done.txt", "rb");
  EXPECT_EQ(handle, 2);
  char answer[64] = {};
  EXPECT_EQ(gfread(answer, 1, 63, handle, 0), 6);
  EXPECT_STREQ(answer, "OK 42");
  EXPECT_EQ(gfread(answer, 1, 63, handle, 0), 0);  // read once
  EXPECT_EQ(gfseek(handle, 0, 2), 0);
  EXPECT_EQ(gftell(handle), 0);
  EXPECT_EQ(gfclose(handle), 0);
}

TEST_F(RemoteCommandsTest, ReadBlocksFollowTheRateWithinTheirBounds) {
  LegacyDispatch_Bind("FREAD", peer_read);
  char buffer[200000];
  // Start block 3000; 2000 data bytes mean end of file.
  g_peer.dataLimit = 2000;
  EXPECT_EQ(gfread(buffer, 1, 10000, 7, 0), 2000);
  ASSERT_EQ(g_peer.requests.size(), 1u);
  EXPECT_EQ(g_peer.requests[0], "FREAD 3000 7\r\n");

  // 3000 bytes in 0.01 s would give 600000: cut to 12288 and remembered.
  g_peer = Peer{};
  g_peer.secondsPerExchange = 0.01;
  set_start_noofbytes(3000);
  EXPECT_EQ(gfread(buffer, 1, 20000, 7, 0), 20000);
  EXPECT_EQ(readCounts(), (std::vector<int>{3000, 12288, 4712}));
  EXPECT_EQ(get_start_noofbytes(), 12288);

  // 3000 bytes in 6 s give 1000: raised to 3000.
  g_peer = Peer{};
  g_peer.secondsPerExchange = 6;
  set_start_noofbytes(3000);
  EXPECT_EQ(gfread(buffer, 1, 7000, 7, 0), 7000);
  EXPECT_EQ(readCounts(), (std::vector<int>{3000, 3000, 1000}));

  // An answer longer than asked is cut to the count; items count as bytes.
  g_peer = Peer{};
  g_peer.extraBytes = 100;
  char four[8] = {};
  EXPECT_EQ(gfread(four, 4, 1, 7, 0), 4);
  EXPECT_EQ(std::string(four), "abcd");
}

TEST_F(RemoteCommandsTest, ASecondGenerationRecorderReadsInBlocksOf63000) {
  connectSecondGeneration();
  LegacyDispatch_Bind("FREAD", peer_read);
  set_start_noofbytes(3000);
  static char buffer[150000];
  EXPECT_EQ(gfread(buffer, 1, 150000, 3, 0), 150000);
  EXPECT_EQ(readCounts(), (std::vector<int>{63000, 63000, 24000}));
  EXPECT_EQ(get_start_noofbytes(), 3000);  // not learned from such a recorder
}

TEST_F(RemoteCommandsTest, WritesSendTheDataBehindTheCommandArea) {
  LegacyDispatch_Bind("FWRITE", peer_write);
  std::string data(100, 'w');
  EXPECT_EQ(gfwrite(data.data(), 1, 100, 5, 0), 100);
  ASSERT_EQ(g_peer.requests.size(), 1u);
  const std::string &sent = g_peer.requests[0];
  ASSERT_EQ(sent.size(), 150u);
  EXPECT_EQ(sent.substr(0, std::strlen("FWRITE 100 5 50\r\n")), "FWRITE 100 5 50\r\n");
  EXPECT_EQ(sent.substr(50), data);

  // 3000 bytes in 3000/35000 s give 70000: cut to 63000 and remembered.
  g_peer = Peer{};
  g_peer.secondsPerExchange = 3000.0 / 35000.0;
  set_start_noofbytes(3000);
  std::string more(9000, 'm');
  EXPECT_EQ(gfwrite(more.data(), 1, 9000, 5, 0), 9000);
  EXPECT_EQ(readCounts(), (std::vector<int>{3000, 6000}));
  EXPECT_EQ(get_start_noofbytes(), 63000);
}

TEST_F(RemoteCommandsTest, ALongWriteShowsItsRateAndCanBeCancelled) {
  LegacyDispatch_Bind("FWRITE", peer_write);
  g_peer.secondsPerExchange = 1.5;
  set_start_noofbytes(3000);
  int dialog = CreateProgressTextDialog("Writing", "", 0, "Cancel");
  ASSERT_GT(dialog, 0);
  void *data = nullptr;
  GetPanelAttribute(dialog, ATTR_CALLBACK_DATA, &data);
  auto *record = static_cast<ProgressTextDialogData *>(data);
  std::string bytes(12000, 'w');
  // 3000 bytes in 1.5 s, then 4000 and 5000: the text appears once more
  // than 2 s have passed, with the average rate.
  EXPECT_EQ(gfwrite(bytes.data(), 1, 12000, 4, dialog), 12000);
  EXPECT_EQ(readCounts(), (std::vector<int>{3000, 4000, 5000}));
  char text[256] = "";
  GetCtrlVal(dialog, record->textControl, text);
  char expected[256];
  std::snprintf(expected, sizeof expected, "%5.1f kB/Sec       %5.1f kB of %5.1f kB", 12000 / 4.5 / 1000, 12.0, 12.0);
  EXPECT_STREQ(text, expected);
  // A cancel ends the write with 0.
  g_peer = Peer{};
  g_peer.secondsPerExchange = 1.5;
  set_start_noofbytes(3000);
  cvi_input_commit(dialog, record->cancelButton);
  EXPECT_EQ(gfwrite(bytes.data(), 1, 12000, 4, dialog), 0);
  EXPECT_EQ(readCounts(), (std::vector<int>{3000, 4000}));
  DiscardProgressTextDialog(dialog);
}

TEST_F(RemoteCommandsTest, CommandsNameTheirOriginAndRefuseUnquotablePaths) {
  LegacyDispatch_Bind("FOPEN", counting_open);
  g_opens = 0;
  EXPECT_EQ(gfopen("\\\\127.0.0.1\\my data\\x.def", "rb"), 0);
  EXPECT_EQ(gfopen("\\\\127.0.0.1\\komm\\done.txt\r\nboot", "wb"), 0);
  EXPECT_EQ(g_opens, 0);  // nothing was sent
  EXPECT_EQ(gremove("\\\\127.0.0.1\\a b"), -1);
  EXPECT_EQ(grename("\\\\127.0.0.1\\a", "\\\\127.0.0.1\\b c"), -1);
  EXPECT_EQ(gfopen("\\\\127.0.0.1\\komm\\done.txt", "rb"), 2);
  EXPECT_EQ(g_opens, 1);
  // Whence 2 is sent as SEEK_END: the mailbox answers its length.
  EXPECT_EQ(gfseek(2, 5, 0), 0);
  EXPECT_EQ(gftell(2), 5);
  EXPECT_EQ(gfseek(2, 0, 2), 0);
  EXPECT_EQ(gftell(2), 0);
  // A failed exchange: the first-level table has no such handle open.
  EXPECT_EQ(gftell(9), -1);
  // Modes 1 and 2 have no serial link yet: a failed exchange.
  setkomm(1);
  EXPECT_EQ(gfopen("\\\\127.0.0.1\\komm\\done.txt", "rb"), 0);
  EXPECT_EQ(gfclose(2), -1);
}

}  // namespace

// A write whose count and offset lie near the int limit is outside the
// buffer, not wrapped into it: refused with "N", nothing run.
TEST_F(RemoteCommandsTest, AWriteBeyondTheBufferIsRefusedWhateverItsNumbers) {
  for (const char *head : {"FWRITE 1111111111 1 1111111116\r\n", "FWRITE 2147483647 1 60\r\n",
                           "FWRITE 10 1 2147483647\r\n"}) {
    std::string buffer = head;
    buffer.resize(200, 'x');
    int length = 200;
    EXPECT_EQ(cv1_f_write(&buffer[0], &length), 1) << head;
    EXPECT_EQ(buffer.substr(0, 1), "N") << head;
  }
}
