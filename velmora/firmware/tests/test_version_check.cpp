// The version check and the first-generation installation against a
// first-generation recorder's folder reached through "Shares" (link mode 0),
// its mailbox answered on the virtual clock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "netbios_client.h"
#include "firmware.h"
#include "firmware_fixture.h"
#include "link_mode.h"
#include "messages.h"
#include "program_type.h"
#include "station_list.h"
#include "vlm695.h"

namespace {

const char kStation[] = "\\\\REC1\\komm";

class VelmoraFirmwareCheckAndFirstGeneration : public FirmwareTest {
 protected:
  void SetUp() override {
    FirmwareTest::SetUp();
    for (const std::string &d : {file("rec1"), file("rec1/komm"), file("rec1/c"), file("rec1/c/vlm_02")})
      mkdir(d.c_str(), 0755);
    WriteAppIniFile("Shares", "REC1", file("rec1").c_str(), 0);
    setkomm(0);
    g_Interface_tcp = 0;
    SetStationAttr(0, 0, 6, 0);
    SetDirectDevice(1, kStation, "17", "", 1, "V1");
    mailbox_ = std::make_unique<MailboxRecorder>(file("rec1/komm"));
    mailbox_->respond = [this](const std::string &command) {
      std::string word = command.substr(0, command.find_first_of(" \r\n"));
      if (word == "GETVLMTYPE") return std::string("OK CORVAN1_9 17");
      if (word == "TERMTRIG") return termtrig_;
      if (word == "CLRBOOT") return clrboot_;
      return std::string("OK");
    };
    set_corvantype_for_install("CORVAN1_9");  // no fixed files for this name
  }
  void TearDown() override {
    mailbox_.reset();
    FirmwareTest::TearDown();
  }
  std::vector<std::string> words() {
    std::vector<std::string> w;
    for (const std::string &c : mailbox_->commands) w.push_back(c.substr(0, c.find_first_of(" \r\n")));
    return w;
  }
  std::string termtrig_ = "NOK";
  std::string clrboot_ = "OK";
  std::unique_ptr<MailboxRecorder> mailbox_;
};

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, CheckVersionComparesAndOffersTheInstallation) {
  struct Case {
    const char *what;
    const char *pc;        // PC's "VersionC.inf", nullptr: none
    const char *recorder;  // recorder's "VersionC.inf", nullptr: none
    int answer;            // to the update question, 0: none asked
    int result, flag;
    const char *text;
  };
  const Case cases[] = {
      {"equal", "412 x", "412 rec", 0, 1, 1, "412 rec"},
      {"recorder newer", "412", "500", 0, 1, 0, "500"},
      {"recorder older, declined", "412", "399", 2, 1, 0, "399"},
      {"no recorder file counts as 0", "412", nullptr, 2, 1, 0, ""},
      {"no PC file: no check", nullptr, "399", 0, 1, -7, "unchanged"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(file("VersionC.inf").c_str());
    std::remove(file("rec1/komm/VersionC.inf").c_str());
    if (c.pc) writeFile(file("VersionC.inf"), c.pc);
    if (c.recorder) writeFile(file("rec1/komm/VersionC.inf"), c.recorder);
    Set_init_change_def(-7);
    cvi_test_clear_popups();
    if (c.answer) cvi_test_queue_popup_answer(c.answer, "");
    char text[16] = "unchanged";
    EXPECT_EQ(checkversion(1, kStation, text), c.result);
    EXPECT_EQ(Get_init_change_def(), c.flag);
    EXPECT_STREQ(text, c.text);
    bool note = cvi_test_find_panel("VLMVERS") > 0;
    EXPECT_EQ(note, std::string(c.what) == "recorder newer");
    EXPECT_EQ(cvi_test_popups().size(), c.answer ? 1u : 0u);
    if (note) DiscardPanel(cvi_test_find_panel("VLMVERS"));
  }
}

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, AcceptedTermtrigEndsTheCheck) {
  termtrig_ = "OK";
  writeFile(file("VersionC.inf"), "412");
  writeFile(file("rec1/komm/VersionC.inf"), "399");
  Set_init_change_def(-7);
  char text[16] = "unchanged";
  EXPECT_EQ(checkversion(1, kStation, text), 1);
  EXPECT_STREQ(text, "unchanged");
  EXPECT_EQ(Get_init_change_def(), -7);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(48.022f));
}

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, InstallationFromTheCheckCopiesChecksAndRestarts) {
  writeFile(file("VersionC.inf"), "412");
  writeFile(file("rec1/komm/VersionC.inf"), "399");
  writeFile(file("FirmWareUpDate.ini"), "[FirmWareUpDate_Cx1]\nFile01 = \"VersionC.inf komm\\\\VersionC.inf\"\n");
  cvi_test_queue_popup_answer(1, "");  // update?
  cvi_test_queue_popup_answer(1, "");  // install?
  char text[16] = "";
  // First-generation installations never report success, so the check ends with 0.
  EXPECT_EQ(checkversion(1, kStation, text), 0);
  EXPECT_EQ(readFile(file("rec1/komm/VersionC.inf")), "412");
  struct stat s;
  EXPECT_NE(stat(file("rec1/komm/VersionC.tmp").c_str(), &s), 0);  // renamed
  std::vector<std::string> w = words();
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
    mailbox_->commands.clear();
    Set_init_change_def(-7);
    cvi_test_queue_popup_answer(1, "");
    EXPECT_EQ(installieren(1, kStation, 1), 0);
    EXPECT_EQ(Get_init_change_def(), 0);
    struct stat s;
    EXPECT_NE(stat(file("rec1/komm/v1.inf").c_str(), &s), 0);
    EXPECT_NE(stat(file("rec1/komm/v1.tmp").c_str(), &s), 0);
    for (const std::string &w : words()) EXPECT_NE(w, "CLRBOOT");
    RemovePopup(1);
  }
}

TEST_F(VelmoraFirmwareCheckAndFirstGeneration, FileTransferCheckRenamesOnlyEqualSizes) {
  writeFile(file("a.bin"), "aaaa");
  // The recorder's copy comes out short: nothing renamed.
  writeFile(file("rec1/komm/a.tmp"), "");
  EXPECT_EQ(FileTransferCheck("\\\\REC1\\komm\\a.tmp", file("a.bin").c_str(), "\\\\REC1\\komm\\a.bin"), 1);
  writeFile(file("rec1/komm/a.bin"), "old");
  writeFile(file("rec1/komm/a.tmp"), "AAAA");
  EXPECT_EQ(FileTransferCheck("\\\\REC1\\komm\\a.tmp", file("a.bin").c_str(), "\\\\REC1\\komm\\a.bin"), 0);
  EXPECT_EQ(readFile(file("rec1/komm/a.bin")), "AAAA");
}

}  // namespace
