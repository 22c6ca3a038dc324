// Labels of a time axis: its values are seconds since 1900, its ticks fall on
// whole seconds, minutes, hours or days of the shown clock (local or
// universal), at the first step of a fixed ladder that keeps the labels at
// most as many as the axis has divisions.
#include <cmath>
#include <ctime>

#include "cvi_graph_model.h"
#include "cvi_timebase.h"

namespace cvi {

namespace {

constexpr double kDay = 86400.0;
const double kSteps[] = {1,    2,    5,    10,    15,    30,    60,     120,    300,    600,    900,    1800,
                         3600, 7200, 10800, 21600, 43200, kDay, 2 * kDay, 7 * kDay, 14 * kDay, 28 * kDay};

struct tm broken_down(double seconds, bool utc) {
  time_t u = static_cast<time_t>(std::floor(seconds) - static_cast<double>(CVI_UNIX_EPOCH_OFFSET));
  struct tm t {};
  if (utc) gmtime_r(&u, &t);
  else localtime_r(&u, &t);
  return t;
}

// Seconds the shown clock is ahead of universal time at a moment.
double zone_offset(double seconds, bool utc) { return utc ? 0.0 : static_cast<double>(broken_down(seconds, false).tm_gmtoff); }

std::string label_text(double seconds, double step, bool utc) {
  struct tm t = broken_down(seconds, utc);
  const bool midnight = t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0;
  // A span of days, and a shorter span where it passes midnight, show the date.
  const char *format = step >= kDay || midnight ? "%d.%m" : step < 60 ? "%H:%M:%S" : "%H:%M";
  char text[32] = "";
  std::strftime(text, sizeof text, format, &t);
  return text;
}

}  // namespace

std::vector<AxisLabel> time_axis_labels(double min, double max, int divisions, bool utc) {
  std::vector<AxisLabel> out;
  if (!(max > min) || divisions < 1) {
    out.push_back({min, label_text(min, 1.0, utc)});
    return out;
  }
  const double wanted = (max - min) / divisions;
  double step = kSteps[sizeof kSteps / sizeof kSteps[0] - 1];
  for (double s : kSteps)
    if (s >= wanted) {
      step = s;
      break;
    }
  // Steps of a day and more start at a midnight; shorter ones divide the day.
  const double offset = zone_offset(min, utc), align = step > kDay ? kDay : step;
  double first = std::ceil((min + offset) / align - 1e-9) * align - offset;
  for (double t = first; t <= max + 1e-6; t += step) out.push_back({t, label_text(t, step, utc)});
  return out;
}

}  // namespace cvi
