// The rich-text and XLSX writers, read back by programs that are not ours:
// LibreOffice, pdfimages and Python's openpyxl.
#include <gtest/gtest.h>

#include <cstdio>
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

// Data text as a workbook a person can read: titles (a row of one text)
// and column headings (text only, nothing in column 1) bold, every column
// as wide as its longest text but a title's, which runs on over the empty
// cells beside it.
TEST(OfficeXlsx, HeadingsAreBoldAndColumnsAsWideAsTheirTexts) {
  office_sheet_t sheet;
  Office_ReadDataText("Table 6. Slow voltage variations: 95 % values and extremes (V)\n"
                      ";Limit 95 %;95 % value;Maximum\n"
                      "Lower (minimum);207.00;229.87;---\n"
                      "Nominal voltage (phase);230.00V\n"
                      "---;no event of this kind on the channel in the period\n",
                      ".", 1, &sheet);
  const struct {
    int row;
    bool heading;
  } rows[] = {{1, true}, {2, true}, {3, false}, {4, false}, {5, false}};
  for (const auto &r : rows) EXPECT_EQ(sheet.heading(r.row), r.heading) << r.row;
  const int widths[] = {23, 50, 10, 7};
  for (int column = 1; column <= 4; column++) EXPECT_EQ(sheet.textWidth(column), widths[column - 1]) << column;

  if (!have_openpyxl()) GTEST_SKIP() << "openpyxl is not installed";
  OfficeFolder folder;
  const std::string xlsx = folder.file("report.xlsx");
  ASSERT_EQ(Office_SaveXlsx(xlsx, {sheet}, {}), 0);
  const std::string script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print([int(ws.column_dimensions[c].width >= n) for c, n in zip(\"ABCD\", (23, 50, 10, 7))])\n"
      "print([int(bool(ws.cell(r, 1).font.b or ws.cell(r, 2).font.b)) for r in range(1, 6)])\n";
  EXPECT_EQ(run(python() + " -c '" + script + "' " + xlsx), "[1, 1, 1, 1]\n[1, 1, 0, 0, 0]\n");
}

}  // namespace
