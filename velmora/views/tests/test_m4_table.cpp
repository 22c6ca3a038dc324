// The feeder result table on its own window of "table_.uir": the lines of
// line sums and totals, the windows a new-window request opens, the rows
// kept for the online refresh and the saved text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/m4_sums.h"
#include "graph_prep_fixture.h"
#include "shell/printlst.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"
#include "views/m4_front_end.h"
#include "views/m4_table.h"

namespace {

// Drives the result table the way the program does, by firing its callbacks on real panels and
// comparing the text they leave in control 4. A test fills a buffer through entry(), picks an
// entry and commits it through add(), then reads the result back with lines(). On the table panel,
// control 2 asks for a new window and control 3 for appending. The open panel, the kept rows and
// the sum selection are globals that outlive a fixture, so TearDown resets them for the next test.
class M4TableTest : public GraphPrepTest {
 protected:
  void SetUp() override {
    GraphPrepTest::SetUp();
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    M4FrontEnd_Register();
    buffer_ = evalfix::new_buffer();
    entry(0, "Time", "#[]#0#", 0, 10, {{0}});
    // Evaluation type 1 holds mean squares, one slot per phase: 100, 4 and 9 stand for 10, 2 and 3
    // A.
    entry(1, "I rms 1N Abgang 1", "39009#[A]#1#", 200, 1, {{100}, {4}, {9}});
    entry(2, "I rms 1N Abgang 2", "39009#[A]#1#", 200, 1, {{400}, {16}, {25}});
    // With type 10 the value is shown as stored. A root taken by mistake would show 2,500 instead
    // of 6,250.
    entry(3, "I rms 3N Abgang 1", "39043#[A]#1#", 200, 10, {{6.25f}});
    entry(4, "I rms Line NoName", "39058#[A]#1#", 200, 10, {{0}, {0}, {0}});
    entry(5, "W rms 1N Abgang 1", "39039#[Wh]#1#", 600, 16, {{1}, {2}, {3}});
  }
  void TearDown() override {
    for (int p : {m4_table_panel}) DiscardPanel(p);
    m4_table_panel = m4_table_open = 0;
    M4Table_ForgetRows();
    for (int &flag : m4_sum_selection) flag = 0;
    GraphPrepTest::TearDown();
  }
  void entry(int e, const char *name, const char *info, int yUnit, int evalType,
             const std::vector<std::vector<float>> &slots) {
    InfoBufferEntry &x = evalfix::name_entry(buffer_.get(), e, name, info);
    x.y_unit = yUnit;
    x.eval_type = static_cast<int16_t>(evalType);
    for (size_t s = 0; s < slots.size(); s++) evalfix::set_slot<float>(buffer_.get(), e, static_cast<int>(s), slots[s]);
  }
  void add(int e) {
    // The callback takes its entry from this global, so it must be set before the call.
    m4_selected_entry[0] = static_cast<uint16_t>(e);
    M4_Tabelle(0, 22, EVENT_COMMIT, buffer_.get(), 0, 0);
  }
  std::string text(int panel) const {
    int length = 0;
    GetCtrlAttribute(panel, 4, ATTR_STRING_TEXT_LENGTH, &length);
    // One byte more than the text length leaves room for the terminating NUL, which the resize
    // below cuts off again.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    GetCtrlVal(panel, 4, &out[0]);
    out.resize(std::strlen(out.c_str()));
    return out;
  }
  std::vector<std::string> lines(int panel) const {
    std::istringstream in(text(panel));
    std::vector<std::string> out;
    // getline yields no extra element for a final newline, so the size is the number of lines,
    // header included.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(M4TableTest, AnOfflineLineCurrentSumIsThePlainSum) {
  int flags[12] = {0, 1, 1};
  Summe_actual(buffer_.get(), flags);
  add(4);
  ASSERT_GT(m4_table_open, 0);
  const std::vector<std::string> shown = lines(m4_table_panel);
  ASSERT_EQ(shown.size(), 4u) << text(m4_table_panel);
  // The roots are added, not the squares: sqrt(100) + sqrt(400) = 10 + 20 = 30, and for the next
  // phase 2 + 4 = 6.
  EXPECT_NE(shown[1].find("30,000"), std::string::npos) << shown[1];
  // Flags 1 and 2 were set, so the feeder numbers shown are one higher than the flag indices.
  EXPECT_NE(shown[1].find("(2 3)"), std::string::npos) << "the definition feeders of the sum: " << shown[1];
  EXPECT_NE(shown[2].find("6,000"), std::string::npos) << shown[2];

  // With the Excel conversion the decimal point stays.
  set_excel_convertstate(1, 0, 0);
  add(4);
  const std::vector<std::string> excel = lines(m4_table_panel);
  // Put back before the assertions, because a failing ASSERT returns at once and would leave the
  // conversion on for later tests.
  set_excel_convertstate(0, 0, 0);
  ASSERT_EQ(excel.size(), 4u);
  EXPECT_NE(excel[1].find("30.000"), std::string::npos) << excel[1];
}

TEST_F(M4TableTest, ThreePhaseCurrentsArePlainWithoutPhaseAndEnergiesAddNothing) {
  add(3);
  // The toggle sits on the table panel, which exists only after the first add.
  SetCtrlVal(m4_table_panel, 3, 1);  // append
  add(5);
  const std::vector<std::string> shown = lines(m4_table_panel);
  ASSERT_EQ(shown.size(), 2u) << text(m4_table_panel);
  EXPECT_NE(shown[1].find("6,250"), std::string::npos) << "no root: " << shown[1];
  EXPECT_EQ(shown[1].substr(43, 14), std::string(14, ' ')) << "empty phase column: " << shown[1];
  EXPECT_EQ(m4_table_row_count, 2) << "the energy row is kept though it shows nothing";
}

TEST_F(M4TableTest, AppendOffKeepsOnlyTheNewRowAndRowsPast498AreNotKept) {
  add(1);
  SetCtrlVal(m4_table_panel, 3, 1);
  add(2);
  EXPECT_EQ(m4_table_row_count, 2);
  SetCtrlVal(m4_table_panel, 3, 0);
  add(3);
  EXPECT_EQ(m4_table_row_count, 1);
  EXPECT_EQ(m4_table_rows[0], 3);
  EXPECT_EQ(lines(m4_table_panel).size(), 2u) << "header and the new line";

  // One row is already held, so 497 of these 600 calls fill the store up to 498 and the rest leave
  // the count alone.
  for (int r = 0; r < 600; r++) m4maketab(buffer_.get(), m4_table_panel, 1 + r % 2, 1);
  EXPECT_EQ(m4_table_row_count, 498);
  m4refreshtabelle(0, buffer_.get());
  // The refresh rebuilds the text from the kept rows: 1 header + 1 line of entry 3 + 497 * 3 lines
  // = 1493.
  EXPECT_EQ(lines(m4_table_panel).size(), 1u + 3 * 498 - 2) << "one line of the 3N row, three of the others";
}

TEST_F(M4TableTest, ANewWindowFreezesTheOldOne) {
  add(1);
  const int first = m4_table_panel;
  SetCtrlVal(first, 2, 1);
  add(2);
  const int second = m4_table_panel;
  ASSERT_NE(first, second);
  int dimmed = 0, top = 0, left = 0;
  GetCtrlAttribute(first, 2, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  GetPanelAttribute(second, ATTR_TOP, &top);
  GetPanelAttribute(second, ATTR_LEFT, &left);
  EXPECT_EQ(top, 20) << "without a child area the next window opens at 20, 20";
  EXPECT_EQ(left, 20);
  EXPECT_EQ(m4_table_row_count, 1) << "the new window's own first row";
  Shut_onl_tabelle(second, 7, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(m4_table_open, 0);
  EXPECT_EQ(m4_table_row_count, 0);
  DiscardPanel(first);
  // The second window has already been through its close callback, so TearDown must not be handed
  // its panel again.
  m4_table_panel = 0;
}

TEST_F(M4TableTest, SaveWritesCarriageReturnLineFeeds) {
  add(1);
  const std::string path = file("table.txt");
  // Queued first, since the save asks for its path in a popup during the call.
  cvi_test_queue_popup_answer(1, path.c_str());
  saveprintm4(GetPanelMenuBar(m4_table_panel), 4, nullptr, m4_table_panel);
  // Binary mode keeps the carriage returns visible to the comparison.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string want;
  for (char c : text(m4_table_panel)) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(bytes, want);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}
TEST_F(M4TableTest, PrintGoesThroughThePrintDialogToAPdf) {
  setenv("PQ_PRINTER_PROFILE", pq_joined_path(SHELL_TEST_DIR, "/print/printers.ini"), 1);
  const std::string printDir = file("print");
  cvi_set_print_dir(printDir.c_str());
  SetPrintAttribute(ATTR_PRINTER_NAME, "PDF");
  const std::string temp = file("tmp");
  std::filesystem::create_directories(temp);
  // An empty folder of its own lets the check at the end notice a temporary file left behind.
  setenv("TMPDIR", temp.c_str(), 1);
  add(1);
  saveprintm4(GetPanelMenuBar(m4_table_panel), 3, nullptr, m4_table_panel);
  const int dialog = cvi_test_find_panel("PRINTDLG");
  ASSERT_GT(dialog, 0);
  cvi_input_commit(dialog, kPrintDlgPrint);
  // The commit only starts the printing; pending events have to run out before the PDF is looked
  // for.
  cvi_test_run_until_idle();
  std::vector<std::string> pdfs;
  for (const auto &e : std::filesystem::directory_iterator(printDir)) pdfs.push_back(e.path().string());
  ASSERT_EQ(pdfs.size(), 1u);
  FILE *p = popen(("pdftotext -layout '" + pdfs[0] + "' -").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string printed;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) printed.append(chunk, n);
  pclose(p);
  const std::string header = lines(m4_table_panel)[0];
  std::istringstream words(header);
  // Compared word by word, because the text extraction need not keep the header's exact spacing.
  for (std::string word; words >> word;) EXPECT_NE(printed.find(word), std::string::npos) << word << " in " << printed;
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the temporary file is gone";
  unsetenv("TMPDIR");
  unsetenv("PQ_PRINTER_PROFILE");
  cvi_set_print_dir(nullptr);
}
}  // namespace
