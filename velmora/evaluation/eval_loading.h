// Loading one entry of an evaluation's info buffer into the float curves of
// a graph-preparation record, the info text's fields, and the derived
// quantities computed before an entry is loaded.
#pragma once

#include "info_buffer.h"

// Splits an info text in place at "#" (runs count as one, leading ones are
// skipped): the text keeps its first field, *unit and *membership point to
// the second and third (null when missing; membership may be null). 0.
int y_einheit(char *text, char **unit, char **membership);

// Loads slot `slot` (1 to 4; negative: 1 to min(curve_count - 1, 4)) of the
// entry into float arrays: into output[slot] (an array of five pointers)
// when given, else into the record's values, with times and status words.
// `harmonic` is the column of a per-harmonic record (negative: the harmonics
// list's choice); keepSquares leaves mean squares as stored. The arrays
// belong to the caller. 0, or -1 with nothing allocated for a refused
// evaluation or data type (with their message boxes), a slot outside 1 to 4,
// a harmonic stride wider than the entry's records or a harmonic outside it,
// or a group size of 0 for grouped roots.
int LoadDataForEvaluation(InfoBuffer *buffer, gr_prep_data *record, int entry, float **output, int slot, int harmonic,
                          int keepSquares);

// Computes the entry's values from the entries its name names, unless its
// first slot holds data already (0). -1 when a needed entry is missing or
// the computation fails.
int CalculationOfRelAndAbsValues(InfoBuffer *buffer, int entry);
