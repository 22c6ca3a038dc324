/*
 * Turns an axis range and a step into label texts, axis items and grid lines on a graph control.
 * Number labels run through one chain: label_values lists the positions, number_texts writes them
 * in one notation, and insert_label puts down item and line. readable_number_step goes through the
 * same first two stages beforehand, so it measures the texts that label_strings later draws.
 * Captions and notation flags are written back into the diagram, and plot handles are kept in the
 * panel record, where Y_achse_beschriftung deletes the previous ones before it draws. The
 * logarithmic grid and its labels take their own path, from the control's axis range and a fixed
 * table.
 */
#include "axis_labels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "axis_items.h"
#include "axis_numbers.h"
#include "axis_rounding.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "shell/control_layout.h"
#include "shell/messages.h"
#include "time_labels.h"

namespace {
// Keeps rounding noise around zero on the positive side: -1e-12 must read 1, not -1.
const double kFoldedZero = 1e-6;
const int kPhasorPlane = 101;
const int kMostLabels = 10000;
const int kTitleCopy = 30;
const int kBandLineColour = 0xC0C0C0;
const double kFarAway = 1e32;
const double kBandLineStart = -1e23;
const int kPolarRingsBeyond = 20;
const double kMinorBrightness = 1.3;

// The text of a folded value: the distance from the full value 1 (or -1).
double folded_text_value(const graph_datastruct *diagram, int axis, double v) {
  // With folding on, a y value of 0.25 reads 0.75 and -0.25 reads -0.75. Only the text changes;
  // callers pass the unfolded value on as the position.
  if (axis == VAL_XAXIS || diagram->y_folded != 1) return v;
  return v < -kFoldedZero ? -1 - v : 1 - v;
}

int insert_label(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int axis,
                 const char *text, double position) {
  NormInsertAxisItem(panel, graph, diagram, record, axis, -1, text, position);
  // The axis number is handed over as the line kind, where 0 is vertical and 1 horizontal; another
  // number gets its label but no line.
  GridLinieZeichnen(panel, graph, record, diagram, axis, position);
  return 0;
}

// For 0.05 the logarithm is about -1.3 and the result -2, the place of the step's leading digit.
// The step must be finite and not zero.
int step_exponent(double step) { return static_cast<int>(std::floor(std::log10(std::fabs(step)))); }

// One value in this range decides for the whole axis, so that its labels share a notation: 0, 500,
// 1000 are written plain, but 0, 2000, 4000 in engineering form. Zero alone does not count.
bool plain_notation(const std::vector<double> &values) {
  for (double v : values)
    if (std::fabs(v) >= 0.001 && std::fabs(v) < 1000) return true;
  return false;
}

// Fixed labels at 2, 5, 8, ... (one per group of three bars), unmapped.
void fixed_labels(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int axis, int kind) {
  const int count = kind == kLabelsClasses ? 7 : 12;
  for (int i = 0; i < count; i++) {
    double at = 2 + 3 * i;
    std::string text = kind == kLabelsClasses ? std::string(LRS(5, 191 + i)) : std::to_string(i + 1);
    // Goes past NormInsertAxisItem, so the y map is not applied and the two leading blanks have to
    // be added here.
    InsertAxisItem(panel, graph, axis, -1, ("  " + text).c_str(), at);
    GridLinieZeichnen(panel, graph, record, diagram, 0, at);
  }
}

std::string axis_unit(const graph_datastruct *diagram, int axis) {
  const char *unit = axis == VAL_XAXIS ? diagram->x_unit : diagram->y_unit;
  // strnlen stops at the end of the field, so a unit that fills it needs no terminator. The size
  // of x_unit serves both axes, so y_unit must not be shorter.
  return std::string(unit, strnlen(unit, sizeof diagram->x_unit));
}

// The axis caption: the title up to its unit, then the prefixed unit in
// brackets, or no brackets for a quantity without a unit.
void unit_caption(int panel, int graph, graph_datastruct *diagram, int axis, const char *prefix) {
  char *title = axis == VAL_XAXIS ? diagram->x_title : diagram->y_title;
  const std::string unit = axis_unit(diagram, axis);
  std::string caption(title, strnlen(title, sizeof diagram->x_title));
  size_t bracket = caption.find('[');
  // Cutting at the bracket drops the unit of the previous call, since the caption is stored back
  // into the title below. "Voltage [V]" with prefix "k" becomes "Voltage [kV]", and a later call
  // starts from "Voltage " again.
  if (bracket != std::string::npos) caption.erase(bracket);
  // Without a unit the trailing blanks go too. In a title of blanks only, find_last_not_of gives
  // npos, npos + 1 wraps to 0, and the caption ends up empty.
  if (unit.empty())
    caption.erase(caption.find_last_not_of(' ') + 1);
  else
    caption += std::string("[") + prefix + unit + "]";
  SetCtrlAttribute(panel, graph, axis == VAL_XAXIS ? ATTR_XNAME : ATTR_YNAME, caption.c_str());
  // The control shows the full caption, while the diagram keeps at most 30 characters of it and
  // the terminator.
  std::snprintf(title, kTitleCopy + 1, "%s", caption.c_str());
}

bool si_prefixed(graph_datastruct *diagram, int axis, int kind) {
  return kind == kLabelsSI && unit_takes_prefix(axis_unit(diagram, axis));
}

// The texts of the number labels of these values: plain, engineering or with
// an SI prefix (which goes to *prefix, for the caption).
std::vector<std::string> number_texts(graph_datastruct *diagram, int axis, int kind, double step,
                                      const std::vector<double> &values, double low, double high,
                                      std::string *prefix = nullptr) {
  std::vector<std::string> texts;
  const int e = step_exponent(step);
  const bool plain = plain_notation(values);
  // The larger end sets one exponent for all SI labels, so a single prefix in the caption fits
  // them all. From -500 to 2000 the reference is 2000, the prefix "k", and the ends read -0.5 and
  // 2.0.
  const double reference = std::fmax(std::fabs(low), std::fabs(high));
  for (double v : values) {
    char text[kAxisLabelTextSize], si[8] = "";
    if (si_prefixed(diagram, axis, kind)) {
      string_SI_engineering(text, diagram, e, folded_text_value(diagram, axis, v), reference, si, 0, kAxisLabelPrecision);
      if (prefix) *prefix = si;
    }
    else if (plain)
      string_floating_point(text, diagram, e, folded_text_value(diagram, axis, v), 0, kAxisLabelPrecision);
    else
      string_engineering(text, diagram, e, v, 0, kAxisLabelPrecision);
    texts.push_back(text);
  }
  return texts;
}

// The label range of a step: low rounded down, high a whole number of steps above.
void step_range(double min, double max, double step, double *low, double *high) {
  round_minmax(min, step, low, 0, 1);
  double above = 0;
  // Rounds the distance from low instead of max itself, so high stays on the grid of steps that
  // starts at low.
  round_minmax(max - *low, step, &above, 0, 0);
  *high = *low + above;
}

// Labels at most are checked for their room; an axis with more is thinned
// by the steps anyway.
const size_t kMostMeasuredLabels = 200;
}  // namespace

int label_extent(const std::string &text, int axis) {
  // Labels are drawn in the dialog face 11 pixels high: a digit or a letter
  // of theirs takes at most 7 pixels across, a point, a colon or a sign 4,
  // a blank 3, and a line 14 pixels down.
  enum { kWideCharacter = 7, kSignCharacter = 4, kBlank = 3, kLineHeight = 14 };
  if (axis != VAL_XAXIS) return kLineHeight;
  int width = 2 * kBlank;  // the two blanks every label starts with
  // For "12.5" this gives 6 + 3 * 7 + 4 = 31 pixels. The character is read as unsigned because
  // isalnum is undefined for negative values other than EOF.
  for (unsigned char c : text) width += std::isalnum(c) ? kWideCharacter : c == ' ' ? kBlank : kSignCharacter;
  return width;
}

double wider_label_step(double step) {
  if (!(step > 0) || !std::isfinite(step)) return step;
  // The small addition keeps a power of ten in its own decade when log10 comes out a trace below
  // the whole number.
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  // The mantissa lies between about 1 and 10. The limits 1.5 and 3.5 sit between the series
  // members, so rounding cannot pick the wrong successor: 0.2 has mantissa 2 and gives 0.5.
  const double mantissa = step / power;
  // 1 -> 2 -> 5 -> 10: each a step of the series round_inc chooses from.
  return (mantissa < 1.5 ? 2 : mantissa < 3.5 ? 5 : 10) * power;
}

double readable_number_step(graph_datastruct *diagram, int axis, int kind, double step, double min, double max,
                            double pixelsPerUnit) {
  // Written as negated comparisons so that NaN is caught as well; the step then goes back
  // unchanged.
  if (!(step > 0) || !std::isfinite(step) || !(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) return step;
  // Three widenings make a factor of ten, so the search spans ten decades at most. The step is
  // widened after a continue too. If no step fits, the last widened one is returned unmeasured.
  for (int widened = 0; widened < 30; widened++, step = wider_label_step(step)) {
    double low = 0, high = 0;
    step_range(min, max, step, &low, &high);
    const std::vector<double> values = label_values(step, low, high);
    if (values.size() > kMostMeasuredLabels) continue;
    int widest = 0;
    for (const std::string &text : number_texts(diagram, axis, kind, step, values, low, high))
      widest = std::max(widest, label_extent(text, axis));
    // Neighbouring labels stand one step apart. With a widest label of 31 pixels, 39 are needed:
    // at 20 pixels per unit a step of 1 fails, and 2 passes with 40 if its labels are no wider.
    if (step * pixelsPerUnit >= widest + kLabelGapPixels) break;
  }
  return step;
}

// The text value and the position are separate, so a label can show another number than the place
// it stands at; folding touches the text only.
int num_floating_point(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int stepExponent,
                       double textValue, double position, int axis, int) {
  char text[kAxisLabelTextSize];
  string_floating_point(text, diagram, stepExponent, folded_text_value(diagram, axis, textValue), 0,
                        kAxisLabelPrecision);
  return insert_label(panel, graph, diagram, record, axis, text, position);
}

int num_engineering(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int stepExponent,
                    double textValue, double position, int axis, int) {
  char text[kAxisLabelTextSize];
  string_engineering(text, diagram, stepExponent, textValue, 0, kAxisLabelPrecision);
  return insert_label(panel, graph, diagram, record, axis, text, position);
}

// One value gives both text and position. The prefix buffer must hold two characters, a letter and
// the terminator; it is left empty when the exponent goes into the text.
int num_SI_engineering(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, int stepExponent,
                       double value, double reference, int axis, char *prefix) {
  char text[kAxisLabelTextSize];
  string_SI_engineering(text, diagram, stepExponent, folded_text_value(diagram, axis, value), reference, prefix, 0,
                        kAxisLabelPrecision);
  return insert_label(panel, graph, diagram, record, axis, text, value);
}

std::vector<double> label_values(double step, double low, double high) {
  std::vector<double> values;
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(low) || !std::isfinite(high)) return values;
  double count = (high + step / 10 - low) / step;
  // Checked before the loop, so a tiny step over a wide range cannot fill memory. The caller gets
  // an empty list, the same as for an unusable step.
  if (count > kMostLabels) {
    std::fprintf(stderr, "velmora: %g labels from %g to %g by %g are too many; the axis stays unlabelled\n", count,
                 low, high, step);
    return values;
  }
  for (int i = 0;; i++) {
    // Multiplied out from low rather than summed, so rounding errors do not pile up along the
    // axis.
    double v = low + i * step;
    if (!(v < high + step / 10)) break;
    // From 0 to 0.3 by 0.1 the last product is 0.30000000000000004; it passes the limit of 0.31
    // and is set to exactly 0.3.
    if (std::fabs(v - high) < step / 10) v = high;
    values.push_back(v);
  }
  return values;
}

int label_strings(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double step, double low,
                  double high, int axis, int kind, double timeDivisor, double startTime, double, int,
                  double divisions) {
  switch (kind) {
    case kLabelsAbsoluteTime:
      return absolute_time_labels(panel, graph, diagram, record, step, low, high, timeDivisor, startTime, divisions);
    case kLabelsRelativeTime:
      return relative_time_labels(panel, graph, diagram, record, low, high, timeDivisor);
    case kLabelsClasses:
    case kLabelsGroups:
      fixed_labels(panel, graph, diagram, record, axis, kind);
      return 0;
    case kLabelsSI:
    case kLabelsNumbers:
    case kLabelsPercent:
    case kLabelsValues:
      break;
    default:
      return 0;
  }
  std::vector<double> values = label_values(step, low, high);
  // Has to come before number_texts, which takes the logarithm of the step. Caption and notation
  // flags keep their previous state.
  if (values.empty()) return 0;
  std::string prefix;
  const std::vector<std::string> texts = number_texts(diagram, axis, kind, step, values, low, high, &prefix);
  if (kind == kLabelsSI) unit_caption(panel, graph, diagram, axis, prefix.c_str());
  // Records which notation the labels got, by the same test number_texts uses. Labels with an SI
  // prefix leave the flag as it was.
  if (!si_prefixed(diagram, axis, kind)) {
    const bool plain = plain_notation(values);
    if (axis == VAL_XAXIS)
      diagram->x_fraction_flag = plain ? 1 : 0;
    else
      diagram->y_plain_labels = plain ? 1 : 0;
  }
  for (size_t i = 0; i < values.size(); i++) insert_label(panel, graph, diagram, record, axis, texts[i].c_str(), values[i]);
  return 0;
}

int Y_achse_beschriftung(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double,
                         double step, double high, double low, double, double) {
  int axis = VAL_LEFT_YAXIS;
  GetCtrlAttribute(panel, graph, ATTR_ACTIVE_YAXIS, &axis);
  SetCtrlAttribute(panel, graph, ATTR_YLABEL_VISIBLE, 1);
  ClearAxisItems(panel, graph, axis);
  // The list belongs to the left axis, so labelling the right one leaves it alone. It must be
  // emptied before the drawing below adds to it, or old lines would stay on the graph.
  if (axis == VAL_LEFT_YAXIS) graph_plotlist_delete(panel, graph, &record->y_grid_plots);

  // GridLinieZeichnen draws nothing in the phasor plane, so rings and a centre cross take the
  // place of straight grid lines.
  if (record->graph_kind == kPhasorPlane && axis == VAL_LEFT_YAXIS && step > 0 && std::isfinite(step)) {
    double r0, rMax;
    // Radii are distances from zero: -5 to -2 gives rings from 2 to 5, and a range that reaches or
    // crosses zero starts at 0.
    if (low > 0 && high > 0) {
      r0 = std::fabs(low);
      rMax = std::fabs(high);
    } else if (low < 0 && high < 0) {
      r0 = std::fabs(high);
      rMax = std::fabs(low);
    } else {
      r0 = 0;
      rMax = std::fmax(std::fabs(low), std::fabs(high));
    }
    // With 0 to 10 by 2 the rings run on to 50.
    rMax += kPolarRingsBeyond * step;
    int colour = 0;
    GetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, &colour);
    std::vector<double> radii = label_values(step, r0, rMax);
    for (double v : radii) {
      // A radius is a length, so it takes the scale factor without the map's offset. The plane's
      // centre is 0.5, 0.5: factor 0.05 and value 2 give r = 0.1 and a box from 0.4 to 0.6.
      double r = diagram->y_scale_factor * v;
      int plot = PlotArc(panel, graph, 0.5 - r, 0.5 - r, 0.5 + r, 0.5 + r, 0, 3600, colour, VAL_TRANSPARENT);
      // Only positive handles are kept: the list ends at its first zero, and a negative result is
      // an error code.
      if (plot > 0) graph_plotlist_add(&record->y_grid_plots, plot);
    }
    const int lines[] = {PlotLine(panel, graph, 0.5, -kFarAway, 0.5, kFarAway, colour),
                         PlotLine(panel, graph, -kFarAway, 0.5, kFarAway, 0.5, colour)};
    for (int plot : lines)
      if (plot > 0) graph_plotlist_add(&record->y_grid_plots, plot);
  }

  if (!std::strstr(diagram->name, "DIGKanal")) {
    label_strings(panel, graph, diagram, record, step, low, high, axis, diagram->y_axis_kind, 1.0, 0.0, 0.0, 0, 0.0);
  } else if (axis == VAL_LEFT_YAXIS) {
    // One band per digital channel, captioned with its diagram's title.
    int n = record->diagram_count;
    for (int j = 0; j < n; j++) {
      // Four diagrams give bands starting at 0, 0.25, 0.5 and 0.75 of the plot height. An empty
      // slot still gets its line, just no caption.
      double at = static_cast<double>(j) / n;
      const graph_datastruct *band = record->diagrams[j];
      if (band) InsertAxisItem(panel, graph, axis, -1, band->y_title, at);
      int plot = PlotLine(panel, graph, kBandLineStart, at, kFarAway, at, kBandLineColour);
      if (plot > 0) graph_plotlist_add(&record->y_grid_plots, plot);
    }
  }
  return 0;
}

int WriteLogLabelStrings(double xMin, double xMax, int panel, int graph) {
  int width = 0;
  // The width chooses between the dense and the sparse table: 0.01 to 10 on 400 pixels leaves 133
  // per decade, below 151, so the labels are 10ms, 100ms, 1s and 10s. If the width cannot be read
  // it stays 0, which also leads to the sparse table when the range spans a decade.
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_WIDTH, &width);
  for (const LogAxisLabel &label : log_axis_labels(xMin, xMax, width))
    InsertAxisItem(panel, graph, VAL_XAXIS, -1, label.text, label.value);
  return 0;
}

std::vector<LogGridLine> log_grid_lines(double min, double max) {
  std::vector<LogGridLine> lines;
  if (!(min > 0) || !(max > min) || !std::isfinite(max)) return lines;
  // trunc rounds towards zero, so below 1 it rounds the exponent up, and taking one off is what
  // brings the start under the minimum: 0.05 starts at 0.01, and 50 starts at 1.
  double start = std::pow(10.0, std::trunc(std::log10(min)) - 1);
  if (start > min) start = min;
  // Lines at whole multiples of the decade, so that no sum drifts past one.
  double decade = start;
  int multiple = 1;
  double v = start;
  lines.push_back({v, false});
  // The test precedes the step, so the last line lies at or past max. From 50 to 200 the lines are
  // 1 to 9, 10, 20 to 90, 100 and 200, where each ninth step (10 and 100) opens a new decade.
  for (int n = 1; v < max; n++) {
    bool decadeLine = n % 9 == 0;
    if (decadeLine) {
      decade *= 10;
      multiple = 1;
    } else {
      multiple++;
    }
    v = decade * multiple;
    lines.push_back({v, decadeLine});
  }
  return lines;
}

int GraphDrawLogGrid(int panel, int graph, int axis, graph_panelstruct *record, graph_datastruct *diagram) {
  int mode = 0;
  double min = 0, max = 0;
  // The range comes from the control, so the axis must be scaled before this call.
  GetAxisScalingMode(panel, graph, axis, &mode, &min, &max);
  std::vector<LogGridLine> lines = log_grid_lines(min, max);
  if (lines.empty()) {
    std::fprintf(stderr, "velmora: a logarithmic axis from %g to %g has no decade grid\n", min, max);
    return -1;
  }
  int normal = 0;
  GetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, &normal);
  int minor = ChangeColorBrightness(normal, kMinorBrightness);
  for (const LogGridLine &line : lines) {
    // GridLinieZeichnen takes its colour from the control, so the attribute is switched before
    // each line.
    SetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, line.decade ? normal : minor);
    GridLinieZeichnen(panel, graph, record, diagram, 0, line.value);
  }
  // Without this, later grid lines would be drawn in whichever colour the last line used.
  SetCtrlAttribute(panel, graph, ATTR_GRID_COLOR, normal);
  return 0;
}
