// Number helpers: magnitudes, export numbers, FFT sizes, byte counts and the
// in-place linear scaling of typed arrays.
#include "custom_numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cvi_formatio.h"
#include "cvi_userint.h"
#include "program_type.h"

// Turns numbers into text for display and export, and scales typed arrays in place.
// ConvertFloatToString chooses the magnitude that sets the precision, has AusgabeFormatErmitteln
// derive a factor and a Fmt format from it, and writes value times factor. A negative reference
// acts as a least magnitude, so smaller values keep the decimals of that size; a zero reference
// means the value itself. The export functions print into static buffers and send them through
// convert_points_format, whose result depends on the Excel option. MyLinEv1DInPlace picks an
// integer or floating-point template by data type code.
int ConvertFloatToString(double value, double reference, char *text) {
  double r = reference;
  if (r < 0) r = std::fabs(r) > std::fabs(value) ? std::fabs(r) : value;
  if (r == 0) r = value;
  float factor = 1.0f;
  char format[16];
  AusgabeFormatErmitteln(static_cast<float>(r), &factor, format);
  Fmt(text, format, value * factor);
  return 0;
}

namespace {
// Steps of 1000 by magnitude; the first row whose bound exceeds it holds.
struct ScaleStep {
  double below;
  float factor;
  const char *suffix;
};
const ScaleStep kScaleSteps[] = {
    {1e-6, 1e9f, "e-9"},   {1e-3, 1e6f, "e-6"},     {0.1, 1e3f, "e-3"},       {100000, 1.0f, ""},
    {1e6, 0.001f, "e+3"},  {1e9, 1e-6f, "e+6"},     {1e12, 1e-9f, "e+9"},     {1e15, 1e-12f, "e+12"},
    {1e18, 1e-15f, "e+15"},
};
// Decimals by the scaled magnitude: fewer as the integer part grows.
struct Precision {
  float below;
  const char *format;
};
const Precision kPrecisions[] = {
    {1.0f, "%s<%f[p5]"},   {10.0f, "%s<%f[p4]"},   {100.0f, "%s<%f[p3]"},
    {1000.0f, "%s<%f[p2]"}, {10000.0f, "%s<%f[p1]"}, {100000.0f, "%s<%f[p0]"},
};

// Small magnitudes are multiplied up, large ones divided down (exact for
// whole multiples of the prefix).
struct SIPrefix {
  double below, multiplier, divisor;
  const char *prefix;
};
const SIPrefix kSIPrefixes[] = {
    {1e-9, 1e12, 1, "p"}, {1e-6, 1e9, 1, "n"},  {1e-3, 1e6, 1, "u"},  {1, 1000, 1, "m"},
    {1000, 1, 1, ""},     {1e6, 1, 1000, "k"},  {1e9, 1, 1e6, "M"},   {1e12, 1, 1e9, "G"},
};
}  // namespace

// Two table lookups: the magnitude picks the power of 1000, then the scaled magnitude picks the
// decimals. 250000 falls below 1e6, so the factor is 0.001, the scaled 250 takes two decimals and
// the format ends in e+3.
void AusgabeFormatErmitteln(float value, float *factor, char *format) {
  float m = std::fabs(value);
  float f = 1.0f;
  const char *suffix = "";
  if (m != 0.0f) {
    for (const ScaleStep &step : kScaleSteps)
      if (static_cast<double>(m) < step.below) {
        f = step.factor;
        suffix = step.suffix;
        break;
      }
  }
  float s = m * f;
  // Stays in force when no row matches, as for magnitudes from 1e18 up, which also keep factor 1
  // and no suffix.
  const char *precision = "%s<%f[e2p4]";
  if (s == 0.0f) {
    precision = "%s<%f[p0]";
  } else {
    for (const Precision &p : kPrecisions)
      if (s < p.below) {
        precision = p.format;
        break;
      }
  }
  *factor = f;
  // The longest combination, 11 characters of precision plus a 4-character suffix, fills the 16
  // bytes exactly with its terminator; a longer table entry would be cut.
  std::snprintf(format, 16, "%s%s", precision, suffix);
}

// The sign is split off so that the table compares magnitudes only: -2500 matches the 1e6 row and
// gives -2.5 with "k". From 1e12 up the preset "T" remains. The prefix buffer needs two bytes.
int SI_nummer(double value, double *scaled, char *prefix) {
  double sign = value < 0 ? -1.0 : 1.0;
  double a = std::fabs(value);
  double v = a / 1e12;
  const char *p = "T";
  if (a == 0) {
    v = a;
    p = "";
  } else {
    for (const SIPrefix &row : kSIPrefixes)
      if (a < row.below) {
        v = a * row.multiplier / row.divisor;
        p = row.prefix;
        break;
      }
  }
  *scaled = sign * v;
  std::strcpy(prefix, p);
  return 0;
}

// Each character is tested once, so a '.' made from ';' is not turned into ',' afterwards. With
// the option off, "1.5;2" becomes "1,5.2".
int convert_points_format(char *text) {
  bool keepPoint = get_excel_convertstate() != 0;
  for (char *p = text; *p; p++) {
    if (*p == '.' && !keepPoint) *p = ',';
    else if (*p == ';') *p = '.';
  }
  return 0;
}

char *excel_float_sprintf(double value) {
  static char text[512];
  std::snprintf(text, sizeof text, "%.2f", value);
  convert_points_format(text);
  return text;
}

char *excel_int_sprintf(int value) {
  static char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  convert_points_format(text);
  return text;
}

// The array needs 12 places. Sizes that count does not reach are left unwritten, so only the
// returned number of places after place 0 may be read. A count of 100 gives 32 and 64 and returns
// 1; a count of 50 returns 0.
int get_n2_number(int count, int *sizes) {
  sizes[0] = 32;
  int filled = 0;
  for (int k = 1; k <= 11; k++) {
    int size = 32 << k;
    if (count >= size) {
      sizes[k] = size;
      filled++;
    }
  }
  if (filled == 0) sizes[0] = 0;
  return filled;
}

// Units are decimal and remainders are cut off: 1500000 gives "1 MB 500 kB", and exactly 1000
// still prints as plain bytes.
int byte_in_Mkbyte(unsigned byteCount, char *text) {
  if (byteCount <= 1000u)
    std::sprintf(text, "%u", byteCount);
  else if (byteCount <= 1000000u)
    std::sprintf(text, "%u kB", byteCount / 1000u);
  else
    std::sprintf(text, "%u MB %u kB", byteCount / 1000000u, byteCount % 1000000u / 1000u);
  return 0;
}

// gain * x + offset stored in an integer element: truncated toward zero,
// clamped to the 64-bit range (NaN gives 0), then its low-order bits kept.
static uint64_t scaled_bits(double x, double gain, double offset) {
  // The limits are tested before the cast because converting NaN or an out-of-range double to an
  // integer is undefined in C++.
  double y = std::trunc(gain * x + offset);
  int64_t v;
  if (std::isnan(y)) v = 0;
  else if (y >= 9223372036854775807.0) v = INT64_MAX;
  else if (y <= -9223372036854775808.0) v = INT64_MIN;
  else v = static_cast<int64_t>(y);
  return static_cast<uint64_t>(v);
}

template <typename T>
static void scale_integers(void *array, int count, double gain, double offset) {
  T *a = static_cast<T *>(array);
  // Narrowing keeps the low bits, so results wrap instead of saturating: an unsigned char of 200
  // with gain 2 gives 400 and is stored as 144.
  for (int i = 0; i < count; i++) a[i] = static_cast<T>(scaled_bits(static_cast<double>(a[i]), gain, offset));
}

template <typename T>
static void scale_floats(void *array, int count, double gain, double offset) {
  T *a = static_cast<T *>(array);
  for (int i = 0; i < count; i++) a[i] = static_cast<T>(gain * a[i] + offset);
}

int MyLinEv1DInPlace(void *array, int dataType, int count, double gain, double offset) {
  switch (dataType) {
    case VAL_CHAR: scale_integers<signed char>(array, count, gain, offset); break;
    case VAL_INTEGER: scale_integers<int32_t>(array, count, gain, offset); break;
    case VAL_SHORT_INTEGER: scale_integers<int16_t>(array, count, gain, offset); break;
    case VAL_FLOAT: scale_floats<float>(array, count, gain, offset); break;
    case VAL_DOUBLE: scale_floats<double>(array, count, gain, offset); break;
    case VAL_UNSIGNED_SHORT_INTEGER: scale_integers<uint16_t>(array, count, gain, offset); break;
    case VAL_UNSIGNED_INTEGER: scale_integers<uint32_t>(array, count, gain, offset); break;
    case VAL_UNSIGNED_CHAR: scale_integers<uint8_t>(array, count, gain, offset); break;
    default: break;  // texts and unknown codes are left alone
  }
  return 0;
}

int MyLinEv1DInPlace_ABS(float *array, int dataType, int count, double gain, double offset) {
  if (dataType != VAL_FLOAT) return 0;
  // The absolute value is taken before scaling, so a negative gain or offset can still give a
  // negative result.
  for (int i = 0; i < count; i++) array[i] = static_cast<float>(std::fabs(array[i]) * gain + offset);
  return 0;
}
