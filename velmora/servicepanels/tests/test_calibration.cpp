// The calibration panel against a first-generation recorder whose mailbox
// answers from a script: rights, the three setups, confirmed writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "panels_fixture.h"
#include "servicepanels/calibration.h"
#include "shell/program_type.h"

namespace {

// Drives the calibration panel as a user would, with the recorder's answers queued in a scripted
// mailbox. Each test connects, opens the panel through open(), changes a value through apply() or
// applyText(), and compares the commands sent, the table lines and the messages shown. Replies
// must be queued before the action that uses them. Probe and sensor texts travel as blocks of 128
// characters plus a line end, so a text passed to block() must not be longer than 128.
std::string block(const std::string &text) { return text + std::string(128 - text.size(), ' ') + "\r\n"; }

// "@GETEEGAIN" as a recorder with these probe texts and gains answers it.
std::string eegain(const std::vector<std::string> &gains) {
  // The reply holds a status line, one text block per gain, an empty line end and then the gains,
  // one per line. The texts are numbered from 1.
  std::string reply = "OK\r\n";
  for (size_t i = 0; i < gains.size(); i++) reply += block("probe " + std::to_string(i + 1));
  reply += "\n";
  for (const std::string &g : gains) reply += g + "\r\n";
  return reply;
}

const std::vector<std::string> kGains = {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0"};

class StationCalibration : public PanelsTest {
 protected:
  // A user's action: accepted, and handled before the test goes on.
  static void act(int rc) {
    EXPECT_EQ(rc, 0) << cvi_test_last_log();
    cvi_test_run_until_idle();
  }
  // The rights reply, then the recorder's replies to the reads.
  int open(int kind, const std::vector<std::string> &replies = {}, const std::string &rights = "OK 1 1 1 1") {
    // All answers are queued before the panel opens, because it sends its commands while opening:
    // rights first, then the reads. The result is 0 when the panel did not stay open.
    mailbox_->reply(rights);
    for (const std::string &r : replies) mailbox_->reply(r);
    // Static, so the pointer handed over as callback data stays valid after this function returns.
    static int data;
    data = kind;
    kalibriere_all(0, 583, &data, 0);
    return cvi_test_find_panel("KALMON");
  }
  // Applies a value to the channel's line (index from 0) and answers the
  // confirmation; the command the recorder got, if any.
  std::string apply(int panel, int channel, double value, bool confirm, const std::string &answer = "OK") {
    act(cvi_input_select_index(panel, kCalTable, channel + 2));
    SetCtrlVal(panel, kCalValue, value);
    return commit(panel, confirm, answer);
  }
  std::string applyText(int panel, int channel, const char *text, bool confirm, const std::string &answer = "OK") {
    act(cvi_input_select_index(panel, kCalTable, channel + 2));
    SetCtrlVal(panel, kCalText, text);
    return commit(panel, confirm, answer);
  }
  std::string commit(int panel, bool confirm, const std::string &answer) {
    // The count taken before the click shows whether a command went out. Without it, an older
    // command would be returned for a cancelled entry.
    size_t before = mailbox_->commands.size();
    act(cvi_input_commit(panel, kCalApply));
    int confirmation = cvi_test_find_panel("KALCONF");
    EXPECT_GT(confirmation, 0);
    // An answer is queued only for a confirmed write; after a "no" it would stay in the script and
    // be taken by a later command.
    if (confirm) mailbox_->reply(answer);
    act(cvi_input_commit(confirmation, confirm ? kCalConfirmYes : kCalConfirmNo));
    return mailbox_->commands.size() > before ? mailbox_->commands.back() : "";
  }
  static std::string gainWrite(const std::vector<std::string> &values) {
    std::string command = "SETGAIN ";
    // Every value is followed by a blank, the last one included, so the command ends in a blank
    // and a line end.
    for (const std::string &v : values) command += v + " ";
    return command + "\r\n";
  }
};

}  // namespace

TEST_F(StationCalibration, WithoutTheCalibrationRightNothingIsRead) {
  connect(1);
  // The last two flags of the rights reply are 0. The panel must not open, and the rights query
  // must remain the only command.
  EXPECT_EQ(open(1, {}, "OK 1 1 0 0"), 0);
  EXPECT_EQ(mailbox_->commands, std::vector<std::string>{"GETPWDRIGHTS"});
  EXPECT_EQ(shown(), std::vector<std::string>{"35.001|35.002"});
}

TEST_F(StationCalibration, AShortReplyIsARefusedRead) {
  connect(1);
  // Only two of the eight probe blocks and no gains: the read was sent, but its reply is too
  // short, so the panel doesn't open.
  EXPECT_EQ(open(1, {"OK\r\n" + block("probe 1") + block("probe 2")}), 0);
  EXPECT_EQ(mailbox_->commands, (std::vector<std::string>{"GETPWDRIGHTS", "GETEEGAIN"}));
  EXPECT_EQ(shown(), std::vector<std::string>{"35.005|35.006"});
}

TEST_F(StationCalibration, GainsAreWrittenOnlyWhenConfirmedAndAccepted) {
  connect(1);
  int panel = open(1, {eegain(kGains)});
  ASSERT_GT(panel, 0);
  EXPECT_EQ(listLabel(panel, kCalTable, 0), " 35.020 35.023");
  EXPECT_EQ(listLabel(panel, kCalTable, 4), "  3  3.000000e+00");
  double value = 0;
  GetCtrlVal(panel, kCalValue, &value);
  EXPECT_EQ(value, 1.0);  // the first channel is selected

  // The third channel's gain: all eight go out, 1.5 third.
  EXPECT_EQ(apply(panel, 2, 1.5, true),
            gainWrite({"1.000000e+00", "2.000000e+00", "1.500000e+00", "4.000000e+00", "5.000000e+00", "6.000000e+00",
                       "7.000000e+00", "8.000000e+00"}));
  // The rewritten line has one more blank before the value than the line first loaded, and the
  // comparison is exact.
  EXPECT_EQ(listLabel(panel, kCalTable, 4), "  3   1.500000e+00");

  // A cancelled entry on the first channel never travels with a later write.
  EXPECT_EQ(apply(panel, 0, 2.0, false), "");
  EXPECT_EQ(listLabel(panel, kCalTable, 2), "  1  1.000000e+00");
  // Nor does one the recorder refused.
  EXPECT_EQ(apply(panel, 3, 9.0, true, "NOK"),
            gainWrite({"1.000000e+00", "2.000000e+00", "1.500000e+00", "9.000000e+00", "5.000000e+00", "6.000000e+00",
                       "7.000000e+00", "8.000000e+00"}));
  EXPECT_EQ(shown().back(), "35.057|35.058");
  // The fourth value is 4 again here, which shows that the refused 9 was dropped. In the same way,
  // the last write below has 2 as its second value after the refused 2.5.
  EXPECT_EQ(apply(panel, 1, 2.5, true, "PNOK"),
            gainWrite({"1.000000e+00", "2.500000e+00", "1.500000e+00", "4.000000e+00", "5.000000e+00", "6.000000e+00",
                       "7.000000e+00", "8.000000e+00"}));
  EXPECT_EQ(shown().back(), "35.059|35.060");
  EXPECT_EQ(apply(panel, 7, 0.5, true),
            gainWrite({"1.000000e+00", "2.000000e+00", "1.500000e+00", "4.000000e+00", "5.000000e+00", "6.000000e+00",
                       "7.000000e+00", "5.000000e-01"}));
}

TEST_F(StationCalibration, HeaderLinesSelectTheFirstChannel) {
  connect(1);
  int panel = open(1, {eegain(kGains)});
  ASSERT_GT(panel, 0);
  act(cvi_input_select_index(panel, kCalTable, 5));
  double value = 0;
  GetCtrlVal(panel, kCalValue, &value);
  EXPECT_EQ(value, 4.0);
  act(cvi_input_select_index(panel, kCalTable, 1));
  int index = -1;
  GetCtrlIndex(panel, kCalTable, &index);
  EXPECT_EQ(index, 2);
  GetCtrlVal(panel, kCalValue, &value);
  EXPECT_EQ(value, 1.0);
}

TEST_F(StationCalibration, AProbeTextEntryWritesOnlyTheText) {
  connect(1);
  int panel = open(1, {eegain(kGains)});
  ASSERT_GT(panel, 0);
  // Choosing the probe text must switch the gain choice off, so that Apply sends a text and not a
  // gain.
  act(cvi_input_set_and_commit(panel, kCalChoiceProbe, 1));
  int gainOn = 1;
  GetCtrlVal(panel, kCalChoiceGain, &gainOn);
  EXPECT_EQ(gainOn, 0);
  char text[200] = "";
  GetCtrlVal(panel, kCalText, text);
  EXPECT_STREQ(text, "probe 1");
  // Channel index 1 is sent as 2, as the recorder counts from 1.
  EXPECT_EQ(applyText(panel, 1, "clamp 1000 A", true), "WRITESENSID 2 clamp 1000 A\r\n");
  // The gains stay as they were.
  act(cvi_input_set_and_commit(panel, kCalChoiceGain, 1));
  EXPECT_EQ(apply(panel, 0, 1.25, true),
            gainWrite({"1.250000e+00", "2.000000e+00", "3.000000e+00", "4.000000e+00", "5.000000e+00", "6.000000e+00",
                       "7.000000e+00", "8.000000e+00"}));
}

TEST_F(StationCalibration, FinishingAFirstGenerationCalibrationAsksForARestart) {
  connect(1);
  int panel = open(1, {eegain(kGains)});
  ASSERT_GT(panel, 0);
  size_t before = cvi_test_popups().size();
  // The answer is queued first, because the restart question comes up while the click on Finish is
  // still being handled.
  cvi_test_queue_popup_answer(0, "");
  act(cvi_input_commit(panel, kCalFinish));
  EXPECT_EQ(cvi_test_find_panel("KALMON"), 0);
  EXPECT_GT(cvi_test_popups().size(), before);
  EXPECT_EQ(Calibration_Panel(), 0);
}

TEST_F(StationCalibration, ASecondGenerationRecorderAppliesOnlyInDebugMode) {
  Set_ProgrammType(4);
  connect(4);
  int panel = open(4, {eegain(kGains)});
  ASSERT_GT(panel, 0);
  size_t commands = mailbox_->commands.size();
  // Debug mode is not switched on here, so Apply must neither open the confirmation nor send a
  // command.
  act(cvi_input_commit(panel, kCalApply));
  EXPECT_EQ(cvi_test_find_panel("KALCONF"), 0);
  EXPECT_EQ(mailbox_->commands.size(), commands);
  size_t popups = cvi_test_popups().size();
  EXPECT_GT(popups, 0u);
  act(cvi_input_commit(panel, kCalFinish));  // no restart question
  EXPECT_EQ(cvi_test_popups().size(), popups);
  EXPECT_EQ(cvi_test_find_panel("KALMON"), 0);
}

TEST_F(StationCalibration, SensorTextsOfTheSensorModel) {
  connect(3);
  std::string sensors = "OK\r\n";
  // Only the second sensor has a text, so a reader that is off by one block would show an empty
  // one.
  for (int i = 0; i < 8; i++) sensors += block(i == 1 ? "LEM 500 s/n 42" : "");
  int panel = open(3, {sensors, eegain(kGains)});
  ASSERT_GT(panel, 0);
  EXPECT_EQ(mailbox_->commands, (std::vector<std::string>{"GETPWDRIGHTS", "READSENSID 1", "GETEEGAIN"}));
  int probeOn = 0, gainVisible = 1;
  GetCtrlVal(panel, kCalChoiceProbe, &probeOn);
  GetCtrlAttribute(panel, kCalChoiceGain, ATTR_VISIBLE, &gainVisible);
  EXPECT_EQ(probeOn, 1);
  EXPECT_EQ(gainVisible, 0);
  act(cvi_input_set_and_commit(panel, kCalChoiceSensor, 1));
  act(cvi_input_select_index(panel, kCalTable, 3));
  char text[200] = "";
  GetCtrlVal(panel, kCalText, text);
  EXPECT_STREQ(text, "LEM 500 s/n 42");
  EXPECT_EQ(applyText(panel, 1, "LEM 600", true), "WRITESENSIDX  2 1 LEM 600\r\n");
  EXPECT_EQ(listLabel(panel, kCalTable, 3), "  2 LEM 600");
}

TEST_F(StationCalibration, FortyChannelsWriteEightyValues) {
  connect(2);
  // The two groups of forty values are separated by filler of 21 and 17 blanks, which the reader
  // has to skip.
  std::string reply = "OK\r\n" + std::string(21, ' ');
  for (int i = 0; i < 40; i++) reply += "1.0\r\n";
  reply += std::string(17, ' ');
  for (int i = 0; i < 40; i++) reply += "0.5\r\n";
  int panel = open(2, {reply});
  ASSERT_GT(panel, 0);
  EXPECT_EQ(mailbox_->commands.back(), "GETGAIN");
  act(cvi_input_set_and_commit(panel, kCalChoiceFactor2, 1));
  // Channel index 39 in the second group is the last of the eighty values. The first group must go
  // out unchanged, although only one factor was edited.
  std::string command = apply(panel, 39, 0.75, true);
  std::vector<std::string> values(40, "1.000000e+00");
  for (int i = 0; i < 39; i++) values.push_back("5.000000e-01");
  values.push_back("7.500000e-01");
  EXPECT_EQ(command, gainWrite(values));
}
