// The stand-in macro documents: opened like the real ones, they build the
// document from the export data files the program wrote; the expectations
// come from LibreOffice, openpyxl and Python's csv module.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "office.h"
#include "office_routines.h"
#include "office_test_support.h"

namespace {

class OfficeRoutines : public ::testing::Test {
 protected:
  OfficeRoutines() : folder_("[Clock]\nPinnedTime = 2024-03-05 06:07:08\n") {
    // The folders come first, because write_file does not create them and would write nothing
    // without a word.
    for (const char *d : {"macros", "temp", "words", "books"}) mkdir(folder_.file(d).c_str(), 0755);
    write_file(folder_.file("macros/PathInfo.ini"), "[EXPORT]\r\nTempPath = " + folder_.file("temp") +
                                                        "\r\nWordExport_ArchivePath = " + folder_.file("words") +
                                                        "\r\nExcelExport_ArchivePath = " + folder_.file("books") +
                                                        "\r\n");
    for (const char *routine : {"WordExport.doc", "ExcelExport.xls", "Export_to_Word.xls"}) {
      std::string name = routine;
      // The name up to its first dot becomes the routine: WordExport.doc holds the line
      // "OfficeRoutine: WordExport".
      write_file(folder_.file("macros/" + name), "OfficeRoutine: " + name.substr(0, name.find('.')) + "\r\n");
    }
  }
  // Opens the stand-in as the program does and returns what it wrote into `archive`.
  std::vector<std::string> open(const std::string &document, const std::string &archive, int expected = 0) {
    // The result of the opening call is checked against `expected` here, so a test of a failing
    // routine passes its error code and then looks at the archive alone.
    int app = 0, collection = 0, opened = 0;
    const bool word = document == "WordExport.doc";
    Office_NewApplication(word ? OFFICE_WORD : OFFICE_EXCEL, &app);
    const std::string path = folder_.file("macros/" + document);
    if (word) {
      Office_GetDocuments(app, &collection);
      EXPECT_EQ(Office_DocumentsOpenOld(collection, path.c_str(), &opened), expected);
    } else {
      Office_GetWorkbooks(app, &collection);
      EXPECT_EQ(Office_WorkbooksOpen(collection, path.c_str(), &opened), expected);
    }
    // Lists the whole archive, not just what this call added, so a test that opens twice removes
    // the first result in between. The order of a directory is unspecified, hence the sorting.
    std::vector<std::string> written;
    for (const auto &entry : std::filesystem::directory_iterator(folder_.file(archive)))
      written.push_back(entry.path().string());
    std::sort(written.begin(), written.end());
    return written;
  }
  std::string temp(const std::string &name) const { return folder_.file("temp/" + name); }

  OfficeFolder folder_;
};

TEST_F(OfficeRoutines, RoutinesAreKnownByTheirFirstLineOnly) {
  struct Case {
    const char *line;
    const char *routine;
  };
  // The blank after the colon may be missing and one may trail, but nothing may stand before the
  // keyword. A well-formed line with an unknown name is refused like any other text.
  const Case cases[] = {{"OfficeRoutine: WordExport", "WordExport"}, {"OfficeRoutine:ExcelExport ", "ExcelExport"},
                        {"OfficeRoutine: Export_to_Word", "Export_to_Word"}, {"OfficeRoutine: Shell", nullptr},
                        {" OfficeRoutine: WordExport", nullptr},             {"WordExport", nullptr}};
  for (const Case &c : cases) {
    std::string routine;
    EXPECT_EQ(Office_RoutineOf(c.line, &routine), c.routine != nullptr) << c.line;
    if (c.routine) {
      EXPECT_EQ(routine, c.routine);
    }
  }
}

TEST_F(OfficeRoutines, ErrorTableBecomesADocumentWithEveryCell) {
  // Blanks separate the columns here, yet a single blank also stands inside cells such as "0,020
  // s". The semicolon in the title must stay text, and the last row ends without a line break and
  // must still be written.
  write_file(temp("TmpData.txt"),
             "{ErrorTable7140}\r\nweek;def - Event table\r\n\r\n"
             "Begin                    Duration    Kind                       Extreme        Phase   Flag\r\n\r\n"
             "01.02.2024 10:00:00.000  0,020 s     Dip                            180,0 V    L1     \r\n"
             "01.02.2024 11:30:00.000  1,500 s     Swell                          260,5 V    L2     \r\n"
             "02.02.2024 08:15:00.000  62,000 s    Interruption                     2,0 V    L3     ");
  const std::vector<std::string> written = open("WordExport.doc", "words");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].substr(written[0].rfind('/') + 1, 11), "WordExport_");
  EXPECT_EQ(written[0].substr(written[0].size() - 4), ".rtf");
  EXPECT_EQ(folder_.viewed(1), written);
  // What needs no outside program is checked before the skip, so it still counts where LibreOffice
  // is absent.
  if (!have("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  // A failed conversion gives an empty path and so an empty text, and the searches below then
  // fail.
  const std::string text = read_file(convert(folder_, written[0], "txt:Text", "txt"));
  for (const char *cell : {"week;def - Event table", "01.02.2024 10:00:00.000", "0,020 s", "Dip", "180,0 V", "L1",
                           "01.02.2024 11:30:00.000", "Swell", "260,5 V", "L2", "62,000 s", "Interruption", "2,0 V",
                           "L3"})
    EXPECT_NE(text.find(cell), std::string::npos) << cell << "\n" << text;
}

TEST_F(OfficeRoutines, DiagramExportShowsLegendsColoursAndThePicture) {
  write_bmp(temp("TmpPicture.bmp"), 80, 60, 0x20A020);
  // At signs separate the cells of a line. {color#RRGGBB} in front of a legend sets its colour and
  // must not show up as text, which is checked in the RTF itself and again in the converted text.
  write_file(temp("TmpData.txt"), "{DiagramExport7100}\r\nDate@01.02.2024\r\n{StartSection}\r\nFile:@week.def\r\n"
                                  "{EndSection}\r\n{StartSection}\r\nQuantity@Unit@@@@\r\n"
                                  "URms@[V]@{color#FF0000}L1-N legend@{color#0000FF}L2-N legend@\r\n"
                                  "IRms@[A]@{color#00FF00}I1 legend@\r\n{EndSection}\r\n");
  const std::vector<std::string> written = open("WordExport.doc", "words");
  ASSERT_EQ(written.size(), 1u);
  const std::string rtf = read_file(written[0]);
  EXPECT_EQ(rtf.find("{color#"), std::string::npos) << "no marker text is left";
  if (!have("soffice") || !have("pdfimages")) GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
  const std::string text = read_file(convert(folder_, written[0], "txt:Text", "txt"));
  for (const char *legend : {"L1-N legend", "L2-N legend", "I1 legend", "URms", "[V]", "week.def"})
    EXPECT_NE(text.find(legend), std::string::npos) << legend << "\n" << text;
  EXPECT_EQ(text.find("{color#"), std::string::npos);
  const std::string html = read_file(convert(folder_, written[0], "html", "html"));
  EXPECT_NE(html.find("#ff0000"), std::string::npos);
  const std::string images = run("pdfimages -list " + quoted_argument(convert(folder_, written[0], "pdf", "pdf")));
  // pdfimages prints width and height in columns. The blanks around 80 and 60 keep the search from
  // matching inside longer numbers such as 180.
  EXPECT_NE(images.find("   80    60 "), std::string::npos) << images;
}

TEST_F(OfficeRoutines, AMissingDataFileWritesNothing) {
  // Each case takes away something the routine needs, and the archive must stay empty, without a
  // half-written document: first the data file, then the picture, then the two files an EN 50160
  // export names. The paths file goes last because the cases before it depend on it.
  EXPECT_TRUE(open("WordExport.doc", "words", OFFICE_ERR_ROUTINE).empty());
  EXPECT_TRUE(open("ExcelExport.xls", "books", OFFICE_ERR_ROUTINE).empty());
  write_file(temp("TmpData.txt"), "{DiagramExport7140}\r\nx@y\r\n");  // without its picture
  EXPECT_TRUE(open("WordExport.doc", "words", OFFICE_ERR_ROUTINE).empty());
  write_file(temp("TmpData.txt"), "{EN50160Export7200}\r\n" + temp("none.rtf") + "\r\n" + temp("none.bmp") + "\r\n");
  EXPECT_TRUE(open("WordExport.doc", "words", OFFICE_ERR_ROUTINE).empty());
  std::remove(folder_.file("macros/PathInfo.ini").c_str());
  EXPECT_TRUE(open("ExcelExport.xls", "books", OFFICE_ERR_ROUTINE).empty()) << "without its paths file";
}

TEST_F(OfficeRoutines, PlainTextAndEn50160ReportBecomeDocuments) {
  // The first line is no marker in braces, so the file is taken as plain text. Braces and
  // backslashes are RTF's own syntax and come out escaped; the byte E9 becomes \'e9.
  write_file(temp("TmpData.txt"), "Some text\r\n{braces} \\ and \xe9\r\n");
  std::vector<std::string> written = open("WordExport.doc", "words");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(read_file(written[0]).find("\\{braces\\} \\\\ and \\'e9\\par"), std::string::npos);
  // open() lists the whole archive, so the next check for a single file needs this one gone.
  std::filesystem::remove(written[0]);

  write_bmp(temp("TmpEN50160.bmp"), 40, 30, 0xFF0000);
  write_file(temp("TmpEN50160.rtf"), "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\pard Report 95 %\\par\n}\n");
  write_file(temp("TmpData.txt"),
             "{EN50160Export7200}\r\n" + temp("TmpEN50160.rtf") + "\r\n" + temp("TmpEN50160.bmp") + "\r\n");
  written = open("WordExport.doc", "words");
  ASSERT_EQ(written.size(), 1u);
  const std::string rtf = read_file(written[0]);
  // The report is carried over unchanged from its first byte, and the picture goes in before the
  // closing brace, which must remain the end of the document.
  EXPECT_EQ(rtf.find("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\pard Report 95 %\\par\n"), 0u);
  // A pixel is 15 twips (1440 to the inch at 96 pixels), so 40 x 30 pixels ask for 600 x 450.
  EXPECT_NE(rtf.find("\\pngblip\\picw40\\pich30\\picwgoal600\\pichgoal450"), std::string::npos) << "it fits";
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "\n}\n");
  std::filesystem::remove(written[0]);

  // On the report's small pages the picture shrinks into the printable area
  // (2000 x 2000 twips) below two lines of a caption (720 twips): by
  // 1280 / 4500, to 6000 x 1280 / 4500 = 1706.7 twips wide.
  write_bmp(temp("TmpEN50160.bmp"), 400, 300, 0xFF0000);
  // Paper of 3000 twips less two margins of 500 leaves 2000 each way. The picture would want 400 x
  // 15 = 6000 by 300 x 15 = 4500.
  write_file(temp("TmpEN50160.rtf"), "{\\rtf1\\ansi\\paperw3000\\paperh3000\\margl500\\margr500\\margt500\\margb500"
                                     "\\pard Report\\par\n}\n");
  written = open("WordExport.doc", "words");
  ASSERT_EQ(written.size(), 1u);
  // The height is the tighter limit: 1280 / 4500 is about 0.28, while the width would allow 2000 /
  // 6000, about 0.33. The same factor applies to both sides, and 1706.7 is rounded to 1707.
  EXPECT_NE(read_file(written[0]).find("\\picw400\\pich300\\picwgoal1707\\pichgoal1280"), std::string::npos);
}

TEST_F(OfficeRoutines, ExcelExportStoresNumbersOfTheCommaConvention) {
  // A value-table export as the program writes it: decimal commas, ";" between
  // cells, a date (stored as one).
  write_file(temp("TmpData.csv"), "{OnLineTable7100}\r\nU1;230,12;V;01.02.2024\r\nI1;-5,5;A;x.y\r\n"
                                  "THD;3;%;1.5\r\n;;\r\nf;49,98;Hz;\r\n");
  const std::vector<std::string> written = open("ExcelExport.xls", "books");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].substr(written[0].size() - 5), ".xlsx");
  if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  // A second reading of the same file by Python's csv module, compared cell by cell with the
  // workbook. A number with a decimal comma is expected as a float, a date as a datetime, an empty
  // field as no value, and the rest as its trimmed text. The marker line is compared too: it is
  // row 1 of the sheet, so the U1 line is row 2.
  const std::string script =
      "import csv, datetime, re, sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[2]).worksheets[0]\n"
      "bad = 0\n"
      "for r, row in enumerate(csv.reader(open(sys.argv[1], newline='', encoding='cp1252'), delimiter=';'), 1):\n"
      "    for c, text in enumerate(row, 1):\n"
      "        text = text.strip()\n"
      "        want = float(text.replace(',', '.')) if re.fullmatch(r'[+-]?(\\d+,?\\d*|,\\d+)', text) else (text or None)\n"
      "        if re.fullmatch(r'\\d\\d\\.\\d\\d\\.\\d{4}', text): want = datetime.datetime.strptime(text, '%d.%m.%Y')\n"
      "        got = ws.cell(r, c).value\n"
      "        if isinstance(want, float):\n"
      "            ok = isinstance(got, (int, float)) and abs(got - want) < 1e-9\n"
      "        else:\n"
      "            ok = got == want\n"
      "        if not ok: bad += 1; print(r, c, repr(text), repr(got))\n"
      "print('mismatches', bad)\n";
  // Mismatches are printed before the count and errors are merged into the output, so a single
  // difference or a Python failure breaks the exact comparison.
  EXPECT_EQ(run(python() + " -c " + quoted_argument(script) + " " + quoted_argument(temp("TmpData.csv")) + " " +
                quoted_argument(written[0]) + " 2>&1"),
            "mismatches 0\n");
  const std::string cells = openpyxl_cells(written[0]);
  EXPECT_NE(cells.find("B2 float 230.12"), std::string::npos) << cells;
  // Row 4 is the THD line. With the comma convention 1.5 stays text, unlike in a plain data file
  // opened directly, where both marks are read.
  EXPECT_NE(cells.find("D4 str 1.5"), std::string::npos) << "a point is no decimal separator here";
}

TEST_F(OfficeRoutines, ExportToWordChartsEveryFlaggedBlock) {
  // Two items of 10 and 20 values side by side from row 3; the descriptors in row 1, column 10.
  std::string csv = "{ExcelExport}" + std::string(9, ';') + "1,1,10,2,1,10,1#3,1,20,4,1,20,1\r\nTime;U;Time;I\r\n";
  // Value i stands in row i + 2, so the first item fills rows 3 to 12 and the second rows 3 to 22.
  // After the tenth value two empty cells take the first item's place, which keeps the second item
  // in columns 3 and 4.
  for (int i = 1; i <= 20; i++) {
    csv += i <= 10 ? std::to_string(i) + ";" + std::to_string(200 + i) + ",5;" : ";;";
    csv += std::to_string(i) + ";" + std::to_string(i) + ",25\r\n";
  }
  write_file(temp("TmpData.csv"), csv);
  write_file(temp("TmpData.txt"), "{DiagramExport7100}\r\n");  // no EN 50160 report: no document
  const std::vector<std::string> written = open("Export_to_Word.xls", "books");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.file("words")));
  const std::string listing = zip_listing(written[0]);
  // The two descriptors, parted by #, both end in the flag 1, so there are two charts and no
  // third.
  EXPECT_NE(listing.find("xl/charts/chart1.xml"), std::string::npos) << listing;
  EXPECT_NE(listing.find("xl/charts/chart2.xml"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("xl/charts/chart3.xml"), std::string::npos) << listing;
  const std::string chart1 = run("unzip -p " + quoted_argument(written[0]) + " xl/charts/chart1.xml 2>/dev/null");
  // Without unzip the output is empty and this check is left out.
  if (!chart1.empty()) {
    // The block ends at row 12, the last value in its own column, not at row 22 where the longer
    // neighbour ends.
    EXPECT_NE(chart1.find("$B$3:$B$12"), std::string::npos) << "the 10 values of block 1";
  }
  if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  const std::string cells = openpyxl_cells(written[0]);
  EXPECT_NE(cells.find("B3 float 201.5"), std::string::npos) << cells;
  EXPECT_NE(cells.find("B12 float 210.5"), std::string::npos);
  EXPECT_NE(cells.find("D22 float 20.25"), std::string::npos);
  EXPECT_EQ(cells.find("B13 "), std::string::npos);
}

TEST_F(OfficeRoutines, DescriptorsPickRowsAndSkipUnflaggedBlocks) {
  office_sheet_t sheet;
  // Values stand in column 2 alone, rows 2 to 9, so a descriptor that names column 9 finds nothing
  // to draw.
  for (int r = 2; r <= 9; r++) sheet.cells[{r, 2}] = Office_Number(r);
  struct Case {
    const char *list;
    size_t charts;
    int firstRow;
  };
  // A descriptor is a group of three for the categories (column, columns, rows), one or more such
  // groups for the values, and a flag. The rows are counted back from the last filled one: 5 rows
  // ending at 9 start at 5, while 50 are more than there are and start at 2. A group of zeros is
  // passed over. From column 2, 16383 columns end at 2 + 16383 - 1 = 16384, the last one; 16384
  // columns would end one past it.
  const Case cases[] = {{"1,1,5,2,1,5,1", 1, 5},   {"1,1,5,2,1,5,0", 0, 0},          {"1,1,5,9,1,5,1", 0, 0},
                        {"1,1,50,2,1,50,1", 1, 2}, {"1,1,5,0,0,0,2,1,5,1", 1, 5},    {"1,1,5,2,1", 0, 0},
                        {"x,1,5,2,1,5,1", 0, 0},   {"1,1,5,2,99999,5,1", 0, 0},      {"", 0, 0},
                        // Counts and columns as large as a long: past the last column, not wrapped round.
                        {"1,1,5,2,9223372036854775807,5,1", 0, 0},
                        {"1,1,5,9223372036854775807,9223372036854775807,5,1", 0, 0},
                        {"1,1,5,2,16383,5,1", 1, 5},   {"1,1,5,2,16384,5,1", 0, 0}};
  for (const Case &c : cases) {
    const std::vector<office_chart_t> charts = Office_ChartsOfDescriptors(c.list, sheet);
    // An ASSERT, because charts[0] is read below and must exist.
    ASSERT_EQ(charts.size(), c.charts) << c.list;
    if (c.charts) {
      EXPECT_EQ(charts[0].firstRow, c.firstRow) << c.list;
      EXPECT_EQ(charts[0].lastRow, 9) << c.list;
    }
  }
}

}  // namespace
