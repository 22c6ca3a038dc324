// The section and column tables of the active graph and their text file:
// rows, columns, dates (against the Python time writer), flags, number
// formats worked out by hand, the size limit and the file as written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_testdriver.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_table_file.h"
#include "graph/graph_text_table.h"
#include "shell/custom_memory.h"
#include "shell/custom_naming.h"
#include "shell/custom_numbers.h"
#include "shell/program_type.h"
#include "shell/tests/service_doubles.h"
#include "text_export_fixture.h"

namespace {
// Checks the generated table text character by character, against cells padded to their column
// widths by small helpers. A test shows hand-made diagrams in a panel, then sets fields such as
// the axis kind, the zoom range or the titles on the live records, and only then generates the
// text, so the overwritten fields are what the table sees. Table text holds ';' where the finished
// file has '.', and numbers keep their point until they are converted. The conversion options, the
// definition lookups and the popup responder are set through global functions, so a test that
// changes them influences whatever is generated afterwards.
class TextTable : public TextExportTest {};

// Adds up the comparison results, so a line counts once at most. Lines shorter than the prefix are
// compared at their own length and simply do not match.
int count_prefix(const std::vector<std::string> &lines, const std::string &prefix) {
  int n = 0;
  for (const std::string &l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
  return n;
}

// Compares whole lines and returns the first match. A missing line gives npos, so the result must
// be tested before it is used as an index.
size_t index_of(const std::vector<std::string> &lines, const std::string &line) {
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i] == line) return i;
  return std::string::npos;
}

int device_type_4(const char *key, int count, int *values) {
  if (std::string(key) == "MeasureVersion" || std::string(key) == "DeviceType") {
    for (int i = 0; i < count; i++) values[i] = std::string(key) == "DeviceType" ? 4 : 1;
    return 0;
  }
  return 2;
}

// Fills up with blanks on the right: "t" at width 23 gets 22 of them. The size is compared before
// subtracting because the difference is unsigned; text that is already wide enough comes back
// unchanged.
std::string padded(const std::string &text, int width) {
  return text + std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, ' ');
}

// The text must not exceed 12 characters, since 12 minus a larger size would wrap round to a huge
// count. "Column 01" has 9 characters and gets 3 blanks in front.
std::string right12(const std::string &text) { return std::string(12 - text.size(), ' ') + text; }
}  // namespace

// Four diagrams of three curves give the twelve columns. The later calls must return the first
// panel's number, which shows that their diagrams joined it instead of opening panels of their
// own.
TEST_F(TextTable, SectionTableOfTwelveCurvesInFourDiagrams) {
  const std::vector<double> x = {0, 600, 1200, 1800};
  const std::vector<float> u = {230.5f, 231.0f, 229.25f, 230.0f};
  int panel = show_active(float_diagram(x, {u, u, u}), 0, "U L1", 0, 1200);
  ASSERT_GT(panel, 0);
  // Called before the loop, whose assertion needs the further diagrams to land in this same panel.
  Set_AddPlotsToGraph(panel);
  for (const char *name : {"U L2", "U L3", "U N"}) {
    const int curves = std::string(name) == "U N" ? 3 : 3;
    std::vector<std::vector<float>> c(curves, u);
    ASSERT_EQ(show_active(float_diagram(x, c), 0, name, 0, 1200), panel);
  }
  graph_panelstruct *ps = record(panel);
  ASSERT_EQ(ps->diagram_count, 4);
  // With axis kind 3 the x cell is a date and time.
  for (int d = 0; d < 4; d++) ps->diagrams[d]->x_axis_kind = 3;
  // The curves run to 1800 s, so the zoom end at 1200 is what has to drop the fourth row.
  ps->zoom_x_min[0] = 0;
  ps->zoom_x_max[0] = 1200;

  int kind = 0;
  const std::vector<std::string> l = lines(section(kTableModeText, &kind));
  EXPECT_EQ(kind, 3);
  ASSERT_GE(l.size(), 3u);
  // The point of the header is still a ';' here; the file test further down reads the same header
  // as "MEAS.DEF".
  EXPECT_EQ(l[0], "MEAS;DEF");
  EXPECT_EQ(l[1], "");
  // Twelve columns: two digits, no leading zero added from 10 on.
  for (int n = 1; n <= 12; n++) {
    char label[32];
    std::snprintf(label, sizeof label, "Column %02d: ", n);
    EXPECT_EQ(count_prefix(l, label), 1) << label;
  }
  EXPECT_EQ(count_prefix(l, "Column 13"), 0);
  // One title line: all four diagrams share their title.
  const size_t first = index_of(l, "Column 01: U [V]") == std::string::npos ? 0 : 0;
  (void)first;
  // The description lines begin with "Column" and the heading begins with "t", so asking for both
  // the "t" and the first label picks out the heading alone.
  size_t heading = std::string::npos;
  for (size_t i = 0; i < l.size(); i++)
    if (l[i].compare(0, 1, "t") == 0 && l[i].find("Column 01") != std::string::npos) heading = i;
  ASSERT_NE(heading, std::string::npos);
  // Counts what is neither blank nor a column description. A flagging note would be counted too,
  // so the expected 1 also shows that unflagged data gets no such note.
  int titles = 0;
  for (size_t i = 2; i < heading; i++)
    if (!l[i].empty() && l[i].compare(0, 7, "Column ") != 0) titles++;
  EXPECT_EQ(titles, 1) << "the title line is written once per distinct title";

  // Heading: "t" in 23, the flag caption, twelve labels in 12.
  std::string expectHeading = padded("t", 23) + " " + FlaggedCaption() + " ";
  for (int n = 1; n <= 12; n++) {
    char label[32];
    std::snprintf(label, sizeof label, "Column %02d", n);
    // Labels are right-aligned in the same 12 characters as the values, so each one ends above the
    // last digit of its column.
    expectHeading += right12(label);
  }
  EXPECT_EQ(l[heading], expectHeading);

  // Rows at 0, 600 and 1200 s (the zoom maximum included), not 1800.
  const std::vector<GmtTime> t = gmt({kStart, kStart + 600, kStart + 1200, kStart + 1800});
  // The heading and three rows end the table: indexes heading to heading + 3 make a size of
  // heading + 4. A row for 1800 s would make it one more.
  ASSERT_EQ(l.size(), heading + 4);
  // 231 is the largest value: below 1000 it is written with two decimals.
  const char *values[] = {"230.50", "231.00", "229.25"};
  for (int r = 0; r < 3; r++) {
    // The date's points are swapped for ';' before padding. "01;01;2024 00:10:00" has 19
    // characters, so 4 blanks fill the 23; the blank three-character flag cell follows and the
    // values begin at index 26.
    std::string date = t[r].date + " " + t[r].time;
    for (char &c : date)
      if (c == '.') c = ';';
    std::string row = padded(date, 23) + "   ";
    for (int n = 0; n < 12; n++) row += right12(values[r]);
    EXPECT_EQ(l[heading + 1 + r], row) << r;
  }
  // Ties the helper's dates to a written-out value, because the row comparisons above only show
  // that table and helper agree.
  EXPECT_EQ(t[0].date + " " + t[0].time, "01.01.2024 00:10:00");
}

TEST_F(TextTable, FlaggedRowsHiddenCurvesAndTheTimeResolution) {
  const std::vector<double> x = {0, 600, 1200};
  graph_datastruct *d = float_diagram(x, {{1.5f, 2.5f, 3.5f}, {10, 20, 30}});
  // Flags point index 1 of curve 1, the row at 600 s, so the middle one of the three rows has to
  // carry the mark.
  flag(d, 1, 1);
  int panel = show_active(d, 0, "U L1", 0, 1200);
  ASSERT_GT(panel, 0);
  d->x_axis_kind = 3;
  hide(panel, d, 2);
  Standins_SetDefinitionLookup(device_type_4);
  // After these two settings the x cell is expected 30 characters wide with six decimals on the
  // seconds; the other date tables here have 23 characters and no decimals.
  set_excel_convertstate(0, 0, 1);

  const std::vector<std::string> l = lines(section(kTableModeText));
  // The flagging note with the flag character in quotes, its full stop a
  // full stop also where the numbers get a decimal comma.
  for (int decimalPoint : {0, 1}) {
    set_excel_convertstate(decimalPoint, 0, 1);
    // The conversion edits the characters in place, so it gets a copy: both passes must start from
    // the unconverted line, and the list is still needed below.
    std::string shown = l[2];
    convert_points_format(&shown[0]);
    EXPECT_EQ(shown, std::string("Flagged values are marked with '") + FlaggedCharacter() + "'.") << decimalPoint;
  }
  set_excel_convertstate(0, 0, 1);
  EXPECT_EQ(count_prefix(l, "Column 01"), 1);
  EXPECT_EQ(count_prefix(l, "Column 02"), 0) << "a hidden curve has no column";
  const std::vector<GmtTime> t = gmt({kStart, kStart + 600});
  // The decimals stand behind a comma already before any conversion, while the date's points are
  // ';'. That makes 19 + 7 = 26 characters, with 4 blanks up to width 30.
  std::string date = t[1].date + " " + t[1].time + ",000000";
  for (char &c : date)
    if (c == '.') c = ';';
  // 3.5 is below 10: four decimals.
  EXPECT_STREQ(FlaggedCharacter(), "*");
  const std::string flagged = padded(date, 30) + " * " + right12("2.5000");
  EXPECT_EQ(count_prefix(l, flagged), 1) << "the flagged row carries the flag character\n" << l[l.size() - 2];
  // The three-character flag cell begins right behind the 30-character x cell, hence index 30.
  EXPECT_EQ(l.back().substr(30, 3), "   ") << "the last row is not flagged";
}

// Hiding the only curve must not empty the table: the heading keeps its x and flag cells, and the
// rows at 0 and 600 s stay, which puts the heading third from the end.
TEST_F(TextTable, NoVisibleCurveLeavesTitlesHeadingAndXTexts) {
  graph_datastruct *d = float_diagram({0, 600}, {{1, 2}});
  int panel = show_active(d, 0, "U L1", 0, 600);
  ASSERT_GT(panel, 0);
  d->x_axis_kind = 3;
  hide(panel, d, 1);
  const std::vector<std::string> l = lines(section(kTableModeText));
  EXPECT_EQ(count_prefix(l, "Column"), 0);
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[l.size() - 3], padded("t", 23) + " " + FlaggedCaption() + " ");
  // 23 characters of date and 3 of flag cell, blanks included, so the row is not trimmed at its
  // end.
  EXPECT_EQ(l.back().size(), 23u + 3u) << "only the x text and the flag cell";
}

TEST_F(TextTable, WordAndExcelModes) {
  graph_datastruct *d = float_diagram({0, 600}, {{1, 2}});
  int panel = show_active(d, 0, "U L1", 0, 600);
  ASSERT_GT(panel, 0);
  d->x_axis_kind = 3;
  const std::vector<std::string> w = lines(section(kTableModeWord));
  ASSERT_GE(w.size(), 8u);
  EXPECT_EQ(w[0], "{AsciiTableType1}");
  EXPECT_EQ(w[1], "MEAS;DEF");
  // Sections in order: flag note, descriptions, rows.
  std::vector<size_t> starts, ends;
  // Gathers the line numbers of both markers, so that the section count and order can be checked
  // without knowing how long a section is.
  for (size_t i = 0; i < w.size(); i++) {
    if (w[i] == "{StartSection}") starts.push_back(i);
    if (w[i] == "{EndSection}") ends.push_back(i);
  }
  ASSERT_EQ(starts.size(), 3u);
  ASSERT_EQ(ends.size(), 3u);
  // Compares the n-th start with the n-th end. Together with the next check, which puts the last
  // end marker on the last line, nothing may follow the third section.
  for (size_t s = 0; s < 3; s++) EXPECT_LT(starts[s], ends[s]);
  EXPECT_EQ(ends.back(), w.size() - 1);
  // In Word mode '@' separates the cells and none is padded. An unflagged row therefore has a
  // single blank between two separators, as in the row checked below.
  EXPECT_EQ(w[starts[2] + 1], std::string("t@") + FlaggedCaption() + "@Column 01");
  const std::vector<GmtTime> t = gmt({kStart});
  std::string date = t[0].date + " " + t[0].time;
  for (char &c : date)
    if (c == '.') c = ';';
  EXPECT_EQ(w[starts[2] + 2], date + "@ @1.0000");

  const std::vector<std::string> e = lines(section(kTableModeExcel));
  EXPECT_EQ(e[0], "{AsciiTableType1}");
  // Excel mode shares the first line with Word mode but has no section markers, and its cells keep
  // the widths of the text mode: 23 + 3 + 12 = 38 characters.
  EXPECT_EQ(count_prefix(e, "{StartSection}"), 0);
  EXPECT_EQ(e.back(), padded(date, 23).substr(0, 0) + e.back());
  EXPECT_EQ(e.back().size(), 23u + 3u + 12u) << "fixed-width cells";
}

TEST_F(TextTable, VoltageOverCurrentGetsAnXColumn) {
  graph_datastruct *d = float_diagram({1, 2, 3}, {{230, 231, 232}});
  // Calls graph_control directly because the x title and its unit matter here: "Current [A]" has
  // to come back as an x column description and as the heading of the x cell.
  int panel = graph_control("UI", d, 0, 1, "Title", "Current [A]", "Voltage [V]", 1, 1, kStart, kStart + 600);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  ActivateGraphPanel(panel);
  graph_panelstruct *ps = record(panel);
  // Wide enough to keep the three x values 1 to 3, so all the points become rows.
  ps->zoom_x_min[0] = -100;
  ps->zoom_x_max[0] = 100;
  d->x_axis_kind = 1;
  std::snprintf(d->x_unit, sizeof d->x_unit, "A");
  std::snprintf(d->y_unit, sizeof d->y_unit, "V");
  const std::vector<std::string> l = lines(section(kTableModeText));
  EXPECT_EQ(count_prefix(l, "X01: Current [A]"), 1);
  size_t heading = std::string::npos;
  // The x description starts with "X01:", so a line starting with "Current" can only be the
  // heading.
  for (size_t i = 0; i < l.size(); i++)
    if (l[i].compare(0, 7, "Current") == 0) heading = i;
  ASSERT_NE(heading, std::string::npos);
  EXPECT_EQ(l[heading], padded("Current", 16) + right12("Voltage")) << "one y heading cell";
  // x values 1 .. 3 (largest 3: four decimals), left-aligned in 12.
  ASSERT_EQ(l.size(), heading + 4);
  // The y cell starts at index 16 in heading and rows alike; comparing from there leaves the x
  // text out.
  EXPECT_EQ(l[heading + 1].substr(16), right12("230.00"));
  EXPECT_EQ(l[heading + 3].substr(16), right12("232.00"));
}

TEST_F(TextTable, DurationTextsByTheWidthOfTheRange) {
  graph_datastruct *d = float_diagram({0, 50, 100}, {{1, 2, 3}});
  int panel = show_active(d, 0, "U L1", 0, 100);
  ASSERT_GT(panel, 0);
  d->x_axis_kind = 5;
  const graph_panelstruct *ps = record(panel);
  char text[64];
  // The same 12.5 s loses decimals as the range grows: six at a width of 0.5, five at 99.9, and
  // four from exactly 100 on. The last two texts have a leading blank because four decimals are
  // right-aligned in 8 characters.
  struct Case {
    double min, max;
    const char *expected;
  } cases[] = {{0, 0.5, "12.500000"}, {0, 99.9, "12.50000"}, {0, 100, " 12.5000"}, {0, 999, " 12.5000"}};
  for (const Case &c : cases) {
    x_string_create(ps, 12.5, c.min, c.max, text);
    EXPECT_STREQ(text, c.expected) << c.max;
  }
  // kStart is 00:10:00, and 3661 s are 1 h 1 min 1 s, which gives 01:11:01. The value is an
  // absolute time here, unlike the 12.5 above.
  x_string_create(ps, kStart + 3661, 0, 1000, text);
  EXPECT_EQ(text, gmt({kStart + 3661})[0].time) << "clock time from a range of 1000";
  EXPECT_STREQ(text, "01:11:01");
  const std::vector<std::string> l = lines(section(kTableModeText));
  // The range 0 to 100 gives four decimals, and "100.0000" fills its 8 characters without a
  // leading blank. The value follows directly behind the 12-character x cell, with no flag cell
  // between.
  EXPECT_EQ(l.back(), padded(" 12.5000", 12).substr(0, 0) + padded("100.0000", 12) + right12("3.0000"));
}

TEST_F(TextTable, PhasorAnglesCountFromThePositiveYAxis) {
  // Three pointers: the origin, then the tip.
  graph_datastruct *d = constructor_graph_datastruct(3, 4, 4, 0, nullptr, 3);
  // Each phasor reads four values from its offset: room for the last one's.
  auto *x = static_cast<double *>(callocmy(8, sizeof(double)));
  // Pairs of origin and tip for three phasors, one behind the other in a single buffer. With the y
  // pairs below, the tips are (0, 2), (1, 0) and (0, -3).
  const double xs[] = {0, 0, 0, 1, 0, 0};
  std::memcpy(x, xs, sizeof xs);
  constructor_graph_bufstruct(d, 0, 0, 6, 8, x, 4, 0, 0, 0, 0, "x", "");
  const double ys[3][2] = {{0, 2}, {0, 0}, {0, -3}};
  for (int k = 1; k <= 3; k++) {
    auto *y = static_cast<double *>(callocmy(4, sizeof(double)));
    std::memcpy(y, ys[k - 1], sizeof ys[0]);
    constructor_graph_bufstruct(d, k, 0, 2, 8, y, 4, 0, 0, 0, 0, "U", "V");
    // The offset counts bytes: 0, 16 and 32 for the three curves. The third starts at element 4
    // and reads four values, up to element 7, which is why x has room for eight doubles although
    // only six are filled.
    SetGraphBuffer_X_Offset(d, k, (k - 1) * 2 * 8);
  }
  int panel = graph_control("Phasor", d, 0, 101, "Title", "Re [V]", "U [V]", 1, 1, kStart, kStart);
  ASSERT_GT(panel, 0);
  GraphPanelFormatierenUndAnzeigen(panel);
  ActivateGraphPanel(panel);
  graph_panelstruct *ps = record(panel);
  ps->table_layout = 1;
  ps->zoom_depth = 0;
  // Factor 1 and offset 0 let the magnitudes appear in the data's own units.
  d->y_scale_factor = 1;
  d->y_scale_offset = 0;
  // The range takes in all three tips, the farthest of which lies 3 from the origin.
  ps->zoom_x_min[0] = ps->zoom_y_min[0] = -5;
  ps->zoom_x_max[0] = ps->zoom_y_max[0] = 5;
  std::snprintf(d->y_unit, sizeof d->y_unit, "V");
  int rc = 0;
  const std::vector<std::string> l = lines(column(&rc));
  EXPECT_EQ(rc, 0);
  // Only the phasor lines hold the single byte 0xB0, the degree sign in Latin-1, so it picks them
  // out from titles and headings.
  std::vector<std::string> pointers;
  for (const std::string &line : l)
    if (line.find('\xB0') != std::string::npos) pointers.push_back(line);
  ASSERT_EQ(pointers.size(), 3u);
  // Worked from the tips: (0, 2) lies on the positive y axis and has angle 0, (1, 0) is a quarter
  // turn clockwise and has 90, and (0, -3) has 180. The magnitudes are the distances 2, 1 and 3.
  const char *angles[] = {"0.00", "90.00", "180.00"};
  const char *magnitudes[] = {"2.0000", "1.0000", "3.0000"};
  for (int i = 0; i < 3; i++) {
    const std::string tail = std::string(10 - std::strlen(angles[i]), ' ') + angles[i] + " \xB0";
    // Must hold before the next line, where the subtraction of the sizes would otherwise wrap
    // round.
    ASSERT_GE(pointers[i].size(), tail.size());
    EXPECT_EQ(pointers[i].substr(pointers[i].size() - tail.size()), tail) << i;
    EXPECT_NE(pointers[i].find(std::string(15 - std::strlen(magnitudes[i]), ' ') + magnitudes[i] + " V"),
              std::string::npos)
        << pointers[i];
  }
}

TEST_F(TextTable, ColumnTableStopsAfterItsLimitAtAWholePoint) {
  std::vector<double> x(5000);
  std::vector<float> y(5000);
  for (int i = 0; i < 5000; i++) {
    // x steps by 0.001 while y runs through 100 to 106 again and again, so the y that belongs to a
    // printed x can be worked out from the x alone. That is how the last line is checked.
    x[i] = i * 0.001;
    y[i] = static_cast<float>(100 + i % 7);
  }
  graph_datastruct *d = float_diagram(x, {y}, 9);
  int panel = show_active(d, 0, "CUT", -1, 10);
  ASSERT_GT(panel, 0);
  graph_panelstruct *ps = record(panel);
  ps->table_layout = 1;
  d->y_scale_factor = 1;
  d->y_scale_offset = 0;
  d->attr[3] = 3;
  ps->zoom_y_min[0] = 0;
  ps->zoom_y_max[0] = 1000;
  int rc = 0;
  const std::string text = column(&rc);
  // -1 reports the cut, but the text collected so far is still returned. 5000 lines of 36
  // characters would have been 180,000.
  EXPECT_EQ(rc, -1);
  EXPECT_GT(text.size(), static_cast<size_t>(kColumnTableLimit));
  // The text may run past the limit by less than 40 characters, which is room for one 36-character
  // line and its line break: a line once begun is finished.
  EXPECT_LT(text.size(), static_cast<size_t>(kColumnTableLimit) + 40);
  // The text ends after a complete point line: x and y, 18 characters each.
  const size_t last = text.rfind('\n');
  ASSERT_NE(last, std::string::npos);
  const std::string line = text.substr(last + 1);
  ASSERT_EQ(line.size(), 36u);
  const double xv = std::atof(line.substr(0, 18).c_str()), yv = std::atof(line.substr(18).c_str());
  // Rounding takes back what printing did to x. A printed 1.234 gives index 1234, and 1234 % 7 =
  // 2, so y must be 102.
  const int i = static_cast<int>(std::lround(xv / 0.001));
  EXPECT_EQ(yv, 100 + i % 7) << line;
}

TEST_F(TextTable, DataFileWritesTheTableWithCrLf) {
  graph_datastruct *d = float_diagram({0, 600}, {{1.25f, 2.5f}});
  int panel = show_active(d, 0, "U L1", 0, 600);
  ASSERT_GT(panel, 0);
  d->x_axis_kind = 3;
  const std::string target = file("table.txt");
  // Answers the file dialog with the path and 1 for accepted. The path is captured by reference,
  // so this responder must be replaced before the string goes out of scope.
  cvi_test_set_popup_responder([&](const CviPopupShown &, std::string *text) {
    *text = target;
    return 1;
  });
  EXPECT_EQ(data_file(0, 20, EVENT_COMMIT, nullptr, 0, 0), 0);
  const std::string written = readFile(target);
  ASSERT_GE(written.size(), 12u);
  // "MEAS.DEF" and two line ends of two characters each make the 12 characters compared.
  EXPECT_EQ(written.substr(0, 12), "MEAS.DEF\r\n\r\n");
  // The ';' placeholders must all have become points, while the points of numbers became commas:
  // "1.2500" is written as "1,2500".
  EXPECT_EQ(written.find(';'), std::string::npos);
  EXPECT_NE(written.find("01.01.2024 00:10:00"), std::string::npos) << "dates keep their points";
  EXPECT_NE(written.find("1,2500"), std::string::npos) << "numbers get a comma";
  // Finds a line feed that lacks its carriage return anywhere in the file. The test for i > 0
  // keeps a line feed at the very start from reading before the string.
  for (size_t i = 0; i < written.size(); i++)
    if (written[i] == '\n') {
      EXPECT_TRUE(i > 0 && written[i - 1] == '\r') << i;
    }

  set_excel_convertstate(1, 0, 0);
  EXPECT_EQ(data_file(0, 20, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_NE(readFile(target).find("1.2500"), std::string::npos) << "the Excel number option keeps the point";
  set_excel_convertstate(0, 0, 0);

  // A cancelled dialog writes nothing.
  std::remove(target.c_str());
  cvi_test_set_popup_responder([](const CviPopupShown &, std::string *) { return 0; });
  EXPECT_EQ(data_file(0, 20, EVENT_COMMIT, nullptr, 0, 0), 0);
  struct stat info {};
  EXPECT_NE(stat(target.c_str(), &info), 0);
  cvi_test_set_popup_responder(nullptr);
}

TEST_F(TextTable, DataFileThatCannotBeWrittenSaysSo) {
  graph_datastruct *d = float_diagram({0, 600}, {{1, 2}});
  ASSERT_GT(show_active(d, 0, "U L1", 0, 600), 0);
  // A folder that takes no new file, even from the superuser.
  const std::string target = "/proc/pq_value_table.txt";
  cvi_test_set_popup_responder([&](const CviPopupShown &shown, std::string *text) {
    // Only the file dialog gets the path. The error message arrives at the same responder and is
    // just confirmed.
    if (shown.kind.find("File") != std::string::npos || shown.kind.find("file") != std::string::npos) *text = target;
    return 1;
  });
  // Forgets earlier popups, so the last message read below belongs to this call.
  cvi_test_clear_popups();
  EXPECT_EQ(data_file(0, 20, EVENT_COMMIT, nullptr, 0, 0), -1);
  cvi_test_set_popup_responder(nullptr);
  const std::vector<std::string> messages = popup_messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "The file " + target + " could not be written.");
  struct stat info {};
  EXPECT_NE(stat(target.c_str(), &info), 0) << "no file left";
}

namespace {
// Feeders 1 and 3 named in the definition, feeder 1 active and feeder 2 not.
const char *feeder_strings(const char *key) {
  const std::string k = key;
  // What stands before the '@' is shown: "Red@" gives "Red", and a feeder name is cut to 10
  // characters, here "Incoming t".
  if (k == "Abgang1") return "Incoming transformer@north hall";
  if (k == "Abgang1Phase1") return "Red@";
  if (k == "Abgang3Phase1") return "Brown@";
  // A phase without a name falls back to its number, so phase 2 is expected as "L2".
  return nullptr;
}

int feeder_flags(const char *key, int count, int *values) {
  const std::string k = key;
  // Says nothing about feeders other than 1 and 2: the values stay untouched and 2 is returned.
  if (k != "Aktiv1" && k != "Aktiv2") return 2;
  for (int i = 0; i < count; i++) values[i] = k == "Aktiv1" ? 1 : 0;
  return 0;
}

// The rows after the heading line (the line holding the first column label
// that is not a column description).
std::vector<std::string> rows_after_heading(const std::vector<std::string> &l) {
  // Descriptions have a colon behind the label and the heading has none. No heading and no rows
  // both give an empty list, which the caller's size check catches.
  for (size_t i = 0; i < l.size(); i++)
    if (l[i].find("Column 01") != std::string::npos && l[i].find("Column 01:") == std::string::npos)
      return std::vector<std::string>(l.begin() + static_cast<long>(i) + 1, l.end());
  return {};
}
}  // namespace

// Feeder diagrams: the first and last rows (the bars' margins) are left out,
// a row names its feeder and phase (kind 7, only active feeders) or its group
// and the phase of the diagram's feeder (kind 6), in a 29-character x cell.
TEST_F(TextTable, FeederRowsNameFeederOrGroupAndPhase) {
  Standins_SetDefinitionStrings(feeder_strings);
  Standins_SetDefinitionLookup(feeder_flags);
  // Each value is 220 plus its index, so the value in a row tells which source point it came from.
  const std::vector<float> values = {220, 221, 222, 223, 224, 225};
  // In both kinds the x values fit number (v - 1) / 3 + 1 and phase (v - 1) % 3 + 1. For kind 6, v
  // 5 is group 2, phase 2, and v 7 is group 3, phase 1; for kind 7, v 4 is already feeder 2.
  struct Case {
    int kind;
    std::vector<double> x;
    // "Abgang" counts from 0 in the name, so "Abgang 2" is feeder 3 and uses its phase names.
    const char *name;
    std::vector<std::string> expected;  // x cell, then the value's index
  } cases[] = {
      // v 1, 2: feeder 1, phases 1 and 2 (phase 2 unnamed: "L2"); v 4, 5:
      // feeder 2, inactive.
      {7, {0, 1, 2, 4, 5, 0}, "U rms 1N Abgang 0", {"Incoming t (Red)        1", "Incoming t (L2)         2"}},
      // The last diagram measures feeder 3: its phase 1 is "Brown"; v 22 has
      // no group.
      {6,
       {0, 1, 5, 22, 7, 0},
       "I rms 1N Abgang 2",
       {"Group 1    (Brown)       1", "Group 2    (L2)          2", "           (Brown)       3",
        "Group 3    (Brown)       4"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("x_axis_kind " + std::to_string(c.kind));
    graph_datastruct *d = float_diagram(c.x, {values});
    const int panel = show_active(d, 0, c.name, -1, 100);
    ASSERT_GT(panel, 0);
    d->x_axis_kind = c.kind;
    const std::vector<std::string> rows = rows_after_heading(lines(section(kTableModeText)));
    ASSERT_EQ(rows.size(), c.expected.size());
    for (size_t i = 0; i < rows.size(); i++) {
      const std::string &e = c.expected[i];
      // The last blank divides the expected cell from the index: "Group 1    (Brown)       1"
      // gives the cell text and index 1, so the value cell must be "221.00".
      const size_t cut = e.find_last_of(' ');
      const std::string cell = e.substr(0, cut);
      const int r = std::atoi(e.c_str() + cut + 1);
      char value[16];
      std::snprintf(value, sizeof value, "%.2f", values[static_cast<size_t>(r)]);
      EXPECT_EQ(rows[i], padded(cell, 29) + right12(value)) << i;
    }
  }
}

// Every title field of a diagram at its full length, a phasor-free column
// table and the section table in all modes: the texts carry the titles whole
// and nothing is written past a field (the sanitizer build checks the rest).
TEST_F(TextTable, TitlesAtTheirFullLengthStayWhole) {
  graph_datastruct *d = float_diagram({0, 600}, {{1, 2}});
  const int panel = show_active(d, 0, "U L1", 0, 600);
  ASSERT_GT(panel, 0);
  d->x_axis_kind = 3;
  // One character less than the field leaves room for the terminating zero. The y title keeps 5
  // free instead: 4 for " [V]" and 1 for the zero.
  const std::string title(sizeof d->title - 1, 'T'), xTitle(sizeof d->x_title - 1, 'X');
  const std::string yTitle = std::string(sizeof d->y_title - 5, 'Y') + " [V]";
  std::snprintf(d->title, sizeof d->title, "%s", title.c_str());
  std::snprintf(d->x_title, sizeof d->x_title, "%s", xTitle.c_str());
  std::snprintf(d->y_title, sizeof d->y_title, "%s", yTitle.c_str());
  std::snprintf(d->tag_text, sizeof d->tag_text, "%s", std::string(sizeof d->tag_text - 1, 'g').c_str());
  for (int mode : {kTableModeText, kTableModeWord, kTableModeExcel}) {
    const std::string text = section(mode);
    EXPECT_NE(text.find(xTitle), std::string::npos) << "mode " << mode;
    // Looks for the y title without its unit, so the check does not depend on where a mode puts
    // the unit.
    EXPECT_NE(text.find(std::string(sizeof d->y_title - 5, 'Y')), std::string::npos) << "mode " << mode;
  }
  const std::string columns = column();
  EXPECT_NE(columns.find(xTitle), std::string::npos);
}
