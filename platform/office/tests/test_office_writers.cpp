// The rich-text and XLSX writers, read back by programs that are not ours:
// LibreOffice, pdfimages and Python's openpyxl.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "office_cells.h"
#include "office_rtf.h"
#include "office_test_support.h"
#include "office_xlsx.h"

namespace {

TEST(OfficeRtf, EscapesAndColours) {
  EXPECT_EQ(OfficeRtf_Escape("Gr\xf6\xdf" "e {x} \\ y\tz\x01"), "Gr\\'f6\\'dfe \\{x\\} \\\\ y\\tab z");
  office_rtf_t rtf;
  EXPECT_EQ(OfficeRtf_Colour(&rtf, 0xFF0000), 6) << "Word's colour 6 is red";
  EXPECT_EQ(OfficeRtf_Colour(&rtf, 0x123456), 17);
  EXPECT_EQ(OfficeRtf_Colour(&rtf, 0x123456), 17) << "a colour is entered once";
  EXPECT_NE(OfficeRtf_Text(rtf).find("\\red18\\green52\\blue86;"), std::string::npos);
  EXPECT_EQ(OfficeRtf_Picture(&rtf, "/nonexistent.bmp"), -3);
}

TEST(OfficeRtf, LibreOfficeReadsTextTableColourAndPicture) {
  if (!have("soffice") || !have("pdfimages")) GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
  OfficeFolder folder;
  write_bmp(folder.file("p.bmp"), 40, 30, 0x3366CC);
  office_rtf_t rtf;
  OfficeRtf_Paragraph(&rtf, "Gr\xf6\xdf" "e {x} \\ y");
  OfficeRtf_Table(&rtf, {{{"r1c1", 0}, {"r1c2", 0}}, {{"r2c1", 6}, {"r2c2", 0}}, {{"r3c1", 0}, {"r3c2", 0}}});
  OfficeRtf_Paragraph(&rtf, "red line", 6);
  ASSERT_EQ(OfficeRtf_Picture(&rtf, folder.file("p.bmp")), 0);
  ASSERT_EQ(OfficeRtf_Save(rtf, folder.file("doc.rtf")), 0);

  const std::string text = read_file(convert(folder, folder.file("doc.rtf"), "txt:Text", "txt"));
  EXPECT_NE(text.find("Gr\xc3\xb6\xc3\x9f" "e {x} \\ y"), std::string::npos) << text;
  for (const char *cell : {"r1c1", "r1c2", "r2c1", "r2c2", "r3c1", "r3c2"})
    EXPECT_NE(text.find(cell), std::string::npos) << cell;
  const std::string html = read_file(convert(folder, folder.file("doc.rtf"), "html", "html"));
  EXPECT_NE(html.find("#ff0000"), std::string::npos) << "the red colour survives";
  const std::string pdf = convert(folder, folder.file("doc.rtf"), "pdf", "pdf");
  ASSERT_FALSE(pdf.empty());
  const std::string images = run("pdfimages -list " + quoted_argument(pdf));
  int count = 0, width = 0, height = 0;
  std::istringstream in(images);
  for (std::string line; std::getline(in, line);) {
    int page = 0, num = 0, w = 0, h = 0;
    char type[16] = "";
    if (std::sscanf(line.c_str(), "%d %d %15s %d %d", &page, &num, type, &w, &h) == 5 && std::string(type) == "image") {
      count++;
      width = w;
      height = h;
    }
  }
  EXPECT_EQ(count, 1) << images;
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
}

// A page's printable area: paper less margins, each setting the first of
// its word, rich text's defaults (US Letter, 1.25 and 1 inch) for the rest.
TEST(OfficeRtf, PrintableAreaIsThePaperLessItsMargins) {
  const struct {
    const char *settings;
    int width, height;
  } cases[] = {
      {"{\\rtf1\\ansi\\pard x\\par}", 12240 - 3600, 15840 - 2880},
      {"\\paperw16838\\paperh11906\\landscape\\margl700\\margr700\\margt720\\margb720", 15438, 10466},
      {"\\paperw11906\\paperh16838\\margt1000", 11906 - 3600, 16838 - 1000 - 1440},
      {"\\marglsxn50\\margl1000 \\margl9", 12240 - 1000 - 1800, 15840 - 2880},
      {"\\paperw100\\margl200\\paperh", 0, 15840 - 2880},
  };
  for (const auto &c : cases) {
    const office_rtf_area_t area = OfficeRtf_PrintableArea(c.settings);
    EXPECT_EQ(area.width, c.width) << c.settings;
    EXPECT_EQ(area.height, c.height) << c.settings;
  }
}

// A picture keeps 15 twips a pixel where it fits its room and shrinks by
// one factor both ways where it does not; its pixels stay as they are.
TEST(OfficeRtf, APictureShrinksIntoItsRoomWithItsAspect) {
  OfficeFolder folder;
  write_bmp(folder.file("p.bmp"), 400, 300, 0x3366CC);  // 6000 x 4500 twips
  const struct {
    int roomWidth, roomHeight, width, height;
  } cases[] = {
      {10000, 10000, 6000, 4500}, {3000, 4000, 3000, 2250}, {8000, 1500, 2000, 1500}, {6000, 4500, 6000, 4500},
  };
  for (const auto &c : cases) {
    office_rtf_area_t room;
    room.width = c.roomWidth;
    room.height = c.roomHeight;
    std::string group;
    ASSERT_EQ(OfficeRtf_PictureGroup(folder.file("p.bmp"), room, &group), 0);
    int w = 0, h = 0, gw = 0, gh = 0;
    ASSERT_EQ(std::sscanf(group.c_str(), "{\\pict\\pngblip\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d", &w, &h, &gw, &gh), 4)
        << group.substr(0, 80);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(gw, c.width) << c.roomWidth << " x " << c.roomHeight;
    EXPECT_EQ(gh, c.height) << c.roomWidth << " x " << c.roomHeight;
  }
  // A picture twice as tall as a page prints whole on a page of its own
  // after the line above it: LibreOffice places it at most as large as the
  // page's printable area (6 x 9 inches).
  if (!have("soffice") || !have("pdfimages")) GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
  write_bmp(folder.file("tall.bmp"), 600, 1800, 0x3366CC);
  office_rtf_t rtf;
  OfficeRtf_Paragraph(&rtf, "above");
  ASSERT_EQ(OfficeRtf_Picture(&rtf, folder.file("tall.bmp")), 0);
  ASSERT_EQ(OfficeRtf_Save(rtf, folder.file("tall.rtf")), 0);
  const std::string images = run("pdfimages -list " + quoted_argument(convert(folder, folder.file("tall.rtf"), "pdf", "pdf")));
  int page = 0, width = 0, height = 0, xppi = 0, yppi = 0, count = 0;
  std::istringstream in(images);
  for (std::string line; std::getline(in, line);) {
    int p = 0, num = 0, w = 0, h = 0, comps = 0, bpc = 0, object = 0, id = 0, x = 0, y = 0;
    char type[16] = "", colour[16] = "", enc[16] = "", interp[8] = "";
    if (std::sscanf(line.c_str(), "%d %d %15s %d %d %15s %d %d %15s %7s %d %d %d %d", &p, &num, type, &w, &h, colour,
                    &comps, &bpc, enc, interp, &object, &id, &x, &y) == 14 &&
        std::string(type) == "image")
      count++, page = p, width = w, height = h, xppi = x, yppi = y;
  }
  ASSERT_EQ(count, 1) << images;
  EXPECT_EQ(page, 2) << images;
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 1800);
  // Shown at 1800 / y-ppi inches: 9 inches at the most, and the same scale both ways.
  EXPECT_GE(yppi, 200) << images;
  EXPECT_NEAR(xppi, yppi, 1) << images;
}

TEST(OfficeXlsx, CellsReadBackAsWrittenWithAChartPerBlock) {
  OfficeFolder folder;
  office_sheet_t sheet;
  sheet.name = "Data";
  sheet.cells[{1, 1}] = Office_Text("a");
  sheet.cells[{1, 2}] = Office_Number(12.5);
  sheet.cells[{1, 3}] = Office_Number(-3);
  sheet.cells[{1, 4}] = Office_Text("01.02.2024");
  sheet.cells[{2, 1}] = Office_Text("Gr\xf6\xdf" "e \x80");
  for (int r = 3; r <= 6; r++) {
    sheet.cells[{r, 1}] = Office_Number(r);
    sheet.cells[{r, 2}] = Office_Number(r * r);
  }
  office_chart_t chart;
  chart.firstRow = 3;
  chart.lastRow = 6;
  const std::string xlsx = folder.file("book.xlsx");
  ASSERT_EQ(Office_SaveXlsx(xlsx, {sheet}, {chart}), 0);
  EXPECT_NE(zip_listing(xlsx).find("xl/charts/chart1.xml"), std::string::npos);
  EXPECT_EQ(Office_SaveXlsx(folder.file("none/book.xlsx"), {sheet}, {}), -3) << "an unwritable folder";

  if (have_openpyxl()) {
    const std::string cells = openpyxl_cells(xlsx);
    EXPECT_EQ(cells.substr(0, cells.find("A3")),
              "A1 str a\nB1 float 12.5\nC1 int -3\nD1 str 01.02.2024\nA2 str Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\n");
  }
  if (!have("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string csv = read_file(convert(folder, xlsx, "csv", "csv"));
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "a,12.5,-3,01.02.2024");
}

// Data text as a workbook a person can read and print: titles (a row of
// one text) and column headings (text only, nothing in column 1) bold;
// every column as wide as its longest cell, as the cell shows it; text
// that ends its row runs on over the empty cells beside it, and wraps
// across them in a taller row where it would pass the last column; numbers
// with their decimals and unit as written; A4 portrait at full size where
// the sheet fits, the headings the sheet begins with on every page; a sheet
// too wide for a landscape page at 80 % on pages side by side, its row
// labels repeated on each.
TEST(OfficeXlsx, ReportCellsBecomeAWorkbookThatPrintsOnePageWide) {
  office_sheet_t sheet;
  Office_ReadDataText("Table 6. Slow voltage variations: 95 % values and extremes (V)\n"
                      ";Limit 95 %;95 % value;Maximum\n"
                      "Lower (minimum);207.00;229.87;---\n"
                      "Nominal voltage (phase);230.00V\n"
                      "Share;99.996ms;2.614e-3\n"
                      "---;no event of this kind on the channel in the period, a reason longer than the table is wide\n",
                      ".", 1, &sheet);
  const struct {
    int row;
    bool heading;
  } rows[] = {{1, true}, {2, true}, {3, false}, {4, false}, {5, false}, {6, false}};
  for (const auto &r : rows) EXPECT_EQ(sheet.heading(r.row), r.heading) << r.row;
  // Column 2 as wide as "Limit 95 %": the reason below the table runs on.
  EXPECT_EQ(sheet.textWidths(), (std::vector<int>{23, 10, 10, 7}));

  if (!have_openpyxl()) GTEST_SKIP() << "openpyxl is not installed";
  OfficeFolder folder;
  const std::string xlsx = folder.file("report.xlsx");
  ASSERT_EQ(Office_SaveXlsx(xlsx, {sheet}, {}), 0);
  // Widths in characters plus a tenth and two (as the file stores them, to
  // whole 256ths of a 7-pixel digit with its padding); a tall row's cells
  // stand at its top; a sheet without a print scale prints at 100 %.
  const std::string script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print([int(n * 1.1 + 2 <= ws.column_dimensions[c].width < n * 1.1 + 3) for c, n in zip('ABCD', (23, 10, 10, 7))])\n"
      "print([int(bool(ws.cell(r, 1).font.b or ws.cell(r, 2).font.b)) for r in range(1, 7)])\n"
      "for ref in ('B3', 'C3', 'D3', 'B4', 'B5', 'C5'):\n"
      "    print(ref, type(ws[ref].value).__name__, ws[ref].value, ws[ref].number_format)\n"
      "print([str(r) for r in ws.merged_cells.ranges], ws['B6'].alignment.wrap_text, ws['A6'].alignment.vertical,\n"
      "      ws.row_dimensions[6].height >= 30)\n"
      "p = ws.page_setup\n"
      "print(p.paperSize, p.orientation, p.scale or 100, ws.print_title_rows)\n";
  // The title, wider than the table, wraps across it too.
  EXPECT_EQ(run(python() + " -c " + quoted_argument(script) + " " + quoted_argument(xlsx)),
            "[1, 1, 1, 1]\n[1, 1, 0, 0, 0, 0]\n"
            "B3 int 207 0.00\nC3 float 229.87 0.00\nD3 str --- General\nB4 int 230 0.00\"V\"\n"
            "B5 float 99.996 0.000\"ms\"\nC5 float 0.002614 0.000E+0\n"
            "['A1:D1', 'B6:D6'] True top True\n"
            "9 portrait 100 $1:$2\n");

  // A sheet three pages wide at full size: landscape at 80 %, its columns
  // on pages side by side with its row labels repeated; text lines alone
  // have no headings to repeat.
  office_sheet_t wide;
  wide.name = "Wide";
  std::string text;
  for (const char *label : {"first row", "second row"}) {
    text += label;
    for (int c = 0; c < 20; c++) text += ";1234567.891";
    text += "\n";
  }
  Office_ReadDataText(text, ".", 1, &wide);
  office_sheet_t lines;
  lines.name = "Lines";
  Office_ReadDataText("first\nsecond\nthird\nfourth\n", ".", 1, &lines);
  const std::string all = folder.file("all.xlsx");
  ASSERT_EQ(Office_SaveXlsx(all, {sheet, wide, lines}, {}), 0);
  EXPECT_EQ(run(python() + " -c " +
                quoted_argument("import sys, openpyxl\n"
                                "for s in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                "    print(s.page_setup.orientation, s.page_setup.scale or 100, s.print_title_rows,\n"
                                "          s.print_title_cols)\n") +
                " " + quoted_argument(all)),
            "portrait 100 $1:$2 None\nlandscape 80 None $A:$A\nportrait 100 None None\n");

  if (!have("soffice") || !have("pdfinfo")) GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
  // As LibreOffice prints them: the report's numbers as the report wrote
  // them on one A4 page, every page of the wide sheet with its row labels.
  const std::string pdf = convert(folder, all, "pdf", "pdf");
  const std::string info = run("pdfinfo " + quoted_argument(pdf));
  EXPECT_NE(info.find("595.304 x 841.89 pts (A4)"), std::string::npos) << info;
  const std::string shown = run("pdftotext -f 1 -l 1 -layout " + quoted_argument(pdf) + " -");
  for (const char *cells : {"207.00 +229.87 +---", "Nominal voltage \\(phase\\) +230.00V", "Share +99.996ms +2.614E-3"})
    EXPECT_TRUE(std::regex_search(shown, std::regex(cells))) << cells << "\n" << shown;
  int pages = 0;
  std::sscanf(info.substr(info.find("Pages:")).c_str(), "Pages: %d", &pages);
  ASSERT_GE(pages, 4) << "the report, two pages or more of the wide sheet, the lines";
  for (int page = 2; page < pages; page++) {
    const std::string side = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " -layout " +
                                 quoted_argument(pdf) + " -");
    EXPECT_NE(side.find("second row"), std::string::npos) << "page " << page << ":\n" << side;
  }
}

// A table (rows between empty ones) that would run over a page's end
// begins a page of its own: 31 rows of 15 points stand above a table of 30
// on pages of 697 points (A4 less the margins, by a twentieth).
TEST(OfficeXlsx, ATableThatWouldBreakBeginsAPrintedPage) {
  office_sheet_t sheet;
  std::string text;
  for (int r = 1; r <= 30; r++) text += "first " + std::to_string(r) + ";" + std::to_string(r) + "\n";
  text += "\n";
  for (int r = 1; r <= 30; r++) text += "second " + std::to_string(r) + ";" + std::to_string(r) + "\n";
  Office_ReadDataText(text, ".", 1, &sheet);
  OfficeFolder folder;
  const std::string xlsx = folder.file("tables.xlsx");
  ASSERT_EQ(Office_SaveXlsx(xlsx, {sheet}, {}), 0);
  if (have_openpyxl()) {
    EXPECT_EQ(run(python() + " -c " +
                  quoted_argument("import sys, openpyxl\n"
                                  "print([b.id for b in openpyxl.load_workbook(sys.argv[1]).active.row_breaks.brk])\n") +
                  " " + quoted_argument(xlsx)),
              "[31]\n")
        << "a break after row 31";
  }
  if (!have("soffice") || !have("pdftotext")) GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
  const std::string pdf = convert(folder, xlsx, "pdf", "pdf");
  const std::string second = run("pdftotext -f 2 -l 2 -layout " + quoted_argument(pdf) + " -");
  EXPECT_EQ(second.substr(second.find_first_not_of(" \n"), 9), "second 1 ") << second;
  EXPECT_EQ(run("pdftotext -f 1 -l 1 -layout " + quoted_argument(pdf) + " -").find("second"), std::string::npos);
}

// How a cell stands, as a spreadsheet shows it: its alignment, or without
// one (General) text left and numbers right.
const char kShownAlignment[] =
    "def shown(c):\n"
    "    h = c.alignment.horizontal\n"
    "    if h and h != 'general': return h\n"
    "    return 'left' if c.data_type == 's' else 'right'\n";

// Column headings stand as the values below them: over numbers (a report's
// quantities, times) right, over texts left; a text in a column of numbers
// ("---") stands with them, a note that runs on over the row stands left.
TEST(OfficeXlsx, HeadingsStandAsTheirColumnsValues) {
  office_sheet_t sheet;
  Office_ReadDataText("Table 1. Harmonics and THD: share of the 10-minute values within the limit (%)\n"
                      ";Limit (%);L1;L2;L3\n"
                      "THD;0.00 - 8.00;100.00;100.00;100.00\n"
                      "H2;0.00 - 2.00;100.00;99.50;100.00\n"
                      "\n"
                      "Table 14. Short interruptions per channel (up to 180.00s)\n"
                      ";L1;L2;L3;3ph\n"
                      "Count;0;2;0;2\n"
                      "Longest duration;---;1h 2min 3s;---;1h 2min 3s\n"
                      "---;no event of this kind on the channel in the period\n"
                      "\n"
                      "Begin;Event;Value\n"
                      "05.01.2026 00:40:00;Dip U L1;138.11\n",
                      ".", 1, &sheet);
  if (!have_openpyxl()) GTEST_SKIP() << "openpyxl is not installed";
  OfficeFolder folder;
  const std::string xlsx = folder.file("aligned.xlsx");
  ASSERT_EQ(Office_SaveXlsx(xlsx, {sheet}, {}), 0);
  // Each heading against each value below it in its table, but for a text
  // wider than its column that runs on over the row.
  const std::string script = std::string("import sys, openpyxl\n") + kShownAlignment +
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "rows = list(ws.iter_rows())\n"
                             "for i, row in enumerate(rows):\n"
                             "    cells = [c for c in row if c.value is not None]\n"
                             "    if len(cells) < 2 or not all(c.font.b for c in cells): continue\n"
                             "    for h in cells:\n"
                             "        below = []\n"
                             "        for r in rows[i + 1:]:\n"
                             "            if all(c.value is None for c in r): break\n"
                             "            c = r[h.column - 1]\n"
                             "            wide = c.data_type == 's' and len(str(c.value)) * 1.1 + 2 > ws.column_dimensions[c.column_letter].width\n"
                             "            if c.value is not None and not c.font.b and not wide: below.append(shown(c))\n"
                             "        print(h.coordinate, h.value, shown(h), sorted(set(below)))\n";
  EXPECT_EQ(run(python() + " -c " + quoted_argument(script) + " " + quoted_argument(xlsx)),
            "B2 Limit (%) left ['left']\nC2 L1 right ['right']\nD2 L2 right ['right']\nE2 L3 right ['right']\n"
            "B7 L1 right ['right']\nC7 L2 right ['right']\nD7 L3 right ['right']\nE7 3ph right ['right']\n");
  // A row of headings with a heading over column 1 is data to a reader:
  // the times and values below still stand right, the event's text left.
  const std::string last = run(python() + " -c " +
                               quoted_argument(std::string("import sys, openpyxl\n") + kShownAlignment +
                                               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                               "print([shown(ws.cell(13, c)) for c in (1, 2, 3)], ws['A13'].is_date)\n") +
                               " " + quoted_argument(xlsx));
  EXPECT_EQ(last, "['right', 'left', 'right'] True\n");
}

// A table longer than a page continues on the next with its title and
// column headings again at the top; a sheet too wide for portrait at 80 %
// turns landscape at the largest scale that fits it, and LibreOffice prints
// each row whole across a page.
TEST(OfficeXlsx, ALongTableContinuesWithItsHeadingsAndAWideSheetTurnsLandscape) {
  office_sheet_t sheet;
  std::string text = "Summary\nfirst;1\n\nTable 2. Values\n;Limit;L1;L2;L3;Extreme L1;Extreme L2;Extreme L3\n";
  for (int r = 1; r <= 120; r++) {
    text += "value number " + std::to_string(r) + " of the long table of values";
    for (int c = 0; c < 7; c++) text += ";" + std::to_string(200 + r) + ".25";
    text += "\n";
  }
  Office_ReadDataText(text, ".", 1, &sheet);
  if (!have_openpyxl()) GTEST_SKIP() << "openpyxl is not installed";
  OfficeFolder folder;
  const std::string xlsx = folder.file("long.xlsx");
  ASSERT_EQ(Office_SaveXlsx(xlsx, {sheet}, {}), 0);
  const std::string script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "p = ws.page_setup\n"
      "print(p.orientation, (p.scale or 100) >= 80)\n"
      "for b in ws.row_breaks.brk:\n"
      "    print(b.id, ws.cell(b.id + 1, 1).value, ws.cell(b.id + 2, 3).value, ws.cell(b.id + 3, 1).value)\n";
  const std::string read = run(python() + " -c " + quoted_argument(script) + " " + quoted_argument(xlsx));
  std::istringstream lines(read);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first, "landscape True") << read;
  // Too long for any page, the table follows the summary on the first page
  // and continues over more.
  int continued = 0;
  for (std::string line; std::getline(lines, line); continued++)
    EXPECT_NE(line.find(" Table 2. Values L1 value number "), std::string::npos) << "continued: " << read;
  EXPECT_GE(continued, 2) << read;

  if (!have("soffice") || !have("pdftotext")) GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
  const std::string pdf = convert(folder, xlsx, "pdf", "pdf");
  ASSERT_FALSE(pdf.empty()) << "LibreOffice could not convert " << xlsx;
  for (int page = 2; page <= continued + 1; page++) {
    const std::string shown = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " -layout " +
                                  quoted_argument(pdf) + " -");
    EXPECT_TRUE(std::regex_search(shown, std::regex("Table 2. Values\\s+Limit +L1 +L2 +L3 +Extreme L1 +Extreme L2 +Extreme L3")))
        << "page " << page << ":\n" << shown;
    EXPECT_TRUE(std::regex_search(shown, std::regex("value number \\d+ of the long table of values( +[23]\\d\\d\\.25){7}")))
        << "rows whole:\n" << shown;
  }
}

}  // namespace
