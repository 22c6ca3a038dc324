// Number helpers: export separators, FFT sizes, byte counts and the typed
// in-place scaling with its defined rule for results out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cvi_userint.h"
#include "shell/custom_numbers.h"
#include "shell/program_type.h"

TEST(ConvertPointsFormat, DecimalSeparatorFollowsTheOption) {
  char off[] = "1.5;2";
  // The first argument is the Excel option, the second the tabs state and the third the time
  // resolution flag, as the two getters below show. With the option off a point becomes a comma
  // and a semicolon becomes a point; with it on, only the semicolon changes.
  set_excel_convertstate(0, 1, 0);
  convert_points_format(off);
  EXPECT_STREQ(off, "1,5.2");
  // Floats get two decimals and then the separator of the current option, so the same call yields
  // a comma here and a point in "0.50" below.
  EXPECT_STREQ(excel_float_sprintf(-2.345), "-2,35");
  EXPECT_STREQ(excel_int_sprintf(42), "42");

  char on[] = "1.5;2";
  set_excel_convertstate(1, 0, 1);
  convert_points_format(on);
  EXPECT_STREQ(on, "1.5.2");
  EXPECT_STREQ(excel_float_sprintf(0.5), "0.50");
  EXPECT_EQ(get_excel_tabsstate(), 0);
  EXPECT_EQ(get_time_resolution_flag(), 1);
  // The option is shared by the whole program, so it is put back for the tests that follow.
  set_excel_convertstate(0, 0, 0);
}

TEST(GetN2Number, PowersOfTwoBelowTheCount) {
  struct Case {
    int count, result;
    std::vector<int> sizes;  // places 0 .. result
  };
  // The result is the index of the last place filled, not a count: 64 gives index 1 for the sizes
  // 32 and 64. The list ends at 65536 however large the count is. A count of 40 gives index 0 with
  // a size of 0.
  const Case cases[] = {
      {100, 1, {32, 64}},
      {40, 0, {0}},
      {64, 1, {32, 64}},
      {65536, 11, {32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}},
      {1000000, 11, {32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}},
  };
  for (const auto &c : cases) {
    int sizes[12];
    // A place the call does not write keeps -1 and fails the comparison.
    for (int &s : sizes) s = -1;
    EXPECT_EQ(get_n2_number(c.count, sizes), c.result) << c.count;
    for (size_t k = 0; k < c.sizes.size(); k++) EXPECT_EQ(sizes[k], c.sizes[k]) << c.count << " place " << k;
  }
}

TEST(ByteInMkbyte, UnitsOfOneThousand) {
  struct Case {
    unsigned bytes;
    const char *text;
  };
  // The larger unit starts just above the step, so 1000 is still in bytes and 1000000 still in kB.
  // Remainders are dropped, not rounded: 4294967295 gives 4294 MB and 967 kB, and the last 295
  // bytes are lost.
  const Case cases[] = {{1000, "1000"},       {1001, "1 kB"},           {1000000, "1000 kB"},
                        {1000001, "1 MB 0 kB"}, {2500000, "2 MB 500 kB"}, {4294967295u, "4294 MB 967 kB"}};
  for (const auto &c : cases) {
    char text[32];
    byte_in_Mkbyte(c.bytes, text);
    EXPECT_STREQ(text, c.text) << c.bytes;
  }
}

TEST(MyLinEv1DInPlace, EveryTypeCode) {
  // Each element becomes value * factor + offset. Integer types take the result truncated toward
  // zero and keep the low-order bits that fit: 100 * 1.5 = 150, and 150 - 256 = -106.
  signed char s8[] = {-3, 100, 0};
  MyLinEv1DInPlace(s8, VAL_CHAR, 2, 1.5, 0.0);
  EXPECT_EQ(s8[0], -4) << "-4.5 truncated toward zero";
  EXPECT_EQ(s8[1], -106) << "150 keeps its low-order bits";
  EXPECT_EQ(s8[2], 0) << "only count elements";

  int32_t i32[] = {1000000000, -7};
  MyLinEv1DInPlace(i32, VAL_INTEGER, 2, 3.0, 0.5);
  // 3000000000 - 4294967296 leaves -1294967296. The offset of 0.5 is lost in the truncation, just
  // as -20.5 becomes -20 in the next element.
  EXPECT_EQ(i32[0], static_cast<int32_t>(3000000000u)) << "low-order bits of 3e9";
  EXPECT_EQ(i32[1], -20);

  int16_t i16[] = {-20000};
  MyLinEv1DInPlace(i16, VAL_SHORT_INTEGER, 1, 2.0, 0.0);
  // -40000 + 65536 = 25536, which fits the signed 16-bit type again.
  EXPECT_EQ(i16[0], static_cast<int16_t>(-40000 & 0xFFFF));

  uint16_t u16[] = {65535};
  MyLinEv1DInPlace(u16, VAL_UNSIGNED_SHORT_INTEGER, 1, 1.0, 1.0);
  // 65535 + 1 is 65536, whose low 16 bits are all zero.
  EXPECT_EQ(u16[0], 0);

  uint32_t u32[] = {10};
  MyLinEv1DInPlace(u32, VAL_UNSIGNED_INTEGER, 1, -1.0, 0.0);
  EXPECT_EQ(u32[0], 0xFFFFFFF6u);

  uint8_t u8[] = {200, 5};
  MyLinEv1DInPlace(u8, VAL_UNSIGNED_CHAR, 2, 1e300, 0.0);
  EXPECT_EQ(u8[0], 0xFF) << "clamped to the 64-bit maximum, whose low byte is 0xFF";
  EXPECT_EQ(u8[1], 0xFF);

  float f[] = {2.0f};
  MyLinEv1DInPlace(f, VAL_FLOAT, 1, 0.5, -3.0);
  EXPECT_EQ(f[0], -2.0f);
  double d[] = {2.0};
  MyLinEv1DInPlace(d, VAL_DOUBLE, 1, 10.0, 1.0);
  EXPECT_EQ(d[0], 21.0);

  char text[] = "abc";
  MyLinEv1DInPlace(text, VAL_STRING, 3, 2.0, 1.0);
  MyLinEv1DInPlace(text, 42, 3, 2.0, 1.0);
  EXPECT_STREQ(text, "abc") << "texts and unknown codes are left alone";

  float a[] = {-2.0f, 3.0f};
  // This variant scales the magnitude: |-2| * 2 + 1 = 5 and 3 * 2 + 1 = 7.
  MyLinEv1DInPlace_ABS(a, VAL_FLOAT, 2, 2.0, 1.0);
  EXPECT_EQ(a[0], 5.0f);
  EXPECT_EQ(a[1], 7.0f);
  // The double code leaves the data alone in this variant, so the 5 from the call before is still
  // there.
  MyLinEv1DInPlace_ABS(a, VAL_DOUBLE, 2, 2.0, 1.0);
  EXPECT_EQ(a[0], 5.0f);
}

// Magnitudes are taken in single precision: 1e-6 and 1e12 fall just below
// their step (float32 9.99999997e-7 and 999999995904).
TEST(AusgabeFormatErmitteln, StepsOfOneThousandAndDecimalsByScaledMagnitude) {
  struct Case {
    float value;
    float factor;
    const char *format;
  };
  // The factor brings the value into its step of one thousand and the exponent in the format names
  // that step: 100000 * 0.001 = 100 is shown with e+3. Decimals shrink as the scaled value grows,
  // with 1 taking four, 25 three and 100 two. At 3e20 the format turns exponential and the factor
  // stays 1.
  const Case cases[] = {
      {0.0f, 1.0f, "%s<%f[p0]"},
      {1e-6f, 1e9f, "%s<%f[p1]e-9"},
      {0.1f, 1.0f, "%s<%f[p5]"},
      {12345.6f, 1.0f, "%s<%f[p0]"},
      {100000.0f, 0.001f, "%s<%f[p2]e+3"},
      {1e6f, 1e-6f, "%s<%f[p4]e+6"},
      {2.5e7f, 1e-6f, "%s<%f[p3]e+6"},
      {1e12f, 1e-9f, "%s<%f[p2]e+9"},
      {3e20f, 1.0f, "%s<%f[e2p4]"},
      {360.0f, 1.0f, "%s<%f[p2]"},
      {-0.05f, 1e3f, "%s<%f[p3]e-3"},
      {5e-4f, 1e6f, "%s<%f[p2]e-6"},
      {2e16f, 1e-15f, "%s<%f[p3]e+15"},
  };
  for (const Case &c : cases) {
    float factor = -1;
    char format[16];
    AusgabeFormatErmitteln(c.value, &factor, format);
    EXPECT_EQ(factor, c.factor) << c.value;
    EXPECT_STREQ(format, c.format) << c.value;
  }
}

TEST(ConvertFloatToString, ValueScaledAndFormattedForTheReference) {
  struct Case {
    double value, reference;
    const char *text;
  };
  // A reference of 0 lets the value choose its own format, so 123456 becomes 123.46e+3. Otherwise
  // the reference chooses: 216.67 alone would get two decimals, but a reference of magnitude 99999
  // allows none, hence "217".
  const Case cases[] = {
      {12345.6, 0, "12346"},
      {12.3456, -99.999, "12.346"},
      {123456.0, 0, "123.46e+3"},
      {0.0025, 0, "2.5000e-3"},
      {216.67, -99999.0, "217"},
      {-1.5, 360.0, "-1.50"},
  };
  for (const Case &c : cases) {
    char text[64];
    ConvertFloatToString(c.value, c.reference, text);
    EXPECT_STREQ(text, c.text) << c.value << " " << c.reference;
  }
}

TEST(SI_nummer, PrefixFromPicoToTera) {
  struct Case {
    double value, scaled;
    const char *prefix;
  };
  // Beyond the outermost prefixes the scaled value leaves the usual range of 1 to 1000: 2e15
  // becomes 2000 T and 5e-13 becomes 0.5 p. Zero stays zero without a prefix.
  const Case cases[] = {
      {-0.0025, -2.5, "m"}, {5e-13, 0.5, "p"}, {999.9, 999.9, ""},  {2e15, 2000, "T"}, {0, 0, ""},
      {3.3e-8, 33, "n"},    {1e-6, 1, "u"},    {1, 1, ""},          {1500, 1.5, "k"},  {-2.5e7, -25, "M"},
      {4e9, 4, "G"},
  };
  for (const Case &c : cases) {
    double scaled = -99;
    char prefix[4] = "?";
    EXPECT_EQ(SI_nummer(c.value, &scaled, prefix), 0);
    // The tolerance is relative to the expected value, so the zero case must match exactly.
    EXPECT_NEAR(scaled, c.scaled, std::fabs(c.scaled) * 1e-12) << c.value;
    EXPECT_STREQ(prefix, c.prefix) << c.value;
  }
}
