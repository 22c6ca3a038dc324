// The time offset of own time stamps, the begin and end dates of the
// visible range (against Python's datetime in GMT) and the check of equal
// time scaling.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "cvi_draw.h"
#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "graph/graph_control.h"
#include "graph/graph_dates.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_time_base.h"
#include "graph_panel_fixture.h"
#include "shell/custom_memory.h"
#include "shell/program_type.h"

namespace {

// Seconds since 1900-01-01, the time base of CVI: 2208988800 up to 1970 and 1704067200 from there
// to 2024 make 3913056000. The 600 adds the ten minutes.
const double kStart = 3913056000.0 + 600;  // 2024-01-01 00:10:00 UTC

// A panel record of its own, freed with the diagrams it holds.
struct Record {
  graph_panelstruct *ps = static_cast<graph_panelstruct *>(callocmy(1, sizeof(graph_panelstruct)));
  // Walks all slots and not just the first diagram_count, relying on the zeroed allocation for the
  // unused ones. The diagrams go first, because their pointers live in the record.
  ~Record() {
    for (graph_datastruct *&d : ps->diagrams) graph_free_diagram(d);
    std::free(ps);
  }
  // Puts two points 600 s apart into the diagram, with buffer 0 as x and buffer 1 as a curve of
  // zeros. The defaults 0 and 3600 are the time span the comparison test starts from. The returned
  // pointer is only borrowed: the record frees the diagram.
  graph_datastruct *add(int fileTypeKind, int prepKind, double firstX, double start = 0, double end = 3600) {
    graph_datastruct *d = constructor_graph_datastruct(1, 4, 4, prepKind, nullptr, fileTypeKind);
    auto *x = static_cast<double *>(callocmy(2, sizeof(double)));
    auto *y = static_cast<double *>(callocmy(2, sizeof(double)));
    x[0] = firstX;
    x[1] = firstX + 600;
    constructor_graph_bufstruct(d, 0, 0, 2, 8, x, 4, 0, 0, 0, 0, "t", "s");
    constructor_graph_bufstruct(d, 1, 0, 2, 8, y, 4, 0, 0, 0, 0, "U", "V");
    d->start_time = start;
    d->end_time = end;
    ps->diagrams[ps->diagram_count++] = d;
    return d;
  }
  // Gives curve 1 time stamps of its own, independent of those in buffer 0. The test does not free
  // them itself.
  static void own_times(graph_datastruct *d, double first) {
    d->buffers[1].x_values = static_cast<double *>(callocmy(2, sizeof(double)));
    d->buffers[1].x_values[0] = first;
    d->buffers[1].x_values[1] = first + 600;
  }
};

TEST(TimeOffset, OwnTimeStampsAgainstTheBlockStart) {
  Record r;
  graph_datastruct *a = r.add(3, 0, 2.0);
  graph_datastruct *b = r.add(3, 0, 4.0);
  Record::own_times(b, 5.0);
  r.ps->graph_kind = 1;
  r.ps->x_default_min = 100;
  // The offset is the first own time stamp of the second diagram less the block start of the
  // first, 5.0 - 2.0 = 3.0. The 4.0 in the second diagram's buffer 0 plays no part.
  EXPECT_EQ(TimeOffset_BlockStartTimeAndFirstTimeStamp(a, r.ps), 3.0);
  r.ps->x_default_min = 4.0;
  EXPECT_EQ(TimeOffset_BlockStartTimeAndFirstTimeStamp(a, r.ps), 2.0) << "at most x_default_min - block start";
  // The limit is lifted again, so that a 0 below comes from the graph kind or preparation and not
  // from the cap.
  r.ps->x_default_min = 100;
  for (int bars = 100; bars <= 103; bars++) {
    r.ps->graph_kind = bars;
    EXPECT_EQ(TimeOffset_BlockStartTimeAndFirstTimeStamp(a, r.ps), 0.0) << bars;
  }
  r.ps->graph_kind = 1;
  a->chansel->prep_kind = 5;
  EXPECT_EQ(TimeOffset_BlockStartTimeAndFirstTimeStamp(a, r.ps), 0.0) << "not a time preparation";
  // Kind 16 brings the offset of 3.0 back, so preparation 0 is not the only one that counts as
  // time.
  a->chansel->prep_kind = 16;
  EXPECT_EQ(TimeOffset_BlockStartTimeAndFirstTimeStamp(a, r.ps), 3.0);
  // Starts at 0, so the 1.0 expected for each kind must have been written by the call.
  double divisor = 0;
  for (int kind : {0, 1, 3, 11, 17}) {
    EXPECT_EQ(xaxistime_divisor(kind, &divisor), 0);
    EXPECT_EQ(divisor, 1.0);
  }
}

class Dates : public GraphPanelTest {
 protected:
  // The panel writes date and time into one field with four spaces between them, and the
  // comparison has to use the same gap.
  static std::string date_time(const GmtTime &t) { return t.date + "    " + t.time; }
  static void x_range(int panel, double *xMin, double *xMax) {
    int mode = 0;
    GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, xMin, xMax);
  }
};

TEST_F(Dates, VisibleRangeOfATimeAxis) {
  graph_datastruct *d = level_diagram({0, 600, 1200, 1800}, {1, 2, 3, 4});
  int panel = graph_control("U L1", d, 0, 1, "Title", "t [s]", "U [V]", 1, 0, kStart, kStart + 1800);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  graph_panelstruct *ps = record(panel);
  ps->start_time = kStart;
  double xMin = 0, xMax = 0;
  x_range(panel, &xMin, &xMax);
  // The axis starts at x_default_min: the visible range starts at the
  // panel's start and is 1800 s wide.
  ps->x_default_min = xMin;
  SetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, VAL_MANUAL, xMin, xMin + 1800);
  ASSERT_EQ(GraphPanel_DisplayBeginEndDate(panel, ps), 0);
  // A literal as well as the computed text, so that the expectation does not rest on the gmt
  // helper alone.
  EXPECT_EQ(field(panel, kGrBeginDate), "01.01.2024    00:10:00");
  std::vector<GmtTime> t = gmt({kStart, kStart + 1800});
  EXPECT_EQ(field(panel, kGrBeginDate), date_time(t[0]));
  EXPECT_EQ(field(panel, kGrEndDate), date_time(t[1]));

  // Zoomed in on a time axis the dates follow the visible range.
  ps->zoom_depth = 1;
  // With the default minimum at 0, axis positions are seconds after the panel's start: 600.5 reads
  // 00:20:00,500000 and 1200.25 reads 00:30:00,250000. Both fractions are exact in binary, so no
  // rounding disturbs the six digits.
  ps->x_default_min = 0;
  SetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, VAL_MANUAL, 600.5, 1200.25);
  set_excel_convertstate(0, 0, 1);
  ASSERT_EQ(GraphPanel_DisplayBeginEndDate(panel, ps), 0);
  t = gmt({kStart + 600.5, kStart + 1200.25});
  EXPECT_EQ(field(panel, kGrBeginDate), date_time(t[0]) + "," + t[0].fraction);
  EXPECT_EQ(field(panel, kGrEndDate), date_time(t[1]) + "," + t[1].fraction);
  EXPECT_EQ(t[0].fraction, "500000");
}

// The longest text a date field gets (a zoomed time axis: date, time and
// the six fraction digits) shows whole: the renderer draws a field's text 3
// pixels in from its left edge and clips it at its frame.
TEST_F(Dates, EachFieldHoldsItsLongestDateAndTime) {
  graph_datastruct *d = level_diagram({0, 600, 1200, 1800}, {1, 2, 3, 4});
  int panel = graph_control("U L1", d, 0, 1, "Title", "t [s]", "U [V]", 1, 0, kStart, kStart + 1800);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  graph_panelstruct *ps = record(panel);
  ps->start_time = kStart;
  ps->zoom_depth = 1;
  SetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, VAL_MANUAL, 38 * 3600 + 600.5, 38 * 3600 + 1200.25);
  set_excel_convertstate(0, 0, 1);
  ASSERT_EQ(GraphPanel_DisplayBeginEndDate(panel, ps), 0);
  // One pixel is enough, because the surface only provides a context for measuring text and
  // nothing is drawn on it.
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t *cr = cairo_create(surface);
  int previousRight = 0;
  // The controls are listed from left to right, so each must begin at or after the end of the one
  // before. The mark between the dates takes part in this check only; its text is not measured.
  for (int control : {static_cast<int>(kGrBeginDate), static_cast<int>(kGrDateMark), static_cast<int>(kGrEndDate)}) {
    int left = 0, width = 0, size = 0, bold = 0;
    GetCtrlAttribute(panel, control, ATTR_LEFT, &left);
    GetCtrlAttribute(panel, control, ATTR_WIDTH, &width);
    EXPECT_GE(left, previousRight) << control << " overlaps the control before it";
    previousRight = left + width;
    if (control == kGrDateMark) continue;
    GetCtrlAttribute(panel, control, ATTR_TEXT_POINT_SIZE, &size);
    GetCtrlAttribute(panel, control, ATTR_TEXT_BOLD, &bold);
    const std::string text = field(panel, control);
    // Only the length is compared, to make sure that the long form with fraction digits is the one
    // being measured. The date in the literal does not matter.
    ASSERT_EQ(text.size(), std::string("04.01.2024    14:20:00,500000").size()) << text;
    const double shown = std::ceil(cvi::measure_text(cr, text, "Sans", size, bold != 0));
    // The width is rounded up, since a partly covered pixel needs room too. The 4 pixels cover the
    // inset of 3 on the left and one more for the frame.
    EXPECT_LE(shown, width - 4) << "\"" << text << "\" is cut in a field " << width << " pixels wide";
  }
  int graphLeft = 0, graphWidth = 0;
  GetCtrlAttribute(panel, kGrGraph, ATTR_LEFT, &graphLeft);
  GetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, &graphWidth);
  EXPECT_LE(previousRight, graphLeft + graphWidth) << "the end date reaches past the graph";
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(Dates, ProbabilityPanelBeginsOneIntervalBeforeItsStart) {
  graph_datastruct *d = curve_diagram({0, 50, 100}, {1, 2, 3}, 3, 5, 5);
  int panel = graph_control("URms", d, 0, 1, "Title", "U [V]", "P [%]", 1, 0, kStart, kStart + 7200);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  graph_panelstruct *ps = record(panel);
  ASSERT_EQ(GraphPanel_DisplayBeginEndDate(panel, ps), 0);
  // Only the begin is moved back: 00:10:00 less 600 s is midnight, while the end stays at kStart +
  // 7200.
  std::vector<GmtTime> t = gmt({kStart - 600, kStart + 7200});  // TSH records ten minutes
  EXPECT_EQ(field(panel, kGrBeginDate), date_time(t[0]));
  EXPECT_EQ(field(panel, kGrEndDate), date_time(t[1]));
  EXPECT_EQ(t[0].time, "00:00:00");
}

TEST_F(Dates, ZoomedPanelsWithoutTimeAxisShowNoDates) {
  graph_datastruct *d = curve_diagram({1, 2, 3}, {1, 2, 3}, 3, 1, 1);
  int panel = graph_control("Spect U", d, 0, 1, "Title", "n [1]", "U [V]", 1, 0, kStart, kStart + 600);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  graph_panelstruct *ps = record(panel);
  // A marker text, to show that the refused call leaves the field alone instead of clearing it.
  SetCtrlVal(panel, kGrBeginDate, "unchanged");
  ps->zoom_depth = 1;
  EXPECT_EQ(GraphPanel_DisplayBeginEndDate(panel, ps), -1);
  EXPECT_EQ(field(panel, kGrBeginDate), "unchanged");
  ps->zoom_depth = 0;
  EXPECT_EQ(GraphPanel_DisplayBeginEndDate(panel, ps), 0);
  // A level-time diagram of file type 14 counts as without time axis.
  d->buffers[0].id = 0;
  d->file_type_kind = 14;
  // Zoomed again, because the same panel without zoom has just returned 0 and would hide the
  // effect of the file type.
  ps->zoom_depth = 2;
  EXPECT_EQ(GraphPanel_DisplayBeginEndDate(panel, ps), -1);
}

TEST_F(Dates, DifferentTimeScalingIsReportedOnceOrQuietly) {
  // Describes the second diagram; the first is fixed at kind 3 and 0 to 3600. The curve id goes
  // into buffers[1].id, and 5 there switches the comparison off although the kinds 2 and 3 differ.
  struct Case {
    int secondKind;
    double start, end;
    int secondCurveId;
    int expected;
  };
  static const Case cases[] = {
      {2, 0, 3600, 0, 1},     // TSH against TL: another recording interval
      {3, 600, 3600, 0, 1},   // another start
      {3, 0, 7200, 0, 1},     // another end
      {3, 0, 3600, 0, 0},     // equal
      {2, 0, 3600, 5, 0},     // not a time diagram: not compared
  };
  for (const Case &c : cases) {
    for (int quiet : {0, 1}) {
      // Popups are collected across calls, so they are cleared to let each pass count its own.
      cvi_test_clear_popups();
      Record r;
      r.add(3, 0, 0);
      graph_datastruct *second = r.add(c.secondKind, 0, 0, c.start, c.end);
      second->buffers[1].id = c.secondCurveId;
      EXPECT_EQ(CheckDifferentTimeScaling(r.ps, quiet), c.expected) << c.secondKind << " " << c.start << " " << c.end;
      const std::vector<CviPopupShown> shown = cvi_test_popups();
      // Quiet mode suppresses the popup but not the result: a difference returns 1 in both passes
      // and shows one popup only when quiet is 0. The assertion also protects the access to
      // shown[0] below.
      ASSERT_EQ(shown.size(), c.expected && !quiet ? 1u : 0u);
      if (!shown.empty()) {
        EXPECT_EQ(shown[0].title, "Time scaling");
        EXPECT_EQ(shown[0].message,
                  "The diagrams differ in their recording interval or time span:\n"
                  "the cursors and dates follow the first diagram.");
      }
    }
  }
}

}  // namespace
