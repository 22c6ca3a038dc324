// Showing a graph panel: the finishing call, the full-size layout, the
// cascade of a new panel (also through the main window's display call)
// and the caption fields that follow the mouse.
#include <gtest/gtest.h>

#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_colours.h"
#include "graph/graph_control.h"
#include "graph/graph_hide_plots.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_readouts.h"
#include "graph/graph_tools.h"
#include "graph_panel_fixture.h"
#include "shell/custom_textbox.h"
#include "shell/main_window.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"

namespace {

// Builds a small graph panel and checks how its controls are placed, filled and sized by the calls
// that finish, lay out, cascade and follow the mouse. The tests first put fields into a known
// wrong state, such as an empty text or a fixed width, and then read the attributes back after the
// call. The full-size layout depends on a toggle on the separate tool panel, so that panel has to
// be loaded first. Cascading needs the main window instead, because its child area sets the
// limits.
class PanelFormat : public GraphPanelTest {
 protected:
  int level_panel() {
    graph_datastruct *d = level_diagram({0, 600, 1200}, {226, 230, 234});
    // The last two numbers are the start and end in seconds since 1900. They lie 1200 apart like
    // the times of the diagram, and the start is 45290 days and 600 seconds, ten minutes into
    // 01.01.2024.
    int panel = graph_control("U L1", d, 0, 1, "Title", "t [s]", "U [V]", 1, 0, 3913056600.0, 3913057800.0);
    EXPECT_GT(panel, 0);
    GraphPanelFormatierenUndAnzeigen(panel);
    return panel;
  }
  static int attr(int panel, int control, int attribute) {
    int value = 0;
    GetCtrlAttribute(panel, control, attribute, &value);
    return value;
  }
  static int panel_attr(int panel, int attribute) {
    int value = 0;
    GetPanelAttribute(panel, attribute, &value);
    return value;
  }
};

TEST_F(PanelFormat, FinishingCallWorksOnTheMagnitudeOfItsArgument) {
  EXPECT_EQ(GraphPanelFormatierenUndAnzeigen(0), 0);
  int panel = level_panel();
  // The fields are emptied and the attribute is cleared, so that what is found below can only come
  // from the call with the negative number.
  SetCtrlVal(panel, kGrBeginDate, "");
  SetCtrlVal(panel, kReadStatus1, "");
  for (int field : kCaptionFields) SetCtrlAttribute(panel, field, ATTR_FIELD_840, 0);
  EXPECT_EQ(GraphPanelFormatierenUndAnzeigen(-panel), 0) << "no hide-plots panel is open";
  EXPECT_EQ(field(panel, kGrBeginDate).substr(0, 10), "01.01.2024");
  EXPECT_EQ(field(panel, kReadStatus1), "0x00000000") << "the read-outs were refreshed";
  for (int field : {kGrBeginDate, kGrEndDate}) EXPECT_EQ(attr(panel, field, ATTR_FIELD_840), 1) << field;
  for (int field : kCaptionFields) EXPECT_EQ(attr(panel, field, ATTR_FIELD_840), 1) << field;

  // A free cursor 1 refreshes the read-outs while it is dragged (value
  // changed), not when it is released.
  SetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_MODE, VAL_FREE_FORM);
  // The read-out is emptied again, so a refresh can be told from the text left by the finishing
  // call. The commit has to leave it empty and the value change has to fill it.
  SetCtrlVal(panel, kReadStatus1, "");
  GraphPanel_GraphCallBack(panel, kGrGraph, EVENT_COMMIT, record(panel), 0, 0);
  EXPECT_EQ(field(panel, kReadStatus1), "");
  GraphPanel_GraphCallBack(panel, kGrGraph, EVENT_VAL_CHANGED, record(panel), 0, 0);
  EXPECT_EQ(field(panel, kReadStatus1), "0x00000000");
}

// The two status words read as hexadecimal flags: each field says so with
// a label in its own row, left of it inside the read-out column, and ends
// where the column's other fields end.
TEST_F(PanelFormat, TheStatusWordFieldsCarryALabelInTheirRow) {
  int panel = level_panel();
  for (int status : {kReadStatus1, kReadStatus2}) {
    char label[64] = "";
    GetCtrlAttribute(panel, status, ATTR_LABEL_TEXT, label);
    EXPECT_STREQ(label, "Flags");
    EXPECT_EQ(attr(panel, status, ATTR_LABEL_VISIBLE), 1);
    const int top = attr(panel, status, ATTR_TOP), labelTop = attr(panel, status, ATTR_LABEL_TOP);
    // The label may be lower than the field but must not reach beyond it above or below, which
    // keeps it out of the neighbouring rows.
    EXPECT_GE(labelTop, top);
    EXPECT_LE(labelTop + attr(panel, status, ATTR_LABEL_HEIGHT), top + attr(panel, status, ATTR_HEIGHT));
    EXPECT_GE(attr(panel, status, ATTR_LABEL_LEFT), attr(panel, kReadName1, ATTR_LEFT));
    // The label has to end before the field begins, or the two would overlap.
    EXPECT_LT(attr(panel, status, ATTR_LABEL_LEFT) + attr(panel, status, ATTR_LABEL_WIDTH), attr(panel, status, ATTR_LEFT));
    EXPECT_EQ(attr(panel, status, ATTR_LEFT) + attr(panel, status, ATTR_WIDTH),
              attr(panel, kReadY1, ATTR_LEFT) + attr(panel, kReadY1, ATTR_WIDTH));
    EXPECT_EQ(field(panel, status), "0x00000000");
  }
}

TEST_F(PanelFormat, FullSizeHidesTheFieldsAndNormalSizeFollowsTheCaptionColumn) {
  int panel = level_panel();
  // The tool panel has to be loaded before its handle is read from graph_state.
  Load_GRAPHICON();
  const int tools = graph_state.icon_graphpanel[0];
  ASSERT_GT(tools, 0);
  const int width = panel_attr(panel, ATTR_WIDTH);
  // The colour controls move together with the list; this distance has to be the same in both
  // layouts.
  const int colourShift = attr(panel, kGrFirstLeftColour, ATTR_LEFT) - attr(panel, kGrLeftList, ATTR_LEFT);

  // The layout call takes only the graph panel and reads the size mode from this toggle, so the
  // toggle is set before each call.
  SetCtrlVal(tools, kToolFullSize, 1);
  EXPECT_EQ(TextFelder_Ausblenden(panel), 0);
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_LEFT), 8);
  // A margin of 8 pixels stays on both sides, which makes 16 less than the panel width.
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_WIDTH), width - 16);
  for (int field : kCaptionFields) EXPECT_EQ(attr(panel, field, ATTR_VISIBLE), 0) << field;
  // The list follows the graph to the left, but stops 8 pixels right of the
  // hold button beside the add-plots button in its row.
  const int clear = attr(panel, kGrHold, ATTR_LEFT) + attr(panel, kGrHold, ATTR_WIDTH) + 8;
  // Makes sure the hold button has a real position and width, since otherwise the expected place
  // of the list would be just the margin of 8.
  ASSERT_GT(clear, 8);
  ASSERT_GE(attr(panel, kGrHold, ATTR_LEFT), attr(panel, kGrAddPlots, ATTR_LEFT));
  EXPECT_EQ(attr(panel, kGrLeftList, ATTR_LEFT), clear);
  EXPECT_EQ(attr(panel, kGrFirstLeftColour, ATTR_LEFT), clear + colourShift);

  SetCtrlVal(tools, kToolFullSize, 0);
  // A new width for the first caption field shows that the graph starts 8 pixels after the field's
  // actual right edge and not at a fixed column.
  SetCtrlAttribute(panel, kCaptionFields[0], ATTR_WIDTH, 170);
  TextFelder_Ausblenden(panel);
  const int graphLeft = attr(panel, kCaptionFields[0], ATTR_LEFT) + 170 + 8;
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_LEFT), graphLeft);
  // The right edge stays 8 pixels inside the panel, so a wider caption column makes the graph
  // narrower instead of pushing it out.
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_LEFT) + attr(panel, kGrGraph, ATTR_WIDTH), width - 8);
  for (int field : kCaptionFields) EXPECT_EQ(attr(panel, field, ATTR_VISIBLE), 1) << field;
  EXPECT_EQ(attr(panel, kGrLeftList, ATTR_LEFT), graphLeft);
  EXPECT_EQ(attr(panel, kGrFirstLeftColour, ATTR_LEFT), graphLeft + colourShift);
}

TEST_F(PanelFormat, CascadeBelowThePreviousPanelWithinTheChildArea) {
  // The main window has to be displayed first, because the child area measured next belongs to it.
  ASSERT_EQ(DiplayMainPanel(), 0);
  int areaHeight = 0, areaWidth = 0;
  ASSERT_GE(GetChildPanelAttribute(ATTR_HEIGHT, &areaHeight), 0);
  ASSERT_GE(GetChildPanelAttribute(ATTR_WIDTH, &areaWidth), 0);
  ASSERT_GT(areaHeight, 300);
  const int previous = NewPanel(0, "previous", 100, 100, 200, 300);
  // The top of the area a panel may take is the frame plus the title bar, and the left is the
  // frame alone, so the expected corner is computed from these two.
  const int frame = panel_attr(previous, ATTR_FRAME_THICKNESS), bar = panel_attr(previous, ATTR_TITLEBAR_THICKNESS);
  struct Case {
    int top, left;
    int expectedTop, expectedLeft;
    const char *why;
  };
  // A panel of 200 by 300 moves 20 down and right. From areaHeight - 210 it would end at
  // areaHeight - 210 + 20 + 200, 10 pixels below the area, so the top starts over. The left edge
  // does the same from areaWidth - 310. The two directions are decided separately. A previous
  // panel outside the upper left corner gives the corner itself, without the 20.
  const Case cases[] = {
      {60, 70, 80, 90, "20 pixels down and right"},
      {areaHeight - 210, 70, frame + bar, 90, "near the bottom: back to the top, still 20 to the right"},
      {60, areaWidth - 310, 80, frame, "near the right edge: back to the left"},
      {frame + bar - 1, frame - 1, frame + bar, frame, "above and left of the area"},
  };
  for (const Case &c : cases) {
    SetPanelPos(previous, c.top, c.left);
    const int panel = NewPanel(0, "new", 5, 5, 200, 300);
    VersatzGraphPanel(panel, previous);
    EXPECT_EQ(panel_attr(panel, ATTR_TOP), c.expectedTop) << c.why;
    EXPECT_EQ(panel_attr(panel, ATTR_LEFT), c.expectedLeft) << c.why;
    DiscardPanel(panel);
  }
  const int panel = NewPanel(0, "new", 5, 5, 200, 300);
  // Without a previous panel, or with the handle of a discarded one, the new panel keeps its
  // position of 5, 5.
  VersatzGraphPanel(panel, 0);
  const int gone = NewPanel(0, "gone", 60, 70, 200, 300);
  DiscardPanel(gone);
  VersatzGraphPanel(panel, gone);
  EXPECT_EQ(panel_attr(panel, ATTR_TOP), 5) << "no previous panel: unmoved";

  // The main window's display call cascades through the registered service.
  ShellServices services = ShellServices_Get();
  services.VersatzGraphPanel = VersatzGraphPanel;
  ShellServices_Register(services);
  SetPanelPos(previous, 60, 70);
  // The 0 and 5 passed here do not decide the position: with a previous panel at 60, 70 the result
  // is 80, 90 as in the first case.
  ASSERT_EQ(MyDisplayPanel(panel, 0, 5, previous), 0);
  EXPECT_EQ(panel_attr(panel, ATTR_TOP), 80);
  EXPECT_EQ(panel_attr(panel, ATTR_LEFT), 90);
  DiscardPanel(panel);
  DiscardPanel(previous);
}

TEST_F(PanelFormat, CaptionFieldsFollowTheMouse) {
  int panel = level_panel();
  const int field = kCaptionFields[0];
  SetCtrlAttribute(panel, field, ATTR_LEFT, 40);
  SetCtrlAttribute(panel, field, ATTR_TOP, 60);
  SetCtrlAttribute(panel, field, ATTR_WIDTH, 80);
  SetCtrlAttribute(panel, field, ATTR_HEIGHT, 20);
  const std::string text = "Voltage of the far busbar";
  SetCtrlVal(panel, field, text.c_str());
  const int textWidth = TextWidth(panel, field, text.c_str()), textHeight = TextHeight(panel, field, text.c_str());
  // Sizing adds 6 pixels to the text, so the text has to be wider than 74 for the field to grow
  // beyond its 80.
  ASSERT_GT(textWidth, 80 - 6);
  struct Case {
    int y, x;
    bool follows;
  };
  // The field covers 40 to 120 across and starts at 60 from the top. Positions up to 4 pixels
  // outside count as on the field, so 36 and 124 across still follow and 35 and 125 do not.
  static const Case cases[] = {
      {70, 36, true},    // 4 pixels left of the field
      {70, 35, false},   // 5 pixels left
      {56, 50, true},    // 4 above
      {55, 50, false},   // 5 above
      {70, 40 + 80 + 4, true},
      {70, 40 + 80 + 5, false},
  };
  for (const Case &c : cases) {
    // The size is set back for each case, because the field resized by the case before would react
    // to a different area.
    SetCtrlAttribute(panel, field, ATTR_WIDTH, 80);
    SetCtrlAttribute(panel, field, ATTR_HEIGHT, 20);
    GrosseLeftRightTitelAnpassen(panel, field, c.y, c.x);
    // Away from the mouse the field does not keep its size but returns to 100 by 19, which differs
    // from the 80 by 20 set above.
    EXPECT_EQ(attr(panel, field, ATTR_WIDTH), c.follows ? textWidth + 6 : 100) << c.y << "," << c.x;
    EXPECT_EQ(attr(panel, field, ATTR_HEIGHT), c.follows ? textHeight + 6 : 19) << c.y << "," << c.x;
  }
  // A short text never makes the field narrower.
  SetCtrlVal(panel, field, "U");
  SetCtrlAttribute(panel, field, ATTR_WIDTH, 80);
  GrosseLeftRightTitelAnpassen(panel, field, 70, 50);
  EXPECT_EQ(attr(panel, field, ATTR_WIDTH), 80);
  // A text longer than 99 characters is measured by its first 99.
  const std::string longText(300, 'M');
  // The expected width is that of the cut text plus the usual 6, so the full 300 characters must
  // not count.
  SetCtrlVal(panel, field, longText.c_str());
  GrosseLeftRightTitelAnpassen(panel, field, 70, 50);
  EXPECT_EQ(attr(panel, field, ATTR_WIDTH), TextWidth(panel, field, longText.substr(0, 99).c_str()) + 6);

  // The caption column's callback sizes both caption fields on mouse moves.
  SetCtrlVal(panel, field, text.c_str());
  SetCtrlAttribute(panel, field, ATTR_WIDTH, 80);
  SetCtrlAttribute(panel, kCaptionFields[1], ATTR_WIDTH, 50);
  // The mouse move below reaches the field's callback through these extended events; the queue
  // then has to be processed before the widths are read.
  EnableExtendedMouseEvents(panel, field, 0.0);
  ASSERT_EQ(cvi_input_mouse_move(panel, 70, 50), 0);
  ProcessSystemEvents();
  EXPECT_EQ(attr(panel, field, ATTR_WIDTH), textWidth + 6);
  // The width of 50 was set by hand, so 100 shows that the same callback also handled the second
  // field and reset it.
  EXPECT_EQ(attr(panel, kCaptionFields[1], ATTR_WIDTH), 100) << "the mouse is far from the other field";
  EXPECT_EQ(RightTitle(panel, field, EVENT_MOUSE_MOVE, nullptr, 70, 50), 0);
}

}  // namespace
