// Ini access checked by Python's configparser and unicode_escape, the
// command-line switches, the options with their menu items and dialogs, and
// the recorder clock checks at a pinned calendar time.
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_inifile.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

namespace {
// Two lowercase digits a byte, so a line feed becomes "0a". The bytes are taken as unsigned char
// because a negative char would give an index outside the digits.
std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// "section|key" -> value, as Python's RawConfigParser reads program.ini.
std::map<std::string, std::string> python_ini(const std::string &path) {
  std::map<std::string, std::string> items;
  std::istringstream lines(run_python("pycheck.py", "ini " + shell_quote(path)));
  for (std::string line; std::getline(lines, line);) {
    // Only the first two bars separate; later ones stay in the value. In "PROGRAM|CurrentType|4"
    // the bars stand at 7 and 19, which gives the key "PROGRAM|CurrentType" and the value "4".
    size_t a = line.find('|'), b = line.find('|', a + 1);
    items[line.substr(0, b)] = line.substr(b + 1);
  }
  return items;
}
}  // namespace

class IniAccess : public ShellTest {
 protected:
  void startWith(std::vector<const char *> argv) {
    StoreCommandLineParameters(static_cast<int>(argv.size()), argv.data());
  }
  // -99 is both the start value and the default, so a missing key and a read that stores nothing
  // look the same and cannot be taken for a real 0 or 1.
  int appInt(const char *section, const char *key) {
    int v = -99;
    ReadAppIniFile_Integer(section, key, &v, -99);
    return v;
  }
};

TEST_F(IniAccess, ProgramIniReadsWithPythonsConfigparser) {
  startWith({"C:\\Velmora\\velmora.exe", "/DebugCX2", "measure 1.def"});
  SetProgrammType(4);
  auto items = python_ini(file("program.ini"));
  // RawConfigParser does not decode escapes, so the backslashes appear doubled, just as they are
  // stored in the file.
  EXPECT_EQ(items["CommandLineParameter|Parameter0"], "C:\\\\Velmora\\\\velmora.exe");
  EXPECT_EQ(items["CommandLineParameter|Parameter1"], "/DebugCX2");
  EXPECT_EQ(items["CommandLineParameter|Parameter2"], "measure 1.def");
  EXPECT_EQ(items["PROGRAM|CurrentType"], "4");
  EXPECT_EQ(GetProgrammType(), 4);

  // A new start rewrites the section: no parameter of the earlier run is left.
  startWith({"velmora.exe"});
  items = python_ini(file("program.ini"));
  EXPECT_EQ(items.count("CommandLineParameter|Parameter1"), 0u);
}

TEST_F(IniAccess, EscapedValuesDecodeWithUnicodeEscapeAndReadBack) {
  // Together they cover quotes, backslashes, tab, line feed, control bytes, a carriage return with
  // and without its line feed, an empty value, and the characters an ini parser could take for a
  // comment, a key or a section.
  const std::vector<std::string> values = {
      "say \"hi\" C:\\dir\tx\nnext\x01 end", "cr\r\nlf\rlone", "plain", "", "\x7f\x1f;#=[x]",
  };
  for (size_t i = 0; i < values.size(); i++) {
    std::string key = "Value" + std::to_string(i);
    ASSERT_EQ(WriteAppIniFile("Escapes", key.c_str(), values[i].c_str(), 0), 0);
  }
  auto items = python_ini(file("program.ini"));
  for (size_t i = 0; i < values.size(); i++) {
    std::string key = "Value" + std::to_string(i);
    const std::string &stored = items["Escapes|" + key];
    // The decoded bytes are compared as hex digits, so control characters and line ends get
    // through the script's text output unchanged. The "\n" is the end of the printed line, not
    // part of the value.
    EXPECT_EQ(run_python("pycheck.py", "unescape " + shell_quote(stored)), hex(values[i]) + "\n") << stored;
    char back[1000];
    // The result is the length of the decoded text, not of the longer escaped form in the file;
    // for "plain" it is 5 and for the empty value 0.
    EXPECT_EQ(ReadAppIniFile("Escapes", key.c_str(), back, "", 0), static_cast<int>(values[i].size()));
    EXPECT_EQ(std::string(back), values[i]);
  }
  EXPECT_NE(items["Escapes|Value1"].find("\\r\\n"), std::string::npos) << "a carriage return has its own escape";

  // The last argument 1 stores the text as it is. Reading it back with 1 returns the same bytes,
  // while reading with 0 decodes sequences that were never meant as escapes.
  WriteAppIniFile("Raw", "Path", "C:\\raw\\x41", 1);
  char raw[1000], unescaped[1000];
  ReadAppIniFile("Raw", "Path", raw, "", 1);
  ReadAppIniFile("Raw", "Path", unescaped, "", 0);
  EXPECT_STREQ(raw, "C:\\raw\\x41");
  EXPECT_STREQ(unescaped, "C:\rawA") << "backslash r is a carriage return, backslash x41 the letter";
}

TEST_F(IniAccess, DefaultsLimitsAndIntegers) {
  char value[1000];
  // A missing key copies the default into the buffer and returns its length, 8 for "fallback".
  EXPECT_EQ(ReadAppIniFile("Missing", "Key", value, "fallback", 0), 8);
  EXPECT_STREQ(value, "fallback");
  // Nothing has stored a program type in this test yet, and that reads as -1, not as type 0.
  EXPECT_EQ(GetProgrammType(), -1);
  std::string longValue(1500, 'v');
  WriteAppIniFile("Long", "Text", longValue.c_str(), 1);
  // The 1500 characters are cut to 999, which leaves room for the terminator in a buffer of 1000.
  EXPECT_EQ(ReadAppIniFile("Long", "Text", value, "", 1), 999);
  EXPECT_EQ(std::string(value), std::string(999, 'v'));

  WriteIniFile_Integer(file("other.ini").c_str(), "S", "N", -42);
  int n = 0;
  ReadIniFile_Integer(file("other.ini").c_str(), "S", "N", &n, 7);
  EXPECT_EQ(n, -42);
  ReadIniFile_Integer(file("other.ini").c_str(), "S", "Absent", &n, 7);
  EXPECT_EQ(n, 7);

  WriteAppIniFile("Gone", "A", "1", 0);
  EXPECT_EQ(RemoveSectionAppIniFile("Gone"), 0);
  EXPECT_EQ(python_ini(file("program.ini")).count("Gone|A"), 0u);

  IniText ini = Ini_New(0);
  // A null value is stored as an empty one: the key exists afterwards. The raw copy belongs to the
  // caller, who has to free it.
  EXPECT_EQ(MyIni_PutSingleLineString(ini, "S", "Empty", nullptr), 0);
  char *copy = nullptr;
  EXPECT_GT(Ini_GetRawStringCopy(ini, "S", "Empty", &copy), 0);
  EXPECT_STREQ(copy, "");
  std::free(copy);
  Ini_Dispose(ini);
}

// A switch is found as a part of any argument, whatever its case, and argument 0 is searched as
// well. Each start sets the three flags anew: the fourth case expects zeros although the three
// before it switched debugging on.
TEST_F(IniAccess, SwitchesInAnyArgumentAndAnyCase) {
  struct Case {
    std::vector<const char *> argv;
    int debug, trace, localhost;
  };
  const Case cases[] = {
      {{"velmora.exe", "/DebugCX2"}, 1, 0, 0},
      {{"velmora.exe", "x.def", "/debugcx2"}, 1, 0, 0},
      {{"velmora.exe", "prefix/DEBUGCX2suffix"}, 1, 0, 0},
      {{"velmora.exe", "file.def"}, 0, 0, 0},
      {{"velmora.exe", "/TraceComm", "/LocalHost"}, 0, 1, 1},
      {{"C:\\tools\\/localhost\\velmora.exe"}, 0, 0, 1},  // the program path takes part
  };
  for (const auto &c : cases) {
    startWith(c.argv);
    EXPECT_EQ(IsDebugingModeCorvan2Enabled(), c.debug) << c.argv.back();
    EXPECT_EQ(IsTraceCommEnabled(), c.trace) << c.argv.back();
    EXPECT_EQ(IsLocalHostCorvan2Enabled(), c.localhost) << c.argv.back();
  }
}

TEST_F(IniAccess, FirstRunMarkerOfStartIni) {
  // Argument 0 only asks; argument 1 records that the first run is over and writes the 0 to
  // start.ini.
  EXPECT_EQ(CheckFirstRunAfterInstall(0), 1) << "no start.ini: a first run";
  EXPECT_EQ(CheckFirstRunAfterInstall(1), 0);
  EXPECT_EQ(python_ini(file("start.ini"))["INSTALL|FirstRunAfterInstall"], "0");
  // The answer is kept for the whole run, so without this reset the rewritten start.ini would not
  // be read. The last check shows it: the file then says 0 and the answer stays 1.
  Vlm695_ResetForTests();
  writeFile(file("start.ini"), "[INSTALL]\r\nFirstRunAfterInstall=1\r\nLicenseFile=license.pdf\r\n");
  EXPECT_EQ(CheckFirstRunAfterInstall(0), 1);
  writeFile(file("start.ini"), "[INSTALL]\r\nFirstRunAfterInstall=0\r\n");
  EXPECT_EQ(CheckFirstRunAfterInstall(0), 1) << "read once per run";
}

class Options : public ShellTest {
 protected:
  // The texts have to be in place before the main window is loaded, and the window before a test
  // asks for the state of a menu item.
  void SetUp() override {
    ShellTest::SetUp();
    useMessages({"47.145\tTable options", "47.146\tPoint", "47.147\tComma", "47.150\tFine time",
                 "47.151\tKeep", "47.152\tOK", "47.153\tCancel", "47.154\tNumbers", "47.156\tTimes",
                 "47.157\tDefault definition", "47.159\tCancel", "47.160\tOK"});
    loadMainWindow();
  }
  int checked(int item) {
    int v = -1;
    GetMenuBarAttribute(g_MenuHandle, item, ATTR_CHECKED, &v);
    return v;
  }
  int appInt(const char *section, const char *key) {
    int v = -99;
    ReadAppIniFile_Integer(section, key, &v, -99);
    return v;
  }
};

TEST_F(Options, TableOptionsAreWrittenAsZeroWhenAbsent) {
  WriteAppIniFile_Integer("TABTRENN", "DEZI_TRENN", 1);  // one present, two absent
  // Three values that no option uses, so the 1, 0 and 0 read at the end must come from the ini
  // file and not from what memory held before.
  set_excel_convertstate(7, 7, 7);
  EXPECT_EQ(toggle_excel_status(0), 0);
  auto items = python_ini(file("program.ini"));
  EXPECT_EQ(items["TABTRENN|DEZI_TRENN"], "1");
  EXPECT_EQ(items["TABTRENN|SPALT_TRENN"], "0");
  EXPECT_EQ(items["TABTRENN|TIME_RESOLUTION"], "0");
  EXPECT_EQ(get_excel_convertstate(), 1);
  EXPECT_EQ(get_excel_tabsstate(), 0);
  EXPECT_EQ(get_time_resolution_flag(), 0);
}

TEST_F(Options, TableOptionsDialog) {
  // Argument 1 opens the dialog; 0, as in the test above, takes over the stored options without
  // one.
  toggle_excel_status(1);
  int panel = GetActivePopup();
  ASSERT_GT(panel, 0);
  char title[64];
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "Table options");
  // Control 7 is the point and control 6 the comma. With nothing stored the comma is the one
  // checked.
  int decimal = -1, comma = -1;
  GetCtrlVal(panel, 7, &decimal);
  GetCtrlVal(panel, 6, &comma);
  EXPECT_EQ(decimal, 0);
  EXPECT_EQ(comma, 1);

  cvi_input_set_and_commit(panel, 7, 1);  // the point: the comma clears
  cvi_test_run_until_idle();
  GetCtrlVal(panel, 6, &comma);
  EXPECT_EQ(comma, 0);
  // The two boxes act as one choice: checking one clears the other, and the checked one cannot be
  // cleared, so exactly one stays set.
  cvi_input_set_and_commit(panel, 7, 0);  // clearing the checked one sets it again
  cvi_test_run_until_idle();
  GetCtrlVal(panel, 7, &decimal);
  EXPECT_EQ(decimal, 1);
  // Control 4 arrives as the time resolution flag, which reads 1 after OK both in memory and in
  // the ini file.
  cvi_input_set_and_commit(panel, 4, 1);
  cvi_input_commit(panel, 2);  // OK, kept as default
  cvi_test_run_until_idle();
  EXPECT_NE(GetActivePopup(), panel);
  EXPECT_EQ(get_excel_convertstate(), 1);
  EXPECT_EQ(get_excel_tabsstate(), 0);
  EXPECT_EQ(get_time_resolution_flag(), 1);
  EXPECT_EQ(appInt("TABTRENN", "DEZI_TRENN"), 1);
  EXPECT_EQ(appInt("TABTRENN", "SPALT_TRENN"), 0);
  EXPECT_EQ(appInt("TABTRENN", "TIME_RESOLUTION"), 1);
}

TEST_F(Options, PltAveragingMenu) {
  // 7 matches none of the three menu items. The getter still returns it, but the menu falls back
  // to item 624 and the file is corrected to that item's value, 2.
  WriteAppIniFile_Integer("Option", "PltAveraging", 7);
  EXPECT_EQ(GetPltAveraging(), 7);
  EXPECT_EQ(checked(624), 1);
  EXPECT_EQ(checked(625), 0);
  EXPECT_EQ(checked(626), 0);
  EXPECT_EQ(appInt("Option", "PltAveraging"), 2) << "stored at once";
  // Loading the window may already have moved the cursor, so only the difference from here on
  // counts.
  const int moves = Standins_CursorMoves();

  cvi_input_menu_pick(g_MenuHandle, 626);
  cvi_test_run_until_idle();
  EXPECT_EQ(appInt("Option", "PltAveraging"), 1);
  EXPECT_EQ(checked(626), 1);
  EXPECT_EQ(checked(624), 0);
  EXPECT_EQ(Standins_CursorMoves(), moves + 1) << "an open evaluation is refreshed";

  // Choosing the item that is already checked must not refresh the evaluation a second time.
  cvi_input_menu_pick(g_MenuHandle, 626);  // the checked item again
  cvi_test_run_until_idle();
  EXPECT_EQ(Standins_CursorMoves(), moves + 1);
}

// With nothing stored, item 617 is checked and the compare flag is 1. Choosing 616 has to change
// four things together: the check marks, the compare flag, g_CosPhiSkalierung and the ini entry.
TEST_F(Options, CosPhiAndPowerFactorMenus) {
  CheckCosPhiScaling();
  EXPECT_EQ(checked(617), 1);
  EXPECT_EQ(g_CosPhiScaleCompareFlag, 1);
  // Set to 1 beforehand, so that the 0 expected below can only come from the menu choice.
  g_CosPhiSkalierung = 1;
  cvi_input_menu_pick(g_MenuHandle, 616);
  cvi_test_run_until_idle();
  EXPECT_EQ(checked(616), 1);
  EXPECT_EQ(checked(617), 0);
  EXPECT_EQ(g_CosPhiScaleCompareFlag, 0);
  EXPECT_EQ(g_CosPhiSkalierung, 0);
  EXPECT_EQ(appInt("CosPhiScale", "UseCosPhiScaling"), 0);

  // Returns the formula in use: 0 goes with item 620 and 1 with item 621.
  EXPECT_EQ(CheckPowerFactorFormula(1), 0);
  EXPECT_EQ(checked(620), 1);
  cvi_input_menu_pick(g_MenuHandle, 621);
  cvi_test_run_until_idle();
  EXPECT_EQ(checked(621), 1);
  EXPECT_EQ(checked(620), 0);
  EXPECT_EQ(CheckPowerFactorFormula(0), 1);
}

TEST_F(Options, DefaultDefinitionChooser) {
  // Each section gives one list entry in file order, so euro.vdf has index 0 and usa.vdf index 1.
  writeFile(file("def-file.ini"), "[Europe]\nname=Europe 230 V\nfile=euro.vdf\n[US]\nname=USA 120 V\nfile=usa.vdf\n");
  std::snprintf(default_def_path, sizeof default_def_path, "%s", "vdf");
  init_start_values();
  EXPECT_STREQ(default_def_name, "");

  ASSERT_EQ(start_def_choose(), 0);
  int panel = GetActivePopup();
  ASSERT_GT(panel, 0);
  int count = 0, index = -1;
  GetNumListItems(panel, 4, &count);
  GetCtrlIndex(panel, 4, &index);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(index, 0) << "euro.vdf is chosen when none is stored";
  // Cancel keeps the preselected name for this run but writes nothing, so the ini file still has
  // no DEFAULT_DEF entry.
  cvi_input_commit(panel, 3);  // cancel
  cvi_test_run_until_idle();
  EXPECT_STREQ(default_def_name, "euro.vdf");
  EXPECT_EQ(python_ini(file("program.ini")).count("DEFAULT_DEF|NAME"), 0u);

  ASSERT_EQ(start_def_choose(), 0);
  panel = GetActivePopup();
  cvi_input_select_index(panel, 4, 1);
  cvi_input_commit(panel, 2);  // OK
  cvi_test_run_until_idle();
  EXPECT_STREQ(default_def_name, "usa.vdf");
  auto items = python_ini(file("program.ini"));
  EXPECT_EQ(items["DEFAULT_DEF|NAME"], "usa.vdf");
  EXPECT_EQ(items["DEFAULT_DEF|PATH"], "vdf");
  // Reads the stored choice again as a new start would; before anything was stored the same call
  // left the name empty.
  init_start_values();
  EXPECT_STREQ(default_def_name, "usa.vdf");

  ASSERT_EQ(start_def_choose(), 0);
  GetCtrlIndex(GetActivePopup(), 4, &index);
  EXPECT_EQ(index, 1) << "the stored name is chosen";
}

class ClockCheck : public ShellTest {
 protected:
  // Pins the PC clock to 1704067200 seconds, midnight UTC, the value both checks compare with. The
  // messages hold a backslash and an n as two characters; the popup shows a line break there and
  // drops the blanks around it.
  void SetUp() override {
    ShellTest::SetUp();
    cvi_settings_use_text("[Clock]\nPinnedTime = 2024-01-01 00:00:00\n");
    useMessages({"47.125\tRecorder clock off \\n by more than 30 min", "47.126\tRecorder clock",
                 "47.143\tClock of %s off by %d min \\n set it", "47.144\tStation clock"});
  }
  // Takes the pinned time back before the base class tears down, so it does not stay in force for
  // tests that follow.
  void TearDown() override {
    cvi_settings_use_text("");
    ShellTest::TearDown();
  }
};

TEST_F(ClockCheck, RecorderUtcClockAgainstThePinnedPcClock) {
  struct Case {
    const char *reply;
    bool warned;
  };
  // The third line of a reply is the recorder's UTC time in seconds. 1704069001 is 1801 s ahead
  // and 1704065399 is 1801 s behind, and both warn; 1800 s either way does not. A reply without
  // OK, without that line or without a number in it gives no popup.
  const Case cases[] = {
      {"OK 01.01.2024 01:30:01\r\n01.01.2024 00:30:01\r\n1704069001", true},
      {"OK 01.01.2024 01:30:00\r\n01.01.2024 00:30:00\r\n1704069000", false},
      {"OK 31.12.2023 23:29:59\r\n31.12.2023 22:29:59\r\n1704065399", true},
      {"OK 31.12.2023 23:30:00\r\n31.12.2023 22:30:00\r\n1704065400", false},
      {"OK 01.01.2024 01:30:01", false},  // a recorder that keeps local time only
      {"NOK 01.01.2024\r\nx\r\n1", false},
      {"OK 01.01.2024 01:30:01\r\n01.01.2024 00:30:01\r\nnot a number", false},
  };
  for (const auto &c : cases) {
    // Drops the popups of the case before, so the count below belongs to this reply alone.
    cvi_test_clear_popups();
    EXPECT_EQ(check_utc_time(c.reply, "\\\\STATION"), 0);
    auto shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), c.warned ? 1u : 0u) << c.reply;
    if (c.warned) {
      EXPECT_EQ(shown[0].title, "Recorder clock");
      EXPECT_EQ(shown[0].message, "Recorder clock off\nby more than 30 min");
    }
  }
}

TEST_F(ClockCheck, LocalClockNamesTheStationWithoutFormatting) {
  // check_time compares local times, so the zone is fixed: midnight UTC is 01:00 in Berlin in
  // January. tzset has to follow, or the C library may keep using the old zone.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  cvi_test_clear_popups();
  check_time("OK 01.01.2024 01:30:00", "\\\\STATION123");  // 1800 s after the PC's 01:00:00
  EXPECT_TRUE(cvi_test_popups().empty());
  check_time("OK 01.01.2024 01:30:01", "\\\\STATION123");
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Station clock");
  // The backslashes go and the station name is cut to 8 characters. The %d stays as text, because
  // only the name is put in and the message is not run through a formatter.
  EXPECT_EQ(shown[0].message, "Clock of STATION1 off by %d min\nset it");
  cvi_test_clear_popups();
  check_time("NOK", "\\\\STATION123");
  check_time("OK garbage", "\\\\STATION123");
  EXPECT_TRUE(cvi_test_popups().empty());
  // The environment belongs to the whole process, so the zone is taken back for the tests that
  // follow.
  unsetenv("TZ");
  tzset();
}
