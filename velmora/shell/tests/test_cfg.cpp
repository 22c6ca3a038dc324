// Program types from the installed type configuration files, the key lookup
// of the loaded file, and the type check of a connected recorder.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "service_doubles.h"
#include "shell/cfg.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"
#include "stations/station_list.h"

namespace fs = std::filesystem;

class TypeConfig : public ShellTest {
 protected:
  // The shared teardown comes last because it deletes the folder and resets the run-time model.
  void TearDown() override {
    FileTypenDeInitialisieren();
    Set_ProgrammType(0);
    ShellTest::TearDown();
  }
  // The default "none" can't be mistaken for a type number, so a test can tell a stored type from
  // a missing key.
  std::string storedType() {
    char text[1000];
    ReadAppIniFile("PROGRAM", "CurrentType", text, "none", 1);
    return text;
  }
};

// Each pair of files settles one step of the order: Cx2 with Cx1 gives 3, so Cx2 goes before Cx1;
// Cx1 with Cx2a gives 1, so Cx1 goes before Cx2a.
TEST_F(TypeConfig, ProbeOrderAndNamesRegardlessOfCase) {
  struct Case {
    std::vector<const char *> files;
    int type;
  };
  const Case cases[] = {
      {{"Cx2.cfg", "Cx1.cfg"}, 3}, {{"Cx1D.cfg"}, 2}, {{"Cx1.cfg", "Cx2a.cfg"}, 1},
      {{"Cx2a.cfg"}, 4},           {{"Cx2A.cfg"}, 4}, {{"cx1d.CFG"}, 2},
  };
  for (const auto &c : cases) {
    // Entries with an extension go, which spares the "message" folder. The ini files go too, so a
    // type stored by the previous case can't satisfy this one.
    for (const auto &entry : fs::directory_iterator(dir_))
      if (entry.path().extension() != "") fs::remove(entry.path());
    // A count of 0 is enough here, because the type follows from the file's name and not from its
    // content.
    for (const char *name : c.files) writeFile(file(name), "NrOfFiletypes\n0\n");
    // Forgets the shell's per-run state, so each case probes the folder as a new start would.
    Vlm695_ResetForTests();
    EXPECT_EQ(CheckProgrammType(), c.type) << c.files[0];
    EXPECT_EQ(storedType(), std::to_string(c.type)) << c.files[0];
  }
  for (const auto &entry : fs::directory_iterator(dir_))
    if (entry.path().extension() != "") fs::remove(entry.path());
  Vlm695_ResetForTests();
  EXPECT_EQ(CheckProgrammType(), -1);
  EXPECT_EQ(storedType(), "none") << "nothing stored";
}

TEST_F(TypeConfig, LineEndsDoNotChangeTheTokens) {
  const std::string lines[] = {"NrOfFiletypes", "2", "Filetype1", "A01 .a01 K34A", "Filetype2", "B02 .b02 K31XYZ12",
                               "Single", "5 7 word", "Last"};
  std::string lf, crlf;
  for (const auto &l : lines) {
    lf += l + "\n";
    crlf += l + "\r\n";
  }
  // The third variant drops the final line feed, so "Last" ends with the file itself.
  for (const std::string &content : {lf, crlf, lf.substr(0, lf.size() - 1)}) {
    writeFile(file("Cx1.cfg"), content);
    ASSERT_EQ(FileTypenInitialisieren("Cx1.cfg"), 0);
    // Three slots of 8 bytes: token 0 starts at 0, token 1 at 8 and token 2 at 16.
    char tokens[3 * 8] = {};
    EXPECT_EQ(get_string_cfg("Filetype1", 3, tokens, 8), 0);
    EXPECT_STREQ(tokens, "A01");
    EXPECT_STREQ(tokens + 8, ".a01");
    EXPECT_STREQ(tokens + 16, "K34A");
    int values[3] = {0, 0, 0};
    // "word" ends the integers after two of the three asked for. The result 1 differs from 0 (all
    // read) and from -1 (no value at all), and the two integers found are still delivered.
    EXPECT_EQ(get_int_cfg("Single", 3, values), 1) << "fewer integers than asked";
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 7);
    EXPECT_EQ(get_int_cfg("Last", 1, values), -1) << "a key on the last line has no value";
    EXPECT_EQ(get_int_cfg("Absent", 1, values), -1);
    // The count 2 leads to the keys Filetype1 and Filetype2. K31 matches although the third token
    // there is the longer K31XYZ12, and K34 matches K34A.
    EXPECT_EQ(exist_device("NrOfFiletypes", "Filetype", "K31"), 1);
    EXPECT_EQ(exist_device("NrOfFiletypes", "Filetype", "K34"), 1);
    EXPECT_EQ(exist_device("NrOfFiletypes", "Filetype", "K99"), 0);
  }
}

TEST_F(TypeConfig, LongTokensStayInTheirSlots) {
  writeFile(file("Cx2.cfg"), "Filetype1\nABCDEFG HIJKLMN OPQRSTUVWXYZ\n");
  ASSERT_EQ(FileTypenInitialisieren("Cx2.cfg"), 0);
  // Three slots of 4 bytes take 12 of the 14; the last two keep '#' to show a write past the end.
  // Each slot holds 3 characters and the terminator, so ABCDEFG becomes ABC.
  char slots[14];
  std::memset(slots, '#', sizeof slots);
  EXPECT_EQ(get_string_cfg("Filetype1", 3, slots, 4), 0);
  EXPECT_STREQ(slots, "ABC");
  EXPECT_STREQ(slots + 4, "HIJ") << "the next token starts after the whole previous one";
  EXPECT_STREQ(slots + 8, "OPQ") << "the last token is cut too";
  EXPECT_EQ(slots[12], '#') << "nothing written past the three slots";
}

TEST_F(TypeConfig, NoFileTypesAndMissingFile) {
  // The Filetype1 line would match K31, but a count of 0 means that it is not looked at.
  writeFile(file("Cx2.cfg"), "NrOfFiletypes\n0\nFiletype1\nK31 .x K31\n");
  ASSERT_EQ(FileTypenInitialisieren("Cx2.cfg"), 0);
  EXPECT_EQ(exist_device("NrOfFiletypes", "Filetype", "K31"), 0);
  useMessages({"2.021\tFile not found", "2.022\tMissing #pfadname#"});
  // Only the popup of the failing load may be counted below.
  cvi_test_clear_popups();
  EXPECT_EQ(FileTypenInitialisieren("Cx1D.cfg"), -1);
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  // The placeholder #pfadname# is replaced by the full path, not by the bare name that was passed
  // in.
  EXPECT_EQ(shown[0].message, "Missing " + file("Cx1D.cfg"));
  EXPECT_EQ(cvi_test_beeps(), 1);
  set_add_ini_on(1);
  EXPECT_EQ(get_add_ini_on(), 1);
  set_add_ini_on(0);
}

// Runs on the type files from the configuration folder, not on texts made up here, so an edit
// there that loses the family tag or a count fails this test.
TEST_F(TypeConfig, InstalledFilesCarryTheirFamilyTags) {
  struct Case {
    const char *file, *tag;
  };
  const Case cases[] = {{"Cx1.cfg", "K31"}, {"Cx1D.cfg", "K34"}, {"Cx2.cfg", "K31"}, {"Cx2a.cfg", "K31"}};
  for (const auto &c : cases) {
    fs::copy_file(std::string(VELMORA_CONFIG_DIR) + "/" + c.file, file(c.file), fs::copy_options::overwrite_existing);
    ASSERT_EQ(FileTypenInitialisieren(c.file), 0) << c.file;
    EXPECT_EQ(exist_device("NrOfFiletypes", "Filetype", c.tag), 1) << c.file;
    // Only the key and one readable integer are required; the value itself is left open.
    int n = -1;
    EXPECT_EQ(get_int_cfg("NrOfRtFiletypes", 1, &n), 0) << c.file;
  }
}

// The second-generation type files name every file kind the recorder's
// collections are copied into (data and index tag), so that the transfer
// of the installed program offers them; with only the family line it found
// no data to copy.
TEST_F(TypeConfig, SecondGenerationFilesNameEveryCollectionsFileTypes) {
  const char *const kinds[][2] = {{"EN", "ENI"},  {"TD", "TDI"}, {"TL", "TLI"},  {"TSH", "TSI"}, {"CUT", "CUI"},
                                  {"TVS", "TVI"}, {"MW", "MWI"}, {"TRG", "TRI"}, {"TN", "TNI"},  {"RND", "RNI"}};
  for (const char *name : {"Cx2.cfg", "Cx2a.cfg"}) {
    fs::copy_file(std::string(VELMORA_CONFIG_DIR) + "/" + name, file(name), fs::copy_options::overwrite_existing);
    ASSERT_EQ(FileTypenInitialisieren(name), 0) << name;
    int n = 0;
    ASSERT_EQ(get_int_cfg("NrOfFiletypes", 1, &n), 0) << name;
    std::vector<std::pair<std::string, std::string>> listed;
    for (int i = 1; i <= n; i++) {
      // Slots of 16 bytes: the data tag at 0, the index tag at 16, the family text at 32.
      char tokens[3 * 16] = {};
      ASSERT_EQ(get_string_cfg(("Filetype" + std::to_string(i)).c_str(), 3, tokens, 16), 0) << name << " " << i;
      listed.push_back({tokens, tokens + 16});
      // rfind with position 0 tests the beginning only, so text may follow K31CX2.
      EXPECT_EQ(std::string(tokens + 32).rfind("K31CX2", 0), 0u) << name << " " << i;
    }
    // Each pair may stand anywhere in the list, and further file types do no harm.
    for (const auto &kind : kinds)
      EXPECT_NE(std::find(listed.begin(), listed.end(), std::make_pair(std::string(kind[0]), std::string(kind[1]))),
                listed.end())
          << name << " lacks " << kind[0];
    FileTypenDeInitialisieren();
  }
}

// Needs no folder or run-time model, hence a plain TEST. A trailing blank, lower case, a bare
// "CORVAN" and an empty word all give -1.
TEST(TypeNames, ExactAndCaseSensitive) {
  struct Case {
    const char *word;
    int kind;
  };
  const Case cases[] = {
      {"CORVAN1", 1},    {"CORVAN1_2", 1},  {"CORVAN1C", 2},   {"CORVAN1C_2", 2}, {"CORVAN1D", 2},
      {"CORVAN1D_2", 2}, {"CORVAN1B", 3},   {"CORVAN1B_2", 3}, {"CORVAN1B_3", 3}, {"CORVAN1B_4", 3},
      {"CORVAN2", 4},    {"corvan2", -1},   {"CORVAN2 ", -1},  {"CORVAN", -1},    {"", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(GetIntValueFromTypeName(c.word), c.kind) << c.word;
}

class TypeCheck : public ShellTest {
 protected:
  void TearDown() override {
    Set_ProgrammType(0);
    ShellTest::TearDown();
  }
};

// Three outcomes: the recorder's kind when it fits, -1 when its kind doesn't suit the active type,
// -2 when only the version check fails. Kind 3 is accepted under type 4 but refused under type 2.
TEST_F(TypeCheck, TypeWordAgainstTheActiveType) {
  // 3.122: the status line's offline text, shown when a connection is reset.
  useMessages({"3.122\tOffline", "47.117\tThis recorder \\n does not fit", "47.118\tWrong recorder"});
  enum { kUnchanged = -1 };
  struct Case {
    const char *word;
    int active, checkVersion, result;
    std::vector<std::string> calls;
    int kind;  // of the active station afterwards; kUnchanged: still the earlier connection
    const char *tcpIp, *firmware;
  };
  const Case cases[] = {
      {"CORVAN1B_3", 4, 1, 3, {"set_corvantype_for_install CORVAN1B_3", "checkversion 1"}, 3, "", ""},
      {"CORVAN1B_3", 2, 1, -1, {"set_corvantype_for_install CORVAN1B_3"}, 0, "", ""},
      {"CORVAN2", 4, 0, -2, {"set_corvantype_for_install CORVAN2", "checkversion 4"}, kUnchanged, "", ""},
      {"CORVAN2", 4, 1, 4, {"set_corvantype_for_install CORVAN2", "checkversion 4"}, 4, "10.0.0.2", "V1"},
      {"CORVAN1", 1, 1, 1, {"set_corvantype_for_install CORVAN1", "checkversion 1"}, 1, "10.0.0.2", "V1"},
      {"CORVAN1C", 2, 1, 2, {"set_corvantype_for_install CORVAN1C", "checkversion 2"}, 2, "", "V1"},
      {"CORVAN1C", 4, 1, -1, {"set_corvantype_for_install CORVAN1C"}, 0, "", ""},
      {"corvan2", 4, 1, -1, {"set_corvantype_for_install corvan2"}, 0, "", ""},
  };
  for (const auto &c : cases) {
    connectAs(6, "OLD");  // an earlier connection, versions matching
    Set_init_change_def(1);
    // Must follow connectAs, so that calls made while connecting are not compared, and precede the
    // version answer, which it would forget.
    ServiceDoubles_Reset();
    Standins_SetCheckVersionAnswer(c.checkVersion);
    Set_ConnectedDevice(6);  // the earlier connection's code
    Set_ProgrammType(c.active);
    cvi_test_clear_popups();
    // Starts empty, so the "V1" expected in the station record is filled in during the call.
    char firmware[64] = "";
    EXPECT_EQ(checktype_name(c.word, "\\\\ST\\komm", "123", "10.0.0.2", firmware, 1), c.result)
        << c.word << " with active type " << c.active;
    EXPECT_EQ(Standins_LinkCalls(), c.calls) << c.word << " with active type " << c.active;
    const StationRecord *active = g_StationList->Active;
    // After a failed version check (-2) the earlier record stays whole: kind 6 at "OLD".
    if (c.kind == kUnchanged) {
      EXPECT_EQ(active->DeviceKind, 6) << c.word;
      EXPECT_STREQ(active->DeviceAddress, "OLD") << c.word;
    } else if (c.kind == 0) {
      EXPECT_EQ(Get_ConnectedDevice(), 0) << c.word;  // the connection menu cleared
      EXPECT_EQ(active->DeviceKind, 0) << c.word;
      EXPECT_EQ(active->Link, 0) << c.word;
      EXPECT_STREQ(active->DeviceAddress, "") << c.word;
    } else {
      EXPECT_EQ(active->DeviceKind, c.kind) << c.word;
      EXPECT_EQ(active->Link, 1) << c.word;
      EXPECT_STREQ(active->DeviceAddress, "\\\\ST\\komm") << c.word;
      EXPECT_STREQ(active->SerialNumber, "123") << c.word;
      EXPECT_STREQ(active->TcpIpAddress, c.tcpIp) << c.word;
      EXPECT_STREQ(active->FirmwareVersion, c.firmware) << c.word;  // kind 3 is stored before the version check
    }
    // Set to 1 before the call; either failure clears it and success leaves it alone.
    EXPECT_EQ(Get_init_change_def(), c.result < 0 ? 0 : 1) << c.word;
    auto shown = cvi_test_popups();
    // Only -1 brings up the popup; -2 returns without one.
    ASSERT_EQ(shown.size(), c.result == -1 ? 1u : 0u) << c.word;
    if (c.result == -1) {
      EXPECT_EQ(shown[0].title, "Wrong recorder");
      // The two characters \n in the message text become a line break, and the blanks around them
      // disappear.
      EXPECT_EQ(shown[0].message, "This recorder\ndoes not fit");
    }
  }
}

TEST_F(TypeConfig, ADamagedCountReadsNoMoreThanTheFileHolds) {
  // The count is the largest 32-bit int. The search for K31, which is absent, has to end with the
  // file's lines instead of trying two billion keys, while K34 in the first entry is still found.
  writeFile(file("Cx1.cfg"), "NrOfFiletypes\n2147483647\nFiletype1\nA .a K34\n");
  ASSERT_EQ(FileTypenInitialisieren("Cx1.cfg"), 0);
  EXPECT_EQ(exist_device("NrOfFiletypes", "Filetype", "K31"), 0);  // returns at once
  EXPECT_EQ(exist_device("NrOfFiletypes", "Filetype", "K34"), 1);
}
