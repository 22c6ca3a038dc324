// The settings summary printed from the definition editors: its lines, the
// two aligned tables, the file in the export temp folder with CR LF line
// ends, and the printout through the print dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "editors/feeder_hardware.h"
#include "editors/settings_print.h"
#include "export_fixture.h"
#include "reports/export_settings.h"
#include "reports/export_settings_summary.h"
#include "shell/messages.h"
#include "shell/printlst.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Supplies a definition whose stored numbers and printed texts differ in form: 230.0 appears as
// 230.00V, and a MeanInterval of 16000 as 10.000s. Only feeder 1 can be switched on, through
// active1; feeders 2 to 12 stay off. The part of a feeder text before "@" is its name and the part
// after it the description. Phase 2 of feeder 1 has a text of its own, so the tests can tell it
// from the phases that fall back to the feeder's.
Entries base_definition(const std::string &description, const std::string &active1) {
  Entries e = {
      {"description", {description}},
      {"nominalVoltage", {"230.0"}},
      {"nominalFreq", {"50.0"}},
      {"Overvoltage", {"110.0"}},
      {"VFall", {"90.0"}},
      {"VInterruption", {"1.0"}},
      {"ShortVintrlim", {"180.0"}},
      {"MeanInterval", {"16000"}},
      {"Abgang1", {"Main transformer incomer@Station A"}},
      {"Abgang1Phase2", {"L2@"}},
  };
  std::vector<std::string> types, factors;
  for (int k = 0; k < 40; k++) {
    // Channel 6 alone gets a type and a factor that differ from the rest, so its row is
    // recognisable in the channel table.
    types.push_back(k == 6 ? "2" : "0");
    factors.push_back(k == 6 ? "2.5" : "1");
  }
  e.push_back({"Typ", types});
  e.push_back({"Faktor", factors});
  e.push_back({"Aktiv1", {active1}});
  for (int f = 2; f <= 12; f++) e.push_back({"Aktiv" + std::to_string(f), {"0"}});
  return e;
}

// A line feed at the end gives no extra empty line, so the count equals the number of terminated
// lines. Carriage returns stay in the text unless unix_text removed them first.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The width must not be smaller than the text: the subtraction is unsigned and would wrap to a
// huge count. Lengths are counted in bytes.
std::string padded(const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); }

class SettingsSummaryTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    PrintDialog_RegisterCallbacks();
    // Must come before summary(), because it sets the temp path and creates the folder that the
    // summary file is written to.
    Export_DefaultPfadeSetzen();
    // The name has a folder and two dots, so the summary shows whether it drops the path and keeps
    // everything else.
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", (dir_ + "/defs/meas.v2.def").c_str());
  }
  void TearDown() override {
    // A test may end with the print dialog open. It is cancelled, and its events are run, while
    // the fixture's folder still exists.
    if (int dialog = cvi_test_find_panel("PRINTDLG")) cvi_input_commit(dialog, kPrintDlgCancel);
    cvi_test_run_until_idle();
    g_DefFileName[0] = '\0';
    ExportTest::TearDown();
  }
  // Runs the summary and returns the file's bytes before the dialog prints it.
  std::string summary() {
    EXPECT_EQ(Excel_Protokoll_Kopf(), 0);
    EXPECT_GT(cvi_test_find_panel("PRINTDLG"), 0) << "the print dialog opened on the file";
    return readFile(file("Temp/TmpData.txt"));
  }
  // Drops the CR of each CR LF pair, so "a\r\nb" becomes "a\nb", and reports a CR or LF that
  // stands alone. The tests can then compare lines without their endings.
  static std::string unix_text(const std::string &bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i++) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      EXPECT_NE(bytes[i], '\r') << "a lone carriage return at " << i;
      if (bytes[i] == '\n') { EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a bare line feed at " << i; }
      text += bytes[i];
    }
    return text;
  }
};

TEST_F(SettingsSummaryTest, LinesOfTheSummary) {
  // The doubled backslash puts the two characters \n into the stored text, and the summary breaks
  // the description there.
  install(0, base_definition("Site: North\\nLine@L3\\nplain words\\nTime: 10:30", "0"));
  const std::vector<std::string> lines = lines_of(unix_text(summary()));
  ASSERT_GE(lines.size(), 19u);
  EXPECT_EQ(lines[0], LRST(1.020f));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[3], "meas.v2.def");
  // Only the length is checked, since the date changes from day to day.
  EXPECT_EQ(lines[4].size(), 10u) << "dd.mm.yyyy: " << lines[4];
  EXPECT_EQ(lines[5], "");
  // The label is padded to 20 characters, and one space parts it from the text. A colon stays with
  // the label, "@" is dropped, and a line with neither leaves the label column blank.
  const std::vector<std::string> description = {
      padded("Site:", 20) + " North",
      padded("Line", 20) + " L3",
      std::string(20, ' ') + " plain words",
      padded("Time:", 20) + " 10:",
      "",
  };
  for (size_t i = 0; i < description.size(); i++) EXPECT_EQ(lines[6 + i], description[i]) << i;

  // The value table: each column as wide as its longest text, the last padded too.
  const std::vector<std::vector<std::string>> values = {
      {LRST(1.021f), "230.00V", LRST(1.022f), "50.00Hz"},
      {LRST(1.023f), "110.00%", LRST(1.024f), "90.00%"},
      {LRST(1.025f), "1.00%", LRST(1.026f), "180.000s"},
      {LRST(1.027f), "10.000s", "", ""},
  };
  // Widths need a pass over all rows before the first line can be built, as the longest text may
  // stand in any of them.
  size_t widths[4] = {};
  for (const auto &row : values)
    for (int c = 0; c < 4; c++) widths[c] = std::max(widths[c], row[c].size());
  for (size_t r = 0; r < 4; r++) {
    std::string want;
    for (int c = 0; c < 4; c++) want += (c ? "  " : "") + padded(values[r][c], widths[c]);
    EXPECT_EQ(lines[11 + r], want) << r;
  }
  EXPECT_EQ(lines[15], "");

  // Every "Aktiv%d" 0: the header, an empty line and channel 6 alone, whose
  // feeder columns are empty and whose widths the header sets.
  const std::vector<std::string> header = {LRST(1.029f), LRST(1.030f), LRST(1.031f),
                                           LRST(1.032f), LRST(1.033f), LRST(1.034f)};
  // getchannel takes 7 for the channel with index 6, while the type name is looked up by the
  // stored value 2.
  const std::vector<std::string> six = {getchannel(7), getnamem4(2), "2.5", "", "", ""};
  std::string head, row;
  for (int c = 0; c < 6; c++) {
    size_t w = std::max(header[c].size(), six[c].size());
    head += (c ? "  " : "") + padded(header[c], w);
    row += (c ? "  " : "") + padded(six[c], w);
  }
  EXPECT_EQ(lines[16], head);
  EXPECT_EQ(lines[17], "");
  EXPECT_EQ(lines[18], row);
  // Nothing follows the row of channel 6, so the channels of inactive feeders leave no lines.
  EXPECT_EQ(lines.size(), 19u);
}

TEST_F(SettingsSummaryTest, ChannelWidthsFollowTheLongestTextOfEachColumn) {
  install(0, base_definition("", "1"));
  const std::vector<std::string> lines = lines_of(unix_text(summary()));
  // Header, empty line, channels 0 to 6 of "Aktiv1".
  ASSERT_GE(lines.size(), 9u);
  // Counts back from the end, so the check does not depend on how many lines stand before the
  // table. Row r from 2 on belongs to channel r - 2.
  const std::vector<std::string> table(lines.end() - 9, lines.end());
  EXPECT_EQ(table[1], "");
  const std::string feeder = "Main transformer incomer";
  const std::string header = LRST(1.032f);
  // Column 4 starts after three padded columns and is as wide as the feeder name.
  const size_t start = table[0].find(header);
  ASSERT_NE(start, std::string::npos);
  for (size_t r = 2; r < 8; r++) {
    // The name is followed by just the two separating spaces, which shows that the column is no
    // wider than its longest text.
    EXPECT_EQ(table[r].substr(start, feeder.size() + 2), feeder + "  ") << table[r];
    EXPECT_EQ(table[r].size(), table[0].size()) << "every row padded to the same width";
  }
  // Row 3 is channel 1, whose phase text "L2@" has its own name, whereas row 2 has none and shows
  // the feeder's description.
  EXPECT_NE(table[3].find("L2"), std::string::npos) << "phase 2 of feeder 1: " << table[3];
  EXPECT_NE(table[2].find("Station A"), std::string::npos) << "no phase description: the feeder's";
  EXPECT_EQ(table[8].substr(start, feeder.size()), std::string(feeder.size(), ' ')) << "channel 6 has no feeder";
}

TEST_F(SettingsSummaryTest, TwoRunsDifferOnlyInTheDateLine) {
  install(0, base_definition("Site: North", "1"));
  std::vector<std::string> first = lines_of(summary());
  // Closes the first dialog, so the check inside the second summary() can only find a new one.
  cvi_input_commit(cvi_test_find_panel("PRINTDLG"), kPrintDlgCancel);
  cvi_test_run_until_idle();
  std::vector<std::string> second = lines_of(summary());
  ASSERT_EQ(first.size(), second.size());
  // Lines are compared with their carriage returns, as the bytes were not converted; index 4 is
  // the date.
  for (size_t i = 0; i < first.size(); i++)
    if (i != 4) { EXPECT_EQ(first[i], second[i]) << i; }
}

TEST_F(SettingsSummaryTest, LongDescriptionLinesGrowTheText) {
  // This line has 5005 characters and the nine after it 401 each, so with the \n marks the
  // description comes to 8632 characters.
  const std::string longLine = "Note:" + std::string(5000, 'x');
  std::string description = longLine;
  for (int i = 0; i < 9; i++) description += "\\n" + std::to_string(i) + std::string(400, 'y');
  install(0, base_definition(description, "0"));
  const std::vector<std::string> lines = lines_of(unix_text(summary()));
  ASSERT_GE(lines.size(), 16u);
  // The label's 5 characters count towards the limit: 5 + 994 = 999.
  EXPECT_EQ(lines[6], padded("Note:", 20) + " " + std::string(994, 'x')) << "cut at 999 characters";
  // The tenth and last description line, with the digit 8, still arrives, so the long first line
  // displaced nothing behind it.
  EXPECT_EQ(lines[15].substr(0, 22), std::string(20, ' ') + " 8");
}

TEST_F(SettingsSummaryTest, AnUncreatableFileShowsAMessageAndPrintsNothing) {
  install(0, base_definition("Site: North", "0"));
  // Written after SetUp has set the defaults, since that step creates the folders the settings
  // name. The summary itself does not create them, and so its file cannot be opened.
  WriteAppIniFile("EXPORT", "TempPath", (dir_ + "/no/such/folder").c_str(), 0);
  cvi_test_clear_popups();
  cvi_test_queue_popup_answer(1, "");
  EXPECT_EQ(Excel_Protokoll_Kopf(), -1);
  const auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_NE(popups[0].message.find(dir_ + "/no/such/folder/TmpData.txt"), std::string::npos) << popups[0].message;
  EXPECT_EQ(cvi_test_find_panel("PRINTDLG"), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/no/such/folder/TmpData.txt"));
}

TEST_F(SettingsSummaryTest, PrintsThroughThePrintDialogToAPdf) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  install(0, base_definition("Site: North", "0"));
  // Printer profile, output folder and printer name have to be in place before the dialog's Print
  // button is committed, as the PDF is written from there.
  setenv("PQ_PRINTER_PROFILE", pq_joined_path(SHELL_TEST_DIR, "/print/printers.ini"), 1);
  const std::string printDir = file("print");
  cvi_set_print_dir(printDir.c_str());
  SetPrintAttribute(ATTR_PRINTER_NAME, "PDF");
  // As the settings editor's Print button reaches it through the program.
  ASSERT_EQ(SettingsPrint_Run(), 0);
  const int dialog = cvi_test_find_panel("PRINTDLG");
  ASSERT_GT(dialog, 0);
  cvi_input_commit(dialog, kPrintDlgPrint);
  cvi_test_run_until_idle();
  std::vector<std::string> pdfs;
  for (const auto &e : fs::directory_iterator(printDir)) pdfs.push_back(e.path().string());
  // The folder must hold exactly one file, so the text read below comes from this printout.
  ASSERT_EQ(pdfs.size(), 1u);
  // The final "-" sends the text to standard output, where the pipe picks it up.
  FILE *p = popen(("pdftotext -layout '" + pdfs[0] + "' -").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string printed;
  char chunk[4096];
  // Appends by the count read, as the chunk has no terminating zero; a count of 0 ends the loop.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) printed.append(chunk, n);
  pclose(p);
  EXPECT_NE(printed.find("230.00V"), std::string::npos) << printed;
  EXPECT_NE(printed.find("North"), std::string::npos) << printed;
  // The environment variable and the print folder belong to the process and would otherwise carry
  // over to later tests.
  unsetenv("PQ_PRINTER_PROFILE");
  cvi_set_print_dir(nullptr);
}

}  // namespace
