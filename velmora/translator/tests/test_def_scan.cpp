// The definition text scanners over small definition texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "translator/def_scan.h"

namespace {

struct IntCase {
  const char *text;
  const char *key;
  int count;
  // The return value counts the values read, it is not a success flag: "A" followed by 1, 2 and
  // then "B" gives 2 when 3 were asked for.
  int expected;
  int32_t first;  // values[0] after the call (preset 99)
};

TEST(DefScan, IntegersAsATable) {
  static const IntCase cases[] = {
      {"\r\nMessystem\r\n3\r\n", "Messystem", 1, 1, 3},
      {"Messystem\r\n3\r\n", "Messystem", 1, 1, 3},  // a key on the very first line is found
      {"x\nMessystem\n3\n", "Messystem", 1, 1, 3},    // LF line ends
      {"\r\nMessystem\r\n  7\r\nNext\r\n5\r\n", "Messystem", 1, 0, 99},  // blank-led line skipped
      {"\r\nMessystem\r\nNext\r\n5\r\n", "Messystem", 1, 0, 99},         // no value: the next key's line
      {"\r\nMessystemX\r\n4\r\nMessystem\r\n2\r\n", "Messystem", 1, 1, 2},
      {"\r\nMessystem 9\r\n4\r\n", "Messystem", 1, 1, 4},  // a blank ends the key
      {"\r\nMessystem\r\n3.5\r\n", "Messystem", 1, 1, 3},
      {"\r\nA\r\n1\r\n2\r\nB\r\n", "A", 3, 2, 1},
      {"\r\nA\r\n1\r\n2\r\n3\r\n", "A", 3, 3, 1},
      {"\r\nA\r\n1", "A", 2, 1, 1},  // the text's end stops reading
      {"\r\nMessystem\r\n", "Messystem", 1, 0, 99},
      {"\r\nOther\r\n3\r\n", "Messystem", 1, 0, 99},
      {"\r\nMessystem\r\n\x80\r\n4\r\n", "Messystem", 1, 1, 4},  // a byte above 0x7F is not above blank
  };
  for (const auto &c : cases) {
    // No row asks for more than three values, so the array covers the largest count. The preset 99
    // occurs in no text and so shows that a failed scan wrote nothing to the first slot.
    int32_t values[3] = {99, 99, 99};
    EXPECT_EQ(scan_def_int(c.text, c.key, c.count, values), c.expected) << c.text;
    EXPECT_EQ(values[0], c.first) << c.text;
  }
}

// A key must match its whole line. If a prefix were enough, "RmsTrigvect" would stop at
// "RmsTrigvectMax" and return 7 and 8 instead of 1 and 2.
TEST(DefScan, LongerKeysBeforeShorterOnesAreNotTaken) {
  const char text[] =
      "\r\nRmsTrigvectMax\r\n7\r\n8\r\nRmsTrigvect\r\n1\r\n2\r\n"
      "RundInterval2k\r\n3\r\nRundInterval\r\n600\r\nRuMittfreq\r\n300\r\n";
  double v[2] = {0, 0};
  EXPECT_EQ(scan_def_dbl(text, "RmsTrigvect", 2, v), 2);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  // The slot still holds 1 from the scan before, so 600 proves a fresh read, and one from the
  // RundInterval line rather than the 3 under RundInterval2k.
  EXPECT_EQ(scan_def_dbl(text, "RundInterval", 1, v), 1);
  EXPECT_EQ(v[0], 600);
}

TEST(DefScan, KeysLongerThan48CharactersAreNeverFound) {
  std::string key48(48, 'K'), key49(49, 'K');
  // Both keys stand in the text with a value, so the refusal of the second can only come from its
  // length.
  std::string text = "\r\n" + key48 + "\r\n1\r\n" + key49 + "\r\n2\r\n";
  int32_t v = 0;
  EXPECT_EQ(scan_def_int(text.c_str(), key48.c_str(), 1, &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(scan_def_int(text.c_str(), key49.c_str(), 1, &v), 0);
  EXPECT_EQ(scan_def_param(text.c_str(), key49.c_str()), nullptr);
}

// The scan has to follow quotes to know where the definition ends: the same bracketed word is
// plain text inside an open quote and the end of the definition outside one.
TEST(DefScan, TheAppendixIsNotPartOfTheDefinition) {
  const char text[] =
      "\r\nName\r\n\"a text\r\n[Appendix inside a quoted text\r\nstill quoted\"\r\nVFall\r\n85\r\n"
      "[Appendix]\r\nOverrun\r\n3\r\nNominal\r\n2\r\n";
  double v = 0;
  EXPECT_EQ(scan_def_dbl(text, "VFall", 1, &v), 1);  // behind a "[Appendix" inside a quoted text
  EXPECT_EQ(v, 85);
  EXPECT_EQ(scan_def_dbl(text, "Overrun", 1, &v), 0);  // an appendix field name
  EXPECT_EQ(scan_def_param(text, "Nominal"), nullptr);
  // A value list that runs into the appendix stops before it.
  const char tail[] = "\r\nA\r\n1\r\n[Appendix]\r\n2\r\n";
  double two[2] = {0, 0};
  EXPECT_EQ(scan_def_dbl(tail, "A", 2, two), 1);
}

struct QstrCase {
  const char *text;
  // The size counts the terminating NUL: nine digits fit into 10 bytes, ten digits are refused
  // whole rather than cut short.
  int size;
  int expected;
  const char *value;
};

TEST(DefScan, QuotedTextsAsATable) {
  static const QstrCase cases[] = {
      {"\r\nK\r\n\"0123456789\"\r\n", 10, 0, "unchanged"},
      {"\r\nK\r\n\"012345678\"\r\n", 10, 1, "012345678"},
      {"\r\nK\r\n\"\"\r\n", 10, 1, ""},
      {"\r\nK\r\n\"two\r\nlines\"\r\n", 20, 1, "two\r\nlines"},       // the closing quote lines later
      {"\r\nK\r\nL\r\n\"of L\"\r\n", 20, 0, "unchanged"},               // a key followed by another
      {"\r\nK\r\n7 \"not at the line start\"\r\n", 40, 0, "unchanged"},
      {"\r\nK\r\n\"never closed\r\n", 40, 0, "unchanged"},
      {"\r\nK\r\n\"in\r\n[Appendix]\r\n\"\r\n", 40, 1, "in\r\n[Appendix]\r\n"},  // inside a quoted text
  };
  for (const auto &c : cases) {
    // The array is larger than any size passed in, and its preset text must survive each refused
    // case, so a scanner may not write before it knows that the value is closed and fits.
    char out[64] = "unchanged";
    EXPECT_EQ(scan_def_qstr(c.text, "K", 1, out, c.size), c.expected) << c.text;
    EXPECT_STREQ(out, c.value) << c.text;
  }
}

// Switches the process to another time zone for the life of the object and puts the former state
// back at the end of the scope, including the state of TZ not being set at all.
class TimeZone {
 public:
  explicit TimeZone(const char *zone) {
    const char *old = std::getenv("TZ");
    had_ = old != nullptr;
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    // The C library's zone data follows TZ reliably only after tzset, hence the call after each
    // change.
    tzset();
  }
  ~TimeZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Seconds since 1970 of a local time as date(1) computes them.
int32_t date_seconds(const char *zone, const char *when) {
  std::string command = std::string("TZ=") + zone + " date -d '" + when + "' +%s";
  FILE *p = popen(command.c_str(), "r");
  long long s = -1;
  if (p) {
    // A failed start or unreadable output leaves -1, which matches no time expected here, so a
    // missing date command shows up as a failed comparison.
    if (std::fscanf(p, "%lld", &s) != 1) s = -1;
    pclose(p);
  }
  return static_cast<int32_t>(s);
}

TEST(DefScan, QuotedTimesAreLocalTimes) {
  const char text[] = "\r\nMeasStart\r\n\"2005 6 1 12 0 0\"\r\n";
  int32_t seconds = 0;
  {
    TimeZone utc("UTC");
    EXPECT_EQ(scan_def_qtime(text, "MeasStart", &seconds), 1);
    // The same text is read in two zones: Berlin is two hours ahead of UTC in June, so its result
    // is 7200 s smaller, 1117620000.
    EXPECT_EQ(seconds, 1117627200);
    EXPECT_EQ(seconds, date_seconds("UTC", "2005-06-01 12:00:00"));
  }
  {
    TimeZone berlin("Europe/Berlin");
    EXPECT_EQ(scan_def_qtime(text, "MeasStart", &seconds), 1);
    EXPECT_EQ(seconds, 1117620000);
    EXPECT_EQ(seconds, date_seconds("Europe/Berlin", "2005-06-01 12:00:00"));
    // The preset 42 shows that a refused time leaves the caller's value alone. Half past midnight
    // in Berlin on the first day of 1970 is -1800 s, and a negative time is refused even though
    // its year is 1970.
    seconds = 42;
    const char beforeEpoch[] = "\r\nT\r\n\"1970 1 1 0 30 0\"\r\n";  // 23:30 UTC the day before
    EXPECT_EQ(scan_def_qtime(beforeEpoch, "T", &seconds), 0);
    EXPECT_EQ(seconds, 42);
    const char last[] = "\r\nT\r\n\"2037 12 31 23 59 59\"\r\n";
    EXPECT_EQ(scan_def_qtime(last, "T", &seconds), 1);
    EXPECT_EQ(seconds, date_seconds("Europe/Berlin", "2037-12-31 23:59:59"));
  }
  // Refused in turn: a year before 1970, the year 2038, five numbers instead of six, missing
  // quotes, a month of 6005, and a seconds field that would carry a 2037 date into 2038, beyond
  // what 32 signed bits hold.
  for (const char *refused : {"\r\nT\r\n\"1969 12 31 23 59 59\"\r\n", "\r\nT\r\n\"2038 1 1 0 0 0\"\r\n",
                              "\r\nT\r\n\"2005 6 1 12 0\"\r\n", "\r\nT\r\n2005 6 1 12 0 0\r\n",
                              "\r\nT\r\n\"2005 6005 6 2 12 0\"\r\n", "\r\nT\r\n\"2037 12 31 23 59 9999999\"\r\n"}) {
    seconds = 42;
    EXPECT_EQ(scan_def_qtime(refused, "T", &seconds), 0) << refused;
    EXPECT_EQ(seconds, 42) << refused;
  }
}

TEST(DefScan, MeanValueIntervals) {
  struct Case {
    const char *value;
    double interval;
  };
  // The values behave as counts at 6400 per second: 19200 / 6400 is 3 and 128 / 6400 is 0.02. The
  // pair 19194 and 19193 pins the edge of the 3 s choice, at quotients of 2.99906 and 2.99891;
  // just below it the interval drops to 0.2.
  static const Case cases[] = {{"19200", 3.0}, {"19194", 3.0}, {"19193", 0.2}, {"1280", 0.2},
                               {"128", 0.02},  {"64", 0.01}};
  for (const auto &c : cases) {
    std::string text = std::string("\r\nMeanInterval\r\n") + c.value + "\r\n";
    double interval = -1;
    EXPECT_EQ(scan_def_mwint(text.c_str(), &interval), 1) << c.value;
    EXPECT_EQ(interval, c.interval) << c.value;
  }
  double interval = -1;
  EXPECT_EQ(scan_def_mwint("\r\nOther\r\n1\r\n", &interval), 0);
  EXPECT_EQ(interval, -1);
  // The output pointer may be null when only the presence of the key matters.
  EXPECT_EQ(scan_def_mwint("\r\nMeanInterval\r\n19200\r\n", nullptr), 1);
}

TEST(DefScan, HarmonicsIntervals) {
  double interval = -1;
  EXPECT_EQ(scan_def_tvsint("\r\nHarmInterval2k\r\n0.2\r\n", &interval), 1);
  EXPECT_EQ(interval, 0.2);
  EXPECT_EQ(scan_def_tvsint("\r\nHarmInterval2k\r\n3\r\n", &interval), 1);
  EXPECT_EQ(interval, 3.0);
  interval = -1;
  // A missing key returns 0 but still stores the default of 3 s, unlike the mean value and
  // signalling scans, which leave the caller's number untouched.
  EXPECT_EQ(scan_def_tvsint("\r\nOther\r\n1\r\n", &interval), 0);
  EXPECT_EQ(interval, 3.0);
}

TEST(DefScan, SignallingIntervals) {
  double interval = -1;
  // The quotient 600 / 300 is 2, which is neither permitted interval, and falls to 0.2 s. The 2k
  // key wins when present, and RundInterval without RuMittfreq gives no interval at all.
  EXPECT_NE(scan_def_rndint("\r\nRundInterval\r\n600\r\nRuMittfreq\r\n300\r\n", &interval), 0);
  EXPECT_EQ(interval, 0.2);
  EXPECT_NE(scan_def_rndint("\r\nRundInterval2k\r\n3\r\nRundInterval\r\n600\r\nRuMittfreq\r\n300\r\n", &interval), 0);
  EXPECT_EQ(interval, 3.0);
  interval = -1;
  EXPECT_EQ(scan_def_rndint("\r\nRundInterval\r\n600\r\n", &interval), 0);
  EXPECT_EQ(interval, -1);
}

}  // namespace
