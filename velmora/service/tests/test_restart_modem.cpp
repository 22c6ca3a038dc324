// The restart and install confirmations, the restart question, and the
// modem strings of the PC and the recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "service/modem_strings.h"
#include "service/recorder_restart.h"
#include "service_fixture.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"

namespace {

std::string modemStringText(int panel, int control) {
  char value[256] = "";
  GetCtrlVal(panel, control, value);
  return value;
}

class StationRestartAndModem : public ServiceTest {
 protected:
  // A confirmation popup with its three choices, the first one set or not.
  int confirmation(int yes) {
    // The panel is built by hand, so its ids come from the order of creation. They must equal the
    // constants by which the choices are addressed, hence the check inside the loop.
    int panel = NewPanel(0, "confirm", 0, 0, 100, 200);
    for (int id = kConfirmChoiceYes; id <= kConfirmChoiceNo; id++) {
      int control = NewCtrl(panel, CTRL_CHECK_BOX, "", 10 * id, 10);
      EXPECT_EQ(control, id);
    }
    // Only the first choice is set; the other boxes keep their initial state in both cases.
    SetCtrlVal(panel, kConfirmChoiceYes, yes);
    InstallPopup(panel);
    return panel;
  }
};

TEST_F(StationRestartAndModem, TheRestartConfirmationSendsBootOnlyWhenConfirmed) {
  connect(1);
  okforboot(confirmation(0), 0, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_TRUE(mailbox_->commands.empty());
  EXPECT_EQ(GetActivePopup(), 0);
  // Both replies follow a sent BOOT and close the popup; they differ only in the message shown.
  const struct { const char *reply, *popup; } answers[] = {{"NOK", "47.078|47.077"}, {"OK", "47.084|47.083"}};
  for (const auto &a : answers) {
    cvi_test_clear_popups();
    mailbox_->reply(a.reply);
    okforboot(confirmation(1), 0, EVENT_COMMIT, nullptr, 0, 0);
    // The commands are not cleared between rounds, so the newest one is compared.
    EXPECT_EQ(mailbox_->commands.back(), "BOOT");
    EXPECT_EQ(shown(), std::vector<std::string>{a.popup});
    EXPECT_EQ(GetActivePopup(), 0);
  }
}

TEST_F(StationRestartAndModem, TheInstallConfirmationStartsTheInstallationForItsRecorders) {
  // The installation itself is the firmware module's; here only its start is seen.
  ShellServices services = ShellServices_Get();
  services.installieren = Standins_installieren;
  ShellServices_Register(services);
  Set_ProgrammType(4);
  for (int kind : {1, 2, 4}) {
    connect(kind);
    // Clears the recorded calls so that each kind is judged by its own; otherwise the call made
    // for kind 1 would still be counted for kind 4.
    Standins_Reset();
    okforinstall(confirmation(1), 0, EVENT_COMMIT, nullptr, 0, 0);
    // The unconfirmed popup must add nothing, so one call remains from the pair.
    okforinstall(confirmation(0), 0, EVENT_COMMIT, nullptr, 0, 0);
    std::vector<std::string> installs;
    for (const auto &call : Standins_PanelCalls())
      if (call.rfind("installieren", 0) == 0) installs.push_back(call);
    // Kind 2 starts no installation even when confirmed. For kinds 1 and 4 the expected call
    // carries 4 both times, which is the program type set above and not the connected kind.
    if (kind == 2)
      EXPECT_TRUE(installs.empty());
    else
      EXPECT_EQ(installs, std::vector<std::string>{"installieren 4 \\\\REC\\komm 1"}) << kind;
    EXPECT_EQ(GetActivePopup(), 0);
  }
  // The program type is global state, so it is put back for the tests that follow.
  Set_ProgrammType(0);
}

TEST_F(StationRestartAndModem, TheRestartQuestion) {
  connect(1);
  // Button 2 declines and sends nothing; button 1, used further down, sends BOOT.
  cvi_test_queue_popup_answer(2, nullptr);
  ask_for_reboot_corvan("\\\\REC\\komm");
  EXPECT_TRUE(mailbox_->commands.empty());
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].buttons, (std::vector<std::string>{"49.040", "49.041"}));
  cvi_test_clear_popups();
  // A refused restart adds a second message after the question.
  mailbox_->reply("NOK");
  cvi_test_queue_popup_answer(1, nullptr);
  ask_for_reboot_corvan("\\\\REC\\komm");
  EXPECT_EQ(mailbox_->commands, std::vector<std::string>{"BOOT"});
  EXPECT_EQ(shown(), (std::vector<std::string>{"49.042|49.039", "49.044|49.043"}));
}

TEST_F(StationRestartAndModem, WithoutAConnectionOnlyThePcModemStringIsWritten) {
  // The PC's string is the second line of four. The other lines differ from it, so a write to the
  // wrong place would show.
  writeFile(file("modem.dat"), "CRLF\nATZ&F\nAT\nAT\n");
  connect(0);
  int panel = ModemStrings_Open();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(modemStringText(panel, kModemPcString), "ATZ&F");
  // Without a connection the recorder's field reads NOK and is dimmed together with its note.
  EXPECT_EQ(modemStringText(panel, kModemRecorderString), "NOK");
  int dimmed = 0, noteDimmed = 0;
  GetCtrlAttribute(panel, kModemRecorderString, ATTR_DIMMED, &dimmed);
  GetCtrlAttribute(panel, kModemRecorderNote, ATTR_DIMMED, &noteDimmed);
  EXPECT_EQ(dimmed, 1);
  EXPECT_EQ(noteDimmed, 1);
  SetCtrlVal(panel, kModemPcString, "ATE0");
  cvi_input_commit(panel, kModemOk);
  cvi_test_run_until_idle();
  // Only the second line changes; OK rewrites the file with the other three as they were.
  EXPECT_EQ(readFile(file("modem.dat")), "CRLF\nATE0\nAT\nAT\n");
  EXPECT_TRUE(mailbox_->commands.empty());
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(StationRestartAndModem, TheRecorderModemStringIsReadAndSetWithTheRestartOffer) {
  connect(1);
  // The leading "OK " and the line end belong to the mailbox answer and must not appear in the
  // field.
  mailbox_->reply("OK AT&F1\r\n");
  int panel = ModemStrings_Open();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(modemStringText(panel, kModemRecorderString), "AT&F1");
  SetCtrlVal(panel, kModemRecorderString, "AT&F2");
  // The first reply was used up when the popup opened; this one answers SETMDSTRING, whose success
  // brings the restart question.
  mailbox_->reply("OK");
  cvi_test_queue_popup_answer(2, nullptr);  // no restart now
  cvi_input_commit(panel, kModemOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(mailbox_->commands, (std::vector<std::string>{"GETMDSTRING", "SETMDSTRING AT&F2\r\n"}));
  EXPECT_EQ(shown(), std::vector<std::string>{"49.042|49.039"});
  // A local drive keeps the recorder's string beside its mailbox folder.
  connectLocalDrive();
  // The file lies in k618_02 itself, one level above komm.
  writeFile(drive_ + "/k618_02/modem.txt", "ATX3\r\n");
  panel = ModemStrings_Open();
  EXPECT_EQ(modemStringText(panel, kModemRecorderString), "ATX3");
  SetCtrlVal(panel, kModemRecorderString, "ATX4");
  cvi_input_commit(panel, kModemOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(readFile(drive_ + "/k618_02/modem.txt"), "ATX4\r\n");
  // Still the two commands from before: on a local drive the string is read and written through
  // the file alone.
  EXPECT_EQ(mailbox_->commands.size(), 2u);
}

}  // namespace
