// Axis labels written as items of the graph control, with their grid lines,
// against hand-worked texts and positions.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph/axis_items.h"
#include "graph/axis_labels.h"
#include "shell/control_layout.h"

namespace {

using Texts = std::vector<std::string>;

// Walks one call of label_strings with step 0.2 from 0 to 1. It should leave six label items at
// the multiples of the step and one grid line for each, collected in the record's x_grid_plots.
TEST_F(GraphAxesTest, PlainLabelsWithOneDecimalAndAGridLineEach) {
  label_strings(panel, graph, diagram, record, 0.2, 0, 1, VAL_XAXIS, kLabelsNumbers, 1, 0, 0, 0, 10);
  EXPECT_EQ(texts(VAL_XAXIS), (Texts{"0.0", " 0.2", " 0.4", " 0.6", " 0.8", "1.0"}));
  // With false, texts() returns the stored text: two blanks, then the number's own " 0.2" with the
  // blank that stands before values below one.
  EXPECT_EQ(texts(VAL_XAXIS, false)[1], "   0.2") << "two blanks in front of every label";
  std::vector<double> at = values(VAL_XAXIS);
  ASSERT_EQ(at.size(), 6u);
  // 0.2 has no exact binary form, so the labels are compared with a tolerance. The high end is
  // checked for equality further down, because a rounding error there would put the last label off
  // the axis limit.
  for (int i = 0; i < 6; i++) EXPECT_NEAR(at[i], 0.2 * i, 1e-12);
  EXPECT_EQ(at[5], 1.0) << "the last label is the high end exactly";
  EXPECT_EQ(diagram->x_fraction_flag, 1);
  std::vector<const cvi::Plot *> grid = lines(record->x_grid_plots);
  ASSERT_EQ(grid.size(), 6u);
  for (int i = 0; i < 6; i++) {
    ASSERT_NE(grid[i], nullptr);
    EXPECT_NEAR(grid[i]->x[0], 0.2 * i, 1e-12);
    EXPECT_EQ(grid[i]->x[0], grid[i]->x[1]) << "vertical";
    // The line runs from below -1e31 to above 1e31, so it crosses the whole plot area whatever y
    // range is set.
    EXPECT_LE(grid[i]->y[0], -1e31);
    EXPECT_GE(grid[i]->y[1], 1e31);
  }
}

TEST_F(GraphAxesTest, SmallValuesInEngineeringNotation) {
  // Preset to 1 so that the 0 expected at the end proves that label_strings clears the flag, not
  // just that it was never set.
  diagram->x_fraction_flag = 1;
  // Exponents go in multiples of three, so 1e-4 reads "100e-6". Zero has no exponent and stays
  // "0.0".
  label_strings(panel, graph, diagram, record, 1e-4, 0, 5e-4, VAL_XAXIS, kLabelsNumbers, 1, 0, 0, 0, 10);
  EXPECT_EQ(texts(VAL_XAXIS), (Texts{"0.0", "100e-6", "200e-6", "300e-6", "400e-6", "500e-6"}));
  EXPECT_EQ(diagram->x_fraction_flag, 0);
}

TEST_F(GraphAxesTest, SIPrefixGoesIntoTheCaption) {
  std::snprintf(diagram->x_title, sizeof diagram->x_title, "U [V]");
  std::snprintf(diagram->x_unit, sizeof diagram->x_unit, "V");
  // The prefix follows from the largest label: 240000 gives 240 with "k". The same divisor then
  // applies to every label, so 20000 reads "20", and the caption's unit has to carry the k.
  label_strings(panel, graph, diagram, record, 20000, 0, 240000, VAL_XAXIS, kLabelsSI, 1, 0, 0, 0, 10);
  Texts expected{"0.0"};
  for (int k = 20; k <= 240; k += 20) expected.push_back(std::to_string(k));
  EXPECT_EQ(texts(VAL_XAXIS), expected);
  EXPECT_EQ(caption(ATTR_XNAME), "U [kV]");
  EXPECT_STREQ(diagram->x_title, "U [kV]");
  // Labelled again, the caption keeps one prefix.
  ClearAxisItems(panel, graph, VAL_XAXIS);
  // This pass starts from the title the first one rewrote, "U [kV]". Putting a prefix in front
  // without looking at what is there would give "U [kkV]".
  label_strings(panel, graph, diagram, record, 20000, 0, 240000, VAL_XAXIS, kLabelsSI, 1, 0, 0, 0, 10);
  EXPECT_STREQ(diagram->x_title, "U [kV]");
}

TEST_F(GraphAxesTest, ClassAndGroupLabelsAtFixedPlaces) {
  // The step of 1 has no effect for this kind: stepping from 0 to 22 would give 23 labels, while
  // the classes have seven places, three apart, from 2 to 20.
  label_strings(panel, graph, diagram, record, 1, 0, 22, VAL_XAXIS, kLabelsClasses, 1, 0, 0, 0, 10);
  EXPECT_EQ(texts(VAL_XAXIS), (Texts{"M5.191", "M5.192", "M5.193", "M5.194", "M5.195", "M5.196", "M5.197"}));
  EXPECT_EQ(values(VAL_XAXIS), (std::vector<double>{2, 5, 8, 11, 14, 17, 20}));
  EXPECT_EQ(lines(record->x_grid_plots).size(), 7u);

  // Removes the class labels first, so that the texts and positions read below belong to the group
  // labels alone.
  ClearAxisItems(panel, graph, VAL_XAXIS);
  label_strings(panel, graph, diagram, record, 1, 0, 37, VAL_XAXIS, kLabelsGroups, 1, 0, 0, 0, 10);
  Texts groups;
  std::vector<double> at;
  for (int g = 1; g <= 12; g++) {
    groups.push_back(std::to_string(g));
    // The middle of each run of three positions: group 1 covers 1 to 3 and is labelled at 2, group
    // 12 covers 34 to 36 and is labelled at 35.
    at.push_back(3 * g - 1);
  }
  EXPECT_EQ(texts(VAL_XAXIS), groups);
  EXPECT_EQ(values(VAL_XAXIS), at);
}

// Folding changes only the text of a label, to the sign of the value times one minus its size. The
// label's position and its grid line still come from the unfolded value through the y scale.
TEST_F(GraphAxesTest, FoldedYAxisWritesTheDistanceFromOne) {
  diagram->y_folded = 1;
  diagram->y_scale_factor = 0.5;
  diagram->y_scale_offset = 0.25;
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  label_strings(panel, graph, diagram, record, 0.5, -1, 1, VAL_LEFT_YAXIS, kLabelsNumbers, 1, 0, 0, 0, 10);
  // -1 folds to 0, -0.5 to -0.5, 0 to 1, 0.5 to 0.5, 1 to 0.
  EXPECT_EQ(texts(VAL_LEFT_YAXIS), (Texts{"0.0", " -0.5", "1.0", " 0.5", "0.0"}));
  std::vector<double> at = values(VAL_LEFT_YAXIS);
  // Position is 0.5 * value + 0.25, so -1 lies at -0.25 and 1 at 0.75, although both labels read
  // "0.0".
  std::vector<double> mapped{-0.25, 0, 0.25, 0.5, 0.75};
  ASSERT_EQ(at.size(), mapped.size());
  for (size_t i = 0; i < at.size(); i++) EXPECT_NEAR(at[i], mapped[i], 1e-12);
  std::vector<const cvi::Plot *> grid = lines(record->y_grid_plots);
  ASSERT_EQ(grid.size(), 5u);
  EXPECT_NEAR(grid[4]->y[0], 0.75, 1e-12) << "horizontal lines at the mapped value";
  EXPECT_EQ(grid[4]->y[0], grid[4]->y[1]);
}

TEST_F(GraphAxesTest, YAxisLabellingClearsTheOldGridAndLabelsTheActiveAxis) {
  diagram->y_axis_kind = kLabelsNumbers;
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  // The high limit comes before the low one here, the reverse of label_strings: step 20, high 240,
  // low 0. That makes 240 / 20 + 1 = 13 labels.
  Y_achse_beschriftung(panel, graph, diagram, record, 10, 20, 240, 0, 0, 0);
  EXPECT_EQ(texts(VAL_LEFT_YAXIS).size(), 13u);
  EXPECT_EQ(texts(VAL_LEFT_YAXIS)[12], "240");
  Y_achse_beschriftung(panel, graph, diagram, record, 10, 50, 100, 0, 0, 0);
  EXPECT_EQ(texts(VAL_LEFT_YAXIS), (Texts{"0", "50", "100"})) << "whole steps: whole labels";
  EXPECT_EQ(lines(record->y_grid_plots).size(), 3u);
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  // The record's list alone would not show whether the first 13 lines are gone from the control,
  // so the control's own plots are counted as well.
  ASSERT_GE(cvi::lookup_graph(panel, graph, &c, &g), 0);
  EXPECT_EQ(g->plots.size(), 3u) << "the first labelling's lines are deleted";
}

TEST_F(GraphAxesTest, PhasorPlaneGetsCirclesAndCentreLines) {
  record->graph_kind = 101;
  // Scales radii to plot coordinates around the centre at 0.5: a radius of 240 becomes 2.4.
  diagram->y_scale_factor = 0.01;
  diagram->y_axis_kind = kLabelsNumbers;
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  SetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, 0x808080);
  Y_achse_beschriftung(panel, graph, diagram, record, 10, 10, 40, -40, 0, 0);
  std::vector<const cvi::Plot *> grid = lines(record->y_grid_plots);
  // Radii 0, 10, ... up to 40 + 20 steps (240): 25 circles, then the two
  // centre lines.
  ASSERT_EQ(grid.size(), 27u);
  EXPECT_EQ(grid[0]->kind, cvi::PlotArcKind);
  const cvi::Plot *last = grid[24];
  EXPECT_NEAR(last->x[0], 0.5 - 2.4, 1e-9);
  EXPECT_NEAR(last->x[1], 0.5 + 2.4, 1e-9);
  // Arc angles count in tenths of a degree, so 3600 is a full circle.
  EXPECT_EQ(last->arcAngle, 3600);
  EXPECT_EQ(last->color, 0x808080);
  // The two centre lines follow the circles: the vertical one at x = 0.5, then the horizontal one
  // at y = 0.5.
  EXPECT_EQ(grid[25]->x[0], 0.5);
  EXPECT_EQ(grid[26]->y[0], 0.5);
  // Both limits negative: rings from |high| outward.
  Y_achse_beschriftung(panel, graph, diagram, record, 10, 10, -20, -40, 0, 0);
  // Fetched again because relabelling replaces the grid; the pointers from the first call must not
  // be used after it.
  grid = lines(record->y_grid_plots);
  // Rings from 20 to 40 + 20 * 10 = 240 in steps of 10 make 23, and the two centre lines come on
  // top.
  ASSERT_EQ(grid.size(), 2u + 23u);
  EXPECT_NEAR(grid[0]->x[1] - 0.5, 0.2, 1e-9);
}

TEST_F(GraphAxesTest, DigitalChannelBands) {
  graph_datastruct *second = constructor_graph_datastruct(1, 4, 4, 0, nullptr, 1);
  // Both the slot and the count have to be set: the labelling writes one title for each of the
  // record's diagrams and divides the axis by their number.
  record->diagrams[1] = second;
  record->diagram_count = 2;
  std::snprintf(diagram->name, sizeof diagram->name, "DIGKanal1");
  std::snprintf(diagram->y_title, sizeof diagram->y_title, "Input 1");
  std::snprintf(second->y_title, sizeof second->y_title, "Input 2");
  SetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  Y_achse_beschriftung(panel, graph, diagram, record, 10, 1, 1, 0, 0, 0);
  EXPECT_EQ(texts(VAL_LEFT_YAXIS, false), (Texts{"Input 1", "Input 2"}));
  // Each band begins at its index divided by the number of diagrams, here 0/2 and 1/2, and its
  // grid line lies at the same value.
  EXPECT_EQ(values(VAL_LEFT_YAXIS), (std::vector<double>{0, 0.5}));
  std::vector<const cvi::Plot *> grid = lines(record->y_grid_plots);
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_EQ(grid[1]->y[0], 0.5);
  EXPECT_EQ(grid[1]->color, 0xC0C0C0);
}

TEST_F(GraphAxesTest, LogarithmicLabelsByPixelsPerDecade) {
  int width = plotAreaWidth();
  ASSERT_GE(width, 600) << "five decades then have at least 120 pixels each";
  // With the lower bound this keeps five decades at 120 to 150 pixels each, below the 151 from
  // which the test expects 1-2-5 labels. A fixture of another size stops here instead of failing
  // on the texts.
  ASSERT_LT(width, 5 * 151);
  WriteLogLabelStrings(0.001, 100, panel, graph);
  EXPECT_EQ(texts(VAL_XAXIS, false), (Texts{"1ms", "10ms", "100ms", "1s", "10s", "1min"}));
  ClearAxisItems(panel, graph, VAL_XAXIS);
  ASSERT_GE(width / 3, 151);
  // The same plot now shows three decades, at least 200 pixels each, so the labels at 2 and 5
  // times each power of ten appear too.
  WriteLogLabelStrings(0.001, 1, panel, graph);
  EXPECT_EQ(texts(VAL_XAXIS, false),
            (Texts{"1ms", "2ms", "5ms", "10ms", "20ms", "50ms", "100ms", "200ms", "500ms", "1s"}));
  // The axis counts in seconds: the third label, "5ms", lies at 0.005.
  EXPECT_EQ(values(VAL_XAXIS)[2], 0.005);
}

// The grid begins one decade below the axis minimum and ends on the maximum: four decades of nine
// lines plus the line at 1 make 37.
TEST_F(GraphAxesTest, LogarithmicGridNineLinesADecade) {
  SetCtrlAttribute(panel, graph, ATTR_XMAP_MODE, VAL_LOG);
  SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.001, 1);
  SetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, 0x808080);
  EXPECT_EQ(GraphDrawLogGrid(panel, graph, VAL_XAXIS, record, diagram), 0);
  std::vector<const cvi::Plot *> grid = lines(record->x_grid_plots);
  // 1e-4 .. 9e-4, then 1e-3 .. 9e-3, 1e-2 .. 9e-2, 0.1 .. 0.9 and 1.
  ASSERT_EQ(grid.size(), 37u);
  for (size_t i = 0; i < grid.size(); i++) {
    double decade = std::pow(10.0, -4 + static_cast<int>(i) / 9);
    double expected = decade * (i % 9 + 1);
    EXPECT_NEAR(grid[i]->x[0], expected, expected * 1e-12) << i;
    // Lines on a power of ten keep the grid colour and the rest take the lighter one. The first
    // line, at 1e-4, is an exception: it is a power of ten but drawn light.
    bool decadeLine = i % 9 == 0 && i > 0;
    EXPECT_EQ(grid[i]->color, decadeLine ? 0x808080 : 0xA6A6A6) << i;
  }
  int colour = 0;
  GetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, &colour);
  EXPECT_EQ(colour, 0x808080) << "restored";
}

TEST_F(GraphAxesTest, LogarithmicAxisFromZeroHasNoGridAndNoLabels) {
  // The run-time keeps its logarithmic ranges positive; the grid's own
  // rule ends for every range it cannot walk.
  const double nan = std::nan(""), inf = INFINITY;
  // Zero and negative starts have no logarithm, equal or reversed limits leave nothing to walk,
  // and a NaN or infinite limit could never be reached by stepping.
  const double ranges[][2] = {{0, 100}, {-1, 100}, {10, 10}, {10, 1}, {nan, 10}, {1, inf}, {1, nan}};
  for (const auto &r : ranges) EXPECT_TRUE(log_grid_lines(r[0], r[1]).empty()) << r[0] << " " << r[1];
  WriteLogLabelStrings(0, 100, panel, graph);
  EXPECT_EQ(record->x_grid_plots, nullptr);
  EXPECT_TRUE(texts(VAL_XAXIS).empty());
}

TEST_F(GraphAxesTest, BrighterColourStopsAtFull) {
  // Each channel is scaled and cut to a whole number: 0x80 is 128, times 1.3 is 166.4, which gives
  // 166 or 0xA6.
  EXPECT_EQ(ChangeColorBrightness(0x808080, 1.3), 0xA6A6A6);
  // Red would be 331 and stops at 255, so it cannot spill into another channel. Green goes from 64
  // to 83 (0x53), and blue stays 0.
  EXPECT_EQ(ChangeColorBrightness(0xFF4000, 1.3), 0xFF5300);
}

TEST_F(GraphAxesTest, ManyGridLinesAreAllKeptAndTheListsEndInZero) {
  for (int i = 0; i < 600; i++) GridLinieZeichnen(panel, graph, record, diagram, 0, i);
  // Axis 1 has its own list: its count starts at 1 although 600 x lines already exist.
  for (int i = 0; i < 600; i++) EXPECT_EQ(GridLinieZeichnen(panel, graph, record, diagram, 1, i), i + 1);
  EXPECT_EQ(graph_plotlist_count(record->x_grid_plots), 600);
  // The zero after the last handle marks the end of the list, so 600 lines need room for 601
  // entries.
  EXPECT_EQ(record->x_grid_plots[600], 0);
  EXPECT_EQ(record->y_grid_plots[600], 0);
  std::vector<const cvi::Plot *> x = lines(record->x_grid_plots);
  for (int i = 0; i < 600; i++) ASSERT_EQ(x[i]->x[0], i);
  // An axis other than 0 or 1 draws nothing and comes back as the result. A graph of kind 101
  // likewise returns its kind, so a result is a line count only for lines actually drawn.
  EXPECT_EQ(GridLinieZeichnen(panel, graph, record, diagram, 2, 5), 2);
  record->graph_kind = 101;
  EXPECT_EQ(GridLinieZeichnen(panel, graph, record, diagram, 0, 5), 101);
  EXPECT_EQ(graph_plotlist_count(record->x_grid_plots), 600);
}

TEST(GraphMaps, FoldedFloatsAndTheInverseOfEveryType) {
  float f[] = {0.3f, -0.3f, 2.0f};
  double out[3];
  MyLinEv1D(f, 0, VAL_FLOAT, 2, 1, 0, out, 1);
  EXPECT_NEAR(out[0], 0.7, 1e-6);
  EXPECT_NEAR(out[1], -0.7, 1e-6);
  // Starts at index 1 and takes two values unfolded: -0.3 * 2 + 1 = 0.4 and 2 * 2 + 1 = 5.
  MyLinEv1D(f, 1, VAL_FLOAT, 2, 2, 1, out, 0);
  EXPECT_NEAR(out[0], 0.4, 1e-6);
  EXPECT_NEAR(out[1], 5.0, 1e-6);
  double d[] = {0.3};
  MyLinEv1D(d, 0, VAL_DOUBLE, 1, 1, 0, out, 1);
  EXPECT_EQ(out[0], 0.3) << "only floats are folded";

  const double factor = 0.5, offset = 0.25;
  // The values sit near the ends of their types, so that reading one with the wrong sign or width
  // shows: 60000 as a signed 16-bit number would be -5536, and 250 as a signed byte -6.
  signed char s8[] = {-100};
  int32_t i32[] = {-2000000000};
  int16_t i16[] = {-30000};
  uint16_t u16[] = {60000};
  uint32_t u32[] = {4000000000u};
  uint8_t u8[] = {250};
  float fl[] = {1.5f};
  double db[] = {-7.25};
  struct Case {
    const void *values;
    int type;
    double value;
  } cases[] = {{s8, VAL_CHAR, -100},          {i32, VAL_INTEGER, -2000000000.0},
               {i16, VAL_SHORT_INTEGER, -30000}, {u16, VAL_UNSIGNED_SHORT_INTEGER, 60000},
               {u32, VAL_UNSIGNED_INTEGER, 4e9}, {u8, VAL_UNSIGNED_CHAR, 250},
               {fl, VAL_FLOAT, 1.5},          {db, VAL_DOUBLE, -7.25}};
  for (const Case &c : cases) {
    double back = 0;
    MyInversLinEv1D(c.values, c.type, 1, factor, offset, &back);
    // The inverse takes off the offset before dividing: -100 gives (-100 - 0.25) / 0.5 = -200.5.
    EXPECT_DOUBLE_EQ(back, (c.value - offset) / factor) << c.type;
  }
}

}  // namespace

// The captions the time axes ask for by number (the label class's format,
// the relative axis's name and units, the level-time diagram's axis and
// title): a text missing from the shipped
// message file put up a popup for every graph drawn over time.
std::map<std::string, std::string> shipped_texts() {
  std::ifstream in(std::string(GRAPH_TEST_DIR) + "/../../message/msg_usa.txt");
  EXPECT_TRUE(in.good());
  std::map<std::string, std::string> texts;
  for (std::string line; std::getline(in, line);) {
    // Key and text are split at the first tab, so later tabs stay in the text. Lines without a tab
    // are skipped, and of two lines with one key the later wins.
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) texts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return texts;
}

TEST(GraphTimeCaptions, TheShippedMessageFileHoldsEveryTimeAxisCaption) {
  std::map<std::string, std::string> texts = shipped_texts();
  for (int n = 198; n <= 209; n++) {
    // operator[] yields an empty string for an absent key, so a missing caption and an empty one
    // both fail here.
    const std::string key = "5." + std::to_string(n);
    EXPECT_FALSE(texts[key].empty()) << key;
  }
  // The level-time diagrams' time axis (6.020), its interval by file type
  // (6.006 to 6.019 but 6.017, which no file type uses) and their title.
  for (int n = 6; n <= 22; n++) {
    if (n == 17 || n == 21) continue;
    // Pads the number to three digits as the file's keys have them: 6 becomes "6.006" and 22
    // becomes "6.022".
    const std::string key = "6." + std::string(n < 10 ? "00" : "0") + std::to_string(n);
    EXPECT_FALSE(texts[key].empty()) << key;
  }
  // The unit has to follow the opening bracket directly. If both are absent the check still fails,
  // since npos + 1 wraps to 0.
  EXPECT_EQ(texts["5.199"].find("min:s"), texts["5.199"].find("[") + 1) << "class 2 labels minutes and seconds";
}

// The captions of the probability diagrams (title suffix 6.052, y axis
// 6.053), the daily diagrams by time of day (x axis 6.161, title 6.163) and
// the day and feeder bars (title suffixes 6.164 and 6.166, x axes 6.165 and
// 6.167): each one missing put up a popup for every such diagram drawn and
// left its caption empty.
TEST(GraphTimeCaptions, TheShippedMessageFileHoldsTheDiagramCaptions) {
  std::map<std::string, std::string> texts = shipped_texts();
  for (const char *key : {"6.052", "6.053", "6.161", "6.163", "6.164", "6.165", "6.166", "6.167"})
    EXPECT_FALSE(texts[key].empty()) << key;
}
