// Message texts by number, read from files that an independent Python writer
// made with the message file layout; damaged files give "" and one popup.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/language_menu.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;

// Writes message files, looks texts up by number and compares what comes back, for sound files and
// for damaged ones. A text that cannot be had gives an empty string and a popup titled "LRS",
// which lrsPopups counts. The lookup keeps state between calls, so a test that swaps files or
// settings halfway has to reset it first. The build tool is held against the Python writer byte by
// byte, and the language menu is built from the key list and the message files present.
class Messages : public ShellTest {
 protected:
  int lrsPopups() const {
    int n = 0;
    for (const auto &t : popupTitles()) n += t == "LRS";
    return n;
  }
  // Writes the low byte first whatever the host's byte order. The change to unsigned keeps the
  // shifts well defined for negative values such as -7.
  void patch32(const std::string &path, long offset, int32_t value) const {
    std::string bytes = readFile(path);
    ASSERT_LE(offset + 4, static_cast<long>(bytes.size()));
    for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    writeFile(path, bytes);
  }
  // The step through unsigned char stops bytes from 0x80 up from spreading their sign into the
  // higher ones. The four bytes at offset must lie inside the file, as nothing here checks that.
  int32_t read32(const std::string &path, long offset) const {
    std::string bytes = readFile(path);
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return static_cast<int32_t>(v);
  }
};

TEST_F(Messages, DecimalAndIntegerFormsNameTheSameText) {
  useMessages({"47.002\tForty-seven two", "3.118\tLast language", "3.117\tOther", "7.120\tSeven hundred twenty"});
  EXPECT_STREQ(LRST(47.002f), "Forty-seven two");
  EXPECT_STREQ(LRST(48002), "Forty-seven two");
  // The integer form is (section + 1) * 1000 + entry: 47.002 gives 48 * 1000 + 2.
  EXPECT_EQ(LRSTi(47.002f), 48002);
  EXPECT_EQ(LRSTi(38.005f), 39005);
  // A float cannot hold 3.118 exactly, so the entry has to be rounded; cutting off the fraction
  // could land on the neighbour.
  EXPECT_STREQ(LRST(3.118f), "Last language") << "3.118 is entry 118, not 117";
  // 7.12 and 7.120 are the same number, so this is entry 120 and not entry 12.
  EXPECT_STREQ(LRST(7.12f), "Seven hundred twenty");
  EXPECT_EQ(lrsPopups(), 0);
}

// Each text is its own number, so a wrong lookup shows which entry was hit instead. The loops
// cover 73 * 999 = 72927 numbers in both forms, enough to catch a rounding slip in any one of
// them.
TEST_F(Messages, EverySectionAndEntryComesBackFromItsDecimalText) {
  run_python("msgfile_writer.py", "--every usa " + shell_quote(messageFile("msg_usa.dat")));
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  int wrong = 0;
  for (int s = 0; s <= 72; s++) {
    for (int e = 1; e <= 999; e++) {
      char number[16];
      std::snprintf(number, sizeof number, "%d.%03d", s, e);
      float decimal = std::strtof(number, nullptr);
      // wrong goes up only on a mismatch, and only the first four are printed, so a general
      // failure does not flood the log.
      if (std::strcmp(LRST(decimal), number) != 0 && ++wrong < 5) ADD_FAILURE() << number << " gave " << LRST(decimal);
      if (std::strcmp(LRS(-1, LRSTi(decimal)), number) != 0 && ++wrong < 5) ADD_FAILURE() << number << " (integer form)";
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(lrsPopups(), 0);
}

TEST_F(Messages, HeaderAndIntegerFormWithNegativeSection) {
  useMessages({"3.102\tEnglish"});
  EXPECT_STREQ(LRS(-1, 0), "VELMORA MESSAGES    usa TEXTS 1.") << "the header cut at 32 characters";
  // Section -1 says that the index is in integer form: 4102 is section 3, entry 102. Index 0 in
  // that form names the file header.
  EXPECT_STREQ(LRS(-1, 4102), "English");
}

TEST_F(Messages, TwoLookupsShareOneBuffer) {
  useMessages({"1.001\tfirst", "1.002\tsecond"});
  const char *a = LRST(1.001f);
  const char *b = LRST(1.002f);
  // Both pointers are the same, so the first text is gone after the second lookup. A caller that
  // needs two texts at once must copy the first.
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "second");
}

TEST_F(Messages, MissingTextsGiveEmptyTextAndOnePopup) {
  useMessages({"5.001\t", "5.003\tthree", "6.001\tsix"});
  struct Case {
    int section, index;
  };
  const Case cases[] = {{5, 1}, {5, 2}, {5, 4}, {5, 0}, {73, 1}, {500, 1}};  // empty, absent, past N, 0, no section
  for (const auto &c : cases) {
    cvi_test_clear_popups();
    EXPECT_STREQ(LRS(c.section, c.index), "") << c.section << "/" << c.index;
    EXPECT_EQ(lrsPopups(), 1) << c.section << "/" << c.index;
  }
  cvi_test_clear_popups();
  // A sound entry in the same section still works after the failures and raises no popup, so a
  // miss does not spoil later lookups.
  EXPECT_STREQ(LRS(5, 3), "three");
  ASSERT_EQ(lrsPopups(), 0);
  cvi_test_clear_popups();
  LRS(5, 1);
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].message.find("Text 5/1 not available"), std::string::npos) << shown[0].message;
  EXPECT_NE(shown[0].message.find("Length:  0"), std::string::npos) << shown[0].message;
}

TEST_F(Messages, PositionsOutsideTheFileAreNeverFollowed) {
  useMessages({"6.001\tsix", "6.002\tseven"});
  const std::string usa = messageFile("msg_usa.dat");
  const std::string good = readFile(usa);
  const long size = static_cast<long>(good.size());
  // The section table starts at byte 36 with four bytes for each section, so the position of
  // section 6 is stored at byte 60.
  const long section6 = 36 + 4 * 6;
  // Stored positions count from 1, hence the p - 1 and q - 1 below. A section's table begins with
  // its count, and the position of entry 1 stands eight bytes after the table's start.
  const int32_t p = read32(usa, section6);
  const int32_t q = read32(usa, p - 1 + 4 * 2);
  struct Case {
    const char *what;
    long offset;
    int32_t value;
    int index;
  };
  // Each row damages one link of the chain from section table to count, text position and length.
  // Position 0 would lead to byte -1. The huge count lets index 999 pass a check against the
  // count, so the file's size must stop it. A table at the last byte leaves no room for a
  // four-byte count.
  const Case cases[] = {
      {"section table past the end", section6, static_cast<int32_t>(size + 100), 1},
      {"section table at the last byte", section6, static_cast<int32_t>(size), 1},
      {"section table before the start", section6, -7, 1},
      {"count reaching past the end", p - 1, 0x7FFFFFF0, 999},
      {"text position past the end", p - 1 + 4 * 2, static_cast<int32_t>(size + 1), 1},
      {"text position 0", p - 1 + 4 * 2, 0, 1},
      {"length past the end", q - 1, 0x0000FFFF, 1},
  };
  for (const auto &c : cases) {
    // Starts from the sound bytes each time, so that one case's damage does not reach the next.
    writeFile(usa, good);
    if (std::string(c.what) == "length past the end") {
      std::string bytes = good;  // a uint16 length: patch two bytes only
      // With the low byte first, ff 7f is a length of 32767.
      bytes[q - 1] = '\xff';
      bytes[q] = '\x7f';
      writeFile(usa, bytes);
    } else {
      patch32(usa, c.offset, c.value);
    }
    // Drops what the lookup kept from the file before, so that it meets the patched bytes.
    Messages_ResetForTests();
    cvi_test_clear_popups();
    EXPECT_STREQ(LRS(6, c.index), "") << c.what;
    EXPECT_EQ(lrsPopups(), 1) << c.what;
  }
}

TEST_F(Messages, LongTextIsCutToTheResultBuffer) {
  useMessages({"9.001\t" + std::string(2000, 'x') + "y"});
  std::string text = LRST(9.001f);
  // Of 2001 characters 1023 come back, leaving one place for the terminator in a buffer of 1024. A
  // final y would mean that the tail had got through.
  EXPECT_EQ(text, std::string(1023, 'x'));
}

TEST_F(Messages, FirstRunPutsTheFallbackLanguageInPlace) {
  writeMessages("msg_usa.dat", "usa", {"1.001\tEnglish text"});
  writeMessages("msg_deu.dat", "deu", {"1.001\tDeutscher Text"});
  writeFile(messageFile("message.dat"), "stale");
  // The stored language is German, yet the first run must pass over it and take the English
  // fallback.
  WriteAppIniFile("LANGUAGE", "CurrentMessageFile", messageFile("msg_deu.dat").c_str(), 0);
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=1\n");
  EXPECT_STREQ(LRST(1.001f), "English text");
  EXPECT_EQ(readFile(messageFile("message.dat")), readFile(messageFile("msg_usa.dat"))) << "a byte-identical copy";

  // A later run takes the stored language.
  Vlm695_ResetForTests();
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  EXPECT_STREQ(LRST(1.001f), "Deutscher Text");
  EXPECT_EQ(readFile(messageFile("message.dat")), readFile(messageFile("msg_deu.dat")));
}

TEST_F(Messages, UnopenableMessageFileLogsOncePerRun) {
  // No message file is installed at all.
  testing::internal::CaptureStderr();
  EXPECT_STREQ(LRST(1.001f), "");
  EXPECT_STREQ(LRST(1.002f), "");
  std::string log = testing::internal::GetCapturedStderr();
  size_t first = log.find("velmora: the message file");
  ASSERT_NE(first, std::string::npos) << log;
  // Searches on from just behind the first hit; a second hit would mean that the second lookup had
  // logged again.
  EXPECT_EQ(log.find("velmora: the message file", first + 1), std::string::npos) << log;
  // A file that cannot be opened goes to the log and raises no popup, unlike a single missing
  // text.
  EXPECT_EQ(lrsPopups(), 0);
}

TEST_F(Messages, BuildToolWritesWhatThePythonWriterWrites) {
  std::string tool = file("tool.dat"), python = file("python.dat");
  std::string source = file("source.txt");
  // One source with the awkward cases together: a comment, a blank line, numbers out of order,
  // sections 0 and 72 at the ends of the range, percent signs, bytes above 0x7f and an empty text.
  writeFile(source, "# comment\n2.001\tTitle\n\n47.143\tStation %s, 100%d\n0.999\tlast\n72.001\t\xe4\xf6\xfc\n5.002\t\n");
  std::string command = std::string(MSGCOMPILE_PATH) + " " + shell_quote(source) + " deu " + shell_quote(tool);
  ASSERT_EQ(std::system(command.c_str()), 0);
  run_python("msgfile_writer.py", shell_quote(source) + " deu " + shell_quote(python));
  EXPECT_EQ(readFile(tool), readFile(python));

  run_python("msgfile_writer.py", shell_quote(VELMORA_MESSAGE_SOURCE) + " usa " + shell_quote(python));
  EXPECT_EQ(readFile(std::string(VELMORA_BUILT_MESSAGES) + "/msg_usa.dat"), readFile(python))
      << "the installed English file";
}

TEST_F(Messages, BuildToolRefusesMalformedLines) {
  std::string source = file("bad.txt"), out = file("bad.dat");
  // In turn: an entry without three digits, a section that is no number, one past the last section
  // 72, and a space in place of the tab.
  for (const char *bad : {"47.2\ttwo digits\n", "x.001\tletters\n", "73.001\tno such section\n", "1.001 no tab\n"}) {
    writeFile(source, bad);
    std::string command = std::string(MSGCOMPILE_PATH) + " " + shell_quote(source) + " usa " + shell_quote(out) +
                          " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << bad;
  }
}

TEST_F(Messages, PlaceholderIsSubstitutedNeverFormatted) {
  char out[64];
  // The template has 23 characters and the two of %s become the four of ST%d, which makes 25. The
  // %d inside the value and the %n after it stay plain text.
  EXPECT_EQ(FillMessagePlaceholder(out, sizeof out, "Station %s: %d%% off %n", "%s", "ST%d"), 25);
  EXPECT_STREQ(out, "Station ST%d: %d%% off %n");
  // Eight bytes hold the seven letters of Version and the terminator, so the blank and the number
  // fall away.
  FillMessagePlaceholder(out, 8, "Version %s", "%s", "2.3.1");
  EXPECT_STREQ(out, "Version") << "cut to the buffer";
}

class LanguageMenu : public ShellTest {
 protected:
  // The items of the language menu, in menu order.
  std::vector<int> languageItems() {
    const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
    return bar ? bar->menus.at(608).items : std::vector<int>();
  }
};

TEST_F(LanguageMenu, OneItemPerInstalledLanguageWithTheCurrentDimmed) {
  loadMainWindow();
  writeMessages("msg_usa.dat", "usa", {"3.102\tEnglish", "3.103\tGerman", "3.104\tFrench"});
  writeMessages("msg_deu.dat", "deu", {"3.102\tEnglisch", "3.103\tDeutsch", "3.104\tFranzoesisch"});
  // The key at place j, counted from 0 without blank lines, is named by message 3.(102 + j). So
  // deu is 3.103, German; if the blank line counted, it would be 3.104, French.
  writeFile(messageFile("language.dat"), "usa\r\n\r\ndeu\r\nfra\r\n");
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  ASSERT_EQ(SpracheInitialisieren(), 0);
  int count = 0;
  GetMenuBarAttribute(g_MenuHandle, 608, ATTR_NUM_MENU_ITEMS, &count);
  ASSERT_EQ(count, 2) << "French has no message file";
  std::vector<std::pair<std::string, int>> items;
  for (int id : languageItems()) {
    char name[256] = "";
    if (GetMenuBarAttribute(g_MenuHandle, id, ATTR_ITEM_NAME, name) < 0) continue;
    int dimmed = -1;
    GetMenuBarAttribute(g_MenuHandle, id, ATTR_DIMMED, &dimmed);
    items.push_back({name, dimmed});
  }
  ASSERT_EQ(items.size(), 2u);
  // The names come from the current language's file, so German and not Deutsch, and the current
  // language's own item is the dimmed one.
  EXPECT_EQ(items[0], std::make_pair(std::string("English"), 1));
  EXPECT_EQ(items[1], std::make_pair(std::string("German"), 0)) << "blank lines name no language";
  char key[1000], path[1000];
  ReadAppIniFile("LANGUAGE", "CurrentLanguageKey", key, "", 0);
  ReadAppIniFile("LANGUAGE", "CurrentMessageFile", path, "", 0);
  EXPECT_STREQ(key, "usa");
  // Compared as paths, so a doubled separator makes no difference.
  EXPECT_EQ(fs::path(path), fs::path(messageFile("msg_usa.dat")));
  SpracheDeinitialisieren();
}

TEST_F(LanguageMenu, MissingListGivesAnEmptyMenu) {
  loadMainWindow();
  useMessages({"3.102\tEnglish"});
  EXPECT_EQ(SpracheInitialisieren(), -1);
  // Starts at -1, so the 0 below must really have been read from the menu.
  int count = -1;
  GetMenuBarAttribute(g_MenuHandle, 608, ATTR_NUM_MENU_ITEMS, &count);
  EXPECT_EQ(count, 0);
  SpracheDeinitialisieren();
}

TEST_F(LanguageMenu, LongKeysAreCutAndKeysPastTheNamedOnesShowThemselves) {
  loadMainWindow();
  std::vector<std::string> texts;
  // Seventeen names, 3.102 to 3.118, for the places 0 to 16.
  for (int j = 0; j < 17; j++) texts.push_back("3." + std::to_string(102 + j) + "\tLanguage " + std::to_string(j));
  writeMessages("msg_usa.dat", "usa", texts);
  std::string list = "usa\n";
  for (int j = 1; j < 19; j++) {
    char key[8];
    std::snprintf(key, sizeof key, "k%03d", j);
    // The last key is written as k018extra while its file is msg_k018.dat, so its item can appear
    // only if the key is cut before the file name is made.
    list += std::string(key) + (j == 18 ? "extra" : "") + "\n";
    fs::copy_file(messageFile("msg_usa.dat"), messageFile(std::string("msg_") + key + ".dat"));
  }
  writeFile(messageFile("language.dat"), list);
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  ASSERT_EQ(SpracheInitialisieren(), 0);
  int count = 0;
  GetMenuBarAttribute(g_MenuHandle, 608, ATTR_NUM_MENU_ITEMS, &count);
  EXPECT_EQ(count, 19);
  std::vector<std::string> names;
  for (int id : languageItems()) {
    char name[256] = "";
    if (GetMenuBarAttribute(g_MenuHandle, id, ATTR_ITEM_NAME, name) >= 0) names.push_back(name);
  }
  ASSERT_EQ(names.size(), 19u);
  // Place 16 takes 3.118, the last name there is; from place 17 on the key itself is shown.
  EXPECT_EQ(names[16], "Language 16");
  EXPECT_EQ(names[17], "k017") << "no message names the 18th language";
  EXPECT_EQ(names[18], "k018") << "a key of five characters is cut to four";
  SpracheDeinitialisieren();
}
