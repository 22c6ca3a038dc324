// The GPS receiver dialog on its three roads: "GPS.TXT" on the recorder's
// share (first-generation edition), GETGPS/SETGPS through the mailbox
// (second-generation edition), and defaults only (Corvan1D edition).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "gps_alarm_messages.h"
#include "service/gps_dialog.h"
#include "service_fixture.h"
#include "shell/messages.h"
#include "shell/program_type.h"

namespace {

// Runs the GPS dialog with a recorder of kind 1. The program type chooses the road and is set by
// the tests themselves, before the dialog opens; TearDown resets it and the device because both
// are global.
class StationGpsDialog : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    useMessages(GpsAlarmMessages());
    Messages_ResetForTests();
    connect(1);
    Set_ConnectedDevice(1);
  }
  void TearDown() override {
    Set_ProgrammType(0);
    Set_ConnectedDevice(0);
    ServiceTest::TearDown();
  }
  std::string gpsFile() const { return komm_ + "/GPS.TXT"; }
  int index(int panel, int control) {
    // Starts at -1 so that a failed query is not mistaken for the first entry.
    int i = -1;
    GetCtrlIndex(panel, control, &i);
    return i;
  }
  double pulseTime(int panel) {
    double value = 0;
    GetCtrlVal(panel, kGpsPulseTime, &value);
    return value;
  }
  int offset(int panel) {
    int value = 0;
    GetCtrlVal(panel, kGpsTzOffset, &value);
    return value;
  }
  // Makes "GPS.TXT" impossible to write: read-only for a normal user; for
  // root, who writes read-only files, a folder of that name.
  void blockGpsFile() {
    if (geteuid() != 0) {
      writeFile(gpsFile(), "GPSRECEIVER: HOPF\r\n");
      chmod(gpsFile().c_str(), 0444);
    } else {
      mkdir(gpsFile().c_str(), 0755);
    }
  }
};

// The keyword is the text in parentheses of the chosen entry, without its blanks: "( HOPF ) "
// still matches HOPF in the reply and is sent as HOPF. The baud rate follows from the receiver and
// comes last, after slope, pulse time and offset. Comparing the whole command list also shows that
// nothing else was sent.
TEST_F(StationGpsDialog, SecondGenerationRoadSendsTheKeywordAndItsBaudRate) {
  Set_ProgrammType(4);
  const struct {
    int receiver;
    const char *command;
  } cases[] = {
      {0, "SETGPS MEINBERG 1 2.5 3600 9600"},
      {1, "SETGPS HOPF 1 2.5 3600 9600"},
      {2, "SETGPS TRIMBLE 1 2.5 3600 19200"},
      {3, "SETGPS GENERIC 1 2.5 3600 19200"},  // an entry without parentheses is its own keyword
  };
  for (const auto &c : cases) {
    mailbox_->commands.clear();
    // Must be queued before the dialog opens, because GETGPS is sent and answered during that
    // call.
    mailbox_->reply("OK HOPF 1 2.5 3600");
    int panel = GpsOptionConfiguration();
    ASSERT_GT(panel, 0);
    EXPECT_EQ(index(panel, kGpsReceiver), 1) << "the entry naming the receiver read";
    EXPECT_EQ(index(panel, kGpsPulseSlope), 1);
    EXPECT_DOUBLE_EQ(pulseTime(panel), 2.5);
    EXPECT_EQ(offset(panel), 3600);
    SetCtrlIndex(panel, kGpsReceiver, c.receiver);
    mailbox_->reply("OK");
    cvi_input_commit(panel, kGpsOk);
    cvi_test_run_until_idle();
    EXPECT_EQ(mailbox_->commands, (std::vector<std::string>{"GETGPS", c.command}));
    EXPECT_TRUE(cvi_test_popups().empty());
    EXPECT_EQ(GetActivePopup(), 0);
  }
}

// The refused read is silent: after both refusals there is one popup, the one for the write. OK
// sends the defaults in that case, with the pulse time written as 1.0, and the dialog closes even
// though the recorder refused.
TEST_F(StationGpsDialog, ARefusedReadLeavesTheDefaultsAndARefusedWriteShowsTheRecordersText) {
  Set_ProgrammType(4);
  mailbox_->reply("NOK not logged in");
  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(index(panel, kGpsReceiver), 0);
  EXPECT_EQ(index(panel, kGpsPulseSlope), 0);
  EXPECT_DOUBLE_EQ(pulseTime(panel), 1.0);
  EXPECT_EQ(offset(panel), 0);
  mailbox_->reply("NOK not logged in");
  cvi_input_commit(panel, kGpsOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(mailbox_->commands.back(), "SETGPS MEINBERG 0 1.0 0 9600");
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].substr(0, 7), "49.023|");
  EXPECT_NE(shown()[0].find("not logged in"), std::string::npos);
  EXPECT_EQ(GetActivePopup(), 0);
}

// The panel is cut off at the top of the hidden offset control. The control still holds the 7200
// that was read, so OK sends it back instead of resetting the recorder's offset to 0.
TEST_F(StationGpsDialog, ASecondGenerationRecorderHidesTheOffsetYetSendsTheOneRead) {
  Set_ProgrammType(4);
  Set_ConnectedDevice(4);
  mailbox_->reply("OK INTERNAL 0 5.0 7200");
  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  int visible = 1, top = 0, height = 0, count = 0;
  GetCtrlAttribute(panel, kGpsTzOffset, ATTR_VISIBLE, &visible);
  GetCtrlAttribute(panel, kGpsTzOffset, ATTR_TOP, &top);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetNumListItems(panel, kGpsReceiver, &count);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(height, top);
  EXPECT_EQ(count, 2) << "the second-generation receiver list";
  EXPECT_EQ(index(panel, kGpsReceiver), 1);
  mailbox_->reply("OK");
  cvi_input_commit(panel, kGpsOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(mailbox_->commands.back(), "SETGPS INTERNAL 0 5.0 7200 19200");
}

// The limits themselves are allowed: 1.0 to 70.0 for the pulse time and -86400 to 86400 for the
// offset. A value beyond them moves to the nearer limit, so 80.0 becomes 70.0.
TEST_F(StationGpsDialog, TypedValuesAreClampedToTheirRanges) {
  Set_ProgrammType(2);
  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  const struct {
    double typed, kept;
  } times[] = {{0.5, 1.0}, {80.0, 70.0}, {35.5, 35.5}, {1.0, 1.0}, {70.0, 70.0}};
  for (const auto &t : times) {
    cvi_input_set_and_commit(panel, kGpsPulseTime, t.typed);
    cvi_test_run_until_idle();
    EXPECT_DOUBLE_EQ(pulseTime(panel), t.kept) << t.typed;
  }
  const struct {
    int typed, kept;
  } offsets[] = {{90000, 86400}, {-90000, -86400}, {-3600, -3600}, {86400, 86400}};
  for (const auto &o : offsets) {
    cvi_input_set_and_commit(panel, kGpsTzOffset, o.typed);
    cvi_test_run_until_idle();
    EXPECT_EQ(offset(panel), o.kept) << o.typed;
  }
}

// Reading accepts the keys in any order, skips unknown lines and ignores blanks after the colon.
// Writing uses a fixed order, so the offset moves from the top to the end and the junk line is
// gone. The untouched slope and offset must come through unchanged.
TEST_F(StationGpsDialog, FirstGenerationRoadReadsAndWritesGpsTxtByteForByte) {
  Set_ProgrammType(1);
  writeFile(gpsFile(), "junk\r\nTZOFFSET:   -3600\r\nGPSRECEIVER: HOPF\r\nPULSETIME: 12.5\r\nPULSESLOPE: 1\r\n");
  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(index(panel, kGpsReceiver), 1);
  EXPECT_EQ(index(panel, kGpsPulseSlope), 1);
  EXPECT_DOUBLE_EQ(pulseTime(panel), 12.5);
  EXPECT_EQ(offset(panel), -3600);
  SetCtrlIndex(panel, kGpsReceiver, 2);
  SetCtrlVal(panel, kGpsPulseTime, 7.5);
  cvi_test_queue_popup_answer(2, nullptr);  // restart later
  cvi_input_commit(panel, kGpsOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(readFile(gpsFile()), "GPSRECEIVER: TRIMBLE\r\nPULSESLOPE: 1\r\nPULSETIME: 7.5\r\nTZOFFSET: -3600\r\n");
  EXPECT_EQ(shown(), std::vector<std::string>{"49.042|49.039"});
  EXPECT_TRUE(mailbox_->commands.empty()) << "the file travels, not a command";
  EXPECT_EQ(GetActivePopup(), 0);
}

// TZOFFSET is missing here, and the three keys that are present are not applied either: the file
// counts as a whole or not at all.
TEST_F(StationGpsDialog, AGpsTxtWithoutAllKeysLeavesTheControlsAsBuilt) {
  Set_ProgrammType(1);
  writeFile(gpsFile(), "GPSRECEIVER: HOPF\r\nPULSESLOPE: 1\r\nPULSETIME: 12.5\r\n");
  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(index(panel, kGpsReceiver), 0);
  EXPECT_EQ(index(panel, kGpsPulseSlope), 0);
  EXPECT_DOUBLE_EQ(pulseTime(panel), 1.0);
}

// The write error is the only popup, so neither the unusable file at opening nor a restart
// question adds one.
TEST_F(StationGpsDialog, AGpsTxtThatCannotBeWrittenIsReportedWithoutARestartOffer) {
  Set_ProgrammType(1);
  blockGpsFile();
  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  cvi_input_commit(panel, kGpsOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(shown(), std::vector<std::string>{"49.057|49.132"});
  EXPECT_TRUE(mailbox_->commands.empty());
  EXPECT_EQ(GetActivePopup(), 0);
}

// The file holds all four keys, so the defaults shown prove that this edition does not read it,
// rather than that it was rejected. OK leaves the file as it was and closes without a popup.
TEST_F(StationGpsDialog, TheCorvan1dEditionShowsDefaultsAndSendsNothing) {
  Set_ProgrammType(2);
  writeFile(gpsFile(), "GPSRECEIVER: HOPF\r\nPULSESLOPE: 1\r\nPULSETIME: 12.5\r\nTZOFFSET: 60\r\n");
  int panel = GpsOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(index(panel, kGpsReceiver), 0);
  EXPECT_DOUBLE_EQ(pulseTime(panel), 1.0);
  cvi_input_commit(panel, kGpsOk);
  cvi_test_run_until_idle();
  EXPECT_TRUE(mailbox_->commands.empty());
  EXPECT_TRUE(cvi_test_popups().empty());
  EXPECT_EQ(readFile(gpsFile()), "GPSRECEIVER: HOPF\r\nPULSESLOPE: 1\r\nPULSETIME: 12.5\r\nTZOFFSET: 60\r\n");
  EXPECT_EQ(GetActivePopup(), 0);
}

}  // namespace
