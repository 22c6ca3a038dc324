// The graph tools on the program's "graph_d.uir": diagram attributes in
// "program.ini" read back with Python's configparser, the manual y range,
// grid colours, the square plot area, the hide-plots list after its diagram
// was replaced, and the geometry the next graph panel takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_render.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_colours.h"
#include "graph/graph_control.h"
#include "graph/graph_hide_plots.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_records.h"
#include "graph/graph_redraw.h"
#include "graph/graph_tools.h"
#include "mouse_fixture.h"
#include "rendered_image.h"
#include "shell/vlm695.h"

namespace {

// Drives the graph tools on a drawn panel, partly by calling their callbacks and partly by
// committing controls and letting the event queue run empty, and then reads the outcome back from
// control and plot attributes, from the rendered image or from the settings file. Much of the
// state is global: the attribute table, the cursor switch, the stored panel geometry, the position
// for a new comment and the list of plots. Tests therefore set what they depend on before calling
// a tool. Results often start from an impossible value, so that an attribute that could not be
// read does not pass for a correct one.
class GraphToolsTest : public MouseFixture {
 protected:
  void TearDown() override {
    // Drops the state of the hide-plots list before the base class tears down its panels.
    HidePlots_ResetForTests();
    MouseFixture::TearDown();
  }
  // "section|key" -> value of program.ini as Python's configparser reads it.
  std::map<std::string, std::string> python_ini() {
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // turn to lower case, so that names like "HideFlagging" can be looked up as written.
    const std::string command =
        "python3 -c \"import configparser,sys\nc=configparser.RawConfigParser()\nc.optionxform=str\n"
        "c.read(sys.argv[1])\nfor s in c.sections():\n  for k,v in c.items(s): print(s+'|'+k+'|'+v)\" " +
        shell_quote(file("program.ini"));
    std::map<std::string, std::string> items;
    FILE *pipe = popen(command.c_str(), "r");
    // Without a pipe the map stays empty, and the comparisons with non-empty values then fail.
    if (!pipe) return items;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string l(line);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      // Only the first two bars divide the line, so a value that holds a bar itself stays whole.
      const size_t a = l.find('|'), b = l.find('|', a + 1);
      items[l.substr(0, b)] = l.substr(b + 1);
    }
    pclose(pipe);
    return items;
  }
  std::string program_ini_text() {
    std::ifstream in(file("program.ini"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Ten colours to a key, each the decimal form of 0xRRGGBB: 16711680 is 0xFF0000. The two keys
// together cover the 20 curves that also have a line width.
const char kDefaultColor0[] = "255,16711680,57344,14737408,16711935,57568,8388608,128,32768,32896";
const char kDefaultColor1[] = "8388736,8421376,12632256,8421504,0,255,16711680,57344,14737408,16711935";
const char kTwentyOnes[] = "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";

TEST_F(GraphToolsTest, AFirstStartWritesTheDefaultAttributes) {
  ASSERT_EQ(DiagrammAttributeInitialisieren(0), 0);
  auto ini = python_ini();
  EXPECT_EQ(ini["PROGRAM|HideFlagging"], "0");
  EXPECT_EQ(ini["GraphAttribute|ColorFlagging"], "16498564");
  EXPECT_EQ(ini["GraphAttribute|Color0"], kDefaultColor0);
  EXPECT_EQ(ini["GraphAttribute|Color1"], kDefaultColor1);
  EXPECT_EQ(ini["GraphAttribute|Pixel"], kTwentyOnes);
}

TEST_F(GraphToolsTest, IncompleteAttributesFallBackToTheDefaults) {
  struct Case {
    std::string color0, color1, pixel;
    int expectedColour1;  // colour entry 1 after reading
    std::string written0;
  };
  // The second list is one entry short, which makes 19 colours instead of 20.
  const std::string ten = "1,2,3,4,5,6,7,8,9,10", nine = "11,12,13,14,15,16,17,18,19";
  // A value of 699 characters that still holds only five numbers, so it is both very long and
  // incomplete.
  const std::string longColours = std::string(690, '0') + "1,2,3,4,5";
  // The three cases have a missing entry, an empty entry and the overlong value. Each must end
  // with 16711680 in colour entry 1 and the default list back in the file; in the first case this
  // also replaces the ten valid colours of Color0.
  const Case cases[] = {
      {ten, nine, kTwentyOnes, 16711680, kDefaultColor0},
      {"255,,57344,14737408,16711935,57568,8388608,128,32768,32896", kDefaultColor1, "2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2",
       16711680, kDefaultColor0},
      {longColours, kDefaultColor1, kTwentyOnes, 16711680, kDefaultColor0},
  };
  for (const Case &c : cases) {
    WriteAppIniFile("GraphAttribute", "Color0", c.color0.c_str(), 1);
    WriteAppIniFile("GraphAttribute", "Color1", c.color1.c_str(), 1);
    WriteAppIniFile("GraphAttribute", "Pixel", c.pixel.c_str(), 1);
    GraphState_Reset();
    // A value no colour can have, so the expected one must come from the initialisation and not
    // from the case before.
    graph_state.m_AktuelleDiagrammFarben[1] = -5;
    DiagrammAttributeInitialisieren(0);
    EXPECT_EQ(graph_state.m_AktuelleDiagrammFarben[1], c.expectedColour1) << c.color0.substr(0, 20);
    auto ini = python_ini();
    EXPECT_EQ(ini["GraphAttribute|Color0"], c.written0) << c.color0.substr(0, 20);
  }
  // The one empty entry took its default; the others were read.
  EXPECT_EQ(graph_state.m_AktuelleDiagrammStrichStarken[0], 1) << "the third case's widths";
  WriteAppIniFile("GraphAttribute", "Color0", "255,,57344,14737408,16711935,57568,8388608,128,32768,32896", 1);
  WriteAppIniFile("GraphAttribute", "Pixel", "2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2", 1);
  DiagrammAttributeInitialisieren(0);
  // The widths of 2 survive although a colour entry is empty, so one empty entry does not send the
  // whole set back to the defaults.
  EXPECT_EQ(graph_state.m_AktuelleDiagrammStrichStarken[5], 2);
}

TEST_F(GraphToolsTest, DefaultThenCancelLeavesTheStoredAttributes) {
  WriteAppIniFile("GraphAttribute", "Color0", "1,2,3,4,5,6,7,8,9,10", 1);
  WriteAppIniFile("GraphAttribute", "Color1", "11,12,13,14,15,16,17,18,19,20", 1);
  WriteAppIniFile("GraphAttribute", "Pixel", "3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3", 1);
  DiagrammAttributeInitialisieren(0);
  // Read after the initialisation, so the comparison covers what the program itself wrote at the
  // start, and only the dialog can cause a difference.
  const auto before = python_ini();
  ASSERT_EQ(config_graphcolor(0, 0), 0);
  const int colours = cvi_test_find_panel("COLORPANEL");
  ASSERT_GT(colours, 0);
  cvi_input_commit(colours, kColourDefault);
  cvi_input_commit(colours, kColourCancel);
  // The commits act only when events are processed, so the file must not be read before this.
  cvi_test_run_until_idle();
  auto after = python_ini();
  for (const char *key : {"GraphAttribute|Color0", "GraphAttribute|Color1", "GraphAttribute|Pixel",
                          "GraphAttribute|ColorFlagging", "PROGRAM|HideFlagging"})
    EXPECT_EQ(after[key], before.count(key) ? before.at(key) : "") << key;
  // The table in memory must be back as well: the default for this curve would be 255.
  EXPECT_EQ(graph_state.m_AktuelleDiagrammFarben[0], 1);
}

TEST_F(GraphToolsTest, AFoldedManualRangeFoldsZeroJustBelowTheEnd) {
  graph_datastruct *d = plain();
  const int panel = drawn(d);
  d = record(panel)->diagrams[0];
  d->y_folded = 1;
  d->y_scaling_mode = 0;
  manual_scale(record(panel)->menu_bar, kItemScaleLeft, nullptr, panel);
  const int dialog = cvi_test_find_panel("MANSCALE");
  ASSERT_GT(dialog, 0);
  // Control 4 is the lower end and control 3 the upper. Zero has two places on a folded axis; as a
  // lower end it becomes -0.9999999, just inside the end at -1, while 0.5 stays as entered.
  SetCtrlVal(dialog, 4, 0.0);
  SetCtrlVal(dialog, 3, 0.5);
  EXPECT_EQ(ok_manual_scale(dialog, 5, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_DOUBLE_EQ(m_ManualScaleMin, -0.9999999);
  EXPECT_DOUBLE_EQ(m_ManualScaleMax, 0.5);
  EXPECT_EQ(d->attr[4], 0);
  EXPECT_EQ(cvi_test_find_panel("MANSCALE"), 0) << "closed";
}

TEST_F(GraphToolsTest, AnEmptyManualRangeClosesTheDialogAndChangesNothing) {
  const int panel = drawn(plain());
  graph_datastruct *d = record(panel)->diagrams[0];
  d->y_scaling_mode = 0;
  manual_scale(record(panel)->menu_bar, kItemScaleLeft, nullptr, panel);
  const int dialog = cvi_test_find_panel("MANSCALE");
  ASSERT_GT(dialog, 0);
  // Starts at -1, and the later count at -2, so two failed reads could not look like an unchanged
  // count.
  int draws = -1;
  GetCtrlAttribute(panel, kGrGraph, ATTR_GRAPH_DRAW_COUNT, &draws);
  const Range y = range(panel, VAL_LEFT_YAXIS);
  // Both ends are 5, a range without width. The call returns -1, yet the dialog is closed, and
  // neither the draw count nor the axis may change.
  SetCtrlVal(dialog, 4, 5.0);
  SetCtrlVal(dialog, 3, 5.0);
  EXPECT_EQ(ok_manual_scale(dialog, 5, EVENT_COMMIT, nullptr, 0, 0), -1);
  EXPECT_EQ(cvi_test_find_panel("MANSCALE"), 0);
  int after = -2;
  GetCtrlAttribute(panel, kGrGraph, ATTR_GRAPH_DRAW_COUNT, &after);
  EXPECT_EQ(after, draws);
  EXPECT_DOUBLE_EQ(range(panel, VAL_LEFT_YAXIS).min, y.min);
  EXPECT_DOUBLE_EQ(range(panel, VAL_LEFT_YAXIS).max, y.max);
}

TEST_F(GraphToolsTest, ShowGridRecoloursTheGridPlotsWithoutDeletingThem) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  // The list of grid plots ends with a 0 handle, which is what the loops here stop at.
  ASSERT_TRUE(ps->x_grid_plots && ps->x_grid_plots[0]) << "the labelling drew grid lines";
  int count = 0;
  while (ps->x_grid_plots[count]) count++;
  const int bar = ps->menu_bar;
  // Starting from checked, the first call switches the grid off and paints it white, and the
  // second switches it on in grey.
  SetMenuBarAttribute(bar, kItemShowGrid, ATTR_CHECKED, 1);
  for (int colour : {0xFFFFFF, 0xC0C0C0}) {
    show_grid(bar, kItemShowGrid, nullptr, panel);
    int seen = 0;
    for (int k = 0; ps->x_grid_plots[k]; k++, seen++) {
      int c = -1;
      GetPlotAttribute(panel, kGrGraph, ps->x_grid_plots[k], ATTR_TRACE_COLOR, &c);
      EXPECT_EQ(c, colour);
    }
    // The same handles must still answer after each call: the grid is recoloured, not deleted and
    // drawn again.
    EXPECT_EQ(seen, count);
  }
}

// The grid lines as the renderer draws them: in the grid colour at their
// own rows, and gone into the white background when shown off.
TEST_F(GraphToolsTest, TheRenderedGridFollowsTheGridColour) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  ASSERT_TRUE(ps->y_grid_plots && ps->y_grid_plots[0]);
  const int bar = ps->menu_bar;
  SetMenuBarAttribute(bar, kItemShowGrid, ATTR_CHECKED, 1);
  const Area z{attr(panel, kGrGraph, ATTR_PLOT_AREA_TOP), attr(panel, kGrGraph, ATTR_PLOT_AREA_LEFT),
               attr(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT), attr(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH)};
  const Range x = range(panel, VAL_XAXIS), y = range(panel, VAL_LEFT_YAXIS);
  const graph_datastruct *d = ps->diagrams[0];
  int background = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_PLOT_BGCOLOR, &background);
  // "Off" means drawn in 0xFFFFFF, which only makes the lines vanish while the background has that
  // colour.
  ASSERT_EQ(background, 0xFFFFFF);
  // Rows grow downwards, so y.max falls on the top row and y.min on the last, height - 1 further
  // down. With a height of 101 and a range of 0 to 10, the value 7.5 lies 25 rows below the top.
  const auto row_of = [&](double axisValue) {
    return z.top + static_cast<int>(std::lround((y.max - axisValue) * (z.height - 1) / (y.max - y.min)));
  };
  // At t = 900 the curve holds 3 (600 .. 1200): elsewhere in that column a
  // grid line's row is the grid's alone.
  const int column = z.left + static_cast<int>(std::lround((900 - x.min) * (z.width - 1) / (x.max - x.min)));
  // The curve's 3 is turned into axis units with the diagram's factor and offset before its row is
  // worked out.
  const int curveRow = row_of(d->y_scale_factor * 3 + d->y_scale_offset);
  for (int colour : {0xFFFFFF, 0xC0C0C0}) {
    show_grid(bar, kItemShowGrid, nullptr, panel);
    const std::string png = file("grid.png");
    ASSERT_EQ(cvi_render_ctrl_png(panel, kGrGraph, png.c_str()), 0);
    RenderedPng image(png);
    ASSERT_TRUE(image.ok());
    int lines = 0;
    for (int k = 0; ps->y_grid_plots[k]; k++) {
      const cvi::Plot *line = plot(panel, ps->y_grid_plots[k]);
      ASSERT_NE(line, nullptr);
      const double at = line->y[0];
      const int row = row_of(at);
      if (at <= y.min || at >= y.max || std::abs(row - curveRow) < 3) continue;  // the frame, the curve
      EXPECT_EQ(image.at(column, row), colour) << "grid line at " << at;
      lines++;
    }
    // The loop passes over lines at the frame and near the curve; at least two must remain, or the
    // colour check would have compared next to nothing.
    EXPECT_GT(lines, 1);
  }
}

TEST_F(GraphToolsTest, HidingTheCursorsArmsTheRectangleZoomAndDimsTheirItems) {
  const int panel = drawn(plain());
  const int bar = record(panel)->menu_bar;
  // Each call toggles the switch, so the first one hides the cursors and the second brings them
  // back.
  show_cursor(bar, kItemShowCursors, nullptr, panel);
  EXPECT_EQ(m_ShowCursors, 0);
  for (int item : {kItemSnapCursor, kItemFreeCursor, kItemCurveColour, kItemZoomRectangle, kItemZoomCursors})
    EXPECT_EQ(menu_attr(bar, item, ATTR_DIMMED), 1) << item;
  // Zooming by cursors cannot work without cursors, so the check mark moves to the rectangle.
  EXPECT_EQ(menu_attr(bar, kItemZoomRectangle, ATTR_CHECKED), 1);
  EXPECT_EQ(menu_attr(bar, kItemZoomCursors, ATTR_CHECKED), 0);
  show_cursor(bar, kItemShowCursors, nullptr, panel);
  EXPECT_EQ(m_ShowCursors, 1);
  int c1 = 0, c2 = 0;
  GetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_COLOR, &c1);
  GetCursorAttribute(panel, kGrGraph, 2, ATTR_CURSOR_COLOR, &c2);
  EXPECT_EQ(c1, 0x336666);
  EXPECT_EQ(c2, 0xCC0000);
}

TEST_F(GraphToolsTest, ASquarePlotAreaIsCentredRightOfTheCaptions) {
  const int panel = drawn(plain());
  SetPanelSize(panel, 500, 900);
  set_graph_size_to_rectangle(panel, kGrGraph);
  const Area a = area(panel);
  EXPECT_EQ(a.width, a.height);
  const int captionRight = attr(panel, kGrFirstReadout, ATTR_LEFT) + attr(panel, kGrFirstReadout, ATTR_WIDTH);
  const int graphLeft = attr(panel, kGrGraph, ATTR_LEFT), graphWidth = attr(panel, kGrGraph, ATTR_WIDTH);
  // The left gap runs from the captions' right edge to the graph, and the right gap from the graph
  // to the panel's width of 900. One pixel of difference is allowed, since an odd remainder cannot
  // be halved.
  const int leftGap = graphLeft - captionRight, rightGap = 900 - graphLeft - graphWidth;
  EXPECT_LE(std::abs(leftGap - rightGap), 1);
  // A graph too low for a square plot area ends within its step bound.
  SetPanelSize(panel, 120, 560);
  SetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, 40);
  EXPECT_EQ(set_graph_size_to_rectangle(panel, kGrGraph), 0);
}

TEST_F(GraphToolsTest, ASquareGraphUpToTheRightEdgeKeepsTheRightListOffTheMaximiseButton) {
  const int panel = drawn(plain());
  // Tall enough that the square plot area takes the whole width.
  SetPanelSize(panel, 900, 760);
  SetCtrlAttribute(panel, kGrGraph, ATTR_HEIGHT, 800);
  set_graph_size_to_rectangle(panel, kGrGraph);
  // The list has two limits on its right: it must end before the maximise button, and not beyond
  // the graph itself.
  const int listRight = attr(panel, kGrRightList, ATTR_LEFT) + attr(panel, kGrRightList, ATTR_WIDTH);
  EXPECT_LE(listRight, attr(panel, kGrMaximise, ATTR_LEFT)) << "the list lay under the maximise button";
  EXPECT_LE(listRight, attr(panel, kGrGraph, ATTR_LEFT) + attr(panel, kGrGraph, ATTR_WIDTH));
}

TEST_F(GraphToolsTest, AListAppliedAfterItsDiagramWasReplacedChangesNothing) {
  const int panel = drawn(plain());
  const int list = HidePlots_StartPanel(panel, 0);
  ASSERT_GT(list, 0);
  int rows = 0;
  GetNumTableRows(list, kHidePlotsTable, &rows);
  ASSERT_EQ(rows, 1);
  // The replace target takes a new diagram: same count, a new serial.
  // Without activating the panel, which would rebuild the list at once.
  int shown = show(curve_diagram({0, 600, 1200}, {7, 8, 9}, 3, 0));
  // The panel number may come back negative; only its magnitude names the panel.
  ASSERT_EQ(shown < 0 ? -shown : shown, panel);
  graph_panelstruct *ps = record(panel);
  DatenInGraphEintragen(panel, kGrGraph, ps);
  ASSERT_EQ(ps->diagram_count, 1);
  const int plot = ps->diagrams[0]->buffers[1].plot_handle;
  // MakePoint takes the column first: column 4 of row 1 holds the visibility, and 0 asks to hide
  // the curve.
  SetTableCellVal(list, kHidePlotsTable, MakePoint(4, 1), 0);
  HidePlots_ListOfPlots(list, kHidePlotsTable, EVENT_LEFT_MOUSE_UP, nullptr, 0, 0);
  int visible = -1;
  GetPlotAttribute(panel, kGrGraph, plot, ATTR_TRACE_VISIBLE, &visible);
  EXPECT_EQ(visible, 1) << "the stale row names no current curve";
  // Asking for the list again rebuilds it in the same panel. Only after that does the same click
  // reach the new diagram's curve.
  ASSERT_EQ(HidePlots_StartPanel(panel, 0), list) << "rebuilt for the new diagram";
  SetTableCellVal(list, kHidePlotsTable, MakePoint(4, 1), 0);
  HidePlots_ListOfPlots(list, kHidePlotsTable, EVENT_LEFT_MOUSE_UP, nullptr, 0, 0);
  GetPlotAttribute(panel, kGrGraph, plot, ATTR_TRACE_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  int field = -1;
  GetPlotAttribute(panel, kGrGraph, plot, ATTR_PLOT_FIELD_1256, &field);
  EXPECT_EQ(field, 0);
}

TEST_F(GraphToolsTest, ACurveShownAgainFromTheListKeepsItsFlagsHiddenWhileFlaggingIsOff) {
  graph_datastruct *d = tsh_diagram(series("one_flag.bin"));
  const int panel = drawn(d);
  const graph_bufstruct &b = d->buffers[1];
  // Without flag plots the final loop would check nothing.
  ASSERT_TRUE(b.flag_plots && b.flag_plots[0]);
  cvi_input_set_and_commit(tools(), kToolFlagging, 0);
  cvi_test_run_until_idle();
  ASSERT_EQ(record(panel)->flagging_hidden, 1);
  const int list = HidePlots_StartPanel(panel, 0);
  ASSERT_GT(list, 0);
  // Hiding and then showing the curve is the critical order: showing it must bring back the curve
  // but not its flags while flagging is off.
  for (int shown : {0, 1}) {
    SetTableCellVal(list, kHidePlotsTable, MakePoint(4, 1), shown);
    HidePlots_ListOfPlots(list, kHidePlotsTable, EVENT_LEFT_MOUSE_UP, nullptr, 0, 0);
  }
  EXPECT_TRUE(plot(panel, b.plot_handle)->visible);
  for (int k = 0; b.flag_plots[k]; k++) EXPECT_FALSE(plot(panel, b.flag_plots[k])->visible) << k;
}

TEST_F(GraphToolsTest, TheStoredGeometryIsUsedOnceAndOnlyByAGraphPanel) {
  // Panel 0 stores the geometry; a later call with a real panel applies it and ignores the numbers
  // passed along.
  GraphPanel_DefaultSizeAndPosition(0, 10, 20, 300, 400);
  const int other = NewPanel(0, "other", 50, 60, 100, 100);
  // A panel that is not a graph panel is left where it is, but the stored geometry is used up all
  // the same. The graph panel drawn below therefore keeps its height.
  GraphPanel_DefaultSizeAndPosition(other, 0, 0, 0, 0);
  int top = -1;
  GetPanelAttribute(other, ATTR_TOP, &top);
  EXPECT_EQ(top, 50) << "not a graph panel";
  const int panel = drawn(plain());
  int height = 0;
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GraphPanel_DefaultSizeAndPosition(panel, 0, 0, 0, 0);
  int after = 0;
  GetPanelAttribute(panel, ATTR_HEIGHT, &after);
  EXPECT_EQ(after, height) << "cleared by the other panel";
  GraphPanel_DefaultSizeAndPosition(0, 10, 20, 300, 400);
  GraphPanel_DefaultSizeAndPosition(panel, 0, 0, 0, 0);
  int t = 0, l = 0, h = 0, w = 0;
  GetPanelAttribute(panel, ATTR_TOP, &t);
  GetPanelAttribute(panel, ATTR_LEFT, &l);
  GetPanelAttribute(panel, ATTR_HEIGHT, &h);
  GetPanelAttribute(panel, ATTR_WIDTH, &w);
  EXPECT_EQ(t, 10);
  EXPECT_EQ(l, 20);
  EXPECT_EQ(h, 300);
  EXPECT_EQ(w, 400);
  // Gives the panel a different size first, so a second use of the stored geometry would show as a
  // height of 300.
  SetPanelSize(panel, 350, 600);
  GraphPanel_DefaultSizeAndPosition(panel, 0, 0, 0, 0);
  GetPanelAttribute(panel, ATTR_HEIGHT, &h);
  EXPECT_EQ(h, 350) << "used once";
  DiscardPanel(other);
}

}  // namespace

namespace {

// Adds helpers that find the comments of a panel and fill in their dialog. A comment is a control
// of the graph panel, copied from a hidden one.
class CommentTest : public GraphToolsTest {
 protected:
  // The comments of a panel: copies of the hidden template.
  static std::vector<int> comments(int panel) {
    std::vector<int> found;
    int control = 0;
    GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control);
    // Follows the chain of controls until there is none left. The next number starts at 0 in each
    // round, so a failed query also ends the loop.
    for (; control > 0;) {
      char name[256] = "";
      GetCtrlAttribute(panel, control, ATTR_CONSTANT_NAME, name);
      // The copies share the template's constant name, so the name finds them and the number 29
      // keeps the template itself out.
      if (control != 29 && std::string(name).find("INSERT") != std::string::npos) found.push_back(control);
      int next = 0;
      GetCtrlAttribute(panel, control, ATTR_NEXT_CTRL, &next);
      control = next;
    }
    return found;
  }
  static void answer(const char *text, const char *title) {
    // Controls 2 and 3 take the text and the panel title, and 5 is the OK button. A missing dialog
    // fails the test but only leaves this helper; the test itself runs on.
    const int dialog = cvi_test_find_panel("INSERTTEXT");
    ASSERT_GT(dialog, 0);
    SetCtrlVal(dialog, 2, text);
    SetCtrlVal(dialog, 3, title);
    input_text_ok(dialog, 5, EVENT_COMMIT, nullptr, 0, 0);
  }
};

TEST_F(CommentTest, ACommentIsKeptInsideThePlotAreaAndAnEmptyTextDeletesIt) {
  const int panel = drawn(plain());
  const Area a = area(panel);
  // The new comment takes its place from these globals, so they are set before InsertText is
  // called.
  m_NewCommentX = a.left + 50;
  m_NewCommentY = a.top + 50;
  InsertText(record(panel)->menu_bar, kItemInsertText, nullptr, panel);
  answer("note", "My title");
  const std::vector<int> made = comments(panel);
  ASSERT_EQ(made.size(), 1u);
  const int c = made[0];
  char title[300] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "My title");

  const int width = attr(panel, c, ATTR_WIDTH);
  // The event data are the vertical position first and the horizontal one second. The click holds
  // the comment 5 pixels inside its corner, and the moves that follow drag it.
  Kommentar(panel, c, EVENT_LEFT_CLICK, nullptr, a.top + 55, a.left + 55);
  // Far to the right of the plot, so the comment has to stop at the edge instead of following the
  // mouse.
  Kommentar(panel, c, EVENT_MOUSE_MOVE, nullptr, a.top + 60, a.left + a.width + 300);
  EXPECT_EQ(attr(panel, c, ATTR_LEFT) + width, a.left + a.width) << "right side on the plot's right edge";
  Kommentar(panel, c, EVENT_MOUSE_MOVE, nullptr, a.top + 60, a.left - 300);
  EXPECT_EQ(attr(panel, c, ATTR_LEFT), a.left + 2) << "2 pixels inside";
  // Releasing the button ends the drag before the next events are sent.
  Kommentar(panel, c, EVENT_LEFT_MOUSE_UP, nullptr, 0, 0);

  // Escape while another control is active leaves the comment.
  SetActiveCtrl(panel, kGrGraph);
  Kommentar(panel, c, EVENT_KEYPRESS, nullptr, VAL_ESC_VKEY, 0);
  EXPECT_EQ(comments(panel).size(), 1u);

  // A double click opens the dialog for an existing comment, and confirming it with an empty text
  // removes the comment.
  Kommentar(panel, c, EVENT_LEFT_DOUBLE_CLICK, nullptr, 0, 0);
  answer("", "Other title");
  EXPECT_TRUE(comments(panel).empty());

  // A new comment without text only sets the title.
  InsertText(record(panel)->menu_bar, kItemInsertText, nullptr, panel);
  answer("", "Third title");
  EXPECT_TRUE(comments(panel).empty());
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "Third title");
}

}  // namespace

namespace {

TEST_F(GraphToolsTest, TheListShowsTwelveRowsAndScrollsBeyondAndIsBuiltOnce) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  const int plot = ps->diagrams[0]->buffers[1].plot_handle;
  // Twelve more one-curve diagrams on the same plot.
  for (int n = 1; n <= 13; n++) {
    graph_datastruct *d = curve_diagram({0, 1}, {1, 2}, 3, 0);
    // Serials of their own make these distinct diagrams for the list, although they share one plot
    // handle.
    d->serial = 1000 + n;
    d->buffers[1].plot_handle = plot;
    ps->diagrams[n] = d;
  }
  ps->diagrams[2]->buffers[1].plot_handle = 0;   // listed, hidden
  ps->diagrams[13]->buffers[1].plot_handle = -1;  // not listed
  // Indexes 0 to 13 are in use. Index 13 has the handle -1 and is left out, so 13 rows remain, one
  // more than the 12 that show without scrolling.
  ps->diagram_count = 14;
  const int list = HidePlots_StartPanel(panel, 0);
  ASSERT_GT(list, 0);
  int rows = 0, visibleRows = 0, bars = -1;
  GetNumTableRows(list, kHidePlotsTable, &rows);
  GetCtrlAttribute(list, kHidePlotsTable, ATTR_NUM_VISIBLE_ROWS, &visibleRows);
  GetCtrlAttribute(list, kHidePlotsTable, ATTR_SCROLL_BARS, &bars);
  EXPECT_EQ(rows, 13);
  EXPECT_EQ(visibleRows, 12);
  EXPECT_EQ(bars, VAL_VERT_SCROLL_BAR);
  int shown = -1;
  // Rows count from 1 and diagrams from 0, so row 3 is diagram 2, the one with handle 0.
  GetTableCellVal(list, kHidePlotsTable, MakePoint(4, 3), &shown);
  EXPECT_EQ(shown, 0) << "plot handle 0";
  GetTableCellVal(list, kHidePlotsTable, MakePoint(4, 1), &shown);
  EXPECT_EQ(shown, 1);

  // A mark that building the list would overwrite with 0 or 1; finding the 7 again shows that the
  // table was left alone.
  SetTableCellVal(list, kHidePlotsTable, MakePoint(4, 1), 7);
  EXPECT_EQ(HidePlots_StartPanel(panel, 0), list);
  GetTableCellVal(list, kHidePlotsTable, MakePoint(4, 1), &shown);
  EXPECT_EQ(shown, 7) << "unchanged panel and diagrams: not rebuilt";

  // A changed number of diagrams makes the list stale: it is rebuilt with 12 rows, which fit
  // without a scroll bar.
  ps->diagram_count = 12;
  HidePlots_StartPanel(panel, 1);
  GetNumTableRows(list, kHidePlotsTable, &rows);
  GetCtrlAttribute(list, kHidePlotsTable, ATTR_NUM_VISIBLE_ROWS, &visibleRows);
  GetCtrlAttribute(list, kHidePlotsTable, ATTR_SCROLL_BARS, &bars);
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(visibleRows, 12);
  EXPECT_EQ(bars, VAL_NO_SCROLL_BARS);

  // The extra diagrams are freed here and their slots emptied, and the count goes back to 1, so
  // the panel's own clean-up does not come across freed records.
  for (int n = 1; n <= 13; n++) {
    ps->diagrams[n]->buffers[1].plot_handle = 0;
    graph_free_diagram(ps->diagrams[n]);
    ps->diagrams[n] = nullptr;
  }
  ps->diagram_count = 1;
}

}  // namespace

namespace {

TEST_F(GraphToolsTest, ACurveRecolouredFromThePopupKeepsItsColourButNotItsWidthOnARedraw) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  int plot = ps->diagrams[0]->buffers[1].plot_handle;
  int width = -1;
  GetPlotAttribute(panel, kGrGraph, plot, ATTR_PLOT_LINE_WIDTH, &width);
  // The dialog recolours the curve under the active cursor, so cursor 1 is put on the curve and
  // made active before the dialog opens.
  snap(panel, 1, plot, 2);
  SetActiveGraphCursor(panel, kGrGraph, 1);
  ASSERT_EQ(config_graphcolor(1, panel), 0);
  const int colours = cvi_test_find_panel("COLORPANEL");
  ASSERT_GT(colours, 0);
  int h = 0, w = 0;
  GetPanelAttribute(colours, ATTR_HEIGHT, &h);
  GetPanelAttribute(colours, ATTR_WIDTH, &w);
  // Opened for a single curve, the dialog has its small size.
  EXPECT_EQ(h, 130);
  EXPECT_EQ(w, 183);
  SetCtrlVal(colours, kColourValue, 0xFF0000);
  SetCtrlVal(colours, kColourWidth, 3);
  cvi_input_commit(colours, kColourOk);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("COLORPANEL"), 0);
  int colour = -1, now = -1;
  GetPlotAttribute(panel, kGrGraph, plot, ATTR_TRACE_COLOR, &colour);
  GetPlotAttribute(panel, kGrGraph, plot, ATTR_PLOT_LINE_WIDTH, &now);
  EXPECT_EQ(colour, 0xFF0000);
  EXPECT_EQ(now, 3);
  int field = -1;
  GetCtrlAttribute(panel, kGrFirstLeftColour, ATTR_TEXT_BGCOLOR, &field);
  EXPECT_EQ(field, 0xFF0000) << "the legend field";
  DatenInGraphEintragen(panel, kGrGraph, ps);
  // Drawing again creates new plots, so the handle has to be fetched anew before the attributes
  // are read.
  plot = ps->diagrams[0]->buffers[1].plot_handle;
  GetPlotAttribute(panel, kGrGraph, plot, ATTR_TRACE_COLOR, &colour);
  GetPlotAttribute(panel, kGrGraph, plot, ATTR_PLOT_LINE_WIDTH, &now);
  EXPECT_EQ(colour, 0xFF0000);
  // The colour survives the redraw, while the width returns to the one read before the dialog was
  // opened.
  EXPECT_EQ(now, width);
}

TEST_F(GraphToolsTest, ARecolourOfAPlotOfNoDiagramChangesNothing) {
  const int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  const double x[] = {900}, y[] = {2};
  // Puts a plot on the graph that belongs to no diagram, so the cursor stands on something the
  // dialog cannot match to a curve.
  const int stray = PlotXY(panel, kGrGraph, x, y, 1, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, VAL_SOLID_SQUARE,
                           VAL_SOLID, 1, 0x00FF00);
  const int curve = ps->diagrams[0]->buffers[1].plot_handle;
  int before = -1;
  GetPlotAttribute(panel, kGrGraph, curve, ATTR_TRACE_COLOR, &before);
  snap(panel, 1, stray, 0);
  SetActiveGraphCursor(panel, kGrGraph, 1);
  ASSERT_EQ(config_graphcolor(1, panel), 0);
  const int colours = cvi_test_find_panel("COLORPANEL");
  ASSERT_GT(colours, 0);
  SetCtrlVal(colours, kColourValue, 0xFF0000);
  cvi_input_commit(colours, kColourOk);
  cvi_test_run_until_idle();
  int colour = -1;
  GetPlotAttribute(panel, kGrGraph, stray, ATTR_TRACE_COLOR, &colour);
  EXPECT_EQ(colour, 0x00FF00);
  GetPlotAttribute(panel, kGrGraph, curve, ATTR_TRACE_COLOR, &colour);
  EXPECT_EQ(colour, before);
  // The stored style is checked too, since a colour kept there would appear only with the next
  // redraw.
  EXPECT_NE(ps->diagrams[0]->plot_styles[1].colour, 0xFF0000);
}

// Two curves of one CBEMA-like diagram: buffer 0 holds the five x values
// followed by their order along x, each curve its values followed by their
// order over both curves (x in durations, not times: buffer 0's id is not
// 0, so no common time origin moves them). Ordered by hand: the values 10 30 20 | 25 15 are
// 0 4 2 | 3 1, the x values 3 1 5 | 2 4 are 2 0 4 | 1 3.
graph_datastruct *cbema_points() {
  graph_datastruct *d = constructor_graph_datastruct(2, 4, 3, 0, nullptr, 4);
  double *x = static_cast<double *>(std::malloc(10 * sizeof(double)));
  // Five x values and then the rank of each: x 3 has rank 2, x 1 has rank 0 and x 5 has rank 4.
  // The first three belong to curve 1 and the last two to curve 2.
  const double xs[] = {3, 1, 5, 2, 4, 2, 0, 4, 1, 3};
  std::memcpy(x, xs, sizeof xs);
  float *first = static_cast<float *>(std::malloc(6 * sizeof(float)));
  // Three values, then their ranks among the five values of both curves: 10 is the smallest with 0
  // and 30 the largest with 4. The second curve fills in 25 with 3 and 15 with 1.
  const float firsts[] = {10, 30, 20, 0, 4, 2};
  std::memcpy(first, firsts, sizeof firsts);
  float *second = static_cast<float *>(std::malloc(4 * sizeof(float)));
  const float seconds[] = {25, 15, 3, 1};
  std::memcpy(second, seconds, sizeof seconds);
  // The buffers are given 5, 3 and 2 values although the arrays are twice as long; the ranks lie
  // behind the counted part.
  constructor_graph_bufstruct(d, 0, 1, 5, 8, x, 4, 0, 0, 0, 0, "t", "");
  constructor_graph_bufstruct(d, 1, 0, 3, 4, first, 3, 0, 0, 0, 0, "U1", "");
  constructor_graph_bufstruct(d, 2, 0, 2, 4, second, 3, 0, 0, 0, 0, "U2", "");
  // Skips the first curve's three x values, 24 bytes, so the second curve's points are (2, 25) and
  // (4, 15).
  SetGraphBuffer_X_Offset(d, 2, 3 * static_cast<int>(sizeof(double)));
  return d;
}

TEST_F(GraphToolsTest, CbemaButtonsStepThroughThePointsByValueAndByXAcrossBothCurves) {
  // Unordered x: the panel ranges by the true extremes, as event graphs ask.
  SetGraphDefaultAttribute(6, 1);
  const int panel = drawn(cbema_points(), 2);
  // Takes the default back right after drawing, so it does not carry over to panels opened later.
  SetGraphDefaultAttribute(6, 0);
  ASSERT_GT(panel, 0);
  graph_panelstruct *ps = record(panel);
  graph_datastruct *d = ps->diagrams[0];
  // The cursor's point in the curves' own values, to a float's precision.
  const auto at = [&] {
    double x = 0, y = 0;
    GetGraphCursor(panel, kGrGraph, 1, &x, &y);
    // Rounding to three decimals removes the float error left by undoing the scaling, so the pairs
    // can be compared exactly.
    const auto rounded = [](double v) { return std::round(v * 1000) / 1000; };
    return std::make_pair(rounded(x), rounded((y - d->y_scale_offset) / d->y_scale_factor));
  };
  const auto press = [&](int button) {
    cvi_input_commit(tools(), button);
    cvi_test_run_until_idle();
  };
  using P = std::pair<double, double>;
  snap(panel, 1, d->buffers[1].plot_handle, 0);  // (3, 10): first by value, third along x
  SetActiveGraphCursor(panel, kGrGraph, 1);
  ASSERT_EQ(at(), P(3, 10));
  // Counted from the first button, 0 and 1 step to the previous and next value, and 2 and 3 to the
  // previous and next x.
  press(kToolCbemaFirst + 1);
  EXPECT_EQ(at(), P(4, 15)) << "next value: order 1, on the second curve";
  press(kToolCbemaFirst + 1);
  EXPECT_EQ(at(), P(5, 20)) << "next value: order 2";
  press(kToolCbemaFirst);
  EXPECT_EQ(at(), P(4, 15)) << "previous value";
  press(kToolCbemaFirst + 3);
  EXPECT_EQ(at(), P(5, 20)) << "next x: from order 3 (x 4) to order 4 (x 5)";
  // From (5, 20), rank 4 and the last along x, the step wraps to rank 0, the point at x 1 on curve
  // 1.
  press(kToolCbemaFirst + 3);
  EXPECT_EQ(at(), P(1, 30)) << "next x wraps to order 0";
  press(kToolCbemaFirst + 2);
  EXPECT_EQ(at(), P(5, 20)) << "previous x wraps back to order 4";
  // The view ends at x 4.5: a step onto x 5 passes on to the next point inside.
  SetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, VAL_MANUAL, 0, 4.5);
  press(kToolCbemaFirst + 1);
  EXPECT_EQ(at(), P(2, 25)) << "next value: order 2 lies at x 5, outside; order 3";
  press(kToolCbemaFirst + 1);
  EXPECT_EQ(at(), P(1, 30)) << "order 4";
  press(kToolCbemaFirst + 1);
  EXPECT_EQ(at(), P(3, 10)) << "wrapped to order 0";
  press(kToolCbemaFirst);
  EXPECT_EQ(at(), P(1, 30)) << "previous value wraps to order 4";
}

TEST_F(GraphToolsTest, CbemaStepsNeedAnActiveCursorOnACurveOfTheGraph) {
  const int panel = drawn(cbema_points(), 2);
  ASSERT_GT(panel, 0);
  // A plot of no diagram under the cursor: nothing moves.
  const double x[] = {2.5}, y[] = {12};
  // A plot outside the diagrams has no ranks to step through, so the call returns 0 and the cursor
  // stays at (2.5, 12).
  const int stray = PlotXY(panel, kGrGraph, x, y, 1, VAL_DOUBLE, VAL_DOUBLE, VAL_SCATTER, VAL_SOLID_SQUARE,
                           VAL_SOLID, 1, 0xFF0000);
  snap(panel, 1, stray, 0);
  SetActiveGraphCursor(panel, kGrGraph, 1);
  EXPECT_EQ(cbema_gewichtung(tools(), kToolCbemaFirst + 1, EVENT_COMMIT, nullptr, 0, 0), 0);
  double cx = 0, cy = 0;
  GetGraphCursor(panel, kGrGraph, 1, &cx, &cy);
  EXPECT_EQ(cx, 2.5);
  EXPECT_EQ(cy, 12);
  // A graph without cursors has no active one.
  SetCtrlAttribute(panel, kGrGraph, ATTR_NUM_CURSORS, 0);
  EXPECT_EQ(cbema_gewichtung(tools(), kToolCbemaFirst + 1, EVENT_COMMIT, nullptr, 0, 0), -1);
}

TEST_F(CommentTest, ANewCommentsDialogOpensWithTheTextAndSizeOfItsLastUse) {
  const int panel = drawn(plain());
  const Area a = area(panel);
  m_NewCommentX = a.left + 50;
  m_NewCommentY = a.top + 50;
  InsertText(record(panel)->menu_bar, kItemInsertText, nullptr, panel);
  int dialog = cvi_test_find_panel("INSERTTEXT");
  ASSERT_GT(dialog, 0);
  SetCtrlVal(dialog, 4, 24);  // the text size
  answer("first note", "T");
  ASSERT_EQ(comments(panel).size(), 1u);
  int size = 0;
  GetCtrlAttribute(panel, comments(panel)[0], ATTR_TEXT_POINT_SIZE, &size);
  EXPECT_EQ(size, 24);

  m_NewCommentX = a.left + 80;
  InsertText(record(panel)->menu_bar, kItemInsertText, nullptr, panel);
  dialog = cvi_test_find_panel("INSERTTEXT");
  ASSERT_GT(dialog, 0);
  // Cleared first, so the 24 has to come from the newly opened dialog.
  size = 0;
  GetCtrlVal(dialog, 4, &size);
  EXPECT_EQ(size, 24);
  EXPECT_EQ(field(dialog, 2), "first note");
  // Closes the second dialog without making another comment, as the text is empty.
  answer("", "T");
}

}  // namespace

namespace {

// The colours panel shows colours, not their numbers: the colour and the
// flagging colour controls are swatches of their values, each curve's row
// of the table holds its colour, and no number of a colour is drawn.
TEST_F(GraphToolsTest, TheColoursPanelShowsSwatchesNotNumbers) {
  ASSERT_EQ(DiagrammAttributeInitialisieren(0), 0);
  ASSERT_EQ(config_graphcolor(0, 0), 0);
  const int colours = cvi_test_find_panel("COLORPANEL");
  ASSERT_GT(colours, 0);
  const int flagging = graph_state.m_AktuelleFlaggingFarben, first = graph_state.m_AktuelleDiagrammFarben[0];
  // Checks the defaults first, because the numbers searched for in the drawn texts at the end are
  // these two.
  ASSERT_EQ(flagging, 16498564) << "the default flagging colour";
  ASSERT_EQ(first, 255) << "the default colour of the first curve";
  for (const auto &c : {std::make_pair(static_cast<int>(kColourValue), first),
                        std::make_pair(static_cast<int>(kColourFlagging), flagging)}) {
    const std::string png = file("colour.png");
    ASSERT_EQ(cvi_render_ctrl_png(colours, c.first, png.c_str()), 0);
    RenderedPng image(png);
    ASSERT_TRUE(image.ok());
    const int w = cairo_image_surface_get_width(image.s), h = cairo_image_surface_get_height(image.s);
    int inColour = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) inColour += image.at(x, y) == c.second;
    // More than a third of the pixels must have the colour: a swatch fills its control, whereas a
    // number drawn in that colour would cover far less.
    EXPECT_GT(inColour, w * h / 3) << "control " << c.first << " shows colour " << c.second;
  }
  // Every curve colour of the table stands in its swatch.
  const std::string table = file("table.png");
  ASSERT_EQ(cvi_render_ctrl_png(colours, kColourTable, table.c_str()), 0);
  RenderedPng image(table);
  ASSERT_TRUE(image.ok());
  // Counts the pixels of each colour in the table once; a curve colour that was not drawn then
  // reads as 0.
  std::map<int, int> seen;
  for (int y = 0; y < cairo_image_surface_get_height(image.s); y++)
    for (int x = 0; x < cairo_image_surface_get_width(image.s); x++) seen[image.at(x, y)]++;
  int rowsVisible = 0;
  // More than 50 pixels are asked for, so a few stray ones of the same colour do not count as a
  // swatch.
  for (int i = 0; i < 10; i++) rowsVisible += seen[graph_state.m_AktuelleDiagrammFarben[i]] > 50;
  EXPECT_GE(rowsVisible, 8) << "the visible rows show their colours";
  // No colour's number among the drawn texts.
  const std::string svg = file("colours.svg");
  ASSERT_EQ(cvi_render_panel_svg(colours, svg.c_str()), 0);
  for (const auto &text : svg_text_positions(svg)) {
    // The long number is searched for inside each text. 255 is compared with whole texts only,
    // because such short digits could also be part of something else.
    EXPECT_EQ(text.first.find("16498564"), std::string::npos) << text.first;
    EXPECT_NE(text.first, "255");
  }
}

}  // namespace
