// The local drive and the baud rate, against a first-generation recorder's
// folders reached through the "Shares" mapping.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "connect/connect_partners.h"
#include "connect/connection_dialogs.h"
#include "connect_fixture.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

// The partner callback is a plain function pointer and cannot carry the fixture, so the offered
// restarts collect here. SetUp and TearDown both empty the list, which keeps the counts of one
// test out of the next.
std::vector<std::string> g_restarts;
int record_restart(const char *device) {
  g_restarts.push_back(device);
  return 0;
}

class LinkLocalDriveTest : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    ASSERT_EQ(InitStations(), 0);
    drive_ = file("drive");
    // mkdir makes one level at a time, so each parent stands in front of its child.
    for (const std::string &d : {drive_, drive_ + "/k618_02", drive_ + "/k618_02/komm", file("rec1"), file("rec1/komm")})
      mkdir(d.c_str(), 0755);
    WriteAppIniFile("Shares", "E:", drive_.c_str(), 0);
    WriteAppIniFile("Shares", "REC1", file("rec1").c_str(), 0);
    g_restarts.clear();
    ConnectPartners partners{};
    partners.ask_for_reboot_corvan = record_restart;
    ConnectPartners_Register(partners);
  }
  void TearDown() override {
    g_restarts.clear();
    ConnectTest::TearDown();
  }
  // The user picks a folder on E: in the directory selection.
  int chooseDrive(const char *folder) {
    // The answer has to be queued first, because the selection is asked for within the call below;
    // 1 stands for a confirmed folder, 0 for a cancelled one.
    cvi_test_queue_popup_answer(1, folder);
    return Transfer_LocalDrive();
  }
  std::string ini(const char *section, const char *key) {
    char text[1000] = "";
    ReadAppIniFile(section, key, text, "", 0);
    return text;
  }
  std::string drive_;
};

TEST_F(LinkLocalDriveTest, LocalDriveConnectsWithTheDriveOnly) {
  writeFile(file("VersionC.inf"), "20051107 V3.2\n");
  // Both files start with 20051107, which is enough for the versions to agree: the V3.2 in the
  // program's file has no counterpart here, and changing the definitions is still allowed.
  writeFile(drive_ + "/k618_02/komm/VersionC.inf", "20051107");
  setkomm(3);
  ASSERT_EQ(chooseDrive("E:\\measurements\\week 12"), 0);
  EXPECT_EQ(ini("TRANSFER", "TransferDrive"), "E:");
  const StationRecord *active = g_StationList->Active;
  EXPECT_EQ(active, g_DirectStation);
  // Of the chosen "E:\measurements\week 12" just the drive letter counts; the mailbox folder is a
  // fixed path below it.
  EXPECT_STREQ(active->DeviceAddress, "E:\\k618_02\\komm");
  EXPECT_EQ(active->DeviceKind, 6);
  EXPECT_EQ(active->Link, 4);
  EXPECT_STREQ(active->SerialNumber, "HDD");
  EXPECT_EQ(Get_init_change_def(), 1);
  EXPECT_EQ(kommline, 0);
  EXPECT_TRUE(checked(574));
  EXPECT_FALSE(checked(563));

  // The next selection starts on the stored drive; another version on the
  // drive (here in the older file) forbids changing its definitions.
  std::remove((drive_ + "/k618_02/komm/VersionC.inf").c_str());
  writeFile(drive_ + "/k618_02/komm/Version.inf", "20040101");
  ASSERT_EQ(chooseDrive("E:\\"), 0);
  EXPECT_EQ(Get_init_change_def(), 0);

  // Cancelled, nothing changes.
  cvi_test_queue_popup_answer(0, "");
  EXPECT_EQ(Transfer_LocalDrive(), -1);
  EXPECT_EQ(get_verbindflag(6), 1);
}

TEST_F(LinkLocalDriveTest, LocalDriveWithoutTheProgramsVersionStops) {
  // The program's folder has no VersionC.inf in this test, so the selection fails before the menu
  // mark is set.
  ASSERT_EQ(chooseDrive("E:\\x"), -1);
  EXPECT_FALSE(checked(574));
}

TEST_F(LinkLocalDriveTest, BaudRateOnTheLocalDriveGoesToItsFile) {
  writeFile(file("VersionC.inf"), "20051107 V3.2\n");
  ASSERT_EQ(chooseDrive("E:\\x"), 0);
  // On the drive the mailbox is the folder the connection has just taken as its address, so
  // GETBAUD can be answered there.
  MailboxRecorder recorder(drive_ + "/k618_02/komm");
  recorder.reply("9600");
  int panel = Transfer_BaudRate();
  ASSERT_GT(panel, 0);
  int rate = 0;
  GetCtrlVal(panel, kBaudRate, &rate);
  EXPECT_EQ(rate, 9600);
  cvi_input_set_and_commit(panel, kBaudRate, 19200);
  cvi_input_commit(panel, kBaudOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(readFile(drive_ + "/k618_02/rs232.txt"), "1 19200");
  EXPECT_EQ(ini("RS232", "Corvan_BaudRate"), "19200");
  // The new rate reaches the drive as rs232.txt, not as a SETBAUD, so the mailbox has seen one
  // command.
  ASSERT_EQ(recorder.commands.size(), 1u);  // GETBAUD only
  EXPECT_EQ(g_restarts, (std::vector<std::string>{"E:\\k618_02\\komm"}));
}

TEST_F(LinkLocalDriveTest, BaudRateOnARecorderIsSentAndTheRestartOffered) {
  connectAs(1, "\\\\REC1\\komm");
  MailboxRecorder recorder(file("rec1/komm"));
  // The leading number is taken and the "8N1" behind it ignored. OK is then pressed without
  // touching the rate, and 19200 is still sent.
  recorder.reply("19200 8N1");
  recorder.reply("OK");
  int panel = Transfer_BaudRate();
  ASSERT_GT(panel, 0);
  int rate = 0;
  GetCtrlVal(panel, kBaudRate, &rate);
  EXPECT_EQ(rate, 19200);
  cvi_input_commit(panel, kBaudOk);
  cvi_test_run_until_idle();
  ASSERT_EQ(recorder.commands.size(), 2u);
  EXPECT_NE(recorder.commands[0].find("GETBAUD"), std::string::npos);
  EXPECT_NE(recorder.commands[1].find("SETBAUD 19200\r\n"), std::string::npos);
  EXPECT_EQ(g_restarts, (std::vector<std::string>{"\\\\REC1\\komm"}));

  // A refused GETBAUD shows its message and no popup.
  recorder.reply("NOK");
  cvi_test_clear_popups();
  EXPECT_EQ(Transfer_BaudRate(), -1);
  EXPECT_EQ(cvi_test_find_panel("CONNECT_BAUD"), 0);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, LRST(47.023f));

  // A refused SETBAUD is reported, and the restart still offered.
  recorder.reply("9600");
  recorder.reply("NOK");
  panel = Transfer_BaudRate();
  cvi_input_commit(panel, kBaudOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_popups().back().title, LRST(47.068f));
  // One restart comes from the accepted rate and one from the refused SETBAUD; the refused GETBAUD
  // in between added none, as it ended before the popup.
  EXPECT_EQ(g_restarts.size(), 2u);
}

}  // namespace
