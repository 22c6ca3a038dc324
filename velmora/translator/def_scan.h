// Single settings read straight out of a definition file's text (".def":
// a key on a line of its own, its values on the lines after it, texts in
// double quotes that may span lines, CR LF or LF line ends). Only the
// definition part is read: it ends at the first line outside a quoted text
// that holds "[Appendix". Outputs that are not read keep their contents, so
// callers preset them with their defaults.
#pragma once

#include <cstdint>

enum { kDefKeyMax = 48 };

// The line feed in front of the key's first value line (the first line after
// the key's line that starts with a byte above blank); the next key's line
// when the key has no value. A key matches only as a whole word at the
// start of a line. Null when the key is not in the definition part.
const char *scan_def_param(const char *text, const char *key);
// Up to count values from the value lines on; the number read.
int scan_def_int(const char *text, const char *key, int count, int32_t *values);
int scan_def_dbl(const char *text, const char *key, int count, double *values);
// Up to count quoted texts of fewer than size characters, the first one's
// opening quote at the start of the value line; the number read.
int scan_def_qstr(const char *text, const char *key, int count, char *destination, int size);
// A quoted local time "year month day hour minute second" (1970-2037) as
// seconds since 1970 UTC; 1 when read. A time that normalises to before
// 1970 UTC or beyond 32 bits is refused.
int scan_def_qtime(const char *text, const char *key, int32_t *seconds);

// The recorder's averaging intervals (seconds) of the mean-value,
// harmonics and signalling collections; interval may be null.
int scan_def_mwint(const char *text, double *interval);   // 1 when "MeanInterval" was read
int scan_def_tvsint(const char *text, double *interval);  // 1 when "HarmInterval2k" was read
int scan_def_rndint(const char *text, double *interval);  // non-zero when an interval was found
