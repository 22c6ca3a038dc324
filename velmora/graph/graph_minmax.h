// Value ranges of plotted arrays: the smallest and largest value with their
// positions, and the first and last value.
#pragma once

// The range of count elements of the run-time type; ties keep the first
// position, unsigned types stay unsigned. A flat range is widened: to
// -0.0001 .. 0.0001 around zero, else by 0.0001 of its magnitude each way.
// With count 0 no value is read and the range is -0.0001 .. 0.0001; a type
// that is not numeric widens the outputs as they were passed in.
int MinMax(const void *values, int type, int count, double *min, double *max, int *minIndex, int *maxIndex,
           int unused);
// values[0] and values[count - 1] as doubles.
int MinMaxFirstLast(const void *values, int type, int count, double *first, double *last);
