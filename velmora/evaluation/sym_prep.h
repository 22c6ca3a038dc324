// The unbalance preparation of the TD, TL, TSH and TVS file types: the
// stored sequence values of voltage and current and the two ratios derived
// from them (negative to positive, zero to positive, stored as 10000 times
// the ratio).
#pragma once

#include "info_buffer.h"

// kind: file-type kind (TD 1, TL 2, TSH 3, TVS 5; any other frees the
// buffer's data and gives 0). mode 0 evaluation, 1 names only (no records
// needed). 0, or -1 when the list is missing or a full preparation found no
// record (entry count 0).
int symmetr_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode);

// One ratio value as stored: the smaller sequence value over the larger
// (0 when the larger is 0), times 10000.
float SymmetryRatio(float positive, float negative);
// Zero over positive sequence (0 when the positive is 0), times 10000.
float ZeroSequenceRatio(float positive, float zero);

// What the preparation adds to the entries the common step built: the old
// file's names exchanged, then both ratios of voltage and current.
void Symmetr_Derive(InfoBuffer *buffer, int kind, int records, int oldFile);
