// The export data file of both modes over protocol objects that
// export_items.py builds: identity, description and limit rows, the feeder
// table, the item blocks and descriptors, the Excel limits, flagging, times,
// text cells that keep their points, and a file that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "export_items_fixture.h"
#include "reports/export_data_file.h"
#include "reports/export_protocol_object.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;
using Cells = std::map<std::pair<int, int>, std::string>;

// A position absent from the map reads as "", so a comparison with "" passes for an empty cell and
// for one that was never written alike.
std::string cell(const Cells &cells, int row, int column) {
  auto it = cells.find({row, column});
  return it == cells.end() ? "" : it->second;
}

// The fixture puts program type, number conversion, file name and definition buffer 0 into a fixed
// state before each test. A test that needs other values sets them at its start, before it calls
// excel(), because the writer reads them during the run.
class ExportDataFileTest : public ExportItemsTest {
 protected:
  // The base set-up has to come first, since the definition path below is built from its dir_.
  void SetUp() override {
    ExportItemsTest::SetUp();
    Set_ProgrammType(4);
    // With all three states at 0 the numbers come out with a decimal comma, which the expected
    // texts below rely on. The state (1, 0, 0) gives a point instead.
    set_excel_convertstate(0, 0, 0);
    // Only the last part of this path is expected in the file, as "meas.v2.def". The second point
    // in the name shows that text is not converted like a number.
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", (dir_ + "/defs/meas.v2.def").c_str());
    install(0, {{"description", {"Site: North\\nLine@L3"}}, {"nominalVoltage", {"12.5"}}, {"nominalFreq", {"50"}}});
    cvi_test_clear_popups();
  }
  // Conversion state and file name are process-wide and would carry over into the next test, so
  // they are put back before the base class cleans up.
  void TearDown() override {
    set_excel_convertstate(0, 0, 0);
    g_DefFileName[0] = '\0';
    ExportItemsTest::TearDown();
  }
  // Runs Excel mode over the scenario; the cells of "TmpData.csv".
  Cells excel(const std::string &scenario) {
    // The object belongs to this helper and is deleted before the file is read back, so the cells
    // come from the written file alone. The return code is checked with EXPECT because gtest's
    // ASSERT cannot be used in a function that returns a value.
    ProtocolObject *object = build(scenario);
    EXPECT_EQ(ExcelDatenVorbereiten(kExportExcelMode, object), 0);
    DelProtocolObject(object);
    return csvCells(file("Temp/TmpData.csv"));
  }
  std::vector<CviPopupShown> messages() const { return cvi_test_popups(); }
};

TEST_F(ExportDataFileTest, TwoItemsSideBySideWithTheirDescriptors) {
  const Cells cells = excel("two_items");
  // Each item is a run of triples, first column, number of columns, number of rows, closed by a 1,
  // and "#" separates the items. Here times stand in column 1 and values in column 2 for 10 rows,
  // then columns 3 and 4 for 20 rows.
  EXPECT_EQ(cell(cells, 1, 10), "1,1,10,2,1,10,1#3,1,20,4,1,20,1");
  // Values of the first item in column 2 from row 70, the second's in column 4.
  for (int k = 0; k < 10; k++) EXPECT_EQ(cell(cells, 70 + k, 2), std::to_string(230 + k) + ",00") << k;
  // Row 80 is the first one after the ten values in rows 70 to 79. The second item runs on to row
  // 89, so the shorter item must leave its own columns empty beside it.
  EXPECT_EQ(cell(cells, 80, 2), "");
  for (int k = 0; k < 20; k++) EXPECT_EQ(cell(cells, 70 + k, 4), "1,5000") << k;
  EXPECT_EQ(cell(cells, 70, 1), "01.02.2024 00:00:00,000000");
  EXPECT_EQ(cell(cells, 71, 3), "01.02.2024 00:00:01,000000");
  EXPECT_EQ(cell(cells, 67, 2), "Voltage [V]") << "quantity and unit";
  EXPECT_EQ(cell(cells, 68, 2), "L1") << "feeder text: the column's name";
  // A fresh program.ini receives the limits.
  IniRead ini = programIni();
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_ExcelMaxRows"), "65536");
  EXPECT_EQ(ini.value("EXPORT", "ExportGenerator_ExcelMaxCols"), "256");
  EXPECT_TRUE(messages().empty());
}

TEST_F(ExportDataFileTest, TheRowLimitCutsAnItemAndSaysBy) {
  // Data starts in row 70, so a limit of 100 rows leaves rows 70 to 99, which is 30 of the 1000
  // values.
  WriteAppIniFile_Integer("EXPORT", "ExportGenerator_ExcelMaxRows", 100);
  const Cells cells = excel("thousand");
  // Row 99 holds the value with index 29, and 29 % 7 is 1, so the cell reads "1,0000".
  EXPECT_EQ(cell(cells, 99, 2), std::to_string(29 % 7) + ",0000");
  EXPECT_EQ(cell(cells, 100, 2), "");
  // The descriptor carries the 30 rows really written, not the 1000 the item holds.
  EXPECT_EQ(cell(cells, 1, 10), "1,1,30,2,1,30,1");
  const auto shown = messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, LRST(1.035f));
  // The message has to name both the 30 rows kept and the 970 dropped.
  EXPECT_NE(shown[0].message.find("30"), std::string::npos) << shown[0].message;
  EXPECT_NE(shown[0].message.find("970"), std::string::npos) << shown[0].message;
  EXPECT_EQ(shown[0].message.find('#'), std::string::npos) << shown[0].message;
}

TEST_F(ExportDataFileTest, TheColumnLimitLeavesOutWhatDoesNotFit) {
  // Each item takes three columns, one for times and two for values. The first two fill columns 1
  // to 6, and the third would need 7 to 9, one more than the limit of 8.
  WriteAppIniFile_Integer("EXPORT", "ExportGenerator_ExcelMaxCols", 8);
  const Cells cells = excel("three_wide");
  EXPECT_EQ(cell(cells, 1, 10), "1,1,4,2,2,4,1#4,1,4,5,2,4,1");
  EXPECT_EQ(cell(cells, 70, 5), "1,0000");
  EXPECT_EQ(cell(cells, 70, 6), "2,0000");
  // An item that does not fit is left out as a whole: columns 7 and 8 lie within the limit and
  // still stay empty.
  for (int column = 7; column <= 9; column++) EXPECT_EQ(cell(cells, 70, column), "") << column;
  const auto shown = messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, LRST(1.037f));
  EXPECT_NE(shown[0].message.find("8"), std::string::npos) << shown[0].message;
  EXPECT_NE(shown[0].message.find("4"), std::string::npos) << shown[0].message;
}

TEST_F(ExportDataFileTest, FlaggedRowsShowTheFlagCharacter) {
  // Flagging is switched on in the definition data, and the install has to precede excel(), which
  // reads it while writing.
  install(0, {{"DeviceType", {"4"}}, {"ApplyFlagging", {"1"}}});
  const Cells cells = excel("flagged");
  // Flagging adds a triple between times and values. The first item has times in column 1, flags
  // in 2 and two value columns from 3, so the second item starts at column 5.
  EXPECT_EQ(cell(cells, 1, 10), "1,1,3,2,1,3,3,2,3,1#5,1,2,6,1,2,7,1,2,1");
  const std::string mark = LRST(2.093f);
  // An empty mark would make the comparisons below pass for rows without any flag, hence the check
  // before it is used.
  ASSERT_FALSE(mark.empty());
  EXPECT_EQ(cell(cells, 67, 2), ExportDataFile_TextCell(LRST(2.092f))) << "the flag column's caption";
  EXPECT_EQ(cell(cells, 70, 2), "");
  EXPECT_EQ(cell(cells, 71, 2), mark) << "0x10000 in the first value column";
  // One flag column serves both value columns of the item: a status word in either of them marks
  // the row.
  EXPECT_EQ(cell(cells, 72, 2), mark) << "0x10001 in the second";
  EXPECT_EQ(cell(cells, 70, 3), "230,00");
  // The second item has no status words: an empty flag column.
  EXPECT_EQ(cell(cells, 70, 6), "");
  EXPECT_EQ(cell(cells, 71, 6), "");
  EXPECT_EQ(cell(cells, 70, 7), "5,0000");
}

TEST_F(ExportDataFileTest, ClockTimesAndDatesWithSixDecimals) {
  const Cells cells = excel("times");
  // The first item shows a bare clock time. The second shows the date and six decimals of the
  // second, again behind a comma.
  EXPECT_EQ(cell(cells, 70, 1), "01:00:00");
  EXPECT_EQ(cell(cells, 71, 1), "02:00:00");
  EXPECT_EQ(cell(cells, 70, 3), "01.02.2024 00:00:01,250000");
  EXPECT_EQ(cell(cells, 71, 3), "01.02.2024 00:00:02,500000");
}

TEST_F(ExportDataFileTest, TextCellsKeepTheirPointsAndNumbersAreConverted) {
  const std::string version = Get_Version_Informationstring(2);
  const Cells cells = excel("two_items");
  EXPECT_EQ(cell(cells, 1, 1), version);
  EXPECT_EQ(cell(cells, 2, 1), "meas.v2.def");
  // The line is cut behind the colon, which stays in the first cell, and the blank after it is
  // dropped. In the next line "@" makes the cut and vanishes, so "Line@L3" gives "Line" and "L3".
  EXPECT_EQ(cell(cells, 4, 1), "Site:");
  EXPECT_EQ(cell(cells, 4, 2), "North");
  EXPECT_EQ(cell(cells, 5, 1), "Line");
  EXPECT_EQ(cell(cells, 5, 2), "L3");
  for (int row = 6; row <= 13; row++)
    for (int column = 1; column <= 4; column++) EXPECT_EQ(cell(cells, row, column), "") << row;
  EXPECT_EQ(cell(cells, 15, 1), LRST(1.003f));
  // The entry "12.5" is written with two decimals, a comma and the unit directly behind it.
  EXPECT_EQ(cell(cells, 15, 2), "12,50V");
  EXPECT_EQ(cell(cells, 15, 4), "50,00Hz");
  EXPECT_EQ(cell(cells, 18, 1), "") << "the mean interval is the Corvan1D edition's";
  // "@" and ";" in a text cell never split it.
  EXPECT_EQ(ExportDataFile_TextCell("a.b@c;d"), "a;b,c,d");
}

TEST_F(ExportDataFileTest, ADescriptionLineWithTwoColons) {
  install(0, {{"description", {"Time: 10:30"}}});
  const Cells cells = excel("two_items");
  EXPECT_EQ(cell(cells, 4, 1), "Time:");
  // The cut is made at every colon, not just the first: "Time: 10:30" gives "Time:" and then
  // "10:".
  EXPECT_EQ(cell(cells, 4, 2), "10:");
}

TEST_F(ExportDataFileTest, TheCorvan1DMeanIntervalAndFeederTable) {
  Set_ProgrammType(2);
  std::vector<std::string> active;
  // The order of the entries matters, since the frequency is changed further down through
  // entries[1].
  Entries entries = {{"MeanInterval", {"2400"}}, {"nominalFreq", {"50"}}};
  // All twelve entries are 0, so a row that still appears in the feeder table does not owe it to
  // them.
  for (int f = 1; f <= 12; f++) entries.push_back({"Aktiv" + std::to_string(f), {"0"}});
  install(0, entries);
  Cells cells = excel("two_items");
  EXPECT_EQ(cell(cells, 18, 1), LRST(1.009f));
  EXPECT_EQ(cell(cells, 18, 2), "1,000s");
  EXPECT_EQ(cell(cells, 20, 1), LRST(1.010f));
  EXPECT_EQ(cell(cells, 20, 6), LRST(1.015f));
  for (int row = 21; row <= 60; row++) {
    // The table's rows begin at 21, and row 27 is the one expected to be filled even with every
    // entry at 0. Its fourth column stays empty.
    if (row == 27) {
      EXPECT_FALSE(cell(cells, row, 1).empty()) << "channel 6 is always shown";
      EXPECT_EQ(cell(cells, row, 4), "");
    } else {
      EXPECT_EQ(cell(cells, row, 1), "") << row;
    }
  }
  entries[1].second = {"60"};
  install(0, entries);
  set_excel_convertstate(1, 0, 0);
  // Had the state stayed 0, the second run would repeat the comma case, so the change is confirmed
  // first.
  ASSERT_NE(get_excel_convertstate(), 0);
  cells = excel("two_items");
  // The quotient is a whole number before it is printed with three decimals, so 2400 div 1920
  // gives "1.000s" and not "1.250s". The point comes from the changed conversion state.
  EXPECT_EQ(cell(cells, 18, 2), "1.000s") << "2400 div 1920 is 1 as well";
}

TEST_F(ExportDataFileTest, AsciiModeStacksTheItemsUnderTheirFormatLines) {
  Set_ProgrammType(1);
  ProtocolObject *object = build("ascii");
  ASSERT_EQ(ExcelDatenVorbereiten(kExportAsciiMode, object), 0);
  DelProtocolObject(object);
  const std::string bytes = readFile(file("Temp/AsciiReport.txt"));
  ASSERT_FALSE(bytes.empty());
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    // getline removes only the LF, so even a blank line still holds its CR. A line that is empty
    // here ended in a bare LF, and back() must not be called on it.
    ASSERT_FALSE(line.empty()) << "CR LF";
    EXPECT_EQ(line.back(), '\r');
    line.pop_back();
    lines.push_back(line);
  }
  const std::vector<std::string> header = {"2,1,0", "1,1,0", "10,2,-22,0", "1,1,0", "4,4,-20,-15,-20,-15",
                                           "1,1,0", "5,1,0", "8,3,-30,20,20", "7,2,-30,20", "{END}"};
  // The 40 rows beyond the header cover the highest one read below, row 37, so the indexing in
  // row() stays inside the vector.
  ASSERT_GE(lines.size(), header.size() + 40);
  for (size_t i = 0; i < header.size(); i++) EXPECT_EQ(lines[i], header[i]) << i;
  // Rows count from 1 behind "{END}": row(1) is lines[10], as the header has ten lines.
  auto row = [&](int r) { return lines[header.size() + r - 1]; };
  // The same two cells stand in row 4 as in Excel mode, joined here by ";".
  EXPECT_EQ(row(4), "Site:;North");
  EXPECT_FALSE(row(25).empty()) << "the first item's title";
  EXPECT_EQ(row(26), "Time;Voltage [V];Voltage [V]");
  // Values start four rows below the title: title in row 25, captions in 26, values from 29. The
  // second block repeats this with its title in 33 and its values from 37.
  EXPECT_EQ(row(29), "01.02.2024 00:00:00,000000;230,00;10,000");
  EXPECT_EQ(row(31), "01.02.2024 00:00:02,000000;229,25;12,000");
  // A blank row closes the first item after its three value rows, 29 to 31.
  EXPECT_EQ(row(32), "");
  EXPECT_EQ(row(33), row(25)) << "the next item's title";
  EXPECT_EQ(row(37), "01.02.2024 00:00:00,000000;49,750");
}

TEST_F(ExportDataFileTest, AnUnwritableFileReturnsMinusOne) {
  writeFile(file("blocker"), "");  // a temp folder below a plain file is never made
  WriteAppIniFile("EXPORT", "TempPath", file("blocker/temp").c_str(), 0);
  ProtocolObject *object = build("two_items");
  EXPECT_EQ(ExcelDatenVorbereiten(kExportExcelMode, object), -1);
  // The same object goes into both modes. A failed run leaves it to the caller, who deletes it
  // once afterwards.
  EXPECT_EQ(ExcelDatenVorbereiten(kExportAsciiMode, object), -1);
  DelProtocolObject(object);
  EXPECT_FALSE(fs::exists(file("blocker/temp")));
}

TEST_F(ExportDataFileTest, AMissingPositionIsToldAndSkipped) {
  const Cells cells = excel("missing");
  const auto shown = messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, LRST(1.017f));
  // The skipped position leaves no gap in the columns: the next item follows directly in column 3.
  EXPECT_EQ(cell(cells, 1, 10), "1,1,1,2,1,1,1#3,1,1,4,1,1,1");
}

}  // namespace
