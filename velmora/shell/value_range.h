// Values read from measurement files become whole numbers (times, counts,
// durations) only inside the range their use can hold: a corrupt file's
// 1e103 s or NaN is named in the log and shown as nothing, never converted.
#pragma once

// The largest time value that converts to a 64-bit unsigned whole number
// (then wrapped to the run-time's 32-bit time values).
constexpr double kLatestTimeValue = 1.8e19;

// Whether lowest <= value <= highest (false for NaN); when not, the log
// names what the value is, the value and the range.
bool ValueInRange(double value, double lowest, double highest, const char *what);
