// The tolerance-curve panel: the built-in curves against the closed form
// through their control points, curves drawn from the definition, point
// selection by the side of 100 %, dragging within the bounds (constants
// checked by Python's closed form), the kind switch, the defaults button,
// and OK writing the active kind only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_input.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/memory_panel.h"
#include "editors/settings_launchers.h"
#include "editors/tolerance_curves.h"
#include "editors_fixture.h"
#include "shell/panel_collection.h"
#include "shell/tests/shell_fixture.h"

namespace {

// The closed form through points 0 and 1 of a curve approaching y2.
struct Constants {
  // An upper curve is y = k1 + exp(k2 - k3 * x), a lower one y = k1 - exp(k2 - k3 * x); x is the
  // logarithm to base 10 of the duration in seconds.
  double k1, k2, k3;
};
// Takes the logarithm of the distance to the level at points 0 and 1, which makes the curve a
// straight line with slope -k3. For the built-in upper curve the distances are 194 and 9 over
// 2.223 in x, so k3 = (5.2679 - 2.1972) / 2.223 = 1.3813 and k2 = 5.2679 - 1.3813 * 4 = -0.2573.
// Both distances must be positive and the two x must differ.
Constants closed_form(const double x[3], const double y[3], bool upper) {
  double d0 = upper ? y[0] - y[2] : y[2] - y[0];
  double d1 = upper ? y[1] - y[2] : y[2] - y[1];
  double k3 = (std::log(d0) - std::log(d1)) / (x[1] - x[0]);
  return {y[2], std::log(d0) + k3 * x[0], k3};
}

// Nine keys of the upper curve, then the same nine of the lower one. The expected texts in the
// defaults test follow this order, and the count 18 is passed by hand.
const char *const kCbemaKeys[] = {"const_K1",      "const_K2",      "const_K3",      "cbema_xo",      "cbema_x1",
                                  "cbema_x2",      "cbema_yo",      "cbema_y1",      "cbema_y2",      "const_K1_down",
                                  "const_K2_down", "const_K3_down", "cbema_xo_down", "cbema_x1_down", "cbema_x2_down",
                                  "cbema_yo_down", "cbema_y1_down", "cbema_y2_down"};
const char *const kAnsiKeys[] = {"ansi_up_x", "ansi_up_y", "ansi_down_x", "ansi_down_y"};

// Edits go through simulated mouse and button input, and the results are read back from the
// definition after OK or from the plots themselves. Panel state outlives a single panel, such as
// the kind shown last, so it is reset on both sides of each test.
class ToleranceCurvesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    CbemaPanel_ResetForTests();
    MemoryPanel_ResetForTests();
    CbemaPanel_RegisterCallbacks();
    MemoryPanel_RegisterCallbacks();
    SettingsLaunchers_RegisterCallbacks();
  }
  void TearDown() override {
    CbemaPanel_ResetForTests();
    MemoryPanel_ResetForTests();
    EditorTest::TearDown();
  }
  int open() {
    EXPECT_EQ(einst_cbema(), 0);
    int panel = CbemaPanel_Handle();
    EXPECT_GT(panel, 0);
    return panel;
  }
  // Commits the control and then lets pending events run, so the effects are in place when it
  // returns. A failed ASSERT leaves only this helper, not the calling test.
  void press(int panel, int control) {
    ASSERT_EQ(cvi_input_commit(panel, control), 0);
    cvi_test_run_until_idle();
  }
  // Panel pixel of a graph value as the plot area and axis ranges place it.
  void pixel(int panel, double x, double y, int *px, int *py) {
    // x counts from the left edge of the plot area and y upwards from its bottom edge, while panel
    // pixels count downwards. Rounding to whole pixels can shift a value by half a pixel, about
    // 0.005 in x and 0.25 in y, which is why dragged coordinates are compared with tolerances.
    // Nothing is clipped: a value beyond the axis range gives a pixel outside the plot area.
    int top = 0, left = 0, areaTop = 0, areaLeft = 0, width = 0, height = 0, xMode = 0, yMode = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    GetCtrlAttribute(panel, kCbemaGraph, ATTR_TOP, &top);
    GetCtrlAttribute(panel, kCbemaGraph, ATTR_LEFT, &left);
    GetCtrlAttribute(panel, kCbemaGraph, ATTR_PLOT_AREA_TOP, &areaTop);
    GetCtrlAttribute(panel, kCbemaGraph, ATTR_PLOT_AREA_LEFT, &areaLeft);
    GetCtrlAttribute(panel, kCbemaGraph, ATTR_PLOT_AREA_WIDTH, &width);
    GetCtrlAttribute(panel, kCbemaGraph, ATTR_PLOT_AREA_HEIGHT, &height);
    GetAxisRange(panel, kCbemaGraph, &xMode, &xMin, &xMax, &yMode, &yMin, &yMax);
    *px = left + areaLeft + static_cast<int>(std::lround((x - xMin) / ((xMax - xMin) / width)));
    *py = top + areaTop + height - static_cast<int>(std::lround((y - yMin) / ((yMax - yMin) / height)));
  }
  // The user presses at a value (or beside it), drags to the next ones and
  // lets go; the panel sees each step before the next.
  void drag(int panel, const std::vector<std::pair<double, double>> &path) {
    // The first entry is the press and the later ones are drags. A path with one entry is a press
    // and release on the spot, which can already move a point.
    for (size_t i = 0; i < path.size(); i++) {
      int px = 0, py = 0;
      pixel(panel, path[i].first, path[i].second, &px, &py);
      if (i == 0)
        ASSERT_EQ(cvi_input_graph_press(panel, kCbemaGraph, py, px), 0);
      else
        ASSERT_EQ(cvi_input_graph_drag(panel, kCbemaGraph, py, px), 0);
      cvi_test_run_until_idle();
    }
    int px = 0, py = 0;
    pixel(panel, path.back().first, path.back().second, &px, &py);
    ASSERT_EQ(cvi_input_graph_release(panel, kCbemaGraph, py, px), 0);
    cvi_test_run_until_idle();
  }
  static std::vector<double> values(const char *key, int n) {
    // The odd start value keeps an element that get_float left unwritten from passing as a real
    // one.
    std::vector<float> v(static_cast<size_t>(n), -12345.0f);
    EXPECT_EQ(get_float(key, n, v.data()), 0) << key;
    // The floats are only widened, so exact comparisons need float literals: -3.69897f matches,
    // the double -3.69897 does not.
    return std::vector<double>(v.begin(), v.end());
  }
  // The value lines of keys as stored: one each for the CBEMA-type keys,
  // four for the ANSI-type ones.
  static std::vector<std::string> storedTexts(const char *const *keys, int count) {
    std::vector<std::string> out;
    for (int k = 0; k < count; k++) {
      const char *value = DefData_FindValues(keys[k]);
      if (!value) {
        // A placeholder keeps the list aligned with its keys and makes a lost key show up as a
        // difference.
        out.push_back("<missing>");
        continue;
      }
      std::istringstream lines(value);
      std::string line, text;
      // The text found at a key may run on past its own values, so the lines are counted: four
      // when the name begins with "ansi_", otherwise one. They are joined by single blanks.
      for (int n = 0; n < (std::string(keys[k]).rfind("ansi_", 0) == 0 ? 4 : 1) && std::getline(lines, line); n++)
        text += (n ? " " : "") + line;
      out.push_back(text);
    }
    return out;
  }
  // A point of a plot, read through the cursor's index.
  static void plotPoint(int panel, int plot, int index, double *x, double *y) {
    // Reading a point moves cursor 1 onto it, so a test that cares about the cursor's place must
    // not call this in between.
    ASSERT_EQ(SetGraphCursorIndex(panel, kCbemaGraph, 1, plot, index), 0);
    GetGraphCursor(panel, kCbemaGraph, 1, x, y);
  }
  static int plotPoints(int panel, int plot) {
    // Starts at -1 so that a failed query is not mistaken for an empty plot.
    int n = -1;
    GetPlotAttribute(panel, kCbemaGraph, plot, ATTR_PLOT_NUM_POINTS, &n);
    return n;
  }
  static int snappable(int panel, CbemaPlot plot) {
    int on = -1;
    GetPlotAttribute(panel, kCbemaGraph, CbemaPanel_PlotHandle(plot), ATTR_PLOT_SNAPPABLE, &on);
    return on;
  }
  // Python's closed form of the stored curve against the stored constants.
  void expectStoredConstantsFollowPoints(bool upper) {
    const char *suffix = upper ? "" : "_down";
    std::string args = upper ? "1" : "0";
    // The order must match the unpacking in the script: the three x values first, then the three y
    // values.
    for (const char *key : {"cbema_xo", "cbema_x1", "cbema_x2", "cbema_yo", "cbema_y1", "cbema_y2"})
      args += " " + stored((std::string(key) + suffix).c_str());
    writeFile(file("closed_form.py"),
              "import math, sys\n"
              "up = sys.argv[1] == '1'\n"
              "x0, x1, x2, y0, y1, y2 = map(float, sys.argv[2:8])\n"
              "d0, d1 = (y0 - y2, y1 - y2) if up else (y2 - y0, y2 - y1)\n"
              "k3 = (math.log(d0) - math.log(d1)) / (x1 - x0)\n"
              "print(repr(y2), repr(math.log(d0) + k3 * x0), repr(k3))\n");
    // The script works in double precision and prints with repr, so its results lose no digits on
    // the way back.
    FILE *p = popen(("python3 " + shell_quote(file("closed_form.py")) + " " + args).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[200] = "";
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    // A logarithm of zero or of a negative distance makes the script raise an error and exit
    // non-zero, which fails here instead of giving a bogus comparison.
    ASSERT_EQ(pclose(p), 0);
    std::istringstream in(line);
    double k1 = 0, k2 = 0, k3 = 0;
    in >> k1 >> k2 >> k3;
    // The stored points carry six decimals of float values: relative to
    // points 0.01 apart that is 1e-4 of the constants.
    auto near = [](double k) { return 1e-4 * std::max(1.0, std::fabs(k)); };
    EXPECT_NEAR(values((std::string("const_K1") + suffix).c_str(), 1)[0], k1, 1e-5);
    EXPECT_NEAR(values((std::string("const_K2") + suffix).c_str(), 1)[0], k2, near(k2));
    EXPECT_NEAR(values((std::string("const_K3") + suffix).c_str(), 1)[0], k3, near(k3));
  }
};

TEST_F(ToleranceCurvesTest, BuiltInCurvesPassThroughTheirControlPoints) {
  // The shipped template holds the built-in curves; the defaults button
  // gives the same ones.
  load("", readFile(std::string(VELMORA_SOURCE_DIR) + "/config/ini7100.def"));
  EXPECT_EQ(stored("active_cbema"), "1");
  for (bool upper : {true, false}) {
    const char *s = upper ? "" : "_down";
    auto key = [&](const char *k) { return values((std::string(k) + s).c_str(), 1)[0]; };
    double x[3] = {key("cbema_xo"), key("cbema_x1"), key("cbema_x2")};
    double y[3] = {key("cbema_yo"), key("cbema_y1"), key("cbema_y2")};
    // The template holds the constants rounded to four decimals, hence the tolerance of 5e-4
    // below.
    Constants c = closed_form(x, y, upper);
    EXPECT_NEAR(key("const_K1"), c.k1, 5e-4) << upper;
    EXPECT_NEAR(key("const_K2"), c.k2, 5e-4) << upper;
    EXPECT_NEAR(key("const_K3"), c.k3, 5e-4) << upper;
  }
  EXPECT_EQ(values("ansi_up_x", 4), (std::vector<double>{-3.69897f, -2.0, -0.30103f, 2.0}));
  EXPECT_EQ(values("ansi_up_y", 4), (std::vector<double>{300, 200, 120, 110}));
  EXPECT_EQ(values("ansi_down_x", 4), (std::vector<double>{-1.69897f, 0.30103f, 1.0, 2.0}));
  EXPECT_EQ(values("ansi_down_y", 4), (std::vector<double>{0, 70, 80, 90}));

  int panel = open();
  int line = CbemaPanel_PlotHandle(kPlotUpperLine);
  ASSERT_GT(line, 0);
  EXPECT_EQ(plotPoints(panel, line), 1000);
  double x = 0, y = 0;
  plotPoint(panel, line, 999, &x, &y);
  EXPECT_NEAR(x, 5.99004, 1e-4) << "the generated run of t";
  plotPoint(panel, line, 0, &x, &y);
  EXPECT_NEAR(y, 300.0, 0.1) << "through (-4, 300)";
  // t = 0.301 lies between the generated points 430 (0.30) and 431.
  plotPoint(panel, line, 430, &x, &y);
  EXPECT_NEAR(x, 0.30, 1e-4);
  // 106 + exp(-0.2573 - 1.3813 * 0.30) = 106 + 0.51. The curve only approaches the level, so it
  // passes half a percent above point 2 at (0.301, 106).
  EXPECT_NEAR(y, 106.51, 0.01);
  int lower = CbemaPanel_PlotHandle(kPlotLowerLine);
  ASSERT_GT(lower, 0);
  // The points start at -4 and are 0.01 apart, so index 192 lies at -4 + 1.92 = -2.08.
  plotPoint(panel, lower, 192, &x, &y);  // t = -2.08
  EXPECT_NEAR(y, 87.0 - std::exp(1.5564 - 1.3994 * x), 1e-3);
  // x is slightly before the control point at -2.07918 and the curve is steep there, giving about
  // -0.1; hence the wide tolerance.
  EXPECT_NEAR(y, 0.0, 0.2) << "through (-2.07918, 0)";
  EXPECT_EQ(plotPoints(panel, CbemaPanel_PlotHandle(kPlotUpperPoints)), 3);
  EXPECT_GT(CbemaPanel_PlotHandle(kPlotNominalLine), 0);
  EXPECT_EQ(snappable(panel, kPlotUpperLine), 0) << "the cursor snaps to points only";
  int plots = 0, handles[10];
  GetPlotHandles(panel, kCbemaGraph, handles, 10, &plots);
  // Two curves, their two sets of control points and the 100 % line.
  EXPECT_EQ(plots, 5);
}

TEST_F(ToleranceCurvesTest, AClickAboveOneHundredPercentEditsTheUpperCurve) {
  load("");
  int panel = open();
  EXPECT_EQ(einst_cbema(), -1) << "a second opening";
  const struct {
    double y;
    // Exactly 100 % belongs to the lower curve; the upper one takes over with the first value
    // above it.
    int upperSnaps;
  } cases[] = {{100.0, 0}, {100.5, 1}, {99.5, 0}, {250.0, 1}};
  for (const auto &c : cases) {
    int px = 0, py = 0;
    pixel(panel, -1.0, c.y, &px, &py);
    ASSERT_EQ(cvi_input_mouse_move(panel, py, px), 0);
    ASSERT_EQ(cvi_input_click(panel, kCbemaGraph, py, px), 0);
    cvi_test_run_until_idle();
    EXPECT_EQ(snappable(panel, kPlotUpperPoints), c.upperSnaps) << c.y;
    // One set of points snaps at a time, so the cursor cannot land on the curve that is not being
    // edited.
    EXPECT_EQ(snappable(panel, kPlotLowerPoints), 1 - c.upperSnaps) << c.y;
  }
}

TEST_F(ToleranceCurvesTest, TheNearestPointCountsInPixels) {
  // (-1.45, 95) lies nearer to lower point 2 (0.5, 80) than to point 1
  // (-1.5, 40) in values, but a pixel is about 0.01 in x and 0.5 in y: in
  // pixels point 1 is the nearest. It moves there and stays below point 2.
  load("");
  int panel = open();
  // Point 1 is about 5 pixels away in x and 110 in y, point 2 about 195 and 30, so point 1 wins
  // with 110 against 197. In plain values the distances would be 55 and 15 and point 2 would win.
  drag(panel, {{-1.45, 95.0}});
  press(panel, kCbemaOK);
  EXPECT_NEAR(values("cbema_x1_down", 1)[0], -1.45, 0.006);
  EXPECT_EQ(stored("cbema_y1_down"), "79.000000") << "1 % below point 2";
  EXPECT_EQ(stored("cbema_x2_down"), "0.500000");
  EXPECT_EQ(stored("cbema_y2_down"), "80.000000");
  expectStoredConstantsFollowPoints(false);
}

TEST_F(ToleranceCurvesTest, DraggedCbemaPointsStayWithinTheirBounds) {
  const struct {
    double toX, toY;
    // A null text marks the coordinate that the case does not push past a bound; its value depends
    // on pixel rounding and is not checked.
    const char *x0, *y0;
  } cases[] = {
      {-5.0, 250.0, "-3.990000", nullptr},  // before the shortest duration
      {0.0, 250.0, "-1.510000", nullptr},   // beyond point 1 (x -1.5)
      {-3.0, 310.0, nullptr, "299.000000"},  // above 300 %
      {-3.0, 101.0, nullptr, "131.000000"},  // below point 1 (y 130)
  };
  for (const auto &c : cases) {
    // Each case starts from a reset panel and a fresh definition, so point 0 is back near the
    // place where the press looks for it.
    CbemaPanel_ResetForTests();
    load("");
    int panel = open();
    // The step in between is an ordinary move within the bounds; the last one overshoots. The
    // point is then held 0.01 in x or 1 % in y inside the bound, for example at 130 + 1 = 131
    // above point 1.
    drag(panel, {{-3.45, 245.0}, {-2.5, 200.0}, {c.toX, c.toY}});
    press(panel, kCbemaOK);
    if (c.x0) {
      EXPECT_EQ(stored("cbema_xo"), c.x0) << c.toX;
    }
    if (c.y0) {
      EXPECT_EQ(stored("cbema_yo"), c.y0) << c.toY;
    }
    // Only the dragged point gives way; its neighbour keeps its place.
    EXPECT_EQ(stored("cbema_x1"), "-1.500000");
    expectStoredConstantsFollowPoints(true);
  }
}

TEST_F(ToleranceCurvesTest, AnUpperPointOnTheLevelKeepsTheCurveFinite) {
  // Point 1 dragged onto the level of point 2 (110 %) would make the
  // distance 0 and its logarithm infinite.
  load("");
  int panel = open();
  drag(panel, {{-1.45, 135.0}, {-1.45, 110.0}});
  press(panel, kCbemaOK);
  // A value exactly on a bound is kept, and only one beyond it is pulled back by the margin. The
  // point therefore does reach the level, and the constants have to stay finite by another way
  // than the bounds: they keep their earlier values.
  EXPECT_EQ(stored("cbema_y1"), "110.000000");
  for (const char *key : {"const_K1", "const_K2", "const_K3"}) {
    double v = values(key, 1)[0];
    EXPECT_TRUE(std::isfinite(v)) << key << " " << stored(key);
  }
  EXPECT_EQ(stored("const_K1"), "110.000000");
}

TEST_F(ToleranceCurvesTest, TheOuterAnsiCornersKeepTheirPlace) {
  load("[Tolerance curves]\nactive_cbema\n0\n");
  int panel = open();
  EXPECT_EQ(intValue(panel, kCbemaKind), 0);
  // Three drags, one each for the first upper, the last upper and the last lower corner. Each
  // tries to move both coordinates, though one of them is fixed.
  drag(panel, {{-3.45, 295.0}, {-3.0, 250.0}});
  drag(panel, {{1.95, 118.0}, {1.0, 105.0}});
  drag(panel, {{1.95, 93.0}, {1.5, 97.0}});
  press(panel, kCbemaOK);
  std::vector<double> upX = values("ansi_up_x", 4), upY = values("ansi_up_y", 4);
  // Fixed coordinates are compared exactly; the free ones follow the mouse and get a tolerance for
  // pixel rounding.
  EXPECT_EQ(upY[0], 300.0) << "the first upper corner stays at 300 %";
  EXPECT_NEAR(upX[0], -3.0, 0.006);
  EXPECT_EQ(upX[3], 2.0) << "the last corner stays at 100 s";
  EXPECT_NEAR(upY[3], 105.0, 0.6);
  EXPECT_EQ(values("ansi_down_x", 4)[3], 2.0);
  EXPECT_NEAR(values("ansi_down_y", 4)[3], 97.0, 0.6);
  EXPECT_EQ(stored("active_cbema"), "0");
}

TEST_F(ToleranceCurvesTest, DefaultsReachTheDefinitionOnlyWithOK) {
  // Each kind is run with the keys it must write and the keys of the other kind it must leave
  // alone.
  const struct {
    int kind;
    const char *const *written;
    int writtenCount;
    const char *const *kept;
    int keptCount;
  } kinds[] = {{1, kCbemaKeys, 18, kAnsiKeys, 4}, {0, kAnsiKeys, 4, kCbemaKeys, 18}};
  for (const auto &k : kinds) {
    char definition[80];
    std::snprintf(definition, sizeof definition, "[Tolerance curves]\nactive_cbema\n%d\n", k.kind);
    load(definition);
    std::string before = written();
    int panel = open();
    press(panel, kCbemaDefaults);
    press(panel, kCbemaCancel);
    EXPECT_EQ(CbemaPanel_Handle(), 0);
    // The first round ends with Cancel, so the defaults were only in the panel. The second round
    // below repeats them with OK.
    EXPECT_EQ(written(), before) << "defaults then Cancel, kind " << k.kind;

    // Taken before the second opening, so the comparison covers everything that the defaults
    // button and OK do.
    std::vector<std::string> others = storedTexts(k.kept, k.keptCount);
    panel = open();
    press(panel, kCbemaDefaults);
    press(panel, kCbemaOK);
    EXPECT_EQ(storedTexts(k.kept, k.keptCount), others) << "no key of the other kind, kind " << k.kind;
    if (k.kind) {
      EXPECT_EQ(storedTexts(kCbemaKeys, 18),
                (std::vector<std::string>{"106.000000", "-0.257300", "1.381300", "-4.000000", "-1.777000", "0.301000",
                                          "300.000000", "115.000000", "106.000000", "87.000000", "1.556400", "1.399400",
                                          "-2.079180", "-1.777000", "0.301000", "0.000000", "30.000000", "87.000000"}));
    } else {
      EXPECT_EQ(storedTexts(kAnsiKeys, 4),
                (std::vector<std::string>{"-3.698970 -2.000000 -0.301030 2.000000",
                                          "300.000000 200.000000 120.000000 110.000000",
                                          "-1.698970 0.301030 1.000000 2.000000", "0.000000 70.000000 80.000000 90.000000"}));
    }
  }
}

TEST_F(ToleranceCurvesTest, OKWritesTheActiveKindEvenAfterTheOtherWasEdited) {
  load("");
  std::vector<std::string> ansi = storedTexts(kAnsiKeys, 4);
  int panel = open();
  // Unlike SetCtrlVal, this also sends the commit, so the kind switch runs its callback and
  // exchanges those of the graph and the defaults button.
  ASSERT_EQ(cvi_input_set_and_commit(panel, kCbemaKind, 0), 0);
  cvi_test_run_until_idle();
  CtrlCallbackPtr graph = nullptr, defaults = nullptr;
  GetCtrlAttribute(panel, kCbemaGraph, ATTR_CALLBACK_FUNCTION_POINTER, &graph);
  GetCtrlAttribute(panel, kCbemaDefaults, ATTR_CALLBACK_FUNCTION_POINTER, &defaults);
  EXPECT_EQ(graph, plotnewANSIline);
  EXPECT_EQ(defaults, default_ansi);
  // The ANSI-type curves are both dragged and reset to defaults, so they differ from the stored
  // ones when the kind is switched back. OK must drop these edits.
  drag(panel, {{-2.45, 175.0}, {-2.2, 160.0}});
  press(panel, kCbemaDefaults);
  ASSERT_EQ(cvi_input_set_and_commit(panel, kCbemaKind, 1), 0);
  cvi_test_run_until_idle();
  GetCtrlAttribute(panel, kCbemaGraph, ATTR_CALLBACK_FUNCTION_POINTER, &graph);
  EXPECT_EQ(graph, plotnewcbemaline);
  press(panel, kCbemaOK);
  EXPECT_EQ(storedTexts(kAnsiKeys, 4), ansi);
  EXPECT_EQ(stored("active_cbema"), "1");
}

TEST_F(ToleranceCurvesTest, ACurveWithMissingKeysIsNotDrawn) {
  load("", templateWithout({"const_K2_down"}));
  int panel = open();
  EXPECT_GT(CbemaPanel_PlotHandle(kPlotUpperLine), 0);
  EXPECT_GT(CbemaPanel_PlotHandle(kPlotUpperPoints), 0);
  // One missing constant takes away the control points as well as the line, so there is nothing to
  // drag on a curve that cannot be computed. Handle 0 means that the plot is not drawn.
  EXPECT_EQ(CbemaPanel_PlotHandle(kPlotLowerLine), 0);
  EXPECT_EQ(CbemaPanel_PlotHandle(kPlotLowerPoints), 0);
  int plots = 0, handles[10];
  GetPlotHandles(panel, kCbemaGraph, handles, 10, &plots);
  EXPECT_EQ(plots, 3) << "the upper curve, its points and the 100 % line";

  // An ANSI-type curve that cannot be drawn leaves no curve of the other kind.
  press(panel, kCbemaCancel);
  load("[Tolerance curves]\nactive_cbema\n1\n", templateWithout({"ansi_down_y"}));
  panel = open();
  ASSERT_EQ(cvi_input_set_and_commit(panel, kCbemaKind, 0), 0);
  cvi_test_run_until_idle();
  // The switch has removed the lower CBEMA-type curve although no ANSI-type one could replace it;
  // a handle left over would belong to the wrong kind.
  EXPECT_EQ(CbemaPanel_PlotHandle(kPlotLowerLine), 0);
  GetPlotHandles(panel, kCbemaGraph, handles, 10, &plots);
  EXPECT_EQ(plots, 3);
}

TEST_F(ToleranceCurvesTest, WithoutTheKindKeyTheKindShownLastStays) {
  load("", templateWithout({"active_cbema"}));
  int panel = open();
  EXPECT_EQ(intValue(panel, kCbemaKind), 0) << "ANSI-type before any definition named a kind";
  // The kind shown is remembered apart from the definition. It survives Cancel, and the next
  // opening uses it because no key says otherwise.
  ASSERT_EQ(cvi_input_set_and_commit(panel, kCbemaKind, 1), 0);
  cvi_test_run_until_idle();
  press(panel, kCbemaCancel);
  panel = open();
  EXPECT_EQ(intValue(panel, kCbemaKind), 1);
  press(panel, kCbemaOK);
  EXPECT_FALSE(present("active_cbema")) << "a missing key is not added";
}

TEST_F(ToleranceCurvesTest, ReleasingTheCursorShowsItsPosition) {
  load("");
  int panel = open();
  // Press and release on the spot, without a drag step, so the check concerns the release alone.
  drag(panel, {{0.45, 112.0}});  // the cursor stays on upper point 2 where the press found it
  double x = 0, y = 0;
  GetGraphCursor(panel, kCbemaGraph, 1, &x, &y);
  // Compared as equal doubles, because the display takes the cursor's own value and not the
  // rounded mouse position.
  EXPECT_DOUBLE_EQ(doubleValue(panel, kCbemaLevel), y);
  EXPECT_EQ(attribute(panel, kCbemaLevel, ATTR_CTRL_MODE), VAL_INDICATOR);
  EXPECT_EQ(attribute(panel, kCbemaDuration, ATTR_CTRL_MODE), VAL_INDICATOR);
  EXPECT_FALSE(textValue(panel, kCbemaDuration).empty());
  char title[100] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  EXPECT_STREQ(title, "18.001");
}

TEST_F(ToleranceCurvesTest, TheMemoryLauncherDiscardsTheCurvesUnwritten) {
  load("");
  std::string before = written();
  Setting_CbemaPanel_Start(0, 13, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(PanelCollection_ExistPanel("CBEMAEINST"), 0) << "a value change opens nothing";
  commit(Setting_CbemaPanel_Start, 0, 13);
  int panel = PanelCollection_ExistPanel("CBEMAEINST");
  ASSERT_GT(panel, 0);
  EXPECT_EQ(CbemaPanel_Handle(), panel);
  // Defaults and a drag leave two kinds of unsaved edits in the panel, and neither may reach the
  // definition when the launcher closes it.
  press(panel, kCbemaDefaults);
  drag(panel, {{-3.45, 245.0}, {-3.0, 200.0}});
  commit(Setting_MemoryPanel_Start, 0, 14);
  EXPECT_EQ(PanelCollection_ExistPanel("CBEMAEINST"), 0);
  // The panel is recorded twice, in the collection and in its own handle. Both must be cleared, or
  // the next opening would take the discarded panel for an open one.
  EXPECT_EQ(CbemaPanel_Handle(), 0);
  EXPECT_GT(PanelCollection_ExistPanel("MEMPANEL"), 0);
  EXPECT_EQ(written(), before);
}

}  // namespace
