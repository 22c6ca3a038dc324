// The alarm outputs of a first-generation recorder: "ALARM.TXT" on its share
// read into the dialog and written back in its line order, and the edit
// popup of one output's event terms, mirrored into the dialog while it is up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "gps_alarm_messages.h"
#include "service/alarm_dialog.h"
#include "service/alarm_edit.h"
#include "service/alarm_file.h"
#include "service_fixture.h"
#include "shell/messages.h"
#include "shell/program_type.h"

namespace {

// Runs the alarm dialogs against a connected recorder of kind 1, whose "ALARM.TXT" lies in the
// mailbox folder. The device set here is global, so TearDown puts it back to 0 before the base
// class cleans up.
class StationAlarmDialog : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    useMessages(GpsAlarmMessages());
    Messages_ResetForTests();
    connect(1);
    Set_ConnectedDevice(1);
  }
  void TearDown() override {
    Set_ConnectedDevice(0);
    ServiceTest::TearDown();
  }
  std::string alarmFile() const { return komm_ + "/ALARM.TXT"; }
  std::string field(int panel, int control) { return ServiceControlTextForTest(panel, control); }
  static std::string ServiceControlTextForTest(int panel, int control) {
    char value[1024] = "";
    GetCtrlVal(panel, control, value);
    return value;
  }
  int val(int panel, int control) {
    int value = 0;
    GetCtrlVal(panel, control, &value);
    return value;
  }
  int dimmed(int panel, int control) {
    int value = 0;
    GetCtrlAttribute(panel, control, ATTR_DIMMED, &value);
    return value;
  }
  // The edit popup on a string, as the dialog's edit button opens it.
  int openEdit(const std::string &terms) {
    // The popup takes its terms from this shared property, not from an argument, so the string
    // must be set before the popup opens.
    Property_SetOutputString(terms.c_str());
    int panel = AlarmOptionEdit(3);
    EXPECT_GT(panel, 0);
    return panel;
  }
  // Chooses the event from the drop-down list as the user does.
  void chooseEvent(int panel, int code) {
    int index = -1;
    ASSERT_GE(GetIndexFromValue(panel, kAlarmEditEventList, &index, code), 0) << code;
    // The click opens the list and has to be processed before an entry can be picked from it. The
    // index is looked up from the event code because the list is addressed by position.
    cvi_input_post(panel, kAlarmEditEvent, EVENT_LEFT_CLICK, 45, 30);
    cvi_test_run_until_idle();
    cvi_input_select_index(panel, kAlarmEditEventList, index);
    cvi_test_run_until_idle();
  }
  void setCursor(int panel, int position) {
    SetCtrlAttribute(panel, kAlarmEditOutput, ATTR_TEXT_SELECTION_START, position);
    SetCtrlAttribute(panel, kAlarmEditOutput, ATTR_TEXT_SELECTION_LENGTH, 0);
  }
  void blockAlarmFile() {
    // Both ways make opening the file for writing fail: a normal user is stopped by mode 0444,
    // while root needs a folder standing where the file should be.
    if (geteuid() != 0) {
      writeFile(alarmFile(), "NOLPTRESET\r\n");
      chmod(alarmFile().c_str(), 0444);
    } else {
      mkdir(alarmFile().c_str(), 0755);  // root writes read-only files
    }
  }
};

// The file holds decimal pairs, the dialog hex ones: 101C67108865 is event 0x65 with mask
// 0x04000001 (bit 26 plus bit 0), and 110C2048 is 0x6E:0x0800. Lines with a wrong output number, a
// leading blank or an unknown word are skipped. Writing starts from the dialog's values, so those
// lines vanish, as do the empty output O3 and the reset time 0 of O5, and the rest comes out
// grouped by kind with CR LF ends.
TEST_F(StationAlarmDialog, TheFileIsReadIntoTheDialogAndWrittenBackInItsLineOrder) {
  writeFile(alarmFile(),
            "NOLPTRESET\r\n"
            "AutoReset O2 30\r\n"
            "Output O9 1C1\r\n"            // no such output
            " INVERT O4\r\n"               // not at the start of the line
            "INVERT O1\r\n"
            "Output O0 101C67108865 85C3\r\n"
            "AutoReset O5 0\r\n"
            "Output O3\r\n"
            "ACTIVEMESSAGE   ATDT 0815  \r\n"
            "MAPTODIOCARD 1 3\r\n"
            "Output O7 110C2048\n"        // a line without CR
            "whatever\r\n");
  int panel = AlarmOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(field(panel, kAlarmOutputString + 0), "0x65:0x04000001 0x55:0x0003");
  EXPECT_EQ(field(panel, kAlarmOutputString + 3), "");
  EXPECT_EQ(field(panel, kAlarmOutputString + 7), "0x6E:0x0800");
  EXPECT_EQ(val(panel, kAlarmInvert + 1), 1);
  EXPECT_EQ(val(panel, kAlarmInvert + 4), 0);
  EXPECT_EQ(val(panel, kAlarmAutoReset + 2), 30);
  EXPECT_EQ(val(panel, kAlarmMessageBox), 1);
  EXPECT_EQ(field(panel, kAlarmMessage), "ATDT 0815");
  EXPECT_EQ(dimmed(panel, kAlarmMessage), 0);
  EXPECT_EQ(val(panel, kAlarmNoLptResetBox), 1);
  EXPECT_EQ(val(panel, kAlarmDioCardBox), 1);
  EXPECT_EQ(val(panel, kAlarmGroup3), 1);
  EXPECT_EQ(val(panel, kAlarmGroup2), 0);
  EXPECT_EQ(dimmed(panel, kAlarmGroup2), 0);
  // The answer must be waiting before OK is committed, because the restart question comes up while
  // OK is being handled.
  cvi_test_queue_popup_answer(2, nullptr);  // restart later
  cvi_input_commit(panel, kAlarmOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(readFile(alarmFile()),
            "Output O0 101C67108865 85C3\r\n"
            "Output O7 110C2048\r\n"
            "INVERT O1\r\n"
            "AutoReset O2 30\r\n"
            "ACTIVEMESSAGE ATDT 0815\r\n"
            "NOLPTRESET\r\n"
            "MAPTODIOCARD 1 3\r\n");
  EXPECT_EQ(shown(), std::vector<std::string>{"49.042|49.039"});
  EXPECT_EQ(GetActivePopup(), 0);
}

// With no file to read, the dependent controls start dimmed. SetCtrlVal only stores a value, while
// cvi_input_set_and_commit also runs the control's callback, so it is used wherever clamping,
// dimming or the choice between the groups is under test. Outputs 6 and 1 are filled in that order
// yet written in ascending order, and "  0x46:0x0002 " loses its blanks and becomes 70C2.
TEST_F(StationAlarmDialog, AFilledDialogWritesEveryKindOfLine) {
  int panel = AlarmOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(dimmed(panel, kAlarmMessage), 1);
  EXPECT_EQ(dimmed(panel, kAlarmGroup2), 1);
  SetCtrlVal(panel, kAlarmOutputString + 6, "  0x46:0x0002 ");
  SetCtrlVal(panel, kAlarmOutputString + 1, "0x65:0x04000001");
  SetCtrlVal(panel, kAlarmInvert + 6, 1);
  SetCtrlVal(panel, kAlarmInvert + 0, 1);
  cvi_input_set_and_commit(panel, kAlarmAutoReset + 7, 5000);  // clamped as typed
  cvi_input_set_and_commit(panel, kAlarmAutoReset + 3, 12);
  cvi_input_set_and_commit(panel, kAlarmMessageBox, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(dimmed(panel, kAlarmMessage), 0);
  SetCtrlVal(panel, kAlarmMessage, "RING");
  SetCtrlVal(panel, kAlarmNoLptResetBox, 1);
  cvi_input_set_and_commit(panel, kAlarmDioCardBox, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(dimmed(panel, kAlarmGroup2), 0);
  // The two groups exclude each other: choosing one clears the other, in both directions, and the
  // last choice gives the final number 2 in MAPTODIOCARD.
  cvi_input_set_and_commit(panel, kAlarmGroup3, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(val(panel, kAlarmGroup2), 0);
  cvi_input_set_and_commit(panel, kAlarmGroup2, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(val(panel, kAlarmGroup3), 0);
  EXPECT_EQ(val(panel, kAlarmAutoReset + 7), 1000);
  cvi_test_queue_popup_answer(2, nullptr);
  cvi_input_commit(panel, kAlarmOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(readFile(alarmFile()),
            "Output O1 101C67108865\r\n"
            "Output O6 70C2\r\n"
            "INVERT O0\r\n"
            "INVERT O6\r\n"
            "AutoReset O3 12\r\n"
            "AutoReset O7 1000\r\n"
            "ACTIVEMESSAGE RING\r\n"
            "NOLPTRESET\r\n"
            "MAPTODIOCARD 1 2\r\n");
}

// Clearing also returns the dependent controls to their starting state: the message field and the
// groups are dimmed again, and group 2 is chosen although the file had named group 3. The file
// keeps its old lines until OK, which then leaves it empty.
TEST_F(StationAlarmDialog, ClearAllEmptiesTheDialog) {
  writeFile(alarmFile(), "Output O0 85C3\r\nINVERT O0\r\nAutoReset O0 9\r\nACTIVEMESSAGE X\r\nMAPTODIOCARD 1 3\r\n");
  int panel = AlarmOptionConfiguration();
  ASSERT_GT(panel, 0);
  cvi_input_commit(panel, kAlarmDelete);
  cvi_test_run_until_idle();
  EXPECT_EQ(field(panel, kAlarmOutputString), "");
  EXPECT_EQ(val(panel, kAlarmInvert), 0);
  EXPECT_EQ(val(panel, kAlarmAutoReset), 0);
  EXPECT_EQ(field(panel, kAlarmMessage), "");
  EXPECT_EQ(dimmed(panel, kAlarmMessage), 1);
  EXPECT_EQ(val(panel, kAlarmDioCardBox), 0);
  EXPECT_EQ(val(panel, kAlarmGroup2), 1);
  EXPECT_EQ(dimmed(panel, kAlarmGroup3), 1);
  cvi_test_queue_popup_answer(2, nullptr);
  cvi_input_commit(panel, kAlarmOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(readFile(alarmFile()), "");
}

// The single popup is the write error. The restart question, 49.042, must not follow, since
// nothing new reached the recorder; the dialog closes all the same.
TEST_F(StationAlarmDialog, AFileThatCannotBeWrittenIsReportedWithoutARestartOffer) {
  blockAlarmFile();
  int panel = AlarmOptionConfiguration();
  ASSERT_GT(panel, 0);
  SetCtrlVal(panel, kAlarmInvert + 2, 1);
  cvi_input_commit(panel, kAlarmOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(shown(), std::vector<std::string>{"49.082|49.133"});
  EXPECT_TRUE(mailbox_->commands.empty());
  EXPECT_EQ(GetActivePopup(), 0);
}

// Kind 4 gets a notice when the dialog opens, and the values stay at their defaults. OK closes the
// dialog without touching the file, so the INVERT O1 line is still there and no INVERT O2 has
// joined it.
TEST_F(StationAlarmDialog, ASecondGenerationRecorderReadsAndWritesNothing) {
  writeFile(alarmFile(), "INVERT O1\r\n");
  Set_ConnectedDevice(4);
  int panel = AlarmOptionConfiguration();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"47.172|47.173"});
  EXPECT_EQ(val(panel, kAlarmInvert + 1), 0);
  SetCtrlVal(panel, kAlarmInvert + 2, 1);
  cvi_input_commit(panel, kAlarmOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(readFile(alarmFile()), "INVERT O1\r\n");
  EXPECT_EQ(GetActivePopup(), 0);
}

// Controls 10 to 17 stand for outputs 0 to 7, so 17 gives 7. The neighbours 9 and 18 are tried
// because a number outside that range falls back to output 0.
TEST_F(StationAlarmDialog, TheEditButtonsNameTheirOutputs) {
  const struct {
    int control, output;
  } cases[] = {{10, 0}, {11, 1}, {17, 7}, {18, 0}, {9, 0}, {2, 0}};
  for (const auto &c : cases) EXPECT_EQ(GetNumberOfSelectedOutput(c.control), c.output) << c.control;
}

// Event 101 makes the linked boxes available and event 110 takes them away. The box ticked under
// 101 must be cleared by the change, or its high bit would get into the new term; only channel bit
// 1 is left, hence 0x0002.
TEST_F(StationAlarmDialog, AnEventOutsideTheLinkedOnesClearsTheLinkedBoxes) {
  int panel = openEdit("");
  chooseEvent(panel, 101);
  EXPECT_EQ(val(panel, kAlarmEditEvent), 101);
  EXPECT_EQ(dimmed(panel, kAlarmEditLinked), 0);
  SetCtrlVal(panel, kAlarmEditLinked + 2, 1);
  chooseEvent(panel, 110);
  EXPECT_EQ(val(panel, kAlarmEditEvent), 110);
  int visible = 1;
  GetCtrlAttribute(panel, kAlarmEditEventList, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0) << "choosing closes the list";
  for (int k = 0; k < kAlarmEditLinkedCount; k++) {
    EXPECT_EQ(val(panel, kAlarmEditLinked + k), 0) << k;
    EXPECT_EQ(dimmed(panel, kAlarmEditLinked + k), 1) << k;
  }
  // Its term never carries the linked bits.
  SetCtrlVal(panel, kAlarmEditChannel + 1, 1);
  cvi_input_commit(panel, kAlarmEditAdd);
  cvi_test_run_until_idle();
  EXPECT_EQ(std::string(Property_GetOutputString()), " 0x6E:0x0002");
}

// A term is the event in hex and a mask built from the ticked boxes: bit 0 and bit 26 together
// give 0x04000001. Without a ticked channel no term is added. Each term brings its own leading
// blank, even in an empty field.
TEST_F(StationAlarmDialog, AddingATermAppendsItsDisplayForm) {
  int panel = openEdit("");
  chooseEvent(panel, 101);
  cvi_input_commit(panel, kAlarmEditAdd);  // no channel: nothing
  cvi_test_run_until_idle();
  EXPECT_EQ(field(panel, kAlarmEditOutput), "");
  SetCtrlVal(panel, kAlarmEditChannel + 0, 1);   // bit 0
  SetCtrlVal(panel, kAlarmEditLinked + 0, 1);    // bit 26
  cvi_input_commit(panel, kAlarmEditAdd);
  cvi_test_run_until_idle();
  EXPECT_EQ(field(panel, kAlarmEditOutput), " 0x65:0x04000001");
  EXPECT_EQ(std::string(Property_GetOutputString()), " 0x65:0x04000001");
  // A term that would reach 200 characters is dropped.
  std::string longText(184, 'x');
  // The term is 16 characters long with its blank. 184 + 16 = 200 is refused and leaves the text
  // unchanged, while 183 + 16 = 199 is accepted.
  SetCtrlVal(panel, kAlarmEditOutput, longText.c_str());
  cvi_input_commit(panel, kAlarmEditAdd);
  cvi_test_run_until_idle();
  EXPECT_EQ(field(panel, kAlarmEditOutput), longText);
  longText.pop_back();
  SetCtrlVal(panel, kAlarmEditOutput, longText.c_str());
  cvi_input_commit(panel, kAlarmEditAdd);
  cvi_test_run_until_idle();
  EXPECT_EQ(field(panel, kAlarmEditOutput), longText + " 0x65:0x04000001");
}

// The middle term covers positions 12 to 26, so the cursor may stand on its first character or
// inside it; 39 is the end of the text and still means the last term. Removing a middle term
// leaves one blank between its neighbours, whereas removing the first or the last leaves the blank
// beside it. An empty string stays empty.
TEST_F(StationAlarmDialog, DeletingRemovesTheTermAtTheCursor) {
  const struct {
    const char *terms;
    int cursor;
    const char *left;
  } cases[] = {
      {"0x55:0x0001 0x65:0x04000001 0x46:0x0002", 14, "0x55:0x0001 0x46:0x0002"},
      {"0x55:0x0001 0x65:0x04000001 0x46:0x0002", 12, "0x55:0x0001 0x46:0x0002"},
      {"0x55:0x0001 0x65:0x04000001 0x46:0x0002", 0, " 0x65:0x04000001 0x46:0x0002"},
      {"0x55:0x0001 0x65:0x04000001 0x46:0x0002", 39, "0x55:0x0001 0x65:0x04000001 "},
      {"", 0, ""},
  };
  for (const auto &c : cases) {
    int panel = openEdit(c.terms);
    setCursor(panel, c.cursor);
    cvi_input_commit(panel, kAlarmEditDelete);
    cvi_test_run_until_idle();
    EXPECT_EQ(field(panel, kAlarmEditOutput), c.left) << c.terms << " @" << c.cursor;
    EXPECT_EQ(std::string(Property_GetOutputString()), c.left);
    // Each round closes its popup, so the next one opens afresh on its own string.
    cvi_input_commit(panel, kAlarmEditOk);
    cvi_test_run_until_idle();
  }
}

// Position 16 lies in the second term, 0x65:0x04000801: event 101, with 0x0801 setting channels 0
// and 11 and bit 26 the first linked box. The selection then grows to the whole term, start 12 and
// length 15.
TEST_F(StationAlarmDialog, ClickingATermShowsItsEventAndChannels) {
  int panel = openEdit("0x55:0x0003 0x65:0x04000801");
  setCursor(panel, 16);
  cvi_input_post(panel, kAlarmEditOutput, EVENT_LEFT_CLICK, 295, 150);
  // The click alone does not refresh the controls; the clock must move on for the timer to fire.
  cvi_test_advance(1.0);  // the refresh timer fires once
  cvi_test_run_until_idle();
  EXPECT_EQ(val(panel, kAlarmEditEvent), 101);
  const int channels[kAlarmEditChannels] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (int bit = 0; bit < kAlarmEditChannels; bit++)
    EXPECT_EQ(val(panel, kAlarmEditChannel + bit), channels[bit]) << bit;
  EXPECT_EQ(val(panel, kAlarmEditLinked + 0), 1);
  EXPECT_EQ(dimmed(panel, kAlarmEditLinked + 0), 0);
  int start = 0, length = 0;
  GetCtrlAttribute(panel, kAlarmEditOutput, ATTR_TEXT_SELECTION_START, &start);
  GetCtrlAttribute(panel, kAlarmEditOutput, ATTR_TEXT_SELECTION_LENGTH, &length);
  EXPECT_EQ(start, 12);
  EXPECT_EQ(length, 15);
}

// The dialog's field follows each edit while the popup is open, so Cancel has to restore the
// string the popup started with, not just close it.
TEST_F(StationAlarmDialog, EditsShowInTheDialogAtOnceAndCancelPutsTheOldStringBack) {
  writeFile(alarmFile(), "Output O2 85C3\r\n");
  int panel = AlarmOptionConfiguration();
  ASSERT_GT(panel, 0);
  std::string whileOpen;
  // The steps are scheduled before the edit button is committed, so that they run while the popup
  // is up.
  cvi_test_at(0.1, [&] {
    int edit = cvi_test_find_panel("ALARMEDIT");
    ASSERT_GT(edit, 0);
    char title[256] = "";
    GetPanelAttribute(edit, ATTR_TITLE, title);
    EXPECT_STREQ(title, "Output 2 events");
    setCursor(edit, 0);
    cvi_input_commit(edit, kAlarmEditDelete);
  });
  cvi_test_at(0.3, [&] {
    // Read before Cancel is committed, since Cancel brings the old string back and would hide the
    // mirrored edit.
    whileOpen = field(panel, kAlarmOutputString + 2);
    cvi_input_commit(cvi_test_find_panel("ALARMEDIT"), kAlarmEditCancel);
  });
  cvi_input_commit(panel, kAlarmEditButton + 2);
  cvi_test_run_until_idle();
  EXPECT_EQ(whileOpen, "");
  EXPECT_EQ(field(panel, kAlarmOutputString + 2), "0x55:0x0003");
  // OK keeps the edit.
  cvi_test_at(0.1, [&] {
    int edit = cvi_test_find_panel("ALARMEDIT");
    // No event is chosen here, so the term uses the one the popup opened with, 0x55; channel 4
    // gives the mask 0x0010.
    SetCtrlVal(edit, kAlarmEditChannel + 4, 1);
    cvi_input_commit(edit, kAlarmEditAdd);
  });
  cvi_test_at(0.3, [&] { cvi_input_commit(cvi_test_find_panel("ALARMEDIT"), kAlarmEditOk); });
  cvi_input_commit(panel, kAlarmEditButton + 2);
  cvi_test_run_until_idle();
  EXPECT_EQ(field(panel, kAlarmOutputString + 2), "0x55:0x0003 0x55:0x0010");
}

// Each line gets fresh settings, so an empty text proves that this very line stored nothing. O8 is
// the first number past the end, and Ox must not pass for output 0.
TEST(StationAlarmFile, LinesNamingAnOutputOutsideZeroToSevenAreIgnored) {
  const char *lines[] = {"Output O9 1C1", "Output O-1 1C1", "Output O8 1C1", "INVERT O8",
                         "AutoReset O12 5", "Output Ox 1C1"};
  for (const char *line : lines) {
    AlarmSettings settings;
    AlarmFile_Read(line, &settings);
    EXPECT_EQ(AlarmFile_Text(settings), "") << line;
  }
}

}  // namespace
