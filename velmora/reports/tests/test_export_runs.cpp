// The Excel and ASCII export runs over protocol objects that export_items.py
// builds (handed in as the generator's result), the fixed-width report, the
// protocol text writer, and the runs as the program's menus reach them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "editors/memory_panel.h"
#include "export_items_fixture.h"
#include "office_test_support.h"
#include "reports/export_ascii_report.h"
#include "reports/export_data_file.h"
#include "reports/export_protocol_object.h"
#include "reports/export_runs.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/office_automation.h"
#include "shell/printlst.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"

namespace fs = std::filesystem;

namespace {

// Hands one object from a test to the run it starts: the test fills the slot, handed_object
// empties it when the run asks for its protocol object, and TearDown deletes whatever was never
// fetched. A run started while the slot is empty gets a null object, which is how the
// missing-object case is made.
ProtocolObject *g_next = nullptr;
// Counts requests and not objects, so a request answered with null counts as well; SetUp puts it
// back to 0 because it outlives a single test.
int g_generatorRuns = 0;

// Empties the slot before returning, which passes ownership to the caller. If g_next kept the
// pointer, TearDown would delete an object that the run has already deleted.
ProtocolObject *handed_object(void) {
  g_generatorRuns++;
  ProtocolObject *object = g_next;
  g_next = nullptr;
  return object;
}

// Splits at each CR LF and fails the test for a final line without one. "a\r\n\r\n" gives "a" and
// an empty line, while empty input gives no lines at all.
std::vector<std::string> crlf_lines(const std::string &bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    // Leaving here matters: with end at npos, the step end + 2 would wrap round to 1 and the scan
    // would start again near the beginning.
    if (end == std::string::npos) break;
    std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare line feed in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Adds the generator hook to the item fixture. The hook and the two globals belong to the whole
// process, so SetUp sets them for each test and TearDown takes them back before the base fixture
// goes.
class ExportRunsTest : public ExportItemsTest {
 protected:
  void SetUp() override {
    ExportItemsTest::SetUp();
    Set_ProgrammType(1);
    set_excel_convertstate(0, 0, 0);
    // The only two definition entries these tests rely on: the first comes back as the "Site:" row
    // of the ASCII report, the second as 230.00V in the settings summary.
    install(0, {{"description", {"Site: North"}}, {"nominalVoltage", {"230"}}});
    g_generatorRuns = 0;
    ExportRuns_SetGenerator(handed_object);
    cvi_test_clear_popups();
  }
  void TearDown() override {
    if (g_next) DelProtocolObject(g_next);
    g_next = nullptr;
    ExportRuns_SetGenerator(nullptr);
    ExportItemsTest::TearDown();
  }
  std::string chosen() const { return file("Data/report.txt"); }
  // A temp folder below a plain file: neither made nor written.
  void blockTemp() {
    writeFile(file("blocker"), "");
    // The parent of this folder is a regular file, so creating it fails whatever rights the test
    // runs with; permission bits would not stop the superuser.
    WriteAppIniFile("EXPORT", "TempPath", file("blocker/temp").c_str(), 0);
  }
};

// The data text is a series of blocks: header lines with row count, column count and one width per
// column, then {END}, then the rows of all blocks in order. A negative width pads on the right, a
// positive one on the left, and 0 leaves the cell as it is.
TEST(ExportAsciiReport, BlocksPrintTheirCellsPaddedToTheirWidths) {
  struct Case {
    const char *data, *report;
  };
  // "Site:" has 5 characters, so 17 spaces fill the column of width -22; North follows unpadded
  // because its width is 0. The first case announces ten rows and supplies one, which ends the
  // block early without an error.
  const std::string site = std::string("Site:") + std::string(17, ' ') + "North\n";
  const std::string time = "01.02.2024 00:00:00,000000";
  // Both numbers have 6 characters, so 14 spaces in front bring each to its width of 20.
  const std::string value = std::string(14, ' ') + "230,00" + std::string(14, ' ') + "10,000";
  const Case cases[] = {
      {"10,2,-22,0\n{END}\nSite:;North\n", site.c_str()},
      {"1,2,-22,0\n{END}\nSite:;North;surplus\n", site.c_str()},
      {"1,3,-30,20,20\n{END}\nshort\n", "short                         \n"},
      {"2,1,0\n{END}\nno padding\n\n", "no padding\n\n"},
      {"1,0\n3,1,0\n{END}\na\nb\n", "a\nb\n"},  // a block without columns reads no rows; the end of the file none
      {"x,1,0\n{END}\na\n", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(ExportAsciiReport_Text(c.data), c.report) << c.data;
  // The time has 26 characters and gets 4 spaces to reach 30. The second row is empty and counts
  // as one empty cell, hence 30 spaces and nothing for the two missing columns. The rows end in CR
  // LF here to show that the CR does not reach the output.
  const std::string block = "2,3,-30,20,20\n{END}\r\n" + time + ";230,00;10,000\r\n\r\n";
  EXPECT_EQ(ExportAsciiReport_Text(block), time + "    " + value + "\n" + std::string(30, ' ') + "\n");
}

TEST_F(ExportRunsTest, AsciiRunWritesTheFixedWidthReport) {
  g_next = build("ascii");
  // The answer has to be queued before the run starts, since the file dialog opens and is answered
  // inside the call.
  cvi_test_queue_popup_answer(VAL_NEW_FILE_SELECTED, chosen().c_str());
  ASSERT_EQ(Start_Ascii_Eval(), 0);
  EXPECT_EQ(g_generatorRuns, 1);
  const auto shown = cvi_test_popups();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].title, LRST(8.011f));
  const std::vector<std::string> lines = crlf_lines(readFile(chosen()));
  ASSERT_GE(lines.size(), 37u);
  EXPECT_EQ(lines[3], "Site:" + std::string(17, ' ') + "North");
  // With the Site row these nine make ten description rows. An empty row still shows its first
  // column, 22 wide, while the second has width 0 and adds nothing.
  for (int k = 4; k < 13; k++) EXPECT_EQ(lines[k], std::string(22, ' ')) << "an empty description row";
  EXPECT_EQ(lines[28], "01.02.2024 00:00:00,000000    " + std::string(14, ' ') + "230,00" + std::string(14, ' ') +
                           "10,000");
  EXPECT_EQ(lines[31], std::string(30, ' ')) << "the separator row";
  // This row has a single value column: 14 spaces and the 6 characters of 49,750 make up its width
  // of 20.
  EXPECT_EQ(lines[36], "01.02.2024 00:00:00,000000    " + std::string(14, ' ') + "49,750");
  EXPECT_TRUE(fs::exists(file("Macros/PathInfo.ini"))) << "the paths file in the common macro folder";
}

TEST_F(ExportRunsTest, CancellingTheFileDialogRunsNothing) {
  cvi_test_queue_popup_answer(VAL_NO_FILE_SELECTED, "");
  EXPECT_EQ(Start_Ascii_Eval(), -1);
  // Zero requests show that the file is chosen before the protocol object is built, so cancelling
  // costs no generator run.
  EXPECT_EQ(g_generatorRuns, 0);
}

TEST_F(ExportRunsTest, AnUnwritableChosenFileOrTempFolderLeavesNoReport) {
  // A folder that takes no new file, even from the superuser.
  const std::string nowhere = "/proc/pq_report.txt";
  g_next = build("ascii");
  cvi_test_queue_popup_answer(VAL_NEW_FILE_SELECTED, nowhere.c_str());
  EXPECT_EQ(Start_Ascii_Eval(), -1);
  auto shown = cvi_test_popups();
  // The file dialog is recorded as a popup too: entry 0 is the dialog, entry 1 the error message.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, LRST(8.017f));
  EXPECT_NE(shown[1].message.find(nowhere), std::string::npos) << shown[1].message;
  EXPECT_FALSE(fs::exists(nowhere));

  // Popups accumulate over the runs of a test, so the count of two below holds only after
  // clearing.
  cvi_test_clear_popups();
  blockTemp();
  g_next = build("ascii");
  cvi_test_queue_popup_answer(VAL_NEW_FILE_SELECTED, chosen().c_str());
  EXPECT_EQ(Start_Ascii_Eval(), -1);
  shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 2u);
  // The message names the report in the temp folder and not the chosen file. The report is made
  // there first, so a failure at that stage leaves the chosen path untouched.
  EXPECT_NE(shown[1].message.find("AsciiReport.txt"), std::string::npos) << shown[1].message;
  EXPECT_FALSE(fs::exists(chosen()));
}

TEST_F(ExportRunsTest, ExcelRunStopsWithoutAnObjectOrADataFile) {
  EXPECT_EQ(Start_Excel_Eval(), -1) << "no protocol object";
  blockTemp();
  g_next = build("two_items");
  EXPECT_EQ(Start_Excel_Eval(), -1);
  const auto shown = cvi_test_popups();
  // The count covers both runs: the one without an object ended silently, and the single message
  // belongs to the data file.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].message.find("TmpData.csv"), std::string::npos) << shown[0].message;
}

TEST_F(ExportRunsTest, ExcelRunOpensTheMacroWorkbookOverItsDataFile) {
  OfficeFolder office;
  fs::create_directories(file("Export"));
  fs::copy_file(pq_joined_path(VELMORA_SOURCE_DIR, "/export/Export_to_Word.xls"), file("Export/Export_to_Word.xls"),
                fs::copy_options::overwrite_existing);
  g_next = build("two_items");
  ASSERT_EQ(Start_Excel_Eval(), 0);
  EXPECT_EQ(g_generatorRuns, 1);
  EXPECT_TRUE(cvi_test_popups().empty());
  const auto cells = csvCells(file("Temp/TmpData.csv"));
  EXPECT_EQ(cells.at({1, 10}), "1,1,10,2,1,10,1#3,1,20,4,1,20,1");
  EXPECT_TRUE(fs::exists(file("Export/PathInfo.ini"))) << "the paths file beside the macro workbook";
  EXPECT_EQ(NewProtocolObject()->item_count, 0) << "the run deleted its object";
  DelProtocolObject(NewProtocolObject());
  ShutdownExcel(1);

  // A workbook Excel cannot open: a message and -1.
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", file("Export/missing.xls").c_str(), 0);
  g_next = build("two_items");
  EXPECT_EQ(Start_Excel_Eval(), -1);
  const auto shown = cvi_test_popups();
  ASSERT_FALSE(shown.empty());
  // Looks at the last popup, since only the final message has to name the workbook.
  EXPECT_NE(shown.back().message.find("missing.xls"), std::string::npos) << shown.back().message;
  ShutdownExcel(1);
}

TEST_F(ExportRunsTest, ProtocolTextColumnsTimesAndPhasors) {
  // The object does not pass through g_next here. The writer leaves it alive, so it can be changed
  // and written a second time, and the test deletes it.
  ProtocolObject *object = build("ascii");
  const std::string path = file("protocol.txt");
  ASSERT_EQ(WriteASCIIProtocol(object, 0, path.c_str()), 0);
  std::string text = readFile(path);
  EXPECT_NE(text.find("Spalte 1: Voltage [V] - Phase 1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Spalte 2: Voltage [V] - Phase 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("Spalte 1: Voltage [V]\r\n"), std::string::npos) << "two buffers: no phase";
  // Both items span less than 60 s: times as plain seconds, "%18.6f".
  EXPECT_NE(text.find("          1,000000"), std::string::npos) << text;
  EXPECT_NE(text.find("           229,25"), std::string::npos) << "%18.6g";
  EXPECT_NE(text.find("\r\nTime [s]          Spalte 1          Spalte 2\r\n"), std::string::npos);

  // The phasor form: buffers 1 and 2 as real and imaginary parts.
  prot_datastruct *item = object->items[0];
  // -1 and 1 give the magnitude 1,41421 and the angle 135, each right-aligned in 18 characters.
  static_cast<float *>(item->buffers[1].values)[0] = -1.0f;
  static_cast<float *>(item->buffers[2].values)[0] = 1.0f;
  ASSERT_EQ(WriteASCIIProtocol(object, 101, path.c_str()), 0);
  text = readFile(path);
  const std::string magnitude = LRST(8.014f), angle = LRST(8.015f);
  const std::string labels = "\r\n           " + magnitude + "          " + angle + "[grad]\r\n";
  EXPECT_NE(text.find(labels + "           1,41421               135"), std::string::npos) << text;
  // Both forms go to the same path, so this also shows that the second call replaced the text
  // instead of appending to it.
  EXPECT_EQ(text.find("Spalte"), std::string::npos);
  DelProtocolObject(object);

  EXPECT_EQ(WriteASCIIProtocol(build("ascii"), 0, file("no/folder/p.txt").c_str()), -1);
  const auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, LRST(8.017f));
  DelProtocolObject(NewProtocolObject());
}

// The quotient im/re cannot tell opposite quadrants apart: -1/1 and 1/-1 both give -45 degrees by
// a plain arctangent. The cases with a negative real part therefore catch a missing correction by
// 180 degrees, up for 135 and down for -135.
TEST_F(ExportRunsTest, ThePhasorAngleByQuadrant) {
  struct Case {
    float re, im;
    const char *magnitude, *angle;
  };
  const Case cases[] = {{-1, 1, "1,41421", "135"}, {-1, -1, "1,41421", "-135"}, {1, -1, "1,41421", "-45"},
                        {3, 4, "5", "53,1301"}};
  for (const Case &c : cases) {
    // Each case builds its own object, so no phasor value is carried over from the case before.
    ProtocolObject *object = build("ascii");
    static_cast<float *>(object->items[0]->buffers[1].values)[0] = c.re;
    static_cast<float *>(object->items[0]->buffers[2].values)[0] = c.im;
    const std::string path = file("phasor.txt");
    ASSERT_EQ(WriteASCIIProtocol(object, 101, path.c_str()), 0);
    DelProtocolObject(object);
    char want[64];
    std::snprintf(want, sizeof want, "%18s%18s", c.magnitude, c.angle);
    EXPECT_NE(readFile(path).find(want), std::string::npos) << c.re << " " << c.im;
  }
}

// As the program has them: the main window's ASCII button and menu item, and
// the settings editor's Print button.
TEST_F(ExportRunsTest, TheProgramReachesTheRuns) {
  // Takes out the test's generator, so the entries run as the program registers them. Both dialogs
  // are cancelled, so no protocol object is needed.
  ExportRuns_SetGenerator(nullptr);
  PrintDialog_RegisterCallbacks();
  cvi_test_queue_popup_answer(VAL_NO_FILE_SELECTED, "");
  start_ascii(0, 0, EVENT_COMMIT, nullptr, 0, 0);
  cvi_test_queue_popup_answer(VAL_NO_FILE_SELECTED, "");
  menu_start_ascii(0, 0, nullptr, 0);
  const auto shown = cvi_test_popups();
  // One file dialog for each entry shows that both of them reach the ASCII run.
  ASSERT_EQ(shown.size(), 2u);
  for (const auto &s : shown) EXPECT_EQ(s.title, LRST(8.011f));

  EXPECT_EQ(EinstellungenDrucken(), 0);
  const std::string summary = readFile(file("Temp/TmpData.txt"));
  EXPECT_NE(summary.find("230.00V"), std::string::npos) << summary;
  // Printing the settings may leave the print dialog open. It is cancelled and the pending events
  // are run, so that no panel stays behind for a later test.
  if (int dialog = cvi_test_find_panel("PRINTDLG")) cvi_input_commit(dialog, kPrintDlgCancel);
  cvi_test_run_until_idle();
}

}  // namespace
