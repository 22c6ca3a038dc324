// The print dialog through the test driver, with a printer profile of two
// printers and the print layer writing into a private folder; stored
// settings are read back by Python's configparser.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/messages.h"
#include "shell/printlst.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;

namespace {

// Printing is observed from outside in these tests: through the files in the print folder, the
// print attributes, and the PRINTER section of program.ini.
class PrintTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
    setenv("PQ_PRINTER_PROFILE", pq_joined_path(SHELL_TEST_DIR, "/print/printers.ini"), 1);
    printDir = file("print");
    cvi_set_print_dir(printDir.c_str());
    // This name is neither of the two that the dialog lists, so a test that reads "Office PDF" or
    // "Label PostScript" back sees a name that was set after this point.
    SetPrintAttribute(ATTR_PRINTER_NAME, "PDF");
    panel = NewPanel(0, "Values", 20, 20, 300, 400);
    NewCtrl(panel, CTRL_STRING, "Name", 20, 20);
  }
  // The environment and the print folder setting belong to the whole process, so both are undone
  // here; otherwise the next test in the same run would inherit them.
  void TearDown() override {
    unsetenv("PQ_PRINTER_PROFILE");
    cvi_set_print_dir(nullptr);
    ShellTest::TearDown();
  }
  // A forPanel of 0 means the fixture's own panel. The dialog is looked up by its panel name
  // afterwards, and the result is 0 when no such panel is open.
  int openDialog(int mode, const char *textFile = nullptr, int forPanel = 0) {
    print_dialog_start(forPanel ? forPanel : panel, 0, mode, textFile);
    return cvi_test_find_panel("PRINTDLG");
  }
  // Starts from -1, so a read that writes nothing cannot pass for an unchecked (0) or checked (1)
  // box.
  int value(int dialog, int control) {
    int v = -1;
    GetCtrlVal(dialog, control, &v);
    return v;
  }
  std::set<std::string> printed() {
    std::set<std::string> files;
    std::error_code ec;
    // With the error code overload a folder that does not exist yields an empty range instead of
    // an exception, so "nothing printed yet" and "no folder yet" both give an empty set. The set
    // also makes comparisons independent of the directory order.
    for (const auto &e : fs::directory_iterator(printDir, ec)) files.insert(e.path().filename().string());
    return files;
  }
  // "key|value" of section PRINTER as configparser reads program.ini.
  std::string stored() {
    std::istringstream lines(run_python("pycheck.py", "ini " + shell_quote(file("program.ini"))));
    // "PRINTER|" is 8 characters long, so "PRINTER|Counts|2" becomes "Counts|2 ". The blank after
    // each entry stays at the end too, which is why the expected strings end with one. The entries
    // keep the order in which the script prints them.
    std::string line, out;
    while (std::getline(lines, line))
      if (line.rfind("PRINTER|", 0) == 0) out += line.substr(8) + " ";
    return out;
  }
  std::string printDir;
  int panel = 0;
};

// Three rounds build on each other: a cancel that must leave no trace, a print on the first
// printer, and a print on the second that starts from the settings stored by the first.
TEST_F(PrintTest, PrinterListCancelAndPrintOfATextFile) {
  std::string text = file("table.txt");
  writeFile(text, "Voltage\t230.1\r\nCurrent\t12.5\r\n");
  int dialog = openDialog(kPrintTextFile, text.c_str());
  ASSERT_GT(dialog, 0);
  int count = 0, index = -1;
  GetNumListItems(dialog, kPrintDlgPrinter, &count);
  GetCtrlIndex(dialog, kPrintDlgPrinter, &index);
  char first[256] = "", second[256] = "";
  GetLabelFromIndex(dialog, kPrintDlgPrinter, 0, first);
  GetLabelFromIndex(dialog, kPrintDlgPrinter, 1, second);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(first, "Office PDF");
  EXPECT_STREQ(second, "Label PostScript");
  EXPECT_EQ(index, 0);
  int dimmed = 0;
  GetCtrlAttribute(dialog, kPrintDlgBitmap, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  EXPECT_EQ(value(dialog, kPrintDlgBitmap), 0) << "text files never print as bitmaps";
  EXPECT_EQ(value(dialog, kPrintDlgColour), 1);
  EXPECT_EQ(value(dialog, kPrintDlgMono), 0);
  char title[256] = "";
  GetPanelAttribute(dialog, ATTR_TITLE, title);
  EXPECT_STREQ(title, "Print");

  cvi_input_commit(dialog, kPrintDlgCancel);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("PRINTDLG"), 0);
  EXPECT_EQ(stored(), "") << "cancel stores nothing";
  EXPECT_TRUE(printed().empty());

  dialog = openDialog(kPrintTextFile, text.c_str());
  // A size of 4 separates what is stored from what is printed: program.ini keeps the 4, while the
  // print attribute read back below is 10.
  SetCtrlVal(dialog, kPrintDlgFontSize, 4);
  SetCtrlVal(dialog, kPrintDlgCopies, 2);
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  EXPECT_EQ(stored(), "Printer|0 Bmp|0 Color|1 Counts|2 FontSize|4 ");
  int size = 0, copies = 0;
  GetPrintAttribute(ATTR_PRINT_POINT_SIZE, &size);
  GetPrintAttribute(ATTR_NUMCOPIES, &copies);
  EXPECT_EQ(size, 10) << "below 6 points text files print at 10";
  EXPECT_EQ(copies, 2);
  char printer[256] = "";
  GetPrintAttribute(ATTR_PRINTER_NAME, printer);
  EXPECT_STREQ(printer, "Office PDF");
  // Two copies still make one file; the copies show up as its two pages, counted below.
  EXPECT_EQ(printed(), std::set<std::string>{"print-0001.pdf"});
  // Because the print removes its source, the text has to be written again before the next dialog
  // is opened for it.
  EXPECT_FALSE(fs::exists(text)) << "the text file goes after printing";
  std::string pages = run_python("pycheck.py", "pdfpages " + shell_quote(printDir + "/print-0001.pdf"));
  EXPECT_EQ(pages, "2\n") << "one page per copy";

  // The stored choice comes back; the other printer writes PostScript.
  writeFile(text, "again\r\n");
  dialog = openDialog(kPrintTextFile, text.c_str());
  EXPECT_EQ(value(dialog, kPrintDlgFontSize), 4);
  EXPECT_EQ(value(dialog, kPrintDlgCopies), 2);
  cvi_input_select_index(dialog, kPrintDlgPrinter, 1);
  cvi_test_run_until_idle();
  GetPrintAttribute(ATTR_PRINTER_NAME, printer);
  EXPECT_STREQ(printer, "Label PostScript") << "choosing makes it the current printer";
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  // The PostScript file is number 0001 again: the PDF printed before it does not move its number
  // on.
  EXPECT_EQ(printed(), (std::set<std::string>{"print-0001.pdf", "print-0001.ps"}));
  EXPECT_EQ(stored(), "Printer|1 Bmp|0 Color|1 Counts|2 FontSize|4 ");
  // Opened once more only to read the stored printer index back; it is not committed, so it prints
  // nothing.
  dialog = openDialog(kPrintTextFile, text.c_str());
  int chosen = -1;
  GetCtrlIndex(dialog, kPrintDlgPrinter, &chosen);
  EXPECT_EQ(chosen, 1);
}

// The two boxes behave like a pair of radio buttons. The test first tries to switch off the one
// that is on, then switches on the other, and finally follows the choice into the print attribute
// and program.ini.
TEST_F(PrintTest, ColourBoxesKeepExactlyOneOn) {
  int dialog = openDialog(kPrintPanel);
  cvi_input_set_and_commit(dialog, kPrintDlgColour, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(value(dialog, kPrintDlgColour), 1) << "unchecking the checked box checks it again";
  EXPECT_EQ(value(dialog, kPrintDlgMono), 0);
  cvi_input_set_and_commit(dialog, kPrintDlgMono, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(value(dialog, kPrintDlgColour), 0);
  EXPECT_EQ(value(dialog, kPrintDlgMono), 1);
  int dimmed = 0;
  GetCtrlAttribute(dialog, kPrintDlgBitmap, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  EXPECT_EQ(value(dialog, kPrintDlgBitmap), 1) << "panels print as bitmaps";
  // A check box with allgem_druck dims both colour boxes while it is on.
  SetCtrlVal(dialog, kPrintDlgBitmap, 1);
  // The call carries no box value, so the SetCtrlVal before it is what tells the callback whether
  // the box is on.
  allgem_druck(dialog, kPrintDlgBitmap, EVENT_COMMIT, nullptr, 0, 0);
  GetCtrlAttribute(dialog, kPrintDlgColour, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  // The box stays at 0 until Print is committed, hence the Bmp|0 in the stored settings below. A
  // panel dialog left alone stores Bmp|1, as the failed print further down shows.
  SetCtrlVal(dialog, kPrintDlgBitmap, 0);
  allgem_druck(dialog, kPrintDlgBitmap, EVENT_COMMIT, nullptr, 0, 0);
  GetCtrlAttribute(dialog, kPrintDlgMono, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 0);
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  int mode = -1;
  GetPrintAttribute(ATTR_COLOR_MODE, &mode);
  EXPECT_EQ(mode, VAL_BW) << "black and white";
  EXPECT_EQ(stored(), "Printer|0 Bmp|0 Color|0 Counts|1 FontSize|10 ");
}

TEST_F(PrintTest, APanelPrintsToAPdfThatRenders) {
  int dialog = openDialog(kPrintPanel);
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  // Fatal on purpose: the renderer below needs exactly this file.
  ASSERT_EQ(printed(), std::set<std::string>{"print-0001.pdf"});
  std::string out = file("page");
  std::string command = "pdftoppm -png -r 20 " + shell_quote(printDir + "/print-0001.pdf") + " " + shell_quote(out);
  // pdftoppm must be installed and on the path. It appends "-" and the page number to the given
  // prefix, so page one of "page" becomes "page-1.png"; the 20 dpi only keep the picture small.
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists(out + "-1.png"));
}

TEST_F(PrintTest, TheWindowListPrintsEachCheckedWindow) {
  int windows = LoadPanel(0, "vlm695.uir", 10);
  ASSERT_GT(windows, 0);
  int second = NewPanel(0, "Second", 10, 10, 500, 300);
  int third = NewPanel(0, "Third", 10, 10, 200, 300);
  // The item's label is the window title and its value the panel handle, which is what leads from
  // a checked line to the window to print. Index -1 appends, so the items get the indices 0, 1 and
  // 2 used below.
  InsertListItem(windows, 2, -1, "Values", panel);
  InsertListItem(windows, 2, -1, "Second", second);
  InsertListItem(windows, 2, -1, "Third", third);
  CheckListItem(windows, 2, 0, 1);
  CheckListItem(windows, 2, 1, 1);
  // The handle passed here is the window with the list, not a window to be printed. "Third" is
  // left unchecked, so two files are expected and not three.
  int dialog = openDialog(kPrintWindowList, nullptr, windows);
  EXPECT_EQ(value(dialog, kPrintDlgBitmap), 1);
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  EXPECT_EQ(printed(), (std::set<std::string>{"print-0001.pdf", "print-0002.pdf"}));
  int orientation = -1;
  // The attributes keep the state of the last window printed. "Values" is 300 high and 400 wide,
  // which by the shape rule tested below gives landscape, so portrait can only come from "Second".
  GetPrintAttribute(ATTR_ORIENTATION, &orientation);
  EXPECT_EQ(orientation, VAL_PORTRAIT) << "the last one, 500 high and 300 wide";
  int visible = 0;
  // A negative result means the handle is no longer valid, so printing has also discarded the list
  // window.
  EXPECT_LT(GetPanelAttribute(windows, ATTR_VISIBLE, &visible), 0) << "the window-print dialog is gone";
}

TEST_F(PrintTest, AFailedPrintIsReportedAndTheSettingsAreStoredAllTheSame) {
  cvi_set_print_dir(file("missing/folder").c_str());
  int dialog = openDialog(kPrintPanel);
  // Emptied right before the commit, so that the count of one covers only what the print itself
  // reports.
  cvi_test_clear_popups();
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Error");
  // The text is matched up to the minus sign: the code has to be negative, but its value is left
  // open.
  EXPECT_NE(popups[0].message.find("Printing failed (error code -"), std::string::npos) << popups[0].message;
  EXPECT_EQ(stored(), "Printer|0 Bmp|1 Color|1 Counts|1 FontSize|10 ");
}

TEST_F(PrintTest, WindowsAreFittedToThePageByTheirShape) {
  // The height to width ratios are 1.4, 1.6, 0.6 and 0.9. Above 1 the page is portrait, below 1
  // landscape. Within each orientation the lower ratio fills the paper's width and the higher one
  // its height, while the other side follows in scale; the switch lies between 1.4 and 1.6, and
  // between 0.6 and 0.9.
  struct Case {
    int height, width, orientation, areaWidth, areaHeight;
  } cases[] = {
      {1400, 1000, VAL_PORTRAIT, VAL_USE_ENTIRE_PAPER, VAL_INTEGRAL_SCALE},
      {1600, 1000, VAL_PORTRAIT, VAL_INTEGRAL_SCALE, VAL_USE_ENTIRE_PAPER},
      {600, 1000, VAL_LANDSCAPE, VAL_USE_ENTIRE_PAPER, VAL_INTEGRAL_SCALE},
      {900, 1000, VAL_LANDSCAPE, VAL_INTEGRAL_SCALE, VAL_USE_ENTIRE_PAPER},
  };
  for (const Case &c : cases) {
    // The same panel is resized for each case. Neighbouring cases differ in both area attributes,
    // so a value left over from the round before would fail.
    SetPanelSize(panel, c.height, c.width);
    EXPECT_EQ(set_printer_attributes(panel), 0);
    int orientation = -1, width = 0, height = 0, bitmap = 0, x = 0;
    GetPrintAttribute(ATTR_ORIENTATION, &orientation);
    GetPrintAttribute(ATTR_PRINT_AREA_WIDTH, &width);
    GetPrintAttribute(ATTR_PRINT_AREA_HEIGHT, &height);
    GetPrintAttribute(ATTR_BITMAP_PRINTING, &bitmap);
    GetPrintAttribute(ATTR_XOFFSET, &x);
    EXPECT_EQ(orientation, c.orientation) << c.height << " x " << c.width;
    EXPECT_EQ(width, c.areaWidth) << c.height << " x " << c.width;
    EXPECT_EQ(height, c.areaHeight) << c.height << " x " << c.width;
    EXPECT_EQ(bitmap, 1);
    EXPECT_EQ(x, VAL_CENTER_ON_PAPER);
  }
  // Checked against 0 first because dpi below starts at 0: a zero result and a read that writes
  // nothing would otherwise compare equal.
  EXPECT_GT(PrinterDefaultDpiErmitteln(), 0);
  int dpi = 0;
  GetPrintAttribute(ATTR_XRESOLUTION, &dpi);
  EXPECT_EQ(PrinterDefaultDpiErmitteln(), dpi);
}

TEST_F(PrintTest, PrintLabelsOfTheEvaluations) {
  struct Case {
    // The result packs section and index into one number: 51 and 46 give (51 + 1) * 1000 + 46 =
    // 52046. Evaluations 2, 3, -1 and 20 share that label. For 4, 14, 16 and 17 the index is the
    // evaluation plus 27, but 15, 18 and 19 break that pattern (28, 42, 45), so the index cannot
    // be computed from the evaluation alone.
    int evaluation, section, index;
  } cases[] = {{2, 51, 46}, {3, 51, 46}, {-1, 51, 46}, {20, 51, 46}, {15, 51, 28}, {18, 51, 42}, {19, 51, 45},
               {0, 51, 29}, {1, 51, 30},  {4, 51, 31},  {14, 51, 41}, {16, 51, 43}, {17, 51, 44}};
  for (const Case &c : cases)
    EXPECT_EQ(findlabelforauswertung(c.evaluation), (c.section + 1) * 1000 + c.index) << c.evaluation;
  // LRS takes section and index separately, without the packing.
  EXPECT_STREQ(LRS(51, 46), "Measured values");
}

}  // namespace
