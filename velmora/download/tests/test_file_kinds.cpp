// The file kinds of the emulation: which kind a path and mode open, which
// collection operation runs with which base name, and how reads, seeks and
// closes of the virtual data files behave.
#include <cstring>
#include <string>
#include <vector>

#include "download_fixture.h"
#include "link/mailbox_channel.h"
#include "link/netbios_client.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

// Log of the stub operations in call order, with entries like "index abc" or "length m". SetUp
// empties it, so a test sees its own calls.
std::vector<std::string> g_calls;
// Length that record_length reports. Changing it between two opens shows whether a slot asks again
// or still holds the old value.
int g_length = 1000;

// Stands in for an index operation. It hands over a fresh temporary file, which the slot holds
// from then on and lets go when it is closed.
int record_index(const char *baseName, FILE **file, const char *) {
  g_calls.push_back(std::string("index ") + baseName);
  *file = std::tmpfile();
  return 1;
}
int record_length(const char *baseName) {
  g_calls.push_back(std::string("length ") + baseName);
  return g_length;
}
// Fills in the low seven bits of the absolute position, so the bytes themselves show where a read
// began: position 10 with count 5 gives 0x0a to 0x0e.
int fill_records(char *destination, int position, int count) {
  for (int i = 0; i < count; i++) destination[i] = static_cast<char>((position + i) & 0x7F);
  return 1;
}

class FileKindTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    g_calls.clear();
    g_length = 1000;
    // Odd kinds from 19 to 37 get the index stub, even kinds from 20 to 38 the length and fill
    // stubs. Kinds 29 and 30 are left with the operations they already have.
    for (int k = 19; k <= 38; k++)
      if (k != 29 && k != 30)
        MailboxEmulation_SetKindOps(k, k % 2 ? EmulKindOps{record_index, nullptr, nullptr, nullptr, nullptr}
                                             : EmulKindOps{nullptr, nullptr, nullptr, record_length, fill_records});
  }
  // The stubs sit in the emulation's shared table, so both binders run again here before the base
  // fixture goes down.
  void TearDown() override {
    Cv1Commands_Bind();
    RecordDownload_Bind();
    DownloadTest::TearDown();
  }
  // The answer of a first-level request (and its result).
  static std::string request(const std::string &text, int *result = nullptr) {
    // The handler works in place: the request goes in and the answer comes back in the same
    // buffer, with length updated. The buffer is static and keeps bytes of earlier exchanges, so
    // length alone marks where a text ends.
    static char buffer[kLegacyExchangeSize];
    std::memcpy(buffer, text.data(), text.size());
    int length = static_cast<int>(text.size());
    int r = process_first_level_protocol(buffer, &length);
    if (result) *result = r;
    return std::string(buffer, static_cast<size_t>(length));
  }
  // A successful answer is "O" and the kind number, and that number is the handle for the later
  // fseek, FREAD and fclose requests.
  static std::string open(const std::string &path, const std::string &mode) {
    return request("fopen " + path + " " + mode + "\r\n");
  }
  static void close(int handle) { request("fclose " + std::to_string(handle) + "\r\n"); }
};

TEST_F(FileKindTest, PathAndModeChooseTheKindOnTheFileNameAlone) {
  // The password file's own open asks the recorder; here it only counts.
  MailboxEmulation_SetKindOps(7, EmulKindOps{record_index, nullptr, nullptr, nullptr, nullptr});
  struct Case {
    const char *path, *mode, *answer, *host, *base;
  } cases[] = {
      {"\\\\Rec7\\DATA\\ABC.ENI", "rb", "O19", "Rec7", "abc"},
      {"\\\\Rec7\\DATA\\ABC.TDI", "rb", "O21", "Rec7", "abc"},
      {"\\\\Rec7\\DATA\\ABC.TD", "rb", "O22", "Rec7", "abc"},
      {"\\\\rec\\cvp2pwd.ini", "rb+", "O7", "rec", "cvp2pwd"},
      {"\\\\rec.energy.local\\komm\\done.txt", "rb", "O2", "rec.energy.local", "done"},
      {"\\\\h\\data.tdi\\m.eni", "rb", "O19", "h", "m"},
      {"\\\\h\\d\\m.m4i", "rb", "N", "", ""},
      {"\\\\h\\d\\m.m4", "rb", "O40", "h", "m"},
      {"\\\\h\\d\\m.tvs", "rb", "O28", "h", "m"},
      {"\\\\h\\d\\m.tvi", "rb", "O27", "h", "m"},
      {"\\\\h\\komm\\done.txt", "rb+", "N", "", ""},   // the mailbox takes the whole mode word only
      {"\\\\h\\d\\alarm.txt", "wb", "O13", "h", "alarm"},
      {"komm\\done.txt", "wb", "N", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    g_calls.clear();
    std::string answer = open(c.path, c.mode);
    EXPECT_EQ(answer, c.answer);
    // A refused open has no slot to look at and nothing to close.
    if (answer[0] != 'O') continue;
    int kind = std::atoi(answer.c_str() + 1);
    EXPECT_STREQ(emul_tab[kind].host, c.host);
    EXPECT_STREQ(emul_tab[kind].name, c.base);
    if (kind == 7 || (kind >= 19 && kind <= 38)) {
      // Exactly one operation may run, and it gets the base name in lower case: ABC.ENI opens kind
      // 19 and logs "index abc", ABC.TD opens kind 22 and logs "length abc".
      EXPECT_EQ(g_calls, std::vector<std::string>{std::string(kind % 2 || kind == 7 ? "index " : "length ") + c.base});
    }
    // Several rows open the same kind, 19 for example, so the slot is given back before the next
    // row.
    close(kind);
  }
}

TEST_F(FileKindTest, TheDefinitionOnARecorderWithPointsInItsNameStaysTheDefinition) {
  // ".energy" in the host begins with ".en", the extension that opens kind 20, so a search over
  // the whole path instead of the file name would find it there.
  std::string answer = open("\\\\rec.energy.local\\komm\\m.def", "rb");
  EXPECT_NE(answer, "O20");  // not the EN data file: the kind is the definition's or none
}

TEST_F(FileKindTest, DataFilesSeekToTheirLengthAndReadFromTheirPosition) {
  g_length = 777;
  for (int kind : {20, 22}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(open(kind == 20 ? "\\\\h\\d\\m.en" : "\\\\h\\d\\m.td", "rb"), "O" + std::to_string(kind));
    int result = -1;
    // Seeking to the end answers the new offset, which is the length the stub reported.
    EXPECT_EQ(request("fseek " + std::to_string(kind) + " 0 SEEK_END\r\n", &result), "O777");
    EXPECT_EQ(result, 0);
    request("fseek " + std::to_string(kind) + " 10 SEEK_SET\r\n");
    std::string read = request("FREAD 5 " + std::to_string(kind) + "\r\n");
    EXPECT_EQ(read, std::string("O\x0a\x0b\x0c\x0d\x0e"));
    EXPECT_EQ(request("ftell " + std::to_string(kind) + "\r\n"), "O15");
    // Both refused counts must leave the position at 15, the 10 of the seek plus the 5 bytes read.
    EXPECT_EQ(request("FREAD -1 " + std::to_string(kind) + "\r\n"), "N");
    EXPECT_EQ(request("FREAD 64000 " + std::to_string(kind) + "\r\n"), "N");
    EXPECT_EQ(emul_tab[kind].position, 15);
    close(kind);
  }
}

TEST_F(FileKindTest, AClosedDataFileComputesItsLengthAgainWhenReopened) {
  g_length = 100;
  ASSERT_EQ(open("\\\\h\\d\\m.td", "rb"), "O22");
  request("FREAD 10 22\r\n");
  close(22);
  EXPECT_EQ(emul_tab[22].position, 0);
  EXPECT_EQ(emul_tab[22].length, 0);
  g_length = 200;
  ASSERT_EQ(open("\\\\h\\d\\m.td", "rb"), "O22");
  EXPECT_EQ(request("fseek 22 0 SEEK_END\r\n"), "O200");
  // One entry for each open: the read and the seek used the length already held in the slot.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"length m", "length m"}));
}

TEST_F(FileKindTest, ReopeningAnIndexKindClosesTheFileItsSlotHeld) {
  ASSERT_EQ(open("\\\\h\\d\\m.eni", "rb"), "O19");
  FILE *first = emul_tab[19].file;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(open("\\\\h\\d\\m.eni", "rb"), "O19");
  EXPECT_NE(emul_tab[19].file, nullptr);
  // The second open came without an fclose, yet the index operation ran again. The one close that
  // follows must then leave the slot empty.
  EXPECT_EQ(g_calls.size(), 2u);
  close(19);
  EXPECT_EQ(emul_tab[19].file, nullptr);
}

TEST_F(FileKindTest, SettingsKindsKeepTheirTemporaryFileOverAReopen) {
  ASSERT_EQ(open("\\\\h\\d\\gps.txt", "wb"), "O15");
  FILE *temporary = emul_tab[15].file;
  ASSERT_NE(temporary, nullptr);
  ASSERT_EQ(open("\\\\h\\d\\gps.txt", "wb"), "O15");
  // Unlike an index kind, the slot keeps the very same stream, so whatever was written to it stays
  // available after the second open.
  EXPECT_EQ(emul_tab[15].file, temporary);
  close(15);
}

TEST_F(FileKindTest, WritesWithoutALocalFileFailAndAnswerNoCount) {
  // The definition opened for writing has no local file.
  ASSERT_EQ(open("\\\\h\\d\\m.def", "wb"), "O3");
  // The request line is padded with blanks to 50 bytes, the last number in the command, and the 4
  // data bytes for handle 3 follow from there.
  std::string text = "FWRITE 4 3 50\r\n";
  text.resize(50, ' ');
  text += "abcd";
  EXPECT_EQ(request(text), "N");
  close(3);
}

TEST_F(FileKindTest, DirIsAnUnknownMailboxCommand) {
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(4, "\\\\127.0.0.1\\komm", "K2", "127.0.0.1", 1, "V1");
  setkomm(3);
  g_Interface_tcp = 1;
  EXPECT_STREQ(vlmtalk("127.0.0.1", "DIR"), "NOK Unknown command");
  // The check above is an EXPECT, so these resets run even when it fails and later tests don't
  // inherit the settings.
  g_Interface_tcp = 0;
  setkomm(0);
}

}  // namespace
