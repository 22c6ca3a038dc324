// The level-time export ("TmpData.txt" and "TmpPicture.bmp"), the Word
// export that starts Word on it, and the value-table window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_text_table.h"
#include "graph/level_time_export.h"
#include "graph/value_table_window.h"
#include "graph/word_export.h"
#include "link/pq_tmpfile.h"
#include "office.h"
#include "shell/custom_numbers.h"
#include "shell/printlst.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "shell/tests/service_doubles.h"
#include "shell/vlm695.h"
#include "text_export_fixture.h"

namespace {
// Text that description() hands out. SetUp resets it, so a value set in one test does not reach
// the next. Only string literals are assigned, so the pointer stays valid through the export.
const char *g_description = "";
const char *description(const char *key) { return std::strcmp(key, "description") == 0 ? g_description : nullptr; }

// Splits at '@' and keeps empty cells, so n separators give n + 1 cells:
// "Quantity@Unit@Colour@@@@" has six and gives seven. An empty line still gives one empty cell, so
// index 0 exists for any input.
std::vector<std::string> cells(const std::string &line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find('@', start);
    out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

bool exists(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// A parsed bitmap with its raw bytes. pixel() indexes the header directly, so it may only be
// called when ok is true; otherwise bytes can be empty.
struct Bmp {
  bool ok = false;
  int32_t width = 0, height = 0;
  std::string bytes;
  // 0xRRGGBB of pixel (x, y) from the top: 24-bit rows stored bottom-up,
  // each padded to four bytes.
  int pixel(int x, int y) const {
    // The start of the pixel data, little endian at bytes 10 to 13. Each char goes through uint8_t
    // first, since a signed char of 0x80 or more would spread its sign bits over the other bytes.
    const uint32_t offset = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8 |
                            static_cast<uint8_t>(bytes[12]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[13])) << 24;
    // Rounds the row length up to a multiple of four: 800 pixels give 2400 bytes with no padding,
    // 801 would give 2403 and so 2404.
    const int stride = (width * 3 + 3) / 4 * 4;
    // A positive height means the bottom row is stored first, so at height 500 the top line y = 0
    // is row 499. A negative height means top-down storage, where y is the row itself.
    const int row = height > 0 ? height - 1 - y : y;
    const size_t at = offset + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * 3;
    // No 0xRRGGBB value equals -1, so a position past the end of the data never counts as a colour
    // match.
    if (at + 2 >= bytes.size()) return -1;
    // The bytes lie in the order blue, green, red.
    return static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at]);
  }
};

// Header fields of a Windows bitmap read byte by byte (little endian).
Bmp read_bmp(const std::string &bytes) {
  Bmp b;
  // 54 bytes are the 14-byte file header plus the 40-byte info header. Anything shorter, or
  // without the "BM" mark, comes back with ok still false.
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return b;
  auto i32 = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
  };
  b.width = i32(18);
  // Kept with its sign, because pixel() reads the row order from it; the tests therefore compare
  // std::abs of the height.
  b.height = i32(22);
  b.bytes = bytes;
  // pixel() steps three bytes per pixel, so only 24 bits per pixel are accepted. The low byte at
  // 28 is enough, even if the 32-bit read also takes in non-zero neighbours.
  b.ok = i32(28) == 24 || (static_cast<uint8_t>(bytes[28]) == 24);
  return b;
}

class LevelTimeExport : public TextExportTest {
 protected:
  void SetUp() override {
    TextExportTest::SetUp();
    // Program type 4 is the edition whose export starts with "{DiagramExport7100}"; tests that
    // switch to type 2 expect 7140. Setting it here gives each test the same start.
    Set_ProgrammType(4);
    WriteAppIniFile("EXPORT", "TempPath", dir_.c_str(), 0);
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", "", 0);
    // The literal holds a backslash and the letter n, not a line feed. The export breaks the
    // description there and puts the text before and after the colon in separate cells, as in
    // "Site:@Hall 3".
    g_description = "Site: Hall 3\\nFeeder: F2";
    Standins_SetDefinitionStrings(description);
  }
  // Two diagrams: "U L1" with one blue curve, "PRms" with three.
  int two_diagrams() {
    graph_datastruct *a = float_diagram({0, 600, 1200}, {{230, 231, 232}});
    int panel = show_active(a, 0, "U L1", 0, 1200);
    // A panel number that is not positive goes back unchanged, so the caller's ASSERT_GT stops the
    // test before a record is touched.
    if (panel <= 0) return panel;
    // Makes the next diagram join this panel instead of opening its own. The check after the
    // second show_active returns -1 if it landed elsewhere.
    Set_AddPlotsToGraph(panel);
    graph_datastruct *b = float_diagram({0, 600, 1200}, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    if (show_active(b, 0, "PRms", 0, 1200) != panel) return -1;
    std::snprintf(b->name, sizeof b->name, "PRms L");
    a->plot_styles[1].colour = 0x0000FF;
    // Curves count from 1 in plot_styles. The colours 0x010000, 0x020000 and 0x030000 differ, so a
    // legend cell holding the wrong curve shows up in the text.
    for (int k = 1; k <= 3; k++) b->plot_styles[k].colour = 0x010000 * k;
    std::snprintf(a->tag_text, sizeof a->tag_text, "Week 1");
    return panel;
  }
  // Reads the exported text, checks that each line feed follows a carriage return, then drops the
  // carriage returns so that tests compare plain lines.
  std::vector<std::string> data_lines() {
    std::string text = readFile(file("TmpData.txt"));
    for (size_t i = 0; i < text.size(); i++)
      if (text[i] == '\n') {
        // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void.
        // The test i > 0 keeps a leading line feed from reading before the text.
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "CR LF at " << i;
      }
    std::string plain;
    for (char c : text)
      if (c != '\r') plain += c;
    return lines(plain);
  }
};

TEST_F(LevelTimeExport, TextLinesOfTwoDiagrams) {
  int panel = two_diagrams();
  ASSERT_GT(panel, 0);
  // A dark background that differs from the export's white, so the checks below can tell both the
  // change to white and the return to this colour.
  SetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_BGCOLOR, 0x202020);
  // The cursors' lines would cover the bottom edge: they go to the middle.
  {
    int mode = 0;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &x0, &x1);
    GetAxisScalingMode(panel, kGrGraph, VAL_LEFT_YAXIS, &mode, &y0, &y1);
    for (int cursor = 1; cursor <= 2; cursor++) SetGraphCursor(panel, kGrGraph, cursor, (x0 + x1) / 2, (y0 + y1) / 2);
  }
  // Taken before the export, which draws the graph at another width, and compared afterwards to
  // show that the size was put back.
  const int graphWidth = [&] {
    int w = 0;
    GetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, &w);
    return w;
  }();
  ASSERT_EQ(PegelZeitDiagramExportieren(panel, kGrGraph, 800), 0);
  const std::vector<std::string> l = data_lines();
  // Fatal on a mismatch, since the lines are indexed up to 15 below. Two description lines and two
  // legend rows are part of the sixteen.
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l[0], "{DiagramExport7100}");
  const std::vector<GmtTime> today = gmt({static_cast<double>(cvi_time(nullptr))});
  EXPECT_EQ(l[2], "Date@" + today[0].date);
  EXPECT_EQ(cells(l[3])[0], "Program");
  EXPECT_EQ(l[4], "Definition file@MEAS.DEF");
  EXPECT_EQ(l[5], "{StartSection}");
  EXPECT_EQ(l[6], "Site:@Hall 3");
  EXPECT_EQ(l[7], "Feeder:@F2");
  EXPECT_EQ(l[8], "{EndSection}");
  // The expected span is one hour from kStart although the curves end at 1200 s, so it cannot come
  // from the last value.
  const std::vector<GmtTime> span = gmt({kStart, kStart + 3600});
  EXPECT_EQ(l[9], "Time span@" + span[0].date + "  " + span[0].time + " - " + span[1].date + "  " + span[1].time);
  // The line above builds its expectation with gmt(); this literal fixes the format and the start
  // independently of that helper.
  EXPECT_EQ(l[9].substr(0, 31), "Time span@01.01.2024  00:10:00 ");
  EXPECT_EQ(l[10], "Tag@Week 1");
  EXPECT_EQ(l[11], "{StartSection}");
  EXPECT_EQ(l[12], "Quantity@Unit@L1@L2@L3@N@Sum") << "the full heading";
  // One curve: the colour cell is the seventh.
  const std::vector<std::string> one = cells(l[13]);
  // The heading has seven cells too, so a row of any other length would put colours under the
  // wrong column.
  ASSERT_EQ(one.size(), 7u);
  EXPECT_EQ(one[0], "U");
  EXPECT_EQ(one[1], "[V]");
  EXPECT_EQ(one[6], "{color#0000FF}Curve");
  // "PRms" with three curves: cells 1, 2 and 4 of the colours.
  const std::vector<std::string> three = cells(l[14]);
  ASSERT_EQ(three.size(), 7u);
  EXPECT_EQ(three[2], "{color#010000}Curve");
  EXPECT_EQ(three[3], "{color#020000}Curve");
  // Index 4 stands under L3 in the heading and index 5 under N: the third of three curves goes to
  // N and the L3 cell stays empty.
  EXPECT_EQ(three[4], "");
  EXPECT_EQ(three[5], "{color#030000}Curve");
  EXPECT_EQ(l[15], "{EndSection}");

  // The bitmap: 800 x 500, and the graph as it was.
  const Bmp bmp = read_bmp(readFile(file("TmpPicture.bmp")));
  ASSERT_TRUE(bmp.ok);
  EXPECT_EQ(bmp.width, 800);
  EXPECT_EQ(std::abs(bmp.height), 500);
  int width = 0, visible = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, &width);
  GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(width, graphWidth);
  EXPECT_EQ(visible, 1);
  // The plot area as it lies at 800 x 500: white inside, the two added lines
  // in the grid colour along its bottom and right edge.
  int background = 0, grid = 0, height = 0, areaTop = 0, areaLeft = 0, areaWidth = 0, areaHeight = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_BGCOLOR, &background);
  GetCtrlAttribute(panel, kGrGraph, ATTR_GRID_COLOR, &grid);
  GetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, &height);
  // The plot area's position depends on the control's size, so the graph is brought to the
  // exported 800 x 500 for measuring and then set back to its former width and height.
  SetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, 800);
  SetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, 500);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_TOP, &areaTop);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_LEFT, &areaLeft);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH, &areaWidth);
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT, &areaHeight);
  SetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, graphWidth);
  SetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, height);
  ASSERT_GT(areaWidth, 100);
  ASSERT_GT(areaHeight, 100);
  EXPECT_NE(background, 0xFFFFFF) << "the graph's own background differs from the export's";
  // Looks at the pixel and its eight neighbours, which allows for one pixel of rounding between
  // the computed position and the drawn line.
  auto near = [&](int x, int y, int colour) {
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
        if (bmp.pixel(x + dx, y + dy) == colour) return true;
    return false;
  };
  EXPECT_EQ(bmp.pixel(areaLeft + 3, areaTop + 3), 0xFFFFFF) << "the plot area is white";
  // Five pixels at each end are left out, so areaWidth - 10 columns are tested and more than nine
  // tenths must match. At a width of 700 that is 690 columns and more than 621 hits, so a few
  // covered pixels do no harm.
  int bottomHits = 0, rightHits = 0;
  for (int x = areaLeft + 5; x < areaLeft + areaWidth - 5; x++) bottomHits += near(x, areaTop + areaHeight - 1, grid);
  for (int y = areaTop + 5; y < areaTop + areaHeight - 5; y++) rightHits += near(areaLeft + areaWidth - 1, y, grid);
  EXPECT_GT(bottomHits, (areaWidth - 10) * 9 / 10) << "bottom edge line";
  EXPECT_GT(rightHits, (areaHeight - 10) * 9 / 10) << "right edge line";
  // The first diagram's curve where its values lie at 800 x 500 (each held
  // until the next: 230 from 0 s, 231 from 600 s), on the left axis through
  // the diagram's y map; the right edge is the added line's.
  const graph_datastruct *first = record(panel)->diagrams[0];
  int curve = -1, mode = 0;
  GetPlotAttribute(panel, kGrGraph, first->buffers[1].plot_handle, ATTR_TRACE_COLOR, &curve);
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &x0, &x1);
  GetAxisScalingMode(panel, kGrGraph, VAL_LEFT_YAXIS, &mode, &y0, &y1);
  // The points tell held steps from a sloping line, which would pass 230.5 at 300 s and 231.5 at
  // 900 s. At 600 s the value has already changed to 231.
  for (const auto &p : {std::make_pair(300.0, 230.0), std::make_pair(600.0, 231.0), std::make_pair(900.0, 231.0)}) {
    // Curves are drawn through the diagram's own scale, so the value must be mapped before it is
    // compared with the range of the left axis.
    const double mapped = first->y_scale_factor * p.second + first->y_scale_offset;
    // The axis range covers areaWidth - 1 steps, from the first column to the last. On an axis of
    // 0 to 1200 s and an area 701 wide, 300 s lies 300 * 700 / 1200 = 175 pixels from the left.
    const int x = areaLeft + static_cast<int>(std::lround((p.first - x0) * (areaWidth - 1) / (x1 - x0)));
    // Pixels count downwards while values grow upwards, so the distance is taken from the axis
    // maximum y1.
    const int y = areaTop + static_cast<int>(std::lround((y1 - mapped) * (areaHeight - 1) / (y1 - y0)));
    EXPECT_TRUE(near(x, y, curve)) << p.first << " s at " << x << "," << y;
  }
  int after = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_BGCOLOR, &after);
  EXPECT_EQ(after, background) << "the background is restored";

  // The height follows the requested width at five eighths: 800 gives 500 and 640 gives 400. A
  // second export also replaces the files of the first.
  ASSERT_EQ(PegelZeitDiagramExportieren(panel, kGrGraph, 640), 0);
  const Bmp small = read_bmp(readFile(file("TmpPicture.bmp")));
  EXPECT_EQ(small.width, 640);
  EXPECT_EQ(std::abs(small.height), 400);
}

TEST_F(LevelTimeExport, ReducedHeadingDescriptionRulesAndTheOtherEdition) {
  graph_datastruct *a = float_diagram({0, 600}, {{50, 50}});
  int panel = show_active(a, 0, "fmean", 0, 600);
  ASSERT_GT(panel, 0);
  // The leading digit of the name turns up in the legend as "(System 1)".
  std::snprintf(a->name, sizeof a->name, "1fmean");
  a->plot_styles[1].colour = 0x0000FF;
  // Twelve lines without a colon. Each one kept is written with an empty first cell, as "@a", and
  // only the first ten, a to j, are kept.
  g_description = "a\\nb\\nc\\nd\\ne\\nf\\ng\\nh\\ni\\nj\\nk\\nl";
  ASSERT_EQ(PegelZeitDiagramExportieren(panel, kGrGraph, 800), 0);
  std::vector<std::string> l = data_lines();
  // Against the sixteen lines of the two-diagram export there are eight more description lines and
  // one legend row fewer: 16 + 8 - 1 = 23.
  ASSERT_EQ(l.size(), 23u) << "twelve description lines give ten";
  EXPECT_EQ(l[6], "@a");
  EXPECT_EQ(l[15], "@j");
  EXPECT_EQ(l[16], "{EndSection}");
  EXPECT_EQ(l[20], "Quantity@Unit@Colour@@@@");
  const std::vector<std::string> legend = cells(l[21]);
  ASSERT_EQ(legend.size(), 7u);
  EXPECT_EQ(legend[0], "U (System 1)");
  EXPECT_EQ(legend[2], "{color#0000FF}Curve") << "third cell, then four empty";
  for (int c = 3; c < 7; c++) EXPECT_EQ(legend[c], "");

  // The edition is looked up at export time, so the same open panel now gives the other identifier
  // and the heading with a Feeder column, without being built again.
  Set_ProgrammType(2);
  ASSERT_EQ(PegelZeitDiagramExportieren(panel, kGrGraph, 800), 0);
  l = data_lines();
  EXPECT_EQ(l[0], "{DiagramExport7140}");
  EXPECT_EQ(l[20], "Quantity@Unit@Feeder@L1@L2@L3@N");
}

TEST_F(LevelTimeExport, UnwritableTempPathFailsWithAMessage) {
  int panel = two_diagrams();
  ASSERT_GT(panel, 0);
  const std::string missing = file("missing");
  // Replaces the path from SetUp with a folder that does not exist. The export must report this
  // once and must not leave a file there.
  WriteAppIniFile("EXPORT", "TempPath", missing.c_str(), 0);
  cvi_test_clear_popups();
  EXPECT_EQ(PegelZeitDiagramExportieren(panel, kGrGraph, 800), -1);
  const std::vector<std::string> messages = popup_messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The file " + missing + "/TmpData.txt could not be written.");
  EXPECT_FALSE(exists(missing + "/TmpData.txt"));
  EXPECT_EQ(PegelZeitDiagramExportieren(12345, kGrGraph, 800), -1) << "not a graph panel";
}

TEST_F(LevelTimeExport, PhasorPanelKeepsItsSize) {
  // A phasor's four values: origin, tip, rotation and reference time.
  graph_datastruct *d = float_diagram({0, 0, 0, 0}, {{0, 1, 0, 0}});
  int panel = graph_control("Phasor", d, 0, 101, "Title", "Re [V]", "U [V]", 1, 1, kStart, kStart);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  // Read before the export. The 800 passed below must have no effect on a phasor: its bitmap has
  // the size the control already had.
  int width = 0, height = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, &width);
  GetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, &height);
  ASSERT_EQ(PegelZeitDiagramExportieren(panel, kGrGraph, 800), 0);
  const Bmp bmp = read_bmp(readFile(file("TmpPicture.bmp")));
  ASSERT_TRUE(bmp.ok);
  EXPECT_EQ(bmp.width, width);
  EXPECT_EQ(std::abs(bmp.height), height);
}

TEST_F(LevelTimeExport, WordStartsOnlyWithItsDocument) {
  int panel = two_diagrams();
  ASSERT_GT(panel, 0);
  const std::string document = dir_ + "/WordExport.doc";
  // Word opens the document it is given: a document without the stand-in line is only shown.
  Office_Reset();
  // Counts how often this document was opened since Office_Reset. The count is never set back
  // within the test, so the expected values climb from 1 to 3 and then stay.
  auto word_calls = [&document] {
    const std::vector<std::string> opened = Office_OpenDocuments();
    return int(std::count(opened.begin(), opened.end(), document));
  };
  writeFile(document, "macros");
  // Mode 16 writes the files and then opens Word; mode 6 further down stops after the files.
  EXPECT_EQ(html_tabel(panel, kGrGraph, 16), 0);
  ASSERT_EQ(word_calls(), 1);
  EXPECT_EQ(Office_RunningApplications(OFFICE_WORD), 1);
  EXPECT_TRUE(exists(file("TmpData.txt")));

  EXPECT_EQ(html_tabel(panel, kGrGraph, 6), 0);
  EXPECT_EQ(word_calls(), 1) << "another mode writes the files only";
  html_graph_menu(0, 22, nullptr, panel);
  EXPECT_EQ(word_calls(), 1) << "other items of the popup menu are not the export";
  html_graph_menu(0, 23, nullptr, panel);
  EXPECT_EQ(word_calls(), 2) << "item 23 exports with Word";
  // The graph's popup menu reaches it by its item.
  cvi_test_queue_popup_answer(23, "");
  ASSERT_EQ(RunPopupMenu(record(panel)->menu_bar, 2, panel, 40, 40, 0, 0, 0, 0), 23);
  // Lets pending events be handled before the calls are counted.
  cvi_test_run_until_idle();
  EXPECT_EQ(word_calls(), 3) << "the popup's Word export item";

  std::remove(document.c_str());
  cvi_test_clear_popups();
  // A missing document is reported in a message, yet the result stays 0; only a failed export
  // gives -1.
  EXPECT_EQ(html_tabel(panel, kGrGraph, 16), 0);
  EXPECT_EQ(word_calls(), 3);
  ASSERT_EQ(popup_messages().size(), 1u);
  EXPECT_EQ(popup_messages()[0], "The Word export document " + document + " was not found.");

  // The document is put back, so the unusable folder is the only thing left that can keep Word
  // from starting.
  writeFile(document, "macros");
  WriteAppIniFile("EXPORT", "TempPath", file("missing").c_str(), 0);
  EXPECT_EQ(html_tabel(panel, kGrGraph, 16), -1);
  EXPECT_EQ(word_calls(), 3) << "a failed export starts no Word";
}

class ValueTable : public TextExportTest {};

TEST_F(ValueTable, DifferentTimeScalingsOpenNoWindow) {
  graph_datastruct *a = float_diagram({0, 600}, {{1, 2}});
  int panel = show_active(a, 0, "U L1", 0, 600);
  ASSERT_GT(panel, 0);
  Set_AddPlotsToGraph(panel);
  graph_datastruct *b = float_diagram({0, 600}, {{1, 2}});
  // Joins the same panel but starts 60 s later and ends at another time, so the two diagrams have
  // no common time scaling and one table cannot list both.
  ASSERT_EQ(graph_control("U L2", b, 0, 1, "Title", "t [s]", "U [V]", 1, 0, kStart + 60, kStart + 7200), panel);
  cvi_test_clear_popups();
  // Compared with the state after the call, so the test looks for a new window rather than for
  // none at all.
  const int before = cvi_test_find_panel("PANELTEXT");
  WriteValuesToTable(0, 6, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(cvi_test_find_panel("PANELTEXT"), before);
  ASSERT_EQ(popup_titles().size(), 1u);
  EXPECT_EQ(popup_titles()[0], "Time scaling");
}

// With the time axis relative, the window lists each value's time from the
// start of the graph as a clock reads it (the days of a longer span left
// out), whatever calendar time the values were recorded at.
TEST_F(ValueTable, RelativeTimesCountFromTheStart) {
  // Recorded at calendar times; the graph counts them from its first value.
  graph_datastruct *d = float_diagram({kStart, kStart + 600, kStart + 4261, kStart + 90000}, {{1, 2, 3, 4}});
  int panel = show_active(d, 0, "U L1", 0, 90000);
  ASSERT_GT(panel, 0);
  d->x_axis_kind = 5;  // as Graph > Relative time sets it
  WriteValuesToTable(0, 6, EVENT_COMMIT, nullptr, 0, 0);
  const int window = ValueTableWindow_Last();
  ASSERT_GT(window, 0);
  // Static, to keep 64 KiB off the stack. GetCtrlVal is given no length, so the buffer has to hold
  // the whole text of the box.
  static char shown[65536];
  GetCtrlVal(window, kTextBox, shown);
  std::vector<std::string> times;
  for (const std::string &line : lines(shown))
    if (line.size() > 8 && line[2] == ':' && line[5] == ':') times.push_back(line.substr(0, 8));
  // 4261 s is 1 h, 11 min and 1 s. 90000 s is one day of 86400 s plus 3600 s, and with the day
  // left out it reads 01:00:00.
  EXPECT_EQ(times, (std::vector<std::string>{"00:00:00", "00:10:00", "01:11:01", "01:00:00"})) << shown;
  Shut(window, kTextClose, EVENT_COMMIT, nullptr, 0, 0);
}

TEST_F(ValueTable, WindowShowsTheTableAndDimsCopyWithoutSelection) {
  graph_datastruct *d = float_diagram({0, 600}, {{1.25f, 2.5f}});
  int panel = show_active(d, 0, "U L1", 0, 600);
  ASSERT_GT(panel, 0);
  d->x_axis_kind = 3;
  WriteValuesToTable(0, 6, EVENT_COMMIT, nullptr, 0, 0);
  const int window = ValueTableWindow_Last();
  ASSERT_GT(window, 0);
  char title[256] = "";
  GetPanelAttribute(window, ATTR_TITLE, title);
  EXPECT_STREQ(title, "Value table");
  std::string table = section(kTableModeText);
  // Works in place on the string's own buffer, turning 1.2500 into "1,2500"; the window's text
  // must have gone through the same change.
  convert_points_format(&table[0]);
  static char shown[65536];
  GetCtrlVal(window, kTextBox, shown);
  EXPECT_EQ(std::string(shown), table) << "the table with its numbers adapted";
  // The comparison above would also hold if neither text had been adapted; this makes sure the
  // comma is really there.
  EXPECT_NE(table.find("1,2500"), std::string::npos);
  const int menuBar = GetPanelMenuBar(window);
  ASSERT_GT(menuBar, 0);
  int dimmed = 0;
  // The dimmed state is worked out when dimm() is called, not when the selection changes, which is
  // why it is called again after select all.
  dimm(menuBar, window);
  GetMenuBarAttribute(menuBar, kTextItemCopy, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1) << "nothing selected";
  selectgraph(menuBar, kTextItemSelectAll, nullptr, window);
  dimm(menuBar, window);
  GetMenuBarAttribute(menuBar, kTextItemCopy, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 0) << "select all enables copy";

  // Resizing: the text box fills the width below the menu bar, the button
  // sits 10 below it and 10 from the right edge.
  SetPanelAttribute(window, ATTR_WIDTH, 700);
  SetPanelAttribute(window, ATTR_HEIGHT, 500);
  // The layout is done in the panel's callback, so the size event is handed to it directly once
  // both new dimensions are set.
  frmAsciiTabelle(window, EVENT_PANEL_SIZE, nullptr, 0, 0);
  int menuHeight = 0, boxTop = 0, boxHeight = 0, boxWidth = 0, buttonTop = 0, buttonLeft = 0, buttonHeight = 0,
      buttonWidth = 0, height = 0;
  GetPanelAttribute(window, ATTR_MENU_HEIGHT, &menuHeight);
  GetCtrlAttribute(window, kTextBox, ATTR_TOP, &boxTop);
  GetCtrlAttribute(window, kTextBox, ATTR_HEIGHT, &boxHeight);
  GetCtrlAttribute(window, kTextBox, ATTR_WIDTH, &boxWidth);
  GetCtrlAttribute(window, kTextClose, ATTR_TOP, &buttonTop);
  GetCtrlAttribute(window, kTextClose, ATTR_LEFT, &buttonLeft);
  GetCtrlAttribute(window, kTextClose, ATTR_HEIGHT, &buttonHeight);
  GetCtrlAttribute(window, kTextClose, ATTR_WIDTH, &buttonWidth);
  GetPanelAttribute(window, ATTR_HEIGHT, &height);
  EXPECT_EQ(boxTop, menuHeight);
  EXPECT_EQ(boxWidth, 700);
  // The 20 are the gap of 10 above the button and 10 below it, so menu, box, gaps and button add
  // up to the panel's 500.
  EXPECT_EQ(boxHeight, 500 - menuHeight - buttonHeight - 20);
  EXPECT_EQ(buttonTop, boxTop + boxHeight + 10);
  EXPECT_EQ(buttonLeft, 700 - buttonWidth - 10);
  EXPECT_EQ(height, 500);

  // Print makes the table anew from the graph, not from the text box, in a
  // file of the run's own folder that printing removes.
  SetCtrlVal(window, kTextBox, "edited by hand");
  PrintDialog_RegisterCallbacks();
  savegraph(menuBar, kTextItemPrint, nullptr, window);
  const std::string printed = std::string(PQtmpDirectory()) + "/valuetable1.tmp";
  // Read while the print dialog is still open; the file is gone once the dialog has been
  // confirmed.
  EXPECT_EQ(readFile(printed), table);
  const int dialog = cvi_test_find_panel("PRINTDLG");
  ASSERT_GT(dialog, 0);
  const std::string printDir = file("printed");
  // Sends the print job to a PDF in the test's own folder. It is set back to nullptr right after
  // printing, so later jobs are not redirected there.
  cvi_set_print_dir(printDir.c_str());
  show_print_sett(dialog, 2, EVENT_COMMIT, nullptr, 0, 0);
  cvi_set_print_dir(nullptr);
  struct stat info {};
  EXPECT_NE(stat(printed.c_str(), &info), 0) << "no temporary file left";
  // The job as the printer took it, read back by an independent PDF reader.
  const std::string pdf = printDir + "/print-0001.pdf", words = file("printed.txt");
  ASSERT_EQ(stat(pdf.c_str(), &info), 0) << "one print job";
  // Needs pdftotext on the path; a missing tool gives a non-zero result and fails here. The single
  // quotes keep spaces in the paths together for the shell.
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + words + "'").c_str()), 0);
  const std::string read = readFile(words);
  EXPECT_NE(read.find("1,2500"), std::string::npos) << read;
  EXPECT_EQ(read.find("edited by hand"), std::string::npos) << "printed from the graph, not the text box";

  Shut(window, kTextClose, EVENT_COMMIT, nullptr, 0, 0);
  // Closing the window also clears the remembered handle, so a later test cannot pick up this
  // window by mistake.
  EXPECT_EQ(ValueTableWindow_Last(), 0);
}
// A table of 200 rows in a window that shows some twenty: Ctrl+End takes
// its view to the last row, which the renderer then draws, and a page up
// takes it back by a page (the caret, on the line after the last, moves a
// page with it and stays in sight).
TEST_F(ValueTable, TheLastRowOfALongTableIsReachedByCtrlEnd) {
  std::vector<double> times;
  std::vector<float> values;
  for (int k = 0; k < 200; k++) {
    times.push_back(600.0 * k);
    // Steps of one eighth are exact in a float, so the last value is exactly 200 + 199 / 8 =
    // 224.875, which the table shows rounded as 224,88.
    values.push_back(200.0f + static_cast<float>(k) / 8);
  }
  graph_datastruct *d = float_diagram(times, {values});
  int panel = show_active(d, 0, "U L1", 0, 600.0 * 199);
  ASSERT_GT(panel, 0);
  WriteValuesToTable(0, 6, EVENT_COMMIT, nullptr, 0, 0);
  const int window = ValueTableWindow_Last();
  ASSERT_GT(window, 0);
  int lines = 0, shown = 0;
  GetNumTextBoxLines(window, kTextBox, &lines);
  GetCtrlAttribute(window, kTextBox, ATTR_VISIBLE_LINES, &shown);
  // Both limits are needed for the test to mean anything: the text must be far longer than the
  // view, or Ctrl+End would have nothing to scroll.
  ASSERT_GT(lines, 200);
  ASSERT_LT(shown, 40);
  char last[256] = "";
  GetTextBoxLine(window, kTextBox, lines - 1, last);
  std::string lastRow = last;
  while (!lastRow.empty() && lastRow.back() == ' ') lastRow.pop_back();
  EXPECT_NE(lastRow.find("224,88"), std::string::npos) << "the last value, 200 + 199 / 8: " << lastRow;
  // Key input goes to the active control, so the text box needs the focus first.
  SetActiveCtrl(window, kTextBox);
  ASSERT_EQ(cvi_input_key(window, VAL_MENUKEY_MODIFIER | VAL_END_VKEY), 0);
  cvi_test_run_until_idle();
  int first = -1;
  GetCtrlAttribute(window, kTextBox, ATTR_FIRST_VISIBLE_LINE, &first);
  // Lines count from 0. With 210 lines and 20 visible, the first visible one is 190 and the view
  // ends at 209, the last line.
  EXPECT_EQ(first, lines - shown);
  std::vector<CviDrawnText> texts;
  ASSERT_EQ(cvi_render_panel_texts(window, &texts), 0);
  bool drawn = false;
  // rfind with position 0 tests whether the drawn text begins with the row's first 20 characters,
  // so a row cut off at the right still counts.
  for (const CviDrawnText &t : texts) drawn = drawn || t.text.rfind(lastRow.substr(0, 20), 0) == 0;
  EXPECT_TRUE(drawn) << "the last row is not drawn";
  ASSERT_EQ(cvi_input_key(window, VAL_PAGE_UP_VKEY), 0);
  cvi_test_run_until_idle();
  GetCtrlAttribute(window, kTextBox, ATTR_FIRST_VISIBLE_LINE, &first);
  // A page may be the full view or one line less: with 210 lines and 20 visible, the view goes
  // from 190 to 170 or 171.
  EXPECT_GE(first, lines - 2 * shown);
  EXPECT_LE(first, lines - 2 * shown + 1);
  Shut(window, kTextClose, EVENT_COMMIT, nullptr, 0, 0);
}
}  // namespace

namespace {
// Feeder 3 ("Abgang 2" in a descriptor) named, with its first phase.
const char *feeder_three(const char *key) {
  // Only the part before '@' reaches the legend: "Outgoing 3" without "south hall", and "Brown".
  // Phases without an entry here keep the names L2, L3 and N.
  const std::string k = key;
  if (k == "Abgang3") return "Outgoing 3@south hall";
  if (k == "Abgang3Phase1") return "Brown@";
  return nullptr;
}
}  // namespace

// The other edition names quantity, unit and feeder from the diagram's
// descriptor; feeder diagrams (file kind 11) name their curves after the
// feeder's phases, a feeder sum lists its members, a diagram over the feeders
// says so, and a single curve with a unit is the sum.
TEST_F(LevelTimeExport, TheOtherEditionsLegendNamesFeedersAndPhases) {
  Set_ProgrammType(2);
  // Replaces the lookup from SetUp, so the key "description" now finds nothing.
  Standins_SetDefinitionStrings(feeder_three);
  struct Case {
    const char *name;
    int curves, xAxisKind;
    const char *unit;  // of curve 1
    // Feeder numbers counted from 1. Neighbouring ones are joined to a range in the legend, so {1,
    // 2, 3, 6} reads "1-3 6".
    std::vector<int> sum;
    std::string legend;
  } cases[] = {
      {"I rms 1N Abgang 2", 4, 3, "", {},
       "Current@[A]@Outgoing 3@{color#010000}Brown@{color#020000}L2@{color#030000}L3@{color#040000}N"},
      {"P max 3N Line NoName", 2, 3, "", {1, 2, 3, 6},
       "Active power three-phase max@[W]@1-3 6@{color#010000}L1@{color#020000}L2@"},
      {"2U rms Line Abgang 0", 2, 7, "", {},
       "Voltage line-to-line (System 2)@[V]@All feeders@{color#010000}Curve@{color#020000}Curve@"},
      {"S rms 1N Abgang 2", 1, 3, "VA", {}, "Apparent power@[VA]@Outgoing 3@@@@{color#010000}Sum"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    graph_datastruct *d = float_diagram({0, 600}, std::vector<std::vector<float>>(c.curves, {1, 2}), 11);
    const int panel = show_active(d, 0, "X", 0, 600);
    ASSERT_GT(panel, 0);
    // The descriptor is written into the record after the diagram is shown as "X", so the legend
    // must come from the record and not from the title shown.
    std::snprintf(d->name, sizeof d->name, "%s", c.name);
    d->x_axis_kind = c.xAxisKind;
    std::snprintf(d->buffers[1].unit, sizeof d->buffers[1].unit, "%s", c.unit);
    for (int f = 0; f < kGraphFeeders; f++) d->feeder_sum_flags[f] = 0;
    // The flags count from 0 and the feeders from 1. All flags are cleared first, so only the
    // members of this case are set.
    for (int member : c.sum) d->feeder_sum_flags[member - 1] = 1;
    for (int k = 1; k <= c.curves; k++) d->plot_styles[k].colour = 0x010000 * k;
    ASSERT_EQ(PegelZeitDiagramExportieren(panel, kGrGraph, 800), 0);
    const std::vector<std::string> l = data_lines();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "{DiagramExport7140}");
    // The legend row stands just before the closing "{EndSection}". Counting from the end keeps
    // the check independent of how many description lines come first.
    EXPECT_EQ(l[l.size() - 2], c.legend);
  }
}
