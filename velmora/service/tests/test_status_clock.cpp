// The status report and the recorder clock dialog against a recorder whose
// mailbox answers from a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "service/recorder_clock.h"
#include "service/status_report.h"
#include "service_fixture.h"
#include "shell/program_type.h"

namespace {

// The length is asked first because a report can outgrow a fixed buffer. The extra byte takes the
// terminator and is cut off again, since a trailing zero inside the string would make comparisons
// fail.
std::string shownText(int panel, int control) {
  int length = 0;
  GetCtrlAttribute(panel, control, ATTR_STRING_TEXT_LENGTH, &length);
  std::string value(static_cast<size_t>(length) + 1, '\0');
  GetCtrlVal(panel, control, &value[0]);
  value.resize(length);
  return value;
}

int attribute(int panel, int control, int which) {
  int value = 0;
  GetCtrlAttribute(panel, control, which, &value);
  return value;
}

class StationStatusReport : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // The status entries compare their own kind with the program type, so it has to be set before
    // a test calls them; TearDown sets it back to 0.
    Set_ProgrammType(1);
  }
  void TearDown() override {
    Set_ProgrammType(0);
    ServiceTest::TearDown();
  }
};

TEST_F(StationStatusReport, TheSelfTestIsShownAsItsReport) {
  connect(1);
  // The reply is queued first because getvlmstatus asks at once. "OK " is stripped, the lines up
  // to E are converted, and the last line passes through unchanged.
  mailbox_->reply("OK Z 07.11.99 08:05:03\nK 2000 512\nE\nend of test\n");
  // The menu entry's kind is handed over by pointer as callback data.
  int kind = 1;
  getvlmstatus(0, 584, &kind, 0);
  ASSERT_EQ(mailbox_->commands, std::vector<std::string>{"GETSTATUS"});
  int panel = cvi_test_find_panel("STATUSTEST");
  ASSERT_GT(panel, 0);
  EXPECT_EQ(shownText(panel, kStatusText), "49.024 07.11.1999 08:05:03\n2000 MB (512 MB free)\nend of test\n");
  char title[256] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "49.005");
  // The layout: text box below the menu bar, the button row 10 below it and
  // 10 from the right, the panel just high enough; no second button for a
  // first-generation recorder.
  int menu = 0, height = 0, width = 0;
  GetPanelAttribute(panel, ATTR_MENU_HEIGHT, &menu);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  EXPECT_EQ(attribute(panel, kStatusText, ATTR_TOP), menu);
  EXPECT_EQ(attribute(panel, kStatusText, ATTR_WIDTH), width);
  int buttonTop = attribute(panel, kStatusClose, ATTR_TOP);
  // The positions are computed from the measured heights, so the checks hold for any font or menu
  // size.
  EXPECT_EQ(buttonTop, menu + attribute(panel, kStatusText, ATTR_HEIGHT) + 10);
  EXPECT_EQ(height, buttonTop + attribute(panel, kStatusClose, ATTR_HEIGHT) + 10);
  EXPECT_EQ(attribute(panel, kStatusClose, ATTR_LEFT) + attribute(panel, kStatusClose, ATTR_WIDTH), width - 10);
  EXPECT_EQ(attribute(panel, kStatusRefresh, ATTR_VISIBLE), 0);
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(StationStatusReport, TheMenuReadsAgainSavesAndCloses) {
  connect(1);
  // One reply serves the opening and the other the refresh.
  mailbox_->reply("OK K 100 -1\n");
  mailbox_->reply("OK K 200 50\n");
  int kind = 1;
  getvlmstatus(0, 584, &kind, 0);
  int panel = cvi_test_find_panel("STATUSTEST");
  ASSERT_GT(panel, 0);
  int menuBar = GetPanelMenuBar(panel);
  ASSERT_GT(menuBar, 0);
  int dimmed = 0;
  GetMenuBarAttribute(menuBar, kStatusItemPrint, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  char name[64] = "";
  GetMenuBarAttribute(menuBar, kStatusMenuRecorder, ATTR_MENU_NAME, name);
  EXPECT_STREQ(name, "49.012");
  StatusTest_Menu(menuBar, kStatusItemRefresh, nullptr, panel);
  // The new report replaces the old one; were it appended, the 100 MB line would still be there.
  EXPECT_EQ(shownText(panel, kStatusText), "200 MB (50 MB free)\n");
  std::string saved = file("status.txt");
  // Answers the file selection with a chosen path, which the save then writes to.
  cvi_test_queue_popup_answer(1, saved.c_str());
  StatusTest_Menu(menuBar, kStatusItemSave, nullptr, panel);
  EXPECT_EQ(readFile(saved), "200 MB (50 MB free)\n");
  StatusTest_Menu(menuBar, kStatusItemClose, nullptr, panel);
  EXPECT_EQ(cvi_test_find_panel("STATUSTEST"), 0);
  // Saving and closing use the text already shown, so only opening and refreshing ask the
  // recorder.
  EXPECT_EQ(mailbox_->commands, (std::vector<std::string>{"GETSTATUS", "GETSTATUS"}));
}

TEST_F(StationStatusReport, ARefusalShowsItsMessageAndNoPanel) {
  connect(1);
  mailbox_->reply("NOK");
  int kind = 1;
  getvlmstatus(0, 584, &kind, 0);
  // The refusal's message takes the place of the report, so no empty panel is left behind.
  EXPECT_EQ(shown(), std::vector<std::string>{"49.003|49.004"});
  EXPECT_EQ(cvi_test_find_panel("STATUSTEST"), 0);
}

TEST_F(StationStatusReport, OnlyTheEntriesOfTheConnectedFamilyAsk) {
  connect(1);
  // The program type is still 1 here, so an entry of kind 4 is ignored although a recorder is
  // connected. The call after it covers an entry without callback data.
  int other = 4;  // not the active program type
  getvlmstatus(0, 584, &other, 0);
  getvlmstatus(0, 584, nullptr, 0);
  EXPECT_TRUE(mailbox_->commands.empty());
  // The second-generation recorder gets the second button.
  Set_ProgrammType(4);
  connect(4);
  mailbox_->reply("OK G CORVAN2\n");
  int kind = 4;
  getvlmstatus(0, 584, &kind, 0);
  int panel = cvi_test_find_panel("STATUSTEST");
  ASSERT_GT(panel, 0);
  EXPECT_EQ(attribute(panel, kStatusRefresh, ATTR_VISIBLE), 1);
  // The second button's right edge ends 10 before the left edge of the close button.
  EXPECT_EQ(attribute(panel, kStatusRefresh, ATTR_LEFT) + attribute(panel, kStatusRefresh, ATTR_WIDTH),
            attribute(panel, kStatusClose, ATTR_LEFT) - 10);
}

// The PC clock stands at 2024-01-15 12:00:00 UTC in a zone one hour east.
class StationClock : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    const char *zone = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. The flag keeps an
    // unset zone apart from one set to an empty string.
    savedZone_ = zone ? zone : "";
    hadZone_ = zone != nullptr;
    // POSIX counts zones westward, so CET-1 lies one hour east of UTC. It has no summer rule,
    // which keeps the offset at 3600 in every season.
    setenv("TZ", "CET-1", 1);
    // Makes the C library take over the changed zone; TearDown does the same after restoring it.
    tzset();
    cvi_settings_use_text("[Clock]\nPinnedTime = 2024-01-15 12:00:00\n");
  }
  void TearDown() override {
    cvi_settings_reload();
    if (hadZone_)
      setenv("TZ", savedZone_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    ServiceTest::TearDown();
  }
  std::string savedZone_;
  bool hadZone_ = false;
};

TEST_F(StationClock, ASecondGenerationRecorderIsSetInUtc) {
  connect(4);
  // The lines are local time, UTC and seconds since 1970; 1705321800 is the same moment as
  // 12:30:00 UTC. The recorder's offset is the first minus the second, two hours or 7200 seconds.
  mailbox_->reply("OK 15.01.2024 14:30:00\r\n15.01.2024 12:30:00\r\n1705321800\r\n");
  mailbox_->reply("OK");
  int panel = CorvanZeitEinstellen();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(shownText(panel, kClockRecorderLocal), "15.01.2024 14:30:00");
  EXPECT_EQ(shownText(panel, kClockRecorderUtc), "15.01.2024 12:30:00");
  EXPECT_EQ(recorder_tz_offset, 7200);
  EXPECT_EQ(shownText(panel, kClockPcLocal), "15.01.2024 13:00:00");
  EXPECT_EQ(shownText(panel, kClockPcUtc), "15.01.2024 12:00:00");
  // The PC's own offset is 13:00 minus 12:00, kept apart from the recorder's 7200.
  EXPECT_EQ(tz_offset, 3600);
  EXPECT_EQ(attribute(panel, kClockOk, ATTR_DIMMED), 1);
  EXPECT_NE(attribute(panel, kClockRecorderUtc, ATTR_TEXT_BGCOLOR),
            attribute(panel, kClockRecorderLocal, ATTR_TEXT_BGCOLOR));
  // Editing a time is what enables OK, which was dimmed just before.
  cvi_input_set_and_commit(panel, kClockRecorderUtc, "15.01.2024 12:31:00");
  cvi_test_run_until_idle();
  EXPECT_EQ(attribute(panel, kClockOk, ATTR_DIMMED), 0);
  cvi_input_commit(panel, kClockOk);
  cvi_test_run_until_idle();
  // The recorder gave a UTC line, so the edited UTC text is sent and not the local one.
  EXPECT_EQ(mailbox_->commands, (std::vector<std::string>{"GETTIME ", "SETTIME 15.01.2024 12:31:00"}));
  // The handle no longer names a panel, so the call returns an error.
  EXPECT_LT(GetPanelAttribute(panel, ATTR_VISIBLE, &panel), 0);  // discarded
}

TEST_F(StationClock, AOneLineAnswerIsSetInLocalTime) {
  connect(4);
  // With no UTC line there is no offset to work out: it stays 0 and the UTC field is empty and
  // dimmed.
  mailbox_->reply("OK 15.01.2024 14:30:00");
  mailbox_->reply("NOK");
  int panel = CorvanZeitEinstellen();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(attribute(panel, kClockRecorderUtc, ATTR_DIMMED), 1);
  EXPECT_EQ(shownText(panel, kClockRecorderUtc), "");
  EXPECT_EQ(recorder_tz_offset, 0);
  cvi_input_commit(panel, kClockSync);
  cvi_test_run_until_idle();
  // The timer tick fills the fields from the PC clock; the recorder's local
  // field follows the PC's zone as the recorder gave none.
  cvi_test_advance(1.5);
  EXPECT_EQ(shownText(panel, kClockPcUtc), "15.01.2024 12:00:00");
  EXPECT_EQ(shownText(panel, kClockPcLocal), "15.01.2024 13:00:00");
  // The recorder's offset of 0 is not used here; 12:00 plus the PC's 3600 seconds gives 13:00.
  EXPECT_EQ(shownText(panel, kClockRecorderLocal), "15.01.2024 13:00:00");
  EXPECT_EQ(shownText(panel, kClockRecorderUtc), "");
  cvi_input_commit(panel, kClockOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(mailbox_->commands, (std::vector<std::string>{"GETTIME ", "SETTIME 15.01.2024 13:00:00"}));
  // The recorder refused the new time, which brings up the message after the command was sent.
  EXPECT_EQ(shown(), std::vector<std::string>{"49.021|49.022"});
}

TEST_F(StationClock, AfterSynchronisingTheRecorderFieldsFollowThePcClock) {
  connect(4);
  // Two lines without the seconds are enough: 09:00 minus 08:00 gives 3600.
  mailbox_->reply("OK 15.01.2024 09:00:00\r\n15.01.2024 08:00:00\r\n");
  int panel = CorvanZeitEinstellen();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(recorder_tz_offset, 3600);
  cvi_input_commit(panel, kClockSync);
  cvi_test_run_until_idle();
  cvi_test_advance(1.5);
  // The recorder's own 08:00 is replaced by the PC's 12:00 UTC, and its local time follows with
  // its own offset.
  EXPECT_EQ(shownText(panel, kClockRecorderUtc), "15.01.2024 12:00:00");
  EXPECT_EQ(shownText(panel, kClockRecorderLocal), "15.01.2024 13:00:00");
  cvi_input_commit(panel, kClockCancel);
  cvi_test_run_until_idle();
  // Synchronising only fills the fields; without OK no SETTIME is sent.
  EXPECT_EQ(mailbox_->commands, std::vector<std::string>{"GETTIME "});
}

TEST_F(StationClock, AFirstGenerationRecorderIsSetInLocalTimeAndNothingGoesWithoutConnection) {
  connect(1);
  // The answer has a UTC line as for the second generation, yet the local text is what must be
  // sent to this recorder.
  mailbox_->reply("OK 15.01.2024 14:30:00\r\n15.01.2024 13:30:00\r\n");
  mailbox_->reply("OK");
  int panel = CorvanZeitEinstellen();
  ASSERT_GT(panel, 0);
  // OK stays dimmed until a time is edited.
  EXPECT_EQ(cvi_input_commit(panel, kClockOk) < 0 || cvi_test_run_until_idle() == 0, true);
  EXPECT_EQ(mailbox_->commands, std::vector<std::string>{"GETTIME "});
  // The text equals the one already shown, so committing the field enables OK even without a
  // changed value.
  cvi_input_set_and_commit(panel, kClockRecorderLocal, "15.01.2024 14:30:00");
  cvi_test_run_until_idle();
  cvi_input_commit(panel, kClockOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(mailbox_->commands, (std::vector<std::string>{"GETTIME ", "SETTIME 15.01.2024 14:30:00"}));
  // Without a connection the dialog still opens, with the recorder's field empty. Synchronising
  // and OK must then leave the two earlier commands as the only ones.
  connect(0);
  panel = CorvanZeitEinstellen();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(shownText(panel, kClockRecorderLocal), "");
  cvi_input_commit(panel, kClockSync);
  cvi_test_run_until_idle();
  cvi_input_commit(panel, kClockOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(mailbox_->commands.size(), 2u);
}

}  // namespace
