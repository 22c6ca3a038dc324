// Time helpers: recorder time stamps, the inverse of the UTC conversion
// against Python's calendar, durations with units, date-time validation and
// the time-span display.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>
#include <vector>
#include <string>

#include "cvi_model.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "service_doubles.h"
#include "shell/custom_time.h"
#include "shell/shell_standins.h"
#include "shell_fixture.h"

namespace {
// Sets TZ for one scope and restores it.
class Zone {
 public:
  // TZ belongs to the whole process, so a zone left behind would change the local times of later
  // tests; the destructor undoes it even when an assertion leaves the test early.
  explicit Zone(const char *zone) {
    const char *old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library read the changed TZ before the next conversion.
    tzset();
  }
  ~Zone() {
    // An unset TZ and an empty one are different settings, so a variable that was absent is
    // removed again and not set to "".
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

int g_measureVersion = 0;  // 1: the definition carries "MeasureVersion"
// Stands in for the definition file: 0 with a value when the key is found, 2 when it is not.
int definition_lookup(const char *key, int, int *values) {
  if (g_measureVersion && std::strcmp(key, "MeasureVersion") == 0) {
    // The time needs 32 bits, so the top bit is masked off to keep the int positive: 3913056000 -
    // 2147483648 = 1765572352.
    values[0] = 3913056000u & 0x7FFFFFFF;
    return 0;
  }
  return 2;
}
}  // namespace

// Fractions count in units of 2^-32 s, so 0x80000000 is half a second and 10 - 9.5 gives 0.5. The
// expected values are exact in a double, which allows EXPECT_EQ without a tolerance.
TEST(LongTimeSub, BorrowsASecondForTheFraction) {
  EXPECT_EQ(longtimesub(10, 0, 9, 0x80000000u), 0.5);
  EXPECT_EQ(longtimesub(5, 1, 5, 2), -std::ldexp(1.0, -32));
  EXPECT_EQ(longtimesub(0xFFFFFFFFu, 0, 0, 0), 4294967295.0) << "whole seconds are unsigned";
  // 100.25 - 98.75: the fraction alone would be -0.5, so one of the two whole seconds is borrowed.
  EXPECT_EQ(longtimesub(100, 0x40000000u, 98, 0xC0000000u), 1.5);
}

TEST(ComputeInterval, ThirteenRowsOnBothSidesOfEveryBound) {
  struct Case {
    double seconds;
    const char *text;
  };
  // Values come in pairs around the bounds where the decimals or the unit change, with three
  // significant digits below a minute. From 60 s on two units are shown and the rest is cut off,
  // not rounded: 3599.9 s is 59 min 59 s. A negative time shows its magnitude.
  const Case cases[] = {
      {5.1e-9, " 5.10 ns"},    {9.99e-9, " 9.99 ns"},     {1e-8, " 10.0 ns"},      {9.94e-8, " 99.4 ns"},
      {1e-7, " 100 ns"},       {9.99e-7, " 999 ns"},      {1e-6, " 1.00 us"},      {9.99e-6, " 9.99 us"},
      {1e-5, " 10.0 us"},      {9.99e-5, " 99.9 us"},     {1e-4, " 100 us"},       {9.99e-4, " 999 us"},
      {1e-3, " 1.00 ms"},      {9.99e-3, " 9.99 ms"},     {0.01, " 10.0 ms"},      {0.0999, " 99.9 ms"},
      {0.1, " 100 ms"},        {0.999, " 999 ms"},        {1.0, " 1.00 s "},       {9.99, " 9.99 s "},
      {10.0, " 10.0 s "},      {59.9, " 59.9 s "},        {60.0, "  1 min  0 s"},  {3599.9, " 59 min 59 s"},
      {3600.0, "  1 h  0 min"}, {7260.0, "  2 h  1 min"}, {-0.125, " 125 ms"},     {0.0125, " 12.5 ms"},
  };
  for (const auto &c : cases) {
    char text[64];
    // With the count -1 the first pointer is read as a single double and the fractions are not
    // needed; with a real count it points to unsigned seconds, as in the next test.
    compute_interval_from_time(&c.seconds, nullptr, -1, text);
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
}

// Records 1000.5 and 1002.0 give 1.5 s; the third, 9999, must not enter the result.
TEST(ComputeInterval, DifferenceOfTheFirstTwoRecords) {
  const unsigned seconds[] = {1000, 1002, 9999};
  const unsigned fractions[] = {0x80000000u, 0, 0};
  char text[64] = "x";
  compute_interval_from_time(seconds, fractions, 3, text);
  EXPECT_STREQ(text, " 1.50 s ");
  // An interval needs two records. With fewer the text is emptied, so the " 1.50 s " from the call
  // above may not remain.
  for (int mode : {0, 1}) {
    compute_interval_from_time(seconds, fractions, mode, text);
    EXPECT_STREQ(text, "") << mode;
  }
  compute_interval_from_time(seconds, nullptr, 2, text);
  EXPECT_STREQ(text, "") << "no fractions";
}

// A time read from a corrupt file (the transient block's 1e103 s, a NaN)
// never becomes a whole number: nothing is shown and the log names it.
TEST(ComputeInterval, ValuesOutsideTheShownRangeShowNothingAndAreLogged) {
  struct Case {
    double seconds;
    const char *text;
  };
  // The limit itself is still shown: 99999 h are 359996400 s, and one second more gives an empty
  // text.
  const Case cases[] = {
      {1e103, ""}, {-1e103, ""}, {NAN, ""}, {INFINITY, ""},
      {99999.0 * 3600.0, " 99999 h  0 min"},  // the longest shown: it fits the diagram's 20 characters
      {99999.0 * 3600.0 + 1.0, ""},
  };
  for (const auto &c : cases) {
    // Each case needs an empty log, or the entry of a refused value would still be the last one
    // when the valid duration is checked.
    cvi::reset_state();
    char text[20] = "x";
    compute_interval_from_time(&c.seconds, nullptr, -1, text);
    EXPECT_STREQ(text, c.text) << c.seconds;
    // The test for an empty log comes first because back() on an empty container is undefined.
    const bool logged = !cvi::state().log.empty() &&
                        cvi::state().log.back().find("recording interval (s)") != std::string::npos;
    // Both directions are checked: a refused value must be logged, and a shown one must not be.
    EXPECT_EQ(logged, c.text[0] == '\0') << c.seconds;
  }
}

class TimeTexts : public ShellTest {};

TEST_F(TimeTexts, DurationsWithUnitWords) {
  // The unit words come from the message file, so the expected texts hold just for these five
  // messages.
  useMessages({"2.072\tw", "2.073\td", "2.074\th", "2.075\tmin", "2.076\ts"});
  struct Case {
    double seconds;
    const char *text;
  };
  // Leading units that are zero are left out, but after the first one shown the smaller ones stay
  // even at zero: 18007 s is 5h 0min 7s. Below a minute a decimal number with a scaled unit takes
  // over.
  const Case cases[] = {
      {86400 + 3600 + 60 + 1, "1d  1h  1min  1s"},
      {604800 * 2 + 86400 * 3 + 3600 * 4 + 60 * 5 + 6, "  2w 3d  4h  5min  6s"},
      {3600 * 5 + 7, " 5h  0min  7s"},
      {59.5, " 1min  0s"},  // rounded half up to whole seconds first
      {61.4, " 1min  1s"},
      // Decimals by the magnitude: four below 10, two below 1000.
      {2.5, "2.5000s"},
      {0.25, "250.00ms"},
      {0.0005, "500.00us"},
  };
  for (const auto &c : cases) {
    char text[128];
    ConvertTimeToStringWithUnit(c.seconds, text);
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
  // 1e15 + 1e3 lies just past the limit; the other values would not fit a whole number of seconds
  // at all.
  for (double huge : {1e103, 3.4e222, 1e15 + 1e3, static_cast<double>(NAN)}) {
    char text[128] = "x";
    ConvertTimeToStringWithUnit(huge, text);
    EXPECT_STREQ(text, "") << huge << ": a duration past 10^15 s is not shown";
  }
  // Number and unit go to separate buffers here, and 0.02 s becomes 20.000 with three decimals,
  // unlike the joined text above with its two.
  char text[64], unit[8];
  ConvertSecondToStringWithUnit(0.02, text, unit, 1);
  EXPECT_STREQ(text, "20.000");
  EXPECT_STREQ(unit, "ms");
  // Microseconds keep the reference 99.999 unless the value is larger.
  ConvertSecondToStringWithUnit(0.0000125, text, unit, 1);
  EXPECT_STREQ(text, "12.500");
}

TEST(CheckRightTimeString, ExamplesAndEveryLeapDay) {
  struct Case {
    const char *text;
    int expected;
  };
  // Each part has its own code: -1 year, -2 month, -3 day, -4 hour, -5 minute, -6 second, and -7
  // for 29 February in a common year. 24:00:00 is accepted, a missing time counts as a bad hour,
  // and an empty text fails at the year.
  const Case cases[] = {
      {"29.02.2004 10:00:00", 0},  {"29.02.2001 10:00:00", -7}, {"31.04.2004 10:00:00", -3},
      {"01.01.2000 24:00:00", 0},  {"01.01.2000", -4},          {"01.13.2000 10:00:00", -2},
      {"01.01.1899 10:00:00", -1}, {"32.01.2000 10:00:00", -3}, {"01.01.2000 10:60:00", -5},
      {"01.01.2000 10:00:60", -6}, {"", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(check_right_time_string(c.text), c.expected) << c.text;

  // Python's calendar supplies the expected years, so the test does not repeat the leap rule of
  // the code it checks. The range holds both exceptions: 1900 and 2100 are common years, 2000 is a
  // leap year.
  std::istringstream leap(run_python("pycheck.py", "leap 1900 2100"));
  std::set<int> leapYears;
  for (int y; leap >> y;) leapYears.insert(y);
  // The range has 49 leap years; an empty or broken script output fails here and not as dozens of
  // wrong dates.
  ASSERT_GT(leapYears.size(), 40u);
  for (int year = 1900; year <= 2100; year++) {
    char text[32];
    std::snprintf(text, sizeof text, "29.02.%d 12:00:00", year);
    EXPECT_EQ(check_right_time_string(text), leapYears.count(year) ? 0 : -7) << text;
  }
}

TEST(UtcMktime, InverseOfTheUtcConversionInEveryZone) {
  std::istringstream lines(run_python("pycheck.py", "halfhours 2023"));
  struct Row {
    int y, mo, d, h, mi, s;
    // Seconds since 1900 no longer fit 31 bits in 2023, so the column is read into a wide unsigned
    // type.
    unsigned long long t;
  };
  std::vector<Row> rows;
  for (Row r; lines >> r.y >> r.mo >> r.d >> r.h >> r.mi >> r.s >> r.t;) rows.push_back(r);
  // 365 days of 48 half hours make 17520 rows; a short list would let the loops below pass without
  // testing the whole year.
  ASSERT_EQ(rows.size(), 365u * 48u);
  // The half-hour steps land in the local hours that are skipped or repeated when the clocks
  // change. Lord Howe shifts by just 30 minutes, and UTC never shifts.
  for (const char *zone : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
    Zone tz(zone);
    int wrong = 0;
    for (const auto &r : rows) {
      struct tm fields = {};
      fields.tm_year = r.y - 1900;
      fields.tm_mon = r.mo - 1;
      fields.tm_mday = r.d;
      fields.tm_hour = r.h;
      fields.tm_min = r.mi;
      fields.tm_sec = r.s;
      fields.tm_isdst = 1;  // cleared by the conversion
      cvi_time_t fromFields = utc_mktime(&fields);
      cvi_time_t t = static_cast<cvi_time_t>(r.t);
      // Copied by value, because cvi_gmtime returns a pointer to storage the test does not own and
      // utc_mktime changes the fields it is given.
      struct tm back = *cvi_gmtime(&t);
      cvi_time_t roundTrip = utc_mktime(&back);
      // Each mismatch is counted, but only the first three are printed, so a wrong zone does not
      // flood the output with thousands of rows.
      if ((fromFields != t || roundTrip != t) && ++wrong <= 3)
        ADD_FAILURE() << zone << " " << r.y << "-" << r.mo << "-" << r.d << " " << r.h << ":" << r.mi;
    }
    EXPECT_EQ(wrong, 0) << zone;
  }
}

class LocalOrGmt : public ShellTest {};

TEST_F(LocalOrGmt, FileTypeAndDefinitionChooseTheZone) {
  // Berlin is one hour ahead of UTC in January, so at this time hour 0 proves UTC and hour 1
  // proves local time.
  Zone tz("Europe/Berlin");
  Standins_SetDefinitionLookup(definition_lookup);
  const cvi_time_t t = 3913056000u;  // 2024-01-01 00:00:00 UTC
  struct Case {
    int fileType, measureVersion, hour;
  };
  // Types 12, 13, 15 and 17 show UTC without the definition's help. Type 1 does so only when
  // "MeasureVersion" is found, and type 14 without it stays local.
  const Case cases[] = {{12, 0, 0}, {13, 0, 0}, {15, 0, 0}, {17, 0, 0}, {1, 1, 0}, {1, 0, 1}, {14, 0, 1}};
  for (const auto &c : cases) {
    g_measureVersion = c.measureVersion;
    struct tm *shown = get_local_or_gmt(c.fileType, t);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tm_hour, c.hour) << "file type " << c.fileType << " MeasureVersion " << c.measureVersion;
  }
  EXPECT_EQ(get_daylightsaving(""), -1);
  EXPECT_EQ(get_daylightsaving("x"), 0);
}

TEST_F(LocalOrGmt, TimeSpanInControls) {
  useMessages({"2.072\tw", "2.073\td", "2.074\th", "2.075\tmin", "2.076\ts"});
  int panel = NewPanel(0, "span", 0, 0, 100, 300);
  int start = NewCtrl(panel, CTRL_STRING, "start", 0, 0);
  int end = NewCtrl(panel, CTRL_STRING, "end", 20, 0);
  int duration = NewCtrl(panel, CTRL_STRING, "duration", 40, 0);
  // A known text in each control shows afterwards whether a call wrote to it.
  for (int c : {start, end, duration}) SetCtrlVal(panel, c, "untouched");
  char text[64];

  // A refused span returns -1 before it writes to any of the three controls.
  EXPECT_EQ(zeit_anzeige(12, panel, 999999.0, 3913056000.0, start, end, duration), -1);
  for (int c : {start, end, duration}) {
    GetCtrlVal(panel, c, text);
    EXPECT_STREQ(text, "untouched");
  }

  // A control number of 0 means that the part is not wanted, so end and duration are skipped.
  EXPECT_EQ(zeit_anzeige(12, panel, 0.0, 0.0, start, 0, 0), 0) << "the start control alone shows even 0 s";
  GetCtrlVal(panel, start, text);
  EXPECT_STREQ(text, "07.02.2036  06:28:16") << "0 lies past the 2036 wrap of 32 bits since 1900";

  // 90061 s are 86400 + 3600 + 60 + 1, one of each unit, so a unit that is lost or swapped shows
  // in the end time and in the duration.
  EXPECT_EQ(zeit_anzeige(12, panel, 3913056000.0, 3913056000.0 + 90061.0, start, end, duration), 0);
  GetCtrlVal(panel, start, text);
  EXPECT_STREQ(text, "01.01.2024  00:00:00");
  GetCtrlVal(panel, end, text);
  EXPECT_STREQ(text, "02.01.2024  01:01:01");
  GetCtrlVal(panel, duration, text);
  EXPECT_STREQ(text, "1d  1h  1min  1s");
}
