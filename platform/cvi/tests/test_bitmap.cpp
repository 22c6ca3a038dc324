// Bitmaps: icons decoded from hand-written ".ico" bytes, Windows BMP output
// checked byte by byte and by an independent reader, the bitmap clipboard;
// strip charts and canvases.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

#include "cvi_bitmap.h"
#include "cvi_graph.h"
#include "cvi_test_fixture.h"
#include "temp_dir.h"

namespace {

void write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
}

std::vector<unsigned char> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 2 x 2 icon of 24 bits: bottom row first, blue-green-red, rows padded to 8
// bytes; the AND mask makes the top-right pixel transparent.
const std::vector<unsigned char> icon24 = {
    0, 0, 1, 0, 1, 0,                                // icon directory, one image
    2, 2, 0, 0, 1, 0, 24, 0, 64, 0, 0, 0, 22, 0, 0, 0,  // 2 x 2, 24 bits, 64 bytes at 22
    40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0,   // header: height doubled
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,  // bottom row: red, green
    0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0,  // top row: blue, white
    0x00, 0, 0, 0,                             // mask, bottom row: both opaque
    0x40, 0, 0, 0,                             // mask, top row: second pixel transparent
};

// A 3 x 1 icon of 4 bits with a two-colour palette.
const std::vector<unsigned char> icon4 = {
    0, 0, 1, 0, 1, 0,
    3, 1, 2, 0, 1, 0, 4, 0, 56, 0, 0, 0, 22, 0, 0, 0,
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x80, 0x00, 0,  // palette 0: dark green
    0xFF, 0xFF, 0x00, 0,  // palette 1: cyan
    0x01, 0x00, 0, 0,     // indexes 0, 1, 0 and padding
    0x00, 0, 0, 0,        // mask: opaque
};

TEST_F(UiTest, IconsDecodeWithTheirMask) {
  TempDir dir;
  write_file(dir.file("check.ico"), icon24);
  write_file(dir.file("x.ico"), icon4);
  int bitmap, w, h;
  ASSERT_EQ(GetBitmapFromFile(dir.file("check.ico").c_str(), &bitmap), 0);
  GetBitmapInfo(bitmap, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  unsigned px[4];
  GetBitmapPixels(bitmap, px, 4);
  EXPECT_EQ(px[0], 0xFF0000FFu);  // top left blue
  EXPECT_EQ(px[1] >> 24, 0u);     // top right transparent
  EXPECT_EQ(px[2], 0xFFFF0000u);  // bottom left red
  EXPECT_EQ(px[3], 0xFF00FF00u);
  ASSERT_EQ(DiscardBitmap(bitmap), 0);
  EXPECT_EQ(DiscardBitmap(bitmap), UIEInvalidArgument);

  ASSERT_EQ(GetBitmapFromFile(dir.file("x.ico").c_str(), &bitmap), 0);
  unsigned row[3];
  GetBitmapPixels(bitmap, row, 3);
  EXPECT_EQ(row[0], 0xFF008000u);
  EXPECT_EQ(row[1], 0xFF00FFFFu);
  EXPECT_EQ(row[2], 0xFF008000u);

  // An icon whose larger image is PNG gives its largest other image.
  std::vector<unsigned char> mixed = {0, 0, 1, 0, 2, 0,
                                      0, 0, 0, 0, 1, 0, 32, 0, 8, 0, 0, 0, 38, 0, 0, 0,  // 256 x 256 PNG at 38
                                      2, 2, 0, 0, 1, 0, 24, 0, 64, 0, 0, 0, 46, 0, 0, 0,
                                      0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  mixed.insert(mixed.end(), icon24.begin() + 22, icon24.end());
  write_file(dir.file("Flagging.ico"), mixed);
  ASSERT_EQ(GetBitmapFromFile(dir.file("Flagging.ico").c_str(), &bitmap), 0);
  GetBitmapInfo(bitmap, &w, &h);
  EXPECT_EQ(w, 2);
  std::vector<unsigned char> png(mixed.begin(), mixed.begin() + 46);
  png[4] = 1;  // the PNG image alone, cut after its signature
  write_file(dir.file("high.ico"), png);
  EXPECT_EQ(GetBitmapFromFile(dir.file("high.ico").c_str(), &bitmap), UIEBadFileFormat);

  std::vector<unsigned char> cut(icon24.begin(), icon24.begin() + 60);
  write_file(dir.file("cut.ico"), cut);
  EXPECT_EQ(GetBitmapFromFile(dir.file("cut.ico").c_str(), &bitmap), UIEBadFileFormat);
  write_file(dir.file("text.ico"), {'h', 'e', 'l', 'l', 'o', '!', '!'});
  EXPECT_EQ(GetBitmapFromFile(dir.file("text.ico").c_str(), &bitmap), UIEBadFileFormat);
  EXPECT_EQ(GetBitmapFromFile(dir.file("none.ico").c_str(), &bitmap), UIEFileNotFound);
  // A bare name is looked for in the panel-file folder.
  cvi_set_panel_file_dir(dir.path().c_str());
  ASSERT_EQ(GetBitmapFromFile("check.ico", &bitmap), 0);
  GetBitmapInfo(bitmap, &w, &h);
  EXPECT_EQ(w, 2);
}

// A PNG file written by hand: 2 x 1 pixels of 8-bit RGBA, the image data
// in one stored (uncompressed) deflate block; checksums from zlib.
void put_be32(std::vector<unsigned char> &v, unsigned x) {
  for (int shift : {24, 16, 8, 0}) v.push_back(static_cast<unsigned char>(x >> shift));
}
void put_chunk(std::vector<unsigned char> &v, const char *type, const std::vector<unsigned char> &data) {
  put_be32(v, static_cast<unsigned>(data.size()));
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  v.insert(v.end(), body.begin(), body.end());
  put_be32(v, static_cast<unsigned>(crc32(0, body.data(), static_cast<unsigned>(body.size()))));
}
std::vector<unsigned char> png_red_and_half_blue() {
  std::vector<unsigned char> v = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  std::vector<unsigned char> ihdr;
  put_be32(ihdr, 2);
  put_be32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlace
  put_chunk(v, "IHDR", ihdr);
  const std::vector<unsigned char> raw = {0, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80};  // filter 0, two pixels
  std::vector<unsigned char> idat = {0x78, 0x01, 0x01, static_cast<unsigned char>(raw.size()), 0,
                                     static_cast<unsigned char>(~raw.size()), 0xFF};
  idat.insert(idat.end(), raw.begin(), raw.end());
  put_be32(idat, static_cast<unsigned>(adler32(1, raw.data(), static_cast<unsigned>(raw.size()))));
  put_chunk(v, "IDAT", idat);
  put_chunk(v, "IEND", {});
  return v;
}

TEST_F(UiTest, PngPicturesAndIconsHoldingOnlyPngAreRead) {
  TempDir dir;
  std::vector<unsigned char> png = png_red_and_half_blue();
  // An icon with one 2 x 1 image stored as PNG.
  std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0, 2, 1, 0, 0, 1, 0, 32, 0};
  for (unsigned x : {static_cast<unsigned>(png.size()), 22u})
    for (int shift : {0, 8, 16, 24}) ico.push_back(static_cast<unsigned char>(x >> shift));
  ico.insert(ico.end(), png.begin(), png.end());
  write_file(dir.file("low.ico"), ico);
  write_file(dir.file("low.png"), png);
  for (const char *name : {"low.ico", "low.png"}) {
    int bitmap = 0, w = 0, h = 0;
    ASSERT_EQ(GetBitmapFromFile(dir.file(name).c_str(), &bitmap), 0) << name;
    GetBitmapInfo(bitmap, &w, &h);
    EXPECT_EQ(w, 2) << name;
    EXPECT_EQ(h, 1) << name;
    unsigned px[2] = {0, 0};
    GetBitmapPixels(bitmap, px, 2);
    EXPECT_EQ(px[0], 0xFFFF0000u) << name;
    EXPECT_EQ(px[1], 0x800000FFu) << name;  // alpha kept, colour not premultiplied
    DiscardBitmap(bitmap);
  }
  png[png.size() - 20] ^= 0xFF;  // a damaged image-data checksum
  write_file(dir.file("bad.png"), png);
  int bitmap;
  EXPECT_EQ(GetBitmapFromFile(dir.file("bad.png").c_str(), &bitmap), UIEBadFileFormat);
}

TEST_F(UiTest, BitmapsAreSavedAsWindowsBmp) {
  TempDir dir;
  // 3 x 2: rows of 9 bytes padded to 12; a half-transparent pixel lands on white.
  const unsigned pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030, 0x80000000, 0xFFFFFFFF};
  int bitmap;
  ASSERT_EQ(NewBitmapFromPixels(3, 2, pixels, &bitmap), 0);
  ASSERT_EQ(SaveBitmapToFile(dir.file("TmpPicture.bmp").c_str(), bitmap), 0);
  std::vector<unsigned char> f = read_file(dir.file("TmpPicture.bmp"));
  const std::vector<unsigned char> header = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                // file: 54 + 24 bytes, pixels at 54
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // 3 x 2 bottom-up, 24 bits
      24, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(f.size(), 78u);
  EXPECT_EQ(std::vector<unsigned char>(f.begin(), f.begin() + 54), header);
  const std::vector<unsigned char> rows = {
      0x30, 0x20, 0x10, 0x7F, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0,  // bottom row first
      0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0};
  EXPECT_EQ(std::vector<unsigned char>(f.begin() + 54, f.end()), rows);

  // An independent reader: Python's own parsing of the headers and rows.
  std::string cmd = "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
                    "w,h,p,b=struct.unpack('<iiHH',d[18:30]); o=struct.unpack('<I',d[10:14])[0]; "
                    "sys.exit(0 if (d[:2]==b'BM' and w==3 and h==2 and b==24 and d[o+12:o+15]==bytes([0,0,255])) else 1)\" " +
                    dir.file("TmpPicture.bmp");
  EXPECT_EQ(std::system(cmd.c_str()), 0);

  // A saved BMP loads back as the same picture (transparency gone).
  int back;
  ASSERT_EQ(GetBitmapFromFile(dir.file("TmpPicture.bmp").c_str(), &back), 0);
  unsigned got[6];
  GetBitmapPixels(back, got, 6);
  EXPECT_EQ(got[0], 0xFFFF0000u);
  EXPECT_EQ(got[3], 0xFF102030u);
  EXPECT_EQ(got[4], 0xFF7F7F7Fu);
  EXPECT_EQ(SaveBitmapToFile(dir.file("no/such/dir.bmp").c_str(), bitmap), UIEIOError);
}

TEST_F(UiTest, ClipboardHoldsABitmapOrText) {
  const unsigned pixels[] = {0xFF123456};
  int bitmap, copy, available;
  NewBitmapFromPixels(1, 1, pixels, &bitmap);
  ASSERT_EQ(ClipboardPutBitmap(bitmap), 0);
  DiscardBitmap(bitmap);
  ClipboardGetBitmap(&copy, &available);
  ASSERT_EQ(available, 1);
  unsigned got;
  GetBitmapPixels(copy, &got, 1);
  EXPECT_EQ(got, 0xFF123456u);
  ClipboardPutText("a\tb");
  ClipboardGetBitmap(&copy, &available);
  EXPECT_EQ(available, 0);
}

TEST_F(UiTest, StripChartKeepsAScreenOfPointsPerTrace) {
  int p = NewPanel(0, "strip", 0, 0, 300, 400);
  int chart = NewCtrl(p, CTRL_STRIP_CHART, "", 10, 10);
  ASSERT_EQ(SetCtrlAttribute(p, chart, ATTR_NUM_TRACES, 2), 0);
  ASSERT_EQ(SetCtrlAttribute(p, chart, ATTR_POINTS_PER_SCREEN, 3), 0);
  SetCtrlAttribute(p, chart, ATTR_XAXIS_GAIN, 0.5);
  double gain;
  GetCtrlAttribute(p, chart, ATTR_XAXIS_GAIN, &gain);
  EXPECT_EQ(gain, 0.5);
  // From index 1, skipping one element after each: 1, 3, 5, 7, 9, 11 -> traces 1 and 2 in turn.
  const short data[] = {0, 1, 0, 3, 0, 5, 0, 7, 0, 9, 0, 11, 0, 13, 0, 15};
  ASSERT_EQ(PlotStripChart(p, chart, data, 6, 1, 1, VAL_SHORT_INTEGER), 0);
  ASSERT_EQ(PlotStripChart(p, chart, data, 2, 13, 1, VAL_SHORT_INTEGER), 0);
  double v[4];
  int n;
  GetStripChartValues(p, chart, 1, v, 4, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[1], 9);
  EXPECT_EQ(v[2], 13);
  GetStripChartValues(p, chart, 2, v, 4, &n);
  EXPECT_EQ(v[2], 15);
  EXPECT_EQ(PlotStripChart(p, chart, data, 3, 0, 0, VAL_SHORT_INTEGER), UIEInvalidArgument);
  EXPECT_EQ(PlotStripChartPoint(p, chart, 1.0), UIEInvalidArgument);
  SetCtrlAttribute(p, chart, ATTR_NUM_TRACES, 1);
  ASSERT_EQ(PlotStripChartPoint(p, chart, 42.0), 0);
  GetStripChartValues(p, chart, 1, v, 4, &n);
  EXPECT_EQ(v[n - 1], 42.0);
  // The x axis scrolls: 3 points on the screen, 0.5 apart, 5 points plotted so far.
  int mode;
  double x0, x1;
  GetAxisScalingMode(p, chart, VAL_XAXIS, &mode, &x0, &x1);
  EXPECT_EQ(x0, 1.0);
  EXPECT_EQ(x1, 2.0);
  // The left y axis takes a manual range like a graph's.
  ASSERT_EQ(SetAxisScalingMode(p, chart, VAL_LEFT_YAXIS, VAL_MANUAL, -5.0, 5.0), 0);
  ClearStripChart(p, chart);
  GetStripChartValues(p, chart, 1, v, 4, &n);
  EXPECT_EQ(n, 0);
}

TEST_F(UiTest, CanvasKeepsWhatWasDrawnUntilCleared) {
  int p = NewPanel(0, "canvas", 0, 0, 300, 400);
  int canvas = NewCtrl(p, CTRL_CANVAS, "", 10, 10);
  const unsigned pixels[] = {0xFF000000, 0xFFFFFFFF};
  int bitmap;
  NewBitmapFromPixels(2, 1, pixels, &bitmap);
  ASSERT_EQ(CanvasDrawBitmap(p, canvas, bitmap, MakeRect(0, 0, 0, 0), MakeRect(0, 0, 0, 0)), 0);
  SetCtrlAttribute(p, canvas, ATTR_PEN_COLOR, VAL_RED);
  ASSERT_EQ(CanvasDrawRect(p, canvas, MakeRect(5, 5, 20, 30), VAL_DRAW_FRAME), 0);
  int ops;
  GetCtrlAttribute(p, canvas, ATTR_CANVAS_OP_COUNT, &ops);
  EXPECT_EQ(ops, 2);
  EXPECT_EQ(CanvasDrawBitmap(p, canvas, bitmap + 100, MakeRect(0, 0, 0, 0), MakeRect(0, 0, 0, 0)), UIEInvalidArgument);
  CanvasClear(p, canvas, MakeRect(0, 0, 0, 0));
  GetCtrlAttribute(p, canvas, ATTR_CANVAS_OP_COUNT, &ops);
  EXPECT_EQ(ops, 0);
}

}  // namespace
