// Ini-file toolbox, escaping and panel states.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cvi_inifile.h"
#include "cvi_test_fixture.h"
#include "cvi_toolbox.h"
#include "temp_dir.h"

// Reads in binary mode so that carriage returns stay visible to the test on every platform. A file
// that cannot be opened gives an empty string, and the searches that follow then fail.
static std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(IniEscape, RoundTripsEveryKindOfCharacter) {
  struct Case { const char *text; const char *escaped; };
  // Some literals are split, as in "bell\x07" "esc", because a hex escape takes in every hex digit
  // that follows: unsplit, the e would become part of the character code.
  static const Case cases[] = {
      {"plain", "plain"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\dir\\file", "C:\\\\dir\\\\file"},
      {"a\tb", "a\\tb"},
      {"line1\nline2", "line1\\nline2"},
      {"dos\r\nline", "dos\\r\\nline"},
      {"lone\rcr", "lone\\rcr"},
      {"bell\x07" "esc\x1b", "bell\\x07esc\\x1b"},
      {"Gr\xf6\xdf" "e 50\xb0", "Gr\xf6\xdf" "e 50\xb0"},  // Windows-1252 bytes pass
  };
  for (const auto &c : cases) {
    char escaped[128], back[128];
    // Each text goes both ways, and the escaped form is compared as well. Two functions that
    // shared the same mistake would otherwise still agree with each other.
    ASSERT_GE(EscapeText(c.text, escaped, sizeof escaped), 0);
    EXPECT_STREQ(escaped, c.escaped);
    ASSERT_GE(UnescapeText(escaped, back, sizeof back), 0);
    EXPECT_STREQ(back, c.text);
  }
  char out[16];
  // The input is a\qb\x4 as the function sees it. A hex escape needs two digits and this one has
  // one, so it is handled like the unknown \q: the backslash goes and the letters remain.
  UnescapeText("a\\qb\\x4", out, sizeof out);  // unknown escape drops the backslash; short hex stays
  EXPECT_STREQ(out, "aqbx4");
  // Ten characters do not fit into the stated size of 5. The result is a negative code, not a
  // shortened text.
  EXPECT_LT(EscapeText("0123456789", out, 5), 0);  // too small: refused, not overrun
}

TEST(IniFile, ValuesRoundTripThroughAFile) {
  TempDir dir;
  IniText ini = Ini_New(0);
  ASSERT_NE(ini, nullptr);
  // PutString quotes and escapes its text, so tabs, quotes and line breaks survive in one line of
  // the file. PutRawString stores the text as given and therefore has to refuse what one line
  // cannot hold.
  Ini_PutString(ini, "Station 1", "Name", "Umspannwerk \"Nord\"\tA\r\nB");
  Ini_PutRawString(ini, "Station 1", "Address", "192.168.0.10");
  Ini_PutRawString(ini, "Station 1", "Empty", "");
  Ini_PutInt(ini, "Station 1", "Port", 30000);
  Ini_PutDouble(ini, "Station 1", "Factor", 0.1);
  Ini_PutBoolean(ini, "Station 1", "Active", 1);
  Ini_PutString(ini, "Station 2", "Name", "S\xfc" "d");
  // A raw line break would split the entry in the file, and an equals sign in a name would move
  // the point where name and value are separated. Both are refused when set, before anything is
  // written.
  EXPECT_LT(Ini_PutRawString(ini, "Station 1", "Bad", "two\nlines"), 0);
  EXPECT_LT(Ini_PutInt(ini, "Station 1", "a=b", 1), 0);
  ASSERT_EQ(Ini_WriteToFile(ini, dir.file("station.ini").c_str()), 0);
  // The first object is disposed of and a new one filled from the file, so the values checked
  // below can only have come from disk.
  Ini_Dispose(ini);

  std::string text = slurp(dir.file("station.ini"));
  EXPECT_NE(text.find("[Station 1]\r\n"), std::string::npos);
  EXPECT_NE(text.find("Address = 192.168.0.10\r\n"), std::string::npos);

  ini = Ini_New(0);
  ASSERT_EQ(Ini_ReadFromFile(ini, dir.file("station.ini").c_str()), 0);
  char *s = nullptr;
  // The getters return 1 for found, 0 for missing and a negative code for an error. The text is a
  // copy that the caller must free.
  ASSERT_EQ(Ini_GetStringCopy(ini, "station 1", "NAME", &s), 1);  // names found regardless of case
  EXPECT_STREQ(s, "Umspannwerk \"Nord\"\tA\r\nB");
  free(s);
  ASSERT_EQ(Ini_GetRawStringCopy(ini, "Station 1", "Empty", &s), 1);
  EXPECT_STREQ(s, "");
  free(s);
  int port = 0, active = 0;
  double factor = 0;
  EXPECT_EQ(Ini_GetInt(ini, "Station 1", "Port", &port), 1);
  EXPECT_EQ(Ini_GetDouble(ini, "Station 1", "Factor", &factor), 1);
  EXPECT_EQ(Ini_GetBoolean(ini, "Station 1", "Active", &active), 1);
  EXPECT_EQ(port, 30000);
  EXPECT_DOUBLE_EQ(factor, 0.1);
  EXPECT_EQ(active, 1);
  // A missing entry is no error: the result is 0 and the pointer is set to null. That also
  // replaces the address left over from the copy freed above.
  EXPECT_EQ(Ini_GetStringCopy(ini, "Station 1", "Missing", &s), 0);
  EXPECT_EQ(s, nullptr);
  // The entry exists but holds text, so asking for a number is an error, distinct from the 0 of a
  // missing entry.
  EXPECT_LT(Ini_GetInt(ini, "Station 2", "Name", &port), 0);
  EXPECT_EQ(Ini_NumberOfSections(ini), 2);
  char *name = nullptr;
  // Sections and items are counted from 1, so with two sections 3 is the first number past the end
  // and gives 0.
  ASSERT_EQ(Ini_NthSectionName(ini, 2, &name), 1);
  EXPECT_STREQ(name, "Station 2");
  EXPECT_EQ(Ini_NthSectionName(ini, 3, &name), 0);
  // Name, Address, Empty, Port, Factor and Active make six. The two refused entries must not
  // count, while the one with an empty value does.
  EXPECT_EQ(Ini_NumberOfItems(ini, "Station 1"), 6);
  ASSERT_EQ(Ini_NthItemName(ini, "Station 1", 2, &name), 1);
  EXPECT_STREQ(name, "Address");
  EXPECT_EQ(Ini_RemoveSection(ini, "Station 1"), 1);
  EXPECT_EQ(Ini_SectionExists(ini, "Station 1"), 0);
  Ini_Dispose(ini);
  ini = Ini_New(0);
  EXPECT_LT(Ini_ReadFromFile(ini, dir.file("none.ini").c_str()), 0);
  Ini_Dispose(ini);
}

TEST(IniFile, DuplicateCheckingAndSorting) {
  TempDir dir;
  // This file has bare line feeds and no blanks around the equals signs, unlike the ones the
  // toolbox writes, and must be read all the same.
  std::ofstream(dir.file("dup.ini")) << "[b]\nx=1\nx=2\n[a]\nz=1\ny=2\n";
  IniText ini = Ini_New(0);
  // Has to be switched off before reading, since duplicates are dealt with as the entries come in.
  Ini_SetDuplicateChecking(ini, 0);
  Ini_ReadFromFile(ini, dir.file("dup.ini").c_str());
  EXPECT_EQ(Ini_NumberOfItems(ini, "b"), 2);
  int x = 0;
  Ini_GetInt(ini, "b", "x", &x);
  EXPECT_EQ(x, 1);  // the first of duplicates is found
  Ini_Dispose(ini);

  // Created with 1, the object sorts its sections and items by name: the file lists b before a and
  // z before y, but a and y come first below. Duplicate checking is left as it is after creation.
  ini = Ini_New(1);
  Ini_ReadFromFile(ini, dir.file("dup.ini").c_str());
  EXPECT_EQ(Ini_NumberOfItems(ini, "b"), 1);
  Ini_GetInt(ini, "b", "x", &x);
  EXPECT_EQ(x, 2);  // with checking on, the later one replaces it
  char *name;
  Ini_NthSectionName(ini, 1, &name);
  EXPECT_STREQ(name, "a");
  Ini_NthItemName(ini, "a", 1, &name);
  EXPECT_STREQ(name, "y");
  Ini_Dispose(ini);
}

// The files must stay readable by ordinary ini readers (installer, macros).
TEST(IniFile, PythonConfigParserReadsOursAndWeReadItsFiles) {
  // The shell runs a bare import first; without a working python3 the test is skipped, not failed.
  if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  IniText ini = Ini_New(0);
  Ini_PutRawString(ini, "Options", "TempPath", "C:\\Temp");
  Ini_PutRawString(ini, "Options", "MixedCaseKey", "Wert mit Leerzeichen");
  Ini_PutInt(ini, "Options", "Language", 2);
  Ini_PutString(ini, "Texts", "Greeting", "a\tb");
  ASSERT_EQ(Ini_WriteToFile(ini, dir.file("program.ini").c_str()), 0);
  Ini_Dispose(ini);

  std::string script = dir.file("check.py");
  // The script keeps the case of names with optionxform and splits at equals signs only. It
  // expects the greeting still quoted and escaped, as configparser does not undo either, and then
  // changes the file for the second half of the test. The stream closes at the end of this
  // statement, before the script is run.
  std::ofstream(script) <<
      "import configparser, sys\n"
      "p = configparser.RawConfigParser(delimiters=('=',))\n"
      "p.optionxform = str\n"
      "p.read(sys.argv[1], encoding='latin-1')\n"
      "o = p['Options']\n"
      "assert list(o.keys()) == ['TempPath', 'MixedCaseKey', 'Language'], list(o.keys())\n"
      "assert o['TempPath'] == 'C:\\\\Temp', o['TempPath']\n"
      "assert o['MixedCaseKey'] == 'Wert mit Leerzeichen'\n"
      "assert o.getint('Language') == 2\n"
      "assert p['Texts']['Greeting'] == '\"a\\\\tb\"', p['Texts']['Greeting']\n"
      "p['Options']['Language'] = '3'\n"
      "p['Added'] = {'NewKey': 'from python', 'Umlaut': '\\xe4'}\n"
      "with open(sys.argv[1], 'w', encoding='latin-1') as f:\n"
      "    p.write(f)\n";
  std::string cmd = "python3 " + script + " " + dir.file("program.ini");
  // A failed assert in the script ends python with a nonzero status, which turns up here as a test
  // failure.
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  ini = Ini_New(0);
  ASSERT_EQ(Ini_ReadFromFile(ini, dir.file("program.ini").c_str()), 0);
  int lang = 0;
  char buf[64];
  EXPECT_EQ(Ini_GetInt(ini, "Options", "Language", &lang), 1);
  EXPECT_EQ(lang, 3);
  // Python writes its values without quotes, so the string getter must accept plain text as well
  // as the quoted form checked with the greeting below.
  EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "Added", "NewKey", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "from python");
  EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "Added", "Umlaut", buf, sizeof buf), 1);
  // The script writes in Latin-1, so the umlaut is the single byte E4 and must arrive unchanged.
  EXPECT_STREQ(buf, "\xe4");
  EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "Texts", "Greeting", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "a\tb");
  char *name;
  Ini_NthItemName(ini, "Options", 2, &name);
  EXPECT_STREQ(name, "MixedCaseKey");
  Ini_Dispose(ini);
}

// Control IDs on the panel that loadEvery returns. They must match that panel, since the test
// addresses its controls by number alone.
enum { STATE_NAME = 3, STATE_LEVEL = 4, STATE_COUNT = 5, STATE_RING = 9, STATE_CHECKLIST = 11, STATE_TEXT = 12 };

TEST_F(UiTest, PanelStateRoundTripsPerStateNumber) {
  TempDir dir;
  std::string file = dir.file("statevlm.dat");
  int p = loadEvery();
  // Quotes and a line break in the value check that the state file can hold text which would
  // disturb a line-based format.
  SetCtrlVal(p, STATE_NAME, "first \"state\"\n");
  SetCtrlVal(p, STATE_LEVEL, 3.25);
  SetCtrlIndex(p, STATE_RING, 2);
  CheckListItem(p, STATE_CHECKLIST, 1, 1);
  SetCtrlVal(p, STATE_TEXT, "line\n");
  ASSERT_EQ(SavePanelState(p, file.c_str(), 13), 0);
  SetCtrlVal(p, STATE_NAME, "second");
  SetCtrlVal(p, STATE_LEVEL, 9.0);
  // A second state in the same file, with other values. It must be added beside state 13, which
  // the next recall proves by bringing back the older values.
  ASSERT_EQ(SavePanelState(p, file.c_str(), 15), 0);

  ASSERT_EQ(RecallPanelState(p, file.c_str(), 13), 0);
  char text[64];
  double level;
  int idx, checked;
  GetCtrlVal(p, STATE_NAME, text);
  GetCtrlVal(p, STATE_LEVEL, &level);
  GetCtrlIndex(p, STATE_RING, &idx);
  IsListItemChecked(p, STATE_CHECKLIST, 1, &checked);
  EXPECT_STREQ(text, "first \"state\"\n");
  EXPECT_DOUBLE_EQ(level, 3.25);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(checked, 1);
  ASSERT_EQ(RecallPanelState(p, file.c_str(), 15), 0);
  GetCtrlVal(p, STATE_NAME, text);
  EXPECT_STREQ(text, "second");
  // The file exists but holds no state 99, which is a different error from a missing file.
  EXPECT_EQ(RecallPanelState(p, file.c_str(), 99), UIEStateNotFound);

  // A new panel of the same kind takes the state.
  int q = loadEvery();
  // The state belongs to the kind of panel, not to the handle it was saved from, so a second panel
  // loaded the same way can take it over.
  ASSERT_EQ(RecallPanelState(q, file.c_str(), 13), 0);
  GetCtrlVal(q, STATE_LEVEL, &level);
  EXPECT_DOUBLE_EQ(level, 3.25);
}

TEST_F(UiTest, TwoPanelKindsSavingUnderOneStateNumberFailHarmlessly) {
  TempDir dir;
  std::string file = dir.file("statevlm.dat");
  int comment = loadEvery();
  int dig = LoadPanel(0, "every.uir", 2);
  SetCtrlVal(comment, STATE_NAME, "comment text");
  ASSERT_EQ(SavePanelState(comment, file.c_str(), 8), 0);
  SetCtrlVal(dig, 2, "dig text");
  ASSERT_EQ(SavePanelState(dig, file.c_str(), 8), 0);  // the later save owns state 8
  // Set just before the recall that must fail. A recall that wrote some controls before noticing
  // the mismatch would replace this text.
  SetCtrlVal(comment, STATE_NAME, "unchanged");
  EXPECT_EQ(RecallPanelState(comment, file.c_str(), 8), UIEStateMismatch);
  char text[32];
  GetCtrlVal(comment, STATE_NAME, text);
  EXPECT_STREQ(text, "unchanged");
  // The log has to name the state number, so that a clash between two panel kinds can be traced.
  EXPECT_NE(cvi_test_last_log().find("state 8"), std::string::npos);
  // Clears the control first, so that the text found afterwards must have come from the recalled
  // state.
  SetCtrlVal(dig, 2, "");
  EXPECT_EQ(RecallPanelState(dig, file.c_str(), 8), 0);
  GetCtrlVal(dig, 2, text);
  EXPECT_STREQ(text, "dig text");
  EXPECT_EQ(RecallPanelState(dig, dir.file("missing.dat").c_str(), 8), UIEFileNotFound);
}
