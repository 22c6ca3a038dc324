// The graph printout's information block, read back from the printout panel
// before it prints: framed text fields laid out from a fixture information
// text ("print/TmpData.txt"), the graph copy below, and the graph panel's
// free texts while the printout exists.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/printlst.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;

namespace {

// A copy of one control's attributes, so that tests can sort and compare the layout without
// querying the panel again. The member order matters: read() fills it by position.
struct Field {
  int left, top, width, height;
  std::string text;
  int pointSize, bold, colour, justify;
};

class PrintInfoTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    graphPanel = NewPanel(0, "Graph", 10, 10, 500, 700);
    graph = NewCtrl(graphPanel, CTRL_GRAPH, "", 20, 20);
    SetCtrlAttribute(graphPanel, graph, ATTR_HEIGHT, 400);
    SetCtrlAttribute(graphPanel, graph, ATTR_WIDTH, 640);
    // Fixed axis ranges keep the scale independent of the plotted data.
    SetAxisRange(graphPanel, graph, VAL_MANUAL, 0.0, 100.0, VAL_MANUAL, 0.0, 10.0);
    double y[] = {1, 5, 9};
    PlotY(graphPanel, graph, y, 3, VAL_DOUBLE, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 1, VAL_RED);
    fixture = readFile(pq_joined_path(SHELL_TEST_DIR, "/print/TmpData.txt"));
    // The table's column widths depend on the program type, so type 4 is the default here and a
    // test that wants another must set it before layout().
    Set_ProgrammType(4);
  }
  void TearDown() override {
    // A test that discards the printout itself must set printout to 0, or the panel would be
    // discarded a second time here.
    if (printout > 0) DiscardPanel(printout);
    ShellTest::TearDown();
  }
  // Hands over the text with its length, lays out the printout and takes the snapshot that the
  // helpers below work on. The panel number is kept for TearDown.
  int layout(const std::string &text) {
    printout = druck_info_layout(graphPanel, graph, text.data(), text.size());
    EXPECT_GT(printout, 0);
    read();
    return printout;
  }
  // Reads an integer attribute of a printout control. The value starts at 0, so a failed query
  // yields 0, which also ends the control walk in read().
  int attr(int control, int attribute) {
    int v = 0;
    GetCtrlAttribute(printout, control, attribute, &v);
    return v;
  }
  // The visible text fields and frames in the order they were made, and the graph copy.
  void read() {
    fields.clear();
    frames.clear();
    copy = 0;
    int control = 0;
    GetPanelAttribute(printout, ATTR_PANEL_FIRST_CTRL, &control);
    // The step to the next control sits in the loop header, so the continue for invisible controls
    // still moves on.
    for (; control > 0; control = attr(control, ATTR_NEXT_CTRL)) {
      if (!attr(control, ATTR_VISIBLE)) continue;
      // The text stays empty at first, because only text fields have one and the control's style
      // is not known yet.
      Field f{attr(control, ATTR_LEFT), attr(control, ATTR_TOP), attr(control, ATTR_WIDTH), attr(control, ATTR_HEIGHT), "",
              attr(control, ATTR_TEXT_POINT_SIZE), attr(control, ATTR_TEXT_BOLD), attr(control, ATTR_TEXT_COLOR),
              attr(control, ATTR_TEXT_JUSTIFY)};
      int style = attr(control, ATTR_CTRL_STYLE);
      if (style == CTRL_GRAPH) {
        copy = control;
      } else if (style == CTRL_DECORATION) {
        frames.push_back(f);
      } else {
        char text[1024] = "";
        GetCtrlVal(printout, control, text);
        f.text = text;
        fields.push_back(f);
      }
    }
    // Sorting by top and then left makes fields[0] the uppermost field and lets row() deliver its
    // cells from left to right. The frames keep their order of creation.
    std::sort(fields.begin(), fields.end(), [](const Field &a, const Field &b) {
      return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
  }
  // Finds the first field with this exact text and returns every field at the same top, from left
  // to right. The result is empty if nothing matches. The pointers lead into fields and become
  // invalid with the next read().
  std::vector<const Field *> row(const std::string &firstText) {
    std::vector<const Field *> out;
    auto first = std::find_if(fields.begin(), fields.end(), [&](const Field &f) { return f.text == firstText; });
    if (first == fields.end()) return out;
    for (const Field &f : fields)
      if (f.top == first->top) out.push_back(&f);
    return out;
  }
  // The frame around a field: 1 outside it on every side.
  const Field *frameOf(const Field &f) {
    // A field at 3, 3 of 794 by 35 therefore needs a frame at 2, 2 of 796 by 37. If no frame fits,
    // the result is nullptr.
    for (const Field &r : frames)
      if (r.left == f.left - 1 && r.top == f.top - 1 && r.width == f.width + 2 && r.height == f.height + 2) return &r;
    return nullptr;
  }
  int blockBottom() {
    int bottom = 0;
    // Measures to the lower edge of the frame, not of the field: the title with top 3 and height
    // 35 ends at 3 - 1 + 37 = 39. Without fields the result is 0.
    for (const Field &f : fields) bottom = std::max(bottom, f.top - 1 + f.height + 2);
    return bottom;
  }
  // Tells texts from curves by the font attribute: a plot counts as text only if the query
  // succeeds and the font is not empty. The 100 handles leave ample room for the 50 texts a graph
  // can take.
  std::vector<int> textPlots(int panel, int control) {
    int handles[100], count = 0;
    GetPlotHandles(panel, control, handles, 100, &count);
    std::vector<int> texts;
    for (int k = 0; k < count; k++) {
      char font[256] = "";
      if (GetPlotAttribute(panel, control, handles[k], ATTR_PLOT_FONT, font) == 0 && font[0]) texts.push_back(handles[k]);
    }
    return texts;
  }
  // A graph panel from a panel file: the graph (control 2) and text messages
  // of the given names and texts, one below the other.
  void loadGraphPanel(const std::vector<std::pair<std::string, std::string>> &texts) {
    std::string uir = "[Panel 1]\nConstantName = GRPANEL\nHeight = 500\nWidth = 700\n\n"
                      "[Panel 1 Control 2]\nType = Graph\nConstantName = GRPANEL_GRAPH\nTop = 20\nLeft = 20\n"
                      "Height = 400\nWidth = 640\n";
    // Numbering starts at 3 because the graph is control 2. With steps of 5 from 60, even 51 texts
    // end at 310, inside the graph, which reaches from 20 to 420.
    int id = 3, top = 60;
    for (const auto &t : texts) {
      uir += "\n[Panel 1 Control " + std::to_string(id++) + "]\nType = TextMessage\nConstantName = " + t.first +
             "\nLabel = \"" + t.second + "\"\nTop = " + std::to_string(top) + "\nLeft = 200\n";
      top += 5;
    }
    writeFile(file("graph.uir"), uir);
    // Replaces the panel made in SetUp, so the curve plotted there is gone and the axis ranges
    // have to be set again.
    DiscardPanel(graphPanel);
    graphPanel = LoadPanel(0, file("graph.uir").c_str(), 1);
    ASSERT_GT(graphPanel, 0);
    graph = 2;
    SetAxisRange(graphPanel, graph, VAL_MANUAL, 0.0, 100.0, VAL_MANUAL, 0.0, 10.0);
  }

  int graphPanel = 0, graph = 0, printout = 0, copy = 0;
  std::string fixture;
  std::vector<Field> fields, frames;
};

TEST_F(PrintInfoTest, BlockFromTheInformationText) {
  layout(fixture);
  int template_height = 0;
  // The height of this control is the unit for an empty row, so the expected position of the
  // "File" row is computed from it instead of being fixed.
  GetCtrlAttribute(printout, kPrintoutText, ATTR_HEIGHT, &template_height);
  ASSERT_FALSE(fields.empty());
  const Field &title = fields[0];
  EXPECT_EQ(title.text, "Voltage L1 at the main feeder");
  EXPECT_EQ(title.left, 3);
  EXPECT_EQ(title.top, 3);
  EXPECT_EQ(title.width, 794);
  EXPECT_EQ(title.height, 35);
  EXPECT_EQ(title.pointSize, 25);
  EXPECT_EQ(title.bold, 1);
  EXPECT_EQ(title.justify, 2) << "style value 32 centres the text";
  ASSERT_NE(frameOf(title), nullptr);
  EXPECT_EQ(frameOf(title)->width, 796);
  EXPECT_EQ(frameOf(title)->height, 37);

  // Rows of two: 191 | 605, the first an empty row below the title.
  for (const char *label : {"File", "Start", "End", "Feeder", "Channel", "Quantity", "Unit"}) {
    // The two frames adjoin without a gap: 2 + 191 = 193, and 193 + 605 = 798, the right edge of
    // the title's frame too.
    auto cells = row(label);
    ASSERT_EQ(cells.size(), 2u) << label;
    EXPECT_EQ(frameOf(*cells[0])->left, 2) << label;
    EXPECT_EQ(frameOf(*cells[0])->width, 191) << label;
    EXPECT_EQ(frameOf(*cells[1])->left, 193) << label;
    EXPECT_EQ(frameOf(*cells[1])->width, 605) << label;
    EXPECT_EQ(cells[0]->pointSize, 10) << label;
    EXPECT_EQ(cells[0]->bold, 0) << label;
  }
  EXPECT_EQ(row("File")[1]->text, "C:\\Data\\Week 12.def");
  EXPECT_EQ(frameOf(*row("File")[0])->top, 2 + 37 + template_height) << "one empty row below the title";
  EXPECT_EQ(row("Quantity").size(), 2u);
  // These are pieces of lines in the fixture that the layout has to pass over, so none of them may
  // appear in any field.
  for (const Field &f : fields)
    for (const char *skipped : {"A line without the separator", "Too", "many", "parts", "{Section}", "Level-time"})
      EXPECT_EQ(f.text.find(skipped), std::string::npos) << f.text;

  auto header = row("Name"), red = row("Phase L1");
  ASSERT_EQ(header.size(), 7u);
  ASSERT_EQ(red.size(), 7u);
  std::vector<int> lefts;
  for (const Field *cell : red) lefts.push_back(frameOf(*cell)->left);
  // The columns are 212, 70, four times 102 and 106 wide. Together that is 796, the full width of
  // the block, and the last one takes up the remainder so that the right edge is met.
  EXPECT_EQ(lefts, (std::vector<int>{2, 214, 284, 386, 488, 590, 692}));
  EXPECT_EQ(frameOf(*red[6])->left + frameOf(*red[6])->width, 798);
  EXPECT_EQ(red[0]->colour, 0xFF0000) << "the colour in braces";
  EXPECT_EQ(red[1]->colour, 0x000000);
  EXPECT_EQ(red[0]->justify, 0);
  EXPECT_EQ(red[1]->justify, 2) << "cells after the first take style value 32";
  EXPECT_EQ(row("L2").size(), 7u);

  ASSERT_GT(copy, 0);
  EXPECT_EQ(attr(copy, ATTR_TOP), blockBottom() + 45);
  EXPECT_EQ(attr(copy, ATTR_LEFT), 2);
  EXPECT_EQ(attr(copy, ATTR_WIDTH), 796);
  // The copy keeps the proportions of the 640 by 400 graph: 796 * 400 / 640 = 497.5, cut to 497.
  EXPECT_EQ(attr(copy, ATTR_HEIGHT), 497);
  EXPECT_EQ(attr(copy, ATTR_PLOT_BGCOLOR), 0xFFFFFF);
  int framed = 0;
  // Counts the frames that match the copy in position and size, so a missing frame and a doubled
  // one both fail.
  for (const Field &r : frames)
    framed += r.left == 2 && r.top == attr(copy, ATTR_TOP) && r.width == 796 && r.height == 497;
  EXPECT_EQ(framed, 1) << "a frame of the graph's size";
}

TEST_F(PrintInfoTest, TableColumnsOfProgramType2) {
  // Must come before layout(), since the column widths are chosen while the block is built.
  Set_ProgrammType(2);
  layout(fixture);
  auto cells = row("L2");
  ASSERT_EQ(cells.size(), 7u);
  std::vector<int> lefts;
  for (const Field *cell : cells) lefts.push_back(frameOf(*cell)->left);
  // Here the widths are 116, 61, 152, three times 116 and 119, again 796 in total.
  EXPECT_EQ(lefts, (std::vector<int>{2, 118, 179, 331, 447, 563, 679}));
  EXPECT_EQ(frameOf(*cells[6])->left + frameOf(*cells[6])->width, 798);
}

TEST_F(PrintInfoTest, AGraphOfKind101IsEnlargedAndCentred) {
  Standins_SetGraphKind(graphPanel, 101);
  layout(fixture);
  // The copy is 1.2 times the 640 by 400 graph, so it does not fill the width of 796. The
  // remaining 28 are split evenly, which puts the left edge at 16.
  EXPECT_EQ(attr(copy, ATTR_WIDTH), 768);
  EXPECT_EQ(attr(copy, ATTR_HEIGHT), 480);
  EXPECT_EQ(attr(copy, ATTR_LEFT), 2 + (796 - 768) / 2);
}

// The text lies at the very end of a readable page: a read past it faults.
TEST_F(PrintInfoTest, ATextThatEndsAfterTheTitleGivesTheTitleAlone) {
  long page = sysconf(_SC_PAGESIZE);
  char *pages = static_cast<char *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  // The second page loses all access, so reading even one byte beyond the first ends the test with
  // a fault.
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  // Both endings are tried, because the end of the text can be met inside the title line as well
  // as right after its line break.
  for (std::string text : {std::string("Header\r\nOnly the title"), std::string("Header\r\nOnly the title\r\n")}) {
    // The last character lands on the last byte of the readable page, and no terminator follows.
    // The layout must therefore rely on the length alone.
    char *at = pages + page - text.size();
    std::memcpy(at, text.data(), text.size());
    printout = druck_info_layout(graphPanel, graph, at, text.size());
    read();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].text, "Only the title");
    // The title's frame begins at 2 and is 37 high, and the graph follows 45 below it, at 84.
    EXPECT_EQ(attr(copy, ATTR_TOP), 2 + 37 + 45);
    DiscardPanel(printout);
    printout = 0;
  }
  munmap(pages, 2 * page);
  printout = druck_info_layout(graphPanel, graph, nullptr, 0);
  read();
  EXPECT_TRUE(fields.empty()) << "no text, no block";
  // Without a block the gap of 45 is dropped too, and the graph starts at the top margin.
  EXPECT_EQ(attr(copy, ATTR_TOP), 2);
}

TEST_F(PrintInfoTest, FreeTextsAreInTheGraphOnlyWhileItPrints) {
  // Two of the four become plots. " hidden" is left out although its name would fit, unlike
  // "INSERT1" its text starts with a blank, and "LABEL" does not have the name of a free text.
  loadGraphPanel({{"GRPANEL_INSERT1", "Note A"}, {"INSERT1", "Note A"}, {"INSERT2", " hidden"}, {"LABEL", "not free"}});
  layout(fixture);
  auto plots = textPlots(graphPanel, graph);
  ASSERT_EQ(plots.size(), 2u) << "INSERT1, also behind the panel's prefix";
  char text[256] = "", font[256] = "";
  int colour = -1, background = -1;
  GetPlotAttribute(graphPanel, graph, plots[0], ATTR_PLOT_TEXT, text);
  GetPlotAttribute(graphPanel, graph, plots[0], ATTR_PLOT_FONT, font);
  GetPlotAttribute(graphPanel, graph, plots[0], ATTR_TRACE_COLOR, &colour);
  GetPlotAttribute(graphPanel, graph, plots[0], ATTR_PLOT_FILL_COLOR, &background);
  EXPECT_STREQ(text, "Note A");
  EXPECT_STREQ(font, "__TmpMetaFont");
  EXPECT_EQ(colour, 0x000000);
  EXPECT_EQ(background, 0x1000000) << "transparent";
  EXPECT_EQ(textPlots(printout, copy).size(), 2u) << "the copy carries them";
  // The texts were put into the graph on screen so that the copy would contain them. They have to
  // be taken out separately, as discarding the printout does not touch that graph.
  remove_text_from_graph(graphPanel, graph);
  DiscardPanel(printout);
  printout = 0;
  EXPECT_TRUE(textPlots(graphPanel, graph).empty());

  // The whole printout: a file, and the graph on screen as it was.
  fs::create_directories(file("temp"));
  // druck_info is given no text, so the fixture is placed as TmpData.txt in the folder this
  // setting names.
  WriteAppIniFile("EXPORT", "TempPath", file("temp").c_str(), 0);
  writeFile(file("temp/TmpData.txt"), fixture);
  cvi_set_print_dir(file("print").c_str());
  EXPECT_EQ(druck_info(graphPanel, graph, 0), 0);
  EXPECT_TRUE(fs::exists(file("print/print-0001.pdf")));
  // Afterwards nothing of the printing may remain: no texts in the graph and no printout panel.
  EXPECT_TRUE(textPlots(graphPanel, graph).empty());
  EXPECT_EQ(cvi_test_find_panel("PRINTOUT"), 0);
  auto calls = Standins_PanelCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DateiPfadInfoErstellen 0"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "PegelZeitDiagramExportieren " + std::to_string(graphPanel) + " " + std::to_string(graph) + " 796"),
            calls.end());
  // Without an information text the graph prints alone.
  fs::remove(file("temp/TmpData.txt"));
  EXPECT_EQ(druck_info(graphPanel, graph, 1), 0);
  EXPECT_TRUE(fs::exists(file("print/print-0002.pdf")));
  // The print folder is a setting outside the fixture, so it is reset for later tests.
  cvi_set_print_dir(nullptr);
}

TEST_F(PrintInfoTest, AtMostFiftyFreeTexts) {
  std::vector<std::pair<std::string, std::string>> texts;
  // One text more than the limit, numbered from 1, so that the one left out can be recognised by
  // its content.
  for (int k = 1; k <= 51; k++) texts.push_back({"INSERT" + std::to_string(k), "text " + std::to_string(k)});
  loadGraphPanel(texts);
  EXPECT_EQ(insert_text_into_graph(graphPanel, graph), 0);
  EXPECT_EQ(inserted_text_count(), 50);
  auto plots = textPlots(graphPanel, graph);
  ASSERT_EQ(plots.size(), 50u);
  for (int plot : plots) {
    char text[64] = "";
    GetPlotAttribute(graphPanel, graph, plot, ATTR_PLOT_TEXT, text);
    EXPECT_STRNE(text, "text 51") << "the 51st is left out";
  }
  remove_text_from_graph(graphPanel, graph);
  EXPECT_TRUE(textPlots(graphPanel, graph).empty());
}

TEST_F(PrintInfoTest, LongInformationTextsAreCutAtTheirLastWholeLine) {
  // Each line has 98 bytes with its line break, so 10000 bytes end in the middle of a line. 102
  // lines fit, which is 9996 bytes, and the 4 bytes of the next line are dropped.
  std::string line = std::string(97, 'x') + "\n", text;
  for (int k = 0; k < 105; k++) text += line;  // 10290 bytes
  writeFile(file("long.txt"), text);
  // The extra byte is for the terminator that is checked below at buffer[length].
  static char buffer[kInfoTextMax + 1];
  size_t length = 0;
  ASSERT_TRUE(druck_info_read_text(file("long.txt").c_str(), buffer, sizeof buffer, &length));
  EXPECT_EQ(length, 10000u / 98 * 98) << "the whole lines of the first 10000 bytes";
  EXPECT_EQ(buffer[length], '\0');
  // The last line has no line break and is still kept, because only a text that was cut short
  // loses its unfinished end.
  writeFile(file("short.txt"), "a\nb");
  ASSERT_TRUE(druck_info_read_text(file("short.txt").c_str(), buffer, sizeof buffer, &length));
  EXPECT_EQ(std::string(buffer, length), "a\nb") << "a whole file keeps its last line";
  EXPECT_FALSE(druck_info_read_text(file("none.txt").c_str(), buffer, sizeof buffer, &length));
}

}  // namespace
