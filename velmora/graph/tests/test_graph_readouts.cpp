// Cursor read-outs on graph panels built by graph_control: times checked
// against Python's datetime in GMT, numbers parsed back from their texts,
// the status word, the step line's leading interval, a stale plot whose
// points outnumber its curve, and the raw data under a cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_readouts.h"
#include "graph_panel_fixture.h"
#include "shell/custom_time.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "shell/tests/service_doubles.h"

namespace {

// 2024-01-01 00:00:00 UTC in seconds since 1900; the panels start ten minutes later.
const double kNewYear2024 = 3913056000.0;
const double kPanelStart = kNewYear2024 + 600;

// The texts have no initial value, so the read-out has to write every one of them, also when it
// returns -1. The tests compare them with "" in that case.
struct Readout {
  int result = 0, diagram = -1;
  char name[kReadoutTextSize], date[kReadoutTextSize], x[kReadoutTextSize], y[kReadoutTextSize];
  char unit[kReadoutUnitSize];
  double xValue = 0, yValue = 0;
  unsigned status = 0;
};

// "2.5 ms" -> 2.5 and "ms".
struct NumberText {
  double value = NAN;
  std::string rest;
};
NumberText parse(const std::string &text) {
  NumberText n;
  char rest[64] = "";
  // The blank in the format skips the space before the unit, and 63 leaves room for the
  // terminator. A text without a number keeps NaN, which fails any EXPECT_NEAR, and a bare number
  // keeps an empty rest.
  if (std::sscanf(text.c_str(), "%lf %63[^\n]", &n.value, rest) >= 1) n.rest = rest;
  return n;
}

// Serves a single key. The part before the @ is what the read-out is expected to show, and any
// other key counts as undefined.
const char *definition_strings(const char *key) {
  if (std::strcmp(key, "Abgang2") == 0) return "Trafo West@the main transformer";
  return nullptr;
}

class Readouts : public GraphPanelTest {
 protected:
  Readout read(int panel, int cursor) {
    Readout r;
    r.result = cursor_aktual(panel, record(panel), &r.diagram, cursor, r.name, r.date, r.x, r.y, &r.xValue, &r.yValue,
                             r.unit, &r.status);
    return r;
  }
  // A level-time panel from kPanelStart on whose x axis counts from 0.
  int time_panel(graph_datastruct *d, const char *yCaption = "U [V]", const char *name = "U L1") {
    int panel = graph_control(name, d, 0, 1, "Title", "t [s]", yCaption, 1, 0, kPanelStart, kPanelStart + 3600);
    EXPECT_GT(panel, 0);
    // Formatting comes before the fields are set by hand, so that the values below are the ones
    // the read-out finds. With the default minimum 0 and the start time given, x 1200 means
    // kPanelStart + 1200.
    GraphPanelFormatierenUndAnzeigen(panel);
    graph_panelstruct *ps = record(panel);
    ps->x_default_min = 0;
    ps->start_time = kPanelStart;
    d->x_axis_kind = 3;
    d->y_axis_kind = 1;
    return panel;
  }
  // A curve cut at gaps has a list of pieces, an uncut one only its single handle. Buffer 1 is the
  // default because buffer 0 holds the x values.
  static int first_piece(const graph_datastruct *d, int buffer = 1) {
    const graph_bufstruct &b = d->buffers[buffer];
    return b.segment_plots ? b.segment_plots[0] : b.plot_handle;
  }
};

TEST_F(Readouts, AbsoluteTimeOfASnappedCursorWithoutOwnXValues) {
  graph_datastruct *d = level_diagram({0, 600, 1200}, {226, 230, 234});
  int panel = time_panel(d);
  // A step line: point 0 is the leading interval, point 3 the sample at 1200 s.
  snap(panel, 1, first_piece(d), 3);
  Readout r = read(panel, 1);
  ASSERT_EQ(r.result, 0);
  // The panel starts at 00:10:00, and 1200 s later it is 00:30:00. The literals below pin the
  // helper's own result first, so that the helper and the read-out cannot agree on a wrong time.
  const GmtTime t = gmt({kPanelStart + 1200})[0];
  EXPECT_EQ(t.date, "01.01.2024");
  EXPECT_EQ(t.time, "00:30:00");
  EXPECT_EQ(r.date, t.date);
  EXPECT_EQ(r.x, t.time);
  NumberText y = parse(r.y);
  EXPECT_NEAR(y.value, 234, 1e-3);
  EXPECT_EQ(y.rest, "V");
  EXPECT_STREQ(r.unit, "V");

  // The third argument adds the fraction of a second to the time, after a comma. The cursor is not
  // moved, so only the text may change.
  set_excel_convertstate(0, 0, 1);
  r = read(panel, 1);
  EXPECT_EQ(std::string(r.x), t.time + "," + t.fraction);
  EXPECT_EQ(std::string(r.x), "00:30:00,000000");
}

TEST_F(Readouts, StatusWordOfTheSampleAndOwnTimeStamps) {
  TshSeries s;
  s.times = {0, 600, 1200, 1800};
  s.values = {230, 240, 250, 260};
  s.status = {0, 0x10001, 0, 0x10000};
  graph_datastruct *d = tsh_diagram(s);
  int panel = time_panel(d);
  // Step-line points run one ahead of the samples: point 2 is the sample at 600 s with status
  // 0x10001, and point 4 is the one at 1800 s with 0x10000.
  snap(panel, 1, first_piece(d), 2);
  snap(panel, 2, first_piece(d), 4);
  // Fills the fields of both cursors and the differences in one call, so both cursors must be
  // placed first.
  anzeige_aktual(panel, record(panel));
  EXPECT_EQ(field(panel, kReadStatus1), "0x00010001");
  EXPECT_EQ(field(panel, kReadStatus2), "0x00010000");
  const std::vector<GmtTime> t = gmt({kPanelStart + 600, kPanelStart + 1800});
  EXPECT_EQ(field(panel, kReadX1), t[0].time);
  EXPECT_EQ(field(panel, kReadDate1), t[0].date);
  EXPECT_EQ(field(panel, kReadX2), t[1].time);
  EXPECT_NEAR(parse(field(panel, kReadY1)).value, 240, 1e-3);
  EXPECT_NEAR(parse(field(panel, kReadY2)).value, 260, 1e-3);
  // Equal units: both differences.
  EXPECT_FALSE(field(panel, kReadDiffX).empty());
  NumberText dy = parse(field(panel, kReadDiffY));
  EXPECT_NEAR(dy.value, 20, 1e-3);
  EXPECT_EQ(dy.rest, "V");
  // The snapped cursors' fields take the cursor colours.
  int colour = 0;
  GetCtrlAttribute(panel, kReadX1, ATTR_TEXT_COLOR, &colour);
  EXPECT_EQ(colour, graph_state.cursor1_colour);
}

TEST_F(Readouts, StepLineCursorLeavesTheLeadingIntervalAndPiecesReadTheirOwnSamples) {
  // Samples at 0, 600, 1200, then a gap, 3000 and 3600: two pieces.
  graph_datastruct *d = tsh_diagram(series("gap.bin"));
  int panel = time_panel(d);
  const graph_bufstruct &b = d->buffers[1];
  ASSERT_NE(b.segment_plots, nullptr);
  ASSERT_NE(b.segment_plots[1], 0);
  ASSERT_EQ(b.segment_keys[1], 3);

  // Point 0 lies before the first sample and has no value of its own. Reading it moves the cursor
  // on to point 1, which is sample 0 with 230.
  snap(panel, 1, b.segment_plots[0], 0);
  Readout r = read(panel, 1);
  ASSERT_EQ(r.result, 0);
  int plot = 0, index = -1;
  GetGraphCursorIndex(panel, kGrGraph, 1, &plot, &index);
  EXPECT_EQ(index, 1) << "the cursor moves off the leading interval";
  EXPECT_NEAR(r.yValue, 230, 1e-4);

  // The second piece: its point 1 is the piece's first sample (3000 s).
  snap(panel, 1, b.segment_plots[1], 1);
  r = read(panel, 1);
  ASSERT_EQ(r.result, 0);
  EXPECT_NEAR(r.yValue, 232, 1e-4);
  // The sample is the key of the piece plus the point minus one: 3 + 1 - 1 = 3, at 3000 s. Counted
  // from the start of the curve, point 1 would wrongly read the sample at 0 s.
  EXPECT_EQ(r.xValue, 3000);
  // Point 2 of this piece is sample 4, the last one at 3600 s.
  snap(panel, 1, b.segment_plots[1], 2);
  r = read(panel, 1);
  EXPECT_NEAR(r.yValue, 230.5, 1e-4);
}

TEST_F(Readouts, DifferentUnitsShowTheXDifferenceOnly) {
  graph_datastruct *u = level_diagram({0, 600, 1200}, {226, 230, 234});
  int panel = time_panel(u);
  Set_AddPlotsToGraph(panel);
  graph_datastruct *i = level_diagram({0, 600, 1200}, {5, 6, 7});
  ASSERT_EQ(graph_control("I L1", i, 0, 1, "Title", "t [s]", "I [A]", 1, 0, kPanelStart, kPanelStart + 3600), panel);
  GraphPanelFormatierenUndAnzeigen(panel);
  // Set again because the panel was formatted a second time after the current curve joined it.
  record(panel)->x_default_min = 0;
  u->x_axis_kind = 3;
  i->x_axis_kind = 3;
  i->y_axis_kind = 1;
  ASSERT_STREQ(i->y_unit, "A");
  // Point 1 of the voltage is its sample at 0 s and point 3 of the current the one at 1200 s, so
  // the x difference is 1200 s. Volts and amperes cannot be subtracted, so the y difference stays
  // empty.
  snap(panel, 1, first_piece(u), 1);
  snap(panel, 2, first_piece(i), 3);
  anzeige_aktual(panel, record(panel));
  EXPECT_FALSE(field(panel, kReadDiffX).empty());
  EXPECT_EQ(field(panel, kReadDiffY), "");
  char expected[64] = "";
  time_to_string(1200, expected);
  EXPECT_EQ(field(panel, kReadDiffX), expected);
  EXPECT_EQ(field(panel, kReadX2), gmt({kPanelStart + 1200})[0].time);
}

TEST_F(Readouts, XTextsOfAFreeCursorByValueKind) {
  // Both name sources are prepared with different names, so that the text shows which one was
  // asked. File type 3 takes the definition string and 17 the feeder name.
  Standins_SetDefinitionStrings(definition_strings);
  Standins_SetFeederName(1, "Busbar B");
  graph_datastruct *d = level_diagram({0, 10, 20, 30}, {1, 2, 3, 4});
  int panel = graph_control("UMax L1", d, 0, 1, "Title", "t [s]", "U [V]", 1, 0, kPanelStart, kPanelStart + 30);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  graph_panelstruct *ps = record(panel);
  d->y_axis_kind = 1;
  std::strcpy(d->x_unit, "s");
  SetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_MODE, 0);
  // The y axis of the graph runs over the mapped range, so the value 2 is mapped before the cursor
  // is placed. The read-out has to undo the map to get back to 2.
  const double yAt2 = d->y_scale_factor * 2 + d->y_scale_offset;
  struct Case {
    int kind;
    short fileType;
    double x;
    const char *expected;  // null: checked by its number below
  };
  // The group texts agree with three x positions to a group: x 1 is in group 1, x 8 in group 3 and
  // x 21 in group 7. x 22 would be the first of an eighth group and has no text, yet the read-out
  // still succeeds.
  static const Case cases[] = {
      {7, 3, 4, "Trafo West"}, {7, 17, 4, "Busbar B"}, {6, 3, 8, "Group 3"},
      {6, 3, 1, "Group 1"},    {6, 3, 21, "Group 7"},  {6, 3, 22, ""},
  };
  for (const Case &c : cases) {
    d->x_axis_kind = c.kind;
    d->file_type_kind = c.fileType;
    ASSERT_GE(SetGraphCursor(panel, kGrGraph, 1, c.x, yAt2), 0);
    Readout r = read(panel, 1);
    EXPECT_EQ(r.result, 0);
    EXPECT_STREQ(r.x, c.expected) << "kind " << c.kind << " x " << c.x;
    EXPECT_STREQ(r.name, "") << "a free cursor names no curve";
    EXPECT_NEAR(r.yValue, 2, 1e-9) << "y mapped back";
  }
  d->file_type_kind = 3;
  d->x_axis_kind = 1;
  // Kind 1 shows x with its unit and picks a prefix, so 0.0025 s reads 2.5 ms.
  SetGraphCursor(panel, kGrGraph, 1, 0.0025, yAt2);
  NumberText n = parse(read(panel, 1).x);
  EXPECT_NEAR(n.value, 2.5, 1e-6);
  EXPECT_EQ(n.rest, "ms");
  d->x_axis_kind = 4;
  SetGraphCursor(panel, kGrGraph, 1, 12.5, yAt2);
  n = parse(read(panel, 1).x);
  EXPECT_NEAR(n.value, 12.5, 1e-6);
  EXPECT_EQ(n.rest, "%");
  // The cursor stays at 12.5, and kind 2 shows the same number without any unit.
  d->x_axis_kind = 2;
  n = parse(read(panel, 1).x);
  EXPECT_NEAR(n.value, 12.5, 1e-6);
  EXPECT_EQ(n.rest, "");
  // An unhandled kind makes the whole read-out fail, unlike x 22 above, where only the text is
  // empty.
  d->x_axis_kind = 9;
  Readout r = read(panel, 1);
  EXPECT_EQ(r.result, -1) << "a kind without text";
  EXPECT_STREQ(r.x, "");
  // y as percent.
  d->y_axis_kind = 4;
  d->x_axis_kind = 2;
  n = parse(read(panel, 1).y);
  EXPECT_NEAR(n.value, 2, 1e-6);
  EXPECT_EQ(n.rest, "%");
  int dimmed = 0;
  GetCtrlAttribute(panel, kReadName1, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  (void)ps;
}

TEST_F(Readouts, PhasorMagnitudeAndAngleFromTheVertical) {
  graph_datastruct *d = level_diagram({0, 0.5, 1}, {0, 0.5, 1});
  int panel = graph_control("UMax L1", d, 0, 1, "Title", "x [V]", "U [V]", 1, 0, kPanelStart, kPanelStart + 1);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  graph_panelstruct *ps = record(panel);
  // This kind makes the read-out treat the cursor as the tip of a pointer from the origin: the x
  // field gets the magnitude and the y field the angle.
  ps->graph_kind = 101;
  // The factor 2 scales both directions, so the cursor at (0.3, 0.4) stands for the values (0.15,
  // 0.2), whose length is 0.25.
  d->y_scale_factor = 2;
  d->y_scale_offset = 0;
  SetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_MODE, 0);
  // The pointer (0.15, 0.2) in values: magnitude 0.25, 36.87 degrees from the vertical.
  ASSERT_GE(SetGraphCursor(panel, kGrGraph, 1, 0.3, 0.4), 0);
  Readout r = read(panel, 1);
  ASSERT_EQ(r.result, 0);
  NumberText m = parse(r.x), a = parse(r.y);
  EXPECT_NEAR(m.value, 0.25, 1e-4);
  EXPECT_EQ(m.rest, "V");
  // atan2 measures from the horizontal and gives 53.13 degrees, so from the vertical it is 90 -
  // 53.13 = 36.87.
  EXPECT_NEAR(a.value, 90 - std::atan2(0.2, 0.15) * 180 / M_PI, 1e-3);
  EXPECT_EQ(a.rest, "\xB0");
  // Below the horizontal on the left: the angle wraps to 0 .. 360.
  ASSERT_GE(SetGraphCursor(panel, kGrGraph, 1, 0.0, 0.4), 0);
  // A pointer with x 0 and a positive y stands on the vertical itself, so its angle is 0.
  a = parse(read(panel, 1).y);
  EXPECT_NEAR(a.value, 0, 1e-3);

  // Differences of two voltage phasors: the distance of the tips and the
  // angle between them.
  SetCursorAttribute(panel, kGrGraph, 2, ATTR_CURSOR_MODE, 0);
  ASSERT_GE(SetGraphCursor(panel, kGrGraph, 1, 0.3, 0.4), 0);
  ASSERT_GE(SetGraphCursor(panel, kGrGraph, 2, 0.0, 0.4), 0);
  anzeige_aktual(panel, ps);
  NumberText dx = parse(field(panel, kReadDiffX)), dy = parse(field(panel, kReadDiffY));
  // The tips are (0.15, 0.2) and (0, 0.2) in values, hence 0.15 apart. The difference of the
  // magnitudes would be only 0.05. The angle between them is 36.87 - 0 degrees.
  EXPECT_NEAR(dx.value, 0.15, 1e-4);
  EXPECT_EQ(dx.rest, "V");
  EXPECT_NEAR(dy.value, 90 - std::atan2(0.2, 0.15) * 180 / M_PI, 1e-3);
  EXPECT_EQ(dy.rest, "\xB0");
}

TEST_F(Readouts, AnIndexPastTheCurveIsOnNoCurve) {
  graph_datastruct *d = level_diagram({0, 600, 1200}, {226, 230, 234});
  int panel = time_panel(d);
  snap(panel, 1, first_piece(d), 3);
  snap(panel, 2, first_piece(d), 2);
  // The same cursor must read well before the curve is shortened, or the failure afterwards would
  // prove nothing.
  ASSERT_EQ(read(panel, 1).result, 0);
  // The plot outlives a shorter curve (a stale plot).
  d->buffers[1].count = 2;
  // Point 3 is sample 2, and with a count of 2 only samples 0 and 1 remain. Cursor 2 on point 2 is
  // sample 1 and stays readable.
  Readout r = read(panel, 1);
  EXPECT_EQ(r.result, -1);
  EXPECT_STREQ(r.name, "");
  EXPECT_STREQ(r.x, "");
  EXPECT_STREQ(r.y, "");
  EXPECT_STREQ(r.date, "");
  anzeige_aktual(panel, record(panel));
  EXPECT_EQ(field(panel, kReadX1), "");
  EXPECT_EQ(field(panel, kReadName1), "");
  // A difference needs both cursors, so one without a curve empties both difference fields while
  // the other cursor's own fields are still filled.
  EXPECT_EQ(field(panel, kReadDiffX), "");
  EXPECT_EQ(field(panel, kReadDiffY), "");
  EXPECT_EQ(field(panel, kReadX2), gmt({kPanelStart + 600})[0].time);
  char name[26];
  int kind = 0, xType = 0, xArg = 0, sample = 0, yType = 0, yArg = 0, index = 0, curve = 0;
  double x = 0, y = 0;
  EXPECT_EQ(GetGraphDataCorrespondingCursor(panel, 1, name, &kind, &x, &xType, &xArg, &sample, &y, &yType, &yArg,
                                            &index, &curve),
            -1);
}

TEST_F(Readouts, RawDataUnderASnappedCursor) {
  graph_datastruct *d = level_diagram({0, 600, 1200}, {1.5, 2.5, 3.5});
  // The three numbers differ from one another, so that an argument returned in the wrong place
  // shows up below.
  d->buffers[0].arg_a = 7;
  d->buffers[1].arg_a = 9;
  d->buffers[1].index = 4;
  int panel = time_panel(d);
  snap(panel, 1, first_piece(d), 2);
  char name[26];
  int kind = 0, xType = 0, xArg = 0, sample = 0, yType = 0, yArg = 0, index = 0, curve = 0;
  double x = 0, y = 0;
  ASSERT_EQ(GetGraphDataCorrespondingCursor(panel, 1, name, &kind, &x, &xType, &xArg, &sample, &y, &yType, &yArg,
                                            &index, &curve),
            0);
  EXPECT_STREQ(name, "U L1");
  EXPECT_EQ(kind, 3);
  // x is the raw buffer value in seconds, not the time of day that the read-out fields show.
  EXPECT_EQ(x, 600);
  EXPECT_EQ(xType, 4);
  EXPECT_EQ(xArg, 7);
  EXPECT_EQ(sample, 1);
  EXPECT_EQ(y, 2.5);
  EXPECT_EQ(yType, 4);
  EXPECT_EQ(yArg, 9);
  // The index is the point on the step line, one more than the sample number because of the
  // leading interval.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(curve, 4);
  int active = 0;
  SetActiveGraphCursor(panel, kGrGraph, 2);
  EXPECT_GE(MyGetActiveGraphCursor(panel, &active), 0);
  EXPECT_EQ(active, 2);
  SetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_MODE, 0);
  EXPECT_EQ(GetGraphDataCorrespondingCursor(panel, 1, name, &kind, &x, &xType, &xArg, &sample, &y, &yType, &yArg,
                                            &index, &curve),
            -1)
      << "a free cursor";
}

TEST_F(Readouts, CurveNamesOfSnappedCursorsByProgramType) {
  // The program type is global, so it is kept here and put back at the end for the tests that
  // follow. The EXPECT checks go on after a failure, so the last line is still reached.
  const int programType = Get_ProgrammType();
  Set_ProgrammType(1);
  graph_datastruct *d = level_diagram({0, 600, 1200}, {226, 230, 234});
  int panel = time_panel(d, "Voltage [V]", "1U L1");
  std::strcpy(d->y_title, "Voltage [V]");
  snap(panel, 1, first_piece(d), 2);
  // The name is the y title without its unit in brackets. The system number comes from the leading
  // digit of the diagram name, here "1U L1".
  EXPECT_EQ(std::string(read(panel, 1).name), "Voltage Sys. 1");
  int size = 0;
  anzeige_aktual(panel, record(panel));
  GetCtrlAttribute(panel, kReadName1, ATTR_TEXT_POINT_SIZE, &size);
  const int normal = size;
  // A name wider than its field is shown smaller.
  std::strcpy(d->y_title, "Voltage of the far busbar, phase to neutral [V]");
  anzeige_aktual(panel, record(panel));
  EXPECT_EQ(field(panel, kReadName1), "Voltage of the far busbar, phase to neutral Sys. 1");
  GetCtrlAttribute(panel, kReadName1, ATTR_TEXT_POINT_SIZE, &size);
  EXPECT_LT(size, normal);
  // The short title must bring the normal size back, otherwise one long name would leave the field
  // small for good.
  std::strcpy(d->y_title, "U [V]");
  anzeige_aktual(panel, record(panel));
  GetCtrlAttribute(panel, kReadName1, ATTR_TEXT_POINT_SIZE, &size);
  EXPECT_EQ(size, normal);
  Set_ProgrammType(2);
  // For program type 2 the text is built from the diagram name, and the leading 2 has to come out
  // as "Sys. 2".
  std::snprintf(d->name, sizeof d->name, "2U rms 1N Abgang 2");
  EXPECT_EQ(std::string(read(panel, 1).name).find("Sys. 2") != std::string::npos, true) << read(panel, 1).name;
  Set_ProgrammType(programType);
}

}  // namespace

namespace {

// A free cursor over time reads the curve at its time: at 00:30:00 on a
// curve of 234 V it says 234 V, however high the cursor's cross stands.
TEST_F(Readouts, AFreeCursorOverTimeReadsTheCurveAtItsTime) {
  graph_datastruct *d = level_diagram({0, 600, 1200}, {226, 230, 234});
  int panel = time_panel(d);
  SetCursorAttribute(panel, kGrGraph, 1, ATTR_CURSOR_MODE, 0);
  // The cross stands at 228 V, a value that no sample has, so a y taken from the cross instead of
  // the curve would be noticed.
  const double crossAt228 = d->y_scale_factor * 228 + d->y_scale_offset;
  struct Case {
    double x, volts;
  } cases[] = {{1200, 234}, {650, 230}, {0, 226}};
  // x 650 reads the sample at 600 s, 230 V, without interpolation, which would give about 230.33
  // V. The time text still follows the cursor and not the sample: 600 + 650 = 1250 s is 00:20:50.
  for (const Case &c : cases) {
    ASSERT_GE(SetGraphCursor(panel, kGrGraph, 1, c.x, crossAt228), 0);
    Readout r = read(panel, 1);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.x, gmt({kPanelStart + c.x})[0].time) << c.x;
    NumberText y = parse(r.y);
    EXPECT_NEAR(y.value, c.volts, 1e-3) << c.x;
    EXPECT_EQ(y.rest, "V");
  }
}

}  // namespace
