// Comparison of values under the power-factor scaling option: with the
// option on, a power factor counts by its distance from +1 or -1, so the
// "largest" value is the one closest to unity. The day profiles, weekday
// bars and feeder bars compare and average through these.
#pragma once

// The option is on (the evaluation's g_CosPhiSkalierung is exactly 1).
bool pf_scaling_on(void);

// Accumulator start values of a minimum and a maximum.
constexpr float kPfMinimumStart = 1.0e32f;
constexpr float kPfMaximumStart = -1.0e32f;

// c(v): -1 - v for a negative v, 1 - v otherwise; v itself with the option off.
float pf_compare_value(float v, bool on);
// An accumulator's comparison value: the start values compare as 1.0
// (minimum) and -1.0 (maximum), any other value as c(a).
float pf_compare_accumulator(float a, bool on);
// A mean of comparison values mapped back to a value (the inverse of c).
float pf_map_back(float mean, bool on);
// What an empty bar or bin shows: 1.0 with the option on, 0.0 with it off.
float pf_empty_value(bool on);
