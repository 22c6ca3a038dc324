// Time helpers over the run-time's calendar (seconds since 1900). Durations
// are rounded half up to the digits they show.
#include "custom_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "custom_numbers.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "messages.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "value_range.h"

// Turns times and durations into display text and checks typed times. This one test chooses
// between UTC and local time for both the calendar fields and the axis format, so that texts and
// diagrams agree. zeit_anzeige writes start and end through show_time and the duration through
// time_to_string, which leads to a short seconds form or a form in weeks down to seconds.
// compute_interval_from_time takes a separate path with its own unit table. Values that
// ValueInRange refuses become empty text before any conversion to an integer.
static bool shows_utc(int fileType) {
  if (fileType == 12 || fileType == 13 || fileType == 15 || fileType == 17) return true;
  // Definitions written since the recorders keep UTC carry this key; its
  // value does not matter.
  int version = 0;
  return services::get_int("MeasureVersion", 1, &version) != 2;
}

struct tm *get_local_or_gmt(int fileType, cvi_time_t value) {
  return shows_utc(fileType) ? cvi_gmtime(&value) : cvi_localtime(&value);
}

int TimeAxisFormat(int fileType) { return shows_utc(fileType) ? VAL_UTC_TIME_FORMAT : VAL_ABSOLUTE_TIME_FORMAT; }

cvi_time_t utc_mktime(struct tm *utc) {
  // Taking the fields as local standard time twice and extrapolating cancels
  // the zone's offset, so the result does not depend on the PC's zone.
  utc->tm_isdst = 0;
  // cvi_mktime gets a copy, so the caller's fields keep their values apart from tm_isdst. In a
  // zone one hour ahead of UTC, 12:00 gives t1 = 11:00 and t2 = 10:00, and 2 * 11 - 10 restores
  // 12:00.
  struct tm first = *utc;
  cvi_time_t t1 = cvi_mktime(&first);
  struct tm back = *cvi_gmtime(&t1);
  back.tm_isdst = 0;
  cvi_time_t t2 = cvi_mktime(&back);
  return 2 * t1 - t2;  // modulo 2^32, as the run-time's time values are
}

int get_daylightsaving(const char *text) { return (!text || !*text) ? -1 : 0; }

// Computes B minus A, with fractions in units of 2^-32 s. The unsigned fraction difference wraps,
// which matches the borrowed second: 10.25 - 8.75 becomes 10 - 9 plus 0.5, so 1.5. Seconds are
// subtracted as doubles, so an earlier B gives a negative result.
double longtimesub(unsigned secondsB, unsigned fractionB, unsigned secondsA, unsigned fractionA) {
  double a = secondsA;
  if (fractionB < fractionA) a += 1.0;  // borrowed second
  return static_cast<double>(secondsB) - a + std::ldexp(static_cast<double>(fractionB - fractionA), -32);
}

// printf rounds exact ties to even under the usual rounding mode, so 2.5 would print as 2 without
// decimals; rounding beforehand gives 3.
static double round_half_up(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::floor(value * scale + 0.5) / scale;
}

struct IntervalRow {
  double below;  // the row applies to magnitudes below this
  double unitScale;
  int decimals;
  const char *format;
};

// Rows must stay in ascending order because the first bound above the value wins, and decimals
// must agree with the precision in the format. 0.0345 s takes the 0.1 row and prints 34.5 ms.
static const IntervalRow kIntervalRows[] = {
    {1e-8, 1e9, 2, " %4.2f ns"}, {1e-7, 1e9, 1, " %4.1f ns"}, {1e-6, 1e9, 0, " %3.0f ns"},
    {1e-5, 1e6, 2, " %4.2f us"}, {1e-4, 1e6, 1, " %4.1f us"}, {1e-3, 1e6, 0, " %3.0f us"},
    {0.01, 1e3, 2, " %4.2f ms"}, {0.1, 1e3, 1, " %4.1f ms"},  {1, 1e3, 0, " %3.0f ms"},
    {10, 1, 2, " %4.2f s "},     {60, 1, 1, " %4.1f s "},
};

// The longest interval shown: its hours fit the diagram's 20-character text.
constexpr double kLongestInterval = 99999.0 * 3600.0;

static void write_interval(double seconds, char *text) {
  // The sign is dropped, so two times in reverse order show the same interval.
  double a = std::fabs(seconds);
  if (!ValueInRange(a, 0.0, kLongestInterval, "recording interval (s)")) {
    text[0] = '\0';
    return;
  }
  for (const auto &row : kIntervalRows) {
    if (a < row.below) {
      std::sprintf(text, row.format, round_half_up(a * row.unitScale, row.decimals));
      return;
    }
  }
  if (a < 3600) {
    long whole = static_cast<long>(a);
    std::sprintf(text, " %2d min %2d s", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
  } else {
    // From one hour on, seconds are cut off: 3725 s shows 1 h and 2 min.
    long minutes = static_cast<long>(a / 60);
    std::sprintf(text, " %2d h %2d min", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
  }
}

int compute_interval_from_time(const void *seconds, const unsigned *fractions, int mode, char *text) {
  text[0] = '\0';
  // Modes 0 and 1 and missing data leave the text empty. The fractions may be null only for a
  // negative mode, which does not read them.
  if (!seconds || (!fractions && mode >= 0) || mode == 0 || mode == 1) return 0;
  double d;
  if (mode < 0) {
    // For a negative mode the pointer leads to one double holding the interval; otherwise it leads
    // to two unsigned times, with the one to subtract first. Copying the bytes avoids any demand
    // on alignment.
    std::memcpy(&d, seconds, sizeof d);
  } else {
    const unsigned *s = static_cast<const unsigned *>(seconds);
    d = longtimesub(s[1], fractions[1], s[0], fractions[0]);
  }
  write_interval(d, text);
  return 0;
}

int ConvertSecondToStringWithUnit(double seconds, char *text, char *unit, int withoutUnit) {
  const char *unitText;
  double scaled, reference;
  if (seconds >= 1.0) {
    unitText = "s";
    scaled = reference = seconds;
  } else if (seconds >= 0.001) {
    unitText = "ms";
    scaled = reference = seconds * 1000.0;
  } else {
    unitText = "us";
    scaled = seconds * 1000000.0;
    // A least magnitude of 99.999 keeps the factor at 1 for small values. Without it 0.05 us would
    // be scaled by 1000 and get an e-3 suffix in front of the unit.
    reference = -99.999;
  }
  ConvertFloatToString(scaled, reference, text);
  // The unit is appended after formatting, so the buffer needs room for it. The separate unit
  // buffer is filled even when the text goes without one.
  if (!withoutUnit) std::strcat(text, unitText);
  if (unit) std::strcpy(unit, unitText);
  return 0;
}

// The longest duration written in weeks: the weeks fit an int.
constexpr double kLongestDuration = 1e15;

int ConvertTimeToStringWithUnit(double seconds, char *text) {
  // The rounded value picks the form, so 59.5 s already shows as 1 minute 0 seconds, while below
  // that the unrounded seconds are passed on with their decimals.
  double rounded = std::floor(seconds + 0.5);
  if (rounded < 60) return ConvertSecondToStringWithUnit(seconds, text, nullptr, 0);
  if (!ValueInRange(rounded, 60.0, kLongestDuration, "duration (s)")) {
    text[0] = '\0';
    return 0;
  }
  long long s = static_cast<long long>(rounded);
  char week[64], day[64], hour[64], minute[64], second[64];
  // Each unit text is copied before the next LRST call, so the five do not depend on how LRST
  // keeps its result; longer texts are cut to 63 characters.
  std::snprintf(week, sizeof week, "%s", LRST(2.072));
  std::snprintf(day, sizeof day, "%s", LRST(2.073));
  std::snprintf(hour, sizeof hour, "%s", LRST(2.074));
  std::snprintf(minute, sizeof minute, "%s", LRST(2.075));
  std::snprintf(second, sizeof second, "%s", LRST(2.076));
  // Each field is the remainder within the next larger unit: 700000 s gives 1 week, 1 day, 2
  // hours, 26 minutes and 40 seconds.
  int w = static_cast<int>(s / 604800), d = static_cast<int>(s / 86400 % 7), h = static_cast<int>(s / 3600 % 24),
      m = static_cast<int>(s / 60 % 60), sec = static_cast<int>(s % 60);
  if (s >= 604800)
    std::sprintf(text, "%3d%s %1d%s %2d%s %2d%s %2d%s", w, week, d, day, h, hour, m, minute, sec, second);
  else if (s >= 86400)
    std::sprintf(text, "%1d%s %2d%s %2d%s %2d%s", static_cast<int>(s / 86400), day, h, hour, m, minute, sec, second);
  else if (s >= 3600)
    std::sprintf(text, "%2d%s %2d%s %2d%s", static_cast<int>(s / 3600), hour, m, minute, sec, second);
  else
    std::sprintf(text, "%2d%s %2d%s", static_cast<int>(s / 60), minute, sec, second);
  return 0;
}

int time_to_string(double seconds, char *text) { return ConvertTimeToStringWithUnit(seconds, text); }

static bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int check_right_time_string(const char *text) {
  // The defaults are out of range on purpose: a field that sscanf cannot read keeps its default
  // and fails its own test. "12.5.2024" without a time returns -4, and an empty text returns -1.
  int day = 50, month = 40, year = 0, hour = 30, minute = 100, second = 100;
  std::sscanf(text, "%d.%d.%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
  if (year < 1900 || year > 2100) return -1;
  // The month must be valid before the day is tested, since it decides the day limit. February has
  // its own code: 29.2.1900 returns -7, while 29.2.2000 passes.
  if (month < 1 || month > 12) return -2;
  if (month == 4 || month == 6 || month == 9 || month == 11) {
    if (day < 1 || day > 30) return -3;
  } else if (month == 2) {
    if (day < 1 || day > (is_leap_year(year) ? 29 : 28)) return -7;
  } else if (day < 1 || day > 31) {
    return -3;
  }
  if (hour < 0 || hour > 24) return -4;
  if (minute < 0 || minute > 59) return -5;
  if (second < 0 || second > 59) return -6;
  return 0;
}

static void show_time(int fileType, int panel, int control, double seconds) {
  // Control 0 means that this time is not shown.
  if (!control) return;
  if (seconds <= 0) seconds = 0;
  if (!ValueInRange(seconds, 0.0, kLatestTimeValue, "time (s since 1900)")) {
    SetCtrlVal(panel, control, "");
    return;
  }
  // Later times wrap modulo 2^32, as the run-time's time values do.
  const cvi_time_t value = static_cast<cvi_time_t>(static_cast<unsigned long long>(seconds));
  // Date, two blanks and time take 20 characters plus the terminator. If no calendar fields come
  // back, the text stays empty and clears the control.
  char text[23] = "";
  if (struct tm *t = get_local_or_gmt(fileType, value)) std::strftime(text, sizeof text, "%d.%m.%Y  %H:%M:%S", t);
  SetCtrlVal(panel, control, text);
}

int zeit_anzeige(int fileType, int panel, double start, double end, int startControl, int endControl,
                 int durationControl) {
  // This test applies only when both time controls are given; one time below 1000000 s then
  // returns -1 before any control is changed.
  if (startControl && endControl && (start < 1000000.0 || end < 1000000.0)) return -1;
  double duration = end - start;
  show_time(fileType, panel, startControl, start);
  show_time(fileType, panel, endControl, end);
  char text[128];
  time_to_string(duration, text);
  // The duration is formatted in any case but shown only if it has a control.
  if (durationControl) SetCtrlVal(panel, durationControl, text);
  return 0;
}
