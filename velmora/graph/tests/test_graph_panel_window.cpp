// The graph panel as a window on the program's "graph_d.uir": what the
// tool panel shows for the active graph, the panel callback driven as the
// user drives it (focus, resize, discard), closing panels, the switches of
// the tool panel, the y-axis lists, maximising and the clipboard copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_bitmap.h"
#include "cvi_graph.h"
#include "cvi_model.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_colours.h"
#include "graph/graph_control.h"
#include "graph/graph_hide_plots.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_output.h"
#include "graph/graph_panel_tools.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_redraw.h"
#include "graph/graph_tools.h"
#include "graph_control_fixture.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/shell_services.h"
#include "shell/toolbar_rows.h"

namespace {

// Each test builds its graph panel inside the main window, mostly through drawn(), makes it the
// active graph with ActivateGraphPanel or by giving it focus, and then works the controls of the
// panel or of the tool panel. Input made through the cvi_input calls takes effect in
// cvi_test_run_until_idle, so results are read after that call. The small readers value, attr and
// panel_attr fetch the state a user would see.
class PanelWindowTest : public GraphControlTest {
 protected:
  void SetUp() override {
    GraphControlTest::SetUp();
    // A fatal failure here keeps the test body from running, so no test works on panels without
    // their main window.
    ASSERT_EQ(DiplayMainPanel(), 0);
  }
  // The base class cleans up first, while the main window still exists, and the main window is
  // reset last: the reverse of SetUp.
  void TearDown() override {
    GraphControlTest::TearDown();
    MainWindow_ResetForTests();
  }

  // A diagram shown on a panel and drawn.
  // A diagram shown on a panel and drawn (a name of its own: a second
  // diagram of the same curve would replace the first).
  int drawn(graph_datastruct *d, int graphKind = 1, const char *name = "U L1") {
    int shown = show(d, 0, name, graphKind);
    // show() can give the panel number with a minus sign. The sign is dropped, so callers get a
    // positive panel number, or 0 when there is no panel to draw on.
    if (shown < 0) shown = -shown;
    if (shown > 0) DatenInGraphEintragen(shown, kGrGraph, record(shown));
    return shown;
  }
  // Entry 0 of icon_graphpanel is the tool panel. Entries 1 and 2, which the focus test checks,
  // are the panels that take the next diagram: 1 has its diagram replaced, 2 gets the diagram
  // added.
  static int tools() { return graph_state.icon_graphpanel[0]; }
  static int value(int panel, int control) {
    int v = -1;
    GetCtrlVal(panel, control, &v);
    return v;
  }
  static int attr(int panel, int control, int attribute) {
    int v = -1;
    GetCtrlAttribute(panel, control, attribute, &v);
    return v;
  }
  // The -1 matters: a read that fails and leaves v alone returns it, and the closing tests use
  // that as proof that a panel is gone (ATTR_VISIBLE is otherwise 0 or 1).
  static int panel_attr(int panel, int attribute) {
    int v = -1;
    GetPanelAttribute(panel, attribute, &v);
    return v;
  }
  static graph_datastruct *plain() { return curve_diagram({0, 600, 1200}, {1, 2, 3}, 3, 0); }
};

// ---- Activation: what the tool panel shows ---------------------------------

TEST_F(PanelWindowTest, FlaggingSwitchFollowsStatusWordsAndTheHiddenFlag) {
  // The first diagram has no status words, so the switch must be dimmed and off. The second one
  // has them and goes onto the same panel, which shows that activating again brings the switch up
  // to date.
  int panel = drawn(plain());
  ASSERT_GT(panel, 0);
  ActivateGraphPanel(panel);
  EXPECT_EQ(attr(tools(), kToolFlagging, ATTR_DIMMED), 1) << "no status words";
  EXPECT_EQ(value(tools(), kToolFlagging), 0);

  graph_datastruct *flagged = tsh_diagram(series("one_flag.bin"));
  ASSERT_EQ(drawn(flagged), panel) << "the replace target takes it";
  // The flag is written straight into the record. The switch follows at the next
  // ActivateGraphPanel, not at the assignment, so each change is followed by an activation.
  record(panel)->flagging_hidden = 0;
  ActivateGraphPanel(panel);
  EXPECT_EQ(attr(tools(), kToolFlagging, ATTR_DIMMED), 0);
  EXPECT_EQ(value(tools(), kToolFlagging), 1);
  record(panel)->flagging_hidden = 1;
  ActivateGraphPanel(panel);
  EXPECT_EQ(value(tools(), kToolFlagging), 0) << "the switch shows the opposite of flagging_hidden";

  // The tool panel's callback data holds the record of the active graph. Comparing pointers shows
  // that it is this very record and not one with equal contents.
  void *active = nullptr;
  GetPanelAttribute(tools(), ATTR_CALLBACK_DATA, &active);
  EXPECT_EQ(active, record(panel)) << "the record is the active graph";
  EXPECT_EQ(GetActiveGraphPanel(), panel);
  EXPECT_EQ(panel_attr(tools(), ATTR_VISIBLE), 1);
}

TEST_F(PanelWindowTest, PointsOnlySwitchAndItsLockByGraphKind) {
  struct Case {
    int graphKind;
    int on, locked;
  } cases[] = {
      {1, 0, 0},    // lines
      {2, 1, 0},    // drawn as points (trace style 2)
      {102, 0, 1},  // bars lock the switch
      {100, 0, 1},
  };
  for (const Case &c : cases) {
    int panel = drawn(plain(), c.graphKind);
    ASSERT_GT(panel, 0);
    graph_panelstruct *ps = record(panel);
    // Cleared after drawing and before activating, so that a 1 found afterwards for kinds 102 and
    // 100 can only have been set by the activation.
    ps->style_switch_locked = 0;
    ActivateGraphPanel(panel);
    EXPECT_EQ(value(tools(), kToolPointsOnly), c.on) << c.graphKind;
    EXPECT_EQ(ps->style_switch_locked, c.locked) << c.graphKind;
    EXPECT_EQ(attr(tools(), kToolPointsOnly, ATTR_DIMMED), c.locked) << c.graphKind;
  }
}

TEST_F(PanelWindowTest, ZoomButtonsByDepthAndCbemaButtonsByFileType) {
  int panel = drawn(plain());
  graph_panelstruct *ps = record(panel);
  // At depth 0 there is nothing to undo, so the three undo buttons are dimmed. At 3 both
  // directions work. At 20 the limit is reached: zooming in is dimmed while undoing stays
  // possible.
  struct Case {
    int depth;
    int zoomInDimmed, undoDimmed;
  } cases[] = {{0, 0, 1}, {3, 0, 0}, {20, 1, 0}};
  for (const Case &c : cases) {
    ps->zoom_depth = c.depth;
    // Set again in every round, because the activation is expected to clear it at depth 20 and to
    // leave it alone at 0 and 3.
    m_ZoomRectangleActive = 1;
    ActivateGraphPanel(panel);
    EXPECT_EQ(attr(tools(), kToolZoomIn, ATTR_DIMMED), c.zoomInDimmed) << c.depth;
    for (int control : {kToolZoomOut, kToolShowAll, kToolZoomBack})
      EXPECT_EQ(attr(tools(), control, ATTR_DIMMED), c.undoDimmed) << c.depth << " control " << control;
    EXPECT_EQ(m_ZoomRectangleActive, c.depth == 20 ? 0 : 1) << "the drag zoom ends at the deepest level";
  }
  ps->zoom_depth = 0;
  // The buttons are taken out of view by their position, not by hiding them: a top of 1000 puts
  // them below the bar.
  for (int control = kToolCbemaFirst; control <= kToolCbemaLast; control++)
    EXPECT_EQ(attr(tools(), control, ATTR_TOP), 1000) << "out of view for a level-time diagram";
  // The third argument is 4 here against 3 in plain(), and that file type is what brings the
  // buttons back. The diagram replaces the first one, so the panel stays the same.
  int cut = drawn(curve_diagram({0.001, 0.1}, {90, 110}, 4, 0));
  ASSERT_EQ(cut, panel);
  ActivateGraphPanel(cut);
  // In view: shown inside the bar, in its first row or, where the window is
  // too narrow for one row, in the next.
  int barHeight = 0;
  GetPanelAttribute(tools(), ATTR_HEIGHT, &barHeight);
  for (int control = kToolCbemaFirst; control <= kToolCbemaLast; control++) {
    EXPECT_EQ(attr(tools(), control, ATTR_VISIBLE), 1) << "in view for a CUT diagram";
    // A button sits 3 pixels below the start of its row, so its top is 3 in the first row and
    // kToolbarRowPitch + 3 in the second. The remainder is 3 in both cases, while the parked
    // position is ruled out by the height check that follows.
    EXPECT_EQ(attr(tools(), control, ATTR_TOP) % kToolbarRowPitch, 3) << "in a row for a CUT diagram";
    EXPECT_LE(attr(tools(), control, ATTR_TOP) + attr(tools(), control, ATTR_HEIGHT), barHeight) << "inside the bar";
  }
}

// ---- The panel callback, driven as the user drives it ---------------------

TEST_F(PanelWindowTest, FocusSetsReferenceTimeAndTargets) {
  int first = drawn(plain());
  // Without the hold the second diagram would replace the first on the same panel, and there would
  // be no second window to move the focus to. The hold is taken off again below, so that the first
  // panel can become a target.
  Set_HoldGraph(first);
  int second = drawn(plain());
  ASSERT_NE(second, first) << "a held panel keeps its diagram";
  Reset_HoldGraph(first);

  // The two times differ on purpose: 1000 can only be read back if gaining the focus copied the
  // panel's own reference time over the 5.
  record(first)->reference_time = 1000.0;
  Property_SetActiveGraphReferenzTime(5.0);
  cvi_input_activate_panel(first);
  cvi_test_run_until_idle();
  EXPECT_EQ(Property_GetActiveGraphReferenzTime(), 1000.0);
  EXPECT_EQ(graph_state.icon_graphpanel[1], first) << "the replace target";
  EXPECT_EQ(graph_state.icon_graphpanel[2], 0);
  EXPECT_EQ(GetActiveGraphPanel(), first);
  const cvi::Ctrl *readout = cvi::find_ctrl(first, kGrFirstReadout);
  ASSERT_NE(readout, nullptr);
  EXPECT_TRUE(readout->extMouse);
  EXPECT_DOUBLE_EQ(readout->extPeriod, 0.3);

  // SetCtrlVal changes the control without running its callback. The targets are worked out from
  // the control's value when the panel gains the focus, so the activation has to follow.
  SetCtrlVal(second, kGrAddPlots, 1);
  cvi_input_activate_panel(second);
  cvi_test_run_until_idle();
  EXPECT_EQ(graph_state.icon_graphpanel[2], second) << "add-plots on: the add target";
  EXPECT_EQ(graph_state.icon_graphpanel[1], 0);

  SetCtrlVal(second, kGrAddPlots, 0);
  // Hold wins over being the replace target: the first panel, which took that role on its earlier
  // focus, now leaves both entries at 0.
  SetCtrlVal(first, kGrHold, 1);
  cvi_input_activate_panel(first);
  cvi_test_run_until_idle();
  EXPECT_EQ(graph_state.icon_graphpanel[1], 0) << "hold on: neither target";
  EXPECT_EQ(graph_state.icon_graphpanel[2], 0);
  EXPECT_EQ(Property_GetActiveGraphReferenzTime(), 1000.0);
  // The event is posted to the panel that had the focus. With both targets at 0 its reference time
  // is dropped, and -1 stands for having none.
  cvi_input_post_panel(first, EVENT_LOST_FOCUS, 0, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(Property_GetActiveGraphReferenzTime(), -1.0) << "lost focus with neither target";

  // Uses show() rather than drawn(), as only the choice of the panel is of interest. Both existing
  // panels are still open, so a new number means that neither was reused.
  int third = show(plain());
  EXPECT_GT(third, 0);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second) << "with neither target the next diagram opens a new panel";
}

TEST_F(PanelWindowTest, ResizeKeepsMinimumDatesAndComments) {
  int panel = drawn(plain());
  ASSERT_GT(panel, 0);
  // SetPanelSize takes the height first. 200 by 400 lies below both minimums, and the callback
  // must raise it to a height of 300 and a width of 550.
  SetPanelSize(panel, 200, 400);
  cvi_input_post_panel(panel, EVENT_PANEL_SIZE, 0, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(panel_attr(panel, ATTR_WIDTH), 550);
  EXPECT_EQ(panel_attr(panel, ATTR_HEIGHT), 300);

  // A comment whose lower left corner lies at the middle of the plot area.
  auto area = [&](int *left, int *top, int *width, int *height) {
    *left = attr(panel, kGrGraph, ATTR_LEFT) + attr(panel, kGrGraph, ATTR_PLOT_AREA_LEFT);
    *top = attr(panel, kGrGraph, ATTR_TOP) + attr(panel, kGrGraph, ATTR_PLOT_AREA_TOP);
    *width = attr(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH);
    *height = attr(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT);
  };
  const int comment = 29;  // the "INSERT" text of the panel file
  int left, top, width, height;
  area(&left, &top, &width, &height);
  SetCtrlAttribute(panel, comment, ATTR_VISIBLE, 1);
  SetCtrlAttribute(panel, comment, ATTR_LEFT, left + width / 2);
  // A control is placed by its top edge, so its own height is taken off to bring the lower edge to
  // the middle. That lower left corner is the point that must keep its place in the plot area.
  SetCtrlAttribute(panel, comment, ATTR_TOP, top + height / 2 - attr(panel, comment, ATTR_HEIGHT));

  // A zoom level in normalised units: the resize applies it again.
  graph_panelstruct *ps = record(panel);
  // The limits are stored by depth, so level 1 is entry 1 of the four arrays. The x range 300 to
  // 900 is the middle half of the curve's 0 to 1200.
  ps->zoom_depth = 1;
  ps->zoom_x_min[1] = 300;
  ps->zoom_x_max[1] = 900;
  ps->zoom_y_min[1] = 0.2;
  ps->zoom_y_max[1] = 0.8;
  SetPanelSize(panel, 700, 1100);
  cvi_input_post_panel(panel, EVENT_PANEL_SIZE, 0, 0);
  cvi_test_run_until_idle();
  const int graphLeft = attr(panel, kGrGraph, ATTR_LEFT), graphWidth = attr(panel, kGrGraph, ATTR_WIDTH);
  EXPECT_EQ(graphLeft, attr(panel, kGrFirstReadout, ATTR_LEFT) + attr(panel, kGrFirstReadout, ATTR_WIDTH) + 8);
  EXPECT_EQ(graphLeft + graphWidth, 1100 - 8) << "a margin of 8 on the right";
  EXPECT_LE(attr(panel, kGrGraph, ATTR_TOP) + attr(panel, kGrGraph, ATTR_HEIGHT), 700 - 8);

  // The two date fields stand either side of the graph's middle with 36 pixels between them for
  // the date mark. For a graph starting at column 200 the width is 1092 - 200 = 892 and the middle
  // 646, so the begin date ends at 628 and the end date starts at 664.
  const int middle = graphLeft + graphWidth / 2;
  EXPECT_EQ(attr(panel, kGrBeginDate, ATTR_LEFT) + attr(panel, kGrBeginDate, ATTR_WIDTH), middle - 18);
  EXPECT_EQ(attr(panel, kGrEndDate, ATTR_LEFT), middle + 18);
  for (int control : {static_cast<int>(kGrBeginDate), static_cast<int>(kGrEndDate), static_cast<int>(kGrDateMark)})
    EXPECT_EQ(attr(panel, control, ATTR_VISIBLE), 1) << control;

  int newLeft, newTop, newWidth, newHeight;
  area(&newLeft, &newTop, &newWidth, &newHeight);
  ASSERT_GT(newWidth, width) << "the plot area grew";
  // Halving whole pixels can lose half a pixel before and after the resize, hence the tolerance of
  // 1.
  EXPECT_NEAR(attr(panel, comment, ATTR_LEFT), newLeft + newWidth / 2, 1);
  EXPECT_NEAR(attr(panel, comment, ATTR_TOP) + attr(panel, comment, ATTR_HEIGHT), newTop + newHeight / 2, 1);
  // The right list and its colour fields end together, left of the buttons.
  const int listRight = attr(panel, kGrRightList, ATTR_LEFT) + attr(panel, kGrRightList, ATTR_WIDTH);
  // The colour fields of an axis are four controls with consecutive numbers, so + 3 is the last
  // one, the field that must end flush with the list.
  EXPECT_EQ(attr(panel, kGrFirstRightColour + 3, ATTR_LEFT) + attr(panel, kGrFirstRightColour + 3, ATTR_WIDTH), listRight);
  EXPECT_LE(listRight + 8, attr(panel, kGrMaximise, ATTR_LEFT));
  EXPECT_EQ(attr(panel, kGrLeftList, ATTR_LEFT), graphLeft);
  EXPECT_EQ(attr(panel, kGrFirstLeftColour, ATTR_LEFT), graphLeft);
  int mode = -1;
  double lo = 0, hi = 0;
  // Had the resize redrawn the full curve, the axis would run over its 0 to 1200 again. Reading
  // 300 to 900 shows that the current zoom level was applied once more.
  GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 300);
  EXPECT_DOUBLE_EQ(hi, 900);
  GetAxisScalingMode(panel, kGrGraph, VAL_LEFT_YAXIS, &mode, &lo, &hi);
  EXPECT_NEAR(lo, 0.2, 1e-9);
  EXPECT_NEAR(hi, 0.8, 1e-9);
}

TEST_F(PanelWindowTest, ClickOutsideTheGraphEndsPanAndDragZoom) {
  int panel = drawn(plain());
  // Panel events carry panel coordinates, row before column, so the points are built from the
  // graph's own corner: 50 pixels inside it, and 20 pixels left of its edge.
  const int graphLeft = attr(panel, kGrGraph, ATTR_LEFT), graphTop = attr(panel, kGrGraph, ATTR_TOP);
  struct Case {
    int y, x;
    bool ends;
  } cases[] = {{graphTop + 50, graphLeft + 50, false}, {graphTop + 50, graphLeft - 20, true}};
  for (const Case &c : cases) {
    m_PanGraphEnabled = 1;
    m_ZoomRectangleActive = 1;
    // The pointer is moved to the same point as the posted click, so that the event's coordinates
    // and the pointer position agree whichever of them is looked at.
    cvi_input_mouse_move(panel, c.y, c.x);
    cvi_input_post_panel(panel, EVENT_LEFT_CLICK, c.y, c.x);
    cvi_test_run_until_idle();
    EXPECT_EQ(m_PanGraphEnabled, c.ends ? 0 : 1) << c.x;
    EXPECT_EQ(m_ZoomRectangleActive, c.ends ? 0 : 1) << c.x;
  }
  // These switches are globals and outlive the panel. They are cleared so that a failed case
  // cannot leave a drag mode on for the next test.
  m_PanGraphEnabled = m_ZoomRectangleActive = 0;
}

TEST_F(PanelWindowTest, ShutClosesAndHidesTheToolPanelWithTheLastGraph) {
  int first = drawn(plain());
  // Holding the first panel forces a second one, so that closing can be checked both with another
  // graph left and with none.
  Set_HoldGraph(first);
  int second = drawn(plain());
  ASSERT_NE(first, second);
  ActivateGraphPanel(second);
  ASSERT_EQ(panel_attr(tools(), ATTR_VISIBLE), 1);

  graph_shut(second, 0, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(panel_attr(second, ATTR_VISIBLE), -1) << "discarded";
  EXPECT_EQ(GetActiveGraphPanel(), -1) << "the active graph went with its panel";
  EXPECT_EQ(panel_attr(tools(), ATTR_VISIBLE), 1) << "another graph panel is left";
  // With no active graph the tool panel stays up for the remaining window, but the buttons that
  // act on a graph are dimmed.
  EXPECT_EQ(attr(tools(), kToolZoomIn, ATTR_DIMMED), 1);
  EXPECT_EQ(attr(tools(), kToolTimeAbsolute, ATTR_DIMMED), 1);
  EXPECT_EQ(attr(tools(), kToolPointsOnly, ATTR_DIMMED), 1);

  // The tool panel hides when no graph panel is open and no replace target is set. The entry is
  // cleared by hand so that the second condition holds as well.
  graph_state.icon_graphpanel[1] = 0;
  graph_shut(first, 0, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(PanelCollection_ExistPanel("GRPANEL"), 0);
  EXPECT_EQ(panel_attr(tools(), ATTR_VISIBLE), 0) << "no graph panel and no replace target";
  // Closing a panel that is already gone must be harmless and report 0, since the handle of a
  // closed graph can still be held somewhere.
  EXPECT_EQ(graph_close(first), 0) << "a discarded panel";
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), 0);
}

TEST_F(PanelWindowTest, CloseBoxShutsThePanel) {
  int panel = drawn(plain());
  ActivateGraphPanel(panel);
  // Goes through the window's close box and the panel callback, where the test before calls
  // graph_shut directly. Both ways must end in the same state.
  cvi_input_close(panel);
  cvi_test_run_until_idle();
  EXPECT_EQ(panel_attr(panel, ATTR_VISIBLE), -1) << "discarded";
  EXPECT_EQ(PanelCollection_ExistPanel("GRPANEL"), 0);
  EXPECT_EQ(GetActiveGraphPanel(), -1);
}

// A new graph cascades from the one shown last only while that one is open:
// once a person has closed it, its handle names nothing, and the new graph
// must not read it.
TEST_F(PanelWindowTest, ANewGraphAfterTheLastOneClosedTouchesNoClosedPanel) {
  // The program's cascade of new graph panels, as the program registers it.
  ShellServices services = ShellServices_Get();
  // The registered set is fetched, changed in this one entry and registered again, so the other
  // services stay as they were.
  services.VersatzGraphPanel = VersatzGraphPanel;
  ShellServices_Register(services);
  const int first = drawn(plain());
  ASSERT_GT(first, 0);
  cvi_input_close(first);
  cvi_test_run_until_idle();
  ASSERT_EQ(PanelCollection_ExistPanel("GRPANEL"), 0) << "the close box closed the graph";
  EXPECT_GT(drawn(plain(), 1, "U L2"), 0);
  // A call on a discarded panel shows up as a line in the driver's log, so the log is searched
  // instead of relying on a crash.
  for (const std::string &line : cvi_test_log())
    EXPECT_EQ(line.find("does not exist"), std::string::npos) << line << " (the closed graph was panel " << first << ")";
}

// ---- Switches of the tool panel -------------------------------------------

TEST_F(PanelWindowTest, FlaggingMarkersFollowTheSwitchAndTheCurve) {
  graph_datastruct *d = tsh_diagram(series("one_flag.bin"));
  int panel = drawn(d);
  ActivateGraphPanel(panel);
  const graph_bufstruct &b = d->buffers[1];
  ASSERT_NE(b.flag_plots, nullptr);
  // flag_plots is a list of plot handles ended by 0. The first must not be 0, or the loop in
  // markers_visible would check nothing and pass.
  ASSERT_NE(b.flag_plots[0], 0);
  auto markers_visible = [&](bool expected, const char *what) {
    for (int k = 0; b.flag_plots[k]; k++) EXPECT_EQ(plot(panel, b.flag_plots[k])->visible, expected) << what << " " << k;
  };
  cvi_input_set_and_commit(tools(), kToolFlagging, 0);
  cvi_test_run_until_idle();
  markers_visible(false, "switch off");
  EXPECT_EQ(record(panel)->flagging_hidden, 1);
  cvi_input_set_and_commit(tools(), kToolFlagging, 1);
  cvi_test_run_until_idle();
  markers_visible(true, "switch on");
  EXPECT_EQ(record(panel)->flagging_hidden, 0);
  // The curve itself is hidden, and the switch, already on, is committed once more so that its
  // callback runs again. The markers must then follow the curve and not the switch alone.
  SetPlotAttribute(panel, kGrGraph, b.plot_handle, ATTR_TRACE_VISIBLE, 0);
  cvi_input_set_and_commit(tools(), kToolFlagging, 1);
  cvi_test_run_until_idle();
  markers_visible(false, "a hidden curve keeps its markers hidden");
}

TEST_F(PanelWindowTest, PointsOnlySwitchRestylesEveryPieceAndRestoresOwnStyles) {
  graph_datastruct *gap = tsh_diagram(series("gap.bin"));
  int panel = drawn(gap);
  Set_AddPlotsToGraph(panel);
  graph_datastruct *second = tsh_diagram(series("one_flag.bin"));
  ASSERT_EQ(drawn(second, 1, "U L2"), panel);
  DatenInGraphEintragen(panel, kGrGraph, record(panel));
  ActivateGraphPanel(panel);
  ASSERT_NE(gap->buffers[1].segment_plots, nullptr);
  // The gap cuts the curve into separate plots, and each has a handle in segment_plots. A restyle
  // that reached just the first piece would be caught by the second.
  ASSERT_NE(gap->buffers[1].segment_plots[1], 0) << "two pieces";
  // The handles are collected once and looked up after both switches, so the test also relies on
  // the restyle changing the existing plots and not replacing them.
  std::vector<int> curves;
  for (const graph_datastruct *d : {gap, second})
    for (int k = 0; d->buffers[1].segment_plots && d->buffers[1].segment_plots[k]; k++)
      curves.push_back(d->buffers[1].segment_plots[k]);

  cvi_input_set_and_commit(tools(), kToolPointsOnly, 1);
  cvi_test_run_until_idle();
  for (int handle : curves) {
    EXPECT_EQ(plot(panel, handle)->traceStyle, 2) << handle;
    EXPECT_EQ(plot(panel, handle)->pointStyle, 12) << handle;
  }
  cvi_input_set_and_commit(tools(), kToolPointsOnly, 0);
  cvi_test_run_until_idle();
  for (int handle : curves) {
    // The style is the one the level curve had before the switch, not a plain line: switching off
    // must go back to each diagram's own styles.
    EXPECT_EQ(plot(panel, handle)->traceStyle, VAL_THIN_STEP) << "a level curve is a step line again";
    EXPECT_EQ(plot(panel, handle)->pointStyle, VAL_NO_POINT) << handle;
  }
}

TEST_F(PanelWindowTest, TimeSwitchChangesAxisKindsAndLabels) {
  // The time counts seconds from 1900. Less 2208988800, the seconds up to 1970, it gives the Unix
  // time 1704067200. The absolute labels depend on it, so it is set before the diagrams are made.
  Property_SetActiveGraphReferenzTime(3913056000.0);  // 2024-01-01 00:00 UTC
  graph_datastruct *d = tsh_diagram(series("gap.bin"));
  int panel = drawn(d);
  Set_AddPlotsToGraph(panel);
  graph_datastruct *other = tsh_diagram(series("one_flag.bin"));
  ASSERT_EQ(drawn(other, 1, "U L2"), panel);
  ActivateGraphPanel(panel);
  auto labels = [&] {
    std::vector<std::string> out;
    int items = 0;
    GetNumAxisItems(panel, kGrGraph, VAL_XAXIS, &items);
    for (int k = 0; k < items; k++) {
      char text[64] = "";
      double at = 0;
      GetAxisItem(panel, kGrGraph, VAL_XAXIS, k, text, &at);
      out.push_back(text);
    }
    return out;
  };
  cvi_input_set_and_commit(tools(), kToolTimeAbsolute, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(record(panel)->time_absolute, 1);
  // The x axis is shared, so the switch must change both diagrams on the panel: kind 3 for clock
  // times, and 5 for times relative to the start when it is switched off below.
  for (const graph_datastruct *x : {d, other}) EXPECT_EQ(x->x_axis_kind, 3);
  std::vector<std::string> absolute = labels();
  // An empty list would let the loop over the labels pass without checking one.
  ASSERT_FALSE(absolute.empty());
  for (const std::string &t : absolute) EXPECT_NE(t.find(':'), std::string::npos) << "a clock time: " << t;

  cvi_input_set_and_commit(tools(), kToolTimeAbsolute, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(record(panel)->time_absolute, 0);
  for (const graph_datastruct *x : {d, other}) EXPECT_EQ(x->x_axis_kind, 5);
  std::vector<std::string> relative = labels();
  ASSERT_FALSE(relative.empty());
  for (const std::string &t : relative) EXPECT_EQ(t.find(':'), std::string::npos) << "a relative time: " << t;
  char caption[256] = "";
  GetCtrlAttribute(panel, kGrGraph, ATTR_XNAME, caption);
  // rfind with position 0 can match only at the very start, so this is a test for the prefix. The
  // text after the bracket is left open.
  EXPECT_EQ(std::string(caption).rfind("M5.204 [", 0), 0u) << "the caption names the relative unit: " << caption;
}

// ---- The y-axis lists ------------------------------------------------------

TEST_F(PanelWindowTest, RightAxisListChoosesDiagramCaptionAndColours) {
  int panel = drawn(plain());
  Set_AddPlotsToGraph(panel);
  graph_datastruct *right = curve_diagram({0, 600, 1200}, {5, 6, 7}, 3, 0);
  right->attr[0] = 1;  // a y scale of its own (a diagram of the left's group would label the left axis last)
  ASSERT_EQ(drawn(right, 1, "I L1"), panel);
  graph_panelstruct *ps = record(panel);
  // The title has 35 characters and the axis takes 30, so the caption ends inside the third word's
  // last letters and the unit is cut off as well.
  std::strcpy(right->y_title, "Spannung L1 gegen Neutralleiter [V]");

  // One line per diagram, its index as value.
  for (int list : {static_cast<int>(kGrLeftList), static_cast<int>(kGrRightList)}) {
    int count = 0, value = -1;
    GetNumListItems(panel, list, &count);
    EXPECT_EQ(count, 2) << list;
    GetValueFromIndex(panel, list, 1, &value);
    EXPECT_EQ(value, 1) << list;
  }
  SetCtrlIndex(panel, kGrRightList, 1);
  // The active axis is put on the left first, so that finding the right one afterwards is the work
  // of SetYaxisDataIndex. ATTR_YNAME reads the caption of the active y axis, so the caption check
  // depends on this too.
  SetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  ASSERT_EQ(SetYaxisDataIndex(panel, 2, 1, ps), 0);
  EXPECT_EQ(attr(panel, kGrGraph, ATTR_ACTIVE_YAXIS), VAL_RIGHT_YAXIS);
  char caption[256] = "";
  GetCtrlAttribute(panel, kGrGraph, ATTR_YNAME, caption);
  EXPECT_STREQ(caption, "Spannung L1 gegen Neutralleite") << "the first 30 characters";
  EXPECT_EQ(ps->right_diagram, 1);
  const int background = panel_attr(panel, ATTR_BACKCOLOR);
  // A colour field shows its curve's colour as background. This diagram has one curve, so the
  // first field is coloured and the other three take the panel's background and seem to vanish.
  EXPECT_EQ(attr(panel, kGrFirstRightColour, ATTR_TEXT_BGCOLOR), plot(panel, right->buffers[1].plot_handle)->color);
  // If the curve had the colour of the panel, a field left empty would look the same as a filled
  // one and the check above would prove nothing.
  EXPECT_NE(plot(panel, right->buffers[1].plot_handle)->color, background);
  for (int k = 1; k < 4; k++)
    EXPECT_EQ(attr(panel, kGrFirstRightColour + k, ATTR_TEXT_BGCOLOR), background) << "no curve " << k + 1;
  // The front diagram's curve comes first.
  EXPECT_EQ(front_to_back(panel).front(), right->buffers[1].plot_handle);

  std::strcpy(right->y_title, "DIGKanal 3");
  SetYaxisDataIndex(panel, 2, 0, ps);
  GetCtrlAttribute(panel, kGrGraph, ATTR_YNAME, caption);
  EXPECT_STREQ(caption, "") << "digital channels carry no caption";

  // The square plane keeps both lists on one diagram.
  ps->graph_kind = 101;
  SetCtrlIndex(panel, kGrLeftList, 1);
  // The lists start out different, and SetCtrlIndex runs no callback. The right list can therefore
  // only reach index 1 through the commit on the left list.
  SetCtrlIndex(panel, kGrRightList, 0);
  cvi_input_set_and_commit(panel, kGrLeftList, 1);
  cvi_test_run_until_idle();
  int index = -1;
  GetCtrlIndex(panel, kGrRightList, &index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ps->left_diagram, 1);
  EXPECT_EQ(ps->right_diagram, 1);
}

TEST_F(PanelWindowTest, PlotsPopupKeepsAtLeastOneCurveChecked) {
  // The callback needs nothing but a check list, so a bare panel stands in for the graph.
  int panel = NewPanel(0, "plots", 0, 0, 200, 200);
  int list = NewCtrl(panel, CTRL_CHECK_LIST, "", 0, 0);
  for (int k = 0; k < 3; k++) InsertListItem(panel, list, -1, "curve", k);
  InstallCtrlCallback(panel, list, popup_plots, nullptr);
  struct Case {
    std::vector<int> checked;
    std::vector<int> after;
  } cases[] = {{{}, {1, 0, 0}}, {{2}, {1, 0, 1}}, {{1, 2}, {0, 1, 1}}};
  for (const Case &c : cases) {
    // The checks left by the previous case are removed first, otherwise they would count towards
    // the next one.
    for (int k = 0; k < 3; k++) CheckListItem(panel, list, k, 0);
    for (int k : c.checked) CheckListItem(panel, list, k, 1);
    popup_plots(panel, list, EVENT_LEFT_CLICK, nullptr, 0, 0);
    for (int k = 0; k < 3; k++) {
      int on = -1;
      IsListItemChecked(panel, list, k, &on);
      EXPECT_EQ(on, c.after[k]) << c.checked.size() << " checked, item " << k;
    }
  }
  // This panel was made by the test and not through the graph functions, so the test discards it.
  DiscardPanel(panel);
}

// ---- Maximise, restore and the clipboard -----------------------------------

TEST_F(PanelWindowTest, MaximiseAndRestoreGiveBackTheGeometry) {
  int panel = drawn(plain());
  // Four different numbers (top 40, left 30, height 420, width 760), so that values mixed up while
  // saving or restoring show. The size lies above the minimum of 300 by 550, which would otherwise
  // change it.
  SetPanelPos(panel, 40, 30);
  SetPanelSize(panel, 420, 760);
  cvi_input_commit(panel, kGrMaximise);
  cvi_test_run_until_idle();
  int areaHeight = 0, areaWidth = 0;
  // Gives the size of the area in which child panels lie, which is what a maximised graph has to
  // fill from its corner 0, 0.
  GetChildPanelAttribute(ATTR_HEIGHT, &areaHeight);
  GetChildPanelAttribute(ATTR_WIDTH, &areaWidth);
  EXPECT_EQ(panel_attr(panel, ATTR_TOP), 0);
  EXPECT_EQ(panel_attr(panel, ATTR_LEFT), 0);
  EXPECT_EQ(panel_attr(panel, ATTR_HEIGHT), areaHeight);
  EXPECT_EQ(panel_attr(panel, ATTR_WIDTH), areaWidth);
  EXPECT_EQ(panel_attr(panel, ATTR_TITLEBAR_VISIBLE), 0);
  EXPECT_EQ(panel_attr(panel, ATTR_MOVABLE), 0);
  EXPECT_EQ(attr(panel, kGrMaximise, ATTR_VISIBLE), 0);
  EXPECT_EQ(attr(panel, kGrRestore, ATTR_VISIBLE), 1);
  int state = -1;
  PanelCollection_GetAttribute(panel, kPanelAttrMaxState, &state);
  // The collection keeps its own record of the state, 2 for maximised and 0 for normal, and it
  // must change together with the window.
  EXPECT_EQ(state, 2);

  cvi_input_commit(panel, kGrRestore);
  cvi_test_run_until_idle();
  EXPECT_EQ(panel_attr(panel, ATTR_TOP), 40);
  EXPECT_EQ(panel_attr(panel, ATTR_LEFT), 30);
  EXPECT_EQ(panel_attr(panel, ATTR_HEIGHT), 420);
  EXPECT_EQ(panel_attr(panel, ATTR_WIDTH), 760);
  EXPECT_EQ(panel_attr(panel, ATTR_TITLEBAR_VISIBLE), 1);
  EXPECT_EQ(panel_attr(panel, ATTR_SIZABLE), 1);
  EXPECT_EQ(attr(panel, kGrMaximise, ATTR_VISIBLE), 1);
  EXPECT_EQ(attr(panel, kGrRestore, ATTR_VISIBLE), 0);
  PanelCollection_GetAttribute(panel, kPanelAttrMaxState, &state);
  EXPECT_EQ(state, 0);
}

TEST_F(PanelWindowTest, ClipboardCopyCarriesTheCommentOnly) {
  int panel = drawn(plain());
  ActivateGraphPanel(panel);
  const int comment = 29;
  // 40 pixels inside the plot area on both axes, so that the comment lies over the graph and can
  // appear in the graph's picture.
  int left = attr(panel, kGrGraph, ATTR_LEFT) + attr(panel, kGrGraph, ATTR_PLOT_AREA_LEFT) + 40;
  int top = attr(panel, kGrGraph, ATTR_TOP) + attr(panel, kGrGraph, ATTR_PLOT_AREA_TOP) + 40;
  SetCtrlAttribute(panel, comment, ATTR_LEFT, left);
  SetCtrlAttribute(panel, comment, ATTR_TOP, top);
  SetCtrlVal(panel, comment, "Note");
  // The number of plots is kept to show that copying leaves nothing behind in the graph.
  const size_t plotsBefore = front_to_back(panel).size();

  int own = 0;
  // The graph's picture is taken before the copy and serves as the reference without the comment.
  ASSERT_EQ(GetCtrlDisplayBitmap(panel, kGrGraph, 0, &own), 0);
  cvi_input_commit(tools(), kToolClipboard);
  cvi_test_run_until_idle();
  int copied = 0, available = 0;
  ASSERT_EQ(ClipboardGetBitmap(&copied, &available), 0);
  ASSERT_EQ(available, 1);
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  GetBitmapInfo(own, &w1, &h1);
  GetBitmapInfo(copied, &w2, &h2);
  // The sizes must agree before the pixels are read: both buffers are sized from the first bitmap
  // and compared at the same index.
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  std::vector<unsigned> a(static_cast<size_t>(w1) * h1), b(a.size());
  GetBitmapPixels(own, a.data(), static_cast<int>(a.size()));
  GetBitmapPixels(copied, b.data(), static_cast<int>(b.size()));
  // The comment's rectangle in graph coordinates.
  const int gl = left - attr(panel, kGrGraph, ATTR_LEFT), gt = top - attr(panel, kGrGraph, ATTR_TOP);
  const int cw = attr(panel, comment, ATTR_WIDTH), ch = attr(panel, comment, ATTR_HEIGHT);
  int differing = 0, outside = 0;
  for (int y = 0; y < h1; y++)
    for (int x = 0; x < w1; x++) {
      // Pixels lie row after row, so row 2, column 5 of a picture 400 wide is entry 805.
      if (a[static_cast<size_t>(y) * w1 + x] == b[static_cast<size_t>(y) * w1 + x]) continue;
      differing++;
      // The right and lower edges are exclusive: a comment at column 100 that is 60 wide covers
      // columns 100 to 159.
      if (x < gl || x >= gl + cw || y < gt || y >= gt + ch) outside++;
    }
  EXPECT_GT(differing, 0) << "the comment is drawn in";
  EXPECT_EQ(outside, 0) << "nothing else differs";
  EXPECT_EQ(front_to_back(panel).size(), plotsBefore) << "the comment is no plot afterwards";
  // Both bitmaps belong to the test once fetched, the one from the clipboard included, and are
  // released here.
  DiscardBitmap(own);
  DiscardBitmap(copied);
}

}  // namespace
