// Allocation wrappers with the debug-mode warning, the progress-text dialog
// as the user sees it, the program's popups and its fatal end.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/custom_memory.h"
#include "shell/progress_text_dialog.h"
#include "shell/shell_popups.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

// Runs the allocation wrappers, the progress dialog, the popups and the program's end against a
// driver that records popups and can feed in clicks and key presses. A test sets up a command
// line, panel or message file, makes the calls, then reads the recorded popups or the panel's
// attributes back. The fatal end takes place in a forked child, whose findings reach the parent
// only through its exit status and a report file.
class Memory : public ShellTest {
 protected:
  // The pointer array dies when this returns, while the strings are literals and outlive it.
  void startWith(std::initializer_list<const char *> args) {
    std::vector<const char *> argv(args);
    StoreCommandLineParameters(static_cast<int>(argv.size()), argv.data());
  }
  // Counts over the recorded popups for both wrappers together, so the expected numbers in a test
  // add up from call to call.
  int sizeWarnings() const {
    int n = 0;
    for (const auto &p : cvi_test_popups())
      n += p.message == "Requested memory > 256MB" &&
           (p.title == "callocmy(): Size error" || p.title == "mallocmy(): Size error");
    return n;
  }
};

TEST_F(Memory, DebugModeWarnsAbove256MiBAndStillAllocates) {
  startWith({"velmora.exe", "/DebugCX2"});
  // 268435456 is 256 * 1024 * 1024, the largest size that passes without a warning.
  void *exact = callocmy(1, 268435456u);
  EXPECT_EQ(sizeWarnings(), 0) << "exactly 256 MiB";
  std::free(exact);

  // 2 * 134217729 is 268435458, two bytes over the limit, though neither factor exceeds it alone.
  void *over = callocmy(2, 134217729u);
  EXPECT_EQ(sizeWarnings(), 1);
  std::free(over);  // whatever the C library gave, NULL included

  // A check on the wrapped product would see 0 and stay silent, so the count reaching 2 shows that
  // the true product is compared.
  void *wrapped = callocmy(65536u, 65536u);  // 0 in 32 bits, 4 GiB in truth
  EXPECT_EQ(sizeWarnings(), 2);
  std::free(wrapped);

  void *plain = mallocmy(268435457u);
  // Asserted, not just expected: back() in the next line needs a list that is not empty.
  ASSERT_EQ(sizeWarnings(), 3);
  EXPECT_EQ(cvi_test_popups().back().title, "mallocmy(): Size error");
  std::free(plain);

  // The answer is kept for the run: the switch no longer matters.
  startWith({"velmora.exe"});
  std::free(callocmy(2, 134217729u));
  EXPECT_EQ(sizeWarnings(), 4);
}

// The same kinds of oversized request as above must pass silently without the switch. When both
// tests run in one process, the answer kept from the earlier one has to be dropped in between.
TEST_F(Memory, WithoutTheSwitchNothingShows) {
  startWith({"velmora.exe", "file.def"});
  std::free(callocmy(65536u, 65536u));
  std::free(mallocmy(4000000000u));
  EXPECT_EQ(sizeWarnings(), 0);
}

TEST(FreeNull, ClearsThePointer) {
  char *block = static_cast<char *>(std::malloc(16));
  // The wrapper takes the variable's address, since it must both free the block and write NULL
  // back into the caller's pointer.
  freeNULL(&block);
  EXPECT_EQ(block, nullptr);
  freeNULL(&block);  // a NULL variable is left alone
  EXPECT_EQ(block, nullptr);
}

class ProgressDialog : public ShellTest {
 protected:
  // The dialog hangs its record on the panel as callback data. Callers dereference the result at
  // once, so the panel must still exist.
  ProgressTextDialogData *record(int panel) {
    void *data = nullptr;
    GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
    return static_cast<ProgressTextDialogData *>(data);
  }
  // The start value -1 remains when the attribute cannot be read; the check after a discard relies
  // on this to see that the panel is gone.
  int attr(int panel, int attribute) {
    int v = -1;
    GetPanelAttribute(panel, attribute, &v);
    return v;
  }
};

TEST_F(ProgressDialog, HiddenUntilTheFirstUpdateThenTheModalPopup) {
  int panel = CreateProgressTextDialog("Reading", nullptr, 1, "Cancel");
  ASSERT_GT(panel, 0);
  EXPECT_EQ(attr(panel, ATTR_VISIBLE), 0);
  EXPECT_NE(GetActivePopup(), panel);
  EXPECT_EQ(UpdateProgressTextDialog(panel, "block 1 of 3", 1), 0);
  EXPECT_EQ(attr(panel, ATTR_VISIBLE), 1);
  EXPECT_EQ(GetActivePopup(), panel);
  char text[64] = "";
  GetCtrlVal(panel, record(panel)->textControl, text);
  EXPECT_STREQ(text, "block 1 of 3");
  EXPECT_EQ(DiscardProgressTextDialog(panel), 0);
  EXPECT_NE(GetActivePopup(), panel);
  EXPECT_EQ(attr(panel, ATTR_VISIBLE), -1) << "the panel is gone";
}

TEST_F(ProgressDialog, ACancelIsReportedExactlyOnce) {
  int panel = CreateProgressTextDialog("Reading", nullptr, 1, "Cancel");
  ASSERT_GT(panel, 0);
  // The first update brings the hidden dialog up, so the click and the key below meet a displayed
  // panel.
  UpdateProgressTextDialog(panel, "                        ", 1);
  const int button = record(panel)->cancelButton;
  ASSERT_GT(button, 0);

  cvi_input_commit(panel, button);  // one click
  // The update that returns 1 also uses up the request, so the next one returns 0 until there is a
  // new click or Esc.
  EXPECT_EQ(UpdateProgressTextDialog(panel, "step", 1), 1);
  EXPECT_EQ(UpdateProgressTextDialog(panel, "step", 1), 0);

  cvi_input_key(panel, VAL_ESC_VKEY);  // one Esc
  EXPECT_EQ(UpdateProgressTextDialog(panel, "step", 1), 1);
  EXPECT_EQ(UpdateProgressTextDialog(panel, "step", 1), 0);

  // Panel 0 stands for no dialog: both calls accept it and return 0.
  EXPECT_EQ(UpdateProgressTextDialog(0, "nothing", 1), 0);
  EXPECT_EQ(DiscardProgressTextDialog(0), 0);
  DiscardProgressTextDialog(panel);
}

TEST_F(ProgressDialog, SizesWithAndWithoutButton) {
  // The cast gives both list elements one type; with a bare nullptr beside "" the list's type
  // could not be deduced.
  for (const char *label : {static_cast<const char *>(nullptr), ""}) {
    int panel = CreateProgressTextDialog("No button", nullptr, 1, label);
    ASSERT_GT(panel, 0);
    ProgressTextDialogData *d = record(panel);
    EXPECT_EQ(d->cancelButton, 0);
    int top, left, height, width;
    GetCtrlBoundingRect(panel, d->textControl, &top, &left, &height, &width);
    EXPECT_EQ(attr(panel, ATTR_HEIGHT), height + 28);
    EXPECT_EQ(attr(panel, ATTR_WIDTH), 328);
    cvi_input_key(panel, VAL_ESC_VKEY);
    EXPECT_EQ(UpdateProgressTextDialog(panel, "x", 1), 0) << "no button, no cancel";
    DiscardProgressTextDialog(panel);
  }

  int panel = CreateProgressTextDialog("Button", "Please wait", 1, "Stop");
  ASSERT_GT(panel, 0);
  ProgressTextDialogData *d = record(panel);
  int top, left, textHeight, width, buttonHeight = 0, buttonWidth = 0, buttonTop = 0, buttonLeft = 0;
  GetCtrlBoundingRect(panel, d->textControl, &top, &left, &textHeight, &width);
  GetCtrlAttribute(panel, d->cancelButton, ATTR_HEIGHT, &buttonHeight);
  GetCtrlAttribute(panel, d->cancelButton, ATTR_WIDTH, &buttonWidth);
  GetCtrlAttribute(panel, d->cancelButton, ATTR_TOP, &buttonTop);
  GetCtrlAttribute(panel, d->cancelButton, ATTR_LEFT, &buttonLeft);
  EXPECT_EQ(buttonWidth, 70);
  EXPECT_EQ(buttonTop, textHeight + 48);
  // The button is centred: half the 328 width is 164, less half the button's 70, giving 129.
  EXPECT_EQ(buttonLeft, 164 - 35);
  // Top of the button at textHeight + 48, then its own height, then a margin of 14 below it.
  EXPECT_EQ(attr(panel, ATTR_HEIGHT), textHeight + 48 + 14 + buttonHeight);
  int shortcut = 0;
  GetCtrlAttribute(panel, d->cancelButton, ATTR_SHORTCUT_KEY, &shortcut);
  EXPECT_EQ(shortcut, VAL_ESC_VKEY);
  DiscardProgressTextDialog(panel);
}

class Popups : public ShellTest {};

TEST_F(Popups, TitlesFromTheMessageFile) {
  useMessages({"2.025\tFatal", "2.026\tOut of memory", "2.027\tInformation", "2.028\tError"});
  CorvanMessagePopup("all fine");
  CorvanErrorPopup("broken");
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Information");
  EXPECT_EQ(shown[0].message, "all fine");
  EXPECT_EQ(shown[1].title, "Error");
  EXPECT_GT(getcurrentPlatform(), 0);
}

static std::string g_exitReport;
// An exit handler takes no arguments, hence the global path. It runs in the child, whose popup
// list the parent cannot see, and writes that list to the file.
static void report_at_exit() {
  std::ofstream out(g_exitReport);
  for (const auto &p : cvi_test_popups()) out << p.title << "|" << p.message << "\n";
  out << "exit handler ran\n";
}

TEST_F(Popups, TerminateProgramEndsWithAFailureStatusAfterItsMessage) {
  useMessages({"2.025\tFatal error", "2.026\t" + std::string(300, 'm')});
  g_exitReport = file("exit.txt");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atexit(report_at_exit);
    // This call must not return, or the child would run on into the parent's checks below.
    Terminate_Program(17);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WEXITSTATUS means something only after a normal exit, so a death by signal has to be ruled out
  // first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  // Of the 300 letters 99 arrive, the hundredth place being the terminator. The last line proves
  // that exit handlers ran, which _exit or abort would have skipped.
  EXPECT_EQ(readFile(g_exitReport), "Fatal error|" + std::string(99, 'm') + "\nexit handler ran\n")
      << "message 2.026 in its 100-character buffer";
}

TEST_F(Popups, CursorPositionsLowerFirst) {
  int panel = NewPanel(0, "graph", 0, 0, 300, 400);
  int graph = NewCtrl(panel, CTRL_GRAPH, "g", 0, 0);
  ASSERT_GT(graph, 0);
  SetCtrlAttribute(panel, graph, ATTR_NUM_CURSORS, 2);
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.0, 10.0);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 10.0);
  // Free-form cursors stay where they are put, so no plot is needed for them to snap to.
  for (int c : {1, 2}) SetCursorAttribute(panel, graph, c, ATTR_CURSOR_MODE, VAL_FREE_FORM);
  // Cursor 1 gets the larger x but the smaller y, so an answer sorted by cursor number or by y
  // would come out the wrong way round.
  ASSERT_EQ(SetGraphCursor(panel, graph, 1, 7.5, 1.0), 0);
  ASSERT_EQ(SetGraphCursor(panel, graph, 2, 2.0, 9.0), 0);
  double lower = 0, upper = 0;
  EXPECT_EQ(Get_Panel_Cursor_Pos(&lower, &upper, panel, graph), 0);
  EXPECT_EQ(lower, 2.0);
  EXPECT_EQ(upper, 7.5);
}
