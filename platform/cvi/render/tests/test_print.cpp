// Printing: PDF pages are rendered back with pdftoppm and text is read back
// with pdftotext, so the checks go through an independent PDF reader; PNG
// pages are read with cairo's PNG reader.
#include <cairo.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "cvi_bitmap.h"
#include "cvi_render.h"
#include "cvi_settings.h"
#include "cvi_test_fixture.h"
#include "temp_dir.h"

namespace {

struct Page {
  cairo_surface_t *s = nullptr;
  explicit Page(const std::string &png) { s = cairo_image_surface_create_from_png(png.c_str()); }
  ~Page() { cairo_surface_destroy(s); }
  bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(s); }
  int height() const { return cairo_image_surface_get_height(s); }
  int at(int x, int y) const {
    const unsigned char *d = cairo_image_surface_get_data(s);
    return static_cast<int>(*reinterpret_cast<const unsigned *>(d + y * cairo_image_surface_get_stride(s) + x * 4) & 0xFFFFFF);
  }
};

class PrintTest : public UiTest {
 protected:
  TempDir dir;
  int panel = 0;
  void SetUp() override {
    UiTest::SetUp();
    cvi_set_print_dir(dir.file("print").c_str());
    SetPrintAttribute(ATTR_ORIENTATION, VAL_PORTRAIT);
    SetPrintAttribute(ATTR_PRINT_AREA_WIDTH, VAL_INTEGRAL_SCALE);
    SetPrintAttribute(ATTR_PRINT_AREA_HEIGHT, VAL_INTEGRAL_SCALE);
    SetPrintAttribute(ATTR_COLOR_MODE, VAL_COLOR);
    SetPrintAttribute(ATTR_NUMCOPIES, 1);
    SetPrintAttribute(ATTR_PRINTER_NAME, "PDF");
    SetPrintAttribute(ATTR_BITMAP_PRINTING, 1);
    SetPrintAttribute(ATTR_XRESOLUTION, VAL_USE_PRINTER_DEFAULT);
    // A red panel of 400 x 300 pixels: 300 x 225 points at its own size.
    panel = NewPanel(0, "PROTOKOLL", 0, 0, 300, 400);
    SetPanelAttribute(panel, ATTR_BACKCOLOR, VAL_RED);
  }
  void TearDown() override {
    cvi_set_print_dir(nullptr);
    UiTest::TearDown();
  }
  // First page at 72 dpi, one pixel per point.
  std::string render(const std::string &pdf) {
    std::string out = dir.file("page");
    std::string cmd = "pdftoppm -r 72 -png -singlefile -f 1 -l 1 " + pdf + " " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return out + ".png";
  }
  int pages(const std::string &pdf) {
    for (int n = 1; n < 10; n++)
      if (std::system(("pdfinfo " + pdf + " | grep -q '^Pages: *" + std::to_string(n) + "$'").c_str()) == 0) return n;
    return 0;
  }
};

TEST_F(PrintTest, PrintedPanelRendersOnAnA4Page) {
  ASSERT_EQ(PrintPanel(panel, "", 1, VAL_ENTIRE_OBJECT, 0), 0);
  std::string pdf = cvi_last_print_file();
  EXPECT_EQ(pdf, dir.file("print") + "/print-0001.pdf");
  Page page(render(pdf));
  ASSERT_TRUE(page.ok());
  EXPECT_NEAR(page.width(), 595, 1);
  EXPECT_NEAR(page.height(), 842, 1);
  // Own size, centred: red from x 148 to 447, y 309 to 533.
  EXPECT_EQ(page.at(297, 421), VAL_RED);
  EXPECT_EQ(page.at(152, 421), VAL_RED);
  EXPECT_EQ(page.at(140, 421), VAL_WHITE);
  EXPECT_EQ(page.at(297, 300), VAL_WHITE);
  ASSERT_EQ(PrintPanel(panel, nullptr, 1, VAL_ENTIRE_OBJECT, 0), 0);
  EXPECT_EQ(std::string(cvi_last_print_file()), dir.file("print") + "/print-0002.pdf");
}

TEST_F(PrintTest, LandscapeAndFitToWidthChangeThePage) {
  ASSERT_EQ(SetPrintAttribute(ATTR_PRINT_AREA_WIDTH, VAL_USE_ENTIRE_PAPER), 0);
  ASSERT_EQ(PrintPanel(panel, dir.file("fit.pdf").c_str(), 1, VAL_ENTIRE_OBJECT, 0), 0);
  {
    Page page(render(dir.file("fit.pdf")));
    ASSERT_TRUE(page.ok());
    // Fitted to the width between 10 mm margins: red from x 29 to 566, 404 points high.
    EXPECT_EQ(page.at(32, 421), VAL_RED);
    EXPECT_EQ(page.at(562, 421), VAL_RED);
    EXPECT_EQ(page.at(20, 421), VAL_WHITE);
    EXPECT_EQ(page.at(297, 230), VAL_RED);
    EXPECT_EQ(page.at(297, 210), VAL_WHITE);
  }
  ASSERT_EQ(SetPrintAttribute(ATTR_ORIENTATION, VAL_LANDSCAPE), 0);
  int w, h;
  GetPrintAttribute(ATTR_PRINT_PAGE_WIDTH, &w);
  GetPrintAttribute(ATTR_PRINT_PAGE_HEIGHT, &h);
  EXPECT_EQ(w, 842);
  EXPECT_EQ(h, 595);
  ASSERT_EQ(PrintPanel(panel, dir.file("land.pdf").c_str(), 1, VAL_ENTIRE_OBJECT, 0), 0);
  Page page(render(dir.file("land.pdf")));
  ASSERT_TRUE(page.ok());
  EXPECT_NEAR(page.width(), 842, 1);
  EXPECT_NEAR(page.height(), 595, 1);
  // Fitting the width would overflow the height: the page height limits it
  // (538.6 points high, 718 wide, centred).
  EXPECT_EQ(page.at(421, 32), VAL_RED);
  EXPECT_EQ(page.at(66, 297), VAL_RED);
  EXPECT_EQ(page.at(58, 297), VAL_WHITE);

  SetPrintAttribute(ATTR_COLOR_MODE, VAL_GRAYSCALE);
  ASSERT_EQ(PrintPanel(panel, dir.file("grey.pdf").c_str(), 1, VAL_ENTIRE_OBJECT, 0), 0);
  Page grey(render(dir.file("grey.pdf")));
  int c = grey.at(421, 297);
  EXPECT_EQ((c >> 16) & 0xFF, c & 0xFF);  // no colour left
}

TEST_F(PrintTest, ControlsAndTextFilesPrint) {
  int msg = NewCtrl(panel, CTRL_TEXT_MSG, "Protokoll", 10, 10);
  ASSERT_EQ(PrintCtrl(panel, msg, dir.file("ctrl.pdf").c_str(), 1, 0), 0);
  Page page(render(dir.file("ctrl.pdf")));
  ASSERT_TRUE(page.ok());

  std::string text;
  for (int k = 1; k <= 100; k++) text += "Zeile " + std::to_string(k) + "\tGr\xFC\xDF" "e\r\n";
  std::ofstream(dir.file("report.txt"), std::ios::binary) << text;
  SetPrintAttribute(ATTR_PRINT_FONT_NAME, "Courier New");
  SetPrintAttribute(ATTR_PRINT_POINT_SIZE, 10);
  ASSERT_EQ(PrintTextFile(dir.file("report.txt").c_str(), dir.file("text.pdf").c_str()), 0);
  // 12 points a line, 785 points of room: 65 lines a page, so two pages.
  EXPECT_EQ(pages(dir.file("text.pdf")), 2);
  ASSERT_EQ(std::system(("pdftotext " + dir.file("text.pdf") + " " + dir.file("text.txt")).c_str()), 0);
  std::ifstream in(dir.file("text.txt"));
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("Zeile 100"), std::string::npos);
  EXPECT_NE(ss.str().find("Gr\xC3\xBC\xC3\x9F" "e"), std::string::npos);  // from Windows-1252 to Unicode

  struct stat st;
  ASSERT_EQ(PrintTextBuffer("", dir.file("empty.pdf").c_str()), 0);
  EXPECT_NE(stat(dir.file("empty.pdf").c_str(), &st), 0);  // nothing printed
  int dpi;
  SetPrintAttribute(ATTR_XRESOLUTION, VAL_USE_PRINTER_DEFAULT);
  GetPrintAttribute(ATTR_XRESOLUTION, &dpi);
  EXPECT_GT(dpi, 0);
  EXPECT_EQ(PrintTextFile(dir.file("none.txt").c_str(), nullptr), UIEFileNotFound);
  EXPECT_EQ(SetPrintAttribute(ATTR_ORIENTATION, 5), UIEInvalidAttributeValue);
  char name[64];
  SetPrintAttribute(ATTR_PRINTER_NAME, "Kyocera FS");
  GetPrintAttribute(ATTR_PRINTER_NAME, name);
  EXPECT_STREQ(name, "Kyocera FS");
}

TEST_F(PrintTest, UnscaledPrintsKeepTheirOwnSize) {
  ASSERT_EQ(SetPrintAttribute(ATTR_PRINT_AREA_WIDTH, VAL_USE_ENTIRE_PAPER), 0);
  ASSERT_EQ(PrintPanel(panel, dir.file("own.pdf").c_str(), 0, VAL_ENTIRE_OBJECT, 0), 0);
  Page page(render(dir.file("own.pdf")));
  ASSERT_TRUE(page.ok());
  // 300 x 225 points, centred, as without fitting.
  EXPECT_EQ(page.at(152, 421), VAL_RED);
  EXPECT_EQ(page.at(140, 421), VAL_WHITE);
}

TEST_F(PrintTest, InteractiveJobsAskFirstAndCanBeCancelled) {
  struct stat st;
  cvi_test_queue_popup_answer(2, "");  // Cancel
  EXPECT_EQ(PrintPanel(panel, dir.file("no.pdf").c_str(), 1, VAL_ENTIRE_OBJECT, 1), UIEPrintCancelled);
  EXPECT_NE(stat(dir.file("no.pdf").c_str(), &st), 0);
  int msg = NewCtrl(panel, CTRL_TEXT_MSG, "Protokoll", 10, 10);
  cvi_test_queue_popup_answer(2, "");
  EXPECT_EQ(PrintCtrl(panel, msg, dir.file("no2.pdf").c_str(), 1, 1), UIEPrintCancelled);
  EXPECT_NE(stat(dir.file("no2.pdf").c_str(), &st), 0);
  // Without an answer the dialog takes its default, printing.
  ASSERT_EQ(PrintPanel(panel, dir.file("yes.pdf").c_str(), 1, VAL_ENTIRE_OBJECT, 1), 0);
  EXPECT_EQ(stat(dir.file("yes.pdf").c_str(), &st), 0);
  std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].kind, "print");
  // Not interactive: no dialog.
  ASSERT_EQ(PrintPanel(panel, dir.file("quiet.pdf").c_str(), 1, VAL_ENTIRE_OBJECT, 0), 0);
  EXPECT_EQ(cvi_test_popups().size(), 3u);
  // The user picks a picture printer in the dialog: the job comes out as PNG.
  cvi_test_queue_popup_answer(1, "Bilder PNG");
  ASSERT_EQ(PrintPanel(panel, nullptr, 1, VAL_ENTIRE_OBJECT, 1), 0);
  EXPECT_EQ(std::string(cvi_last_print_file()), dir.file("print") + "/print-0001.png");
  char name[64];
  GetPrintAttribute(ATTR_PRINTER_NAME, name);
  EXPECT_STREQ(name, "Bilder PNG");
  SetPrintAttribute(ATTR_PRINTER_NAME, "PDF");
}

TEST_F(PrintTest, PrintAreaIsTheVisibleWindowOrAllItsScrollBarsReach) {
  // A window of 400 x 300 with scroll bars, a red field out at x 600 .. 700.
  SetPanelAttribute(panel, ATTR_BACKCOLOR, VAL_WHITE);
  SetPanelAttribute(panel, ATTR_SCROLL_BARS, VAL_BOTH_SCROLL_BARS);
  int field = NewCtrl(panel, CTRL_TEXT_MSG, "", 10, 600);
  SetCtrlAttribute(panel, field, ATTR_WIDTH, 100);
  SetCtrlAttribute(panel, field, ATTR_HEIGHT, 50);
  SetCtrlAttribute(panel, field, ATTR_TEXT_BGCOLOR, VAL_RED);
  int bar;
  GetPanelAttribute(panel, ATTR_SCROLL_BAR_SIZE, &bar);
  int visible, entire, w, h;
  ASSERT_EQ(GetPanelDisplayBitmap(panel, VAL_VISIBLE_AREA, MakeRect(0, 0, 0, 0), &visible), 0);
  GetBitmapInfo(visible, &w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  ASSERT_EQ(GetPanelDisplayBitmap(panel, VAL_ENTIRE_OBJECT, MakeRect(0, 0, 0, 0), &entire), 0);
  GetBitmapInfo(entire, &w, &h);
  EXPECT_EQ(w, 700);  // out to the field's right edge
  EXPECT_EQ(h, 300 - bar);
  std::vector<unsigned> px(static_cast<size_t>(w * h));
  GetBitmapPixels(entire, px.data(), w * h);
  EXPECT_EQ(px[static_cast<size_t>(35 * w + 650)] & 0xFFFFFF, static_cast<unsigned>(VAL_RED));

  // Printed at their own size (0.75 points a pixel), centred on the page.
  ASSERT_EQ(PrintPanel(panel, dir.file("all.pdf").c_str(), 0, VAL_ENTIRE_OBJECT, 0), 0);
  ASSERT_EQ(PrintPanel(panel, dir.file("window.pdf").c_str(), 0, VAL_VISIBLE_AREA, 0), 0);
  Page all(render(dir.file("all.pdf")));
  double x0 = (595.28 - 700 * 0.75) / 2, y0 = (841.89 - (300 - bar) * 0.75) / 2;
  EXPECT_EQ(all.at(static_cast<int>(x0 + 650 * 0.75), static_cast<int>(y0 + 35 * 0.75)), VAL_RED);
  Page window(render(dir.file("window.pdf")));
  int red = 0;
  for (int y = 0; y < window.height(); y += 3)
    for (int x = 0; x < window.width(); x += 3) red += window.at(x, y) == VAL_RED;
  EXPECT_EQ(red, 0);
  EXPECT_EQ(PrintPanel(panel, nullptr, 0, 7, 0), UIEInvalidArgument);
}

TEST_F(PrintTest, PngAndPostScriptOutput) {
  // A PNG page of A4 at 150 dpi, the red panel centred at its own size.
  ASSERT_EQ(PrintPanel(panel, dir.file("page.png").c_str(), 0, VAL_ENTIRE_OBJECT, 0), 0);
  Page png(dir.file("page.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.width(), 1241);   // 595.28 points * 150 / 72, rounded up
  EXPECT_EQ(png.height(), 1754);  // 841.89 points * 150 / 72
  EXPECT_EQ(png.at(620, 877), VAL_RED);
  EXPECT_EQ(png.at(620, 877 - 260), VAL_WHITE);  // 225 points high is 469 pixels
  // A text of two pages: the second page gets its own picture.
  std::string text;
  for (int k = 1; k <= 100; k++) text += "Zeile " + std::to_string(k) + "\r\n";
  ASSERT_EQ(PrintTextBuffer(text.c_str(), dir.file("text.png").c_str()), 0);
  struct stat st;
  EXPECT_EQ(stat(dir.file("text-2.png").c_str(), &st), 0);
  EXPECT_NE(stat(dir.file("text-3.png").c_str(), &st), 0);

  ASSERT_EQ(PrintPanel(panel, dir.file("page.ps").c_str(), 0, VAL_ENTIRE_OBJECT, 0), 0);
  std::ifstream in(dir.file("page.ps"), std::ios::binary);
  std::string head(10, '\0');
  in.read(&head[0], 10);
  EXPECT_EQ(head, "%!PS-Adobe");
  // The printer chooses the form of jobs into the print folder.
  SetPrintAttribute(ATTR_PRINTER_NAME, "Laser PostScript");
  ASSERT_EQ(PrintPanel(panel, nullptr, 0, VAL_ENTIRE_OBJECT, 0), 0);
  EXPECT_EQ(std::string(cvi_last_print_file()), dir.file("print") + "/print-0001.ps");
  SetPrintAttribute(ATTR_PRINTER_NAME, "PDF");
}

TEST_F(PrintTest, WithoutBitmapPrintingTextsStayText) {
  int msg = NewCtrl(panel, CTRL_TEXT_MSG, "Wochenprotokoll Gr\xF6\xDF" "e", 20, 20);
  ASSERT_GT(msg, 0);
  auto text_of = [&](const std::string &pdf) {
    std::string txt = pdf + ".txt";
    EXPECT_EQ(std::system(("pdftotext " + pdf + " " + txt).c_str()), 0);
    std::ifstream in(txt);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  ASSERT_EQ(SetPrintAttribute(ATTR_BITMAP_PRINTING, 0), 0);
  ASSERT_EQ(PrintPanel(panel, dir.file("vector.pdf").c_str(), 0, VAL_ENTIRE_OBJECT, 0), 0);
  EXPECT_NE(text_of(dir.file("vector.pdf")).find("Wochenprotokoll Gr\xC3\xB6\xC3\x9F" "e"), std::string::npos);
  Page page(render(dir.file("vector.pdf")));
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page.at(297, 500), VAL_RED);   // the panel, centred at its own size
  EXPECT_EQ(page.at(297, 300), VAL_WHITE);  // nothing of it beyond its edge
  ASSERT_EQ(SetPrintAttribute(ATTR_BITMAP_PRINTING, 1), 0);
  ASSERT_EQ(PrintPanel(panel, dir.file("bitmap.pdf").c_str(), 0, VAL_ENTIRE_OBJECT, 0), 0);
  EXPECT_EQ(text_of(dir.file("bitmap.pdf")).find("Wochenprotokoll"), std::string::npos);
}

}  // namespace

// A job into the print folder is handed to the document viewer, as a
// printer's paper would be seen; a file the caller named is not.
TEST_F(PrintTest, AJobOfThePrintFolderIsShownByTheViewer) {
  const std::string viewer = dir.file("viewer.sh"), seen = dir.file("seen.txt");
  std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << seen << "'\n";
  chmod(viewer.c_str(), 0755);
  cvi_settings_use_text(("[Viewer]\nCommand = " + viewer + "\n").c_str());
  const std::string named = dir.file("named.pdf");
  ASSERT_EQ(PrintTextBuffer("named\n", named.c_str()), 0);
  ASSERT_EQ(PrintTextBuffer("a report line\n", ""), 0);
  const std::string job = cvi_last_print_file();
  EXPECT_EQ(job, dir.file("print") + "/print-0001.pdf");
  // The viewers run beside the program: wait (bounded) for the job's line.
  std::string lines;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       lines.find(job) == std::string::npos && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    std::stringstream text;
    text << in.rdbuf();
    lines = text.str();
  }
  EXPECT_NE(lines.find(job + "\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find(named), std::string::npos) << "the named file is the caller's";
  cvi_settings_reload();
}
