// Rounding routines of the recording settings: a value snapped to a multiple
// of a step, a time as a rounded count of samples or intervals, and an
// integer definition key read with the time it stands for.
#pragma once

// direction > 0 the next multiple above, < 0 the one below, 0 the nearest
// (halves go up); a value that is a multiple comes back unchanged.
double FindIntegerMultiple(double value, double step, int direction);
// divide 0: (b * c) / a, else (b / c) / a, each step rounded to float, then
// rounded to the nearest integer.
int convert_to_points(float a, float b, float c, int divide);
// get_int's result; a missing key gives the default; *seconds = value *
// multiplier / divisor. A value that is not a number keeps *value.
int get_convert_int(const char *key, int count, int *value, float *seconds, float divisor, int defaultValue,
                    int multiplier);
