// Where graph_control puts a diagram: new, replaced, added and online
// panels, the hold button, the 100-diagram limit, colours, titles and
// units, and the phasor plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <string>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_redraw.h"
#include "graph_control_fixture.h"
#include "shell/shell_services.h"
#include "shell/tests/service_doubles.h"

namespace {

using TargetsTest = GraphControlTest;

int ctrl_int(int panel, int control) {
  int v = -1;
  GetCtrlVal(panel, control, &v);
  return v;
}

// Names have to differ within a panel: a diagram whose name is already there replaces the old one
// instead of being added.
std::string numbered(const char *prefix, int n) { return std::string(prefix) + std::to_string(n); }

TEST_F(TargetsTest, NewPanelThenReplacedContent) {
  graph_datastruct *first = curve_diagram({0, 600}, {1, 2}, 3, 0);
  int panel = show(first);
  ASSERT_GT(panel, 0);
  // Slot 1 names the panel whose content the next graph replaces, slot 2 the panel that diagrams
  // are added to, slot 3 the online panel and slot 0 the tool panel.
  EXPECT_EQ(graph_state.icon_graphpanel[1], panel);
  char name[64] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
  EXPECT_STREQ(name, "GRPANEL");
  const int firstSerial = first->serial;
  EXPECT_GT(firstSerial, 0);
  graph_datastruct *second = curve_diagram({0, 600}, {3, 4}, 3, 0);
  ASSERT_EQ(show(second, 0, "I L1"), panel);
  graph_panelstruct *ps = record(panel);
  EXPECT_EQ(ps->diagram_count, 1);
  EXPECT_EQ(ps->diagrams[0], second);
  EXPECT_GT(second->serial, firstSerial);
  EXPECT_EQ(cvi_test_find_panel("GRPANEL"), panel) << "no second panel";
}

TEST_F(TargetsTest, AddedDiagramsAndCompatibility) {
  graph_datastruct *a = curve_diagram({0, 600}, {1, 2}, 3, 0);
  int panel = show(a, 0, "U L1", 1, 0, 3600);
  Set_AddPlotsToGraph(panel);
  EXPECT_EQ(graph_state.icon_graphpanel[2], panel);
  graph_datastruct *b = curve_diagram({0, 600}, {1, 2}, 3, 0);
  // Slot 2 is set, so this diagram joins the first. The spans 0 to 3600 and 1800 to 7200 merge to
  // 0 to 7200, and the new diagram, index 1, takes the right y axis.
  ASSERT_EQ(show(b, 0, "U L2", 1, 1800, 7200), panel) << "an xt diagram of another span is added";
  graph_panelstruct *ps = record(panel);
  ASSERT_EQ(ps->diagram_count, 2);
  EXPECT_EQ(ps->diagrams[1], b);
  EXPECT_EQ(ps->right_diagram, 1);
  int axis = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_ACTIVE_YAXIS, &axis);
  EXPECT_EQ(axis, VAL_RIGHT_YAXIS);
  EXPECT_EQ(ps->start_time, 0);
  EXPECT_EQ(ps->end_time, 7200);

  // A probability diagram (preparation 5) of another span does not join:
  // the add-plots button goes off and the panel shows it alone.
  graph_datastruct *p = curve_diagram({0, 1}, {1, 2}, 3, 5, 5);
  ASSERT_EQ(show(p, 0, "P U", 1, 100, 200), panel);
  EXPECT_EQ(ctrl_int(panel, kGrAddPlots), 0);
  EXPECT_EQ(graph_state.icon_graphpanel[2], 0);
  ps = record(panel);
  EXPECT_EQ(ps->diagram_count, 1);
  EXPECT_EQ(ps->diagrams[0], p);
  // With -1 the call serves as a query of the button's state: 1 means locked, 0 means usable.
  EXPECT_EQ(GraphPanel_OnOFF_Control_GRPANEL_ADD(panel, kGrAddPlots, -1), 1) << "probability diagrams lock it";
}

TEST_F(TargetsTest, HoldKeepsThePanelAndTheDiagramIsKeptUntilTheNextCall) {
  graph_datastruct *a = curve_diagram({0, 600}, {1, 2}, 3, 0);
  int panel = show(a);
  Set_HoldGraph(panel);
  EXPECT_EQ(graph_state.icon_graphpanel[1], 0);
  graph_datastruct *held = curve_diagram({0, 600}, {1, 2}, 3, 0);
  // The target panel is held, so the diagram is not entered: its empty name and start time of 0
  // stay, though "other" and 5 were passed. The result is still the panel's positive handle, so
  // the return value alone does not tell whether the diagram is shown.
  ASSERT_EQ(show(held, panel, "other", 1, 5, 6), panel);
  // Untouched and still readable by the caller.
  EXPECT_EQ(held->start_time, 0);
  EXPECT_STREQ(held->name, "");
  EXPECT_EQ(record(panel)->diagrams[0], a);
  // The next graph opens a new panel; the held diagram is freed then.
  graph_datastruct *next = curve_diagram({0, 600}, {1, 2}, 3, 0);
  // The hold emptied slot 1, so target 0 finds no panel to replace and a new one opens.
  int other = show(next);
  EXPECT_GT(other, 0);
  EXPECT_NE(other, panel);
}

TEST_F(TargetsTest, HundredDiagramsThenRefusal) {
  graph_datastruct *first = curve_diagram({0, 600}, {1, 2}, 3, 0);
  int panel = show(first, 0, "U 0");
  Set_AddPlotsToGraph(panel);
  for (int n = 1; n < 99; n++) ASSERT_EQ(show(curve_diagram({0, 600}, {1, 2}, 3, 0), 0, numbered("U ", n).c_str()), panel);
  EXPECT_EQ(GraphPanel_OnOFF_Control_GRPANEL_ADD(panel, kGrAddPlots, -1), 0);
  cvi_test_clear_popups();
  ASSERT_EQ(show(curve_diagram({0, 600}, {1, 2}, 3, 0), 0, "U 99"), panel) << "the 100th is accepted";
  EXPECT_EQ(record(panel)->diagram_count, 100);
  std::vector<std::string> titles = popup_titles();
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "M5.003");
  EXPECT_EQ(cvi_test_popups()[0].message, "M5.004");
  EXPECT_EQ(GraphPanel_OnOFF_Control_GRPANEL_ADD(panel, kGrAddPlots, -1), 1);
  EXPECT_EQ(ctrl_int(panel, kGrAddPlots), 0);
  graph_datastruct *refused = curve_diagram({0, 600}, {1, 2}, 3, 0);
  // A refusal is the negated panel handle, so a caller must test the sign and not just for
  // nonzero. The diagram was not taken over and the count stays at 100.
  EXPECT_EQ(show(refused, 0, "U 100"), -panel);
  EXPECT_EQ(record(panel)->diagram_count, 100);
  EXPECT_EQ(refused->buffer_count, 2) << "still the caller's to read";
}

TEST_F(TargetsTest, EventDiagramsAreNeverRefused) {
  // Types 4 and 14 pass the limit of 100 that stops type 3: one diagram plus 102 from the loop
  // give 103, and each call returns the panel itself, not its negative.
  for (int kind : {4, 14}) {
    int panel = show(curve_diagram({0, 1}, {1, 2}, kind, 2), 0, "E 0", 2, 10, 20);
    Set_AddPlotsToGraph(panel);
    for (int n = 1; n < 103; n++)
      ASSERT_EQ(show(curve_diagram({0, 1}, {1, 2}, kind, 2), 0, numbered("E ", n).c_str(), 2, 10, 20), panel) << n;
    EXPECT_EQ(record(panel)->diagram_count, 103);
    // Add mode ends and the panel is then held, so the first diagram of the next type opens a
    // panel of its own.
    Reset_AddPlotsToGraph(panel);
    Set_HoldGraph(panel);
  }
}

TEST_F(TargetsTest, OnlineTargetTakesEveryPreparationUpToTheLimit) {
  int online = LoadPanel(0, "graph_d.uir", kGraphUirGraphPanel);
  ASSERT_GT(online, 0);
  graph_datastruct *first = curve_diagram({0, 600}, {1, 2}, 3, 0);
  // Naming the online panel as target enters it in slot 3, and later calls with that target append
  // without Set_AddPlotsToGraph. Preparation 7 joins preparation 0 here.
  ASSERT_EQ(show(first, online, "U 0"), online);
  EXPECT_EQ(graph_state.icon_graphpanel[3], online);
  ASSERT_EQ(show(curve_diagram({0, 600}, {1, 2}, 3, 0), online, "U 1"), online);
  graph_datastruct *otherKind = curve_diagram({0, 600}, {1, 2}, 3, 7);
  ASSERT_EQ(show(otherKind, online, "U 2"), online);
  graph_panelstruct *ps = record(online);
  ASSERT_EQ(ps->diagram_count, 3);
  EXPECT_EQ(ps->diagrams[2], otherKind) << "entered, not an orphan plot";
  for (int n = 3; n < 100; n++)
    ASSERT_EQ(show(curve_diagram({0, 600}, {1, 2}, 3, 0), online, numbered("U ", n).c_str()), online) << n;
  EXPECT_EQ(record(online)->diagram_count, 100);
  std::vector<std::string> titles = popup_titles();
  // Searched for rather than counted, as the list may hold other popups too. The online limit
  // announces itself with M5.001, not with the M5.003 of an ordinary panel.
  EXPECT_NE(std::find(titles.begin(), titles.end(), "M5.001"), titles.end());
  EXPECT_EQ(show(curve_diagram({0, 600}, {1, 2}, 3, 0), online, "U 100"), -online);
  EXPECT_EQ(record(online)->diagram_count, 100);
  Reset_OnlineAddPlotsToGraph();
  EXPECT_EQ(graph_state.icon_graphpanel[3], 0);
}

TEST_F(TargetsTest, ColoursCycleAndReplacedCurvesKeepTheirs) {
  int panel = show(curve_diagram({0, 600}, {1, 2}, 3, 0), 0, "U 0");
  Set_AddPlotsToGraph(panel);
  // With the first, 21 diagrams meet a table of 20 colours: index 19 gets the last entry,
  // 0xFF00FF, and index 20 wraps to entry 0.
  for (int n = 1; n <= 20; n++) show(curve_diagram({0, 600}, {1, 2}, 3, 0), 0, numbered("U ", n).c_str());
  graph_panelstruct *ps = record(panel);
  const int expected[] = {0x0000FF, 0xFF0000, 0x00E000, 0xE0E000, 0xFF00FF};
  for (int n = 0; n < 5; n++) EXPECT_EQ(ps->diagrams[n]->plot_styles[1].colour, expected[n]) << n;
  EXPECT_EQ(ps->diagrams[19]->plot_styles[1].colour, 0xFF00FF);
  EXPECT_EQ(ps->diagrams[20]->plot_styles[1].colour, 0x0000FF) << "the 21st curve starts again";

  // Drawing comes first, since the plot handle below must name a live plot. Colour and width are
  // then changed on the plot and not in plot_styles, so the replacement "U 3" has to take them
  // from the plot it displaces.
  DatenInGraphEintragen(panel, kGrGraph, ps);
  const int old = ps->diagrams[3]->buffers[1].plot_handle;
  SetPlotAttribute(panel, kGrGraph, old, ATTR_TRACE_COLOR, 0x123456);
  SetPlotAttribute(panel, kGrGraph, old, ATTR_PLOT_LINE_WIDTH, 3);
  graph_datastruct *again = curve_diagram({0, 600}, {5, 6}, 3, 0);
  ASSERT_EQ(show(again, 0, "U 3"), panel);
  EXPECT_EQ(ps->diagrams[3], again);
  EXPECT_EQ(ps->diagram_count, 21);
  EXPECT_EQ(again->plot_styles[1].colour, 0x123456);
  EXPECT_EQ(again->plot_styles[1].line_width, 3);
}

TEST_F(TargetsTest, TitlesAndUnits) {
  graph_datastruct *d = curve_diagram({0, 600}, {1, 2}, 3, 0);
  // The title prefix is the part of this path after the last backslash, and a unit is the text in
  // brackets, so "I [A]" gives "A".
  SetGraphDatastrAttribute(d, 103, "C:\\data\\site\\week.tsh");
  int panel = graph_control("U L1", d, 0, 1, "Voltage", "I [A]", "U [V]", 1, 0, 0, 600);
  EXPECT_STREQ(d->title, "week.tsh - Voltage");
  EXPECT_STREQ(d->x_unit, "A");
  EXPECT_STREQ(d->y_unit, "V");
  char title[256] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "week.tsh - Voltage");

  graph_datastruct *rto = curve_diagram({0, 600}, {1, 2}, 12, 0);
  SetGraphDatastrAttribute(rto, 103, "C:\\data\\week.rto");
  // With type 12 and an .rto path the prefix is M5.103, not week.rto. The unit is cut to nine
  // characters, and "t" without brackets yields an empty unit.
  graph_control("U L1", rto, 0, 1, "Voltage", "t", "[VeryLongUnitText]", 1, 0, 0, 600);
  EXPECT_STREQ(rto->title, "M5.103 - Voltage");
  EXPECT_STREQ(rto->y_unit, "VeryLongU");
  EXPECT_STREQ(rto->x_unit, "");

  graph_datastruct *plain = curve_diagram({0, 600}, {1, 2}, 3, 0);
  const std::string longTitle(120, 'x');
  // Both texts are shortened without an error: the title from 120 characters to 79, the name to
  // 25. With no stored path the title gets no prefix.
  graph_control("A name longer than twenty-five", plain, 0, 1, longTitle.c_str(), "", "", 1, 0, 0, 600);
  EXPECT_EQ(std::string(plain->title), longTitle.substr(0, 79));
  EXPECT_STREQ(plain->name, "A name longer than twenty");
}

TEST_F(TargetsTest, PhasorTipAtItsAngle) {
  const double angle = M_PI / 6;
  // The last pair is the phasor, length 230 at 30 degrees, which puts the tip at about (199.2,
  // 115) before scaling.
  graph_datastruct *d = curve_diagram({0, 0, 0, 230}, {0, 0, 0, angle}, 1, 0, 9);
  int panel = show(d, 0, "U1 phasor", 101);
  graph_panelstruct *ps = record(panel);
  DatenInGraphEintragen(panel, kGrGraph, ps);
  EXPECT_EQ(ps->stored_time, 0) << "the first phasor's time";
  const graph_bufstruct &b = d->buffers[1];
  const cvi::Plot *tip = plot(panel, b.tip_plot);
  ASSERT_NE(tip, nullptr);
  const double x = 230 * std::cos(angle), y = 230 * std::sin(angle);
  // The x coordinate goes through the y map as well, so lengths scale alike in both directions and
  // the angle is kept.
  EXPECT_NEAR(tip->x[0], d->y_scale_factor * x + d->y_scale_offset, 1e-9);
  EXPECT_NEAR(tip->y[0], d->y_scale_factor * y + d->y_scale_offset, 1e-9);
  EXPECT_EQ(tip->pointStyle, 2);
  const cvi::Plot *pointer = plot(panel, b.plot_handle);
  ASSERT_NE(pointer, nullptr);
  EXPECT_NEAR(pointer->x.back(), tip->x[0], 1e-12);
  EXPECT_EQ(tip->color, pointer->color);
  // The plane is symmetric about the origin.
  EXPECT_EQ(d->x_data_min, -230);
  EXPECT_EQ(d->x_data_max, 230);
  EXPECT_DOUBLE_EQ(d->y_range_min, -d->y_range_max);
}

}  // namespace

namespace {

TEST_F(TargetsTest, TheShellAsksTheGraphDisplayForItsToolPanel) {
  ShellServices withGraph = ShellServices_Get();
  withGraph.icon_graphpanel = GraphToolPanel_Handle;
  ShellServices_Register(withGraph);
  EXPECT_EQ(services::icon_graphpanel(), 0);
  show(curve_diagram({0, 600}, {1, 2}, 3, 0));
  const int tools = graph_state.icon_graphpanel[0];
  ASSERT_GT(tools, 0);
  EXPECT_EQ(services::icon_graphpanel(), tools);
  char title[64] = "";
  GetPanelAttribute(tools, ATTR_CONSTANT_NAME, title);
  EXPECT_STREQ(title, "GRAPHICON");
  // The registered table outlives the test, so the doubles are put back.
  ServiceDoubles_Reset();
}

}  // namespace

namespace {

TEST_F(TargetsTest, TraceStylesByNameKindAndGraph) {
  // Step is the ordinary style. A name with max or min, file type 7 or x0id 9 turns it into a
  // line, while graph kind 2 or file types 4 and 15 give unconnected points. Each line or scatter
  // row departs from the first row in one field.
  struct Case {
    const char *name;
    int fileTypeKind, graphKind, x0id, trace;
  } cases[] = {
      {"U L1", 3, 1, 0, VAL_THIN_STEP},      {"Pst L1", 1, 1, 17, VAL_THIN_STEP},
      {"UMax L1", 3, 1, 0, VAL_THIN_LINE},   {"2INMax L2", 3, 1, 0, VAL_THIN_LINE},
      {"max U", 3, 1, 0, VAL_THIN_LINE},     {"U max L1", 3, 1, 0, VAL_THIN_LINE},
      {"U min L1", 3, 1, 0, VAL_THIN_LINE},  {"U L1", 7, 1, 0, VAL_THIN_LINE},
      {"U L1", 3, 1, 9, VAL_THIN_LINE},      {"U L1", 3, 2, 0, VAL_SCATTER},
      {"U L1", 4, 1, 0, VAL_SCATTER},        {"U L1", 15, 1, 0, VAL_SCATTER},
  };
  for (const Case &c : cases) {
    graph_datastruct *d = curve_diagram({0, 600}, {1, 2}, c.fileTypeKind, 0, c.x0id);
    ASSERT_GT(show(d, 0, c.name, c.graphKind), 0);
    EXPECT_EQ(d->plot_styles[1].trace_style, c.trace) << c.name << " kind " << c.fileTypeKind;
    EXPECT_EQ(d->plot_styles[1].point_style, c.trace == VAL_SCATTER ? VAL_SOLID_CIRCLE : VAL_NO_POINT) << c.name;
  }
}

TEST_F(TargetsTest, MinimumMeanAndMaximumBarsSideBySide) {
  // Last index 3 gives four buffers: the shared x values in buffer 0, then minimum, mean and
  // maximum. Their arrays come from calloc because the diagram takes ownership.
  graph_datastruct *d = constructor_graph_datastruct(3, 1, 4, 3, nullptr, 3);
  auto *x = static_cast<int32_t *>(std::calloc(3, sizeof(int32_t)));
  for (int i = 0; i < 3; i++) x[i] = i + 1;
  constructor_graph_bufstruct(d, 0, 14, 3, 4, x, 1, 0, 0, 0, 0, "h", "");
  for (int c = 1; c <= 3; c++) {
    auto *v = static_cast<double *>(std::calloc(3, sizeof(double)));
    for (int i = 0; i < 3; i++) v[i] = 10.0 * c + i;
    constructor_graph_bufstruct(d, c, 14, 3, 8, v, 4, 0, 0, 0, 0, "U", "V");
  }
  int panel = show(d, 0, "U harmonics", 100);
  ASSERT_GT(panel, 0);
  const graph_plotrecord &left = d->plot_styles[1], &mid = d->plot_styles[2], &right = d->plot_styles[3];
  EXPECT_EQ(left.x_type, VAL_FLOAT);
  EXPECT_EQ(mid.x_type, VAL_INTEGER);
  // The mean bars stay on the whole numbers and use buffer 0's array itself. The outer bars get
  // float positions shifted by 0.13: order 1 less 0.13 is 0.87, order 3 plus 0.13 is 3.13.
  EXPECT_EQ(mid.x, x);
  EXPECT_FLOAT_EQ(static_cast<float *>(left.x)[0], 0.87f);
  EXPECT_FLOAT_EQ(static_cast<float *>(right.x)[2], 3.13f);
  EXPECT_EQ(left.trace_style, VAL_VERTICAL_BAR);
  EXPECT_EQ(right.point_style, VAL_SOLID_DIAMOND);
  EXPECT_EQ(left.status, nullptr);
  // Bars of three widths: the x range leaves 0.75 on each side.
  EXPECT_FLOAT_EQ(static_cast<float>(d->x_data_min), 0.87f - 0.75f);
  EXPECT_FLOAT_EQ(static_cast<float>(d->x_data_max), 3.13f + 0.75f);
  EXPECT_EQ(d->y_scale_offset, 0);
  EXPECT_EQ(GraphPanel_OnOFF_Control_GRPANEL_ADD(panel, kGrAddPlots, -1), 1) << "an RMS bar diagram locks adding";
}

}  // namespace

namespace {

TEST_F(TargetsTest, TheUserSwitchesAddPlotsAndHold) {
  int panel = show(curve_diagram({0, 600}, {1, 2}, 3, 0));
  cvi_input_set_and_commit(panel, kGrAddPlots, 1);
  // The commit takes effect through the event loop, so the slots are read only once it is idle.
  cvi_test_run_until_idle();
  EXPECT_EQ(graph_state.icon_graphpanel[2], panel);
  EXPECT_EQ(graph_state.icon_graphpanel[1], 0);
  // Holding ends add mode too: slot 2 empties and the add button goes off. Releasing the hold
  // makes the panel the replace target in slot 1 again.
  cvi_input_set_and_commit(panel, kGrHold, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(graph_state.icon_graphpanel[2], 0);
  EXPECT_EQ(ctrl_int(panel, kGrAddPlots), 0);
  cvi_input_set_and_commit(panel, kGrHold, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(graph_state.icon_graphpanel[1], panel);
}

}  // namespace
