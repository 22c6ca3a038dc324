// The reports' automation steps over the office layer: cells land where the
// row and column say, in the precision the variants carry; the connection
// is held, released and shut down as the steps say; failed starts give
// back what they obtained.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <chrono>
#include <thread>
#include <sys/stat.h>

#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "office_test_support.h"
#include "shell/office_automation.h"
#include "shell/program_type.h"
#include "shell/shell_popups.h"
#include "shell_fixture.h"

namespace {

// Counts the nonzero entries among the six handles of the Excel connection: 6 means fully
// connected, 0 means nothing is held.
int held_excel_handles(void) {
  int h[6];
  OfficeAutomation_ExcelHandles(h);
  int n = 0;
  for (int v : h) n += v != 0;
  return n;
}

// Reads a cell back through the office layer, independently of the writers under test. A function
// that returns a value cannot use the ASSERT macros, so a failed read is only recorded and v is
// returned regardless.
office_value_t cell(int row, int column) {
  office_value_t v;
  EXPECT_EQ(Office_GetCell("", 1, row, column, &v), 0);
  return v;
}

class OfficeAutomation : public ::testing::Test {
 protected:
  OfficeAutomation() {
    cvi_test_clear_popups();
    set_excel_convertstate(0, 0, 0);
  }
  // Closes Excel even when an ASSERT ended the test early. The body runs before folder_ is
  // destroyed, so the test folder still exists at that moment.
  ~OfficeAutomation() override {
    ShutdownExcel(1);
    set_excel_convertstate(0, 0, 0);
  }
  OfficeFolder folder_;
};

TEST_F(OfficeAutomation, CellWritersStoreWhatTheVariantsCarry) {
  ASSERT_EQ(start_excel_report(""), 0);
  ASSERT_EQ(make_excel_aktive(), 0);
  EXPECT_EQ(held_excel_handles(), 6);
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so the cell receives
  // 16777216.
  EXPECT_EQ(Insert_Int_Excel_Line(1, 1, 16777217), 0);
  EXPECT_EQ(cell(1, 1).number, 16777216.0) << "single precision";
  EXPECT_EQ(Insert_Float_Excel_Line(2, 3, 0.1f), 0);
  EXPECT_EQ(cell(2, 3).kind, OFFICE_NUMBER) << "row 2, column 3 is C2";
  // The float 0.1f is not the double 0.1, so the expected value has to pass through single
  // precision as well.
  EXPECT_EQ(cell(2, 3).number, double(0.1f));
  // The fixture left the Excel option off, so the point becomes a comma and the semicolon a point.
  EXPECT_EQ(Insert_Excel_Line(3, 1, "1.5;x"), 0);
  EXPECT_EQ(cell(3, 1).text, "1,5.x");
  EXPECT_EQ(Insert_Excel_Text(3, 2, "1.5;x"), 0);
  EXPECT_EQ(cell(3, 2).text, "1.5;x") << "plain text is not converted";
  set_excel_convertstate(1, 0, 0);
  EXPECT_EQ(Insert_Excel_Line(3, 3, "1.5"), 0);
  EXPECT_EQ(cell(3, 3).text, "1.5") << "the Excel option keeps points";
  EXPECT_EQ(Insert_Excel_Text(0, 1, "x"), -1) << "no row 0";

  office_value_t slots[3], destination;
  const std::string longText(600, '7');
  // The text goes into the slot with the given index and is copied to the destination, whose
  // address is the return value. Slot 0 stays empty because only slot 2 was named.
  EXPECT_EQ(sprintf_excel(&destination, longText.c_str(), 2, slots, 0), &destination);
  // One of the 512 characters is the terminator, which leaves 511 of the 600 sevens.
  EXPECT_EQ(slots[2].text, std::string(511, '7')) << "the 512-character buffer";
  EXPECT_EQ(destination.text, slots[2].text);
  EXPECT_EQ(slots[0].kind, OFFICE_EMPTY);
  // With the option still on the point would be kept, so it has to be off before the converted
  // "2,5" can be expected.
  set_excel_convertstate(0, 0, 0);
  sprintf_excel(&destination, "2.5", 1, slots, 1);
  EXPECT_EQ(destination.text, "2,5");
}

TEST_F(OfficeAutomation, ShutdownReleasesAndClosesOnlyWhenAsked) {
  EXPECT_EQ(ShutdownExcel(0), 0) << "an empty connection";
  EXPECT_EQ(ShutdownExcel(1), 0);
  int none = 0;
  EXPECT_EQ(ClearObjHandle(&none), 0);

  ASSERT_EQ(start_excel_report(""), 0);
  ASSERT_EQ(make_excel_aktive(), 0);
  EXPECT_EQ(ShutdownExcel(0), 0);
  // The first count covers the handles the program remembers, the second those the office layer
  // has given out. Both must be zero, or a handle would have been forgotten without being
  // released.
  EXPECT_EQ(held_excel_handles(), 0);
  EXPECT_EQ(Office_HeldHandles(), 0);
  EXPECT_EQ(Office_OpenDocuments().size(), 1u) << "the workbook stays open";
  EXPECT_EQ(Office_RunningApplications(OFFICE_EXCEL), 1);

  // Attached again to the Excel left running, then closed for good.
  ASSERT_EQ(find_active_excel(""), 0);
  // Attaching adds a workbook of its own to the one left open above, which makes two. The shutdown
  // below closes both along with the application.
  EXPECT_EQ(Office_OpenDocuments().size(), 2u);
  EXPECT_EQ(ShutdownExcel(1), 0);
  EXPECT_EQ(Office_RunningApplications(OFFICE_EXCEL), 0);
  EXPECT_TRUE(Office_OpenDocuments().empty());
  EXPECT_EQ(Office_HeldHandles(), 0);
  EXPECT_EQ(find_active_excel(""), -1) << "no Excel is running";
  EXPECT_EQ(held_excel_handles(), 0);
  EXPECT_TRUE(cvi_test_popups().empty()) << "find_active_excel fails silently";
}

TEST_F(OfficeAutomation, AFailedStartShowsTheErrorAndHoldsNothing) {
  EXPECT_EQ(start_excel_report(folder_.file("missing.xls").c_str()), -1);
  const std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "ERROR");
  EXPECT_EQ(shown[0].message, "Error Start Excel!!!");
  EXPECT_EQ(held_excel_handles(), 0);
  EXPECT_EQ(Office_HeldHandles(), 0);
  EXPECT_EQ(Office_RunningApplications(OFFICE_EXCEL), 0) << "the hidden Excel is not left behind";
  EXPECT_EQ(start_excel(folder_.file("missing.xls").c_str()), -1);
  EXPECT_EQ(start_word(folder_.file("missing.doc").c_str()), -1);
  int word[3];
  OfficeAutomation_WordHandles(word);
  // The OR is zero only if all three handles are zero.
  EXPECT_EQ(word[0] | word[1] | word[2], 0);
  EXPECT_EQ(Office_HeldHandles(), 0);
}

TEST_F(OfficeAutomation, DocumentsWithoutAStandInLineOnlyReachTheViewer) {
  const std::string xls = folder_.file("Macros.xls"), doc = folder_.file("Report.doc");
  // The space after the last hex escape is needed, because the "A" would otherwise be read as
  // another hex digit. The length is 8 bytes plus the 10 characters of " Auto_Open".
  write_file(xls, std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 Auto_Open", 18));
  write_file(doc, "{\\rtf1 not a stand-in}");
  EXPECT_EQ(start_excel(xls.c_str()), 0);
  EXPECT_EQ(held_excel_handles(), 0) << "Excel stays open, the program holds nothing";
  EXPECT_EQ(start_word(doc.c_str()), 0);
  int first[3], second[3];
  OfficeAutomation_WordHandles(first);
  EXPECT_NE(first[0] && first[1] && first[2], 0) << "Word's handles are kept";
  EXPECT_EQ(start_word_app_html(doc.c_str()), 0);
  OfficeAutomation_WordHandles(second);
  EXPECT_NE(second[2], first[2]);
  // Two Word starts have obtained three handles each, so a total of three shows that the first set
  // was released when the second replaced it.
  EXPECT_EQ(Office_HeldHandles(), 3) << "only the last Word's handles are held";
  // This call succeeds without adding an open document: the list below still holds just the three
  // from the calls before.
  EXPECT_EQ(start_word_app("Report.doc"), 0);
  std::vector<std::string> viewed = folder_.viewed(3);
  std::sort(viewed.begin(), viewed.end());  // the viewers run side by side
  EXPECT_EQ(viewed, (std::vector<std::string>{xls, doc, doc}));
  EXPECT_EQ(Office_OpenDocuments(), (std::vector<std::string>{xls, doc, doc}));
}

// A document written for the person that no viewer can show is said on
// the screen with its place: a viewer that cannot be started at once, one
// that ends in a failure (the desktop's opener with no program for the file)
// as soon as the loop hears of it.
class UnshownOutput : public ShellTest {};

TEST_F(UnshownOutput, AWrittenDocumentNoViewerCanShowIsSaidWithItsPlace) {
  installBuiltMessages();
  OfficeFolder folder;
  ShellPopups_TellUnshownFiles();
  const std::string doc = folder.file("Report.doc"), opener = folder.file("xdg-open");
  write_file(doc, "{\\rtf1 not a stand-in}");
  // This viewer does start, but then ends with exit code 3. It must be executable, or it would
  // fail at the start just like the missing one and the second case would never be reached.
  write_file(opener, "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
  chmod(opener.c_str(), 0755);
  const std::string said = "The file " + doc + " was written, but no program here can show it. Open it from that folder.";
  // The first path lies in a folder that does not exist, so starting fails at once. The second is
  // the script above, whose failure is known only after it has ended.
  for (const std::string &viewer : {folder.file("missing/xdg-open"), opener}) {
    SCOPED_TRACE(viewer);
    cvi_settings_use_text(("[Viewer]\nCommand = " + viewer + "\n").c_str());
    cvi_test_clear_popups();
    EXPECT_EQ(start_word(doc.c_str()), 0) << "the document stands; only its showing failed";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Events must be processed here, since the end of a started viewer is reported through the
    // loop. The wait stops at the first popup, and the 20 seconds only keep a lost report from
    // hanging the test.
    while (cvi_test_popups().empty() && std::chrono::steady_clock::now() < until) {
      ProcessSystemEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::vector<CviPopupShown> shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "message");
    EXPECT_EQ(shown[0].title, "Information");
    EXPECT_EQ(shown[0].message, said);
  }
  // Takes the failure handler out again so that it does not act in later tests.
  SetDocumentViewerFailedCallback(nullptr);
}

}  // namespace
