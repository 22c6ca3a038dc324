// Time helpers: recorder time stamps (seconds since 1900 in the run-time's
// time base, with 32-bit binary fractions), broken-down times, durations
// written with units, date-time validation and the time-span display.
#pragma once

#include <ctime>

#include "cvi_timebase.h"

// UTC for file types 12, 13, 15 and 17, and for definitions that carry
// "MeasureVersion"; local time for older definitions. Static result.
struct tm *get_local_or_gmt(int fileType, cvi_time_t value);
// The x-axis time format of a graph of that file type's times: its labels
// read as get_local_or_gmt breaks the times down.
int TimeAxisFormat(int fileType);
// The time value of a broken-down UTC time: the exact inverse of cvi_gmtime.
cvi_time_t utc_mktime(struct tm *utc);
int get_daylightsaving(const char *text);

// B - A in seconds; times are (seconds, fraction in units of 2^-32 s).
double longtimesub(unsigned secondsB, unsigned fractionB, unsigned secondsA, unsigned fractionA);
// The recording interval as text with a unit. seconds/fractions are the time
// stamps of the records (interval = record 1 - record 0) and mode their count;
// a negative mode reads the interval as the double stored at seconds.
int compute_interval_from_time(const void *seconds, const unsigned *fractions, int mode, char *text);
int ConvertTimeToStringWithUnit(double seconds, char *text);
int ConvertSecondToStringWithUnit(double seconds, char *text, char *unit, int withoutUnit);
int time_to_string(double seconds, char *text);
// "%d.%d.%d %d:%d:%d": 0 when valid, else -1 year, -2 month, -3 day of a 30-
// or 31-day month, -7 day of February, -4 hour, -5 minute, -6 second.
int check_right_time_string(const char *text);
// Start, end and duration in up to three controls (0 = not shown); -1 when
// both time controls are given and a time lies below 1,000,000 s.
int zeit_anzeige(int fileType, int panel, double start, double end, int startControl, int endControl,
                 int durationControl);
