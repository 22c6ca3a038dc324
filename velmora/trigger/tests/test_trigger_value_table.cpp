// The trigger value-table window of "trigausw.uir": the headers against the
// Python-formatted lines from the installed texts, the copied table lines
// with the export decimal conversion, the refresh, the cascade, the menu
// dimmer and select all, and the saved and printed text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_render.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/info_buffer.h"
#include "evaluation/tests/eval_buffer.h"
#include "graph/table_operations.h"
#include "program_services.h"
#include "shell/custom_numbers.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/printlst.h"
#include "shell/program_type.h"
#include "trigger/trigger_value_table.h"
#include "trigger_test.h"
#include "views/event_table_text.h"

namespace {

// Opens the value-table window through its callbacks on a hand-made record and reads back what the
// text box shows, saves or prints. The fixture fills an info buffer with named entries of
// fixed-size text lines, open() commits trigtabelle, and text() or shown() fetch the result. The
// measuring system flag, the export decimal option and the message texts are global and act when a
// window is filled, so a test sets them before open(). The last two tests drive the save and
// select-all handlers of the event-table window, which work on table cells instead of a text box.
enum { kLineSize = 260 };

// The header that Python formats from the installed message texts.
std::string python_header(const char *form, int system) {
  // Runs a separate script on the installed message file, so the expected header does not come
  // from the code under test. The form is "new" for a freshly opened window or "refresh" for a
  // rewritten one. If the process cannot be started the result is empty.
  const std::string command = "python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/value_table_header.py") +
                              " " + shell_quote(std::string(VELMORA_SOURCE_DIR) + "/message/msg_usa.txt") + " " +
                              form + " " + std::to_string(system);
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char chunk[1024];
  // Appends by the count read, since chunk is not zero-terminated.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
  // A script that fails is reported here with its command, before the header comparison goes wrong
  // for a less obvious reason.
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

class ValueTableTest : public TriggerTest {
 protected:
  void SetUp() override {
    TriggerTest::SetUp();
    installBuiltMessages();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    TriggerValueTable_RegisterCallbacks();
    // With all options off the window shows decimal commas, which most expected texts here rely
    // on.
    set_excel_convertstate(0, 0, 0);
    messystemflag = 0;
    info_ = evalfix::new_buffer();
    // The record must be of a kind that trigtabelle can prepare; with kind 7 it returns -1 and
    // opens nothing.
    info_->file_type_kind = 12;
    evalfix::name_entry(info_.get(), 0, "Time", "#[s]#0#");
  }
  // Puts the global flags back so that the next test does not inherit a second voltage system or
  // the export option.
  void TearDown() override {
    MainWindow_ResetForTests();
    messystemflag = 0;
    set_excel_convertstate(0, 0, 0);
    TriggerTest::TearDown();
  }
  // An entry of 260-byte text lines.
  void lines(const char *name, const std::vector<std::string> &texts) {
    // Appends behind the existing entries, so the order of calls decides the index; Time already
    // holds index 0.
    const int e = info_->entry_count;
    evalfix::name_entry(info_.get(), e, name, "");
    for (size_t s = 0; s < texts.size(); s++) {
      std::vector<char> line(kLineSize, '\0');
      // Texts longer than 259 characters are cut, which keeps the terminating zero inside the
      // line.
      std::snprintf(line.data(), line.size(), "%s", texts[s].c_str());
      evalfix::set_slot<char>(info_.get(), e, static_cast<int>(s), line, 1, kLineSize);
    }
  }
  // Fills the entries with decimal points, as the window is expected to do the conversion. The
  // totals are added even for two systems, so a test can show that the window leaves them out. The
  // verkettet2 lines carry no label because they continue the verkettet lines.
  void threePhaseTable(bool secondSystem) {
    lines("tabelle                   ", {"L1          230.00          5.00", "L2          231.50          6.00",
                                         "L3          229.25          7.00", "L4             ---           ---"});
    lines("tabelle_gesamt                   ", {"Total L1-L3              3450.5        120.25"});
    lines("verkettet                        ", {"L12         398.37", "L23         399.10", "L31         397.00"});
    if (secondSystem) lines("verkettet2                       ", {"        100.5", "        101.5", "        102.5"});
  }
  // Commits the table button and returns the new window's handle, which has to be fetched
  // separately because trigtabelle returns only a status.
  int open() {
    // A window closed earlier (by another test too) gives its handle back
    // for reuse: only a window still open must differ from the new one.
    const int before = TriggerValueTable_LastPanel();
    int visible = 0;
    // A discarded panel answers an attribute query with a negative value, so this tells a live
    // handle from a stale one.
    const bool beforeOpen = before > 0 && GetPanelAttribute(before, ATTR_VISIBLE, &visible) >= 0;
    EXPECT_EQ(trigtabelle(0, 15, EVENT_COMMIT, info_.get(), 0, 0), 0);
    const int window = TriggerValueTable_LastPanel();
    EXPECT_GT(window, 0);
    if (beforeOpen) { EXPECT_NE(window, before) << "a new window"; }
    return window;
  }
  static std::string text(int panel) {
    int length = 0;
    GetCtrlAttribute(panel, kTableTextBox, ATTR_STRING_TEXT_LENGTH, &length);
    // One character more than the reported length leaves room for the terminating zero, which the
    // resize below removes again.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    GetCtrlVal(panel, kTableTextBox, &out[0]);
    out.resize(std::strlen(out.c_str()));
    return out;
  }
  // Blank lines inside the text are kept as empty strings, but the final newline adds no element.
  // A full three-phase table therefore gives 10 lines: header, 4 rows, totals, separator and 3
  // line-to-line values.
  static std::vector<std::string> shown(int panel) {
    std::istringstream in(text(panel));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  static int attribute(int panel, int attr) {
    int v = 0;
    GetPanelAttribute(panel, attr, &v);
    return v;
  }
  evalfix::BufferPtr info_;
};

TEST_F(ValueTableTest, ThreePhaseWindowShowsHeaderLinesTotalsAndLineToLine) {
  threePhaseTable(false);
  const int window = open();
  ASSERT_GT(window, 0);
  const std::string header = python_header("new", 0);
  ASSERT_FALSE(header.empty());
  // The points of the stored lines appear as commas, and one empty line separates the totals from
  // the line-to-line values.
  const std::string expected = header + "L1          230,00          5,00\nL2          231,50          6,00\n"
                               "L3          229,25          7,00\nL4             ---           ---\n"
                               "Total L1-L3              3450,5        120,25\n\n"
                               "L12         398,37\nL23         399,10\nL31         397,00\n";
  EXPECT_EQ(text(window), expected);
  char constant[64] = "";
  GetPanelAttribute(window, ATTR_CONSTANT_NAME, constant);
  EXPECT_STREQ(constant, "TABELLE");
}

TEST_F(ValueTableTest, ExcelOptionKeepsPointsAndTheHeaderIsNeverConverted) {
  threePhaseTable(false);
  set_excel_convertstate(1, 0, 0);
  // The lines are read before the option is switched off again below, so they show the state at
  // opening.
  const std::vector<std::string> excel = shown(open());
  ASSERT_EQ(excel.size(), 10u);
  EXPECT_EQ(excel[1], "L1          230.00          5.00");
  // A header text with a point keeps it with the option off.
  set_excel_convertstate(0, 0, 0);
  // Puts a point into two header texts on purpose: were the header converted like the table lines,
  // "U.rms" would come out as "U,rms".
  useMessages({"11.004\tU.rms", "11.003\tI.rms"});
  Messages_ResetForTests();
  const std::vector<std::string> plain = shown(open());
  ASSERT_EQ(plain.size(), 10u);
  EXPECT_NE(plain[0].find("U.rms[V]"), std::string::npos) << plain[0];
  EXPECT_NE(plain[0].find("I.rms[A]"), std::string::npos) << plain[0];
  EXPECT_EQ(plain[1], "L1          230,00          5,00");
}

TEST_F(ValueTableTest, TwoVoltageSystemsJoinLineToLineAndHaveNoTotals) {
  messystemflag = 1;
  threePhaseTable(true);
  const int window = open();
  // Each line-to-line row is the verkettet line followed directly by the verkettet2 line: "L12
  // 398.37" and "        100.5" become one row with two values. The totals line is missing
  // although the record has one.
  const std::string expected = python_header("new", 1) +
                               "L1          230,00          5,00\nL2          231,50          6,00\n"
                               "L3          229,25          7,00\nL4             ---           ---\n\n"
                               "L12         398,37        100,5\nL23         399,10        101,5\n"
                               "L31         397,00        102,5\n";
  EXPECT_EQ(text(window), expected);
}

TEST_F(ValueTableTest, RefreshRewritesWithTheFixedBlankHeader) {
  for (int system : {0, 3}) {
    messystemflag = system;
    // A fresh buffer for each round, because lines() only appends and the tables of the first
    // round would otherwise remain beside the new ones.
    info_ = evalfix::new_buffer();
    evalfix::name_entry(info_.get(), 0, "Time", "#[s]#0#");
    info_->file_type_kind = 12;
    threePhaseTable(system == 3);
    const int window = open();
    const std::string opened = shown(window)[0];
    // An extra line at the end shows whether the refresh clears the box; if it stayed, the line
    // count and the last line below would both be wrong.
    InsertTextBoxLine(window, kTableTextBox, -1, "left over");
    ASSERT_EQ(refreshtabelle(window, info_.get()), 0);
    const std::vector<std::string> now = shown(window);
    std::string refreshed = python_header("refresh", system);
    // The script's header ends in a newline, while the lines from shown() do not.
    refreshed.pop_back();
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(now[0], refreshed) << system;
    EXPECT_NE(now[0], opened) << "the two headers differ";
    // Two systems have no totals line, so one line fewer than the 10 of a three-phase table.
    EXPECT_EQ(now.size(), system == 3 ? 9u : 10u) << text(window);
    EXPECT_EQ(now.back(), system == 3 ? "L31         397,00        102,5" : "L31         397,00");
  }
  // Without a valid panel the refresh reports an error.
  EXPECT_EQ(refreshtabelle(0, info_.get()), -1);
}

TEST_F(ValueTableTest, MissingEntriesGiveEmptyLinesNotAFault) {
  // Only a table and line-to-line entry with fewer slots than lines.
  lines("tabelle                   ", {"L1 1.5"});
  // Here verkettet directly follows tabelle, at the index where threePhaseTable() puts the totals.
  // Its value must still appear in the line-to-line block, so the entries cannot be located by a
  // fixed index.
  lines("verkettet                        ", {"L12 2.5"});
  const std::vector<std::string> got = shown(open());
  // The layout keeps its full height: row 1 and three empty rows, an empty totals line, the
  // separator, then L12 and two empty lines.
  const std::vector<std::string> want = {"L1 1,5", "", "", "", "", "", "L12 2,5", "", ""};
  // The additional line is the header.
  ASSERT_EQ(got.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(got[i + 1], want[i]) << i;
}

TEST_F(ValueTableTest, TheOscilloscopePanelReachesTheWindowByRole) {
  threePhaseTable(false);
  for (int evaluation : {7, 14}) {
    // A window closed earlier (by another test too) gives its handle back
    // for reuse: only a window still open must differ from the new one.
    const int before = TriggerValueTable_LastPanel();
    int visible = 0;
    const bool beforeOpen = before > 0 && GetPanelAttribute(before, ATTR_VISIBLE, &visible) >= 0;
    // Passes the callback by name with the same control, event and record as open(), for both
    // evaluation numbers.
    EXPECT_EQ(EvalForward_Ctrl(evaluation, "trigtabelle", 0, 15, EVENT_COMMIT, info_.get()), 0);
    const int window = TriggerValueTable_LastPanel();
    EXPECT_GT(window, 0) << evaluation;
    if (beforeOpen) { EXPECT_NE(window, before) << evaluation; }
  }
}

TEST_F(ValueTableTest, ARecordThatCannotBePreparedOpensNoWindow) {
  threePhaseTable(false);
  info_->file_type_kind = 7;
  const int before = TriggerValueTable_LastPanel();
  EXPECT_EQ(trigtabelle(0, 15, EVENT_COMMIT, info_.get(), 0, 0), -1);
  // A failed open must not replace the remembered handle, which callers use to find the latest
  // window.
  EXPECT_EQ(TriggerValueTable_LastPanel(), before);
  EXPECT_EQ(cvi_test_find_panel("TABELLE"), 0);
  // The record is still the unusable one, so a result of 0 shows that other events return before
  // the record is looked at.
  EXPECT_EQ(trigtabelle(0, 15, EVENT_LEFT_CLICK, info_.get(), 0, 0), 0) << "only a commit opens";
}

TEST_F(ValueTableTest, WindowsCascadeByTwentyPixelsAndCloseWithTheButton) {
  threePhaseTable(false);
  ASSERT_EQ(DiplayMainPanel(), 0);
  Velmora_RegisterServices();  // the graph display's cascade, as the program has it
  // All three stay open, since each new position is derived from the window before it.
  const int first = open(), second = open(), third = open();
  EXPECT_EQ(attribute(second, ATTR_TOP) - attribute(first, ATTR_TOP), 20);
  EXPECT_EQ(attribute(second, ATTR_LEFT) - attribute(first, ATTR_LEFT), 20);
  EXPECT_EQ(attribute(third, ATTR_TOP) - attribute(second, ATTR_TOP), 20);
  EXPECT_EQ(attribute(third, ATTR_LEFT) - attribute(second, ATTR_LEFT), 20);
  // Read before closing, because a discarded panel no longer answers attribute queries.
  const int thirdTop = attribute(third, ATTR_TOP), thirdLeft = attribute(third, ATTR_LEFT);
  cvi_input_commit(third, kTableCloseButton);
  // The commit is only an input event; the close callback has run once the event queue is empty.
  cvi_test_run_until_idle();
  int visible = 0;
  EXPECT_LT(GetPanelAttribute(third, ATTR_VISIBLE, &visible), 0) << "discarded";
  // The next one opens where the closed one was kept, not 20 pixels from
  // its stale handle.
  const int fourth = open();
  EXPECT_EQ(attribute(fourth, ATTR_TOP), thirdTop);
  EXPECT_EQ(attribute(fourth, ATTR_LEFT), thirdLeft);
}

TEST_F(ValueTableTest, LayoutFollowsThePanelSize) {
  threePhaseTable(false);
  const int window = open();
  SetPanelAttribute(window, ATTR_WIDTH, 700);
  SetPanelAttribute(window, ATTR_HEIGHT, 500);
  // The handler is called directly with the size event, so the test does not depend on when a
  // resize is delivered.
  frmTriggerAuswAsciiTabelle(window, EVENT_PANEL_SIZE, nullptr, 0, 0);
  int menu = 0, boxTop = 0, boxHeight = 0, boxWidth = 0, buttonTop = 0, buttonLeft = 0, buttonWidth = 0,
      buttonHeight = 0;
  GetPanelAttribute(window, ATTR_MENU_HEIGHT, &menu);
  GetCtrlAttribute(window, kTableTextBox, ATTR_TOP, &boxTop);
  GetCtrlAttribute(window, kTableTextBox, ATTR_HEIGHT, &boxHeight);
  GetCtrlAttribute(window, kTableTextBox, ATTR_WIDTH, &boxWidth);
  GetCtrlAttribute(window, kTableCloseButton, ATTR_TOP, &buttonTop);
  GetCtrlAttribute(window, kTableCloseButton, ATTR_LEFT, &buttonLeft);
  GetCtrlAttribute(window, kTableCloseButton, ATTR_WIDTH, &buttonWidth);
  GetCtrlAttribute(window, kTableCloseButton, ATTR_HEIGHT, &buttonHeight);
  EXPECT_EQ(boxTop, menu);
  EXPECT_EQ(boxWidth, 700);
  // The 20 pixels are a gap of 10 between box and button and a margin of 10 below. The button
  // therefore ends at 490 of 500, just as its right edge ends at 690 of 700.
  EXPECT_EQ(boxHeight, 500 - menu - buttonHeight - 20);
  EXPECT_EQ(buttonTop, boxTop + boxHeight + 10);
  EXPECT_EQ(buttonLeft + buttonWidth, 690);
  // The layout must fit the controls to the panel and leave the panel's own height alone.
  EXPECT_EQ(attribute(window, ATTR_HEIGHT), 500);
}

TEST_F(ValueTableTest, CopyIsDimmedUntilTextIsSelected) {
  threePhaseTable(false);
  const int window = open();
  const int menuBar = GetPanelMenuBar(window);
  ASSERT_GT(menuBar, 0);
  // Reads the state from the menu bar on each call, so the same check works before and after the
  // selection.
  auto dimmed = [&] {
    int d = 0;
    GetMenuBarAttribute(menuBar, kTableItemTwelve, ATTR_DIMMED, &d);
    return d;
  };
  // The dimming is recomputed by this call and not by the selection itself, so it is repeated
  // after select all.
  dimm_trig(menuBar, window);
  EXPECT_EQ(dimmed(), 1);
  cvi_input_menu_pick(menuBar, kTableItemSelectAll);
  cvi_test_run_until_idle();
  int start = -1, length = 0;
  GetCtrlAttribute(window, kTableTextBox, ATTR_TEXT_SELECTION_START, &start);
  GetCtrlAttribute(window, kTableTextBox, ATTR_TEXT_SELECTION_LENGTH, &length);
  EXPECT_EQ(start, 0);
  EXPECT_GT(length, 0);
  dimm_trig(menuBar, window);
  EXPECT_EQ(dimmed(), 0);
}

TEST_F(ValueTableTest, SaveWritesTheWholeTextAlsoWithLongLines) {
  threePhaseTable(false);
  const int window = open();
  // At 400 characters this line is longer than the 260 bytes of a record line, so a save that
  // copied through a buffer of that size would lose its end.
  InsertTextBoxLine(window, kTableTextBox, -1, std::string(400, 'x').c_str());
  const std::string path = file("table.txt");
  // The answer has to be queued before the save, which asks for the file name while it runs.
  cvi_test_queue_popup_answer(1, path.c_str());
  saveprint(GetPanelMenuBar(window), kTableItemSave, nullptr, window);
  // Binary mode, so that line ends are compared exactly as they were written.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, text(window));
  EXPECT_NE(bytes.find(std::string(400, 'x') + "\n"), std::string::npos);

  // Cancelled, a folder that does not exist, or the help pointer: no file.
  const std::string cancelled = file("cancelled.txt");
  cvi_test_queue_popup_answer(0, cancelled.c_str());
  saveprint(GetPanelMenuBar(window), kTableItemSave, nullptr, window);
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  const std::string nowhere = file("no/such/folder/table.txt");
  cvi_test_queue_popup_answer(1, nowhere.c_str());
  saveprint(GetPanelMenuBar(window), kTableItemSave, nullptr, window);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  const std::string help = file("help.txt");
  SetMouseCursor(16);
  cvi_test_queue_popup_answer(1, help.c_str());
  saveprint(GetPanelMenuBar(window), kTableItemSave, nullptr, window);
  // The pointer shape is global and would turn later menu picks into help requests.
  SetMouseCursor(0);
  EXPECT_FALSE(std::filesystem::exists(help)) << "the help pointer only names the item";
  // An answer that no dialog has taken would otherwise be used by the next popup of a later test.
  cvi_test_clear_popups();
}

TEST_F(ValueTableTest, PrintGoesThroughThePrintDialogToAPdfAndLeavesNoTemporaryFile) {
  // Printer profile, print folder and temporary folder all point to test locations, so the test
  // needs no real printer and can look at every file produced.
  setenv("PQ_PRINTER_PROFILE", pq_joined_path(SHELL_TEST_DIR, "/print/printers.ini"), 1);
  const std::string printDir = file("print");
  cvi_set_print_dir(printDir.c_str());
  SetPrintAttribute(ATTR_PRINTER_NAME, "PDF");
  const std::string temp = file("tmp");
  // Starts as an empty folder of its own, so anything found in it later must come from the print
  // job.
  std::filesystem::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  threePhaseTable(false);
  const int window = open();
  saveprint(GetPanelMenuBar(window), kTableItemPrint, nullptr, window);
  // The handler returns while the print dialog is still open, so the text file must outlive the
  // call and may be removed only after printing.
  EXPECT_FALSE(std::filesystem::is_empty(temp)) << "the file waits for the dialog";
  const int dialog = cvi_test_find_panel("PRINTDLG");
  ASSERT_GT(dialog, 0);
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  std::vector<std::string> pdfs;
  for (const auto &e : std::filesystem::directory_iterator(printDir)) pdfs.push_back(e.path().string());
  ASSERT_EQ(pdfs.size(), 1u);
  // Turns the PDF back into text on standard output; the layout option keeps the columns in place.
  FILE *p = popen(("pdftotext -layout '" + pdfs[0] + "' -").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string printed;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) printed.append(chunk, n);
  pclose(p);
  // The header's columns as far as the page is wide.
  for (const char *word : {"Voltage[V]", "Current[A]", "P[W]", "Q[VAr]"})
    EXPECT_NE(printed.find(word), std::string::npos) << word << " in " << printed;
  // The printout has the converted decimals, the same as the window.
  EXPECT_NE(printed.find("230,00"), std::string::npos) << printed;
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the temporary file is gone";
  unsetenv("TMPDIR");
  unsetenv("PQ_PRINTER_PROFILE");
  cvi_set_print_dir(nullptr);
}

// An event-table window: save writes the event-table text of form 0 as it
// stands; select all selects every cell from the first.
TEST_F(ValueTableTest, EventTableSavesItsFixedWidthTextAndSelectsEveryCell) {
  const int panel = NewPanel(0, "ER_TABLE", 0, 0, 300, 600);
  const int table = NewCtrl(panel, CTRL_TABLE, "", 0, 0);
  // The handlers find the table by this fixed control number, so the control created here must
  // happen to receive it.
  ASSERT_EQ(table, get_table_control_val());
  const std::vector<std::vector<std::string>> rows = {{" Dip ", "L1", "12.03.2024 10:00:00.120", "115.0 V", "0.100 s", ""},
                                                      {"Swell", "L2", "12.03.2024 10:05:00.000", "264.5 V", "0.200 s", "*"}};
  InsertTableColumns(panel, table, -1, 6, VAL_CELL_STRING);
  InsertTableRows(panel, table, -1, 2, VAL_CELL_STRING);
  // Cells are addressed as column, row and count from 1: rows[1][5], the "*", goes to point (6,
  // 2).
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t c = 0; c < 6; c++)
      SetTableCellVal(panel, table, MakePoint(static_cast<int>(c) + 1, static_cast<int>(r) + 1), rows[r][c].c_str());
  char *expected = nullptr;
  // The expected text comes from the export formatter itself, so this test checks that saving
  // leaves it unchanged and not how it is laid out. The buffer belongs to the caller and is freed
  // after copying.
  const int length = EreignisTabelleFuerExportVorbereiten(kEventTableTextFixed, &expected, panel);
  ASSERT_GT(length, 0);
  const std::string want(expected, static_cast<size_t>(length));
  std::free(expected);

  const std::string path = file("events.txt");
  cvi_test_queue_popup_answer(1, path.c_str());
  saveprintereig(0, kTableItemSave, nullptr, panel);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, want);
  EXPECT_NE(bytes.find("\r\nSwell"), std::string::npos) << "fixed-width rows with CR LF: " << bytes;

  selectcbereig(0, kTableItemSelectAll, nullptr, panel);
  Rect selection = {};
  GetTableSelection(panel, table, &selection);
  EXPECT_EQ(selection.top, 1);
  EXPECT_EQ(selection.left, 1);
  // The selection is given as a size and not as a last cell: 2 rows by 6 columns starting at (1,
  // 1).
  EXPECT_EQ(selection.height, 2);
  EXPECT_EQ(selection.width, 6);
  Point active = {};
  GetActiveTableCell(panel, table, &active);
  EXPECT_EQ(active.x, 1);
  EXPECT_EQ(active.y, 1);
  // The table must also become the active control, not only hold the selection.
  EXPECT_EQ(GetActiveCtrl(panel), table);
  DiscardPanel(panel);
}

TEST_F(ValueTableTest, TheEventTableWindowsMenuSavesSelectsAndExports) {
  Velmora_RegisterServices();  // the export item reaches the export as in the program
  // The callbacks are registered before the panel and menu bar are loaded, as loading links the
  // callback names in the resource to functions.
  Table_RegisterCallbacks();
  TriggerValueTable_RegisterCallbacks();
  const int panel = LoadPanel(0, "table_.uir", 1);
  ASSERT_GT(panel, 0);
  const int bar = LoadMenuBar(panel, "table_.uir", 1);
  ASSERT_GT(bar, 0);
  const int table = get_table_control_val();
  const std::vector<std::vector<std::string>> rows = {{"Dip", "L1", "12.03.2024 10:00:00.120", "115.0 V", "0.100 s", ""},
                                                      {"Swell", "L3", "12.03.2024 10:05:00.000", "264.5 V", "0.200 s", "*"},
                                                      {"Dip", "L2", "12.03.2024 10:07:00.000", "20.0 V", "3.000 s", ""}};
  int columns = 0;
  GetNumTableColumns(panel, table, &columns);
  // The loaded table may already have columns, so only the missing ones are added: with 4 present,
  // 2 more.
  if (columns < 6) InsertTableColumns(panel, table, -1, 6 - columns, VAL_CELL_STRING);
  InsertTableRows(panel, table, -1, static_cast<int>(rows.size()), VAL_CELL_STRING);
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t c = 0; c < 6; c++)
      SetTableCellVal(panel, table, MakePoint(static_cast<int>(c) + 1, static_cast<int>(r) + 1), rows[r][c].c_str());
  char *text = nullptr;
  const int length = EreignisTabelleFuerExportVorbereiten(kEventTableTextFixed, &text, panel);
  ASSERT_GT(length, 0);
  const std::string want(text, static_cast<size_t>(length));
  std::free(text);

  // Save (item 4) writes the fixed-width text byte for byte.
  const std::string path = file("menu_events.txt");
  // Unlike the direct call in the test before, the save is reached through the menu, which also
  // checks that the item is linked to its handler.
  cvi_test_queue_popup_answer(1, path.c_str());
  cvi_input_menu_pick(bar, kTableItemSave);
  cvi_test_run_until_idle();
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), want);

  // Select all (item 11) takes every row and column.
  cvi_input_menu_pick(bar, kTableItemSelectAll);
  cvi_test_run_until_idle();
  Rect selection = {};
  GetTableSelection(panel, table, &selection);
  EXPECT_EQ(selection.top, 1);
  EXPECT_EQ(selection.left, 1);
  EXPECT_EQ(selection.height, 3);
  EXPECT_EQ(selection.width, 6);

  // The export items reach the export: HTML answers that it is not there.
  cvi_test_clear_popups();
  cvi_input_menu_pick(bar, kTableItemHtml);
  cvi_test_run_until_idle();
  const std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "HTML");
  EXPECT_EQ(shown[0].message, "Function not available!");
  DiscardPanel(panel);
}

}  // namespace
