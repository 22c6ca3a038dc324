// The command emulation panel: its lines, the mailbox write they become,
// the local words, the test-mode marks, a send to the dispatcher and the
// memory report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/legacy_dispatch.h"
#include "link/netbios_client.h"
#include "panels_fixture.h"
#include "servicepanels/emulation_lines.h"
#include "servicepanels/emulation_panel.h"
#include "shell/vlm695.h"

// The first number is the line's length plus one for its terminating zero, right-aligned in three
// places: "GETTIME" has 7 characters and gives "  8", the empty line gives "  1". The return value
// is the length of the whole text without its zero.
TEST(StationEmulationLines, ALineBecomesAFirstLevelMailboxWrite) {
  struct Case {
    const char *line, *write;
  } cases[] = {
      {"GETTIME", "FWRITE   8 1 16 GETTIME"},
      {"", "FWRITE   1 1 16 "},
      {"REMOVEUSER Guest", "FWRITE  17 1 16 REMOVEUSER Guest"},
  };
  for (const Case &c : cases) {
    char buffer[128];
    EXPECT_EQ(Emulation_BuildWrite(c.line, buffer, sizeof buffer), static_cast<int>(std::strlen(c.write)));
    EXPECT_STREQ(buffer, c.write);
  }
  std::string longLine(150, 'x');
  char buffer[200];
  ASSERT_GT(Emulation_BuildWrite(longLine.c_str(), buffer, sizeof buffer), 0);
  // The prefix stays 16 characters long with a three-digit count, so the line itself starts at
  // offset 16. The whole text is then 16 + 150 = 166 characters, too many for the 100 bytes
  // offered next.
  EXPECT_EQ(std::string(buffer, 16), "FWRITE 151 1 16 ");
  EXPECT_EQ(Emulation_BuildWrite(longLine.c_str(), buffer, 100), 0);  // does not fit
}

// The first word has to match as a whole. REMOVE is the beginning of REMOVEUSER, and BASE64DECODE
// of two longer local words, so a prefix comparison would take the wrong branch. Leading blanks
// are skipped, and a local word further along the line does not count.
TEST(StationEmulationLines, OnlyWholeLocalWordsStayInTheProgram) {
  struct Case {
    const char *line;
    EmulationLocal local;
  } cases[] = {
      {"REMOVE c:\\x.txt", kEmulRemove},
      {"REMOVEUSER Guest", kEmulDispatch},
      {"REMOVERIGHT Guest 17 *", kEmulDispatch},
      {"REMOVEMEASUREMENT ACTIVE_C.DEF 1", kEmulDispatch},
      {"BASE64DECODESTREAMINIT", kEmulBase64DecodeStreamInit},
      {"BASE64DECODESTREAM abcd", kEmulBase64DecodeStream},
      {"BASE64DECODE <f>", kEmulBase64Decode},
      {"  BASE64ENCODE text", kEmulBase64Encode},
      {"PROFILER_REPORT r.txt", kEmulProfilerReport},
      {"PROFILER_INIT", kEmulProfilerInit},
      {"GETEVENTMSG", kEmulGetEventMsg},
      {"GETONLINEEVENTS", kEmulGetOnlineEvents},
      {"GETTIME REMOVE", kEmulDispatch},
      {"", kEmulDispatch},
  };
  for (const Case &c : cases) EXPECT_EQ(Emulation_LocalCommand(c.line), c.local) << c.line;
  EXPECT_STREQ(Emulation_Argument("BASE64ENCODE   string to encode"), "string to encode");
}

// The samples for user and password commands end at the user name, so nobody sends a ready-made
// password by accident. Items without a sample line give a null pointer, which callers must check
// for.
TEST(StationEmulationLines, SamplesHoldNoSecret) {
  EXPECT_STREQ(Emulation_SampleLine(20), "ADDUSER Guest");
  EXPECT_STREQ(Emulation_SampleLine(23), "CHANGESECRET Guest");
  EXPECT_STREQ(Emulation_SampleLine(26), "SETPWD 1 Guest");
  EXPECT_STREQ(Emulation_SampleLine(9), "GETTIME");
  EXPECT_EQ(std::strlen(Emulation_Argument(Emulation_SampleLine(47))), 36u);
  for (int item : {5, 8, 14, 16, 54, 62}) EXPECT_EQ(Emulation_SampleLine(item), nullptr) << item;
}

// The tests change program-wide switches, so SetUp notes them and TearDown puts them back. The
// panel is reset on both sides, so no test inherits an open panel or its handle.
class StationEmulationPanel : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    EmulationPanel_ResetForTests();
    savedLocalHost_ = UseLocalHost;
    savedPing_ = DisablePing;
    savedTcp_ = g_Interface_tcp;
  }
  void TearDown() override {
    UseLocalHost = savedLocalHost_;
    DisablePing = savedPing_;
    g_Interface_tcp = savedTcp_;
    EmulationPanel_ResetForTests();
    PanelsTest::TearDown();
  }
  int checked(int item) {
    // Starts at -1, which is neither mark state, so an attribute that could not be read fails the
    // comparison.
    int value = -1;
    GetMenuBarAttribute(GetPanelMenuBar(EmulPanelHandle), item, ATTR_CHECKED, &value);
    return value;
  }
  int savedLocalHost_ = 0, savedPing_ = 0, savedTcp_ = 0;
};

// debugMode() is left out on purpose: the call must return without loading the panel, and the
// handle keeps its value of -1.
TEST_F(StationEmulationPanel, OutsideDebugModeThePanelNeverShows) {
  DisplayEmulationPanel(0);
  EXPECT_EQ(cvi_test_find_panel("EMUL"), 0);
  EXPECT_EQ(EmulPanelHandle, -1);
}

TEST_F(StationEmulationPanel, TestModesToggleWithTheirMarks) {
  debugMode();
  // The two switches are set to opposite values before the panel opens, so the marks must come
  // from the switches and neither a fixed default nor a mix-up of the two items would pass.
  UseLocalHost = 0;
  DisablePing = 1;
  DisplayEmulationPanel(0);
  ASSERT_GT(cvi_test_find_panel("EMUL"), 0);
  EXPECT_EQ(checked(kEmulItemLocalHost), 0);
  EXPECT_EQ(checked(kEmulItemNoPing), 1);
  int bar = GetPanelMenuBar(EmulPanelHandle);
  EmulMenuCallback(bar, kEmulItemLocalHost, nullptr, EmulPanelHandle);
  EXPECT_EQ(UseLocalHost, 1);
  EXPECT_EQ(checked(kEmulItemLocalHost), 1);
  EmulMenuCallback(bar, kEmulItemLocalHost, nullptr, EmulPanelHandle);
  EXPECT_EQ(UseLocalHost, 0);
  EXPECT_EQ(checked(kEmulItemLocalHost), 0);
  EmulMenuCallback(bar, kEmulItemNoPing, nullptr, EmulPanelHandle);
  EXPECT_EQ(DisablePing, 0);
}

TEST_F(StationEmulationPanel, SimulatedRepliesAreOnWithTheLocalHostSwitch) {
  // The two ini entries take the place of debugMode() here: the first lets the panel open, the
  // second must raise UseLocalHost from 0 to 1 and mark its menu item.
  WriteAppIniFile("CommandLineParameter", "Parameter0", "/debugcx2", 0);
  WriteAppIniFile("CommandLineParameter", "Parameter1", "/localhost", 0);
  UseLocalHost = 0;
  DisplayEmulationPanel(0);
  EXPECT_EQ(UseLocalHost, 1);
  EXPECT_EQ(checked(kEmulItemLocalHost), 1);
}

TEST_F(StationEmulationPanel, SamplesNeedASecondGenerationConnection) {
  debugMode();
  DisplayEmulationPanel(0);
  g_Interface_tcp = 0;
  // Item 9 is the GETTIME sample. It is chosen after the panel is open because the connection is
  // checked when an item is picked, not when the panel shows.
  EmulMenuCallback(GetPanelMenuBar(EmulPanelHandle), 9, nullptr, EmulPanelHandle);
  ASSERT_FALSE(shown().empty());
  EXPECT_EQ(shown().back(), "Command Emulation|Unsupported for NetBIOS");
}

namespace {

// File-level variables, because the dispatcher calls its handlers as plain functions and leaves no
// room to hand them a test object.
std::string g_seen;
int g_waitCursorWhileSent = -1;

// Stands in for a dispatcher row: notes the text (and the cursor the person
// sees meanwhile) and answers.
int note_first_level(char *text, int *length) {
  // Copies by the given length and not up to the first zero, so a terminating zero that was
  // counted in shows up in the comparison.
  g_seen.assign(text, static_cast<size_t>(*length));
  g_waitCursorWhileSent = GetWaitCursor();
  // A first-level handler answers in place: the reply overwrites the command text and the length
  // is set to match. The two characters carry no terminating zero, so the length alone marks their
  // end.
  std::memcpy(text, "O0", 2);
  *length = 2;
  return 0;
}

int note_second_level(char *text, int *length) {
  g_seen.assign(text, static_cast<size_t>(*length));
  // A second-level handler leaves its answer in the global reply buffer instead of the command
  // text. The size of 11 is the 10 characters of "OK removed" plus the terminating zero.
  std::snprintf(reply, 64, "OK removed");
  reply_size = 11;
  return 0;
}

// Binds a row for one test and puts the program's handler back after it.
class RowBinding {
 public:
  RowBinding(LegacyCommandRow *table, int rows, const char *word, LegacyHandler handler) {
    // The search runs through the whole table, so if a word appeared twice the last row would be
    // bound.
    for (int i = 0; i < rows; i++)
      if (table[i].word && std::strcmp(table[i].word, word) == 0) row_ = &table[i];
    // Reports a missing word without ending the test, since a constructor cannot use the ASSERT
    // macros. row_ then stays null and the destructor leaves the table alone.
    EXPECT_NE(row_, nullptr) << word;
    if (!row_) return;
    saved_ = row_->handler;
    row_->handler = handler;
  }
  // Runs on an early return from a failed ASSERT as well, so the table, which all tests share,
  // does not keep a test's handler.
  ~RowBinding() {
    if (row_) row_->handler = saved_;
  }

 private:
  LegacyCommandRow *row_ = nullptr;
  LegacyHandler saved_ = nullptr;
};

}  // namespace

TEST_F(StationEmulationPanel, SendingWritesTheLineIntoTheMailbox) {
  debugMode();
  DisplayEmulationPanel(0);
  g_Interface_tcp = 1;
  EmulMenuCallback(GetPanelMenuBar(EmulPanelHandle), 9, nullptr, EmulPanelHandle);
  int command = cvi_test_find_panel("EMULCMD");
  ASSERT_GT(command, 0);
  // Bound as a local object, so it has to stay in scope until the button callback has returned.
  RowBinding write(g_FirstLevelCommands, kFirstLevelRows, "FWRITE", note_first_level);
  g_seen.clear();
  g_waitCursorWhileSent = -1;
  EmulationCommandButton(command, kEmulCommandSend, EVENT_COMMIT, nullptr, 0, 0);
  // The length 24 is given because a plain literal would end at the zero: 16 characters of prefix,
  // 7 of GETTIME and the zero itself.
  EXPECT_EQ(g_seen, std::string("FWRITE   8 1 16 GETTIME", 24));  // with its terminating zero
  // Starts as visible, so the check passes only if the attribute was really read as 0. The panel
  // is hidden after sending and its handle remains valid.
  int visible = 1;
  GetPanelAttribute(command, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  // The recorder may take seconds: the wait cursor shows until the reply
  // does, in the popup of the panel's name.
  EXPECT_EQ(g_waitCursorWhileSent, 1);
  EXPECT_EQ(GetWaitCursor(), 0);
  ASSERT_FALSE(shown().empty());
  EXPECT_EQ(shown().back().rfind("Command emulation|", 0), 0u) << shown().back();
}

TEST_F(StationEmulationPanel, RemoveUserReachesTheDispatcher) {
  debugMode();
  DisplayEmulationPanel(0);
  g_Interface_tcp = 1;
  // Item 22 matters because its line begins with the local word REMOVE and still has to reach the
  // dispatcher.
  EmulMenuCallback(GetPanelMenuBar(EmulPanelHandle), 22, nullptr, EmulPanelHandle);
  int command = cvi_test_find_panel("EMULCMD");
  ASSERT_GT(command, 0);
  char line[256] = "";
  GetCtrlVal(command, kEmulCommandLine, line);
  EXPECT_STREQ(line, "REMOVEUSER Guest");
  RowBinding removeUser(g_SecondLevelCommands, kSecondLevelRows, "REMOVEUSER", note_second_level);
  g_seen.clear();
  EmulationCommandButton(command, kEmulCommandSend, EVENT_COMMIT, nullptr, 0, 0);
  // Compares just the 16 characters of the line, so whatever follows them in the text sent is left
  // open.
  EXPECT_EQ(g_seen.substr(0, 16), "REMOVEUSER Guest");
  ASSERT_FALSE(shown().empty());
  EXPECT_EQ(shown().back(), "Command emulation|OK removed");
}

namespace {

// The byte count of the memory popup; -1 when its text is not the report's.
long long shown_bytes(const std::string &popup) {
  unsigned long long bytes = 0, blocks = 0;
  int end = 0;
  const std::string prefix = "Dynamic Memory Info|";
  if (popup.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string text = popup.substr(prefix.size());
  // %n notes how far the scan came without adding to the result, so two conversions are expected.
  // The comparison with the text's size refuses anything after the last word.
  if (std::sscanf(text.c_str(), "%llu allcated bytes in %llu blocks%n", &bytes, &blocks, &end) != 2 ||
      static_cast<size_t>(end) != text.size())
    return -1;
  char rebuilt[128];
  // sscanf also accepts extra blanks, signs and leading zeros. Printing the numbers again and
  // comparing refuses those, so the text has to match character for character.
  std::snprintf(rebuilt, sizeof rebuilt, "%llu allcated bytes in %llu blocks", bytes, blocks);
  return text == rebuilt ? static_cast<long long>(bytes) : -1;
}

}  // namespace

TEST_F(StationEmulationPanel, TheMemoryReportGrowsWithAnAllocation) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps its figures apart from the C library's";
#endif
  debugMode();
  DisplayEmulationPanel(0);
  g_Interface_tcp = 1;
  const int bar = GetPanelMenuBar(EmulPanelHandle);
  EmulMenuCallback(bar, 14, nullptr, EmulPanelHandle);
  ASSERT_FALSE(shown().empty());
  const long long before = shown_bytes(shown().back());
  // Also stops on the -1 of an unreadable report, which would otherwise make the growth one byte
  // larger than it is.
  ASSERT_GT(before, 0) << shown().back();

  // Six megabytes, written so that nothing is left out.
  const size_t size = 6u << 20;
  std::unique_ptr<char[]> held(new char[size]);
  std::memset(held.get(), 0x5A, size);
  EmulMenuCallback(bar, 14, nullptr, EmulPanelHandle);
  const long long after = shown_bytes(shown().back());
  EXPECT_GE(after - before, static_cast<long long>(size)) << shown().back();
  // Reading the last byte after the second report keeps the block in use until then.
  EXPECT_EQ(held[size - 1], 0x5A);
}
