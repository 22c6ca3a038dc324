// Panel states of tables and graphs: cells (pictures included) and plots come
// back as saved, a damaged state changes nothing, and plot handles given out
// before a recall are never handed out again.
#include <fstream>
#include <sstream>

#include "cvi_bitmap.h"
#include "cvi_graph.h"
#include "cvi_table.h"
#include "cvi_test_fixture.h"
#include "temp_dir.h"

namespace {

// Each test gets a panel with a string field, a table and a graph, plus a state file in a
// temporary folder. The tests save the panel, change it, recall it and compare, using the helpers
// below to read cells. Cells are addressed as MakePoint(column, row), both counted from 1.
class PanelStateTest : public UiTest {
 protected:
  TempDir dir;
  std::string file;
  int panel = 0, table = 0, graph = 0, name = 0;
  void SetUp() override {
    UiTest::SetUp();
    file = dir.file("statevlm.dat");
    panel = NewPanel(0, "OSZI", 0, 0, 500, 700);
    name = NewCtrl(panel, CTRL_STRING, "", 10, 10);
    table = NewCtrl(panel, CTRL_TABLE, "", 40, 10);
    graph = NewCtrl(panel, CTRL_GRAPH, "", 40, 350);
    // The channel choice: picture, name, value.
    InsertTableColumns(panel, table, -1, 1, VAL_CELL_PICTURE);
    InsertTableColumns(panel, table, -1, 1, VAL_CELL_STRING);
    InsertTableColumns(panel, table, -1, 1, VAL_CELL_INTEGER);
    InsertTableRows(panel, table, -1, 3, VAL_CELL_STRING);
    // The rows were inserted as string cells, so the picture and integer columns get their type
    // cell by cell; column 2 already has the right one.
    for (int r = 1; r <= 3; r++) {
      SetTableCellAttribute(panel, table, MakePoint(1, r), ATTR_CELL_TYPE, VAL_CELL_PICTURE);
      SetTableCellAttribute(panel, table, MakePoint(3, r), ATTR_CELL_TYPE, VAL_CELL_INTEGER);
    }
  }
  int cellInt(int column, int row) {
    int v = -1;
    EXPECT_EQ(GetTableCellVal(panel, table, MakePoint(column, row), &v), 0);
    return v;
  }
  std::string cellText(int column, int row) {
    char buf[256] = "";
    EXPECT_EQ(GetTableCellVal(panel, table, MakePoint(column, row), buf), 0);
    return buf;
  }
  // Returns a copy of the pixels, or an empty vector if the cell has no picture. The bitmap got
  // from the cell is discarded here, so callers have no handle to release.
  std::vector<unsigned> picture(int row) {
    int bmp = 0, w = 0, h = 0;
    EXPECT_EQ(GetTableCellVal(panel, table, MakePoint(1, row), &bmp), 0);
    if (bmp <= 0) return {};
    GetBitmapInfo(bmp, &w, &h);
    std::vector<unsigned> px(static_cast<size_t>(w * h));
    GetBitmapPixels(bmp, px.data(), w * h);
    DiscardBitmap(bmp);
    return px;
  }
};

TEST_F(PanelStateTest, TableCellsComeBackWithPicturesValuesAndRowCount) {
  // The top bytes differ (FF, 00 and 80), so a recall that dropped or flattened them would not
  // match.
  const unsigned check[4] = {0xFF00A000, 0x00000000, 0xFFFFFFFF, 0x80FF0000};
  int bmp;
  ASSERT_EQ(NewBitmapFromPixels(2, 2, check, &bmp), 0);
  SetTableCellVal(panel, table, MakePoint(1, 2), bmp);
  SetTableCellVal(panel, table, MakePoint(1, 3), bmp);
  // Quotes, a percent sign, a tab and a byte above 127 all need care in a text file that quotes
  // its strings and uses % for byte escapes. The literal is cut before "C" because that is a hex
  // digit too.
  SetTableCellVal(panel, table, MakePoint(2, 1), "U1 \"L1\" 50%\t\xB0" "C");
  SetTableCellVal(panel, table, MakePoint(2, 3), "");
  SetTableCellVal(panel, table, MakePoint(3, 2), 1);
  SetTableCellAttribute(panel, table, MakePoint(2, 1), ATTR_TEXT_BGCOLOR, 0xFFFFC0);
  ASSERT_EQ(SavePanelState(panel, file.c_str(), 7), 0);
  // One picture shown twice is stored once.
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("Picture.1"), std::string::npos);
  EXPECT_EQ(ss.str().find("Picture.2"), std::string::npos);

  // Changes one of each kind for the recall to undo: a picture, a text, a number, the row count
  // and the column count. Deleting row 3 also takes the second use of the picture and the empty
  // string.
  SetTableCellVal(panel, table, MakePoint(1, 2), 0);
  SetTableCellVal(panel, table, MakePoint(2, 1), "changed");
  SetTableCellVal(panel, table, MakePoint(3, 2), 0);
  SetTableCellAttribute(panel, table, MakePoint(2, 1), ATTR_TEXT_BGCOLOR, 0xC0C0C0);
  DeleteTableRows(panel, table, 3, 1);
  InsertTableColumns(panel, table, -1, 2, VAL_CELL_STRING);

  ASSERT_EQ(RecallPanelState(panel, file.c_str(), 7), 0);
  int rows, columns;
  GetNumTableRows(panel, table, &rows);
  GetNumTableColumns(panel, table, &columns);
  // The recall has to bring back the deleted row and drop the two added columns, which gives 3 by
  // 3 again.
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(cellText(2, 1), "U1 \"L1\" 50%\t\xB0" "C");
  EXPECT_EQ(cellText(2, 3), "");
  EXPECT_EQ(cellInt(3, 2), 1);
  EXPECT_EQ(cellInt(3, 1), 0);
  EXPECT_EQ(picture(2), std::vector<unsigned>(check, check + 4));
  EXPECT_EQ(picture(3), std::vector<unsigned>(check, check + 4));
  EXPECT_TRUE(picture(1).empty());
  // Colours are the program's to set: the recall leaves them.
  int colour;
  GetTableCellAttribute(panel, table, MakePoint(2, 1), ATTR_TEXT_BGCOLOR, &colour);
  EXPECT_EQ(colour, 0xC0C0C0);
  DiscardBitmap(bmp);
}

TEST_F(PanelStateTest, GraphPlotsAxesAndCursorsComeBack) {
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.0, 100.0);
  SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, -1.0, 1.0);
  const double x[] = {0, 25, 50, 100}, y[] = {-1, 0.5, 1e32, 0.25};
  int curve = PlotXY(panel, graph, x, y, 4, VAL_DOUBLE, VAL_DOUBLE, VAL_CONNECTED_POINTS, VAL_SOLID_CIRCLE, VAL_SOLID, 1,
                     VAL_BLUE);
  int text = PlotText(panel, graph, 10, 0.5, " < 80% \xB0", "NIAppMetaFont", VAL_RED, VAL_TRANSPARENT);
  ASSERT_GT(curve, 0);
  ASSERT_GT(text, 0);
  SetPlotAttribute(panel, graph, curve, ATTR_PLOT_LINE_WIDTH, 2);
  SetPlotAttribute(panel, graph, curve, ATTR_TRACE_VISIBLE, 0);
  SetGraphCursor(panel, graph, 1, 25.0, 0.5);
  ASSERT_EQ(SavePanelState(panel, file.c_str(), 1), 0);

  // The plot index -1 deletes all plots, so the saved ones exist only in the file when the line
  // below gets a fresh handle.
  DeleteGraphPlot(panel, graph, -1, VAL_IMMEDIATE_DRAW);
  int later = PlotLine(panel, graph, 0, 0, 1, 1, VAL_GREEN);
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 5.0, 6.0);
  SetGraphCursor(panel, graph, 1, 5.5, 0.0);

  ASSERT_EQ(RecallPanelState(panel, file.c_str(), 1), 0);
  int handles[8], count = 0;
  GetPlotHandles(panel, graph, handles, 8, &count);
  ASSERT_EQ(count, 2);
  // The order of the handles is left open, but the curve must come back under the handle it had
  // when saved, since the program may still hold it.
  EXPECT_EQ(handles[0] == curve || handles[1] == curve, true);
  int n, colour, width, visible;
  GetPlotAttribute(panel, graph, curve, ATTR_PLOT_NUM_POINTS, &n);
  GetPlotAttribute(panel, graph, curve, ATTR_TRACE_COLOR, &colour);
  GetPlotAttribute(panel, graph, curve, ATTR_PLOT_LINE_WIDTH, &width);
  GetPlotAttribute(panel, graph, curve, ATTR_TRACE_VISIBLE, &visible);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(colour, VAL_BLUE);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(visible, 0);
  char label[64];
  GetPlotAttribute(panel, graph, text, ATTR_PLOT_TEXT, label);
  EXPECT_STREQ(label, " < 80% \xB0");
  int mode;
  double lo, hi, cx, cy;
  GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &lo, &hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 100.0);
  GetGraphCursor(panel, graph, 1, &cx, &cy);
  EXPECT_EQ(cx, 25.0);
  EXPECT_EQ(cy, 0.5);
  // The line made before the recall is gone, and its handle is not reused.
  EXPECT_LT(GetPlotAttribute(panel, graph, later, ATTR_TRACE_COLOR, &colour), 0);
  int next = PlotLine(panel, graph, 0, 0, 1, 1, VAL_GREEN);
  // The recall must not wind the handle count back to its saved state: the next line would then
  // get the number of the deleted one, and an old handle would reach the wrong plot.
  EXPECT_GT(next, later);
}

TEST_F(PanelStateTest, DamagedContentsLeaveThePanelAlone) {
  SetCtrlVal(panel, name, "saved");
  SetTableCellVal(panel, table, MakePoint(2, 1), "saved");
  ASSERT_EQ(SavePanelState(panel, file.c_str(), 9), 0);
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  in.close();
  std::string text = ss.str();
  // The search starts at Row.1 so that the damage hits the table cell and not the string control,
  // which holds the same text. If either is absent, the result is npos and the test stops below.
  size_t at = text.find("\"saved", text.find("Row.1"));
  ASSERT_NE(at, std::string::npos);
  // Six characters replace six, so the rest of the file keeps its place and the escape is the only
  // damage.
  text.replace(at, 6, "\"sa%ZZ");  // a broken byte escape
  std::ofstream(file, std::ios::binary) << text;

  SetCtrlVal(panel, name, "now");
  SetTableCellVal(panel, table, MakePoint(2, 1), "now");
  EXPECT_EQ(RecallPanelState(panel, file.c_str(), 9), UIEBadFileFormat);
  char buf[32];
  GetCtrlVal(panel, name, buf);
  // The string control's own entry is intact, yet it must keep "now" as well. The whole state
  // therefore has to be checked before any of it is applied.
  EXPECT_STREQ(buf, "now");
  EXPECT_EQ(cellText(2, 1), "now");
}

}  // namespace
