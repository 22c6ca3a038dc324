// The login popup and its masked password field, against a first-generation
// recorder's mailbox and a connected second-generation recorder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "connect/password_control.h"
#include "connect/recorder_login.h"
#include "connect_fixture.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

class LinkRecorderLoginTest : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    ASSERT_EQ(InitStations(), 0);
    for (const std::string &d : {file("rec1"), file("rec1/komm")}) mkdir(d.c_str(), 0755);
    WriteAppIniFile("Shares", "REC1", file("rec1").c_str(), 0);
  }
  // Opens the popup through its menu callback and moves the focus to the password field, since the
  // typed keys go to the active control.
  int open() {
    userpwd(g_MenuHandle, 597, nullptr, 0);
    int panel = cvi_test_find_panel("PWD_LOGIN");
    EXPECT_GT(panel, 0);
    SetActiveCtrl(panel, kLoginPassword);
    return panel;
  }
  static std::string field(int panel) {
    char text[64] = "";
    GetCtrlVal(panel, kLoginPassword, text);
    return text;
  }
  // The control itself holds just asterisks; the real text is kept beside it and is read through
  // GetPWDAttribute. The buffer has one byte more than the longest password for the terminator.
  static std::string typed(int panel) {
    char text[kPasswordMaxLength + 1] = "";
    GetPWDAttribute(panel, 0, text);
    return text;
  }
  static void type(int panel, const std::string &text) {
    for (char c : text) cvi_input_key(panel, c);
    cvi_test_run_until_idle();
  }
};

TEST_F(LinkRecorderLoginTest, PasswordIsMaskedAndLimited) {
  connectAs(1, "\\\\REC1\\komm");
  int panel = open();
  // Nine letters meet a limit of eight: the ninth is dropped with a beep, and both the mask and
  // the stored text stop at eight.
  type(panel, "abcdefghi");
  EXPECT_EQ(field(panel), "********");
  EXPECT_EQ(typed(panel), "abcdefgh");
  EXPECT_EQ(cvi_test_beeps(), 1);

  // Keys that would move the cursor into the text are swallowed.
  for (int key : {int(VAL_LEFT_ARROW_VKEY), int(VAL_HOME_VKEY), int(VAL_FWD_DELETE_VKEY), int(VAL_INSERT_VKEY),
                  VAL_UNDERLINE_MODIFIER | 'x'}) {
    cvi_input_key(panel, key);
    cvi_test_run_until_idle();
  }
  EXPECT_EQ(typed(panel), "abcdefgh");
  EXPECT_EQ(field(panel), "********");

  cvi_input_key(panel, VAL_BACKSPACE_VKEY);
  cvi_test_run_until_idle();
  EXPECT_EQ(typed(panel), "abcdefg");
  EXPECT_EQ(field(panel), "*******");

  // The whole text selected, one key replaces the password.
  SetCtrlAttribute(panel, kLoginPassword, ATTR_TEXT_SELECTION_START, 0);
  // Seven is the whole length left after the backspace, "abcdefg". The key therefore replaces all
  // of it, in the stored text as well as in the mask.
  SetCtrlAttribute(panel, kLoginPassword, ATTR_TEXT_SELECTION_LENGTH, 7);
  type(panel, "z");
  EXPECT_EQ(typed(panel), "z");
  EXPECT_EQ(field(panel), "*");

  // A click cannot place the cursor inside either.
  cvi_input_click(panel, kLoginPassword, 80, 30);
  cvi_test_run_until_idle();
  // The key after the click lands behind the "z", giving "zy". A cursor left inside would let the
  // mask and the stored text drift apart.
  type(panel, "y");
  EXPECT_EQ(typed(panel), "zy");
}

TEST_F(LinkRecorderLoginTest, LoginAnswersDecide) {
  connectAs(1, "\\\\REC1\\komm");
  MailboxRecorder recorder(file("rec1/komm"));
  recorder.reply("NOK");
  recorder.reply("PNOK");
  recorder.reply("OK");
  int panel = open();
  SetCtrlVal(panel, kLoginUser, "erin");
  type(panel, "s3cret");
  struct Step {
    float title, text;  // 0: logged in
  };
  // One row for each scripted reply, in the same order: NOK and PNOK have messages of their own,
  // and OK closes the popup without one.
  const Step steps[] = {{12.043f, 12.044f}, {12.045f, 12.046f}, {0, 0}};
  for (const Step &s : steps) {
    cvi_test_clear_popups();
    cvi_input_commit(panel, kLoginOk);
    cvi_test_run_until_idle();
    if (s.title != 0) {
      ASSERT_EQ(cvi_test_popups().size(), 1u);
      EXPECT_EQ(cvi_test_popups()[0].title, LRST(s.title));
      EXPECT_EQ(cvi_test_popups()[0].message, LRST(s.text));
      EXPECT_EQ(cvi_test_find_panel("PWD_LOGIN"), panel);  // stays open
    } else {
      EXPECT_TRUE(cvi_test_popups().empty());
      EXPECT_EQ(cvi_test_find_panel("PWD_LOGIN"), 0);
    }
  }
  ASSERT_EQ(recorder.commands.size(), 3u);
  // The password is typed once and sent three times, so a refusal must leave the entry in place.
  // The command carries the typed text, not the asterisks.
  for (const std::string &c : recorder.commands) EXPECT_NE(c.find("SETPWD 1 erin s3cret"), std::string::npos) << c;
}

TEST_F(LinkRecorderLoginTest, SecondGenerationTakesLongerPasswordsOutsideTheDebugMode) {
  connectAs(4, "\\\\127.0.0.1\\komm");
  ASSERT_EQ(IsDebugingModeCorvan2Enabled(), 0);
  int panel = open();
  // Thirty letters exceed the limit by one, so 29 stay and one beep follows. A first-generation
  // connection stops at eight, and the debug mode is checked above because the longer limit is
  // expected outside it.
  type(panel, std::string(30, 'p'));
  EXPECT_EQ(typed(panel), std::string(29, 'p'));
  EXPECT_EQ(field(panel), std::string(29, '*'));
  EXPECT_EQ(cvi_test_beeps(), 1);

  // Cancel sends nothing; discarding the popup frees the field's record.
  cvi_input_commit(panel, kLoginCancel);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("PWD_LOGIN"), 0);
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

TEST_F(LinkRecorderLoginTest, HelpCursorOnlyExplainsTheItem) {
  SetMouseCursor(VAL_HELP_CURSOR);
  userpwd(g_MenuHandle, 597, nullptr, 0);
  // Set back before the check, so that the help cursor does not stay on for whatever runs next.
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  EXPECT_EQ(cvi_test_find_panel("PWD_LOGIN"), 0);
}

}  // namespace
