// The object model: handles, the lifetime of what they refer to, and what
// opening a file does (nothing read is ever run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "office.h"
#include "office_cells.h"
#include "office_test_support.h"

namespace {

// The chain of handles from an application down to cell A1 of the first sheet, each got from an
// earlier one. The checks are EXPECTs because a constructor cannot use gtest's ASSERTs. Nothing is
// released here; the tests make their OfficeFolder first, so that its reset comes before these
// handles exist and its destructor resets the model after them.
struct ExcelSession {
  int app = 0, books = 0, book = 0, sheets = 0, sheet = 0, range = 0;
  explicit ExcelSession(const char *path = nullptr) {
    EXPECT_EQ(Office_NewApplication(OFFICE_EXCEL, &app), 0);
    EXPECT_EQ(Office_GetWorkbooks(app, &books), 0);
    // Without a path the session starts on a new workbook, with one it opens that file.
    EXPECT_EQ(path ? Office_WorkbooksOpen(books, path, &book) : Office_WorkbooksAdd(books, &book), 0);
    EXPECT_EQ(Office_GetSheets(app, &sheets), 0);
    EXPECT_EQ(Office_SheetsItem(sheets, 1, &sheet), 0);
    EXPECT_EQ(Office_WorksheetRange(sheet, "A1:A1", &range), 0);
  }
};

// Releases the handles from the workbooks down while the workbook stays open, then quits through a
// second application handle and finds the first one dead as well.
TEST(OfficeModel, HandlesReferToObjectsThatOutliveThem) {
  OfficeFolder folder;
  int none = 0;
  EXPECT_EQ(Office_GetRunningApplication(OFFICE_EXCEL, &none), OFFICE_ERR_NOT_RUNNING);
  ExcelSession s;
  // Items count from the range's first cell and are not held to its extent: item (2, 3) of A1:A1
  // is C2, read back as row 2, column 3.
  EXPECT_EQ(Office_RangeSetItem(s.range, 2, 3, Office_Number(7.5)), 0);
  office_value_t cell;
  ASSERT_EQ(Office_GetCell("", 1, 2, 3, &cell), 0);
  EXPECT_EQ(cell.kind, OFFICE_NUMBER);
  EXPECT_EQ(cell.number, 7.5);

  // A range from B3 shifts every write by its origin.
  int b3 = 0;
  ASSERT_EQ(Office_WorksheetRange(s.sheet, "B3", &b3), 0);
  EXPECT_EQ(Office_RangeSetItem(b3, 1, 1, Office_Text("x")), 0);
  // Item (1, 1) of a range at B3 is B3 itself: row 3 + 1 - 1, column 2 + 1 - 1. Items start at 1,
  // so row 0 is refused below rather than taken as the row above.
  ASSERT_EQ(Office_GetCell("", 1, 3, 2, &cell), 0);
  EXPECT_EQ(cell.text, "x");
  EXPECT_EQ(Office_RangeSetItem(b3, 0, 1, Office_Text("y")), OFFICE_ERR_ARGUMENT);

  // s.app is left out of the list because it is still needed to compare with the second handle and
  // to see what quitting does to it.
  for (int h : {b3, s.range, s.sheet, s.sheets, s.book, s.books}) EXPECT_EQ(Office_Release(h), 0);
  EXPECT_EQ(Office_RangeSetItem(s.range, 1, 1, Office_Number(1)), OFFICE_ERR_HANDLE) << "a released handle";
  EXPECT_EQ(Office_Release(s.range), OFFICE_ERR_HANDLE);
  EXPECT_EQ(Office_OpenDocuments().size(), 1u) << "releasing keeps the workbook open";

  int again = 0;
  ASSERT_EQ(Office_GetRunningApplication(OFFICE_EXCEL, &again), 0);
  EXPECT_NE(again, s.app) << "a new handle to the same application";
  EXPECT_EQ(Office_GetRunningApplication(OFFICE_WORD, &none), OFFICE_ERR_NOT_RUNNING);
  EXPECT_EQ(Office_Quit(again), 0);
  EXPECT_EQ(Office_RunningApplications(OFFICE_EXCEL), 0);
  EXPECT_TRUE(Office_OpenDocuments().empty());
  EXPECT_EQ(Office_SetVisible(s.app, 1), OFFICE_ERR_HANDLE) << "the handle of a quit application";
  EXPECT_EQ(Office_GetRunningApplication(OFFICE_EXCEL, &none), OFFICE_ERR_NOT_RUNNING);
  for (int h : {s.app, again}) Office_Release(h);
  EXPECT_EQ(Office_HeldHandles(), 0);
}

TEST(OfficeModel, WrongKindsAndRangesAreRefused) {
  OfficeFolder folder;
  int word = 0, handle = 0, sheets = 0;
  ASSERT_EQ(Office_NewApplication(OFFICE_WORD, &word), 0);
  // A live handle of the wrong kind gets the same error as a released one. Asking Word for sheets
  // gives another error, since an application handle is the right kind there and what is lacking
  // is the workbook.
  EXPECT_EQ(Office_GetWorkbooks(word, &handle), OFFICE_ERR_HANDLE);
  EXPECT_EQ(Office_GetSheets(word, &sheets), OFFICE_ERR_NO_WORKBOOK);
  EXPECT_EQ(Office_NewApplication(7, &handle), OFFICE_ERR_ARGUMENT);
  ExcelSession s;
  // A new workbook has one sheet, numbered 1, so 2 is past the end and 0 before the start.
  EXPECT_EQ(Office_SheetsItem(s.sheets, 2, &handle), OFFICE_ERR_ARGUMENT);
  EXPECT_EQ(Office_SheetsItem(s.sheets, 0, &handle), OFFICE_ERR_ARGUMENT);
  struct Case {
    const char *cells;
    int result;
  };
  // XFD1048576 is the last cell of an XLSX sheet: X, F, D are 24, 6, 4, and 24 x 676 + 6 x 26 + 4
  // = 16384. XFE and row 1048577 are each one too far.
  const Case cases[] = {{"A1:A1", 0}, {"C2", 0},  {"XFD1048576", 0}, {"", OFFICE_ERR_ARGUMENT},
                        {"1A", OFFICE_ERR_ARGUMENT}, {"A0", OFFICE_ERR_ARGUMENT}, {"A1B", OFFICE_ERR_ARGUMENT},
                        {"XFE1", OFFICE_ERR_ARGUMENT}, {"A1048577", OFFICE_ERR_ARGUMENT}};
  for (const Case &c : cases) EXPECT_EQ(Office_WorksheetRange(s.sheet, c.cells, &handle), c.result) << c.cells;
  EXPECT_EQ(Office_WorksheetRange(s.sheet, nullptr, &handle), OFFICE_ERR_ARGUMENT);
  // Closing the workbook ends the handles into it, even those that were not released.
  EXPECT_EQ(Office_WorkbookClose(s.book, 0), 0);
  EXPECT_EQ(Office_RangeSetItem(s.range, 1, 1, Office_Number(1)), OFFICE_ERR_HANDLE) << "its workbook is closed";
}

TEST(OfficeModel, NumbersAreRecognisedStrictly) {
  struct Case {
    const char *text;
    const char *separators;
    bool number;
    double value;
  };
  // The second string lists the characters taken as a decimal mark, so 1.5 is a number with ".,"
  // but not with "," alone. Blanks may stand around a number, not inside it. Digits may be missing
  // before the mark, but a mark or sign alone is no number, and an exponent needs digits on both
  // sides of its letter.
  const Case cases[] = {
      {"12", ",", true, 12},        {" -3 ", ",", true, -3},       {"2,5", ",", true, 2.5},
      {"1.5", ".,", true, 1.5},     {"1.5", ",", false, 0},        {",5", ",", true, 0.5},
      {"94.04*", ".,", false, 0},   {"01.02.2024", ".,", false, 0}, {"1,5,0", ",", false, 0},
      {"", ",", false, 0},          {"-", ",", false, 0},          {",", ",", false, 0},
      {"1e5", ".,", true, 1e5},     {"+7", ",", true, 7},          {"1 000", ",", false, 0},
      {"2,614e-3", ",", true, 2.614e-3}, {"1e", ",", false, 0},    {"e5", ",", false, 0},
      {"1e+2x", ",", false, 0},     {"3E2", ",", true, 300},
  };
  for (const Case &c : cases) {
    // The preset of -99 matches no expected value, so a reader that reports success without
    // storing a number is noticed.
    double v = -99;
    EXPECT_EQ(Office_ReadNumber(c.text, c.separators, &v), c.number) << c.text;
    if (c.number) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// A report's cell is a number with the decimals it was written with and
// the unit the report appends kept in its number format; a red mark, a
// range or a duration in words stays text.
TEST(OfficeModel, ReportQuantitiesAreNumbersWithTheirDecimalsAndUnit) {
  struct Case {
    const char *text;
    double number;  // NAN: text
    const char *format;
  };
  // The decimals written become zeros of the format, and the unit goes into quotes, so that a
  // letter such as s is shown and not read as a format code. One blank before the unit is kept
  // inside the quotes (-3.5 V gives 0.0" V"); two blanks make the cell text. The format has a
  // point even where the text has a comma: 50,5 gives 0.0.
  const Case cases[] = {
      {"100.00", 100, "0.00"},          {"4", 4, "0"},                        {"50.000", 50, "0.000"},
      {"230.00V", 230, "0.00\"V\""},    {" 90.00% ", 90, "0.00\"%\""},        {"95%", 95, "0\"%\""},
      {"50.00Hz", 50, "0.00\"Hz\""},    {"180.00s", 180, "0.00\"s\""},        {"99.996ms", 99.996, "0.000\"ms\""},
      {"12.5us", 12.5, "0.0\"us\""},    {"-3.5 V", -3.5, "0.0\" V\""},        {"2.614e-3", 2.614e-3, "0.000E+0"},
      {"50,5", 50.5, "0.0"},            {"94.04*", NAN, ""},                  {"0.00 - 8.00", NAN, ""},
      {"1h  0min  0s", NAN, ""},        {"V", NAN, ""},                       {"%", NAN, ""},
      {"5  V", NAN, ""},                {"5kV", NAN, ""},                     {"5 5V", NAN, ""},
      {"---", NAN, ""},                 {"01.02.2024", NAN, ""},              {"3ph", NAN, ""},
  };
  for (const Case &c : cases) {
    office_value_t v;
    const bool number = Office_ReadQuantity(c.text, ".,", &v);
    // NAN marks the text rows and has to be asked for with isnan, because it compares unequal even
    // to itself.
    EXPECT_EQ(number, !std::isnan(c.number)) << c.text;
    if (!number) continue;
    EXPECT_EQ(v.kind, OFFICE_NUMBER) << c.text;
    EXPECT_DOUBLE_EQ(v.number, c.number) << c.text;
    EXPECT_EQ(v.format, c.format) << c.text;
    const std::string written = c.text;
    // Only the outer blanks are lost: " 90.00% " must show as 90.00%, and 50,5 must keep its
    // comma.
    const size_t first = written.find_first_not_of(' '), last = written.find_last_not_of(' ');
    EXPECT_EQ(Office_CellText(v), written.substr(first, last + 1 - first)) << "a number shows as it was written";
  }
  EXPECT_EQ(Office_CellText(Office_Number(2.5)), "2.5") << "a number set without text: General";
}

// A report's dates, times of day and durations are time values as a
// spreadsheet keeps them: days since 30.12.1899 (day 45323 is 01.02.2024,
// 46027 is 05.01.2026) and the day's fraction, shown by a number format as
// the report wrote them; a bare number of seconds stays a quantity, and
// what is no date stays text.
TEST(OfficeModel, ReportTimesAreDaysAndDurationsFractionsOfADay) {
  struct Case {
    const char *text;
    double days;  // NAN: no time value
    const char *format;
  };
  // The fractions are parts of a day: 40 minutes are 40 / 1440, and 00:40:00.25 is 2400.25 s of
  // 86400. 2d 3h is 2 + 3 / 24 = 2.125, which [h] shows as 51 hours instead of starting again at
  // 24. Refused are days the calendar lacks (29.02.2025), one-digit fields, a time without a date,
  // a number without its unit (1h30) and a unit given twice.
  const Case cases[] = {
      {"01.02.2024", 45323, "dd.mm.yyyy"},
      {"29.02.2024 12:00", 45351.5, "dd.mm.yyyy hh:mm"},
      {"05.01.2026  00:40:00", 46027 + 40.0 / 1440, "dd.mm.yyyy hh:mm:ss"},
      {"05.01.2026 00:40:00.25", 46027 + (2400.25) / 86400, "dd.mm.yyyy hh:mm:ss.00"},
      {" 1h  0min  0s", 1.0 / 24, "[h]:mm:ss"},
      {"2d 3h", 2.125, "[h]:mm:ss"},
      {"5min 12.5s", 312.5 / 86400, "[h]:mm:ss"},
      {"31.02.2026", NAN, ""},
      {"29.02.2025", NAN, ""},
      {"01.13.2024", NAN, ""},
      {"24.12.2025 25:00", NAN, ""},
      {"01.02.2024 10:00:5", NAN, ""},
      {"1.2.2024", NAN, ""},
      {"180.00s", NAN, ""},
      {"12:00", NAN, ""},
      {"1h30", NAN, ""},
      {"1h 2h", NAN, ""},
      {"99.996ms", NAN, ""},
      {"3ph", NAN, ""},
  };
  for (const Case &c : cases) {
    office_value_t v;
    const bool time = Office_ReadTime(c.text, &v);
    EXPECT_EQ(time, !std::isnan(c.days)) << c.text;
    if (!time) continue;
    EXPECT_EQ(v.kind, OFFICE_NUMBER) << c.text;
    // 1e-9 of a day is below a tenth of a millisecond, finer than the hundredths the formats show.
    EXPECT_NEAR(v.number, c.days, 1e-9) << c.text;
    EXPECT_EQ(v.format, c.format) << c.text;
  }
  // Data text: the time values as such, the quantity of seconds as before.
  office_sheet_t sheet;
  // Cells are keyed by row and column from 1, so the text after a line's first semicolon is column
  // 2.
  Office_ReadDataText("Begin;05.01.2026  00:40:00\nDuration; 1h  0min  0s\nShort interruption;180.00s\n", ".", 1, &sheet);
  EXPECT_EQ(sheet.cells[std::make_pair(1, 2)].format, "dd.mm.yyyy hh:mm:ss");
  EXPECT_EQ(sheet.cells[std::make_pair(2, 2)].format, "[h]:mm:ss");
  EXPECT_EQ(sheet.cells[std::make_pair(3, 2)].format, "0.00\"s\"");
}

TEST(OfficeModel, APlainDataFileBecomesAWorkbookSavedBesideIt) {
  OfficeFolder folder;
  const std::string csv = folder.file("x.csv");
  write_file(csv, "a;1.5;2,5;94.04*\r\n");
  ExcelSession s(csv.c_str());
  // The viewer is given the saved workbook, not the data file, while the open document is still
  // found under the CSV's path below.
  EXPECT_EQ(folder.viewed(1), std::vector<std::string>{folder.file("x.xlsx")});
  office_value_t v;
  ASSERT_EQ(Office_GetCell(csv.c_str(), 1, 1, 3, &v), 0);
  EXPECT_EQ(v.kind, OFFICE_NUMBER);
  // 1.5 and 2,5 are both numbers in the same line: a plain data file may use either decimal mark.
  EXPECT_EQ(v.number, 2.5);
  EXPECT_EQ(read_file(csv), "a;1.5;2,5;94.04*\r\n") << "the data file is left as it was";
  if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  EXPECT_EQ(openpyxl_cells(folder.file("x.xlsx")), "A1 str a\nB1 float 1.5\nC1 float 2.5\nD1 str 94.04*\n");
}

TEST(OfficeModel, AnyOtherFileGoesToTheViewerAndNothingElse) {
  OfficeFolder folder;
  // A binary workbook with macros: opened means shown, never read for code.
  const std::string xls = folder.file("Report.xls");
  // The length is given because the bytes hold zeros, which would end a C string after the eighth.
  // 16 counts the literal's own terminator.
  write_file(xls, std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\0\0macro", 16));
  const std::string doc = folder.file("notes.txt");
  // The first line has the form that starts a routine but names an unknown one, so the file is
  // just shown.
  write_file(doc, "OfficeRoutine: Unknown\r\n");
  // Counted once the script and both documents exist, so the viewer's record is the one entry that
  // may be added.
  const auto before = std::distance(std::filesystem::directory_iterator(folder.path()), {});
  ExcelSession s(xls.c_str());
  int word = 0, docs = 0, document = 0;
  ASSERT_EQ(Office_NewApplication(OFFICE_WORD, &word), 0);
  ASSERT_EQ(Office_GetDocuments(word, &docs), 0);
  ASSERT_EQ(Office_DocumentsOpenOld(docs, doc.c_str(), &document), 0);
  std::vector<std::string> viewed = folder.viewed(2);
  std::sort(viewed.begin(), viewed.end());  // the viewers run side by side
  // Capitals sort before small letters, so Report.xls comes before notes.txt.
  EXPECT_EQ(viewed, (std::vector<std::string>{xls, doc}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), before + 1) << "viewed.txt only";
  EXPECT_EQ(Office_OpenDocuments(), (std::vector<std::string>{xls, doc}));

  // A failed open must leave the list of open documents as it was, which is why it still holds two
  // afterwards.
  EXPECT_EQ(Office_WorkbooksOpen(s.books, folder.file("missing.xls").c_str(), &document), OFFICE_ERR_OPEN);
  EXPECT_EQ(Office_WorkbooksOpen(s.books, folder.path().c_str(), &document), OFFICE_ERR_OPEN) << "a folder";
  EXPECT_EQ(Office_OpenDocuments().size(), 2u);
}

}  // namespace
