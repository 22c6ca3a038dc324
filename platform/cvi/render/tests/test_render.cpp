// Rendering checked against the model: a graph with two traces, a step line,
// bars, a log axis, axis items, two cursors, a clipped +-1e32 line and a text
// plot is drawn to PNG, read back with cairo's own PNG reader and sampled at
// the pixels the model computes. SVG output is checked with xmllint and for
// its Unicode text; BMP output by an independent reader.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "cvi_graph.h"
#include "cvi_input.h"
#include "cvi_render.h"
#include "cvi_table.h"
#include "cvi_test_fixture.h"
#include "cvi_text_convert.h"
#include "temp_dir.h"

namespace {

enum {
  RED = 0xFF0000, NAVY = 0x000080, MAGENTA = 0xFF00FF, BAR = 0x00C000, ORANGE = 0xFF8000, OLIVE = 0x808000,
  CURSOR1 = 0x336666, CURSOR2 = 0xCC0000, GRID = 0xE0E0E0, GRAPH_BG = 0xC0C0C0, YELLOW = 0xFFFF00,
};

struct Png {
  cairo_surface_t *s = nullptr;
  explicit Png(const std::string &file) { s = cairo_image_surface_create_from_png(file.c_str()); }
  ~Png() { cairo_surface_destroy(s); }
  bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(s); }
  int height() const { return cairo_image_surface_get_height(s); }
  int at(int x, int y) const {
    const unsigned char *d = cairo_image_surface_get_data(s);
    unsigned px = *reinterpret_cast<const unsigned *>(d + y * cairo_image_surface_get_stride(s) + x * 4);
    return static_cast<int>(px & 0xFFFFFF);
  }
};

class RenderTest : public UiTest {
 protected:
  int panel = 0, graph = 0;
  TempDir dir;
  void SetUp() override {
    UiTest::SetUp();
    panel = NewPanel(0, "render", 0, 0, 400, 500);
    graph = NewCtrl(panel, CTRL_GRAPH, "", 20, 30);
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, 420);
    SetCtrlAttribute(panel, graph, ATTR_HEIGHT, 300);
    SetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, GRID);
    SetCtrlAttribute(panel, graph, ATTR_GRAPH_BGCOLOR, GRAPH_BG);
    SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LOG);
    SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 1.0, 1000.0);
    SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 1.0);
  }
  Point at(double x, double y) {
    Point p{};
    EXPECT_EQ(GetPointFromGraphCoords(panel, graph, x, y, &p), 0);
    return p;
  }
  int line(std::vector<double> x, std::vector<double> y, int style, int colour) {
    return PlotXY(panel, graph, x.data(), y.data(), static_cast<int>(x.size()), VAL_DOUBLE, VAL_DOUBLE, style, VAL_NO_POINT,
                  VAL_SOLID, 1, colour);
  }
};

TEST_F(RenderTest, DrawnGraphMatchesTheModel) {
  for (auto item : {std::make_pair("  0 %", 0.0), std::make_pair("  75 %", 0.75), std::make_pair("  100 %", 1.0)})
    InsertAxisItem(panel, graph, VAL_LEFT_YAXIS, -1, item.first, item.second);
  line({1, 1000}, {0.9, 0.9}, VAL_THIN_LINE, RED);
  line({1, 1000}, {0.8, 0.8}, VAL_THIN_LINE, NAVY);
  line({1, 10, 100}, {0.2, 0.6, 0.4}, VAL_THIN_STEP, MAGENTA);
  line({200, 400}, {0.3, 0.3}, VAL_VERTICAL_BAR, BAR);
  PlotLine(panel, graph, 50, -1e32, 50, 1e32, ORANGE);
  PlotLine(panel, graph, -1e23, 0.5, 1e32, 0.5, OLIVE);
  CreateMetaFont("__TmpMetaFont", "Sans", 12, 0, 0, 0, 0);
  PlotText(panel, graph, 300, 0.9, "Max", "__TmpMetaFont", VAL_BLACK, YELLOW);
  SetCursorAttribute(panel, graph, 1, ATTR_CURSOR_COLOR, CURSOR1);
  SetCursorAttribute(panel, graph, 2, ATTR_CURSOR_COLOR, CURSOR2);
  SetCursorAttribute(panel, graph, 2, ATTR_CROSS_HAIR_STYLE, VAL_SHORT_CROSS);
  ASSERT_EQ(SetGraphCursor(panel, graph, 1, 700, 0.7), 0);
  ASSERT_EQ(SetGraphCursor(panel, graph, 2, 5, 0.35), 0);
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("graph.png").c_str()), 0);
  Png png(dir.file("graph.png"));
  ASSERT_TRUE(png.ok());
  ASSERT_EQ(png.width(), 500);
  ASSERT_EQ(png.height(), 400);

  int top, left, width, height;
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_TOP, &top);
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_LEFT, &left);
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_WIDTH, &width);
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_HEIGHT, &height);
  int areaTop = 20 + top, areaBottom = 20 + top + height - 1;

  struct Case {
    const char *what;
    Point p;
    int colour;
  };
  const Case cases[] = {
      {"trace 1", at(2, 0.9), RED},
      {"trace 2", at(20, 0.8), NAVY},
      {"step: first level", at(3.16, 0.2), MAGENTA},
      {"step: rises at the next x", at(10, 0.4), MAGENTA},
      {"step: second level", at(30, 0.6), MAGENTA},
      {"step: nothing under the level", at(30, 0.3), VAL_WHITE},
      {"bar", at(200, 0.15), BAR},
      {"bar's other side of the point", Point{at(200, 0.15).x + 2, at(200, 0.15).y}, BAR},
      {"between the bars", at(283, 0.15), VAL_WHITE},
      {"clipped line at the top edge", Point{at(50, 0.5).x, areaTop}, ORANGE},
      {"clipped line at the bottom edge", Point{at(50, 0.5).x, areaBottom}, ORANGE},
      {"nothing above the plot area", Point{at(50, 0.5).x, areaTop - 3}, GRAPH_BG},
      {"-1e23 line on the log axis", at(1.2, 0.5), OLIVE},
      {"grid at an axis item", at(1.5, 0.75), GRID},
      {"grid at a decade", at(100, 0.05), GRID},
      {"cursor 1, long cross", at(700, 0.05), CURSOR1},
      {"cursor 1, horizontal", at(1.5, 0.7), CURSOR1},
      {"cursor 2, short cross", Point{at(5, 0.35).x, at(5, 0.35).y + 5}, CURSOR2},
      {"cursor 2 ends short", Point{at(5, 0.35).x, at(5, 0.35).y + 20}, VAL_WHITE},
  };
  for (const Case &c : cases) EXPECT_EQ(png.at(c.p.x, c.p.y), c.colour) << c.what << " at " << c.p.x << "," << c.p.y;

  // The text plot: its box, above and right of the point (its lower left
  // corner), is yellow with dark glyph pixels in it.
  Point t = at(300, 0.9);
  int h, w, yellow = 0, dark = 0;
  GetTextDisplaySize("Max", "__TmpMetaFont", &h, &w);
  for (int y = t.y - h; y < t.y; y++)
    for (int x = t.x; x < t.x + w; x++) {
      int c = png.at(x, y);
      yellow += c == YELLOW;
      dark += ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60;
    }
  EXPECT_GT(yellow, w * h / 3);
  EXPECT_GT(dark, 5);

  // Axis item labels are drawn left of the plot area: dark pixels there,
  // none where the numeric labels would have been without items.
  int labelInk = 0;
  Point l75 = at(1, 0.75);
  for (int y = l75.y - 7; y < l75.y + 7; y++)
    for (int x = 30 + 2; x < l75.x - 2; x++) labelInk += png.at(x, y) < 0x404040;
  EXPECT_GT(labelInk, 5);
}

TEST_F(RenderTest, HorizontalBarsAndStripCharts) {
  SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LINEAR);
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.0, 10.0);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, -1.0, 2.0);
  float values[] = {3.5f, 7.0f};
  PlotX(panel, graph, values, 2, VAL_FLOAT, VAL_HORIZONTAL_BAR, VAL_NO_POINT, VAL_SOLID, 1, BAR);
  SetCtrlAttribute(panel, graph, ATTR_NUM_CURSORS, 0);
  int strip = NewCtrl(panel, CTRL_STRIP_CHART, "", 20, 30);
  SetCtrlAttribute(panel, strip, ATTR_VISIBLE, 0);
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("bars.png").c_str()), 0);
  {
    Png png(dir.file("bars.png"));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.at(at(2, 0).x, at(2, 0).y), BAR);
    // The white probes keep off the grid lines, which fall on round values.
    EXPECT_EQ(png.at(at(5.3, 0.1).x, at(5.3, 0.1).y), VAL_WHITE);  // beyond the first value
    EXPECT_EQ(png.at(at(6.9, 1).x, at(6.9, 1).y), BAR);
    EXPECT_EQ(png.at(at(2.3, 0.6).x, at(2.3, 0.6).y), VAL_WHITE);  // between the rows
  }
  // A strip chart of one trace at 0.5 on 0 .. 1 draws across the middle of its plot area.
  SetCtrlAttribute(panel, strip, ATTR_VISIBLE, 1);
  SetCtrlAttribute(panel, strip, ATTR_ZPLANE_POSITION, 0);
  SetCtrlAttribute(panel, strip, ATTR_POINTS_PER_SCREEN, 10);
  SetAxisScalingMode(panel, strip, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 1.0);
  SetTraceAttribute(panel, strip, 1, ATTR_TRACE_COLOR, MAGENTA);
  for (int k = 0; k < 10; k++) PlotStripChartPoint(panel, strip, 0.5);
  ASSERT_EQ(cvi_render_ctrl_png(panel, strip, dir.file("strip.png").c_str()), 0);
  Png png(dir.file("strip.png"));
  int left, top, width, height;
  GetCtrlAttribute(panel, strip, ATTR_PLOT_AREA_LEFT, &left);
  GetCtrlAttribute(panel, strip, ATTR_PLOT_AREA_TOP, &top);
  GetCtrlAttribute(panel, strip, ATTR_PLOT_AREA_WIDTH, &width);
  GetCtrlAttribute(panel, strip, ATTR_PLOT_AREA_HEIGHT, &height);
  int middle = top + static_cast<int>(std::floor((height - 1) / 2.0 + 0.5));
  EXPECT_EQ(png.at(left + width / 2, middle), MAGENTA);
  EXPECT_NE(png.at(left + width / 2, middle + 3), MAGENTA);
}

TEST_F(RenderTest, PhasorGridCirclesAroundTheCentre) {
  SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LINEAR);
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.0, 1.0);
  SetCtrlAttribute(panel, graph, ATTR_NUM_CURSORS, 0);
  SetCtrlAttribute(panel, graph, ATTR_XGRID_VISIBLE, 0);
  SetCtrlAttribute(panel, graph, ATTR_YGRID_VISIBLE, 0);
  for (double r : {0.25, 0.4, 3.0})  // the last one lies wholly outside the plot area
    ASSERT_GT(PlotArc(panel, graph, 0.5 - r, 0.5 - r, 0.5 + r, 0.5 + r, 0, 3600, NAVY, VAL_TRANSPARENT), 0);
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("arcs.png").c_str()), 0);
  Png png(dir.file("arcs.png"));
  ASSERT_TRUE(png.ok());
  for (auto c : {std::make_pair(0.75, 0.5), std::make_pair(0.25, 0.5), std::make_pair(0.5, 0.75), std::make_pair(0.5, 0.9)})
    EXPECT_EQ(png.at(at(c.first, c.second).x, at(c.first, c.second).y), NAVY) << c.first << "," << c.second;
  EXPECT_EQ(png.at(at(0.5, 0.5).x, at(0.5, 0.5).y), VAL_WHITE);  // unfilled
  EXPECT_EQ(png.at(at(0.6, 0.6).x, at(0.6, 0.6).y), VAL_WHITE);
}

TEST_F(RenderTest, PictureControlsShowTheirFileAndTablesTheirPictures) {
  const unsigned pixels[] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0x00000000};
  int bitmap;
  NewBitmapFromPixels(2, 2, pixels, &bitmap);
  ASSERT_EQ(SaveBitmapToFile(dir.file("Upp.bmp").c_str(), bitmap), 0);
  int picture = NewCtrl(panel, CTRL_PICTURE, "", 340, 400);
  SetCtrlAttribute(panel, picture, ATTR_WIDTH, 10);
  SetCtrlAttribute(panel, picture, ATTR_HEIGHT, 10);
  ASSERT_EQ(SetCtrlAttribute(panel, picture, ATTR_IMAGE_FILE, dir.file("Upp.bmp").c_str()), 0);
  int table = NewCtrl(panel, CTRL_TABLE, "", 340, 100);
  InsertTableColumns(panel, table, -1, 1, VAL_CELL_PICTURE);
  InsertTableRows(panel, table, -1, 1, VAL_CELL_PICTURE);
  SetTableCellVal(panel, table, MakePoint(1, 1), bitmap);
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("pictures.png").c_str()), 0);
  Png png(dir.file("pictures.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.at(404, 344), 0x00FF00);  // centred: the picture's top left at (404, 344)
  EXPECT_EQ(png.at(405, 345), VAL_WHITE);  // its last pixel was transparent, white in the BMP
  EXPECT_EQ(png.at(403, 344), 0xC0C0C0);
  // The cell (1, 1) starts at (140, 360) and is 80 x 20: its picture at (179, 369).
  EXPECT_EQ(png.at(179, 369), 0x00FF00);
  EXPECT_EQ(png.at(180, 370), VAL_WHITE);  // the cell shows through the transparent pixel
}

TEST_F(RenderTest, ButtonsWithAPictureShowItInPlaceOfTheirLabel) {
  // A 4 x 4 picture: blue, its bottom right pixel transparent.
  std::vector<unsigned> pixels(16, 0xFF0000FFu);
  pixels[15] = 0;
  int bitmap;
  NewBitmapFromPixels(4, 4, pixels.data(), &bitmap);
  ASSERT_EQ(SaveBitmapToFile(dir.file("tool.bmp").c_str(), bitmap), 0);
  struct Case {
    int style;
    bool dimmed;
  };
  const Case cases[] = {{CTRL_COMMAND_BUTTON, false}, {CTRL_PICTURE_BUTTON, false}, {CTRL_COMMAND_BUTTON, true}};
  int left = 340;
  std::vector<int> buttons;
  for (const Case &c : cases) {
    int b = NewCtrl(panel, c.style, "Evaluation", 340, left);
    SetCtrlAttribute(panel, b, ATTR_WIDTH, 26);
    SetCtrlAttribute(panel, b, ATTR_HEIGHT, 26);
    ASSERT_EQ(SetCtrlAttribute(panel, b, ATTR_IMAGE_FILE, dir.file("tool.bmp").c_str()), 0);
    SetCtrlAttribute(panel, b, ATTR_DIMMED, c.dimmed);
    buttons.push_back(b);
    left += 30;
  }
  int missing = NewCtrl(panel, CTRL_COMMAND_BUTTON, "OK", 340, 440);
  SetCtrlAttribute(panel, missing, ATTR_IMAGE_FILE, dir.file("gone.ico").c_str());
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("buttons.png").c_str()), 0);
  Png png(dir.file("buttons.png"));
  ASSERT_TRUE(png.ok());
  // Centred in a 26 x 26 button: the picture covers (11..14, 11..14) of it.
  for (int k = 0; k < 2; k++) {
    int x0 = 340 + 30 * k;
    EXPECT_EQ(png.at(x0 + 11, 340 + 11), 0x0000FF) << k;
    EXPECT_EQ(png.at(x0 + 13, 340 + 13), 0x0000FF) << k;
    EXPECT_EQ(png.at(x0 + 14, 340 + 14), VAL_WHITE) << k << ": the transparent pixel, white in the BMP";
    // The label is not drawn over the button: beside the picture, only the button's face.
    for (int x = x0 + 2; x < x0 + 10; x++) EXPECT_EQ(png.at(x, 340 + 13), 0xC0C0C0) << k << " at " << x;
  }
  // Dimmed, the picture is washed out towards the panel's grey: no longer blue.
  int dimmed = png.at(400 + 12, 340 + 12);
  EXPECT_NE(dimmed, 0x0000FF);
  EXPECT_EQ(dimmed & 0xFF, (dimmed >> 8) & 0xFF) << std::hex << dimmed << " is grey";
  EXPECT_GT(dimmed & 0xFF, 0x80);
  // Without its picture file a button shows its label again.
  bool text = false;
  for (int x = 442; x < 498 && !text; x++)
    for (int y = 342; y < 364 && !text; y++) text = png.at(x, y) != 0xC0C0C0;
  EXPECT_TRUE(text) << "the label of a button whose picture is missing";
}

TEST_F(RenderTest, PanelPicturesShowTheirChildPanels) {
  // The whole window, as printed and copied: child panels over the controls.
  int child = NewPanel(panel, "Messung", 60, 50, 40, 80);
  SetPanelAttribute(child, ATTR_BACKCOLOR, VAL_RED);
  int hidden = NewPanel(panel, "versteckt", 340, 400, 40, 80);
  SetPanelAttribute(hidden, ATTR_BACKCOLOR, VAL_BLUE);
  ASSERT_EQ(DisplayPanel(child), 0);
  int bitmap, w, h;
  ASSERT_EQ(GetPanelDisplayBitmap(panel, VAL_ENTIRE_OBJECT, MakeRect(0, 0, 0, 0), &bitmap), 0);
  GetBitmapInfo(bitmap, &w, &h);
  ASSERT_EQ(w, 500);
  std::vector<unsigned> px(static_cast<size_t>(w * h));
  GetBitmapPixels(bitmap, px.data(), w * h);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y * w + x)] & 0xFFFFFF; };
  EXPECT_EQ(at(50 + 40, 60 + 20), 0xFF0000u);           // the child's client area
  EXPECT_EQ(at(50 + 1, 60 - 2), 0x000080u);             // its title bar
  EXPECT_EQ(at(400 + 40, 340 + 20), 0xC0C0C0u);  // a hidden child does not show
}

TEST_F(RenderTest, SvgIsWellFormedAndCarriesUnicodeText) {
  SetCtrlAttribute(panel, graph, ATTR_YNAME, "Temperatur in \xB0" "C");
  SetCtrlAttribute(panel, graph, ATTR_XNAME, "H\xF6he <&>");
  line({1, 1000}, {0.1, 0.9}, VAL_THIN_LINE, RED);
  std::string file = dir.file("graph.svg");
  ASSERT_EQ(cvi_render_ctrl_svg(panel, graph, file.c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0);
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string svg = ss.str();
  EXPECT_NE(svg.find("Temperatur in \xC2\xB0" "C"), std::string::npos);  // U+00B0
  EXPECT_NE(svg.find("H\xC3\xB6he &lt;&amp;&gt;"), std::string::npos);    // U+00F6
  ASSERT_EQ(cvi_render_panel_svg(panel, dir.file("panel.svg").c_str()), 0);
  EXPECT_EQ(std::system(("xmllint --noout " + dir.file("panel.svg")).c_str()), 0);
}

TEST_F(RenderTest, ExportedGraphBitmapIsAWindowsBmpOfTheControlSize) {
  SetCtrlAttribute(panel, graph, ATTR_WIDTH, 800);
  SetCtrlAttribute(panel, graph, ATTR_HEIGHT, 500);
  SetCtrlAttribute(panel, graph, ATTR_PLOT_BGCOLOR, VAL_WHITE);
  line({1, 1000}, {0.5, 0.5}, VAL_THIN_LINE, RED);
  int bitmap, w, h;
  ASSERT_EQ(GetCtrlDisplayBitmap(panel, graph, 0, &bitmap), 0);
  GetBitmapInfo(bitmap, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 500);
  std::string file = dir.file("TmpPicture.bmp");
  ASSERT_EQ(SaveBitmapToFile(file.c_str(), bitmap), 0);
  // Python reads the headers and the pixel of the red line (rows bottom-up).
  Point p = at(10, 0.5);
  char cmd[1024];
  snprintf(cmd, sizeof cmd,
           "python3 -c \"import struct,sys; d=open('%s','rb').read(); w,h=struct.unpack('<ii',d[18:26]); "
           "o=struct.unpack('<I',d[10:14])[0]; s=(w*3+3)//4*4; x,y=%d,%d; i=o+(h-1-y)*s+3*x; "
           "sys.exit(0 if (d[:2]==b'BM' and (w,h)==(800,500) and d[i:i+3]==bytes([0,0,255])) else 1)\"",
           file.c_str(), p.x - 30, p.y - 20);
  EXPECT_EQ(std::system(cmd), 0);
  ASSERT_EQ(ClipboardPutBitmap(bitmap), 0);
  DiscardBitmap(bitmap);
  // A panel rectangle: the part above the graph is panel background only.
  ASSERT_EQ(GetPanelDisplayBitmap(panel, VAL_ENTIRE_OBJECT, MakeRect(0, 0, 19, 100), &bitmap), 0);
  GetBitmapInfo(bitmap, &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 19);
  unsigned px[1];
  GetBitmapPixels(bitmap, px, 1);
  EXPECT_EQ(px[0], 0xFFC0C0C0u);
}

TEST_F(RenderTest, CanvasOverTheGraphShowsTheBitmapAndTheRubberBand) {
  int bitmap;
  ASSERT_EQ(GetCtrlDisplayBitmap(panel, graph, 0, &bitmap), 0);
  int canvas = NewCtrl(panel, CTRL_CANVAS, "", 20, 30);
  SetCtrlAttribute(panel, canvas, ATTR_WIDTH, 420);
  SetCtrlAttribute(panel, canvas, ATTR_HEIGHT, 300);
  CanvasDrawBitmap(panel, canvas, bitmap, MakeRect(0, 0, 0, 0), MakeRect(0, 0, 0, 0));
  SetCtrlAttribute(panel, canvas, ATTR_PEN_COLOR, VAL_BLUE);
  CanvasDrawRect(panel, canvas, MakeRect(50, 100, 40, 60), VAL_DRAW_FRAME);
  ASSERT_EQ(cvi_render_ctrl_png(panel, canvas, dir.file("canvas.png").c_str()), 0);
  Png png(dir.file("canvas.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.at(100, 50), VAL_BLUE);   // corner of the rubber band
  EXPECT_EQ(png.at(130, 70), VAL_WHITE);  // inside it the graph's plot area shows
  EXPECT_EQ(png.at(1, 1), GRAPH_BG);      // the graph's bitmap under it
}

TEST_F(RenderTest, TableDrawsCellsAndTheirColours) {
  int table = NewCtrl(panel, CTRL_TABLE, "", 20, 30);
  SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
  SetCtrlAttribute(panel, table, ATTR_HEIGHT, 120);
  InsertTableColumns(panel, table, -1, 2, VAL_CELL_STRING);
  InsertTableRows(panel, table, -1, 3, VAL_CELL_STRING);
  SetTableCellVal(panel, table, MakePoint(1, 1), "Spannung \xB0");
  SetTableCellRangeAttribute(panel, table, MakeRect(2, 1, 1, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR, 0xFFFFC0);
  ASSERT_EQ(cvi_render_ctrl_png(panel, table, dir.file("table.png").c_str()), 0);
  Png png(dir.file("table.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.at(40 + 75, 20 + 20 + 18), 0xFFFFC0);  // row 2, near its right end
  EXPECT_EQ(png.at(40 + 75, 20 + 40 + 18), VAL_WHITE);  // row 3
  ASSERT_EQ(cvi_render_ctrl_svg(panel, table, dir.file("table.svg").c_str()), 0);
  std::ifstream in(dir.file("table.svg"));
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("Spannung \xC2\xB0"), std::string::npos);
}

TEST_F(RenderTest, TableScrolledAcrossShowsItsLaterColumns) {
  int table = NewCtrl(panel, CTRL_TABLE, "", 20, 30);
  SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
  SetCtrlAttribute(panel, table, ATTR_HEIGHT, 120);
  InsertTableColumns(panel, table, -1, 5, VAL_CELL_STRING);
  InsertTableRows(panel, table, -1, 2, VAL_CELL_STRING);
  const int colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
  for (int k = 1; k <= 5; k++) SetTableColumnAttribute(panel, table, k, ATTR_TEXT_BGCOLOR, colours[k - 1]);
  ASSERT_EQ(SetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_COLUMN, 3), 0);
  ASSERT_EQ(cvi_render_ctrl_png(panel, table, dir.file("table.png").c_str()), 0);
  Png png(dir.file("table.png"));
  ASSERT_TRUE(png.ok());
  // Sample across the first row; the model says which column lies under each
  // pixel (cell borders, where the neighbours differ, are left out).
  int seen = 0;
  for (int x = 45; x < 280; x += 7) {
    Point cell, before, after;
    ASSERT_EQ(GetTableCellFromPoint(panel, table, MakePoint(30 + x, 20 + 35), &cell), 0);
    GetTableCellFromPoint(panel, table, MakePoint(30 + x - 2, 20 + 35), &before);
    GetTableCellFromPoint(panel, table, MakePoint(30 + x + 2, 20 + 35), &after);
    if (cell.x < 1 || cell.y != 1 || before.x != cell.x || after.x != cell.x) continue;
    EXPECT_EQ(png.at(x, 35), colours[cell.x - 1]) << x;
    EXPECT_GE(cell.x, 3);
    seen |= 1 << cell.x;
  }
  EXPECT_EQ(seen, (1 << 3) | (1 << 4) | (1 << 5));
  EXPECT_NE(png.at(150, 118), colours[0]);  // the horizontal scroll bar, not cells
}

// The thumb is drawn where the mouse takes it: 10 rows of which 5 fit a
// 150 px table, the third row first; the 133 px bar shows a 66.5 px thumb
// 2 * 13.3 px down, and a press in its middle drags rather than pages.
TEST_F(RenderTest, TableScrollBarThumbStandsWhereTheMouseTakesIt) {
  int table = NewCtrl(panel, CTRL_TABLE, "", 20, 30);
  SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
  SetCtrlAttribute(panel, table, ATTR_HEIGHT, 150);
  InsertTableColumns(panel, table, -1, 3, VAL_CELL_STRING);
  InsertTableRows(panel, table, -1, 10, VAL_CELL_STRING);
  ASSERT_EQ(SetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_ROW, 3), 0);
  ASSERT_EQ(cvi_render_ctrl_png(panel, table, dir.file("table.png").c_str()), 0);
  Png png(dir.file("table.png"));
  ASSERT_TRUE(png.ok());
  const int track = 0xE0E0E0, x = 300 - 8;
  EXPECT_EQ(png.at(x, 20), track);
  EXPECT_EQ(png.at(x, 30), VAL_PANEL_GRAY);
  EXPECT_EQ(png.at(x, 90), VAL_PANEL_GRAY);
  EXPECT_EQ(png.at(x, 100), track);
  // Five columns, three fit: the 283 px horizontal bar's thumb is 169.8 px.
  InsertTableColumns(panel, table, -1, 2, VAL_CELL_STRING);
  ASSERT_EQ(cvi_render_ctrl_png(panel, table, dir.file("table2.png").c_str()), 0);
  Png across(dir.file("table2.png"));
  ASSERT_TRUE(across.ok());
  EXPECT_EQ(across.at(160, 150 - 8), VAL_PANEL_GRAY);
  EXPECT_EQ(across.at(180, 150 - 8), track);
  DisplayPanel(panel);
  ASSERT_EQ(cvi_input_table_press(panel, table, 20 + 60, 30 + x), 0);
  ASSERT_EQ(cvi_input_table_release(panel, table, 20 + 60, 30 + x), 0);
  int first = 0;
  GetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_ROW, &first);
  EXPECT_EQ(first, 3);
}

// A text longer than its 80-pixel cell stops at the cell's edge: in the last
// column (x 120 .. 199 of the control) it would run on over the table's
// yellow background beyond (x 200 .. 282, left of the scroll bar).
TEST_F(RenderTest, TableCellTextStopsAtItsCell) {
  int table = NewCtrl(panel, CTRL_TABLE, "", 20, 30);
  InsertTableColumns(panel, table, -1, 2, VAL_CELL_STRING);
  InsertTableRows(panel, table, -1, 1, VAL_CELL_STRING);
  SetCtrlAttribute(panel, table, ATTR_TABLE_BGCOLOR, YELLOW);
  SetTableCellVal(panel, table, MakePoint(2, 1), "WWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  ASSERT_EQ(cvi_render_ctrl_png(panel, table, dir.file("long.png").c_str()), 0);
  Png png(dir.file("long.png"));
  ASSERT_TRUE(png.ok());
  int dark = 0, other = 0;
  for (int y = 20 + 2; y < 20 + 18; y++) {
    for (int x = 120 + 10; x < 120 + 78; x++) dark += (png.at(x, y) & 0x808080) == 0;
    for (int x = 200 + 2; x < 280; x++) other += png.at(x, y) != YELLOW;
  }
  EXPECT_GT(dark, 50) << "the text shows in its own cell";
  EXPECT_EQ(other, 0) << "and not beyond it";
}

TEST_F(RenderTest, LogAxesShowMinorGridLines) {
  SetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, 0x808080);
  SetCtrlAttribute(panel, graph, ATTR_YMAP_MODE, VAL_LOG);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.1, 10.0);
  ASSERT_EQ(cvi_render_ctrl_png(panel, graph, dir.file("log.png").c_str()), 0);
  Png png(dir.file("log.png"));
  ASSERT_TRUE(png.ok());
  const int minor = 0xA6A6A6;  // 0x80 * 1.3 = 166.4
  struct Case {
    const char *what;
    double x, y;
    int colour;
  };
  const Case cases[] = {
      {"x decade", 10, 0.25, 0x808080},    {"x minor 3", 3, 0.25, minor},   {"x minor 70", 70, 0.25, minor},
      {"y decade", 1.5, 1.0, 0x808080},    {"y minor 0.3", 1.5, 0.3, minor}, {"y minor 6", 1.5, 6.0, minor},
      {"between lines", 1.5, 0.25, VAL_WHITE}, {"between x lines", 2.5, 0.25, VAL_WHITE},
  };
  for (const Case &c : cases) {
    Point p = at(c.x, c.y);
    EXPECT_EQ(png.at(p.x - 30, p.y - 20), c.colour) << c.what;
  }
}

// The text elements of an SVG (leading blanks dropped) with their x and y.
std::map<std::string, std::pair<double, double>> svg_texts(const std::string &file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string svg = ss.str();
  std::map<std::string, std::pair<double, double>> found;
  size_t at = 0;
  while ((at = svg.find("<text x=\"", at)) != std::string::npos) {
    double x = 0, y = 0;
    const size_t close = svg.find('>', at), end = svg.find("</text>", at);
    if (close == std::string::npos || end == std::string::npos) break;
    if (std::sscanf(svg.c_str() + at, "<text x=\"%lf\" y=\"%lf\"", &x, &y) == 2) {
      std::string text = svg.substr(close + 1, end - close - 1);
      while (!text.empty() && text.front() == ' ') text.erase(0, 1);
      found[text] = {x, y};
    }
    at = end;
  }
  return found;
}

// The texts an SVG carries stand where they are drawn, in the file's own
// coordinates: a control drawn alone counts from its own corner, a panel
// from the panel's.
TEST_F(RenderTest, SvgTextsOfAxisNamesAndTextPlotsStandWhereTheyAreDrawn) {
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
  SetAxisScalingMode(panel, graph, VAL_RIGHT_YAXIS, VAL_MANUAL, 0.0, 1.0);
  SetCtrlAttribute(panel, graph, ATTR_YNAME, "I [A]");
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  SetCtrlAttribute(panel, graph, ATTR_YNAME, "U [V]");
  CreateMetaFont("__TmpMetaFont", "Sans", 12, 0, 0, 0, 0);
  PlotText(panel, graph, 300, 0.5, "Max", "__TmpMetaFont", VAL_BLACK, YELLOW);
  int areaTop, areaHeight;
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_TOP, &areaTop);
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_HEIGHT, &areaHeight);
  const Point point = at(300, 0.5);  // panel coordinates; the graph stands at 30, 20
  struct Case {
    const char *file;
    int left, top;  // the file's origin in panel coordinates
  } cases[] = {{"graph.svg", 30, 20}, {"panel.svg", 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = dir.file(c.file);
    ASSERT_EQ(c.left ? cvi_render_ctrl_svg(panel, graph, file.c_str()) : cvi_render_panel_svg(panel, file.c_str()), 0);
    EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0);
    auto texts = svg_texts(file);
    ASSERT_TRUE(texts.count("U [V]") && texts.count("I [A]") && texts.count("Max"));
    // The names at the control's outer edges, level with the plot area's
    // middle (the text layer puts its baseline 11 below the recorded point).
    const double middle = 20 + areaTop + areaHeight / 2.0 - c.top + 11;
    EXPECT_GE(texts["U [V]"].first, 30 - c.left);
    EXPECT_LT(texts["U [V]"].first, 30 - c.left + 25);
    EXPECT_NEAR(texts["U [V]"].second, middle, 2);
    EXPECT_GT(texts["I [A]"].first, 30 + 420 - c.left - 25);
    EXPECT_LE(texts["I [A]"].first, 30 + 420 - c.left);
    EXPECT_NEAR(texts["I [A]"].second, middle, 2);
    // The text plot's lower left corner is the point.
    int h = 0, w = 0;
    GetTextDisplaySize("Max", "__TmpMetaFont", &h, &w);
    EXPECT_NEAR(texts["Max"].first, point.x - c.left, 2);
    EXPECT_NEAR(texts["Max"].second, point.y - h - c.top + 11, 3);
  }
}

TEST_F(RenderTest, GraphTitleStandsAboveThePlotArea) {
  SetCtrlAttribute(panel, graph, ATTR_LABEL_TEXT, "Pegel-Zeit-Diagramm");
  SetCtrlAttribute(panel, graph, ATTR_LABEL_COLOR, VAL_BLACK);
  SetCtrlAttribute(panel, graph, ATTR_GRAPH_BGCOLOR, VAL_WHITE);
  SetPanelAttribute(panel, ATTR_BACKCOLOR, VAL_WHITE);
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("title.png").c_str()), 0);
  Png png(dir.file("title.png"));
  ASSERT_TRUE(png.ok());
  int labelTop, labelLeft, labelHeight, labelWidth, areaTop;
  GetCtrlAttribute(panel, graph, ATTR_LABEL_TOP, &labelTop);
  GetCtrlAttribute(panel, graph, ATTR_LABEL_LEFT, &labelLeft);
  GetCtrlAttribute(panel, graph, ATTR_LABEL_HEIGHT, &labelHeight);
  GetCtrlAttribute(panel, graph, ATTR_LABEL_WIDTH, &labelWidth);
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_TOP, &areaTop);
  EXPECT_GT(labelTop, 20);                              // inside the control
  EXPECT_LE(labelTop + labelHeight, 20 + areaTop + 2);  // and above its plot area
  auto dark = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < y1; y++)
      for (int x = std::max(0, x0); x < x1; x++) n += (png.at(x, y) & 0xFF) < 0x80;
    return n;
  };
  EXPECT_GT(dark(labelLeft, labelTop, labelLeft + labelWidth, labelTop + labelHeight), 20);
  EXPECT_EQ(dark(0, 0, 500, 20), 0);  // nothing above the control
  // Its bounding rectangle is the control itself.
  int top, left, height, width;
  GetCtrlBoundingRect(panel, graph, &top, &left, &height, &width);
  EXPECT_EQ(top, 20);
  EXPECT_EQ(height, 300);
}

}  // namespace

namespace {

// The pixels of a control's PNG.
std::vector<int> ctrl_pixels(int panel, int control, const std::string &file, int *width = nullptr) {
  EXPECT_EQ(cvi_render_ctrl_png(panel, control, file.c_str()), 0);
  Png png(file);
  std::vector<int> out;
  if (!png.ok()) return out;
  for (int y = 0; y < png.height(); y++)
    for (int x = 0; x < png.width(); x++) out.push_back(png.at(x, y));
  if (width) *width = png.width();
  return out;
}

// A numeric shows its value in its format and precision: drawn pixel for
// pixel as a text field holding the text a person expects.
TEST_F(RenderTest, NumericsShowTheirFormatAndPrecision) {
  struct Case {
    int dataType;
    double value;
    int format, precision;
    const char *shown;
  } cases[] = {
      {VAL_DOUBLE, 230.123456789, VAL_FLOATING_PT_FORMAT, 2, "230.12"},
      {VAL_DOUBLE, 49.9996, VAL_FLOATING_PT_FORMAT, 3, "50.000"},
      {VAL_DOUBLE, 0.000126, VAL_SCIENTIFIC_FORMAT, 1, "1.3e-04"},
      {VAL_DOUBLE, 12.0, VAL_FLOATING_PT_FORMAT, 0, "12"},
      {VAL_INTEGER, 255, VAL_HEX_FORMAT, 2, "FF"},
      {VAL_INTEGER, 100, VAL_DECIMAL_FORMAT, 2, "100"},
  };
  for (const Case &c : cases) {
    int numeric = NewCtrl(panel, CTRL_NUMERIC, "", 340, 20);
    SetCtrlAttribute(panel, numeric, ATTR_DATA_TYPE, c.dataType);
    SetCtrlAttribute(panel, numeric, ATTR_FORMAT, c.format);
    SetCtrlAttribute(panel, numeric, ATTR_PRECISION, c.precision);
    if (c.dataType == VAL_DOUBLE) SetCtrlVal(panel, numeric, c.value);
    else SetCtrlVal(panel, numeric, static_cast<int>(c.value));
    int text = NewCtrl(panel, CTRL_STRING, "", 340, 120);
    SetCtrlAttribute(panel, text, ATTR_WIDTH, 80);
    SetCtrlAttribute(panel, text, ATTR_HEIGHT, 20);
    SetCtrlAttribute(panel, numeric, ATTR_WIDTH, 80);
    SetCtrlAttribute(panel, numeric, ATTR_HEIGHT, 20);
    SetCtrlVal(panel, text, c.shown);
    std::vector<int> a = ctrl_pixels(panel, numeric, dir.file("numeric.png"));
    std::vector<int> b = ctrl_pixels(panel, text, dir.file("text.png"));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << c.shown;
    DiscardCtrl(panel, numeric);
    DiscardCtrl(panel, text);
  }
}

// A text box shows its text line by line: the first line drawn as a text
// field shows the same text, the second below it; an empty box shows none.
TEST_F(RenderTest, TextBoxesShowTheirLines) {
  auto dark_rows = [&](int control, int from, int to) {
    int width = 0, dark = 0;
    std::vector<int> px = ctrl_pixels(panel, control, dir.file("box.png"), &width);
    for (size_t k = 0; k < px.size(); k++) {
      int y = static_cast<int>(k) / width, c = px[k];
      if (y >= from && y < to && ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60) dark++;
    }
    return dark;
  };
  int box = NewCtrl(panel, CTRL_TEXT_BOX, "", 20, 20), field = NewCtrl(panel, CTRL_STRING, "", 20, 200);
  for (int control : {box, field}) {
    SetCtrlAttribute(panel, control, ATTR_WIDTH, 150);
    SetCtrlAttribute(panel, control, ATTR_HEIGHT, 60);
  }
  EXPECT_EQ(dark_rows(box, 3, 57), 0) << "empty";
  ResetTextBox(panel, box, "EN 50160 report\nBegin: 01.01.2024");
  SetCtrlVal(panel, field, "EN 50160 report");
  EXPECT_GT(dark_rows(box, 3, 18), 20);
  EXPECT_EQ(dark_rows(box, 3, 18), dark_rows(field, 3, 18));
  EXPECT_GT(dark_rows(box, 19, 34), 20) << "the second line";
  EXPECT_EQ(dark_rows(field, 19, 57), 0);
}

// Ctrl+A's selection of a text field shows on its light highlight, from the
// text's start over its width, while the field has the focus; typing over it
// or moving the focus away leaves the plain field.
TEST_F(RenderTest, ATextFieldSelectedByCtrlAShowsItsHighlightWhileFocused) {
  const int kHighlight = 0xCCE8FF;
  int field = NewCtrl(panel, CTRL_STRING, "", 20, 200), other = NewCtrl(panel, CTRL_STRING, "", 100, 200);
  SetCtrlAttribute(panel, field, ATTR_WIDTH, 150);
  SetCtrlVal(panel, field, "Default");
  auto highlighted = [&] {
    int width = 0, count = 0, left = 1000, right = -1;
    std::vector<int> px = ctrl_pixels(panel, field, dir.file("field.png"), &width);
    for (size_t k = 0; k < px.size(); k++)
      if (px[k] == kHighlight) {
        count++;
        left = std::min(left, static_cast<int>(k) % width), right = std::max(right, static_cast<int>(k) % width);
      }
    return std::vector<int>{count, left, right};
  };
  DisplayPanel(panel);
  SetActiveCtrl(panel, field);
  EXPECT_EQ(highlighted()[0], 0) << "nothing selected";
  cvi_input_key(panel, VAL_MENUKEY_MODIFIER | 'A');
  cvi_test_run_until_idle();
  const std::vector<int> shown = highlighted();
  EXPECT_GT(shown[0], 100) << "the selection shows";
  EXPECT_LE(shown[1], 4) << "from the text's start";
  EXPECT_GT(shown[2], 30) << "over the text's width";
  EXPECT_LT(shown[2], 100) << "not beyond the text";
  SetActiveCtrl(panel, other);
  EXPECT_EQ(highlighted()[0], 0) << "another field has the focus";
  SetActiveCtrl(panel, field);
  cvi_input_key(panel, 'x');
  cvi_test_run_until_idle();
  EXPECT_EQ(highlighted()[0], 0) << "typed over";
}

// A text box scrolled down and across shows its lines from the first shown
// line and column, in the fixed-width face when it has the editor's font,
// and its bars' thumbs where the mouse takes them. Worked by hand: 300 x 100
// at (20, 20), 13-pixel characters counted 9 pixels wide, 17-pixel bars:
// 30 of the 105 columns and 5 of the 170 lines fit; the horizontal track is
// 283 pixels, its thumb 283 * 30 / 105 = 80.9 long and, 10 of 75 columns on,
// (283 - 80.9) * 10 / 75 = 26.9 pixels along.
TEST_F(RenderTest, AScrolledTextBoxShowsItsLinesFromTheFirstShownLineAndColumn) {
  const int box = NewCtrl(panel, CTRL_TEXT_BOX, "", 20, 20);
  SetCtrlAttribute(panel, box, ATTR_WIDTH, 300);
  SetCtrlAttribute(panel, box, ATTR_HEIGHT, 100);
  SetCtrlAttribute(panel, box, ATTR_TEXT_FONT, VAL_EDITOR_META_FONT);
  SetCtrlAttribute(panel, box, ATTR_SCROLL_BARS, VAL_BOTH_SCROLL_BARS);
  auto line = [](int k) {
    char head[16];
    std::snprintf(head, sizeof head, "L%03d|", k);
    std::string text = head;
    for (int i = 0; i < 10; i++) {
      char chunk[16];
      std::snprintf(chunk, sizeof chunk, "%03d.%d|abcd", k, i);
      text += chunk;
    }
    return text;
  };
  std::string text;
  for (int k = 0; k < 170; k++) text += line(k) + "\n";
  ResetTextBox(panel, box, text.c_str());
  SetCtrlAttribute(panel, box, ATTR_FIRST_VISIBLE_LINE, 500);  // held at the last page
  SetCtrlAttribute(panel, box, ATTR_FIRST_VISIBLE_COLUMN, 10);
  ASSERT_EQ(cvi_render_panel_svg(panel, dir.file("box.svg").c_str()), 0);
  auto texts = svg_texts(dir.file("box.svg"));
  for (int k : {165, 169}) EXPECT_TRUE(texts.count(line(k).substr(10))) << "line " << k << " from column 10";
  EXPECT_FALSE(texts.count(line(164).substr(10))) << "above the last page";
  EXPECT_FALSE(texts.count(line(169))) << "the line's start is scrolled away";
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("box.png").c_str()), 0);
  Png png(dir.file("box.png"));
  ASSERT_TRUE(png.ok());
  const int barY = 20 + 100 - 17 + 8;
  EXPECT_EQ(png.at(20 + 22, barY), 0xE0E0E0) << "the track before the thumb";
  EXPECT_EQ(png.at(20 + 32, barY), VAL_PANEL_GRAY) << "the thumb";
  EXPECT_EQ(png.at(20 + 112, barY), 0xE0E0E0) << "the track after it";
  // The fixed-width face: "iiii" is as wide as "MMMM".
  const int a = NewCtrl(panel, CTRL_TEXT_BOX, "", 150, 20), b = NewCtrl(panel, CTRL_TEXT_BOX, "", 200, 20);
  for (int control : {a, b}) SetCtrlAttribute(panel, control, ATTR_TEXT_FONT, VAL_EDITOR_META_FONT);
  ResetTextBox(panel, a, "iiiiiiii|");
  ResetTextBox(panel, b, "MMMMMMMM|");
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("faces.png").c_str()), 0);
  Png faces(dir.file("faces.png"));
  auto bar_at = [&](int top) {
    int rightmost = 0;
    for (int y = top + 3; y < top + 16; y++)
      for (int x = 20; x < 200; x++)
        if ((faces.at(x, y) & 0xFF) < 0x60) rightmost = std::max(rightmost, x);
    return rightmost;
  };
  EXPECT_EQ(bar_at(150), bar_at(200));
}

// A list row's colour code paints its text, and its column stops place its
// parts: "L1" at the row's start, "230.0 V" from pixel 100, right-aligned
// "ok" ending at pixel 180; nothing stands between the columns.
TEST_F(RenderTest, ListRowsKeepTheirColumnStopsAndColours) {
  int list = NewCtrl(panel, CTRL_LIST_BOX, "", 20, 20);
  SetCtrlAttribute(panel, list, ATTR_WIDTH, 200);
  SetCtrlAttribute(panel, list, ATTR_HEIGHT, 60);
  InsertListItem(panel, list, -1, "\033fgFF0000L1\033p100l230.0 V\033p180rok", 0);
  InsertListItem(panel, list, -1, "plain", 1);
  int width = 0;
  std::vector<int> px = ctrl_pixels(panel, list, dir.file("list.png"), &width);
  ASSERT_EQ(width, 200);
  auto red_in = [&](int x0, int x1) {
    int n = 0;
    for (int y = 2; y < 18; y++)
      for (int x = x0; x < x1; x++)
        if (px[static_cast<size_t>(y * width + x)] == 0xFF0000) n++;
    return n;
  };
  EXPECT_GT(red_in(3, 30), 0) << "L1 in red";
  EXPECT_EQ(red_in(30, 100), 0) << "the gap before the second column";
  EXPECT_GT(red_in(103, 160), 0) << "the second column from its stop";
  EXPECT_GT(red_in(165, 183), 0) << "the right-aligned column up to its stop";
  EXPECT_EQ(red_in(184, 198), 0);
  // The second row keeps the control's own colour.
  int dark = 0, red = 0;
  for (int y = 18; y < 34; y++)
    for (int x = 3; x < 60; x++) {
      int v = px[static_cast<size_t>(y * width + x)];
      if (v == 0xFF0000) red++;
      if (v == VAL_BLACK) dark++;
    }
  EXPECT_EQ(red, 0);
  EXPECT_GT(dark, 0);
}

// A colour control shows its colour; toggle buttons show the text of their
// state and look pressed while on.
TEST_F(RenderTest, ColourControlsShowSwatchesAndTogglesTheirStateText) {
  int colour = NewCtrl(panel, CTRL_COLOR_NUMERIC, "Colour", 340, 20);
  SetCtrlAttribute(panel, colour, ATTR_WIDTH, 40);
  SetCtrlAttribute(panel, colour, ATTR_HEIGHT, 20);
  SetCtrlVal(panel, colour, 0x3366CC);
  int toggle = NewCtrl(panel, CTRL_TOGGLE_BUTTON, "", 340, 100);
  SetCtrlAttribute(panel, toggle, ATTR_WIDTH, 90);
  SetCtrlAttribute(panel, toggle, ATTR_HEIGHT, 24);
  SetCtrlAttribute(panel, toggle, ATTR_ON_TEXT, "Recording");
  SetCtrlAttribute(panel, toggle, ATTR_OFF_TEXT, "Stopped");
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("swatch.png").c_str()), 0);
  Png png(dir.file("swatch.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.at(40, 350), 0x3366CC);
  int offFace = png.at(103, 343);
  SetCtrlVal(panel, toggle, 1);
  ASSERT_EQ(cvi_render_panel_png(panel, dir.file("pressed.png").c_str()), 0);
  Png pressed(dir.file("pressed.png"));
  EXPECT_LT(pressed.at(103, 343) & 0xFF, offFace & 0xFF) << "a toggle that is on looks pressed in";
  ASSERT_EQ(cvi_render_panel_svg(panel, dir.file("toggle.svg").c_str()), 0);
  std::ifstream in(dir.file("toggle.svg"));
  std::stringstream svg;
  svg << in.rdbuf();
  EXPECT_NE(svg.str().find(">Recording<"), std::string::npos);
  EXPECT_EQ(svg.str().find(">Stopped<"), std::string::npos);
}

TEST(TextConvert, Windows1252BecomesUtf8) {
  struct Case {
    const char *cp1252, *utf8;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xB0" "C", "\xC2\xB0" "C"},                // degree sign
      {"\xE4\xF6\xFC\xDF", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
      {"\x80", "\xE2\x82\xAC"},                    // euro sign
      {"\x96\x84\x93", "\xE2\x80\x93\xE2\x80\x9E\xE2\x80\x9C"},
      {"\x81", "\xEF\xBF\xBD"},                    // undefined in the code page
      {"\xFF", "\xC3\xBF"},
  };
  for (const Case &c : cases) EXPECT_EQ(cvi::cp1252_to_utf8(c.cp1252), c.utf8) << c.cp1252;
}

}  // namespace
