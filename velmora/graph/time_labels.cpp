#include "time_labels.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "axis_items.h"
#include "axis_labels.h"
#include "axis_numbers.h"
#include "axis_rounding.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "shell/custom_time.h"
#include "shell/messages.h"

namespace {
const int kFirstClassMessage = 198;
const int kSmallestTimeExponent = -8;
const double kSinglePositionLimit = 0.001;
const int kMostTimeLabels = 10000;
const double kPixelsPerRelativeLabel = 60;

// The class follows the step the labels fall on, so that the caption names
// what the labels show: below the bound the class; a day and more class 5.
// Spans below 20 s keep seconds and milliseconds. Class 4 ("%d.%H") reads
// like a date and is left out: hours show as clock times.
const double kShortSpan = 20;
const struct {
  double stepBelow;
  int labelClass;
} kClassOfStep[] = {{1, 1}, {60, 2}, {86400, 3}};
const int kDateClass = 5;
const char *const kClassFormats[] = {"%S", "%M:%S", "%H:%M", "%d.%H", "%d.%m"};

// Seconds per division below the bound get the step; longer ones a week.
struct StepRow {
  double below, step;
};
const StepRow kTimeSteps[] = {
    {90, 60},      {180, 120},    {455, 300},     {1200, 600},     {3240, 1800},     {5400, 3600},
    {10800, 7200}, {27000, 21600}, {64800, 43200}, {129600, 86400}, {432000, 172800},
};
const double kWeek = 604800;

struct TimeUnit {
  double factor, spanBelow;
  const char *fixedName;  // the unit text, or null for a message
  int message;
};
const TimeUnit kTimeUnits[] = {
    {1e-9, 2e-6, "ns", 0}, {1e-6, 0.002, "us", 0}, {0.001, 2, nullptr, 205}, {1, 120, nullptr, 206},
    {60, 7200, nullptr, 207}, {3600, 172800, nullptr, 208}, {86400, INFINITY, nullptr, 209},
};

// Pixels per unit of the x axis's range, as the plot area shows it.
double x_pixels_per_unit(int panel, int graph) {
  int mode = 0, width = 0;
  double min = 0, max = 0;
  GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &min, &max);
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_WIDTH, &width);
  return max > min ? width / (max - min) : 0;
}

// The step after s: the series of 1, 2 and 5 below a minute, then the
// table's steps, then whole weeks doubled.
double wider_time_step(double s) {
  if (s < 60) return std::fmin(wider_label_step(s), 60);
  for (const StepRow &row : kTimeSteps)
    if (row.step > s) return row.step;
  return s < kWeek ? kWeek : 2 * s;
}

// Whole seconds of the run-time's time base, read modulo 2^32.
cvi_time_t whole_seconds(double t) {
  if (!std::isfinite(t)) return 0;
  return static_cast<cvi_time_t>(static_cast<uint32_t>(static_cast<int64_t>(std::floor(t))));
}
}  // namespace

int time_label_class(double span, double step) {
  if (span < kShortSpan) return 1;
  for (const auto &row : kClassOfStep)
    if (step < row.stepBelow) return row.labelClass;
  return kDateClass;
}

double time_label_step(double z) {
  if (z < 50) {
    double step = 0;
    int exponent = 0;
    round_inc(z, &step, &exponent, kSmallestTimeExponent);
    return step;
  }
  for (const StepRow &row : kTimeSteps)
    if (z < row.below) return row.step;
  return kWeek;
}

double first_label_time(double tLow, double step, double z, int fileTypeKind) {
  if (z < 60) return tLow - std::fmod(tLow, step) + step;
  cvi_time_t whole = whole_seconds(tLow);
  struct tm *broken = get_local_or_gmt(fileTypeKind, whole);
  if (!broken) return tLow;
  struct tm t = *broken;
  // Broken down in local time the fields are off by the zone: the cut keeps
  // that offset so that the labels fall on the zone's own hours and days.
  struct tm uncut = t;
  double zone = static_cast<double>(static_cast<int32_t>(whole - utc_mktime(&uncut)));
  t.tm_sec = 0;
  t.tm_min = 0;
  if (step >= 3600) t.tm_hour = 0;
  if (step >= 86400) t.tm_mday = 0;
  return static_cast<double>(utc_mktime(&t)) + zone;
}

std::string time_label_text(const graph_datastruct *diagram, double time, int labelClass) {
  int c = labelClass >= 1 && labelClass <= 5 ? labelClass : 3;
  char text[24] = "";
  if (struct tm *t = get_local_or_gmt(diagram->file_type_kind, whole_seconds(time))) {
    // Clock times that pass midnight show the new day's date there.
    bool midnight = t->tm_hour == 0 && t->tm_min == 0 && t->tm_sec == 0 && time == std::floor(time);
    int shown = (c == 2 || c == 3) && midnight ? kDateClass : c;
    std::strftime(text, sizeof text, kClassFormats[shown - 1], t);
  }
  std::string label = text;
  if (c == 1) {
    int ms = static_cast<int>((time - std::floor(time)) * 1000 + 0.5);
    char part[16];
    std::snprintf(part, sizeof part, ":%03d", ms);
    label += part;
  }
  return label;
}

int x_zeit_absolut(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double position,
                   double time, int axis, double, double, int labelClass) {
  const std::string label = time_label_text(diagram, time, labelClass);
  NormInsertAxisItem(panel, graph, diagram, record, axis, -1, label.c_str(), position);
  GridLinieZeichnen(panel, graph, record, diagram, axis, position);
  return 0;
}

int time_units(int panel, double high, double low, double timeDivisor, double *factor, int *index) {
  double span = timeDivisor * (high - low);
  int u = 0;
  while (u < 6 && !(span < kTimeUnits[u].spanBelow)) u++;
  *factor = kTimeUnits[u].factor;
  *index = u + 1;
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  const graph_panelstruct *record = static_cast<const graph_panelstruct *>(data);
  bool events = record && record->diagram_count > 0 && record->diagrams[0] &&
                record->diagrams[0]->file_type_kind == 4;
  std::string caption = LRS(5, events ? 203 : 204);
  caption += " [";
  caption += kTimeUnits[u].fixedName ? kTimeUnits[u].fixedName : LRS(5, kTimeUnits[u].message);
  caption += "]";
  SetCtrlAttribute(panel, kGraphPanelGraph, ATTR_XNAME, caption.c_str());
  return 0;
}

int absolute_time_labels(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double step,
                         double low, double high, double timeDivisor, double startTime, double divisions) {
  double tLow = startTime + low - record->x_default_min;
  double tHigh = startTime + high - record->x_default_min;
  double z = (tHigh - tLow) / divisions;
  if (!std::isfinite(z) || !std::isfinite(tLow)) return 0;
  double s = time_label_step(z);
  // The table's step can put labels closer than they are wide (a step of a
  // division's half for the longest seconds per division): the table's next
  // steps until they stand apart.
  if (!(z < kSinglePositionLimit)) {
    const double pixelsPerSecond = x_pixels_per_unit(panel, graph) / timeDivisor;
    for (int widened = 0; widened < 40 && pixelsPerSecond > 0; widened++, s = wider_time_step(s)) {
      const std::string sample = time_label_text(diagram, tLow, time_label_class(timeDivisor * (high - low), s));
      if (s * pixelsPerSecond >= label_extent(sample, VAL_XAXIS) + kLabelGapPixels) break;
    }
  }
  int c = time_label_class(timeDivisor * (high - low), z < kSinglePositionLimit ? 0.0 : s);
  SetCtrlAttribute(panel, graph, ATTR_XNAME, LRS(5, kFirstClassMessage + c - 1));
  if (z < kSinglePositionLimit) {
    for (double position : label_values(step, low, high))
      x_zeit_absolut(panel, graph, diagram, record, position, startTime + timeDivisor * position, VAL_XAXIS,
                     timeDivisor, startTime, c);
    return 0;
  }
  double t0 = first_label_time(tLow, s, z, diagram->file_type_kind);
  for (int k = 0; k < kMostTimeLabels; k++) {
    double t = t0 + k * s;
    double position = record->x_default_min + (t - startTime) / timeDivisor;
    x_zeit_absolut(panel, graph, diagram, record, position, t, VAL_XAXIS, timeDivisor, startTime, c);
    if (!(t < tHigh)) break;
  }
  return 0;
}

int relative_time_labels(int panel, int graph, graph_datastruct *diagram, graph_panelstruct *record, double low,
                         double high, double timeDivisor) {
  double factor = 1;
  int unit = 4;
  time_units(panel, high, low, timeDivisor, &factor, &unit);
  diagram->x_time_divisor = factor;
  diagram->x_time_unit = unit;
  double lo = low * timeDivisor / factor;
  double hi = high * timeDivisor / factor;
  int width = 0;
  GetCtrlAttribute(panel, graph, ATTR_PLOT_AREA_WIDTH, &width);
  float n = static_cast<float>(width / kPixelsPerRelativeLabel);
  double step = 0;
  int exponent = 0;
  round_inc((hi - lo) / n, &step, &exponent, kSmallestTimeExponent);
  // Labels closer than they are wide: the series' next steps.
  step = readable_number_step(diagram, VAL_XAXIS, kLabelsRelativeTime, step, lo, hi,
                              x_pixels_per_unit(panel, graph) * factor / timeDivisor);
  exponent = static_cast<int>(std::floor(std::log10(step)));
  diagram->x_label_step = step;
  round_minmax(lo, step, &lo, exponent, 1);
  if (step > hi - lo) {
    lo -= step;
    hi += step;
  }
  std::vector<double> values;
  if (step > 0 && std::isfinite(lo) && std::isfinite(hi) && (hi + step / 10 - lo) / step <= kMostTimeLabels)
    for (int i = 0;; i++) {
      double v = lo + i * step;
      if (!(v < hi + step / 10)) break;
      values.push_back(v);
    }
  bool plain = false;
  for (double v : values)
    if (std::fabs(v) >= 0.001 && std::fabs(v) < 1000) plain = true;
  diagram->x_fraction_flag = plain ? 1 : 0;
  int e = static_cast<int>(std::floor(std::log10(step)));
  for (double v : values) {
    double position = v * factor / timeDivisor;
    if (plain)
      num_floating_point(panel, graph, diagram, record, e, v, position, VAL_XAXIS, kLabelsRelativeTime);
    else
      num_engineering(panel, graph, diagram, record, e, v, position, VAL_XAXIS, kLabelsRelativeTime);
  }
  return 0;
}
