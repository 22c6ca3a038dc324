// The definition text scanners. Numbers are read in the C locale; the
// scanners never change the text.
#include "def_scan.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Where the definition part ends: the start of the first line outside a
// quoted text that holds "[Appendix", else the terminating NUL.
const char *definition_end(const char *text) {
  bool quoted = false;
  for (const char *line = text; *line;) {
    const char *lf = std::strchr(line, '\n');
    const char *next = lf ? lf + 1 : line + std::strlen(line);
    if (!quoted) {
      const char *marker = std::strstr(line, "[Appendix");
      if (marker && marker < next) return line;
    }
    for (const char *c = line; c < next; c++)
      if (*c == '"') quoted = !quoted;
    line = next;
  }
  return text + std::strlen(text);
}

bool ends_key(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The start of the key's line, searching lines that begin before end.
const char *find_key_line(const char *text, const char *end, const char *key, size_t keyLength) {
  for (const char *line = text; line && line < end;) {
    if (std::strncmp(line, key, keyLength) == 0 && ends_key(line[keyLength])) return line;
    const char *lf = std::strchr(line, '\n');
    line = lf ? lf + 1 : nullptr;
  }
  return nullptr;
}

const char *value_position(const char *text, const char *key, const char **end) {
  if (!text || !key) return nullptr;
  size_t keyLength = std::strlen(key);
  if (keyLength == 0 || keyLength > kDefKeyMax) return nullptr;
  *end = definition_end(text);
  const char *line = find_key_line(text, *end, key, keyLength);
  if (!line) return nullptr;
  for (const char *lf = std::strchr(line, '\n'); lf && lf < *end; lf = std::strchr(lf + 1, '\n'))
    if (static_cast<signed char>(lf[1]) > ' ') return lf;
  return nullptr;
}

template <typename T>
int scan_numbers(const char *text, const char *key, int count, T *values, const char *format) {
  const char *end = nullptr;
  const char *at = value_position(text, key, &end);
  if (!at || !values) return 0;
  for (int i = 0; i < count; i++) {
    T value{};
    int used = 0;
    if (std::sscanf(at, format, &value, &used) != 1 || at + used > end) return i;
    values[i] = value;
    at += used;
  }
  return count;
}

}  // namespace

const char *scan_def_param(const char *text, const char *key) {
  const char *end = nullptr;
  return value_position(text, key, &end);
}

int scan_def_int(const char *text, const char *key, int count, int32_t *values) {
  return scan_numbers(text, key, count, values, "\n%d%n");
}

int scan_def_dbl(const char *text, const char *key, int count, double *values) {
  return scan_numbers(text, key, count, values, "\n%lg%n");
}

int scan_def_qstr(const char *text, const char *key, int count, char *destination, int size) {
  const char *end = nullptr;
  const char *at = value_position(text, key, &end);
  if (!at || !destination || size <= 0) return 0;
  at++;  // the value line itself
  for (int i = 0; i < count; i++) {
    // The first text must open its own value line, or a key without a value
    // would take the next key's text; later ones follow the previous text.
    const char *open = i == 0 ? (*at == '"' ? at : nullptr) : std::strchr(at, '"');
    if (!open || open >= end) return i;
    const char *close = std::strchr(open + 1, '"');
    if (!close || close >= end) return i;
    size_t length = static_cast<size_t>(close - open - 1);
    if (length >= static_cast<size_t>(size)) return i;
    std::memcpy(destination, open + 1, length);
    destination[length] = '\0';
    at = close + 1;
  }
  return count;
}

int scan_def_qtime(const char *text, const char *key, int32_t *seconds) {
  char value[30];
  if (scan_def_qstr(text, key, 1, value, sizeof value) != 1) return 0;
  int year, month, day, hour, minute, second;
  if (std::sscanf(value, "%d %d %d %d %d %d", &year, &month, &day, &hour, &minute, &second) != 6) return 0;
  if (year < 1970 || year > 2037) return 0;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  // The C library's calendar counts from 1970 already: no epoch shift. Fields
  // out of range are normalised, so the result is checked once more: a time
  // before 1970 UTC or beyond what 32 bits count is no time.
  time_t counted = std::mktime(&local);
  if (counted < 0 || counted > INT32_MAX) return 0;
  if (seconds) *seconds = static_cast<int32_t>(counted);
  return 1;
}

int scan_def_mwint(const char *text, double *interval) {
  double value = 0;
  int read = scan_def_dbl(text, "MeanInterval", 1, &value);
  if (read == 0 || !interval) return read;
  double s = value / 6400.0;  // the key counts periods of 1/6400 s
  *interval = s >= 2.999 ? 3.0 : s >= 0.199 ? 0.2 : s >= 0.019 ? 0.02 : 0.01;
  return read;
}

int scan_def_tvsint(const char *text, double *interval) {
  double value = 3.0;
  int read = scan_def_dbl(text, "HarmInterval2k", 1, &value);
  if (interval) *interval = value < 2.999 ? 0.2 : 3.0;
  return read;
}

int scan_def_rndint(const char *text, double *interval) {
  double rund = 0, mean = 0, seconds = 0;
  int found = scan_def_dbl(text, "RundInterval", 1, &rund) == 1 && scan_def_dbl(text, "RuMittfreq", 1, &mean) == 1;
  if (found) seconds = rund / mean;
  int read2k = scan_def_dbl(text, "RundInterval2k", 1, &seconds);
  if ((found || read2k) && interval) *interval = seconds < 2.5 ? 0.2 : 3.0;
  return found | read2k;
}
