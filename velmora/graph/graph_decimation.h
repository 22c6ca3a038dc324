// Min/max decimation of a long series: each block of a value array is
// replaced by its smallest and largest value in the order they occur, so
// the kept points show the series' envelope. The caller provides output
// arrays of at least 2 * ceil(count / block) entries.
#pragma once

// Blocks start at first, first + block, ... below first + count; a last
// block of one value is kept as it is. Types 0-4, 6 and 7; any other type,
// or a block length below 1, keeps no point.
int Decimation_y(const void *values, int first, int type, int block, int count, int *points, double *outValues,
                 int *outIndices);
// out[i] = x[indices[i]] as a double for i below count, each element read
// at its own width.
int Decimation_x(const void *x, int type, int unused, int count, double *out, const int *indices);
