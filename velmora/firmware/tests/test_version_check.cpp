// The version check and the first-generation installation against a
// first-generation recorder's folder reached through "Shares" (link mode 0),
// its mailbox answered on the virtual clock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "firmware/firmware.h"
#include "firmware_fixture.h"
#include "link/netbios_client.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

// As a path this reads \\REC1\komm. SetUp maps the share REC1 to the local folder file("rec1"), so
// a file the tests write as file("rec1/komm/x") is the one the firmware code reaches as
// \\REC1\komm\x.
const char kStation[] = "\\\\REC1\\komm";

// Plays a recorder with a real folder for its files and a scripted mailbox for its commands. The
// tests set up both sides as plain files, run checkversion or installieren, then inspect the
// folder, the commands sent, the popups and the flag read by Get_init_change_def.
class VelmoraFirmwareCheckAndFirstGeneration : public FirmwareTest {
 protected:
  void SetUp() override {
    FirmwareTest::SetUp();
    // Parents come before their children in the list, because mkdir creates one level at a time.
    for (const std::string &d : {file("rec1"), file("rec1/komm"), file("rec1/c"), file("rec1/c/vlm_02")})
      mkdir(d.c_str(), 0755);
    WriteAppIniFile("Shares", "REC1", file("rec1").c_str(), 0);
    setkomm(0);
    g_Interface_tcp = 0;
    SetStationAttr(0, 0, 6, 0);
    SetDirectDevice(1, kStation, "17", "", 1, "V1");
    mailbox_ = std::make_unique<MailboxRecorder>(file("rec1/komm"));
    // The callback reads termtrig_ and clrboot_ when a command arrives, so a test can still change
    // an answer after SetUp has run.
    mailbox_->respond = [this](const std::string &command) {
      // A command without blank or line end gives npos here, and substr then takes all of it.
      std::string word = command.substr(0, command.find_first_of(" \r\n"));
      if (word == "GETVLMTYPE") return std::string("OK CORVAN1_9 17");
      if (word == "TERMTRIG") return termtrig_;
      if (word == "CLRBOOT") return clrboot_;
      return std::string("OK");
    };
    set_corvantype_for_install("CORVAN1_9");  // no fixed files for this name
  }
  void TearDown() override {
    // The mailbox was created after the base fixture was set up, so it goes first, before the base
    // is torn down.
    mailbox_.reset();
    FirmwareTest::TearDown();
  }
  // Cuts the recorded commands to their first word and keeps their order, so the tests can compare
  // sequences without caring about arguments.
  std::vector<std::string> words() {
    std::vector<std::string> w;
    for (const std::string &c : mailbox_->commands) w.push_back(c.substr(0, c.find_first_of(" \r\n")));
    return w;
  }
  // checkversion stops when the answer begins with 'O', so NOK lets the version comparison go
  // ahead. A test that needs the early end sets OK.
  std::string termtrig_ = "NOK";
  std::string clrboot_ = "OK";
  std::unique_ptr<MailboxRecorder> mailbox_;
};

// Runs each outcome of the comparison that installs nothing. The result is 1 in every row, so the
// rows differ in the flag, the text and what the user gets to see.
TEST_F(VelmoraFirmwareCheckAndFirstGeneration, CheckVersionComparesAndOffersTheInstallation) {
  struct Case {
    const char *what;
    const char *pc;        // PC's "VersionC.inf", nullptr: none
    const char *recorder;  // recorder's "VersionC.inf", nullptr: none
    // 2 stands for the second button. checkversion installs only on the first one, so 2 declines.
    int answer;            // to the update question, 0: none asked
    int result, flag;
    const char *text;
  };
  // Only the leading number counts: "412 x" and "412 rec" both read as 412 and are equal. With no
  // recorder file, 0 is below 412, so the update is offered and the text is empty. With no PC file
  // checkversion returns before it touches text or flag, so both keep their starting values.
  const Case cases[] = {
      {"equal", "412 x", "412 rec", 0, 1, 1, "412 rec"},
      {"recorder newer", "412", "500", 0, 1, 0, "500"},
      {"recorder older, declined", "412", "399", 2, 1, 0, "399"},
      {"no recorder file counts as 0", "412", nullptr, 2, 1, 0, ""},
      {"no PC file: no check", nullptr, "399", 0, 1, -7, "unchanged"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both files go first, or a row with nullptr would still find the file of the row before it.
    std::remove(file("VersionC.inf").c_str());
    std::remove(file("rec1/komm/VersionC.inf").c_str());
    if (c.pc) writeFile(file("VersionC.inf"), c.pc);
    if (c.recorder) writeFile(file("rec1/komm/VersionC.inf"), c.recorder);
    // checkversion itself sets just 0 or 1, so a -7 that survives proves the flag was not written.
    Set_init_change_def(-7);
    cvi_test_clear_popups();
    if (c.answer) cvi_test_queue_popup_answer(c.answer, "");
    char text[16] = "unchanged";
    EXPECT_EQ(checkversion(1, kStation, text), c.result);
    EXPECT_EQ(Get_init_change_def(), c.flag);
    EXPECT_STREQ(text, c.text);
    // The note for a newer recorder is a panel of its own, not a message popup. That is why the
    // popup count below stays 0 in that row.
    bool note = cvi_test_find_panel("VLMVERS") > 0;
    EXPECT_EQ(note, std::string(c.what) == "recorder newer");
    EXPECT_EQ(cvi_test_popups().size(), c.answer ? 1u : 0u);
    // A panel left open would be found again in the next row and counted as its note.
    if (note) DiscardPanel(cvi_test_find_panel("VLMVERS"));
  }
}

// The program folder as installed holds the version file of the second
// generation, and it pairs the program with the firmware the recorder ships
// with: a recorder fresh from its default data (its firmware date, as the
// recorder's "VersionC.inf" gives it) passes the check, so initialising it
// is not dimmed.
TEST_F(VelmoraFirmwareCheckAndFirstGeneration, TheInstalledVersionFilePairsWithTheShippedFirmware) {
  std::ifstream sql(std::string(SHELL_TEST_DIR) + "/../../../app/database/optimized_sqlite/default_data.sql");
  ASSERT_TRUE(sql.good());
  std::stringstream all;
  all << sql.rdbuf();
  std::smatch date, version;
  // The two smatch objects point into the searched string, so it has to be a named one that lives
  // as long as they do.
  const std::string text = all.str();
  ASSERT_TRUE(std::regex_search(text, date, std::regex("'FirmwareDate', '(\\d{4})-(\\d{2})-(\\d{2})'")));
  ASSERT_TRUE(std::regex_search(text, version, std::regex("'FirmwareVersion', '([^']*)'")));
  // Year, month and day joined without dashes give eight digits, which sscanf reads as one number.
  const std::string firmware = date.str(1) + date.str(2) + date.str(3);
  writeFile(file("rec1/komm/VersionC.inf"), firmware + " " + version.str(1));
  // Type 4 is expected to take its PC number from this file, not from the "VersionC.inf" that the
  // type 1 tests write.
  writeFile(file("VersionCv2.inf"), readFile(std::string(VELMORA_CONFIG_DIR) + "/VersionCv2.inf"));
  Set_init_change_def(0);
  cvi_test_clear_popups();
  char shown[16] = "";
  EXPECT_EQ(checkversion(4, kStation, shown), 1);
  EXPECT_EQ(Get_init_change_def(), 1);
  // At most 8 characters are read from the recorder's file. The date fills them all, so the
  // version after the blank is cut off.
  EXPECT_EQ(std::string(shown), (firmware + " " + version.str(1)).substr(0, 8));
  EXPECT_TRUE(cvi_test_popups().empty());
  EXPECT_EQ(cvi_test_find_panel("VLMVERS"), 0);
}

// The recorder is older here (399 against 412), which would normally bring up the update question.
// An answer beginning with 'O' makes checkversion show one message and return 1 before it reads
// either file, so text and flag stay as they were.
TEST_F(VelmoraFirmwareCheckAndFirstGeneration, AcceptedTermtrigEndsTheCheck) {
  termtrig_ = "OK";
  writeFile(file("VersionC.inf"), "412");
  writeFile(file("rec1/komm/VersionC.inf"), "399");
  Set_init_change_def(-7);
  char text[16] = "unchanged";
  EXPECT_EQ(checkversion(1, kStation, text), 1);
  EXPECT_STREQ(text, "unchanged");
  EXPECT_EQ(Get_init_change_def(), -7);
  // Must be an ASSERT, since the next line indexes the first popup.
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(48.022f));
}

// Follows one update from start to end: the question in checkversion, the copy, the renaming and
// the final commands.
TEST_F(VelmoraFirmwareCheckAndFirstGeneration, InstallationFromTheCheckCopiesChecksAndRestarts) {
  writeFile(file("VersionC.inf"), "412");
  writeFile(file("rec1/komm/VersionC.inf"), "399");
  // The four backslashes in the source put two into the ini file. Each entry names the PC's file
  // first, then the target on the recorder.
  writeFile(file("FirmWareUpDate.ini"), "[FirmWareUpDate_Cx1]\nFile01 = \"VersionC.inf komm\\\\VersionC.inf\"\n");
  // The answers are used in the order they are queued: the first goes to checkversion, the second
  // to the installation it starts.
  cvi_test_queue_popup_answer(1, "");  // update?
  cvi_test_queue_popup_answer(1, "");  // install?
  char text[16] = "";
  // First-generation installations never report success, so the check ends with 0.
  EXPECT_EQ(checkversion(1, kStation, text), 0);
  EXPECT_EQ(readFile(file("rec1/komm/VersionC.inf")), "412");
  struct stat s;
  EXPECT_NE(stat(file("rec1/komm/VersionC.tmp").c_str(), &s), 0);  // renamed
  std::vector<std::string> w = words();
  // TERMTRIG comes from checkversion. The other three belong to the installation, where the
  // renaming is announced before CLRBOOT.
  EXPECT_EQ(w, (std::vector<std::string>{"TERMTRIG", "GETVLMTYPE", "RENAME_TCP", "CLRBOOT"}));
  // A fresh comparison: the recorder reports the PC's number now.
  EXPECT_EQ(Get_init_change_def(), 1);
}

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, FailedCopiesLeaveTheVersionFlagAtZero) {
  struct Case {
    const char *what;
    std::string ini;
    bool copied;
  };
  std::string many = "[FirmWareUpDate_Cx1]\n";
  for (int i = 1; i <= 101; i++) {
    // The longest line, for entry 101, has 40 characters, so 64 is enough.
    char line[64];
    std::snprintf(line, sizeof line, "File%02d = \"VersionC.inf komm\\\\v%d.inf\"\n", i, i);
    many += line;
  }
  const Case cases[] = {
      {"missing source", "[FirmWareUpDate_Cx1]\nFile01 = \"absent.bin komm\\\\absent.bin\"\n", false},
      {"101 entries copy nothing", many, false},
  };
  writeFile(file("VersionC.inf"), "412");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(file("FirmWareUpDate.ini"), c.ini);
    // Without this, the CLRBOOT check below would also see commands of the previous row.
    mailbox_->commands.clear();
    Set_init_change_def(-7);
    cvi_test_queue_popup_answer(1, "");
    EXPECT_EQ(installieren(1, kStation, 1), 0);
    EXPECT_EQ(Get_init_change_def(), 0);
    struct stat s;
    // v1 is the first target of the long list. Finding neither its final nor its temporary name
    // shows that not even the first entry was copied.
    EXPECT_NE(stat(file("rec1/komm/v1.inf").c_str(), &s), 0);
    EXPECT_NE(stat(file("rec1/komm/v1.tmp").c_str(), &s), 0);
    for (const std::string &w : words()) EXPECT_NE(w, "CLRBOOT");
    RemovePopup(1);
  }
}

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, CopyListLandsAsTemporaryFilesAndIsRenamed) {
  writeFile(file("VersionC.inf"), "412");
  writeFile(file("main.bin"), "main firmware image");
  writeFile(file("rec1/komm/VersionC.inf"), "399");
  writeFile(file("FirmWareUpDate.ini"),
            "[FirmWareUpDate_Cx1]\nFile01 = \"main.bin komm\\\\main.bin\"\n"
            "File02 = \"VersionC.inf komm\\\\VersionC.inf\"\n");
  Set_init_change_def(-7);
  cvi_test_queue_popup_answer(1, "");
  // First-generation installations never report success.
  EXPECT_EQ(installieren(1, kStation, 1), 0);
  EXPECT_EQ(readFile(file("rec1/komm/main.bin")), "main firmware image");
  EXPECT_EQ(readFile(file("rec1/komm/VersionC.inf")), "412");
  struct stat s;
  EXPECT_NE(stat(file("rec1/komm/main.tmp").c_str(), &s), 0);
  EXPECT_NE(stat(file("rec1/komm/VersionC.tmp").c_str(), &s), 0);
  // No TERMTRIG here, because installieren is called directly and not through checkversion.
  EXPECT_EQ(words(), (std::vector<std::string>{"GETVLMTYPE", "RENAME_TCP", "CLRBOOT"}));
  EXPECT_EQ(Get_init_change_def(), 1);  // the recorder reports the PC's number now
}

// Two entries whose targets differ only in the extension share one temporary
// file on the recorder, so the first one's copy there ends up with the
// second one's size: the check stops at it, and what follows stays as it
// landed.
TEST_F(VelmoraFirmwareCheckAndFirstGeneration, SizeMismatchStopsTheRenaming) {
  writeFile(file("VersionC.inf"), "412");
  writeFile(file("one.bin"), "first file");
  // File02 and File03 both land as two.tmp. The 25 characters of two.bin are overwritten by the 5
  // of two.dat, so the check of File02 compares 25 with 5.
  writeFile(file("two.bin"), "second file, the long one");
  writeFile(file("two.dat"), "short");
  writeFile(file("four.bin"), "fourth file");
  writeFile(file("rec1/komm/two.bin"), "firmware in use");
  writeFile(file("FirmWareUpDate.ini"),
            "[FirmWareUpDate_Cx1]\n"
            "File01 = \"one.bin komm\\\\one.bin\"\n"
            "File02 = \"two.bin komm\\\\two.bin\"\n"
            "File03 = \"two.dat komm\\\\two.dat\"\n"
            "File04 = \"four.bin komm\\\\four.bin\"\n");
  Set_init_change_def(-7);
  cvi_test_queue_popup_answer(1, "");
  EXPECT_EQ(installieren(1, kStation, 1), 0);

  EXPECT_EQ(readFile(file("rec1/komm/one.bin")), "first file");
  EXPECT_EQ(readFile(file("rec1/komm/two.bin")), "firmware in use");
  EXPECT_EQ(readFile(file("rec1/komm/two.tmp")), "short");
  // File04 has landed although the check stopped at File02, so all copying is done before the
  // first check.
  EXPECT_EQ(readFile(file("rec1/komm/four.tmp")), "fourth file");
  struct stat s;
  EXPECT_NE(stat(file("rec1/komm/one.tmp").c_str(), &s), 0);
  EXPECT_NE(stat(file("rec1/komm/two.dat").c_str(), &s), 0);
  EXPECT_NE(stat(file("rec1/komm/four.bin").c_str(), &s), 0);
  EXPECT_EQ(words(), std::vector<std::string>{"GETVLMTYPE"});  // no RENAME_*, no CLRBOOT
  EXPECT_EQ(Get_init_change_def(), 0);

  // The mismatch names the entry's final path, then the closing failure lines.
  std::vector<std::string> lines = logLines();
  // Gives the index of the first log line containing the text, or -1, so positions can be compared
  // for order.
  auto at = [&lines](const std::string &text) {
    for (size_t i = 0; i < lines.size(); i++)
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  int check = at(LRST(48.005f)), mismatch = at(LRST(48.006f));
  ASSERT_GE(check, 0);
  // Also keeps mismatch - 1 a valid index below, and makes sure that line is not the heading of
  // the check itself.
  ASSERT_GT(mismatch, check + 1);
  EXPECT_NE(lines[mismatch - 1].find("komm\\two.bin"), std::string::npos) << lines[mismatch - 1];
  EXPECT_NE(lines[mismatch].find(LRST(48.031f)), std::string::npos);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string &l) { return l.find(LRST(48.006f)) != std::string::npos; }),
            1);
  EXPECT_GT(at(LRST(48.026f)), mismatch);
  EXPECT_GT(at(LRST(48.027f)), mismatch);
}

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, FileTransferCheckRenamesOnlyEqualSizes) {
  writeFile(file("a.bin"), "aaaa");
  // The recorder's copy comes out short: nothing renamed.
  writeFile(file("rec1/komm/a.tmp"), "");
  // 0 bytes against 4: the result is 1.
  EXPECT_EQ(FileTransferCheck("\\\\REC1\\komm\\a.tmp", file("a.bin").c_str(), "\\\\REC1\\komm\\a.bin"), 1);
  writeFile(file("rec1/komm/a.bin"), "old");
  // Same size but different bytes still passes, so only the length is compared. The rename also
  // replaces the existing a.bin.
  writeFile(file("rec1/komm/a.tmp"), "AAAA");
  EXPECT_EQ(FileTransferCheck("\\\\REC1\\komm\\a.tmp", file("a.bin").c_str(), "\\\\REC1\\komm\\a.bin"), 0);
  EXPECT_EQ(readFile(file("rec1/komm/a.bin")), "AAAA");
}

}  // namespace

namespace {

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, NameFileOfTheFirstFamilyIsRewritten) {
  set_corvantype_for_install("CORVAN1_2");
  // The rewritten file keeps the first two words, each on its own line, and the 250. Only the old
  // .rbf path gives way to lto4.rbf.
  writeFile(file("rec1/c/vlm_02/vlmname.txt"), "REC1 Cx1_4 c:\\pldwrite c:\\old.rbf 250\r\n");
  writeFile(file("lto4.rbf"), "logic bits");
  // The section has no entries, so the files that arrive do not come from the copy list.
  writeFile(file("FirmWareUpDate.ini"), "[FirmWareUpDate_Cx1]\n");
  cvi_test_queue_popup_answer(1, "");
  EXPECT_EQ(installieren(1, kStation, 1), 0);
  EXPECT_EQ(readFile(file("vlmname.txt")), "REC1\r\nCx1_4\r\nc:\\pldwrite  c:\\lto4.rbf 250");
  EXPECT_EQ(readFile(file("rec1/c/vlm_02/vlmname.txt")), readFile(file("vlmname.txt")));
  EXPECT_EQ(readFile(file("rec1/c/lto4.rbf")), "logic bits");
  struct stat s;
  EXPECT_NE(stat(file("rec1/c/lto4.tmp").c_str(), &s), 0);
}

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, TransferDriveQuestionNamesTheDeletedFiles) {
  mkdir(file("drive").c_str(), 0755);
  mkdir(file("drive/k618_02").c_str(), 0755);
  mkdir(file("drive/k618_02/komm").c_str(), 0755);
  std::string station = file("drive/k618_02/komm");
  SetDirectDevice(6, station.c_str(), "", "", 4, "");
  writeFile(station + "/old.def", "definition");
  writeFile(station + "/LOPTIME.BIN", "times");
  writeFile(file("FirmWareUpDate.ini"), "[FirmWareUpDate_Cx1C]\n");
  // The question has to list what would be deleted before anything happens, so after a cancel both
  // files must still be there.
  cvi_test_queue_popup_answer(2, "");  // cancel
  EXPECT_EQ(installieren(2, station.c_str(), 1), 0);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  for (const char *pattern : {"*.def", "*.M4", "*.M4I", "*.CUT", "*.CUI", "LOPTIME.BIN"})
    EXPECT_NE(cvi_test_popups()[0].message.find(pattern), std::string::npos) << pattern;
  EXPECT_EQ(readFile(station + "/old.def"), "definition");
  EXPECT_EQ(readFile(station + "/LOPTIME.BIN"), "times");
}

}  // namespace
