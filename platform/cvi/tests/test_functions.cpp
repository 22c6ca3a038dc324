// Formatting, analysis, time base and text-mode files, against values worked
// out by hand or by the C library's own calendar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cvi_analysis.h"
#include "cvi_formatio.h"
#include "cvi_textfile.h"
#include "cvi_timebase.h"
#include "temp_dir.h"

// The part before "<" names the target and the part after it the source. Text outside a conversion
// is copied as it stands, so "e+3" after %f[p3] scales nothing: 12.3456 is rounded to 12.346 and
// the suffix is appended. A negative value rounded to zero keeps its sign, as in "-0.000e-6", and
// w8 pads "3.14" on the left to eight characters.
TEST(Fmt, FormatsOfTheExportTables) {
  struct Case { const char *format; double value; const char *expected; };
  static const Case cases[] = {
      {"%s<%f[p0]", 12345.6, "12346"},
      {"%s<%f[p5]", 0.1, "0.10000"},
      {"%s<%f[p4]", 1.0, "1.0000"},
      {"%s<%f[p3]e+3", 12.3456, "12.346e+3"},
      {"%s<%f[p2]e+9", 999.99, "999.99e+9"},
      {"%s<%f[p1]e-9", 1000.0, "1000.0e-9"},
      {"%s<%f[p2]", -360.0, "-360.00"},
      {"%s<%f[p3]e-6", -0.0004, "-0.000e-6"},
      {"%s<%f[e2p4]", 3e20, "3.0000e+20"},
      {"%s<%f[e2p4]", -1.5e-7, "-1.5000e-07"},
      {"%s<%f[e2p4]", 2.5e123, "2.5000e+123"},  // a wider exponent is never cut
      {"%s<%f[e3p1]", 12.0, "1.2e+001"},
      {"%s<%f[p2w8]", 3.14159, "    3.14"},
  };
  for (const auto &c : cases) {
    char out[64];
    EXPECT_EQ(Fmt(out, c.format, c.value), 1) << c.format;
    EXPECT_STREQ(out, c.expected) << c.format << " " << c.value;
  }
  char out[64];
  // The result counts the conversions made: three here, one for each case above.
  EXPECT_EQ(Fmt(out, "%s<%d[w4]|%s|%d[x]", 42, "mid", 255), 3);
  EXPECT_STREQ(out, "  42|mid|ff");
  // Malformed formats give a negative result: an unknown modifier, a missing "<" and an unclosed
  // bracket.
  EXPECT_LT(Fmt(out, "%s<%f[q3]", 1.0), 0);
  EXPECT_LT(Fmt(out, "%f", 1.0), 0);
  EXPECT_LT(Fmt(out, "%s<%f[p3", 1.0), 0);
}

// The points cover the edges of the angle range: the negative x axis gives +180 degrees, the
// negative y axis -90, and the origin 0. Each is then converted back and must meet its start
// within rounding.
TEST(Analysis, PolarAndRectangular) {
  struct Case { double x, y, mag, phaseDeg; };
  static const Case cases[] = {
      {3, 4, 5, 53.13010235415598}, {-1, 0, 1, 180}, {0, -2, 2, -90}, {1, 1, std::sqrt(2.0), 45}, {0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    double m, ph, x, y;
    ToPolar(c.x, c.y, &m, &ph);
    EXPECT_NEAR(m, c.mag, 1e-12);
    EXPECT_NEAR(RadToDeg(ph), c.phaseDeg, 1e-9);
    ToRect(m, ph, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
  }
  double xs[] = {3, 0, -5}, ys[] = {4, 2, 0};
  double mags[3], phases[3];
  ASSERT_EQ(ToPolar1D(xs, ys, 3, mags, phases), 0);
  EXPECT_DOUBLE_EQ(mags[0], 5);
  EXPECT_DOUBLE_EQ(mags[2], 5);
  EXPECT_DOUBLE_EQ(phases[1], M_PI / 2);
  // Both coordinates of a point must be read before either result is stored. For (-5, 0), writing
  // the magnitude 5 over x first would turn the phase from pi into 0.
  ToPolar1D(xs, ys, 3, xs, ys);  // in place
  EXPECT_DOUBLE_EQ(xs[0], 5);
  EXPECT_DOUBLE_EQ(ys[2], M_PI);
  EXPECT_LT(ToPolar1D(xs, ys, 0, mags, phases), 0);
  EXPECT_DOUBLE_EQ(RadToDeg(M_PI), 180.0);
}

TEST(Analysis, ExtremesSortAndRounding) {
  // 7 and -1 each occur twice, so the expected indices 1 and 2 tell the first occurrence from the
  // later one.
  double a[] = {2, 7, -1, 7, -1, 3};
  double mx, mn;
  int imx, imn;
  ASSERT_EQ(MaxMin1D(a, 6, &mx, &imx, &mn, &imn), 0);
  EXPECT_EQ(mx, 7);
  EXPECT_EQ(imx, 1);  // the first of equal values
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(imn, 2);
  EXPECT_LT(MaxMin1D(a, 0, &mx, &imx, &mn, &imn), 0);

  double sorted[6];
  Sort(a, 6, ANALYSIS_SORT_ASCENDING, sorted);
  const double asc[] = {-1, -1, 2, 3, 7, 7};
  for (int k = 0; k < 6; k++) EXPECT_EQ(sorted[k], asc[k]);
  // Sorts onto its own input, so a loses its original order from here on.
  Sort(a, 6, ANALYSIS_SORT_DESCENDING, a);
  for (int k = 0; k < 6; k++) EXPECT_EQ(a[k], asc[5 - k]);

  // Halves go away from zero: 2.5 gives 3 where rounding to even would give 2, and -2.5 gives -3.
  struct Case { double in; long out; };
  static const Case cases[] = {{2.5, 3}, {-2.5, -3}, {3.5, 4}, {0.5, 1}, {-0.5, -1}, {2.4999, 2},
                               {-2.6, -3}, {1e9 + 0.5, 1000000001}, {0.0, 0}};
  for (const auto &c : cases) EXPECT_EQ(RoundRealToNearestInteger(c.in), c.out) << c.in;
}

// The count has 32 bits, so 2085978496 + 2208988800 = 4294967296 becomes 0. Converting back, the
// small counts 0 and 1000000000 are read as times after the wrap, not as dates in the early 1900s.
TEST(TimeBase, SecondsSince1900AroundBothEpochsAndTheWrap) {
  struct Case { long long unixSeconds; unsigned long long since1900; };
  static const Case cases[] = {
      {0, 2208988800ULL},                    // 1970-01-01
      {946684800, 3155673600ULL},            // 2000-01-01
      {2085978495, 4294967295ULL},           // 2036-02-07 06:28:15, the last value before the wrap
      {2085978496, 0},                       // 2036-02-07 06:28:16 wraps to 0
      {2085978496LL + 1000000000LL, 1000000000ULL},  // 2067, a billion seconds past the wrap
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cvi_time_from_unix(c.unixSeconds), c.since1900) << c.unixSeconds;
    EXPECT_EQ(cvi_time_to_unix(static_cast<cvi_time_t>(c.since1900)), c.unixSeconds) << c.since1900;
  }
  EXPECT_EQ(CVI_UNIX_EPOCH_OFFSET, 0x83AA7E80u);

  // Fixes the local zone to UTC, so that the fields from cvi_gmtime can go through cvi_mktime and
  // give the same count.
  setenv("TZ", "UTC0", 1);
  tzset();
  cvi_time_t t = 3155673600u + 3600 * 13 + 61;  // 2000-01-01 13:01:01
  struct tm *g = cvi_gmtime(&t);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->tm_year, 100);
  EXPECT_EQ(g->tm_hour, 13);
  EXPECT_EQ(g->tm_sec, 1);
  struct tm tmv = *g;
  EXPECT_EQ(cvi_mktime(&tmv), t);
  cvi_time_t after = 0;  // just past the wrap
  g = cvi_gmtime(&after);
  EXPECT_EQ(g->tm_year, 136);
  EXPECT_EQ(g->tm_mon, 1);
  EXPECT_EQ(g->tm_mday, 7);
  // Its count would be the same as that of a date in 2096, 2^32 seconds later, so the conversion
  // has to refuse it.
  struct tm old = {};
  old.tm_year = 60;  // 1960 lies outside the window
  old.tm_mday = 1;
  EXPECT_EQ(cvi_mktime(&old), static_cast<cvi_time_t>(-1));
  cvi_time_t now = cvi_time(nullptr);
  // The two clocks are read one after the other, hence the tolerance of two seconds.
  EXPECT_NEAR(static_cast<double>(cvi_time_to_unix(now)), static_cast<double>(time(nullptr)), 2.0);
  unsetenv("TZ");
  tzset();
}

TEST(TextFile, WritesCrLfAndKeepsWindows1252Bytes) {
  TempDir dir;
  std::string path = dir.file("report.txt");
  FILE *f = cvi_fopen_text(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The literal is split after \xdf because a hex escape takes in every hex digit that follows,
  // and the "e" is one.
  fprintf(f, "Messgr\xf6\xdf" "e;50\xb0\n");
  fputs("Schl\xfc" "ssel\n\nend", f);
  fclose(f);
  // Opened in binary to see the bytes as stored: each \n has become \r\n, and "end" gets no line
  // end added.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "Messgr\xf6\xdf" "e;50\xb0\r\nSchl\xfc" "ssel\r\n\r\nend");

  f = cvi_fopen_text(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[64];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "Messgr\xf6\xdf" "e;50\xb0\n");
  // Passes over the second line unchecked, to reach the empty one.
  fgets(line, sizeof line, f);
  fgets(line, sizeof line, f);
  EXPECT_STREQ(line, "\n");
  fgets(line, sizeof line, f);
  EXPECT_STREQ(line, "end");
  fclose(f);

  // A lone CR is data, also at the very end.
  std::ofstream(dir.file("cr.txt"), std::ios::binary) << "a\rb\r";
  f = cvi_fopen_text(dir.file("cr.txt").c_str(), "r");
  char buf[8] = {0};
  // Asks for eight bytes and gets four: the last CR has no LF after it and must still be delivered
  // at the end of the file.
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 4u);
  EXPECT_EQ(std::string(buf, 4), "a\rb\r");
  fclose(f);
  // A folder that does not exist gives null, as with fopen.
  EXPECT_EQ(cvi_fopen_text(dir.file("none/x.txt").c_str(), "w"), nullptr);
}
