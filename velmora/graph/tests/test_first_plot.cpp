// First plot calls, the leading interval of step curves, the search for a
// diagram that shows a curve, and the online trigger display's choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_first_plot.h"
#include "shell/vlm695.h"

namespace {

// Each diagram is built with the same sizes, so a test varies only the name and the file type
// kind. The caller owns the result and has to release it with graph_free_diagram.
graph_datastruct *diagram_named(const char *name, int fileTypeKind = 1) {
  graph_datastruct *d = constructor_graph_datastruct(1, 4, 4, 0, nullptr, fileTypeKind);
  // The bound is the size of the name field itself: a longer name would be cut, but still
  // terminated.
  std::snprintf(d->name, sizeof d->name, "%s", name);
  return d;
}

TEST(FirstPlotCall, RecordsTheCallAndMeasuresTheCurve) {
  graph_datastruct *d = diagram_named("U");
  float y[3] = {2.5f, -1.0f, 4.0f};
  double x[3] = {0, 1, 2};
  // A global switch that other tests would see as well, so it is set back to 0 right after the one
  // call that needs it.
  g_CosPhiSkalierung = 1;
  MyPlotXYFirstCall(7, 36, d, 2, x, y, nullptr, 3, 4, 3, 6, 24, 0, 1, 0xFF0000, 2);
  g_CosPhiSkalierung = 0;
  const graph_plotrecord &r = d->plot_styles[2];
  EXPECT_EQ(r.diagram, d);
  EXPECT_EQ(r.panel, 7);
  EXPECT_EQ(r.points, 3);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.trace_style, 6);
  EXPECT_EQ(r.colour, 0xFF0000);
  EXPECT_EQ(r.line_width, 2);
  EXPECT_EQ(d->y_scaling_mode, 1);
  EXPECT_EQ(d->y_folded, 1);
  // The curve index 2 selects the slot in plot_styles, buf_min and buf_max alike. The extremes sit
  // at the second and third value, so taking the first value for either would show up here.
  EXPECT_DOUBLE_EQ(d->buf_min[2], -1.0);
  EXPECT_DOUBLE_EQ(d->buf_max[2], 4.0);
  EXPECT_EQ(d->plot_styles[1].diagram, nullptr);
  graph_free_diagram(d);
}

TEST(LeadingInterval, OneIntervalBeforeInPlaceOrCopied) {
  struct Case {
    const char *name;
    // Seconds by which the added point precedes the first one. "PltX" expects the same day as "Pst
    // L1", so beginning with "Plt" is not enough for the two hours.
    double before;
  } cases[] = {{"Plt L1", 7200}, {"IPlt L2", 7200}, {"Pst L1", 86400}, {"PltX", 86400}};
  for (const Case &c : cases) {
    graph_datastruct *d = diagram_named(c.name);
    // Index 0 is a spare element and the curve handed over starts at index 1. That lets the call
    // put its point in front without moving data: for "Plt L1" ox[0] becomes 100000 - 7200 =
    // 92800, and oy[0] repeats the first value, 1.5.
    double xs[4] = {0, 100000, 200000, 300000}, ys[4] = {0, 1.5, 2.5, 3.5};
    double *ox = nullptr, *oy = nullptr;
    EXPECT_EQ(AddLeadingDummyIntevalToPlot(1, d, xs + 1, 0, ys + 1, 0, 3, &ox, &oy, 1), 4);
    EXPECT_EQ(ox, xs);
    EXPECT_DOUBLE_EQ(ox[0], 100000 - c.before) << c.name;
    EXPECT_DOUBLE_EQ(oy[0], 1.5);
    // These blocks hold exactly three values with no room in front, so four points need new
    // memory. Only the returned cx and cy are freed below.
    auto *hx = static_cast<double *>(std::malloc(3 * sizeof(double)));
    auto *hy = static_cast<double *>(std::malloc(3 * sizeof(double)));
    std::memcpy(hx, xs + 1, 3 * sizeof(double));
    std::memcpy(hy, ys + 1, 3 * sizeof(double));
    double *cx = nullptr, *cy = nullptr;
    EXPECT_EQ(AddLeadingDummyIntevalToPlot(1, d, hx, 1, hy, 1, 3, &cx, &cy, 0), 4);
    for (int i = 0; i < 4; i++) {
      EXPECT_DOUBLE_EQ(cx[i], ox[i]) << c.name << " " << i;
      EXPECT_DOUBLE_EQ(cy[i], oy[i]);
    }
    std::free(cx);
    std::free(cy);
    graph_free_diagram(d);
  }
}

TEST(CurveCheck, NamesTimeSpansAndHarmonics) {
  graph_panelstruct *ps = static_cast<graph_panelstruct *>(std::calloc(1, sizeof(graph_panelstruct)));
  ps->diagrams[0] = diagram_named("IL1");
  ps->diagrams[1] = diagram_named("UL1");
  ps->diagram_count = 2;
  for (int n = 0; n < 2; n++) {
    ps->diagrams[n]->start_time = 100;
    ps->diagrams[n]->end_time = 200;
  }
  graph_datastruct *u = diagram_named("U");
  u->start_time = 300;
  u->end_time = 400;
  // "U" is found as "UL1" at index 1, while "IL1" does not match. The spans 300 to 400 and 100 to
  // 200 differ: a last argument of 1 accepts that, 0 does not.
  EXPECT_EQ(check_curve_exist(2, ps, u, 1), 1);
  EXPECT_EQ(check_curve_exist(2, ps, u, 0), -1);
  EXPECT_EQ(check_curve_exist(1, ps, u, 1), -1);
  u->start_time = 100;
  u->end_time = 200;
  EXPECT_EQ(check_curve_exist(2, ps, u, 0), 1);
  set_nrharmonic(u, 5);
  EXPECT_EQ(u->harmonic_number, 5);
  // Times and name fit by now, so the harmonic number alone turns the match into -1.
  EXPECT_EQ(check_curve_exist(2, ps, u, 1), -1);
  // A stored name may be longer than the one looked for, but not shorter: "UL12" does not find
  // "UL1".
  graph_datastruct *longer = diagram_named("UL12");
  EXPECT_EQ(check_curve_exist(2, ps, longer, 1), -1);
  graph_datastruct *otherKind = diagram_named("UL1", 3);
  EXPECT_EQ(check_curve_exist(2, ps, otherKind, 1), -1);
  for (graph_datastruct *d : {ps->diagrams[0], ps->diagrams[1], u, longer, otherKind}) graph_free_diagram(d);
  std::free(ps);
}

TEST(OnlineTriggerCount, ResetChooseAndClose) {
  cvi_test_reset();
  reset_online_trg_count_buffer();
  double time = 0;
  // The start values differ from the expected ones, so the getter must really write all three.
  int count = 0, chosen = 9;
  get_online_trg_count_buffer(&time, &count, &chosen);
  EXPECT_EQ(time, -1.0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(chosen, 0);

  // Registered before the first LoadPanel, which binds the callbacks named in the panel file.
  const CviCallbackEntry callbacks[] = {CVI_CTRL_CALLBACK(points_ok), CVI_CTRL_CALLBACK(shut_ponits)};
  cvi_register_callbacks(callbacks, 2);
  int popup = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/graph_d.uir"), 7);
  ASSERT_GT(popup, 0);
  SetCtrlVal(popup, kTrgPopupTime, 0.02);
  SetCtrlVal(popup, kTrgPopupCount, 512);
  cvi_input_commit(popup, 3);  // close: nothing chosen
  // The commit is handled while the events run, so the result may be read only after this.
  cvi_test_run_until_idle();
  get_online_trg_count_buffer(&time, &count, &chosen);
  EXPECT_EQ(chosen, 0);
  popup = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/graph_d.uir"), 7);
  SetCtrlVal(popup, kTrgPopupTime, 0.02);
  SetCtrlVal(popup, kTrgPopupCount, 512);
  cvi_input_commit(popup, 2);
  cvi_test_run_until_idle();
  get_online_trg_count_buffer(&time, &count, &chosen);
  EXPECT_DOUBLE_EQ(time, 0.02);
  EXPECT_EQ(count, 512);
  EXPECT_EQ(chosen, 1);
  int visible = 1;
  // A negative return is CVI's error code, here for a panel handle that no longer exists.
  EXPECT_LT(GetPanelAttribute(popup, ATTR_VISIBLE, &visible), 0) << "the popup is gone";
}

}  // namespace
