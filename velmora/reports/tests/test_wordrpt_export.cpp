// The export menu of the text and table windows: the data files compared
// byte for byte with an independent Python writer, the failures that stop
// an export, and the stand-in documents opened at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "export_fixture.h"
#include "graph/graph_control.h"
#include "office.h"
#include "office_test_support.h"
#include "program_services.h"
#include "reports/wordrpt_export.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"
#include "trigger/trigger_value_table.h"
#include "views/m4_table.h"

namespace {

// Panel numbers inside wordrpt_panels.uir, handed to LoadPanel() as they stand, so they have to
// follow the order of the panels in that file.
enum { kTabelle = 1, kM4Table = 2, kPanelText = 3, kTestText = 4 };

// Gives a test its own temp, macros and archive folders and points the EXPORT ini keys at them, so
// that wordexport() runs its full path from menu item to data file. messystemflag and the
// conversion state are globals that outlive a test, which is why they are reset both before and
// after it.
class WordExportTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    for (const char *d : {"temp", "macros", "archive"}) mkdir(file(d).c_str(), 0755);
    WriteAppIniFile("EXPORT", "TempPath", file("temp").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("macros").c_str(), 1);
    WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", file("archive").c_str(), 1);
    // wordexport() opens these two documents from Export_CommonMakroPath, so they have to lie in
    // the test's macros folder before an export starts.
    for (const char *doc : {"WordExport.doc", "ExcelExport.xls"})
      std::filesystem::copy_file(std::string(pq_joined_path(VELMORA_SOURCE_DIR, "/macros/")) + doc, file("macros/") + doc);
    cvi_test_clear_popups();
    set_excel_convertstate(0, 0, 0);
    messystemflag = 0;
  }
  void TearDown() override {
    messystemflag = 0;
    set_excel_convertstate(0, 0, 0);
    ExportTest::TearDown();
  }
  // Loads a panel and fills its text box. The line feed after the last line adds no further box
  // line: a list of one element gives a box of one line, which the export then leaves out as the
  // last.
  int window(int number, const std::vector<std::string> &lines) {
    const int panel = LoadPanel(0, pq_joined_path(EXPORT_TEST_DIR, "/wordrpt_panels.uir"), number);
    EXPECT_GT(panel, 0);
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    // These control numbers must agree with kTextBoxKinds in wordrpt_export.cpp, where the export
    // looks up the box by the panel's constant name.
    SetCtrlVal(panel, number == kM4Table ? 4 : number == kPanelText ? 3 : 2, text.c_str());
    return panel;
  }
  // Feeds the same lines to the Python script and returns its output. messystemflag is read at the
  // moment of the call, so it must still have the value the export ran with.
  std::string expected(const char *kind, int item, const std::vector<std::string> &lines, bool keepPoint = false) {
    std::string input;
    for (const std::string &line : lines) input += line + "\n";
    write_file(file("lines.txt"), input);
    return run(python() + " " + quoted_argument(pq_joined_path(EXPORT_TEST_DIR, "/wordrpt_expected.py")) + " " + kind + " " +
               std::to_string(messystemflag) + " " + std::to_string(item) + " " + (keepPoint ? "1" : "0") + " < " +
               quoted_argument(file("lines.txt")));
  }
  std::string data_file(int item) const {
    return read_file(file(item == kExportItemWord ? "temp/TmpData.txt" : "temp/TmpData.csv"));
  }
  OfficeFolder office_;
};

// Cell i is " i.5;" and a letter, padded with blanks or cut to the width: columns(3, 7) gives "
// 0.5;a  1.5;b  2.5;c ". The lines so contain points, semicolons and leading blanks, and a cut
// position can fall inside a number.
std::string columns(int n, int width) {
  std::string line;
  for (int i = 0; i < n; i++) {
    std::string cell = " " + std::to_string(i) + ".5;" + std::string(1, char('a' + i % 26));
    cell.resize(size_t(width), ' ');
    line += cell;
  }
  return line;
}

TEST_F(WordExportTest, TextBoxKindsMatchTheIndependentWriter) {
  // The order matters, because the TABELLE cuts depend on the line index. In system 0 "short 1.5"
  // at index 5 has five positions, of which just 6 lies inside it; the long line at index 6 has
  // four, those at 7 and 8 have one. The closing "x" is the line that is left out.
  const std::vector<std::string> wide = {columns(8, 9), columns(9, 8), "", "    ", columns(3, 7), "short 1.5",
                                         columns(10, 7), columns(10, 7), columns(10, 7), "x"};
  struct Case {
    const char *kind;
    int panel, system;
    bool keepPoint;
  };
  // The TABELLE rows take the different branches of separator_positions(): two cuts for system 1,
  // up to five for 0 and 2, none for 5.
  const Case cases[] = {{"TABELLE", kTabelle, 1, false}, {"TABELLE", kTabelle, 0, false},
                        {"TABELLE", kTabelle, 2, true},  {"TABELLE", kTabelle, 5, false},
                        {"M4TABLE", kM4Table, 0, false}, {"PANELTEXT", kPanelText, 0, false}};
  for (const Case &c : cases) {
    messystemflag = c.system;
    set_excel_convertstate(c.keepPoint, 0, 0);
    const int panel = window(c.panel, wide);
    for (int item : {kExportItemWord, kExportItemExcel}) {
      // Without this, an export that wrote nothing could pass on the file left by the case before.
      std::remove(file(item == kExportItemWord ? "temp/TmpData.txt" : "temp/TmpData.csv").c_str());
      wordexport(0, item, nullptr, panel);
      EXPECT_EQ(data_file(item), expected(c.kind, item, wide, c.keepPoint))
          << c.kind << " system " << c.system << " item " << item;
    }
    DiscardPanel(panel);
  }
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(WordExportTest, EdgesOfTheTextBox) {
  // One line: the box's last line is never exported, so the marker stands alone.
  int panel = window(kM4Table, {"only line 1.5"});
  wordexport(0, kExportItemExcel, nullptr, panel);
  // The line feed after the marker is gone too, since the export drops a final one.
  EXPECT_EQ(data_file(kExportItemExcel), "{OnLineTable7140}");
  DiscardPanel(panel);

  // A text far beyond the old 100 000-character buffer is exported whole.
  std::vector<std::string> many;
  for (int i = 0; i < 2000; i++) many.push_back(std::string(99, char('a' + i % 26)));
  panel = window(kTabelle, many);
  wordexport(0, kExportItemWord, nullptr, panel);
  const std::string text = data_file(kExportItemWord);
  // 17 marker characters and 1999 times 101 make 201916 bytes: a line brings its 99 letters and
  // the CR LF in front of it, and no line break closes the file.
  EXPECT_EQ(text.size(), std::string("{OnLineTable7100}").size() + 1999 * (99 + 2)) << "all but the box's last line";
  EXPECT_EQ(text, expected("TABELLE", kExportItemWord, many));
  DiscardPanel(panel);
}

TEST_F(WordExportTest, HtmlAndTheSelfTestWindowWriteNothing) {
  int panel = window(kTabelle, {"1.5"});
  wordexport(0, kExportItemHtml, nullptr, panel);
  std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "HTML");
  EXPECT_EQ(shown[0].message, "Function not available!");
  cvi_test_clear_popups();
  const int test = window(kTestText, {"1.5"});
  // wordexport() returns for this window before it looks at the menu item, so even HTML shows no
  // message.
  for (int item : {kExportItemHtml, kExportItemWord, kExportItemExcel}) wordexport(0, item, nullptr, test);
  EXPECT_TRUE(cvi_test_popups().empty());
  EXPECT_FALSE(exists(file("temp/TmpData.txt")));
  EXPECT_FALSE(exists(file("temp/TmpData.csv")));
  EXPECT_TRUE(Office_OpenDocuments().empty());
}

TEST_F(WordExportTest, AnUnwritableDataFileStopsTheExport) {
  // A folder below a plain file can neither be made nor written into.
  write_file(file("plain"), "");
  WriteAppIniFile("EXPORT", "TempPath", file("plain/temp").c_str(), 1);
  int panel = window(kM4Table, {"a b"});
  for (int item : {kExportItemWord, kExportItemExcel}) {
    // Cleared per round, so that the single message counted below belongs to this item.
    cvi_test_clear_popups();
    wordexport(0, item, nullptr, panel);
    std::vector<CviPopupShown> shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), 1u) << item;
    EXPECT_EQ(shown[0].title, "Error");
    // "plain" is a file in the middle of the path, so fopen() fails with ENOTDIR, and
    // write_data_file() shows that number.
    EXPECT_EQ(shown[0].message, "errno = " + std::to_string(ENOTDIR));
  }
  EXPECT_TRUE(Office_OpenDocuments().empty()) << "no macro reads stale data";
}

TEST_F(WordExportTest, TheStandInDocumentsBuildTheExport) {
  // Cells of 14 and 8 characters, the blanks after them at the cut positions 14 and 23.
  int panel = window(kM4Table, {"Feeder 1       230.1    V", "Feeder 2       -5.5     A", "(last line)"});
  wordexport(0, kExportItemExcel, nullptr, panel);
  wordexport(0, kExportItemWord, nullptr, panel);
  EXPECT_TRUE(cvi_test_popups().empty());
  std::vector<std::string> written;
  for (const auto &entry : std::filesystem::directory_iterator(file("archive"))) written.push_back(entry.path());
  // directory_iterator has no fixed order. Sorted, "ExcelExport_" stands before "WordExport_",
  // which the two indexes below rely on.
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NE(written[0].find("/ExcelExport_"), std::string::npos);
  EXPECT_NE(written[1].find("/WordExport_"), std::string::npos);
  // The number reaches the Word document with a decimal comma: 230.1 has become 230,1.
  EXPECT_NE(read_file(written[1]).find("230,1"), std::string::npos);
  // Placed after the checks that need no Python package, so those still run where openpyxl is
  // missing.
  if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  const std::string cells = openpyxl_cells(written[0]);
  // The marker takes the first line of the data file, so Feeder 1 is looked for in row 2; its
  // second cell, between the cuts at 14 and 23, has to arrive in column B as a number and not as
  // text.
  EXPECT_NE(cells.find("B2 float 230.1"), std::string::npos) << cells;
  EXPECT_NE(cells.find("B3 float -5.5"), std::string::npos) << cells;
}

// The program's own windows: their export items (7 to 9) are bound in
// their panel files and reach the export through the test driver's menu
// picks, also where the graph display loaded the menu.
TEST_F(WordExportTest, TheWindowsMenusReachTheExport) {
  // Has to come before the LoadPanel() calls below, which pass bare file names.
  cvi_set_panel_file_dir(pq_joined_path(VELMORA_SOURCE_DIR, "/uir"));
  Graph_RegisterCallbacks();
  M4Table_Register();
  TriggerValueTable_RegisterCallbacks();
  WordExport_RegisterCallbacks();
  Velmora_RegisterServices();
  // These lines bring out the differences between the kinds: leading blanks stay for TABELLE and
  // PANELTEXT but go for M4TABLE, the empty line is kept for Word and dropped for Excel, and the
  // TABELLE cut at 6 falls on the colon.
  const std::vector<std::string> lines = {"  UL1 : 230.5 V   12.5 A", "", "  UL2 : 229.5 V   -3.25 A", "(last line)"};
  struct Window {
    const char *kind;
    const char *file;
    int panel, menuBar, textBox;
  };
  const Window windows[] = {{"TABELLE", "trigausw.uir", 1, 1, 2},
                            {"PANELTEXT", "graph_d.uir", 5, 2, 3},
                            {"M4TABLE", "table_.uir", 2, 2, 4}};
  for (const Window &w : windows) {
    const int panel = LoadPanel(0, w.file, w.panel);
    ASSERT_GT(panel, 0) << w.kind;
    const int bar = LoadMenuBar(panel, w.file, w.menuBar);
    ASSERT_GT(bar, 0) << w.kind;
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    SetCtrlVal(panel, w.textBox, text.c_str());
    for (int item : {kExportItemWord, kExportItemExcel}) {
      std::remove(file(item == kExportItemWord ? "temp/TmpData.txt" : "temp/TmpData.csv").c_str());
      cvi_input_menu_pick(bar, item);
      // Lets the event loop handle the pick before the data file is read.
      cvi_test_run_until_idle();
      EXPECT_EQ(data_file(item), expected(w.kind, item, lines)) << w.kind << " item " << item;
    }
    // Messages of the two exports must not count towards the single HTML message expected below.
    cvi_test_clear_popups();
    cvi_input_menu_pick(bar, kExportItemHtml);
    cvi_test_run_until_idle();
    const std::vector<CviPopupShown> shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), 1u) << w.kind;
    EXPECT_EQ(shown[0].message, "Function not available!") << w.kind;
    DiscardPanel(panel);
  }
}

}  // namespace
